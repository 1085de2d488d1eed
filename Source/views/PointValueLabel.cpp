/*
 * Builds the text and position of the label beside a curve point. make is the entry point: it
 * formats both lines, measures the wider one to size the box, has place find a spot for it, and
 * rounds the result to whole pixels. The other functions depend only on their arguments.
 */
#include "PointValueLabel.h"

#include "CurveGrid.h"
#include "CurveViewGeometry.h"

#include <cmath>

namespace
{
    // Goes through fromUTF8 because juce::String expects plain ASCII when built directly from a
    // char literal.
    const juce::String kMinus = juce::String::fromUTF8 ("\xe2\x88\x92");
}

juce::String PointValueLabel::formatTime (float position, float cycleLengthMs)
{
    // A negative division means the position is not on a grid line. In a 500 ms period, 0.25 reads
    // as 125 ms and 4/16, while 0.28 shows 4.5/16.
    const auto division = CurveGrid::divisionAt (position);
    const auto sixteenths = division >= 0 ? juce::String (division)
                                          : juce::String (position * (float) CurveGrid::kTimeDivisions, 1);
    return CurveViewGeometry::formatMilliseconds ((double) position * (double) cycleLengthMs) + " ms"
         + juce::String::fromUTF8 (" \xc2\xb7 ") + sixteenths + "/" + juce::String (CurveGrid::kTimeDivisions);
}

juce::String PointValueLabel::formatLevel (float level)
{
    // Zero has no logarithm, so it is answered here before the conversion.
    if (level <= 0.0f)
        return kMinus + "inf dB";

    // Rounds to tenths before the sign is checked. A level of 0.5 is -6.02 dB, which becomes -60
    // tenths and reads 6.0 with a minus in front; 0.999 rounds to zero and takes the branch
    // without a sign.
    const auto tenths = std::round (20.0 * std::log10 ((double) level) * 10.0);

    // A level a hair under the top rounds to 0.0, never to a negative zero.
    if (tenths >= 0.0)
        return juce::String (std::abs (tenths) / 10.0, 1) + " dB";

    return kMinus + juce::String (-tenths / 10.0, 1) + " dB";
}

juce::Rectangle<float> PointValueLabel::place (juce::Point<float> point, juce::Point<float> size,
                                               juce::Rectangle<float> plot) noexcept
{
    const auto right = point.x + kGap;
    const auto left = point.x - kGap - size.x;
    const auto above = point.y - kGap - size.y;
    const auto below = point.y + kGap;

    // The order is the preference, and the first corner that fits wholly wins. In a 200 by 100
    // plot, a 60 by 26 label for a point at (195, 5) fails the first three and lands below left,
    // at (127, 13).
    for (const auto& corner : { juce::Point<float> { right, above }, juce::Point<float> { left, above },
                                juce::Point<float> { right, below }, juce::Point<float> { left, below } })
    {
        const juce::Rectangle<float> area { corner.x, corner.y, size.x, size.y };

        if (plot.contains (area))
            return area;
    }

    // Only a plot smaller than the label gets here.
    return juce::Rectangle<float> { right, above, size.x, size.y }.constrainedWithin (plot);
}

PointValueLabel PointValueLabel::make (const CurvePoint& point, juce::Point<float> onScreen, float cycleLengthMs,
                                       juce::Rectangle<float> plot)
{
    PointValueLabel label;
    label.timeText = formatTime (point.x, cycleLengthMs);
    label.levelText = formatLevel (point.y);

    // The same font height that the painter draws the text with, so the measured width suits the
    // drawn text.
    const juce::Font font { juce::FontOptions (kFontHeight) };
    const auto textWidth = juce::jmax (juce::GlyphArrangement::getStringWidth (font, label.timeText),
                                       juce::GlyphArrangement::getStringWidth (font, label.levelText));
    // The width is rounded up so that the text is not cut short, and the height is 26: two rows of
    // 11 and 2 pixels of padding above and below.
    const juce::Point<float> size { std::ceil (textWidth) + 2.0f * kPadding, 2.0f * kLineHeight + kPadding };
    // Whole pixels keep the text crisp; the plot's edges are whole pixels too, so the label stays inside.
    const auto area = place (onScreen, size, plot);
    label.area = area.withPosition (std::round (area.getX()), std::round (area.getY()));
    return label;
}
