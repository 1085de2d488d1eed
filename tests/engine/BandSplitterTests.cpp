/*
 * Checks the band splitter on its own first and then inside the whole processor. The direct tests
 * feed it samples in the order prepare, setTargets, updateEdges, split, and judge the two parts it
 * returns, band and rest, by their summed spectrum or bit for bit against a reference splitter
 * that is driven with the same calls. The edge tests read back the targets and the gliding edges
 * without splitting any audio. The later tests run sines through a processor harness and compare
 * output with input, by level where the filters shift the phase and by exact value where the
 * signal should pass unsplit.
 */
#include "support/TestCurves.h"
#include "engine/BandSplitter.h"
#include "engine/ReferenceSplitter.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
    // The range is half open and must not be empty, since from == to would divide zero by zero and
    // give NaN. Squares are summed in double, so even samples near 3e38 (squared about 9e76) do
    // not overflow the sum.
    float rms (const std::vector<float>& x, size_t from, size_t to)
    {
        double sum = 0.0;
        for (auto i = from; i < to; ++i)
            sum += (double) x[i] * x[i];
        return (float) std::sqrt (sum / (double) (to - from));
    }

    // Both channels get the same samples. The phase is computed from the index instead of being
    // accumulated, so it starts at zero and does not drift over long signals.
    std::vector<std::vector<float>> sine (double frequency, double sampleRate, int length, float level = 0.5f)
    {
        std::vector<float> x ((size_t) length);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = level * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) i / sampleRate);
        return { x, x };
    }

    // Takes an amplitude ratio: 0.5 gives about -6.02 dB, 0.1 gives -20 dB, and 0 gives minus
    // infinity.
    float toDb (float gain) { return 20.0f * std::log10 (gain); }
}

// Sends a single impulse through the splitter, adds the two parts, and takes the magnitude
// spectrum of the result. Phase is not checked, so the sum may be shifted against the input as
// long as its level is flat. 65536 samples at 44100 Hz give bins about 0.67 Hz apart, fine enough
// to see a narrow dip at the low edges.
TEST (BandSplitter, BandPlusRestIsLevelFlatAcrossTheAudibleRange)
{
    constexpr double rate = 44100.0;
    constexpr int order = 16;
    constexpr int size = 1 << order;

    for (const auto& edges : { std::pair { 80.0f, 350.0f }, std::pair { 1000.0f, 1200.0f }, std::pair { 20.0f, 18000.0f } })
    {
        BandSplitter splitter;
        splitter.prepare (rate, 512, 1.0f);
        splitter.setTargets (edges.first, edges.second);

        // The transform works in place and needs twice the FFT size as room; the response fills
        // the first half.
        std::vector<float> response ((size_t) size * 2, 0.0f);

        for (int i = 0; i < size; ++i)
        {
            // Edges are updated before the first sample and then once per interval, the same
            // rhythm in which the other tests call it between chunks.
            if (i % BandSplitter::kEdgeUpdateInterval == 0)
                splitter.updateEdges (1);

            const auto x = i == 0 ? 1.0f : 0.0f;
            // split takes one pointer per channel, so a single mono sample is passed as the
            // address of a pointer to it.
            const float* in = &x;
            float band = 0.0f, rest = 0.0f;
            float* bandOut = &band;
            float* restOut = &rest;
            splitter.split (&in, &bandOut, &restOut, 1, 1);
            response[(size_t) i] = band + rest;
        }

        juce::dsp::FFT fft (order);
        fft.performFrequencyOnlyForwardTransform (response.data());

        // The first bin is rounded up and the last one down, so both stay inside 20 Hz to 20 kHz:
        // here bins 30 to 29721.
        for (auto bin = (int) std::ceil (20.0 * size / rate); bin <= (int) (20000.0 * size / rate); ++bin)
            ASSERT_NEAR (toDb (response[(size_t) bin]), 0.0f, 0.05f)
                << "edges " << edges.first << "-" << edges.second << " at " << bin * rate / size << " Hz";
    }
}

TEST (BandSplitter, GivesTheSameBitsAsTheFrameworksFiltersOneSampleAtATime)
{
    // Random chunk lengths, edges that move while they glide, a channel that comes and goes, and input from
    // silence and denormals to loud.
    for (const auto rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        // A fixed seed that depends on the rate makes a failure repeatable while each rate still
        // gets its own sequence.
        std::mt19937 random (1234u + (unsigned) rate);
        std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
        // The range goes beyond what the splitter accepts, such as 5 Hz or, at 44.1 kHz, more than
        // 19845 Hz. The two draws are not sorted either, so clamping and swapping are compared
        // along with the filters.
        std::uniform_real_distribution<float> edge (5.0f, 30000.0f);

        BandSplitter splitter;
        ReferenceSplitter reference;
        splitter.prepare (rate, 512, 1.0f);
        reference.prepare (rate, 512, 1.0f);
        int numChannels = 2;

        for (int chunk = 0; chunk < 3000; ++chunk)
        {
            if (chunk % 16 == 0)
            {
                // New targets come every 16 chunks, on average 264 samples, which is too short for
                // a glide to settle. Both splitters must get the same pair.
                const auto low = edge (random), high = edge (random);
                splitter.setTargets (low, high);
                reference.setTargets (low, high);
            }

            // Switches between 2 and 1 about once in 50 chunks. While the count is 1, neither
            // splitter is given samples for channel 1, and its later return must still match.
            if (random() % 50 == 0)
                numChannels = 3 - numChannels;

            splitter.updateEdges (numChannels);
            reference.updateEdges (numChannels);

            // Lengths run from 1 to the update interval, which must not exceed the 32 samples that
            // the buffers below hold.
            const auto length = 1 + (int) (random() % BandSplitter::kEdgeUpdateInterval);
            // 1.0e-39 lies under the smallest normal float (about 1.18e-38), so it yields
            // denormals. The zero scale yields negative as well as positive zeros, because a
            // negative number times zero is -0.
            const auto scale = std::array { 0.0f, 1.0e-39f, 1.0f, 1000.0f }[random() % 4];
            std::array<std::array<float, 32>, 2> input {}, band {}, rest {};

            for (auto& channel : input)
                for (auto& x : channel)
                    x = unit (random) * scale;

            const std::array<const float*, 2> in { input[0].data(), input[1].data() };
            const std::array<float*, 2> bandOut { band[0].data(), band[1].data() };
            const std::array<float*, 2> restOut { rest[0].data(), rest[1].data() };
            splitter.split (in.data(), bandOut.data(), restOut.data(), numChannels, length);

            for (int i = 0; i < length; ++i)
            {
                for (int c = 0; c < numChannels; ++c)
                {
                    // Each call advances the reference's filter state, so it has to happen exactly
                    // once per channel and sample, in time order.
                    const auto expected = reference.split (c, input[(size_t) c][(size_t) i]);
                    const auto k = (size_t) i;
                    // The bytes are compared instead of the values, because == would treat -0 and
                    // +0 as equal and would reject two identical NaNs.
                    ASSERT_EQ (std::memcmp (&band[(size_t) c][k], &expected.band, sizeof (float)), 0)
                        << rate << " Hz, chunk " << chunk << ", sample " << i << ", channel " << c;
                    ASSERT_EQ (std::memcmp (&rest[(size_t) c][k], &expected.rest, sizeof (float)), 0)
                        << rate << " Hz, chunk " << chunk << ", sample " << i << ", channel " << c;
                }
            }
        }
    }
}

TEST (BandSplitter, KeepsTheBitsAndReportsOverflowInCallsOfEveryLength)
{
    // The filters run several samples apart within a call and are retuned between calls, so calls of one to four
    // samples, full calls and their mixes must all give the reference's bits. Some calls of each case are loud
    // enough to overflow one channel's filters: the splitter must report exactly the channels whose parts were not all
    // finite, and after their reset both splitters go on alike.
    struct Case
    {
        const char* name;
        // Lengths and channel counts are both picked by call number modulo their list's size. In
        // the mixed case 6 lengths meet 5 counts, so the pairing repeats only after 30 calls.
        std::vector<int> lengths;
        std::vector<int> channelCounts;
        // Index of the channel that gets the huge input. The other one stays at normal level, so
        // an overflow that spread to it would show up in the reported mask.
        int loudChannel;
    };

    const Case cases[] { { "one sample per call, stereo", { 1 }, { 2 }, 1 },
                         { "one sample per call, mono", { 1 }, { 1 }, 0 },
                         { "one to four samples, stereo", { 1, 2, 3, 4 }, { 2 }, 0 },
                         { "one to four samples, mono", { 1, 2, 3, 4 }, { 1 }, 0 },
                         { "full calls, stereo", { 32 }, { 2 }, 1 },
                         { "full calls, mono", { 32 }, { 1 }, 0 },
                         { "mixed lengths, a channel that comes and goes", { 32, 1, 3, 32, 2, 4 }, { 2, 2, 1, 2, 1 }, 1 } };

    constexpr int kCalls = 600;
    // Loud calls for at least forty samples, so that even one-sample calls overflow.
    constexpr int kLoudFrom = 200;
    // Exclusive: calls 200 to 239 are loud, which is 40 samples with one-sample calls and 1280
    // with full ones.
    constexpr int kLoudTo = 240;

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        std::mt19937 random (99u);
        std::uniform_real_distribution<float> unit (-1.0f, 1.0f);

        BandSplitter splitter;
        ReferenceSplitter reference;
        splitter.prepare (48000.0, 512, 1.0f);
        reference.prepare (48000.0, 512, 1.0f);
        auto overflows = 0;

        for (int call = 0; call < kCalls; ++call)
        {
            // The edges keep gliding, so nearly every call has a tuning of its own.
            if (call % 100 == 0)
            {
                // Alternates between a wide band (120 to 4000 Hz) and a narrow one inside it (900
                // to 1500 Hz), so both edges move at each change.
                const auto low = call % 200 == 0 ? 120.0f : 900.0f;
                const auto high = call % 200 == 0 ? 4000.0f : 1500.0f;
                splitter.setTargets (low, high);
                reference.setTargets (low, high);
            }

            const auto length = testCase.lengths[(size_t) call % testCase.lengths.size()];
            const auto numChannels = testCase.channelCounts[(size_t) call % testCase.channelCounts.size()];
            splitter.updateEdges (numChannels);
            reference.updateEdges (numChannels);

            std::array<std::array<float, 32>, 2> input {}, band {}, rest {};

            // 3.0e38 is still below the largest float, about 3.4e38, so the input itself is finite
            // and any infinity or NaN arises inside the filters. All 32 samples are drawn whatever
            // the call's length, which keeps the random sequence the same for each case.
            for (size_t c = 0; c < input.size(); ++c)
                for (auto& x : input[c])
                    x = unit (random) * (call >= kLoudFrom && call < kLoudTo && (int) c == testCase.loudChannel ? 3.0e38f : 1.0f);

            const std::array<const float*, 2> in { input[0].data(), input[1].data() };
            const std::array<float*, 2> bandOut { band[0].data(), band[1].data() };
            const std::array<float*, 2> restOut { rest[0].data(), rest[1].data() };
            // The return value is a bit mask with bit c set for channel c: an overflow in channel
            // 1 alone gives 2.
            const auto overflowed = splitter.split (in.data(), bandOut.data(), restOut.data(), numChannels, length);
            auto expectedOverflow = 0;

            for (int i = 0; i < length; ++i)
            {
                for (int c = 0; c < numChannels; ++c)
                {
                    const auto k = (size_t) i;
                    const auto expected = reference.split (c, input[(size_t) c][k]);
                    ASSERT_EQ (std::memcmp (&band[(size_t) c][k], &expected.band, sizeof (float)), 0)
                        << "call " << call << ", sample " << i << ", channel " << c;
                    ASSERT_EQ (std::memcmp (&rest[(size_t) c][k], &expected.rest, sizeof (float)), 0)
                        << "call " << call << ", sample " << i << ", channel " << c;

                    // One non-finite sample in either part is enough to mark the channel for the
                    // whole call.
                    if (! std::isfinite (expected.band) || ! std::isfinite (expected.rest))
                        expectedOverflow |= 1 << c;
                }
            }

            ASSERT_EQ (overflowed, expectedOverflow) << "call " << call;
            overflows += overflowed != 0 ? 1 : 0;

            // The resets come after the comparison and go to both splitters, so the next call
            // starts from equal state. Without them, infinities or NaNs left in the filters would
            // carry on into later calls.
            for (int c = 0; c < numChannels; ++c)
            {
                if ((overflowed & (1 << c)) != 0)
                {
                    splitter.resetChannel (c);
                    reference.resetChannel (c);
                }
            }
        }

        // Guards the test itself: if the loud calls stopped overflowing, the mask checks above
        // would pass by comparing zeros.
        EXPECT_GT (overflows, 0);
    }
}

TEST (BandSplitter, EdgesAreOrderedAndClampedBelowNyquist)
{
    struct Case { float low; float high; float lowTarget; float highTarget; };
    // The expected values follow from three limits. The high edge stops at 0.45 times the rate
    // (0.45 * 44100 = 19845), the low edge at 0.95 times the high one (0.95 * 18500 = 17575), and
    // nothing goes below 10 Hz. In the last row the high edge is clamped first and the low edge is
    // then derived from the clamped value.
    const Case cases[] { { 80.0f, 350.0f, 80.0f, 350.0f },
                         { 350.0f, 80.0f, 80.0f, 350.0f },
                         { 100.0f, 20000.0f, 100.0f, 19845.0f },
                         { 18000.0f, 18500.0f, 17575.0f, 18500.0f },
                         { 5.0f, 40.0f, 10.0f, 40.0f },
                         { 20000.0f, 20000.0f, 0.95f * 19845.0f, 19845.0f } };

    for (const auto& c : cases)
    {
        BandSplitter splitter;
        splitter.prepare (44100.0, 512, 0.0f);
        splitter.setTargets (c.low, c.high);
        EXPECT_FLOAT_EQ (splitter.getLowTarget(), c.lowTarget) << c.low << " / " << c.high;
        EXPECT_FLOAT_EQ (splitter.getHighTarget(), c.highTarget) << c.low << " / " << c.high;
        // The first block after prepare jumps straight to the targets.
        EXPECT_FLOAT_EQ (splitter.getLowEdge(), c.lowTarget);
        EXPECT_FLOAT_EQ (splitter.getHighEdge(), c.highTarget);
    }
}

TEST (BandSplitter, AnEdgeGlidesInThirtyTwoSampleSteps)
{
    BandSplitter splitter;
    splitter.prepare (48000.0, 512, 1.0f);
    splitter.setTargets (80.0f, 2000.0f);
    // The edges land on 80 and 2000 Hz before the low target moves, so the move to 800 Hz is a
    // glide and not the jump that follows prepare.
    splitter.updateEdges (2);
    splitter.setTargets (800.0f, 2000.0f);

    auto previous = splitter.getLowEdge();
    // A tenth of a second counted in edge updates: 4800 samples / 32 = 150 steps.
    const auto steps = (int) std::lround (0.1 * 48000.0 / BandSplitter::kEdgeUpdateInterval);

    for (int step = 0; step < steps; ++step)
    {
        splitter.updateEdges (2);
        ASSERT_GT (splitter.getLowEdge(), previous);
        previous = splitter.getLowEdge();
    }

    // After 150 steps the edge must be within 16 Hz of its target yet still below it, so the glide
    // closes in without overshooting or snapping.
    EXPECT_NEAR (splitter.getLowEdge(), 800.0f, 0.02f * 800.0f);
    EXPECT_LT (splitter.getLowEdge(), 800.0f);
}

// A flat curve at 0.1 asks for -20 dB wherever the cycle stands, so the tone's frequency alone
// decides the result. With the band at 80 to 350 Hz, 170 Hz sits near its middle, while 40 and 700
// Hz lie an octave outside.
TEST (BandSplitter, OnlyTheBandIsDucked)
{
    struct Case { double frequency; bool inBand; };

    for (const auto& c : { Case { 40.0, false }, Case { 170.0, true }, Case { 700.0, false }, Case { 4000.0, false } })
    {
        ProcessorHarness host (44100.0, 512);
        host.setParameter (ParameterIds::band, 1.0f);
        host.processor.getPresetBank().setCurve (makeFlatCurve (0.1f), PresetBank::kCurrentPreset);
        host.processor.prepareToPlay (44100.0, 512);

        const auto input = sine (c.frequency, 44100.0, 44100);
        const auto out = host.run (input);
        // Measures the second half only, after half a second of settling. Those 22050 samples hold
        // whole periods of each tone (20 at 40 Hz), so a phase shift does not change the rms.
        const auto ratio = rms (out[0], 22050, 44100) / rms (input[0], 22050, 44100);

        if (c.inBand)
            EXPECT_LT (toDb (ratio), -12.0f) << c.frequency;
        else
            EXPECT_NEAR (toDb (ratio), 0.0f, 1.0f) << c.frequency;
    }
}

TEST (BandSplitter, SwappedEdgesGiveTheSameBand)
{
    ProcessorHarness a, b;
    for (auto* host : { &a, &b })
        host->setParameter (ParameterIds::band, 1.0f);

    a.setParameter (ParameterIds::low, 80.0f);
    a.setParameter (ParameterIds::high, 350.0f);
    b.setParameter (ParameterIds::low, 350.0f);
    b.setParameter (ParameterIds::high, 80.0f);
    // 200 Hz lies inside the band, so edges that were not put in order would change the output.
    // The comparison is exact, sample by sample.
    const auto input = sine (200.0, 44100.0, 20000);

    EXPECT_EQ (a.run (input), b.run (input));
}

TEST (BandSplitter, SwitchingBandOnlyWithoutDepthKeepsTheLevel)
{
    ProcessorHarness host (44100.0, 256);
    host.setParameter (ParameterIds::amount, 0.0f);
    host.processor.prepareToPlay (44100.0, 256);
    const auto input = sine (5000.0, 44100.0, 44100);

    // 8820 samples are exactly 1000 periods of 5 kHz, so the second run, which starts the sine
    // from its beginning, continues the wave without a click.
    host.run ({ std::vector<float> (input[0].begin(), input[0].begin() + 8820), std::vector<float> (input[1].begin(), input[1].begin() + 8820) });
    host.setParameter (ParameterIds::band, 1.0f);
    const auto out = host.run (input);

    // Each 10 ms window holds 50 whole periods, which makes its rms independent of the phase shift
    // the filters add. The first window begins right at the switch, so a dip or bump there cannot
    // hide in a longer average.
    for (size_t window = 0; window + 441 <= out[0].size(); window += 441)
        ASSERT_NEAR (toDb (rms (out[0], window, window + 441) / rms (input[0], window, window + 441)), 0.0f, 0.1f) << window;
}

TEST (BandSplitter, BandOffOutputsExactlyDryTimesGain)
{
    ProcessorHarness host;
    host.processor.getPresetBank().setCurve (makeFlatCurve (0.5f), PresetBank::kCurrentPreset);
    host.processor.prepareToPlay (44100.0, 512);
    const auto input = sine (300.0, 44100.0, 10000);
    const auto out = host.run (input);

    // Exact equality works because halving a normal float is exact. The first 2000 samples, about
    // 45 ms, are left out.
    for (size_t i = 2000; i < out[0].size(); ++i)
        ASSERT_EQ (out[0][i], input[0][i] * 0.5f) << i;
}

TEST (BandSplitter, InputNearTheFloatLimitKeepsTheOutputFiniteAndTheFiltersRecover)
{
    // Half a second of a 3 kHz sine at 3e38 overflows the filters' state; then a normal sine follows.
    constexpr int kLoud = 22050;
    // The first half is overwritten with the loud sine below. It spans 1500 whole periods, so the
    // normal half continues in phase.
    auto input = sine (3000.0, 44100.0, 44100);
    const auto loud = sine (3000.0, 44100.0, kLoud, 3.0e38f);

    for (size_t c = 0; c < input.size(); ++c)
        std::copy (loud[c].begin(), loud[c].end(), input[c].begin());

    // In the trigger modes the overflowing chunk's instants travel through the lookahead line (or leave it at once
    // without lookahead) and must pass unsplit all the same.
    struct Setting { const char* name; float audio; float note; float lookahead; };
    // audio and note are the raw values for the mode and noteTrigger parameters; both at zero
    // means SYNC.
    const Setting settings[] { { "SYNC", 0.0f, 0.0f, 1.0f }, { "AUDIO", 1.0f, 0.0f, 1.0f }, { "AUDIO, no lookahead", 1.0f, 0.0f, 0.0f },
                               { "NOTE", 0.0f, 1.0f, 1.0f }, { "NOTE, no lookahead", 0.0f, 1.0f, 0.0f } };

    for (const auto& setting : settings)
    {
        for (const auto bandOnly : { false, true })
        {
            SCOPED_TRACE (std::string (setting.name) + (bandOnly ? ", band only" : ""));
            ProcessorHarness host;
            host.processor.getPresetBank().setCurve (makeFlatCurve (0.5f), PresetBank::kCurrentPreset);
            host.setParameter (ParameterIds::band, bandOnly ? 1.0f : 0.0f);
            host.setParameter (ParameterIds::mode, setting.audio);
            host.setParameter (ParameterIds::noteTrigger, setting.note);
            host.setParameter (ParameterIds::lookahead, setting.lookahead);
            host.processor.prepareToPlay (44100.0, 512);
            const auto out = host.run (input);

            for (const auto& channel : out)
                for (size_t i = 0; i < channel.size(); ++i)
                    ASSERT_TRUE (std::isfinite (channel[i])) << "sample " << i;

            if (bandOnly)
            {
                // 3 kHz lies above the band (80..350 Hz), so it passes at unity once the filters' ringing from the
                // loud part has died away (it starts near 3e38, so that takes a few hundred milliseconds).
                const auto from = (size_t) kLoud + 17640;
                // The window is the last 4410 samples, or 300 periods. By then the ringing must
                // have fallen by more than 775 dB to be below the normal sine.
                EXPECT_NEAR (toDb (rms (out[0], from, out[0].size()) / rms (input[0], from, out[0].size())), 0.0f, 0.1f);
            }
            else if (host.processor.getLatencySamples() == 0 && juce::exactlyEqual (setting.audio + setting.note, 0.0f))
            {
                // The loud samples are included: 3e38 * 0.5 = 1.5e38 fits in a float, so halving
                // must be exact there too.
                for (size_t i = 2000; i < out[0].size(); ++i)
                    ASSERT_EQ (out[0][i], input[0][i] * 0.5f) << i;
            }
            else
            {
                // Nothing triggers, so the trigger modes pass the input, late by their latency, bit for bit.
                const auto latency = (size_t) host.processor.getLatencySamples();

                // Starting at the latency keeps i - latency from wrapping below zero.
                for (size_t i = latency; i < out[0].size(); ++i)
                    ASSERT_EQ (out[0][i], input[0][i - latency]) << i;
            }
        }
    }
}
