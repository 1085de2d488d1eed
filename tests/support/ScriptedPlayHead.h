#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

/** A host transport for tests: tempo, beat position, sample position and playing flag, advanced block by block
    with the real sample rate. Fields left empty are not reported, as a host that does not know them would do. */
class ScriptedPlayHead final : public juce::AudioPlayHead
{
public:
    std::optional<double> bpm { 120.0 };
    double transportBpm = 120.0; // the tempo the position moves at, whatever is reported
    std::optional<double> ppq { 0.0 };
    std::optional<juce::int64> samples;
    bool playing = true;
    bool hasPosition = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};

        PositionInfo info;
        info.setIsPlaying (playing);

        if (bpm.has_value())
            info.setBpm (*bpm);

        if (ppq.has_value())
            info.setPpqPosition (*ppq);

        if (samples.has_value())
            info.setTimeInSamples (*samples);

        return info;
    }

    /** Moves the beat position on by one block, as a playing host does. */
    void advance (int numSamples, double sampleRate)
    {
        if (playing && ppq.has_value())
            *ppq += (double) numSamples * transportBpm / (60.0 * sampleRate);

        if (playing && samples.has_value())
            *samples += numSamples;
    }
};
