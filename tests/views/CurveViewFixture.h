#pragma once

#include "ViewTestSupport.h"
#include "support/TestCurves.h"
#include "views/CurveEditor.h"

/** The curve view at its standard size over a known curve: (0, 0.8), (0.25, 0.2), (0.5, 0.2), (0.75, 0.6),
    (1, 0.8), linked. Segment 0 falls, segment 1 is flat, segment 2 rises. */
class CurveViewTest : public ::testing::Test
{
protected:
    static constexpr int kWidth = 554;
    static constexpr int kHeight = 210;

    static Curve standardCurve()
    {
        return makeCurve ({ { 0.0f, 0.8f, 0.0f }, { 0.25f, 0.2f, 0.0f }, { 0.5f, 0.2f, 0.0f }, { 0.75f, 0.6f, 0.0f },
                            { 1.0f, 0.8f, 0.0f } });
    }

    // These tests place points at exact positions off the grid; snapping has tests of its own.
    void SetUp() override
    {
        window.processor().setSnapToGrid (false);
        install (standardCurve());
    }

    void install (const Curve& curve) { window.bank().setCurve (curve, PresetBank::kCurrentPreset); }

    Curve active() { return window.bank().getActiveCurve(); }
    EditHistory& history() { return window.view->history; }
    CurveViewGeometry geometry() { return window.view->getGeometry(); }

    /** Where point i of the active curve is drawn. */
    juce::Point<float> pointOnScreen (int index) { return geometry().pointToScreen (active().points[(size_t) index]); }

    /** The pixel at a curve position and level. */
    juce::Point<float> at (float position, float level) { return geometry().pointToScreen ({ position, level, 0.0f }); }

    /** The pixel on the drawn curve at a position, moved down by an offset. */
    juce::Point<float> onCurve (float position, float offsetDown = 0.0f)
    {
        return at (position, evaluateCurve (active(), position)) + juce::Point<float> (0.0f, offsetDown);
    }

    void useAudioMode() { window.setParameter (ParameterIds::mode, 1.0f); }

    ViewWindow<CurveEditor> window { kWidth, kHeight };
};
