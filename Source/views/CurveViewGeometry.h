#pragma once

#include "../curves/Curve.h"

#include <juce_graphics/juce_graphics.h>

/** Where things sit in the curve view for a given component size: the plot inside its margins, the maps between
    curve values and pixels, and the hit tests the mouse handlers use. Recomputed from the size on every use. */
class CurveViewGeometry
{
public:
    static constexpr float kSideMargin = 12.0f;
    static constexpr float kTopMargin = 14.0f;
    static constexpr float kPointHitRadius = 11.0f;
    static constexpr float kEndHitDistance = 8.0f;
    static constexpr float kBendAreaMargin = 8.0f;
    static constexpr float kBendCatchDistance = 18.0f;

    struct TimeLabel
    {
        juce::String text;
        juce::Rectangle<int> area;
    };

    CurveViewGeometry (int width, int height) noexcept;

    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }
    int getPlotWidth() const noexcept { return plotW; }
    int getPlotHeight() const noexcept { return plotH; }
    bool hasPlot() const noexcept { return plotW > 0 && plotH > 0; }

    juce::Rectangle<float> getPlotArea() const noexcept;
    float getPlotBottom() const noexcept;
    float getMidY() const noexcept;

    juce::Point<float> pointToScreen (const CurvePoint& point) const noexcept;

    /** Curve position and level under a pixel, not clamped; 0 while the plot has no size. */
    float positionAt (float px) const noexcept;
    float levelAt (float py) const noexcept;

    float getEndX (float audioEnd) const noexcept;
    juce::Rectangle<float> getEndTag (float audioEnd) const noexcept;
    bool hitsEndMarker (juce::Point<float> position, float audioEnd) const noexcept;

    /** The first point within the hit radius, or -1. */
    int findPointAt (const Curve& curve, juce::Point<float> position) const noexcept;

    /** A SHIFT press bends only inside the plot grown by a margin and close to the drawn curve. */
    bool isNearDrawnCurve (const Curve& curve, juce::Point<float> position) const noexcept;

    /** Line i of the time grid: the period's sixteenths, every second one an eighth. */
    int getGridLineX (int index) const noexcept;
    int getGridLineY (int index) const noexcept;
    float getColumnCentre (int bin) const noexcept;
    int getPlayheadX (float phase) const noexcept;

    /** Label l = 0..4 of the time axis under the plot, for a period of the given length. */
    TimeLabel getTimeLabel (int index, float cycleLengthMs) const;

    static juce::String formatMilliseconds (double value);

private:
    int width;
    int height;
    int plotW;
    int plotH;
};
