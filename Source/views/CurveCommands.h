#pragma once

#include "../curves/Curve.h"
#include "../curves/EditHistory.h"
#include "CurveSelection.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class MarluneProcessor;

/** The curve view's keys, clipboard and plot menu, acting on the active curve and the view's selection: arrows
    nudge the selection, DELETE removes it, ESCAPE clears it, CTRL+A selects every point, CTRL+Z, CTRL+SHIFT+Z and
    CTRL+Y undo and redo, CTRL+C and CTRL+V copy and paste the curve as text. Each edit is one undo step, and the
    view is told to refresh after anything it shows has changed. */
class CurveCommands
{
public:
    CurveCommands (juce::Component& view, MarluneProcessor& processor, EditHistory& history,
                   CurveSelection& selection, std::function<void()> refreshView);

    /** False for a key the view does not use, so it goes on to the window and then the host. */
    bool keyPressed (const juce::KeyPress& key);

    /** The right-click menu of the empty plot: copy the active curve, paste a curve from the clipboard (disabled
        when the clipboard holds no curve). */
    juce::PopupMenu createPlotMenu();
    void showPlotMenu();

    void copyCurve() const;

    /** Installs the clipboard's curve in the selected preset as one undo step; false when it holds no curve. */
    bool pasteCurve();

private:
    bool handleCommandKey (const juce::KeyPress& key);
    bool nudge (int dx, int dy, bool fine);
    bool deleteSelection();
    void installCurve (const Curve& curve);

    juce::Component& view;
    MarluneProcessor& processor;
    EditHistory& history;
    CurveSelection& selection;
    std::function<void()> refreshView;

    JUCE_DECLARE_NON_COPYABLE (CurveCommands)
};
