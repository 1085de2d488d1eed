#pragma once

#include "CurvePaths.h"
#include "CurveViewGeometry.h"
#include "CurveViewPicture.h"
#include "TriggerMarkers.h"
#include "WaveformColumns.h"

#include <juce_graphics/juce_graphics.h>

/** Draws the curve view from the values it is given: the grid, the audio of the period, the threshold, the curve
    and its points, the hint, the trigger markers, the playhead, END, the time labels, the selection rectangle and
    the value label, in that order. It reads nothing else, so a paint of part of the view draws the same pixels
    there as a paint of the whole. */
class CurveViewPainter
{
public:
    void paint (juce::Graphics& g, const CurveViewGeometry& geometry, const CurveViewPicture& picture,
                const WaveformColumns& waveform, const TriggerMarkers& markers);

private:
    static void paintGrid (juce::Graphics& g, const CurveViewGeometry& geometry);
    static void paintWaveform (juce::Graphics& g, const CurveViewGeometry& geometry, const WaveformColumns& columns);
    void paintCurve (juce::Graphics& g, const CurveViewGeometry& geometry, const CurveViewPicture& picture);
    static void paintSelectionArea (juce::Graphics& g, juce::Rectangle<float> area);
    static void paintValueLabel (juce::Graphics& g, const PointValueLabel& label);
    static void paintEndMarker (juce::Graphics& g, const CurveViewGeometry& geometry, float end);
    static void paintThresholdLine (juce::Graphics& g, const CurveViewGeometry& geometry, const ThresholdLine& line);
    static void paintMarkers (juce::Graphics& g, const TriggerMarkers& markers);
    static void paintHint (juce::Graphics& g, const CurveViewGeometry& geometry, SignalHint::Kind hint);
    static void paintTimeLabels (juce::Graphics& g, const CurveViewGeometry& geometry, float cycleLengthMs);

    CurvePaths curvePaths;
};
