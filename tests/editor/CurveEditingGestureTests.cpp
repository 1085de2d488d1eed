/*
 * Drives the curve view with pointer and key events, then reads the result back from the preset
 * bank and the undo history. SetUp() puts the same curve into the current preset before each test,
 * and at() turns a curve position into the window point that a gesture needs. A click in the plot
 * comes before keys, since it gives the view the keyboard focus. Edits made by gesture add undo
 * steps, while a curve set straight on the bank adds none, so the step counts cover the gestures
 * alone.
 */
#include "EditorWindow.h"

#include "support/TestCurves.h"
#include "look/Palette.h"
#include "views/CurveClipboardText.h"

namespace
{
    /** The curve view's editing through pointer and key events sent to the window's peer at 80 % and 200 %, over
        a known curve: (0, 0.8), (0.25, 0.2), (0.5, 0.2), (0.75, 0.6), (1, 0.8), linked. */
    class CurveEditing : public testing::TestWithParam<int>
    {
    protected:
        void SetUp() override
        {
            // A menu or a held key that an earlier test left behind would take this test's first gesture.
            juce::PopupMenu::dismissAllActiveMenus();
            juce::ModifierKeys::currentModifiers = {};
            window.reopenAt (GetParam());
            // A fatal failure in SetUp() makes Google Test skip the test's body, so no gesture
            // runs at a wrong scale.
            ASSERT_EQ (window.window().getWidth(), GetParam());
            window.bank().setCurve (standardCurve(), PresetBank::kCurrentPreset);

            // A move with no button held settles the pointer's state left by whatever ran before.
            window.moveMouseTo (at (0.1f, 0.1f));
        }

        static Curve standardCurve()
        {
            return makeCurve ({ { 0.0f, 0.8f, 0.0f }, { 0.25f, 0.2f, 0.0f }, { 0.5f, 0.2f, 0.0f },
                                { 0.75f, 0.6f, 0.0f }, { 1.0f, 0.8f, 0.0f } });
        }

        CurveEditor& view() { return window.find<CurveEditor>(); }
        Curve active() { return window.bank().getActiveCurve(); }

        /** A curve position and level as a design point of the window. */
        juce::Point<float> at (float position, float level)
        {
            // The geometry works in the view's own coordinates, so the view's position is added to
            // reach the window's design space.
            return view().getGeometry().pointToScreen ({ position, level, 0.0f }) + view().getPosition().toFloat();
        }

        juce::Point<float> pointAt (int index)
        {
            const auto& p = active().points[(size_t) index];
            return at (p.x, p.y);
        }

        /** Selects points with CTRL-clicks, which also gives the view the keyboard focus. */
        void ctrlClick (std::initializer_list<int> indices)
        {
            // The clicks gather into one selection. Nothing here clears an earlier one, so a
            // caller that needs a fresh start has to click empty plot first.
            for (const auto index : indices)
                window.click (pointAt (index), juce::ModifierKeys::ctrlModifier);
        }

        bool type (int keyCode, int modifiers = 0) { return window.typeKey (juce::KeyPress (keyCode, modifiers, 0)); }

        void expectPoints (std::initializer_list<CurvePoint> expected)
        {
            const auto curve = active();
            // A fatal assertion leaves just this helper, not the calling test. It keeps the loop
            // from comparing points the curve does not have.
            ASSERT_EQ (curve.count, (int) expected.size());
            auto i = 0;

            for (const auto& p : expected)
            {
                EXPECT_NEAR (curve.points[(size_t) i].x, p.x, 1.0e-5f) << "point " << i;
                EXPECT_NEAR (curve.points[(size_t) i].y, p.y, 1.0e-5f) << "point " << i;
                ++i;
            }
        }

        EditorWindow window;
    };

    constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
}

TEST_P (CurveEditing, ASnappedDragLandsExactlyOnTheGridAndAnAltDragDoesNot)
{
    ASSERT_TRUE (window.processor.getSnapToGrid()) << "snap is on by default";

    // 0.33 * 16 = 5.28 goes to 5/16, and 0.43 / 0.05 = 8.6 goes to 9 steps, 0.45. The comparison
    // is exact because a snapped value has to be the grid value itself.
    window.drag (pointAt (1), at (0.33f, 0.43f));
    EXPECT_EQ (active().points[1].x, 5.0f / 16.0f);
    EXPECT_EQ (active().points[1].y, 0.45f);

    // The point now sits on the grid, and the same target with ALT must bring it off again. The
    // 0.002 leaves room for the pointer's resolution.
    window.drag (pointAt (1), at (0.33f, 0.43f), juce::ModifierKeys::altModifier);
    EXPECT_NEAR (active().points[1].x, 0.33f, 2.0e-3f);
    EXPECT_NEAR (active().points[1].y, 0.43f, 2.0e-3f);
    EXPECT_NE (active().points[1].x, 5.0f / 16.0f);
    EXPECT_NE (active().points[1].y, 0.45f);

    // With SNAP off every drag moves freely.
    window.clickCentreOf (window.button ("SNAP"));
    EXPECT_FALSE (window.processor.getSnapToGrid());
    window.drag (pointAt (1), at (0.27f, 0.31f));
    EXPECT_NEAR (active().points[1].x, 0.27f, 2.0e-3f);
    EXPECT_NEAR (active().points[1].y, 0.31f, 2.0e-3f);
    EXPECT_EQ (window.history().getNumUndoSteps(), 3u);
}

TEST_P (CurveEditing, ADoubleClickAddsAPointOnTheGrid)
{
    // 0.6 * 16 = 9.6 rounds to 10/16 and 0.93 / 0.05 = 18.6 to 19 steps. The new point goes
    // between 0.5 and 0.75, so it takes index 3.
    window.doubleClick (at (0.6f, 0.93f));

    expectPoints ({ { 0.0f, 0.8f }, { 0.25f, 0.2f }, { 0.5f, 0.2f }, { 0.625f, 0.95f }, { 0.75f, 0.6f }, { 1.0f, 0.8f } });
    EXPECT_EQ (active().points[3].x, 0.625f);
}

TEST_P (CurveEditing, ARectangleSelectsThreePointsThatThenMoveAsOneGroup)
{
    // The rectangle spans 0.2 to 0.8 in time, which leaves out both ends, and 0.1 to 0.7 in level.
    window.drag (at (0.2f, 0.7f), at (0.8f, 0.1f));

    const auto& selection = view().getSelection();
    EXPECT_EQ (selection.size(), 3);
    EXPECT_TRUE (selection.contains (1) && selection.contains (2) && selection.contains (3));
    EXPECT_EQ (window.history().getNumUndoSteps(), 0u) << "selecting is no edit";

    // The dragged point snaps to 9/16 and 0.3, a move of +0.0625 and +0.1, and the other two make
    // that same move.
    window.drag (pointAt (2), at (0.57f, 0.31f));

    expectPoints ({ { 0.0f, 0.8f }, { 0.3125f, 0.3f }, { 0.5625f, 0.3f }, { 0.8125f, 0.7f }, { 1.0f, 0.8f } });
    EXPECT_EQ (window.history().getNumUndoSteps(), 1u);

    window.history().undo();
    EXPECT_TRUE (curvesEqual (active(), standardCurve()));
}

TEST_P (CurveEditing, AGroupStopsAtThePlotsEdgesAndAtThePointsThatStay)
{
    struct Case
    {
        const char* name;
        std::initializer_list<int> selected;
        int dragged;
        juce::Point<float> to;
        std::initializer_list<CurvePoint> expected;
    };

    // A group stops as a whole when one member meets a limit: 0.002 short of the next point in
    // time, or level 0 or 1. In the first row point 3 stops at 0.998, a move of 0.248 instead of
    // 0.65, and points 1 and 2 move by 0.248 as well. In the last row the ends are linked, so
    // point 0 rises by 0.1 with the group and point 4 follows to 0.9 without being selected.
    const Case cases[] = {
        { "right, against the last point", { 1, 2, 3 }, 3, { 1.4f, 0.6f },
          { { 0.0f, 0.8f }, { 0.498f, 0.2f }, { 0.748f, 0.2f }, { 0.998f, 0.6f }, { 1.0f, 0.8f } } },
        { "left, against the first point", { 1, 2, 3 }, 1, { -0.3f, 0.2f },
          { { 0.0f, 0.8f }, { 0.002f, 0.2f }, { 0.252f, 0.2f }, { 0.502f, 0.6f }, { 1.0f, 0.8f } } },
        { "up, the highest point at the top", { 1, 2, 3 }, 2, { 0.5f, 1.6f },
          { { 0.0f, 0.8f }, { 0.25f, 0.6f }, { 0.5f, 0.6f }, { 0.75f, 1.0f }, { 1.0f, 0.8f } } },
        { "down, the lowest points at the bottom", { 1, 2, 3 }, 3, { 0.75f, -0.7f },
          { { 0.0f, 0.8f }, { 0.25f, 0.0f }, { 0.5f, 0.0f }, { 0.75f, 0.4f }, { 1.0f, 0.8f } } },
        { "right, against an unselected neighbour", { 1, 2 }, 1, { 0.7f, 0.2f },
          { { 0.0f, 0.8f }, { 0.498f, 0.2f }, { 0.748f, 0.2f }, { 0.75f, 0.6f }, { 1.0f, 0.8f } } },
        { "with an end, which keeps its time", { 0, 1 }, 1, { 0.375f, 0.3f },
          { { 0.0f, 0.9f }, { 0.375f, 0.3f }, { 0.5f, 0.2f }, { 0.75f, 0.6f }, { 1.0f, 0.9f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        window.bank().setCurve (standardCurve(), PresetBank::kCurrentPreset);
        // A click on empty plot drops the last row's selection; otherwise the CTRL-clicks would
        // build on it.
        window.click (at (0.1f, 0.1f));
        ctrlClick (c.selected);

        window.drag (pointAt (c.dragged), at (c.to.x, c.to.y));

        expectPoints (c.expected);
    }
}

TEST_P (CurveEditing, DeleteRemovesTheSelectedPointsButNeverTheEnds)
{
    ctrlClick ({ 0, 1, 3, 4 });
    ASSERT_EQ (view().getSelection().size(), 4);

    EXPECT_TRUE (type (juce::KeyPress::deleteKey));
    expectPoints ({ { 0.0f, 0.8f }, { 0.5f, 0.2f }, { 1.0f, 0.8f } });
    EXPECT_EQ (window.history().getNumUndoSteps(), 1u);

    // Index 1 is now the former point 2, since the indices close up after a delete.
    ctrlClick ({ 1 });
    EXPECT_TRUE (type (juce::KeyPress::backspaceKey));
    expectPoints ({ { 0.0f, 0.8f }, { 1.0f, 0.8f } });

    // Only ends are left to select: the key is not the view's.
    ctrlClick ({ 0, 1 });
    EXPECT_FALSE (type (juce::KeyPress::deleteKey));
    EXPECT_EQ (active().count, 2);
    EXPECT_EQ (window.history().getNumUndoSteps(), 2u);
}

TEST_P (CurveEditing, ACopiedCurvePastesIntoAnotherPresetAsOneUndoStep)
{
    window.click (at (0.1f, 0.1f));
    EXPECT_TRUE (type ('c', ctrl));
    EXPECT_TRUE (CurveClipboardText::fromText (juce::SystemClipboard::getTextFromClipboard()).has_value());

    window.clickCentreOf (window.tile (3));
    ASSERT_EQ (window.bank().getCurrentPreset(), 3);
    ASSERT_FALSE (window.bank().isPresetModified (3));
    // Counted after the change of preset, so that the paste alone accounts for the one extra step.
    const auto stepsBefore = window.history().getNumUndoSteps();

    window.click (at (0.1f, 0.1f));
    EXPECT_TRUE (type ('v', ctrl));

    EXPECT_TRUE (curvesEqual (active(), standardCurve()));
    EXPECT_TRUE (curvesEqual (window.bank().getBankCurve (3), standardCurve()));
    EXPECT_TRUE (window.bank().isPresetModified (3));
    EXPECT_EQ (window.history().getNumUndoSteps(), stepsBefore + 1);

    EXPECT_TRUE (type ('z', ctrl));
    EXPECT_TRUE (curvesEqual (window.bank().getBankCurve (3), factoryShape (3)));
    // The modified mark has to go back with the curve.
    EXPECT_FALSE (window.bank().isPresetModified (3));

    EXPECT_TRUE (type ('z', ctrl | juce::ModifierKeys::shiftModifier));
    EXPECT_TRUE (curvesEqual (window.bank().getBankCurve (3), standardCurve()));
    EXPECT_TRUE (type ('z', ctrl));
    EXPECT_TRUE (type ('y', ctrl));
    EXPECT_TRUE (curvesEqual (window.bank().getBankCurve (3), standardCurve()));
}

TEST_P (CurveEditing, PastingTextThatIsNoCurveChangesNothing)
{
    window.click (at (0.1f, 0.1f));

    // The third text has a single point, and in the fourth the time runs back from 0.6 to 0.5, so
    // both resemble a curve but must be refused.
    for (const auto* text : { "", "hello", "marlune-curve 1 linked: 0 0.5 0",
                              "marlune-curve 1 linked: 0 1 0; 0.6 1 0; 0.5 1 0; 1 1 0" })
    {
        SCOPED_TRACE (text);
        juce::SystemClipboard::copyTextToClipboard (text);
        const auto before = window.bank().getBankSnapshot();
        const auto steps = window.history().getNumUndoSteps();

        type ('v', ctrl);

        EXPECT_TRUE (snapshotsEqual (window.bank().getBankSnapshot(), before));
        EXPECT_EQ (window.history().getNumUndoSteps(), steps);

        // The right-click menu offers the paste only for a curve.
        auto menu = view().createPlotMenu();
        juce::PopupMenu::MenuItemIterator items (menu);
        // Without this flag a menu that lacks the item would pass, since the check in the loop
        // would not run.
        auto pasteFound = false;

        while (items.next())
        {
            if (items.getItem().text == "Paste curve")
            {
                pasteFound = true;
                EXPECT_FALSE (items.getItem().isEnabled);
            }
        }

        EXPECT_TRUE (pasteFound);
    }
}

TEST_P (CurveEditing, ThePlotMenuCopiesAndPastes)
{
    // The ends differ, 0.1 against 0.3, and the middle point has a third value of 1.5; the
    // standard curve has neither.
    const auto pasted = makeCurve ({ { 0.0f, 0.1f, 0.0f }, { 0.5f, 0.9f, 1.5f }, { 1.0f, 0.3f, 0.0f } }, false);
    juce::SystemClipboard::copyTextToClipboard (CurveClipboardText::toText (pasted));

    // Runs an item's action directly instead of opening the menu. The menu is built anew for each
    // call, so an item's enabled state belongs to that moment. The fatal assertion needs a
    // function returning void and leaves only the lambda.
    const auto run = [this] (const char* itemText)
    {
        auto menu = view().createPlotMenu();
        juce::PopupMenu::MenuItemIterator items (menu);

        while (items.next())
        {
            if (items.getItem().text == itemText)
            {
                ASSERT_TRUE (items.getItem().isEnabled) << itemText;
                items.getItem().action();
                return;
            }
        }

        ADD_FAILURE() << "no item " << itemText;
    };

    run ("Paste curve");
    EXPECT_TRUE (curvesEqual (active(), pasted));
    EXPECT_EQ (window.history().getNumUndoSteps(), 1u);

    // The clipboard still holds the pasted curve's text, so without a different curve a copy that
    // did nothing would pass.
    window.bank().setCurve (standardCurve(), PresetBank::kCurrentPreset);
    run ("Copy curve");
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), CurveClipboardText::toText (standardCurve()));
}

TEST_P (CurveEditing, ArrowsNudgeTheSelectionByAGridStepOrWithAltByAPixel)
{
    ctrlClick ({ 1, 2 });
    const auto pixel = 1.0f / (float) view().getGeometry().getPlotWidth();
    const auto levelPixel = 1.0f / (float) view().getGeometry().getPlotHeight();

    struct Step
    {
        int key;
        int modifiers;
        float x1, y1, x2, y2;
    };

    // The steps build on each other. Once ALT+left has put the points a pixel off the grid, a
    // plain left goes to the next grid line, 0.25, and not a full 1/16 on to 0.25 - pixel. Down
    // does the same from 0.25 - levelPixel to 0.2.
    const Step steps[] = {
        { juce::KeyPress::rightKey, 0, 0.3125f, 0.2f, 0.5625f, 0.2f },
        { juce::KeyPress::upKey, 0, 0.3125f, 0.25f, 0.5625f, 0.25f },
        { juce::KeyPress::leftKey, juce::ModifierKeys::altModifier, 0.3125f - pixel, 0.25f, 0.5625f - pixel, 0.25f },
        { juce::KeyPress::leftKey, 0, 0.25f, 0.25f, 0.5f, 0.25f },
        { juce::KeyPress::downKey, juce::ModifierKeys::altModifier, 0.25f, 0.25f - levelPixel, 0.5f, 0.25f - levelPixel },
        { juce::KeyPress::downKey, 0, 0.25f, 0.2f, 0.5f, 0.2f },
    };

    auto expectedSteps = 0u;

    for (const auto& step : steps)
    {
        EXPECT_TRUE (type (step.key, step.modifiers));
        expectPoints ({ { 0.0f, 0.8f }, { step.x1, step.y1 }, { step.x2, step.y2 }, { 0.75f, 0.6f }, { 1.0f, 0.8f } });
        // The macro evaluates its arguments once, so the counter goes up by one per key.
        EXPECT_EQ (window.history().getNumUndoSteps(), ++expectedSteps) << "one undo step per key";
    }

    EXPECT_TRUE (type (juce::KeyPress::escapeKey));
    EXPECT_TRUE (view().getSelection().isEmpty());
}

TEST_P (CurveEditing, KeysTheViewDoesNotUseGoOnToTheHost)
{
    window.click (at (0.1f, 0.1f));
    ASSERT_TRUE (view().hasKeyboardFocus (false));
    // The arrows, escape and delete are used while points are selected, so the keys below go
    // unused only with an empty selection.
    ASSERT_TRUE (view().getSelection().isEmpty());
    const auto before = window.bank().getBankSnapshot();

    // The host's transport keys, and the view's own keys while they have nothing to act on.
    for (const auto& key : { juce::KeyPress (juce::KeyPress::spaceKey), juce::KeyPress ('k'),
                             juce::KeyPress (juce::KeyPress::homeKey), juce::KeyPress (juce::KeyPress::leftKey),
                             juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress (juce::KeyPress::deleteKey),
                             juce::KeyPress ('p', ctrl, 0) })
        EXPECT_FALSE (window.typeKey (key)) << key.getTextDescription();

    EXPECT_TRUE (snapshotsEqual (window.bank().getBankSnapshot(), before));
    EXPECT_EQ (window.history().getNumUndoSteps(), 0u);
}

TEST_P (CurveEditing, PointingAtAPointShowsItsValues)
{
    window.moveMouseTo (pointAt (2));
    // Called by hand, so the test need not wait for the message loop to fire the timer.
    window.window().timerCallback();

    const auto image = window.render();
    const auto label = PointValueLabel::make (active().points[2], view().getGeometry().pointToScreen (active().points[2]),
                                              0.0f, view().getGeometry().getPlotArea());
    const auto fit = EditorLayout::fitDesign (window.window().getWidth(), window.window().getHeight());
    // The label's area is in the view's coordinates, so it is shifted by the view's position and
    // then scaled from design to window pixels. Taking 2 off each side keeps the probed pixel away
    // from the panel's edge.
    const auto onWindow = (label.area + view().getPosition().toFloat()).transformedBy (fit.getTransform())
                              .reduced (2.0f).getSmallestIntegerContainer();
    const auto panel = image.getPixelAt (onWindow.getX() + 1, onWindow.getY() + 1);
    EXPECT_LT (std::abs (panel.getRed() - Palette::kPanelColour.getRed()), 12) << "the label's panel is drawn";
    // 20 * log10 (0.2) is -13.98, shown with one decimal. The literal is split because a hex
    // escape takes in all hex digits after it, so 14 written straight behind would join the
    // escape.
    EXPECT_EQ (label.levelText, juce::String::fromUTF8 ("\xe2\x88\x92") + "14.0 dB");
}

// The widths are 80 % and 200 % of 780. The lambda puts the width into the test's name, so a
// failure shows its scale.
INSTANTIATE_TEST_SUITE_P (Scales, CurveEditing, testing::Values (624, 1560),
                          [] (const testing::TestParamInfo<int>& width) { return std::to_string (width.param); });
