/*
 * Finds a project's items by id and keeps replaced ids usable. The id map and the alias map work
 * as a pair: a lookup tries the first and then the second, and an id change updates both. Item
 * pointers handed out here are borrowed, so callers must not delete them. The inbox is remembered
 * by id and goes through the same lookup, and the plain answers near the end are defaults that a
 * connector may override.
 */
#include "sync/OVSyncProject.h"

#include "foundation/OVDocumentError.h"

OVSyncProject::OVSyncProject(OVSyncManager* manager) : manager(manager) {}

OVSyncProject::~OVSyncProject() = default;

OVSyncItem* OVSyncProject::FindItem(const std::string& id) const
{
    auto found = itemsById.find(id);
    if (found != itemsById.end()) {
        return found->second;
    }
    // A current id wins over an alias. After "a" became "b", a search for "a" misses above, gets
    // "b" here and finds the item below.
    auto alias = idAliases.find(id);
    if (alias == idAliases.end()) {
        return nullptr;
    }
    found = itemsById.find(alias->second);
    return found == itemsById.end() ? nullptr : found->second;
}

std::string OVSyncProject::ResolveItemId(const std::string& id) const
{
    auto alias = idAliases.find(id);
    return alias == idAliases.end() ? id : alias->second;
}

void OVSyncProject::ChangeItemId(const std::string& oldId, const std::string& newId)
{
    // Must come before the erase, which removes the old id's direct entry.
    OVSyncItem* item = FindItem(oldId);
    itemsById.erase(oldId);
    if (item) {
        item->id = newId;
        item->state.itemId = newId;
        item->SetProvisional(false);
        itemsById[newId] = item;
    }
    idAliases[oldId] = newId;
}

void OVSyncProject::SetFieldTitle(const std::string& fieldId, const std::string& title)
{
    fieldTitles[fieldId] = title;
}

void OVSyncProject::ClearFieldTitles()
{
    fieldTitles.clear();
}

int32_t OVSyncProject::IndexOfRootItem(const std::string& id) const
{
    for (size_t i = 0; i < roots.size(); ++i) {
        if (roots[i]->GetId() == id) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

OVSyncItem* OVSyncProject::GetInboxItem()
{
    // An inbox whose id was replaced is still found through its alias. When GetInbox gives null,
    // the stored id becomes empty, so the next call asks again.
    if (!inboxId.empty()) {
        if (OVSyncItem* known = FindItem(inboxId)) {
            return known;
        }
    }
    OVSyncItem* inbox = GetInbox();
    inboxId = inbox ? inbox->GetId() : std::string();
    return inbox;
}

Json::Value OVSyncProject::GetProgressJson() const
{
    Json::Value progress(Json::objectValue);
    progress["show"] = false;
    progress["label"] = "";
    progress["progress"] = 1;
    return progress;
}

int32_t OVSyncProject::MaxFieldLength(const std::string& /*fieldId*/) const
{
    return -1;
}

std::string OVSyncProject::GetFieldTitle(const std::string& fieldId) const
{
    auto found = fieldTitles.find(fieldId);
    return found == fieldTitles.end() ? std::string() : found->second;
}

// Tells a field stored with an empty title from an unknown one, since GetFieldTitle returns "" for
// both.
bool OVSyncProject::HasFieldTitle(const std::string& fieldId) const
{
    return fieldTitles.count(fieldId) > 0;
}

bool OVSyncProject::DateFieldHasTime(const std::string& /*fieldId*/) const
{
    return false;
}
