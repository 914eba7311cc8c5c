#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/UndoFunction.h"

// An entry of the undo and redo stacks: a single restore step (`UndoAction`) or a named sequence
// of entries (`UndoGroup`).
class UndoItem {
public:
    explicit UndoItem(std::string name) : name(std::move(name)) {}
    UndoItem(const UndoItem&) = delete;
    UndoItem& operator=(const UndoItem&) = delete;
    virtual ~UndoItem() = default;

    // Performs the item.
    virtual void Execute() = 0;
    // The number of single actions the item holds.
    virtual int Count() const = 0;
    // Removes the actions recorded under `context` from inside the item, adding one to `removed`
    // for each child it drops; true when the item itself is to be removed.
    virtual bool RemoveContext(int32_t context, int& removed) = 0;
    // Debug text on the standard output stream, indented by `indent` tabs.
    virtual void Dump(int indent) const = 0;

    const std::string& GetName() const { return name; }

private:
    std::string name;
};

// One restore step: runs its restore function. Context 0 for model setters, 1 for the sync engine.
class UndoAction : public UndoItem {
public:
    UndoAction(std::string name, UndoFunction restore, int32_t context = 0)
        : UndoItem(std::move(name)), restore(std::move(restore)), context(context)
    {
    }

    static std::unique_ptr<UndoAction> Create(std::string name, UndoFunction restore, int32_t context = 0)
    {
        return std::make_unique<UndoAction>(std::move(name), std::move(restore), context);
    }

    void Execute() override;
    int Count() const override { return 1; }
    bool RemoveContext(int32_t context, int& removed) override;
    void Dump(int indent) const override;

    int32_t GetContext() const { return context; }

private:
    UndoFunction restore;
    int32_t context;
};

// A named sequence of items, executed from the last to the first.
//
// A command may record millions of actions (a bulk edit over a large timeline), so the actions
// recorded straight into a group (`AddAction`) are kept by value in blocked storage with their
// names in a small per-group table; they behave exactly like `UndoAction` children.
class UndoGroup : public UndoItem {
public:
    explicit UndoGroup(std::string name) : UndoItem(std::move(name)) {}
    ~UndoGroup() override;

    // Runs the children from the last to the first, destroying each right after it ran; the group
    // is empty afterwards.
    void Execute() override;
    int Count() const override;
    bool RemoveContext(int32_t context, int& removed) override;
    void Dump(int indent) const override;

    // Appends `child`; the group owns it.
    void AddChild(std::unique_ptr<UndoItem> child);
    // Appends an action child made of these values.
    void AddAction(std::string_view name, UndoFunction restore, int32_t context);

private:
    struct Child {
        UndoFunction restore;    // an action child, when `item` is null
        uint32_t nameIndex = 0;  // into `names`
        int32_t context = 0;
        std::unique_ptr<UndoItem> item;  // any other child
    };

    uint32_t NameIndex(std::string_view name);

    std::deque<Child> children;
    std::vector<std::string> names;
    std::map<std::string, uint32_t, std::less<>> nameIndex;
    uint32_t lastName = 0;
};
