/*
 * Checks the kick detector and the threshold learner on synthetic input. The detection tests mix
 * decaying sines and seeded noise into a signal, feed it to a detector sample by sample and
 * compare where it fires with where the kicks were placed. The attack test instead drives the
 * detector with random step peaks and compares each answer with a brute-force scan. The learner is
 * given lists of hit levels and judged on its outcome, threshold and kick count.
 */
#include "detection/KickDetector.h"
#include "detection/ThresholdLearner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kTwoPi = 6.283185307179586;

    // The start is in samples and must not be negative, since it indexes the signal directly. The
    // noise is a share from 0 to 1 that replaces as much of the tone.
    struct Hit
    {
        int start;
        float peak;
        double hertz;
        double decaySeconds;
        float noise = 0.0f;
    };

    /** Drum-like hits: a sine at the drum's pitch under a fast attack and an exponential decay, with an optional
        share of noise (a snare's wires). */
    std::vector<float> drums (int length, const std::vector<Hit>& hits, float bleed = 0.0f)
    {
        std::vector<float> signal ((size_t) length, 0.0f);
        // The fixed seed gives the same noise on every run, so a failure can be repeated.
        std::uint32_t seed = 1;
        const auto noise = [&seed]
        {
            seed = seed * 1664525u + 1013904223u;
            // The top 24 bits divided by 2^23 span 0 to just under 2, so the result lies from -1
            // to just under 1.
            return (float) (seed >> 8) / (float) (1u << 23) - 1.0f;
        };

        // The bleed is drawn for the whole length before any hit, so it stays the same whatever
        // hits are added.
        for (int i = 0; i < length; ++i)
            signal[(size_t) i] = bleed * noise();

        for (const auto& hit : hits)
        {
            for (int i = 0; hit.start + i < length; ++i)
            {
                const auto t = (double) i / kRate;
                // The attack ramps up linearly over 1 ms, 48 samples, while the decay already runs
                // from the hit's start.
                const auto envelope = std::min (1.0, t / 0.001) * std::exp (-t / hit.decaySeconds);
                const auto tone = std::sin (kTwoPi * hit.hertz * t);
                signal[(size_t) (hit.start + i)] += hit.peak * (float) (envelope * ((1.0f - hit.noise) * tone + hit.noise * noise()));
            }
        }

        return signal;
    }

    // Runs the signal through a fresh detector and returns the sample indices at which it fired.
    // The threshold is turned from decibels into gain: -20 dB becomes 0.1.
    std::vector<int> kicksFound (const std::vector<float>& signal, float thresholdDb, float focusHz = 80.0f)
    {
        KickDetector detector;
        detector.prepare (kRate);
        detector.setFocus (focusHz);
        detector.setThresholdGain (std::pow (10.0f, thresholdDb / 20.0f));
        std::vector<int> found;

        for (size_t i = 0; i < signal.size(); ++i)
            if (detector.process (signal[i], std::abs (signal[i])))
                found.push_back ((int) i);

        return found;
    }
}

// The snares peak at 0.9 and the second kick at only 0.6, so loudness alone cannot tell them
// apart.
TEST (KickDetector, FiresOnceOnEachKickSoonAfterItsStartAndNotOnSnaresOrHats)
{
    const auto kick = [] (int start, float peak) { return Hit { start, peak, 55.0, 0.12 }; };
    const auto snare = [] (int start, float peak) { return Hit { start, peak, 190.0, 0.08, 0.6f }; };
    const auto hat = [] (int start) { return Hit { start, 0.5f, 7000.0, 0.03, 0.9f }; };

    // A bar at 120 BPM: kicks on 1 and the "and" of 3, snares as loud on 2 and 4, hats on every eighth.
    std::vector<Hit> hits { kick (0, 0.9f), snare (24000, 0.9f), kick (60000, 0.6f), snare (72000, 0.9f) };

    for (int eighth = 0; eighth < 8; ++eighth)
        hits.push_back (hat (eighth * 12000 + 6000));

    const auto found = kicksFound (drums (96000, hits, 0.01f), -20.0f);

    // This has to stop the test on failure, because the loop below indexes both entries.
    ASSERT_EQ (found.size(), 2u);

    for (const auto& [kickStart, index] : { std::pair { 0, 0 }, std::pair { 60000, 1 } })
    {
        EXPECT_GE (found[(size_t) index], kickStart) << "kick at " << kickStart;
        // At 48 kHz, 672 samples are 14 ms.
        EXPECT_LE (found[(size_t) index], kickStart + 672) << "well within the 15 ms the line can reach back";
    }
}

TEST (KickDetector, ALowSwellWithoutAnAttackAndTheTailOfAKickDoNotFire)
{
    // Under a mix's hiss, a bass note that swells in over 100 ms has the kick's band but no attack to belong to; a
    // long kick's ringing tail never rises again.
    auto signal = drums (96000, { Hit { 60000, 0.9f, 50.0, 0.5 } }, 0.02f);

    // The swell lasts 36000 samples, exactly 45 cycles of 60 Hz, so it ends at a zero crossing and
    // adds no click of its own before the kick at 60000.
    for (int i = 0; i < 36000; ++i)
        signal[(size_t) (12000 + i)] += 0.8f * std::min (1.0f, (float) i / 4800.0f) * (float) std::sin (kTwoPi * 60.0 * i / kRate);

    const auto found = kicksFound (signal, -3.0f);
    ASSERT_EQ (found.size(), 1u);
    EXPECT_LT (std::abs (found[0] - 60000), 672);
}

TEST (KickDetector, TheFocusMovesTheBandForA808SubOrAHighKick)
{
    // A sub kick at 40 Hz and a tight kick at 140 Hz, equally loud: each is heard best with the focus on it.
    const auto sub = drums (48000, { Hit { 0, 0.5f, 40.0, 0.2 } });
    const auto tight = drums (48000, { Hit { 0, 0.5f, 140.0, 0.05 } });

    // The same signal and threshold are used twice with only the focus changed, so the differing
    // results come from the band alone.
    EXPECT_EQ (kicksFound (tight, -12.0f, 200.0f).size(), 1u);
    EXPECT_TRUE (kicksFound (tight, -12.0f, 50.0f).empty()) << "a low focus keeps a tight kick under -12 dB";
    EXPECT_EQ (kicksFound (sub, -12.0f, 60.0f).size(), 1u);
}

TEST (KickDetector, NonFiniteInputNeitherFiresNorSticks)
{
    KickDetector detector;
    detector.prepare (44100.0);
    detector.setThresholdGain (0.1f);
    const auto inf = std::numeric_limits<float>::infinity();

    // Both the signal and the level passed beside it are non-finite, for 0.1 s at 44.1 kHz.
    for (int i = 0; i < 4410; ++i)
        EXPECT_FALSE (detector.process (i % 3 == 0 ? inf : std::nanf (""), inf));

    EXPECT_TRUE (std::isfinite (detector.getLevel()));

    auto fired = 0;

    // The same detector carries on without a new prepare, so any infinity or NaN left in its state
    // would keep this kick from being found.
    for (const auto x : drums (44100, { Hit { 100, 0.9f, 55.0, 0.1 } }))
        fired += detector.process (x, std::abs (x)) ? 1 : 0;

    EXPECT_EQ (fired, 1) << "a kick after the garbage is found";
}

TEST (KickDetector, AnAttackIsAStepTwiceAsLoudAsEveryStepOfThe3msBeforeTheLast2ms)
{
    // Step peaks that fall for long runs (each one the window's largest until it leaves), hold, jump and go silent,
    // judged against a plain scan of the window.
    for (const auto rate : { 44100.0, 48000.0 })
    {
        KickDetector detector;
        detector.prepare (rate);
        // The detector judges attacks once per kFactor samples, so the 3 ms and 2 ms windows are
        // counted in those steps.
        const auto stepRate = rate / KickDetector::kFactor;
        const auto floorSteps = (int) std::lround (0.003 * stepRate);
        const auto gapSteps = (int) std::lround (0.002 * stepRate);

        std::uint32_t seed = 7;
        const auto random = [&seed]
        {
            seed = seed * 1664525u + 1013904223u;
            return (float) (seed >> 8) / (float) (1u << 24);
        };

        std::vector<float> peaks;
        auto attacks = 0;
        auto level = 0.0f;

        for (int step = 0; step < 20000; ++step)
        {
            // Of the steps, about 5% jump to a new level, 2% go silent, 23% hold and the remaining
            // 70% fall by a tenth.
            const auto pick = random();
            level = pick < 0.05f ? random()
                  : pick < 0.07f ? 0.0f
                  : pick < 0.3f  ? level
                                 : level * 0.9f;
            peaks.push_back (level);

            auto floor = 0.0f;

            // The window skips the current step and the gapSteps before it, then covers floorSteps
            // older ones. Steps from before the start count as silence.
            for (int back = gapSteps + 1; back <= gapSteps + floorSteps; ++back)
                if (step - back >= 0)
                    floor = std::max (floor, peaks[(size_t) (step - back)]);

            // A floor of 0.3 asks for at least 0.6. The 0.001 minimum keeps silence after silence
            // from counting as an attack, since 0 is at least twice 0.
            const auto attack = level >= std::max (2.0f * floor, 0.001f);
            attacks += attack ? 1 : 0;

            // The step's peak falls on a different sample from step to step, and the others are
            // scaled by less than 1, so the largest value is the level wherever it sits.
            for (int i = 0; i < KickDetector::kFactor; ++i)
                detector.process (0.0f, i == step % KickDetector::kFactor ? level : level * random());

            ASSERT_EQ (detector.attackJustHeard(), attack) << rate << " Hz, step " << step;
        }

        // Makes sure that the comparison above met plenty of real attacks and did not pass on
        // quiet steps alone.
        EXPECT_GT (attacks, 200) << rate << " Hz";
    }
}

TEST (ThresholdLearner, SetsTheThresholdBetweenTheKicksAndTheRestOrSaysWhyNot)
{
    const auto db = [] (std::initializer_list<float> values)
    {
        std::vector<float> levels;

        for (const auto v : values)
            levels.push_back (std::pow (10.0f, v / 20.0f));

        return levels;
    };

    using ThresholdLearner::Outcome;

    // The threshold and the kick count are compared only when the expected outcome is set; the
    // other rows leave them at 0.
    struct Case
    {
        const char* what;
        std::vector<float> levels;
        float loudest;
        Outcome outcome;
        float thresholdDb;
        int kicks;
    };

    // In the first row the quietest kick is at -15 dB and the loudest snare at -29 dB, so the
    // expected threshold is their midpoint, -22. With kicks only, it is 8 dB under the quietest:
    // -22 gives -30.
    const Case cases[] {
        { "kicks well above snares", db ({ -12, -14, -13, -15, -30, -31, -29, -13 }), 1.0f, Outcome::set, -22.0f, 5 },
        { "only kicks: well under the quietest", db ({ -20, -21, -22, -20 }), 1.0f, Outcome::set, -30.0f, 4 },
        { "silence", {}, 0.0f, Outcome::noSidechain, 0.0f, 0 },
        { "sound but too few hits", db ({ -10, -30 }), 0.5f, Outcome::noKicks, 0.0f, 0 },
        { "hits spread evenly over 40 dB", db ({ -20, -21, -22, -23, -24, -25, -26, -27, -28, -29, -30, -31, -32, -33, -34,
                                           -35, -36, -37, -38, -39, -40, -41, -42, -43, -44, -45, -46, -47, -48, -49,
                                           -50, -51, -52, -53, -54, -55, -56, -57, -58, -59 }),
          1.0f, Outcome::noSeparableKick, 0.0f, 0 },
    };

    for (const auto& c : cases)
    {
        // An outcome mismatch does not stop the loop, so the remaining rows are still checked, and
        // the row's description names the one that failed.
        const auto result = ThresholdLearner::learn (c.levels, c.loudest);
        EXPECT_EQ (result.outcome, c.outcome) << c.what;

        if (c.outcome == Outcome::set)
        {
            EXPECT_NEAR (result.thresholdDb, c.thresholdDb, 0.051f) << c.what;
            EXPECT_EQ (result.kicks, c.kicks) << c.what;
        }
    }
}
