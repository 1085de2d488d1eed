/*
 * Derives the plot size from the view size once, in the constructor, and bases the conversions
 * between curve values and pixels on it. Curve levels grow upwards and screen y downwards, so
 * vertical maps count from the plot's bottom. Hit tests work in pixels on converted positions,
 * which keeps their reach the same at any view size.
 */
#include "CurveViewGeometry.h"

#include "../engine/DisplayCapture.h"

#include <cmath>

// The 24 is the side margin twice, and the 28 is the top margin plus an equal strip below for the
// time labels. A view of 424 by 228 has a plot of 400 by 200, and a view smaller than its margins
// gets a plot size of 0 rather than a negative one.
CurveViewGeometry::CurveViewGeometry (int widthToUse, int heightToUse) noexcept
    : width (widthToUse),
      height (heightToUse),
      plotW (juce::jmax (0, widthToUse - 24)),
      plotH (juce::jmax (0, heightToUse - 28))
{
}

juce::Rectangle<float> CurveViewGeometry::getPlotArea() const noexcept
{
    return { kSideMargin, kTopMargin, (float) plotW, (float) plotH };
}

float CurveViewGeometry::getPlotBottom() const noexcept
{
    return kTopMargin + (float) plotH;
}

float CurveViewGeometry::getMidY() const noexcept
{
    return kTopMargin + (float) plotH * 0.5f;
}

juce::Point<float> CurveViewGeometry::pointToScreen (const CurvePoint& point) const noexcept
{
    // In a 424 by 228 view, the point (0.5, 0.25) lands at x = 12 + 200 = 212 and y = 214 - 50 =
    // 164.
    return { kSideMargin + (float) plotW * point.x, getPlotBottom() - (float) plotH * point.y };
}

float CurveViewGeometry::positionAt (float px) const noexcept
{
    // A view without a plot must not hand NaN or infinity to the curve or the END parameter.
    return plotW > 0 ? (px - kSideMargin) / (float) plotW : 0.0f;
}

float CurveViewGeometry::levelAt (float py) const noexcept
{
    return plotH > 0 ? (getPlotBottom() - py) / (float) plotH : 0.0f;
}

float CurveViewGeometry::getEndX (float audioEnd) const noexcept
{
    return kSideMargin + (float) plotW * audioEnd;
}

juce::Rectangle<float> CurveViewGeometry::getEndTag (float audioEnd) const noexcept
{
    return { getEndX (audioEnd) - 36.0f, 19.0f, 36.0f, 20.0f };
}

bool CurveViewGeometry::hitsEndMarker (juce::Point<float> position, float audioEnd) const noexcept
{
    return std::abs (position.x - getEndX (audioEnd)) < kEndHitDistance || getEndTag (audioEnd).contains (position);
}

int CurveViewGeometry::findPointAt (const Curve& curve, juce::Point<float> position) const noexcept
{
    // Where hit circles overlap, the lowest index wins, not the nearest point.
    for (int i = 0; i < curve.count; ++i)
        if (position.getDistanceFrom (pointToScreen (curve.points[(size_t) i])) < kPointHitRadius)
            return i;

    return -1;
}

bool CurveViewGeometry::isNearDrawnCurve (const Curve& curve, juce::Point<float> position) const noexcept
{
    // The 16 is kBendAreaMargin on both sides.
    const juce::Rectangle<float> area { kSideMargin - kBendAreaMargin, kTopMargin - kBendAreaMargin,
                                        (float) juce::jmax (0, plotW + 16), (float) juce::jmax (0, plotH + 16) };

    if (! area.contains (position))
        return false;

    // The grown area admits pixels up to 8 outside the plot, where the position falls below 0 or
    // above 1, so it is clamped before the curve is evaluated. Closeness is measured straight up
    // or down, not as the shortest distance to the line, which makes the catch zone narrower
    // across a steep segment.
    const auto t = juce::jlimit (0.0f, 1.0f, positionAt (position.x));
    const auto curveY = getPlotBottom() - (float) plotH * evaluateCurve (curve, t);
    return std::abs (curveY - position.y) < kBendCatchDistance;
}

int CurveViewGeometry::getGridLineX (int index) const noexcept
{
    // The cast drops the fraction, so that a line starts on a whole pixel.
    return (int) (kSideMargin + (float) index * (float) plotW * 0.0625f);
}

int CurveViewGeometry::getGridLineY (int index) const noexcept
{
    return (int) (kTopMargin + (float) index * (float) plotH * 0.25f);
}

float CurveViewGeometry::getColumnCentre (int bin) const noexcept
{
    // The half moves from a bin's left edge to its middle.
    return kSideMargin + ((float) bin + 0.5f) * (float) plotW / (float) DisplayCapture::kNumBins;
}

int CurveViewGeometry::getPlayheadX (float phase) const noexcept
{
    return (int) (kSideMargin + (float) plotW * phase);
}

CurveViewGeometry::TimeLabel CurveViewGeometry::getTimeLabel (int index, float cycleLengthMs) const
{
    const auto value = formatMilliseconds ((double) cycleLengthMs * index * 0.25);
    const auto tick = (int) (kSideMargin + (float) plotW * (float) index * 0.25f);
    const auto top = height - 13;

    // Starts at the view's edge, because centring it on the tick at x = 12 would put its left side
    // at -15.
    if (index == 0)
        return { value + " ms", { 0, top, 54, 12 } };

    // The inner labels are centred on their ticks and go without the unit.
    if (index < 4)
        return { value, { tick - 27, top, 54, 12 } };

    // The last label ends at the component's edge instead of overhanging it.
    const auto left = juce::jmin (width, tick - 27);
    // In a view 424 wide the last tick is at 412, so the label runs from 385 to 424, 39 pixels
    // wide.
    return { value + " ms", { left, top, width - left, 12 } };
}

juce::String CurveViewGeometry::formatMilliseconds (double value)
{
    // Whole milliseconds fit every label at every rate and tempo; short periods keep one decimal.
    if (! (std::abs (value) < 1.0e15))
        return juce::String (value);

    // NaN and infinity fail the comparison above and have already returned, so llround gets a
    // finite value that fits. The limit is 9.95 because one decimal would turn 9.96 into 10.0,
    // where this gives 10; 9.94 still reads 9.9.
    if (std::abs (value) >= 9.95 || juce::exactlyEqual (value, 0.0))
        return juce::String ((juce::int64) std::llround (value));

    return juce::String (value, 1);
}
