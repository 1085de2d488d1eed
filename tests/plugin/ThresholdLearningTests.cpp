/*
 * Plays synthetic drum grooves into the sidechain of a harnessed processor and checks what
 * threshold learning does to the two parameters. Each test toggles learning on, runs audio through
 * the harness, calls poll() and then reads the status. The first test also listens as a host would
 * and replays the same groove to count how often the output ducks. The second feeds signals that
 * must leave both parameters as they were.
 */
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    constexpr double kRate = 48000.0;

    /** Counts what a host hears of a parameter: gestures and values. */
    struct HostEar : juce::AudioProcessorListener
    {
        // The comparison adds 1 for the watched parameter and 0 for others.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changes += index == watched; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begins += index == watched; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ends += index == watched; }

        // No parameter has index -1, so nothing is counted until a real index is set.
        int watched = -1;
        int changes = 0;
        int begins = 0;
        int ends = 0;
    };

    /** Two bars at 120 BPM of a 55 Hz kick on every beat under snares on 2 and 4 as loud, over hats. */
    std::vector<float> groove (float kickPeak, int bars)
    {
        // At 120 BPM a beat lasts half a second, 24000 samples; five bars make 5 * 4 * 24000 =
        // 480000 samples, or ten seconds.
        const auto beat = (int) kRate / 2;
        std::vector<float> signal ((size_t) (bars * 4 * beat), 0.0f);
        // The fixed seed gives the same noise on each run, so the expected outcomes can be exact.
        juce::Random random (3);

        for (size_t i = 0; i < signal.size(); ++i)
        {
            const auto inBeat = (int) i % beat;
            const auto t = (double) inBeat / kRate;
            // A rise over the first millisecond, 48 samples; without it the snare's noise would
            // begin with a step.
            const auto attack = std::min (1.0, t / 0.001);
            // Beats count from zero here, so the odd ones are beats 2 and 4 of the bar.
            const auto snareBeat = ((int) i / beat) % 2 == 1;
            auto x = 0.02f * (2.0f * random.nextFloat() - 1.0f);
            // A kickPeak of 0 removes the kick and leaves hats and snares.
            x += kickPeak * (float) (attack * std::exp (-t / 0.12) * std::sin (6.2831853 * 55.0 * t));

            if (snareBeat)
                x += 0.8f * (float) (attack * std::exp (-t / 0.08)) * (0.5f * (float) std::sin (6.2831853 * 190.0 * t) + 0.5f * (2.0f * random.nextFloat() - 1.0f));

            signal[i] = x;
        }

        return signal;
    }

    // Reads the parameter in its real unit, not the 0 to 1 value a host sees, so it can be
    // compared directly with the learning result.
    float threshold (ProcessorHarness& host)
    {
        return host.processor.getParameters().getRawParameterValue (ParameterIds::threshold)->load();
    }

    float focus (ProcessorHarness& host)
    {
        return host.processor.getParameters().getRawParameterValue (ParameterIds::focus)->load();
    }

    int indexOf (ProcessorHarness& host, const char* id)
    {
        return host.processor.getParameters().getParameter (id)->getParameterIndex();
    }
}

TEST (ThresholdLearning, ListensToPlayedAudioThenSetsTheFocusAndTheThresholdAsOneHostGesture)
{
    ProcessorHarness host (kRate, 512, 1, 1);
    host.setParameter (ParameterIds::mode, 1.0f);
    // A setting under which the kicks barely reach their band and never the threshold.
    host.setParameter (ParameterIds::focus, 40.0f);
    host.setParameter (ParameterIds::threshold, 0.0f);
    HostEar ear, focusEar;
    ear.watched = indexOf (host, ParameterIds::threshold);
    focusEar.watched = indexOf (host, ParameterIds::focus);
    // The listeners join after the settings above, so those changes are not counted as learning's.
    host.processor.addListener (&ear);
    host.processor.addListener (&focusEar);

    auto& learning = host.processor.getThresholdLearning();
    learning.toggle();
    ASSERT_EQ (learning.getStatus().state, ThresholdLearning::State::listening);

    // Stopped transport: nothing is heard.
    host.playHead.playing = false;
    // Its first second is played with the transport stopped, the whole of it afterwards.
    const auto sidechain = groove (0.9f, 5);
    host.run (host.constantInput (48000), { std::vector<float> (sidechain.begin(), sidechain.begin() + 48000) });
    learning.poll();
    EXPECT_EQ (learning.getStatus().secondsHeard, 0.0);

    // The play head did not advance while stopped, so the groove's first beat falls on beat
    // position 0.
    host.playHead.playing = true;
    host.run (host.constantInput ((int) sidechain.size()), { sidechain });
    learning.poll();

    const auto status = learning.getStatus();
    ASSERT_EQ (status.state, ThresholdLearning::State::finished);
    ASSERT_EQ (status.result.outcome, ThresholdLearner::Outcome::set);
    EXPECT_FLOAT_EQ (threshold (host), status.result.thresholdDb);
    EXPECT_FLOAT_EQ (focus (host), status.result.focusHz);

    // Each parameter must get exactly one gesture begin and one end; how many value changes come
    // between them is left open.
    for (const auto* heard : { &ear, &focusEar })
    {
        EXPECT_EQ (heard->begins, 1);
        EXPECT_EQ (heard->ends, 1);
    }

    EXPECT_GE (ear.changes, 1);
    // Both listeners live on this stack frame and are destroyed before the host, so they must be
    // taken off the processor first.
    host.processor.removeListener (&ear);
    host.processor.removeListener (&focusEar);

    // The kicks it heard start the curve at that threshold, the snares do not: one start per beat.
    const auto out = host.run (host.constantInput ((int) sidechain.size()), { sidechain });
    auto starts = 0;
    auto ducked = false;

    for (const auto x : out[0])
    {
        // The input is a constant 0.5. A start is counted when the output falls below 0.2, and no
        // other can count until it has climbed back to 0.45: the outputs 0.5, 0.19, 0.3, 0.19,
        // 0.46, 0.19 hold two starts. The count must come before ducked is updated, because it
        // needs the state left by the previous sample.
        starts += ! ducked && x < 0.2f ? 1 : 0;
        ducked = x < 0.2f || (ducked && x < 0.45f);
    }

    EXPECT_EQ (starts, 20);
}

TEST (ThresholdLearning, SaysWhyWhenItChangesNothingAndLeavesTheSettingAlone)
{
    struct Case
    {
        const char* what;
        std::vector<float> sidechain;
        ThresholdLearner::Outcome outcome;
    };

    const Case cases[] {
        { "a silent sidechain", std::vector<float> (9 * 48000, 0.0f), ThresholdLearner::Outcome::noSidechain },
        // Snares struck alone ring through every focus like kicks; the new instance's setting already starts the
        // curve on each of them, and nothing LEARN could set would start it on more.
        { "hats and snares only", groove (0.0f, 5), ThresholdLearner::Outcome::noBetterSetting },
    };

    for (const auto& c : cases)
    {
        // A new harness for each case, so nothing learned or set in one carries over to the next.
        ProcessorHarness host (kRate, 512, 1, 1);
        host.setParameter (ParameterIds::mode, 1.0f);
        auto& learning = host.processor.getThresholdLearning();
        learning.toggle();
        host.run (host.constantInput ((int) c.sidechain.size()), { c.sidechain });
        learning.poll();

        EXPECT_EQ (learning.getStatus().state, ThresholdLearning::State::finished) << c.what;
        EXPECT_EQ (learning.getStatus().result.outcome, c.outcome) << c.what;
        // Neither parameter was set in this test, so these are the values a new instance starts
        // with.
        EXPECT_FLOAT_EQ (threshold (host), -14.0f) << c.what;
        EXPECT_FLOAT_EQ (focus (host), 150.0f) << c.what;
    }
}
