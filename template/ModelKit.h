#pragma once

// The mutation kit under every `_Auto` base of the template, content and timeline models.
//
// Each base is written by hand: it declares its fields and collections, its change kinds (the
// field numbers) and its undo labels, and every setter or collection operation is one call into
// this kit. The kit is where the rules live once: what is recorded, under which label, when the
// notification goes out, how a removed child is kept alive and how the undo manager reaches a
// new child. Owner is the base class; it derives from `ChangeNotifier` and `UndoHook`.
//
// Restore steps name the owner's own operation as a template argument, so a recorded action
// holds only the owner pointer and the old value: a text field's action stays inside the undo
// function's inline buffer instead of taking a heap block of its own.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/Guid.h"

namespace ModelKit {

// Items keyed by their own Id, held twice under always the same keys: the owning map (lookups
// by Id) and the plain map (iteration and the collection getter). Both run in Guid order, the
// order in which writers emit the items. The plain map is declared last so that it is released
// before the owners.
template <class Item>
struct KeyedCollection {
    std::map<Guid, std::shared_ptr<Item>> owned;
    std::map<Guid, Item*> items;

    KeyedCollection() = default;
    KeyedCollection(const KeyedCollection&) = default;
    KeyedCollection(KeyedCollection&&) = default;
    KeyedCollection& operator=(const KeyedCollection&) = default;
    KeyedCollection& operator=(KeyedCollection&&) = default;

    // The plain map goes first, then the items in address order, which is about the order they
    // were made: a loaded timeline's events then give their memory back front to back, instead
    // of in Guid order scattered over the whole heap (closing 100,000 events took a second).
    // A small collection (an event's values) is sorted in place on the stack: a heap block for
    // the order would cost each closed event as much as an item.
    ~KeyedCollection()
    {
        items.clear();
        constexpr size_t kSmall = 16;
        if (owned.size() <= kSmall) {
            std::array<std::shared_ptr<Item>, kSmall> released;
            ReleaseInAddressOrder(released.begin(), released.begin() + static_cast<std::ptrdiff_t>(owned.size()));
        } else {
            std::vector<std::shared_ptr<Item>> released(owned.size());
            ReleaseInAddressOrder(released.begin(), released.end());
        }
    }

    // Null when absent; never inserts.
    Item* Find(const Guid& id) const
    {
        auto found = owned.find(id);
        return found == owned.end() ? nullptr : found->second.get();
    }

private:
    // Moves every owner into [begin, end), which holds owned.size() places, and releases them.
    template <class Iterator>
    void ReleaseInAddressOrder(Iterator begin, Iterator end)
    {
        Iterator next = begin;
        for (auto& entry : owned) {
            *next++ = std::move(entry.second);
        }
        owned.clear();
        std::sort(begin, end, [](const std::shared_ptr<Item>& a, const std::shared_ptr<Item>& b) {
            return std::less<const Item*>()(a.get(), b.get());
        });
        for (Iterator item = begin; item != end; ++item) {
            item->reset();
        }
    }
};

// Items in insertion order, owning and plain vectors side by side (position i is one item).
template <class Item>
struct OrderedCollection {
    std::vector<std::shared_ptr<Item>> owned;
    std::vector<Item*> items;
};

// Setter: records the old value under `label` when `record`, assigns, notifies `kind`. No
// comparison with the old value: setting the same value still records and notifies.
template <auto Setter, class Owner, class T>
void Set(Owner* owner, bool record, T& field, const T& value, std::string_view label, int32_t kind)
{
    if (record) {
        owner->RecordUndo([owner, old = field] { (owner->*Setter)(old); }, label);
    }
    field = value;
    owner->Notify(kind);
}

// The key of a keyed collection: the item's own Id, unless a collection names another (an
// event's values are keyed by their property's Id).
struct IdOf {
    template <class Item>
    Guid operator()(const Item& item) const
    {
        return item.GetId();
    }
};

// Keyed add: a new Id records the removal under `removeLabel`; a present Id records putting the
// replaced object back under `changeLabel` (the action keeps it alive). The item then gets the
// owner's undo manager.
template <auto Add, auto Remove, class Owner, class Item, class KeyOf = IdOf>
void AddKeyed(Owner* owner, bool record, KeyedCollection<Item>& collection, std::shared_ptr<Item> item,
              std::string_view removeLabel, std::string_view changeLabel, int32_t kind)
{
    const Guid id = KeyOf()(*item);
    auto found = collection.owned.find(id);
    if (record) {
        if (found == collection.owned.end()) {
            owner->RecordUndo([owner, added = item.get()] { (owner->*Remove)(added); }, removeLabel);
        } else {
            owner->RecordUndo([owner, replaced = found->second] { (owner->*Add)(replaced); }, changeLabel);
        }
    }
    Item* plain = item.get();
    collection.owned[id] = std::move(item);
    collection.items[id] = plain;
    plain->SetUndoManager(owner->GetUndoManager());
    owner->Notify(kind);
}

// Keyed remove: removes the item stored under `item`'s Id (which may be another object with the
// same Id). Absent: nothing is recorded or notified.
template <auto Add, class Owner, class Item, class KeyOf = IdOf>
void RemoveKeyed(Owner* owner, bool record, KeyedCollection<Item>& collection, Item* item, std::string_view removeLabel,
                 int32_t kind)
{
    // Copied first: `item` may be destroyed by the erase below.
    const Guid id = KeyOf()(*item);
    auto found = collection.owned.find(id);
    if (found == collection.owned.end()) {
        return;
    }
    if (record) {
        owner->RecordUndo([owner, removed = found->second] { (owner->*Add)(removed); }, removeLabel);
    }
    collection.items.erase(id);
    collection.owned.erase(found);
    owner->Notify(kind);
}

// Bulk setter of readers and factories: empties both maps silently, then adds each item in
// vector order through the owner's add (which records and notifies as usual). A later item
// with the Id of an earlier one replaces it. Items come as unique or as shared pointers; a
// shared one made with make_shared saves a heap block per item.
template <auto Add, class Owner, class Item, class Pointer>
void SetKeyed(Owner* owner, KeyedCollection<Item>& collection, std::vector<Pointer> values)
{
    collection.items.clear();
    collection.owned.clear();
    for (auto& value : values) {
        if (value) {
            (owner->*Add)(std::shared_ptr<Item>(std::move(value)));
        }
    }
}

// Ordered add: appends without a duplicate test; undo removes it again.
template <auto Remove, class Owner, class Item>
void AddOrdered(Owner* owner, bool record, OrderedCollection<Item>& collection, std::shared_ptr<Item> item,
                std::string_view removeLabel, int32_t kind)
{
    if (record) {
        owner->RecordUndo([owner, added = item.get()] { (owner->*Remove)(added); }, removeLabel);
    }
    Item* plain = item.get();
    collection.owned.push_back(std::move(item));
    collection.items.push_back(plain);
    plain->SetUndoManager(owner->GetUndoManager());
    owner->Notify(kind);
}

// Ordered remove: the first position holding `item`; undo appends it at the end.
template <auto Add, class Owner, class Item>
void RemoveOrdered(Owner* owner, bool record, OrderedCollection<Item>& collection, Item* item,
                   std::string_view removeLabel, int32_t kind)
{
    auto found = std::find(collection.items.begin(), collection.items.end(), item);
    if (found == collection.items.end()) {
        return;
    }
    const auto position = found - collection.items.begin();
    std::shared_ptr<Item> removed = collection.owned[static_cast<size_t>(position)];
    if (record) {
        owner->RecordUndo([owner, removed] { (owner->*Add)(removed); }, removeLabel);
    }
    collection.items.erase(found);
    collection.owned.erase(collection.owned.begin() + position);
    owner->Notify(kind);
}

// Ordered insert at `position` (past the end: appended); undo removes it again.
template <auto Remove, class Owner, class Item>
void InsertOrdered(Owner* owner, bool record, OrderedCollection<Item>& collection, std::shared_ptr<Item> item,
                   size_t position, std::string_view removeLabel, int32_t kind)
{
    position = std::min(position, collection.items.size());
    if (record) {
        owner->RecordUndo([owner, added = item.get()] { (owner->*Remove)(added); }, removeLabel);
    }
    Item* plain = item.get();
    collection.owned.insert(collection.owned.begin() + static_cast<std::ptrdiff_t>(position), std::move(item));
    collection.items.insert(collection.items.begin() + static_cast<std::ptrdiff_t>(position), plain);
    plain->SetUndoManager(owner->GetUndoManager());
    owner->Notify(kind);
}

// Ordered remove whose undo puts the item back where it was, through `Insert` (item, position):
// for lists whose order the user sees and saves.
template <auto Insert, class Owner, class Item>
void RemoveOrderedInPlace(Owner* owner, bool record, OrderedCollection<Item>& collection, Item* item,
                          std::string_view removeLabel, int32_t kind)
{
    auto found = std::find(collection.items.begin(), collection.items.end(), item);
    if (found == collection.items.end()) {
        return;
    }
    const auto position = found - collection.items.begin();
    std::shared_ptr<Item> removed = collection.owned[static_cast<size_t>(position)];
    if (record) {
        owner->RecordUndo([owner, removed, at = static_cast<size_t>(position)] { (owner->*Insert)(removed, at); },
                          removeLabel);
    }
    collection.items.erase(found);
    collection.owned.erase(collection.owned.begin() + position);
    owner->Notify(kind);
}

template <auto Remove, class Owner>
void AddText(Owner* owner, bool record, std::vector<std::string>& collection, const std::string& text,
             std::string_view removeLabel, int32_t kind)
{
    if (record) {
        owner->RecordUndo([owner, text] { (owner->*Remove)(text); }, removeLabel);
    }
    collection.push_back(text);
    owner->Notify(kind);
}

// Removes the first text equal byte for byte.
template <auto Add, class Owner>
void RemoveText(Owner* owner, bool record, std::vector<std::string>& collection, const std::string& text,
                std::string_view removeLabel, int32_t kind)
{
    auto found = std::find(collection.begin(), collection.end(), text);
    if (found == collection.end()) {
        return;
    }
    if (record) {
        owner->RecordUndo([owner, removed = *found] { (owner->*Add)(removed); }, removeLabel);
    }
    collection.erase(found);
    owner->Notify(kind);
}

// Hands `manager` to every item of a collection, in its order.
template <class Items, class Manager>
void HandOver(const Items& items, Manager* manager)
{
    for (const auto& entry : items) {
        if constexpr (requires { entry.second; }) {
            entry.second->SetUndoManager(manager);
        } else {
            entry->SetUndoManager(manager);
        }
    }
}

}  // namespace ModelKit
