/*
 * Turns key presses and menu choices into changes of the active curve. An edit reads the curve
 * from the preset bank, has a changed copy built, takes the undo snapshot and only then installs
 * the copy, which also refreshes the view. The selection is shared with the view by reference and
 * holds point indices, so it is trimmed to the curve's count before use and cleared when the curve
 * is replaced by one with other points. The boolean results say whether a key was used up.
 */
#include "CurveCommands.h"

#include "../plugin/MarluneProcessor.h"
#include "CurveClipboardText.h"
#include "CurveEdits.h"
#include "CurveGrid.h"
#include "CurveViewGeometry.h"

#include <utility>

CurveCommands::CurveCommands (juce::Component& viewToUse, MarluneProcessor& processorToUse, EditHistory& historyToUse,
                              CurveSelection& selectionToUse, std::function<void()> refreshViewToUse)
    : view (viewToUse),
      processor (processorToUse),
      history (historyToUse),
      selection (selectionToUse),
      refreshView (std::move (refreshViewToUse))
{
}

// Takes no undo snapshot itself: callers push one first, while the bank still holds the old curve.
void CurveCommands::installCurve (const Curve& curve)
{
    processor.getPresetBank().setCurve (curve, PresetBank::kCurrentPreset);
    refreshView();
}

bool CurveCommands::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();

    // Command combinations branch off first, so none of them reaches the plain keys below; CTRL
    // with an arrow, for example, does not nudge.
    if (modifiers.isCommandDown())
        return handleCommandKey (key);

    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
        return deleteSelection();

    if (code == juce::KeyPress::escapeKey)
    {
        selection.trimTo (processor.getPresetBank().getActiveCurve().count);

        // With nothing selected ESCAPE is not used here, so the window or the host can still act
        // on it.
        if (selection.isEmpty())
            return false;

        selection.clear();
        refreshView();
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

bool CurveCommands::handleCommandKey (const juce::KeyPress& key)
{
    // Key codes of letters can arrive in upper case, so they are folded before the comparisons.
    const auto letter = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode());
    const auto shift = key.getModifiers().isShiftDown();

    if (letter == 'z' || letter == 'y')
    {
        // Only Z without SHIFT undoes; SHIFT+Z and Y, with or without SHIFT, redo.
        if (letter == 'z' && ! shift)
            history.undo();
        else
            history.redo();

        // The indices belonged to the curve before the step and could point at other points now.
        selection.clear();
        refreshView();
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
        refreshView();
        return true;
    }

    return false;
}

bool CurveCommands::nudge (int dx, int dy, bool fine)
{
    const auto curve = processor.getPresetBank().getActiveCurve();
    selection.trimTo (curve.count);

    if (selection.isEmpty())
        return false;

    // The group follows a point that can move in time, when it has one: an end keeps its position.
    auto anchor = selection.first();

    // Looks only at the inner points. With points 0 and 2 of four selected, the anchor becomes 2;
    // with only the ends 0 and 3 selected, the loop finds nothing and the anchor stays at first().
    for (int i = 1; i < curve.count - 1; ++i)
    {
        if (selection.contains (i))
        {
            anchor = i;
            break;
        }
    }

    const CurveViewGeometry geometry { view.getWidth(), view.getHeight() };
    const auto& from = curve.points[(size_t) anchor];
    auto t = from.x;
    auto level = from.y;

    if (fine)
    {
        // A fine step is one pixel: the position one pixel inside the left margin and the level
        // one pixel above the plot's bottom, so its size in curve units follows the view's size.
        t += (float) dx * geometry.positionAt (CurveViewGeometry::kSideMargin + 1.0f);
        level += (float) dy * geometry.levelAt (geometry.getPlotBottom() - 1.0f);
    }
    else if (processor.getSnapToGrid())
    {
        // Only the axis of the pressed arrow goes to the grid; a level that lies off the grid
        // stays as it is while the point moves left or right.
        t = dx != 0 ? CurveGrid::stepPosition (t, dx) : t;
        level = dy != 0 ? CurveGrid::stepLevel (level, dy) : level;
    }
    else
    {
        // Without SNAP the step is one grid division long but starts from the current value, so a
        // point between two lines stays between lines.
        t += (float) dx / (float) CurveGrid::kTimeDivisions;
        level += (float) dy / (float) CurveGrid::kLevelDivisions;
    }

    const auto moved = CurveEdits::moveGroup (curve, selection, anchor, t, level);

    // A move that changes nothing leaves no undo step, but the key still counts as used, so an
    // arrow held against a limit does not start to act on the host.
    if (! curvesEqual (moved, curve))
    {
        history.pushUndo();
        installCurve (moved);
    }

    return true;
}

bool CurveCommands::deleteSelection()
{
    const auto curve = processor.getPresetBank().getActiveCurve();
    selection.trimTo (curve.count);
    const auto removed = CurveEdits::removePoints (curve, selection);

    // When no point can be removed, no snapshot is taken and the key goes on to the window.
    if (! removed)
        return false;

    history.pushUndo();
    selection.clear();
    installCurve (*removed);
    return true;
}

void CurveCommands::copyCurve() const
{
    juce::SystemClipboard::copyTextToClipboard (CurveClipboardText::toText (processor.getPresetBank().getActiveCurve()));
}

bool CurveCommands::pasteCurve()
{
    // The text is parsed before anything is touched, so a clipboard without a curve costs neither
    // an undo step nor the selection.
    const auto pasted = CurveClipboardText::fromText (juce::SystemClipboard::getTextFromClipboard());

    if (! pasted)
        return false;

    history.pushUndo();
    selection.clear();
    installCurve (*pasted);
    return true;
}

juce::PopupMenu CurveCommands::createPlotMenu()
{
    // This only decides whether the item is enabled. pasteCurve reads the clipboard again when the
    // item is chosen, so a change in between is respected.
    const auto canPaste = CurveClipboardText::fromText (juce::SystemClipboard::getTextFromClipboard()).has_value();
    // The menu can outlive the view when the window closes while it is open. The commands are part of the view,
    // so while it lives they do.
    const auto onView = [owner = juce::Component::SafePointer<juce::Component> (&view), this] (auto action)
    {
        return [owner, this, action]
        {
            if (owner != nullptr)
                action (*this);
        };
    };

    juce::PopupMenu menu;
    menu.addItem ("Copy curve", onView ([] (CurveCommands& c) { c.copyCurve(); }));
    menu.addItem ("Paste curve", canPaste, false, onView ([] (CurveCommands& c) { c.pasteCurve(); }));
    return menu;
}

void CurveCommands::showPlotMenu()
{
    // Returns while the menu is still open; a choice arrives later through the items' callbacks.
    createPlotMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&view).withMousePosition());
}
