// The document's setter commands: one field of the listed events or of one entity, display
// settings with their own undo action, entity columns, the filter switch and the find-state text.
// Each runs in one event group, so a command is one undo step and one push to the page; ids that
// name nothing are passed over and texts that do not read change nothing.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

#include "calendar/OVTimeSpan.h"
#include "document/OVDocument.h"
#include "document/PageJson.h"
#include "foundation/Guid.h"
#include "foundation/JsonText.h"
#include "foundation/TextUtils.h"
#include "foundation/UndoManager.h"
#include "model/OVEntity.h"
#include "model/OVEvent.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeSpan.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace {

constexpr const char* kCreationSuggestions = "fiction_character_age,generic_person_age";

std::vector<Guid> EventIds(const std::string& ids)
{
    return ParseGuidList(ids, ",");
}

// A duration text on the range property, null when it names no duration: the range property's
// own reader gives a zero span for any text, which would shorten an event to nothing on a typo.
std::unique_ptr<OVRangeSpan> ReadSpan(const OVRangeProperty& rangeProperty, const std::string& text)
{
    if (rangeProperty.GetType() == "date") {
        bool recognised = false;
        OVTimeSpan::Parse(text, recognised);
        if (!recognised) {
            return nullptr;
        }
    }
    return rangeProperty.ParseSpan(text);
}

bool ParsesAsJson(const std::string& text)
{
    Json::Value parsed;
    return ParseJsonText(text, parsed);
}

// The template's range property of that id; null without a timeline.
OVRangeProperty* FindRangeProperty(const OVTimeline* timeline, const std::string& rangePropertyId)
{
    const OVTemplate* metaTemplate = timeline ? timeline->GetMetaTemplate() : nullptr;
    return metaTemplate ? metaTemplate->GetRangeProperty(Guid(rangePropertyId)) : nullptr;
}

}  // namespace

void OVDocument::SetSelectedEventsTitle(const std::string& ids, const std::string& title)
{
    auto group = MakeEventGroup();
    if (!timeline) {
        return;
    }
    for (const Guid& id : EventIds(ids)) {
        timeline->SetEventTitle(id, title);
    }
}

void OVDocument::SetSelectedEventsColor(const std::string& ids, const std::string& colorName)
{
    auto group = MakeEventGroup();
    if (!timeline) {
        return;
    }
    // A name the template lacks is ignored (the timeline's setter does so): an event without a
    // named colour could not be exported.
    for (const Guid& id : EventIds(ids)) {
        timeline->SetEventColor(id, colorName);
    }
}

void OVDocument::SetSelectedEventsParent(const std::string& ids, const std::string& parentId,
                                         bool makeStartAndEndChildren)
{
    auto group = MakeEventGroup();
    if (!timeline) {
        return;
    }
    // Only ids that name events go on: a list naming none must not turn the parent into a
    // container with start and end children of its own.
    std::vector<Guid> found;
    for (const Guid& id : EventIds(ids)) {
        if (timeline->GetEvent(id)) {
            found.push_back(id);
        }
    }
    if (!found.empty()) {
        timeline->SetEventParent(found, Guid(parentId), makeStartAndEndChildren);
    }
}

void OVDocument::SelectedEventsValueChanged(const std::string& ids, const std::string& value,
                                            const std::string& propertyId)
{
    auto group = MakeEventGroup();
    if (!timeline) {
        return;
    }
    const Guid property(propertyId);
    for (const Guid& id : EventIds(ids)) {
        timeline->SetEventTextValue(id, property, value);
    }
}

void OVDocument::SetSelectedEventsPropertyValue(const std::string& ids, const std::string& value,
                                                const std::string& propertyId)
{
    auto group = MakeEventGroup();
    if (!timeline) {
        return;
    }
    const Guid property(propertyId);
    for (const Guid& id : EventIds(ids)) {
        timeline->SetEventValueFromText(id, property, value);
    }
    // A list property may have gained an option, which the page's template must show.
    templateNeedsSend = true;
}

void OVDocument::SelectedEventsRangePositionChanged(const std::string& ids, int64_t timestamp, int32_t precision,
                                                    const std::string& rangePropertyId)
{
    auto group = MakeEventGroup();
    OVRangeProperty* rangeProperty = FindRangeProperty(timeline.get(), rangePropertyId);
    if (!rangeProperty) {
        return;
    }
    for (const Guid& id : EventIds(ids)) {
        timeline->MoveEventToValue(id, timestamp, precision, rangeProperty);
    }
}

void OVDocument::SelectedEventsRangeEndPositionChanged(const std::string& ids, int64_t timestamp, int32_t precision,
                                                       const std::string& rangePropertyId)
{
    auto group = MakeEventGroup();
    OVRangeProperty* rangeProperty = FindRangeProperty(timeline.get(), rangePropertyId);
    if (!rangeProperty) {
        return;
    }
    for (const Guid& id : EventIds(ids)) {
        timeline->ResizeEventToValue(id, timestamp, precision, rangeProperty);
    }
}

void OVDocument::SelectedEventsRangeSpanChanged(const std::string& ids, const std::string& span,
                                                const std::string& rangePropertyId)
{
    auto group = MakeEventGroup();
    OVRangeProperty* rangeProperty = FindRangeProperty(timeline.get(), rangePropertyId);
    if (!rangeProperty) {
        return;
    }
    for (const Guid& id : EventIds(ids)) {
        OVEvent* event = timeline->GetEvent(id);
        std::unique_ptr<OVRangeSpan> parsed = event ? ReadSpan(*rangeProperty, span) : nullptr;
        if (parsed) {
            event->SetSpan(std::move(parsed), rangeProperty);
        }
    }
}

void OVDocument::SetSelectedEventsRangeStart(const std::string& ids, const std::string& start,
                                             const std::string& rangePropertyId)
{
    auto group = MakeEventGroup();
    OVRangeProperty* rangeProperty = FindRangeProperty(timeline.get(), rangePropertyId);
    if (!rangeProperty) {
        return;
    }
    for (const Guid& id : EventIds(ids)) {
        timeline->SetEventStartFromText(id, rangeProperty->GetId(), start);
    }
}

void OVDocument::SetSelectedEventsRangeEnd(const std::string& ids, const std::string& end,
                                           const std::string& rangePropertyId)
{
    auto group = MakeEventGroup();
    OVRangeProperty* rangeProperty = FindRangeProperty(timeline.get(), rangePropertyId);
    if (!rangeProperty) {
        return;
    }
    for (const Guid& id : EventIds(ids)) {
        timeline->SetEventEndFromText(id, rangeProperty->GetId(), end);
    }
}

void OVDocument::SetEntityName(const std::string& entityId, const std::string& name)
{
    auto group = MakeEventGroup();
    if (timeline) {
        timeline->SetEntityName(Guid(entityId), name);
    }
    SendEntityDetails();
}

void OVDocument::SetEntityNotes(const std::string& entityId, const std::string& notes)
{
    auto group = MakeEventGroup();
    if (timeline) {
        timeline->SetEntityNotes(Guid(entityId), notes);
    }
    SendEntityDetails();
}

void OVDocument::SetEntityColor(const std::string& entityId, const std::string& colorName)
{
    auto group = MakeEventGroup();
    if (timeline) {
        timeline->SetEntityColor(Guid(entityId), colorName);
    }
    SendEntityDetails();
}

namespace {

// The date text the entity's creation or end position takes: a text the default range property
// cannot read clears the date as an empty one does, so the page's field and the entity agree.
std::string EntityDateText(const OVTimeline& timeline, const std::string& text)
{
    const OVTemplate* metaTemplate = timeline.GetMetaTemplate();
    const OVRangeProperty* rangeProperty = metaTemplate ? metaTemplate->GetDefaultRangeProperty() : nullptr;
    if (text.empty() || !rangeProperty || !rangeProperty->ParsePosition(text)) {
        return std::string();
    }
    return text;
}

}  // namespace

void OVDocument::SetEntityCreatePosition(const std::string& entityId, const std::string& date)
{
    auto group = MakeEventGroup();
    const Guid id(entityId);
    if (timeline && timeline->GetEntity(id)) {
        timeline->SetEntityCreatePosition(id, EntityDateText(*timeline, date));
        MarkSuggestions(kCreationSuggestions);
    }
    SendEntityDetails();
}

void OVDocument::SetEntityDestroyPosition(const std::string& entityId, const std::string& date)
{
    auto group = MakeEventGroup();
    const Guid id(entityId);
    if (timeline && timeline->GetEntity(id)) {
        timeline->SetEntityDestroyPosition(id, EntityDateText(*timeline, date));
    }
    SendEntityDetails();
}

void OVDocument::SetEntityCreateEvent(const std::string& entityId, const std::string& eventId,
                                      const std::string& offset, bool offsetFromStart)
{
    auto group = MakeEventGroup();
    const Guid id(entityId);
    const Guid event(eventId);
    // Marked only when a tie is made: an event id that names nothing changes nothing.
    if (timeline && timeline->GetEntity(id) && timeline->GetEvent(event)) {
        timeline->SetEntityCreateEvent(id, event, offset, offsetFromStart);
        MarkSuggestions(kCreationSuggestions);
    }
    SendEntityDetails();
}

void OVDocument::SetEntityDestroyEvent(const std::string& entityId, const std::string& eventId,
                                       const std::string& offset, bool offsetFromStart)
{
    auto group = MakeEventGroup();
    if (timeline) {
        timeline->SetEntityDestroyEvent(Guid(entityId), Guid(eventId), offset, offsetFromStart);
    }
    SendEntityDetails();
}

void OVDocument::UpdateDisplaySettings(const std::string& json)
{
    auto group = MakeEventGroup();
    // A text that does not read would store nothing; recording an undo step for it would leave
    // an undo that does nothing.
    if (!viewModel || !ParsesAsJson(json)) {
        return;
    }
    // Undo calls this command again with the settings of now, which records the settings it
    // replaces in turn: that is the redo.
    std::string previous = viewModel->GetDisplaySettingsJson();
    GetUndoManager()->RecordAction([this, previous = std::move(previous)]() { UpdateDisplaySettings(previous); },
                                   "Display Settings", 0);
    viewModel->SetDisplaySettings(json);
}

void OVDocument::SetEntityColumnsState(const std::string& show, const std::string& hide)
{
    auto group = MakeEventGroup();
    if (!viewModel) {
        return;
    }
    for (const std::string& id : SplitString(show, ",")) {
        viewModel->SetEntityColumns(Guid(id), true);
    }
    for (const std::string& id : SplitString(hide, ",")) {
        viewModel->SetEntityColumns(Guid(id), false);
    }
}

void OVDocument::ToggleFilter(bool visible)
{
    auto group = MakeEventGroup();
    if (viewModel) {
        viewModel->SetFilterIsActive(visible);
    }
}

std::vector<std::string> OVDocument::GetSavedFilters() const
{
    return timeline ? timeline->GetSavedFilterNames() : std::vector<std::string>();
}

std::string OVDocument::GetFindStateJson(const OVFindState& findState)
{
    auto group = MakeEventGroup();
    if (!findState.found) {
        return std::string();
    }
    Json::Value object(Json::objectValue);
    object["scrollPosition"] = Json::Int64(findState.scrollPosition);
    object["selectEventId"] = findState.selectEventId.ToString();
    object["highlightString"] = findState.highlightString;
    return PageJsonBase64(object);
}
