/*
 * Checks that the editor's partial refreshes leave the same pixels on screen as a full repaint.
 * One long test drives a single live window through playing, dragging, clicking, automation and
 * resizing, and after each step compares a capture of the window with a second one taken after
 * everything was redrawn. Audio, message loop and timer ticks are advanced by hand, so a step
 * normally changes something, runs a tick and then compares. State carries over from step to step,
 * which makes their order part of the test.
 */
#include "EditorRender.h"
#include "MessagePump.h"

#include "look/Palette.h"
#include "support/ProcessorHarness.h"
#include "support/TestKicks.h"
#include "support/WindowCapture.h"
#include "views/CurveViewGeometry.h"

#include <cmath>

namespace
{
    /** A playing processor with its editor open in a real desktop window. The editor's own timer is stopped so
        the test decides when a tick runs; everything else (repaints, the duck's fidget) runs from the message
        loop as it does in a host. */
    class RefreshPixels : public testing::TestWithParam<int>
    {
    protected:
        // The width is set before the editor is created. Later helpers use the peer without
        // checking it, so the assertion matters: a fatal failure in SetUp keeps the test body from
        // running.
        void SetUp() override
        {
            harness.processor.setEditorWidth (GetParam());
            editor.reset (dynamic_cast<MarluneEditor*> (harness.processor.createEditorIfNeeded()));
            editor->addToDesktop (0);
            editor->setTopLeftPosition (0, 0);
            editor->setVisible (true);
            editor->stopTimer();

            // A tip popping up between the two snapshots of a step would be a difference of timing, not of paint.
            for (auto* child : editor->getChildren())
                if (auto* tips = dynamic_cast<juce::TooltipWindow*> (child))
                    tips->setMillisecondsBeforeTipAppears (1000000);

            ASSERT_TRUE (pumpMessagesUntil ([this] { return editor->getPeer() != nullptr; }));
            pumpMessagesFor (200);
        }

        // The processor has to hear of the deletion while the editor still exists; JUCE's editor
        // destructor asserts that it is no longer the active one.
        void TearDown() override
        {
            harness.processor.editorBeingDeleted (editor.get());
            editor.reset();
        }

        void tick()
        {
            // Called directly, so no messages run here: areas the tick marks dirty stay pending
            // until screen() pumps the loop.
            editor->timerCallback();
        }

        /** Lets the window's pending repaints reach the X server, then reads what it shows. */
        juce::Image screen()
        {
            // The first wait lets queued updates run and mark their areas before the repaints are
            // forced; the second gives the window system time to show the result.
            pumpMessagesFor (60);
            editor->getPeer()->performAnyPendingRepaintsNow();
            pumpMessagesFor (60);
            return WindowCapture::capture (*editor);
        }

        /** The window as the refresh left it against the same window after everything was repainted. */
        void expectSamePixels (const juce::String& step)
        {
            SCOPED_TRACE (step.toStdString());
            // The order matters: this capture must come before repaintEverything(), and no tick
            // runs between the two. An area the refresh forgot to mark is then stale here and
            // correct in the second image.
            const auto refreshed = screen();
            editor->repaintEverything();
            const auto repainted = screen();

            // The loops below read both images within the bounds of the first, so the sizes must
            // agree. A failure leaves only this function, and the test goes on with its next step.
            ASSERT_EQ (refreshed.getBounds(), editor->getLocalBounds());
            ASSERT_EQ (repainted.getBounds(), refreshed.getBounds());

            // Two equally blank captures would also match, so one point of known background
            // colour, carried from design units to window pixels, has to be there as well.
            const auto fit = EditorLayout::fitDesign (editor->getWidth(), editor->getHeight());
            const auto background = juce::Point<float> (193.0f, 200.0f).transformedBy (fit.getTransform());
            EXPECT_EQ (refreshed.getPixelAt ((int) background.x, (int) background.y), Palette::kBackgroundColour)
                << "the capture shows the window";

            // Mismatches are counted with no tolerance and reported once, instead of one failure
            // for each pixel.
            auto differing = 0;

            for (int y = 0; y < refreshed.getHeight(); ++y)
                for (int x = 0; x < refreshed.getWidth(); ++x)
                    if (refreshed.getPixelAt (x, y) != repainted.getPixelAt (x, y))
                        ++differing;

            EXPECT_EQ (differing, 0);

            if (differing > 0)
            {
                // At width 780 the step "fresh" would leave refresh-780-fresh-refreshed.png and
                // refresh-780-fresh-repainted.png.
                const auto name = "refresh-" + juce::String (editor->getWidth()) + "-" + step;
                EditorRender::writePng (refreshed, name + "-refreshed.png");
                EditorRender::writePng (repainted, name + "-repainted.png");
            }
        }

        /** Plays blocks of audio, ticking the window between them as its timer would, and once after the last. */
        void play (const std::function<float (int)>& sample, int numBlocks,
                   const std::vector<float>& sidechainLoop = {})
        {
            for (int block = 0; block < numBlocks; ++block)
            {
                std::vector<float> channel ((size_t) harness.blockSize);
                std::vector<float> sidechain ((size_t) harness.blockSize, 0.0f);

                // playedSamples runs on across blocks and calls, so waveforms continue without a
                // jump. The sidechain is read before the increment, so both inputs use the same
                // sample number. Without a loop the sidechain stays silent.
                for (size_t i = 0; i < channel.size(); ++i)
                {
                    if (! sidechainLoop.empty())
                        sidechain[i] = sidechainLoop[(size_t) playedSamples % sidechainLoop.size()];

                    channel[i] = sample (playedSamples++);
                }

                harness.run ({ channel, channel }, { sidechain });

                // Three blocks of 512 samples at 44.1 kHz last about 35 ms. For 40 blocks this
                // ticks after blocks 2, 5 and so on to 38, then after 39: 14 ticks.
                if (block % 3 == 2 || block == numBlocks - 1)
                    tick();
            }
        }

        void playNoise (int numBlocks)
        {
            // Values lie between -0.3 and 0.3. The generator has a fixed seed, so each run plays
            // the same noise.
            play ([this] (int) { return random.nextFloat() * 0.6f - 0.3f; }, numBlocks);
        }

        /** A decaying low thump at every beat of 120 BPM. */
        void playKicks (int numBlocks)
        {
            // A beat is 22050 samples. The phase comes from the running sample count, so a call
            // may start in the middle of a beat, and short calls do not restart the thump.
            const auto beat = (int) (harness.sampleRate / 2.0);
            const auto rate = (float) harness.sampleRate;

            play ([beat, rate] (int n)
                  {
                      const auto t = (float) (n % beat) / rate;
                      return 0.9f * std::exp (-t * 30.0f) * std::sin (juce::MathConstants<float>::twoPi * 55.0f * t);
                  },
                  numBlocks);
        }

        /** Noise on the main input and, once per beat on the sidechain, a kick that fires, one 3 ms later that is
            ignored, one 3 dB under the threshold and one 20 dB under it. */
        void playSidechainKicks (int numBlocks)
        {
            // The loop is one beat long, with kicks at samples 0, 132, 4410 and 11025. Their
            // levels suit a threshold of -10 dB: -13 dB is 3 dB under it and -30 dB is 20 dB under
            // it.
            const auto beat = (int) (harness.sampleRate / 2.0);
            std::vector<float> kicks ((size_t) beat, 0.0f);
            TestKicks::add (kicks, 0, -3.0f);
            TestKicks::add (kicks, (int) (harness.sampleRate * 0.003), -3.0f);
            TestKicks::add (kicks, beat / 5, -13.0f);
            TestKicks::add (kicks, beat / 2, -30.0f);
            play ([this] (int) { return random.nextFloat() * 0.6f - 0.3f; }, numBlocks, kicks);
        }

        void automateAndTick (const char* id, float realValue)
        {
            automate (id, realValue);
            tick();
        }

        juce::Point<float> toWindow (juce::Point<float> designPoint) const
        {
            return designPoint.transformedBy (EditorLayout::fitDesign (editor->getWidth(), editor->getHeight())
                                                  .getTransform());
        }

        void send (juce::Point<float> designPoint, juce::ModifierKeys modifiers)
        {
            // Event times advance by a fixed 20 ms, so the spacing of a gesture does not depend on
            // how long the captures between its events take.
            eventTime += 20;
            juce::ModifierKeys::currentModifiers = modifiers;
            editor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                                 toWindow (designPoint), modifiers,
                                                 juce::MouseInputSource::defaultPressure,
                                                 juce::MouseInputSource::defaultOrientation, eventTime);
        }

        /** Moves the mouse to bare background, where nothing hovers and no tooltip waits. */
        void moveAway()
        {
            send ({ 100.0f, 441.0f }, {});
        }

        void click (juce::Point<float> designPoint)
        {
            // Press and release share one point, so the click cannot turn into a drag. The event
            // without modifiers is the release.
            send (designPoint, juce::ModifierKeys::leftButtonModifier);
            send (designPoint, {});
            moveAway();
        }

        /** A host automation, followed by the message loop, where the latency the processor reports follows the
            mode as it does in a host before the window's next tick. */
        void automate (const char* id, float realValue)
        {
            // Callers give the value in the parameter's own units; the host call wants it
            // normalised to 0 to 1. The pumping runs no tick, as the editor's timer is stopped.
            auto& parameter = *harness.processor.getParameters().getParameter (id);
            parameter.setValueNotifyingHost (parameter.convertTo0to1 (realValue));
            pumpMessagesFor (30);
        }

        // Declared before the editor, so that the processor outlives it when members are destroyed
        // in reverse order.
        ProcessorHarness harness { 44100.0, 512, 2, 1 };
        std::unique_ptr<MarluneEditor> editor;
        juce::Random random { 1234 };
        int playedSamples = 0;
        juce::int64 eventTime = juce::Time::currentTimeMillis();
    };
}

TEST_P (RefreshPixels, EveryStepLeavesTheWindowAsAFullRepaintDrawsIt)
{
    moveAway();
    tick();
    expectSamePixels ("fresh");

    playNoise (40);
    expectSamePixels ("sync-playing");
    // A tick with no new audio since the last one must leave the window right too.
    tick();
    expectSamePixels ("sync-idle-tick");

    automate (ParameterIds::mode, 1.0f);
    tick();
    playKicks (60);
    expectSamePixels ("audio-kicks");

    // The point is mapped into the curve view and then shifted by the view's corner, which gives
    // the design position that send() expects.
    const auto curveView = EditorLayout::kCurveEditor.toFloat();
    const CurveViewGeometry geometry (EditorLayout::kCurveEditor.getWidth(), EditorLayout::kCurveEditor.getHeight());
    const auto from = curveView.getPosition() + geometry.pointToScreen (harness.processor.getPresetBank()
                                                                            .getActiveCurve().points[1]);
    send (from, juce::ModifierKeys::leftButtonModifier);

    for (int step = 1; step <= 6; ++step)
    {
        // Offsets count from the starting point and do not add up: step 6 lies at (36, 60),
        // exactly where the button is released below, so the release itself moves nothing.
        send (from + juce::Point<float> (6.0f, 10.0f) * (float) step, juce::ModifierKeys::leftButtonModifier);
        playKicks (3);
        expectSamePixels ("drag-" + juce::String (step));
    }

    send (from + juce::Point<float> (36.0f, 60.0f), {});
    moveAway();
    tick();
    expectSamePixels ("drag-released");

    // Compared before any tick has run, so the click must get its changes repainted without the
    // timer's help.
    click (EditorLayout::tileSlotBounds (5).toFloat().getCentre());
    expectSamePixels ("preset-click");

    automate (ParameterIds::band, 1.0f);
    tick();
    playNoise (30);
    expectSamePixels ("band-playing");

    // No audio is played between these ticks, so whatever still changes on screen comes from the
    // ticks alone.
    for (int decay = 0; decay < 5; ++decay)
        tick();

    expectSamePixels ("band-decaying");

    click (EditorLayout::kDuckLogo.toFloat().getCentre());
    // The two captures are taken at different moments, so a logo still moving would differ between
    // them. The comparison waits for the animation to end.
    ASSERT_TRUE (pumpMessagesUntil ([this]
                                    {
                                        const auto& logo = dynamic_cast<DuckLogo&> (*editor->findChildWithID ("duckLogo"));
                                        return ! logo.isAnimating();
                                    }));
    expectSamePixels ("fidget");

    // Each change is compared after a single tick and with no audio played, so the tick has to
    // notice the parameter by itself. The mode goes to 0 and back to 1, and the steps after the
    // loop rely on it being 1.
    for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>> {
             { ParameterIds::amount, 40.0f }, { ParameterIds::mode, 0.0f }, { ParameterIds::low, 200.0f },
             { ParameterIds::high, 2000.0f }, { ParameterIds::mode, 1.0f }, { ParameterIds::amount, 100.0f } })
    {
        automate (id, value);
        tick();
        expectSamePixels (juce::String ("automated-") + id);
    }

    // 50 blocks are 25600 samples, more than one beat of 22050, so each kick of the loop is heard
    // wherever the count stands.
    playSidechainKicks (50);
    expectSamePixels ("audio-sidechain-kicks");
    // -1 dB lies above the loudest kicks, which are at -3 dB.
    automateAndTick (ParameterIds::threshold, -1.0f);
    expectSamePixels ("audio-threshold-unreached");
    automateAndTick (ParameterIds::threshold, -10.0f);
    automateAndTick (ParameterIds::noteTrigger, 1.0f);
    playNoise (6);
    expectSamePixels ("note-waiting-for-notes");
    automateAndTick (ParameterIds::noteTrigger, 0.0f);
    playSidechainKicks (10);
    expectSamePixels ("audio-again");
    automateAndTick (ParameterIds::mode, 0.0f);
    expectSamePixels ("sync-again");
    automateAndTick (ParameterIds::mode, 1.0f);

    for (const auto width : { EditorLayout::kMinEditorWidth, EditorLayout::kMaxEditorWidth, GetParam() })
    {
        // The tick follows the new width, and the long wait gives the window system time to
        // resize. expectSamePixels() requires the capture to have the editor's size.
        harness.processor.setEditorWidth (width);
        tick();
        pumpMessagesFor (300);
        playKicks (6);
        expectSamePixels ("resized-" + juce::String (width));
    }
}

INSTANTIATE_TEST_SUITE_P (Scales, RefreshPixels, testing::Values (624, 780, 1560),
                          [] (const testing::TestParamInfo<int>& width) { return std::to_string (width.param); });
