/*
 * Keeps one outside item in memory with its children, notes, keywords and properties. A note of
 * the form "name: value" is read as a field, and its position is kept under that name. Setting a
 * property to a different value records the name as changed, while field values read from notes
 * bypass that record. Children stand in two lists, one of plain pointers for order and search and
 * one that owns them, and adding, inserting and removing update both.
 */
#include "sync/OVUlyssesItem.h"

#include <algorithm>

#include "foundation/TextUtils.h"
#include "foundation/XmlElement.h"

namespace {

const char* const kTrimmed = "\t\r\n ";

}  // namespace

std::unique_ptr<OVUlyssesItem> OVUlyssesItem::Create(const std::string& id, const std::string& kind,
                                                     const std::map<std::string, std::string>& properties, bool loaded,
                                                     bool provisional)
{
    auto item = std::make_unique<OVUlyssesItem>();
    item->loaded = loaded;
    item->provisional = provisional;
    item->id = id;
    for (const auto& [name, value] : properties) {
        item->SetProperty(name, value);
    }
    item->type = kind;
    // An item created before its content is read starts as loading, not as unchanged.
    item->state.status = loaded ? OVSyncStatusUnchanged : OVSyncStatusLoading;
    item->state.itemId = id;
    return item;
}

bool OVUlyssesItem::ParseFieldNote(const std::string& note, FieldNote& field)
{
    // The name is at least one character long, so a colon that opens the note belongs to it.
    if (note.empty() || note[0] == '\r' || note[0] == '\n') {
        return false;
    }
    // Starts at 1 to skip an opening colon: ": x: y" gives the name ": x" and the value "y". The
    // first later colon splits the note, so a value may hold more colons or line breaks, but a
    // break before that colon means the note is no field.
    for (size_t i = 1; i < note.size(); ++i) {
        const char c = note[i];
        if (c == '\r' || c == '\n') {
            return false;
        }
        if (c == ':') {
            field.name = TrimCopy(note.substr(0, i), kTrimmed);
            field.value = TrimCopy(note.substr(i + 1), kTrimmed);
            return true;
        }
    }
    return false;
}

void OVUlyssesItem::WriteToXml(OVSyncProject& /*project*/) {}

void OVUlyssesItem::SetProperty(const std::string& name, const std::string& value)
{
    // An equal value leaves no change mark, so writing back what is already there does not count
    // as an edit.
    if (GetProperty(name) == value) {
        return;
    }
    changedProperties.insert(name);
    OVSyncItem::SetProperty(name, value);
}

void OVUlyssesItem::AddChild(std::unique_ptr<OVSyncItem> child)
{
    if (!child) {
        return;
    }
    child->SetParent(this);
    // The plain pointer is taken before the move, which leaves child null.
    children.push_back(child.get());
    ownedChildren.push_back(std::move(child));
}

void OVUlyssesItem::InsertChild(std::unique_ptr<OVSyncItem> child, std::unique_ptr<XmlElement> /*element*/,
                                int32_t index)
{
    InsertChild(std::move(child), index);
}

void OVUlyssesItem::InsertChild(std::unique_ptr<OVSyncItem> child, int32_t index)
{
    if (!child) {
        return;
    }
    // With three children, index 2 inserts before the last, while -1 and 3 both append.
    if (index < 0 || static_cast<size_t>(index) >= children.size()) {
        AddChild(std::move(child));
        return;
    }
    child->SetParent(this);
    // The same index is used in both lists, so their order stays in step.
    children.insert(children.begin() + index, child.get());
    ownedChildren.insert(ownedChildren.begin() + index, std::move(child));
}

// Hands ownership of the child to the caller, who destroys it by dropping the result. The element
// half of the pair is null here, and both halves are null when the item is not a child of this
// one.
std::pair<std::unique_ptr<XmlElement>, std::unique_ptr<OVSyncItem>> OVUlyssesItem::RemoveChild(OVSyncItem* child)
{
    if (!child || child->GetParent() != this) {
        return {};
    }
    auto shown = std::find(children.begin(), children.end(), child);
    if (shown == children.end()) {
        return {};
    }
    children.erase(shown);
    std::unique_ptr<OVSyncItem> owned;
    auto held = std::find_if(ownedChildren.begin(), ownedChildren.end(),
                             [child](const std::unique_ptr<OVSyncItem>& each) { return each.get() == child; });
    if (held != ownedChildren.end()) {
        owned = std::move(*held);
        ownedChildren.erase(held);
    }
    return {nullptr, std::move(owned)};
}

void OVUlyssesItem::SetLoaded(bool value)
{
    loaded = value;
    // Going back to unloaded also resets the status; passing true leaves the status as it was.
    if (!value) {
        state.status = OVSyncStatusLoading;
    }
}

int32_t OVUlyssesItem::GetNoteIndex(const std::string& name) const
{
    auto found = noteIndexByField.find(name);
    return found == noteIndexByField.end() ? -1 : found->second;
}

// Drops the change mark only while the property still has the given value, so a newer edit stays
// marked.
void OVUlyssesItem::ClearChangeIfValue(const std::string& name, const std::string& value)
{
    if (GetProperty(name) == value) {
        changedProperties.erase(name);
    }
}

// Counts the siblings of the same type before the child, matching the child by id. For a folder, a
// sheet and then the child sheet, the result is 1; -1 means it is not among the children.
int32_t OVUlyssesItem::IndexAmongKind(const OVSyncItem& child) const
{
    const std::string kind = child.GetType();
    const std::string childId = child.GetId();
    int32_t count = 0;
    for (const OVSyncItem* each : children) {
        if (each->GetId() == childId) {
            return count;
        }
        if (each->GetType() == kind) {
            ++count;
        }
    }
    return -1;
}

void OVUlyssesItem::ReadNotesAndKeywords(const std::vector<std::string>& newNotes,
                                         const std::vector<std::string>& newKeywords, bool setProperties)
{
    // The old positions point into the previous notes, so they go before the new list is read.
    noteIndexByField.clear();
    notes = newNotes;
    if (setProperties) {
        ResetProperties();
    }
    FieldNote field;
    for (size_t i = 0; i < notes.size(); ++i) {
        if (!ParseFieldNote(notes[i], field)) {
            continue;
        }
        // The position counts plain notes too: for "idea" and "Status: Draft", Status gets 1. When
        // a name occurs twice, the later note wins.
        noteIndexByField[field.name] = static_cast<int32_t>(i);
        if (setProperties) {
            // Calls the base version so that a value just read is not recorded as a change.
            OVSyncItem::SetProperty(field.name, field.value);
        }
    }
    keywords = newKeywords;
    if (setProperties) {
        SetProperty("Keywords", JoinStrings(newKeywords, "\n"));
    }
}
