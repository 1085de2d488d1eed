#include "DuckingEngine.h"

#include <cmath>

namespace
{
    constexpr std::array<double, 4> kPeriodBeats { 0.5, 1.0, 2.0, 4.0 };

    bool isNoteOn (const juce::MidiMessageMetadata& event) noexcept
    {
        return event.samplePosition >= 0 && event.numBytes > 2 && (event.data[0] & 0xf0) == 0x90 && event.data[2] != 0;
    }

    float finiteOrZero (float x) noexcept
    {
        return std::isfinite (x) ? x : 0.0f;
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
    table.reset (sampleRate);
    bandSplitter.prepare (sampleRate, maximumBlockSize, parameters.band);
    amountSmoother.reset (sampleRate, 0.015);
    amountSmoother.setCurrentAndTargetValue (parameters.amount / 100.0f);
    gainSmoother.reset (sampleRate, 0.0007);
    gainSmoother.setCurrentAndTargetValue (1.0f);
    onsetDetector.prepare (sampleRate);
    phase = 0.0;
    beatPosition = 0.0;
    lastSyncPhase = -1.0;
    lastMode = -1;
    display.resetDisplayCapture();
}

void DuckingEngine::resetForMode (TriggerMode mode) noexcept
{
    phase = 0.0;
    display.resetForModeChange();
    lastSyncPhase = -1.0;
    onsetDetector.reset();

    const auto delay = mode == TriggerMode::Audio ? LookaheadLine::audioDelayFor (sampleRate)
                     : mode == TriggerMode::Note  ? LookaheadLine::noteDelayFor (sampleRate)
                                                  : 0;
    lookaheadLine.reset (delay);
    lastMode = (int) mode;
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

    const auto rateIndex = juce::jlimit (0, 3, (int) parameters.rate);
    timing.periodBeats = kPeriodBeats[(size_t) rateIndex] * (parameters.triplet > 0.5f ? 2.0 / 3.0 : 1.0);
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

    if ((int) mode != lastMode)
        resetForMode (mode);

    const auto timing = computeTiming (parameters, position);
    const auto endPosition = (double) parameters.audioEnd;

    const auto threshold = std::isfinite (parameters.threshold) ? juce::jlimit (-60.0f, 0.0f, parameters.threshold) : -10.0f;
    onsetDetector.setThresholdGain (std::pow (10.0f, threshold * 0.05f));

    display.publishCycleLengthIfIdle (timing.periodMs);

    amountSmoother.setTargetValue (parameters.amount * 0.01f);
    bandSplitter.setMixTarget (parameters.band);
    bandSplitter.setTargets (parameters.low, parameters.high);

    table.takeNewTable();

    const auto numChannels = juce::jmin (main.getNumChannels(), 2);
    const auto numSidechain = sidechain.getNumChannels();
    const auto numSamples = main.getNumSamples();
    auto* const* channels = main.getArrayOfWritePointers();
    auto midiEvent = midi.cbegin();

    for (int j = 0; j < numSamples; ++j)
    {
        const GainTableView levelAt { table, table.nextBlend() };

        auto noteOn = false;

        for (; midiEvent != midi.cend() && (*midiEvent).samplePosition <= j; ++midiEvent)
            noteOn = isNoteOn (*midiEvent) || noteOn;

        if (j % BandSplitter::kEdgeUpdateInterval == 0)
            bandSplitter.updateEdges (numChannels);

        EngineFrame frame;
        frame.depth = amountSmoother.getNextValue();
        frame.bandMix = bandSplitter.nextMix();

        for (int c = 0; c < numSidechain && j < sidechain.getNumSamples(); ++c)
        {
            const auto s = sidechain.getSample (c, j);

            if (std::isfinite (s))
                frame.sidechainLevel = juce::jmax (frame.sidechainLevel, std::abs (s));
        }

        for (int c = 0; c < numChannels; ++c)
        {
            const auto x = finiteOrZero (channels[c][j]);
            const auto parts = bandSplitter.split (c, x);
            frame.dry[(size_t) c] = x;
            frame.bandPart[(size_t) c] = parts.band;
            frame.restPart[(size_t) c] = parts.rest;
        }

        auto g = 1.0f;

        if (mode == TriggerMode::Sync)
        {
            if (timing.playing)
            {
                // x - floor (x) is exact and equals fmod (x, 1) made non-negative, at a fraction of its cost.
                const auto periods = (timing.beatPosition + (double) j * timing.beatsPerSample) / timing.periodBeats;
                phase = periods - std::floor (periods);

                gainSmoother.setTargetValue (1.0f - (1.0f - levelAt (phase)) * frame.depth);
            }
            else
            {
                gainSmoother.setTargetValue (1.0f);
            }

            g = gainSmoother.getNextValue();
        }
        else
        {
            const auto trigger = mode == TriggerMode::Audio ? onsetDetector.process (frame.sidechainLevel) : noteOn;
            frame = lookaheadLine.process (frame, trigger, mode == TriggerMode::Audio, timing.increment,
                                           timing.periodMs, endPosition, levelAt);
            g = frame.gain;
            gainSmoother.setCurrentAndTargetValue (g);
            phase = (double) frame.position;

            if (frame.triggerStart)
                display.startTriggerCycle (frame.increment, frame.periodMs);
        }

        auto inputPeak = 0.0f, outputPeak = 0.0f, sum = 0.0f;

        for (int c = 0; c < numChannels; ++c)
        {
            const auto i = (size_t) c;
            const auto dry = frame.dry[i];
            const auto out = bypassing ? dry
                                       : dry * g * (1.0f - frame.bandMix) + (frame.bandPart[i] * g + frame.restPart[i]) * frame.bandMix;
            channels[c][j] = out;
            inputPeak = juce::jmax (inputPeak, std::abs (dry));
            outputPeak = juce::jmax (outputPeak, std::abs (out));
            sum += dry;
        }

        display.pushInputHistory (numChannels > 0 ? sum / (float) numChannels : 0.0f);

        if (mode == TriggerMode::Sync)
        {
            if (timing.playing)
            {
                if (lastSyncPhase < 0.0 || phase < lastSyncPhase
                    || std::abs (phase - lastSyncPhase - timing.increment) > 2.0 * timing.increment + 1e-7)
                    display.startDisplayCycle (timing.periodMs);

                display.writeDisplayBin (phase, inputPeak, outputPeak, frame.sidechainLevel);
                lastSyncPhase = phase;
            }
            else
            {
                lastSyncPhase = -1.0;
            }
        }
        else
        {
            display.writeTriggerBin (inputPeak, outputPeak, frame.sidechainLevel);
        }
    }

    if (timing.playing)
        beatPosition = timing.beatPosition + (double) numSamples * timing.beatsPerSample;

    display.publishPlayhead (phase);
}
