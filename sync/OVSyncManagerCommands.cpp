// The sync manager's item and event commands and the binder data.

#include <algorithm>
#include <utility>

#include <json/writer.h>

#include "foundation/TextUtils.h"
#include "model/OVEvent.h"
#include "sync/OVSyncDocument.h"
#include "sync/OVSyncManager.h"
#include "sync/OVSyncProject.h"
#include "template/OVEntityType.h"
#include "template/OVProperty.h"
#include "template/OVRangeProperty.h"
#include "template/OVRole.h"
#include "template/OVTemplate.h"
#include "timeline/OVSyncData.h"
#include "timeline/OVSyncLink.h"
#include "timeline/OVSyncSettings.h"
#include "timeline/OVTimeline.h"

namespace {

// What a link held besides its two ids, so that undoing an unlink gives back the link as it was.
struct LinkRecord {
    // These are the values agreed at the last synchronisation, by outside field id. Without them a
    // restored link could not tell which side had changed since then.
    std::map<std::string, std::string> syncValues;
    std::string lastItemName;
    std::string lastItemFullPath;
    std::string lastItemQuicklookPath;
    std::string lastItemOpenPath;
};

// The map's values must be raw pointers and none may be null, because the comparator dereferences
// each one. The sort is stable, so entries with equal sort order keep the map's own iteration
// order and the rows do not swap places between calls.
template <class Map>
std::vector<typename Map::mapped_type> BySortOrder(const Map& items)
{
    std::vector<typename Map::mapped_type> sorted;
    for (const auto& entry : items) {
        sorted.push_back(entry.second);
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto* a, const auto* b) { return a->GetSortOrder() < b->GetSortOrder(); });
    return sorted;
}

// Builds a heading node with the same keys as an item or event node, so one consumer can read all
// three. The name serves as both id and type, and the item id stays empty because a heading stands
// for no project item.
Json::Value GroupNode(const std::string& name, const std::string& label, Json::Value children)
{
    Json::Value node(Json::objectValue);
    node["id"] = name;
    node["itemId"] = "";
    node["li_attr"]["class"] = "warning";
    node["li_attr"]["title"] = "";
    node["data"]["status"] = "warning";
    node["text"] = label;
    node["type"] = name;
    node["children"] = std::move(children);
    return node;
}

}  // namespace

// ---- Creation ----

void OVSyncManager::CreateEventsFromItems(const std::string& itemId, const std::string& startText,
                                          const std::string& laneId)
{
    // Turns an item into a new event and links the two. Nothing is changed until the item has been
    // found, so an unknown id leaves both the links and the timeline as they were.
    if (!project || !syncData || !document) {
        return;
    }
    const std::string id = project->ResolveItemId(itemId);
    OVSyncItem* item = project->FindItem(id);
    if (!item) {
        return;
    }
    // The item gives up its present link before the event is made, since it can belong to one
    // event only. Unlink records its own undo action, which can bring the old pairing back.
    if (OVSyncLink* link = syncData->FindLinkByItemId(id)) {
        Unlink(link);
    }
    Json::Value relationships(Json::objectValue);
    const Guid lane(laneId);
    // The relationships form an object from type id to a list of entity ids, for example
    // {"T":["L"]} for type T and lane L. A lane id that gives a null Guid leaves the object empty,
    // so the event is added without a lane.
    if (!lane.IsNull()) {
        relationships[document->GetGroupByTypeGuid()].append(lane.ToString());
    }
    Json::StreamWriterBuilder writer;
    // An empty indentation makes the writer put the whole object on one line.
    writer["indentation"] = "";
    const std::string title = item->GetTitle();
    OVEvent* event = document->AddEvent(title, "Red", std::string(), false, startText, "0",
                                        Json::writeString(writer, relationships));
    if (event) {
        // The first true asks for values to be transferred and the second prefers the item,
        // because the item is the source here and the new event holds little more than its title.
        LinkItem(event->GetId(), id, true, true);
        MarkBinderChanged();
    }
}

void OVSyncManager::CreateDocumentForEvent(const Guid& eventId, const std::string& parentId, int32_t index)
{
    // The callers have checked the project and the sync data, and this method uses the project
    // without checking it again. The event is looked up before anything changes, so an unknown id
    // does not cost an existing link or create a stray document.
    OVEvent* event = timeline ? timeline->GetEvent(eventId) : nullptr;
    if (!event) {
        return;
    }
    UnlinkEvent(eventId);
    // The rest of the work needs the new item's id, which is known only inside the callback. The
    // callback keeps the event's id instead of its pointer and lets LinkItem find the event again.
    project->CreateDocumentAt(
        {{"Title", event->GetTitle()}}, parentId, index, [this, eventId](const std::string& newId) {
            // Recorded ahead of LinkItem, so the creation comes before the link among the undo
            // actions. A step that deletes the document is therefore older than the one that
            // unlinks it.
            RecordUndo("Create Sync Item", [newId](OVSyncManager& manager) { manager.DeleteItem(newId); });
            // The event is the source in this direction, so the item is not preferred when the
            // first status is set. CreateEventsFromItems passes the opposite.
            LinkItem(eventId, newId, true, false);
            UpdateLinkStatus(FindLinkForItem(newId));
            MarkBinderChanged();
            if (document) {
                document->NotifySyncDataChanged();
            }
        });
}

void OVSyncManager::CreateItemsFromEvents(const Guid& eventId, const std::string& parentId, int32_t index)
{
    if (!project || !syncData) {
        return;
    }
    CreateDocumentForEvent(eventId, parentId, index);
}

void OVSyncManager::CreateItemsInInbox(const Guid& eventId)
{
    if (!project || !syncData) {
        return;
    }
    OVSyncItem* inbox = project->GetInboxItem();
    if (!inbox) {
        return;
    }
    // The id is copied before the creation changes the tree. The index is the present number of
    // children, so with three children the new document is placed at index 3, behind the existing
    // ones.
    const std::string inboxId = inbox->GetId();
    CreateDocumentForEvent(eventId, inboxId, static_cast<int32_t>(inbox->GetChildren().size()));
    // The ignore mark goes on the inbox folder itself, not on the new document. IgnoreItem also
    // drops any link the folder had and records an undo action of its own.
    IgnoreItem(inboxId);
}

void OVSyncManager::CreateFolder(const std::string& title, const std::string& parentId)
{
    if (!project) {
        return;
    }
    // The title is the only property given at creation. The callback looks the item up by its new
    // id and sets its status before the binder is marked as changed, so a rebuilt binder node does
    // not show an unset status.
    project->CreateFolder({{"Title", title}}, parentId, [this](const std::string& newId) {
        if (OVSyncItem* item = project ? project->FindItem(newId) : nullptr) {
            UpdateUnlinkedItemStatus(item);
        }
        RecordUndo("Create Sync Item", [newId](OVSyncManager& manager) { manager.DeleteItem(newId); });
        MarkBinderChanged();
        // Naming the new item to the document comes last, when its status and undo action are in
        // place.
        if (document) {
            document->SetSyncItemToEdit(newId);
        }
    });
}

void OVSyncManager::CreateDocument(const std::string& title, const std::string& parentId)
{
    if (!project) {
        return;
    }
    // Follows the same steps as CreateFolder: status first, then the undo action, then the binder
    // mark and the item to edit. The new document is not linked to any event.
    project->CreateDocument({{"Title", title}}, parentId, [this](const std::string& newId) {
        if (OVSyncItem* item = project ? project->FindItem(newId) : nullptr) {
            UpdateUnlinkedItemStatus(item);
        }
        RecordUndo("Create Sync Item", [newId](OVSyncManager& manager) { manager.DeleteItem(newId); });
        MarkBinderChanged();
        if (document) {
            document->SetSyncItemToEdit(newId);
        }
    });
}

void OVSyncManager::DeleteItem(const std::string& itemId)
{
    if (!project) {
        return;
    }
    const std::string id = project->ResolveItemId(itemId);
    std::string parentId;
    int32_t index = -1;
    // One lookup gives the item together with its parent and its index among its siblings. Both
    // are needed to put it back in the same place, and neither can be read once it is gone.
    OVSyncItem* item = project->FindItemLocation(id, parentId, index);
    if (!item) {
        return;
    }
    const int32_t numericId = item->GetNumericId();
    const std::string title = item->GetTitle();
    const std::string type = item->GetType();
    const std::map<std::string, std::string> properties = item->GetProperties();
    // The step captures copies of everything it needs, because the item pointer must not be used
    // after the deletion below. It is recorded while those values can still be read.
    RecordUndo("Delete Sync Item", [=](OVSyncManager& manager) {
        manager.RecreateDeletedItem(id, numericId, parentId, index, title, type, properties);
    });
    project->DeleteItem(id);
    MarkBinderChanged();
}

void OVSyncManager::RecreateDeletedItem(const std::string& id, int32_t numericId, const std::string& parentId,
                                        int32_t index, const std::string& title, const std::string& type,
                                        const std::map<std::string, std::string>& properties)
{
    if (!project) {
        return;
    }
    // Deleting and recreating each record the other as their undo step, so undo and redo can
    // alternate without end. The id is resolved when the step runs, not when it is recorded, and
    // is used as it stands if no project is open by then.
    RecordUndo("Create Sync Item", [id](OVSyncManager& manager) {
        manager.DeleteItem(manager.project ? manager.project->ResolveItemId(id) : id);
    });
    project->RecreateItem(id, numericId, parentId, index, title, type, properties);
    // The status is not among the saved values, so it has to be worked out again for the recreated
    // item. The lookup also covers a recreation that left no item under this id.
    if (OVSyncItem* item = project->FindItem(id)) {
        RefreshItemStatus(item);
    }
    MarkBinderChanged();
}

// ---- Item commands ----

void OVSyncManager::MoveItem(const std::string& itemId, const std::string& parentId, int32_t index)
{
    if (!project) {
        return;
    }
    const std::string id = project->ResolveItemId(itemId);
    std::string oldParent;
    int32_t oldIndex = -1;
    // The old parent and index are read before the move, since they are the whole content of the
    // undo step. That step calls MoveItem again, which in turn records the way back.
    OVSyncItem* item = project->FindItemLocation(id, oldParent, oldIndex);
    if (!item) {
        return;
    }
    // A folder moved into itself or below itself would hang its subtree off its own branch: the
    // tree would become a cycle cut off from the roots.
    int depth = 0;
    // The walk starts at the new parent and climbs to the root. Moving A into C, where C lies in B
    // and B in A, visits C, B and then A, and is refused before an undo action is recorded. An
    // empty parent id skips the walk, as the top level cannot lie below the item. The depth limit
    // ends the climb on an overlong chain and refuses that move too.
    for (OVSyncItem* at = parentId.empty() ? nullptr : project->FindItem(parentId); at; at = at->GetParent()) {
        if (at == item || ++depth > OVSyncItem::kMaxDepth) {
            return;
        }
    }
    RecordUndo("Move Sync Item",
               [id, oldParent, oldIndex](OVSyncManager& manager) { manager.MoveItem(id, oldParent, oldIndex); });
    project->MoveItem(id, parentId, index);
    MarkBinderChanged();
}

void OVSyncManager::TrashItem(const std::string& itemId)
{
    if (!project) {
        return;
    }
    const std::string id = project->ResolveItemId(itemId);
    std::string oldParent;
    int32_t oldIndex = -1;
    OVSyncItem* item = project->FindItemLocation(id, oldParent, oldIndex);
    if (!item) {
        return;
    }
    // The status is copied before the calls below, because unlinking and ignoring both recompute
    // it.
    const OVSyncStatus status = item->GetState().status;
    // A link whose event is gone has no further use, so it is removed and the item is ignored. An
    // item that is new or of unknown status is only ignored. With other statuses, such as a
    // conflict, this method leaves the link alone and just moves the item.
    if (status == OVSyncStatusEventDeleted) {
        UnlinkItem(id);
        IgnoreItem(id);
    } else if (status == OVSyncStatusNewItem || status == OVSyncStatusUnknown) {
        IgnoreItem(id);
    }
    // This step covers only the item's place in the tree. The link and the ignore mark changed
    // above have their own undo actions.
    RecordUndo("Trash Sync Item", [id, oldParent, oldIndex](OVSyncManager& manager) {
        manager.RestoreTrashedItem(id, oldParent, oldIndex);
    });
    project->TrashItem(id);
    MarkBinderChanged();
}

void OVSyncManager::RestoreTrashedItem(const std::string& itemId, const std::string& parentId, int32_t index)
{
    if (!project) {
        return;
    }
    const std::string id = project->ResolveItemId(itemId);
    // The counterpart of TrashItem, recorded so that a restore can be turned back into a trashing.
    // It does not touch links or ignore marks itself.
    RecordUndo("Trash Sync Item", [id](OVSyncManager& manager) {
        manager.TrashItem(manager.project ? manager.project->ResolveItemId(id) : id);
    });
    project->RestoreItem(id, parentId, index);
    MarkBinderChanged();
}

void OVSyncManager::RenameItem(const std::string& itemId, const std::string& title)
{
    if (!project) {
        return;
    }
    const std::string id = project->ResolveItemId(itemId);
    OVSyncItem* item = project->FindItem(id);
    if (!item) {
        return;
    }
    // The old title must be copied before it is overwritten. The undo step renames again with it,
    // and that call records the newer title for redo.
    const std::string oldTitle = item->GetTitle();
    RecordUndo("Sync Item Title", [id, oldTitle](OVSyncManager& manager) { manager.RenameItem(id, oldTitle); });
    project->SetItemTitle(item, title);
    project->ItemChanged(item);
    // The title may be one of the compared fields, so a linked pair is compared again. This runs
    // after the new title is set, or the status would reflect the old one.
    if (OVSyncLink* link = FindLinkForItem(id)) {
        UpdateLinkStatus(link);
    }
    MarkBinderChanged();
}

// ---- Links ----

void OVSyncManager::LinkItem(const Guid& eventId, const std::string& itemId, bool transfer, bool preferItem)
{
    if (!project || !syncData) {
        return;
    }
    // Both the resolved id and the item's existence are checked before any old link is removed, so
    // a failed call leaves the present links in place.
    const std::string id = project->ResolveItemId(itemId);
    if (!project->FindItem(id)) {
        return;
    }
    RecordUndo("Link Sync Item", [id](OVSyncManager& manager) { manager.UnlinkItem(id); });
    // Clearing both sides keeps each item to one event and each event to one item. If A is linked
    // to 1 and B to 2, linking A to 2 removes both links first and leaves B and 1 unlinked.
    UnlinkItem(id);
    UnlinkEvent(eventId);
    syncData->CreateLink(id, eventId);
    OVSyncLink* link = syncData->FindLinkByItemId(id);
    OVEvent* event = timeline ? timeline->GetEvent(eventId) : nullptr;
    if (link && event) {
        // The first status has to come before the transfer, because this call is the only place
        // where the preferred side has an effect.
        InitialLinkStatus(link, preferItem);
        if (transfer) {
            TransferValues(event, project->FindItem(id), link);
            // The status is computed again now that the values may have changed. The link is found
            // by id once more instead of relying on the earlier pointer.
            UpdateLinkStatus(syncData->FindLinkByItemId(id));
        }
    }
    MarkBinderChanged();
    if (document) {
        document->NotifySyncDataChanged();
    }
}

void OVSyncManager::Unlink(OVSyncLink* link)
{
    if (!link || !project || !syncData) {
        return;
    }
    // Everything needed later is copied out of the link first, since the pointer must not be used
    // after RemoveLink.
    const std::string itemId = link->GetItemId();
    const Guid eventId = link->GetEventId();
    LinkRecord kept{link->GetSyncValues(), link->GetLastItemName(), link->GetLastItemFullPath(),
                    link->GetLastItemQuicklookPath(), link->GetLastItemOpenPath()};
    RecordUndo("Unlink Sync Item", [itemId, eventId, kept](OVSyncManager& manager) {
        // The pair is linked again without a transfer, so undoing an unlink writes no values into
        // the event or the item. The link may still be missing afterwards, for example when the
        // item no longer exists, hence the check that follows.
        manager.LinkItem(eventId, itemId, false, true);
        // The link comes back with the values it had synced, so its history is not lost.
        if (OVSyncLink* restored = manager.FindLinkForItem(itemId)) {
            // These values replace the starting point that the new link was given. If both sides
            // last agreed on "Draft" and the event now says "Final", the restored "Draft" shows
            // that the event is the side that changed.
            for (const auto& [fieldId, value] : kept.syncValues) {
                restored->SetSyncValue(fieldId, value);
            }
            restored->SetLastItemName(kept.lastItemName);
            restored->SetLastItemFullPath(kept.lastItemFullPath);
            restored->SetLastItemQuicklookPath(kept.lastItemQuicklookPath);
            restored->SetLastItemOpenPath(kept.lastItemOpenPath);
            // The comparison must wait until the old values are back, or it would judge the pair
            // by the new link's values.
            manager.UpdateLinkStatus(restored);
        }
    });
    syncData->RemoveLink(itemId);
    // The item falls back to a status without a link. It may be absent, as a link can outlast its
    // item, and then only the link is removed.
    if (OVSyncItem* item = project->FindItem(itemId)) {
        UpdateUnlinkedItemStatus(item);
    }
    MarkBinderChanged();
    if (document) {
        document->NotifySyncDataChanged();
    }
}

void OVSyncManager::UnlinkItem(const std::string& itemId)
{
    if (OVSyncLink* link = FindLinkForItem(itemId)) {
        Unlink(link);
    }
}

void OVSyncManager::UnlinkEvent(const Guid& eventId)
{
    if (!project || !syncData) {
        return;
    }
    if (OVSyncLink* link = syncData->FindLinkByEventId(eventId)) {
        Unlink(link);
    }
}

// ---- Ignore marks ----

void OVSyncManager::IgnoreEvent(const Guid& eventId)
{
    if (!project || !syncData) {
        return;
    }
    RecordUndo("Ignore Event", [eventId](OVSyncManager& manager) { manager.UnignoreEvent(eventId); });
    // The link must go before the mark is set. GetEventsTreeJson looks for a link first, so an
    // event with both would not be listed as ignored.
    UnlinkEvent(eventId);
    syncData->SetEventIgnored(eventId, true);
    MarkBinderChanged();
}

void OVSyncManager::UnignoreEvent(const Guid& eventId)
{
    if (!project || !syncData) {
        return;
    }
    // Only the mark is cleared here. A link that IgnoreEvent removed comes back through the undo
    // action of Unlink.
    RecordUndo("Ignore Event", [eventId](OVSyncManager& manager) { manager.IgnoreEvent(eventId); });
    syncData->SetEventIgnored(eventId, false);
    MarkBinderChanged();
}

void OVSyncManager::IgnoreItem(const std::string& itemId)
{
    if (!project || !syncData) {
        return;
    }
    const std::string id = project->ResolveItemId(itemId);
    RecordUndo("Ignore Sync Item", [id](OVSyncManager& manager) { manager.UnignoreItem(id); });
    if (OVSyncLink* link = syncData->FindLinkByItemId(id)) {
        Unlink(link);
    }
    // The mark is set after the unlinking, which has already computed a status without it. The
    // status is therefore updated a second time below.
    syncData->SetItemIgnored(id, true);
    if (OVSyncItem* item = project->FindItem(id)) {
        UpdateUnlinkedItemStatus(item);
    }
    MarkBinderChanged();
}

void OVSyncManager::UnignoreItem(const std::string& itemId)
{
    if (!project || !syncData) {
        return;
    }
    const std::string id = project->ResolveItemId(itemId);
    RecordUndo("Ignore Sync Item", [id](OVSyncManager& manager) { manager.IgnoreItem(id); });
    // The mark has to be cleared before the status is recomputed, or the item would be judged by
    // the old mark. No link is restored here.
    syncData->SetItemIgnored(id, false);
    if (OVSyncItem* item = project->FindItem(id)) {
        UpdateUnlinkedItemStatus(item);
    }
    MarkBinderChanged();
}

void OVSyncManager::IgnoreItemSubtree(const std::string& itemId)
{
    if (!project || !syncData) {
        return;
    }
    const std::string id = project->ResolveItemId(itemId);
    // A subtree that already has the mark returns early, so a repeated call adds no undo action
    // that would change nothing.
    if (syncData->IsSubtreeIgnored(id)) {
        return;
    }
    RecordUndo("Ignore Sync Item Subtree", [id](OVSyncManager& manager) { manager.UnignoreItemSubtree(id); });
    syncData->SetSubtreeIgnored(id, true);
    if (OVSyncItem* item = project->FindItem(id)) {
        // The mark bears on the items below as well, so the whole branch is refreshed and not just
        // its top. Unlike IgnoreItem, this method removes no links.
        RefreshItemSubtree(item);
    }
    if (document) {
        document->NotifySyncDataChanged();
    }
    MarkBinderChanged();
}

void OVSyncManager::UnignoreItemSubtree(const std::string& itemId)
{
    if (!project || !syncData) {
        return;
    }
    const std::string id = project->ResolveItemId(itemId);
    // The mirror of the check in IgnoreItemSubtree: without a mark there is nothing to clear and
    // nothing to undo.
    if (!syncData->IsSubtreeIgnored(id)) {
        return;
    }
    RecordUndo("Unignore Sync Item Subtree", [id](OVSyncManager& manager) { manager.IgnoreItemSubtree(id); });
    syncData->SetSubtreeIgnored(id, false);
    if (OVSyncItem* item = project->FindItem(id)) {
        RefreshItemSubtree(item);
    }
    if (document) {
        document->NotifySyncDataChanged();
    }
    MarkBinderChanged();
}

// ---- Queries and small services ----

std::vector<Guid> OVSyncManager::GetLinkedEventIds(const std::vector<std::string>& itemIds) const
{
    std::vector<Guid> ids;
    for (const std::string& itemId : itemIds) {
        OVSyncLink* link = FindLinkForItem(itemId);
        // An unlinked item still adds a default Guid, so the result has the same length and order
        // as the input. With the second of three items unlinked, the second entry is that default
        // Guid.
        ids.push_back(link ? link->GetEventId() : Guid());
    }
    return ids;
}

void OVSyncManager::SetExpandedItems(const std::string& ids, int32_t tab)
{
    if (syncData) {
        // The ids arrive as one text separated by commas, so "a,b" gives two ids, and an id must
        // not contain a comma itself. This is view state: no undo action is recorded.
        syncData->SetExpandedItems(SplitString(ids, ","), tab);
    }
}

bool OVSyncManager::IsItemLinked(const std::string& itemId) const
{
    return FindLinkForItem(itemId) != nullptr;
}

bool OVSyncManager::IsItemExcluded(const std::string& itemId) const
{
    if (!project) {
        return false;
    }
    // Protection comes from the project alone and counts even without sync data. The ignore marks
    // are asked only after that and need both the sync data and an existing item.
    if (project->IsProtectedItem(itemId)) {
        return true;
    }
    OVSyncItem* item = project->FindItem(itemId);
    return syncData && item && syncData->IsItemIgnored(*item);
}

bool OVSyncManager::AnyItemProtected(const std::vector<std::string>& itemIds) const
{
    if (!project) {
        return false;
    }
    return std::any_of(itemIds.begin(), itemIds.end(),
                       [this](const std::string& id) { return project->IsProtectedItem(id); });
}

void OVSyncManager::MarkBinderChanged()
{
    // Commands call this after they have changed the project or the sync data. It only marks the
    // binder on the document and rebuilds no tree itself.
    if (document) {
        document->SetSyncBinderNeedsUpdate();
    }
}

void OVSyncManager::MarkProjectDataChanged()
{
    if (document) {
        document->SetSyncProjectUpdated();
    }
}

void OVSyncManager::ShowErrorMessage(const std::string& text, bool flag)
{
    if (document) {
        document->ShowSyncError(text, flag);
    }
}

void OVSyncManager::BeginEventGroup()
{
    if (document) {
        document->BeginEventGroup();
    }
}

void OVSyncManager::EndEventGroup()
{
    if (document) {
        document->EndEventGroup();
    }
}

// ---- Binder data ----

Json::Value OVSyncManager::GetItemNodeJson(OVSyncItem* item, bool recursive) const
{
    Json::Value node(Json::objectValue);
    if (!item) {
        return node;
    }
    const std::string status = StatusCssClass(item->GetState().status);
    node["id"] = item->GetId();
    node["itemId"] = item->GetId();
    node["li_attr"]["class"] = status;
    node["li_attr"]["title"] = "";
    node["data"]["status"] = status;
    node["text"] = item->GetTitle();
    node["type"] = item->GetType();
    // The children are always present as an array, even for a leaf or a node that is not expanded,
    // so readers need no check and the loop below can append directly.
    node["children"] = Json::Value(Json::arrayValue);
    if (!recursive) {
        return node;
    }
    // Children are written without recursion: a project file may nest deeply.
    struct Pending {
        OVSyncItem* item;
        Json::Value* node;
        int depth;
    };
    // A stack of items paired with their already placed nodes replaces recursion. The starting
    // item has depth 0 and its children depth 1.
    std::vector<Pending> pending{{item, &node, 0}};
    while (!pending.empty()) {
        Pending at = pending.back();
        pending.pop_back();
        // Items at the depth limit are still written, but their children array stays empty. This
        // bounds the work on a malformed tree.
        if (at.depth >= OVSyncItem::kMaxDepth) {
            continue;
        }
        Json::Value& children = (*at.node)["children"];
        for (OVSyncItem* child : at.item->GetChildren()) {
            children.append(GetItemNodeJson(child, false));
        }
        // Pointers to the child nodes are taken only once all the siblings have been appended, and
        // this array does not grow again. Node i belongs to child i because both loops follow the
        // same order.
        for (Json::ArrayIndex i = 0; i < children.size(); ++i) {
            pending.push_back({at.item->GetChildren()[i], &children[i], at.depth + 1});
        }
    }
    return node;
}

Json::Value OVSyncManager::GetEventNodeJson(const OVEvent* event, int32_t status) const
{
    Json::Value node(Json::objectValue);
    const std::string statusClass = StatusCssClass(status);
    // A missing event gives a node with an empty id and text but the same shape. The status comes
    // from the caller, as events, unlike items, carry no stored state here.
    node["id"] = event ? event->GetId().ToString() : std::string();
    node["itemId"] = "";
    node["li_attr"]["class"] = statusClass;
    node["li_attr"]["title"] = "";
    node["data"]["status"] = statusClass;
    node["text"] = event ? event->GetTitle() : std::string();
    node["type"] = "event";
    node["children"] = Json::Value(Json::arrayValue);
    return node;
}

Json::Value OVSyncManager::GetWarningsTreeJson()
{
    Json::Value conflicts(Json::arrayValue);
    Json::Value deletedEvents(Json::arrayValue);
    Json::Value newItems(Json::arrayValue);
    int newCount = 0;
    if (project) {
        // Each item lands in one group at most, chosen by its stored status. Statuses are not
        // recomputed, so they must be up to date before this is called. Items in other states are
        // left out.
        for (const auto& [id, item] : project->GetItemsById()) {
            const OVSyncStatus status = item->GetState().status;
            if (status == OVSyncStatusConflict) {
                conflicts.append(GetItemNodeJson(item, false));
            } else if (status == OVSyncStatusEventDeleted) {
                // Whether an item can be linked is asked only for this last group. Conflicts and
                // links to deleted events are listed regardless.
                deletedEvents.append(GetItemNodeJson(item, false));
            } else if ((status == OVSyncStatusNewItem || status == OVSyncStatusIgnored) && project->CanLinkItem(id)) {
                newItems.append(GetItemNodeJson(item, false));
                // Ignored items are listed but not counted. Three new and two ignored items give
                // five rows under a label that ends in "(3)".
                newCount += status == OVSyncStatusNewItem ? 1 : 0;
            }
        }
    }
    Json::Value groups(Json::arrayValue);
    const std::string conflictsLabel = "Conflicts (" + std::to_string(conflicts.size()) + ")";
    const std::string deletedLabel = "Linked to deleted events (" + std::to_string(deletedEvents.size()) + ")";
    groups.append(GroupNode("conflicts", conflictsLabel, conflicts));
    groups.append(GroupNode("deletedEvents", deletedLabel, deletedEvents));
    groups.append(GroupNode("newItems", "Unlinked documents (" + std::to_string(newCount) + ")", newItems));
    return groups;
}

Json::Value OVSyncManager::GetEventsTreeJson()
{
    Json::Value deletedItems(Json::arrayValue);
    Json::Value newEvents(Json::arrayValue);
    int newCount = 0;
    if (timeline && syncData && project) {
        for (const auto& [id, event] : timeline->GetEvents()) {
            // A link takes precedence over an ignore mark. A linked event is listed only when its
            // item can no longer be found, so a healthy pair appears in neither group.
            if (OVSyncLink* link = syncData->FindLinkByEventId(id)) {
                if (!project->FindItem(link->GetItemId())) {
                    deletedItems.append(GetEventNodeJson(event, OVSyncStatusItemDeleted));
                }
            } else if (syncData->IsEventIgnored(id)) {
                newEvents.append(GetEventNodeJson(event, OVSyncStatusIgnored));
            } else {
                newEvents.append(GetEventNodeJson(event, OVSyncStatusNewEvent));
                // As with the items, ignored events are shown without being counted: four new
                // events and one ignored give five rows and the count 4.
                ++newCount;
            }
        }
    }
    Json::Value groups(Json::arrayValue);
    const std::string deletedLabel = "Events linked to deleted items (" + std::to_string(deletedItems.size()) + ")";
    groups.append(GroupNode("deletedItems", deletedLabel, deletedItems));
    groups.append(GroupNode("newEvents", "Unlinked events (" + std::to_string(newCount) + ")", newEvents));
    return groups;
}

Json::Value OVSyncManager::GetBinderJson()
{
    Json::Value binder(Json::objectValue);
    // Without an open project or sync data the result still names the remembered path, so the
    // project can be shown although its tree is empty. The warnings and events trees are left out
    // altogether.
    if (!IsProjectOpen() || !syncData) {
        binder["binderTree"] = Json::Value(Json::arrayValue);
        binder["linkedEvents"] = Json::Value(Json::arrayValue);
        binder["projectName"] = GetFileName(projectPath);
        binder["projectType"] = "";
        binder["projectPath"] = projectPath;
        binder["expandedItems"] = Json::Value(Json::arrayValue);
        return binder;
    }
    Json::Value tree(Json::arrayValue);
    for (OVSyncItem* root : project->GetRootItems()) {
        tree.append(GetItemNodeJson(root, true));
    }
    binder["binderTree"] = std::move(tree);
    binder["warningsTree"] = GetWarningsTreeJson();
    binder["eventsTree"] = GetEventsTreeJson();
    Json::Value linked(Json::arrayValue);
    for (OVSyncLink* link : syncData->GetLinks()) {
        // Links whose event has been deleted are skipped, so the list holds only ids that can be
        // found on the timeline.
        if (timeline && timeline->GetEvent(link->GetEventId())) {
            linked.append(link->GetEventId().ToString());
        }
    }
    binder["linkedEvents"] = std::move(linked);
    binder["projectName"] = project->GetName();
    binder["projectType"] = project->GetKindName();
    binder["projectPath"] = project->GetPath();
    Json::Value expanded(Json::objectValue);
    for (const auto& [tab, ids] : syncData->GetExpandedItemsPerTab()) {
        Json::Value list(Json::arrayValue);
        for (const std::string& id : ids) {
            list.append(id);
        }
        // JSON object keys are text, so tab 2 is stored under "2".
        expanded[std::to_string(tab)] = std::move(list);
    }
    binder["expandedItems"] = std::move(expanded);
    return binder;
}

Json::Value OVSyncManager::GetSettingsJson()
{
    Json::Value settingsJson(Json::objectValue);
    if (!syncData) {
        return settingsJson;
    }
    // The settings may be null. The rows are then still built, but no field is preselected and the
    // automatic ignore option reads false.
    const OVSyncSettings* settings = syncData->GetSettings();
    OVTemplate* metaTemplate = timeline ? timeline->GetMetaTemplate() : nullptr;
    Json::Value fields(Json::arrayValue);
    // The name is the timeline key under which the chosen outside field is looked up, while the
    // display name is only what is shown.
    auto addRow = [&](const std::string& displayName, const std::string& name, int32_t type) {
        Json::Value row(Json::objectValue);
        row["displayName"] = displayName;
        row["name"] = name;
        row["type"] = type;
        const std::string fieldId = settings ? settings->FindSyncName(name) : std::string();
        // The stored choice is given only while the open project still has that field. Otherwise
        // the row carries no value at all, so a mapping to a vanished field is not shown as
        // chosen.
        if (!fieldId.empty() && project && project->HasFieldTitle(fieldId)) {
            row["value"] = fieldId;
        }
        // The choice lists follow the settings dialog's table of kinds.
        OVSyncProject::FieldChoices choices;
        // Without a project the choices stay empty, and the row gets an empty options array.
        if (project) {
            switch (type) {
                case OVSyncFieldKindTitle:
                    choices = project->GetTitleFieldChoices(name, displayName);
                    break;
                case OVSyncFieldKindColor:
                    choices = project->GetColorFieldChoices(name, displayName);
                    break;
                case OVSyncFieldKindGregorianDate:
                case OVSyncFieldKindOtherDate:
                    choices = project->GetDateFieldChoices(name, displayName);
                    break;
                case OVSyncFieldKindNumber:
                    choices = project->GetTextFieldChoices(name, displayName);
                    break;
                case OVSyncFieldKindYesNo:
                    choices = project->GetNumberFieldChoices(name, displayName);
                    break;
                case OVSyncFieldKindMultiLineText:
                    choices = project->GetDecimalFieldChoices(name, displayName);
                    break;
                case OVSyncFieldKindList:
                    choices = project->GetYesNoFieldChoices(name, displayName);
                    break;
                case OVSyncFieldKindMultiEntity:
                    choices = project->GetMultiEntityFieldChoices(name, displayName);
                    break;
                case OVSyncFieldKindSingleEntity:
                    choices = project->GetSingleEntityFieldChoices(name, displayName);
                    break;
                case OVSyncFieldKindTags:
                    choices = project->GetTagsFieldChoices(name, displayName);
                    break;
                default:
                    choices = project->GetOtherFieldChoices(name, displayName);
                    break;
            }
        }
        Json::Value options(Json::arrayValue);
        for (const auto& [value, title] : choices) {
            Json::Value option(Json::objectValue);
            option["value"] = value;
            option["displayName"] = title;
            options.append(option);
        }
        row["options"] = std::move(options);
        fields.append(row);
    };
    addRow("Title", "title", OVSyncFieldKindTitle);
    addRow("Color", "color", OVSyncFieldKindColor);
    if (metaTemplate) {
        for (OVRangeProperty* range : BySortOrder(metaTemplate->GetRangeProperties())) {
            // A range counts as a Gregorian date only when it is both Gregorian and absolute. If
            // either is missing, its start and end rows have the other date kind.
            const int32_t type =
                range->IsGregorian() && range->IsAbsolute() ? OVSyncFieldKindGregorianDate : OVSyncFieldKindOtherDate;
            const std::string id = range->GetId().ToString();
            // Start and end share the range's id, so the prefix is what keeps their keys apart.
            addRow("Start " + range->GetName(), "Start_" + id, type);
            addRow("End " + range->GetName(), "End_" + id, type);
        }
        for (OVProperty* property : BySortOrder(metaTemplate->GetProperties())) {
            // Text is the fallback: a type code that is not listed below, 7 for instance, keeps
            // this kind.
            int32_t type = OVSyncFieldKindText;
            switch (property->GetType().code) {
                case 0:
                case 1:
                case 2:
                case 3:
                    type = OVSyncFieldKindNumber;
                    break;
                case 4:
                    type = OVSyncFieldKindYesNo;
                    break;
                case 5:
                case 6:
                    type = OVSyncFieldKindMultiLineText;
                    break;
                case 8:
                    type = OVSyncFieldKindList;
                    break;
                default:
                    break;
            }
            addRow(property->GetName(), property->GetId().ToString(), type);
        }
        for (OVEntityType* entityType : BySortOrder(metaTemplate->GetTypes())) {
            // Roles are sorted within their entity type, so the rows stay grouped by type and two
            // types' roles never mix.
            for (OVRole* role : BySortOrder(entityType->GetRoles())) {
                addRow(role->GetName(), role->GetId().ToString(),
                       role->GetAllowsMultipleForEvent() ? OVSyncFieldKindMultiEntity : OVSyncFieldKindSingleEntity);
            }
        }
    }
    addRow("Tags", "tags", OVSyncFieldKindTags);
    settingsJson["fields"] = std::move(fields);
    settingsJson["dateFormat"] = 0;
    settingsJson["autoIgnoreNonText"] = settings ? settings->GetAutoIgnoreNonText() : false;
    return settingsJson;
}

Json::Value OVSyncManager::GetItemStatusJson(const std::string& itemId) const
{
    // The open check comes first because it guards the use of the project pointer. A closed
    // project and an unknown id both give an empty object, not a JSON null.
    OVSyncItem* item = IsProjectOpen() ? project->FindItem(itemId) : nullptr;
    return item ? item->GetState().ToJson() : Json::Value(Json::objectValue);
}
