/*
 * Checks a detector that takes one level per sample and answers whether an onset starts there.
 * Synthetic levels are built as float vectors and fed through process() in order, and the indices
 * that fired are compared with indices worked out from the signal. The detector keeps state
 * between samples, so a test that feeds it twice goes on from where the first run left it. Most
 * tests get a detector prepared for 48 kHz with its threshold set afterwards; the tests on
 * defaults and lengths build their own.
 */
#include "detection/OnsetDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    constexpr double kRate = 48000.0;

    /** Silence, then a kick: a 1 ms linear attack to the peak and an exponential decay. */
    void appendKick (std::vector<float>& signal, int silence, float peak, int length = 4800)
    {
        signal.insert (signal.end(), (size_t) silence, 0.0f);

        // The attack reaches the peak at i = 47 (48 / 48) and i = 48 repeats it, since exp (0) is
        // 1. At the default length the last sample is down to exp (-4751 / 1500), about 0.042 of
        // the peak, not to zero.
        for (int i = 0; i < length; ++i)
            signal.push_back (i < 48 ? peak * (float) (i + 1) / 48.0f : peak * std::exp (-(float) (i - 48) / 1500.0f));
    }

    std::vector<int> triggers (OnsetDetector& detector, const std::vector<float>& signal)
    {
        std::vector<int> hits;

        for (size_t i = 0; i < signal.size(); ++i)
            if (detector.process (signal[i]))
                hits.push_back ((int) i);

        return hits;
    }

    OnsetDetector prepared (float thresholdDb = -10.0f)
    {
        OnsetDetector detector;
        detector.prepare (kRate);
        // The detector takes a gain, not dB: -10 dB becomes 10^-0.5, about 0.316.
        detector.setThresholdGain (std::pow (10.0f, thresholdDb * 0.05f));
        return detector;
    }
}

TEST (OnsetDetector, HoldsTheValuesFor48kHzBeforePrepare)
{
    const OnsetDetector detector;
    EXPECT_FLOAT_EQ (detector.getSamplesPerMs(), 48.0f);
    EXPECT_EQ (detector.getHistoryBlockLength(), 48);
    EXPECT_EQ (detector.getHoldOffSamples(), 240);
    EXPECT_FLOAT_EQ (detector.getThresholdGain(), std::pow (10.0f, -50.0f / 20.0f));
}

TEST (OnsetDetector, LengthsFollowTheSampleRate)
{
    struct Case { double rate; int block; int holdOff; };

    // The expected values are 1 ms and 5 ms in samples, rounded to the nearest: 44.1 gives 44,
    // while 220.5 gives 221 and 110.25 gives 110.
    for (const auto& c : { Case { 44100.0, 44, 221 }, Case { 48000.0, 48, 240 }, Case { 96000.0, 96, 480 }, Case { 22050.0, 22, 110 } })
    {
        OnsetDetector detector;
        detector.prepare (c.rate);
        EXPECT_EQ (detector.getHistoryBlockLength(), c.block) << c.rate;
        EXPECT_EQ (detector.getHoldOffSamples(), c.holdOff) << c.rate;
    }
}

TEST (OnsetDetector, FirstKickFiresOnTheSampleThatReachesTheThreshold)
{
    for (const auto thresholdDb : { -10.0f, -20.0f, -3.0f, -40.0f })
    {
        auto detector = prepared (thresholdDb);
        std::vector<float> signal;
        appendKick (signal, 1000, 1.0f);

        const auto threshold = std::pow (10.0f, thresholdDb * 0.05f);
        // On the 1/48 ramp, -10 dB is first met at 16 / 48, so the hit is expected at sample 1015;
        // -3 dB needs 34 / 48 and gives 1033.
        const auto firstAbove = (int) (std::find_if (signal.begin(), signal.end(), [&] (float x) { return x >= threshold; }) - signal.begin());
        const auto hits = triggers (detector, signal);

        ASSERT_FALSE (hits.empty()) << thresholdDb;
        EXPECT_EQ (hits.front(), firstAbove) << thresholdDb;
        EXPECT_EQ (hits.size(), 1u) << "one kick, one trigger at " << thresholdDb << " dB";
    }
}

TEST (OnsetDetector, QuietKicksBelowTheThresholdNeverFire)
{
    auto detector = prepared (-10.0f);
    std::vector<float> signal;
    // 0.3 is about -10.5 dB, so even the peak stays just under the threshold.
    appendKick (signal, 500, 0.3f);
    appendKick (signal, 5000, 0.25f);
    EXPECT_TRUE (triggers (detector, signal).empty());
}

TEST (OnsetDetector, SeparateKicksEachFireOnce)
{
    auto detector = prepared();
    std::vector<float> signal;
    std::vector<int> starts;

    for (int k = 0; k < 4; ++k)
    {
        // The size is read before the kick is appended, so adding the silence gives the first
        // sample of the attack.
        starts.push_back ((int) signal.size() + 2000);
        appendKick (signal, 2000, 0.9f, 12000);
    }

    const auto hits = triggers (detector, signal);
    ASSERT_EQ (hits.size(), starts.size());

    // A 0.9 peak passes 0.316 at 17 / 48 of the ramp, 16 samples after the start.
    for (size_t k = 0; k < hits.size(); ++k)
        EXPECT_NEAR (hits[k], starts[k] + 16, 16) << "kick " << k;
}

TEST (OnsetDetector, NeverFiresTwiceWithinTheHoldOff)
{
    auto detector = prepared();
    std::vector<float> signal (1000, 0.0f);
    signal.push_back (1.0f);                          // first hit
    signal.insert (signal.end(), 100, 0.0f);         // gone again at once
    signal.insert (signal.end(), 50, 1.0f);          // a second attack 101 samples later
    signal.insert (signal.end(), 2000, 0.0f);
    signal.insert (signal.end(), 50, 1.0f);          // and a third one well after the hold-off

    const auto hits = triggers (detector, signal);
    // The second burst covers samples 1101 to 1150, all within 240 samples of the hit at 1000, so
    // it has to be swallowed whole and not merely delayed.
    ASSERT_EQ (hits.size(), 2u);
    EXPECT_EQ (hits[0], 1000);
    EXPECT_EQ (hits[1], 1000 + 1 + 100 + 50 + 2000);
}

TEST (OnsetDetector, ASustainedToneDoesNotRetrigger)
{
    auto detector = prepared();
    std::vector<float> signal (500, 0.0f);

    // The level swings between 0.75 and 0.85, far above the threshold of 0.316, for a whole
    // second, so the one trigger allowed is the step out of silence.
    for (int i = 0; i < 48000; ++i)
        signal.push_back (0.8f + 0.05f * std::sin ((float) i * 0.01f));

    EXPECT_EQ (triggers (detector, signal).size(), 1u);
}

TEST (OnsetDetector, AMuchFasterRiseFiresWithoutTheLevelFallingFirst)
{
    auto detector = prepared();
    std::vector<float> signal (500, 0.0f);

    // A tone that wobbles slowly above the threshold, then a kick lands on top of it in one sample.
    for (int i = 0; i < 24000; ++i)
        signal.push_back (0.5f + 0.02f * std::sin ((float) i * 0.003f));

    const auto kickAt = (int) signal.size();
    signal.push_back (1.0f);

    for (int i = 0; i < 2000; ++i)
        signal.push_back (0.9f);

    const auto hits = triggers (detector, signal);
    // The first hit is the tone's own start. The second has to come on the very sample of the
    // jump, from at most 0.52 to 1.0, and the 0.9 after it must add none.
    ASSERT_EQ (hits.size(), 2u);
    EXPECT_EQ (hits[1], kickAt);
}

TEST (OnsetDetector, NonFiniteAndNegativeLevelsCountAsSilence)
{
    auto detector = prepared();
    const float junk[] { std::nanf (""), INFINITY, -INFINITY, -1.0f };

    for (int i = 0; i < 1000; ++i)
        EXPECT_FALSE (detector.process (junk[i % 4]));

    std::vector<float> signal;
    // The kick goes to the same detector, which shows that no NaN or infinity stayed in its state
    // to block a real onset.
    appendKick (signal, 10, 1.0f);
    EXPECT_EQ (triggers (detector, signal).size(), 1u);
}

TEST (OnsetDetector, KicksOverASustainedBassBedFireOnceEachAndTheBedNever)
{
    // A 60 Hz bass at -20 dBFS keeps the level above half the -18 dB threshold all the time, so after the first
    // kick only the re-arm and rise rules can fire. Kicks at -3 dBFS every half second, on top of the bed.
    constexpr int kSpacing = 24000;
    constexpr int kKicks = 8;
    const auto kickPeak = std::pow (10.0f, -3.0f / 20.0f);
    std::vector<float> kicks;

    // The first kick starts at 12000. A kick is 4800 samples long, so 19200 of silence after it
    // put the starts exactly 24000 apart.
    for (int k = 0; k < kKicks; ++k)
        appendKick (kicks, k == 0 ? kSpacing / 2 : kSpacing - 4800, kickPeak);

    // Leaves the bed running alone from the end of the last kick at 184800 up to 216000, so a late
    // false trigger would be counted too.
    kicks.resize ((size_t) (kSpacing * (kKicks + 1)), 0.0f);
    std::vector<float> level (kicks.size());

    // The kick is added to the signed sine before the absolute value is taken, so the bass can
    // cancel part of an attack.
    for (size_t i = 0; i < level.size(); ++i)
        level[i] = std::abs (0.1f * (float) std::sin (2.0 * 3.141592653589793 * 60.0 * (double) i / kRate) + kicks[i]);

    auto detector = prepared (-18.0f);
    const auto hits = triggers (detector, level);

    ASSERT_EQ (hits.size(), (size_t) kKicks);

    for (int k = 0; k < kKicks; ++k)
    {
        const auto start = kSpacing / 2 + k * kSpacing;
        EXPECT_GE (hits[(size_t) k], start) << "kick " << k;
        EXPECT_LT (hits[(size_t) k], start + 480) << "kick " << k << " fires within its first 10 ms";
    }
}
