// The commands on what hangs off events: relationships with entities, dependencies on a range
// property, external links, tags, attachments and images. Each runs in one event group, so a
// command is one undo step and one push to the page; ids that name nothing are passed over.

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/OVDocument.h"
#include "foundation/Guid.h"
#include "foundation/TextUtils.h"
#include "model/OVEntity.h"
#include "model/OVEvent.h"
#include "model/OVExternalLink.h"
#include "template/OVEntityType.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeSpan.h"
#include "template/OVRangeValue.h"
#include "template/OVRole.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace {

// Turns a comma-separated id text into Guids without asking whether they name events. Most
// commands here hand these straight to the timeline one by one; AddPredecessor and AddSuccessor
// use ExistingEventIds instead.
std::vector<Guid> EventIds(const std::string& ids)
{
    return ParseGuidList(ids, ",");
}

// The listed ids that name events, in list order.
std::vector<Guid> ExistingEventIds(const OVTimeline& timeline, const std::string& ids)
{
    std::vector<Guid> existing;
    for (const Guid& id : EventIds(ids)) {
        // Unknown ids are dropped here so that they never reach the checks in AddPredecessor and
        // AddSuccessor, where a single refusal cancels the command for the whole list.
        if (timeline.GetEvent(id) != nullptr) {
            existing.push_back(id);
        }
    }
    return existing;
}

// The selected events placed on the range property, by their start there (stable on ties).
std::vector<OVEvent*> SelectedEventsByStart(const OVTimeline& timeline, const OVDocumentViewModel& viewModel,
                                            const OVRangeProperty& rangeProperty)
{
    std::vector<OVEvent*> events;
    for (const Guid& id : viewModel.GetSelectedEventIds()) {
        OVEvent* event = timeline.GetEvent(id);
        const OVRangeValue* value = event ? event->GetRangeValue(rangeProperty.GetId()) : nullptr;
        // Both ends are required. The sort below reads the start, and MakeDependent later reads
        // the end of one event and the start of the next, without testing for null again.
        if (value && value->GetPosition() && value->GetEndPosition()) {
            events.push_back(event);
        }
    }
    const Guid rangePropertyId = rangeProperty.GetId();
    std::stable_sort(events.begin(), events.end(), [&](const OVEvent* a, const OVEvent* b) {
        return a->GetRangeValue(rangePropertyId)->GetPosition()->GetValue() <
               b->GetRangeValue(rangePropertyId)->GetPosition()->GetValue();
    });
    return events;
}

}  // namespace

// The role decides the entity's type. An entity that already has the name is reused when its type
// matches and stops the command when it does not; only an unknown name creates a new one. The
// events are then linked to that one entity, each with the same role and percent.
void OVDocument::AddRelationshipToNewEntity(const std::string& ids, const std::string& name, const std::string& roleId,
                                            double percent)
{
    // Held until the function returns, so the early returns below close the group as well.
    auto group = MakeEventGroup();
    if (!timeline || timeline->GetMetaTemplate() == nullptr) {
        return;
    }
    const OVRole* role = timeline->GetMetaTemplate()->GetRoleById(Guid(roleId));
    OVEntityType* type = role ? role->GetType() : nullptr;
    if (type == nullptr) {
        return;
    }
    OVEntity* entity = timeline->FindEntityByName(name);
    // Going on with an entity of another type would give it a role that belongs to a different
    // entity type.
    if (entity != nullptr && entity->GetEntityType() != type) {
        return;
    }
    if (entity == nullptr) {
        entity = timeline->CreateEntity(name, type->GetId());
    }
    // Creation can come back null, and the id is read from the pointer just below.
    if (entity == nullptr) {
        return;
    }
    const Guid entityId = entity->GetId();
    for (const Guid& eventId : EventIds(ids)) {
        timeline->AddRelationship(eventId, entityId, role->GetId(), percent);
    }
}

// The relationship is picked out by event and entity alone; no role is asked for, unlike when one
// is added.
void OVDocument::RemoveRelationship(const std::string& ids, const std::string& entityId)
{
    auto group = MakeEventGroup();
    if (!timeline) {
        return;
    }
    const Guid entity(entityId);
    for (const Guid& eventId : EventIds(ids)) {
        timeline->RemoveRelationship(eventId, entity);
    }
}

// The id list goes to the timeline as text, so the parsing is done there and not by EventIds.
void OVDocument::RemoveRoleFromEvents(const std::string& ids, const std::string& roleId)
{
    auto group = MakeEventGroup();
    if (timeline) {
        timeline->RemoveRoleFromEvents(ids, Guid(roleId));
    }
}

// All or nothing: the first pass only asks whether each link is allowed, the second adds them.
// With events A, B and C, a refusal for B leaves A and C without the new link too.
void OVDocument::AddPredecessor(const std::string& ids, const std::string& predecessorId, const std::string& offset,
                                bool fromStart, const std::string& rangePropertyId)
{
    auto group = MakeEventGroup();
    if (!timeline) {
        return;
    }
    const Guid predecessor(predecessorId);
    const Guid rangeProperty(rangePropertyId);
    const std::vector<Guid> events = ExistingEventIds(*timeline, ids);
    // Every link leaves the one predecessor, so a loop through one of them exists already
    // before the others are added: checking each against the timeline as it is suffices.
    for (const Guid& event : events) {
        // Argument order differs between the two calls: the check takes the predecessor first and
        // the dependent event second, while AddDependency below takes the dependent event first.
        // Both are Guids, so the compiler would not notice a swap.
        if (!timeline->CanAddDependency(predecessor, event, rangeProperty)) {
            return;
        }
    }
    for (const Guid& event : events) {
        timeline->AddDependency(event, rangeProperty, predecessor, offset, fromStart);
    }
    if (viewModel) {
        viewModel->SetNeedsUpdate();
    }
}

// The mirror of AddPredecessor: the listed events are the earlier side and the one successor
// depends on each of them. The same two passes apply, so one refused link means none is added.
void OVDocument::AddSuccessor(const std::string& ids, const std::string& successorId, const std::string& offset,
                              bool fromStart, const std::string& rangePropertyId)
{
    auto group = MakeEventGroup();
    if (!timeline) {
        return;
    }
    const Guid successor(successorId);
    const Guid rangeProperty(rangePropertyId);
    const std::vector<Guid> events = ExistingEventIds(*timeline, ids);
    // Every link enters the one successor (see AddPredecessor).
    for (const Guid& event : events) {
        // Here the listed event stands in the predecessor's place, the opposite of the check in
        // AddPredecessor.
        if (!timeline->CanAddDependency(event, successor, rangeProperty)) {
            return;
        }
    }
    for (const Guid& event : events) {
        timeline->AddSuccessorDependency(event, rangeProperty, successor, offset, fromStart);
    }
    if (viewModel) {
        viewModel->SetNeedsUpdate();
    }
}

// An edit is a removal followed by an addition, so the new link goes through the same checks as
// any other.
void OVDocument::EditPredecessor(const std::string& ids, const std::string& oldPredecessorId,
                                 const std::string& newPredecessorId, const std::string& offset, bool fromStart,
                                 const std::string& rangePropertyId)
{
    // The two commands called below open groups of their own; this outer one keeps them together
    // as a single undo step.
    auto group = MakeEventGroup();
    // The old link has to go first, otherwise it would still be in the timeline when
    // AddPredecessor checks the new one for loops.
    RemovePredecessor(ids, oldPredecessorId, rangePropertyId);
    AddPredecessor(ids, newPredecessorId, offset, fromStart, rangePropertyId);
}

// Works as EditPredecessor does, with the listed events on the earlier side: the old successor's
// links are removed before the new ones are checked.
void OVDocument::EditSuccessor(const std::string& ids, const std::string& oldSuccessorId,
                               const std::string& newSuccessorId, const std::string& offset, bool fromStart,
                               const std::string& rangePropertyId)
{
    auto group = MakeEventGroup();
    RemoveSuccessor(ids, oldSuccessorId, rangePropertyId);
    AddSuccessor(ids, newSuccessorId, offset, fromStart, rangePropertyId);
}

// Taking a link away cannot close a loop, so there is no checking pass and the ids need no
// filtering first.
void OVDocument::RemovePredecessor(const std::string& ids, const std::string& predecessorId,
                                   const std::string& rangePropertyId)
{
    auto group = MakeEventGroup();
    if (!timeline) {
        return;
    }
    const Guid predecessor(predecessorId);
    const Guid rangeProperty(rangePropertyId);
    for (const Guid& event : EventIds(ids)) {
        timeline->RemovePredecessorDependency(event, rangeProperty, predecessor);
    }
    if (viewModel) {
        viewModel->SetNeedsUpdate();
    }
}

// The listed events are the predecessors of the links being removed; the one successor is the
// dependent side.
void OVDocument::RemoveSuccessor(const std::string& ids, const std::string& successorId,
                                 const std::string& rangePropertyId)
{
    auto group = MakeEventGroup();
    if (!timeline) {
        return;
    }
    const Guid successor(successorId);
    const Guid rangeProperty(rangePropertyId);
    for (const Guid& event : EventIds(ids)) {
        timeline->RemoveSuccessorDependency(event, rangeProperty, successor);
    }
    if (viewModel) {
        viewModel->SetNeedsUpdate();
    }
}

// Chains the selected events in order of start, each depending on the one before it with the
// present gap as offset. Events at 0 to 5, 8 to 10 and 15 to 20 give two links, with offsets of 3
// and 5. Either the whole chain is made or none of it.
void OVDocument::MakeDependent()
{
    auto group = MakeEventGroup();
    OVRangeProperty* rangeProperty = viewModel ? viewModel->GetRangeProperty() : nullptr;
    if (!timeline || rangeProperty == nullptr) {
        return;
    }
    const Guid rangePropertyId = rangeProperty->GetId();
    for (const Guid& id : viewModel->GetSelectedEventIds()) {
        const OVEvent* event = timeline->GetEvent(id);
        // One selected event with children cancels the command, even if it has no place on this
        // range property. Ids that name no event are passed over.
        if (event != nullptr && !event->GetChildren().empty()) {
            return;
        }
    }
    // Events without both ends on the property drop out here, so the chain joins the neighbours
    // that remain.
    const std::vector<OVEvent*> events = SelectedEventsByStart(*timeline, *viewModel, *rangeProperty);
    // A chain needs at least one pair.
    if (events.size() < 2) {
        return;
    }
    // A first look at every pair before anything changes, which lets the common refusals end the
    // command with nothing to take back.
    for (size_t i = 1; i < events.size(); ++i) {
        if (!timeline->CanAddDependency(events[i - 1]->GetId(), events[i]->GetId(), rangePropertyId)) {
            return;
        }
    }
    // The offsets are taken before any link exists: each is the gap there is now.
    std::vector<std::string> offsets;
    for (size_t i = 1; i < events.size(); ++i) {
        const OVRangePosition& earlierEnd = *events[i - 1]->GetRangeValue(rangePropertyId)->GetEndPosition();
        const OVRangePosition& laterStart = *events[i]->GetRangeValue(rangePropertyId)->GetPosition();
        // The offset is kept as text because AddDependency takes it in that form. The pair (i - 1,
        // i) is stored at index i - 1, which is how the loop below finds it again.
        offsets.push_back(rangeProperty->FormatSpan(*rangeProperty->SpanBetween(earlierEnd, laterStart)));
    }
    // The pairs were checked against the timeline without the chain; a link added earlier in the
    // chain can still close a loop with an older dependency, and then the whole chain goes.
    std::vector<std::pair<Guid, Guid>> added;
    for (size_t i = 1; i < events.size(); ++i) {
        const Guid earlier = events[i - 1]->GetId();
        const Guid later = events[i]->GetId();
        if (!timeline->CanAddDependency(earlier, later, rangePropertyId)) {
            // Each entry holds (earlier, later), so second is the dependent event and first its
            // predecessor, in the order the removal expects. The newest link goes first: if C to D
            // is refused in A, B, C, D, then B to C is removed and after it A to B.
            for (auto link = added.rbegin(); link != added.rend(); ++link) {
                timeline->RemovePredecessorDependency(link->second, rangePropertyId, link->first);
            }
            return;
        }
        // The final false is fromStart: the offsets were measured from the earlier event's end, so
        // the link must count from the end too. Passing true would shift each later event by the
        // length of the one before it.
        timeline->AddDependency(later, rangePropertyId, earlier, offsets[i - 1], false);
        added.emplace_back(earlier, later);
    }
    viewModel->SetNeedsUpdate();
}

// Clears only the links in which a selected event is the dependent side. With A to B to C and only
// B selected, the link from A goes, while the one to C is not touched by this command.
void OVDocument::RemoveAllDependencies()
{
    auto group = MakeEventGroup();
    const OVRangeProperty* rangeProperty = viewModel ? viewModel->GetRangeProperty() : nullptr;
    if (!timeline || rangeProperty == nullptr) {
        return;
    }
    // A copy: the removals may change the selection's events but never the list.
    const std::vector<Guid> selected = viewModel->GetSelectedEventIds();
    for (const Guid& id : selected) {
        timeline->RemoveAllPredecessors(id, rangeProperty->GetId());
    }
    viewModel->SetNeedsUpdate();
}

void OVDocument::AddExternalLink(const std::string& ids, const std::string& path, const std::string& title)
{
    auto group = MakeEventGroup();
    if (!timeline) {
        return;
    }
    // One id is made outside the loop, so the link has the same id on every listed event and a
    // later removal or edit can name it once for all of them.
    const Guid linkId = Guid::NewGuid();
    for (const Guid& eventId : EventIds(ids)) {
        timeline->AddEventLink(eventId, linkId, path, path, title);
    }
}

// The link is removed and added again, so it comes back under a new id and the old linkId no
// longer names it. Every listed event is given the new link, whether or not it carried the old
// one.
void OVDocument::EditExternalLink(const std::string& ids, const std::string& linkId, const std::string& path,
                                  const std::string& title)
{
    auto group = MakeEventGroup();
    RemoveExternalLink(ids, linkId);
    AddExternalLink(ids, path, title);
}

// Turns links to local files into attachments, link by link. The result is true on every path, so
// it does not tell whether each link could be attached.
bool OVDocument::AttachLocalLinks()
{
    auto group = MakeEventGroup();
    if (!timeline) {
        return true;
    }
    for (const auto& [eventId, link] : timeline->CollectLocalLinks()) {
        // Taken before the link can go.
        const std::string path = StripUrlScheme(link->GetAbsolutePath());
        const std::string title = link->GetTitle();
        const std::string linkId = link->GetId().ToString();
        const std::string eventText = eventId.ToString();
        // The link is removed only once the attachment has been made; if that fails the event
        // keeps its link and the loop goes on with the next.
        if (AddAttachment(eventText, path, title)) {
            RemoveExternalLink(eventText, linkId);
        }
    }
    return true;
}

void OVDocument::AddTags(const std::string& ids, const std::string& tags)
{
    auto group = MakeEventGroup();
    if (!timeline) {
        return;
    }
    // The text is taken apart once, before the events are visited, so each event is offered the
    // same list in the same order.
    std::vector<std::string> pieces;
    for (const std::string& piece : SplitString(tags, ",")) {
        // Only blanks at the ends are cut: " dark red, ,blue" gives "dark red" and "blue".
        // Repeated tags are not filtered out here.
        std::string tag = TrimCopy(piece, " \t");
        // A piece of only blanks names no tag.
        if (!tag.empty()) {
            pieces.push_back(std::move(tag));
        }
    }
    for (const Guid& eventId : EventIds(ids)) {
        for (const std::string& tag : pieces) {
            timeline->AddEventTag(eventId, tag);
        }
    }
}

// The tag is used exactly as given, neither split at commas nor trimmed as in AddTags.
void OVDocument::RemoveTag(const std::string& ids, const std::string& tag)
{
    auto group = MakeEventGroup();
    if (!timeline) {
        return;
    }
    for (const Guid& eventId : EventIds(ids)) {
        timeline->RemoveEventTag(eventId, tag);
    }
}

// The new name comes first and the old one second, here and in the timeline's RenameTag; both are
// strings, so a swap would compile.
void OVDocument::EditTagInAllEvents(const std::string& newTag, const std::string& oldTag)
{
    auto group = MakeEventGroup();
    if (timeline) {
        timeline->RenameTag(newTag, oldTag);
    }
}

void OVDocument::RemoveTagFromAllEvents(const std::string& tag)
{
    auto group = MakeEventGroup();
    if (timeline) {
        timeline->RemoveTagFromAllEvents(tag);
    }
}

// The same title is set for the one attachment id on each listed event, after which the view model
// is told to update.
void OVDocument::RenameAttachment(const std::string& ids, const std::string& attachmentId, const std::string& title)
{
    auto group = MakeEventGroup();
    if (!timeline) {
        return;
    }
    const Guid attachment(attachmentId);
    for (const Guid& eventId : EventIds(ids)) {
        timeline->RenameEventAttachment(eventId, attachment, title);
    }
    if (viewModel) {
        viewModel->SetNeedsUpdate();
    }
}

void OVDocument::RemoveAttachment(const std::string& ids, const std::string& attachmentId)
{
    auto group = MakeEventGroup();
    if (!timeline) {
        return;
    }
    const Guid attachment(attachmentId);
    for (const Guid& eventId : EventIds(ids)) {
        timeline->RemoveEventAttachment(eventId, attachment);
    }
}

// The result is true on every path, including when there is no timeline, so it says nothing about
// whether an image was there.
bool OVDocument::RemoveImage(const std::string& ids)
{
    auto group = MakeEventGroup();
    if (!timeline) {
        return true;
    }
    for (const Guid& eventId : EventIds(ids)) {
        timeline->RemoveEventImage(eventId);
    }
    return true;
}
