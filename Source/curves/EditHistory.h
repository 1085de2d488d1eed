#pragma once

#include "PresetBank.h"

#include <deque>
#include <functional>

/** UNDO and REDO over whole snapshots of the bank. Lives with the editor window; message thread only. */
class EditHistory
{
public:
    static constexpr int kMaxUndoSteps = 64;

    explicit EditHistory (PresetBank& bank);

    /** Records the current bank; call before an edit. */
    void pushUndo();
    void undo();
    void redo();

    bool canUndo() const noexcept { return ! undoStack.empty(); }
    bool canRedo() const noexcept { return ! redoStack.empty(); }
    size_t getNumUndoSteps() const noexcept { return undoStack.size(); }
    size_t getNumRedoSteps() const noexcept { return redoStack.size(); }

    /** Called after an undo or redo changed the bank, so the curve view can repaint. */
    std::function<void()> onChange;

private:
    void step (std::deque<BankSnapshot>& from, std::deque<BankSnapshot>& to);

    PresetBank& bank;
    std::deque<BankSnapshot> undoStack;
    std::deque<BankSnapshot> redoStack;
};
