/*
 * Answers position queries as a host's transport would, deriving time and beat from one sample
 * counter. advance() moves that counter, so a caller runs it after each block.
 */
#include "ScriptedPlayHead.h"

ScriptedPlayHead::ScriptedPlayHead (double rate, double tempo, bool isPlaying, double ppq)
    : sampleRate (rate), bpm (tempo), playing (isPlaying), startPpq (ppq)
{
}

juce::Optional<juce::AudioPlayHead::PositionInfo> ScriptedPlayHead::getPosition() const
{
    PositionInfo info;
    info.setBpm (bpm);
    info.setIsPlaying (playing);
    info.setTimeInSamples (samplePosition);
    info.setTimeInSeconds ((double) samplePosition / sampleRate);
    info.setPpqPosition (getPpqAtSample (samplePosition));
    info.setTimeSignature (TimeSignature { 4, 4 });
    return info;
}

void ScriptedPlayHead::advance (int numSamples) noexcept
{
    if (playing)
        samplePosition += numSamples;
}

double ScriptedPlayHead::getPpqAtSample (juce::int64 sampleIndex) const noexcept
{
    // At 120 bpm and 48000 Hz, sample 24000 lies 24000 * 120 / (60 * 48000) = 1 quarter note after
    // the start.
    return startPpq + (double) sampleIndex * bpm / (60.0 * sampleRate);
}
