#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "foundation/Guid.h"

class OVEvent;

// An event's children by their Id, in Id order, read like a map of Id to child. They live in one
// heap block of the parent, not in a tree node each: a loaded timeline has a node for nearly every
// event, each made and freed on its own (a cold free per event when the timeline closes). Adding
// or removing a child moves the later entries, which stays cheap for the children of one parent.
class OVEventChildren {
public:
    using key_type = Guid;
    using mapped_type = OVEvent*;
    using value_type = std::pair<Guid, OVEvent*>;
    using size_type = size_t;
    using const_iterator = std::vector<value_type>::const_iterator;
    using iterator = const_iterator;
    using const_reverse_iterator = std::vector<value_type>::const_reverse_iterator;

    const_iterator begin() const { return entries.begin(); }
    const_iterator end() const { return entries.end(); }
    const_reverse_iterator rbegin() const { return entries.rbegin(); }
    const_reverse_iterator rend() const { return entries.rend(); }
    size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }
    const_iterator lower_bound(const Guid& id) const
    {
        return std::lower_bound(entries.begin(), entries.end(), id,
                                [](const value_type& entry, const Guid& key) { return entry.first < key; });
    }
    const_iterator find(const Guid& id) const
    {
        const_iterator found = lower_bound(id);
        return found != entries.end() && found->first == id ? found : entries.end();
    }
    size_t count(const Guid& id) const { return find(id) != entries.end() ? 1 : 0; }
    bool contains(const Guid& id) const { return find(id) != entries.end(); }

    // Stores `child` under `id`; the child it replaced, or null when the Id was new.
    OVEvent* Put(const Guid& id, OVEvent* child)
    {
        auto at = entries.begin() + (lower_bound(id) - entries.begin());
        if (at != entries.end() && at->first == id) {
            return std::exchange(at->second, child);
        }
        entries.emplace(at, id, child);
        return nullptr;
    }
    void Erase(const_iterator at) { entries.erase(at); }

private:
    std::vector<value_type> entries;
};
