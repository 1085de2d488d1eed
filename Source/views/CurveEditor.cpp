/*
 * Handles the mouse on the curve view and decides which parts of it to repaint. A press picks one
 * gesture (bending, moving END, dragging points or drawing a selection rectangle), mouseDrag
 * continues whichever is set, and mouseUp resets them all. Curve edits go through the preset bank,
 * with the undo snapshot taken before the first change, while END is a host parameter changed
 * inside a gesture. After a change, refresh() compares a new picture of the state with the one
 * last shown and asks for strips or the whole view; paint() then draws from the stored picture.
 * Keys are handed to the commands object, which shares the history and the selection.
 */
#include "CurveEditor.h"

#include "../engine/DisplayReader.h"
#include "../plugin/MarluneProcessor.h"
#include "CurveEdits.h"
#include "CurveGrid.h"
#include "CurveViewChanges.h"

#include <utility>

namespace
{
    // The lookup gives a null pointer for an unknown ID and is dereferenced at once, so the END
    // parameter must be registered before an editor is built.
    juce::RangedAudioParameter& getEndParameter (MarluneProcessor& processor)
    {
        return *processor.getParameters().getParameter (ParameterIds::audioEnd);
    }
}

CurveEditor::CurveEditor (MarluneProcessor& processorToUse)
    : history (processorToUse.getPresetBank()),
      processor (processorToUse),
      endParameter (getEndParameter (processorToUse)),
      audioEnd (*processorToUse.getParameters().getRawParameterValue (ParameterIds::audioEnd)),
      threshold (*processorToUse.getParameters().getRawParameterValue (ParameterIds::threshold)),
      endAttachment (endParameter, [this] (float) { refresh(); }),
      commands (*this, processorToUse, history, selection, [this] { refresh(); })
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
    // Searches the markers last handed to the painter, so the text fits what is drawn even if
    // newer kicks have been captured since.
    const auto index = shownMarkers.findAt (position);
    return index >= 0 ? TriggerMarkers::describe (shownMarkers[index]) : juce::String();
}

float CurveEditor::getAudioEnd() const noexcept
{
    return audioEnd.load();
}

void CurveEditor::updateCursor (const juce::ModifierKeys& modifiers)
{
    // The up-down cursor announces that a SHIFT-drag bends, which uses only vertical movement.
    setMouseCursor (modifiers.isShiftDown() ? juce::MouseCursor::UpDownResizeCursor
                                            : juce::MouseCursor::CrosshairCursor);
}

// Runs for each mouse movement of a drag, so it takes no undo snapshot; the press has already done
// that.
void CurveEditor::installCurve (const Curve& curve)
{
    processor.getPresetBank().setCurve (curve, PresetBank::kCurrentPreset);
    refresh();
}

void CurveEditor::mouseMove (const juce::MouseEvent& e)
{
    updateCursor (e.mods);
    const auto index = getGeometry().findPointAt (processor.getPresetBank().getActiveCurve(), e.position);

    // Refreshes only when the pointer reaches or leaves a point, not for each pixel it moves.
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

    // A press away from the line starts nothing: bendSegmentIndex stays at -1 and the drag that
    // follows has no effect.
    if (! geometry.isNearDrawnCurve (curve, position))
        return;

    // The view has margins beside the plot, so a press there could give a position outside 0 to 1.
    const auto t = juce::jlimit (0.0f, 1.0f, geometry.positionAt (position.x));
    const auto segment = CurveEdits::findSegment (curve, t);

    if (! CurveEdits::isSloped (curve, segment))
        return;

    history.pushUndo();
    // The bend and the pointer's height at the press are the fixed base from which mouseDrag works
    // out each new bend.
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

    // SHIFT is looked at before the END marker and the points, so a SHIFT press on top of either
    // one bends the line instead of dragging them.
    if (e.mods.isShiftDown() && ! rightButton)
    {
        startBend (curve, e.position);
        return;
    }

    // END comes before the points: where the marker lies over a point, a left press takes the
    // marker. The host gesture opened here is closed in mouseUp, or in the destructor.
    if (! rightButton && showsEndMarker() && geometry.hitsEndMarker (e.position, getAudioEnd()))
    {
        dragPointIndex = -1;
        draggingEnd = true;
        endAttachment.beginGesture();
        return;
    }

    const auto index = geometry.findPointAt (curve, e.position);
    // The active curve may have fewer points than when the selection was made, for example after
    // another preset was chosen, so indices past its end are dropped before they are used.
    selection.trimTo (curve.count);

    if (rightButton)
    {
        if (index < 0)
        {
            if (geometry.getPlotArea().contains (e.position))
                commands.showPlotMenu();
        }
        else if (const auto removed = CurveEdits::removePoint (curve, index))
        {
            // Reached only when removePoint returned a curve, so a right-click on a point that
            // cannot go leaves history and selection alone.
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
    // mouseDrag moves the group from this copy and not from the bank's curve, which already holds
    // the previous step of the drag.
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
    // Taken after the possible clear above, so it is empty for a plain drag and holds the earlier
    // selection for a CTRL-drag.
    selectionBeforeArea = selection;
    refresh();
}

void CurveEditor::updateAreaSelection (juce::Point<float> position)
{
    const auto geometry = getGeometry();
    const auto curve = processor.getPresetBank().getActiveCurve();
    // A rectangle does not contain points on its right and bottom edges; the extra pixel lets
    // points on the border of the plot be caught too.
    selectionArea = juce::Rectangle<float> (areaStart, position).getIntersection (geometry.getPlotArea()
                                                                                      .expanded (1.0f));
    // Each movement starts again from the selection before the drag, so a point the rectangle has
    // left is dropped, unless it was selected before.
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
        // The whole vertical distance since the press is applied to the starting bend. A press at
        // y 120 with the pointer now at 90 passes -30, however many movements came between, so
        // nothing adds up.
        installCurve (CurveEdits::bendSegment (curve, bendSegmentIndex, bendStartValue, e.position.y - bendStartY));
    }
    else if (draggingEnd)
    {
        // The limits keep a dragged END between 5 % of the period and its full length, also when
        // the pointer leaves the plot.
        endAttachment.setValueAsPartOfGesture (juce::jlimit (0.05f, 1.0f, geometry.positionAt (e.position.x)));
        refresh();
    }
    else if (dragPointIndex >= 0)
    {
        const auto target = editTarget (e.position, e.mods);
        // The target is for the pressed point; the rest of the selection moves with it.
        installCurve (CurveEdits::moveGroup (dragStartCurve, selection, dragPointIndex, target.x, target.y));
    }
    else if (selectingArea)
    {
        updateAreaSelection (e.position);
    }
}

void CurveEditor::mouseUp (const juce::MouseEvent& e)
{
    // Has to come before the flag is cleared, since the flag is what tells that a gesture is open.
    if (draggingEnd)
        endAttachment.endGesture();

    draggingEnd = false;
    dragPointIndex = -1;
    bendSegmentIndex = -1;
    selectingArea = false;
    selectionArea = {};
    // No mouseMove arrives while a button is held, so the point under the pointer is looked up
    // again here; otherwise the old hover would bring back its label.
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
        // getDefaultValue() is normalised to 0 to 1 while the attachment takes the parameter's
        // real value, hence the conversion. It is a complete gesture of its own, with no begin or
        // end around it.
        endAttachment.setValueAsCompleteGesture (endParameter.convertFrom0to1 (endParameter.getDefaultValue()));
        return;
    }

    if (e.mods.isRightButtonDown() || geometry.findPointAt (curve, e.position) >= 0)
        return;

    const auto target = editTarget (e.position, e.mods);

    // insertPoint may decline, and then neither an undo step nor a change of selection follows.
    if (const auto added = CurveEdits::insertPoint (curve, target.x, target.y))
    {
        history.pushUndo();
        selection.clear();
        installCurve (*added);
    }
}

bool CurveEditor::keyPressed (const juce::KeyPress& key)
{
    return commands.keyPressed (key);
}

juce::PopupMenu CurveEditor::createPlotMenu()
{
    return commands.createPlotMenu();
}

int CurveEditor::getLabelledPoint() const noexcept
{
    // The dragged point keeps its label even when the pointer runs away from it, as it can at a
    // limit or with SNAP. The other gestures hide the hover label.
    if (dragPointIndex >= 0)
        return dragPointIndex;

    const auto inOtherGesture = draggingEnd || bendSegmentIndex >= 0 || selectingArea;
    return inOtherGesture ? -1 : hoverIndex;
}

CurveViewPicture CurveEditor::readPicture() const
{
    const DisplayReader reader (processor.getDisplayCapture());
    CurveViewPicture picture;
    picture.curve = processor.getPresetBank().getActiveCurve();
    picture.endShown = showsEndMarker();
    picture.end = getAudioEnd();
    picture.playheadX = getGeometry().getPlayheadX (reader.getPlayheadPhase());
    picture.cycleLengthMs = reader.getCycleLengthMs();
    const auto smoothing = processor.getSmoothingTimes();
    picture.smoothed = SmoothedCurve::make (smoothing.smoothingMs, smoothing.lateMs, picture.cycleLengthMs);
    picture.size = { getWidth(), getHeight() };

    const auto mode = processor.getEffectiveMode();
    picture.hint = SignalHint::forMode (mode, reader.getTriggerSource());
    picture.thresholdShown = mode == TriggerMode::Audio;

    if (picture.thresholdShown)
    {
        // Before the first cycle there is no captured peak to read, so the threshold line is made
        // with a peak of zero.
        const auto peak = reader.getCurrentCycle() != 0 ? reader.getCycleSidechainMax() : 0.0f;
        picture.threshold = ThresholdLine::make (threshold.load(), peak, getGeometry());
    }

    picture.selection = selection;
    // Only the picture's copy is trimmed, since this method is const; the member is trimmed by the
    // edits.
    picture.selection.trimTo (picture.curve.count);
    picture.selectionArea = selectionArea;
    const auto labelled = getLabelledPoint();

    // The hovered index can be older than the curve, so it is checked against the count before the
    // array is read.
    if (labelled >= 0 && labelled < picture.curve.count)
    {
        const auto geometry = getGeometry();
        const auto& point = picture.curve.points[(size_t) labelled];
        picture.label = PointValueLabel::make (point, geometry.pointToScreen (point), picture.cycleLengthMs,
                                               geometry.getPlotArea());
    }

    return picture;
}

bool CurveEditor::sameFrame (const CurveViewPicture& a, const CurveViewPicture& b) noexcept
{
    // Compares just what calls for a full repaint. The curve, END, the playhead, the label and the
    // selection rectangle are left out because repaintChanges() handles them as strips. A new
    // field of the picture needs a place in one of the two, or its changes will not reach the
    // screen.
    return a.endShown == b.endShown && juce::exactlyEqual (a.cycleLengthMs, b.cycleLengthMs) && a.size == b.size
        && a.hint == b.hint && a.thresholdShown == b.thresholdShown && a.threshold == b.threshold
        && a.selection == b.selection && a.smoothed == b.smoothed;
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

    // Stored only after the comparison above, which needs the old state. The swaps make the new
    // columns and markers the shown ones and keep the old objects to be filled at the next
    // refresh.
    shown = latest;
    std::swap (shownWaveform, latestWaveform);
    std::swap (shownMarkers, latestMarkers);
    hasShown = true;
}

void CurveEditor::repaintChanges (const CurveViewPicture& latest)
{
    const auto geometry = getGeometry();
    const juce::Range<int> wholeHeight { 0, getHeight() };
    // sameFrame() has already found size and smoothing equal, so one geometry and one reach hold
    // for both the old and the new curve.
    repaintStrip (CurveViewChanges::curveSpan (geometry, shown.curve, latest.curve, latest.smoothed.reach()), wholeHeight);

    if (latest.endShown)
        repaintStrip (CurveViewChanges::endSpan (geometry, shown.end, latest.end), wholeHeight);

    // The columns and the playhead stay inside the plot, clear of the time labels under it.
    const auto plotRows = juce::Range<int>::withStartAndLength ((int) CurveViewGeometry::kTopMargin,
                                                                geometry.getPlotHeight()).expanded (1);
    repaintStrip (CurveViewChanges::columnSpan (geometry, shownWaveform, latestWaveform), plotRows);
    repaintStrip (CurveViewChanges::playheadSpan (shown.playheadX, latest.playheadX), plotRows);

    // Both areas are needed: the old one to erase the label, the new one to draw it. Either can be
    // missing when a label appears or goes.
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

    // The extra pixel on each side covers soft edges, and rows are rounded outwards: a top of 20.5
    // and a bottom of 30.5 become rows 19 to 32.
    const auto rows = area.expanded (1.0f).getSmallestIntegerContainer();
    repaintStrip ({ area.getX() - 1.0f, area.getRight() + 1.0f }, { rows.getY(), rows.getBottom() });
}

void CurveEditor::repaintStrip (juce::Range<float> span, juce::Range<int> rows)
{
    if (span.isEmpty())
        return;

    // Rounds outwards to whole pixels and clips to the view: a span from 10.4 to 12.2 repaints
    // columns 10, 11 and 12. A span wholly outside the view ends with right <= left and is
    // dropped.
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
        // Stays false after a partial paint without an earlier picture, which makes the next
        // refresh() repaint the whole view.
        hasShown = whole;
    }

    painter.paint (g, geometry, shown, shownWaveform, shownMarkers);
}
