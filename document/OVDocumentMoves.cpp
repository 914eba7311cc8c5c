// The commands of dragging and arranging: moves and resizes on the view's range property, shifts
// by a duration, lanes and parents, the order of entities and entity types, grouping the lanes by
// a type, and making the selected events consecutive. Each runs in one event group.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "calendar/OVTimeSpan.h"
#include "document/OVDocument.h"
#include "foundation/FLData.h"
#include "foundation/Guid.h"
#include "foundation/NumberText.h"
#include "model/OVEvent.h"
#include "template/OVEntityType.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeValue.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace {

constexpr const char* kGroupByTypeKey = "GroupByTypeGUID";

// What grouping the lanes by a type completes, by the type's exact name.
const char* GroupingSuggestions(const std::string& typeName)
{
    if (typeName == "Employee") {
        return "pm_view_employee_tasks";
    }
    if (typeName == "Character") {
        return "fiction_group_by_character,screenplay_group_by_character";
    }
    if (typeName == "Person") {
        return "generic_group_by_person";
    }
    return nullptr;
}

// The number at the start of a typed shift, never read by the locale; none for one the timeline
// cannot take as a 64-bit count of units ("inf", "nan", "1e400", 1e19).
std::optional<double> ReadShiftUnits(const std::string& text)
{
    const std::optional<double> value = ReadNumberText(text);
    if (!value || !TruncateToInt64(*value)) {
        return std::nullopt;
    }
    return value;
}

bool IsDateRange(const OVRangeProperty* rangeProperty)
{
    return rangeProperty != nullptr && rangeProperty->GetType() == "date";
}

}  // namespace

void OVDocument::MoveEventWithIdToTimestamp(const std::string& eventId, int64_t timestamp, int32_t precision)
{
    auto group = MakeEventGroup();
    if (timeline && viewModel) {
        timeline->MoveEventToValue(Guid(eventId), timestamp, precision, viewModel->GetRangeProperty());
    }
}

void OVDocument::ResizeEventWithIdToEndTimestamp(const std::string& eventId, int64_t timestamp, int32_t precision)
{
    auto group = MakeEventGroup();
    if (timeline && viewModel) {
        timeline->ResizeEventToValue(Guid(eventId), timestamp, precision, viewModel->GetRangeProperty());
    }
}

void OVDocument::MoveEventsWithIdsBySpan(const std::string& ids, const OVTimeSpan& span)
{
    auto group = MakeEventGroup();
    OVRangeProperty* rangeProperty = viewModel ? viewModel->GetRangeProperty() : nullptr;
    if (timeline && IsDateRange(rangeProperty)) {
        timeline->MoveEventsByDuration(ids, span, rangeProperty);
    }
}

void OVDocument::ResizeEventsWithIdsBySpan(const std::string& ids, const OVTimeSpan& span)
{
    auto group = MakeEventGroup();
    OVRangeProperty* rangeProperty = viewModel ? viewModel->GetRangeProperty() : nullptr;
    if (timeline && IsDateRange(rangeProperty)) {
        timeline->ResizeEventsByDuration(ids, span, rangeProperty);
    }
}

void OVDocument::MoveEventsWithIdsByValue(const std::string& ids, double units)
{
    auto group = MakeEventGroup();
    // The timeline would saturate an infinity into a move to the end of the axis.
    if (timeline && viewModel && std::isfinite(units)) {
        timeline->MoveEventsByValue(ids, units, viewModel->GetRangeProperty());
    }
}

void OVDocument::ResizeEventsWithIdsByValue(const std::string& ids, double units)
{
    auto group = MakeEventGroup();
    if (timeline && viewModel && std::isfinite(units)) {
        timeline->ResizeEventsByValue(ids, units, viewModel->GetRangeProperty());
    }
}

void OVDocument::MoveSelectedEventsByDuration(const std::string& duration)
{
    auto group = MakeEventGroup();
    OVRangeProperty* rangeProperty = viewModel ? viewModel->GetRangeProperty() : nullptr;
    if (!timeline || rangeProperty == nullptr) {
        return;
    }
    const std::string ids = JoinGuidList(viewModel->GetSelectedEventIds());
    if (IsDateRange(rangeProperty)) {
        timeline->MoveEventsBySpanText(ids, duration, rangeProperty);
        return;
    }
    const std::optional<double> units = ReadShiftUnits(duration);
    if (!units) {
        return;
    }
    auto shift = MakeEventGroup();
    timeline->MoveEventsByValue(ids, *units, rangeProperty);
}

void OVDocument::MoveEventsWithIdsToLane(const std::string& ids, const std::string& laneId)
{
    auto group = MakeEventGroup();
    if (!timeline) {
        return;
    }
    const Guid lane(laneId);
    if (lane.IsNull()) {
        MoveEventsToEmptyLane(ids);
    } else {
        timeline->MoveEventsToLane(ids, lane);
    }
}

void OVDocument::CopyEventsWithIdsToLane(const std::string& ids, const std::string& laneId)
{
    auto group = MakeEventGroup();
    if (!timeline) {
        return;
    }
    const Guid lane(laneId);
    if (lane.IsNull()) {
        MoveEventsToEmptyLane(ids);
    } else {
        timeline->CopyEventsToLane(ids, lane);
    }
}

void OVDocument::MoveEventsToEmptyLane(const std::string& ids)
{
    auto group = MakeEventGroup();
    const OVEntityType* type = viewModel ? viewModel->GetLaneEntityType() : nullptr;
    if (timeline && type != nullptr) {
        timeline->RemoveEventsFromLaneType(ids, type->GetId());
    }
}

void OVDocument::MoveEventsWithIdsToParent(const std::string& ids, const std::string& parentId,
                                           bool makeStartAndEndChildren)
{
    auto group = MakeEventGroup();
    if (timeline) {
        timeline->MoveEventsToParent(ids, Guid(parentId), makeStartAndEndChildren);
    }
}

void OVDocument::MoveEntityToPositionOfEntity(const std::string& entityId, const std::string& targetId)
{
    auto group = MakeEventGroup();
    if (timeline) {
        timeline->MoveEntityToPositionOfEntity(Guid(entityId), Guid(targetId));
    }
}

void OVDocument::MoveEntityTypeToPositionOfEntityType(const std::string& typeName, const std::string& targetName)
{
    auto group = MakeEventGroup();
    if (!timeline) {
        return;
    }
    timeline->MoveEntityTypeToPositionOfEntityType(typeName, targetName);
    if (viewModel) {
        viewModel->SetNeedsUpdate();
    }
    SendTemplate();
    SendEntityDetails();
    SendLaneTypes();
    // Sent just now: the end of the group need not send them again.
    templateNeedsSend = false;
    if (viewModel) {
        viewModel->ClearEntitiesChanged();
    }
}

void OVDocument::GroupLanesByType(const std::string& typeName)
{
    auto group = MakeEventGroup();
    if (!timeline || timeline->GetMetaTemplate() == nullptr) {
        return;
    }
    OVEntityType* type = timeline->GetMetaTemplate()->GetEntityTypeByName(typeName);
    if (viewModel) {
        // Forced, so that the page hears "None" even when nothing grouped the lanes before.
        viewModel->SetLaneEntityType(type, true);
    }
    timeline->SetUIStateValue(kGroupByTypeKey, FLLibrary::FLData(type ? type->GetId().ToString() : std::string()));
    if (const char* suggestions = GroupingSuggestions(typeName)) {
        MarkSuggestions(suggestions);
    }
}

void OVDocument::MakeConsecutive()
{
    auto group = MakeEventGroup();
    OVRangeProperty* rangeProperty = viewModel ? viewModel->GetRangeProperty() : nullptr;
    if (!timeline || rangeProperty == nullptr) {
        return;
    }
    const Guid rangePropertyId = rangeProperty->GetId();
    std::vector<OVEvent*> events;
    for (const Guid& id : viewModel->GetSelectedEventIds()) {
        OVEvent* event = timeline->GetEvent(id);
        const OVRangeValue* value = event ? event->GetRangeValue(rangePropertyId) : nullptr;
        if (value && value->GetPosition() && value->GetEndPosition()) {
            events.push_back(event);
        }
    }
    std::stable_sort(events.begin(), events.end(), [&](const OVEvent* a, const OVEvent* b) {
        return a->GetRangeValue(rangePropertyId)->GetPosition()->GetValue() <
               b->GetRangeValue(rangePropertyId)->GetPosition()->GetValue();
    });
    for (size_t i = 1; i < events.size(); ++i) {
        // Read after the previous move: each event starts where the one before now ends.
        const OVRangeValue* previous = events[i - 1]->GetRangeValue(rangePropertyId);
        if (previous == nullptr || previous->GetEndPosition() == nullptr) {
            continue;
        }
        const OVRangePosition& end = *previous->GetEndPosition();
        // By value, not through a double: large date values would lose their last seconds.
        timeline->MoveEventToValue(events[i]->GetId(), end.GetValue(), end.GetPrecision(), rangeProperty);
    }
}
