#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** A host transport playing at 120 BPM, advanced block by block. */
class BenchPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (120.0);
        info.setPpqPosition (ppq);
        return info;
    }

    void advance (int numSamples, double sampleRate) { ppq += (double) numSamples * 2.0 / sampleRate; }

private:
    double ppq = 0.0;
};
