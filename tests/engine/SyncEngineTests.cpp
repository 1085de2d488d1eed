/*
 * Plays constant-level audio through a complete processor in a harness, so that output divided by
 * input is the gain the engine applied. Two helpers form the reference: phaseAt turns a sample
 * index into a position within the curve, and expectedGain evaluates the curve there. The fallback
 * and transport tests hold one harness run against another instead, since both must land on the
 * same beat grid. Where a stopped or unducked signal has to pass unchanged, the comparison is
 * exact; elsewhere a tolerance covers smoothing or rounding.
 */
#include "curves/FactoryShapes.h"
#include "plugin/StateChunks.h"
#include "support/TestCurves.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    constexpr int kTriangle = 12;
    // Re-targeted every sample, the 0.7 ms gain smoother follows the curve like a one-pole filter of about 31
    // samples: it lags a moving curve by about 0.013 on the triangle and starts from unity after prepare.
    constexpr float kSmootherTolerance = 0.02f;

    // Depth scales the distance from unity, not the gain itself: a curve level of 0.2 at depth
    // 0.35 gives 1 - 0.8 * 0.35 = 0.72, and depth 0 gives 1 whatever the curve does.
    float expectedGain (int presetIndex, double phase, float depth = 1.0f)
    {
        return 1.0f - (1.0f - evaluateCurve (factoryShape (presetIndex), (float) phase)) * depth;
    }

    // At 120 BPM and 44100 Hz a beat lasts 22050 samples, so sample 11025 after a start at beat
    // 2.25 lies at beat 2.75, which is phase 0.75 of a one-beat period.
    double phaseAt (int sample, double startPpq, double bpm, double sampleRate, double periodBeats)
    {
        const auto beats = startPpq + (double) sample * bpm / (60.0 * sampleRate);
        const auto phase = std::fmod (beats / periodBeats, 1.0);
        // std::fmod keeps the sign of its first argument, so a position before beat zero leaves a
        // negative remainder: -0.25 becomes 0.75 here.
        return phase < 0.0 ? phase + 1.0 : phase;
    }
}

TEST (SyncEngine, CurveIsLockedToTheBeatGridNotToThePlayStart)
{
    ProcessorHarness host;
    host.processor.getPresetBank().selectPreset (kTriangle);
    // A quarter of a beat past the grid line: an engine that began its curve at the play start
    // would be at phase 0 on the first sample instead of 0.25.
    host.playHead.ppq = 2.25;

    const auto out = host.run (host.constantInput (44100, 0.5f));

    // The first 400 samples are left out while the smoother comes down from unity. The stride does
    // not divide the beat, so the probes fall on different phases in each beat.
    for (int sample = 400; sample < 44100; sample += 997)
        EXPECT_NEAR (out[0][(size_t) sample] / 0.5f, expectedGain (kTriangle, phaseAt (sample, 2.25, 120.0, 44100.0, 1.0)),
                     kSmootherTolerance) << "sample " << sample;
}

TEST (SyncEngine, NoteLengthsAndTripletsSetThePeriod)
{
    struct Case { float rate; bool triplet; double periodBeats; };
    // Each step of rate doubles the period from half a beat, and triplet takes two thirds of it:
    // rate 3 is 4 beats, or 4 * 2 / 3 = 8/3 beats as a triplet.
    const Case cases[] { { 0, false, 0.5 }, { 1, false, 1.0 }, { 2, false, 2.0 }, { 3, false, 4.0 },
                         { 0, true, 1.0 / 3.0 }, { 1, true, 2.0 / 3.0 }, { 3, true, 8.0 / 3.0 } };

    for (const auto& c : cases)
    {
        for (const auto sampleRate : { 44100.0, 96000.0 })
        {
            // `rate` and `triplet` set the period in projects saved before the note lengths, as they did then.
            ProcessorHarness host (sampleRate, 256);
            StateChunks::restore (host.processor, StateChunks::chunkAsVersion115Wrote ("1", "0"));
            ASSERT_FALSE (host.processor.followsNoteLengths());
            host.processor.getPresetBank().selectPreset (kTriangle);
            host.setParameter (ParameterIds::rate, c.rate);
            host.setParameter (ParameterIds::triplet, c.triplet ? 1.0f : 0.0f);
            host.processor.prepareToPlay (sampleRate, 256);

            const auto length = (int) (sampleRate * 2.5);
            const auto out = host.run (host.constantInput (length, 0.25f));

            for (int sample = 400; sample < length; sample += 1231)
                ASSERT_NEAR (out[1][(size_t) sample] / 0.25f,
                             expectedGain (kTriangle, phaseAt (sample, 0.0, 120.0, sampleRate, c.periodBeats)),
                             kSmootherTolerance)
                    << "rate " << c.rate << " triplet " << c.triplet << " at " << sampleRate << " Hz, sample " << sample;
        }
    }
}

TEST (SyncEngine, AmountScalesTheDepth)
{
    for (const auto amount : { 0.0f, 35.0f, 100.0f })
    {
        ProcessorHarness host;
        host.processor.getPresetBank().selectPreset (kTriangle);
        host.setParameter (ParameterIds::amount, amount);
        host.processor.prepareToPlay (44100.0, 512);

        const auto out = host.run (host.constantInput (22050, 1.0f));

        for (int sample = 400; sample < 22050; sample += 1013)
        {
            const auto expected = expectedGain (kTriangle, phaseAt (sample, 0.0, 120.0, 44100.0, 1.0), amount / 100.0f);

            // At zero depth the audio has to pass bit for bit; a tolerance would hide a small
            // residue of the curve.
            if (juce::exactlyEqual (amount, 0.0f))
                EXPECT_EQ (out[0][(size_t) sample], 1.0f);
            else
                EXPECT_NEAR (out[0][(size_t) sample], expected, kSmootherTolerance) << "amount " << amount;
        }
    }
}

TEST (SyncEngine, StoppedTransportGivesUnityWithinTheGainRamp)
{
    ProcessorHarness host (48000.0, 480);
    host.playHead.ppq = 0.02; // deep in the dip of "Classic 1"
    host.run (host.constantInput (480));

    host.playHead.playing = false;
    const auto out = host.run (host.constantInput (4800, 0.5f));
    // 0.7 ms at 48000 Hz is 33.6 samples, rounded up to 34 so that the last partial step counts as
    // ramp.
    const auto rampSamples = (int) std::ceil (0.0007 * 48000.0);

    EXPECT_LT (out[0][0], 0.5f);

    // Exact equality needs a ramp that arrives at unity in finite time; a purely exponential
    // approach would still be short of it here.
    for (size_t i = (size_t) rampSamples; i < out[0].size(); ++i)
        ASSERT_EQ (out[0][i], 0.5f) << "sample " << i;
}

TEST (SyncEngine, HostTempoAndPositionFallBackToTheEnginesOwnGrid)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<double>::infinity();

    ProcessorHarness reference;
    // An undisturbed host at 120 BPM from beat 0. The engine's own grid has to coincide with it,
    // which is why each faulty report below can be held against this one run.
    const auto expected = reference.run (reference.constantInput (30000));

    struct Case { const char* what; std::optional<double> bpm; std::optional<double> ppq; bool hasPosition; };
    const Case cases[] { { "no position at all", 120.0, 0.0, false },
                         { "no tempo", std::nullopt, 0.0, true },
                         { "zero tempo", 0.0, 0.0, true },
                         { "negative tempo", -90.0, 0.0, true },
                         { "NaN tempo", nan, 0.0, true },
                         { "infinite tempo", inf, 0.0, true },
                         { "no beat position", 120.0, std::nullopt, true },
                         { "NaN beat position", 120.0, nan, true },
                         { "infinite beat position", 120.0, inf, true } };

    for (const auto& c : cases)
    {
        ProcessorHarness host;
        host.playHead.bpm = c.bpm;
        host.playHead.ppq = c.ppq;
        host.playHead.hasPosition = c.hasPosition;

        EXPECT_EQ (host.run (host.constantInput (30000)), expected) << c.what;
    }
}

TEST (SyncEngine, AHostThatReportsTheTransportOnlyWhenItChangesIsFollowedBetweenReports)
{
    // LV2 hosts send the transport when it changes; the blocks between bring no position at all.
    struct Case { const char* what; bool playing; };

    for (const auto& c : { Case { "playing", true }, Case { "stopped", false } })
    {
        ProcessorHarness everyBlock (48000.0, 480);
        // A tempo away from 120 BPM tells a carried-on transport from the fallback grid, which
        // would run a third faster.
        everyBlock.playHead.bpm = everyBlock.playHead.transportBpm = 90.0;
        everyBlock.playHead.playing = c.playing;
        const auto expected = everyBlock.run (everyBlock.constantInput (96000, 0.5f));

        ProcessorHarness onChange (48000.0, 480);
        onChange.playHead.bpm = onChange.playHead.transportBpm = 90.0;
        onChange.playHead.playing = c.playing;
        // Exactly one block, so the host reports its transport a single time before the positions
        // stop.
        auto heard = onChange.run (onChange.constantInput (480, 0.5f));
        onChange.playHead.hasPosition = false;
        const auto rest = onChange.run (onChange.constantInput (96000 - 480, 0.5f));

        for (size_t ch = 0; ch < heard.size(); ++ch)
        {
            heard[ch].insert (heard[ch].end(), rest[ch].begin(), rest[ch].end());
            ASSERT_EQ (heard[ch].size(), expected[ch].size());

            // The tempo is carried on in a different order of operations than the host's, so the last bits may differ.
            for (size_t i = 0; i < heard[ch].size(); ++i)
                ASSERT_NEAR (heard[ch][i], expected[ch][i], 1.0e-5f) << c.what << ", sample " << i;
        }
    }
}

TEST (SyncEngine, AHostThatSendsOnlyItsSamplePositionIsFollowedOnTheGridItImplies)
{
    // Some LV2 hosts send the transport's sample position and tempo but no beat position.
    struct Case { const char* what; juce::int64 startSample; double bpm; };

    // At 120 BPM and 48000 Hz a beat is 24000 samples, so 30011 lies about 1.25 beats in; 9600000
    // samples are 200 s, or 323.33 beats at 97 BPM. Taking either start for beat zero would shift
    // the curve.
    for (const auto& c : { Case { "from the start", 0, 120.0 },
                           Case { "located mid-beat", 30011, 120.0 },
                           Case { "located late at another tempo", 9600000, 97.0 } })
    {
        ProcessorHarness withBeat (48000.0, 512);
        withBeat.playHead.bpm = withBeat.playHead.transportBpm = c.bpm;
        withBeat.playHead.ppq = (double) c.startSample * c.bpm / (60.0 * 48000.0);
        const auto expected = withBeat.run (withBeat.constantInput (96000, 0.5f));

        ProcessorHarness samplesOnly (48000.0, 512);
        samplesOnly.playHead.bpm = samplesOnly.playHead.transportBpm = c.bpm;
        samplesOnly.playHead.ppq.reset();
        samplesOnly.playHead.samples = c.startSample;
        const auto heard = samplesOnly.run (samplesOnly.constantInput (96000, 0.5f));

        ASSERT_EQ (heard.size(), expected.size());

        // The beat is worked out per block from the sample count rather than summed, so the last bits may differ.
        for (size_t ch = 0; ch < heard.size(); ++ch)
            for (size_t i = 0; i < heard[ch].size(); ++i)
                ASSERT_NEAR (heard[ch][i], expected[ch][i], 1.0e-5f) << c.what << ", sample " << i;
    }
}

TEST (SyncEngine, NonFiniteInputNeverReachesTheOutput)
{
    for (const auto channels : { 1, 2 })
    {
        ProcessorHarness host (44100.0, 64, channels);
        host.setParameter (ParameterIds::band, 1.0f);
        auto input = host.constantInput (4096, 0.3f);

        for (auto& channel : input)
        {
            channel[100] = std::numeric_limits<float>::quiet_NaN();
            channel[101] = std::numeric_limits<float>::infinity();
            channel[102] = -std::numeric_limits<float>::infinity();
        }

        const auto out = host.run (input);

        // The whole output is checked, not just the three samples hit: a NaN caught in state that
        // is carried along would spoil what follows, later blocks included.
        for (const auto& channel : out)
            for (const auto sample : channel)
                ASSERT_TRUE (std::isfinite (sample));
    }
}

TEST (SyncEngine, MonoProcessesItsOneChannelLikeStereo)
{
    ProcessorHarness mono (44100.0, 512, 1);
    ProcessorHarness stereo (44100.0, 512, 2);

    const auto monoOut = mono.run (mono.constantInput (20000, 0.4f));
    const auto stereoOut = stereo.run (stereo.constantInput (20000, 0.4f));

    EXPECT_EQ (monoOut[0], stereoOut[0]);
    EXPECT_EQ (stereoOut[0], stereoOut[1]);
}

TEST (SyncEngine, CurveEditsFadeInOverFiveMilliseconds)
{
    ProcessorHarness host (48000.0, 480);
    host.run (host.constantInput (4800));

    host.processor.getPresetBank().setCurve (makeFlatCurve (0.25f), PresetBank::kCurrentPreset);
    host.run (host.constantInput (4800, 1.0f));

    host.processor.getPresetBank().setCurve (makeFlatCurve (0.75f), PresetBank::kCurrentPreset);
    const auto out = host.run (host.constantInput (960, 1.0f));

    const auto fadeLength = 240;
    // The first sample still has the old level. Halfway, a symmetric fade would have reached 0.5,
    // and the gain smoother lags below that. 400 samples after the end both have settled.
    EXPECT_NEAR (out[0][0], 0.25f, 1e-4f);
    EXPECT_LT (out[0][(size_t) fadeLength / 2], 0.5f);
    EXPECT_NEAR (out[0][(size_t) fadeLength + 400], 0.75f, 1e-4f);

    // A rise no steeper than the quintic fade's steepest slope (1.875 / length per sample): no click.
    for (size_t i = 1; i < out[0].size(); ++i)
    {
        ASSERT_GE (out[0][i], out[0][i - 1]) << i;
        // The levels are 0.5 apart, so the bound is 0.5 * 1.875 / 240, about 0.0039 per sample;
        // the small addend leaves room for float rounding.
        ASSERT_LE (out[0][i] - out[0][i - 1], 0.5f * 1.875f / (float) fadeLength + 1e-5f) << i;
    }
}
