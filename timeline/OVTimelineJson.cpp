// The timeline's JSON document: its writer, its reader and the fix-ups every loader runs.

#include <string>
#include <unordered_set>
#include <utility>

#include "foundation/OVDocumentError.h"
#include "foundation/TextUtils.h"
#include "template/TemplateReading.h"
#include "timeline/OVTimeline.h"

namespace {

constexpr int32_t kFileVersion = 2;
constexpr int32_t kNewerVersionCode = 20;
const char* const kNewerVersionMessage =
    "This file was created with a newer version of Orvel Timeline. Please update to the latest version.";
const char* const kMissingTemplate = "timeline is missing template";
const char* const kInvalidTemplate = "timeline has invalid template";

// The elements of an array member; anything else has none.
const Json::Value& ArrayMember(const Json::Value& object, const char* key)
{
    static const Json::Value kNone(Json::arrayValue);
    const Json::Value* member = object.find(key, key + std::char_traits<char>::length(key));
    return member && member->isArray() ? *member : kNone;
}

}  // namespace

Json::Value OVTimeline::ToJson(const std::string& documentPath) const
{
    if (!storedJson.isObject()) {
        storedJson = Json::Value(Json::objectValue);
    }
    storedJson["fileVersion"] = kFileVersion;
    // Every member below is set on `out`, the copy handed out, never on storedJson: the stored
    // object then stays as small as the reader left it, and members no part writes yet come
    // from it unchanged.
    Json::Value out = storedJson;
    if (metaTemplate) {
        out["template"] = metaTemplate->ToJson(documentPath);
    }

    Json::Value& eventArray = out["events"] = Json::Value(Json::arrayValue);
    for (const auto& [id, event] : events.items) {
        eventArray.append(event->ToJson(documentPath));
    }
    // "entities": written here by the entity model.
    // "dependencies": written here by event dependencies.
    Json::Value& tagArray = out["tags"] = Json::Value(Json::arrayValue);
    for (const std::string& tag : tags) {
        tagArray.append(tag);
    }
    // "bookmarks": written here by the bookmark model.
    // "currentFilter" and "savedFilters": written here by the filter model ("currentFilter"
    // removed from `out` when there is none).

    Json::Value& syncArray = out["syncData"] = Json::Value(Json::arrayValue);
    for (const auto& [key, syncData] : syncDataByProject) {
        syncArray.append(syncData->ToJson(documentPath));
    }
    // "todos" and "suggestions": written here by the to-do and suggestion lists.
    out["uiState"] = uiState.ToJson();
    return out;
}

std::unique_ptr<OVTimeline> OVTimeline::FromJson(const Json::Value& object, const std::string& documentPath,
                                                 const std::string& workingFolder, OVDocumentError& error)
{
    return ReadJson(object, false, documentPath, workingFolder, error);
}

std::unique_ptr<OVTimeline> OVTimeline::FromJson(Json::Value&& object, const std::string& documentPath,
                                                 const std::string& workingFolder, OVDocumentError& error)
{
    return ReadJson(object, true, documentPath, workingFolder, error);
}

std::unique_ptr<OVTimeline> OVTimeline::ReadJson(const Json::Value& object, bool releaseEvents,
                                                 const std::string& documentPath, const std::string& workingFolder,
                                                 OVDocumentError& error)
{
    auto timeline = std::make_unique<OVTimeline>();
    timeline->recordUndo = false;
    // Members the writer always rewrites are read below and not kept a second time; a part that
    // reads its member adds the member's name here.
    timeline->storedJson = TemplateReading::CopyWithout(object, {"template", "events", "tags", "uiState", "syncData"});

    int32_t fileVersion = 0;
    if (object.isMember("fileVersion")) {
        fileVersion = object["fileVersion"].asInt();
        if (fileVersion > kFileVersion) {
            TemplateReading::Fail(error, kNewerVersionCode, kNewerVersionMessage);
            return nullptr;
        }
    }

    if (!object.isMember("template")) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, kMissingTemplate);
        return nullptr;
    }
    std::unique_ptr<OVTemplate> metaTemplate =
        OVTemplate::FromJson(object["template"], timeline.get(), fileVersion, error);
    if (!metaTemplate) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, kInvalidTemplate);
        return nullptr;
    }
    timeline->SetMetaTemplate(std::shared_ptr<OVTemplate>(std::move(metaTemplate)));

    // "entities": read here by the entity model (an empty list when absent).

    std::vector<std::string> tagList;
    for (const Json::Value& tag : ArrayMember(object, "tags")) {
        tagList.push_back(tag.asString());
    }
    timeline->SetTags(tagList);

    for (const std::string& tag : tagList) {
        timeline->loadingTagIndex.emplace(ToLowerLocale(tag), tag);
    }
    std::vector<std::unique_ptr<OVEvent>> readEvents;
    for (const Json::Value& element : ArrayMember(object, "events")) {
        if (std::unique_ptr<OVEvent> event =
                OVEvent::FromJson(element, *timeline, documentPath, workingFolder, fileVersion, error)) {
            readEvents.push_back(std::move(event));
        }
        if (releaseEvents) {
            // The object is the caller's hand-over, not a constant: the heap its event held is
            // reused at once by the next events' model objects.
            const_cast<Json::Value&>(element) = Json::Value();
        }
    }
    // Swapped out rather than cleared, which would keep its buckets.
    std::unordered_map<std::string, std::string>().swap(timeline->loadingTagIndex);
    DropDuplicateEvents(readEvents, error);
    timeline->SetEvents(std::move(readEvents));
    timeline->ResolveParents(error);

    // "dependencies": read here by event dependencies.
    // "bookmarks": read here by the bookmark model.

    if (object.isMember("uiState")) {
        timeline->uiState.FromJson(object["uiState"]);
    }

    // "currentFilter" and "savedFilters": read here by the filter model.

    for (const Json::Value& element : ArrayMember(object, "syncData")) {
        if (std::unique_ptr<OVSyncData> syncData = OVSyncData::FromJson(element, *timeline, error)) {
            const std::string key = syncData->GetUniqueId();
            timeline->syncDataByProject[key] = std::move(syncData);
        }
    }

    // "todos" and "suggestions": read here by the to-do and suggestion lists.

    timeline->UpdateFadedEvents();
    timeline->RenumberEntitySortOrders();
    timeline->CollectTags();
    timeline->ObserveEntityEvents();
    timeline->recordUndo = true;
    return timeline;
}

void OVTimeline::ResolveParents(OVDocumentError& error)
{
    // Parents are joined only once every event exists, so a child may come before its parent.
    // Once parents react to new children (scheduling, calculated values), that reaction is held
    // while they attach here and run once per parent, so reading stays linear.
    for (const auto& [id, event] : events.items) {
        event->ResolveParent(*this, error);
    }
}

void OVTimeline::UpdateFadedEvents()
{
    // Fading (calculated values) runs OVEvent::UpdateFadedState with the fading property here.
}

void OVTimeline::RenumberEntitySortOrders()
{
    // The entity model numbers each type's entities and resolves their event ties here.
}

void OVTimeline::CollectTags()
{
    // Through a case-folded set: comparing every event tag with every tag collected would be
    // quadratic in a timeline with many distinct tags.
    std::unordered_set<std::string> seen;
    std::vector<std::string> collected;
    for (const auto& [id, event] : events.items) {
        for (const std::string& tag : event->GetTags()) {
            if (seen.insert(ToLowerLocale(tag)).second) {
                collected.push_back(tag);
            }
        }
    }
    // Moved in rather than copied, so the list read from the file leaves no spare capacity.
    tags = std::move(collected);
}

void OVTimeline::ObserveEntityEvents()
{
    // The entity model has each entity observe the events its creation and destruction are tied
    // to here.
}
