#pragma once

#include "../curves/Curve.h"
#include "SmoothedCurve.h"

#include <juce_graphics/juce_graphics.h>

/** The curve view's outlines of the curve, kept while the curve, the plot and the scale of the pixels they are
    drawn at stay the same: a refresh that repaints a strip of the view fills the same outlines again instead of
    tracing and stroking the curve on every paint. */
class CurvePaths
{
public:
    struct Outlines
    {
        juce::Path fill;
        juce::Path glow;
        juce::Path line;
        // What SMOOTH makes of the curve, stroked; empty without it.
        juce::Path smoothed;
    };

    /** The area under the curve, and the curve stroked as its glow and as its line, exactly as Graphics::strokePath
        strokes it at the given scale of physical pixels. */
    const Outlines& get (const Curve& curve, juce::Rectangle<float> plotArea, float pixelScale,
                         const SmoothedCurve& smoothed = {});

    static constexpr float kGlowWidth = 7.0f;
    static constexpr float kLineWidth = 2.3f;
    static constexpr float kSmoothedWidth = 1.3f;

private:
    Outlines outlines;
    Curve builtCurve = makeDefaultCurve();
    juce::Rectangle<float> builtArea;
    SmoothedCurve builtSmoothed;
    float builtScale = 0.0f;
    bool built = false;
};
