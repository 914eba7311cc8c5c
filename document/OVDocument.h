#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <json/value.h>
#include <json/writer.h>

#include "document/TemplateViewModel.h"
#include "foundation/ChangeNotifier.h"
#include "foundation/FLDocument.h"
#include "foundation/Guid.h"
#include "foundation/LocalFileAllowList.h"
#include "foundation/OVDocumentError.h"
#include "foundation/PlatformServices.h"
#include "timeline/EventTextCache.h"

class EventElementWriter;
class OVCalendar;
class OVDocumentViewModel;
class OVEntity;
class OVEntityType;
class OVEvent;
class OVNamedColor;
class OVProperty;
class OVRangeProperty;
class OVRole;
class OVSyncDocument;
class OVSyncManager;
class OVTemplate;
class OVTimeSpan;
class OVTimeline;
struct OVFindState;

// Document file types by the path's extension, compared without regard to case: "orvel2" is 1
// (version-2 XML), "orvelxml" 2 (version-1 XML, or version 2 under that name), anything else 0
// (a package: a zip archive of "timeline.json" and the document's files).
int32_t GetDocumentTypeFromPath(const std::string& path);

// One open timeline document: owns its timeline, the view model that mirrors it for the page and
// the sync manager, keeps a working folder in the cache folder for unpacked packages and
// attachments, carries out the editing commands, and at the end of every outermost event group
// pushes what changed to its window.
//
// The pushes to the window are the abstract operations below; the window side implements them.
// Commands live in several source files, one per family (OVDocumentCreation.cpp,
// OVDocumentViewSettings.cpp, OVDocumentSetters.cpp, OVDocumentEntityDetails.cpp).
class OVDocument : public FLDocument {
public:
    // Template listeners: will-change and object-destroyed do nothing; did-change marks the
    // template for sending (and keeps the observed sets up to date).
    class TemplateListener : public ChangeListener {
    public:
        explicit TemplateListener(OVDocument& document) : document(document) {}
        void DidChange(void* owner, int32_t kind) override;
        void ObjectDestroyed(void* owner) override;

    private:
        OVDocument& document;
    };
    class PropertyListener : public ChangeListener {
    public:
        explicit PropertyListener(OVDocument& document) : document(document) {}
        void DidChange(void* owner, int32_t kind) override;
        void ObjectDestroyed(void* owner) override;

    private:
        OVDocument& document;
    };
    class DateRangePropertyListener : public ChangeListener {
    public:
        explicit DateRangePropertyListener(OVDocument& document) : document(document) {}
        void DidChange(void* owner, int32_t kind) override;
        void ObjectDestroyed(void* owner) override;

    private:
        OVDocument& document;
    };
    class IntegerRangePropertyListener : public ChangeListener {
    public:
        explicit IntegerRangePropertyListener(OVDocument& document) : document(document) {}
        void DidChange(void* owner, int32_t kind) override;
        void ObjectDestroyed(void* owner) override;

    private:
        OVDocument& document;
    };
    class EntityTypeListener : public ChangeListener {
    public:
        explicit EntityTypeListener(OVDocument& document) : document(document) {}
        void DidChange(void* owner, int32_t kind) override;
        void ObjectDestroyed(void* owner) override;

    private:
        OVDocument& document;
    };
    class RoleListener : public ChangeListener {
    public:
        explicit RoleListener(OVDocument& document) : document(document) {}
        void DidChange(void* owner, int32_t kind) override;
        void ObjectDestroyed(void* owner) override;

    private:
        OVDocument& document;
    };
    class ColorListener : public ChangeListener {
    public:
        explicit ColorListener(OVDocument& document) : document(document) {}
        void DidChange(void* owner, int32_t kind) override;
        void ObjectDestroyed(void* owner) override;

    private:
        OVDocument& document;
    };
    // Follows "PreferredDateOrder" so that a new date order reaches the page.
    class PreferenceListener : public StringChangeListener {
    public:
        explicit PreferenceListener(OVDocument& document) : document(document) {}
        void DidChange(void* owner, const std::string& key) override;
        void ObjectDestroyed(void* owner) override;

    private:
        OVDocument& document;
    };

    // One element of the lane-type list: the entity types the lanes can be grouped by.
    struct LaneType {
        std::string id;
        std::string name;
        bool selected = false;    // this type groups the lanes now
        bool secondFlag = false;  // always false
        int32_t sortOrder = 0;
    };

    // The creation or destruction event of an entity, as the page's entity lists show it.
    struct EntityEventReference {
        std::string eventLabel;    // display id, ". ", title
        std::string offsetString;  // offset on the template's default range property
        std::string baseString;    // "end" or "start"
        Guid eventId;
        Json::Value ToJson() const;
    };

    // One entity of the entity details.
    struct EntityDetails {
        std::string entityId;
        std::string name;
        std::string notes;
        std::string color;
        std::string icon;
        bool hasCreation = false;
        bool hasDestruction = false;
        std::string createPosition;
        std::string destroyPosition;
        EntityEventReference createEvent;
        EntityEventReference destroyEvent;
    };

    // A new, empty document: no timeline until one is created or read.
    OVDocument();
    // A document read from a file (Open); on failure the record says why, the document has no
    // timeline and the caller discards it.
    OVDocument(const std::string& path, OVDocumentError& error);
    OVDocument(const OVDocument&) = delete;
    OVDocument& operator=(const OVDocument&) = delete;
    ~OVDocument() override;

    // ---- Document object ----

    // Undo recording starts, then the view model and the sync manager are made and the view is
    // set up from the timeline's interface state (InitAfterLoad).
    void EnableUndo() override;
    void SetPath(const std::string& path) override;
    std::string GetBackupPath() override;
    // Holds the view model for the group: whatever number of events a command (or an undo or
    // redo) adds or removes, its events are rebuilt once, at the end-of-group push.
    void EventGroupBegan() override;
    // The end-of-group push (FlushPendingUpdates).
    void EventGroupEnded() override;
    int32_t SaveToPathImpl(const std::string& path, OVDocumentError& error) override;
    int32_t SaveImpl(OVDocumentError& error) override;
    int32_t AutosaveImpl(OVDocumentError& error) override;
    int32_t AutomaticBackup(OVDocumentError& error) override;

    // Pushes to the window, in the slot order the window side implements them.
    virtual void ShowSyncError(const std::string& message, bool flag) = 0;
    // `updates` is the base64 text of one update object.
    virtual void SendUpdates(const std::string& updates) = 0;
    virtual void EntitiesDidChange() = 0;
    virtual void SendLaneTypes() = 0;
    virtual void SendTags() = 0;
    virtual void SendTemplate() = 0;
    virtual void SendInspectorData() = 0;
    virtual void SendEntityDetails() = 0;
    virtual void TemplateDidChange() = 0;
    virtual void SendSyncBinderData() = 0;
    virtual void SyncProjectDidUpdate() = 0;
    virtual void ShowSyncBinderLoading() = 0;
    virtual void EditSyncItemInBinder(const std::string& itemId) = 0;

    void InitAfterLoad();
    // Opens and closes an empty event group, so that the end-of-group push runs now.
    void FlushEventGroup();
    void FlushPendingUpdates();
    void SetFilePath(const std::string& path);
    // "OpenDocuments/" + the working folder id in the cache folder; asking creates it.
    std::string GetWorkingDirectory() const;
    std::string GetTimelineJsonPath() const;
    bool WasOpenedFromOldFormat() const { return openedFromOldFormat; }
    // Cleared once the document was saved in the current format, so it is not offered again.
    void SetOpenedFromOldFormat(bool value) { openedFromOldFormat = value; }

    // Bring the listeners on the template's objects up to date with the template.
    void ObserveProperties();
    void ObserveRangeProperties();
    void ObserveEntityTypes();
    void ObserveRoles();
    void ObserveColors();

    OVTimeline* GetTimeline() const { return timeline.get(); }
    OVDocumentViewModel* GetViewModel() const { return viewModel.get(); }
    OVSyncManager* GetSyncManager() const { return syncManager.get(); }
    // The local files this document's pages may read (its working folder, its published images),
    // for the views that show it; emptied when the document goes.
    std::shared_ptr<const LocalFileAllowList> GetLocalFiles() const { return localFiles; }

    // ---- Opening document files (OVDocumentFiles.cpp) ----

    // Fills the document from a package, a version-2 XML file or an older XML file. False, with
    // the timeline null and the record filled, when the file cannot be read.
    bool Open(const std::string& path, OVDocumentError& error);
    // Reads an unpacked "timeline.json"; attachments resolve against the working folder and
    // relative links against the document path.
    bool ReadTimelineJson(const std::string& jsonPath, const std::string& documentPath, OVDocumentError& error);
    bool OpenVersion2File(const std::string& path, OVDocumentError& error);
    // A version-1 file, or a version-2 one under the older extension.
    bool OpenXmlFile(const std::string& path, OVDocumentError& error);

    // ---- Saving, autosave and automatic backups (OVDocumentFiles.cpp, OVDocumentAutosave.cpp) ----

    // Writes the document in the format the target's extension asks for: 0, or 2 with the record
    // filled. The target is replaced only by a complete file.
    int32_t WriteToPath(const std::string& path, OVDocumentError& error);
    // The autosave timer's tick: 1 when nothing needs saving or a copy is being written, else the
    // result of starting one (0 once the background job runs).
    int32_t AutosaveIfNeeded(OVDocumentError& error);
    // A background autosave job has started and not yet reported back, or the values of a first
    // autosave are being made ahead of it.
    bool IsAutosaveRunning() const { return autosaveJob != nullptr || autosavePreparation != 0; }
    // Stops a running autosave job and waits for it; its unfinished output is removed and it
    // writes nothing afterwards. Values being made ahead stop being made.
    void EndAutosaveJob();
    // Removes the autosave pair (after ending a running job).
    virtual void RemoveAutosaveFiles();
    // The next numbered backup in the backup folder; when ten are there, the lowest is removed.
    std::string GetAutoBackupPath();

    // ---- The template as the page edits it (OVDocumentTemplate.cpp) ----

    // The timeline's template condensed for the page; changes nothing. Empty lists without a
    // timeline.
    TemplateViewModel BuildTemplateViewModel();
    // Base64 of the view model's compact JSON text (one line and a line feed): the argument of
    // the page's template call and of the print, export and import paths.
    std::string GetTemplateViewModelJson();
    // A calendar from the page's calendar object; null for one no date conversion could use
    // (no era, month or weekday, hours in day below 1, a year of no days, ...).
    static std::unique_ptr<OVCalendar> CalendarFromJson(const Json::Value& object);
    // Reconciles the template with the page's edited view model as one undoable step. Text
    // that is not JSON, or a template without colours, changes nothing.
    void UpdateTemplate(const std::string& json);
    // Writes a template built from the page's edited view model, with the current event
    // display layout, to `path` (a ".xml" file; its folder is created). The document does not
    // change. False when nothing was written: with the writer's record, or with code 0 when
    // the text is not JSON. An existing file is replaced only by a complete one.
    bool SaveCustomTemplate(const std::string& json, const std::string& path, OVDocumentError& error);

    // ---- Creation from a template, onboarding steps ----

    // Fills a new document from a template file's text. False, with the record filled and the
    // document as it was, when the text is not XML or the template is unusable.
    bool NewFromTemplate(const std::string& templateXml, OVDocumentError& error);
    // Makes the view model afresh (keeping the view's range property, lane type and selection),
    // so that the next flush carries the whole timeline as the first one did: for a page that
    // started again and holds nothing. Nothing without a view model.
    void RebuildViewModel();
    // The preference "OnboardingStepsComplete", split at ",".
    static std::vector<std::string> GetCompletedOnboardingSteps();
    // True when every id is among the completed steps (an empty list too).
    static bool AreOnboardingStepsComplete(const std::vector<std::string>& ids);
    static void MarkOnboardingStepComplete(const std::string& id);
    static std::vector<std::string> GetCreateTimelineSuggestionIds();

    // ---- View settings, sorting and selection ----

    // Each getter stores its default on first read (no undo, not modified).
    bool GetInspectorOpen();
    double GetInspectorWidth();
    bool GetRelationshipViewMode();
    bool GetRelationshipViewFlattenTree();
    bool GetRelationshipViewShowOffsets();
    double GetSyncBinderWidth();

    void SetInspectorOpen(bool open);
    void SetInspectorWidth(double width);
    void SetRelationshipViewMode(bool relationshipView);
    void SetRelationshipViewFlattenTree(bool flatten);
    void SetRelationshipViewShowOffsets(bool showOffsets);
    void SetSyncBinderWidth(double width);
    // A horizontal value of INT64_MIN (the page sent no number) keeps the stored one.
    void SetScrollPosition(int64_t horizontal, int64_t vertical);
    // Nothing for a scale of 0 or less.
    void SetUnitScale(double scale);
    void SortBookmarksByDate();
    void SortBookmarksByName();
    void SortEntitiesByAge();
    void SortEntitiesByFirstAppearance();
    void SortEntitiesByFrequency();
    void SortEntitiesByName();
    // An empty or unreadable type id sorts the lane type's entities; key "age",
    // "firstAppearance", "frequency", anything else by name.
    void SortEntitiesOfType(const std::string& entityTypeId, const std::string& key);
    void SetLaneCollapsedState(const std::string& laneId, bool collapsed);
    void SetEventNodeShowMoreState(const std::string& eventId, const std::string& laneId, bool showing);
    void SetParentExpandedState(const std::string& eventId, const std::string& laneId, bool expanded);
    // Comma-separated event ids, committed at the next flush.
    void SelectionChanged(const std::string& ids);
    void LoadSavedFilter(const std::string& name);
    void SetSelectedEventsTags(const std::string& ids, const std::vector<std::string>& tags);

    // ---- Creation commands and onboarding marks ----

    // Null when the relationships text is not JSON or the start or duration does not parse.
    OVEvent* AddEvent(const std::string& title, const std::string& colorName, const std::string& parentId,
                      bool makeStartAndEndChildren, const std::string& start, const std::string& duration,
                      const std::string& relationships);
    // Nothing when the name is taken.
    void AddEntity(const std::string& name, const std::string& entityTypeId, bool assignToSelection,
                   const std::string& roleId, const std::string& creationEventId, const std::string& offset,
                   bool offsetFromStart, const std::string& creationDate);
    void AddBookmark(const std::string& name, int64_t timestamp, double unitScale);
    // Null when nothing is selected.
    OVEvent* EmbedSelectedEventsInNewParentEvent(const std::string& title, const std::string& colorName,
                                                 const std::string& parentId);
    // Comma-separated suggestion ids; ids the timeline does not hold are ignored.
    void MarkSuggestions(const std::string& ids);
    // Relates every listed event to the entity in the role.
    void AddRelationship(const std::string& ids, const std::string& entityId, const std::string& roleId,
                         double percent);

    // ---- Relationships, dependencies, links, tags and attachments (OVDocumentRelations.cpp) ----
    // "Ids" are comma-separated event ids; ids that name nothing are passed over.

    // Relates the events to the entity of that name, made in the role's type when there is none;
    // nothing when the name belongs to an entity of another type.
    void AddRelationshipToNewEntity(const std::string& ids, const std::string& name, const std::string& roleId,
                                    double percent);
    void RemoveRelationship(const std::string& ids, const std::string& entityId);
    void RemoveRoleFromEvents(const std::string& ids, const std::string& roleId);
    // All or nothing: when one listed event would close a loop, none gets the dependency.
    void AddPredecessor(const std::string& ids, const std::string& predecessorId, const std::string& offset,
                        bool fromStart, const std::string& rangePropertyId);
    void AddSuccessor(const std::string& ids, const std::string& successorId, const std::string& offset, bool fromStart,
                      const std::string& rangePropertyId);
    // The removal stays when the add is refused.
    void EditPredecessor(const std::string& ids, const std::string& oldPredecessorId,
                         const std::string& newPredecessorId, const std::string& offset, bool fromStart,
                         const std::string& rangePropertyId);
    void EditSuccessor(const std::string& ids, const std::string& oldSuccessorId, const std::string& newSuccessorId,
                       const std::string& offset, bool fromStart, const std::string& rangePropertyId);
    void RemovePredecessor(const std::string& ids, const std::string& predecessorId,
                           const std::string& rangePropertyId);
    void RemoveSuccessor(const std::string& ids, const std::string& successorId, const std::string& rangePropertyId);
    // Chains the selected events in start order, each offset by the gap there is, so none moves;
    // nothing when one of them is a parent or a link would close a loop.
    void MakeDependent();
    // The selected events lose their predecessors and keep their starts.
    void RemoveAllDependencies();
    // One new link id for every listed event.
    void AddExternalLink(const std::string& ids, const std::string& path, const std::string& title);
    // The edited link comes back with a new id.
    void EditExternalLink(const std::string& ids, const std::string& linkId, const std::string& path,
                          const std::string& title);
    // Every link to a local file becomes an attachment; a link whose file cannot be copied stays.
    bool AttachLocalLinks();
    // Tags separated by ",", trimmed of spaces and tabs.
    void AddTags(const std::string& ids, const std::string& tags);
    void RemoveTag(const std::string& ids, const std::string& tag);
    void EditTagInAllEvents(const std::string& newTag, const std::string& oldTag);
    void RemoveTagFromAllEvents(const std::string& tag);
    void RenameAttachment(const std::string& ids, const std::string& attachmentId, const std::string& title);
    void RemoveAttachment(const std::string& ids, const std::string& attachmentId);
    bool RemoveImage(const std::string& ids);

    // ---- Moves, resizes, lanes and ordering (OVDocumentMoves.cpp) ----
    // On the view's range property.

    void MoveEventWithIdToTimestamp(const std::string& eventId, int64_t timestamp, int32_t precision);
    void ResizeEventWithIdToEndTimestamp(const std::string& eventId, int64_t timestamp, int32_t precision);
    // Date range properties only.
    void MoveEventsWithIdsBySpan(const std::string& ids, const OVTimeSpan& span);
    void ResizeEventsWithIdsBySpan(const std::string& ids, const OVTimeSpan& span);
    // A number that is not finite changes nothing.
    void MoveEventsWithIdsByValue(const std::string& ids, double units);
    void ResizeEventsWithIdsByValue(const std::string& ids, double units);
    // A duration of the calendar on a date range property; else a number read at the start of
    // the text (never by the locale), nothing when there is none or it lies outside 64 bits.
    void MoveSelectedEventsByDuration(const std::string& duration);
    // The empty-Guid lane takes the events out of every lane of the grouped type.
    void MoveEventsWithIdsToLane(const std::string& ids, const std::string& laneId);
    void CopyEventsWithIdsToLane(const std::string& ids, const std::string& laneId);
    void MoveEventsToEmptyLane(const std::string& ids);
    void MoveEventsWithIdsToParent(const std::string& ids, const std::string& parentId, bool makeStartAndEndChildren);
    void MoveEntityToPositionOfEntity(const std::string& entityId, const std::string& targetId);
    void MoveEntityTypeToPositionOfEntityType(const std::string& typeName, const std::string& targetName);
    // A name no entity type has ("None") groups by nothing.
    void GroupLanesByType(const std::string& typeName);
    // Each selected event, in start order, starts where the one before now ends.
    void MakeConsecutive();

    // ---- Setters for events, entities and view state (OVDocumentSetters.cpp) ----

    void SetSelectedEventsTitle(const std::string& ids, const std::string& title);
    void SetSelectedEventsColor(const std::string& ids, const std::string& colorName);
    void SetSelectedEventsParent(const std::string& ids, const std::string& parentId, bool makeStartAndEndChildren);
    void SelectedEventsValueChanged(const std::string& ids, const std::string& value, const std::string& propertyId);
    void SetSelectedEventsPropertyValue(const std::string& ids, const std::string& value,
                                        const std::string& propertyId);
    void SelectedEventsRangePositionChanged(const std::string& ids, int64_t timestamp, int32_t precision,
                                            const std::string& rangePropertyId);
    void SelectedEventsRangeEndPositionChanged(const std::string& ids, int64_t timestamp, int32_t precision,
                                               const std::string& rangePropertyId);
    void SelectedEventsRangeSpanChanged(const std::string& ids, const std::string& span,
                                        const std::string& rangePropertyId);
    void SetSelectedEventsRangeStart(const std::string& ids, const std::string& start,
                                     const std::string& rangePropertyId);
    void SetSelectedEventsRangeEnd(const std::string& ids, const std::string& end, const std::string& rangePropertyId);
    void SetEntityName(const std::string& entityId, const std::string& name);
    void SetEntityNotes(const std::string& entityId, const std::string& notes);
    void SetEntityColor(const std::string& entityId, const std::string& colorName);
    void SetEntityCreatePosition(const std::string& entityId, const std::string& date);
    void SetEntityDestroyPosition(const std::string& entityId, const std::string& date);
    void SetEntityCreateEvent(const std::string& entityId, const std::string& eventId, const std::string& offset,
                              bool offsetFromStart);
    void SetEntityDestroyEvent(const std::string& entityId, const std::string& eventId, const std::string& offset,
                               bool offsetFromStart);
    void UpdateDisplaySettings(const std::string& json);
    void SetEntityColumnsState(const std::string& show, const std::string& hide);
    void ToggleFilter(bool visible);
    std::vector<std::string> GetSavedFilters() const;
    std::string GetFindStateJson(const OVFindState& findState);

    // ---- Entity details, lane types, tags, accessors, sync forwarders
    // (OVDocumentEntityDetails.cpp) ----

    std::string GetEntityDetailsJson();
    std::map<std::string, std::vector<EntityDetails>> BuildEntityDetails();
    std::vector<LaneType> GetLaneTypes();
    std::string GetGroupByTypeGuid();
    std::string GetTagsJson();
    std::string GetInspectorDataJson();
    bool IsFilterVisible();
    std::string GetSkinName();
    std::vector<std::pair<std::string, std::string>> GetSyncProjectFileFilters();
    bool IsSyncProjectLinked();
    std::string GetSyncProjectKey();
    void CloseSyncBinder();
    void ForgetSyncProject(const std::string& projectKey);
    void RemoveSyncLinkForProject(const std::string& ids, const std::string& projectKey);
    void NotifySyncDataChanged();
    // The three flags the next flush reads (defined with the document object).
    void SetSyncItemToEdit(const std::string& itemId) { syncItemToEdit = itemId; }
    void SetSyncBinderNeedsUpdate() { syncBinderNeedsSend = true; }
    void SetSyncProjectUpdated() { syncProjectUpdated = true; }
    // Whether a sync project is open (defined with the document object).
    bool IsSyncProjectOpen() const;

    // ---- Sync commands of the page (OVDocumentSync.cpp) ----
    // Each command but the getters runs in one event group, so one page call is one undo step and
    // one update. Item id lists are comma-separated item ids, event id lists comma-separated Guid
    // texts; each is handled one id at a time in the page's order.

    // False with code 13 when the timeline remembers no project; false with the record untouched
    // while a project is open.
    bool OpenLastSyncProject(OVDocumentError& error);
    bool SetSyncProject(const std::string& path, OVDocumentError& error);
    void KeepProjectValues(const std::string& itemIds);
    void KeepTimelineValues(const std::string& itemIds);
    void ChooseSyncItemResolution(const std::string& itemId, const std::string& fieldKey,
                                  const std::string& resolution);
    void CreateEventsFromSyncItems(const std::string& itemIds, const std::string& start, const std::string& laneId);
    void CreateSyncFolder(const std::string& title, const std::string& parentId);
    void CreateSyncDocument(const std::string& title, const std::string& parentId);
    void CreateSyncItemsFromEvents(const std::string& eventIds, const std::string& parentId, int32_t position);
    void CreateSyncItemsInInbox(const std::string& eventIds);
    std::vector<Guid> GetLinkedEventIds(const std::vector<std::string>& itemIds);
    void ExpandedSyncItemsChanged(const std::string& ids, int32_t tab);
    void IgnoreSyncEvents(const std::string& eventIds);
    void IgnoreSyncItemSubtrees(const std::string& itemIds);
    void IgnoreSyncItems(const std::string& itemIds);
    bool SyncItemsIncludeProtected(const std::vector<std::string>& itemIds);
    void LinkEventAndSyncItem(const std::string& eventId, const std::string& itemId);
    void MoveSyncItemsToParent(const std::string& itemIds, const std::string& parentId, int32_t position);
    void TrashSyncItems(const std::string& itemIds);
    void RenameSyncItem(const std::string& itemId, const std::string& title);
    void UnignoreSyncItemSubtrees(const std::string& itemIds);
    void UnlinkSyncEvents(const std::string& eventIds);
    void UnlinkSyncItems(const std::string& itemIds);
    void SyncUpdateAll();
    void UpdateSyncItems(const std::vector<std::string>& itemIds);
    // A text that is not JSON changes nothing.
    void UpdateSyncSettings(const std::string& settings);
    // Base64 of the compact JSON the page reads.
    std::string GetSyncBinderData();
    // Empty without an open project or while it has no sync data bound.
    std::string GetSyncSettingsData();
    std::string GetSyncItemStatusData(const std::string& itemId);
    std::string GetSyncProjectsData();
    // The document as its sync manager reaches it, made on first use.
    OVSyncDocument* SyncDocument();

    // ---- Attachments, event images and downloaded images (OVDocumentAttachments.cpp) ----

    // Copies the file into the working folder and gives every listed event an attachment of it,
    // all with one id and one stored file. False, with a log line, when the file is larger than
    // the maximum attachment size or cannot be copied.
    bool AddAttachment(const std::string& ids, const std::string& source, const std::string& title);
    // Copies the image into the working folder and makes it every listed event's image. False,
    // with a log line, when it cannot be copied; images have no size limit.
    bool SetEventImage(const std::string& ids, const std::string& source, const std::string& title);
    // Each event's first link to a local image becomes its image; the link goes once the copy
    // is made, and a link whose file cannot be copied stays.
    bool AttachLocalImages();
    // Downloads each event's first link to a web image into the download folder; the
    // completion embeds what arrived (AttachDownloadedLinks).
    void AttachRemoteImages();
    // The links present now that match a requested URL and whose download exists become the
    // event's image, or an attachment when it has one already; the links then go.
    void AttachDownloadedLinks(const std::vector<OVDownloadableLinkData>& requested);
    // The working folder's files the package holds: every attachment and image, with thumbnails.
    std::vector<std::string> GetAttachmentFiles() const;
    // Removes the link of that id from every listed event.
    void RemoveExternalLink(const std::string& ids, const std::string& linkId);
    // The name a copy or a download is stored under: the Guid text and, when the source's last
    // path step (for an address, without query and fragment) ends in 1 to 10 ASCII letters or
    // digits after a ".", that extension.
    static std::string StoredFileName(const Guid& id, const std::string& source);
    // The request ids of downloads still to be cancelled when the document goes.
    const std::vector<std::string>& GetPendingDownloadIds() const { return pendingDownloadIds; }

    // ---- Clipboard, paste and deletion (OVDocumentClipboard.cpp) ----

    // Copy and cut put the selected events, with their children, on the program's clipboard; the
    // files of their attachments and images are linked (else copied) into "Clipboard/" in the
    // cache folder first, so a paste still finds them after this document has closed.
    void Copy();
    void Cut();
    void Paste();
    // Whether the clipboard holds text of the program's own format.
    bool CanPaste();
    // The clipboard text of the selection: styled JSON of "source", "type" and "data".
    std::string GetSelectedEventsClipboardJson();
    // Nothing for a text that is not JSON (or nested past the reader's limit) or of another
    // type. The view model rebuilds once; the pasted top-level events become the selection.
    void AddEventsFromClipboardJson(const std::string& text);
    // Null when the object has no readable start or span on the current range property; its
    // children then go too.
    OVEvent* AddEventFromJson(const Json::Value& object, bool sameDocument, const Guid& parentId);
    // The selected events with their subtrees; the view model rebuilds once.
    void DeleteSelectedEvents();
    void RemoveEntity(const std::string& entityId);
    void RemoveBookmark(const std::string& bookmarkId);
    void RemoveEntityCreateEvent(const std::string& entityId);
    void RemoveEntityDestroyEvent(const std::string& entityId);

    // ---- Find, search and replace (OVDocumentFind.cpp) ----

    // Each returns the find-state text: empty when nothing was found.
    std::string Search(const std::string& text);
    std::string FindNext(const std::string& text);
    std::string FindPrevious(const std::string& text);
    // Case-sensitive replacement in the chosen kinds of text; an empty find text changes nothing.
    void FindAndReplace(const std::string& find, const std::string& replace, bool eventTitles, bool eventProperties,
                        bool tags, bool entityNames, bool bookmarks);

    // ---- To-dos, suggestions and filters (OVDocumentTodos.cpp) ----

    void AddTodo(const std::string& text);
    void EditTodo(const std::string& todoId, const std::string& text);
    void MarkTodo(const std::string& todoId, bool complete);
    void MoveTodo(const std::string& todoId, int32_t index);
    // Comma-separated to-do ids.
    void DeleteTodo(const std::string& todoIds);
    // Comma-separated suggestion ids; marks the document modified only when one was removed.
    void DeleteSuggestions(const std::string& ids);
    void AddFilterItem(const std::string& logic, const std::string& scope, const std::string& value);
    void RemoveFilterItemWithId(const std::string& itemId);
    void SaveFilterWithName(const std::string& name);
    void DeleteSavedFilter(const std::string& name);

    // ---- Export data (OVDocumentExport.cpp) ----

    // Base64 of the full update for a hidden page (print, image and PDF export); an empty skin
    // and a size of 0 keep the document's own display settings.
    std::string GetExportUpdateData(const std::string& skinOverride, double sizeOverride, bool omitCollapsedLanes);
    // The web export's data script, whose paths of copied files point into its "attachments"
    // folder.
    std::string GetExportDataScript();

    // ---- Comma- and tab-separated files (OVDocumentCsv.cpp) and the legal case import
    // (OVDocumentLegalImport.cpp) ----

    // Every event as one line of a comma- or tab-separated file (date formats 0 to 3, any other
    // value the time alone), each with the Start Date, Duration and End Date of the range
    // property the view is drawn on, so that every line matches the header. The file is
    // replaced only by a complete one: false, with a log line naming the path and the error,
    // when it cannot be written; the old file then stays as it was. Changes nothing.
    bool ExportCsv(const std::string& path, uint32_t dateFormat, bool use24HourTime, bool commaDelimited);
    // The base64 text of [column names, template view model] for the import's second page, and
    // the path, delimiter and header flag kept for the second step; "" (settings untouched) when
    // the file cannot be read or is not UTF-8.
    std::string ImportCsvFirstModal(const std::string& path, bool commaDelimited, bool hasHeaderRow);
    void ImportCsvSecondModal(const std::string& mappingJson, bool splitAtComma, bool splitAtBar);
    // Events from the kept file's rows through the mapping ([{"header", "option"}, ...]), as one
    // undo step; the created events become the selection. A mapping that is not JSON changes
    // nothing.
    void ImportCsv(const std::string& mappingJson, bool splitAtComma, bool splitAtBar);
    // "Column " + the name's letters: 1 "A", 26 "Z", 27 "AA" (position counted from 1).
    static std::string CsvColumnName(size_t position);
    // The 0-based position that a column name of that form denotes; -1 for any other text.
    static int64_t CsvColumnPosition(const std::string& name);
    // The source of the random swatches of colours an import creates: integers 0 to 32767.
    void SetImportRandomSource(std::function<int32_t()> source);
    // The template's fields, properties, entity types and roles the legal case import needs.
    bool IsMasterFileTemplate();
    // Rows of a legal case export become events, or update the event that holds the row's
    // "MF_LINK" as a link; one undo step.
    void ImportMasterFile(const std::string& path);
    // The template view model as a JSON object; GetTemplateViewModelJson encodes it.
    Json::Value GetTemplateViewModel();

protected:
    // The new timeline replaces the old one; the undo history, the view model, the sync manager
    // and the template listeners of the old one go first. The readers end with EnableUndo, which
    // sets the view up.
    void ReplaceTimeline(std::unique_ptr<OVTimeline> value);
    // An autosave that would make more event values than this at once on the window's thread
    // (a first one after opening a large timeline) makes them ahead, a slice of at most
    // `autosaveSliceTime` at a time whenever the window is idle, and starts its job when all
    // are made.
    size_t autosaveValuesAtOnce = 2000;
    std::chrono::microseconds autosaveSliceTime{15000};

private:
    struct AutosaveJob;
    // Replaces the view model with a new one on the timeline, or with none, carrying the group's
    // hold over to the new one so that the end-of-group push releases what it holds.
    void MakeViewModel();
    void DropViewModel();
    // Replaces a file with what `produce` gives its sink (false to abandon); false when the file
    // was not written, errno telling why.
    using FileWriter =
        std::function<bool(const std::string& path, const std::function<bool(AtomicFileSink&)>& produce)>;
    // Writes "timeline.json" as the package holds it (three-space indentation, a final line
    // feed) to `path` through `writeFile`, in pieces, so its text is never held whole:
    // `withoutEvents` with the captured events' texts, made from their values where none was
    // kept; the texts made go into `made` (one per piece), the values are released. A piece
    // with neither is written from its event through `fromEvents`, its text not kept. Without
    // `fromEvents` it reads nothing of the document, so the autosave job may call it.
    static bool WriteTimelineText(const std::string& path, const Json::Value& withoutEvents,
                                  EventTextCache::Capture& capture, std::vector<EventText>& made,
                                  const FileWriter& writeFile, EventElementWriter* fromEvents = nullptr);
    // The same for a write on the UI thread through `writeFile` (the platform services'): the
    // texts kept from an autosave are used, the others made from the events as the file is
    // written and not kept.
    bool WriteTimelineJson(const std::string& path, const PlatformServices::LastFileWriter& writeFile);
    // The attachment and image files the package carries beside "timeline.json".
    std::vector<std::string> PackageFiles() const;
    // Takes over the outcome of a background autosave on the UI thread.
    void AutosaveJobEnded(AutosaveJob& job);
    // One slice of the values made ahead of an autosave; false once all are made (the job has
    // then started, when still needed).
    bool PrepareAutosaveSlice();
    void StopAutosavePreparation();

    // The steps every constructor shares, before and after the content is read.
    void BeginConstruction();
    void FinishConstruction();
    // Every template listener leaves the objects it is registered on.
    void StopObservingTemplate();

    TemplateListener templateListener{*this};
    PropertyListener propertyListener{*this};
    DateRangePropertyListener dateRangeListener{*this};
    IntegerRangePropertyListener integerRangeListener{*this};
    EntityTypeListener entityTypeListener{*this};
    RoleListener roleListener{*this};
    ColorListener colorListener{*this};
    PreferenceListener preferenceListener{*this};
    Guid workingFolderId;
    bool openedFromOldFormat = false;
    std::unique_ptr<OVTimeline> timeline;
    std::unique_ptr<OVDocumentViewModel> viewModel;
    // The view model is held for the outermost event group now open (EventGroupBegan); the
    // end-of-group push releases it. A view model made within the group is held as well.
    bool viewModelHeldForGroup = false;
    // What the sync manager reaches of the document; outlives the manager.
    std::unique_ptr<OVSyncDocument> syncDocument;
    std::unique_ptr<OVSyncManager> syncManager;
    OVTemplate* observedTemplate = nullptr;
    // By object identity; none is owned (the template and the undo actions keep them alive).
    std::set<OVProperty*> observedProperties;
    std::set<OVRangeProperty*> observedRangeProperties;
    std::set<OVEntityType*> observedEntityTypes;
    std::set<OVRole*> observedRoles;
    std::set<OVNamedColor*> observedColors;
    bool templateNeedsSend = false;
    bool syncBinderNeedsSend = false;
    bool syncProjectUpdated = false;
    std::string syncItemToEdit;
    bool ready = false;
    std::string separatedValuePath;
    bool separatedValueComma = true;
    bool separatedValueHeader = true;
    // Import helpers (OVDocumentCsv.cpp). Entity names to ids, first in Guid order like
    // FindEntityByName, kept current as the import adds entities.
    using EntityNameIndex = std::unordered_map<std::string, Guid>;
    EntityNameIndex BuildEntityNameIndex() const;
    // Relates the event to the named entities in the role, creating missing ones in the role's
    // type; a name of another type gets a line on the standard output stream. With `replace`
    // they take the place of the event's relationships in the role.
    void RelateImportedEntities(const std::string& eventId, const OVRole& role, const std::vector<std::string>& names,
                                EntityNameIndex& index, bool replace);
    std::function<int32_t()> importRandomSource;
    std::vector<std::string> pendingDownloadIds;
    int64_t maximumAttachmentSize = 52428800;
    // The working folder as put on the document's local-file list, removed with the document.
    std::string allowedFolder;
    std::shared_ptr<LocalFileAllowList> localFiles = std::make_shared<LocalFileAllowList>();
    // The events' texts of the last writes, so a write after an edit makes only the edited
    // events' again.
    EventTextCache eventTexts;
    // The one running autosave job, shared with the worker that writes it.
    std::shared_ptr<AutosaveJob> autosaveJob;
    // The idle source making values ahead of an autosave (0 when none), and whether they are
    // all made for the autosave about to start.
    unsigned autosavePreparation = 0;
    bool autosavePrepared = false;
};
