/*
 * Makes roles in code and carries their setters. Each setter passes itself, recordUndo, the field,
 * the new value, a label and its ChangeKind to ModelKit::Set, so the setters differ only in those
 * arguments. Create runs the same setters with recordUndo off and turns it on just before handing
 * the role over, as the readers in OVRole do.
 */
#include "template/OVRole_Auto.h"

#include "template/ModelKit.h"
#include "template/OVRole.h"

// The notifier base receives this object's address before the role's fields are constructed, so
// its constructor must not reach for them.
OVRole_Auto::OVRole_Auto() : ChangeNotifier(this) {}

std::unique_ptr<OVRole> OVRole_Auto::Create(OVEntityType* type, bool mandatoryForEvent, bool mandatoryForEntity,
                                            bool allowsMultipleForEvent, bool allowsMultipleForEntity,
                                            bool allowsPercentAllocated, int32_t sortOrder, const Guid& id,
                                            const std::string& name, const std::string& icon)
{
    // OVRole's constructor is private and open to this class as a friend; std::make_unique could
    // not call it.
    std::unique_ptr<OVRole> made(new OVRole());
    made->recordUndo = false;
    made->SetId(id);
    made->SetName(name);
    made->SetIcon(icon);
    made->SetType(type);
    made->SetMandatoryForEvent(mandatoryForEvent);
    made->SetMandatoryForEntity(mandatoryForEntity);
    made->SetAllowsMultipleForEvent(allowsMultipleForEvent);
    made->SetAllowsMultipleForEntity(allowsMultipleForEntity);
    made->SetAllowsPercentAllocated(allowsPercentAllocated);
    made->SetSortOrder(sortOrder);
    // Runs after all fields are set and while recordUndo is still false.
    made->DidLoad();
    made->recordUndo = true;
    return made;
}

void OVRole_Auto::SetId(const Guid& value)
{
    ModelKit::Set<&OVRole_Auto::SetId>(this, recordUndo, id, value, "Role Id", kId);
}

void OVRole_Auto::SetName(const std::string& value)
{
    ModelKit::Set<&OVRole_Auto::SetName>(this, recordUndo, name, value, "Role Name", kName);
}

void OVRole_Auto::SetIcon(const std::string& value)
{
    ModelKit::Set<&OVRole_Auto::SetIcon>(this, recordUndo, icon, value, "Role Icon", kIcon);
}

// Null is accepted: OVTemplate::CreateVersion1Template makes its roles before the entity types
// that receive them.
void OVRole_Auto::SetType(OVEntityType* value)
{
    ModelKit::Set<&OVRole_Auto::SetType>(this, recordUndo, type, value, "Role Type", kType);
}

void OVRole_Auto::SetMandatoryForEvent(bool value)
{
    ModelKit::Set<&OVRole_Auto::SetMandatoryForEvent>(this, recordUndo, mandatoryForEvent, value,
                                                      "Role MandatoryForEvent", kMandatoryForEvent);
}

void OVRole_Auto::SetMandatoryForEntity(bool value)
{
    ModelKit::Set<&OVRole_Auto::SetMandatoryForEntity>(this, recordUndo, mandatoryForEntity, value,
                                                       "Role MandatoryForEntity", kMandatoryForEntity);
}

void OVRole_Auto::SetAllowsMultipleForEvent(bool value)
{
    ModelKit::Set<&OVRole_Auto::SetAllowsMultipleForEvent>(this, recordUndo, allowsMultipleForEvent, value,
                                                           "Role AllowsMultipleForEvent", kAllowsMultipleForEvent);
}

void OVRole_Auto::SetAllowsMultipleForEntity(bool value)
{
    ModelKit::Set<&OVRole_Auto::SetAllowsMultipleForEntity>(this, recordUndo, allowsMultipleForEntity, value,
                                                            "Role AllowsMultipleForEntity", kAllowsMultipleForEntity);
}

void OVRole_Auto::SetAllowsPercentAllocated(bool value)
{
    ModelKit::Set<&OVRole_Auto::SetAllowsPercentAllocated>(this, recordUndo, allowsPercentAllocated, value,
                                                           "Role AllowsPercentAllocated", kAllowsPercentAllocated);
}

// The value is not range-checked here; -1 is a legal input and marks a role that still has to be
// numbered.
void OVRole_Auto::SetSortOrder(int32_t value)
{
    ModelKit::Set<&OVRole_Auto::SetSortOrder>(this, recordUndo, sortOrder, value, "Role SortOrder", kSortOrder);
}
