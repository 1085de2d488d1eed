#pragma once

#include "../curves/Curve.h"
#include "CurveViewGeometry.h"
#include "WaveformColumns.h"

#include <juce_graphics/juce_graphics.h>

/** Where the curve view's drawing differs between two pictures, as horizontal spans in view coordinates, so a
    refresh repaints those strips and leaves the rest of the view as it is. Each span covers every pixel the
    change can touch, anti-aliased edges, stroke joins and outline segments included; an empty span means the
    two draw the same there. */
namespace CurveViewChanges
{
    /** The curve's line, fill and point rings, and the smoothed line as far as `smoothedReach` (a share of the
        period) carries a change; the whole plot when the point count or link differs, or the smoothed line's change
        runs over an edge of the period into the other. */
    juce::Range<float> curveSpan (const CurveViewGeometry& geometry, const Curve& before, const Curve& after,
                                  float smoothedReach = 0.0f);

    /** The audio columns and the sidechain outline. */
    juce::Range<float> columnSpan (const CurveViewGeometry& geometry, const WaveformColumns& before,
                                   const WaveformColumns& after);

    /** The playhead line, from one column to another. */
    juce::Range<float> playheadSpan (int before, int after);

    /** The END marker's shade, line and tag. */
    juce::Range<float> endSpan (const CurveViewGeometry& geometry, float before, float after);
}
