#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ChangeNotifier.h"
#include "foundation/Guid.h"
#include "foundation/UndoHook.h"
#include "foundation/XmlSerializable.h"
#include "template/ModelKit.h"
#include "template/OVRole.h"

class OVEntityType;

// Base of an entity type: fields, the keyed collection of roles, factory and undoable
// operations (ModelKit rules).
class OVEntityType_Auto : public XmlSerializable, public ChangeNotifier, public UndoHook {
public:
    enum ChangeKind : int32_t {
        kId = 0,
        kName = 1,
        kIcon = 2,
        kColor = 3,
        kPersistent = 4,
        kSortOrder = 5,
        kRoles = 6,
    };

    // Each role gets the new entity type as its type.
    static std::unique_ptr<OVEntityType> Create(bool persistent, int32_t sortOrder, const Guid& id,
                                                const std::string& name, const std::string& icon,
                                                const std::string& color, std::vector<std::unique_ptr<OVRole>> roles);

    const Guid& GetId() const { return id; }
    const std::string& GetName() const { return name; }
    const std::string& GetIcon() const { return icon; }
    // An icon colour name ("iconRed" ...).
    const std::string& GetColor() const { return color; }
    bool GetPersistent() const { return persistent; }
    int32_t GetSortOrder() const { return sortOrder; }

    void SetId(const Guid& value);
    void SetName(const std::string& value);
    void SetIcon(const std::string& value);
    void SetColor(const std::string& value);
    void SetPersistent(bool value);
    void SetSortOrder(int32_t value);

    // Adds or replaces by the role's Id; does not set the role's type.
    void AddRole(std::shared_ptr<OVRole> role);
    // Takes ownership of `role`.
    void AddRole(OVRole* role);
    // Removes the role stored under `role`'s Id; nothing when there is none.
    void RemoveRole(OVRole* role);
    // Replaces every role without recording the clearing; readers and factories use it.
    void SetRoles(std::vector<std::unique_ptr<OVRole>> value);
    // Null when absent.
    OVRole* GetRole(const Guid& roleId) const { return roles.Find(roleId); }
    // In Guid order.
    const std::map<Guid, OVRole*>& GetRoles() const { return roles.items; }

    // Stores the manager and hands it to every role in Guid order.
    void SetUndoManager(UndoManager* manager) override;

    // False while a factory or reader fills the fields.
    bool GetRecordUndo() const { return recordUndo; }

protected:
    OVEntityType_Auto();

    Guid id;
    std::string name;
    std::string icon;
    std::string color;
    bool persistent = false;
    int32_t sortOrder = 0;
    ModelKit::KeyedCollection<OVRole> roles;
    bool recordUndo = false;
};
