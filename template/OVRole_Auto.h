/*
 * Declares the data half of a role, which OVRole completes with its readers and writers. Fields
 * are protected, so outside code reads them through plain getters and changes them through setters
 * that take part in undo and change notification. The flag recordUndo starts false and is raised
 * by whoever makes the role once its fields are filled.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/ChangeNotifier.h"
#include "foundation/Guid.h"
#include "foundation/UndoHook.h"
#include "foundation/XmlSerializable.h"

class OVEntityType;
class OVRole;

// Base of a role: fields, factory and undoable setters (ModelKit rules).
class OVRole_Auto : public XmlSerializable, public ChangeNotifier, public UndoHook {
public:
    // Each setter passes its own kind along with the change, so a new field needs a new number
    // here as well as a setter.
    enum ChangeKind : int32_t {
        kId = 0,
        kName = 1,
        kIcon = 2,
        kType = 3,
        kMandatoryForEvent = 4,
        kMandatoryForEntity = 5,
        kAllowsMultipleForEvent = 6,
        kAllowsMultipleForEntity = 7,
        kAllowsPercentAllocated = 8,
        kSortOrder = 9,
    };

    // The five flags stand side by side and share a type, so swapped arguments still compile; keep
    // to the declared order at each call.
    static std::unique_ptr<OVRole> Create(OVEntityType* type, bool mandatoryForEvent, bool mandatoryForEntity,
                                          bool allowsMultipleForEvent, bool allowsMultipleForEntity,
                                          bool allowsPercentAllocated, int32_t sortOrder, const Guid& id,
                                          const std::string& name, const std::string& icon);

    const Guid& GetId() const { return id; }
    const std::string& GetName() const { return name; }
    const std::string& GetIcon() const { return icon; }
    // The entity type that owns the role (not owned by the role).
    OVEntityType* GetType() const { return type; }
    bool GetMandatoryForEvent() const { return mandatoryForEvent; }
    bool GetMandatoryForEntity() const { return mandatoryForEntity; }
    bool GetAllowsMultipleForEvent() const { return allowsMultipleForEvent; }
    bool GetAllowsMultipleForEntity() const { return allowsMultipleForEntity; }
    bool GetAllowsPercentAllocated() const { return allowsPercentAllocated; }
    int32_t GetSortOrder() const { return sortOrder; }

    void SetId(const Guid& value);
    void SetName(const std::string& value);
    void SetIcon(const std::string& value);
    void SetType(OVEntityType* value);
    void SetMandatoryForEvent(bool value);
    void SetMandatoryForEntity(bool value);
    void SetAllowsMultipleForEvent(bool value);
    void SetAllowsMultipleForEntity(bool value);
    void SetAllowsPercentAllocated(bool value);
    void SetSortOrder(int32_t value);

    // False while a factory or reader fills the fields.
    bool GetRecordUndo() const { return recordUndo; }

protected:
    OVRole_Auto();

    Guid id;
    std::string name;
    std::string icon;
    OVEntityType* type = nullptr;
    bool mandatoryForEvent = false;
    bool mandatoryForEntity = false;
    // Both "allowsMultiple" fields start false, but OVRole::FromJson sets them to true when the
    // members are absent.
    bool allowsMultipleForEvent = false;
    bool allowsMultipleForEntity = false;
    bool allowsPercentAllocated = false;
    // A fresh role starts at 0, which counts as a real position; only -1 means not yet numbered.
    int32_t sortOrder = 0;
    bool recordUndo = false;
};
