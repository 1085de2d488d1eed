#pragma once

#include <juce_graphics/juce_graphics.h>

/** The band control's frequency axis, logarithmic from 20 Hz to 20 kHz between 8-pixel margins, and the rules
    for moving its two band edges. */
class FrequencyScale
{
public:
    static constexpr float kLowestFrequency = 20.0f;
    static constexpr float kHighestFrequency = 20000.0f;
    static constexpr float kMinimumEdgeRatio = 1.025f;
    static constexpr float kHighestLowEdge = 18000.0f;
    static constexpr float kLowestHighEdge = 40.0f;

    enum Handle
    {
        none = 0,
        lowHandle = 1,
        highHandle = 2
    };

    explicit FrequencyScale (int width) noexcept;

    float frequencyToX (float frequency) const noexcept;
    float xToFrequency (float x) const noexcept;

    /** x of point i of the spectrum line, for `count` points spread over the axis. */
    float spectrumPointX (int index, int count) const noexcept;

    /** The handle a press at x picks: the high one only when it is strictly nearer. */
    static Handle chooseHandle (float x, float lowX, float highX) noexcept;

    /** The value a drag of the low edge to a frequency sets: at least 20 Hz, at most 18 kHz and at most the high
        edge divided by 1.025. */
    static float limitLowEdge (float frequency, float highHz) noexcept;

    /** The value a drag of the high edge sets: at most 20 kHz, at least 40 Hz and the low edge times 1.025. */
    static float limitHighEdge (float frequency, float lowHz) noexcept;

    /** 80.9 reads "80", 12500 reads "12.5k". */
    static juce::String formatFrequency (float frequency);

    /** The line under the graph: the lower edge first, whichever parameter holds it. */
    static juce::String bandText (float lowHz, float highHz);

private:
    int axisWidth;
};
