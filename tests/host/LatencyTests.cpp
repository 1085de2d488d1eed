#include "HostedMarlune.h"

#include <gtest/gtest.h>

namespace
{
    struct RateCase
    {
        double sampleRate;
        int audioLatency;
        int noteLatency;
    };

    void PrintTo (const RateCase& c, std::ostream* os)
    {
        *os << c.sampleRate << " Hz";
    }

    struct ModeStep
    {
        const char* parameter;
        float value;
        const char* expectedMode;
    };

    // The host switches `mode` and `noteTrigger`; NOTE wins over whatever `mode` holds.
    const ModeStep modeSteps[] = {
        { "Mode", 1.0f, "AUDIO" },
        { "Note triggering", 1.0f, "NOTE" },
        { "Mode", 0.0f, "NOTE" },
        { "Note triggering", 0.0f, "SYNC" },
        { "Mode", 1.0f, "AUDIO" },
        { "Mode", 0.0f, "SYNC" },
    };

    class LatencyAndTail : public testing::TestWithParam<RateCase>
    {
    protected:
        int expectedLatency (const juce::String& mode) const
        {
            if (mode == "AUDIO")
                return GetParam().audioLatency;

            return mode == "NOTE" ? GetParam().noteLatency : 0;
        }

        static double expectedTail (const juce::String& mode)
        {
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
                      + step.expectedMode);

        hosted.setParameter (step.parameter, step.value);
        EXPECT_EQ (hosted.waitForLatency (expectedLatency (step.expectedMode)), expectedLatency (step.expectedMode));
        EXPECT_NEAR (instance.getTailLengthSeconds(), expectedTail (step.expectedMode), tailTolerance);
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
    instance.prepareToPlay (48000.0, 512);

    EXPECT_EQ (hosted.waitForLatency (768), 768);
}
