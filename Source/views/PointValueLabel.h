#pragma once

#include "../curves/Curve.h"

#include <juce_graphics/juce_graphics.h>

/** The label beside a point that is dragged or pointed at: its time in the period and the gain it gives. */
struct PointValueLabel
{
    static constexpr float kFontHeight = 8.5f;
    static constexpr float kLineHeight = 11.0f;
    static constexpr float kPadding = 4.0f;
    /** Room between the point's centre and the label: the ring's radius and a little air. */
    static constexpr float kGap = 8.0f;

    juce::String timeText;
    juce::String levelText;
    juce::Rectangle<float> area;

    bool operator== (const PointValueLabel& other) const noexcept
    {
        return timeText == other.timeText && levelText == other.levelText && area == other.area;
    }

    bool operator!= (const PointValueLabel& other) const noexcept { return ! operator== (other); }

    /** "125 ms · 4/16": the point's time in a period of the given length and in sixteenths of the period (one
        decimal between grid lines). */
    static juce::String formatTime (float position, float cycleLengthMs);

    /** "−6.0 dB": the gain the level gives at AMOUNT 100 %, "−inf dB" at the bottom. */
    static juce::String formatLevel (float level);

    /** Where a label of the given size goes beside a point: above and to the right where it fits, else on another
        side, always inside the plot and clear of the point's ring. */
    static juce::Rectangle<float> place (juce::Point<float> point, juce::Point<float> size,
                                         juce::Rectangle<float> plot) noexcept;

    /** The label for a point drawn at a position on screen. */
    static PointValueLabel make (const CurvePoint& point, juce::Point<float> onScreen, float cycleLengthMs,
                                 juce::Rectangle<float> plot);
};
