#include "DuckingEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    // The onset floor of the lookahead line, and how long the sidechain may stay under it before the window says
    // that no signal arrives: long enough for a breakdown without kicks.
    constexpr float kSidechainFloor = 0.001f;
    constexpr double kSidechainSilenceSeconds = 8.0;

    bool isNoteOn (const juce::MidiMessageMetadata& event) noexcept
    {
        return event.samplePosition >= 0 && event.numBytes > 2 && (event.data[0] & 0xf0) == 0x90 && event.data[2] != 0;
    }

    // Infinity and NaN are the values not at most the largest float; written so, the loops over a chunk vectorise.
    bool isFinite (float x) noexcept
    {
        return std::abs (x) <= std::numeric_limits<float>::max();
    }

    float finiteOrZero (float x) noexcept
    {
        return isFinite (x) ? x : 0.0f;
    }
}

DuckingEngine::DuckingEngine (GainTable& gainTable, DisplayCapture& displayToUse) noexcept
    : table (gainTable), display (displayToUse)
{
}

void DuckingEngine::prepare (double newSampleRate, int maximumBlockSize, const EngineParameters& parameters)
{
    sampleRate = newSampleRate;
    lookaheadLine.prepare (sampleRate);
    partsDelay.prepare (LookaheadLine::audioDelayFor (sampleRate), Chunk::kLength);
    table.reset (sampleRate);
    bandSplitter.prepare (sampleRate, maximumBlockSize, parameters.band);
    amountSmoother.reset (sampleRate, 0.015);
    amountSmoother.setCurrentAndTargetValue (parameters.amount / 100.0f);
    gainSmoother.reset (sampleRate, 0.0007);
    gainSmoother.setCurrentAndTargetValue (1.0f);
    smoothing.prepare (sampleRate);
    // The display reads a phase at most the widest half window after it was stored.
    auto phaseRing = 1;

    while (phaseRing <= SmoothingStage::halfWidthFor (100.0f, sampleRate))
        phaseRing *= 2;

    syncPhases.assign ((size_t) phaseRing, 0.0);
    syncPhaseMask = phaseRing - 1;
    appliedGain = 1.0f;
    onsetDetector.prepare (sampleRate);
    kickDetector.prepare (sampleRate);
    kickListener.prepare (sampleRate);
    attackWatcher.prepare (sampleRate);
    attackWatcher.setWindowLength (focusing ? kickDetector.getAttackWindow() + KickDetector::kFactor : 0);
    phase = 0.0;
    beatPosition = 0.0;
    lastSyncPhase = -1.0;
    lastMode = -1;
    display.resetDisplayCapture();
}

int DuckingEngine::smoothingLateness (float smoothPercent, TriggerMode mode, bool lookahead, double rate) noexcept
{
    const auto halfWidth = SmoothingStage::halfWidthFor (smoothPercent, rate);
    const auto reach = mode == TriggerMode::Sync  ? halfWidth
                     : ! lookahead                ? 0
                     : mode == TriggerMode::Audio ? LookaheadLine::audioDelayFor (rate)
                                                  : LookaheadLine::noteDelayFor (rate);
    return SmoothingStage::latenessFor (halfWidth, reach);
}

int DuckingEngine::delayFor (TriggerMode mode, bool lookahead) const noexcept
{
    if (! lookahead)
        return 0;

    return mode == TriggerMode::Audio ? LookaheadLine::audioDelayFor (sampleRate)
         : mode == TriggerMode::Note  ? LookaheadLine::noteDelayFor (sampleRate)
                                      : 0;
}

void DuckingEngine::resetForMode (TriggerMode mode, bool lookahead) noexcept
{
    phase = 0.0;
    display.resetForModeChange();
    lastSyncPhase = -1.0;
    onsetDetector.reset();
    kickDetector.reset();
    attackWatcher.reset();
    lookaheadLine.reset (delayFor (mode, lookahead));
    partsDelay.reset();
    smoothing.forgetAhead();
    lastMode = (int) mode;
    lastLookahead = lookahead;
    lastSidechainSample = -1;
    noteHeard = false;
}

void DuckingEngine::switchLookahead (TriggerMode mode, bool lookahead) noexcept
{
    phase = 0.0;
    display.resetForModeChange();
    onsetDetector.reset();
    kickDetector.reset();
    attackWatcher.reset();
    // In the trigger modes the smoother holds the gain heard last.
    lookaheadLine.changeDelay (delayFor (mode, lookahead), gainSmoother.getCurrentValue());
    smoothing.forgetAhead();
    lastLookahead = lookahead;
}

DuckingEngine::Timing DuckingEngine::computeTiming (const EngineParameters& parameters,
                                                    const HostPosition& position) const noexcept
{
    Timing timing;
    timing.playing = position.isPlaying;

    auto tempo = 120.0;

    if (position.bpm.has_value() && std::isfinite (*position.bpm) && *position.bpm > 0.0)
        tempo = *position.bpm;

    timing.beatPosition = beatPosition;

    if (position.ppqPosition.has_value() && std::isfinite (*position.ppqPosition))
        timing.beatPosition = *position.ppqPosition;

    timing.periodBeats = parameters.length.beats();
    timing.beatsPerSample = tempo / (sampleRate * 60.0);
    timing.increment = timing.beatsPerSample / timing.periodBeats;
    timing.periodMs = 1000.0 / (timing.increment * sampleRate);
    return timing;
}

void DuckingEngine::process (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>& sidechain,
                             const juce::MidiBuffer& midi, const EngineParameters& parameters,
                             const HostPosition& position, bool bypassing) noexcept
{
    const auto mode = parameters.mode;

    // SYNC delays nothing, so there the switch changes nothing.
    if ((int) mode != lastMode)
        resetForMode (mode, parameters.lookahead);
    else if (mode != TriggerMode::Sync && parameters.lookahead != lastLookahead)
        switchLookahead (mode, parameters.lookahead);

    // SMOOTH may move with every block: the stage glides to its new width from where it is.
    smoothing.setHalfWidth (SmoothingStage::halfWidthFor (parameters.smooth, sampleRate), appliedGain);
    // The instants read ahead in earlier blocks had their phases from those blocks' beat positions.
    firstSyncPhase = smoothing.readAhead();

    const auto focus = mode == TriggerMode::Audio && parameters.kickFocus;
    kickStart = ! parameters.kickStartFromLowEnd       ? LookaheadLine::Alignment::riseFromFloor
                : parameters.kickStartFromFirstSound ? LookaheadLine::Alignment::firstSound
                                                     : LookaheadLine::Alignment::lowEndRise;

    if (focus != focusing)
    {
        focusing = focus;
        onsetDetector.reset();
        kickDetector.reset();
        attackWatcher.reset();
        // The focused detector may fire a little later after an attack; the watcher waits for it.
        attackWatcher.setWindowLength (focus ? kickDetector.getAttackWindow() + KickDetector::kFactor : 0);
    }

    kickDetector.setFocus (parameters.focus);

    const auto timing = computeTiming (parameters, position);
    learning = mode == TriggerMode::Audio && timing.playing && kickListener.isListening();

    if (learning)
        kickListener.setFocus (parameters.focus);
    const auto endPosition = (double) parameters.audioEnd;

    const auto threshold = std::isfinite (parameters.threshold) ? juce::jlimit (-60.0f, 0.0f, parameters.threshold) : -10.0f;

    // The power costs more than the rest of a short block's setup; the threshold seldom moves.
    if (! juce::exactlyEqual (threshold, thresholdDb))
    {
        thresholdDb = threshold;
        onsetDetector.setThresholdGain (std::pow (10.0f, threshold * 0.05f));
        kickDetector.setThresholdGain (onsetDetector.getThresholdGain());
    }

    display.publishCycleLengthIfIdle (timing.periodMs);

    amountSmoother.setTargetValue (parameters.amount * 0.01f);
    bandSplitter.setMixTarget (parameters.band);
    bandSplitter.setTargets (parameters.low, parameters.high);

    table.takeNewTable();

    const Output output { main.getArrayOfWritePointers(), juce::jmin (main.getNumChannels(), 2), bypassing };
    const auto numSamples = main.getNumSamples();
    auto midiEvent = midi.cbegin();
    Chunk chunk;

    // The parts of a channel the block does not have enter the delay as silence.
    for (auto c = (size_t) juce::jmax (0, output.numChannels); c < chunk.dry.size(); ++c)
    {
        chunk.dry[c].fill (0.0f);
        chunk.bandPart[c].fill (0.0f);
        chunk.restPart[c].fill (0.0f);
    }

    // The edges move every kLength samples from the block's start, so each chunk splits with one tuning.
    for (chunk.start = 0; chunk.start < numSamples; chunk.start += Chunk::kLength)
    {
        chunk.length = juce::jmin (Chunk::kLength, numSamples - chunk.start);
        bandSplitter.updateEdges (output.numChannels);

        if (mode == TriggerMode::Sync)
            splitWithSyncGains (chunk, output, sidechain, timing);
        else if (mode == TriggerMode::Audio)
            splitWithTriggeredGains<TriggerMode::Audio> (chunk, output, sidechain, timing, endPosition, midi,
                                                         midiEvent);
        else
            splitWithTriggeredGains<TriggerMode::Note> (chunk, output, sidechain, timing, endPosition, midi,
                                                        midiEvent);

        appliedGain = chunk.gain[(size_t) chunk.length - 1];
        mixChunk (chunk, output);

        if (mode == TriggerMode::Sync)
            writeSyncDisplay (chunk, timing);
        else
            writeTriggeredDisplay (chunk);
    }

    if (timing.playing)
        beatPosition = timing.beatPosition + (double) numSamples * timing.beatsPerSample;

    // A bus the host left out or disabled brings no channels: nothing can arrive through it.
    if (mode == TriggerMode::Audio && sidechain.getNumChannels() == 0)
        lastSidechainSample = -1;

    publishTriggerSource (mode);
    display.publishPlayhead (phase);
}

void DuckingEngine::publishTriggerSource (TriggerMode mode) noexcept
{
    auto missing = false;

    if (mode == TriggerMode::Audio)
        missing = lastSidechainSample < 0
               || (double) (lookaheadLine.getSampleCount() - 1 - lastSidechainSample) >= kSidechainSilenceSeconds * sampleRate;
    else if (mode == TriggerMode::Note)
        missing = ! noteHeard;

    display.publishTriggerSource ((int) mode, missing);
}

void DuckingEngine::watchAttack (float level, float heard, bool onset, bool fired, std::int64_t leavingFrame) noexcept
{
    const auto entered = lookaheadLine.getSampleCount() - 1;

    if (level >= kSidechainFloor)
        lastSidechainSample = entered;

    AttackWatcher::NearMiss miss;
    const auto envelope = focusing ? kickDetector.getLevel() : onsetDetector.getEnvelope();

    if (attackWatcher.process (heard, onset, fired, onsetDetector.getThresholdGain(), envelope, entered, miss))
        display.noteNearMiss (miss.onsetSample, miss.shortfallDb, miss.tooSoon, leavingFrame);
}

template <typename PerSample>
int DuckingEngine::splitChunk (Chunk& chunk, const Output& output, const juce::AudioBuffer<float>& sidechain,
                               PerSample&& perSample) noexcept
{
    chunk.sidechainLevel.fill (0.0f);
    // A sidechain shorter than the block leaves the rest of the block silent.
    const auto sidechainEnd = juce::jmin (chunk.length, sidechain.getNumSamples() - chunk.start);

    for (int c = 0; c < sidechain.getNumChannels() && sidechainEnd > 0; ++c)
    {
        const auto* in = sidechain.getReadPointer (c) + chunk.start;

        auto* level = chunk.sidechainLevel.data();

        for (int i = 0; i < sidechainEnd; ++i)
            level[i] = isFinite (in[i]) ? juce::jmax (level[i], std::abs (in[i])) : level[i];
    }

    if (focusing || learning)
    {
        chunk.sidechainMean.fill (0.0f);
        const auto channels = sidechain.getNumChannels();

        for (int c = 0; c < channels && sidechainEnd > 0; ++c)
        {
            const auto* in = sidechain.getReadPointer (c) + chunk.start;
            auto* mean = chunk.sidechainMean.data();

            for (int i = 0; i < sidechainEnd; ++i)
                mean[i] += finiteOrZero (in[i]) / (float) channels;
        }
    }

    for (int c = 0; c < output.numChannels; ++c)
    {
        const auto* in = output.channels[c] + chunk.start;
        auto& dry = chunk.dry[(size_t) c];

        for (size_t i = 0; i < (size_t) chunk.length; ++i)
            dry[i] = finiteOrZero (in[i]);
    }

    const std::array<const float*, 2> dry { chunk.dry[0].data(), chunk.dry[1].data() };
    const std::array<float*, 2> band { chunk.bandPart[0].data(), chunk.bandPart[1].data() };
    const std::array<float*, 2> rest { chunk.restPart[0].data(), chunk.restPart[1].data() };

    const auto overflowed = bandSplitter.split (dry.data(), band.data(), rest.data(), output.numChannels, chunk.length,
                                                perSample);

    // From inf or NaN the filters would never return, and even with BAND ONLY off the mix would turn NaN. They start
    // afresh and this chunk passes as the rest.
    for (int c = 0; c < output.numChannels; ++c)
        if ((overflowed & (1 << c)) != 0)
            bandSplitter.resetChannel (c);

    return overflowed;
}

void DuckingEngine::passUnsplit (Chunk& chunk, int channel) noexcept
{
    const auto c = (size_t) channel;
    std::fill_n (chunk.bandPart[c].begin(), chunk.length, 0.0f);
    std::copy_n (chunk.dry[c].begin(), chunk.length, chunk.restPart[c].begin());
}

void DuckingEngine::splitWithSyncGains (Chunk& chunk, const Output& output, const juce::AudioBuffer<float>& sidechain,
                                        const Timing& timing) noexcept
{
    bandSplitter.nextMixes (chunk.bandMix.data(), chunk.length);

    // Local copies stay in registers over the chunk; the members would be stored and read back every sample.
    auto depths = amountSmoother;
    auto gains = gainSmoother;
    auto smoother = smoothing.running();
    // Where SMOOTH's window only moves on over the chunk, the loop reads each gain ahead into the chunk and the
    // window runs over them after it.
    const auto steadyLead = smoother.steadyLeadFor (std::numeric_limits<int>::max());
    auto samplePhase = phase;
    const auto phaseAt = [&] (int blockSample)
    {
        // x - floor (x) is exact and equals fmod (x, 1) made non-negative, at a fraction of its cost.
        const auto periods = (timing.beatPosition + (double) blockSample * timing.beatsPerSample) / timing.periodBeats;
        return periods - std::floor (periods);
    };

    // The gains do not depend on the split, so they are worked out in its loop, while the filters wait.
    const auto overflowed = splitChunk (chunk, output, sidechain, [&] (int i)
    {
        const auto k = (size_t) i;
        const auto blend = table.nextBlend();
        const auto depth = depths.getNextValue();

        // The gains are worked out ahead of the instant they centre on: the beat tells where the curve will be.
        // The phases found for them in this block are kept for the display, which asks for them again.
        const auto gainAt = [&] (int ahead)
        {
            if (! timing.playing)
            {
                gains.setTargetValue (1.0f);
            }
            else
            {
                const auto at = chunk.start + i + ahead;
                const auto aheadPhase = phaseAt (at);
                syncPhases[(size_t) (at & syncPhaseMask)] = aheadPhase;
                gains.setTargetValue (1.0f - (1.0f - table.levelAt (aheadPhase, blend)) * depth);
            }

            return gains.getNextValue();
        };

        if (smoother.isOn())
        {
            chunk.gain[k] = steadyLead >= 0 ? gainAt (steadyLead) : smoother.next (std::numeric_limits<int>::max(), gainAt);

            if (timing.playing)
            {
                const auto at = chunk.start + i;
                samplePhase = at >= firstSyncPhase ? syncPhases[(size_t) (at & syncPhaseMask)] : phaseAt (at);
                chunk.phase[k] = samplePhase;
            }

            return;
        }

        if (timing.playing)
        {
            samplePhase = phaseAt (chunk.start + i);
            chunk.phase[k] = samplePhase;

            gains.setTargetValue (1.0f - (1.0f - table.levelAt (samplePhase, blend)) * depth);
        }
        else
        {
            gains.setTargetValue (1.0f);
        }

        chunk.gain[k] = smoother.fadeOut (gains.getNextValue());
    });

    if (steadyLead >= 0)
        smoother.runSteady (chunk.gain.data(), chunk.gain.data(), chunk.length);

    amountSmoother = depths;
    gainSmoother = gains;
    smoothing.keep (smoother);
    phase = samplePhase;

    for (int c = 0; c < output.numChannels; ++c)
        if ((overflowed & (1 << c)) != 0)
            passUnsplit (chunk, c);
}

template <TriggerMode mode>
void DuckingEngine::splitWithTriggeredGains (Chunk& chunk, const Output& output,
                                             const juce::AudioBuffer<float>& sidechain, const Timing& timing,
                                             double endPosition, const juce::MidiBuffer& midi,
                                             juce::MidiBufferIterator& midiEvent) noexcept
{
    constexpr auto isAudio = mode == TriggerMode::Audio;
    bandSplitter.nextMixes (chunk.bandMix.data(), chunk.length);
    auto depths = amountSmoother;
    auto smoother = smoothing.running();
    // As in SYNC: where SMOOTH's window only moves on, the loop keeps the gains it reads and the window runs after.
    const auto steadyLead = smoother.steadyLeadFor (lookaheadLine.getDelay());
    const EngineFrame* lastLeft = nullptr;

    // Each instant enters the line as soon as it is split, so the line's work runs while the filters wait.
    const auto overflowed = splitChunk (chunk, output, sidechain, [&] (int i)
    {
        const auto k = (size_t) i;
        const GainTableView levelAt { table, table.nextBlend() };

        auto noteOn = false;

        // AUDIO does not listen to notes.
        for (; ! isAudio && midiEvent != midi.cend() && (*midiEvent).samplePosition <= chunk.start + i; ++midiEvent)
            noteOn = isNoteOn (*midiEvent) || noteOn;

        const auto level = chunk.sidechainLevel[k];
        auto& frame = lookaheadLine.entering();
        frame.depth = depths.getNextValue();
        frame.sidechainLevel = level;
        frame.sidechainMean = isAudio && focusing ? chunk.sidechainMean[k] : 0.0f;
        frame.triggerStart = false;

        auto trigger = noteOn;
        auto alignment = LookaheadLine::Alignment::none;

        if (isAudio && learning)
            kickListener.process (chunk.sidechainMean[k], level);

        if (isAudio && focusing)
        {
            trigger = kickDetector.process (chunk.sidechainMean[k], level);
            alignment = kickStart;
        }
        else if (isAudio)
        {
            trigger = onsetDetector.process (level);
            alignment = LookaheadLine::Alignment::quietOnset;
        }

        const auto& delayed = lookaheadLine.process (trigger, alignment, timing.increment, timing.periodMs,
                                                     endPosition, levelAt);
        lastLeft = &delayed;

        if (isAudio && focusing)
        {
            // The window draws and judges what the detector hears: the kick's band.
            const auto heard = kickDetector.getLevel();
            chunk.sidechainLevel[k] = heard;
            watchAttack (level, heard, kickDetector.attackJustHeard(), trigger, delayed.sampleIndex);
        }
        else if (isAudio)
        {
            watchAttack (level, level, frame.onset, trigger, delayed.sampleIndex);
        }
        else
        {
            noteHeard = noteHeard || noteOn;
        }

        // The instant that leaves the line; its audio parts follow through the parts delay below. SMOOTH reads the
        // gains still in the line ahead of it.
        chunk.gain[k] = steadyLead >= 0 ? lookaheadLine.gainAhead (steadyLead)
                      : smoother.isOn() ? smoother.next (lookaheadLine.getDelay(),
                                                         [this] (int ahead) { return lookaheadLine.gainAhead (ahead); })
                                        : smoother.fadeOut (delayed.gain);
        chunk.triggerStart[k] = delayed.triggerStart;
        chunk.frameSample[k] = delayed.sampleIndex;

        if (delayed.triggerStart)
        {
            chunk.triggerIncrement[k] = delayed.increment;
            chunk.triggerPeriodMs[k] = delayed.periodMs;
        }
    });

    if (steadyLead >= 0)
        smoother.runSteady (chunk.gain.data(), chunk.gain.data(), chunk.length);

    amountSmoother = depths;
    smoothing.keep (smoother);

    // The gain heard last, held for a switch of the lookahead.
    if (lastLeft != nullptr)
    {
        gainSmoother.setCurrentAndTargetValue (chunk.gain[(size_t) chunk.length - 1]);
        phase = (double) lastLeft->position;
    }

    // The instants of a chunk that overflowed the filters pass unsplit, before they enter the delay.
    for (int c = 0; c < output.numChannels; ++c)
        if ((overflowed & (1 << c)) != 0)
            passUnsplit (chunk, c);

    // Every part of both channels is delayed, whatever the layout, so that channels that come back find the
    // instants they left.
    partsDelay.process ({ chunk.dry[0].data(), chunk.dry[1].data(), chunk.bandPart[0].data(), chunk.bandPart[1].data(),
                          chunk.restPart[0].data(), chunk.restPart[1].data(), chunk.bandMix.data(),
                          chunk.sidechainLevel.data() },
                        chunk.length, lookaheadLine.getDelay());
}

void DuckingEngine::mixChunk (Chunk& chunk, const Output& output) noexcept
{
    const auto n = (size_t) chunk.length;
    std::fill_n (chunk.inputPeak.begin(), n, 0.0f);
    std::fill_n (chunk.outputPeak.begin(), n, 0.0f);
    std::fill_n (chunk.inputMean.begin(), n, 0.0f);

    for (int c = 0; c < output.numChannels; ++c)
    {
        auto* const out = output.channels[c] + chunk.start;
        const auto& dry = chunk.dry[(size_t) c];
        const auto& band = chunk.bandPart[(size_t) c];
        const auto& rest = chunk.restPart[(size_t) c];

        if (output.bypassing)
        {
            std::copy_n (dry.begin(), n, out);
        }
        else
        {
            for (size_t i = 0; i < n; ++i)
            {
                const auto g = chunk.gain[i];
                const auto m = chunk.bandMix[i];
                out[i] = dry[i] * g * (1.0f - m) + (band[i] * g + rest[i]) * m;
            }
        }

        for (size_t i = 0; i < n; ++i)
        {
            chunk.inputPeak[i] = juce::jmax (chunk.inputPeak[i], std::abs (dry[i]));
            chunk.outputPeak[i] = juce::jmax (chunk.outputPeak[i], std::abs (out[i]));
            chunk.inputMean[i] += dry[i];
        }
    }

    // Holds the channels' sum until here; zero without channels, as the sum is.
    if (output.numChannels > 0)
        for (size_t i = 0; i < n; ++i)
            chunk.inputMean[i] /= (float) output.numChannels;
}

void DuckingEngine::writeSyncDisplay (const Chunk& chunk, const Timing& timing) noexcept
{
    if (! timing.playing)
    {
        lastSyncPhase = -1.0;
    }
    else
    {
        // The samples between two cycle starts are gathered in one run.
        auto last = lastSyncPhase;
        auto runStart = 0;
        const auto gatherRun = [&] (int end)
        {
            const auto from = (size_t) runStart;
            display.gatherDisplayBins (chunk.phase.data() + from, chunk.inputPeak.data() + from,
                                       chunk.outputPeak.data() + from, chunk.sidechainLevel.data() + from,
                                       end - runStart);
            runStart = end;
        };

        for (int i = 0; i < chunk.length; ++i)
        {
            const auto samplePhase = chunk.phase[(size_t) i];

            if (last < 0.0 || samplePhase < last
                || std::abs (samplePhase - last - timing.increment) > 2.0 * timing.increment + 1e-7)
            {
                gatherRun (i);
                display.startDisplayCycle (timing.periodMs);
            }

            last = samplePhase;
        }

        gatherRun (chunk.length);
        lastSyncPhase = last;
    }

    display.gatherInputHistory (chunk.inputMean.data(), chunk.length);
    display.flushDisplay();
}

void DuckingEngine::writeTriggeredDisplay (const Chunk& chunk) noexcept
{
    display.gatherTriggerBins ({ chunk.inputPeak.data(), chunk.outputPeak.data(), chunk.sidechainLevel.data(),
                                 chunk.frameSample.data(), chunk.triggerStart.data(), chunk.triggerIncrement.data(),
                                 chunk.triggerPeriodMs.data(), chunk.length });
    display.gatherInputHistory (chunk.inputMean.data(), chunk.length);
    display.flushDisplay();
}
