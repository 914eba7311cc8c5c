#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/UndoFunction.h"
#include "foundation/UndoHook.h"
#include "foundation/UndoItem.h"

// A document's undo history: the actions of one editing command collected into one group, the
// groups on an undo and a redo stack, and the counts of changes since the last save, autosave
// and backup from which the document derives its modified and needs-autosave states.
class UndoManager {
public:
    UndoManager() = default;
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;
    virtual ~UndoManager();

    // Switches recording on, once, when the document has finished loading.
    void EnableRecording() { recording = true; }

    // Files `item`: into the open group, else onto the undo stack (onto the redo stack while
    // undoing). A new edit empties the redo stack. Without recording the item is destroyed.
    void Add(std::unique_ptr<UndoItem> item);
    // When recording, adds an action made of these values; otherwise discards the function.
    void RecordAction(UndoFunction restore, std::string_view name, int32_t context);

    // Groups do not nest: everything between the outermost begin and its end lands in one group
    // named by the outermost begin. Both do nothing without recording.
    void BeginGroup(std::string name);
    void EndGroup();

    // Executes the top item of the undo (redo) stack; what its restore functions record becomes the
    // opposite item. Nothing happens on an empty stack.
    void Undo();
    void Redo();
    // True only while Undo (Redo) executes an item. Objects that react to their own changes stay
    // quiet then: the item's actions restore every field the command and its reactions changed.
    bool IsUndoing() const { return undoing; }
    bool IsRedoing() const { return redoing; }
    bool CanUndo() const { return !undoStack.empty(); }
    bool CanRedo() const { return !redoStack.empty(); }
    // The name of the item Undo (Redo) would execute: its outermost group's; empty when none.
    std::string GetUndoName() const { return undoStack.empty() ? std::string() : undoStack.back()->GetName(); }
    std::string GetRedoName() const { return redoStack.empty() ? std::string() : redoStack.back()->GetName(); }

    // Removes every action recorded under `context` from both stacks; removals from the undo stack
    // set the three pruned flags.
    void RemoveActionsWithContext(int32_t context);
    // Empties both stacks and the open group (an open group stays open, empty, so the caller's
    // end of group still matches): for a document whose model is about to be replaced, whose
    // actions would otherwise restore objects that no longer exist. Removals from the undo stack
    // set the three pruned flags.
    void RemoveAllActions();

    int32_t GetChangesSinceSave() const { return changesSinceSave; }
    int32_t GetChangesSinceAutosave() const { return changesSinceAutosave; }
    int32_t GetChangesSinceBackup() const { return changesSinceBackup; }
    bool GetPrunedSinceSave() const { return prunedSinceSave; }
    bool GetPrunedSinceAutosave() const { return prunedSinceAutosave; }
    bool GetPrunedSinceBackup() const { return prunedSinceBackup; }

    // After a successful save (autosave): the counter to 0, its pruned flag cleared.
    void ResetSaveCounter();
    void ResetAutosaveCounter();

    // Debug text on the standard output stream.
    virtual void DumpUndoStack();
    virtual void DumpRedoStack();

private:
    using Stack = std::vector<std::unique_ptr<UndoItem>>;

    void MoveCounters(int32_t delta);
    void BeforeFiling();
    void AfterFiling();
    void CloseGroup();
    void Execute(Stack& from, bool& flag);

    Stack undoStack;  // oldest first
    Stack redoStack;  // oldest first
    std::unique_ptr<UndoGroup> currentGroup;
    bool recording = false;
    bool undoing = false;
    bool redoing = false;
    int32_t nesting = 0;
    int32_t changesSinceBackup = 0;
    int32_t changesSinceSave = 0;
    int32_t changesSinceAutosave = 0;
    bool prunedSinceSave = false;
    bool prunedSinceAutosave = false;
    bool prunedSinceBackup = false;
};
