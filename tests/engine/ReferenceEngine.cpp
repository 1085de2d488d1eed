/*
 * Ducks the main input sample by sample with a gain read from a curve table. In Sync the phase
 * comes from the host's song position; in the trigger modes a detector or a MIDI note starts the
 * curve inside a lookahead line, which also delays the audio. prepare must run before process,
 * because it sets the sample rate and sizes the ring that holds the split audio. process first
 * handles changes of mode, lookahead and focus, then works out the block's timing, and then takes
 * each sample through splitting, gain, mixing and the display. Gain, phase and beat position carry
 * over between blocks.
 */
#include "ReferenceEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    // The mask drops the channel, so 0x93 counts like 0x90. Velocity 0 is a note-off by MIDI
    // convention, and the size check comes before data is read.
    bool isNoteOn (const juce::MidiMessageMetadata& event) noexcept
    {
        return event.samplePosition >= 0 && event.numBytes > 2 && (event.data[0] & 0xf0) == 0x90 && event.data[2] != 0;
    }
}

// Keeps references to the table and the display, so both must outlive the engine.
ReferenceEngine::ReferenceEngine (GainTable& gainTable, DisplayCapture& displayToUse) noexcept
    : table (gainTable), display (displayToUse)
{
}

void ReferenceEngine::prepare (double newSampleRate, int maximumBlockSize, const EngineParameters& parameters)
{
    sampleRate = newSampleRate;
    lookaheadLine.prepare (sampleRate);
    // A delay of d samples needs d + 1 slots, since the new entry is written before the one d
    // samples older is read.
    partsLine.assign ((size_t) LookaheadLine::audioDelayFor (sampleRate) + 1, Parts {});
    table.reset (sampleRate);
    bandSplitter.prepare (sampleRate, maximumBlockSize, parameters.band);
    amountSmoother.reset (sampleRate, 0.015);
    amountSmoother.setCurrentAndTargetValue (parameters.amount / 100.0f);
    gainSmoother.reset (sampleRate, 0.0007);
    gainSmoother.setCurrentAndTargetValue (1.0f);
    smoothing.prepare (sampleRate);
    appliedGain = 1.0f;
    onsetDetector.prepare (sampleRate);
    kickDetector.prepare (sampleRate);
    attackWatcher.prepare (sampleRate);
    // focusing survives prepare, and process sets the window only when the focus changes, so it
    // has to be set again here.
    attackWatcher.setWindowLength (focusing ? kickDetector.getAttackWindow() + KickDetector::kFactor : 0);
    phase = 0.0;
    beatPosition = 0.0;
    lastSyncPhase = -1.0;
    // Differs from the modes, so the first block takes the full reset in process, which also gives
    // the lookahead line its delay.
    lastMode = -1;
    display.resetDisplayCapture();
}

// Sync computes its gain from the song position and can look ahead without holding the audio back.
int ReferenceEngine::delayFor (TriggerMode mode, bool lookahead) const noexcept
{
    if (! lookahead || mode == TriggerMode::Sync)
        return 0;

    return mode == TriggerMode::Audio ? LookaheadLine::audioDelayFor (sampleRate) : LookaheadLine::noteDelayFor (sampleRate);
}

void ReferenceEngine::process (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>& sidechain,
                               const juce::MidiBuffer& midi, const EngineParameters& parameters,
                               const HostPosition& position, bool bypassing) noexcept
{
    const auto mode = parameters.mode;

    // In Sync a lookahead change is ignored, as the delay is 0 either way; lastLookahead catches
    // up at the next mode change.
    if ((int) mode != lastMode || (mode != TriggerMode::Sync && parameters.lookahead != lastLookahead))
    {
        phase = 0.0;
        display.resetForModeChange();
        onsetDetector.reset();
        kickDetector.reset();
        attackWatcher.reset();
        smoothing.forgetAhead();

        if ((int) mode != lastMode)
        {
            lastSyncPhase = -1.0;
            lastSidechainSample = -1;
            noteHeard = false;
            lookaheadLine.reset (delayFor (mode, parameters.lookahead));
            std::fill (partsLine.begin(), partsLine.end(), Parts {});
        }
        else
        {
            // The same mode goes on with another delay, so the line keeps its contents. In the
            // trigger modes gainSmoother holds the last gain applied, which is handed over as the
            // starting point.
            lookaheadLine.changeDelay (delayFor (mode, parameters.lookahead), gainSmoother.getCurrentValue());
        }

        lastMode = (int) mode;
        lastLookahead = parameters.lookahead;
    }

    const auto halfWidth = SmoothingStage::halfWidthFor (parameters.smooth, sampleRate);

    smoothing.setHalfWidth (halfWidth, appliedGain);

    // Leaving Audio mode ends the focus as well. The detectors start afresh because one of them
    // has been idle until now.
    if (const auto focus = mode == TriggerMode::Audio && parameters.kickFocus; focus != focusing)
    {
        focusing = focus;
        onsetDetector.reset();
        kickDetector.reset();
        attackWatcher.reset();
        attackWatcher.setWindowLength (focus ? kickDetector.getAttackWindow() + KickDetector::kFactor : 0);
    }

    kickDetector.setFocus (parameters.focus);

    // Timing of the block.
    const auto playing = position.isPlaying;
    const auto tempo = position.bpm.has_value() && std::isfinite (*position.bpm) && *position.bpm > 0.0 ? *position.bpm : 120.0;
    // Without a usable song position the engine's own count goes on from the end of the last block
    // played.
    const auto blockBeat = position.ppqPosition.has_value() && std::isfinite (*position.ppqPosition) ? *position.ppqPosition
                                                                                                        : beatPosition;
    // 1/32 is an eighth of a beat; every value after it doubles.
    const auto feel = parameters.length.feel;
    // Value 5 gives 2^2 = 4 beats, and value 6 dotted gives 2^3 * 1.5 = 12.
    const auto periodBeats = std::ldexp (1.0, juce::jlimit (0, 7, parameters.length.value) - 3)
                           * (feel == NoteLength::Feel::triplet ? 2.0 / 3.0 : feel == NoteLength::Feel::dotted ? 1.5 : 1.0);
    // At 120 bpm and 48 kHz a one-beat period lasts 24000 samples, and periodMs comes to 500.
    const auto beatsPerSample = tempo / (sampleRate * 60.0);
    const auto increment = beatsPerSample / periodBeats;
    const auto periodMs = 1000.0 / (increment * sampleRate);
    const auto endPosition = (double) parameters.audioEnd;

    // The limits keep the gain between 0.001 and 1; a non-finite threshold counts as -10 dB, about
    // 0.316.
    const auto threshold = std::isfinite (parameters.threshold) ? juce::jlimit (-60.0f, 0.0f, parameters.threshold) : -10.0f;
    onsetDetector.setThresholdGain (std::pow (10.0f, threshold * 0.05f));
    kickDetector.setThresholdGain (onsetDetector.getThresholdGain());
    display.publishCycleLengthIfIdle (periodMs);
    amountSmoother.setTargetValue (parameters.amount * 0.01f);
    bandSplitter.setMixTarget (parameters.band);
    bandSplitter.setTargets (parameters.low, parameters.high);
    table.takeNewTable();

    const auto numChannels = juce::jmin (main.getNumChannels(), 2);
    const auto numSamples = main.getNumSamples();
    auto* const* channels = main.getArrayOfWritePointers();
    auto midiEvent = midi.cbegin();

    for (int j = 0; j < numSamples; ++j)
    {
        // The blend is taken once per sample, so the lookups further ahead read the same mix of
        // tables as the current one.
        const GainTableView levelAt { table, table.nextBlend() };
        auto noteOn = false;

        // Several notes at one sample make a single trigger. Events with a negative position are
        // consumed here but rejected by isNoteOn.
        for (; midiEvent != midi.cend() && (*midiEvent).samplePosition <= j; ++midiEvent)
            noteOn = isNoteOn (*midiEvent) || noteOn;

        if (j % ReferenceSplitter::kEdgeUpdateInterval == 0)
            bandSplitter.updateEdges (numChannels);

        EngineFrame frame;
        frame.depth = amountSmoother.getNextValue();
        // The instant heard: this one, or in the trigger modes the one leaving the line.
        Parts heard;
        heard.bandMix = bandSplitter.nextMix();

        for (int c = 0; c < sidechain.getNumChannels() && j < sidechain.getNumSamples(); ++c)
            if (const auto s = sidechain.getSample (c, j); std::isfinite (s))
                heard.sidechainLevel = juce::jmax (heard.sidechainLevel, std::abs (s));

        frame.sidechainLevel = heard.sidechainLevel;
        auto sidechainMean = 0.0f;

        for (int c = 0; c < sidechain.getNumChannels() && j < sidechain.getNumSamples(); ++c)
        {
            const auto s = sidechain.getSample (c, j);
            sidechainMean += (std::isfinite (s) ? s : 0.0f) / (float) sidechain.getNumChannels();
        }

        for (int c = 0; c < numChannels; ++c)
        {
            // A NaN or infinity would otherwise stay in the filter's state and spoil the samples
            // after it.
            const auto x = std::isfinite (channels[c][j]) ? channels[c][j] : 0.0f;
            const auto parts = bandSplitter.split (c, x);
            heard.dry[(size_t) c] = x;
            heard.band[(size_t) c] = parts.band;
            heard.rest[(size_t) c] = parts.rest;
        }

        auto g = 1.0f;

        if (mode == TriggerMode::Sync && smoothing.isOn())
        {
            if (playing)
            {
                const auto periods = (blockBeat + (double) j * beatsPerSample) / periodBeats;
                phase = periods - std::floor (periods);
            }

            // Any future position can be computed in Sync, so the reach is unlimited. Each call of
            // the lambda also moves gainSmoother on by one step, so its result depends on the
            // calls before it.
            g = smoothing.next (std::numeric_limits<int>::max(), [&] (int ahead)
            {
                auto target = 1.0f;

                if (playing)
                {
                    const auto periods = (blockBeat + (double) (j + ahead) * beatsPerSample) / periodBeats;
                    // A level of 0.25 at depth 0.5 gives 1 - 0.75 * 0.5 = 0.625; depth 0 leaves
                    // the gain at 1.
                    target = 1.0f - (1.0f - levelAt (periods - std::floor (periods))) * frame.depth;
                }

                gainSmoother.setTargetValue (target);
                return gainSmoother.getNextValue();
            });
        }
        else if (mode == TriggerMode::Sync)
        {
            if (playing)
            {
                const auto periods = (blockBeat + (double) j * beatsPerSample) / periodBeats;
                // floor keeps the phase in range before the song's start too: -0.25 periods give
                // 0.75.
                phase = periods - std::floor (periods);
                gainSmoother.setTargetValue (1.0f - (1.0f - levelAt (phase)) * frame.depth);
            }
            else
            {
                gainSmoother.setTargetValue (1.0f);
            }

            g = smoothing.fadeOut (gainSmoother.getNextValue());
        }
        else
        {
            const auto level = frame.sidechainLevel;
            const auto audio = mode == TriggerMode::Audio;
            const auto trigger = audio && focusing ? kickDetector.process (sidechainMean, level)
                               : audio             ? onsetDetector.process (level)
                                                   : noteOn;
            const auto kickStart = ! parameters.kickStartFromLowEnd       ? LookaheadLine::Alignment::riseFromFloor
                                   : parameters.kickStartFromFirstSound ? LookaheadLine::Alignment::firstSound
                                                                        : LookaheadLine::Alignment::lowEndRise;
            const auto alignment = audio && focusing ? kickStart
                                 : audio             ? LookaheadLine::Alignment::quietOnset
                                                     : LookaheadLine::Alignment::none;

            // With the focus the window shows, and the watcher judges, the kick's band.
            if (audio && focusing)
                heard.sidechainLevel = kickDetector.getLevel();

            frame.sidechainMean = audio && focusing ? sidechainMean : 0.0f;
            const auto entering = lookaheadLine.getSampleCount();
            // Written before it is read, so a delay of 0 returns this very sample. With 241 slots
            // and a delay of 240, sample 1000 goes to slot 36 and sample 760 comes from slot 37,
            // the next to be overwritten. Until the delay has filled, empty Parts give silence.
            partsLine[(size_t) (entering % (std::int64_t) partsLine.size())] = heard;
            const auto leaving = entering - lookaheadLine.getDelay();
            heard = leaving >= 0 ? partsLine[(size_t) (leaving % (std::int64_t) partsLine.size())] : Parts {};
            lookaheadLine.entering() = frame;
            // From here on frame describes the instant leaving the line, matching heard, while
            // level and trigger still belong to the one entering.
            frame = lookaheadLine.process (trigger, alignment, increment, periodMs, endPosition, levelAt);
            // Smoothing may look no further ahead than the line's delay, since later triggers are
            // not known yet.
            g = smoothing.isOn() ? smoothing.next (lookaheadLine.getDelay(), [this] (int ahead) { return lookaheadLine.gainAhead (ahead); })
                                 : smoothing.fadeOut (frame.gain);
            // Kept equal to the applied gain, so a switch to Sync glides on from it instead of
            // jumping.
            gainSmoother.setCurrentAndTargetValue (g);
            phase = (double) frame.position;

            const auto entered = lookaheadLine.getSampleCount() - 1;

            if (mode == TriggerMode::Audio)
            {
                if (level >= 0.001f)
                    lastSidechainSample = entered;

                AttackWatcher::NearMiss miss;

                const auto watched = focusing ? kickDetector.getLevel() : level;
                const auto onset = focusing ? kickDetector.attackJustHeard() : lookaheadLine.enteredOnset();
                const auto envelope = focusing ? kickDetector.getLevel() : onsetDetector.getEnvelope();

                if (attackWatcher.process (watched, onset, trigger, onsetDetector.getThresholdGain(), envelope, entered, miss))
                    display.noteNearMiss (miss.onsetSample, miss.shortfallDb, miss.tooSoon, frame.sampleIndex);
            }

            noteHeard = noteHeard || noteOn;

            // Tested on the frame that came out of the line, so the cycle on screen starts with
            // the audio heard.
            if (frame.triggerStart)
                display.startTriggerCycle (frame.increment, frame.periodMs, frame.sampleIndex);
        }

        appliedGain = g;
        auto inputPeak = 0.0f, outputPeak = 0.0f, sum = 0.0f;

        for (int c = 0; c < numChannels; ++c)
        {
            const auto i = (size_t) c;
            const auto dry = heard.dry[i];
            // Bypass puts out the delayed dry signal, so the latency stays the same. Otherwise
            // bandMix fades between ducking everything at 0 and ducking the band alone at 1.
            const auto out = bypassing ? dry
                                       : dry * g * (1.0f - heard.bandMix) + (heard.band[i] * g + heard.rest[i]) * heard.bandMix;
            channels[c][j] = out;
            inputPeak = juce::jmax (inputPeak, std::abs (dry));
            outputPeak = juce::jmax (outputPeak, std::abs (out));
            sum += dry;
        }

        display.pushInputHistory (numChannels > 0 ? sum / (float) numChannels : 0.0f);

        if (mode != TriggerMode::Sync)
        {
            display.writeTriggerBin (inputPeak, outputPeak, heard.sidechainLevel, frame.sampleIndex);
        }
        else if (playing)
        {
            // A new cycle starts on the first sample played, on a wrap and on a jump. With an
            // increment of 0.001, a step from 0.300 to 0.301 goes on, while one to 0.350 misses
            // the expected phase by 0.049, above the 0.002 allowed.
            if (lastSyncPhase < 0.0 || phase < lastSyncPhase || std::abs (phase - lastSyncPhase - increment) > 2.0 * increment + 1e-7)
                display.startDisplayCycle (periodMs);

            display.writeDisplayBin (phase, inputPeak, outputPeak, heard.sidechainLevel);
            lastSyncPhase = phase;
        }
        else
        {
            lastSyncPhase = -1.0;
        }
    }

    // Stands still while the transport is stopped.
    if (playing)
        beatPosition = blockBeat + (double) numSamples * beatsPerSample;

    if (mode == TriggerMode::Audio && sidechain.getNumChannels() == 0)
        lastSidechainSample = -1;

    // The source counts as missing after eight seconds below 0.001, which is 384000 samples at 48
    // kHz, or at once if nothing has been heard. A note, by contrast, counts as heard until the
    // mode changes.
    const auto silentFor = (double) (lookaheadLine.getSampleCount() - 1 - lastSidechainSample);
    const auto missing = mode == TriggerMode::Audio ? lastSidechainSample < 0 || silentFor >= 8.0 * sampleRate
                       : mode == TriggerMode::Note  ? ! noteHeard
                                                    : false;
    display.publishTriggerSource ((int) mode, missing);
    display.publishPlayhead (phase);
}
