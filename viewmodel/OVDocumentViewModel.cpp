#include "viewmodel/OVDocumentViewModel.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <tuple>
#include <utility>

#include "foundation/HeapSettings.h"
#include "foundation/TextUtils.h"
#include "model/OVEntity.h"
#include "model/OVEvent.h"
#include "model/OVEventDependency.h"
#include "model/OVFilter.h"
#include "model/OVRelationship.h"
#include "template/OVEntityType.h"
#include "template/OVNamedColor.h"
#include "template/OVRangeProperty.h"
#include "timeline/OVTimeline.h"

namespace {

// The kinds of the timeline's notifier the view model hears, in the order it registers them.
// The dependency list is heard too: neither end of a removed dependency is told of it.
constexpr int32_t kObservedTimelineKinds[] = {OVTimeline_Auto::kEvents,        OVTimeline_Auto::kEntities,
                                              OVTimeline_Auto::kBookmarks,     OVTimeline_Auto::kTags,
                                              OVTimeline_Auto::kCurrentFilter, OVTimeline_Auto::kEventDependencies};

}  // namespace

OVDocumentViewModel::OVDocumentViewModel(OVTimeline* timeline, std::shared_ptr<LocalFileAllowList> localFiles)
    : timeline(timeline), publishedImagePaths(std::move(localFiles))
{
    currentFilter = timeline->GetCurrentFilter();
    const FLLibrary::FLData filterState = timeline->GetUIStateValue("FilterIsActive");
    filterIsActive = filterState.HasValue() && filterState.GetBool();
    LoadDisplaySettings();
    for (int32_t kind : kObservedTimelineKinds) {
        timeline->AddListener(static_cast<OVTimelineObserver*>(this), kind);
    }
    reportedDependencies = CollectDependencies();
    RebuildEntities();
    RefreshBookmarks();
    RefreshFilters();
}

OVDocumentViewModel::~OVDocumentViewModel()
{
    for (const auto& [id, event] : observedEvents) {
        if (!IsGone(event)) {
            StopObservingEvent(event);
        }
    }
    for (const auto& [id, entity] : observedEntities) {
        if (!IsGone(entity)) {
            StopObservingEntity(entity);
        }
    }
    if (timeline && !IsGone(timeline)) {
        timeline->RemoveListener(static_cast<OVTimelineObserver*>(this));
    }
    timeline = nullptr;
}

void OVDocumentViewModel::ObjectDestroyed(void* owner)
{
    destroyedObjects.insert(owner);
}

OVEventUpdates& OVDocumentViewModel::GetEventRecord(OVEvent* event)
{
    return GetEventRecord(event, nullptr);
}

OVEventUpdates& OVDocumentViewModel::GetEventRecord(OVEvent* event, RecordCursor* cursor)
{
    // The chain from the event up to its root ancestor, walked without recursion; the bound
    // only guards against a parent loop the model would never build. Called for nearly every
    // change, so it reuses one buffer and sets an id only on the record it creates.
    std::vector<OVEvent*>& chain = recordChain;
    chain.clear();
    chain.push_back(event);
    const size_t bound = timeline->GetEvents().size() + 1;
    for (OVEvent* parent = event->GetParent(); parent && chain.size() <= bound; parent = parent->GetParent()) {
        chain.push_back(parent);
    }
    std::map<Guid, OVEventUpdates>* records = &updates.eventUpdates;
    OVEventUpdates* record = nullptr;
    for (auto link = chain.rbegin(); link != chain.rend(); ++link) {
        const Guid& id = (*link)->GetId();
        // Where the record goes when it is new: after the last one for a change that walks the
        // timeline in id order, or beside the previous record of a loop that keeps a cursor.
        auto hint = records->end();
        if (cursor && records == &updates.eventUpdates && cursor->valid)
            hint = cursor->next;
        const bool before = hint == records->end() || id < hint->first;
        const bool after = hint == records->begin() || std::prev(hint)->first < id;
        auto at = records->end();
        if (hint != records->end() && hint->first == id) {
            at = hint;
        } else if (hint != records->begin() && std::prev(hint)->first == id) {
            at = std::prev(hint);
        } else if (before && after) {
            at = records->emplace_hint(hint, std::piecewise_construct, std::forward_as_tuple(id),
                                       std::forward_as_tuple());
            at->second.id = id;
        } else {
            bool inserted = false;
            std::tie(at, inserted) = records->try_emplace(id);
            if (inserted) {
                at->second.id = id;
            }
        }
        if (cursor && records == &updates.eventUpdates) {
            cursor->next = std::next(at);
            cursor->valid = true;
        }
        record = &at->second;
        if (*link != event) {
            record->childrenDirty = true;
            records = &record->childUpdates;
        }
    }
    return *record;
}

void OVDocumentViewModel::DidChange(OVEvent* event, int32_t kind)
{
    // Every change asks for renumbering below; one that cannot move a display id leaves the
    // request as it was, so a large timeline is not renumbered for a colour or a tag.
    const bool renumberBefore = needsRenumber;
    // The record a case below found, for the common steps: a change that reaches every event
    // (a property's type) would otherwise look each record up twice.
    OVEventUpdates* found = nullptr;
    switch (kind) {
        case OVEvent_Auto::kTitle: {
            OVEventUpdates& record = GetEventRecord(event);
            record.title = event->GetTitle();
            record.titleDirty = true;
            needsRenumber = true;
            renumbering.NoteKeyChanged(*event);
            break;
        }
        case OVEvent_Auto::kDisplayId: {
            OVEventUpdates& record = GetEventRecord(event);
            record.displayId = event->GetDisplayId();
            record.displayIdDirty = true;
            // Set by someone else (an undo): its id is checked against its place.
            if (!renumbering.IsRenumbering()) {
                renumbering.NoteDisplayIdSet(*event);
            }
            break;
        }
        case OVEvent_Auto::kColor: {
            OVEventUpdates& record = GetEventRecord(event);
            // An event may have no colour: the page then draws it in a neutral one.
            record.color = event->GetColor() ? event->GetColor()->GetColor() : std::string();
            record.colorDirty = true;
            break;
        }
        case OVEvent_Auto::kParent:
            // The page applies a list's updates before its deletions, so an id must never be in
            // both: a move undone within one flush (out and back again) would lose the event.
            if (OVEvent* parent = event->GetParent()) {
                // The page drops it from the root list and finds it again under its parent; a
                // record left in the root map from earlier in this flush would put it back there.
                updates.eventUpdates.erase(event->GetId());
                updates.eventDeletes.insert(event->GetId());
                GetEventRecord(parent).childDeletes.erase(event->GetId());
            } else {
                updates.eventDeletes.erase(event->GetId());
            }
            FillEventRecord(event);
            FillEventSubtree(event);
            needsRenumber = true;
            renumbering.NoteParentChanged(*event);
            break;
        case OVEvent_Auto::kIsFaded: {
            OVEventUpdates& record = GetEventRecord(event);
            record.isFaded = event->GetIsFaded();
            record.isFadedDirty = true;
            break;
        }
        case OVEvent_Auto::kPriority: {
            OVEventUpdates& record = GetEventRecord(event);
            record.priority = event->GetPriority();
            record.priorityDirty = true;
            break;
        }
        case OVEvent_Auto::kImage:
            RefreshEventImage(event);
            break;
        case OVEvent_Auto::kChildren:
            RefreshEventChildren(event);
            renumbering.NoteChildrenChanged(*event);
            break;
        case OVEvent_Auto::kValues:
            found = &RefreshEventValues(event);
            break;
        case OVEvent_Auto::kRangeValues:
            renumbering.NoteKeyChanged(*event);
            RefreshEventDates(event);
            // Ages depend on the dates.
            RefreshEventRelationships(event);
            break;
        case OVEvent_Auto::kRelationships:
            RefreshEventRelationships(event);
            break;
        case OVEvent_Auto::kTags: {
            OVEventUpdates& record = GetEventRecord(event);
            record.tags = event->GetTags();
            record.tagsDirty = true;
            break;
        }
        case OVEvent_Auto::kExternalLinks:
            RefreshEventLinks(event);
            break;
        case OVEvent_Auto::kAttachments:
            RefreshEventAttachments(event);
            break;
        default:
            break;
    }

    // The common steps. With filtering on, the ancestors are handled as a change of their tags,
    // so filter results are recomputed up the whole chain; walked in a loop, as deep as it goes.
    const bool refilter = filterIsActive && currentFilter;
    RefreshEventDependencies(event, found ? *found : GetEventRecord(event));
    if (refilter) {
        OVEventUpdates& record = GetEventRecord(event);
        record.filterResult = currentFilter->MatchEvent(*event);
        record.filterResultDirty = true;
        size_t steps = 0;
        const size_t bound = timeline->GetEvents().size();
        for (OVEvent* ancestor = event->GetParent(); ancestor && steps <= bound;
             ancestor = ancestor->GetParent(), ++steps) {
            OVEventUpdates& ancestorRecord = GetEventRecord(ancestor);
            ancestorRecord.tags = ancestor->GetTags();
            ancestorRecord.tagsDirty = true;
            RefreshEventDependencies(ancestor);
            OVEventUpdates& refreshed = GetEventRecord(ancestor);
            refreshed.filterResult = currentFilter->MatchEvent(*ancestor);
            refreshed.filterResultDirty = true;
        }
    }
    if (ChangeKeepsDisplayIds(kind)) {
        needsRenumber = renumberBefore;
    }
    updatesPending = true;
}

bool OVDocumentViewModel::ChangeKeepsDisplayIds(int32_t kind)
{
    // Display ids follow parents, starts, ends and titles; none of these kinds touches them. A
    // title asks for renumbering even where no sibling shares its start and end: finding that
    // out took as long as the renumbering it would spare.
    switch (kind) {
        case OVEvent_Auto::kDisplayId:
        case OVEvent_Auto::kColor:
        case OVEvent_Auto::kLockedInPlace:
        case OVEvent_Auto::kIsFaded:
        case OVEvent_Auto::kPriority:
        case OVEvent_Auto::kImage:
        case OVEvent_Auto::kValues:
        case OVEvent_Auto::kRelationships:
        case OVEvent_Auto::kTags:
        case OVEvent_Auto::kExternalLinks:
        case OVEvent_Auto::kAttachments:
            return true;
        default:
            return false;
    }
}

void OVDocumentViewModel::DidChange(OVEntity* entity, int32_t kind)
{
    auto recordOf = [this, entity]() -> OVEntityUpdates& {
        OVEntityUpdates& record = updates.entityUpdates[entity->GetId()];
        record.id = entity->GetId().ToString();
        return record;
    };
    switch (kind) {
        case OVEntity_Auto::kName: {
            OVEntityUpdates& record = recordOf();
            record.name = entity->GetName();
            record.nameDirty = true;
            break;
        }
        case OVEntity_Auto::kIcon: {
            OVEntityUpdates& record = recordOf();
            // The record always carries the icon of the entity's type.
            record.icon = entity->GetEntityType() ? entity->GetEntityType()->GetIcon() : std::string();
            record.iconDirty = true;
            break;
        }
        case OVEntity_Auto::kColor: {
            OVEntityUpdates& record = recordOf();
            record.color = entity->GetColor();
            record.colorDirty = true;
            break;
        }
        case OVEntity_Auto::kEntityType:
            RefreshEntityType(entity);
            break;
        case OVEntity_Auto::kSortOrder: {
            OVEntityUpdates& record = recordOf();
            record.sortOrder = entity->GetSortOrder();
            record.sortOrderDirty = true;
            break;
        }
        case OVEntity_Auto::kCreateRangePosition:
        case OVEntity_Auto::kCreateEvent:
            RefreshEntityStart(entity);
            break;
        case OVEntity_Auto::kDestroyRangePosition:
        case OVEntity_Auto::kDestroyEvent:
            RefreshEntityStop(entity);
            break;
        case OVEntity_Auto::kRelationships:
            // Each look reads all of the entity's relationships: while held (a paste relating
            // thousands of events to a few entities), each entity is looked at once, at the release.
            if (holdCount >= 1) {
                heldRelationshipEntities.insert(entity->GetId());
            } else {
                RefreshEntityRelationships(entity);
            }
            break;
        default:
            break;
    }
    if (kind == OVEntity_Auto::kName || kind == OVEntity_Auto::kColor || kind == OVEntity_Auto::kSortOrder) {
        // An event's relationship records carry the entity's name and colour.
        std::vector<OVEvent*> related;
        for (const auto& [eventId, relationship] : entity->GetRelationships()) {
            if (relationship && relationship->GetEvent()) {
                related.push_back(relationship->GetEvent());
            }
        }
        for (OVEvent* event : related) {
            RefreshEventRelationships(event);
        }
    }
    entitiesChanged = true;
    updatesPending = true;
}

void OVDocumentViewModel::DidChange(OVTimeline* changed, int32_t kind)
{
    switch (kind) {
        case OVTimeline_Auto::kCurrentFilter:
            currentFilter = changed->GetCurrentFilter();
            RefreshFilters();
            RefilterAllEvents();
            break;
        case OVTimeline_Auto::kEvents:
            RebuildEvents();
            break;
        case OVTimeline_Auto::kEntities:
            RebuildEntities();
            entitiesChanged = true;
            break;
        case OVTimeline_Auto::kBookmarks:
            RefreshBookmarks();
            break;
        case OVTimeline_Auto::kTags:
            tagsChanged = true;
            break;
        case OVTimeline_Auto::kEventDependencies:
            dependencyListChanged = true;
            break;
        default:
            break;
    }
    updatesPending = true;
}

std::string OVDocumentViewModel::TakeUpdates()
{
    if (dependencyListChanged) {
        RefreshChangedDependencies();
    }
    // The record writes itself straight to text, with the view model's own keys put in their
    // places: the same bytes as writing the whole object, without building it.
    Json::Value extras(Json::objectValue);
    if (displayTemplateChanged) {
        WriteDisplayTemplate(extras, std::string(), 0.0);
    }
    WriteNotificationLists(extras);
    updates.selectedEvents = selection;
    std::string encoded = EncodeUpdates(updates, extras, true);
    updates.Clear();
    updatesPending = false;
    displayTemplateChanged = false;
    return encoded;
}

std::string OVDocumentViewModel::EncodeUpdates(OVTimelineUpdates& record, const Json::Value& extras, bool freeEvents)
{
    // Written in chunks and encoded as it is written, in whole groups of three bytes: a large
    // update is never held as text and as base64 at once. Its base64 is allocated once: grown
    // step by step it was copied at every step, and first touching that much memory took most
    // of a large update's time. The size comes from the last large update's bytes per record,
    // with room to spare (reserved memory that is never written costs nothing). When the text
    // outgrows it, or there is no estimate yet, the rest is only counted, and the text is
    // written a second time into a buffer of its exact size. Records freed as they are written
    // cannot be written again: such an update is one with room reserved, and when it outgrows
    // the room its base64 grows instead.
    constexpr size_t kTailRoom = size_t{3} << 20;
    const size_t records = record.eventUpdates.size() + record.entityUpdates.size() + 1;
    // Before any large update, the first one (a document's first, which holds every event)
    // takes its estimate from a sample of its own records; without one it would be written
    // twice, once only to be counted.
    const double estimate = 1.125 * (encodedBytesPerRecord > 0 ? encodedBytesPerRecord * static_cast<double>(records)
                                                               : SampledBytes(record));
    std::string encoded;
    bool encoding = false;
    // Small updates, the usual ones, are written once anyway and reserve nothing; the memory of
    // the last large one is then no longer kept.
    if (estimate >= static_cast<double>(kTailRoom)) {
        const size_t room = static_cast<size_t>(estimate) + kTailRoom;
        if (spareUpdatesBuffer.capacity() >= room) {
            encoded.swap(spareUpdatesBuffer);
            encoded.clear();
            encoding = true;
        } else {
            std::string().swap(spareUpdatesBuffer);
            try {
                encoded.reserve(room);
                OfferHugePages(encoded);
                encoding = true;
            } catch (const std::exception&) {
            }
        }
    } else {
        std::string().swap(spareUpdatesBuffer);
    }
    std::string text;
    size_t length = 0;
    bool chunked = false;
    bool encodedWhole = true;
    const bool freeing = freeEvents && encoding;
    const auto drain = [&](std::string& chunk) {
        chunked = true;
        if (encoding) {
            const size_t whole = chunk.size() / 3 * 3;
            if (freeing || encoded.size() + whole / 3 * 4 + kTailRoom <= encoded.capacity()) {
                encodedWhole = encodedWhole && Base64EncodeAppend(encoded, chunk.data(), whole);
                length += whole;
                chunk.erase(0, whole);
                return;
            }
            encoding = false;
        }
        length += chunk.size();
        chunk.clear();
    };
    if (freeing) {
        record.AppendJsonFreeingEvents(text, extras, drain);
    } else {
        record.AppendJson(text, extras, drain);
    }
    if (chunked && !encoding) {
        length += text.size();
        text.clear();
        std::string().swap(encoded);
        // Only a hint: when it cannot be had, the encoder's own allocation fails and says so.
        try {
            encoded.reserve(length / 3 * 4 + 4);
            OfferHugePages(encoded);
        } catch (const std::exception&) {
        }
        record.AppendJson(text, extras, [&encoded, &encodedWhole](std::string& chunk) {
            const size_t whole = chunk.size() / 3 * 3;
            encodedWhole = encodedWhole && Base64EncodeAppend(encoded, chunk.data(), whole);
            chunk.erase(0, whole);
        });
    }
    encodedWhole = encodedWhole && Base64EncodeAppend(encoded, text.data(), text.size());
    // As the one-piece encoder does when its output cannot be allocated: the empty text.
    if (!encodedWhole) {
        return std::string();
    }
    if (chunked) {
        encodedBytesPerRecord = static_cast<double>(encoded.size()) / static_cast<double>(records);
    }
    return encoded;
}

namespace {

// The mean bytes of the records of `records` (a map of records by id), from up to `samples` of
// them spread over the whole map (records of one kind tend to sit together), each with the comma
// before it.
template <typename Records>
double MeanRecordBytes(const Records& records, size_t samples)
{
    if (records.empty()) {
        return 0;
    }
    const size_t stride = std::max<size_t>(1, records.size() / samples);
    std::string text;
    size_t sampled = 0;
    size_t bytes = 0;
    size_t index = 0;
    for (const auto& [id, record] : records) {
        if (index++ % stride != 0) {
            continue;
        }
        text.clear();
        record.AppendJson(text);
        bytes += text.size() + 1;
        ++sampled;
    }
    return static_cast<double>(bytes) / static_cast<double>(sampled);
}

}  // namespace

double OVDocumentViewModel::SampledBytes(const OVTimelineUpdates& record)
{
    // Too few events to reserve room for are not sampled: such an update is written once.
    constexpr size_t kLeastSampled = 4096;
    const size_t events = record.eventUpdates.size();
    if (events < kLeastSampled) {
        return 0;
    }
    // Entities are few but may each hold many relationships: they are sampled apart.
    const double text = MeanRecordBytes(record.eventUpdates, 1024) * static_cast<double>(events) +
                        MeanRecordBytes(record.entityUpdates, 16) * static_cast<double>(record.entityUpdates.size());
    // Base64 writes four bytes for every three.
    return text * 4.0 / 3.0;
}

void OVDocumentViewModel::ReturnUpdatesBuffer(std::string&& sent)
{
    // Only the room of an update large enough to reserve its own is worth keeping.
    constexpr size_t kLeastKept = size_t{3} << 20;
    if (sent.capacity() >= kLeastKept && sent.capacity() > spareUpdatesBuffer.capacity()) {
        spareUpdatesBuffer = std::move(sent);
    }
}

void OVDocumentViewModel::WriteNotificationLists(Json::Value& json) const
{
    timeline->SuggestionsToJson(json["suggestions"]);
    json["todos"] = timeline->TodosToJson();
}

bool OVDocumentViewModel::CommitSelection()
{
    if (selectionChanged) {
        selection = pendingSelection;
    }
    const bool result = updatesPending || selectionChanged;
    selectionChanged = false;
    return result;
}

void OVDocumentViewModel::RenumberEvents()
{
    // Followed change by change only while every event of the timeline is observed.
    renumbering.Renumber(*timeline, eventChangesFollowed && holdCount < 1 && !eventsRebuildDeferred);
    // The renumbering's own notifications asked for another one; one per flush is enough.
    needsRenumber = false;
}

std::string OVDocumentViewModel::GetCalendarJsonBase64() const
{
    return Base64Encode(writer.Write(updates.calendar));
}

void OVDocumentViewModel::Hold()
{
    ++holdCount;
}

void OVDocumentViewModel::Release()
{
    --holdCount;
    if (holdCount != 0) {
        return;
    }
    if (eventsRebuildDeferred) {
        eventsRebuildDeferred = false;
        collectingFilledEvents = true;
        RebuildEvents();
        collectingFilledEvents = false;
    }
    if (entitiesRebuildDeferred) {
        entitiesRebuildDeferred = false;
        RebuildEntities();
    }
    eventsFilledInRelease.clear();
    const std::set<Guid> held = std::move(heldRelationshipEntities);
    heldRelationshipEntities.clear();
    for (const Guid& id : held) {
        const auto observed = observedEntities.find(id);
        if (observed != observedEntities.end() && !IsGone(observed->second)) {
            RefreshEntityRelationships(observed->second);
        }
    }
}

std::set<OVDocumentViewModel::DependencyEnds> OVDocumentViewModel::CollectDependencies() const
{
    std::set<DependencyEnds> ends;
    for (const OVEventDependency* dependency : timeline->GetEventDependencies()) {
        const OVEvent* predecessor = dependency->GetPredecessor();
        const OVEvent* successor = dependency->GetSuccessor();
        const OVRangeProperty* axis = dependency->GetRangeProperty();
        if (predecessor && successor) {
            ends.emplace(predecessor->GetId(), successor->GetId(), axis ? axis->GetId() : Guid(),
                         dependency->GetAddToEnd());
        }
    }
    return ends;
}

void OVDocumentViewModel::RefreshChangedDependencies()
{
    dependencyListChanged = false;
    std::set<DependencyEnds> current = CollectDependencies();
    std::set<Guid> touched;
    auto note = [&touched](const std::set<DependencyEnds>& from, const std::set<DependencyEnds>& without) {
        for (const DependencyEnds& ends : from) {
            if (!without.count(ends)) {
                touched.insert(std::get<0>(ends));
                touched.insert(std::get<1>(ends));
            }
        }
    };
    note(reportedDependencies, current);
    note(current, reportedDependencies);
    reportedDependencies = std::move(current);
    // Renumbering does not follow dependencies: refreshing them must not ask for one.
    const bool renumber = needsRenumber;
    for (const Guid& id : touched) {
        auto observed = observedEvents.find(id);
        OVEvent* event = timeline->GetEvent(id);
        if (event && observed != observedEvents.end() && observed->second == event && !IsGone(event)) {
            RefreshEventDependencies(event);
        }
    }
    needsRenumber = renumber;
}
