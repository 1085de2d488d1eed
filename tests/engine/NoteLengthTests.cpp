#include "curves/Curve.h"
#include "support/ProcessorHarness.h"
#include "support/TestCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
    using Feel = NoteLength::Feel;

    constexpr Feel kFeels[] { Feel::plain, Feel::triplet, Feel::dotted };

    std::uint64_t bitsOf (double x)
    {
        std::uint64_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits;
    }

    /** Quarter-note beats of a note value, written out: 1/32 is an eighth of a beat, 4/1 four bars of four. */
    double beatsOf (int value, Feel feel)
    {
        constexpr double plain[] { 1.0 / 8.0, 1.0 / 4.0, 1.0 / 2.0, 1.0, 2.0, 4.0, 8.0, 16.0 };
        return plain[value] * (feel == Feel::triplet ? 2.0 / 3.0 : feel == Feel::dotted ? 3.0 / 2.0 : 1.0);
    }

    // The level rises from nothing to full over the period, so that the output over a constant input tells the phase.
    Curve ramp()
    {
        return makeCurve ({ { 0.0f, 0.0f }, { 1.0f, 1.0f } }, false);
    }

    void chooseLength (ProcessorHarness& host, int value, Feel feel)
    {
        host.setParameter (ParameterIds::noteLength, (float) value);
        host.setParameter (ParameterIds::feel, (float) feel);
    }

    void setTempo (ProcessorHarness& host, double bpm)
    {
        host.playHead.bpm = bpm;
        host.playHead.transportBpm = bpm;
    }

    /** The engine's phase at the last of `count` samples played from `ppq` on, as the window's playhead reads it. */
    double phaseAfter (ProcessorHarness& host, double ppq, int count)
    {
        host.playHead.ppq = ppq;
        host.run (host.constantInput (count));
        return (double) host.processor.getDisplayCapture().playheadPhase.load();
    }
}

TEST (NoteLength, ProjectsFromBeforeTheNoteLengthsKeepTheirPeriodsToTheBit)
{
    // How 1.15.0 worked the period out from `rate` and `triplet`.
    constexpr double oldPeriodBeats[] { 0.5, 1.0, 2.0, 4.0 };

    for (int rate = 0; rate < 4; ++rate)
    {
        for (const auto triplet : { false, true })
        {
            const auto length = NoteLength::fromLegacy ((float) rate, triplet ? 1.0f : 0.0f);
            const auto old = oldPeriodBeats[rate] * (triplet ? 2.0 / 3.0 : 1.0);

            EXPECT_EQ (bitsOf (length.beats()), bitsOf (old)) << "rate " << rate << ", triplet " << triplet;
            EXPECT_EQ (length, (NoteLength { rate + 2, triplet ? Feel::triplet : Feel::plain }));
        }
    }
}

TEST (NoteLength, ChoicesGiveTheirNoteValuesAndAnythingElseTheNearestChoice)
{
    for (int value = 0; value < NoteLength::kNumValues; ++value)
        for (const auto feel : kFeels)
            EXPECT_DOUBLE_EQ (NoteLength::fromChoices ((float) value, (float) feel).beats(), beatsOf (value, feel))
                << value << " " << (int) feel;

    struct Case { float value; float feel; NoteLength expected; };
    const Case cases[] { { -1.0f, -3.0f, { 0, Feel::plain } },
                         { 7.9f, 2.5f, { 7, Feel::dotted } },
                         { 1.0e30f, 1.0e30f, { 7, Feel::dotted } },
                         { std::nanf (""), std::nanf (""), { 0, Feel::plain } } };

    for (const auto& c : cases)
        EXPECT_EQ (NoteLength::fromChoices (c.value, c.feel), c.expected) << c.value << " " << c.feel;

    EXPECT_EQ (NoteLength::fromLegacy (9.0f, 0.2f), (NoteLength { 5, Feel::plain }));
    EXPECT_EQ (NoteLength::fromLegacy (-2.0f, 0.8f), (NoteLength { 2, Feel::triplet }));
}

TEST (SyncNoteLengths, EveryLengthAndFeelStartsItsPeriodsOnTheHostGrid)
{
    // Counted from the song's start: the k-th period of any length starts at k times its beats, wherever the
    // transport comes from. Half a sample after such a line the period has just begun, half a sample before it
    // is about to, and half a period later it is half way.
    constexpr int kBlock = 64;
    constexpr double kBpm = 128.0;

    for (const auto sampleRate : { 44100.0, 96000.0 })
    {
        ProcessorHarness host (sampleRate, kBlock);
        setTempo (host, kBpm);
        const auto beatsPerSample = kBpm / (60.0 * sampleRate);

        for (int value = 0; value < NoteLength::kNumValues; ++value)
        {
            for (const auto feel : kFeels)
            {
                chooseLength (host, value, feel);
                const auto period = beatsOf (value, feel);
                const auto halfSample = 0.5 * beatsPerSample / period;

                for (const auto k : { 1, 3, 10, 37 })
                {
                    SCOPED_TRACE (testing::Message() << sampleRate << " Hz, value " << value << ", feel " << (int) feel
                                                     << ", period " << k);
                    const auto line = k * period;
                    const auto blockStartFor = [&] (double lastSample) { return lastSample - (kBlock - 1) * beatsPerSample; };

                    EXPECT_NEAR (phaseAfter (host, blockStartFor (line + 0.5 * beatsPerSample), kBlock), halfSample, 2.0e-6);
                    EXPECT_NEAR (phaseAfter (host, blockStartFor (line - 0.5 * beatsPerSample), kBlock), 1.0 - halfSample, 2.0e-6);
                    EXPECT_NEAR (phaseAfter (host, blockStartFor (line + 0.5 * period), kBlock), 0.5, 2.0e-6);
                }
            }
        }
    }
}

TEST (SyncNoteLengths, TwoAndFourBarPeriodsStartOnTheirBarsOfTheSong)
{
    // Bars of four beats from the song's start: 2/1 starts on bars 1, 3, 5 (beats 0, 8, 16), 4/1 on bars 1, 5, 9
    // (beats 0, 16, 32), 2/1 dotted on every third bar.
    struct Case { int value; Feel feel; double ppq; double phase; };
    const Case cases[] { { 6, Feel::plain, 0.0, 0.0 },   { 6, Feel::plain, 4.0, 0.5 },   { 6, Feel::plain, 8.0, 0.0 },
                         { 6, Feel::plain, 12.0, 0.5 },  { 6, Feel::plain, 30.0, 0.75 }, { 6, Feel::plain, 64.0, 0.0 },
                         { 7, Feel::plain, 4.0, 0.25 },  { 7, Feel::plain, 8.0, 0.5 },   { 7, Feel::plain, 16.0, 0.0 },
                         { 7, Feel::plain, 24.0, 0.5 },  { 7, Feel::plain, 60.0, 0.75 }, { 7, Feel::plain, 96.0, 0.0 },
                         { 6, Feel::dotted, 12.0, 0.0 }, { 6, Feel::dotted, 18.0, 0.5 }, { 6, Feel::dotted, 36.0, 0.0 },
                         { 5, Feel::plain, 4.0, 0.0 },   { 5, Feel::plain, 6.0, 0.5 } };

    ProcessorHarness host (48000.0, 512);

    for (const auto& c : cases)
    {
        chooseLength (host, c.value, c.feel);
        EXPECT_NEAR (phaseAfter (host, c.ppq, 1), c.phase, 1.0e-6) << "value " << c.value << " at beat " << c.ppq;
    }
}

TEST (SyncNoteLengths, AfterALoopJumpTheTwoAndFourBarDucksFollowTheSongPosition)
{
    // A loop from bar 8 back to bar 3 (beat 32 to beat 8): 2/1 starts a period at the jump, 4/1 is half way through
    // the one that began on bar 1. The audio shows it, not only the phase.
    constexpr double kSampleRate = 48000.0;
    constexpr double kBpm = 140.0;
    constexpr float kLevel = 0.5f;
    const auto beatsPerSample = kBpm / (60.0 * kSampleRate);
    const auto samplesPerBeat = 1.0 / beatsPerSample;

    struct Case { int value; double periodBeats; double phaseAfterJump; };

    for (const auto& c : { Case { 6, 8.0, 0.0 }, Case { 7, 16.0, 0.5 } })
    {
        SCOPED_TRACE (c.value == 6 ? "2/1" : "4/1");
        ProcessorHarness host (kSampleRate, 480);
        const auto curve = ramp();
        host.processor.getPresetBank().setCurve (curve, PresetBank::kNoPreset);
        chooseLength (host, c.value, Feel::plain);
        setTempo (host, kBpm);

        // Two beats up to the loop's end, then six beats from its start.
        host.playHead.ppq = 30.0;
        const auto before = host.run (host.constantInput ((int) std::lround (2.0 * samplesPerBeat), kLevel));
        host.playHead.ppq = 8.0;
        const auto after = host.run (host.constantInput ((int) std::lround (6.0 * samplesPerBeat), kLevel));

        // Clear of the 5 ms fade into the new curve and of the gain's 0.7 ms glide after the jump.
        const auto settled = (int) (0.01 * kSampleRate);
        const auto expectPhases = [&] (const std::vector<std::vector<float>>& out, double startPpq, double startPhase)
        {
            for (auto i = settled; i < (int) out[0].size(); i += 997)
            {
                auto phase = startPhase + (double) i * beatsPerSample / c.periodBeats;
                phase -= std::floor (phase);
                ASSERT_NEAR (out[1][(size_t) i] / kLevel, evaluateCurve (curve, (float) phase), 1.0e-3)
                    << "at beat " << startPpq + i * beatsPerSample;
            }
        };

        expectPhases (before, 30.0, std::fmod (30.0, c.periodBeats) / c.periodBeats);
        expectPhases (after, 8.0, c.phaseAfterJump);
    }
}
