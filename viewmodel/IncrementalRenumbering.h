#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/Guid.h"
#include "viewmodel/GuidTextHash.h"

class OVEvent;
class OVTimeline;

// Keeps display ids as OVTimeline::RenumberDisplayIds sets them while renumbering only what the
// changes heard since the last time can have moved. Numbering depends on which events sit at the
// top, which are the children of each event, and each event's start, end and title on the
// default range property; the view model reports every change of those here as it hears it.
//
// The top events are kept in numbering order with the sort keys they had when placed, so a
// change re-places the events it touched and checks the ids of the tops whose place moved, and
// a changed parent numbers its own children; a title change that leaves the order as it was
// sets nothing. Anything that cannot be followed (the first time, a held view model, another
// default range property) renumbers everything and starts the order afresh.
class IncrementalRenumbering {
public:
    // A change of the event's title or dates.
    void NoteKeyChanged(const OVEvent& event);
    // The event's display id was set by someone else (an undo restoring thousands of them): its
    // place stays as it was, and only its id is checked against it.
    void NoteDisplayIdSet(const OVEvent& event);
    // The event has another parent (or none): it may have left the top or joined it.
    void NoteParentChanged(const OVEvent& event);
    void NoteChildrenChanged(const OVEvent& parent);
    void NoteAdded(const OVEvent& event);
    // The event left the timeline; it may already be destroyed and is never dereferenced.
    void NoteRemoved(const OVEvent* event, const Guid& id);
    // The next renumbering starts afresh (dates may all have moved).
    void Invalidate() { followed = false; }
    // True while a renumbering sets ids: those changes need no second look.
    bool IsRenumbering() const { return renumbering; }

    // Brings every display id of the timeline to what a full renumbering gives. `canFollow` is
    // false when the view model has not heard every change since the last time.
    void Renumber(OVTimeline& timeline, bool canFollow);

private:
    struct Entry {
        int64_t start;
        int64_t end;
        // The title's first eight bytes, first byte highest: where two heads differ they order
        // the titles as a byte-wise comparison does.
        uint64_t titleHead;
        Guid id;
        OVEvent* event;
        bool placed;
    };

    Entry EntryOf(OVEvent& event) const;
    // Numbering order: placed first, then start, end, title bytes and Guid.
    static bool Before(const Entry& a, const Entry& b);
    // The order by the keys stored in the entries alone, which never reads an event: a noted
    // event's title has changed, and a removed one is gone.
    static bool StoredBefore(const Entry& a, const Entry& b);
    void RenumberAll(OVTimeline& timeline, const Guid& rangeId, bool canFollow);
    // False when a noted top cannot be found in the order (the caller then numbers afresh).
    bool Follow(OVTimeline& timeline);
    // Where the top entry stands in `tops`, or tops.size() when it is not there.
    size_t PlaceOf(const Entry& entry) const;
    // Takes the noted tops out and puts the fresh ones in; the ids from `lo` up to `hi` (and at
    // `freshPlaces`) may have moved.
    void Replace(std::vector<size_t>& oldPlaces, std::vector<Entry>& fresh, std::vector<size_t>& freshPlaces,
                 size_t& lo, size_t& hi);
    void ClearNotes();

    bool followed = false;
    bool renumbering = false;
    Guid rangePropertyId;
    // The top events in numbering order, each with the keys it was placed by.
    std::vector<Entry> tops;
    // Each top event's entry as placed, so a noted one is found in `tops` by a binary search
    // rather than a walk over every top.
    std::unordered_map<const OVEvent*, Entry> placedEntries;
    // Events whose place at the top must be looked at again, with the Id each had when noted.
    std::unordered_map<const OVEvent*, Guid> changedTops;
    // Events whose children must be numbered again.
    GuidHashSet changedParents;
    // Top events whose display id must be checked against their place (never dereferenced
    // unless still placed: one may be gone since).
    std::unordered_set<const OVEvent*> idChecks;
    // Scratch list kept between renumberings (large on a large timeline).
    std::vector<Entry> merged;
};
