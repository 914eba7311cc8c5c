#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "foundation/ChangeNotifier.h"
#include "foundation/Guid.h"
#include "foundation/UndoHook.h"
#include "foundation/XmlSerializable.h"
#include "model/OVEntityEventDependency.h"
#include "template/OVRangePosition.h"

class OVEntity;
class OVEntityType;
class OVRelationship;

// Base of an entity: fields, factory and undoable operations (ModelKit rules). The relationship
// map refers to relationships that their events own, keyed by the event's Id.
class OVEntity_Auto : public XmlSerializable, public ChangeNotifier, public UndoHook {
public:
    enum ChangeKind : int32_t {
        kId = 0,
        kName = 1,
        kNotes = 2,
        kIcon = 3,
        kColor = 4,
        kEntityType = 5,
        kSortOrder = 6,
        kCreateRangePosition = 7,
        kDestroyRangePosition = 8,
        kCreateEvent = 9,
        kDestroyEvent = 10,
        kRelationships = 11,
    };

    // No relationships and no creation or destruction.
    static std::unique_ptr<OVEntity> Create(OVEntityType* entityType, int32_t sortOrder, const Guid& id,
                                            const std::string& name, const std::string& notes, const std::string& icon,
                                            const std::string& color);

    const Guid& GetId() const { return id; }
    const std::string& GetName() const { return name; }
    const std::string& GetNotes() const { return notes; }
    const std::string& GetIcon() const { return icon; }
    // A palette colour name.
    const std::string& GetColor() const { return color; }
    // Not owned: the template's entity type.
    OVEntityType* GetEntityType() const { return entityType; }
    int32_t GetSortOrder() const { return sortOrder; }
    // The fixed positions; null when none.
    OVRangePosition* GetCreateRangePosition() const { return createRangePosition.get(); }
    OVRangePosition* GetDestroyRangePosition() const { return destroyRangePosition.get(); }
    // The ties of creation and destruction to an event; null when none.
    OVEntityEventDependency* GetCreateEvent() const { return createEvent.get(); }
    OVEntityEventDependency* GetDestroyEvent() const { return destroyEvent.get(); }

    void SetId(const Guid& value);
    void SetName(const std::string& value);
    void SetNotes(const std::string& value);
    void SetIcon(const std::string& value);
    void SetColor(const std::string& value);
    void SetEntityType(OVEntityType* value);
    void SetSortOrder(int32_t value);
    // The new position gets the entity's undo manager; the Owned forms take a new object.
    void SetCreateRangePosition(std::shared_ptr<OVRangePosition> value);
    void SetDestroyRangePosition(std::shared_ptr<OVRangePosition> value);
    void SetCreateRangePositionOwned(std::unique_ptr<OVRangePosition> value);
    void SetDestroyRangePositionOwned(std::unique_ptr<OVRangePosition> value);
    void SetCreateEvent(std::shared_ptr<OVEntityEventDependency> value);
    void SetDestroyEvent(std::shared_ptr<OVEntityEventDependency> value);
    void SetCreateEventOwned(std::unique_ptr<OVEntityEventDependency> value);
    void SetDestroyEventOwned(std::unique_ptr<OVEntityEventDependency> value);

    // Event Guid order.
    const std::map<Guid, OVRelationship*>& GetRelationships() const { return relationships; }
    // Null when the entity has no relationship with that event.
    OVRelationship* GetRelationship(const Guid& eventId) const;
    // Keyed by the relationship's event: a new key records "Remove Relationship", a present one
    // "Change Relationship" (undo puts the previous one back).
    void AddRelationship(OVRelationship* relationship);
    // Nothing when no relationship of that event is held.
    void RemoveRelationship(OVRelationship* relationship);

    // Stores the manager and hands it to the positions and the ties (relationships get theirs
    // from events).
    void SetUndoManager(UndoManager* manager) override;

    bool GetRecordUndo() const { return recordUndo; }

protected:
    OVEntity_Auto();

    Guid id;
    std::string name;
    std::string notes;
    std::string icon;
    std::string color;
    OVEntityType* entityType = nullptr;
    int32_t sortOrder = 0;
    std::shared_ptr<OVRangePosition> createRangePosition;
    std::shared_ptr<OVRangePosition> destroyRangePosition;
    std::shared_ptr<OVEntityEventDependency> createEvent;
    std::shared_ptr<OVEntityEventDependency> destroyEvent;
    std::map<Guid, OVRelationship*> relationships;
    bool recordUndo = false;
};
