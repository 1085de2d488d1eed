#include "CurveViewFixture.h"
#include "look/Palette.h"

#include <vector>

namespace
{
    constexpr float kInputLevel = 0.5f;
    constexpr float kSidechainLevel = 0.7f;

    bool closeTo (juce::Colour a, juce::Colour b, int tolerance = 3)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
    }

    std::vector<std::vector<float>> constant (int channels, int numSamples, float value)
    {
        return std::vector<std::vector<float>> ((size_t) channels, std::vector<float> ((size_t) numSamples, value));
    }
}

/** The view after the processor has played audio with a constant sidechain, next to a view of a processor that
    has played nothing, so that everything but the captured audio draws the same in both. Both show a flat curve
    along the top, so the curve line crosses none of the rows the tests look at. */
class CurveEditorPainting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto flat = makeDefaultCurve();
        flat.points[0] = { 0.0f, 1.0f, 0.0f };
        flat.points[1] = { 1.0f, 1.0f, 0.0f };
        flat.count = 2;

        for (auto* view : { &window, &silent })
            view->bank().setCurve (flat, PresetBank::kCurrentPreset);
    }

    static constexpr int kWidth = 554;
    static constexpr int kHeight = 210;
    static constexpr float kMidY = 14.0f + 182.0f * 0.5f;

    void play (int numSamples, int sidechainStart = 0)
    {
        auto sidechain = constant (2, numSamples, kSidechainLevel);

        for (auto& channel : sidechain)
            std::fill (channel.begin(), channel.begin() + sidechainStart, 0.0f);

        window.harness.run (window.harness.constantInput (numSamples, kInputLevel), sidechain);
    }

    /** The x positions where the row at y differs from the silent view, leaving out both playheads. */
    std::vector<int> changedColumns (float y)
    {
        const auto image = window.render();
        const auto quiet = silent.render();
        const auto playhead = geometry().getPlayheadX (window.processor().getDisplayCapture().playheadPhase.load());
        std::vector<int> changed;

        for (int x = 12; x < 12 + 530; ++x)
            if (x != playhead && x != 12 && image.getPixelAt (x, (int) y) != quiet.getPixelAt (x, (int) y))
                changed.push_back (x);

        return changed;
    }

    /** Every x from first to last, leaving out the silent view's playhead at 12. */
    static std::vector<int> span (int first, int last, int skipped)
    {
        std::vector<int> xs;

        for (int x = first; x <= last; ++x)
            if (x != 12 && x != skipped)
                xs.push_back (x);

        return xs;
    }

    CurveViewGeometry geometry() { return window.view->getGeometry(); }

    ViewWindow<CurveEditor> window { kWidth, kHeight, 2 };
    ViewWindow<CurveEditor> silent { kWidth, kHeight, 2 };
};

TEST_F (CurveEditorPainting, SyncDrawsColumnsOnlyForTheCurrentCycle)
{
    // 120 BPM, 1/4: a period is 22050 samples. After one and a half periods the second cycle has filled bins
    // 0..511, the first half of the plot; the second half still holds bins of the first cycle.
    play (33075);

    const auto& capture = window.processor().getDisplayCapture();
    ASSERT_EQ (capture.publishedCycle.load(), 2);
    const auto lastColumn = (int) (12.0f + 511.5f * 530.0f / 1024.0f);
    const auto playhead = geometry().getPlayheadX (capture.playheadPhase.load());

    EXPECT_EQ (changedColumns (kMidY + 20.0f), span (12, lastColumn, playhead));

    // The sidechain was captured, but SYNC has no sidechain trace: below the input trace nothing changes.
    EXPECT_TRUE (changedColumns (kMidY + 55.0f).empty());
}

TEST_F (CurveEditorPainting, AudioModeAddsTheSidechainTraceToTheCurrentCycle)
{
    window.setParameter (ParameterIds::mode, 1.0f);
    silent.setParameter (ParameterIds::mode, 1.0f);
    // The trace of the whole sidechain: with the kick focus it would show the kick's band instead.
    window.setParameter (ParameterIds::kickFocus, 0.0f);
    silent.setParameter (ParameterIds::kickFocus, 0.0f);

    // The sidechain steps up after 0.1 s: one trigger, then half a period of its cycle.
    play (4410 + 706 + 11025, 4410);

    const auto& capture = window.processor().getDisplayCapture();
    ASSERT_NE (capture.publishedCycle.load(), 0);

    const auto inputColumns = changedColumns (kMidY + 20.0f);
    ASSERT_FALSE (inputColumns.empty());
    EXPECT_LT (inputColumns.back(), 12 + 400);

    // The sidechain trace reaches further from the mid-line than the input, in the same columns.
    const auto sidechainColumns = changedColumns (kMidY + 55.0f);
    EXPECT_FALSE (sidechainColumns.empty());

    for (const auto x : sidechainColumns)
        EXPECT_TRUE (std::binary_search (inputColumns.begin(), inputColumns.end(), x)) << x;

    // The outline is drawn in the sidechain colour just inside the trace's edge.
    const auto image = window.render();
    // A constant sidechain is the cycle's maximum in every bin: the full 0.43 of the plot height.
    const auto c = 182.0f * 0.43f;
    const auto x = inputColumns[inputColumns.size() / 2];
    const auto outline = image.getPixelAt (x, (int) (kMidY - c));
    EXPECT_GT (outline.getRed(), outline.getBlue() + 40) << outline.toString();
}

TEST_F (CurveEditorPainting, NothingCapturedDrawsNoColumns)
{
    EXPECT_TRUE (changedColumns (kMidY + 20.0f).empty());
}

TEST_F (CurveEditorPainting, TheEndMarkerIsDrawnOnlyInTriggerModes)
{
    const auto tagCorner = juce::Point<int> ((int) geometry().getEndX (0.97f) - 33, 21);

    EXPECT_FALSE (closeTo (window.render().getPixelAt (tagCorner.x, tagCorner.y), Palette::kCreamColour));

    window.setParameter (ParameterIds::noteTrigger, 1.0f);
    EXPECT_TRUE (closeTo (window.render().getPixelAt (tagCorner.x, tagCorner.y), Palette::kCreamColour));

    window.setParameter (ParameterIds::noteTrigger, 0.0f);
    window.setParameter (ParameterIds::mode, 1.0f);
    const auto image = window.render();
    EXPECT_TRUE (closeTo (image.getPixelAt (tagCorner.x, tagCorner.y), Palette::kCreamColour));

    // The part of the period after END is shaded.
    const auto afterEnd = image.getPixelAt ((int) geometry().getEndX (0.97f) + 6, 150);
    const auto beforeEnd = silent.render().getPixelAt ((int) geometry().getEndX (0.97f) + 6, 150);
    EXPECT_LT (afterEnd.getBrightness(), beforeEnd.getBrightness());
}

TEST_F (CurveEditorPainting, PointsAndCurveAreDrawnFromTheActiveCurve)
{
    auto curve = makeDefaultCurve();
    curve.points[0] = { 0.0f, 1.0f, 0.0f };
    curve.points[1] = { 0.5f, 0.0f, 0.0f };
    curve.points[2] = { 1.0f, 1.0f, 0.0f };
    curve.count = 3;
    window.bank().setCurve (curve, PresetBank::kCurrentPreset);

    const auto image = window.render();
    const auto centre = geometry().pointToScreen (curve.points[1]);

    // A point is a dark centre inside a yellow ring.
    EXPECT_TRUE (closeTo (image.getPixelAt ((int) centre.x, (int) centre.y - 1), Palette::kBackgroundColour, 6));
    EXPECT_TRUE (closeTo (image.getPixelAt ((int) centre.x, (int) centre.y - 4), Palette::kYellowColour, 60));

    // The curve line passes through its eased midpoint at level 0.5, a quarter of the way in.
    const auto onLine = geometry().pointToScreen ({ 0.25f, 0.5f, 0.0f });
    EXPECT_TRUE (closeTo (image.getPixelAt ((int) onLine.x, (int) onLine.y), Palette::kYellowColour, 40));
}

TEST_F (CurveEditorPainting, TimeLabelsSitUnderTheirTicksAndTheLastEndsAtTheEdge)
{
    struct Case
    {
        int index;
        const char* text;
        juce::Rectangle<int> area;
    };

    // The default period at 120 BPM is 500 ms; ticks at x 12, 144, 277, 409 and 542.
    const Case cases[] = {
        { 0, "0 ms", { 0, 197, 54, 12 } },
        { 1, "125", { 117, 197, 54, 12 } },
        { 2, "250", { 250, 197, 54, 12 } },
        { 3, "375", { 382, 197, 54, 12 } },
        { 4, "500 ms", { 515, 197, 39, 12 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        const auto label = geometry().getTimeLabel (c.index, 500.0f);
        EXPECT_EQ (label.text, c.text);
        EXPECT_EQ (label.area, c.area);
    }

    // The last label's text is drawn inside its strip, not past the right edge.
    const auto image = window.render();
    auto textPixels = 0;

    for (int y = 197; y < 209; ++y)
        for (int x = 515; x < kWidth; ++x)
            textPixels += image.getPixelAt (x, y).getBrightness() > 0.3f ? 1 : 0;

    EXPECT_GT (textPixels, 10);
}

TEST_F (CurveEditorPainting, TimeLabelsShowWholeMillisecondsAndOneDecimalBelowTen)
{
    struct Case
    {
        double value;
        const char* text;
    };

    const Case cases[] = {
        { 0.0, "0" },
        { 125.0, "125" },
        { 121.95121765136719, "122" },
        { 166.66667175292969, "167" },
        { 666.66668701171875, "667" },
        { 1125.0, "1125" },
        { 1234567.0, "1234567" },
        { 2.5, "2.5" },
        { 9.94, "9.9" },
        { 9.96, "10" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (CurveViewGeometry::formatMilliseconds (c.value), c.text) << c.value;

    // At 1/2 triplet and 120 BPM, at 1/32 triplet and 300 BPM and at 4/1 dotted and 30 BPM every label fits its strip
    // whole.
    const juce::Font font { juce::FontOptions (8.5f) };

    for (const auto periodMs : { 666.6667f, 16.666666f, 48000.0f })
    {
        for (int l = 0; l <= 4; ++l)
        {
            const auto label = geometry().getTimeLabel (l, periodMs);
            EXPECT_LE (juce::GlyphArrangement::getStringWidth (font, label.text), (float) label.area.getWidth())
                << label.text;
        }
    }
}
