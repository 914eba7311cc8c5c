/*
 * Passes restore steps on to the undo manager set last, dropping them while it is null.
 */
#include "foundation/UndoHook.h"

#include "foundation/UndoManager.h"

void UndoHook::SetUndoManager(UndoManager* manager)
{
    undoManager = manager;
}

void UndoHook::RecordUndo(UndoFunction restore, std::string_view name)
{
    if (undoManager)
        undoManager->RecordAction(std::move(restore), name, 0);
}
