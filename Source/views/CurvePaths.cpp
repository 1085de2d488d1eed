/*
 * Rebuilds the stroked and filled paths when an input differs from the one they were last built
 * for, and otherwise hands back the stored set. The result refers to a member, so a later call
 * with other inputs rewrites what an earlier caller still holds.
 */
#include "CurvePaths.h"

#include "../look/DrawingHelpers.h"

const CurvePaths::Outlines& CurvePaths::get (const Curve& curve, juce::Rectangle<float> plotArea, float pixelScale,
                                             const SmoothedCurve& smoothed)
{
    // The built flag forces the first build, whatever the initial keys happen to equal.
    if (built && curvesEqual (curve, builtCurve) && plotArea == builtArea && juce::exactlyEqual (pixelScale, builtScale)
        && smoothed == builtSmoothed)
        return outlines;

    const auto line = makeCurvePath (curve, plotArea);

    // The open curve line is extended to the plot's bottom right and bottom left corners, then
    // closed into an area.
    outlines.fill = line;
    outlines.fill.lineTo (plotArea.getRight(), plotArea.getBottom());
    outlines.fill.lineTo (plotArea.getX(), plotArea.getBottom());
    outlines.fill.closeSubPath();

    // The same stroke a graphics context builds for strokePath: no transform, and the accuracy of its pixels.
    const auto stroke = [&] (float width, juce::Path& out)
    {
        out.clear();
        juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
            .createStrokedPath (out, line, {}, pixelScale);
    };

    stroke (kGlowWidth, outlines.glow);
    stroke (kLineWidth, outlines.line);
    outlines.smoothed.clear();

    // The path was cleared above, so switching smoothing off leaves no old outline behind.
    if (smoothed.isShown())
        juce::PathStrokeType (kSmoothedWidth, juce::PathStrokeType::curved, juce::PathStrokeType::butt)
            .createStrokedPath (outlines.smoothed, smoothed.makePath (curve, plotArea), {}, pixelScale);

    builtCurve = curve;
    builtArea = plotArea;
    builtSmoothed = smoothed;
    builtScale = pixelScale;
    built = true;
    return outlines;
}
