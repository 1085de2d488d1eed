#pragma once

#include "../curves/Curve.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** What SMOOTH makes of the drawn curve, as the curve view shows it beside the curve: the curve's levels averaged
    over the smoothing time, exactly as the engine's triangular window averages its gains, and moved right by
    what the smoothing makes the duck late. The period repeats, so the curve's end runs into its start. */
struct SmoothedCurve
{
    /** The smoothing time and the delay it adds, each as a share of the period; both 0 draw nothing. */
    float width = 0.0f;
    float late = 0.0f;

    bool isShown() const noexcept { return width > 0.0f; }

    bool operator== (const SmoothedCurve& other) const noexcept
    {
        return juce::exactlyEqual (width, other.width) && juce::exactlyEqual (late, other.late);
    }

    bool operator!= (const SmoothedCurve& other) const noexcept { return ! operator== (other); }

    /** For SMOOTH's time and the delay it adds, in a period of the given length; nothing before the length is known. */
    static SmoothedCurve make (double smoothingMs, double lateMs, double periodMs) noexcept;

    /** The smoothed level at `count` even steps over one period, from its start. */
    std::vector<float> levels (const Curve& curve, int count) const;

    /** The smoothed levels as an open line over the area: level 1 on its top edge, level 0 on its bottom. */
    juce::Path makePath (const Curve& curve, juce::Rectangle<float> area) const;

    /** How far, in share of the period, a change of the curve at one place moves the smoothed line. */
    float reach() const noexcept { return 0.5f * width + late; }
};
