// New documents from a template, replacing the timeline or its view model, the completed
// onboarding steps, and the commands that create events, entities and bookmarks.

#include <map>
#include <memory>
#include <vector>

#include "document/OVDocument.h"
#include "foundation/JsonText.h"
#include "foundation/OVPreferences.h"
#include "foundation/TextUtils.h"
#include "foundation/XmlDocument.h"
#include "model/OVEntity.h"
#include "model/OVEvent.h"
#include "sync/OVSyncManager.h"
#include "template/OVEntityType.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeValue.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace {

// Preference that holds the finished step ids of the program as one comma-joined text.
// GetCompletedOnboardingSteps splits it and MarkOnboardingStepComplete writes it back, so a step
// id must not contain a comma.
const char* const kOnboardingStepsKey = "OnboardingStepsComplete";
// One id for each kind of template. MarkSuggestions passes over the ids the current timeline does
// not have, so the whole list can be given without knowing the template.
const char* const kAddEventSuggestions = "pm_add_event,fiction_add_event,screenplay_add_event,generic_add_event";

// Suggestions an entity type's new entity completes, by the type's exact name.
const std::map<std::string, std::string> kAddEntitySuggestions = {
    {"Project", "pm_create_project"},
    {"Employee", "pm_add_employee"},
    {"Person", "generic_add_person"},
    {"Character", "fiction_add_character, screenplay_add_character"},
};

// Suggestions a new relationship completes, by the entity type's exact name.
const std::map<std::string, std::string> kAddRelationshipSuggestions = {
    {"Employee", "pm_assign_task"},          {"Character", "fiction_assign_character,screenplay_assign_character"},
    {"Person", "generic_assign_person"},     {"Arc", "fiction_divide_arcs,screenplay_divide_arcs"},
    {"Category", "generic_divide_category"},
};

}  // namespace

// ---- New from a template ----

bool OVDocument::NewFromTemplate(const std::string& templateXml, OVDocumentError& error)
{
    // A template that does not read leaves the document as it was, its timeline and undo history
    // included; the record says why.
    std::unique_ptr<XmlDocument> templateDocument = XmlDocument::Parse(templateXml, error);
    // Both are checked: a reported error stops the command even if the parser also returned a
    // document.
    if (error.code != 0 || !templateDocument)
        return false;
    // The new timeline is built completely before the old one is touched; a failure here returns
    // with its reason in the same error record.
    std::unique_ptr<OVTimeline> created = OVTimeline::CreateFromTemplateXml(*templateDocument, error);
    if (!created)
        return false;
    ReplaceTimeline(std::move(created));

    // Read from the new timeline, so this has to come after ReplaceTimeline.
    const std::vector<std::string> tasks = timeline->GetMetaTemplate()->GetOnboardingTasks();
    // One unfinished task is enough to add the whole list, the finished tasks included. A template
    // without tasks counts as complete and gets no suggestions.
    if (!AreOnboardingStepsComplete(tasks)) {
        for (const std::string& task : tasks) {
            auto group = MakeEventGroup();
            if (!timeline->HasSuggestion(task)) {
                timeline->AddSuggestion(task);
                if (viewModel) {
                    viewModel->SetNeedsUpdate();
                    SetModified();
                }
            }
        }
        // Creating the document is itself an onboarding step. The suggestions must already be in
        // the timeline, since MarkSuggestions ignores an id it cannot find there.
        for (const std::string& id : GetCreateTimelineSuggestionIds())
            MarkSuggestions(id);
    }
    // Comes after the suggestions have been added and marked, as the last step of a successful
    // creation.
    EnableUndo();
    return true;
}

// Takes ownership of the new timeline. The order matters: whatever refers to the old timeline is
// detached while that timeline still exists, and the assignment at the end lets go of it. No view
// model is made here for the new one.
void OVDocument::ReplaceTimeline(std::unique_ptr<OVTimeline> value)
{
    // Whatever watched the old timeline goes with it, so nothing keeps a pointer into it: the
    // undo history first, whose actions restore the old timeline's objects.
    GetUndoManager()->RemoveAllActions();
    // A document that had no timeline yet has no observer, sync project or view model to take
    // down.
    if (timeline) {
        StopObservingTemplate();
        // The project is closed while the view model and the timeline are still there; the manager
        // itself is dropped after the view model.
        if (syncManager)
            syncManager->CloseProject();
        DropViewModel();
        syncManager.reset();
    }
    // Kept texts and values made ahead name the old timeline's events.
    StopAutosavePreparation();
    eventTexts.Clear();
    timeline = std::move(value);
}

void OVDocument::RebuildViewModel()
{
    // Replaces an existing view model and does not make a first one, so a document without a view
    // stays without.
    if (!timeline || !viewModel)
        return;
    // What the old view model was showing, which the new one shows too.
    OVRangeProperty* rangeProperty = viewModel->GetRangeProperty();
    OVEntityType* laneType = viewModel->GetLaneEntityType();
    // Copied, because the old view model's own list does not outlast MakeViewModel.
    const std::vector<Guid> selection = viewModel->GetSelectedEventIds();
    MakeViewModel();
    if (rangeProperty != nullptr)
        viewModel->RefreshScrollPosition(rangeProperty);
    viewModel->SetLaneEntityType(laneType, true);
    viewModel->SetTimelineName(GetDisplayName());
    // Restored last, when the axis, lanes and name of the new view model are set.
    viewModel->SetSelectedEvents(selection);
}

// ---- Completed onboarding steps ----

std::vector<std::string> OVDocument::GetCompletedOnboardingSteps()
{
    // Without preferences this keeps no value, and the empty text is split instead.
    FLLibrary::FLData stored;
    if (gPreferences != nullptr)
        stored = gPreferences->Get(kOnboardingStepsKey);
    return SplitString(stored.HasValue() ? stored.GetValue() : std::string(), ",");
}

// True when each id is in the stored list, and therefore also true for an empty list of ids.
bool OVDocument::AreOnboardingStepsComplete(const std::vector<std::string>& ids)
{
    const std::vector<std::string> completed = GetCompletedOnboardingSteps();
    for (const std::string& id : ids) {
        if (std::find(completed.begin(), completed.end(), id) == completed.end())
            return false;
    }
    return true;
}

void OVDocument::MarkOnboardingStepComplete(const std::string& id)
{
    // Works on a copy of the list and writes the whole list back. An id already present is not
    // added again, so marking a step twice leaves the preference alone.
    std::vector<std::string> completed = GetCompletedOnboardingSteps();
    if (std::find(completed.begin(), completed.end(), id) != completed.end())
        return;
    completed.push_back(id);
    // Without preferences the step is not remembered, though the timeline's own suggestion stays
    // marked.
    if (gPreferences != nullptr)
        gPreferences->Set(kOnboardingStepsKey, FLLibrary::FLData(JoinStrings(completed, ",")));
}

std::vector<std::string> OVDocument::GetCreateTimelineSuggestionIds()
{
    return {"pm_create_timeline", "fiction_create_timeline", "screenplay_create_timeline", "generic_create_timeline"};
}

// ---- Onboarding marks ----

void OVDocument::MarkSuggestions(const std::string& ids)
{
    // Completes each listed suggestion that the timeline has and that is still open, both in the
    // timeline and in the preferences. With the Character list, a timeline holding just
    // fiction_add_character completes that one and ignores the screenplay id.
    auto group = MakeEventGroup();
    if (!timeline)
        return;
    bool changed = false;
    for (const std::string& piece : SplitString(ids, ",", false)) {
        // Needed because a list may have a space after its comma, as the Character entry of
        // kAddEntitySuggestions does; untrimmed, the second id would not be found.
        const std::string id = TrimCopy(piece, " ");
        if (timeline->HasSuggestion(id) && !timeline->IsSuggestionComplete(id)) {
            timeline->SetSuggestionComplete(id, true);
            MarkOnboardingStepComplete(id);
            changed = true;
        }
    }
    // One update for the whole list, and none when nothing changed, so repeating a command does
    // not mark the document modified through here.
    if (changed && viewModel) {
        viewModel->SetNeedsUpdate();
        SetModified();
    }
}

// ---- Creation commands ----

OVEvent* OVDocument::AddEvent(const std::string& title, const std::string& colorName, const std::string& parentId,
                              bool makeStartAndEndChildren, const std::string& start, const std::string& duration,
                              const std::string& relationships)
{
    auto group = MakeEventGroup();
    if (!timeline || !viewModel)
        return nullptr;
    // Parsed before anything is created, so relationships that are not readable JSON leave the
    // timeline unchanged.
    Json::Value parsed;
    if (!ParseJsonText(relationships, parsed))
        return nullptr;
    OVEvent* event = timeline->AddEvent(title, colorName, Guid(parentId), makeStartAndEndChildren, start, duration,
                                        parsed, viewModel->GetRangeProperty(), true);
    if (event == nullptr)
        return nullptr;
    // The new event replaces the selection, so commands that act on the selection apply to it
    // next.
    viewModel->SetSelectedEvents({event->GetId()});
    MarkSuggestions(kAddEventSuggestions);
    return event;
}

void OVDocument::AddEntity(const std::string& name, const std::string& entityTypeId, bool assignToSelection,
                           const std::string& roleId, const std::string& creationEventId, const std::string& offset,
                           bool offsetFromStart, const std::string& creationDate)
{
    auto group = MakeEventGroup();
    // Names are unique across all entity types: an existing entity of another type also stops the
    // command.
    if (!timeline || timeline->FindEntityByName(name) != nullptr)
        return;
    timeline->CreateEntity(name, Guid(entityTypeId));
    // The entity is fetched by its name, which the check above showed to be free before the
    // creation.
    OVEntity* entity = timeline->FindEntityByName(name);
    if (entity == nullptr)
        return;
    const std::string entityId = entity->GetId().ToString();
    if (assignToSelection && viewModel)
        AddRelationship(JoinGuidList(viewModel->GetSelectedEventIds()), entityId, roleId, 1.0);
    // An existing creation event takes precedence; the date is used when the id finds no event and
    // the date is not empty.
    if (timeline->GetEvent(Guid(creationEventId)) != nullptr) {
        SetEntityCreateEvent(entityId, creationEventId, offset, offsetFromStart);
    } else if (!creationDate.empty()) {
        SetEntityCreatePosition(entityId, creationDate);
    }
    // Looked up again: the commands above may have changed the entity collection.
    entity = timeline->GetEntity(Guid(entityId));
    if (entity == nullptr || entity->GetEntityType() == nullptr)
        return;
    const auto marks = kAddEntitySuggestions.find(entity->GetEntityType()->GetName());
    if (marks != kAddEntitySuggestions.end())
        MarkSuggestions(marks->second);
}

void OVDocument::AddRelationship(const std::string& ids, const std::string& entityId, const std::string& roleId,
                                 double percent)
{
    auto group = MakeEventGroup();
    if (!timeline)
        return;
    const Guid entityGuid(entityId);
    const Guid roleGuid(roleId);
    // The relationship is added to each listed event in turn, with the same share for all of them.
    for (const Guid& eventId : ParseGuidList(ids, ","))
        timeline->AddRelationship(eventId, entityGuid, roleGuid, percent);
    // The suggestion depends on the entity's type, so an entity that is not found, or has no type,
    // marks nothing.
    OVEntity* entity = timeline->GetEntity(entityGuid);
    if (entity == nullptr || entity->GetEntityType() == nullptr)
        return;
    const auto marks = kAddRelationshipSuggestions.find(entity->GetEntityType()->GetName());
    if (marks != kAddRelationshipSuggestions.end())
        MarkSuggestions(marks->second);
}

void OVDocument::AddBookmark(const std::string& name, int64_t timestamp, double unitScale)
{
    auto group = MakeEventGroup();
    if (timeline)
        timeline->CreateBookmark(name, timestamp, unitScale);
}

OVEvent* OVDocument::EmbedSelectedEventsInNewParentEvent(const std::string& title, const std::string& colorName,
                                                         const std::string& parentId)
{
    auto group = MakeEventGroup();
    if (!timeline || !viewModel)
        return nullptr;
    // Taken as a copy before the parent is made; these are the events that move below it.
    const std::vector<Guid> selected = viewModel->GetSelectedEventIds();
    if (selected.empty())
        return nullptr;
    OVRangeProperty* rangeProperty = viewModel->GetRangeProperty();
    // The parent starts where the first selected event starts on the current axis. Without an axis
    // or a position there, the text stays empty and is passed on like that.
    std::string start;
    const OVEvent* first = timeline->GetEvent(selected.front());
    if (first != nullptr && rangeProperty != nullptr) {
        const OVRangeValue* value = first->GetRangeValue(rangeProperty->GetId());
        if (value != nullptr && value->GetPosition() != nullptr)
            start = rangeProperty->FormatPosition(*value->GetPosition());
    }
    // Calls the timeline directly, not the document's AddEvent, so the selection is not replaced
    // yet and no suggestion is marked. The span text is zero and no start or end children are
    // made.
    OVEvent* parent = timeline->AddEvent(title, colorName, Guid(parentId), false, start, "0",
                                         Json::Value(Json::objectValue), rangeProperty, true);
    if (parent == nullptr)
        return nullptr;
    {
        auto moveGroup = MakeEventGroup();
        // The parent must exist first, since the events are attached by its id.
        timeline->SetEventParent(selected, parent->GetId(), false);
    }
    viewModel->SetSelectedEvents({parent->GetId()});
    return parent;
}
