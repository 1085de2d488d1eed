/*
 * Exercises undo and redo against a real preset bank owned by a processor. The fixture's commands
 * copy the order the history relies on: pushUndo stores the bank as it is, and only then does the
 * command change it. Undo and redo move whole bank states between two stacks, so the tests compare
 * bank snapshots as well as the active curve, the step counts and the number of onChange calls.
 * Tests that need a changed bank with no history call the bank directly.
 */
#include "support/TestCurves.h"

#include "curves/EditHistory.h"
#include "plugin/MarluneProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
    // Alters slot 1, which is an interior point in every factory shape, as the shortest has three
    // points. The linked end levels are therefore untouched and the edit survives as written.
    Curve editedShape (int index, float level = 0.5f)
    {
        auto curve = factoryShape (index);
        curve.points[1].y = level;
        return curve;
    }

    // The members depend on their order: the processor must exist before the reference to its
    // bank, and the bank before the history built on it. Destruction runs in reverse, so the
    // history goes first.
    class EditHistoryTest : public testing::Test
    {
    protected:
        EditHistoryTest()
        {
            // Counts notifications from undo and redo. Recording a step or editing the bank does
            // not add to it, as the totals in the tests show.
            history.onChange = [this] { ++changes; };
        }

        // The editor's commands: each records the bank first, then changes it.
        void clickTile (int index)
        {
            history.pushUndo();
            bank.selectPreset (index);
        }

        void edit (const Curve& curve)
        {
            // Swapping these two calls would store the state after the edit, and undo would then
            // appear to do nothing.
            history.pushUndo();
            bank.setCurve (curve, PresetBank::kCurrentPreset);
        }

        void toggleLink()
        {
            history.pushUndo();
            auto curve = bank.getActiveCurve();
            curve.linked = ! curve.linked;
            bank.setCurve (curve, PresetBank::kCurrentPreset);
        }

        void reset()
        {
            history.pushUndo();
            bank.resetCurrentPreset();
        }

        MarluneProcessor processor;
        PresetBank& bank = processor.getPresetBank();
        EditHistory history { bank };
        int changes = 0;
    };

    // Two commands give two steps, and undo and redo only move them between the stacks, so
    // undoSteps and redoSteps add up to 2 in every row.
    TEST_F (EditHistoryTest, UndoAndRedoStepThroughASelectionAndAnEdit)
    {
        clickTile (2);
        edit (editedShape (2));

        struct Step
        {
            std::string name;
            void (EditHistory::*action)();
            int preset;
            Curve active;
            bool presetTwoEdited;
            size_t undoSteps;
            size_t redoSteps;
        };

        // Each row holds the state after its own action and continues from the row above, so the
        // rows cannot be reordered.
        const std::vector<Step> steps {
            { "undo the edit", &EditHistory::undo, 2, factoryShape (2), false, 1, 1 },
            { "undo the selection", &EditHistory::undo, 0, factoryShape (0), false, 0, 2 },
            { "redo the selection", &EditHistory::redo, 2, factoryShape (2), false, 1, 1 },
            { "redo the edit", &EditHistory::redo, 2, editedShape (2), true, 2, 0 },
        };

        for (const auto& step : steps)
        {
            SCOPED_TRACE (step.name);
            (history.*step.action)();
            EXPECT_EQ (bank.getCurrentPreset(), step.preset);
            EXPECT_TRUE (curvesEqual (bank.getActiveCurve(), step.active));
            EXPECT_EQ (bank.isPresetModified (2), step.presetTwoEdited);
            EXPECT_EQ (history.getNumUndoSteps(), step.undoSteps);
            EXPECT_EQ (history.getNumRedoSteps(), step.redoSteps);
        }

        EXPECT_EQ (changes, 4);
    }

    TEST_F (EditHistoryTest, UndoAndRedoRestoreTheWholeBankExactly)
    {
        // The commands mix selections, edits, a link change and a reset. One passes index 20
        // explicitly while tile 5 is selected, so it spells out pushUndo instead of using edit,
        // which targets the current preset.
        const std::vector<std::function<void()>> commands {
            [this] { clickTile (3); },
            [this] { edit (editedShape (3)); },
            [this] { clickTile (5); },
            [this] { edit (editedShape (5, 0.7f)); },
            [this] { toggleLink(); },
            [this] { reset(); },
            [this] { history.pushUndo(); bank.setCurve (makeFlatCurve (0.4f), 20); },
            [this] { edit (makeFlatCurve (0.6f)); },
            [this] { clickTile (3); },
        };

        // Element 0 is the fresh bank and element i the bank after i commands, so nine commands
        // give ten states.
        std::vector<BankSnapshot> states { bank.getBankSnapshot() };

        for (const auto& command : commands)
        {
            command();
            states.push_back (bank.getBankSnapshot());
        }

        // The index is unsigned, so the loop stops at 1; going on to 0 would make i - 1 wrap
        // around.
        for (auto i = states.size() - 1; i > 0; --i)
        {
            history.undo();
            EXPECT_TRUE (snapshotsEqual (bank.getBankSnapshot(), states[i - 1])) << "undo back to state " << i - 1;
        }

        for (size_t i = 1; i < states.size(); ++i)
        {
            history.redo();
            EXPECT_TRUE (snapshotsEqual (bank.getBankSnapshot(), states[i])) << "redo to state " << i;
        }

        // Nine undos and nine redos give 18 notifications, one for each step taken.
        EXPECT_EQ (changes, 2 * (int) commands.size());
    }

    TEST_F (EditHistoryTest, SeventyEditsKeepTheNewestSixtyFourSteps)
    {
        // Gives each edit its own level, such as 0.05 for edit 5, so a restored curve shows which
        // edit it came from.
        const auto tag = [] (int i) { return makeFlatCurve ((float) i / 100.0f); };

        for (int i = 0; i < 70; ++i)
            edit (tag (i));

        EXPECT_EQ (history.getNumUndoSteps(), (size_t) EditHistory::kMaxUndoSteps);

        // The six oldest entries (the fresh bank and the first five edits) are gone.
        for (int i = 68; i >= 5; --i)
        {
            history.undo();
            ASSERT_TRUE (curvesEqual (bank.getActiveCurve(), tag (i))) << "expected the state after edit " << i;
        }

        const auto oldest = bank.getBankSnapshot();
        // The stack is empty by now, so this call must change nothing and notify nobody, which
        // keeps the total at 64.
        history.undo();
        EXPECT_TRUE (snapshotsEqual (bank.getBankSnapshot(), oldest));
        EXPECT_EQ (changes, 64);
        EXPECT_EQ (history.getNumRedoSteps(), (size_t) 64);
    }

    // A redo puts a step back on the undo stack, so going from 62 to 64 must neither exceed the
    // limit nor drop an entry.
    TEST_F (EditHistoryTest, UndoThenRedoNeverLengthensAFullHistory)
    {
        for (int i = 0; i < EditHistory::kMaxUndoSteps; ++i)
            edit (makeFlatCurve ((float) i / 100.0f));

        history.undo();
        history.undo();
        EXPECT_EQ (history.getNumUndoSteps(), (size_t) EditHistory::kMaxUndoSteps - 2);

        history.redo();
        history.redo();
        EXPECT_EQ (history.getNumUndoSteps(), (size_t) EditHistory::kMaxUndoSteps);
        EXPECT_EQ (history.getNumRedoSteps(), (size_t) 0);
    }

    TEST_F (EditHistoryTest, ANewEditAfterUndoClearsRedo)
    {
        edit (editedShape (0));
        history.undo();
        ASSERT_TRUE (history.canRedo());

        edit (editedShape (0, 0.3f));
        EXPECT_FALSE (history.canRedo());

        const auto before = bank.getBankSnapshot();
        const auto changesBefore = changes;
        // With the redo stack cleared, this must leave the bank, the notification count and the
        // single undo step alone.
        history.redo();

        EXPECT_TRUE (snapshotsEqual (bank.getBankSnapshot(), before));
        EXPECT_EQ (changes, changesBefore);
        EXPECT_EQ (history.getNumUndoSteps(), (size_t) 1);
    }

    TEST_F (EditHistoryTest, AnEmptyHistoryDoesNothing)
    {
        // Goes straight to the bank, so there is an edited state that could be damaged but no step
        // to undo.
        bank.setCurve (editedShape (0), 0);
        const auto before = bank.getBankSnapshot();
        // An unchanged version shows that the empty calls did not even publish the same gain table
        // again.
        const auto version = processor.getGainTable().getVersion();

        for (const auto action : { &EditHistory::undo, &EditHistory::redo })
        {
            (history.*action)();
            EXPECT_TRUE (snapshotsEqual (bank.getBankSnapshot(), before));
            EXPECT_EQ (processor.getGainTable().getVersion(), version);
            EXPECT_EQ (history.getNumUndoSteps(), (size_t) 0);
            EXPECT_EQ (history.getNumRedoSteps(), (size_t) 0);
        }

        EXPECT_EQ (changes, 0);
    }

    // Selecting the current tile again keeps its edited curve and still records a step. Undoing
    // that step notifies once, although the bank looks the same before and after.
    TEST_F (EditHistoryTest, AClickOnTheSelectedTileRecordsAStepThatRestoresTheSameState)
    {
        bank.selectPreset (6);
        bank.setCurve (editedShape (6), PresetBank::kCurrentPreset);
        const auto before = bank.getBankSnapshot();

        clickTile (6);
        EXPECT_EQ (history.getNumUndoSteps(), (size_t) 1);
        EXPECT_TRUE (snapshotsEqual (bank.getBankSnapshot(), before));

        history.undo();
        EXPECT_TRUE (snapshotsEqual (bank.getBankSnapshot(), before));
        EXPECT_TRUE (bank.isPresetModified (6));
        EXPECT_EQ (changes, 1);
    }
}
