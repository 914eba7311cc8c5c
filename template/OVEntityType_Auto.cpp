/*
 * Builds entity types and routes changes of their fields and roles through the ModelKit helpers. A
 * setter hands over the field, the new value, the recordUndo flag, a label and the change kind,
 * and names itself as template argument so that an undo step can call it again. Create keeps the
 * flag off while it fills the object.
 */
#include "template/OVEntityType_Auto.h"

#include "template/OVEntityType.h"

namespace {

// The shared-pointer form, named for the undo steps that call it.
constexpr void (OVEntityType_Auto::*kAddRole)(std::shared_ptr<OVRole>) = &OVEntityType_Auto::AddRole;

}  // namespace

OVEntityType_Auto::OVEntityType_Auto() : ChangeNotifier(this) {}

std::unique_ptr<OVEntityType> OVEntityType_Auto::Create(bool persistent, int32_t sortOrder, const Guid& id,
                                                        const std::string& name, const std::string& icon,
                                                        const std::string& color,
                                                        std::vector<std::unique_ptr<OVRole>> roles)
{
    std::unique_ptr<OVEntityType> made(new OVEntityType());
    made->recordUndo = false;
    made->SetId(id);
    made->SetName(name);
    made->SetIcon(icon);
    made->SetColor(color);
    made->SetPersistent(persistent);
    made->SetSortOrder(sortOrder);
    // The roles get their type here because neither SetRoles nor AddRole sets it. The raw pointer
    // stays valid after the return, as moving the unique_ptr does not move the object.
    for (auto& role : roles) {
        if (role) {
            role->SetType(made.get());
        }
    }
    made->SetRoles(std::move(roles));
    // Runs after all fields and roles are in place and while recording is still off.
    made->DidLoad();
    made->recordUndo = true;
    return made;
}

void OVEntityType_Auto::SetId(const Guid& value)
{
    ModelKit::Set<&OVEntityType_Auto::SetId>(this, recordUndo, id, value, "EntityType Id", kId);
}

void OVEntityType_Auto::SetName(const std::string& value)
{
    ModelKit::Set<&OVEntityType_Auto::SetName>(this, recordUndo, name, value, "EntityType Name", kName);
}

void OVEntityType_Auto::SetIcon(const std::string& value)
{
    ModelKit::Set<&OVEntityType_Auto::SetIcon>(this, recordUndo, icon, value, "EntityType Icon", kIcon);
}

void OVEntityType_Auto::SetColor(const std::string& value)
{
    ModelKit::Set<&OVEntityType_Auto::SetColor>(this, recordUndo, color, value, "EntityType Color", kColor);
}

void OVEntityType_Auto::SetPersistent(bool value)
{
    ModelKit::Set<&OVEntityType_Auto::SetPersistent>(this, recordUndo, persistent, value, "EntityType Persistent",
                                                     kPersistent);
}

void OVEntityType_Auto::SetSortOrder(int32_t value)
{
    ModelKit::Set<&OVEntityType_Auto::SetSortOrder>(this, recordUndo, sortOrder, value, "EntityType SortOrder",
                                                    kSortOrder);
}

// An add may replace a role with the same Id, hence the two undo labels.
void OVEntityType_Auto::AddRole(std::shared_ptr<OVRole> role)
{
    ModelKit::AddKeyed<kAddRole, &OVEntityType_Auto::RemoveRole>(this, recordUndo, roles, std::move(role),
                                                                 "Remove Role", "Change Role", kRoles);
}

// Starts a new owner count, so `role` must not already belong to a smart pointer, this
// collection's included; it would be deleted twice.
void OVEntityType_Auto::AddRole(OVRole* role)
{
    AddRole(std::shared_ptr<OVRole>(role));
}

// Names AddRole as its counterpart, since undoing a removal means adding the role back.
void OVEntityType_Auto::RemoveRole(OVRole* role)
{
    ModelKit::RemoveKeyed<kAddRole>(this, recordUndo, roles, role, "Remove Role", kRoles);
}

void OVEntityType_Auto::SetRoles(std::vector<std::unique_ptr<OVRole>> value)
{
    ModelKit::SetKeyed<kAddRole>(this, roles, std::move(value));
}

// The base stores the manager for the type itself; the second call passes it on to the roles held
// at this moment.
void OVEntityType_Auto::SetUndoManager(UndoManager* manager)
{
    UndoHook::SetUndoManager(manager);
    ModelKit::HandOver(roles.items, manager);
}
