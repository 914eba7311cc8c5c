#pragma once

#include <string_view>

#include "foundation/UndoFunction.h"

class UndoManager;

// The part of every undoable object that records its restore steps into the document's undo
// manager. Without a manager nothing is recorded.
class UndoHook {
public:
    UndoHook() = default;
    UndoHook(const UndoHook&) = default;
    UndoHook& operator=(const UndoHook&) = default;
    virtual ~UndoHook() = default;

    // Stores the manager (not owned). Objects that own children override it to hand the manager on.
    virtual void SetUndoManager(UndoManager* manager);
    // Records `restore` as an undo action named `name`, context 0; does nothing without a manager.
    virtual void RecordUndo(UndoFunction restore, std::string_view name);

    UndoManager* GetUndoManager() const { return undoManager; }

private:
    UndoManager* undoManager = nullptr;
};
