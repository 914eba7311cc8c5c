#pragma once

#include <cstdint>
#include <memory>

#include "calendar/OVDate.h"
#include "foundation/ChangeNotifier.h"
#include "foundation/UndoHook.h"
#include "foundation/XmlSerializable.h"

class OVDateRangePosition;
class OVDateRangeProperty;

// Base of a date position: the date and the range property it lies on (not owned, may be null).
class OVDateRangePosition_Auto : public XmlSerializable, public ChangeNotifier, public UndoHook {
public:
    enum ChangeKind : int32_t {
        kValue = 0,
        kRangeProperty = 1,
    };

    static std::unique_ptr<OVDateRangePosition> Create(OVDateRangeProperty* rangeProperty, const OVDate& value);

    const OVDate& GetValue() const { return value; }
    OVDateRangeProperty* GetRangeProperty() const { return rangeProperty; }

    // Positions change only through their range value, which replaces them whole and so keeps
    // its end current; a date set here directly leaves the value's end as it was.
    void SetValue(const OVDate& date);
    void SetRangeProperty(OVDateRangeProperty* property);

    bool GetRecordUndo() const { return recordUndo; }

protected:
    OVDateRangePosition_Auto();

    OVDate value;
    OVDateRangeProperty* rangeProperty = nullptr;
    bool recordUndo = false;
};
