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
    restore_();
}

bool UndoAction::RemoveContext(int32_t context, int&)
{
    return context_ == context;
}

void UndoAction::Dump(int indent) const
{
    WriteIndent(indent);
    std::cout << "Single Item: " << GetName() << "[context: " << context_ << "]" << std::endl;
}

UndoGroup::~UndoGroup()
{
    // Newest first, the order in which the actions would have been undone.
    while (!children_.empty())
        children_.pop_back();
}

void UndoGroup::Execute()
{
    while (!children_.empty()) {
        // Off the list before it runs, so that nothing the child triggers can reach it twice.
        Child child = std::move(children_.back());
        children_.pop_back();
        if (child.item) {
            child.item->Execute();
        } else {
            child.restore();
        }
    }
}

int UndoGroup::Count() const
{
    int count = 0;
    for (const Child& child : children_)
        count += child.item ? child.item->Count() : 1;
    return count;
}

bool UndoGroup::RemoveContext(int32_t context, int& removed)
{
    std::deque<Child> dropped;
    std::deque<Child> kept;
    while (!children_.empty()) {
        Child child = std::move(children_.front());
        children_.pop_front();
        const bool remove = child.item ? child.item->RemoveContext(context, removed) : child.context == context;
        if (remove) {
            ++removed;
            dropped.push_back(std::move(child));
        } else {
            kept.push_back(std::move(child));
        }
    }
    children_ = std::move(kept);
    return children_.empty();
}

void UndoGroup::Dump(int indent) const
{
    WriteIndent(indent);
    std::cout << "Undo Group {" << std::endl;
    for (const Child& child : children_) {
        if (child.item) {
            child.item->Dump(indent + 1);
        } else {
            WriteIndent(indent + 1);
            std::cout << "Single Item: " << names_[child.nameIndex] << "[context: " << child.context << "]"
                      << std::endl;
        }
    }
    WriteIndent(indent);
    std::cout << "}" << std::endl;
}

void UndoGroup::AddChild(std::unique_ptr<UndoItem> child)
{
    if (!child)
        return;
    children_.push_back(Child{UndoFunction(), 0, 0, std::move(child)});
}

void UndoGroup::AddAction(std::string_view name, UndoFunction restore, int32_t context)
{
    children_.push_back(Child{std::move(restore), NameIndex(name), context, nullptr});
}

uint32_t UndoGroup::NameIndex(std::string_view name)
{
    // Consecutive actions mostly share their name (one setter over many objects).
    if (!names_.empty() && names_[lastName_] == name)
        return lastName_;
    auto it = nameIndex_.find(name);
    if (it == nameIndex_.end()) {
        names_.emplace_back(name);
        it = nameIndex_.emplace(names_.back(), static_cast<uint32_t>(names_.size() - 1)).first;
    }
    lastName_ = it->second;
    return lastName_;
}
