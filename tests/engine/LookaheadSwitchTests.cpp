#include "EngineExpectations.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float kInput = 0.5f;
    // Largest slope of the quintic smooth step, per unit of its argument.
    constexpr float kQuinticSlope = 1.875f;

    using EngineExpectations::quintic;
    using EngineExpectations::tableLevel;

    /** Largest change of the curve level between two samples of a curve running at `increment` up to `end`. */
    float largestCurveStep (const ProcessorHarness& host, double increment, double end)
    {
        auto largest = 0.0f;

        for (double p = 0.0; p < end; p += increment)
            largest = std::max (largest, std::abs (tableLevel (host, p + increment) - tableLevel (host, p)));

        return largest;
    }

    /** Largest change between neighbouring output samples from `from` on. */
    float largestStep (const std::vector<float>& out, size_t from)
    {
        auto largest = 0.0f;

        for (auto i = from + 1; i < out.size(); ++i)
            largest = std::max (largest, std::abs (out[i] - out[i - 1]));

        return largest;
    }

    int entryLengthFor (double sampleRate)
    {
        return std::max (1, (int) std::lround (sampleRate * 0.002));
    }

    /** A sidechain that is silent, then a kick climbing sample by sample from 0.002 to 1 over 100 samples. */
    std::vector<float> kickAt (int start, int length)
    {
        std::vector<float> sidechain ((size_t) length, 0.0f);

        for (int i = start; i < length; ++i)
            sidechain[(size_t) i] = i - start < 100 ? 0.002f + 0.998f * (float) (i - start) / 100.0f
                                                    : std::exp (-(float) (i - start - 100) / 4000.0f);

        return sidechain;
    }

    /** The first sample at which the level reaches a threshold of -10 dB. */
    int firstAtThreshold (const std::vector<float>& sidechain)
    {
        const auto threshold = std::pow (10.0f, -10.0f * 0.05f);
        const auto found = std::find_if (sidechain.begin(), sidechain.end(), [=] (float x) { return x >= threshold; });
        return (int) std::distance (sidechain.begin(), found);
    }

    struct Rate
    {
        double sampleRate;
        int audioDelay;
        int noteDelay;
    };

    const Rate kRates[] { { 44100.0, 706, 265 }, { 48000.0, 768, 288 } };
}

TEST (Lookahead, OffInAudioStartsTheCurveAtTheDetectionSampleWithoutDelay)
{
    for (const auto& rate : kRates)
    {
        ProcessorHarness host (rate.sampleRate, 256, 2, 2);
        host.setParameter (ParameterIds::mode, 1.0f);
        host.setParameter (ParameterIds::lookahead, 0.0f);
        // The full-range detector fires on the very sample the thump reaches the threshold.
        host.setParameter (ParameterIds::kickFocus, 0.0f);
        host.setParameter (ParameterIds::threshold, -10.0f);
        host.processor.updateLatencyForMode();
        EXPECT_EQ (host.processor.getLatencySamples(), 0);

        const auto length = 30000;
        const auto sidechain = kickAt (4000, length);
        const auto fired = firstAtThreshold (sidechain);
        const auto out = host.run (host.constantInput (length, kInput), { sidechain, sidechain });
        const auto inc = 120.0 / (60.0 * rate.sampleRate);
        const auto entry = entryLengthFor (rate.sampleRate);

        // No delay and no ducking up to the detection sample.
        for (int i = 0; i < fired; ++i)
            ASSERT_EQ (out[0][(size_t) i], kInput) << rate.sampleRate << " Hz, sample " << i;

        // From there the gain glides from unity into the curve within 2 ms, then follows the curve itself.
        for (const auto j : { 0, 1, entry / 2, entry - 1, entry, entry + 1, 300, 1000, 5000, 12000 })
        {
            const auto level = tableLevel (host, j * inc);
            EXPECT_NEAR (out[0][(size_t) (fired + j)] / kInput, 1.0f + (level - 1.0f) * quintic ((double) j / entry), 1e-5f)
                << rate.sampleRate << " Hz, " << j << " samples after the detection";
        }

        EXPECT_LE (largestStep (out[0], 0), kInput * (kQuinticSlope / (float) entry + largestCurveStep (host, inc, 0.97)) + 1e-6f);
    }
}

TEST (Lookahead, OffInNoteStartsAtTheNoteOnAndRecoversAsWithLookahead)
{
    for (const auto& rate : kRates)
    {
        const auto length = 40000;
        // A retrigger 1 ms after the first note, a curve left to end at audioEnd, and one more note after it.
        const std::vector<int> notes { 2000, 2000 + (int) std::lround (rate.sampleRate * 0.001), 25000 };

        const auto runWith = [&] (float lookahead)
        {
            ProcessorHarness host (rate.sampleRate, 512, 2, 0);
            host.setParameter (ParameterIds::noteTrigger, 1.0f);
            host.setParameter (ParameterIds::audioEnd, 0.5f);
            host.setParameter (ParameterIds::lookahead, lookahead);
            host.processor.updateLatencyForMode();
            EXPECT_EQ (host.processor.getLatencySamples(), lookahead > 0.5f ? rate.noteDelay : 0);
            return host.run (host.constantInput (length, kInput), {}, notes)[0];
        };

        const auto delayed = runWith (1.0f);
        const auto direct = runWith (0.0f);
        const auto d = rate.noteDelay;
        const auto entry = entryLengthFor (rate.sampleRate);

        // Outside the ramps into each curve (before the note with lookahead, after it without), the output is
        // the delayed one moved forward by the delay, to the bit: the curve from each note-on, its recovery
        // ramp before audioEnd and the unity gain afterwards.
        const auto inARamp = [&] (int i)
        {
            return std::any_of (notes.begin(), notes.end(), [&] (int note) { return i >= note - d && i < note + entry; });
        };

        auto compared = 0;

        for (int i = 0; i + d < length; ++i)
        {
            if (inARamp (i))
                continue;

            ASSERT_EQ (direct[(size_t) i], delayed[(size_t) (i + d)]) << rate.sampleRate << " Hz, sample " << i;
            ++compared;
        }

        EXPECT_GT (compared, length - 4 * (d + entry));

        ProcessorHarness reference (rate.sampleRate);
        const auto inc = 120.0 / (60.0 * rate.sampleRate);
        EXPECT_LT (direct[(size_t) notes[1] + (size_t) entry] / kInput, 0.99f) << "the second note ducks";
        EXPECT_LE (largestStep (direct, 0),
                   kInput * (kQuinticSlope / (float) entry + largestCurveStep (reference, inc, 0.5)) + 1e-6f);
    }
}

TEST (Lookahead, LatencyAndTailFollowTheSwitchInAudioAndNoteOnly)
{
    struct Case { const char* name; float mode; float noteTrigger; float lookahead; int latency; double tail; };
    const Case cases[] {
        { "SYNC", 0.0f, 0.0f, 1.0f, 0, 0.0 },
        { "SYNC, lookahead off", 0.0f, 0.0f, 0.0f, 0, 0.0 },
        { "AUDIO", 1.0f, 0.0f, 1.0f, 768, 0.016 },
        { "AUDIO, lookahead off", 1.0f, 0.0f, 0.0f, 0, 0.0 },
        { "NOTE", 0.0f, 1.0f, 1.0f, 288, 0.006 },
        { "NOTE, lookahead off", 1.0f, 1.0f, 0.0f, 0, 0.0 },
    };

    ProcessorHarness host (48000.0);

    // Every case follows every other, so each change of the switch and of the mode is seen from each state.
    for (const auto& from : cases)
    {
        for (const auto& to : cases)
        {
            for (const auto* c : { &from, &to })
            {
                host.setParameter (ParameterIds::mode, c->mode);
                host.setParameter (ParameterIds::noteTrigger, c->noteTrigger);
                host.setParameter (ParameterIds::lookahead, c->lookahead);
                host.processor.updateLatencyForMode();
                ASSERT_EQ (host.processor.getLatencySamples(), c->latency) << from.name << " then " << to.name;
                ASSERT_DOUBLE_EQ (host.processor.getTailLengthSeconds(), c->tail) << c->name;
            }
        }
    }
}

TEST (Lookahead, SyncIgnoresTheSwitch)
{
    const auto length = 20000;
    std::vector<std::vector<float>> input (2, std::vector<float> ((size_t) length));

    for (size_t i = 0; i < (size_t) length; ++i)
        input[0][i] = input[1][i] = std::sin ((float) i * 0.05f);

    ProcessorHarness steady (44100.0, 500, 2, 0);
    ProcessorHarness toggled (44100.0, 500, 2, 0);
    const auto expected = steady.run (input);

    std::vector<float> out;

    for (int start = 0; start < length; start += 2000)
    {
        toggled.setParameter (ParameterIds::lookahead, (start / 2000) % 2 == 0 ? 0.0f : 1.0f);
        const std::vector<std::vector<float>> part { { input[0].begin() + start, input[0].begin() + start + 2000 },
                                                     { input[1].begin() + start, input[1].begin() + start + 2000 } };
        const auto result = toggled.run (part);
        out.insert (out.end(), result[0].begin(), result[0].end());
    }

    ASSERT_EQ (out.size(), expected[0].size());

    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ (out[i], expected[0][i]) << i;
}

TEST (Lookahead, SwitchingWhileACurveRunsDoesNotClick)
{
    struct Case { const char* name; float noteTrigger; };
    const Case cases[] { { "AUDIO", 0.0f }, { "NOTE", 1.0f } };

    for (const auto& c : cases)
    {
        const auto sampleRate = 48000.0;
        ProcessorHarness host (sampleRate, 256, 1, 1);
        host.setParameter (ParameterIds::mode, 1.0f);
        host.setParameter (ParameterIds::noteTrigger, c.noteTrigger);
        // The curve never silences the output, so a silent sample can only be the line's own.
        host.setParameter (ParameterIds::amount, 80.0f);

        // A kick and a note at 2000, ducking with lookahead when it goes off at 4096; another at 8000, ducking
        // without lookahead when it comes back on at 10240.
        const auto length = 20480;
        auto sidechain = kickAt (2000, length);
        const auto second = kickAt (8000, length);
        for (size_t i = 6000; i < (size_t) length; ++i)
            sidechain[i] = second[i];

        const std::vector<int> notes { 2000, 8000 };
        std::vector<float> out;

        for (const auto& [end, lookahead] : { std::pair { 4096, 1.0f }, std::pair { 10240, 0.0f }, std::pair { length, 1.0f } })
        {
            host.setParameter (ParameterIds::lookahead, lookahead);
            const auto start = (int) out.size();
            const std::vector<float> part (sidechain.begin() + start, sidechain.begin() + end);
            std::vector<int> partNotes;
            for (const auto note : notes)
                if (note >= start && note < end)
                    partNotes.push_back (note - start);

            const auto result = host.run (host.constantInput (end - start, kInput), { part }, partNotes);
            out.insert (out.end(), result[0].begin(), result[0].end());
        }

        // The curves run across both switches.
        EXPECT_LT (out[4095] / kInput, 0.9f) << c.name;
        EXPECT_LT (out[10239] / kInput, 0.9f) << c.name;

        // After the line's first fill, no step is larger than a 2 ms quintic ramp over the whole depth allows
        // (plus the curve's own steps): no jump of the gain and no silence when the lookahead comes back.
        const auto inc = 120.0 / (60.0 * sampleRate);
        const auto bound = kInput * (kQuinticSlope / (float) entryLengthFor (sampleRate) + largestCurveStep (host, inc, 0.97)) + 1e-6f;
        EXPECT_LE (largestStep (out, 1000), bound) << c.name;
        EXPECT_GT (*std::min_element (out.begin() + 1000, out.end()), 0.0f) << c.name;
    }
}

TEST (Lookahead, OffWithATempoNearZeroTheCurveHoldsItsStartLevel)
{
    // The recovery looks ahead to the curve's end, which a tempo near zero puts out of any reach.
    for (const auto bpm : { 1.0e-300, 1.0e-12 })
    {
        ProcessorHarness host (48000.0, 256, 1, 0);
        host.setParameter (ParameterIds::noteTrigger, 1.0f);
        host.setParameter (ParameterIds::lookahead, 0.0f);
        host.playHead.bpm = bpm;

        const auto out = host.run (host.constantInput (4096, kInput), {}, { 100 })[0];
        const auto entry = entryLengthFor (48000.0);

        EXPECT_EQ (out[99], kInput);
        EXPECT_NEAR (out[(size_t) (100 + entry)] / kInput, tableLevel (host, 0.0), 1e-6f) << bpm;
        EXPECT_NEAR (out.back() / kInput, tableLevel (host, 0.0), 1e-6f) << bpm;
    }
}
