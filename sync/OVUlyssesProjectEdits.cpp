// The edits the sync engine makes to the Ulysses library: applied to the items here at once,
// carried to Ulysses by queued requests, and confirmed (or not) by their answers.

#include <algorithm>

#include "foundation/Guid.h"
#include "foundation/TextUtils.h"
#include "foundation/XmlElement.h"
#include "sync/OVSyncManager.h"
#include "sync/OVUlyssesItem.h"
#include "sync/OVUlyssesProject.h"

namespace {

using Level = OVUlyssesBackgroundTaskLevel;

// Queue names of the structure edits. One name per kind of edit and item: a move and a trash of
// one item both wait at the item-edit level, and a shared name would drop the later of them.
std::string NewTaskName(const std::string& id)
{
    // The prefix keeps kinds of edit apart: for an item "A1" the queue sees "new A1", "move A1"
    // and "trash A1" as three tasks, while a second "move A1" is dropped as long as the first one
    // waits.
    return "new " + id;
}

std::string MoveTaskName(const std::string& id)
{
    return "move " + id;
}

std::string TrashTaskName(const std::string& id)
{
    return "trash " + id;
}

}  // namespace

// ---- Creating ----

void OVUlyssesProject::CreateDocument(const Properties& properties, const std::string& parentId,
                                      CreatedCallback onCreated)
{
    // No place is chosen by the caller, so -1 goes to InsertChild; the index sent to Ulysses is
    // read from the tree later, when the request is made.
    CreateItem("document", properties, parentId, -1, onCreated);
}

void OVUlyssesProject::CreateDocumentAt(const Properties& properties, const std::string& parentId, int32_t index,
                                        CreatedCallback onCreated)
{
    CreateItem("document", properties, parentId, index, onCreated);
}

void OVUlyssesProject::CreateFolder(const Properties& properties, const std::string& parentId,
                                    CreatedCallback onCreated)
{
    CreateItem("folder", properties, parentId, -1, onCreated);
}

// Puts the item into the tree at once under a provisional id and leaves the request to the queue.
// OnNewItemReply later swaps that id for the one Ulysses answers with.
void OVUlyssesProject::CreateItem(const std::string& kind, const Properties& properties, const std::string& parentId,
                                  int32_t index, const CreatedCallback& onCreated)
{
    auto* parent = dynamic_cast<OVUlyssesItem*>(FindItem(parentId));
    // Without a group to hold it the item would be registered and then lost.
    if (!parent) {
        return;
    }
    const std::string id = Guid::NewGuidString();
    std::unique_ptr<OVUlyssesItem> item = OVUlyssesItem::Create(id, kind, properties, true, true);
    // The map holds a plain pointer and the parent becomes the owner. The pointer has to be taken
    // before the move below, which leaves `item` null.
    itemsById[id] = item.get();
    parent->InsertChild(std::move(item), index);
    // The caller gets the provisional id, and gets it before the request is even queued, so what
    // it does with the item here still comes ahead of Ulysses's answer.
    if (onCreated) {
        onCreated(id);
    }
    if (kind == "folder") {
        // The task captures the id, not the item: by the time it runs the item may have been moved
        // or deleted, so it is looked up again then.
        taskQueue.Enqueue(Level::ItemEdit, NewTaskName(id), [this, id]() { RequestNewGroup(id); });
    } else {
        taskQueue.Enqueue(Level::ItemEdit, NewTaskName(id), [this, id]() { RequestNewSheet(id); });
    }
    dataChanged = true;
}

void OVUlyssesProject::RequestNewGroup(const std::string& provisionalId)
{
    std::string parentId;
    int32_t index = 0;
    OVSyncItem* item = FindItemLocation(provisionalId, parentId, index);
    // Deleted before its turn came: there is nothing to create.
    if (!item) {
        return;
    }
    // Title, parent and index are those of this moment, not of the creation, so a move made while
    // the task waited is already included. A parent folder created here was queued earlier at the
    // same level, so its own request goes out first.
    SendRequest("new-group",
                {{"name", item->GetTitle()}, {"parent", ResolveItemId(parentId)}, {"index", std::to_string(index)}},
                [this, provisionalId](bool success, const Parameters& parameters) {
                    OnNewItemReply(provisionalId, success, parameters);
                });
}

void OVUlyssesProject::RequestNewSheet(const std::string& provisionalId)
{
    std::string parentId;
    int32_t index = 0;
    // As with groups, a sheet that has left the tree before its turn is not requested.
    if (!FindItemLocation(provisionalId, parentId, index)) {
        return;
    }
    // The title and fields follow through the commit once the sheet has its id.
    SendRequest("new-sheet", {{"text", ""}, {"group", ResolveItemId(parentId)}, {"index", std::to_string(index)}},
                [this, provisionalId](bool success, const Parameters& parameters) {
                    OnNewItemReply(provisionalId, success, parameters);
                });
}

// Settles a creation, whatever the answer. There is no early return between BeginEventGroup and
// EndEventGroup, and a new one would leave the group open.
void OVUlyssesProject::OnNewItemReply(const std::string& provisionalId, bool success, const Parameters& parameters)
{
    if (manager) {
        manager->BeginEventGroup();
    }
    auto target = parameters.find("targetId");
    const std::string newId = target == parameters.end() ? std::string() : target->second;
    // An answer without the new id is taken as a refusal: re-keying under "" would lose the item.
    if (success && !newId.empty()) {
        // The id must change before the push below, which looks the item up under its new id.
        if (manager) {
            manager->ChangeItemId(provisionalId, newId);
        } else {
            ChangeItemId(provisionalId, newId);
        }
        // ItemChanged queues no commit for a provisional item, so values set before the answer are
        // still unsent. This is where they go out.
        ReadSheetThenPush(newId);
    }
    if (manager) {
        manager->MarkBinderChanged();
    }
    // Runs after a refusal too, so the tree is brought back in line with the library in both
    // cases.
    Refresh();
    if (manager) {
        manager->EndEventGroup();
    }
}

// ---- Moving, deleting, restoring ----

OVSyncItem* OVUlyssesProject::FindItemLocation(const std::string& id, std::string& parentId, int32_t& index)
{
    OVSyncItem* item = FindItem(id);
    if (!item) {
        return nullptr;
    }
    if (OVSyncItem* parent = item->GetParent()) {
        parentId = parent->GetId();
        index = parent->IndexOfChild(*item);
    } else {
        // An item without a parent is reported under "#", with its place among the root items as
        // the index.
        parentId = "#";
        index = IndexOfRootItem(item->GetId());
    }
    return item;
}

// Takes over the item in every case: it ends up owned by the parent, or, when the parent is not
// found, is destroyed with its subtree on return. Callers that must not lose the item check the
// parent first.
void OVUlyssesProject::InsertChildInto(std::unique_ptr<OVSyncItem> item, const std::string& parentId, int32_t index)
{
    if (!item) {
        return;
    }
    OVSyncItem* parent = FindItem(parentId);
    if (!parent) {
        // The item goes with its subtree: nothing may keep finding it.
        std::vector<OVSyncItem*> stack{item.get()};
        while (!stack.empty()) {
            OVSyncItem* each = stack.back();
            stack.pop_back();
            auto entry = itemsById.find(each->GetId());
            // The entry is erased only if it points to this very object. Another item registered
            // under the same id keeps its entry.
            if (entry != itemsById.end() && entry->second == each) {
                itemsById.erase(entry);
            }
            for (OVSyncItem* child : each->GetChildren()) {
                stack.push_back(child);
            }
        }
        return;
    }
    parent->InsertChild(std::move(item), index);
}

// Moves the item here at once and queues the request. If a move of this item already waits, the
// new task is dropped: the waiting one keeps the origin from before the first move and reads the
// latest place when it runs, so several moves become one request.
void OVUlyssesProject::MoveItem(const std::string& id, const std::string& parentId, int32_t index)
{
    if (IsProtectedItem(id)) {
        return;
    }
    OVSyncItem* item = FindItem(id);
    auto* oldParent = item ? dynamic_cast<OVUlyssesItem*>(item->GetParent()) : nullptr;
    OVSyncItem* newParent = FindItem(parentId);
    if (!oldParent || !newParent) {
        return;
    }
    // Into its own subtree the item would end up owned by its descendant, cut off from the tree.
    int depth = 0;
    // The walk starts at the new parent itself, so moving an item into itself is refused as well.
    // The depth limit ends the walk even if the parent links formed a loop.
    for (OVSyncItem* above = newParent; above && depth < OVSyncItem::kMaxDepth; above = above->GetParent(), ++depth) {
        if (above == item) {
            return;
        }
    }
    // The old place has to be read before RemoveChild, after which the item is no longer among its
    // siblings.
    const int32_t oldIndex = oldParent->IndexAmongKind(*item);
    const std::string oldParentId = oldParent->GetId();
    // The item is taken out first, so `index` counts the siblings without it: in A, B, C, moving A
    // to index 2 gives B, C, A.
    InsertChildInto(oldParent->RemoveChild(item).second, parentId, index);
    taskQueue.Enqueue(Level::ItemEdit, MoveTaskName(id),
                      [this, id, oldParentId, oldIndex]() { RequestMove(id, oldParentId, oldIndex); });
    dataChanged = true;
}

// Sends the item's present place; the old parent and index serve only to correct that place for a
// move within one group.
void OVUlyssesProject::RequestMove(const std::string& id, const std::string& oldParentId, int32_t oldIndex)
{
    OVSyncItem* item = FindItem(id);
    auto* parent = item ? dynamic_cast<OVUlyssesItem*>(item->GetParent()) : nullptr;
    if (!parent) {
        return;
    }
    int32_t index = parent->IndexAmongKind(*item);
    // Ulysses counts the place within the same group before the item leaves its old one.
    if (parent->GetId() == oldParentId && index > oldIndex) {
        index += 1;
    }
    SendRequest(
        "move",
        {{"id", ResolveItemId(id)}, {"targetGroup", ResolveItemId(parent->GetId())}, {"index", std::to_string(index)}},
        [this](bool success, const Parameters& parameters) { OnStructureReply(success, parameters); });
}

// Takes the item out of the tree but keeps the object in `trashedItems`, so that RestoreItem can
// bring it back with its fields and children.
void OVUlyssesProject::DeleteItem(const std::string& id)
{
    if (IsProtectedItem(id)) {
        return;
    }
    OVSyncItem* item = FindItem(id);
    OVSyncItem* parent = item ? item->GetParent() : nullptr;
    if (!parent) {
        return;
    }
    const std::string itemId = item->GetId();
    std::unique_ptr<OVSyncItem> owned = parent->RemoveChild(item).second;
    itemsById.erase(itemId);
    auto* trashed = dynamic_cast<OVUlyssesItem*>(owned.get());
    if (!trashed) {
        return;
    }
    // Ownership passes from the base-class pointer to one of the derived type. The cast is checked
    // before the release, so an item of another type is still freed by `owned`.
    owned.release();
    trashedItems[itemId] = std::unique_ptr<OVUlyssesItem>(trashed);
    taskQueue.Enqueue(Level::ItemEdit, TrashTaskName(itemId), [this, itemId]() { RequestTrash(itemId); });
    dataChanged = true;
}

void OVUlyssesProject::RequestTrash(const std::string& id)
{
    // The item has already left the tree by now, so the request is built from the id alone.
    SendRequest("trash", {{"id", ResolveItemId(id)}},
                [this](bool success, const Parameters& parameters) { OnStructureReply(success, parameters); });
}

void OVUlyssesProject::RestoreItem(const std::string& id, const std::string& parentId, int32_t index)
{
    // The parent is checked before anything is taken from `trashedItems`, because InsertChildInto
    // destroys an item whose parent it can't find.
    if (IsProtectedItem(id) || !FindItem(parentId)) {
        return;
    }
    auto trashed = trashedItems.find(id);
    if (trashed == trashedItems.end()) {
        return;
    }
    std::unique_ptr<OVUlyssesItem> item = std::move(trashed->second);
    trashedItems.erase(trashed);
    // DeleteItem took out only this item's entry and not those of its descendants, so only this
    // one is put back.
    itemsById[id] = item.get();
    InsertChildInto(std::move(item), parentId, index);
    // The item's place is new to Ulysses's group as it stands: no correction.
    taskQueue.Enqueue(Level::ItemEdit, MoveTaskName(id), [this, id]() { RequestMove(id, std::string(), 0); });
    dataChanged = true;
}

void OVUlyssesProject::RecreateItem(const std::string& id, int32_t /*numericId*/, const std::string& parentId,
                                    int32_t index, const std::string& /*title*/, const std::string& /*type*/,
                                    const Properties& /*properties*/)
{
    // The trashed object still holds its title, type and fields, so the values passed in are not
    // needed. An id that is not in `trashedItems` creates nothing.
    RestoreItem(id, parentId, index);
}

void OVUlyssesProject::OnStructureReply(bool /*success*/, const Parameters& /*parameters*/)
{
    // A refused edit is undone here by the library as Ulysses has it.
    Refresh();
}

// ---- Committing fields ----

void OVUlyssesProject::ItemChanged(OVSyncItem* item)
{
    auto* ulyssesItem = dynamic_cast<OVUlyssesItem*>(item);
    // A provisional item has no id Ulysses knows yet; its changes are pushed by OnNewItemReply.
    if (!ulyssesItem || ulyssesItem->IsProvisional()) {
        return;
    }
    const std::string id = ulyssesItem->GetId();
    waitingCommits.insert(id);
    // Several changes to one item share a single waiting task, since its name is the item's id.
    // Nothing is lost by that: the values are read when the push happens, not here.
    taskQueue.Enqueue(Level::Commit, id, [this, id]() {
        waitingCommits.erase(id);
        ReadSheetThenPush(id);
    });
    dataChanged = true;
}

void OVUlyssesProject::ReadSheetThenPush(const std::string& id)
{
    // Renews the note positions and keywords without touching the values to be written.
    RequestReadSheet(id, false, [this, id]() { PushItemChanges(id); });
}

void OVUlyssesProject::PushItemChanges(const std::string& id)
{
    // Looked up anew, because the item may have gone while the sheet was being read.
    OVUlyssesItem* item = FindUlyssesItem(id);
    if (!item) {
        return;
    }
    // Sending does not clear a change; only a successful answer does. A refused field therefore
    // stays among the changed ones and goes out again with the item's next push.
    for (const std::string& changed : item->GetChangedProperties()) {
        if (changed == "Title") {
            PushTitle(item);
        } else if (changed == "Keywords") {
            PushKeywords(item);
        } else {
            PushNoteField(item, changed);
        }
    }
}

void OVUlyssesProject::PushTitle(OVUlyssesItem* item)
{
    const std::string id = item->GetId();
    const std::string title = item->GetTitle();
    // The title that was sent travels with the answer, so that OnTitleReply can tell it from one
    // typed in the meantime.
    auto onReply = [this, id, title](bool success, const Parameters& parameters) {
        OnTitleReply(id, title, success, parameters);
    };
    if (item->GetType() == "group" || item->GetType() == "folder") {
        SendRequest("set-group-title", {{"group", id}, {"title", title}}, onReply);
        return;
    }
    // A sheet with no known title type gets its title written as a comment.
    const std::string titleType = item->GetTitleType().empty() ? "comment" : item->GetTitleType();
    SendRequest("set-sheet-title", {{"sheet", id}, {"title", title}, {"type", titleType}}, onReply);
}

void OVUlyssesProject::OnTitleReply(const std::string& id, const std::string& title, bool success,
                                    const Parameters& /*parameters*/)
{
    if (success) {
        if (OVUlyssesItem* item = FindUlyssesItem(id)) {
            // If "Draft" was sent and the title has since become "Final", the values differ and
            // the change stays marked for the next push.
            item->ClearChangeIfValue("Title", title);
        }
    }
    Refresh();
}

// Turns the wanted list into a removal and an addition. With a, b, c in Ulysses and b, d wanted,
// `kept` is b, `remaining` ends as a, c and is removed, and `toAdd` is d.
void OVUlyssesProject::PushKeywords(OVUlyssesItem* item)
{
    const std::string id = item->GetId();
    const std::vector<std::string> wanted = SplitByStrings(item->GetProperty("Keywords"), {"\n", ","});
    const std::vector<std::string> old = item->GetKeywords();
    std::vector<std::string> kept;
    std::vector<std::string> remaining = old;
    for (const std::string& keyword : wanted) {
        auto found = std::find(remaining.begin(), remaining.end(), keyword);
        if (found != remaining.end()) {
            kept.push_back(keyword);
            remaining.erase(found);
        }
    }
    std::vector<std::string> toAdd;
    for (const std::string& keyword : wanted) {
        if (std::find(old.begin(), old.end(), keyword) == old.end()) {
            toAdd.push_back(keyword);
        }
    }
    if (!remaining.empty()) {
        // The answer is matched against `kept`, which is what the sheet holds after the removal
        // alone. That settles the change when nothing is to be added; otherwise the answer to the
        // addition, carrying the whole wanted list, does.
        SendRequest("remove-keywords", {{"id", id}, {"keywords", JoinStrings(remaining, ",")}},
                    [this, id, kept](bool success, const Parameters& parameters) {
                        OnKeywordsReply(id, kept, success, parameters);
                    });
    }
    if (!toAdd.empty()) {
        SendRequest("attach-keywords", {{"id", id}, {"keywords", JoinStrings(toAdd, ",")}},
                    [this, id, wanted](bool success, const Parameters& parameters) {
                        OnKeywordsReply(id, wanted, success, parameters);
                    });
    }
}

void OVUlyssesProject::OnKeywordsReply(const std::string& id, const std::vector<std::string>& list, bool success,
                                       const Parameters& /*parameters*/)
{
    if (!success) {
        return;
    }
    if (OVUlyssesItem* item = FindUlyssesItem(id)) {
        item->ClearChangeIfValue("Keywords", JoinStrings(list, "\n"));
    }
}

void OVUlyssesProject::PushNoteField(OVUlyssesItem* item, const std::string& fieldName)
{
    const std::string id = item->GetId();
    const std::string value = item->GetProperty(fieldName);
    // A one-line value gives "Status: Done"; one with a line break starts below the name, as in
    // "Status:" followed by the lines of the value.
    const std::string text = ContainsAnyOf(value, "\r\n") ? fieldName + ":\n" + value : fieldName + ": " + value;
    auto onReply = [this, id, fieldName, value](bool success, const Parameters& parameters) {
        OnNoteReply(id, fieldName, value, success, parameters);
    };
    // A negative index means the sheet has no note for this field yet, so one is attached instead
    // of updated.
    const int32_t index = item->GetNoteIndex(fieldName);
    if (index >= 0) {
        SendRequest("update-note", {{"id", id}, {"index", std::to_string(index)}, {"text", text}}, onReply);
    } else {
        SendRequest("attach-note", {{"id", id}, {"text", text}}, onReply);
    }
}

void OVUlyssesProject::OnNoteReply(const std::string& id, const std::string& fieldName, const std::string& value,
                                   bool success, const Parameters& /*parameters*/)
{
    if (!success) {
        return;
    }
    if (OVUlyssesItem* item = FindUlyssesItem(id)) {
        // Only a change that still has the value sent is settled, as with titles. No refresh
        // follows, unlike after a title or structure edit.
        item->ClearChangeIfValue(fieldName, value);
    }
}
