#pragma once

#include "../curves/EditHistory.h"
#include "CurveCommands.h"
#include "CurveSelection.h"
#include "CurveViewGeometry.h"
#include "CurveViewPainter.h"
#include "CurveViewPicture.h"
#include "TriggerMarkers.h"
#include "WaveformColumns.h"

#include <juce_audio_processors/juce_audio_processors.h>

class MarluneProcessor;

/** The curve view: one period of the duck over the audio of the current period, edited with the mouse.

    Drag a point to move it, double-click to add one, right-click to remove one, SHIFT-drag a sloped segment to
    bend it and SHIFT+double-click to straighten it. Drag on empty space to select the points in a rectangle,
    CTRL-click (CMD on macOS) to add or drop one; dragging a selected point moves them all. With SNAP on, moved and
    added points land on the grid unless ALT is held. Keys act on the view while it has the focus: arrows nudge the
    selection, DELETE removes it, ESCAPE clears it, CTRL+Z, CTRL+SHIFT+Z and CTRL+Y undo and redo, CTRL+C and
    CTRL+V copy and paste the curve as text; every other key goes on to the host. In the trigger modes the END
    marker sets where a triggered curve finishes. Every edit is a read-modify-write of the active curve, with one
    undo step per press or key.

    The trigger modes also say why the curve did or did not start: a hint when no sidechain audio or no note
    arrives, and in AUDIO the threshold on the sidechain trace and a marker for each kick that fired or nearly did,
    with a tooltip that says which. */
class CurveEditor : public juce::Component,
                    public juce::TooltipClient
{
public:
    explicit CurveEditor (MarluneProcessor& processor);
    ~CurveEditor() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;
    bool keyPressed (const juce::KeyPress& key) override;

    const CurveSelection& getSelection() const noexcept { return selection; }

    /** The right-click menu of the empty plot: copy the active curve, paste a curve from the clipboard (disabled
        when the clipboard holds no curve). */
    juce::PopupMenu createPlotMenu();

    /** The description of the marker under the mouse, if any. */
    juce::String getTooltip() override;

    /** The tooltip for a position in the view, from the markers on screen. */
    juce::String getTooltipAt (juce::Point<float> position) const;

    CurveViewGeometry getGeometry() const noexcept { return { getWidth(), getHeight() }; }

    /** Called by the editor's timer and after every edit: repaints the strips where what the view would draw now
        differs from what is on screen (the curve, END, the playhead's column, the captured audio), or the whole
        view when the mode, the period's length, the size, the hint, the threshold line or the markers changed. */
    void refresh();

    /** Undo and redo for every bank edit made while the window is open. */
    EditHistory history;

private:
    CurveViewPicture readPicture() const;
    static bool sameFrame (const CurveViewPicture& a, const CurveViewPicture& b) noexcept;
    void repaintChanges (const CurveViewPicture& latest);
    void repaintStrip (juce::Range<float> span, juce::Range<int> rows);

    bool showsEndMarker() const noexcept;
    float getAudioEnd() const noexcept;
    void updateCursor (const juce::ModifierKeys& modifiers);
    void startBend (const Curve& curve, juce::Point<float> position);
    void startAreaSelection (juce::Point<float> position, bool keepSelection);
    void updateAreaSelection (juce::Point<float> position);
    void installCurve (const Curve& curve);
    /** Where an edit puts a point: on the grid while SNAP is on and ALT is not held. */
    juce::Point<float> editTarget (juce::Point<float> position, const juce::ModifierKeys& modifiers) const;
    bool snaps (const juce::ModifierKeys& modifiers) const noexcept;
    int getLabelledPoint() const noexcept;
    void repaintArea (juce::Rectangle<float> area);

    MarluneProcessor& processor;
    juce::RangedAudioParameter& endParameter;
    const std::atomic<float>& audioEnd;
    const std::atomic<float>& threshold;
    juce::ParameterAttachment endAttachment;
    bool draggingEnd = false;
    int dragPointIndex = -1;
    int bendSegmentIndex = -1;
    float bendStartValue = 0.0f;
    float bendStartY = 0.0f;
    // A point drag moves the group from where it was at the press, so the clamping never accumulates.
    Curve dragStartCurve = makeDefaultCurve();
    CurveSelection selection;
    bool selectingArea = false;
    juce::Point<float> areaStart;
    juce::Rectangle<float> selectionArea;
    CurveSelection selectionBeforeArea;
    int hoverIndex = -1;
    // What the screen shows once the repaints asked for are done: a paint of part of the view draws this, so the
    // strips it repaints match the rest of the view.
    CurveViewPicture shown;
    WaveformColumns shownWaveform;
    TriggerMarkers shownMarkers;
    bool hasShown = false;
    WaveformColumns latestWaveform;
    TriggerMarkers latestMarkers;
    CurveViewPainter painter;
    CurveCommands commands;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurveEditor)
};
