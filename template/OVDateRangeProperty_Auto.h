#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "calendar/OVCalendar.h"
#include "foundation/ChangeNotifier.h"
#include "foundation/Guid.h"
#include "foundation/UndoHook.h"
#include "foundation/XmlSerializable.h"

class OVDateRangeProperty;

// Base of a date range property: fields, factory and undoable setters (ModelKit rules). The
// unit scales are zoom words ("billion" ... "second").
class OVDateRangeProperty_Auto : public XmlSerializable, public ChangeNotifier, public UndoHook {
public:
    enum ChangeKind : int32_t {
        kId = 0,
        kName = 1,
        kMinUnitScale = 2,
        kMaxUnitScale = 3,
        kDefaultUnitScale = 4,
        kIsMandatory = 5,
        kSortOrder = 6,
        kCalendar = 7,
    };

    // Takes over `calendar`.
    static std::unique_ptr<OVDateRangeProperty> Create(bool isMandatory, int32_t sortOrder, const Guid& id,
                                                       const std::string& name, const std::string& minUnitScale,
                                                       const std::string& maxUnitScale,
                                                       const std::string& defaultUnitScale, OVCalendar* calendar);

    const Guid& GetId() const { return id; }
    const std::string& GetName() const { return name; }
    const std::string& GetMinUnitScale() const { return minUnitScale; }
    const std::string& GetMaxUnitScale() const { return maxUnitScale; }
    const std::string& GetDefaultUnitScale() const { return defaultUnitScale; }
    bool GetIsMandatory() const { return isMandatory; }
    int32_t GetSortOrder() const { return sortOrder; }
    OVCalendar* GetCalendar() const { return calendar.get(); }

    void SetId(const Guid& value);
    void SetName(const std::string& value);
    void SetMinUnitScale(const std::string& value);
    void SetMaxUnitScale(const std::string& value);
    void SetDefaultUnitScale(const std::string& value);
    void SetIsMandatory(bool value);
    void SetSortOrder(int32_t value);
    // Hands the property's undo manager to the new calendar before notifying.
    void SetCalendar(std::shared_ptr<OVCalendar> value);
    // Takes ownership of `value`.
    void SetCalendar(OVCalendar* value);

    // Stores the manager and hands it to the calendar (and so to its eras, months, weekdays).
    void SetUndoManager(UndoManager* manager) override;

    // False while a factory or reader fills the fields.
    bool GetRecordUndo() const { return recordUndo; }

protected:
    OVDateRangeProperty_Auto();

    Guid id;
    std::string name;
    std::string minUnitScale;
    std::string maxUnitScale;
    std::string defaultUnitScale;
    bool isMandatory = false;
    int32_t sortOrder = 0;
    std::shared_ptr<OVCalendar> calendar;
    bool recordUndo = false;
};
