/*
 * Renders the editor at three window widths and checks the colours that appear at chosen places.
 * Before each test the window is reopened at the parameter's width; a test then changes parameters
 * or the bank, calls render() and looks at the returned image. Places are given in design units,
 * the coordinates of the 780 unit wide layout, so the same numbers serve every scale. Each render
 * is also written out as a PNG named after its scale and state.
 */
#include "EditorRender.h"

#include "look/KnobArt.h"
#include "look/Palette.h"

namespace
{
    using EditorRender::colourAt;
    using EditorRender::countNear;

    class EditorDrawing : public testing::TestWithParam<int>
    {
    protected:
        // The window member has already been built by the time this runs, so it is reopened to
        // take the width of the current parameter.
        void SetUp() override { window.reopenAt (GetParam()); }

        juce::Image render (const juce::String& name)
        {
            // The refresh comes first because tests change the bank directly. Without it the image
            // could show the state before the change.
            window.window().timerCallback();
            const auto image = window.render();
            // With a base width of 780, 624 gives 80 and 1560 gives 200. The number keeps the
            // three scales from overwriting one another's image.
            const auto percent = GetParam() * 100 / EditorLayout::kBaseWidth;
            EXPECT_TRUE (EditorRender::writePng (image, "editor-" + juce::String (percent) + name + ".png"));
            return image;
        }

        /** A point on the middle of the knob's track, straight above its centre, in design units. */
        juce::Point<float> knobTrackTop()
        {
            auto& knob = window.amountKnob();
            // The area comes from the knob's own look and feel, so the point moves along if the
            // slider layout changes.
            const auto area = knob.getLookAndFeel().getSliderLayout (knob).sliderBounds.toFloat();
            const auto geometry = makeKnobGeometry (area, 0.0f, knob.getRotaryParameters().startAngleRadians,
                                                    knob.getRotaryParameters().endAngleRadians);
            // The geometry is relative to the knob, so the knob's position is added. The radius is
            // subtracted because y grows downwards.
            return knob.getPosition().toFloat() + juce::Point<float> { geometry.centre.x,
                                                                       geometry.centre.y - geometry.trackRadius };
        }

        EditorWindow window;
    };

    // A gap between neighbours: the knob ends at 15 + 174 = 189 and the column divider sits at
    // 197.
    const juce::Point<float> kOpenBackground { 193.0f, 200.0f };
    // The lowest control ends at 350 + 86 = 436 and the design is 446 high, so nothing is drawn at
    // 441.
    const juce::Point<float> kBelowFooter { 100.0f, 441.0f };
    // A half unit aims at the middle of a line one unit thick, here the row from 61 to 62. A whole
    // number would lie on the edge between two rows.
    const juce::Point<float> kHeaderDivider { 400.0f, 61.5f };
    const juce::Point<float> kColumnDivider { 197.5f, 200.0f };

    /** Inside a tile's slot, below the curve area. */
    juce::Point<float> tileFill (int slot)
    {
        // Halfway across and nine tenths down. For the first slot, at 206, 344 and 64 by 37 in
        // size, that is x 238 and y 377.3.
        return EditorLayout::tileSlotBounds (slot).toFloat().getRelativePoint (0.5f, 0.9f);
    }
}

TEST_P (EditorDrawing, AFreshInstanceShowsTheBackgroundDividersAndTheActiveTile)
{
    const auto image = render ("-fresh");
    // The colour checks rely on the scale, so a window of another width stops the test here.
    ASSERT_EQ (image.getWidth(), GetParam());

    EXPECT_EQ (colourAt (window, image, kOpenBackground), Palette::kBackgroundColour);
    EXPECT_EQ (colourAt (window, image, kBelowFooter), Palette::kBackgroundColour);

    // At 80 % a one-unit line covers part of a pixel, so only whole-pixel scales show its exact colour.
    if (GetParam() >= 780)
    {
        EXPECT_EQ (colourAt (window, image, kHeaderDivider), Palette::kDividerColour);
        EXPECT_EQ (colourAt (window, image, kColumnDivider), Palette::kDividerColour);
    }

    EXPECT_EQ (colourAt (window, image, tileFill (0)), Palette::kYellowColour) << "Classic 1 is active";

    // Tiles are visited by slot, not by preset number. The order does not matter here, as all but
    // the first must look idle.
    for (int slot = 1; slot < kNumPresets; ++slot)
        EXPECT_EQ (colourAt (window, image, tileFill (slot)), Palette::kPanelColour) << slot;

    EXPECT_GT (countNear (window, image, { 206.0f, 344.0f, 64.0f, 37.0f }, Palette::kBackgroundColour), 0)
        << "the active tile's curve is dark";
    // The second slot: tiles are 70 units apart, so it starts at 206 + 70 = 276.
    EXPECT_GT (countNear (window, image, { 276.0f, 344.0f, 64.0f, 37.0f }, Palette::kMutedTextColour), 0)
        << "an idle tile's curve is grey";
}

TEST_P (EditorDrawing, TheHeaderShowsTheWordmarkInCreamAndTheBrandLineMuted)
{
    const auto image = render ("-header");
    // The same rectangle as the brand link's design bounds.
    const juce::Rectangle<float> brandBlock { 73.0f, 7.0f, 114.0f, 49.0f };

    EXPECT_GT (countNear (window, image, brandBlock, Palette::kCreamColour, 6), 40);
    EXPECT_GT (countNear (window, image, brandBlock, Palette::kMutedTextColour, 6), 10);
    // The brand block ends at 73 + 114 = 187. The strip starts a little beyond that, and a
    // wordmark drawn too wide would spill into it.
    EXPECT_EQ (countNear (window, image, { 190.0f, 7.0f, 20.0f, 49.0f }, Palette::kCreamColour, 6), 0)
        << "nothing of the wordmark beyond its 114 units";
}

TEST_P (EditorDrawing, EditedPresetsChangeTheirTileTint)
{
    auto& bank = window.bank();
    // Preset 5 sits in slot 1, because the tiles are not laid out in preset order. That is why
    // tileFill() gets 1 below while the bank gets 5.
    auto edited = factoryShape (5);
    edited.points[1].y = 0.3f;
    bank.setCurve (edited, 5);

    auto image = render ("-edited-active");
    EXPECT_EQ (colourAt (window, image, tileFill (1)), Palette::kActiveEditedTileColour);

    // Choosing another preset leaves the edit in the bank, so the same tile now shows the idle
    // tint of an edited preset.
    bank.selectPreset (0);
    image = render ("-edited-idle");
    EXPECT_EQ (colourAt (window, image, tileFill (1)), Palette::kEditedTileColour);
    EXPECT_GT (countNear (window, image, { 276.0f, 344.0f, 64.0f, 37.0f }, Palette::kMintColour), 0)
        << "an edited idle tile draws its curve in mint";
    EXPECT_EQ (colourAt (window, image, tileFill (0)), Palette::kYellowColour);
}

TEST_P (EditorDrawing, TheChainIsYellowWhenLinkedAndGreyWhenNot)
{
    // The link button's design bounds. Nothing else is drawn there, so the colours found belong to
    // the chain.
    const juce::Rectangle<float> chain { 730.0f, 65.0f, 30.0f, 28.0f };

    auto image = render ("-linked");
    EXPECT_GT (countNear (window, image, chain, Palette::kYellowColour), 0);
    EXPECT_EQ (countNear (window, image, chain, Palette::kMutedTextColour, 6), 0);

    auto unlinked = window.bank().getActiveCurve();
    unlinked.linked = false;
    window.bank().setCurve (unlinked, PresetBank::kCurrentPreset);

    image = render ("-unlinked");
    EXPECT_EQ (countNear (window, image, chain, Palette::kYellowColour, 60), 0);
    EXPECT_GT (countNear (window, image, chain, Palette::kMutedTextColour), 0);
}

TEST_P (EditorDrawing, TheKnobArcFollowsTheAmount)
{
    auto image = render ("-amount-100");
    // A fresh instance has the full amount, so the arc covers the top of the track. At 0 the same
    // point shows the bare track.
    EXPECT_EQ (colourAt (window, image, knobTrackTop()), Palette::kYellowColour);

    window.automate (ParameterIds::amount, 0.0f);
    image = render ("-amount-0");
    EXPECT_EQ (colourAt (window, image, knobTrackTop()), Palette::kKnobTrackColour);
}

TEST_P (EditorDrawing, TheThresholdLearnAndKickFocusShowOnlyInAudioMode)
{
    const auto threshold = EditorLayout::kThresholdSlider.toFloat();
    const auto focus = EditorLayout::kFocusSlider.toFloat();

    // A fresh instance is in SYNC, where both sliders are hidden. No yellow at all may be left in
    // their areas.
    auto image = render ("-sync");
    EXPECT_EQ (countNear (window, image, threshold, Palette::kYellowColour), 0);
    EXPECT_EQ (countNear (window, image, focus, Palette::kYellowColour), 0);

    window.automate (ParameterIds::mode, 1.0f);
    image = render ("-audio");
    EXPECT_GT (countNear (window, image, threshold, Palette::kYellowColour), 0);
    EXPECT_GT (countNear (window, image, focus, Palette::kYellowColour), 0);
    EXPECT_TRUE (window.withId ("learnThreshold").isVisible());
}

TEST_P (EditorDrawing, TheCurveViewShowsASelectionAndThePointersValue)
{
    auto& view = window.find<CurveEditor>();
    // Looks the point up on each call, so it follows the curve as it is at that moment. The
    // point's place inside the view plus the view's position gives design units of the whole
    // window.
    const auto pointAt = [&] (int index)
    {
        const auto& p = window.bank().getActiveCurve().points[(size_t) index];
        return view.getGeometry().pointToScreen (p) + view.getPosition().toFloat();
    };

    const auto before = render ("-curve");
    // Ctrl-clicks add to the selection, so points 1 and 2 end up selected together. Moving the
    // mouse onto point 2 afterwards brings up its value.
    window.click (pointAt (1), juce::ModifierKeys::ctrlModifier);
    window.click (pointAt (2), juce::ModifierKeys::ctrlModifier);
    window.moveMouseTo (pointAt (2));
    const auto after = render ("-selection-and-value");

    // The selection and the label change what the curve view shows, and nothing else.
    auto changedInView = 0;
    auto changedOutside = 0;
    // The bounds are in design units, so the transform turns them into pixels. Rounding outwards
    // counts partly covered edge pixels as inside: at 80 % the left edge, 206 * 0.8 = 164.8,
    // becomes 164.
    const auto viewArea = view.getBounds().toFloat().transformedBy (view.getTransform()).getSmallestIntegerContainer();

    // Compares the two images pixel by pixel. The conditional picks which of the two counters the
    // increment applies to.
    for (int y = 0; y < after.getHeight(); ++y)
        for (int x = 0; x < after.getWidth(); ++x)
            if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
                ++(viewArea.contains (x, y) ? changedInView : changedOutside);

    EXPECT_GT (changedInView, 50);
    // Exactly zero, so a hover effect on another control or a label drawn past the view's edge
    // would fail here.
    EXPECT_EQ (changedOutside, 0);
}

TEST_P (EditorDrawing, TheCurveViewDrawsTheSmoothedGainAndSmoothsCaptionSaysHowLateTheDuckComes)
{
    // The inset leaves out the outer 20 units of the view, so the counts below come from the plot
    // area.
    const auto plot = EditorLayout::kCurveEditor.toFloat().reduced (20.0f);
    const auto caption = [&] { return dynamic_cast<juce::Label&> (window.withId ("smoothCaption")).getText(); };

    window.automate (ParameterIds::smooth, 0.0f);
    auto image = render ("-smooth-off");
    EXPECT_EQ (countNear (window, image, plot, Palette::kMintColour, 40), 0);
    EXPECT_EQ (caption(), "SMOOTH: OFF");

    // 20 ms over an eighth at 120 BPM: the line leaves the curve at every bend.
    window.automate (ParameterIds::smooth, 100.0f);
    // Value 2 is the eighth, which lasts 250 ms at 120 BPM. The 20 ms of smoothing are then 8 % of
    // the width, wide enough to part the line from the curve.
    window.automate (ParameterIds::noteLength, 2.0f);
    image = render ("-smooth-full");
    EXPECT_GT (countNear (window, image, plot, Palette::kMintColour, 40), 4);
    EXPECT_EQ (caption(), "SMOOTH: 20.0 ms");

    // Without the lookahead the duck comes half the time late, and the line shows it there.
    window.automate (ParameterIds::mode, 1.0f);
    window.automate (ParameterIds::lookahead, 0.0f);
    image = render ("-smooth-late");
    EXPECT_EQ (caption(), "SMOOTH 20.0 ms, 10.0 LATE");
    EXPECT_GT (countNear (window, image, plot, Palette::kMintColour, 40), 4);
}

// The widths are 80, 100 and 200 % of the design. Each test gets its width as a suffix, which
// GoogleTest requires to be unique and free of punctuation.
INSTANTIATE_TEST_SUITE_P (Scales, EditorDrawing, testing::Values (624, 780, 1560),
                          [] (const testing::TestParamInfo<int>& width) { return std::to_string (width.param); });
