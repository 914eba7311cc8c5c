/*
 * Holds an entity's fields and its map of relationships, and makes changes to them undoable. Plain
 * fields go through ModelKit::Set, while AddRelationship and RemoveRelationship record their own
 * undo steps, each being the other's inverse. Positions and event ties are objects with undo
 * managers of their own, so they get the entity's manager both when they are set and when the
 * manager changes. Changes to the map are announced with Notify after they are made.
 */
#include "model/OVEntity_Auto.h"

#include <iterator>

#include "model/OVEntity.h"
#include "model/OVEvent.h"
#include "model/OVRelationship.h"
#include "template/ModelKit.h"

namespace {

// Gives the map key of a relationship, which must not be null. Relationships without an event
// share the null Guid, so an entity can hold one such entry at most.
Guid EventIdOf(const OVRelationship* relationship)
{
    return relationship->GetEvent() ? relationship->GetEvent()->GetId() : Guid();
}

}  // namespace

OVEntity_Auto::OVEntity_Auto() : ChangeNotifier(this) {}

std::unique_ptr<OVEntity> OVEntity_Auto::Create(OVEntityType* entityType, int32_t sortOrder, const Guid& id,
                                                const std::string& name, const std::string& notes,
                                                const std::string& icon, const std::string& color)
{
    std::unique_ptr<OVEntity> made(new OVEntity());
    // Off until the fields are set and DidLoad has run, so that building an entity does not pass
    // for a series of edits.
    made->recordUndo = false;
    made->SetId(id);
    made->SetName(name);
    made->SetNotes(notes);
    made->SetIcon(icon);
    made->SetColor(color);
    made->SetEntityType(entityType);
    made->SetSortOrder(sortOrder);
    made->DidLoad();
    made->recordUndo = true;
    return made;
}

void OVEntity_Auto::SetId(const Guid& value)
{
    ModelKit::Set<&OVEntity_Auto::SetId>(this, recordUndo, id, value, "Entity Id", kId);
}

void OVEntity_Auto::SetName(const std::string& value)
{
    ModelKit::Set<&OVEntity_Auto::SetName>(this, recordUndo, name, value, "Entity Name", kName);
}

void OVEntity_Auto::SetNotes(const std::string& value)
{
    ModelKit::Set<&OVEntity_Auto::SetNotes>(this, recordUndo, notes, value, "Entity Notes", kNotes);
}

void OVEntity_Auto::SetIcon(const std::string& value)
{
    ModelKit::Set<&OVEntity_Auto::SetIcon>(this, recordUndo, icon, value, "Entity Icon", kIcon);
}

void OVEntity_Auto::SetColor(const std::string& value)
{
    ModelKit::Set<&OVEntity_Auto::SetColor>(this, recordUndo, color, value, "Entity Color", kColor);
}

void OVEntity_Auto::SetEntityType(OVEntityType* value)
{
    ModelKit::Set<&OVEntity_Auto::SetEntityType>(this, recordUndo, entityType, value, "Entity EntityType", kEntityType);
}

void OVEntity_Auto::SetSortOrder(int32_t value)
{
    ModelKit::Set<&OVEntity_Auto::SetSortOrder>(this, recordUndo, sortOrder, value, "Entity SortOrder", kSortOrder);
}

void OVEntity_Auto::SetCreateRangePosition(std::shared_ptr<OVRangePosition> value)
{
    ModelKit::Set<&OVEntity_Auto::SetCreateRangePosition>(this, recordUndo, createRangePosition, value,
                                                          "Entity CreateRangePosition", kCreateRangePosition);
    // A null value is how the position is cleared. A new one gets the manager at once, so it does
    // not wait for the next SetUndoManager.
    if (createRangePosition) {
        createRangePosition->SetUndoManager(GetUndoManager());
    }
}

void OVEntity_Auto::SetDestroyRangePosition(std::shared_ptr<OVRangePosition> value)
{
    ModelKit::Set<&OVEntity_Auto::SetDestroyRangePosition>(this, recordUndo, destroyRangePosition, value,
                                                           "Entity DestroyRangePosition", kDestroyRangePosition);
    if (destroyRangePosition) {
        destroyRangePosition->SetUndoManager(GetUndoManager());
    }
}

void OVEntity_Auto::SetCreateRangePositionOwned(std::unique_ptr<OVRangePosition> value)
{
    // An empty pointer turns into an empty shared one, so passing null here clears the position
    // too.
    SetCreateRangePosition(std::shared_ptr<OVRangePosition>(std::move(value)));
}

void OVEntity_Auto::SetDestroyRangePositionOwned(std::unique_ptr<OVRangePosition> value)
{
    SetDestroyRangePosition(std::shared_ptr<OVRangePosition>(std::move(value)));
}

void OVEntity_Auto::SetCreateEvent(std::shared_ptr<OVEntityEventDependency> value)
{
    ModelKit::Set<&OVEntity_Auto::SetCreateEvent>(this, recordUndo, createEvent, value, "Entity CreateEvent",
                                                  kCreateEvent);
    // The tie passes the manager on to its offset, so one call reaches both.
    if (createEvent) {
        createEvent->SetUndoManager(GetUndoManager());
    }
}

void OVEntity_Auto::SetDestroyEvent(std::shared_ptr<OVEntityEventDependency> value)
{
    ModelKit::Set<&OVEntity_Auto::SetDestroyEvent>(this, recordUndo, destroyEvent, value, "Entity DestroyEvent",
                                                   kDestroyEvent);
    if (destroyEvent) {
        destroyEvent->SetUndoManager(GetUndoManager());
    }
}

void OVEntity_Auto::SetCreateEventOwned(std::unique_ptr<OVEntityEventDependency> value)
{
    SetCreateEvent(std::shared_ptr<OVEntityEventDependency>(std::move(value)));
}

void OVEntity_Auto::SetDestroyEventOwned(std::unique_ptr<OVEntityEventDependency> value)
{
    SetDestroyEvent(std::shared_ptr<OVEntityEventDependency>(std::move(value)));
}

OVRelationship* OVEntity_Auto::GetRelationship(const Guid& eventId) const
{
    auto found = relationships.find(eventId);
    return found == relationships.end() ? nullptr : found->second;
}

void OVEntity_Auto::AddRelationship(OVRelationship* relationship)
{
    // The key is read from the relationship's event at this moment, so the event has to be set
    // before the relationship is added.
    const Guid key = EventIdOf(relationship);
    // One search places the tie: an open joins each entity's events in Guid order, so each
    // goes after the last one, where no search is needed at all.
    const auto at = relationships.empty() || std::prev(relationships.end())->first < key
                        ? relationships.end()
                        : relationships.lower_bound(key);
    // The place found is the first key not below the new one, so the two are equal unless the new
    // key is below it. With B, D and F held, D finds D and is present; C also finds D but goes in
    // before it; G goes to the end.
    const bool present = at != relationships.end() && !(key < at->first);
    // Recorded before the map changes, since the replaced pointer is overwritten below. The steps
    // hold plain pointers, so the entity and the relationship must still exist when one runs.
    if (recordUndo) {
        if (!present) {
            RecordUndo([this, relationship] { RemoveRelationship(relationship); }, "Remove Relationship");
        } else {
            RecordUndo([this, replaced = at->second] { AddRelationship(replaced); }, "Change Relationship");
        }
    }
    if (present) {
        at->second = relationship;
    } else {
        // The place already found serves as the hint, which spares a second search.
        relationships.emplace_hint(at, key, relationship);
    }
    Notify(kRelationships);
}

void OVEntity_Auto::RemoveRelationship(OVRelationship* relationship)
{
    // The search goes by event and not by pointer: whatever is held under that event's Id is
    // removed, even if it is another object than the argument. The undo step therefore captures
    // the held one.
    auto found = relationships.find(EventIdOf(relationship));
    if (found == relationships.end()) {
        return;
    }
    if (recordUndo) {
        RecordUndo([this, removed = found->second] { AddRelationship(removed); }, "Remove Relationship");
    }
    // Ends the life of the iterator, so the undo step above has to copy the pointer first.
    relationships.erase(found);
    Notify(kRelationships);
}

void OVEntity_Auto::SetUndoManager(UndoManager* manager)
{
    // Stored first, so that later setters, which ask GetUndoManager, give new parts the same
    // manager.
    UndoHook::SetUndoManager(manager);
    if (createRangePosition) {
        createRangePosition->SetUndoManager(manager);
    }
    if (destroyRangePosition) {
        destroyRangePosition->SetUndoManager(manager);
    }
    if (createEvent) {
        createEvent->SetUndoManager(manager);
    }
    if (destroyEvent) {
        destroyEvent->SetUndoManager(manager);
    }
}
