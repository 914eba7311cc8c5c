/*
 * Holds the stored state of an integer range property, with plain getters and setters that report
 * a change kind. The derived class supplies the reading, writing and arithmetic, and its SetId,
 * SetName and SetSortOrder overrides forward to the setters here. A recordUndo flag shared by the
 * factory, readers and setters separates loading from editing.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/ChangeNotifier.h"
#include "foundation/Guid.h"
#include "foundation/UndoHook.h"
#include "foundation/XmlSerializable.h"

class OVIntegerRangeProperty;

// Base of an integer range property: fields, factory and undoable setters (ModelKit rules).
// The unit scales are units per pixel.
class OVIntegerRangeProperty_Auto : public XmlSerializable, public ChangeNotifier, public UndoHook {
public:
    // Every setter passes its own kind to ModelKit::Set, so a new field needs a value of its own
    // here.
    enum ChangeKind : int32_t {
        kId = 0,
        kName = 1,
        kMinUnitScale = 2,
        kMaxUnitScale = 3,
        kDefaultUnitScale = 4,
        kIsMandatory = 5,
        kSortOrder = 6,
    };

    static std::unique_ptr<OVIntegerRangeProperty> Create(bool isMandatory, int32_t sortOrder, const Guid& id,
                                                          const std::string& name, double minUnitScale,
                                                          double maxUnitScale, double defaultUnitScale);

    // Returns a reference to the field, valid only while the property lives, whereas the derived
    // class's GetId returns a copy.
    const Guid& GetId() const { return id; }
    const std::string& GetName() const { return name; }
    double GetMinUnitScale() const { return minUnitScale; }
    double GetMaxUnitScale() const { return maxUnitScale; }
    double GetDefaultUnitScale() const { return defaultUnitScale; }
    bool GetIsMandatory() const { return isMandatory; }
    int32_t GetSortOrder() const { return sortOrder; }

    void SetId(const Guid& value);
    void SetName(const std::string& value);
    void SetMinUnitScale(double value);
    void SetMaxUnitScale(double value);
    void SetDefaultUnitScale(double value);
    void SetIsMandatory(bool value);
    void SetSortOrder(int32_t value);
    // False while a factory or reader fills the fields.
    bool GetRecordUndo() const { return recordUndo; }

protected:
    OVIntegerRangeProperty_Auto();

    Guid id;
    std::string name;
    // The zero scales are placeholders; Create, FromJson and FromXml each set all three.
    double minUnitScale = 0;
    double maxUnitScale = 0;
    double defaultUnitScale = 0;
    bool isMandatory = false;
    int32_t sortOrder = 0;
    // Starts false so that a property under construction does not record undo steps. The factory
    // and readers set it to true as their last step.
    bool recordUndo = false;
};
