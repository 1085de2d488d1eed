#include "EditorRender.h"
#include "MessagePump.h"

#include "editor/EditorTexts.h"
#include "look/Palette.h"
#include "support/ProcessorHarness.h"
#include "support/TestKicks.h"
#include "views/CurveEditor.h"

namespace
{
    constexpr double kRate = 48000.0;
    constexpr int kPeriod = 24000; // "1/4" at 120 BPM
    constexpr int kFirstKick = 3000;

    /** A playing 48 kHz instance with a mono sidechain and its window open on the desktop; the test runs the
        window's ticks itself and reads the window as a snapshot of its paint. */
    class TriggerFeedbackDrawing : public testing::TestWithParam<int>
    {
    protected:
        void SetUp() override
        {
            // Bare thumps whose markers the full-range detector places exactly, against a threshold of -10 dB.
            harness.setParameter (ParameterIds::kickFocus, 0.0f);
            harness.setParameter (ParameterIds::threshold, -10.0f);
            harness.processor.setEditorWidth (GetParam());
            editor.reset (dynamic_cast<MarluneEditor*> (harness.processor.createEditorIfNeeded()));
            editor->addToDesktop (0);
            editor->setVisible (true);
            editor->stopTimer();
        }

        void TearDown() override
        {
            harness.processor.editorBeingDeleted (editor.get());
            editor.reset();
        }

        void automate (const char* id, float realValue)
        {
            harness.setParameter (id, realValue);
            pumpMessagesFor (20); // the latency the host hears about changes on the message thread
        }

        void play (const std::vector<float>& sidechain, const std::vector<int>& noteOns = {})
        {
            harness.run (harness.constantInput ((int) sidechain.size(), 0.25f), { sidechain }, noteOns);
        }

        void playSilence (int numSamples, const std::vector<int>& noteOns = {})
        {
            play (std::vector<float> ((size_t) numSamples, 0.0f), noteOns);
        }

        /** Kicks of several levels after a loud one that fires: 3 dB under the threshold (a near miss), 20 dB
            under it (nothing) and, in a later period, one 3 ms after a fired kick (ignored). */
        void playKicksOfSeveralLevels (bool withOneTooSoon)
        {
            std::vector<float> sidechain (kPeriod + 6000, 0.0f);
            TestKicks::add (sidechain, kFirstKick, -3.0f);
            TestKicks::add (sidechain, kFirstKick + 4800, -13.0f);
            TestKicks::add (sidechain, kFirstKick + 9600, -30.0f);

            if (withOneTooSoon)
                TestKicks::add (sidechain, kFirstKick + 144, -3.0f);

            play (sidechain);
        }

        juce::Image render (const juce::String& name)
        {
            editor->timerCallback();
            const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
            const auto percent = GetParam() * 100 / EditorLayout::kBaseWidth;
            EXPECT_TRUE (EditorRender::writePng (image, "editor-" + juce::String (percent) + "-trigger-" + name + ".png"));
            return image;
        }

        juce::Point<float> toWindow (juce::Point<float> designPoint) const
        {
            return designPoint.transformedBy (EditorLayout::fitDesign (editor->getWidth(), editor->getHeight())
                                                  .getTransform());
        }

        juce::Colour colourAt (const juce::Image& image, juce::Point<float> designPoint) const
        {
            const auto p = toWindow (designPoint);
            return image.getPixelAt ((int) std::floor (p.x), (int) std::floor (p.y));
        }

        int countNear (const juce::Image& image, juce::Rectangle<float> designArea, juce::Colour colour,
                       int tolerance = 24) const
        {
            return EditorRender::countNear (editor->getLocalBounds(), image, designArea, colour, tolerance);
        }

        CurveViewGeometry geometry() const
        {
            return { EditorLayout::kCurveEditor.getWidth(), EditorLayout::kCurveEditor.getHeight() };
        }

        juce::Point<float> viewOrigin() const { return EditorLayout::kCurveEditor.getPosition().toFloat(); }

        /** Where the hint's title and its advice are written, in design units: the middle of the plot, clear of
            the END line. */
        juce::Rectangle<float> hintTitleArea() const
        {
            const auto plot = geometry().getPlotArea() + viewOrigin();
            return { plot.getCentreX() - 150.0f, viewOrigin().y + std::floor (geometry().getMidY()) - 18.0f, 300.0f, 18.0f };
        }

        juce::Rectangle<float> hintAdviceArea() const { return hintTitleArea().translated (0.0f, 20.0f).withHeight (14.0f); }

        /** A row of the plot at a height of the view, in design units. */
        juce::Rectangle<float> plotRow (int viewY) const
        {
            const auto plot = geometry().getPlotArea() + viewOrigin();
            return { plot.getX(), viewOrigin().y + (float) viewY, plot.getWidth(), 1.0f };
        }

        /** Inside a marker's triangle at a bin, in design units. */
        juce::Point<float> markerCentre (int bin) const
        {
            return viewOrigin() + juce::Point<float> (geometry().getColumnCentre (bin), CurveViewGeometry::kTopMargin + 2.5f);
        }

        int pixelsOfHint (const juce::Image& image) const
        {
            // Nothing else in the view comes this close to cream there: the curve is yellow, the traces darker.
            return countNear (image, hintTitleArea(), Palette::kCreamColour, 120);
        }

        int pixelsOfReadout (const juce::Image& image) const
        {
            // Small text: its pixels come near the colour without reaching it; nothing else is drawn in that box.
            return countNear (image, EditorLayout::kLatencyCaption.toFloat(), Palette::kMutedTextColour, 90);
        }

        CurveEditor& curveView()
        {
            for (auto* child : editor->getChildren())
                if (auto* view = dynamic_cast<CurveEditor*> (child))
                    return *view;

            throw std::runtime_error ("no curve view");
        }

        ProcessorHarness harness { kRate, 512, 2, 1 };
        std::unique_ptr<MarluneEditor> editor;
    };

    int binAfterFirstKick (int samples)
    {
        return (int) ((double) samples / (double) kPeriod * DisplayCapture::kNumBins);
    }

    // The blend of the threshold line, cream at alpha 178, over the view's background.
    const juce::Colour kLineOnView = Palette::kViewBackgroundColour.overlaidWith (Palette::kCreamColour.withAlpha ((juce::uint8) 178));
}

TEST_P (TriggerFeedbackDrawing, SyncShowsNoneOfIt)
{
    playKicksOfSeveralLevels (true);
    const auto image = render ("sync");

    EXPECT_EQ (editor->getLatencyReadout(), "");
    EXPECT_EQ (pixelsOfReadout (image), 0);
    EXPECT_EQ (pixelsOfHint (image), 0);
    EXPECT_EQ (countNear (image, plotRow ((int) CurveViewGeometry::kTopMargin + 2), Palette::kCreamColour, 12), 0)
        << "no marker";

    for (int y = 14; y < 196; ++y)
        EXPECT_LT (countNear (image, plotRow (y), kLineOnView, 40), 40) << "no threshold line at " << y;
}

TEST_P (TriggerFeedbackDrawing, AudioWithoutSidechainSignalShowsTheHintAndTheLatency)
{
    automate (ParameterIds::mode, 1.0f);
    playSilence (4800);
    auto image = render ("audio-no-sidechain");

    EXPECT_GT (pixelsOfHint (image), 40) << "NO SIDECHAIN SIGNAL in cream";
    EXPECT_GT (countNear (image, hintAdviceArea(), Palette::kMutedTextColour, 90), 20) << "the advice in grey";
    EXPECT_EQ (editor->getLatencyReadout(), juce::String::fromUTF8 ("LATENCY 16.0 ms \xc2\xb7 768 smp"));
    EXPECT_GT (pixelsOfReadout (image), 30);

    // Nothing reached the threshold in this (empty) period: the line waits at the top of the trace, in grey.
    const auto top = ThresholdLine::make (-10.0f, 0.0f, geometry());
    EXPECT_FALSE (top.reached);
    EXPECT_GT (countNear (image, plotRow (top.upperY), Palette::kMutedTextColour, 12), 100);

    // The first tick after sidechain audio arrives clears the hint.
    std::vector<float> quiet (512, 0.0f);
    quiet[100] = 0.002f;
    play (quiet);
    image = render ("audio-signal-arrived");
    EXPECT_EQ (pixelsOfHint (image), 0);
}

TEST_P (TriggerFeedbackDrawing, KicksOfSeveralLevelsGetTheirMarkersAndTheThresholdLine)
{
    automate (ParameterIds::mode, 1.0f);
    playKicksOfSeveralLevels (false);
    auto image = render ("audio-kicks");

    EXPECT_EQ (pixelsOfHint (image), 0);
    EXPECT_EQ (colourAt (image, markerCentre (0)), Palette::kCreamColour) << "filled: the kick that fired";

    const auto nearMiss = binAfterFirstKick (4800);
    EXPECT_EQ (colourAt (image, markerCentre (nearMiss)), Palette::kViewBackgroundColour) << "hollow: the near miss";
    EXPECT_GT (countNear (image, juce::Rectangle<float> (10.0f, 8.0f).withCentre (markerCentre (nearMiss)),
                          Palette::kCreamColour, 60), 4);

    const auto tooQuiet = binAfterFirstKick (9600);
    EXPECT_EQ (countNear (image, juce::Rectangle<float> (10.0f, 8.0f).withCentre (markerCentre (tooQuiet)),
                          Palette::kCreamColour, 60), 0) << "a kick 20 dB under the threshold gets no marker";

    auto& view = curveView();
    const auto tipAt = [&] (int bin) { return view.getTooltipAt (markerCentre (bin) - viewOrigin()); };
    EXPECT_EQ (tipAt (0), "Kick fired");
    EXPECT_EQ (tipAt (nearMiss), "Kick too quiet by 3 dB");
    EXPECT_EQ (tipAt (tooQuiet), "");

    // The line sits where a column at exactly -10 dB would reach, against this period's -3 dB peak.
    const auto peak = harness.processor.getDisplayCapture().cycleSidechainMax.load();
    EXPECT_NEAR (peak, std::pow (10.0f, -3.0f / 20.0f), 1.0e-4f);
    const auto line = ThresholdLine::make (-10.0f, peak, geometry());
    ASSERT_TRUE (line.reached);
    EXPECT_NEAR ((float) line.upperY,
                 geometry().getMidY() - std::sqrt (std::pow (10.0f, -0.5f) / peak) * geometry().getPlotHeight() * 0.43f, 1.0f);

    for (const auto y : { line.upperY, line.lowerY })
    {
        EXPECT_GT (countNear (image, plotRow (y), kLineOnView, 40), 120 * GetParam() / 780) << y;
        EXPECT_LT (countNear (image, plotRow (y - 3), kLineOnView, 40), 10) << "a thin line";
    }

    // Above the period's peak the line goes to the top of the trace, in grey.
    automate (ParameterIds::threshold, -1.0f);
    image = render ("audio-threshold-unreached");
    const auto unreached = ThresholdLine::make (-1.0f, peak, geometry());
    EXPECT_FALSE (unreached.reached);
    EXPECT_EQ (unreached.upperY, ThresholdLine::make (-10.0f, 0.0f, geometry()).upperY);
    EXPECT_GT (countNear (image, plotRow (unreached.upperY), Palette::kMutedTextColour, 12), 100);
    EXPECT_LT (countNear (image, plotRow (line.upperY), kLineOnView, 40), 10);
}

TEST_P (TriggerFeedbackDrawing, AKickTooSoonAfterTheLastIsMarkedAsIgnored)
{
    automate (ParameterIds::mode, 1.0f);
    playKicksOfSeveralLevels (true);
    render ("audio-kick-too-soon");

    auto& view = curveView();
    const auto tooSoon = binAfterFirstKick (144);
    EXPECT_EQ (view.getTooltipAt (markerCentre (tooSoon) - viewOrigin() + juce::Point<float> (2.0f, 0.0f)),
               "Kick ignored: too soon after the last one");
}

TEST_P (TriggerFeedbackDrawing, NoteModeWaitsForItsFirstNote)
{
    automate (ParameterIds::noteTrigger, 1.0f);
    playSilence (4800);
    auto image = render ("note-no-notes");

    EXPECT_GT (pixelsOfHint (image), 40) << "NO MIDI NOTES in cream";
    EXPECT_EQ (editor->getLatencyReadout(), juce::String::fromUTF8 ("LATENCY 6.0 ms \xc2\xb7 288 smp"));
    EXPECT_GT (pixelsOfReadout (image), 30);
    EXPECT_EQ (countNear (image, plotRow (ThresholdLine::make (-10.0f, 0.0f, geometry()).upperY),
                          Palette::kMutedTextColour, 12), 0) << "no threshold line in NOTE";

    playSilence (4800, { 1000 });
    image = render ("note-playing");
    EXPECT_EQ (pixelsOfHint (image), 0);
    EXPECT_EQ (countNear (image, juce::Rectangle<float> (10.0f, 8.0f).withCentre (markerCentre (0)), Palette::kCreamColour, 60), 0)
        << "no markers in NOTE";
}

TEST_P (TriggerFeedbackDrawing, TheLatencyReadoutOverlapsNothingAtAnySize)
{
    automate (ParameterIds::mode, 1.0f);
    const auto readout = editor->getLatencyReadout();
    const auto width = juce::GlyphArrangement::getStringWidth (juce::Font (juce::FontOptions (10.0f)), readout);
    EXPECT_LT (width, (float) EditorLayout::kLatencyCaption.getWidth()) << "the text fits its box";

    for (const auto size : { EditorLayout::kMinEditorWidth, GetParam(), 1234, EditorLayout::kMaxEditorWidth })
    {
        SCOPED_TRACE (size);
        editor->setSize (size, EditorLayout::heightForWidth (size));
        const auto area = editor->getLatencyReadoutArea();
        const auto fit = EditorLayout::fitDesign (editor->getWidth(), editor->getHeight());

        for (auto* child : editor->getChildren())
        {
            if (child->isVisible() && dynamic_cast<juce::TooltipWindow*> (child) == nullptr)
            {
                EXPECT_FALSE (area.intersects (editor->getLocalArea (child, child->getLocalBounds())))
                    << child->getName() << " " << child->getComponentID();
            }
        }

        for (const auto& caption : { EditorLayout::kShapesCaption, EditorLayout::kHintCaption,
                                     EditorLayout::presetCaptionBounds (true), EditorLayout::presetCaptionBounds (false),
                                     EditorLayout::kAmountCaption })
            EXPECT_FALSE (area.intersects (caption.toFloat().transformedBy (fit.getTransform()).getSmallestIntegerContainer()));
    }
}

INSTANTIATE_TEST_SUITE_P (Scales, TriggerFeedbackDrawing, testing::Values (780, 1560),
                          [] (const testing::TestParamInfo<int>& width) { return std::to_string (width.param); });
