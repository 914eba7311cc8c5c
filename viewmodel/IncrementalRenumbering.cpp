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
    if (!followed || !canFollow || rangeProperty->GetId() != rangePropertyId) {
        RenumberAll(timeline, rangeProperty->GetId(), canFollow);
    } else {
        Follow(timeline);
    }
    ClearNotes();
}

void IncrementalRenumbering::RenumberAll(OVTimeline& timeline, const Guid& rangeId, bool canFollow)
{
    timeline.RenumberDisplayIds();
    rangePropertyId = rangeId;
    tops.clear();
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
    followed = true;
}

void IncrementalRenumbering::Follow(OVTimeline& timeline)
{
    OVDisplayIdNumbering numbering(rangePropertyId);
    // Events whose whole subtree was numbered in this pass.
    std::unordered_set<const OVEvent*> numbered;

    if (!changedTops.empty()) {
        before.clear();
        before.reserve(tops.size());
        for (const Entry& entry : tops) {
            before.push_back(entry.event);
        }
        // Every noted event leaves the order (its keys may be stale, it may be gone); those
        // still at the top come back placed by their keys of now.
        std::vector<const OVEvent*> noted;
        noted.reserve(changedTops.size());
        std::vector<Entry> fresh;
        for (const auto& [event, id] : changedTops) {
            noted.push_back(event);
            OVEvent* alive = timeline.GetEvent(id);
            if (alive == event && !alive->GetParent()) {
                fresh.push_back(EntryOf(*alive));
            }
        }
        std::sort(noted.begin(), noted.end());
        tops.erase(std::remove_if(tops.begin(), tops.end(),
                                  [&noted](const Entry& entry) {
                                      return std::binary_search(noted.begin(), noted.end(), entry.event);
                                  }),
                   tops.end());
        std::sort(fresh.begin(), fresh.end(), Before);
        std::vector<size_t> freshPlaces;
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

        // Tops whose place differs from before have new numbers; so may the re-placed ones
        // (their ids were possibly set by someone else).
        size_t first = 0;
        const size_t common = std::min(before.size(), tops.size());
        while (first < common && before[first] == tops[first].event) {
            ++first;
        }
        size_t last = tops.size();
        if (before.size() == tops.size()) {
            while (last > first && before[last - 1] == tops[last - 1].event) {
                --last;
            }
        }
        std::string text;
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
        for (size_t place = first; place < last; ++place) {
            check(place);
        }
        for (size_t place : freshPlaces) {
            check(place);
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
}
