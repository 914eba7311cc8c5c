// The timeline's edits of what an event carries: title, colour, values, relationships (with the
// lane moves of the relationship view) and tags with the timeline's tag list.

#include <algorithm>

#include "foundation/TextUtils.h"
#include "model/OVEntity.h"
#include "model/OVRelationship.h"
#include "model/OVValue.h"
#include "template/OVEntityType.h"
#include "template/OVNamedColor.h"
#include "template/OVProperty.h"
#include "template/OVRole.h"
#include "timeline/OVTimeline.h"

namespace {

constexpr float kFullShare = 1.0f;

// Picks the role that comes first in the type's own role container. A null entity is accepted, so
// callers can pass a GetEntity result straight in and test only the returned role.
OVRole* FirstRoleOf(const OVEntity* entity)
{
    const OVEntityType* type = entity ? entity->GetEntityType() : nullptr;
    if (!type || type->GetRoles().empty()) {
        return nullptr;
    }
    return type->GetRoles().begin()->second;
}

// Compares without regard to case, so "WORK" counts as listed when the list holds "Work".
bool IsListed(const std::vector<std::string>& tags, const std::string& tag)
{
    return std::any_of(tags.begin(), tags.end(),
                       [&](const std::string& listed) { return EqualsIgnoreCase(listed, tag); });
}

}  // namespace

// Turns a comma-separated id list into events, in the order given. Spaces around an id are trimmed
// and ids without an event are skipped. An id given twice yields its event twice, so callers must
// cope with handling the same event again.
std::vector<OVEvent*> OVTimeline::EventsOfIds(const std::string& ids) const
{
    std::vector<OVEvent*> found;
    for (const std::string& text : SplitString(ids, ",")) {
        if (OVEvent* event = GetEvent(Guid(TrimCopy(text, " ")))) {
            found.push_back(event);
        }
    }
    return found;
}

bool OVTimeline::AnyEventHasTag(const std::string& tag) const
{
    for (const auto& [id, event] : events.items) {
        if (event->HasTag(tag)) {
            return true;
        }
    }
    return false;
}

// Unlinks whatever the event holds in this role. The list is fetched anew on each pass because
// unlinking changes it; the loop ends only because UnlinkRelationship takes the relationship off
// the event.
void OVTimeline::ClearRole(OVEvent* event, const OVRole* role)
{
    for (;;) {
        const std::vector<OVRelationship*> held = event->GetRelationshipsWithRole(role);
        if (held.empty()) {
            return;
        }
        UnlinkRelationship(held.front());
    }
}

void OVTimeline::SetEventTitle(const Guid& eventId, const std::string& text)
{
    if (OVEvent* event = GetEvent(eventId)) {
        event->SetTitle(text);
    }
}

void OVTimeline::SetEventColor(const Guid& eventId, const std::string& colorName)
{
    OVEvent* event = GetEvent(eventId);
    // Without a template there are no colours to look up, which is handled like an unknown name.
    OVNamedColor* color = metaTemplate ? metaTemplate->GetColorByName(colorName) : nullptr;
    // A name no colour has is ignored: a null colour would leave the event without one.
    if (event && color) {
        event->SetColor(color);
    }
}

void OVTimeline::SetEventValueFromText(const Guid& eventId, const Guid& propertyId, const std::string& text)
{
    OVEvent* event = GetEvent(eventId);
    OVProperty* property = metaTemplate ? metaTemplate->GetProperty(propertyId) : nullptr;
    if (!event || !property) {
        return;
    }
    // The property interprets the text, so what is stored is its converted value;
    // SetEventTextValue skips this step and stores the text itself.
    const FLLibrary::FLData value = property->ValueFromText(FLLibrary::FLData(text), true);
    event->AddValueOwned(OVValue_Auto::Create(property, value).release());
}

void OVTimeline::SetEventTextValue(const Guid& eventId, const Guid& propertyId, const std::string& text)
{
    OVEvent* event = GetEvent(eventId);
    OVProperty* property = metaTemplate ? metaTemplate->GetProperty(propertyId) : nullptr;
    if (!event || !property) {
        return;
    }
    event->AddValueOwned(OVValue_Auto::Create(property, FLLibrary::FLData(text)).release());
}

void OVTimeline::AddRelationship(const Guid& eventId, const Guid& entityId, const Guid& roleId, double percent)
{
    OVRole* role = metaTemplate ? metaTemplate->GetRoleById(roleId) : nullptr;
    OVEvent* event = GetEvent(eventId);
    if (!role || !event) {
        return;
    }
    // A null entity id means "nobody in this role". It empties a role that takes one entity, but
    // does nothing for a role that allows several, where it would not be clear which one to drop.
    if (entityId.IsNull()) {
        if (!role->GetAllowsMultipleForEvent()) {
            ClearRole(event, role);
        }
        return;
    }
    OVEntity* entity = GetEntity(entityId);
    // This test comes before any unlinking, so an unknown entity leaves the event's present
    // relationships alone.
    if (!entity) {
        return;
    }
    // An entity already linked in the same role keeps its relationship and only gets the new
    // share. In a different role the old link is dropped first, so the entity isn't linked to the
    // event twice.
    if (OVRelationship* held = event->GetRelationship(entityId)) {
        if (held->GetRole() == role) {
            held->SetPercentAllocated(static_cast<float>(percent));
            return;
        }
        UnlinkRelationship(held);
    }
    // A role for one entity is emptied before the new link: if A holds it and B is added, A is
    // unlinked and B takes its place.
    if (!role->GetAllowsMultipleForEvent()) {
        ClearRole(event, role);
    }
    LinkRelationship(OVRelationship_Auto::Create(event, entity, role, kFullShare).release());
}

void OVTimeline::RemoveRelationship(const Guid& eventId, const Guid& entityId)
{
    OVEvent* event = GetEvent(eventId);
    if (!event || !GetEntity(entityId)) {
        return;
    }
    if (OVRelationship* held = event->GetRelationship(entityId)) {
        UnlinkRelationship(held);
    }
}

void OVTimeline::MoveEventsToLane(const std::string& ids, const Guid& entityId)
{
    OVEntity* entity = GetEntity(entityId);
    OVRole* role = FirstRoleOf(entity);
    // A null role also covers an unknown entity, so entity is valid from here on.
    if (!role) {
        return;
    }
    for (OVEvent* event : EventsOfIds(ids)) {
        // An event already in this lane is unlinked first, whatever role it had there, and then
        // linked again in the lane's first role. This also keeps a repeated id from leaving two
        // links.
        if (OVRelationship* held = event->GetRelationship(entityId)) {
            UnlinkRelationship(held);
        }
        LinkRelationship(OVRelationship_Auto::Create(event, entity, role, kFullShare).release());
    }
}

void OVTimeline::CopyEventsToLane(const std::string& ids, const Guid& entityId)
{
    OVEntity* entity = GetEntity(entityId);
    OVRole* role = FirstRoleOf(entity);
    if (!role) {
        return;
    }
    for (OVEvent* event : EventsOfIds(ids)) {
        // Events already related to the entity are left as they are, including their role and
        // share, so copying twice adds nothing.
        if (event->GetRelationship(entityId)) {
            continue;
        }
        if (!role->GetAllowsMultipleForEvent()) {
            ClearRole(event, role);
        }
        LinkRelationship(OVRelationship_Auto::Create(event, entity, role, kFullShare).release());
    }
}

void OVTimeline::RemoveEventsFromLaneType(const std::string& ids, const Guid& entityTypeId)
{
    const OVEntityType* type = metaTemplate ? metaTemplate->GetType(entityTypeId) : nullptr;
    if (!type) {
        return;
    }
    for (OVEvent* event : EventsOfIds(ids)) {
        // Each role of the type is cleared, so the event leaves the lanes linked through them, not
        // just one entity's lane.
        for (const auto& [roleId, role] : type->GetRoles()) {
            ClearRole(event, role);
        }
    }
}

void OVTimeline::RemoveRoleFromEvents(const std::string& ids, const Guid& roleId)
{
    const OVRole* role = metaTemplate ? metaTemplate->GetRoleById(roleId) : nullptr;
    if (!role) {
        return;
    }
    for (OVEvent* event : EventsOfIds(ids)) {
        ClearRole(event, role);
    }
}

void OVTimeline::AddEventTag(const Guid& eventId, const std::string& tag)
{
    OVEvent* event = GetEvent(eventId);
    if (!event) {
        return;
    }
    // The tag has to be in the list before GetCanonicalTag is asked for its spelling. With "Work"
    // listed, adding "WORK" adds no entry and the event gets "Work".
    if (!IsListed(tags, tag)) {
        AddTag(tag);
    }
    event->AddTag(GetCanonicalTag(tag));
}

void OVTimeline::RemoveEventTag(const Guid& eventId, const std::string& tag)
{
    OVEvent* event = GetEvent(eventId);
    if (!event) {
        return;
    }
    // The event must lose the tag before the search below, or it would itself count as a user and
    // keep the list entry alive.
    event->RemoveTag(tag);
    if (!AnyEventHasTag(tag)) {
        // The list's own spelling: "WORK" removes the entry "Work".
        RemoveTagEntry(GetCanonicalTag(tag));
    }
}

void OVTimeline::RemoveTagFromAllEvents(const std::string& tag)
{
    for (const auto& [id, event] : events.items) {
        event->RemoveTag(tag);
    }
    // No search for remaining users is needed, since the loop has just taken the tag off every
    // event.
    RemoveTagEntry(GetCanonicalTag(tag));
}

void OVTimeline::RenameTag(const std::string& newTag, const std::string& oldTag)
{
    const std::string listed = GetCanonicalTag(oldTag);
    for (const auto& [id, event] : events.items) {
        if (event->HasTag(oldTag)) {
            event->RemoveTag(oldTag);
            event->AddTag(newTag);
        }
    }
    // The old entry goes before the new name is looked up. When only the case changes, as from
    // "work" to "Work", the old entry would otherwise match and the new spelling would not be
    // added.
    RemoveTagEntry(listed);
    if (!IsListed(tags, newTag)) {
        AddTag(newTag);
    }
}

void OVTimeline::SetEventTags(const Guid& eventId, const std::vector<std::string>& newTags)
{
    OVEvent* event = GetEvent(eventId);
    if (!event) {
        return;
    }
    // A copy is needed: the loop below removes tags from the event while walking this list, and
    // the last loop reads it again.
    const std::vector<std::string> oldTags = event->GetTags();
    for (const std::string& tag : oldTags) {
        event->RemoveTag(tag);
    }
    for (const std::string& tag : newTags) {
        AddEventTag(eventId, tag);
    }
    // Entries are pruned only after the new tags are on the event, so a tag in both sets keeps its
    // entry. Going from A, B to B, C lists C if needed, leaves B, and drops A unless another event
    // still has it.
    for (const std::string& tag : oldTags) {
        if (!AnyEventHasTag(tag)) {
            RemoveTagEntry(GetCanonicalTag(tag));
        }
    }
}
