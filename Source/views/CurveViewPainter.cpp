/*
 * Renders one frame of the curve view back to front, so each step covers what earlier steps left.
 * Positions and sizes come from the geometry, the picture and the ready-made waveform columns and
 * markers. The drawing steps are static and work from their arguments alone, except the curve
 * step, which asks the curvePaths member for its outlines. Every step sets its own colour before
 * drawing, because the Graphics context keeps the last one set.
 */
#include "CurveViewPainter.h"

#include "../look/DrawingHelpers.h"
#include "../look/Palette.h"
#include "CurveGrid.h"

namespace
{
    juce::PathStrokeType makeStroke (float width)
    {
        // Butt ends stop the stroke exactly at the path's end points, and mitred joints keep its
        // corners sharp.
        return { width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };
    }

    juce::Colour atAlpha (juce::Colour colour, int alpha)
    {
        // The cast selects the overload that takes alpha from 0 to 255; the float overload reads
        // it as 0 to 1.
        return colour.withAlpha ((juce::uint8) alpha);
    }
}

void CurveViewPainter::paint (juce::Graphics& g, const CurveViewGeometry& geometry, const CurveViewPicture& picture,
                              const WaveformColumns& waveform, const TriggerMarkers& markers)
{
    g.setColour (Palette::kViewBackgroundColour);
    g.fillRoundedRectangle (juce::Rectangle<int> (geometry.getWidth(), geometry.getHeight()).toFloat(), 8.0f);

    paintGrid (g, geometry);
    paintWaveform (g, geometry, waveform);

    // Drawn before the curve, so the dashes never cover the line or its points.
    if (picture.thresholdShown)
        paintThresholdLine (g, geometry, picture.threshold);

    paintCurve (g, geometry, picture);
    paintHint (g, geometry, picture.hint);
    paintMarkers (g, markers);

    // The playhead is one pixel wide and lies over the curve and markers. The END shade comes
    // after it, so a playhead past the end is dimmed with the rest of that stretch.
    g.setColour (atAlpha (Palette::kCreamColour, 115));
    g.fillRect (picture.playheadX, (int) CurveViewGeometry::kTopMargin, 1, geometry.getPlotHeight());

    if (picture.endShown)
        paintEndMarker (g, geometry, picture.end);

    paintTimeLabels (g, geometry, picture.cycleLengthMs);

    // An area with no width or no height also counts as empty, so a perfectly flat or upright
    // selection draws nothing.
    if (! picture.selectionArea.isEmpty())
        paintSelectionArea (g, picture.selectionArea);

    // Last, so that no other part of the view can cover the text.
    if (picture.label)
        paintValueLabel (g, *picture.label);
}

void CurveViewPainter::paintGrid (juce::Graphics& g, const CurveViewGeometry& geometry)
{
    if (! geometry.hasPlot())
        return;

    // The margins are cast to int so that the lines fill whole pixels and stay sharp.
    const auto left = (int) CurveViewGeometry::kSideMargin;
    const auto top = (int) CurveViewGeometry::kTopMargin;

    // The sixteenths points snap to, fainter between the eighths.
    for (int i = 0; i <= CurveGrid::kTimeDivisions; ++i)
    {
        g.setColour (i % 2 == 0 ? Palette::kGridColour : atAlpha (Palette::kGridColour, 110));
        g.fillRect (geometry.getGridLineX (i), top, 1, geometry.getPlotHeight());
    }

    g.setColour (Palette::kGridColour);

    // The bound is inclusive: four divisions need five lines, counting the top and bottom edges.
    for (int j = 0; j <= 4; ++j)
        g.fillRect (left, geometry.getGridLineY (j), geometry.getPlotWidth(), 1);
}

void CurveViewPainter::paintWaveform (juce::Graphics& g, const CurveViewGeometry& geometry,
                                      const WaveformColumns& columns)
{
    // Column values are half-heights in pixels, mirrored about the middle line. With midY at 100,
    // an input of 30 fills from 70 to 130.
    const auto midY = geometry.getMidY();
    const auto output = atAlpha (Palette::kMintColour, 178);
    const auto sidechain = atAlpha (Palette::kSidechainColour, 41);

    for (const auto& column : columns.getColumns())
    {
        if (! column.drawn)
            continue;

        const auto x = (float) column.x;
        g.setColour (Palette::kInputTraceColour);
        g.fillRect (x, midY - column.input, 1.0f, 2.0f * column.input);
        // The output goes over the input at about 70 % opacity (178 of 255), so the input still
        // shows through where the two overlap.
        g.setColour (output);
        g.fillRect (x, midY - column.output, 1.0f, 2.0f * column.output);

        if (column.sidechain > 0.0f)
        {
            g.setColour (sidechain);
            g.fillRect (x, midY - column.sidechain, 1.0f, 2.0f * column.sidechain);
        }
    }

    // The outlines wait until all columns are filled; stroked inside the loop, they would be
    // partly covered by later columns.
    g.setColour (atAlpha (Palette::kSidechainColour, 230));

    for (const auto* outline : { &columns.getUpperOutline(), &columns.getLowerOutline() })
        if (! outline->isEmpty())
            g.strokePath (*outline, makeStroke (1.2f));
}

void CurveViewPainter::paintCurve (juce::Graphics& g, const CurveViewGeometry& geometry, const CurveViewPicture& picture)
{
    const auto& curve = picture.curve;
    const auto& selected = picture.selection;
    const auto plotArea = geometry.getPlotArea();
    // The outlines depend on the curve, the plot area, the physical pixel scale and the smoothed
    // curve, so all four are passed on each paint. Glow, smoothed and line are filled below rather
    // than stroked, so their thickness is already part of the paths.
    const auto& outlines = curvePaths.get (curve, plotArea, g.getInternalContext().getPhysicalPixelScaleFactor(),
                                           picture.smoothed);

    // Both gradient points have x 0, which makes the fade purely vertical: alpha 31 at the top of
    // the plot down to 3 at the bottom.
    g.setGradientFill (juce::ColourGradient (atAlpha (Palette::kYellowColour, 31), 0.0f, plotArea.getY(),
                                             atAlpha (Palette::kYellowColour, 3), 0.0f, plotArea.getBottom(), false));
    g.fillPath (outlines.fill);

    g.setColour (atAlpha (Palette::kYellowColour, 31));
    g.fillPath (outlines.glow);

    // The gain the audio gets, in the output's colour, beside the curve drawn: it shows where the two part.
    if (! outlines.smoothed.isEmpty())
    {
        g.setColour (Palette::kMintColour);
        g.fillPath (outlines.smoothed);
    }

    // The drawn curve goes over the smoothed one, so it stays unbroken where they coincide.
    g.setColour (Palette::kYellowColour);
    g.fillPath (outlines.line);

    // The points come after the line so that their discs hide it. The selection holds indices into
    // this same points array, so curve and selection must belong to the same moment.
    for (int i = 0; i < curve.count; ++i)
    {
        const auto centre = geometry.pointToScreen (curve.points[(size_t) i]);
        // An 8-pixel circle about the point: a centre at (50, 20) gives a box from (46, 16) to
        // (54, 24).
        const juce::Rectangle<float> ring { centre.x - 4.0f, centre.y - 4.0f, 8.0f, 8.0f };
        const auto isSelected = selected.contains (i);
        g.setColour (isSelected ? Palette::kYellowColour : Palette::kBackgroundColour);
        g.fillEllipse (ring);
        g.setColour (isSelected ? Palette::kCreamColour : Palette::kYellowColour);
        g.drawEllipse (ring, 1.4f);
    }
}

void CurveViewPainter::paintSelectionArea (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (atAlpha (Palette::kCreamColour, 20));
    g.fillRect (area);
    // The border is drawn inside the area, over the faint fill, so it adds nothing to the
    // rectangle's size.
    g.setColour (atAlpha (Palette::kCreamColour, 140));
    g.drawRect (area, 1.0f);
}

void CurveViewPainter::paintValueLabel (juce::Graphics& g, const PointValueLabel& label)
{
    g.setColour (atAlpha (Palette::kPanelColour, 235));
    g.fillRoundedRectangle (label.area, 3.0f);
    g.setColour (Palette::kDividerColour);
    // A stroke is centred on its path, so pulling the rectangle in by half a pixel keeps the
    // one-pixel border within the label's area and on whole pixels.
    g.drawRoundedRectangle (label.area.reduced (0.5f), 3.0f, 1.0f);

    // Takes 4 pixels off each side and 2 off the top and bottom. The 26-pixel height set by
    // PointValueLabel::make leaves 22, exactly two rows of 11.
    const auto text = label.area.reduced (PointValueLabel::kPadding, PointValueLabel::kPadding * 0.5f)
                          .getSmallestIntegerContainer();
    const auto lineHeight = (int) PointValueLabel::kLineHeight;
    drawLabelText (g, label.timeText, text.withHeight (lineHeight), PointValueLabel::kFontHeight,
                   Palette::kCreamColour, juce::Justification::centredLeft);
    drawLabelText (g, label.levelText, text.withTrimmedTop (lineHeight).withHeight (lineHeight),
                   PointValueLabel::kFontHeight, Palette::kYellowColour, juce::Justification::centredLeft);
}

void CurveViewPainter::paintEndMarker (juce::Graphics& g, const CurveViewGeometry& geometry, float end)
{
    const auto endX = geometry.getEndX (end);
    const auto plotArea = geometry.getPlotArea();

    // A quarter-opaque shade (64 of 255) from END to the right edge dims what lies past the end
    // without hiding it. With END at the right edge its width is zero.
    g.setColour (atAlpha (Palette::kBackgroundColour, 64));
    g.fillRect (juce::Rectangle<float> (endX, plotArea.getY(), plotArea.getRight() - endX, plotArea.getHeight()));

    g.setColour (Palette::kCreamColour);
    g.drawLine (endX, plotArea.getY(), endX, plotArea.getBottom(), 1.5f);

    // The tag is filled with the cream colour still set for the line, and its text uses the
    // background colour to stand out against it.
    const auto tag = geometry.getEndTag (end);
    g.fillRoundedRectangle (tag, 2.0f);
    // The text box ends at END's whole pixel: with endX at 200.7 it runs from 164 to 200.
    drawLabelText (g, "END", { (int) endX - 36, (int) tag.getY(), 36, 20 }, 11.0f, Palette::kBackgroundColour,
                   juce::Justification::centred);
}

void CurveViewPainter::paintTimeLabels (juce::Graphics& g, const CurveViewGeometry& geometry, float cycleLengthMs)
{
    for (int l = 0; l <= 4; ++l)
    {
        const auto label = geometry.getTimeLabel (l, cycleLengthMs);
        drawLabelText (g, label.text, label.area, 8.5f, Palette::kMutedTextColour, juce::Justification::centred);
    }
}

void CurveViewPainter::paintThresholdLine (juce::Graphics& g, const CurveViewGeometry& geometry,
                                           const ThresholdLine& line)
{
    constexpr int dash = 3;
    constexpr int gap = 3;
    const auto left = (int) CurveViewGeometry::kSideMargin;
    const auto right = left + geometry.getPlotWidth();

    // The line turns cream once the threshold is reached and stays muted until then.
    g.setColour (line.reached ? atAlpha (Palette::kCreamColour, 178) : Palette::kMutedTextColour);

    for (auto x = left; x < right; x += dash + gap)
    {
        // Cuts the last dash at the plot's right edge. From 10 to 18 the dashes start at 10 and
        // 16, and the second is 2 pixels wide instead of 3.
        const auto width = juce::jmin (dash, right - x);
        g.fillRect (x, line.upperY, width, 1);
        g.fillRect (x, line.lowerY, width, 1);
    }
}

void CurveViewPainter::paintMarkers (juce::Graphics& g, const TriggerMarkers& markers)
{
    for (int i = 0; i < markers.size(); ++i)
    {
        const auto& marker = markers[i];
        const auto shape = TriggerMarkers::makeShape (marker);

        // A fired marker is solid. Any other kind is hollow: it is first filled with the view's
        // background so that the curve and grid don't show through, then outlined.
        if (marker.kind == DisplayCapture::MarkerKind::fired)
        {
            g.setColour (Palette::kCreamColour);
            g.fillPath (shape);
        }
        else
        {
            g.setColour (Palette::kViewBackgroundColour);
            g.fillPath (shape);
            g.setColour (Palette::kCreamColour);
            g.strokePath (shape, juce::PathStrokeType (1.2f));
        }
    }
}

void CurveViewPainter::paintHint (juce::Graphics& g, const CurveViewGeometry& geometry, SignalHint::Kind hint)
{
    if (hint == SignalHint::Kind::none || ! geometry.hasPlot())
        return;

    // The two rows sit around the middle line: with midY at 100 the title takes 82 to 100 and the
    // advice 102 to 116.
    const auto plot = geometry.getPlotArea().toNearestInt();
    const auto midY = (int) geometry.getMidY();
    drawLabelText (g, SignalHint::getTitle (hint), { plot.getX(), midY - 18, plot.getWidth(), 18 }, 13.0f,
                   Palette::kCreamColour, juce::Justification::centred);
    drawLabelText (g, SignalHint::getAdvice (hint), { plot.getX(), midY + 2, plot.getWidth(), 14 }, 9.5f,
                   Palette::kMutedTextColour, juce::Justification::centred);
}
