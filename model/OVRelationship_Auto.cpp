/*
 * Builds a relationship from its parts and gives each of its four values a setter. Every setter
 * goes through ModelKit::Set with the undo flag, the field, the new value, an undo label and a
 * change key, so a value assigned directly would bypass that path.
 */
#include "model/OVRelationship_Auto.h"

#include "model/OVRelationship.h"
#include "template/ModelKit.h"

OVRelationship_Auto::OVRelationship_Auto() : ChangeNotifier(this) {}

std::unique_ptr<OVRelationship> OVRelationship_Auto::Create(OVEvent* event, OVEntity* entity, OVRole* role,
                                                            float percentAllocated)
{
    std::unique_ptr<OVRelationship> made(new OVRelationship());
    made->recordUndo = false;
    made->SetEvent(event);
    made->SetEntity(entity);
    made->SetRole(role);
    made->SetPercentAllocated(percentAllocated);
    // Called once all four values are in place and while undo recording is still off, so whatever
    // it sets through the setters is treated as part of the creation.
    made->DidLoad();
    made->recordUndo = true;
    return made;
}

void OVRelationship_Auto::SetEvent(OVEvent* value)
{
    ModelKit::Set<&OVRelationship_Auto::SetEvent>(this, recordUndo, event, value, "Relationship Event", kEvent);
}

void OVRelationship_Auto::SetEntity(OVEntity* value)
{
    ModelKit::Set<&OVRelationship_Auto::SetEntity>(this, recordUndo, entity, value, "Relationship Entity", kEntity);
}

void OVRelationship_Auto::SetRole(OVRole* value)
{
    ModelKit::Set<&OVRelationship_Auto::SetRole>(this, recordUndo, role, value, "Relationship Role", kRole);
}

void OVRelationship_Auto::SetPercentAllocated(float value)
{
    ModelKit::Set<&OVRelationship_Auto::SetPercentAllocated>(this, recordUndo, percentAllocated, value,
                                                             "Relationship PercentAllocated", kPercentAllocated);
}
