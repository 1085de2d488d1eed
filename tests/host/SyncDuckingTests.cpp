/*
 * Checks that the gain follows the first factory curve in step with the host's beat position. Each
 * parameterised case sets up a hosted plug-in and a scripted transport, plays a constant level
 * through it and compares the gain at points inside the periods with a value computed here from
 * the same curve. A separate test uses noise to check that a stopped transport or a zero amount
 * leaves the signal unchanged.
 */
#include "HostedMarlune.h"
#include "SmootherAllowance.h"
#include "TestSignals.h"
#include "curves/Curve.h"
#include "curves/FactoryShapes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    constexpr float kInputLevel = 0.5f;
    constexpr double kBpm = 120.0;
    constexpr int kCheckpointsPerPeriod = 20;

    struct SyncCase
    {
        const char* description;
        double sampleRate;
        int blockSize;
        double startPpq;
        bool playing;
        float amount;      // normalised, 1 = 100 %
        int rateIndex;     // "1/8", "1/4", "1/2", "1/1"
        bool triplet;
        // Length of one curve cycle in quarter-note beats, entered by hand and not derived from
        // rateIndex and triplet, so the three must agree: a 1/2 triplet lasts 2 * 2/3 = 4/3 beats.
        double periodBeats;
    };

    // GoogleTest finds this through the namespace of SyncCase and prints the description instead
    // of the raw bytes of the struct.
    void PrintTo (const SyncCase& c, std::ostream* os)
    {
        *os << c.description;
    }

    class SyncDucking : public testing::TestWithParam<SyncCase>
    {
    };
}

TEST_P (SyncDucking, GainFollowsClassic1OnTheHostBeatGrid)
{
    const auto& c = GetParam();
    HostedMarlune hosted (c.sampleRate, c.blockSize);
    hosted.prepare();
    hosted.setParameter ("Amount", c.amount);
    // "1/8" to "1/1" are the third to sixth of the eight note lengths.
    hosted.setParameter ("Note length", (float) (c.rateIndex + 2) / 7.0f);
    hosted.setParameter ("Feel", c.triplet ? 0.5f : 0.0f);

    ScriptedPlayHead playHead (c.sampleRate, kBpm, c.playing, c.startPpq);
    hosted.setPlayHead (playHead);

    // One beat at 120 BPM and 44.1 kHz is 22050 samples, so the 2.5 periods rendered are 55125
    // samples.
    const auto samplesPerPeriod = c.periodBeats * 60.0 / kBpm * c.sampleRate;
    const auto numSamples = (int) (2.5 * samplesPerPeriod);
    const auto input = TestSignals::constant (2, numSamples, kInputLevel);
    const auto output = hosted.process (input);

    const auto curve = factoryShape (0);
    // With the transport stopped the expected gain is 1 whatever Amount is set to, and a zero here
    // takes the curve out of the formula below.
    const auto amount = c.playing ? c.amount : 0.0f;
    const auto phasePerSample = 1.0 / samplesPerPeriod;

    // The first period lets the smoothers settle on the host's settings; the checkpoints sit between the
    // period starts, away from the steep edge where each period begins.
    for (int i = 0; i < (int) (1.5 * kCheckpointsPerPeriod); ++i)
    {
        // With 22050 samples per period the points are 1102.5 apart. The first is sample 22601 and
        // the last, for i = 29, is 54573, still inside the 55125 rendered.
        const auto sample = (int) (samplesPerPeriod + (i + 0.5) * samplesPerPeriod / kCheckpointsPerPeriod);
        auto phase = playHead.getPpqAtSample (sample) / c.periodBeats;
        // Keeps only the position within the period: 11.275 beats with a one-beat period becomes
        // 0.275.
        phase -= std::floor (phase);

        const auto level = evaluateCurve (curve, (float) phase);
        // Amount scales the depth of the dip: a curve level of 0.2 at half amount gives 1 - 0.8 *
        // 0.5 = 0.6.
        const auto expected = 1.0f - (1.0f - level) * amount;
        // The smoother's share shrinks with the amount, so cases expecting unity gain are held to
        // 0.002 alone.
        const auto tolerance = 0.002f + amount * smootherAllowance (curve, phase, phasePerSample, c.sampleRate);

        for (int channel = 0; channel < 2; ++channel)
            EXPECT_NEAR (output.getSample (channel, sample) / kInputLevel, expected, tolerance)
                << "at sample " << sample << ", phase " << phase << ", channel " << channel;
    }
}

INSTANTIATE_TEST_SUITE_P (
    HostTransport, SyncDucking,
    testing::Values (SyncCase { "1/4 at 44.1 kHz", 44100.0, 512, 0.0, true, 1.0f, 1, false, 1.0 },
                     SyncCase { "1/4 at 48 kHz in odd blocks", 48000.0, 37, 0.0, true, 1.0f, 1, false, 1.0 },
                     SyncCase { "playback starting off the beat", 44100.0, 256, 10.25, true, 1.0f, 1, false, 1.0 },
                     SyncCase { "1/8", 48000.0, 128, 0.0, true, 1.0f, 0, false, 0.5 },
                     SyncCase { "1/2 triplet", 44100.0, 512, 0.0, true, 1.0f, 2, true, 4.0 / 3.0 },
                     SyncCase { "half amount", 44100.0, 512, 0.0, true, 0.5f, 1, false, 1.0 },
                     SyncCase { "amount 0", 44100.0, 512, 0.0, true, 0.0f, 1, false, 1.0 },
                     SyncCase { "transport stopped", 48000.0, 512, 0.0, false, 1.0f, 1, false, 1.0 }));

TEST (SyncUnity, StoppedTransportAndZeroAmountPassTheInputUnchanged)
{
    struct Case
    {
        const char* description;
        bool playing;
        float amount;
    };

    for (const auto& c : { Case { "transport stopped", false, 1.0f }, Case { "amount 0", true, 0.0f } })
    {
        SCOPED_TRACE (c.description);

        // The host's transport is there from the start: an LV2 plug-in learns it only from the blocks it runs.
        HostedMarlune hosted (44100.0, 512);
        ScriptedPlayHead playHead (44100.0, kBpm, c.playing);
        hosted.setPlayHead (playHead);
        hosted.prepare();
        hosted.setParameter ("Amount", c.amount);

        // Long enough for the 15 ms amount smoother to reach its new value.
        hosted.process (TestSignals::constant (2, 2048, 0.0f));

        // The silent block above lasts about 46 ms, roughly three times the smoothing time. Noise
        // then exposes a shift of even one sample, which a constant level would hide.
        const auto input = TestSignals::noise (2, 44100, 0.5f);
        EXPECT_LT (TestSignals::maxDifferenceFromDelayed (hosted.process (input), input, 0), 1.0e-6f);
    }
}
