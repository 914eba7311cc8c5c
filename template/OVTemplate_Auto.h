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
#include "template/OVEntityType.h"
#include "template/OVNamedColor.h"
#include "template/OVProperty.h"
#include "template/OVRangeProperty.h"

class OVTemplate;

// Base of a template: name, notes and the four keyed collections, each in Guid order, with the
// factory and the undoable operations (ModelKit rules). Range properties are held through their
// interface.
class OVTemplate_Auto : public XmlSerializable, public ChangeNotifier, public UndoHook {
public:
    enum ChangeKind : int32_t {
        kName = 0,
        kNotes = 1,
        kTypes = 2,
        kColors = 3,
        kProperties = 4,
        kRangeProperties = 5,
    };

    static std::unique_ptr<OVTemplate> Create(const std::string& name, const std::string& notes,
                                              std::vector<std::unique_ptr<OVEntityType>> types,
                                              std::vector<std::unique_ptr<OVNamedColor>> colors,
                                              std::vector<std::unique_ptr<OVProperty>> properties,
                                              std::vector<std::unique_ptr<OVRangeProperty>> rangeProperties);

    const std::string& GetName() const { return name; }
    const std::string& GetNotes() const { return notes; }

    void SetName(const std::string& value);
    void SetNotes(const std::string& value);

    // Add or replace by the item's Id; the plain-pointer forms take ownership.
    void AddType(std::shared_ptr<OVEntityType> type);
    void AddType(OVEntityType* type);
    void AddColor(std::shared_ptr<OVNamedColor> color);
    void AddColor(OVNamedColor* color);
    void AddProperty(std::shared_ptr<OVProperty> property);
    void AddProperty(OVProperty* property);
    void AddRangeProperty(std::shared_ptr<OVRangeProperty> rangeProperty);
    void AddRangeProperty(OVRangeProperty* rangeProperty);

    // Remove what is stored under the item's Id; nothing when there is none. Content that uses
    // the item is not touched.
    void RemoveType(OVEntityType* type);
    void RemoveColor(OVNamedColor* color);
    void RemoveProperty(OVProperty* property);
    void RemoveRangeProperty(OVRangeProperty* rangeProperty);

    // Bulk replacement without recording the clearing; readers and the factory use them.
    void SetTypes(std::vector<std::unique_ptr<OVEntityType>> value);
    void SetColors(std::vector<std::unique_ptr<OVNamedColor>> value);
    void SetProperties(std::vector<std::unique_ptr<OVProperty>> value);
    void SetRangeProperties(std::vector<std::unique_ptr<OVRangeProperty>> value);

    // Null when absent; never inserts.
    OVEntityType* GetType(const Guid& typeId) const { return types.Find(typeId); }
    OVNamedColor* GetColor(const Guid& colorId) const { return colors.Find(colorId); }
    OVProperty* GetProperty(const Guid& propertyId) const { return properties.Find(propertyId); }
    OVRangeProperty* GetRangeProperty(const Guid& rangePropertyId) const
    {
        return rangeProperties.Find(rangePropertyId);
    }

    // In Guid order.
    const std::map<Guid, OVEntityType*>& GetTypes() const { return types.items; }
    const std::map<Guid, OVNamedColor*>& GetColors() const { return colors.items; }
    const std::map<Guid, OVProperty*>& GetProperties() const { return properties.items; }
    const std::map<Guid, OVRangeProperty*>& GetRangeProperties() const { return rangeProperties.items; }

    // Stores the manager and hands it to every entity type, colour, property and range
    // property, collection by collection, each in Guid order.
    void SetUndoManager(UndoManager* manager) override;

    // False while a factory or reader fills the fields.
    bool GetRecordUndo() const { return recordUndo; }

protected:
    OVTemplate_Auto();

    std::string name;
    std::string notes;
    ModelKit::KeyedCollection<OVEntityType> types;
    ModelKit::KeyedCollection<OVNamedColor> colors;
    ModelKit::KeyedCollection<OVProperty> properties;
    ModelKit::KeyedCollection<OVRangeProperty> rangeProperties;
    bool recordUndo = false;
};
