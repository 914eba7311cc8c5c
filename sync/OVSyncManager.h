#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

#include "foundation/Color.h"
#include "foundation/Guid.h"
#include "foundation/OVDocumentError.h"
#include "timeline/OVSyncItem.h"
#include "timeline/OVSyncStatus.h"

class OVEvent;
class OVRangeProperty;
class OVSyncData;
class OVSyncDocument;
class OVSyncLink;
class OVSyncProject;
class OVTimeline;
class UndoManager;

// The kind of a timeline key: how its values are compared, transferred and offered.
enum OVSyncFieldKind : int32_t {
    OVSyncFieldKindTitle = 0,
    OVSyncFieldKindColor = 1,
    OVSyncFieldKindGregorianDate = 2,
    OVSyncFieldKindOtherDate = 3,
    OVSyncFieldKindNumber = 4,
    OVSyncFieldKindYesNo = 5,
    OVSyncFieldKindMultiLineText = 6,
    OVSyncFieldKindText = 7,
    OVSyncFieldKindMultiEntity = 8,
    OVSyncFieldKindSingleEntity = 9,
    OVSyncFieldKindTags = 10,
    OVSyncFieldKindList = 11,
};

// The input of one field comparison.
struct OVSyncFieldValues {
    OVSyncFieldKind kind = OVSyncFieldKindText;
    std::string fieldId;
    // At the last synchronisation, the item's now, the event's now in the outside form.
    std::string synced;
    std::string item;
    std::string event;
};

// Synchronises the events of one timeline with the items of one outside project at a time: owns
// the open project, points at the timeline's sync record for it, keeps the active field map,
// computes statuses, transfers values and records every change as an undo action of context 1.
// Undo actions hold ids and values and this manager, never items, events or links, which may be
// gone or made again by the time they run.
class OVSyncManager {
public:
    // A file-dialogue filter: the shown name and its pattern.
    using FileFilter = std::pair<std::string, std::string>;
    // Outside field id to timeline key, by field id.
    using FieldMap = std::map<std::string, std::string>;

    static constexpr int32_t kUndoContext = 1;

    OVSyncManager(OVSyncDocument* document, OVTimeline* timeline);
    OVSyncManager(const OVSyncManager&) = delete;
    OVSyncManager& operator=(const OVSyncManager&) = delete;
    ~OVSyncManager();

    // ---- Project selection ----

    // Selects, opens and binds a project: "Ulysses" (any case) or a ".scriv"/".scrivx" path.
    bool SetSyncProject(const std::string& path, OVDocumentError& result);
    void CloseProject();
    // Writes the open project's changes, called whenever the document is saved, so they do not
    // wait for the project to close. True when there was nothing to write; false, with code 7
    // and the project's path in the record, when a project kept in files could not be written.
    bool SaveProject(OVDocumentError& result);
    bool IsProjectOpen() const;
    bool HasProjectWithoutSyncData() const;
    bool IsProjectLinked() const { return projectLinked; }
    std::string GetProjectSyncId() const;
    std::vector<FileFilter> GetProjectFileFilters() const { return fileFilters; }
    void RunProjectTasks();
    void RefreshIfNeeded();
    void SetNeedsRefresh() { needsRefresh = true; }
    bool NeedsRefresh() const { return needsRefresh; }
    void AttachSyncData();
    void ReloadUlyssesProject();
    void UpdateSettings(const Json::Value& settingsJson);
    void ChangeItemId(const std::string& oldId, const std::string& newId);

    OVSyncProject* GetProject() const { return project.get(); }
    OVSyncData* GetSyncData() const { return syncData; }
    OVTimeline* GetTimeline() const { return timeline; }
    const FieldMap& GetFieldMap() const { return fieldMap; }

    // ---- Field map ----

    void RebuildFieldMappings();
    OVSyncFieldKind GetFieldKind(const std::string& key) const;

    // ---- Statuses ----

    OVSyncStatus UpdateLinkStatus(OVSyncLink* link);
    void InitialLinkStatus(OVSyncLink* link, bool preferItem);
    OVSyncStatus UpdateUnlinkedItemStatus(OVSyncItem* item);
    void BuildItemFieldStates(OVSyncItem* item);
    static OVSyncStatus CombineFieldStatuses(OVSyncItemState& state);
    void RefreshItemStatus(OVSyncItem* item);
    void RefreshItemSubtree(OVSyncItem* item);
    void RefreshAllStatuses();

    // ---- Comparison and resolutions ----

    OVSyncFieldState CompareListValues(const OVSyncFieldValues& values, OVSyncLink* link);
    OVSyncFieldState CompareDateValues(const OVSyncFieldValues& start, const OVSyncFieldValues& end, bool hasStart,
                                       bool hasEnd, bool endIsDateField, OVSyncLink* link);
    OVSyncFieldState CompareTextValues(const OVSyncFieldValues& values, OVSyncLink* link);
    bool StartDatesEqual(const std::string& a, const std::string& b, bool& aParsed, bool& bParsed) const;
    bool EndDatesEqual(const std::string& a, const std::string& b, bool& aParsed, bool& bParsed) const;
    // The event's value for a timeline key as an outside field holds it; cut to `maxLength` bytes
    // (at a whole character) when that is above 0.
    std::string GetEventValueText(const OVEvent* event, const std::string& key, int32_t fieldType, bool hasTime,
                                  int32_t maxLength) const;
    std::string GetTimelineKeyTitle(const std::string& key) const;
    void KeepTimelineValues(const std::string& itemId);
    void KeepProjectValues(const std::string& itemId);
    void ChooseResolution(const std::string& itemId, const std::string& fieldKey, const std::string& resolutionName);
    Color GetNamedColorValue(const std::string& colorName) const;

    // ---- Value transfer ----

    void TransferValues(OVEvent* event, OVSyncItem* item, OVSyncLink* link);
    void SetEventValueFromText(OVEvent* event, const std::string& key, const std::string& text);
    void SetItemValue(OVSyncItem* item, const std::string& fieldId, const std::string& value);
    void SetLinkValue(OVSyncLink* link, const std::string& fieldId, const std::string& value);
    void UpdateAll();
    void UpdateItems(const std::vector<std::string>& itemIds);
    void UpdateLinks(const std::vector<OVSyncLink*>& links);
    // The list merge of a linked pair: S, then the event's and the item's additions, less the
    // removals of either side; lines compared without regard to case.
    static std::string MergeLists(const std::string& synced, const std::string& item, const std::string& event);

    // ---- Item and event commands ----

    void CreateEventsFromItems(const std::string& itemId, const std::string& startText, const std::string& laneId);
    void CreateItemsFromEvents(const Guid& eventId, const std::string& parentId, int32_t index);
    void CreateItemsInInbox(const Guid& eventId);
    void CreateFolder(const std::string& title, const std::string& parentId);
    void CreateDocument(const std::string& title, const std::string& parentId);
    void DeleteItem(const std::string& itemId);
    void RecreateDeletedItem(const std::string& id, int32_t numericId, const std::string& parentId, int32_t index,
                             const std::string& title, const std::string& type,
                             const std::map<std::string, std::string>& properties);
    // Refuses a parent that is the item itself or lies below it.
    void MoveItem(const std::string& itemId, const std::string& parentId, int32_t index);
    void TrashItem(const std::string& itemId);
    void RestoreTrashedItem(const std::string& itemId, const std::string& parentId, int32_t index);
    void RenameItem(const std::string& itemId, const std::string& title);
    void LinkItem(const Guid& eventId, const std::string& itemId, bool transfer, bool preferItem);
    void Unlink(OVSyncLink* link);
    void UnlinkItem(const std::string& itemId);
    void UnlinkEvent(const Guid& eventId);
    void IgnoreEvent(const Guid& eventId);
    void UnignoreEvent(const Guid& eventId);
    void IgnoreItem(const std::string& itemId);
    void UnignoreItem(const std::string& itemId);
    void IgnoreItemSubtree(const std::string& itemId);
    void UnignoreItemSubtree(const std::string& itemId);

    std::vector<Guid> GetLinkedEventIds(const std::vector<std::string>& itemIds) const;
    void SetExpandedItems(const std::string& ids, int32_t tab);
    bool IsItemLinked(const std::string& itemId) const;
    bool IsItemExcluded(const std::string& itemId) const;
    bool AnyItemProtected(const std::vector<std::string>& itemIds) const;
    void MarkBinderChanged();
    void MarkProjectDataChanged();
    void ShowErrorMessage(const std::string& text, bool flag);
    void BeginEventGroup();
    void EndEventGroup();

    // ---- Binder data ----

    Json::Value GetBinderJson();
    Json::Value GetWarningsTreeJson();
    Json::Value GetEventsTreeJson();
    Json::Value GetItemNodeJson(OVSyncItem* item, bool recursive) const;
    Json::Value GetEventNodeJson(const OVEvent* event, int32_t status) const;
    Json::Value GetSettingsJson();
    Json::Value GetItemStatusJson(const std::string& itemId) const;

private:
    OVRangeProperty* DefaultRange() const;
    std::string StartKey() const;
    std::string EndKey() const;
    void ReplaceProject(std::unique_ptr<OVSyncProject> replacement);
    void BindSyncData(const std::string& path);
    void RecordUndo(const std::string& name, std::function<void(OVSyncManager&)> step);
    OVSyncLink* FindLinkForItem(const std::string& itemId) const;
    std::string RangeEntryTitle(bool hasStart, bool hasEnd) const;
    void RefreshSubtreeStatuses(OVSyncItem* item);
    void CreateDocumentForEvent(const Guid& eventId, const std::string& parentId, int32_t index);

    OVSyncDocument* document;
    OVTimeline* timeline;
    UndoManager* undoManager;
    OVSyncData* syncData = nullptr;
    bool needsRefresh = false;
    bool projectLinked = false;
    FieldMap fieldMap;
    std::string projectPath;
    std::unique_ptr<OVSyncProject> project;
    std::vector<FileFilter> fileFilters{{"Scrivener Project", "*.scriv;*.scrivx"}};
};
