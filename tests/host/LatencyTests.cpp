/*
 * Checks the latency and tail the plug-in reports to its host while `mode`, `noteTrigger` and
 * `lookahead` change one at a time. One table of steps runs on a single instance per sample rate,
 * so a row's expectation rests on the settings left by the rows above it. RateCase supplies the
 * latencies in samples, while the tail is expected in seconds and is the same at all rates. A
 * second test changes the rate on a live instance.
 */
#include "HostedMarlune.h"

#include <gtest/gtest.h>

namespace
{
    // Latencies in samples at one rate: 16 ms in AUDIO and 6 ms in NOTE, rounded to whole samples.
    // At 44100 Hz that is 705.6 and 264.6, hence 706 and 265.
    struct RateCase
    {
        double sampleRate;
        int audioLatency;
        int noteLatency;
    };

    // googletest finds this by argument-dependent lookup and prints the rate, where it would
    // otherwise dump the struct's bytes.
    void PrintTo (const RateCase& c, std::ostream* os)
    {
        *os << c.sampleRate << " Hz";
    }

    struct ModeStep
    {
        const char* parameter;
        float value;
        const char* expectedMode;
        bool expectedLookahead;
    };

    // The host switches `mode`, `noteTrigger` and `lookahead`; NOTE wins over whatever `mode` holds, and without
    // lookahead no mode delays.
    const ModeStep modeSteps[] = {
        { "Mode", 1.0f, "AUDIO", true },
        { "Lookahead", 0.0f, "AUDIO", false },
        { "Note triggering", 1.0f, "NOTE", false },
        { "Lookahead", 1.0f, "NOTE", true },
        { "Mode", 0.0f, "NOTE", true },
        { "Note triggering", 0.0f, "SYNC", true },
        { "Lookahead", 0.0f, "SYNC", false },
        { "Mode", 1.0f, "AUDIO", false },
        { "Lookahead", 1.0f, "AUDIO", true },
        { "Mode", 0.0f, "SYNC", true },
    };

    class LatencyAndTail : public testing::TestWithParam<RateCase>
    {
    protected:
        int expectedLatency (const ModeStep& step) const
        {
            // A juce::String compares by text; == on two C strings would compare their addresses.
            const juce::String mode (step.expectedMode);

            if (! step.expectedLookahead)
                return 0;

            if (mode == "AUDIO")
                return GetParam().audioLatency;

            return mode == "NOTE" ? GetParam().noteLatency : 0;
        }

        static double expectedTail (const ModeStep& step)
        {
            const juce::String mode (step.expectedMode);

            if (! step.expectedLookahead)
                return 0.0;

            // The same 16 ms as the latency. 706 samples at 44100 Hz are 0.01601 s, so the
            // rounding stays within the one-sample tolerance.
            if (mode == "AUDIO")
                return 0.016;

            return mode == "NOTE" ? 0.006 : 0.0;
        }
    };
}

TEST_P (LatencyAndTail, FollowTheEffectiveModeAfterEachHostChange)
{
    HostedMarlune hosted (GetParam().sampleRate, 256);
    hosted.prepare();

    auto& instance = hosted.getInstance();
    // The host learns the tail in whole samples.
    const auto tailTolerance = 1.0 / GetParam().sampleRate;

    EXPECT_EQ (hosted.waitForLatency (0), 0);
    EXPECT_NEAR (instance.getTailLengthSeconds(), 0.0, tailTolerance);

    for (const auto& step : modeSteps)
    {
        SCOPED_TRACE (juce::String (step.parameter) + " = " + juce::String (step.value) + ", expecting "
                      + step.expectedMode + (step.expectedLookahead ? " with" : " without") + " lookahead");

        hosted.setParameter (step.parameter, step.value);
        EXPECT_EQ (hosted.waitForLatency (expectedLatency (step)), expectedLatency (step));

        // LV2 has no way for a plug-in to report a tail.
        if (HostedMarlune::getFormat() == HostedMarlune::Format::vst3)
        {
            EXPECT_NEAR (instance.getTailLengthSeconds(), expectedTail (step), tailTolerance);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (SampleRates, LatencyAndTail,
                          testing::Values (RateCase { 44100.0, 706, 265 },
                                           RateCase { 48000.0, 768, 288 },
                                           RateCase { 96000.0, 1536, 576 }));

TEST (Latency, FollowsANewSampleRateFromTheHost)
{
    HostedMarlune hosted (44100.0, 512);
    hosted.prepare();
    hosted.setParameter ("Mode", 1.0f);
    ASSERT_EQ (hosted.waitForLatency (706), 706);

    auto& instance = hosted.getInstance();
    instance.releaseResources();
    // The mode is not set again: AUDIO has to survive the new rate, where its 16 ms come to 768
    // samples.
    instance.prepareToPlay (48000.0, 512);

    EXPECT_EQ (hosted.waitForLatency (768), 768);
}
