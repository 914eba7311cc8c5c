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
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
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
    using ItemType = Item;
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

    // The operations the kit's keyed steps use, as `FlatKeyedCollection` has them.
    const std::shared_ptr<Item>* FindOwner(const Guid& id) const
    {
        auto found = owned.find(id);
        return found == owned.end() ? nullptr : &found->second;
    }
    // Stores `item` under `id`; gives back the owner it replaced (null when the Id was new).
    std::shared_ptr<Item> Put(const Guid& id, std::shared_ptr<Item> item)
    {
        Item* plain = item.get();
        std::shared_ptr<Item>& place = owned[id];
        std::swap(place, item);
        items[id] = plain;
        return item;
    }
    // Takes the item stored under `id` out; null when absent.
    std::shared_ptr<Item> Take(const Guid& id)
    {
        auto found = owned.find(id);
        if (found == owned.end()) {
            return nullptr;
        }
        std::shared_ptr<Item> taken = std::move(found->second);
        items.erase(id);
        owned.erase(found);
        return taken;
    }
    void Clear()
    {
        items.clear();
        owned.clear();
    }
    void Reserve(size_t /*count*/) {}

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

template <class Item>
struct FlatKeyedCollection;

// Items keyed by a Guid in one heap block, in key order, for the small collections each event
// holds (its values, range values and relationships): two map nodes per item cost every event
// more heap blocks than its items, and as many frees again when it closes. Read like the plain
// map of `KeyedCollection`: each entry is a pair of the key and the plain item. Adding or
// removing moves the later entries, so large collections keep the maps.
template <class Item>
class FlatKeyedItems {
public:
    using key_type = Guid;
    using mapped_type = Item*;
    using value_type = std::pair<Guid, Item*>;
    using size_type = size_t;

private:
    struct Slot {
        value_type entry;
        std::shared_ptr<Item> owner;
    };

public:
    class const_iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = FlatKeyedItems::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = const value_type&;

        const_iterator() = default;
        reference operator*() const { return at->entry; }
        pointer operator->() const { return &at->entry; }
        const_iterator& operator++()
        {
            ++at;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++at;
            return before;
        }
        const_iterator& operator--()
        {
            --at;
            return *this;
        }
        const_iterator operator--(int)
        {
            const_iterator before = *this;
            --at;
            return before;
        }
        bool operator==(const const_iterator& other) const { return at == other.at; }
        bool operator!=(const const_iterator& other) const { return at != other.at; }

    private:
        friend class FlatKeyedItems;
        explicit const_iterator(const Slot* at) : at(at) {}
        const Slot* at = nullptr;
    };
    using iterator = const_iterator;

    const_iterator begin() const { return const_iterator(slots.data()); }
    const_iterator end() const { return const_iterator(slots.data() + slots.size()); }
    size_t size() const { return slots.size(); }
    bool empty() const { return slots.empty(); }
    size_t count(const Guid& id) const { return Search(id) != nullptr ? 1 : 0; }
    const_iterator find(const Guid& id) const
    {
        const Slot* found = Search(id);
        return found ? const_iterator(found) : end();
    }
    // The item under `id`; throws std::out_of_range when absent, as a map's does.
    Item* at(const Guid& id) const
    {
        const Slot* found = Search(id);
        if (!found) {
            throw std::out_of_range("FlatKeyedItems::at");
        }
        return found->entry.second;
    }

private:
    template <class>
    friend struct FlatKeyedCollection;

    // The first slot whose key is not below `id`.
    typename std::vector<Slot>::const_iterator LowerBound(const Guid& id) const
    {
        return std::lower_bound(slots.begin(), slots.end(), id,
                                [](const Slot& slot, const Guid& key) { return slot.entry.first < key; });
    }
    const Slot* Search(const Guid& id) const
    {
        auto found = LowerBound(id);
        return found != slots.end() && found->entry.first == id ? &*found : nullptr;
    }

    std::vector<Slot> slots;
};

// The owning side of `FlatKeyedItems`, with the operations of `KeyedCollection` the kit uses.
template <class Item>
struct FlatKeyedCollection {
    using ItemType = Item;
    FlatKeyedItems<Item> items;

    FlatKeyedCollection() = default;
    FlatKeyedCollection(const FlatKeyedCollection&) = default;
    FlatKeyedCollection(FlatKeyedCollection&&) = default;
    FlatKeyedCollection& operator=(const FlatKeyedCollection&) = default;
    FlatKeyedCollection& operator=(FlatKeyedCollection&&) = default;
    // The collection reads empty while its items go, as a map's plain side does.
    ~FlatKeyedCollection() { Clear(); }

    // Null when absent.
    Item* Find(const Guid& id) const
    {
        const auto* found = items.Search(id);
        return found ? found->entry.second : nullptr;
    }
    const std::shared_ptr<Item>* FindOwner(const Guid& id) const
    {
        const auto* found = items.Search(id);
        return found ? &found->owner : nullptr;
    }
    // Stores `item` under `id`; gives back the owner it replaced (null when the Id was new).
    // Readers add in key order, which appends.
    std::shared_ptr<Item> Put(const Guid& id, std::shared_ptr<Item> item)
    {
        auto& slots = items.slots;
        Item* plain = item.get();
        if (slots.empty() || slots.back().entry.first < id) {
            slots.push_back({{id, plain}, std::move(item)});
            return nullptr;
        }
        const auto place = slots.begin() + (items.LowerBound(id) - slots.cbegin());
        if (place->entry.first == id) {
            place->entry.second = plain;
            std::swap(place->owner, item);
            return item;
        }
        slots.insert(place, {{id, plain}, std::move(item)});
        return nullptr;
    }
    // Takes the item stored under `id` out; null when absent.
    std::shared_ptr<Item> Take(const Guid& id)
    {
        auto& slots = items.slots;
        const auto place = slots.begin() + (items.LowerBound(id) - slots.cbegin());
        if (place == slots.end() || !(place->entry.first == id)) {
            return nullptr;
        }
        std::shared_ptr<Item> taken = std::move(place->owner);
        slots.erase(place);
        return taken;
    }
    void Clear()
    {
        auto released = std::move(items.slots);
        items.slots.clear();
        released.clear();
    }
    void Reserve(size_t count) { items.slots.reserve(count); }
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
template <auto Add, auto Remove, class Owner, class Item, class KeyOf = IdOf, class Collection>
void AddKeyed(Owner* owner, bool record, Collection& collection, std::shared_ptr<Item> item,
              std::string_view removeLabel, std::string_view changeLabel, int32_t kind)
{
    const Guid id = KeyOf()(*item);
    if (record) {
        if (const std::shared_ptr<Item>* present = collection.FindOwner(id)) {
            owner->RecordUndo([owner, replaced = *present] { (owner->*Add)(replaced); }, changeLabel);
        } else {
            owner->RecordUndo([owner, added = item.get()] { (owner->*Remove)(added); }, removeLabel);
        }
    }
    Item* plain = item.get();
    // The replaced item, unless an undo step keeps it, goes once the collection holds the new one.
    collection.Put(id, std::move(item));
    plain->SetUndoManager(owner->GetUndoManager());
    owner->Notify(kind);
}

// Keyed remove: removes the item stored under `item`'s Id (which may be another object with the
// same Id). Absent: nothing is recorded or notified.
template <auto Add, class Owner, class Item, class KeyOf = IdOf, class Collection>
void RemoveKeyed(Owner* owner, bool record, Collection& collection, Item* item, std::string_view removeLabel,
                 int32_t kind)
{
    // Copied first: `item` may be destroyed by the removal below.
    const Guid id = KeyOf()(*item);
    const std::shared_ptr<Item>* present = collection.FindOwner(id);
    if (!present) {
        return;
    }
    if (record) {
        owner->RecordUndo([owner, removed = *present] { (owner->*Add)(removed); }, removeLabel);
    }
    collection.Take(id);
    owner->Notify(kind);
}

// Bulk setter of readers and factories: empties both maps silently, then adds each item in
// vector order through the owner's add (which records and notifies as usual). A later item
// with the Id of an earlier one replaces it. Items come as unique or as shared pointers; a
// shared one made with make_shared saves a heap block per item.
template <auto Add, class Owner, class Collection, class Pointer>
void SetKeyed(Owner* owner, Collection& collection, std::vector<Pointer> values)
{
    using Item = typename Collection::ItemType;
    collection.Clear();
    collection.Reserve(values.size());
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
