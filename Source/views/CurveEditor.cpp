#include "CurveEditor.h"

#include "../engine/DisplayReader.h"
#include "../look/DrawingHelpers.h"
#include "../look/Palette.h"
#include "../plugin/MarluneProcessor.h"
#include "CurveEdits.h"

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
      endAttachment (endParameter, [this] (float) { repaint(); })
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
    repaint();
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
        repaint();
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
    return picture;
}

bool CurveEditor::samePicture (const Picture& a, const Picture& b) noexcept
{
    return curvesEqual (a.curve, b.curve) && a.endShown == b.endShown && juce::exactlyEqual (a.end, b.end)
        && a.playheadX == b.playheadX && juce::exactlyEqual (a.cycleLengthMs, b.cycleLengthMs);
}

void CurveEditor::refresh()
{
    const auto latest = readPicture();
    latestWaveform.read (DisplayReader (processor.getDisplayCapture()), getGeometry(), latest.endShown);

    if (! hasDrawn || ! samePicture (latest, drawn) || ! latestWaveform.drawsSameAs (waveform))
        repaint();
}

void CurveEditor::paint (juce::Graphics& g)
{
    const auto geometry = getGeometry();
    const auto picture = readPicture();

    // Only a paint of the whole view says what the screen shows; one that covers part of it and finds the state
    // moved on leaves a mixed picture, which the next refresh repaints whole.
    const auto whole = g.getClipBounds().contains (getLocalBounds());
    auto& columns = whole ? waveform : latestWaveform;
    columns.read (DisplayReader (processor.getDisplayCapture()), geometry, picture.endShown);

    if (whole)
    {
        drawn = picture;
        hasDrawn = true;
    }
    else if (! samePicture (picture, drawn) || ! latestWaveform.drawsSameAs (waveform))
    {
        hasDrawn = false;
    }

    g.setColour (Palette::kViewBackgroundColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);

    paintGrid (g, geometry);
    paintWaveform (g, geometry, columns);
    paintCurve (g, geometry, picture.curve);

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

void CurveEditor::paintCurve (juce::Graphics& g, const CurveViewGeometry& geometry, const Curve& curve) const
{
    const auto plotArea = geometry.getPlotArea();
    const auto line = makeCurvePath (curve, plotArea);

    auto fill = line;
    fill.lineTo (plotArea.getRight(), plotArea.getBottom());
    fill.lineTo (plotArea.getX(), plotArea.getBottom());
    fill.closeSubPath();

    g.setGradientFill (juce::ColourGradient (atAlpha (Palette::kYellowColour, 31), 0.0f, plotArea.getY(),
                                             atAlpha (Palette::kYellowColour, 3), 0.0f, plotArea.getBottom(), false));
    g.fillPath (fill);

    g.setColour (atAlpha (Palette::kYellowColour, 31));
    g.strokePath (line, makeStroke (7.0f));
    g.setColour (Palette::kYellowColour);
    g.strokePath (line, makeStroke (2.3f));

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
