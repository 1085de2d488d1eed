/*
 * Converts between frequency and pixel position on a logarithmic axis, and limits and formats the
 * band edges. The two conversions are inverses within the axis, so a handle lands under the mouse
 * that dragged it unless a limit holds it back.
 */
#include "FrequencyScale.h"

#include <cmath>

namespace
{
    constexpr float kMargin = 8.0f;
}

// Takes off both 8-pixel margins.
FrequencyScale::FrequencyScale (int width) noexcept
    : axisWidth (width - 16)
{
}

float FrequencyScale::frequencyToX (float frequency) const noexcept
{
    // The axis spans a ratio of 1000, from 20 Hz to 20 kHz. At width 316, 200 Hz lies a third of
    // the way along, at x 108. The frequency must be above zero for the logarithm.
    return kMargin + std::log (frequency / kLowestFrequency) * (float) axisWidth / std::log (1000.0f);
}

float FrequencyScale::xToFrequency (float x) const noexcept
{
    // Positions in the margins or outside count as the nearest end, and a control with no room for
    // an axis gives 20 Hz instead of dividing by zero.
    const auto t = axisWidth > 0 ? juce::jlimit (0.0f, 1.0f, (x - kMargin) / (float) axisWidth) : 0.0f;
    return kLowestFrequency * std::pow (1000.0f, t);
}

float FrequencyScale::spectrumPointX (int index, int count) const noexcept
{
    // Needs at least two points, since the first and last sit on the two ends of the axis.
    return kMargin + (float) (axisWidth * index) / (float) (count - 1);
}

FrequencyScale::Handle FrequencyScale::chooseHandle (float x, float lowX, float highX) noexcept
{
    return std::abs (x - highX) < std::abs (x - lowX) ? highHandle : lowHandle;
}

float FrequencyScale::limitLowEdge (float frequency, float highHz) noexcept
{
    if (frequency < kLowestFrequency)
        return kLowestFrequency;

    return juce::jmin (frequency, highHz / kMinimumEdgeRatio, kHighestLowEdge);
}

float FrequencyScale::limitHighEdge (float frequency, float lowHz) noexcept
{
    // With low at 20 Hz the fixed 40 Hz floor decides; with low at 1000 Hz the ratio does, at 1025
    // Hz.
    const auto lowest = juce::jmax (lowHz * kMinimumEdgeRatio, kLowestHighEdge);
    return frequency < lowest ? lowest : juce::jmin (frequency, kHighestFrequency);
}

juce::String FrequencyScale::formatFrequency (float frequency)
{
    if (frequency >= 1000.0f)
        return juce::String (frequency / 1000.0f, 1) + "k";

    return juce::String ((int) frequency);
}

juce::String FrequencyScale::bandText (float lowHz, float highHz)
{
    return formatFrequency (juce::jmin (lowHz, highHz)) + " Hz  -  " + formatFrequency (juce::jmax (lowHz, highHz)) + " Hz";
}
