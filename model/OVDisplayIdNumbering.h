#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/Guid.h"

class OVEvent;
class OVRangeValue;

// Display ids in start order: the events of each level are ordered as OVEvent::CompareByStart
// orders them (ties keep the order they are given in, the Guid order of the maps they come from)
// and get 1, 2 ... at the top or their parent's id, ".", 1, 2 ... below it, depth first. Only ids
// that change are set (so only they notify), in the order a depth-first walk meets them.
//
// Each event's sort keys are read once per level into a flat list, so sorting does no lookups or
// allocations, and an id that is already right is checked in place without building its text.
// The walk runs on a stack of its own (parent lines may be thousands deep). One numbering keeps
// its buffers between levels; make one per renumbering.
class OVDisplayIdNumbering {
public:
    explicit OVDisplayIdNumbering(const Guid& rangePropertyId);

    // Numbers the events of `events` that have no parent 1, 2 ... and everything below them.
    void NumberTops(const std::map<Guid, OVEvent*>& events);
    // Numbers everything below `parent` under the id it has now.
    void NumberBelow(OVEvent& parent);

    // The first eight bytes, as unsigned bytes, first byte highest, missing ones as 0: where two
    // heads differ they order the two texts as their byte-wise comparison does.
    static uint64_t TitleHead(const std::string& title);
    // The order of two siblings from their keys (`placed`, `start`, `end`, `titleHead`) and titles:
    // negative, positive, or 0 for a tie, which the caller breaks by Guid order. Every numbering
    // sorts with this, so a partial renumbering places events exactly where a full one does.
    template <class SiblingKey>
    static int CompareSiblings(const SiblingKey& a, const std::string& titleA, const SiblingKey& b,
                               const std::string& titleB)
    {
        if (a.placed != b.placed) {
            return a.placed ? -1 : 1;
        }
        if (a.placed) {
            if (a.start != b.start) {
                return a.start < b.start ? -1 : 1;
            }
            if (a.end != b.end) {
                return a.end < b.end ? -1 : 1;
            }
        }
        if (a.titleHead != b.titleHead) {
            return a.titleHead < b.titleHead ? -1 : 1;
        }
        return titleA.compare(titleB);
    }

private:
    // Small, so sorting moves little; the event and title are found through `order`. Titles
    // whose first eight bytes differ are told apart by `titleHead` without reading them.
    struct Key {
        int64_t start;
        int64_t end;
        uint64_t titleHead;
        uint32_t order;
        bool placed;
    };
    struct Pending {
        OVEvent* event;
        const OVEvent* parent;
        size_t number;
    };

    void Clear();
    void AddKey(OVEvent* event, const OVRangeValue* value);
    // Sorts the keys and pushes their events, last first, so the first is numbered next.
    void PushSorted(const OVEvent* parent);
    void PushChildren(const OVEvent& parent);
    void Walk();

    Guid rangePropertyId;
    std::vector<Key> keys;
    std::vector<OVEvent*> events;
    std::vector<const std::string*> titles;
    // One event's children in Guid order, asked for from memory before their keys are read.
    std::vector<OVEvent*> ordered;
    std::vector<const OVRangeValue*> values;
    std::vector<Pending> pending;
    std::string text;
};
