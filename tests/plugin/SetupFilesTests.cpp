/*
 * Exercises SetupFiles::save() and load() on real files in a temporary folder. Saving is judged by
 * comparing the file's bytes with what getStateInformation() returns, and by listing the folder to
 * see that nothing else was left there. Loading is judged by the processor's state and by the undo
 * steps in the EditHistory: a file that cannot be read records none, a readable one records a step
 * even if its content is no state. Undo brings back the preset bank, not the parameters or the
 * editor width.
 */
#include "StateChunks.h"
#include "plugin/SetupFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <limits>
#include <sys/resource.h>
#include <unistd.h>

using namespace StateChunks;

namespace
{
    // Members are initialised before the constructor body, so folder already has its path when the
    // directory is made. The destructor removes the folder with all its content, also after a
    // failed ASSERT, which just returns from the test body.
    class SetupFilesTest : public testing::Test
    {
    protected:
        SetupFilesTest() { EXPECT_TRUE (folder.createDirectory().wasOk()); }
        ~SetupFilesTest() override { folder.deleteRecursively(); }

        // Sorted so that comparisons don't depend on directory order. Comparing the result with a
        // single name also proves that no second file or folder exists.
        juce::StringArray filesInFolder() const
        {
            juce::StringArray names;

            for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false))
                names.add (file.getFileName());

            // Hidden temporary files must not be left behind either.
            for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, ".*"))
                names.add (file.getFileName());

            names.sort (false);
            return names;
        }

        static juce::MemoryBlock contentOf (const juce::File& file)
        {
            juce::MemoryBlock data;
            EXPECT_TRUE (file.loadFileAsData (data)) << file.getFullPathName();
            return data;
        }

        // A unique name: test processes run in parallel.
        const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                      .getChildFile ("MarluneSetupFiles-" + juce::Uuid().toString());
        MarluneProcessor processor;
        // Built from the processor's preset bank, so it must be declared after processor.
        EditHistory history { processor.getPresetBank() };
    };
}

TEST_F (SetupFilesTest, SavedFilesAlwaysGetTheSetupExtension)
{
    struct Case
    {
        const char* typed;
        const char* written;
    };

    moveAwayFromDefaults (processor);

    // Only the last extension is replaced: "Groove.v2.txt" loses .txt but keeps .v2, giving
    // "Groove.v2.marlune".
    for (const auto& c : { Case { "Groove", "Groove.marlune" }, Case { "Groove.txt", "Groove.marlune" },
                           Case { "Groove.marlune", "Groove.marlune" }, Case { "My groove", "My groove.marlune" },
                           Case { "Groove.v2.txt", "Groove.v2.marlune" } })
    {
        SCOPED_TRACE (c.typed);
        ASSERT_TRUE (SetupFiles::save (folder.getChildFile (c.typed), processor));

        EXPECT_EQ (filesInFolder(), juce::StringArray (c.written));
        EXPECT_EQ (contentOf (folder.getChildFile (c.written)), savedState (processor));
        // Several cases write the same name, and the folder check expects exactly one file per
        // case.
        folder.getChildFile (c.written).deleteFile();
    }
}

TEST_F (SetupFilesTest, SavingOverAnEarlierSetupReplacesIt)
{
    const auto target = folder.getChildFile ("Groove.marlune");
    ASSERT_TRUE (target.replaceWithText ("an older setup"));

    moveAwayFromDefaults (processor);
    ASSERT_TRUE (SetupFiles::save (target, processor));

    EXPECT_EQ (contentOf (target), savedState (processor));
    EXPECT_EQ (filesInFolder(), juce::StringArray ("Groove.marlune"));
}

TEST_F (SetupFilesTest, TargetThatCannotBeCreatedFails)
{
    // Not even root can create a file below a regular file.
    const auto blocker = folder.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("a file, not a folder"));

    EXPECT_FALSE (SetupFiles::save (blocker.getChildFile ("Groove"), processor));
    EXPECT_EQ (blocker.loadFileAsString(), "a file, not a folder");
    EXPECT_EQ (filesInFolder(), juce::StringArray ("blocker"));
}

TEST_F (SetupFilesTest, WriteThatRunsOutOfSpaceFailsAndKeepsTheEarlierSetup)
{
    const auto target = folder.getChildFile ("Groove.marlune");
    ASSERT_TRUE (target.replaceWithText ("an older setup"));

    // A file size limit cuts every write short the way a full disk does, whoever runs the test.
    rlimit original {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &original), 0);
    auto limited = original;
    // Just the soft limit is lowered, so the process may raise it again afterwards. A saved state
    // needs more than 64 bytes.
    limited.rlim_cur = 64;
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignoring it before
    // the limit applies turns the oversized write into an ordinary error that save() can report.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);

    const auto saved = SetupFiles::save (target, processor);

    // Restored before the checks, since the limit holds for the whole process and would also cut
    // short files written by the test framework.
    setrlimit (RLIMIT_FSIZE, &original);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_FALSE (saved);
    EXPECT_EQ (target.loadFileAsString(), "an older setup");
    EXPECT_EQ (filesInFolder(), juce::StringArray ("Groove.marlune"));
}

TEST_F (SetupFilesTest, NothingToReadChangesNothingAndRecordsNoHistory)
{
    const auto subfolder = folder.getChildFile ("Setups");
    ASSERT_TRUE (subfolder.createDirectory().wasOk());

    // A file beyond what the host interface can take counts as unreadable; sparse, so it costs no space.
    const auto huge = folder.getChildFile ("Huge.marlune");
    ASSERT_TRUE (huge.create().wasOk());
    // This makes 2147483648 bytes, one more than the int size of setStateInformation() can hold.
    // The cast comes before the addition so that the sum does not overflow int.
    ASSERT_EQ (truncate (huge.getFullPathName().toRawUTF8(), (off_t) std::numeric_limits<int>::max() + 1), 0);

    moveAwayFromDefaults (processor);
    const auto before = savedState (processor);

    for (const auto& chosen : { juce::File(), folder.getChildFile ("Missing.marlune"), subfolder, huge })
    {
        SCOPED_TRACE (chosen.getFullPathName());
        EXPECT_FALSE (SetupFiles::load (chosen, processor, history));
        EXPECT_EQ (history.getNumUndoSteps(), 0u);
        EXPECT_EQ (savedState (processor), before);
    }
}

TEST_F (SetupFilesTest, FilesThatAreNoStateRecordHistoryAndChangeNothingElse)
{
    const auto empty = folder.getChildFile ("Empty.marlune");
    const auto text = folder.getChildFile ("Notes.marlune");
    ASSERT_TRUE (empty.create().wasOk());
    ASSERT_TRUE (text.replaceWithText ("not a setup"));

    moveAwayFromDefaults (processor);
    const auto before = savedState (processor);
    const auto bankBefore = processor.getPresetBank().getBankSnapshot();

    for (const auto& chosen : { empty, text })
    {
        SCOPED_TRACE (chosen.getFileName());
        const auto steps = history.getNumUndoSteps();
        // The result says that the file was read, not that its content was accepted. So load()
        // returns true and the history gains a step although the processor's state stays the same.
        EXPECT_TRUE (SetupFiles::load (chosen, processor, history));
        EXPECT_EQ (history.getNumUndoSteps(), steps + 1);
        EXPECT_EQ (savedState (processor), before);
    }

    history.undo();
    EXPECT_EQ (savedState (processor), before);
    EXPECT_EQ (processor.getPresetBank().getCurrentPreset(), bankBefore.presetIndex);
}

TEST_F (SetupFilesTest, SavedSetupReproducesEverythingInAFreshInstanceAndUndoReturnsItsBank)
{
    MarluneProcessor source;
    moveAwayFromDefaults (source);
    // Presets 2 and 9 are both edited. Selecting 2 and still finding 9 modified after the load
    // shows that the whole bank travels, not just the active curve.
    source.getPresetBank().selectPreset (2);
    const auto file = folder.getChildFile ("Groove");
    ASSERT_TRUE (SetupFiles::save (file, source));

    const auto freshBank = savedState (processor);
    // save() was given "Groove" and wrote "Groove.marlune"; fileForSaving() leads to that same
    // name.
    ASSERT_TRUE (SetupFiles::load (SetupFiles::fileForSaving (file), processor, history));

    EXPECT_EQ (savedState (processor), savedState (source));
    EXPECT_EQ (processor.getPresetBank().getCurrentPreset(), 2);
    EXPECT_TRUE (processor.getPresetBank().isPresetModified (9));
    EXPECT_EQ (processor.getEditorWidth(), 1111);
    EXPECT_FALSE (processor.getSnapToGrid());

    history.undo();

    const auto bank = processor.getPresetBank().getBankSnapshot();
    EXPECT_EQ (bank.presetIndex, 0);
    EXPECT_TRUE (curvesEqual (bank.activeCurve, factoryShape (0)));

    for (int i = 0; i < kNumPresets; ++i)
        EXPECT_FALSE (processor.getPresetBank().isPresetModified (i)) << i;

    // Parameters and width stay as loaded.
    EXPECT_EQ (processor.getEditorWidth(), 1111);
    EXPECT_EQ (parameterValue (processor, "amount"), parameterValue (source, "amount"));
    EXPECT_NE (savedState (processor), freshBank);
}

TEST_F (SetupFilesTest, LoadReadsAnyExtension)
{
    MarluneProcessor source;
    moveAwayFromDefaults (source);
    const auto file = folder.getChildFile ("Groove.txt");
    const auto state = savedState (source);
    // Written directly, because save() would turn the name into "Groove.marlune". load() has to
    // open the path as given.
    ASSERT_TRUE (file.replaceWithData (state.getData(), state.getSize()));

    EXPECT_TRUE (SetupFiles::load (file, processor, history));
    EXPECT_EQ (savedState (processor), state);
}
