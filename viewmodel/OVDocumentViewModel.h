#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

#include <json/value.h>

#include "foundation/Guid.h"
#include "foundation/LocalFileAllowList.h"
#include "viewmodel/CompactJsonWriter.h"
#include "viewmodel/GuidTextHash.h"
#include "viewmodel/IncrementalRenumbering.h"
#include "viewmodel/OVDisplaySettings.h"
#include "viewmodel/OVFindState.h"
#include "viewmodel/OVModelObservers.h"
#include "viewmodel/OVTimelineUpdates.h"

class OVEntity;
class OVEntityType;
class OVEvent;
class OVFilter;
class OVRangePosition;
class OVRangeProperty;
class OVTimeline;

// The per-document observer that mirrors the timeline for the page. It hears the timeline, every
// event and every entity it observes, marks per object what changed in its update record, and
// hands the document one update (base64 of compact JSON) when the outermost event group ends;
// taking it clears the record, so each update carries what changed since the one before.
//
// Operations by file: the object, listeners, taking updates, selection commit, renumbering and
// hold (OVDocumentViewModel.cpp); filling records (OVDocumentViewModelRecords.cpp); rebuilds,
// lanes, bookmarks and filters (OVDocumentViewModelRebuilds.cpp); lane and node view states
// (OVDocumentViewModelLanes.cpp); inspector data (OVDocumentViewModelInspector.cpp); display
// settings and UI state (OVDocumentViewModelDisplay.cpp); view range and calendar
// (OVDocumentViewModelViewRange.cpp); search and selection (OVDocumentViewModelSearch.cpp); the
// full state for export (OVDocumentViewModelFullState.cpp).
class OVDocumentViewModel : public OVEventObserver, public OVEntityObserver, public OVTimelineObserver {
public:
    // Observes the timeline (not owned) and fills the entities, lanes, bookmarks and filters;
    // events are observed from the first view-range refresh on. The paths of local images it
    // hands to the page are published on `localFiles`, the document's list (none without one).
    explicit OVDocumentViewModel(OVTimeline* timeline, std::shared_ptr<LocalFileAllowList> localFiles = nullptr);
    ~OVDocumentViewModel() override;
    OVDocumentViewModel(const OVDocumentViewModel&) = delete;
    OVDocumentViewModel& operator=(const OVDocumentViewModel&) = delete;

    // ---- Listeners ----
    using OVEntityObserver::DidChange;
    using OVEventObserver::DidChange;
    using OVTimelineObserver::DidChange;
    // Kinds are the field numbers of OVEvent, OVEntity and OVTimeline.
    void DidChange(OVEvent* event, int32_t kind) override;
    void DidChange(OVEntity* entity, int32_t kind) override;
    void DidChange(OVTimeline* timeline, int32_t kind) override;
    // Remembers the address of an observed object that is going away, so that nothing touches
    // it again (an event removed without undo recording dies before the rebuild that learns of
    // the removal).
    void ObjectDestroyed(void* owner) override;

    // ---- The update, the selection, renumbering and hold ----
    // Base64 of the update's compact JSON text; clears the record.
    std::string TakeUpdates();
    // Takes back the text TakeUpdates gave once it has been sent: the next large update is
    // written into its memory, which is already mapped, instead of tens of megabytes the kernel
    // must clear afresh. Kept only until an update that needs no such room.
    void ReturnUpdatesBuffer(std::string&& sent);
    bool HasPendingUpdates() const { return updatesPending || displayTemplateChanged; }
    // For changes the listeners do not see (to-dos, suggestions, sync data, opening a document).
    void SetNeedsUpdate() { updatesPending = true; }
    // Commits a selection the page reported; true when the flush carries changes or a new
    // selection (the inspector data is then sent again).
    bool CommitSelection();
    const std::vector<Guid>& GetSelectedEventIds() const { return selection; }
    bool NeedsRenumber() const { return needsRenumber; }
    void RenumberEvents();
    bool EntitiesChanged() const { return entitiesChanged; }
    void ClearEntitiesChanged() { entitiesChanged = false; }
    bool TagsChanged() const { return tagsChanged; }
    void ClearTagsChanged() { tagsChanged = false; }
    OVEntityType* GetLaneEntityType() const { return laneEntityType; }
    OVRangeProperty* GetRangeProperty() const { return rangeProperty; }
    // The record's calendar object as compact JSON text, base64-encoded.
    std::string GetCalendarJsonBase64() const;
    // While held, full rebuilds are only noted and run once at the release that ends the hold.
    void Hold();
    void Release();
    // The event's record in its place in the record tree (under its ancestors' records, whose
    // children flags are set), created when absent.
    OVEventUpdates& GetEventRecord(OVEvent* event);
    // Where a loop over the events in id order found its last top-level record; records found
    // next to it need no search. Good while no record is removed.
    struct RecordCursor {
        std::map<Guid, OVEventUpdates>::iterator next;
        bool valid = false;
    };
    OVEventUpdates& GetEventRecord(OVEvent* event, RecordCursor* cursor);
    // Sets "suggestions" and "todos" from the timeline.
    void WriteNotificationLists(Json::Value& json) const;
    // The record being collected, for the writers of whole states and for tests.
    const OVTimelineUpdates& GetUpdates() const { return updates; }

    // ---- Filling event and entity records ----
    void FillEventRecord(OVEvent* event);
    void FillEventSubtree(OVEvent* event);
    void RefreshEventDates(OVEvent* event);
    // Returns the event's record.
    OVEventUpdates& RefreshEventValues(OVEvent* event);
    void RefreshEventLinks(OVEvent* event);
    void RefreshEventAttachments(OVEvent* event);
    void RefreshEventImage(OVEvent* event);
    void RefreshEventRelationships(OVEvent* event);
    void RefreshEventChildren(OVEvent* event);
    void RefreshEventDependencies(OVEvent* event);
    // The same with the event's record already found.
    void RefreshEventDependencies(OVEvent* event, OVEventUpdates& record);
    void RefilterAllEvents();
    void RefreshAllEventColors();
    // One event's part of RefreshAllEventColors, for a walk over every event that does more.
    void RefreshEventColor(OVEvent* event);
    void RefreshAllEventRelationships();
    void RefreshAllEventValues();
    // Fills age and shortAge; birth and death may be null.
    void ComputeRelationshipAge(OVRelationshipUpdates& record, const OVRangePosition* birth,
                                const OVRangePosition* death, const OVRangePosition* start);
    void RefreshEntityStart(OVEntity* entity);
    void RefreshEntityStop(OVEntity* entity);
    void RefreshEntityType(OVEntity* entity);
    void RefreshEntityRelationships(OVEntity* entity);
    // Returns the new visibility.
    bool RefreshEntityColumnVisibility(OVEntity* entity);
    void RefreshAllEntityTypes();

    // ---- Lane and node view states ----
    std::vector<OVLaneNode> GetExpandedParents() const;
    std::vector<OVLaneNode> GetShowMoreNodes() const;
    bool IsEntityColumnVisible(const Guid& entityId) const;
    bool IsLaneCollapsed(const Guid& laneId) const;
    void SetParentNodeExpanded(const Guid& nodeId, const Guid& laneId, bool expanded);

    // ---- Inspector data ----
    // Base64 of the inspector data's compact JSON text for the committed selection.
    std::string BuildInspectorData(const std::string& currentProjectSyncId) const;

    // ---- Display settings and UI state ----
    void LoadDisplaySettings();
    void SetDisplaySettings(const std::string& json);
    // Indented JSON text (three spaces), kept by the document as the old value for undo.
    std::string GetDisplaySettingsJson() const;
    std::string GetDisplaySkin() const { return displaySettings.skin; }
    // A non-empty skin and a size above 0 replace the stored ones for this write only.
    void WriteDisplayTemplate(Json::Value& json, const std::string& skinOverride, double sizeOverride);
    void SetEntityColumns(const Guid& entityId, bool visible);
    void SetLaneCollapsed(const Guid& laneId, bool collapsed);
    void SetNodeShowingMoreInfo(const Guid& nodeId, const Guid& laneId, bool show);
    void SetFilterIsActive(bool active);

    // ---- View range, scroll position and page calendar ----
    void RefreshScrollPosition(OVRangeProperty* rangeProperty);
    // The view a document opens at, from what its file saved: the meta template's "Date" range
    // property (else its first) at the saved zoom, or the template's default zoom when none was
    // saved, and the lane type saved for grouping.
    void ShowOpeningView();
    void RefreshCalendar();
    void RefreshUnitScales();
    void RefreshAllEventDates();
    void SetTimelineName(const std::string& name);

    // ---- Search and the page's selection ----
    OVFindState SearchEvents(const std::string& text, bool orderFlag) const;
    OVFindState FindNextEvent(const std::string& text, bool orderFlag) const;
    OVFindState FindPreviousEvent(const std::string& text, bool orderFlag) const;
    void SetSelectedEvents(const std::vector<Guid>& ids);

    // ---- Full rebuilds, lanes, bookmark and filter lists ----
    void RebuildEvents();
    // How many events rebuilds ran (deferred ones not counted): a command over many events
    // that holds the view model runs one.
    uint64_t GetEventsRebuildCount() const { return eventsRebuildCount; }
    void RebuildEntities();
    void SetLaneEntityType(OVEntityType* type, bool force);
    // The object must still exist (see IsGone).
    void StopObservingEvent(OVEvent* event);
    void StopObservingEntity(OVEntity* entity);
    void RefreshBookmarks();
    void RefreshFilters();

    // ---- Full state for export and the web-export data script
    // (OVDocumentViewModelFullState.cpp) ----
    // Base64 of the whole state as one update: every event and entity record refilled, the
    // display settings with the overrides (an empty skin and a size of 0 keep the stored ones),
    // the suggestions and to-dos, and with `omitCollapsedLanes` the collapsed lanes moved from
    // "lanes" to "omittedLanes". With `replacePaths`, `fromText` becomes `toText` in every form
    // the text holds it and the local-file base address goes. The records stay pending, so the
    // next update carries the whole state again.
    std::string BuildFullUpdate(const std::string& skinOverride, double sizeOverride, bool omitCollapsedLanes,
                                bool replacePaths, const std::string& fromText, const std::string& toText);
    // The one-line script the web export saves beside its page.
    std::string BuildWebExportScript(const std::string& templateBase64, bool relationshipView, bool flattenTree,
                                     bool showOffsets, const std::string& workingDirectory);

private:
    // True when the observed event or entity at this address has been destroyed since it was
    // observed: it must not be dereferenced, nor its listener removed. The address is compared
    // as a plain pointer value (the notifiers' owner is the object's first base, at offset 0).
    // Both ends of every dependency of the timeline: predecessor, successor, range property,
    // addToEnd.
    using DependencyEnds = std::tuple<Guid, Guid, Guid, bool>;
    std::set<DependencyEnds> CollectDependencies() const;
    // After the timeline's dependency list changed: the dependency fields of both ends of every
    // dependency added or removed since the last look, so that a predecessor whose successor
    // went (or the reverse) never keeps an arrow the page would draw to nothing.
    void RefreshChangedDependencies();

    // Base64 of the record's compact JSON text with the extras in their places; the empty text
    // when the output cannot be allocated. With `freeEvents` the event records may be freed as
    // they are written (see OVTimelineUpdates::AppendJsonFreeingEvents); the caller clears the
    // rest.
    std::string EncodeUpdates(OVTimelineUpdates& record, const Json::Value& extras, bool freeEvents);
    // The base64 bytes of a large update's records, estimated from a sample of them; 0 for an
    // update too small to be worth it.
    static double SampledBytes(const OVTimelineUpdates& record);

    // True when a change of this kind to an event cannot move any display id.
    static bool ChangeKeepsDisplayIds(int32_t kind);

    bool IsGone(const void* object) const { return !destroyedObjects.empty() && destroyedObjects.count(object) != 0; }

    OVTimelineUpdates updates;
    bool updatesPending = true;
    bool selectionChanged = false;
    // Every event of the timeline at any depth as of the last events rebuild.
    std::map<Guid, OVEvent*> observedEvents;
    std::map<Guid, OVEntity*> observedEntities;
    // Per event, its children's ids as last reported to the page.
    std::map<Guid, GuidHashSet> childrenByEvent;
    // Per entity, the ids of its related events as last reported.
    std::map<Guid, GuidHashSet> relatedEventsByEntity;
    std::vector<Guid> selection;
    std::vector<Guid> pendingSelection;
    GuidHashSet laneEntities;
    // Not owned; null when lanes are not grouped by type.
    OVEntityType* laneEntityType = nullptr;
    // Not owned; the range property the view is drawn on, set by the view-range refresh.
    OVRangeProperty* rangeProperty = nullptr;
    OVDisplaySettings displaySettings;
    // Not owned.
    OVTimeline* timeline = nullptr;
    // Not owned; the timeline's current filter, null when none.
    OVFilter* currentFilter = nullptr;
    bool filterIsActive = false;
    bool needsRenumber = false;
    bool displayTemplateChanged = true;
    bool entitiesChanged = true;
    bool tagsChanged = true;
    int32_t holdCount = 0;
    bool eventsRebuildDeferred = false;
    uint64_t eventsRebuildCount = 0;
    // Entities whose relationships changed while held; read at the release.
    std::set<Guid> heldRelationshipEntities;
    bool entitiesRebuildDeferred = false;
    CompactJsonWriter writer;
    // Addresses of observed objects destroyed while observed. A rebuild that passes a removed
    // object found here neither touches it nor stops observing it, and erases its address.
    std::unordered_set<const void*> destroyedObjects;
    // The timeline's dependencies as last looked at, and whether the list changed since.
    std::set<DependencyEnds> reportedDependencies;
    bool dependencyListChanged = false;
    // Base64 bytes per top-level record of the last update written in chunks; 0 before one.
    // The next large update reserves that much and is written once when it fits.
    double encodedBytesPerRecord = 0;
    // The memory of the last large update, given back once sent (see ReturnUpdatesBuffer).
    std::string spareUpdatesBuffer;
    // GetEventRecord's scratch list of an event and its ancestors.
    std::vector<OVEvent*> recordChain;
    // The timeline's count of event collection changes as of the last events rebuild, so the
    // next one compares only the Ids changed since; false until the first rebuild.
    uint64_t eventChangesSeen = 0;
    bool eventChangesFollowed = false;
    // Set by the full state: the next events rebuild fills every event's record whole, not only
    // those of the events it adds.
    bool refillEveryEvent = false;
    // Renumbers only what the changes heard since the last renumbering can have moved.
    IncrementalRenumbering renumbering;
    // Set by the full state while it rebuilds the entities right after filling every event
    // record whole: the events' relationship ages are already those of the entities now, and
    // refilling them once per related entity would cost seconds on a large timeline.
    bool eventRecordsJustFilled = false;
    // The same for the events a release's deferred events rebuild filled whole, while the
    // entities rebuild right after it runs: an import creating thousands of events related to a
    // few new entities would otherwise refill each of them once per related entity.
    std::unordered_set<const OVEvent*> eventsFilledInRelease;
    bool collectingFilledEvents = false;

    // Filling records and rebuilds
    OVEntityUpdates& GetEntityRecord(const OVEntity& entity);
    // FillEventRecord with a filter result the caller has (one filter pass serves many events).
    void FillEventRecordWith(OVEvent& event, int32_t filterResult);
    void FillImage(OVEventUpdates& record, const OVEvent& event);
    void FillRelationships(OVEventUpdates& record, const OVEvent& event);
    // Stops hearing an object that left the timeline (or was replaced), unless it is destroyed.
    void ForgetObserved(OVEvent* event);
    void ForgetObserved(OVEntity* entity);
    // The relationship records of the entity's events (their ages follow its birth and death).
    void RefreshRelatedEventAges(const OVEntity& entity);
    // The page's address of a local image, whose path is published on the local-file allow list.
    std::string LocalImageAddress(const std::string& path);
    // The paths this view model published on the document's list, each once; withdrawn when it
    // goes.
    class PublishedImagePaths {
    public:
        explicit PublishedImagePaths(std::shared_ptr<LocalFileAllowList> list) : list(std::move(list)) {}
        PublishedImagePaths(const PublishedImagePaths&) = delete;
        PublishedImagePaths& operator=(const PublishedImagePaths&) = delete;
        ~PublishedImagePaths();
        void Publish(const std::string& path);

    private:
        std::shared_ptr<LocalFileAllowList> list;
        std::set<std::string> paths;
    };
    PublishedImagePaths publishedImagePaths;

    // Filter switch, read by the document
public:
    bool IsFilterActive() const { return filterIsActive; }
};
