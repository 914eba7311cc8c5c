#include "viewmodel/IncrementalRenumbering.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <unordered_set>
#include <utility>

#include "model/OVDisplayIdNumbering.h"
#include "model/OVEvent.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeValue.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"

namespace {

// Up to this many re-placed tops go in one by one; more are merged in one pass.
constexpr size_t kFewPlaced = 8;

// Resets the flag on every way out.
class RenumberingScope {
public:
    explicit RenumberingScope(bool& flag) : flag(flag) { flag = true; }
    ~RenumberingScope() { flag = false; }
    RenumberingScope(const RenumberingScope&) = delete;
    RenumberingScope& operator=(const RenumberingScope&) = delete;

private:
    bool& flag;
};

}  // namespace

void IncrementalRenumbering::NoteKeyChanged(const OVEvent& event)
{
    // The next renumbering starts afresh anyway (a first load notes every event).
    if (!followed) {
        return;
    }
    if (const OVEvent* parent = event.GetParent()) {
        changedParents.insert(parent->GetId());
    } else {
        changedTops[&event] = event.GetId();
    }
}

void IncrementalRenumbering::NoteDisplayIdSet(const OVEvent& event)
{
    if (!followed) {
        return;
    }
    if (const OVEvent* parent = event.GetParent()) {
        changedParents.insert(parent->GetId());
    } else {
        idChecks.insert(&event);
    }
}

void IncrementalRenumbering::NoteParentChanged(const OVEvent& event)
{
    if (!followed) {
        return;
    }
    changedTops[&event] = event.GetId();
    if (const OVEvent* parent = event.GetParent()) {
        changedParents.insert(parent->GetId());
    }
}

void IncrementalRenumbering::NoteChildrenChanged(const OVEvent& parent)
{
    if (!followed) {
        return;
    }
    changedParents.insert(parent.GetId());
}

void IncrementalRenumbering::NoteAdded(const OVEvent& event)
{
    if (!followed) {
        return;
    }
    NoteParentChanged(event);
    // An object put back under a known Id may bring children the order never had under it.
    changedParents.insert(event.GetId());
}

void IncrementalRenumbering::NoteRemoved(const OVEvent* event, const Guid& id)
{
    if (!followed) {
        return;
    }
    changedTops[event] = id;
}

void IncrementalRenumbering::ClearNotes()
{
    changedTops.clear();
    changedParents.clear();
    idChecks.clear();
}

IncrementalRenumbering::Entry IncrementalRenumbering::EntryOf(OVEvent& event) const
{
    Entry entry{0, 0, OVDisplayIdNumbering::TitleHead(event.GetTitle()), event.GetId(), &event, false};
    // Placed only with both ends, as OVEvent::CompareByStart reads it.
    const OVRangeValue* value = event.GetRangeValue(rangePropertyId);
    if (value && value->GetPosition() && value->GetEndPosition()) {
        entry.placed = true;
        entry.start = value->GetPosition()->GetValue();
        entry.end = value->GetEndPosition()->GetValue();
    }
    return entry;
}

bool IncrementalRenumbering::Before(const Entry& a, const Entry& b)
{
    // Titles read live: an entry is only compared while its event is unchanged since it was placed.
    const int order = OVDisplayIdNumbering::CompareSiblings(a, a.event->GetTitle(), b, b.event->GetTitle());
    if (order != 0) {
        return order < 0;
    }
    return a.id < b.id;
}

bool IncrementalRenumbering::StoredBefore(const Entry& a, const Entry& b)
{
    // The leading keys of CompareSiblings, so `tops` is sorted by them too.
    if (a.placed != b.placed) {
        return a.placed;
    }
    if (a.placed) {
        if (a.start != b.start) {
            return a.start < b.start;
        }
        if (a.end != b.end) {
            return a.end < b.end;
        }
    }
    return a.titleHead < b.titleHead;
}

size_t IncrementalRenumbering::PlaceOf(const Entry& entry) const
{
    const auto [from, to] = std::equal_range(tops.begin(), tops.end(), entry, StoredBefore);
    for (auto at = from; at != to; ++at) {
        if (at->event == entry.event) {
            return static_cast<size_t>(at - tops.begin());
        }
    }
    return tops.size();
}

void IncrementalRenumbering::Renumber(OVTimeline& timeline, bool canFollow)
{
    RenumberingScope scope(renumbering);
    const OVRangeProperty* rangeProperty =
        timeline.GetMetaTemplate() ? timeline.GetMetaTemplate()->GetDefaultRangeProperty() : nullptr;
    if (!rangeProperty) {
        // Nothing is numbered without a default range property.
        followed = false;
        ClearNotes();
        return;
    }
    if (!followed || !canFollow || rangeProperty->GetId() != rangePropertyId || !Follow(timeline)) {
        RenumberAll(timeline, rangeProperty->GetId(), canFollow);
    }
    ClearNotes();
}

void IncrementalRenumbering::RenumberAll(OVTimeline& timeline, const Guid& rangeId, bool canFollow)
{
    timeline.RenumberDisplayIds();
    rangePropertyId = rangeId;
    tops.clear();
    placedEntries.clear();
    followed = false;
    if (!canFollow) {
        return;
    }
    for (const auto& [id, event] : timeline.GetEvents()) {
        if (!event->GetParent()) {
            tops.push_back(EntryOf(*event));
        }
    }
    std::sort(tops.begin(), tops.end(), Before);
    placedEntries.reserve(tops.size());
    for (const Entry& entry : tops) {
        placedEntries.emplace(entry.event, entry);
    }
    followed = true;
}

void IncrementalRenumbering::Replace(std::vector<size_t>& oldPlaces, std::vector<Entry>& fresh,
                                     std::vector<size_t>& freshPlaces, size_t& lo, size_t& hi)
{
    const size_t sizeBefore = tops.size();
    if (oldPlaces.size() == 1 && fresh.size() == 1 && tops[oldPlaces[0]].event == fresh[0].event) {
        // One top re-placed (a title or date edit): it moves to its new place and only the tops
        // between shift, so an edit costs the same on any number of events.
        const size_t place = oldPlaces[0];
        tops[place] = fresh[0];
        size_t target = place;
        if (place > 0 && Before(tops[place], tops[place - 1])) {
            target = static_cast<size_t>(
                std::lower_bound(tops.begin(), tops.begin() + static_cast<std::ptrdiff_t>(place), tops[place], Before) -
                tops.begin());
            std::rotate(tops.begin() + static_cast<std::ptrdiff_t>(target),
                        tops.begin() + static_cast<std::ptrdiff_t>(place),
                        tops.begin() + static_cast<std::ptrdiff_t>(place + 1));
        } else if (place + 1 < tops.size() && Before(tops[place + 1], tops[place])) {
            const size_t after =
                static_cast<size_t>(std::lower_bound(tops.begin() + static_cast<std::ptrdiff_t>(place + 1), tops.end(),
                                                     tops[place], Before) -
                                    tops.begin());
            std::rotate(tops.begin() + static_cast<std::ptrdiff_t>(place),
                        tops.begin() + static_cast<std::ptrdiff_t>(place + 1),
                        tops.begin() + static_cast<std::ptrdiff_t>(after));
            target = after - 1;
        }
        freshPlaces.push_back(target);
        lo = std::min(place, target);
        hi = std::max(place, target) + 1;
        return;
    }

    // Every noted top leaves the order (its keys may be stale, it may be gone): one pass from the
    // first of them closes the gaps.
    std::sort(oldPlaces.begin(), oldPlaces.end());
    if (!oldPlaces.empty()) {
        size_t write = oldPlaces.front();
        size_t next = 0;
        for (size_t read = oldPlaces.front(); read < tops.size(); ++read) {
            if (next < oldPlaces.size() && oldPlaces[next] == read) {
                ++next;
                continue;
            }
            tops[write++] = tops[read];
        }
        tops.resize(write);
        lo = oldPlaces.front();
        hi = oldPlaces.back() + 1;
    }

    std::sort(fresh.begin(), fresh.end(), Before);
    freshPlaces.reserve(fresh.size());
    if (fresh.size() <= kFewPlaced) {
        // A few: each goes in where it belongs, moving the order's tail in place.
        for (const Entry& entry : fresh) {
            auto place = std::lower_bound(tops.begin(), tops.end(), entry, Before);
            const size_t index = static_cast<size_t>(place - tops.begin());
            for (size_t& earlier : freshPlaces) {
                earlier += earlier >= index ? 1 : 0;
            }
            tops.insert(place, entry);
            freshPlaces.push_back(index);
        }
    } else {
        merged.clear();
        merged.reserve(tops.size() + fresh.size());
        size_t kept = 0;
        for (const Entry& entry : fresh) {
            while (kept < tops.size() && Before(tops[kept], entry)) {
                merged.push_back(tops[kept++]);
            }
            freshPlaces.push_back(merged.size());
            merged.push_back(entry);
        }
        merged.insert(merged.end(), tops.begin() + static_cast<std::ptrdiff_t>(kept), tops.end());
        tops.swap(merged);
    }
    for (size_t place : freshPlaces) {
        lo = std::min(lo, place);
        hi = std::max(hi, place + 1);
    }
    // With as many tops as before, every top past the last change keeps its place; otherwise all
    // past the first change shift.
    if (tops.size() != sizeBefore) {
        hi = tops.size();
    }
}

bool IncrementalRenumbering::Follow(OVTimeline& timeline)
{
    OVDisplayIdNumbering numbering(rangePropertyId);
    // Events whose whole subtree was numbered in this pass.
    std::unordered_set<const OVEvent*> numbered;
    std::string text;
    // The top at this place gets the number of its place.
    auto check = [&](size_t place) {
        OVEvent* event = tops[place].event;
        if (numbered.count(event)) {
            return;
        }
        char digits[24];
        char* end = std::to_chars(digits, digits + sizeof digits, place + 1).ptr;
        text.assign(digits, static_cast<size_t>(end - digits));
        if (event->GetDisplayId() != text) {
            event->SetDisplayId(text);
            numbering.NumberBelow(*event);
            numbered.insert(event);
        }
    };

    // The places checked below: every top from lo up to hi.
    size_t lo = 0;
    size_t hi = 0;
    if (!changedTops.empty()) {
        // Where each noted top stands, found by the keys it was placed with; those still at the
        // top come back placed by their keys of now.
        std::vector<size_t> oldPlaces;
        std::vector<Entry> fresh;
        for (const auto& [event, id] : changedTops) {
            auto known = placedEntries.find(event);
            if (known != placedEntries.end()) {
                const size_t place = PlaceOf(known->second);
                if (place == tops.size()) {
                    return false;
                }
                oldPlaces.push_back(place);
            }
            OVEvent* alive = timeline.GetEvent(id);
            if (alive == event && !alive->GetParent()) {
                fresh.push_back(EntryOf(*alive));
            }
        }
        for (const auto& [event, id] : changedTops) {
            placedEntries.erase(event);
        }
        for (const Entry& entry : fresh) {
            placedEntries.insert_or_assign(entry.event, entry);
        }
        std::vector<size_t> freshPlaces;
        lo = tops.size();
        hi = 0;
        Replace(oldPlaces, fresh, freshPlaces, lo, hi);

        // Tops whose place may have moved get new numbers; so may the re-placed ones (their ids
        // were possibly set by someone else).
        for (size_t place = lo; place < hi; ++place) {
            check(place);
        }
        for (size_t place : freshPlaces) {
            check(place);
        }
    }

    // Ids set by someone else on tops that kept their keys. Many (an undo restores every id a
    // renumbering set) are checked in one walk along the order; a few are each found where they
    // stand now. Re-placed ones were checked above.
    if (idChecks.size() >= tops.size() / 16) {
        for (size_t place = 0; place < tops.size(); ++place) {
            if (place < lo || place >= hi) {
                check(place);
            }
        }
    } else {
        for (const OVEvent* event : idChecks) {
            auto known = changedTops.count(event) ? placedEntries.end() : placedEntries.find(event);
            if (known == placedEntries.end()) {
                continue;
            }
            const size_t place = PlaceOf(known->second);
            if (place == tops.size()) {
                return false;
            }
            if (place < lo || place >= hi) {
                check(place);
            }
        }
    }

    // Parents top down, so each numbers its children under its final id; one inside a subtree
    // numbered already is done.
    std::vector<std::pair<size_t, OVEvent*>> parents;
    const size_t bound = timeline.GetEvents().size() + 1;
    for (const Guid& id : changedParents) {
        if (OVEvent* parent = timeline.GetEvent(id)) {
            size_t depth = 0;
            for (const OVEvent* up = parent->GetParent(); up && depth <= bound; up = up->GetParent()) {
                ++depth;
            }
            parents.emplace_back(depth, parent);
        }
    }
    std::sort(parents.begin(), parents.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second->GetId() < b.second->GetId();
    });
    for (const auto& [depth, parent] : parents) {
        bool inside = false;
        size_t steps = 0;
        for (const OVEvent* up = parent; up && steps <= bound && !inside; up = up->GetParent(), ++steps) {
            inside = numbered.count(up) != 0;
        }
        if (!inside) {
            numbering.NumberBelow(*parent);
            numbered.insert(parent);
        }
    }
    return true;
}
