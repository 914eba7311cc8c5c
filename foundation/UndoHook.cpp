#include "foundation/UndoHook.h"

#include "foundation/UndoManager.h"

void UndoHook::SetUndoManager(UndoManager* manager)
{
    undoManager_ = manager;
}

void UndoHook::RecordUndo(UndoFunction restore, std::string_view name)
{
    if (undoManager_)
        undoManager_->RecordAction(std::move(restore), name, 0);
}
