#pragma once

#include "../curves/Curve.h"
#include "CurveSelection.h"
#include "PointValueLabel.h"
#include "SignalHint.h"
#include "SmoothedCurve.h"
#include "ThresholdLine.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>

/** Everything the curve view draws apart from the audio columns and the trigger markers, read once per paint. */
struct CurveViewPicture
{
    Curve curve = makeDefaultCurve();
    bool endShown = false;
    float end = 0.0f;
    int playheadX = 0;
    float cycleLengthMs = 0.0f;
    SmoothedCurve smoothed;
    juce::Point<int> size;
    SignalHint::Kind hint = SignalHint::Kind::none;
    bool thresholdShown = false;
    ThresholdLine threshold;
    CurveSelection selection;
    std::optional<PointValueLabel> label;
    juce::Rectangle<float> selectionArea;
};
