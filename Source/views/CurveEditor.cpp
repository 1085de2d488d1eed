#include "CurveEditor.h"

#include "../engine/DisplayReader.h"
#include "../look/DrawingHelpers.h"
#include "../look/Palette.h"
#include "../plugin/MarluneProcessor.h"
#include "CurveEdits.h"
#include "CurveViewChanges.h"

namespace
{
    juce::RangedAudioParameter& getEndParameter (MarluneProcessor& processor)
    {
        return *processor.getParameters().getParameter (ParameterIds::audioEnd);
    }

    juce::PathStrokeType makeStroke (float width)
    {
        return { width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };
    }

    juce::Colour atAlpha (juce::Colour colour, int alpha)
    {
        return colour.withAlpha ((juce::uint8) alpha);
    }
}

CurveEditor::CurveEditor (MarluneProcessor& processorToUse)
    : history (processorToUse.getPresetBank()),
      processor (processorToUse),
      endParameter (getEndParameter (processorToUse)),
      audioEnd (*processorToUse.getParameters().getRawParameterValue (ParameterIds::audioEnd)),
      threshold (*processorToUse.getParameters().getRawParameterValue (ParameterIds::threshold)),
      endAttachment (endParameter, [this] (float) { refresh(); })
{
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
}

CurveEditor::~CurveEditor()
{
    // A window closed in the middle of an END drag still closes the host gesture it opened.
    if (draggingEnd)
        endAttachment.endGesture();
}

bool CurveEditor::showsEndMarker() const noexcept
{
    return processor.getEffectiveMode() != TriggerMode::Sync;
}

juce::String CurveEditor::getTooltip()
{
    return getTooltipAt (getMouseXYRelative().toFloat());
}

juce::String CurveEditor::getTooltipAt (juce::Point<float> position) const
{
    const auto index = shownMarkers.findAt (position);
    return index >= 0 ? TriggerMarkers::describe (shownMarkers[index]) : juce::String();
}

float CurveEditor::getAudioEnd() const noexcept
{
    return audioEnd.load();
}

void CurveEditor::updateCursor (const juce::ModifierKeys& modifiers)
{
    setMouseCursor (modifiers.isShiftDown() ? juce::MouseCursor::UpDownResizeCursor
                                            : juce::MouseCursor::CrosshairCursor);
}

void CurveEditor::installCurve (const Curve& curve)
{
    processor.getPresetBank().setCurve (curve, PresetBank::kCurrentPreset);
    refresh();
}

void CurveEditor::mouseMove (const juce::MouseEvent& e)
{
    updateCursor (e.mods);
}

void CurveEditor::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    updateCursor (modifiers);
}

void CurveEditor::startBend (const Curve& curve, juce::Point<float> position)
{
    const auto geometry = getGeometry();

    if (! geometry.isNearDrawnCurve (curve, position))
        return;

    const auto t = juce::jlimit (0.0f, 1.0f, geometry.positionAt (position.x));
    const auto segment = CurveEdits::findSegment (curve, t);

    if (! CurveEdits::isSloped (curve, segment))
        return;

    history.pushUndo();
    bendStartValue = curve.points[(size_t) segment].bend;
    bendSegmentIndex = segment;
    bendStartY = position.y;
    dragPointIndex = -1;
}

void CurveEditor::mouseDown (const juce::MouseEvent& e)
{
    updateCursor (e.mods);

    const auto geometry = getGeometry();
    const auto rightButton = e.mods.isRightButtonDown();
    const auto curve = processor.getPresetBank().getActiveCurve();

    if (e.mods.isShiftDown() && ! rightButton)
    {
        startBend (curve, e.position);
        return;
    }

    if (! rightButton && showsEndMarker() && geometry.hitsEndMarker (e.position, getAudioEnd()))
    {
        dragPointIndex = -1;
        draggingEnd = true;
        endAttachment.beginGesture();
        return;
    }

    const auto index = geometry.findPointAt (curve, e.position);

    if (rightButton)
    {
        if (const auto removed = CurveEdits::removePoint (curve, index))
        {
            history.pushUndo();
            installCurve (*removed);
        }

        return;
    }

    // The snapshot is taken at the press, so a click without movement is one undo step too. Only the left button
    // drags points; a middle press does nothing.
    if (index >= 0 && e.mods.isLeftButtonDown())
    {
        history.pushUndo();
        dragPointIndex = index;
    }
}

void CurveEditor::mouseDrag (const juce::MouseEvent& e)
{
    const auto geometry = getGeometry();

    if (bendSegmentIndex >= 0)
    {
        const auto curve = processor.getPresetBank().getActiveCurve();
        installCurve (CurveEdits::bendSegment (curve, bendSegmentIndex, bendStartValue, e.position.y - bendStartY));
    }
    else if (draggingEnd)
    {
        endAttachment.setValueAsPartOfGesture (juce::jlimit (0.05f, 1.0f, geometry.positionAt (e.position.x)));
        refresh();
    }
    else if (dragPointIndex >= 0)
    {
        const auto curve = processor.getPresetBank().getActiveCurve();
        installCurve (CurveEdits::movePoint (curve, dragPointIndex, geometry.positionAt (e.position.x),
                                             geometry.levelAt (e.position.y)));
    }
}

void CurveEditor::mouseUp (const juce::MouseEvent& e)
{
    if (draggingEnd)
        endAttachment.endGesture();

    draggingEnd = false;
    dragPointIndex = -1;
    bendSegmentIndex = -1;
    updateCursor (e.mods);
}

void CurveEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The two presses of a double-click have already been handled by mouseDown.
    const auto geometry = getGeometry();
    const auto curve = processor.getPresetBank().getActiveCurve();

    if (e.mods.isShiftDown())
    {
        const auto segment = CurveEdits::findSegment (curve, geometry.positionAt (e.position.x));

        if (segment >= 0)
        {
            history.pushUndo();
            installCurve (CurveEdits::straightenSegment (curve, segment));
        }

        return;
    }

    if (showsEndMarker() && geometry.hitsEndMarker (e.position, getAudioEnd()))
    {
        endAttachment.setValueAsCompleteGesture (endParameter.convertFrom0to1 (endParameter.getDefaultValue()));
        return;
    }

    if (e.mods.isRightButtonDown() || geometry.findPointAt (curve, e.position) >= 0)
        return;

    if (const auto added = CurveEdits::insertPoint (curve, geometry.positionAt (e.position.x),
                                                    geometry.levelAt (e.position.y)))
    {
        history.pushUndo();
        installCurve (*added);
    }
}

CurveEditor::Picture CurveEditor::readPicture() const noexcept
{
    const DisplayReader reader (processor.getDisplayCapture());
    Picture picture;
    picture.curve = processor.getPresetBank().getActiveCurve();
    picture.endShown = showsEndMarker();
    picture.end = getAudioEnd();
    picture.playheadX = getGeometry().getPlayheadX (reader.getPlayheadPhase());
    picture.cycleLengthMs = reader.getCycleLengthMs();
    picture.size = { getWidth(), getHeight() };

    const auto mode = processor.getEffectiveMode();
    picture.hint = SignalHint::forMode (mode, reader.getTriggerSource());
    picture.thresholdShown = mode == TriggerMode::Audio;

    if (picture.thresholdShown)
    {
        const auto peak = reader.getCurrentCycle() != 0 ? reader.getCycleSidechainMax() : 0.0f;
        picture.threshold = ThresholdLine::make (threshold.load(), peak, getGeometry());
    }

    return picture;
}

bool CurveEditor::sameFrame (const Picture& a, const Picture& b) noexcept
{
    return a.endShown == b.endShown && juce::exactlyEqual (a.cycleLengthMs, b.cycleLengthMs) && a.size == b.size
        && a.hint == b.hint && a.thresholdShown == b.thresholdShown && a.threshold == b.threshold;
}

void CurveEditor::refresh()
{
    const auto latest = readPicture();
    const DisplayReader reader (processor.getDisplayCapture());
    latestWaveform.read (reader, getGeometry(), latest.endShown);
    latestMarkers.read (reader, getGeometry(), latest.thresholdShown);

    // Markers come and go with kicks, a few times a period at most: those repaint the whole view.
    if (! hasShown || ! sameFrame (latest, shown) || ! latestMarkers.drawsSameAs (shownMarkers))
        repaint();
    else
        repaintChanges (latest);

    shown = latest;
    std::swap (shownWaveform, latestWaveform);
    std::swap (shownMarkers, latestMarkers);
    hasShown = true;
}

void CurveEditor::repaintChanges (const Picture& latest)
{
    const auto geometry = getGeometry();
    const juce::Range<int> wholeHeight { 0, getHeight() };
    repaintStrip (CurveViewChanges::curveSpan (geometry, shown.curve, latest.curve), wholeHeight);

    if (latest.endShown)
        repaintStrip (CurveViewChanges::endSpan (geometry, shown.end, latest.end), wholeHeight);

    // The columns and the playhead stay inside the plot, clear of the time labels under it.
    const auto plotRows = juce::Range<int>::withStartAndLength ((int) CurveViewGeometry::kTopMargin,
                                                                geometry.getPlotHeight()).expanded (1);
    repaintStrip (CurveViewChanges::columnSpan (geometry, shownWaveform, latestWaveform), plotRows);
    repaintStrip (CurveViewChanges::playheadSpan (shown.playheadX, latest.playheadX), plotRows);
}

void CurveEditor::repaintStrip (juce::Range<float> span, juce::Range<int> rows)
{
    if (span.isEmpty())
        return;

    const auto left = juce::jmax (0, (int) std::floor (span.getStart()));
    const auto right = juce::jmin (getWidth(), (int) std::ceil (span.getEnd()));

    if (right <= left)
        return;

    // The renderer shades a path that runs on past the right edge of a paint's clip as if it ended in the clip's
    // last pixel column. With the view's own last column in the same paint, the strip's clip ends where a whole
    // paint's does, and the paths crossing the strip end in the same pixels.
    repaint (left, rows.getStart(), right - left, rows.getLength());
    repaint (getWidth() - 1, rows.getStart(), 1, 1);
}

void CurveEditor::paint (juce::Graphics& g)
{
    const auto geometry = getGeometry();

    // A paint of the whole view shows the state as it is now; a paint of part of it draws what the rest of the
    // view shows, so the parts always make one picture. Before the first refresh there is no such picture yet:
    // draw the state as it is, and let the next refresh repaint the whole view.
    const auto whole = g.getClipBounds().contains (getLocalBounds());

    if (whole || ! hasShown)
    {
        shown = readPicture();
        const DisplayReader reader (processor.getDisplayCapture());
        shownWaveform.read (reader, geometry, shown.endShown);
        shownMarkers.read (reader, geometry, shown.thresholdShown);
        hasShown = whole;
    }

    const auto& picture = shown;

    g.setColour (Palette::kViewBackgroundColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);

    paintGrid (g, geometry);
    paintWaveform (g, geometry, shownWaveform);

    if (picture.thresholdShown)
        paintThresholdLine (g, geometry, picture.threshold);

    paintCurve (g, geometry, picture.curve);
    paintHint (g, geometry, picture.hint);
    paintMarkers (g, shownMarkers);

    g.setColour (atAlpha (Palette::kCreamColour, 115));
    g.fillRect (picture.playheadX, (int) CurveViewGeometry::kTopMargin, 1, geometry.getPlotHeight());

    if (picture.endShown)
        paintEndMarker (g, geometry, picture.end);

    paintTimeLabels (g, geometry, picture.cycleLengthMs);
}

void CurveEditor::paintGrid (juce::Graphics& g, const CurveViewGeometry& geometry) const
{
    if (! geometry.hasPlot())
        return;

    const auto left = (int) CurveViewGeometry::kSideMargin;
    const auto top = (int) CurveViewGeometry::kTopMargin;
    g.setColour (Palette::kGridColour);

    for (int i = 0; i <= 8; ++i)
        g.fillRect (geometry.getGridLineX (i), top, 1, geometry.getPlotHeight());

    for (int j = 0; j <= 4; ++j)
        g.fillRect (left, geometry.getGridLineY (j), geometry.getPlotWidth(), 1);
}

void CurveEditor::paintWaveform (juce::Graphics& g, const CurveViewGeometry& geometry,
                                 const WaveformColumns& columns) const
{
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
        g.setColour (output);
        g.fillRect (x, midY - column.output, 1.0f, 2.0f * column.output);

        if (column.sidechain > 0.0f)
        {
            g.setColour (sidechain);
            g.fillRect (x, midY - column.sidechain, 1.0f, 2.0f * column.sidechain);
        }
    }

    g.setColour (atAlpha (Palette::kSidechainColour, 230));

    for (const auto* outline : { &columns.getUpperOutline(), &columns.getLowerOutline() })
        if (! outline->isEmpty())
            g.strokePath (*outline, makeStroke (1.2f));
}

void CurveEditor::paintCurve (juce::Graphics& g, const CurveViewGeometry& geometry, const Curve& curve)
{
    const auto plotArea = geometry.getPlotArea();
    const auto& outlines = curvePaths.get (curve, plotArea, g.getInternalContext().getPhysicalPixelScaleFactor());

    g.setGradientFill (juce::ColourGradient (atAlpha (Palette::kYellowColour, 31), 0.0f, plotArea.getY(),
                                             atAlpha (Palette::kYellowColour, 3), 0.0f, plotArea.getBottom(), false));
    g.fillPath (outlines.fill);

    g.setColour (atAlpha (Palette::kYellowColour, 31));
    g.fillPath (outlines.glow);
    g.setColour (Palette::kYellowColour);
    g.fillPath (outlines.line);

    for (int i = 0; i < curve.count; ++i)
    {
        const auto centre = geometry.pointToScreen (curve.points[(size_t) i]);
        const juce::Rectangle<float> ring { centre.x - 4.0f, centre.y - 4.0f, 8.0f, 8.0f };
        g.setColour (Palette::kBackgroundColour);
        g.fillEllipse (ring);
        g.setColour (Palette::kYellowColour);
        g.drawEllipse (ring, 1.4f);
    }
}

void CurveEditor::paintEndMarker (juce::Graphics& g, const CurveViewGeometry& geometry, float end) const
{
    const auto endX = geometry.getEndX (end);
    const auto plotArea = geometry.getPlotArea();

    g.setColour (atAlpha (Palette::kBackgroundColour, 64));
    g.fillRect (juce::Rectangle<float> (endX, plotArea.getY(), plotArea.getRight() - endX, plotArea.getHeight()));

    g.setColour (Palette::kCreamColour);
    g.drawLine (endX, plotArea.getY(), endX, plotArea.getBottom(), 1.5f);

    const auto tag = geometry.getEndTag (end);
    g.fillRoundedRectangle (tag, 2.0f);
    drawLabelText (g, "END", { (int) endX - 36, (int) tag.getY(), 36, 20 }, 11.0f, Palette::kBackgroundColour,
                   juce::Justification::centred);
}

void CurveEditor::paintTimeLabels (juce::Graphics& g, const CurveViewGeometry& geometry, float cycleLengthMs) const
{

    for (int l = 0; l <= 4; ++l)
    {
        const auto label = geometry.getTimeLabel (l, cycleLengthMs);
        drawLabelText (g, label.text, label.area, 8.5f, Palette::kMutedTextColour, juce::Justification::centred);
    }
}

void CurveEditor::paintThresholdLine (juce::Graphics& g, const CurveViewGeometry& geometry,
                                      const ThresholdLine& line) const
{
    constexpr int dash = 3;
    constexpr int gap = 3;
    const auto left = (int) CurveViewGeometry::kSideMargin;
    const auto right = left + geometry.getPlotWidth();

    g.setColour (line.reached ? atAlpha (Palette::kCreamColour, 178) : Palette::kMutedTextColour);

    for (auto x = left; x < right; x += dash + gap)
    {
        const auto width = juce::jmin (dash, right - x);
        g.fillRect (x, line.upperY, width, 1);
        g.fillRect (x, line.lowerY, width, 1);
    }
}

void CurveEditor::paintMarkers (juce::Graphics& g, const TriggerMarkers& markers) const
{
    for (int i = 0; i < markers.size(); ++i)
    {
        const auto& marker = markers[i];
        const auto shape = TriggerMarkers::makeShape (marker);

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

void CurveEditor::paintHint (juce::Graphics& g, const CurveViewGeometry& geometry, SignalHint::Kind hint) const
{
    if (hint == SignalHint::Kind::none || ! geometry.hasPlot())
        return;

    const auto plot = geometry.getPlotArea().toNearestInt();
    const auto midY = (int) geometry.getMidY();
    drawLabelText (g, SignalHint::getTitle (hint), { plot.getX(), midY - 18, plot.getWidth(), 18 }, 13.0f,
                   Palette::kCreamColour, juce::Justification::centred);
    drawLabelText (g, SignalHint::getAdvice (hint), { plot.getX(), midY + 2, plot.getWidth(), 14 }, 9.5f,
                   Palette::kMutedTextColour, juce::Justification::centred);
}
