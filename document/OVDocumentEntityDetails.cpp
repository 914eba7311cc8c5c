// What the document assembles for the page's lists (entity details, lane types, tags, the
// inspector data), a few view-model and sync values, and the forwarders through which the sync
// engine leaves work for the end-of-group flush.

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

#include "document/OVDocument.h"
#include "document/PageJson.h"
#include "foundation/Guid.h"
#include "foundation/TextUtils.h"
#include "model/OVEntity.h"
#include "model/OVEntityEventDependency.h"
#include "model/OVEvent.h"
#include "sync/OVSyncManager.h"
#include "template/OVEntityType.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace {

// Written by the position's own axis where it knows it, as a tie's offset below: a position is
// only ever formatted by a property of its own kind.
std::string PositionText(const OVRangeProperty* rangeProperty, const OVRangePosition* position)
{
    if (!position) {
        return std::string();
    }
    const OVRangeProperty* axis = position->GetRangeProperty() ? position->GetRangeProperty() : rangeProperty;
    return axis ? axis->FormatPosition(*position) : std::string();
}

}  // namespace

Json::Value OVDocument::EntityEventReference::ToJson() const
{
    Json::Value object(Json::objectValue);
    object["eventLabel"] = eventLabel;
    object["offsetString"] = offsetString;
    object["baseString"] = baseString;
    object["eventId"] = eventId.ToString();
    return object;
}

namespace {

// The reference of a tie; without a tie, or with one whose event is gone, empty texts and the
// null Guid, which the page takes for "no event". Returns whether there is an event.
bool ReferenceOf(const OVEntityEventDependency* tie, const OVRangeProperty* rangeProperty,
                 OVDocument::EntityEventReference& reference)
{
    const OVEvent* event = tie ? tie->GetEvent() : nullptr;
    if (!event) {
        return false;
    }
    reference.eventLabel = event->GetDisplayId() + ". " + event->GetTitle();
    // The tie's own axis made its offset (it is the default one unless that axis is gone); a
    // span is only ever written by a property of its own kind.
    const OVRangeProperty* axis = tie->GetRangeProperty() ? tie->GetRangeProperty() : rangeProperty;
    if (axis && tie->GetOffset()) {
        reference.offsetString = axis->FormatSpan(*tie->GetOffset());
    }
    reference.baseString = tie->GetAddToEnd() ? "end" : "start";
    reference.eventId = event->GetId();
    return true;
}

Json::Value DetailsToJson(const OVDocument::EntityDetails& details)
{
    Json::Value record(Json::objectValue);
    record["entityId"] = details.entityId;
    record["name"] = details.name;
    record["notes"] = details.notes;
    record["color"] = details.color;
    record["icon"] = details.icon;
    record["hasCreation"] = details.hasCreation;
    record["hasDestruction"] = details.hasDestruction;
    record["createPosition"] = details.createPosition;
    record["destroyPosition"] = details.destroyPosition;
    record["createEvent"] = details.createEvent.ToJson();
    record["destroyEvent"] = details.destroyEvent.ToJson();
    return record;
}

}  // namespace

std::map<std::string, std::vector<OVDocument::EntityDetails>> OVDocument::BuildEntityDetails()
{
    std::map<std::string, std::vector<EntityDetails>> details;
    const OVTemplate* metaTemplate = timeline ? timeline->GetMetaTemplate() : nullptr;
    if (!metaTemplate) {
        return details;
    }
    const OVRangeProperty* rangeProperty = metaTemplate->GetDefaultRangeProperty();
    for (const auto& [typeId, type] : metaTemplate->GetTypes()) {
        std::vector<OVEntity*> entities;
        for (const auto& [entityId, entity] : timeline->GetEntitiesOfType(type)) {
            entities.push_back(entity);
        }
        // Equal sort orders keep Guid order, so two sends of the same entities agree.
        std::stable_sort(entities.begin(), entities.end(),
                         [](const OVEntity* a, const OVEntity* b) { return a->GetSortOrder() < b->GetSortOrder(); });
        std::vector<EntityDetails>& records = details[type->GetName()];
        for (const OVEntity* entity : entities) {
            EntityDetails record;
            record.entityId = entity->GetId().ToString();
            record.name = entity->GetName();
            record.notes = entity->GetNotes();
            record.color = entity->GetColor();
            record.icon = type->GetIcon();
            record.hasCreation = ReferenceOf(entity->GetCreateEvent(), rangeProperty, record.createEvent);
            record.hasDestruction = ReferenceOf(entity->GetDestroyEvent(), rangeProperty, record.destroyEvent);
            record.createPosition = PositionText(rangeProperty, entity->GetCreateRangePosition());
            record.destroyPosition = PositionText(rangeProperty, entity->GetDestroyRangePosition());
            records.push_back(std::move(record));
        }
    }
    return details;
}

std::string OVDocument::GetEntityDetailsJson()
{
    Json::Value object(Json::objectValue);
    for (const auto& [typeName, records] : BuildEntityDetails()) {
        Json::Value list(Json::arrayValue);
        for (const EntityDetails& record : records) {
            list.append(DetailsToJson(record));
        }
        object[typeName] = std::move(list);
    }
    return PageJsonBase64(object);
}

std::vector<OVDocument::LaneType> OVDocument::GetLaneTypes()
{
    std::vector<LaneType> laneTypes;
    const OVTemplate* metaTemplate = timeline ? timeline->GetMetaTemplate() : nullptr;
    if (!metaTemplate) {
        return laneTypes;
    }
    const OVEntityType* grouping = viewModel ? viewModel->GetLaneEntityType() : nullptr;
    for (const auto& [typeId, type] : metaTemplate->GetTypes()) {
        laneTypes.push_back({typeId.ToString(), type->GetName(), type == grouping, false, type->GetSortOrder()});
    }
    std::stable_sort(laneTypes.begin(), laneTypes.end(),
                     [](const LaneType& a, const LaneType& b) { return a.sortOrder < b.sortOrder; });
    return laneTypes;
}

std::string OVDocument::GetGroupByTypeGuid()
{
    const OVEntityType* type = viewModel ? viewModel->GetLaneEntityType() : nullptr;
    return type && !type->GetId().IsNull() ? type->GetId().ToString() : std::string();
}

std::string OVDocument::GetTagsJson()
{
    std::vector<std::string> tags = timeline ? timeline->GetTags() : std::vector<std::string>();
    // Byte order, so case variants list upper case first whatever the locale.
    std::sort(tags.begin(), tags.end());
    Json::Value list(Json::arrayValue);
    for (const std::string& tag : tags) {
        list.append(tag);
    }
    if (viewModel) {
        viewModel->ClearTagsChanged();
    }
    return PageJsonBase64(list);
}

std::string OVDocument::GetInspectorDataJson()
{
    return viewModel ? viewModel->BuildInspectorData(GetSyncProjectKey()) : std::string();
}

bool OVDocument::IsFilterVisible()
{
    return viewModel && viewModel->IsFilterActive();
}

std::string OVDocument::GetSkinName()
{
    return viewModel ? viewModel->GetDisplaySkin() : std::string();
}

// ---- Sync values and forwarders ----

std::vector<std::pair<std::string, std::string>> OVDocument::GetSyncProjectFileFilters()
{
    return syncManager ? syncManager->GetProjectFileFilters() : std::vector<std::pair<std::string, std::string>>();
}

std::string OVDocument::GetSyncProjectKey()
{
    return syncManager ? syncManager->GetProjectSyncId() : std::string();
}

bool OVDocument::IsSyncProjectLinked()
{
    return syncManager && syncManager->IsProjectLinked();
}

void OVDocument::CloseSyncBinder()
{
    auto group = MakeEventGroup();
    if (syncManager) {
        syncManager->CloseProject();
    }
    if (viewModel) {
        viewModel->SetNeedsUpdate();
    }
}

void OVDocument::ForgetSyncProject(const std::string& projectKey)
{
    auto group = MakeEventGroup();
    if (!timeline || (syncManager && syncManager->IsProjectOpen() &&
                      EqualsIgnoreCase(syncManager->GetProjectSyncId(), projectKey))) {
        return;
    }
    if (timeline->GetOrCreateSyncData(projectKey, false)) {
        timeline->ForgetSyncData(projectKey);
        // Sync records are saved with the document but record no undo action: without this a
        // close would not offer to save the erasure.
        SetModified();
    }
}

void OVDocument::RemoveSyncLinkForProject(const std::string& ids, const std::string& projectKey)
{
    auto group = MakeEventGroup();
    if (syncManager && syncManager->IsProjectOpen() && EqualsIgnoreCase(syncManager->GetProjectSyncId(), projectKey)) {
        for (const Guid& id : ParseGuidList(ids, ",")) {
            syncManager->UnlinkEvent(id);
        }
    }
    if (viewModel) {
        viewModel->SetNeedsUpdate();
    }
}

void OVDocument::NotifySyncDataChanged()
{
    if (viewModel) {
        viewModel->SetNeedsUpdate();
    }
}
