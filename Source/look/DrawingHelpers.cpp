#include "DrawingHelpers.h"

void drawLabelText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, float fontHeight,
                    juce::Colour colour, juce::Justification justification)
{
    // Laying out a text costs more than filling it; a repaint of a strip elsewhere skips it. The glyphs' smoothed
    // edges can reach a pixel past their box, hence the margin.
    if (! g.clipRegionIntersects (area.expanded (2)))
        return;

    g.setColour (colour);
    g.setFont (juce::FontOptions (fontHeight));
    g.drawText (text, area.toFloat(), justification, true);
}

juce::Path makeCurvePath (const Curve& curve, juce::Rectangle<float> area)
{
    constexpr int kSegments = 350;
    juce::Path path;

    for (int i = 0; i <= kSegments; ++i)
    {
        const auto t = (float) i / (float) kSegments;
        const juce::Point<float> point { area.getX() + area.getWidth() * t,
                                         area.getBottom() - evaluateCurve (curve, t) * area.getHeight() };

        if (i == 0)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
    }

    return path;
}
