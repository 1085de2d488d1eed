/*
 * Builds the test buffers and measures how far an output departs from a delayed input. The
 * generators return new buffers, while the kicks are mixed into one the caller already has.
 */
#include "TestSignals.h"

#include <cmath>

juce::AudioBuffer<float> TestSignals::constant (int numChannels, int numSamples, float level)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int channel = 0; channel < numChannels; ++channel)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), level, numSamples);

    return buffer;
}

juce::AudioBuffer<float> TestSignals::noise (int numChannels, int numSamples, float level)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    // The fixed seed makes each call with the same arguments return the same samples. The channels
    // differ because they draw from one running sequence.
    juce::Random random (0x4d61726c);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, level * (2.0f * random.nextFloat() - 1.0f));

    return buffer;
}

void TestSignals::addKicks (juce::AudioBuffer<float>& buffer, int firstChannel, int numChannels, double sampleRate,
                            const std::vector<int>& kickStarts, float peak)
{
    // A thump that only decays: it crosses the detector's threshold once, on its first sample.
    const auto decaySamples = 0.02 * sampleRate;
    // At 44.1 kHz this is 8820 samples against a decay constant of 882, so a kick is cut off at
    // about e^-10 of its peak. One that starts near the end of the buffer is truncated.
    const auto kickLength = (int) (0.2 * sampleRate);

    for (const auto start : kickStarts)
        for (int i = 0; i < kickLength && start + i < buffer.getNumSamples(); ++i)
            for (int channel = firstChannel; channel < firstChannel + numChannels; ++channel)
                buffer.addSample (channel, start + i, peak * (float) std::exp (-i / decaySamples));
}

float TestSignals::maxDifferenceFromDelayed (const juce::AudioBuffer<float>& output,
                                             const juce::AudioBuffer<float>& input, int delay)
{
    auto largest = 0.0f;

    for (int channel = 0; channel < output.getNumChannels(); ++channel)
    {
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            // With a delay of 3, output sample 2 is compared with silence and sample 3 with input
            // sample 0.
            const auto source = i - delay;
            const auto expected = source >= 0 ? input.getSample (channel, source) : 0.0f;
            largest = juce::jmax (largest, std::abs (output.getSample (channel, i) - expected));
        }
    }

    return largest;
}
