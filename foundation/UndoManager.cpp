#include "foundation/UndoManager.h"

#include <iostream>
#include <utility>

UndoManager::~UndoManager()
{
    // Newest first; items may hold the last reference to model objects. Whatever those objects
    // record while they die must not be filed into the stacks being taken apart.
    recording = false;
    currentGroup.reset();
    while (!redoStack.empty())
        redoStack.pop_back();
    while (!undoStack.empty())
        undoStack.pop_back();
}

void UndoManager::MoveCounters(int32_t delta)
{
    changesSinceBackup += delta;
    changesSinceSave += delta;
    changesSinceAutosave += delta;
}

void UndoManager::BeforeFiling()
{
    if (undoing || redoing)
        return;
    // A negative count means the saved (autosaved, backed-up) state lies on the redo side, and a
    // new edit is about to discard it. From here no count can lead back to it, and the count
    // would otherwise reach 0 again after as many edits as were undone, calling a document that
    // differs from its file unmodified. The pruned flags keep it modified until the next save.
    if (changesSinceSave < 0)
        prunedSinceSave = true;
    if (changesSinceAutosave < 0)
        prunedSinceAutosave = true;
    if (changesSinceBackup < 0)
        prunedSinceBackup = true;
}

void UndoManager::AfterFiling()
{
    if (undoing || redoing || redoStack.empty())
        return;
    // A new edit ends the redo history. Destroyed outside the stack: an item's destruction may
    // release model objects whose listeners call back into this manager.
    Stack discarded = std::move(redoStack);
    redoStack.clear();
}

void UndoManager::Add(std::unique_ptr<UndoItem> item)
{
    if (!item || !recording)
        return;
    BeforeFiling();
    if (nesting > 0 && currentGroup) {
        currentGroup->AddChild(std::move(item));
    } else if (undoing) {
        redoStack.push_back(std::move(item));
        MoveCounters(-1);
    } else {
        undoStack.push_back(std::move(item));
        MoveCounters(+1);
    }
    AfterFiling();
}

void UndoManager::RecordAction(UndoFunction restore, std::string_view name, int32_t context)
{
    if (!recording)
        return;
    if (nesting > 0 && currentGroup) {
        // The usual case, a setter inside a command: straight into the group, no item of its own.
        BeforeFiling();
        currentGroup->AddAction(name, std::move(restore), context);
        AfterFiling();
    } else {
        Add(UndoAction::Create(std::string(name), std::move(restore), context));
    }
}

void UndoManager::BeginGroup(std::string name)
{
    if (!recording)
        return;
    if (nesting == 0) {
        std::unique_ptr<UndoGroup> previous = std::exchange(currentGroup, std::make_unique<UndoGroup>(std::move(name)));
    }
    ++nesting;
}

void UndoManager::EndGroup()
{
    if (!recording)
        return;
    CloseGroup();
}

void UndoManager::CloseGroup()
{
    const int32_t before = nesting--;
    if (before == 1 && currentGroup && currentGroup->Count() != 0) {
        Add(std::move(currentGroup));
    }
    if (nesting < 0)
        nesting = 0;
}

void UndoManager::Undo()
{
    Execute(undoStack, undoing);
}

void UndoManager::Redo()
{
    Execute(redoStack, redoing);
}

void UndoManager::Execute(Stack& from, bool& flag)
{
    if (from.empty())
        return;
    struct FlagScope {
        bool& flag;
        ~FlagScope() { flag = false; }
    } scope{flag};
    flag = true;
    nesting = 0;
    std::unique_ptr<UndoGroup> previous = std::move(currentGroup);
    previous.reset();
    if (from.empty())
        return;  // destroying the idle group may have pruned the stack

    BeginGroup(from.back()->GetName());
    // Taken off the stack before it runs: the restore functions notify listeners, and whatever
    // they do to the stacks must not reach the item while it executes.
    std::unique_ptr<UndoItem> item = std::move(from.back());
    from.pop_back();
    try {
        item->Execute();
    } catch (...) {
        // The steps already restored are recorded in the open group: file it as the opposite item
        // now, while the flag still says which stack it belongs on. Left open, the caller's end of
        // group would file it later as a new edit and drop the redo history.
        if (recording)
            CloseGroup();
        throw;
    }
    if (recording)
        CloseGroup();
    item.reset();
}

void UndoManager::RemoveActionsWithContext(int32_t context)
{
    auto prune = [context](Stack& stack, Stack& dropped) {
        int removed = 0;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < stack.size(); ++i) {
            if (stack[i]->RemoveContext(context, removed)) {
                dropped.push_back(std::move(stack[i]));
                ++removed;
            } else {
                if (kept != i)
                    stack[kept] = std::move(stack[i]);
                ++kept;
            }
        }
        stack.resize(kept);
        return removed;
    };
    Stack dropped;
    if (prune(undoStack, dropped) > 0) {
        prunedSinceSave = true;
        prunedSinceAutosave = true;
        prunedSinceBackup = true;
    }
    prune(redoStack, dropped);
}

void UndoManager::RemoveAllActions()
{
    Stack undone = std::move(undoStack);
    Stack redone = std::move(redoStack);
    undoStack.clear();
    redoStack.clear();
    std::unique_ptr<UndoGroup> open = std::move(currentGroup);
    if (open && nesting > 0)
        currentGroup = std::make_unique<UndoGroup>(open->GetName());
    if (!undone.empty()) {
        prunedSinceSave = true;
        prunedSinceAutosave = true;
        prunedSinceBackup = true;
    }
    // Destroyed outside the stacks and without recording, newest first, as the destructor does:
    // items may hold the last reference to model objects that record while they die.
    const bool wasRecording = std::exchange(recording, false);
    open.reset();
    while (!redone.empty())
        redone.pop_back();
    while (!undone.empty())
        undone.pop_back();
    recording = wasRecording;
}

void UndoManager::ResetSaveCounter()
{
    changesSinceSave = 0;
    prunedSinceSave = false;
}

void UndoManager::ResetAutosaveCounter()
{
    changesSinceAutosave = 0;
    prunedSinceAutosave = false;
}

namespace {

void DumpStack(const std::vector<std::unique_ptr<UndoItem>>& stack)
{
    for (std::size_t i = 0; i < stack.size(); ++i) {
        std::cout << "\t\t\tStack Index " << i << ":" << std::endl;
        stack[i]->Dump(4);
    }
}

}  // namespace

void UndoManager::DumpUndoStack()
{
    std::cout << "\t\tUndo Stack {" << std::endl;
    DumpStack(undoStack);
    std::cout << "\t\t}" << std::endl << std::endl << "\t\t AND CURRENT GROUP:" << std::endl;
    if (currentGroup) {
        currentGroup->Dump(3);
    } else {
        std::cout << "\t\t\tNULL" << std::endl;
    }
    std::cout << std::endl << std::endl;
}

void UndoManager::DumpRedoStack()
{
    std::cout << "\t\tRedo Stack {" << std::endl;
    DumpStack(redoStack);
    std::cout << "\t\t}" << std::endl;
}
