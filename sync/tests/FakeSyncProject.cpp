/*
 * Keeps an outside project as a tree of items in memory and records the calls made on it as text
 * lines. Each item or root sits in two parallel lists, one owning and one of raw pointers, and
 * itemsById finds items by id, so a change to the tree has to keep all three in step. Insert and
 * Detach do this, calling Register and Unregister for the whole subtree. Trashed items leave the
 * tree but stay owned by `trash`, from which RestoreItem puts them back.
 */
#include "sync/tests/FakeSyncProject.h"

#include <algorithm>

#include "foundation/OVDocumentError.h"
#include "foundation/XmlElement.h"

// The inherited fields are assigned in the body because a derived constructor cannot name base
// members in its initializer list.
FakeSyncItem::FakeSyncItem(const std::string& itemId, const std::string& itemTitle, const std::string& itemType,
                           int32_t itemNumericId)
{
    id = itemId;
    type = itemType;
    numericId = itemNumericId;
    SetTitle(itemTitle);
}

// Nothing is written; the count lets a test check whether and how often the item was asked to
// write itself.
void FakeSyncItem::WriteToXml(OVSyncProject& /*project*/)
{
    ++writes;
}

void FakeSyncItem::AddChild(std::unique_ptr<OVSyncItem> child)
{
    InsertChild(std::move(child), -1);
}

// The XML element is dropped here, so only the item and its index matter.
void FakeSyncItem::InsertChild(std::unique_ptr<OVSyncItem> child, std::unique_ptr<XmlElement> /*element*/,
                               int32_t index)
{
    InsertChild(std::move(child), index);
}

// Takes ownership of the child. A negative index, or one at or past the end, appends: with
// children A and B, index 1 puts the child between them, while 2 and -1 both put it last.
void FakeSyncItem::InsertChild(std::unique_ptr<OVSyncItem> child, int32_t index)
{
    child->SetParent(this);
    const bool append = index < 0 || index >= static_cast<int32_t>(children.size());
    const size_t at = append ? children.size() : static_cast<size_t>(index);
    // The raw pointer is stored before the next line moves the owner away; in the other order
    // child.get() would be null. Both lists use the same position, so they stay parallel.
    children.insert(children.begin() + static_cast<ptrdiff_t>(at), child.get());
    ownedChildren.insert(ownedChildren.begin() + static_cast<ptrdiff_t>(at), std::move(child));
}

// Hands the child's ownership to the caller, who must keep the returned pointer or the child is
// destroyed with its subtree. Null, or an item under another parent, gives an empty pair and
// changes nothing.
std::pair<std::unique_ptr<XmlElement>, std::unique_ptr<OVSyncItem>> FakeSyncItem::RemoveChild(OVSyncItem* child)
{
    if (!child || child->GetParent() != this) {
        return {};
    }
    auto owned = std::find_if(ownedChildren.begin(), ownedChildren.end(),
                              [child](const auto& candidate) { return candidate.get() == child; });
    // The owner is moved out before its slot is erased, since erasing a full slot would destroy
    // the child.
    std::unique_ptr<OVSyncItem> taken = std::move(*owned);
    ownedChildren.erase(owned);
    children.erase(std::find(children.begin(), children.end(), child));
    taken->SetParent(nullptr);
    return {XmlElement::Create("BinderItem"), std::move(taken)};
}

FakeSyncProject::FakeSyncProject(OVSyncManager* manager) : OVSyncProject(manager) {}

// The returned pointer is not an owner: the tree owns the item. Unlike the creating calls below,
// this leaves no line in `calls`, so a test can set up its tree without disturbing the record.
FakeSyncItem* FakeSyncProject::AddItem(const std::string& parentId, const std::string& id, const std::string& title,
                                       const std::string& type, int32_t numericId)
{
    auto item = std::make_unique<FakeSyncItem>(id, title, type, numericId);
    FakeSyncItem* made = item.get();
    Insert(std::move(item), parentId, -1);
    return made;
}

// The lists of raw pointers are emptied before the owners, so they do not hold dangling pointers
// while the items are destroyed. Trashed items are kept and can still be restored.
void FakeSyncProject::DropAllItems()
{
    roots.clear();
    itemsById.clear();
    ownedRoots.clear();
}

// Reads nothing from disk and adds no items; only an empty path fails, with code 1.
bool FakeSyncProject::Open(const std::string& projectPath, OVDocumentError& error)
{
    calls.push_back("Open " + projectPath);
    if (projectPath.empty()) {
        error.code = 1;
        error.message = "No project";
        return false;
    }
    open = true;
    path = projectPath;
    // Without a slash, find_last_of gives npos and adding 1 wraps to 0, so the whole path becomes
    // the name; "books/Novel" gives "Novel".
    name = projectPath.substr(projectPath.find_last_of('/') + 1);
    syncId = projectPath;
    return true;
}

bool FakeSyncProject::Refresh()
{
    calls.push_back("Refresh");
    return true;
}

bool FakeSyncProject::Save()
{
    calls.push_back("Save");
    return true;
}

void FakeSyncProject::Close()
{
    calls.push_back("Close");
    open = false;
}

std::unique_ptr<OVSyncSettings> FakeSyncProject::CreateDefaultSettings()
{
    return OVSyncSettings::Create({{"Label", "color"}, {"Title", "title"}}, "", false);
}

void FakeSyncProject::SetItemTitle(OVSyncItem* item, const std::string& title)
{
    calls.push_back("SetItemTitle " + item->GetId() + " " + title);
    item->SetTitle(title);
}

void FakeSyncProject::SetItemProperty(OVSyncItem* item, const std::string& propertyName, const std::string& value)
{
    calls.push_back("SetItemProperty " + item->GetId() + " " + propertyName + " " + value);
    item->SetProperty(propertyName, value);
}

// The title argument is ignored: the title comes from the "Title" property, or is empty without
// one. The item keeps the id it is given, and an unknown parent makes it a root.
void FakeSyncProject::RecreateItem(const std::string& id, int32_t numericId, const std::string& parentId, int32_t index,
                                   const std::string& /*title*/, const std::string& type, const Properties& properties)
{
    calls.push_back("RecreateItem " + id + " " + parentId + " " + std::to_string(index));
    auto found = properties.find("Title");
    auto item = std::make_unique<FakeSyncItem>(id, found == properties.end() ? "" : found->second, type, numericId);
    for (const auto& [key, value] : properties) {
        item->SetProperty(key, value);
    }
    Insert(std::move(item), parentId, index);
}

void FakeSyncProject::CreateDocument(const Properties& properties, const std::string& parentId,
                                     CreatedCallback onCreated)
{
    CreateDocumentAt(properties, parentId, -1, std::move(onCreated));
}

// Takes the next free id and reports it through onCreated before returning, when the item is
// already in the tree, so the callback can look it up.
void FakeSyncProject::CreateDocumentAt(const Properties& properties, const std::string& parentId, int32_t index,
                                       CreatedCallback onCreated)
{
    const std::string id = std::to_string(nextId++);
    calls.push_back("CreateDocument " + id + " " + parentId + " " + std::to_string(index));
    RecreateItem(id, 0, parentId, index, "", "document", properties);
    // RecreateItem has added a line of its own; removing it leaves one line for the creation, such
    // as "CreateDocument 1000 7 -1".
    calls.pop_back();
    if (onCreated) {
        onCreated(id);
    }
}

void FakeSyncProject::CreateFolder(const Properties& properties, const std::string& parentId, CreatedCallback onCreated)
{
    const std::string id = std::to_string(nextId++);
    calls.push_back("CreateFolder " + id + " " + parentId);
    RecreateItem(id, 0, parentId, -1, "", "folder", properties);
    calls.pop_back();
    if (onCreated) {
        onCreated(id);
    }
}

// The index counts the siblings after the item has been taken out: moving A in A, B, C to index 1
// gives B, A, C, and to index 2 gives B, C, A. An unknown item changes nothing but is still
// recorded.
void FakeSyncProject::MoveItem(const std::string& id, const std::string& parentId, int32_t index)
{
    calls.push_back("MoveItem " + id + " " + parentId + " " + std::to_string(index));
    // As a connector does: the new parent is found first, then the item is taken out and put
    // under it. A parent inside the item's own subtree would leave it hanging off itself.
    OVSyncItem* parent = Parent(parentId);
    if (OVSyncItem* item = FindItem(id)) {
        std::unique_ptr<OVSyncItem> taken = Detach(item);
        if (parent) {
            parent->InsertChild(std::move(taken), index);
            // Detach took the whole subtree out of the id map. If the new parent was part of it,
            // the parent is no longer found and the subtree stays unregistered.
            if (FindItem(parentId)) {
                Register(item);
            }
        } else {
            // An empty or unknown parent makes the item a root; the empty id passed on leads
            // Insert straight to the root list.
            Insert(std::move(taken), std::string(), index);
        }
    }
}

void FakeSyncProject::TrashItem(const std::string& id)
{
    calls.push_back("TrashItem " + id);
    if (OVSyncItem* item = FindItem(id)) {
        // The item's own id is the key, not the id asked for, to match RestoreItem, which resolves
        // its id before it searches the trash.
        const std::string key = item->GetId();
        trash[key] = Detach(item);
    }
}

// Puts the item back with its subtree at the given place, which need not be where it was. An id
// not in the trash is only recorded.
void FakeSyncProject::RestoreItem(const std::string& id, const std::string& parentId, int32_t index)
{
    calls.push_back("RestoreItem " + id + " " + parentId + " " + std::to_string(index));
    auto found = trash.find(ResolveItemId(id));
    if (found != trash.end()) {
        std::unique_ptr<OVSyncItem> item = std::move(found->second);
        trash.erase(found);
        Insert(std::move(item), parentId, index);
    }
}

void FakeSyncProject::DeleteItem(const std::string& id)
{
    calls.push_back("DeleteItem " + id);
    if (OVSyncItem* item = FindItem(id)) {
        // The returned owner is discarded, which destroys the item and its subtree; unlike a
        // trashed item it cannot be restored.
        Detach(item);
    }
}

// For a root, parentId becomes empty and index is its place among the roots. If the item is not
// found, both outputs keep their former values.
OVSyncItem* FakeSyncProject::FindItemLocation(const std::string& id, std::string& parentId, int32_t& index)
{
    OVSyncItem* item = FindItem(id);
    if (!item) {
        return nullptr;
    }
    OVSyncItem* parent = item->GetParent();
    parentId = parent ? parent->GetId() : std::string();
    index = parent ? parent->IndexOfChild(*item) : IndexOfRootItem(item->GetId());
    return item;
}

// The mapping runs from the outside field to the event field, as in CreateDefaultSettings: a field
// with name "title" and value "Title" becomes {"Title", "title"}. If two fields share a value, the
// later one wins.
std::unique_ptr<OVSyncSettings> FakeSyncProject::SettingsFromFieldsJson(const Json::Value& fields)
{
    OVSyncSettings::Mapping mapping;
    for (const Json::Value& field : fields["fields"]) {
        const std::string value = field["value"].asString();
        if (!value.empty() && value != "None" && value != "New Custom Field") {
            mapping[value] = field["name"].asString();
        }
    }
    return OVSyncSettings::Create(mapping, "", fields["autoIgnoreNonText"].asBool());
}

// Numeric ids share the table of names, so label 3 is looked up as "3".
Color FakeSyncProject::ColorForLabelId(int32_t labelId)
{
    return ColorForLabelName(std::to_string(labelId));
}

Color FakeSyncProject::ColorForLabelName(const std::string& labelName)
{
    auto found = labelColors.find(labelName);
    return found == labelColors.end() ? Color() : found->second;
}

int32_t FakeSyncProject::MaxFieldLength(const std::string& fieldId) const
{
    auto found = maxLengths.find(fieldId);
    return found == maxLengths.end() ? -1 : found->second;
}

int32_t FakeSyncProject::FieldType(const std::string& fieldId)
{
    auto found = fieldTypes.find(fieldId);
    return found == fieldTypes.end() ? 0 : found->second;
}

std::string FakeSyncProject::GetItemFileUrl(OVSyncItem* item)
{
    return item ? "file:///fake/" + item->GetId() + ".txt" : std::string();
}

std::string FakeSyncProject::GetItemLink(OVSyncItem* item)
{
    return item ? "fake://item/" + item->GetId() : std::string();
}

// Counts the request even when there is no inbox. A missing inbox is created as a root on first
// use, and later calls find it by its type.
OVSyncItem* FakeSyncProject::GetInbox()
{
    ++inboxRequests;
    if (!hasInbox) {
        return nullptr;
    }
    for (OVSyncItem* root : roots) {
        if (root->GetType() == "inbox") {
            return root;
        }
    }
    return AddItem("", "inbox", "Inbox", "inbox");
}

// Null stands for the root level, whether the id is empty or unknown.
OVSyncItem* FakeSyncProject::Parent(const std::string& parentId) const
{
    return parentId.empty() ? nullptr : FindItem(parentId);
}

// Takes ownership and places the item under the parent, or among the roots if there is none. The
// same index rule applies as in FakeSyncItem::InsertChild.
void FakeSyncProject::Insert(std::unique_ptr<OVSyncItem> item, const std::string& parentId, int32_t index)
{
    OVSyncItem* raw = item.get();
    if (OVSyncItem* parent = Parent(parentId)) {
        parent->InsertChild(std::move(item), index);
    } else {
        item->SetParent(nullptr);
        const bool append = index < 0 || index >= static_cast<int32_t>(roots.size());
        const size_t at = append ? roots.size() : static_cast<size_t>(index);
        roots.insert(roots.begin() + static_cast<ptrdiff_t>(at), raw);
        ownedRoots.insert(ownedRoots.begin() + static_cast<ptrdiff_t>(at), std::move(item));
    }
    // This covers the whole subtree, because a restored item brings its children back with it.
    Register(raw);
}

// Takes the item with its subtree out of the tree and the id map and passes ownership to the
// caller. The item must be in the tree, as the root search below relies on finding it.
std::unique_ptr<OVSyncItem> FakeSyncProject::Detach(OVSyncItem* item)
{
    Unregister(item);
    if (OVSyncItem* parent = item->GetParent()) {
        return parent->RemoveChild(item).second;
    }
    auto owned = std::find_if(ownedRoots.begin(), ownedRoots.end(),
                              [item](const auto& candidate) { return candidate.get() == item; });
    std::unique_ptr<OVSyncItem> taken = std::move(*owned);
    ownedRoots.erase(owned);
    roots.erase(std::find(roots.begin(), roots.end(), item));
    return taken;
}

// Walks the subtree with a list of pending items instead of recursion. An id already in the map is
// pointed at the new item.
void FakeSyncProject::Register(OVSyncItem* item)
{
    std::vector<OVSyncItem*> pending{item};
    while (!pending.empty()) {
        OVSyncItem* at = pending.back();
        pending.pop_back();
        itemsById[at->GetId()] = at;
        for (OVSyncItem* child : at->GetChildren()) {
            pending.push_back(child);
        }
    }
}

void FakeSyncProject::Unregister(OVSyncItem* item)
{
    std::vector<OVSyncItem*> pending{item};
    while (!pending.empty()) {
        OVSyncItem* at = pending.back();
        pending.pop_back();
        itemsById.erase(at->GetId());
        for (OVSyncItem* child : at->GetChildren()) {
            pending.push_back(child);
        }
    }
}
