#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** Input signals for driving the hosted plug-in. */
namespace TestSignals
{
    /** Every channel held at one level: the output then reads directly as the gain. */
    juce::AudioBuffer<float> constant (int numChannels, int numSamples, float level);

    /** A deterministic noise-like signal, different on each channel, for checking exact pass-through. */
    juce::AudioBuffer<float> noise (int numChannels, int numSamples, float level);

    /** Kicks on the given channels: silence, then an instant attack to `peak` decaying over a few tens of
        milliseconds, starting at each of the given samples. */
    void addKicks (juce::AudioBuffer<float>& buffer, int firstChannel, int numChannels, double sampleRate,
                   const std::vector<int>& kickStarts, float peak);

    /** Largest difference between `output` and `input` delayed by `delay` samples (silence before it), over all
        channels `output` has. */
    float maxDifferenceFromDelayed (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& input,
                                    int delay);
}
