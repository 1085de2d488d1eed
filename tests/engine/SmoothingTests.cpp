#include "ReferenceSmoothing.h"
#include "curves/FactoryShapes.h"
#include "engine/DuckingEngine.h"
#include "engine/SmoothingStage.h"
#include "support/TestKicks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{
    constexpr double kRate = 48000.0;

    /** Feeds a step from 1 to 0 at `step` through a stage that knows `reach` samples ahead. */
    std::vector<float> smoothedStep (int halfWidth, int reach, int step, int length)
    {
        SmoothingStage stage;
        stage.prepare (kRate);
        stage.setHalfWidth (halfWidth, 1.0f);
        std::vector<float> out;

        for (int n = 0; n < length; ++n)
            out.push_back (stage.next (reach, [&] (int ahead) { return n + ahead < step ? 1.0f : 0.0f; }));

        return out;
    }

    struct Program
    {
        TriggerMode mode = TriggerMode::Sync;
        bool lookahead = true;
        float smooth = 0.0f;
        int shape = 0;
        NoteLength noteLength;
        // Kicks on the sidechain or note-ons, by sample.
        std::vector<int> triggers;
        // Samples at which the curve becomes another factory shape.
        std::vector<int> shapeChanges;
        int length = 48000;
    };

    /** The gain the engine applies at every sample: its output for an input of 1, with the band off. */
    std::vector<float> appliedGains (const Program& program)
    {
        constexpr int kBlock = 480;
        auto table = std::make_unique<GainTable>();
        auto capture = std::make_unique<DisplayCapture>();
        DuckingEngine engine (*table, *capture);
        table->rebuild (factoryShape (program.shape));

        EngineParameters parameters;
        parameters.mode = program.mode;
        parameters.lookahead = program.lookahead;
        parameters.smooth = program.smooth;
        parameters.length = program.noteLength;
        // The full-range detector fires on the test kicks at once.
        parameters.kickFocus = false;
        engine.prepare (kRate, kBlock, parameters);

        std::vector<float> sidechainSignal ((size_t) program.length + 400, 0.0f);

        if (program.mode == TriggerMode::Audio)
            for (const auto t : program.triggers)
                TestKicks::add (sidechainSignal, t, -3.0f);

        HostPosition position;
        position.bpm = 120.0;
        std::vector<float> gains;
        auto nextShape = 1;

        for (int start = 0; start < program.length; start += kBlock)
        {
            for (const auto at : program.shapeChanges)
                if (at >= start && at < start + kBlock)
                    table->rebuild (factoryShape ((program.shape + nextShape++) % kNumPresets));

            position.ppqPosition = (double) start * 2.0 / kRate;
            juce::AudioBuffer<float> main (1, kBlock);
            juce::AudioBuffer<float> sidechain (1, kBlock);
            juce::MidiBuffer midi;
            main.clear();

            for (int i = 0; i < kBlock; ++i)
            {
                main.setSample (0, i, 1.0f);
                sidechain.setSample (0, i, sidechainSignal[(size_t) (start + i)]);
            }

            if (program.mode == TriggerMode::Note)
                for (const auto t : program.triggers)
                    if (t >= start && t < start + kBlock)
                        midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), t - start);

            engine.process (main, sidechain, midi, parameters, position, false);

            for (int i = 0; i < kBlock; ++i)
                gains.push_back (main.getSample (0, i));
        }

        return gains;
    }

    float largestStep (const std::vector<float>& gains, size_t from)
    {
        auto largest = 0.0f;

        for (auto i = from + 1; i < gains.size(); ++i)
            largest = std::max (largest, std::abs (gains[i] - gains[i - 1]));

        return largest;
    }

    /** The middle of the stretch where a duck stays within a thousandth of its depth of its lowest gain, for the
        duck that lies between `from` and `to`. */
    double lowestPoint (const std::vector<float>& gains, int from, int to)
    {
        const auto first = gains.begin() + from;
        const auto last = gains.begin() + to;
        const auto lowest = *std::min_element (first, last);
        const auto near = lowest + 0.001f * (1.0f - lowest);
        auto begin = -1, end = -1;

        for (auto i = from; i < to; ++i)
        {
            if (gains[(size_t) i] <= near)
            {
                begin = begin < 0 ? i : begin;
                end = i;
            }
            else if (begin >= 0)
            {
                break;
            }
        }

        return 0.5 * (begin + end);
    }

    const char* modeName (TriggerMode mode)
    {
        return mode == TriggerMode::Sync ? "SYNC" : mode == TriggerMode::Audio ? "AUDIO" : "NOTE";
    }
}

TEST (Smoothing, AStepBecomesARampAsLongAsTheSmoothingTimeCentredAsFarAsTheGainsAheadAreKnown)
{
    constexpr int kHalf = 100;
    constexpr int kStep = 1000;

    for (const auto reach : { 1000, kHalf, kHalf / 2, 0 })
    {
        const auto late = SmoothingStage::latenessFor (kHalf, reach);
        const auto out = smoothedStep (kHalf, reach, kStep, 2000);
        SCOPED_TRACE ("reach " + std::to_string (reach));

        EXPECT_EQ (late, kHalf - std::min (reach, kHalf));
        // Unity up to the window's first sight of the step, zero once the window has passed it.
        EXPECT_EQ (out[(size_t) (kStep - kHalf - 1 + late)], 1.0f);
        EXPECT_LT (out[(size_t) (kStep - kHalf + late)], 1.0f);
        EXPECT_GT (out[(size_t) (kStep + kHalf - 1 + late)], 0.0f);
        EXPECT_EQ (out[(size_t) (kStep + kHalf + late)], 0.0f);
        // Symmetric about the step's own instant, moved by what is not known ahead.
        EXPECT_NEAR (out[(size_t) (kStep - 1 + late)] + out[(size_t) (kStep + late)], 1.0f, 1e-6f);
        // No gain step larger than the slope of the triangle allows.
        EXPECT_LE (largestStep (out, 0), 1.0f / (float) (kHalf + 1) + 1e-6f);
    }
}

TEST (Smoothing, TheRunningSumsStayExactOverLongRunsAndWidthChanges)
{
    // A constant gain stays that gain to the bit, whatever the window's width did before.
    SmoothingStage stage;
    stage.prepare (kRate);
    juce::Random random (7);

    for (int block = 0; block < 400; ++block)
    {
        stage.setHalfWidth (1 + random.nextInt (480), 1.0f);

        for (int i = 0; i < 500; ++i)
            stage.next (random.nextInt (800), [&] (int) { return random.nextFloat(); });
    }

    stage.setHalfWidth (300, 1.0f);
    auto last = 0.0f;

    for (int i = 0; i < 2000; ++i)
        last = stage.next (300, [] (int) { return 0.3f; });

    EXPECT_EQ (last, 0.3f);
}

TEST (Smoothing, RunsOverSteadyInstantsGiveTheBitsOfOneInstantAtATime)
{
    // The engine takes the instants where the window only moves on in runs, over a chunk at a time; the plain stage
    // sums every window afresh, one instant at a time. Widths glide, the reach and the runs' lengths vary.
    SmoothingStage stage;
    ReferenceSmoothing reference;
    stage.prepare (kRate);
    reference.prepare (kRate);
    juce::Random random (11);
    const auto gainOf = [] (std::int64_t instant) { return (float) ((instant * 7919) % 1001) / 1000.0f; };
    const auto bitsOf = [] (float x) { std::uint32_t bits; std::memcpy (&bits, &x, sizeof (bits)); return bits; };
    std::int64_t now = 0;
    auto steadyRuns = 0;

    for (int block = 0; block < 200; ++block)
    {
        const auto half = random.nextInt (5) == 0 ? 0 : 1 + random.nextInt (480);
        const auto reach = random.nextInt (3) == 0 ? std::numeric_limits<int>::max() : random.nextInt (800);
        stage.setHalfWidth (half, 0.5f);
        reference.setHalfWidth (half, 0.5f);
        ASSERT_EQ (stage.isOn(), reference.isOn());

        for (int i = 0; i < 400 && stage.isOn();)
        {
            std::vector<float> out ((size_t) (1 + random.nextInt (32)));
            auto window = stage.running();
            const auto lead = window.steadyLeadFor (reach);

            if (lead >= 0)
            {
                for (size_t k = 0; k < out.size(); ++k)
                    out[k] = gainOf (now + (std::int64_t) k + lead);

                window.runSteady (out.data(), out.data(), (int) out.size());
                stage.keep (window);
                ++steadyRuns;
            }
            else
            {
                out.resize (1);
                out[0] = stage.next (reach, [&] (int ahead) { return gainOf (now + ahead); });
            }

            for (const auto gain : out)
            {
                const auto expected = reference.next (reach, [&] (int ahead) { return gainOf (now + ahead); });
                ASSERT_EQ (bitsOf (gain), bitsOf (expected)) << "block " << block << ", instant " << now;
                ++now;
                ++i;
            }
        }
    }

    EXPECT_GT (steadyRuns, 1000);
}

TEST (Smoothing, NoGainStepIsSteeperThanTheSmoothingTimeAllowsInEveryMode)
{
    // A shape change every so often, and kicks or notes that retrigger the curve in the middle of its duck.
    const std::vector<int> triggers { 3000, 9000, 11000, 11700, 20000, 26000, 26100, 33000, 41000 };
    const std::vector<int> shapeChanges { 5000, 17000, 30000 };

    for (const auto mode : { TriggerMode::Sync, TriggerMode::Audio, TriggerMode::Note })
    {
        for (const auto lookahead : { true, false })
        {
            for (const auto smooth : { 0.0f, 10.0f, 50.0f, 100.0f })
            {
                SCOPED_TRACE (std::string (modeName (mode)) + (lookahead ? " lookahead" : "") + ", SMOOTH "
                              + std::to_string (smooth));
                // Trance gate: the steepest edges of the factory shapes.
                const auto gains = appliedGains ({ mode, lookahead, smooth, 15, NoteLength { 2 }, triggers, shapeChanges,
                                                   48000 });
                const auto half = SmoothingStage::halfWidthFor (smooth, kRate);

                if (half == 0)
                    EXPECT_GT (largestStep (gains, 1000), 0.01f);
                else
                    EXPECT_LE (largestStep (gains, 1000), 1.0f / (float) (half + 1) + 1e-6f);
            }
        }
    }
}

TEST (Smoothing, WithLookaheadTheLowestPointOfEachDuckStaysOnItsSample)
{
    const auto oneMs = kRate * 0.001;
    // Notes and kicks 300 ms apart: each duck (1/4 at 120 BPM, 500 ms) is cut short by the next.
    std::vector<int> triggers;

    for (int t = 2000; t < 44000; t += 14400)
        triggers.push_back (t);

    for (const auto mode : { TriggerMode::Sync, TriggerMode::Audio, TriggerMode::Note })
    {
        for (int shape = 0; shape < kNumPresets; ++shape)
        {
            SCOPED_TRACE (std::string (modeName (mode)) + ", " + kFactoryShapeNames[(size_t) shape]);
            const auto plain = appliedGains ({ mode, true, 0.0f, shape, NoteLength { 3 }, triggers, {}, 48000 });
            const auto smoothed = appliedGains ({ mode, true, 15.0f, shape, NoteLength { 3 }, triggers, {}, 48000 });

            // Each duck from a trigger (SYNC: from a beat) to the next.
            for (int start = 0; start + 14400 <= 48000; start += mode == TriggerMode::Sync ? 24000 : 14400)
            {
                const auto from = mode == TriggerMode::Sync ? start + 12000 : triggers[(size_t) (start / 14400)];
                const auto to = from + (mode == TriggerMode::Sync ? 24000 : 14400) - 1200;

                if (to > 48000)
                    break;

                EXPECT_NEAR (lowestPoint (smoothed, from - 1200, to), lowestPoint (plain, from - 1200, to), oneMs)
                    << "duck from " << from;
            }
        }
    }
}

TEST (Smoothing, TheGainIsTheTriangularAverageOfTheCurvesGainCentredWhereTheGainsAheadAreKnown)
{
    // SYNC knows every gain ahead: centred on the instant. Without lookahead the trigger modes know none: the
    // average ends at the instant, so the duck comes half the smoothing time late. Kicks and notes retrigger the
    // curve in the middle of its duck.
    const std::vector<int> triggers { 4800, 20000, 27000, 40000 };

    struct Case
    {
        TriggerMode mode;
        bool late;
    };

    for (const auto c : { Case { TriggerMode::Sync, false }, Case { TriggerMode::Audio, true }, Case { TriggerMode::Note, true } })
    {
        for (const auto smooth : { 10.0f, 100.0f })
        {
            SCOPED_TRACE (std::string (modeName (c.mode)) + ", SMOOTH " + std::to_string (smooth));
            const auto half = SmoothingStage::halfWidthFor (smooth, kRate);
            const auto late = c.late ? half : 0;
            EXPECT_EQ (DuckingEngine::smoothingLateness (smooth, c.mode, false, kRate), late);

            // Classic 1: a steep drop into a flat bottom, then a slow rise.
            const auto plain = appliedGains ({ c.mode, false, 0.0f, 0, NoteLength { 3 }, triggers, {}, 48000 });
            const auto smoothed = appliedGains ({ c.mode, false, smooth, 0, NoteLength { 3 }, triggers, {}, 48000 });
            auto largest = 0.0;

            // From when the window has grown to its width.
            for (auto n = 4 * half; n + half < 48000; ++n)
            {
                auto sum = 0.0;

                for (int j = -half; j <= half; ++j)
                    sum += (double) (half + 1 - std::abs (j)) * (double) plain[(size_t) (n - late + j)];

                largest = std::max (largest, std::abs (sum / ((half + 1.0) * (half + 1.0)) - (double) smoothed[(size_t) n]));
            }

            EXPECT_LT (largest, 1.0e-6);
        }
    }
}

TEST (Smoothing, SwitchingItOnAndOffMidDuckDoesNotStepTheGain)
{
    // Between blocks the smoothing time goes from nothing to all of it and back, over a steep curve.
    for (const auto mode : { TriggerMode::Sync, TriggerMode::Audio, TriggerMode::Note })
    {
        auto table = std::make_unique<GainTable>();
        auto capture = std::make_unique<DisplayCapture>();
        DuckingEngine engine (*table, *capture);
        table->rebuild (factoryShape (12));
        EngineParameters parameters;
        parameters.mode = mode;
        parameters.kickFocus = false;
        engine.prepare (kRate, 64, parameters);
        HostPosition position;
        position.bpm = 120.0;
        std::vector<float> gains;
        std::vector<float> sidechainSignal (48000 + 400, 0.0f);
        TestKicks::add (sidechainSignal, 1000, -3.0f);

        for (int start = 0; start < 48000; start += 64)
        {
            parameters.smooth = (start / 1600) % 2 == 0 ? 100.0f : 0.0f;
            position.ppqPosition = (double) start * 2.0 / kRate;
            juce::AudioBuffer<float> main (1, 64);
            juce::AudioBuffer<float> sidechain (1, 64);
            juce::MidiBuffer midi;

            for (int i = 0; i < 64; ++i)
            {
                main.setSample (0, i, 1.0f);
                sidechain.setSample (0, i, sidechainSignal[(size_t) (start + i)]);
            }

            if (mode == TriggerMode::Note && start == 960)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 40);

            engine.process (main, sidechain, midi, parameters, position, false);

            for (int i = 0; i < 64; ++i)
                gains.push_back (main.getSample (0, i));
        }

        // Smooth triangle over 1/4 at 120 BPM moves by 1/12000 a sample, the lookahead's 6 ms ramps by 1.875/288 at
        // most; where the stage stops, what is left of its difference from the line's gain fades out over 2 ms.
        EXPECT_LT (largestStep (gains, 2000), 1.875f / 288.0f + 1.0f / 96.0f) << modeName (mode);
    }
}
