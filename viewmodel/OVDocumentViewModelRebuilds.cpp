// Full rebuilds: the events and entities the view model observes are compared with the
// timeline's collections, and only the difference is registered, filled or deleted; the lanes,
// the bookmark list and the filter list are rebuilt whole.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/FLData.h"
#include "foundation/Guid.h"
#include "model/OVBookmark.h"
#include "model/OVEntity.h"
#include "model/OVEvent.h"
#include "model/OVFilter.h"
#include "model/OVRelationship.h"
#include "template/OVEntityType.h"
#include "template/OVRole.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace {

// The event kinds the view model hears, in the order they are registered.
constexpr int32_t kObservedEventKinds[] = {
    OVEvent_Auto::kTitle,    OVEvent_Auto::kDisplayId,     OVEvent_Auto::kTags,          OVEvent_Auto::kColor,
    OVEvent_Auto::kPriority, OVEvent_Auto::kValues,        OVEvent_Auto::kIsFaded,       OVEvent_Auto::kParent,
    OVEvent_Auto::kChildren, OVEvent_Auto::kRangeValues,   OVEvent_Auto::kExternalLinks, OVEvent_Auto::kAttachments,
    OVEvent_Auto::kImage,    OVEvent_Auto::kRelationships,
};

constexpr int32_t kObservedEntityKinds[] = {
    OVEntity_Auto::kName,
    OVEntity_Auto::kColor,
    OVEntity_Auto::kIcon,
    OVEntity_Auto::kRelationships,
    OVEntity_Auto::kEntityType,
    OVEntity_Auto::kSortOrder,
    OVEntity_Auto::kCreateEvent,
    OVEntity_Auto::kDestroyEvent,
    OVEntity_Auto::kCreateRangePosition,
    OVEntity_Auto::kDestroyRangePosition,
};

}  // namespace

void OVDocumentViewModel::ForgetObserved(OVEvent* event)
{
    if (IsGone(event)) {
        destroyedObjects.erase(event);
    } else {
        StopObservingEvent(event);
    }
}

void OVDocumentViewModel::ForgetObserved(OVEntity* entity)
{
    if (IsGone(entity)) {
        destroyedObjects.erase(entity);
    } else {
        StopObservingEntity(entity);
    }
}

void OVDocumentViewModel::RebuildEvents()
{
    if (holdCount >= 1) {
        eventsRebuildDeferred = true;
        return;
    }
    ++eventsRebuildCount;
    const std::map<Guid, OVEvent*>& current = timeline->GetEvents();

    std::vector<std::pair<Guid, OVEvent*>> removed;
    std::vector<OVEvent*> added;
    std::vector<Guid> changedIds;
    if (eventChangesFollowed && timeline->GetEventIdsChangedSince(eventChangesSeen, changedIds)) {
        // Only the Ids the collection changed under can differ, so only they are compared, in
        // the Guid order the whole comparison below would meet them: an add on a large
        // timeline does not pay for its size.
        std::sort(changedIds.begin(), changedIds.end());
        changedIds.erase(std::unique(changedIds.begin(), changedIds.end()), changedIds.end());
        for (const Guid& id : changedIds) {
            auto known = observedEvents.find(id);
            auto now = current.find(id);
            if (known != observedEvents.end() && now == current.end()) {
                removed.emplace_back(known->first, known->second);
            } else if (known == observedEvents.end() && now != current.end()) {
                added.push_back(now->second);
            } else if (known != observedEvents.end() && known->second != now->second) {
                ForgetObserved(known->second);
                renumbering.NoteRemoved(known->second, id);
                added.push_back(now->second);
            }
        }
    } else {
        // Both maps are ordered by Guid, so one merge walk finds what left and what came;
        // neither map is copied.
        auto known = observedEvents.begin();
        auto now = current.begin();
        while (known != observedEvents.end() || now != current.end()) {
            if (now == current.end() || (known != observedEvents.end() && known->first < now->first)) {
                removed.emplace_back(known->first, known->second);
                ++known;
            } else if (known == observedEvents.end() || now->first < known->first) {
                added.push_back(now->second);
                ++now;
            } else {
                if (known->second != now->second) {
                    // Another object under the same id (an undone replacement): the old one is
                    // heard no more, the new one is observed and sent whole.
                    ForgetObserved(known->second);
                    renumbering.NoteRemoved(known->second, known->first);
                    added.push_back(now->second);
                }
                ++known;
                ++now;
            }
        }
    }
    eventChangesSeen = timeline->GetEventChangeCount();
    eventChangesFollowed = true;

    // Removed events already destroyed (removed without undo recording) must not be touched:
    // where they sat comes from what the page was told. A child's parent reported its leaving
    // when it let go of it (its record's "childDeletes"); otherwise the last reported children
    // name the parent. Both are gathered only when there are such events.
    std::map<Guid, Guid> reportedParents;
    GuidHashSet leftParents;
    if (std::any_of(removed.begin(), removed.end(), [this](const auto& entry) { return IsGone(entry.second); })) {
        for (const auto& [parentId, children] : childrenByEvent) {
            for (const Guid& childId : children) {
                reportedParents.emplace(childId, parentId);
            }
        }
        std::vector<const std::map<Guid, OVEventUpdates>*> levels{&updates.eventUpdates};
        while (!levels.empty()) {
            const std::map<Guid, OVEventUpdates>* level = levels.back();
            levels.pop_back();
            for (const auto& [id, record] : *level) {
                leftParents.insert(record.childDeletes.begin(), record.childDeletes.end());
                levels.push_back(&record.childUpdates);
            }
        }
    }
    for (const auto& [id, event] : removed) {
        renumbering.NoteRemoved(event, id);
        OVEvent* parent = nullptr;
        bool wasChild = false;
        if (IsGone(event)) {
            auto found = reportedParents.find(id);
            wasChild = found != reportedParents.end() || leftParents.count(id) != 0;
            if (found != reportedParents.end()) {
                parent = timeline->GetEvent(found->second);
            }
        } else {
            StopObservingEvent(event);
            parent = event->GetParent();
            wasChild = parent != nullptr;
        }
        observedEvents.erase(id);
        childrenByEvent.erase(id);
        if (!wasChild) {
            updates.eventDeletes.insert(id);
            updates.eventUpdates.erase(id);
        } else if (parent && !IsGone(parent) && timeline->GetEvent(parent->GetId()) == parent) {
            // A removed child: the page drops it from its parent. A parent removed as well
            // takes the child with it.
            renumbering.NoteChildrenChanged(*parent);
            OVEventUpdates& record = GetEventRecord(parent);
            record.childDeletes.insert(id);
            record.childUpdates.erase(id);
            record.childrenDirty = true;
        }
    }
    // Only now: a destroyed parent must still count as gone while its children are passed.
    for (const auto& [id, event] : removed) {
        destroyedObjects.erase(event);
    }

    for (OVEvent* event : added) {
        // A new object may sit where a destroyed one was.
        destroyedObjects.erase(event);
        for (int32_t kind : kObservedEventKinds) {
            event->AddListener(static_cast<OVEventObserver*>(this), kind);
        }
        observedEvents.insert_or_assign(observedEvents.end(), event->GetId(), event);
    }
    // Every new record takes its filter result from one pass over the filter. The full state
    // fills every event, in the Guid order, the new ones with the rest: the observed set is
    // already the timeline's.
    const bool refillAll = refillEveryEvent;
    refillEveryEvent = false;
    if (!added.empty() || refillAll) {
        std::unique_ptr<OVFilter::MatchPass> pass;
        if (filterIsActive && currentFilter) {
            pass = std::make_unique<OVFilter::MatchPass>(*currentFilter);
        }
        auto fill = [&](OVEvent* event) {
            if (!event->GetParent()) {
                // Deleted and back within one update (an undone removal): the page applies the
                // deletions after the records, so the old deletion must not remain.
                updates.eventDeletes.erase(event->GetId());
            }
            renumbering.NoteAdded(*event);
            FillEventRecordWith(*event, pass ? pass->MatchEvent(*event) : 2);
            if (collectingFilledEvents) {
                eventsFilledInRelease.insert(event);
            }
        };
        if (refillAll) {
            // Walked in place: a list of 100,000 events would be one more large allocation.
            for (const auto& [id, event] : current) {
                fill(event);
            }
        } else {
            for (OVEvent* event : added) {
                fill(event);
            }
        }
    }

    // A selection the page sent and the next flush commits is reduced as well: it would
    // otherwise bring the deleted event back, and the committed one would replace it.
    const std::vector<Guid>& selected = selectionChanged ? pendingSelection : selection;
    std::vector<Guid> kept;
    kept.reserve(selected.size());
    for (const Guid& id : selected) {
        if (timeline->GetEvent(id)) {
            kept.push_back(id);
        }
    }
    if (kept.size() != selected.size()) {
        SetSelectedEvents(kept);
    }
    needsRenumber = true;
}

void OVDocumentViewModel::RebuildEntities()
{
    if (holdCount >= 1) {
        entitiesRebuildDeferred = true;
        return;
    }
    const std::map<Guid, OVEntity*> current = timeline->GetEntities();
    const std::map<Guid, OVEntity*> known = observedEntities;

    for (const auto& [id, entity] : known) {
        if (current.count(id)) {
            continue;
        }
        ForgetObserved(entity);
        updates.entityDeletes.insert(id);
        updates.entityUpdates.erase(id);
        laneEntities.erase(id);
        relatedEventsByEntity.erase(id);
    }

    for (const auto& [id, entity] : current) {
        auto found = known.find(id);
        if (found != known.end() && found->second == entity) {
            continue;
        }
        if (found != known.end()) {
            ForgetObserved(found->second);
        }
        destroyedObjects.erase(entity);
        for (int32_t kind : kObservedEntityKinds) {
            entity->AddListener(static_cast<OVEntityObserver*>(this), kind);
        }
        // Removed and back within one update: the page applies deletions after the records.
        updates.entityDeletes.erase(id);
        OVEntityUpdates& record = GetEntityRecord(*entity);
        const OVEntityType* type = entity->GetEntityType();
        record.name = entity->GetName();
        record.color = entity->GetColor();
        record.icon = type ? type->GetIcon() : std::string();
        record.type = type ? type->GetName() : std::string();
        record.sortOrder = entity->GetSortOrder();
        record.visibleAsColumn = IsEntityColumnVisible(id);
        RefreshEntityStart(entity);
        RefreshEntityStop(entity);
        GuidHashSet& related = relatedEventsByEntity[id];
        related.clear();
        related.reserve(entity->GetRelationships().size());
        for (const auto& [eventId, relationship] : entity->GetRelationships()) {
            const OVRole* role = relationship->GetRole();
            if (!role || !relationship->GetEvent()) {
                continue;
            }
            // Met in the Guid order: each entry of an empty record goes at its end at once.
            record.relUpdates.insert_or_assign(record.relUpdates.end(), eventId, role->GetName());
            related.insert(eventId);
        }
        record.MarkAllDirty();
        if (type && type == laneEntityType) {
            updates.lanes[id] = IsLaneCollapsed(id);
            laneEntities.insert(id);
        }
    }

    observedEntities = current;
    SetLaneEntityType(laneEntityType, true);
}

void OVDocumentViewModel::SetLaneEntityType(OVEntityType* type, bool force)
{
    if (!force && type == laneEntityType) {
        return;
    }
    laneEntityType = type;
    laneEntities = GuidHashSet(8);
    updates.lanes.clear();
    if (type) {
        for (const auto& [id, entity] : observedEntities) {
            if (!IsGone(entity) && entity->GetEntityType() == type) {
                updates.lanes[id] = IsLaneCollapsed(id);
                laneEntities.insert(id);
            }
        }
    }
    updates.lanes[Guid()] = IsLaneCollapsed(Guid());
    updates.laneTypeName = type ? type->GetName() : std::string("None");
    updates.laneTypeNameSet = true;
    updates.showMoreNodes = GetShowMoreNodes();
    updates.expandedParents = GetExpandedParents();
    updatesPending = true;
}

void OVDocumentViewModel::StopObservingEvent(OVEvent* event)
{
    event->RemoveListener(static_cast<OVEventObserver*>(this));
}

void OVDocumentViewModel::StopObservingEntity(OVEntity* entity)
{
    entity->RemoveListener(static_cast<OVEntityObserver*>(this));
}

void OVDocumentViewModel::RefreshBookmarks()
{
    std::vector<const OVBookmark*> list;
    for (const auto& [id, bookmark] : timeline->GetBookmarks()) {
        list.push_back(bookmark);
    }
    // Stable over the Guid order, so equal names or times always come out the same way.
    if (timeline->GetUIStateValue("BookmarkSortByName").GetBool()) {
        std::stable_sort(list.begin(), list.end(), [](const OVBookmark* a, const OVBookmark* b) {
            // std::string compares bytes as unsigned values: "Z" before "a", "é" after "z".
            return a->GetName() < b->GetName();
        });
    } else {
        std::stable_sort(list.begin(), list.end(), [](const OVBookmark* a, const OVBookmark* b) {
            return a->GetTimestamp() < b->GetTimestamp();
        });
    }
    updates.bookmarks.clear();
    for (const OVBookmark* bookmark : list) {
        OVBookmarkUpdates record;
        record.id = bookmark->GetId();
        record.name = bookmark->GetName();
        record.timestamp = bookmark->GetTimestamp();
        record.scale = bookmark->GetUnitScale();
        updates.bookmarks.push_back(std::move(record));
    }
    updates.bookmarksSet = true;
    updatesPending = true;
}

void OVDocumentViewModel::RefreshFilters()
{
    updates.filters.clear();
    if (currentFilter) {
        for (const OVFilterConditionRecord& condition : currentFilter->GetConditionItems()) {
            OVFilterUpdates record;
            record.scope = condition.key;
            record.negate = condition.negation;
            record.value = condition.value;
            record.logic = condition.joiner;
            record.uniqueId = condition.id.ToString();
            updates.filters.push_back(std::move(record));
        }
    }
    // Even empty: the page clears its filter bar only when told.
    updates.filtersSet = true;
}
