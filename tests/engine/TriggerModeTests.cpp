/*
 * Checks at which output sample a triggered curve starts, runs and ends, in AUDIO mode and with
 * note triggers. The input is mostly a constant level, so output divided by kInput is the gain,
 * and tableLevel supplies the level expected at a given phase. An event at input sample n shows up
 * at n plus the delay of its trigger mode, and the gain has already ramped down to the curve's
 * first level by then. Those delays are spelled out in samples here, so a change of latency shows
 * up as a failure.
 */
#include "curves/FactoryShapes.h"
#include "EngineExpectations.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    constexpr float kInput = 0.5f;

    using EngineExpectations::quintic;
    using EngineExpectations::tableLevel;

    /** A sidechain that is silent, then a kick: it passes 0.001 at `start` and climbs to 1 over 100 samples. */
    std::vector<std::vector<float>> kickAt (int start, int length)
    {
        std::vector<float> sidechain ((size_t) length, 0.0f);

        // The first kick sample is 0.002, already over the 0.001 that counts as audible, so the
        // onset falls exactly on `start`. After the peak the level decays with a time constant of
        // 4000 samples.
        for (int i = start; i < length; ++i)
            sidechain[(size_t) i] = i - start < 100 ? 0.002f + 0.998f * (float) (i - start) / 100.0f
                                                    : std::exp (-(float) (i - start - 100) / 4000.0f);

        return { sidechain, sidechain };
    }

    struct Rate
    {
        double sampleRate;
        int audioDelay;
        int noteDelay;
        int lookback;
    };

    // The audio delay is the note delay plus the lookback: 265 + 441 = 706 and 288 + 480 = 768. In
    // time these are about 6 ms, 10 ms and 16 ms at both rates.
    const Rate kRates[] { { 44100.0, 706, 265, 441 }, { 48000.0, 768, 288, 480 } };
}

TEST (TriggerModes, AudioCurveStartsWhereTheKickLeftSilenceAndTheOutputIsDelayedByTheLatency)
{
    for (const auto& rate : kRates)
    {
        ProcessorHarness host (rate.sampleRate, 256, 2, 2);
        host.setParameter (ParameterIds::mode, 1.0f);
        const auto kick = 4000;
        const auto length = 30000;
        const auto out = host.run (host.constantInput (length, kInput), kickAt (kick, length));
        const auto d = rate.audioDelay;
        const auto inc = 120.0 / (60.0 * rate.sampleRate);
        const auto ramp = rate.noteDelay;

        // The line starts with its own length of silence.
        EXPECT_EQ (out[0][(size_t) d - 1], 0.0f);
        // Unity before the lead-in ramp, then the ramp towards the curve's start level.
        EXPECT_EQ (out[0][(size_t) (kick + d - ramp - 1)], kInput) << rate.sampleRate;
        // At 44100 Hz the ramp has 265 samples and ramp / 2 is 132, so this sample lies 133
        // samples into it. The integer division is why the fraction is 133 / 265 and not one half.
        EXPECT_NEAR (out[0][(size_t) (kick + d - ramp / 2)] / kInput,
                     1.0f + (tableLevel (host, 0.0) - 1.0f) * quintic ((double) (ramp - ramp / 2) / ramp), 1e-4f);

        // The curve runs from the kick's first audible sample, not from where the detector fired.
        for (const auto j : { 0, 1, 50, 300, 1000, 5000, 12000 })
            EXPECT_NEAR (out[0][(size_t) (kick + d + j)] / kInput, tableLevel (host, j * inc), 1e-5f)
                << rate.sampleRate << " Hz, " << j << " samples into the curve";
    }
}

TEST (TriggerModes, AlignmentLooksBackNoFurtherThanTheLookback)
{
    for (const auto& rate : kRates)
    {
        ProcessorHarness host (rate.sampleRate, 128, 1, 1);
        host.setParameter (ParameterIds::mode, 1.0f);
        // The quiet-onset alignment of the full-range detector.
        host.setParameter (ParameterIds::kickFocus, 0.0f);
        host.setParameter (ParameterIds::threshold, -3.0f);
        const auto length = 20000;
        const auto start = 3000;
        // A slow swell: 0.001 is passed long before the level reaches -3 dB.
        std::vector<float> sidechain ((size_t) length, 0.0f);
        for (int i = start; i < length; ++i)
            sidechain[(size_t) i] = std::min (1.0f, 0.0011f * std::pow (1.002f, (float) (i - start)));

        // Solves 0.0011 * 1.002^n = 0.7079458, which is -3 dB, for n: about 3237 samples after the
        // start, far more than the lookback at either rate.
        const auto fired = start + (int) std::ceil (std::log (0.7079458f / 0.0011f) / std::log (1.002f));
        const auto out = host.run (host.constantInput (length, kInput), { sidechain });

        // Without an onset in reach the curve starts where the detector fired.
        ASSERT_GT (fired - start, rate.lookback);
        EXPECT_NEAR (out[0][(size_t) (fired + rate.audioDelay)] / kInput, tableLevel (host, 0.0), 0.02f) << rate.sampleRate;
        // An alignment that went back to its limit would start the curve here. At 44100 Hz this is
        // 265 samples after the firing point, while the lead-in ramp begins 441 after it, so the
        // gain is still near unity.
        EXPECT_GT (out[0][(size_t) (fired + rate.audioDelay - rate.lookback)] / kInput, 0.99f);
    }
}

TEST (TriggerModes, RecoveryRampEndsTheCurveAtAudioEnd)
{
    ProcessorHarness host (44100.0, 512, 2, 2);
    host.setParameter (ParameterIds::mode, 1.0f);
    host.setParameter (ParameterIds::audioEnd, 0.5f);
    const auto kick = 2000;
    const auto length = 40000;
    const auto out = host.run (host.constantInput (length, kInput), kickAt (kick, length));
    const auto endFrame = kick + 11025; // half of a 22050-sample period
    const auto d = 706;
    const auto ramp = 265;

    EXPECT_NEAR (out[0][(size_t) (endFrame + d - ramp - 1)] / kInput, tableLevel (host, (11025.0 - ramp - 1) / 22050.0), 1e-4f);
    EXPECT_EQ (out[0][(size_t) (endFrame + d)], kInput);
    EXPECT_EQ (out[0][(size_t) (endFrame + d + 5000)], kInput);

    const auto mid = endFrame + d - ramp / 2;
    const auto before = tableLevel (host, (double) (endFrame - ramp / 2 - kick) / 22050.0);
    // The way out blends from the curve, which keeps running underneath, towards unity; the
    // starting point is therefore the curve's level at this very sample and not the level where
    // the ramp began.
    EXPECT_NEAR (out[0][(size_t) mid] / kInput, before + (1.0f - before) * quintic ((double) (ramp - ramp / 2) / ramp), 1e-4f);
}

TEST (TriggerModes, NoteOnsOnAnyChannelTriggerVelocityZeroDoesNot)
{
    for (const auto& rate : kRates)
    {
        ProcessorHarness host (rate.sampleRate, 512, 2, 0);
        host.setParameter (ParameterIds::noteTrigger, 1.0f);
        host.processor.prepareToPlay (rate.sampleRate, 512);
        const auto d = rate.noteDelay;

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        std::vector<float> out;

        const auto noteAt = 3000;
        const auto silentNoteAt = 20000;
        const auto secondNoteAt = noteAt + (int) std::lround (rate.sampleRate * 0.001);

        for (int start = 0; start < 30000; start += 512)
        {
            buffer.clear();
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, kInput);

            midi.clear();
            // Puts an event into the one block that contains its position, with the offset counted
            // from that block's start.
            const auto add = [&] (const juce::MidiMessage& m, int at)
            {
                if (at >= start && at < start + 512)
                    midi.addEvent (m, at - start);
            };

            add (juce::MidiMessage::noteOn (16, 40, (juce::uint8) 1), noteAt);
            add (juce::MidiMessage::noteOn (3, 41, (juce::uint8) 127), secondNoteAt);
            add (juce::MidiMessage::noteOn (1, 42, (juce::uint8) 0), silentNoteAt);
            add (juce::MidiMessage::noteOff (1, 43), silentNoteAt + 100);
            add (juce::MidiMessage::controllerEvent (1, 7, 100), silentNoteAt + 200);

            host.processor.processBlock (buffer, midi);
            EXPECT_TRUE (midi.isEmpty());
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
        }

        const auto start = tableLevel (host, 0.0);
        // With notes the lead-in ramp is as long as the delay, so it begins on the output sample
        // at which the note arrives; the sample before that is untouched.
        EXPECT_EQ (out[(size_t) (noteAt + d - d - 1)], kInput);
        EXPECT_NEAR (out[(size_t) (noteAt + d)] / kInput, start, 1e-5f) << rate.sampleRate;
        // The second note 1 ms later restarts the curve at its start level.
        EXPECT_NEAR (out[(size_t) (secondNoteAt + d)] / kInput, start, 1e-5f) << rate.sampleRate;
        const auto inc = 120.0 / (60.0 * rate.sampleRate);
        EXPECT_NEAR (out[(size_t) (secondNoteAt + d + 4000)] / kInput, tableLevel (host, 4000 * inc), 1e-5f);

        // The curve of the second note ends at 0.97 of the period; nothing retriggers it afterwards.
        const auto period = (int) std::lround (rate.sampleRate / 2.0);
        // The velocity-zero note at 20000 is covered here as well: a curve started by it would
        // still be running at these samples, where exact unity is demanded.
        for (int i = secondNoteAt + d + (int) (0.97 * period) + 10; i < 30000; i += 101)
            ASSERT_EQ (out[(size_t) i], kInput) << i;
    }
}

TEST (TriggerModes, AudioWithoutASidechainPassesTheDelayedInputAtUnity)
{
    for (const auto sidechains : { 0, 2 })
    {
        ProcessorHarness host (44100.0, 512, 2, sidechains);
        host.setParameter (ParameterIds::mode, 1.0f);

        std::vector<std::vector<float>> input (2, std::vector<float> (8000));
        // A sine instead of a constant, so that a delay wrong by even one sample shows in the
        // values.
        for (size_t i = 0; i < 8000; ++i)
            input[0][i] = input[1][i] = std::sin ((float) i * 0.07f);

        const auto out = host.run (input);

        for (size_t i = 0; i < 8000; ++i)
            ASSERT_EQ (out[1][i], i < 706 ? 0.0f : input[1][i - 706]) << "sidechain channels " << sidechains << " sample " << i;
    }
}

TEST (TriggerModes, SwitchingModeRestartsTheLineWithTheNewDelay)
{
    ProcessorHarness host (48000.0, 256, 1, 1);
    host.run (host.constantInput (4096, kInput));

    host.setParameter (ParameterIds::mode, 1.0f);
    const auto audio = host.run (host.constantInput (2048, kInput));
    EXPECT_EQ (audio[0][767], 0.0f);
    EXPECT_EQ (audio[0][768], kInput);

    // The mode parameter is still 1, so the note trigger has to take precedence over it: the
    // silence at the start shrinks from 768 to 288 samples.
    host.setParameter (ParameterIds::noteTrigger, 1.0f);
    const auto note = host.run (host.constantInput (2048, kInput));
    EXPECT_EQ (note[0][287], 0.0f);
    EXPECT_EQ (note[0][288], kInput);
}
