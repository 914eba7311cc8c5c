/*
 * Runs, counts, filters and prints undo entries, which form a tree: a group's child is either an
 * action kept by value or an owned item, told apart by whether `item` is null. Execution and
 * destruction go from the newest child back, while filtering and printing start at the oldest.
 * Running a group consumes it, so a second run finds nothing to do.
 */
#include "foundation/UndoItem.h"

#include <iostream>
#include <string>

namespace {

void WriteIndent(int indent)
{
    if (indent > 0)
        std::cout << std::string(static_cast<std::size_t>(indent), '\t');
}

}  // namespace

void UndoAction::Execute()
{
    restore();
}

bool UndoAction::RemoveContext(int32_t context, int&)
{
    // `removed` stays untouched here, because the caller adds one for the item it drops.
    return this->context == context;
}

void UndoAction::Dump(int indent) const
{
    WriteIndent(indent);
    std::cout << "Single Item: " << GetName() << "[context: " << context << "]" << std::endl;
}

UndoGroup::~UndoGroup()
{
    // Newest first, the order in which the actions would have been undone.
    while (!children.empty())
        children.pop_back();
}

void UndoGroup::Execute()
{
    while (!children.empty()) {
        // Off the list before it runs, so that nothing the child triggers can reach it twice.
        Child child = std::move(children.back());
        children.pop_back();
        if (child.item) {
            child.item->Execute();
        } else {
            child.restore();
        }
    }
}

int UndoGroup::Count() const
{
    // One action beside a nested group of three gives 4. Empty nested groups add nothing, so a
    // group of only those counts 0 and UndoManager::CloseGroup does not file it.
    int count = 0;
    for (const Child& child : children)
        count += child.item ? child.item->Count() : 1;
    return count;
}

bool UndoGroup::RemoveContext(int32_t context, int& removed)
{
    // Holds the dropped children until the function returns, so their restore functions are
    // destroyed only after `children` has been rebuilt.
    std::deque<Child> dropped;
    std::deque<Child> kept;
    while (!children.empty()) {
        Child child = std::move(children.front());
        children.pop_front();
        // A nested group first counts its own removals, then once more if that leaves it empty:
        // two matching actions as its only children add 3.
        const bool remove = child.item ? child.item->RemoveContext(context, removed) : child.context == context;
        if (remove) {
            ++removed;
            dropped.push_back(std::move(child));
        } else {
            kept.push_back(std::move(child));
        }
    }
    children = std::move(kept);
    return children.empty();
}

void UndoGroup::Dump(int indent) const
{
    WriteIndent(indent);
    std::cout << "Undo Group {" << std::endl;
    for (const Child& child : children) {
        if (child.item) {
            child.item->Dump(indent + 1);
        } else {
            WriteIndent(indent + 1);
            std::cout << "Single Item: " << names[child.nameIndex] << "[context: " << child.context << "]" << std::endl;
        }
    }
    WriteIndent(indent);
    std::cout << "}" << std::endl;
}

void UndoGroup::AddChild(std::unique_ptr<UndoItem> child)
{
    if (!child)
        return;
    children.push_back(Child{UndoFunction(), 0, 0, std::move(child)});
}

void UndoGroup::AddAction(std::string_view name, UndoFunction restore, int32_t context)
{
    children.push_back(Child{std::move(restore), NameIndex(name), context, nullptr});
}

// Recording A, A, B, A gives 0, 0, 1, 0. Names are never taken out of the table, so the indices
// held by children stay valid after RemoveContext.
uint32_t UndoGroup::NameIndex(std::string_view name)
{
    // Consecutive actions mostly share their name (one setter over many objects).
    if (!names.empty() && names[lastName] == name)
        return lastName;
    auto it = nameIndex.find(name);
    if (it == nameIndex.end()) {
        names.emplace_back(name);
        it = nameIndex.emplace(names.back(), static_cast<uint32_t>(names.size() - 1)).first;
    }
    lastName = it->second;
    return lastName;
}
