// What travels with a timeline besides its content: bookmarks made by the view, to-dos,
// suggestions, sync records and the ids of older files; and the lists of files and links the
// document commands package, copy or download.

#include <algorithm>
#include <set>

#include "foundation/TextUtils.h"
#include "timeline/OVTimeline.h"

namespace {

// The first to-do with the id, or the end.
template <class Todos>
auto FindTodoEntry(Todos& todos, const std::string& id)
{
    // A template, so the same search gives MoveTodo an iterator it can erase through and FindTodo
    // a read-only one.
    return std::find_if(todos.begin(), todos.end(), [&](const auto& todo) { return todo->GetId() == id; });
}

}  // namespace

// The timeline takes over the new bookmark; the caller gets a plain pointer that it must not
// delete.
OVBookmark* OVTimeline::CreateBookmark(const std::string& name, int64_t timestamp, double unitScale)
{
    std::shared_ptr<OVBookmark> bookmark = OVBookmark_Auto::Create(timestamp, unitScale, Guid::NewGuid(), name);
    // Taken before the move below, which leaves the shared pointer empty.
    OVBookmark* plain = bookmark.get();
    SetBookmark(std::move(bookmark));
    return plain;
}

void OVTimeline::AddTodo(const std::string& text)
{
    todos.push_back(TodoItem::Create(Guid::NewGuidString(), text, false));
}

void OVTimeline::EditTodo(const std::string& id, const std::string& text)
{
    if (TodoItem* todo = FindTodo(id)) {
        todo->SetText(text);
    }
}

void OVTimeline::MarkTodo(const std::string& id, bool complete)
{
    if (TodoItem* todo = FindTodo(id)) {
        todo->SetComplete(complete);
    }
}

// The index counts places in the list as it is without the moved item. With [A, B, C], moving A to
// 1 first leaves [B, C] and then gives [B, A, C]. An index of 9 is clamped to 2, the end, and -1
// to 0, the front. An unknown id changes nothing.
void OVTimeline::MoveTodo(const std::string& id, int32_t index)
{
    auto found = FindTodoEntry(todos, id);
    if (found == todos.end()) {
        return;
    }
    // The item is taken out of its slot first, since erasing the slot while it still owned the
    // item would destroy it.
    std::unique_ptr<TodoItem> moved = std::move(*found);
    todos.erase(found);
    const auto position =
        static_cast<std::ptrdiff_t>(std::clamp<int64_t>(index, 0, static_cast<int64_t>(todos.size())));
    todos.insert(todos.begin() + position, std::move(moved));
}

// Erases every entry with the id, where FindTodo reaches just the first. Pointers that FindTodo
// gave out for these entries are dead afterwards.
void OVTimeline::DeleteTodo(const std::string& id)
{
    std::erase_if(todos, [&](const std::unique_ptr<TodoItem>& todo) { return todo->GetId() == id; });
}

// The list keeps ownership. MoveTodo shifts the owning pointer and not the item itself, so a
// result stays valid across a move, but not across DeleteTodo.
TodoItem* OVTimeline::FindTodo(const std::string& id) const
{
    auto found = FindTodoEntry(todos, id);
    return found == todos.end() ? nullptr : found->get();
}

Json::Value OVTimeline::TodosToJson() const
{
    Json::Value array(Json::arrayValue);
    for (const auto& todo : todos) {
        array.append(todo->ToJson(""));
    }
    return array;
}

// Adding an id that is already listed does nothing, so its complete flag survives.
void OVTimeline::AddSuggestion(const std::string& id)
{
    if (!HasSuggestion(id)) {
        suggestions.push_back({id, false});
    }
}

bool OVTimeline::HasSuggestion(const std::string& id) const
{
    return std::any_of(suggestions.begin(), suggestions.end(),
                       [&](const SuggestionItem& item) { return item.id == id; });
}

// False stands both for an open suggestion and for an id that is not listed; HasSuggestion tells
// the two apart.
bool OVTimeline::IsSuggestionComplete(const std::string& id) const
{
    for (const SuggestionItem& item : suggestions) {
        if (item.id == id) {
            return item.complete;
        }
    }
    return false;
}

void OVTimeline::SetSuggestionComplete(const std::string& id, bool complete)
{
    for (SuggestionItem& item : suggestions) {
        if (item.id == id) {
            item.complete = complete;
        }
    }
}

// Stops at the first match, which is enough for entries made by AddSuggestion, as it refuses a
// second one with the same id.
void OVTimeline::RemoveSuggestion(const std::string& id)
{
    auto found =
        std::find_if(suggestions.begin(), suggestions.end(), [&](const SuggestionItem& item) { return item.id == id; });
    if (found != suggestions.end()) {
        suggestions.erase(found);
    }
}

void OVTimeline::SuggestionsToJson(Json::Value& out) const
{
    // Replaces whatever the caller's value held, and makes an empty list come out as an empty
    // array instead of null.
    out = Json::Value(Json::arrayValue);
    for (const SuggestionItem& item : suggestions) {
        Json::Value entry(Json::objectValue);
        entry["id"] = item.id;
        entry["complete"] = item.complete;
        out.append(entry);
    }
}

std::vector<std::string> OVTimeline::CollectDocumentFiles() const
{
    // An image without a thumbnail file has the image's own path as its thumbnail path, and
    // two events may name one file: each path is listed (and packed) once. A path outside the
    // working folder never joins the package.
    std::vector<std::string> files;
    std::set<std::string> listed;
    auto list = [&](const OVAttachment& attachment, std::string path) {
        // The folder test comes first, so outside paths never enter the set. The insert reports
        // false for a path seen before, which keeps the result free of repeats and in order of
        // first appearance.
        if (attachment.IsInWorkingFolder(path) && listed.insert(path).second) {
            files.push_back(std::move(path));
        }
    };
    auto withoutScheme = [](std::string path) {
        ReplaceAll(path, "file://", "");
        return path;
    };
    for (const auto& [id, event] : events.items) {
        if (const OVAttachment* image = event->GetImage()) {
            list(*image, withoutScheme(NormalizePathSeparators(image->GetFilePath())));
            list(*image, NormalizePathSeparators(image->GetThumbnailPath()));
        }
        for (const OVAttachment* attachment : event->GetAttachments()) {
            list(*attachment, withoutScheme(NormalizePathSeparators(attachment->GetFilePath())));
        }
    }
    return files;
}

// An event gives one entry for each of its local links, so its id can occur several times. The
// link pointers are borrowed from the events.
std::vector<OVTimeline::LinkEntry> OVTimeline::CollectLocalLinks() const
{
    std::vector<LinkEntry> links;
    for (const auto& [id, event] : events.items) {
        for (OVExternalLink* link : event->GetExternalLinks()) {
            if (!link->IsWebLink()) {
                links.emplace_back(id, link);
            }
        }
    }
    return links;
}

namespace {

// The event's first link to an image file, or null.
OVExternalLink* FirstImageLink(const OVEvent& event)
{
    // Only the file name decides here, so the link found may be local or on the web; the two
    // callers below sort that out.
    for (OVExternalLink* link : event.GetExternalLinks()) {
        if (OVAttachment::IsImageFileName(link->GetAbsolutePath())) {
            return link;
        }
    }
    return nullptr;
}

}  // namespace

// Only an event's first image link counts. If that one is a web link, a local image link after it
// is not listed here, and so an event appears at most once, either here or in
// CollectRemoteImageLinks.
std::vector<OVTimeline::LinkEntry> OVTimeline::CollectLocalImageLinks() const
{
    std::vector<LinkEntry> links;
    for (const auto& [id, event] : events.items) {
        OVExternalLink* link = FirstImageLink(*event);
        if (link && !link->IsWebLink()) {
            links.emplace_back(id, link);
        }
    }
    return links;
}

std::vector<OVTimeline::LinkEntry> OVTimeline::CollectRemoteImageLinks() const
{
    std::vector<LinkEntry> links;
    for (const auto& [id, event] : events.items) {
        OVExternalLink* link = FirstImageLink(*event);
        if (link && link->IsWebLink()) {
            links.emplace_back(id, link);
        }
    }
    return links;
}

// With create false this is a pure lookup that can return null. The record stays owned by the
// timeline in either case.
OVSyncData* OVTimeline::GetOrCreateSyncData(const std::string& projectKey, bool create)
{
    auto found = syncDataByProject.find(projectKey);
    if (found != syncDataByProject.end()) {
        return found->second.get();
    }
    if (!create) {
        return nullptr;
    }
    // The index operator adds an empty slot under the key, and the reference lets the next line
    // fill it without a second lookup.
    std::unique_ptr<OVSyncData>& made = syncDataByProject[projectKey];
    made = OVSyncData::Create(projectKey);
    return made.get();
}

// The map is a copy, but the records in it are not: a pointer dies when ForgetSyncData drops its
// project.
std::map<std::string, OVSyncData*> OVTimeline::GetSyncDataByProject() const
{
    std::map<std::string, OVSyncData*> copy;
    for (const auto& [key, syncData] : syncDataByProject) {
        copy.emplace(key, syncData.get());
    }
    return copy;
}

void OVTimeline::ForgetSyncData(const std::string& projectKey)
{
    syncDataByProject.erase(projectKey);
}

// Mapping the same number again overwrites the earlier Guid.
void OVTimeline::MapLegacyImportId(int32_t id, const Guid& guid)
{
    legacyImportIds[id] = guid;
}

// An unknown number gives a default-made Guid, so callers need no separate found flag.
Guid OVTimeline::GetLegacyImportGuid(int32_t id) const
{
    auto found = legacyImportIds.find(id);
    return found == legacyImportIds.end() ? Guid() : found->second;
}

void OVTimeline::SetUIStateValue(const std::string& key, const FLLibrary::FLData& value)
{
    // Set takes the value first and the key second, the reverse of this method's own parameters.
    uiState.Set(value, key);
}
