#pragma once

#include <cstdint>
#include <memory>

#include "foundation/ChangeNotifier.h"
#include "foundation/UndoHook.h"
#include "foundation/XmlSerializable.h"

class OVEntity;
class OVEvent;
class OVRelationship;
class OVRole;

// Base of a relationship: an entity in a role at an event, with a share (ModelKit rules). The
// three pointers are not owned: the event owns the relationship, the entity only refers to it.
class OVRelationship_Auto : public XmlSerializable, public ChangeNotifier, public UndoHook {
public:
    enum ChangeKind : int32_t {
        kEvent = 0,
        kEntity = 1,
        kRole = 2,
        kPercentAllocated = 3,
    };

    // Linked into neither the event nor the entity: the timeline links it.
    static std::unique_ptr<OVRelationship> Create(OVEvent* event, OVEntity* entity, OVRole* role,
                                                  float percentAllocated);

    OVEvent* GetEvent() const { return event; }
    OVEntity* GetEntity() const { return entity; }
    OVRole* GetRole() const { return role; }
    float GetPercentAllocated() const { return percentAllocated; }

    void SetEvent(OVEvent* value);
    void SetEntity(OVEntity* value);
    void SetRole(OVRole* value);
    void SetPercentAllocated(float value);

    bool GetRecordUndo() const { return recordUndo; }

protected:
    OVRelationship_Auto();

    OVEvent* event = nullptr;
    OVEntity* entity = nullptr;
    OVRole* role = nullptr;
    float percentAllocated = 1.0f;
    bool recordUndo = false;
};
