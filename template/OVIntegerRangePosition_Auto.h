#pragma once

#include <cstdint>
#include <memory>

#include "foundation/ChangeNotifier.h"
#include "foundation/UndoHook.h"
#include "foundation/XmlSerializable.h"

class OVIntegerRangePosition;
class OVIntegerRangeProperty;

// Base of an integer position: the number and the range property it lies on (not owned, may be
// null).
class OVIntegerRangePosition_Auto : public XmlSerializable, public ChangeNotifier, public UndoHook {
public:
    enum ChangeKind : int32_t {
        kValue = 0,
        kRangeProperty = 1,
    };

    static std::unique_ptr<OVIntegerRangePosition> Create(OVIntegerRangeProperty* rangeProperty, int64_t value);

    int64_t GetValue() const { return value; }
    OVIntegerRangeProperty* GetRangeProperty() const { return rangeProperty; }

    // Positions change only through their range value, which replaces them whole and so keeps
    // its end current; a number set here directly leaves the value's end as it was.
    void SetValue(int64_t number);
    void SetRangeProperty(OVIntegerRangeProperty* property);

    bool GetRecordUndo() const { return recordUndo; }

protected:
    OVIntegerRangePosition_Auto();

    int64_t value = 0;
    OVIntegerRangeProperty* rangeProperty = nullptr;
    bool recordUndo = false;
};
