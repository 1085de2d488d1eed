#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** A host transport: a fixed tempo, a beat position that starts where it is told and advances with the real
    sample rate, and a playing flag. */
class ScriptedPlayHead final : public juce::AudioPlayHead
{
public:
    ScriptedPlayHead (double sampleRate, double bpm, bool isPlaying, double startPpq = 0.0);

    juce::Optional<PositionInfo> getPosition() const override;

    /** Moves the transport on by one processed block; a stopped transport stays where it is. */
    void advance (int numSamples) noexcept;

    double getPpqAtSample (juce::int64 sampleIndex) const noexcept;

private:
    const double sampleRate;
    const double bpm;
    const bool playing;
    const double startPpq;
    juce::int64 samplePosition = 0;
};
