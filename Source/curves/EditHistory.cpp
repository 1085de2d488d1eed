/*
 * Moves whole-bank snapshots between two stacks: an undo or redo saves the present bank on the
 * opposite stack before restoring the newest entry.
 */
#include "EditHistory.h"

EditHistory::EditHistory (PresetBank& bankToUse)
    : bank (bankToUse)
{
}

void EditHistory::pushUndo()
{
    undoStack.push_back (bank.getBankSnapshot());

    while (undoStack.size() > (size_t) kMaxUndoSteps)
        undoStack.pop_front();

    // A new edit starts a new branch, so the undone steps no longer apply.
    redoStack.clear();
}

void EditHistory::undo()
{
    step (undoStack, redoStack);
}

void EditHistory::redo()
{
    step (redoStack, undoStack);
}

void EditHistory::step (std::deque<BankSnapshot>& from, std::deque<BankSnapshot>& to)
{
    if (from.empty())
        return;

    to.push_back (bank.getBankSnapshot());
    bank.applyBankSnapshot (from.back());
    from.pop_back();

    if (onChange != nullptr)
        onChange();
}
