// The document's sync commands: thin forwarders to the sync manager, each in one event group,
// and the data getters that hand the manager's JSON to the page.

#include <json/writer.h>

#include "document/OVDocument.h"
#include "foundation/Guid.h"
#include "foundation/JsonText.h"
#include "foundation/TextUtils.h"
#include "sync/OVSyncDocument.h"
#include "sync/OVSyncManager.h"
#include "timeline/OVSyncData.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace {

// The document's commands under the names the sync manager calls them by.
class DocumentForSync : public OVSyncDocument {
public:
    // Keeps only a reference, so the adapter must not outlive the document. OVDocument holds it in
    // syncDocument, which ties the two lifetimes together.
    explicit DocumentForSync(OVDocument& document) : document(document) {}

    OVEvent* AddEvent(const std::string& title, const std::string& colorName, const std::string& parentId,
                      bool makeStartAndEndChildren, const std::string& start, const std::string& duration,
                      const std::string& relationships) override
    {
        return document.AddEvent(title, colorName, parentId, makeStartAndEndChildren, start, duration, relationships);
    }
    void SetSelectedEventsTitle(const std::string& ids, const std::string& title) override
    {
        document.SetSelectedEventsTitle(ids, title);
    }
    void SetSelectedEventsColor(const std::string& ids, const std::string& colorName) override
    {
        document.SetSelectedEventsColor(ids, colorName);
    }
    void SetSelectedEventsTags(const std::string& ids, const std::vector<std::string>& tags) override
    {
        document.SetSelectedEventsTags(ids, tags);
    }
    void SetSelectedEventsPropertyValue(const std::string& ids, const std::string& value,
                                        const std::string& propertyId) override
    {
        document.SetSelectedEventsPropertyValue(ids, value, propertyId);
    }
    void SetSelectedEventsRangeStart(const std::string& ids, const std::string& start,
                                     const std::string& rangePropertyId) override
    {
        document.SetSelectedEventsRangeStart(ids, start, rangePropertyId);
    }
    void SetSelectedEventsRangeEnd(const std::string& ids, const std::string& end,
                                   const std::string& rangePropertyId) override
    {
        document.SetSelectedEventsRangeEnd(ids, end, rangePropertyId);
    }
    void AddRelationship(const std::string& ids, const std::string& entityId, const std::string& roleId,
                         double percent) override
    {
        document.AddRelationship(ids, entityId, roleId, percent);
    }
    // Works on the timeline directly instead of forwarding like its neighbours. The steps match
    // those of OVDocument::RemoveRelationship, so a change to one has to be made in the other as
    // well.
    void RemoveRelationship(const std::string& ids, const std::string& entityId) override
    {
        // Opened here because no document command is called that would open a group itself.
        auto group = document.MakeEventGroup();
        OVTimeline* timeline = document.GetTimeline();
        if (timeline == nullptr)
            return;
        const Guid entity(entityId);
        for (const Guid& id : ParseGuidList(ids, ","))
            timeline->RemoveRelationship(id, entity);
    }
    void AddEntity(const std::string& name, const std::string& entityTypeId, bool assignToSelection,
                   const std::string& roleId, const std::string& creationEventId, const std::string& offset,
                   bool offsetFromStart, const std::string& creationDate) override
    {
        document.AddEntity(name, entityTypeId, assignToSelection, roleId, creationEventId, offset, offsetFromStart,
                           creationDate);
    }
    std::string GetGroupByTypeGuid() override { return document.GetGroupByTypeGuid(); }
    void SetSyncBinderNeedsUpdate() override { document.SetSyncBinderNeedsUpdate(); }
    void SetSyncProjectUpdated() override { document.SetSyncProjectUpdated(); }
    void SetSyncItemToEdit(const std::string& itemId) override { document.SetSyncItemToEdit(itemId); }
    void NotifySyncDataChanged() override { document.NotifySyncDataChanged(); }
    void ShowSyncError(const std::string& message, bool flag) override { document.ShowSyncError(message, flag); }
    // These two give the sync manager an open group without a scope object, so nothing closes it
    // automatically: every begin needs its own end, also on early exits.
    void BeginEventGroup() override { document.BeginEventGroup(); }
    void EndEventGroup() override { document.EndEventGroup(); }
    UndoManager* GetUndoManager() const override { return document.GetUndoManager(); }

private:
    OVDocument& document;
};

// Writes the JSON, adds a line feed and encodes both together, so the line feed is part of what
// the reader decodes. An empty object becomes "{}" plus the line feed, which is "e30K" in standard
// Base64.
std::string CompactBase64(const Json::Value& value)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Base64Encode(Json::writeString(writer, value) + "\n");
}

}  // namespace

// The adapter is made on first use and the same one is returned from then on. The pointer stays
// the document's property; callers must not delete it.
OVSyncDocument* OVDocument::SyncDocument()
{
    if (!syncDocument)
        syncDocument = std::make_unique<DocumentForSync>(*this);
    return syncDocument.get();
}

// Reopens the project whose path the timeline keeps in its UI state. False has several meanings:
// no timeline, a project already open, no stored path, or a failed opening. The first two return
// before error is touched, so a caller cannot count on a message.
bool OVDocument::OpenLastSyncProject(OVDocumentError& error)
{
    auto group = MakeEventGroup();
    if (!timeline || IsSyncProjectOpen())
        return false;
    const FLLibrary::FLData last = timeline->GetUIStateValue("LastSyncProject");
    // From here SetSyncProject does the work and fills in error; its group nests inside this one.
    if (last.HasValue())
        return SetSyncProject(last.GetValue(), error);
    // Reached only when there is a timeline, no project is open and no path has been stored.
    error.code = 13;
    error.message = "There is no project currently selected";
    return false;
}

// Only one project can be open at a time: while one is, the call returns false and leaves both the
// project and error alone.
bool OVDocument::SetSyncProject(const std::string& path, OVDocumentError& error)
{
    auto group = MakeEventGroup();
    if (!syncManager || syncManager->IsProjectOpen())
        return false;
    // The result is held back so that the view model can be told to update first, which happens
    // after a failed opening as well as a successful one.
    const bool opened = syncManager->SetSyncProject(path, error);
    if (viewModel)
        viewModel->SetNeedsUpdate();
    return opened;
}

// Sync item ids are plain strings and are split as text; only event ids are parsed into Guids in
// these commands.
void OVDocument::KeepProjectValues(const std::string& itemIds)
{
    auto group = MakeEventGroup();
    if (syncManager)
        for (const std::string& id : SplitString(itemIds, ","))
            syncManager->KeepProjectValues(id);
}

void OVDocument::KeepTimelineValues(const std::string& itemIds)
{
    auto group = MakeEventGroup();
    if (syncManager)
        for (const std::string& id : SplitString(itemIds, ","))
            syncManager->KeepTimelineValues(id);
}

// Settles a single field of a single item, where KeepProjectValues and KeepTimelineValues take
// whole items.
void OVDocument::ChooseSyncItemResolution(const std::string& itemId, const std::string& fieldKey,
                                          const std::string& resolution)
{
    auto group = MakeEventGroup();
    if (syncManager)
        syncManager->ChooseResolution(itemId, fieldKey, resolution);
}

// Each item is handed over in a call of its own, in list order, and all of them get the same start
// and lane.
void OVDocument::CreateEventsFromSyncItems(const std::string& itemIds, const std::string& start,
                                           const std::string& laneId)
{
    auto group = MakeEventGroup();
    if (syncManager)
        for (const std::string& id : SplitString(itemIds, ","))
            syncManager->CreateEventsFromItems(id, start, laneId);
}

void OVDocument::CreateSyncFolder(const std::string& title, const std::string& parentId)
{
    auto group = MakeEventGroup();
    if (syncManager)
        syncManager->CreateFolder(title, parentId);
}

void OVDocument::CreateSyncDocument(const std::string& title, const std::string& parentId)
{
    auto group = MakeEventGroup();
    if (syncManager)
        syncManager->CreateDocument(title, parentId);
}

// Creates the items one after another under the parent, in the order of the event list, then asks
// for a view update.
void OVDocument::CreateSyncItemsFromEvents(const std::string& eventIds, const std::string& parentId, int32_t position)
{
    auto group = MakeEventGroup();
    if (!syncManager)
        return;
    // Counts up by one for each id, so the items land side by side in list order: position 4 with
    // three events asks for 4, 5 and 6. Passing the same position each time would not keep that
    // order by itself.
    int32_t offset = 0;
    for (const Guid& id : ParseGuidList(eventIds, ","))
        syncManager->CreateItemsFromEvents(id, parentId, position + offset++);
    if (viewModel)
        viewModel->SetNeedsUpdate();
}

// Takes neither parent nor position, since the manager's inbox call asks for none; otherwise it
// runs like CreateSyncItemsFromEvents.
void OVDocument::CreateSyncItemsInInbox(const std::string& eventIds)
{
    auto group = MakeEventGroup();
    if (!syncManager)
        return;
    for (const Guid& id : ParseGuidList(eventIds, ","))
        syncManager->CreateItemsInInbox(id);
    if (viewModel)
        viewModel->SetNeedsUpdate();
}

// Without a manager the result still has one entry per item, each a default Guid: three item ids
// give three of them. Callers may therefore match results to items by index.
std::vector<Guid> OVDocument::GetLinkedEventIds(const std::vector<std::string>& itemIds)
{
    return syncManager ? syncManager->GetLinkedEventIds(itemIds) : std::vector<Guid>(itemIds.size());
}

// The id list is passed on as one text together with the tab, not split into a call per item.
void OVDocument::ExpandedSyncItemsChanged(const std::string& ids, int32_t tab)
{
    auto group = MakeEventGroup();
    if (syncManager)
        syncManager->SetExpandedItems(ids, tab);
}

// Takes event ids, hence the Guid parsing; IgnoreSyncItems and IgnoreSyncItemSubtrees are the
// counterparts for sync items.
void OVDocument::IgnoreSyncEvents(const std::string& eventIds)
{
    auto group = MakeEventGroup();
    if (syncManager)
        for (const Guid& id : ParseGuidList(eventIds, ","))
            syncManager->IgnoreEvent(id);
}

// Each listed id is the root of a subtree, while IgnoreSyncItems passes on the listed items alone.
void OVDocument::IgnoreSyncItemSubtrees(const std::string& itemIds)
{
    auto group = MakeEventGroup();
    if (syncManager)
        for (const std::string& id : SplitString(itemIds, ","))
            syncManager->IgnoreItemSubtree(id);
}

void OVDocument::IgnoreSyncItems(const std::string& itemIds)
{
    auto group = MakeEventGroup();
    if (syncManager)
        for (const std::string& id : SplitString(itemIds, ","))
            syncManager->IgnoreItem(id);
}

// A plain question that changes nothing, so it opens no event group. Without a manager the answer
// is false.
bool OVDocument::SyncItemsIncludeProtected(const std::vector<std::string>& itemIds)
{
    return syncManager && syncManager->AnyItemProtected(itemIds);
}

// The two ids are of different kinds: the event's is parsed into a Guid, the item's stays text.
void OVDocument::LinkEventAndSyncItem(const std::string& eventId, const std::string& itemId)
{
    auto group = MakeEventGroup();
    if (!syncManager)
        return;
    syncManager->LinkItem(Guid(eventId), itemId, false, false);
    if (viewModel)
        viewModel->SetNeedsUpdate();
}

void OVDocument::MoveSyncItemsToParent(const std::string& itemIds, const std::string& parentId, int32_t position)
{
    auto group = MakeEventGroup();
    if (!syncManager)
        return;
    // Works as in CreateSyncItemsFromEvents: items a, b and c moved to position 2 ask for 2, 3 and
    // 4. The moves run one by one, so each later request meets a tree the earlier ones have
    // already changed.
    int32_t offset = 0;
    for (const std::string& id : SplitString(itemIds, ","))
        syncManager->MoveItem(id, parentId, position + offset++);
}

void OVDocument::TrashSyncItems(const std::string& itemIds)
{
    auto group = MakeEventGroup();
    if (syncManager)
        for (const std::string& id : SplitString(itemIds, ","))
            syncManager->TrashItem(id);
}

// The view model is told to update only after the manager has been given the new title.
void OVDocument::RenameSyncItem(const std::string& itemId, const std::string& title)
{
    auto group = MakeEventGroup();
    if (!syncManager)
        return;
    syncManager->RenameItem(itemId, title);
    if (viewModel)
        viewModel->SetNeedsUpdate();
}

void OVDocument::UnignoreSyncItemSubtrees(const std::string& itemIds)
{
    auto group = MakeEventGroup();
    if (syncManager)
        for (const std::string& id : SplitString(itemIds, ","))
            syncManager->UnignoreItemSubtree(id);
}

// Breaks links from the event side; UnlinkSyncItems does so from the item side. Both ask for one
// view update after the whole list rather than one per id.
void OVDocument::UnlinkSyncEvents(const std::string& eventIds)
{
    auto group = MakeEventGroup();
    if (!syncManager)
        return;
    for (const Guid& id : ParseGuidList(eventIds, ","))
        syncManager->UnlinkEvent(id);
    if (viewModel)
        viewModel->SetNeedsUpdate();
}

void OVDocument::UnlinkSyncItems(const std::string& itemIds)
{
    auto group = MakeEventGroup();
    if (!syncManager)
        return;
    for (const std::string& id : SplitString(itemIds, ","))
        syncManager->UnlinkItem(id);
    if (viewModel)
        viewModel->SetNeedsUpdate();
}

void OVDocument::SyncUpdateAll()
{
    auto group = MakeEventGroup();
    if (syncManager)
        syncManager->UpdateAll();
}

void OVDocument::UpdateSyncItems(const std::vector<std::string>& itemIds)
{
    auto group = MakeEventGroup();
    if (syncManager)
        syncManager->UpdateItems(itemIds);
}

// A text that does not parse as JSON leaves the settings as they were. The manager is tested
// first, so nothing is parsed when there is none to receive the result.
void OVDocument::UpdateSyncSettings(const std::string& settings)
{
    auto group = MakeEventGroup();
    Json::Value parsed;
    if (syncManager && ParseJsonText(settings, parsed))
        syncManager->UpdateSettings(parsed);
}

// Without a manager the page gets an empty string, not an encoded empty object, so a reader has to
// test for that before decoding.
std::string OVDocument::GetSyncBinderData()
{
    return syncManager ? CompactBase64(syncManager->GetBinderJson()) : std::string();
}

std::string OVDocument::GetSyncSettingsData()
{
    // Settings are handed out only while a project is open and the manager reports none without
    // sync data; in the other cases the result is an empty string. The null test must stay first,
    // as the other two call the manager.
    if (!syncManager || !syncManager->IsProjectOpen() || syncManager->HasProjectWithoutSyncData())
        return std::string();
    return CompactBase64(syncManager->GetSettingsJson());
}

// Unlike the two getters above, this one returns an encoded object even without a manager: the
// empty one, "e30K".
std::string OVDocument::GetSyncItemStatusData(const std::string& itemId)
{
    return CompactBase64(syncManager ? syncManager->GetItemStatusJson(itemId) : Json::Value(Json::objectValue));
}

// Lists the projects recorded in the timeline, so it needs neither a sync manager nor an open
// project. Without a timeline the result is an encoded empty array, "W10K" in standard Base64, and
// not an empty string.
std::string OVDocument::GetSyncProjectsData()
{
    Json::Value projects(Json::arrayValue);
    if (timeline) {
        for (const auto& [key, data] : timeline->GetSyncDataByProject()) {
            // An entry without data or without a last path is left out, since name and path are
            // both taken from that path.
            if (data == nullptr || data->GetLastProjectPath().empty())
                continue;
            Json::Value entry(Json::objectValue);
            entry["id"] = key;
            // The name shown is derived from the path: "/work/Novel.abc" gives "Novel". Two
            // projects in different folders can share a name, so id and fullPath are what tell
            // them apart.
            entry["name"] = GetFileStem(data->GetLastProjectPath());
            entry["fullPath"] = data->GetLastProjectPath();
            projects.append(entry);
        }
    }
    return CompactBase64(projects);
}
