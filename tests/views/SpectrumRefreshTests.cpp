#include "support/ProcessorHarness.h"
#include "views/SpectrumAnalyser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    std::vector<std::vector<float>> tone (float frequency, float amplitude, int numSamples)
    {
        std::vector<float> channel ((size_t) numSamples);

        for (size_t i = 0; i < channel.size(); ++i)
            channel[i] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) i / 44100.0);

        return { channel, channel };
    }

    bool sameLevels (const SpectrumAnalyser::Levels& a, const SpectrumAnalyser::Levels& b)
    {
        for (size_t j = 0; j < a.size(); ++j)
            if (! juce::exactlyEqual (a[j], b[j]))
                return false;

        return true;
    }
}

/** The cheap refresh against the analysis on every tick, fed the same input through a sequence of ticks: the
    levels stay identical at every tick, and the refresh reports exactly the ticks whose levels changed. */
TEST (SpectrumRefresh, GivesTheLevelsOfAnAnalysisOnEveryTickAndSaysWhenTheyChanged)
{
    struct Tick
    {
        const char* what;
        float frequency; // 0 plays nothing before the tick
        float amplitude;
        int numSamples;
        double sampleRate;
    };

    const Tick ticks[] = {
        { "nothing played yet", 0.0f, 0.0f, 0, 44100.0 },
        { "still nothing", 0.0f, 0.0f, 0, 44100.0 },
        { "a loud tone", 1000.0f, 1.0f, 4096, 44100.0 },
        { "the same history", 0.0f, 0.0f, 0, 44100.0 },
        { "a quieter tone", 3000.0f, 0.1f, 2048, 44100.0 },
        { "a few new samples", 3000.0f, 0.1f, 512, 44100.0 },
        { "the same history again", 0.0f, 0.0f, 0, 44100.0 },
        { "a new rate", 0.0f, 0.0f, 0, 48000.0 },
        { "silence", 100.0f, 0.0f, 4096, 48000.0 },
        { "more silence: the same samples at a new position", 100.0f, 0.0f, 2048, 48000.0 },
        { "a tone after the silence", 200.0f, 0.5f, 1024, 48000.0 },
    };

    ProcessorHarness harness;
    const DisplayReader reader (harness.processor.getDisplayCapture());
    SpectrumAnalyser everyTick;
    SpectrumAnalyser refreshed;

    for (const auto& t : ticks)
    {
        SCOPED_TRACE (t.what);

        if (t.numSamples > 0)
            harness.run (tone (t.frequency, t.amplitude, t.numSamples));

        // Each history is held for many ticks so the decay runs all the way to the levels it settles on.
        for (int repeat = 0; repeat < 700; ++repeat)
        {
            const auto before = refreshed.getLevels();
            everyTick.update (reader, t.sampleRate);
            const auto changed = refreshed.refresh (reader, t.sampleRate);

            ASSERT_TRUE (sameLevels (everyTick.getLevels(), refreshed.getLevels())) << repeat;
            ASSERT_EQ (changed, ! sameLevels (before, refreshed.getLevels())) << repeat;
        }

        const auto settled = refreshed.getLevels();
        EXPECT_FALSE (refreshed.refresh (reader, t.sampleRate)) << "a settled spectrum asks for no repaint";
        EXPECT_TRUE (sameLevels (settled, refreshed.getLevels()));
    }
}
