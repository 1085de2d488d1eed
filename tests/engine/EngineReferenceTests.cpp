/*
 * Runs DuckingEngine and ReferenceEngine side by side on the same random programs and requires the
 * same output and the same display capture, bit for bit, after each block. One generator, started
 * from the program's seed, supplies the sample rate, channels, curves, parameters, transport,
 * audio and notes, so a failure can be repeated from its seed. Each engine has its own table and
 * capture in a Rig, and both carry their state from block to block, so a block's result depends on
 * the blocks before it. The test runs the seeds from 1 upwards and stops at the first program that
 * fails.
 */
#include "ReferenceEngine.h"
#include "curves/FactoryShapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace
{
    // Comparing bits is stricter than == in one way and looser in another: +0 and -0 differ, while
    // a NaN equals a NaN with the same bits. The programs feed in NaN, so a plain == would fail
    // even where both engines agree.
    std::uint32_t bitsOf (float x)
    {
        std::uint32_t bits = 0;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits;
    }

    // Gives the index of the first unequal element, or -1 when there is none. The length comes
    // from `a` alone, so `b` must be at least as long.
    template <typename Atomics>
    int firstDifference (const Atomics& a, const Atomics& b)
    {
        for (size_t i = 0; i < a.size(); ++i)
            if (bitsOf ((float) a[i].load()) != bitsOf ((float) b[i].load()))
                return (int) i;

        return -1;
    }

    /** Everything the editor can read from a capture, compared bit for bit; empty when equal. */
    std::string compareCaptures (const DisplayCapture& product, const DisplayCapture& reference)
    {
        // Gives an empty string for equal bits, which lets the loop below return the first
        // non-empty one. std::to_string prints six decimals, so values that differ only in their
        // last bits can look the same in the message.
        const auto scalar = [] (const char* name, float a, float b)
        {
            return bitsOf (a) == bitsOf (b) ? std::string() : std::string (name) + " " + std::to_string (a) + " vs " + std::to_string (b);
        };

        for (const auto& difference : { scalar ("playhead", product.playheadPhase, reference.playheadPhase),
                                        scalar ("cycle length", product.cycleLengthMs, reference.cycleLengthMs),
                                        scalar ("cycle sidechain max", product.cycleSidechainMax, reference.cycleSidechainMax) })
            if (! difference.empty())
                return difference;

        if (product.publishedCycle.load() != reference.publishedCycle.load())
            return "published cycle";

        if (product.inputHistoryWritePos.load() != reference.inputHistoryWritePos.load())
            return "history position";

        if (product.triggerSourceMode.load() != reference.triggerSourceMode.load()
            || product.triggerSourceMissing.load() != reference.triggerSourceMissing.load())
            return "trigger source";

        // All the arrays are compared before the loop runs; their order here decides which one a
        // failure names when several differ.
        const std::pair<const char*, int> arrays[] { { "input peaks", firstDifference (product.inputPeaks, reference.inputPeaks) },
                                                     { "output peaks", firstDifference (product.outputPeaks, reference.outputPeaks) },
                                                     { "sidechain peaks", firstDifference (product.sidechainPeaks, reference.sidechainPeaks) },
                                                     { "bin cycles", firstDifference (product.binCycle, reference.binCycle) },
                                                     { "input history", firstDifference (product.inputHistory, reference.inputHistory) },
                                                     { "marker bins", firstDifference (product.markerBin, reference.markerBin) },
                                                     { "marker kinds", firstDifference (product.markerKind, reference.markerKind) },
                                                     { "marker shortfalls", firstDifference (product.markerShortfallDb, reference.markerShortfallDb) },
                                                     { "marker cycles", firstDifference (product.markerCycle, reference.markerCycle) } };

        for (const auto& [name, index] : arrays)
            if (index >= 0)
                return std::string (name) + " at " + std::to_string (index);

        return {};
    }

    /** A random curve of two to eight points, or a factory shape. */
    Curve randomCurve (juce::Random& random)
    {
        if (random.nextBool())
            return factoryShape (random.nextInt (16));

        auto curve = makeDefaultCurve();
        // nextInt (7) gives 0 to 6, hence 2 to 8 points. At least two are needed, as the spacing
        // below divides by count - 1.
        curve.count = 2 + random.nextInt (7);

        // The points are evenly spaced with both ends included: five points lie at 0, 0.25, 0.5,
        // 0.75 and 1. Only the other two values are random, the last of them between -3 and 3.
        for (int i = 0; i < curve.count; ++i)
            curve.points[(size_t) i] = { (float) i / (float) (curve.count - 1), random.nextFloat(), random.nextFloat() * 6.0f - 3.0f };

        curve.linked = random.nextBool();
        // The random curve is used only if sanitizeCurve accepts it; otherwise factory shape 0
        // takes its place.
        auto sanitised = makeDefaultCurve();
        return sanitizeCurve (curve, sanitised) ? sanitised : factoryShape (0);
    }

    // Five of the 400 draws, one sample in 80 on average, give a special value; the rest are
    // spread evenly over -1 to 1.
    float randomSample (juce::Random& random)
    {
        switch (random.nextInt (400))
        {
            case 0:  return std::numeric_limits<float>::quiet_NaN();
            case 1:  return std::numeric_limits<float>::infinity();
            case 2:  return -std::numeric_limits<float>::infinity();
            case 3:  return std::numeric_limits<float>::denorm_min();
            // Finite, but its square, 1e40, is beyond the largest float of about 3.4e38, so
            // squaring it in float gives infinity.
            case 4:  return 1.0e20f;
            default: return random.nextFloat() * 2.0f - 1.0f;
        }
    }

    /** One engine with its own table and capture. */
    template <typename Engine>
    struct Rig
    {
        // The table and the capture must stay declared before the engine: members are initialised
        // in this order, and the engine's initialiser uses both.
        GainTable table;
        DisplayCapture capture;
        Engine engine { table, capture };
    };

    /** A program: a run of blocks of random lengths, each with random parameter changes, curve edits, transport
        jumps and stops, kicks and notes at random samples, and now and then non-finite or denormal input. */
    void runProgram (juce::int64 seed)
    {
        // Every random choice of the program comes from this generator, so adding, removing or
        // moving a draw changes what the existing seeds test.
        juce::Random random (seed);
        const double rates[] { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };
        const auto sampleRate = rates[random.nextInt (5)];
        const auto mainChannels = 1 + random.nextInt (2);
        // 0 to 2 channels, so some programs run with an empty sidechain buffer.
        const auto sidechainChannels = random.nextInt (3);
        constexpr int kMaxBlock = 4096;

        auto product = std::make_unique<Rig<DuckingEngine>>();
        auto reference = std::make_unique<Rig<ReferenceEngine>>();
        EngineParameters parameters;
        HostPosition position;
        position.bpm = 120.0;
        position.ppqPosition = 0.0;

        // Both tables are rebuilt from the same curve between two blocks, so neither engine can
        // meet an edit earlier than the other.
        const auto edit = [&] (const Curve& curve)
        {
            product->table.rebuild (curve);
            reference->table.rebuild (curve);
        };

        edit (randomCurve (random));
        product->engine.prepare (sampleRate, kMaxBlock, parameters);
        reference->engine.prepare (sampleRate, kMaxBlock, parameters);

        for (int block = 0; block < 48; ++block)
        {
            SCOPED_TRACE ("seed " + std::to_string (seed) + ", block " + std::to_string (block));

            // About one block in three draws new parameters; the others keep the last ones, so
            // settings last for several blocks.
            if (random.nextInt (3) == 0)
            {
                parameters.mode = (TriggerMode) random.nextInt (3);
                parameters.lookahead = random.nextInt (4) != 0;
                parameters.amount = random.nextFloat() * 100.0f;
                parameters.length = { random.nextInt (NoteLength::kNumValues),
                                      (NoteLength::Feel) random.nextInt (NoteLength::kNumFeels) };
                parameters.band = random.nextBool() ? 1.0f : 0.0f;
                // The two edges are drawn independently, low from 20 to 2020 and high from 40 to
                // 20000, so low can lie above high. The engines must agree there too.
                parameters.low = 20.0f + random.nextFloat() * 2000.0f;
                parameters.high = 40.0f + random.nextFloat() * 19960.0f;
                parameters.audioEnd = 0.05f + random.nextFloat() * 0.95f;
                parameters.threshold = -60.0f + random.nextFloat() * 60.0f;
                parameters.kickFocus = random.nextBool();
                parameters.focus = 40.0f + random.nextFloat() * 360.0f;
                parameters.kickStartFromLowEnd = random.nextBool();
                parameters.kickStartFromFirstSound = random.nextBool();
                // Off in a third of the changes, so that programs turn SMOOTH on and off as well as move it.
                parameters.smooth = random.nextInt (3) == 0 ? 0.0f : random.nextFloat() * 100.0f;
            }

            if (random.nextInt (4) == 0)
                edit (randomCurve (random));

            // Half the draws leave the transport alone. After case 3 the tempo returns only
            // through case 2 and the position only through case 1, so blocks with just one of them
            // occur as well.
            switch (random.nextInt (8))
            {
                case 0:  position.isPlaying = ! position.isPlaying; break;
                case 1:  position.ppqPosition = random.nextDouble() * 64.0 - 8.0; break;
                case 2:  position.bpm = 40.0 + random.nextDouble() * 200.0; break;
                case 3:  position.bpm.reset(); position.ppqPosition.reset(); break;
                default: break;
            }

            // One block in five has only 1 to 8 samples; the others have 1 to 4096, never more
            // than prepare was told.
            const auto length = random.nextInt (5) == 0 ? 1 + random.nextInt (8) : 1 + random.nextInt (kMaxBlock);
            juce::AudioBuffer<float> input (mainChannels, length);
            juce::AudioBuffer<float> sidechain (sidechainChannels, length);
            juce::MidiBuffer midi;

            for (int c = 0; c < mainChannels; ++c)
                for (int i = 0; i < length; ++i)
                    input.setSample (c, i, randomSample (random) * 0.5f);

            // Bursts of 600 loud samples repeat every 9000, over a floor below 0.001. The block
            // number shifts them: block 9 adds 8973, so its burst covers samples 27 to 626, as far
            // as the block reaches. Non-finite values occur only inside the bursts.
            for (int c = 0; c < sidechainChannels; ++c)
                for (int i = 0; i < length; ++i)
                    sidechain.setSample (c, i, (i + block * 997) % 9000 < 600 ? randomSample (random) : 0.001f * random.nextFloat());

            // Up to three notes, at samples inside the block. The velocity can be 0, which MIDI
            // treats as a note-off.
            for (int n = random.nextInt (4); n > 0; --n)
                midi.addEvent (juce::MidiMessage::noteOn (1 + random.nextInt (16), 36, (juce::uint8) random.nextInt (128)),
                               random.nextInt (length));

            // The engines write their output over their input, so each needs its own copy.
            auto productOut = input;
            auto referenceOut = input;
            const auto bypassing = random.nextInt (12) == 0;
            product->engine.process (productOut, sidechain, midi, parameters, position, bypassing);
            reference->engine.process (referenceOut, sidechain, midi, parameters, position, bypassing);

            for (int c = 0; c < mainChannels; ++c)
                for (int i = 0; i < length; ++i)
                    ASSERT_EQ (bitsOf (productOut.getSample (c, i)), bitsOf (referenceOut.getSample (c, i)))
                        << "channel " << c << ", sample " << i << " of " << length;

            // Comparing after each block names the block in which the captures part, even when the
            // audio still agrees.
            ASSERT_EQ (compareCaptures (product->capture, reference->capture), "");

            // Moves the position on by the block's length in quarter notes: 2400 samples at 48000
            // Hz and 120 bpm make 0.1. While stopped, or with either value missing, it stays as it
            // is.
            if (position.isPlaying && position.ppqPosition.has_value() && position.bpm.has_value())
                *position.ppqPosition += (double) length * *position.bpm / (60.0 * sampleRate);
        }
    }
}

TEST (EngineReference, TheEngineMatchesThePlainPerSampleEngineBitForBit)
{
    // Fixed seeds; the benchmark command runs many more programs through MARLUNE_REFERENCE_PROGRAMS.
    const auto* requested = std::getenv ("MARLUNE_REFERENCE_PROGRAMS");
    // Without the variable 24 programs run. Text that is not a number reads as 0 and is raised to
    // 1, so at least one program runs.
    const auto programs = requested != nullptr ? std::max (1, std::atoi (requested)) : 24;

    for (juce::int64 seed = 1; seed <= programs; ++seed)
    {
        runProgram (seed);

        // A failed ASSERT leaves only runProgram, so without this check the remaining seeds would
        // still run.
        if (HasFatalFailure())
            return;
    }
}
