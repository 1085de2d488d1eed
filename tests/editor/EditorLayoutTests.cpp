/*
 * Checks where the editor's controls sit and how the window's size is chosen, limited and
 * remembered. Children keep fixed bounds in design units, 780 by 446, and one shared transform
 * scales and centres them in the window. designedChildren() is the table of expected bounds that
 * the size and overlap tests walk through. The width lives in the processor: the editor takes it
 * when it opens, writes it back on each resize, and picks up a restored one at its next refresh.
 * Tests that need a given width therefore close the window, store the width and open it again.
 */
#include "EditorWindow.h"

#include "editor/EditorLayout.h"
#include "look/Palette.h"

namespace
{
    struct DesignedChild
    {
        const char* name;
        // A lookup and not a pointer, because components exist only while a window is open. The
        // same entry can be used for any window.
        std::function<juce::Component& (EditorWindow&)> find;
        juce::Rectangle<int> designBounds;
    };

    std::vector<DesignedChild> designedChildren()
    {
        // Rectangles are x, y, width and height in design units. Each lambda spells out its return
        // type, since it would otherwise return a component by value, and components cannot be
        // copied. The threshold and its label overlap on purpose: the label covers 66 to 78 and
        // the slider starts at 74.
        std::vector<DesignedChild> children {
            { "duckLogo", [] (EditorWindow& w) -> juce::Component& { return w.withId ("duckLogo"); }, { 16, 8, 54, 49 } },
            { "brandLink", [] (EditorWindow& w) -> juce::Component& { return w.withId ("brandLink"); }, { 73, 7, 114, 49 } },
            { "amountKnob", [] (EditorWindow& w) -> juce::Component& { return w.amountKnob(); }, { 15, 91, 174, 201 } },
            { "bandButton", [] (EditorWindow& w) -> juce::Component& { return w.button ("BAND ONLY"); }, { 21, 318, 169, 25 } },
            { "frequencyRange", [] (EditorWindow& w) -> juce::Component& { return w.find<FrequencyRange>(); }, { 22, 350, 166, 86 } },
            { "modeBox", [] (EditorWindow& w) -> juce::Component& { return w.modeBox(); }, { 439, 20, 94, 28 } },
            { "rateBox", [] (EditorWindow& w) -> juce::Component& { return w.rateBox(); }, { 543, 20, 71, 28 } },
            { "feelBox", [] (EditorWindow& w) -> juce::Component& { return w.feelBox(); }, { 624, 20, 98, 28 } },
            { "guideButton", [] (EditorWindow& w) -> juce::Component& { return w.withId ("quickGuide"); }, { 732, 20, 28, 28 } },
            { "saveButton", [] (EditorWindow& w) -> juce::Component& { return w.button ("SAVE"); }, { 612, 68, 53, 22 } },
            { "loadButton", [] (EditorWindow& w) -> juce::Component& { return w.button ("LOAD"); }, { 671, 68, 53, 22 } },
            { "linkButton", [] (EditorWindow& w) -> juce::Component& { return w.linkButton(); }, { 730, 65, 30, 28 } },
            { "thresholdLabel", [] (EditorWindow& w) -> juce::Component& { return w.thresholdLabel(); }, { 344, 66, 108, 12 } },
            { "thresholdSlider", [] (EditorWindow& w) -> juce::Component& { return w.thresholdSlider(); }, { 344, 74, 108, 20 } },
            { "learnButton", [] (EditorWindow& w) -> juce::Component& { return w.withId ("learnThreshold"); }, { 456, 69, 52, 22 } },
            { "kickFocusButton", [] (EditorWindow& w) -> juce::Component& { return w.button ("KICK FOCUS"); }, { 216, 26, 96, 16 } },
            { "focusLabel", [] (EditorWindow& w) -> juce::Component& { return w.withId ("focusCaption"); }, { 318, 16, 110, 12 } },
            { "focusSlider", [] (EditorWindow& w) -> juce::Component& { return w.withId ("kickFocus"); }, { 318, 24, 110, 21 } },
            { "lookaheadButton", [] (EditorWindow& w) -> juce::Component& { return w.button ("LOOKAHEAD"); }, { 514, 72, 94, 16 } },
            { "curveEditor", [] (EditorWindow& w) -> juce::Component& { return w.find<CurveEditor>(); }, { 206, 96, 554, 210 } },
            { "snapButton", [] (EditorWindow& w) -> juce::Component& { return w.button ("SNAP"); }, { 292, 315, 64, 16 } },
            { "smoothLabel", [] (EditorWindow& w) -> juce::Component& { return w.withId ("smoothCaption"); }, { 358, 306, 94, 12 } },
            { "smoothSlider", [] (EditorWindow& w) -> juce::Component& { return w.withId ("smooth"); }, { 360, 314, 92, 20 } },
            { "resetButton", [] (EditorWindow& w) -> juce::Component& { return w.withId ("resetPreset"); }, { 592, 313, 52, 21 } },
            { "undoButton", [] (EditorWindow& w) -> juce::Component& { return w.button ("UNDO"); }, { 650, 313, 52, 21 } },
            { "redoButton", [] (EditorWindow& w) -> juce::Component& { return w.button ("REDO"); }, { 708, 313, 52, 21 } },
        };

        // Two rows of eight tiles, read left to right.
        const int order[] = { 0, 5, 13, 1, 3, 6, 2, 4, 7, 8, 14, 10, 11, 12, 9, 15 };

        for (int slot = 0; slot < 16; ++slot)
        {
            const auto preset = order[slot];
            // The preset is captured by value, because the lambda is called long after this loop
            // has ended. Slot 9, for example, is column 1 of row 1: x is 206 + 70 = 276, y is 344
            // + 43 = 387, and it holds preset 8.
            children.push_back ({ "tile", [preset] (EditorWindow& w) -> juce::Component& { return w.tile (preset); },
                                  { 206 + 70 * (slot % 8), 344 + 43 * (slot / 8), 64, 37 } });
        }

        return children;
    }

    struct SizeCase
    {
        int storedWidth;
        int expectedHeight;
        // The smaller of the width and height ratios, so the whole design fits.
        float scale;
        float offsetX;
        // Half of the height left over. At width 624 the scaled design is 446 * 0.8 = 356.8 high
        // and the window is 357, which leaves 0.2, so the design starts at 0.1.
        float offsetY;
    };

    class EditorSizes : public testing::TestWithParam<SizeCase>
    {
    };
}

TEST_P (EditorSizes, EveryChildKeepsItsDesignBoundsUnderOneUniformScale)
{
    const auto size = GetParam();
    EditorWindow window;
    // The stored width is read on opening, so the window that is already open has to be closed
    // before the value is set.
    window.close();
    window.processor.setEditorWidth (size.storedWidth);
    window.open();

    auto& editor = window.window();
    ASSERT_EQ (editor.getWidth(), size.storedWidth);
    ASSERT_EQ (editor.getHeight(), size.expectedHeight);

    for (const auto& child : designedChildren())
    {
        auto& component = child.find (window);
        const auto transform = component.getTransform();
        // The bounds stay the same at every window size, because scaling is done by the transform
        // alone. A child laid out in window pixels would fail here at 624 and 1560.
        EXPECT_EQ (component.getBounds(), child.designBounds) << child.name;
        // In the matrix, mat00 and mat11 are the scales, mat01 and mat10 would be rotation or
        // shear, and mat02 and mat12 are the shift.
        EXPECT_NEAR (transform.mat00, size.scale, 1.0e-5f) << child.name;
        EXPECT_NEAR (transform.mat11, size.scale, 1.0e-5f) << child.name;
        EXPECT_NEAR (transform.mat01, 0.0f, 1.0e-6f) << child.name;
        EXPECT_NEAR (transform.mat10, 0.0f, 1.0e-6f) << child.name;
        EXPECT_NEAR (transform.mat02, size.offsetX, 1.0e-4f) << child.name;
        EXPECT_NEAR (transform.mat12, size.offsetY, 1.0e-4f) << child.name;
    }

    // Catches children that are not in the table: 26 named entries and 16 tiles. A new control
    // needs an entry above and a higher count here.
    EXPECT_EQ (editor.getChildren().size(), 26 + 16 + 2) << "the 42 designed children, the tooltip window and the corner";
    // Opening the window must not alter the stored width by rounding.
    EXPECT_EQ (window.processor.getEditorWidth(), size.storedWidth);
}

INSTANTIATE_TEST_SUITE_P (StoredWidths, EditorSizes,
                          testing::Values (SizeCase { 624, 357, 0.8f, 0.0f, 0.1f },
                                           SizeCase { 780, 446, 1.0f, 0.0f, 0.0f },
                                           SizeCase { 1560, 892, 2.0f, 0.0f, 0.0f }));

TEST (EditorLayout, TheTriggerControlsOverlapNoChildAndNoCaptionAtAnySize)
{
    // Both limits, the design width, and 1111 for a scale that is not a round number.
    for (const auto width : { 624, 780, 1111, 1560 })
    {
        EditorWindow window;
        window.close();
        window.processor.setEditorWidth (width);
        window.open();

        // Where AUDIO puts the threshold beside the preset caption, and where NOTE widens the caption instead.
        for (const auto noteTrigger : { 0.0f, 1.0f })
        {
            // Mode stays 1 in both rounds, and noteTrigger decides between AUDIO (0) and NOTE (1).
            window.automate (ParameterIds::mode, 1.0f);
            window.automate (ParameterIds::noteTrigger, noteTrigger);
            window.window().timerCallback();

            const auto audioMode = noteTrigger < 0.5f;
            // These are painted by the editor and are not components, so the table of children
            // cannot cover them.
            const juce::Rectangle<int> painted[] { EditorLayout::presetCaptionBounds (audioMode), EditorLayout::kHeaderDivider,
                                                   EditorLayout::kColumnDivider, EditorLayout::kAmountCaption,
                                                   EditorLayout::kShapesCaption, EditorLayout::kHintCaption,
                                                   EditorLayout::kLatencyCaption };

            // LOOKAHEAD in both trigger modes, SNAP and SMOOTH everywhere; the threshold, LEARN and the kick focus in
            // AUDIO only.
            std::vector<juce::Component*> controls { &window.button ("LOOKAHEAD"), &window.button ("SNAP"),
                                                     &window.withId ("smooth"), &window.withId ("smoothCaption") };

            if (audioMode)
                for (const auto* id : { "audioThreshold", "learnThreshold", "kickFocus" })
                    controls.push_back (&window.withId (id));

            if (audioMode)
                controls.push_back (&window.button ("KICK FOCUS"));

            for (auto* control : controls)
            {
                // A hidden control would make the overlap checks below meaningless, so the test
                // stops here.
                ASSERT_TRUE (control->isVisible()) << control->getComponentID();

                for (const auto& child : designedChildren())
                {
                    auto& other = child.find (window);

                    // A slider's caption sits over its top edge by design.
                    const auto ownCaption = (control->getComponentID() == "audioThreshold" && &other == &window.thresholdLabel())
                                         || (control->getComponentID() == "kickFocus" && &other == &window.withId ("focusCaption"))
                                         || (control->getComponentID() == "smooth" && &other == &window.withId ("smoothCaption"))
                                         || (control->getComponentID() == "smoothCaption" && &other == &window.withId ("smooth"));

                    // Leaves out the control itself, its own caption and whatever is hidden in
                    // this mode. Rectangles that merely touch do not intersect, which the layout
                    // needs: the curve view ends at 96 + 210 = 306, exactly where the smooth
                    // caption begins.
                    if (&other == control || ownCaption || ! other.isVisible())
                        continue;

                    // Every child has the same transform, so the design bounds tell.
                    EXPECT_FALSE (control->getBounds().intersects (other.getBounds()))
                        << control->getComponentID() << " and " << child.name << " at width " << width;
                }

                // The painted rectangles are in design units, as getBounds() is, so the two can be
                // compared without the transform.
                for (const auto& caption : painted)
                    EXPECT_FALSE (control->getBounds().intersects (caption)) << control->getComponentID() << " and " << caption.toString();
            }
        }
    }
}

TEST (EditorLayout, HeightsFollowFromWidthsRoundedToTheNearestPixel)
{
    struct Case
    {
        int width;
        int height;
    };

    // The height is the width * 446 / 780, rounded. The pair 700 and 701 lies on both sides of a
    // half: 400.26 goes down to 400, and 400.83 goes up to 401.
    for (const auto c : { Case { 624, 357 }, Case { 780, 446 }, Case { 1000, 572 }, Case { 1560, 892 },
                          Case { 700, 400 }, Case { 701, 401 } })
        EXPECT_EQ (EditorLayout::heightForWidth (c.width), c.height) << c.width;
}

TEST (EditorLayout, StoredWidthsOutsideTheLimitsOpenAtTheNearestLimit)
{
    // The height is checked against the opened width, not the stored one, so a limited window
    // still has the design's ratio.
    for (const auto& [stored, opened] : { std::pair { 300, 624 }, std::pair { 5000, 1560 } })
    {
        EditorWindow window;
        window.close();
        window.processor.setEditorWidth (stored);
        window.open();
        EXPECT_EQ (window.window().getWidth(), opened);
        EXPECT_EQ (window.window().getHeight(), EditorLayout::heightForWidth (opened));
    }
}

TEST (EditorLayout, AHostForcedWiderWindowCentresTheDesign)
{
    EditorWindow window;
    auto& editor = window.window();
    // setSize() does not pass through the constrainer, so the window can take a shape that a drag
    // could not give it. The height allows a scale of 1 and the width 1.28; the smaller one wins,
    // and the 220 spare pixels are split into 110 on each side.
    editor.setSize (1000, 446);

    const auto& logo = window.withId ("duckLogo");
    EXPECT_FLOAT_EQ (logo.getTransform().mat00, 1.0f);
    EXPECT_FLOAT_EQ (logo.getTransform().getTranslationX(), 110.0f);
    EXPECT_FLOAT_EQ (logo.getTransform().getTranslationY(), 0.0f);
    // The logo's design x of 16 plus the shift of 110.
    EXPECT_EQ (logo.getBoundsInParent(), juce::Rectangle<int> (126, 8, 54, 49));

    // The background fills the whole window; the design starts 110 pixels in, with the header's divider.
    const auto image = window.render();
    EXPECT_EQ (image.getPixelAt (50, 61), Palette::kBackgroundColour);
    // With the shift of 110, pixel 140 is design x 30 and lies on the divider, while pixel 120 is
    // design x 10 and lies before its start.
    EXPECT_EQ (image.getPixelAt (140, 61), Palette::kDividerColour);
    EXPECT_EQ (image.getPixelAt (120, 61), Palette::kBackgroundColour);
}

TEST (EditorLayout, EditorWidthFollowsEveryResize)
{
    EditorWindow window;
    auto& editor = window.window();

    for (const auto width : { 624, 900, 1234, 1560, 780 })
    {
        editor.setSize (width, EditorLayout::heightForWidth (width));
        // No refresh runs in between, so the width is stored during the resize itself. It would
        // otherwise be lost if the window closed before the next timer tick.
        EXPECT_EQ (window.processor.getEditorWidth(), width);
    }
}

TEST (EditorLayout, TheCornerResizerKeepsTheLimitsAndTheRatio)
{
    EditorWindow window;
    auto& editor = window.window();
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);

    EXPECT_EQ (constrainer->getMinimumWidth(), 624);
    // The height limits are those of the width limits: 357 belongs to 624 and 892 to 1560. Change
    // one and the other has to follow, or the fixed ratio could not be kept at the ends.
    EXPECT_EQ (constrainer->getMinimumHeight(), 357);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1560);
    EXPECT_EQ (constrainer->getMaximumHeight(), 892);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 780.0 / 446.0);

    // One request is too wide, one is too small in both directions, and one is within the limits
    // but has the wrong ratio.
    for (const auto asked : { juce::Rectangle<int> (0, 0, 2000, 900), juce::Rectangle<int> (0, 0, 300, 300),
                              juce::Rectangle<int> (0, 0, 1000, 700) })
    {
        // Unlike setSize(), this goes through the constrainer.
        editor.setBoundsConstrained (asked);
        EXPECT_GE (editor.getWidth(), 624);
        EXPECT_LE (editor.getWidth(), 1560);
        // Whole pixels cannot hit the ratio exactly, hence the tolerance: 624 / 357 is 1.7479,
        // against 1.7489 for the design.
        EXPECT_NEAR ((double) editor.getWidth() / editor.getHeight(), 780.0 / 446.0, 0.01);
        EXPECT_EQ (window.processor.getEditorWidth(), editor.getWidth());
    }
}

TEST (EditorLayout, ARestoredWidthReachesTheOpenWindowWithinOneRefresh)
{
    EditorWindow window;
    // A second processor, used just to produce a saved state that holds the width 1000.
    MarluneProcessor source;
    source.setEditorWidth (1000);
    juce::MemoryBlock state;
    source.getStateInformation (state);

    window.processor.setStateInformation (state.getData(), (int) state.getSize());
    // The state goes into the processor while the window is open, and it is the refresh that
    // notices the new width and resizes the window.
    window.window().timerCallback();

    EXPECT_EQ (window.window().getWidth(), 1000);
    EXPECT_EQ (window.window().getHeight(), 572);
    // The width sets the scale. The height, rounded up to 572, would allow slightly more: 572 /
    // 446 is 1.2825, against 1.2821.
    EXPECT_FLOAT_EQ (window.withId ("duckLogo").getTransform().mat00, 1000.0f / 780.0f);
}

TEST (EditorLayout, DraggingTheCornerResizesWithinTheLimitsAtTheDesignRatio)
{
    EditorWindow window;
    auto& editor = window.window();
    // In milliseconds, so the refresh that the other tests call by hand runs about 30 times a
    // second.
    EXPECT_EQ (editor.getTimerInterval(), 33);

    struct Drag
    {
        juce::Point<int> by;
        int widthAtLeast;
        int widthAtMost;
    };

    // The drags run one after another on the same window, each from the size the last one left.
    // The width is checked as a range because either direction may lead: the final drag starts at
    // 624 by 357, where 100 more across gives 724 and 300 more down gives a width of about 1149.
    for (const auto& drag : { Drag { { 400, 60 }, 900, 1560 }, Drag { { 2000, 2000 }, 1560, 1560 },
                              Drag { { -1500, -900 }, 624, 624 }, Drag { { 100, 300 }, 700, 1300 } })
    {
        // Six pixels in from the bottom right corner, inside the resizer. It is worked out anew in
        // each round because the corner moves with the size.
        const auto grip = juce::Point<float> ((float) editor.getWidth() - 6.0f, (float) editor.getHeight() - 6.0f);
        window.dragInWindow (grip, grip + drag.by.toFloat());
        EXPECT_GE (editor.getWidth(), drag.widthAtLeast) << drag.by.toString();
        EXPECT_LE (editor.getWidth(), drag.widthAtMost) << drag.by.toString();

        // Exact this time, with no tolerance: after a drag the height must be the one the layout
        // computes for that width, or the design would be shifted by a fraction of a pixel.
        EXPECT_EQ (editor.getHeight(), EditorLayout::heightForWidth (editor.getWidth())) << drag.by.toString();
        EXPECT_EQ (window.processor.getEditorWidth(), editor.getWidth()) << drag.by.toString();
    }
}
