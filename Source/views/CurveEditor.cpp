#include "CurveEditor.h"

#include "../engine/DisplayReader.h"
#include "../look/DrawingHelpers.h"
#include "../look/Palette.h"
#include "../plugin/MarluneProcessor.h"
#include "CurveClipboardText.h"
#include "CurveEdits.h"
#include "CurveGrid.h"
#include "CurveViewChanges.h"

#include <utility>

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
    // Clicked, the view takes the keys; those it does not use go on to the window and then the host.
    setWantsKeyboardFocus (true);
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
    const auto index = getGeometry().findPointAt (processor.getPresetBank().getActiveCurve(), e.position);

    if (std::exchange (hoverIndex, index) != index)
        refresh();
}

void CurveEditor::mouseExit (const juce::MouseEvent&)
{
    if (std::exchange (hoverIndex, -1) >= 0)
        refresh();
}

bool CurveEditor::snaps (const juce::ModifierKeys& modifiers) const noexcept
{
    return processor.getSnapToGrid() && ! modifiers.isAltDown();
}

juce::Point<float> CurveEditor::editTarget (juce::Point<float> position, const juce::ModifierKeys& modifiers) const
{
    const auto geometry = getGeometry();
    const juce::Point<float> target { geometry.positionAt (position.x), geometry.levelAt (position.y) };

    if (! snaps (modifiers))
        return target;

    return { CurveGrid::snapPosition (target.x), CurveGrid::snapLevel (target.y) };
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
    selection.trimTo (curve.count);

    if (rightButton)
    {
        if (index < 0)
        {
            if (geometry.getPlotArea().contains (e.position))
                showPlotMenu();
        }
        else if (const auto removed = CurveEdits::removePoint (curve, index))
        {
            history.pushUndo();
            selection.clear();
            installCurve (*removed);
        }

        return;
    }

    // Only the left button edits; a middle press does nothing.
    if (! e.mods.isLeftButtonDown())
        return;

    if (e.mods.isCommandDown())
    {
        if (index >= 0)
        {
            selection.toggle (index);
            refresh();
        }
        else
        {
            startAreaSelection (e.position, true);
        }

        return;
    }

    if (index < 0)
    {
        startAreaSelection (e.position, false);
        return;
    }

    // A press on a selected point drags the whole selection; on any other point, that point alone. The snapshot
    // is taken at the press, so a click without movement is one undo step too.
    if (! selection.contains (index))
        selection = CurveSelection::only (index);

    history.pushUndo();
    dragPointIndex = index;
    dragStartCurve = curve;
    refresh();
}

void CurveEditor::startAreaSelection (juce::Point<float> position, bool keepSelection)
{
    if (! keepSelection)
        selection.clear();

    selectingArea = true;
    areaStart = position;
    selectionArea = {};
    selectionBeforeArea = selection;
    refresh();
}

void CurveEditor::updateAreaSelection (juce::Point<float> position)
{
    const auto geometry = getGeometry();
    const auto curve = processor.getPresetBank().getActiveCurve();
    selectionArea = juce::Rectangle<float> (areaStart, position).getIntersection (geometry.getPlotArea()
                                                                                      .expanded (1.0f));
    selection = selectionBeforeArea;

    for (int i = 0; i < curve.count; ++i)
        if (selectionArea.contains (geometry.pointToScreen (curve.points[(size_t) i])))
            selection.add (i);

    refresh();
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
        const auto target = editTarget (e.position, e.mods);
        installCurve (CurveEdits::moveGroup (dragStartCurve, selection, dragPointIndex, target.x, target.y));
    }
    else if (selectingArea)
    {
        updateAreaSelection (e.position);
    }
}

void CurveEditor::mouseUp (const juce::MouseEvent& e)
{
    if (draggingEnd)
        endAttachment.endGesture();

    draggingEnd = false;
    dragPointIndex = -1;
    bendSegmentIndex = -1;
    selectingArea = false;
    selectionArea = {};
    hoverIndex = getGeometry().findPointAt (processor.getPresetBank().getActiveCurve(), e.position);
    updateCursor (e.mods);
    refresh();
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

    const auto target = editTarget (e.position, e.mods);

    if (const auto added = CurveEdits::insertPoint (curve, target.x, target.y))
    {
        history.pushUndo();
        selection.clear();
        installCurve (*added);
    }
}

bool CurveEditor::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();

    if (modifiers.isCommandDown())
        return handleCommandKey (key);

    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
        return deleteSelection();

    if (code == juce::KeyPress::escapeKey)
    {
        selection.trimTo (processor.getPresetBank().getActiveCurve().count);

        if (selection.isEmpty())
            return false;

        selection.clear();
        refresh();
        return true;
    }

    const auto fine = modifiers.isAltDown();

    if (code == juce::KeyPress::leftKey)
        return nudge (-1, 0, fine);

    if (code == juce::KeyPress::rightKey)
        return nudge (1, 0, fine);

    if (code == juce::KeyPress::upKey)
        return nudge (0, 1, fine);

    if (code == juce::KeyPress::downKey)
        return nudge (0, -1, fine);

    return false;
}

bool CurveEditor::handleCommandKey (const juce::KeyPress& key)
{
    const auto letter = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode());
    const auto shift = key.getModifiers().isShiftDown();

    if (letter == 'z' || letter == 'y')
    {
        if (letter == 'z' && ! shift)
            history.undo();
        else
            history.redo();

        selection.clear();
        refresh();
        return true;
    }

    if (letter == 'c')
    {
        copyCurve();
        return true;
    }

    if (letter == 'v')
    {
        // A clipboard without a curve changes nothing, and the key is still the view's.
        pasteCurve();
        return true;
    }

    if (letter == 'a')
    {
        selection = CurveSelection::all (processor.getPresetBank().getActiveCurve().count);
        refresh();
        return true;
    }

    return false;
}

bool CurveEditor::nudge (int dx, int dy, bool fine)
{
    const auto curve = processor.getPresetBank().getActiveCurve();
    selection.trimTo (curve.count);

    if (selection.isEmpty())
        return false;

    // The group follows a point that can move in time, when it has one: an end keeps its position.
    auto anchor = selection.first();

    for (int i = 1; i < curve.count - 1; ++i)
    {
        if (selection.contains (i))
        {
            anchor = i;
            break;
        }
    }

    const auto geometry = getGeometry();
    const auto& from = curve.points[(size_t) anchor];
    auto t = from.x;
    auto level = from.y;

    if (fine)
    {
        t += (float) dx * geometry.positionAt (CurveViewGeometry::kSideMargin + 1.0f);
        level += (float) dy * geometry.levelAt (geometry.getPlotBottom() - 1.0f);
    }
    else if (processor.getSnapToGrid())
    {
        t = dx != 0 ? CurveGrid::stepPosition (t, dx) : t;
        level = dy != 0 ? CurveGrid::stepLevel (level, dy) : level;
    }
    else
    {
        t += (float) dx / (float) CurveGrid::kTimeDivisions;
        level += (float) dy / (float) CurveGrid::kLevelDivisions;
    }

    const auto moved = CurveEdits::moveGroup (curve, selection, anchor, t, level);

    if (! curvesEqual (moved, curve))
    {
        history.pushUndo();
        installCurve (moved);
    }

    return true;
}

bool CurveEditor::deleteSelection()
{
    const auto curve = processor.getPresetBank().getActiveCurve();
    selection.trimTo (curve.count);
    const auto removed = CurveEdits::removePoints (curve, selection);

    if (! removed)
        return false;

    history.pushUndo();
    selection.clear();
    installCurve (*removed);
    return true;
}

void CurveEditor::copyCurve() const
{
    juce::SystemClipboard::copyTextToClipboard (CurveClipboardText::toText (processor.getPresetBank().getActiveCurve()));
}

bool CurveEditor::pasteCurve()
{
    const auto pasted = CurveClipboardText::fromText (juce::SystemClipboard::getTextFromClipboard());

    if (! pasted)
        return false;

    history.pushUndo();
    selection.clear();
    installCurve (*pasted);
    return true;
}

juce::PopupMenu CurveEditor::createPlotMenu()
{
    const auto canPaste = CurveClipboardText::fromText (juce::SystemClipboard::getTextFromClipboard()).has_value();
    // The menu can outlive the view when the window closes while it is open.
    const auto onView = [view = juce::Component::SafePointer<CurveEditor> (this)] (auto action)
    {
        return [view, action]
        {
            if (view != nullptr)
                action (*view);
        };
    };

    juce::PopupMenu menu;
    menu.addItem ("Copy curve", onView ([] (CurveEditor& v) { v.copyCurve(); }));
    menu.addItem ("Paste curve", canPaste, false, onView ([] (CurveEditor& v) { v.pasteCurve(); }));
    return menu;
}

void CurveEditor::showPlotMenu()
{
    createPlotMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
}

int CurveEditor::getLabelledPoint() const noexcept
{
    if (dragPointIndex >= 0)
        return dragPointIndex;

    const auto inOtherGesture = draggingEnd || bendSegmentIndex >= 0 || selectingArea;
    return inOtherGesture ? -1 : hoverIndex;
}

CurveEditor::Picture CurveEditor::readPicture() const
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

    picture.selection = selection;
    picture.selection.trimTo (picture.curve.count);
    picture.selectionArea = selectionArea;
    const auto labelled = getLabelledPoint();

    if (labelled >= 0 && labelled < picture.curve.count)
    {
        const auto geometry = getGeometry();
        const auto& point = picture.curve.points[(size_t) labelled];
        picture.label = PointValueLabel::make (point, geometry.pointToScreen (point), picture.cycleLengthMs,
                                               geometry.getPlotArea());
    }

    return picture;
}

bool CurveEditor::sameFrame (const Picture& a, const Picture& b) noexcept
{
    return a.endShown == b.endShown && juce::exactlyEqual (a.cycleLengthMs, b.cycleLengthMs) && a.size == b.size
        && a.hint == b.hint && a.thresholdShown == b.thresholdShown && a.threshold == b.threshold
        && a.selection == b.selection;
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

    if (latest.label != shown.label)
        for (const auto& label : { shown.label, latest.label })
            if (label)
                repaintArea (label->area);

    if (latest.selectionArea != shown.selectionArea)
        repaintArea (shown.selectionArea.getUnion (latest.selectionArea));
}

void CurveEditor::repaintArea (juce::Rectangle<float> area)
{
    if (area.isEmpty())
        return;

    const auto rows = area.expanded (1.0f).getSmallestIntegerContainer();
    repaintStrip ({ area.getX() - 1.0f, area.getRight() + 1.0f }, { rows.getY(), rows.getBottom() });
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

    paintCurve (g, geometry, picture.curve, picture.selection);
    paintHint (g, geometry, picture.hint);
    paintMarkers (g, shownMarkers);

    g.setColour (atAlpha (Palette::kCreamColour, 115));
    g.fillRect (picture.playheadX, (int) CurveViewGeometry::kTopMargin, 1, geometry.getPlotHeight());

    if (picture.endShown)
        paintEndMarker (g, geometry, picture.end);

    paintTimeLabels (g, geometry, picture.cycleLengthMs);

    if (! picture.selectionArea.isEmpty())
        paintSelectionArea (g, picture.selectionArea);

    if (picture.label)
        paintValueLabel (g, *picture.label);
}

void CurveEditor::paintGrid (juce::Graphics& g, const CurveViewGeometry& geometry) const
{
    if (! geometry.hasPlot())
        return;

    const auto left = (int) CurveViewGeometry::kSideMargin;
    const auto top = (int) CurveViewGeometry::kTopMargin;

    // The sixteenths points snap to, fainter between the eighths.
    for (int i = 0; i <= CurveGrid::kTimeDivisions; ++i)
    {
        g.setColour (i % 2 == 0 ? Palette::kGridColour : atAlpha (Palette::kGridColour, 110));
        g.fillRect (geometry.getGridLineX (i), top, 1, geometry.getPlotHeight());
    }

    g.setColour (Palette::kGridColour);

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

void CurveEditor::paintCurve (juce::Graphics& g, const CurveViewGeometry& geometry, const Curve& curve,
                              const CurveSelection& selected)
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
        const auto isSelected = selected.contains (i);
        g.setColour (isSelected ? Palette::kYellowColour : Palette::kBackgroundColour);
        g.fillEllipse (ring);
        g.setColour (isSelected ? Palette::kCreamColour : Palette::kYellowColour);
        g.drawEllipse (ring, 1.4f);
    }
}

void CurveEditor::paintSelectionArea (juce::Graphics& g, juce::Rectangle<float> area) const
{
    g.setColour (atAlpha (Palette::kCreamColour, 20));
    g.fillRect (area);
    g.setColour (atAlpha (Palette::kCreamColour, 140));
    g.drawRect (area, 1.0f);
}

void CurveEditor::paintValueLabel (juce::Graphics& g, const PointValueLabel& label) const
{
    g.setColour (atAlpha (Palette::kPanelColour, 235));
    g.fillRoundedRectangle (label.area, 3.0f);
    g.setColour (Palette::kDividerColour);
    g.drawRoundedRectangle (label.area.reduced (0.5f), 3.0f, 1.0f);

    const auto text = label.area.reduced (PointValueLabel::kPadding, PointValueLabel::kPadding * 0.5f)
                          .getSmallestIntegerContainer();
    const auto lineHeight = (int) PointValueLabel::kLineHeight;
    drawLabelText (g, label.timeText, text.withHeight (lineHeight), PointValueLabel::kFontHeight,
                   Palette::kCreamColour, juce::Justification::centredLeft);
    drawLabelText (g, label.levelText, text.withTrimmedTop (lineHeight).withHeight (lineHeight),
                   PointValueLabel::kFontHeight, Palette::kYellowColour, juce::Justification::centredLeft);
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
