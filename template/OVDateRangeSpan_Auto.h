#pragma once

#include <cstdint>
#include <memory>

#include "calendar/OVTimeSpan.h"
#include "foundation/ChangeNotifier.h"
#include "foundation/UndoHook.h"
#include "foundation/XmlSerializable.h"

class OVDateRangeSpan;

// Base of a date span: one calendar duration.
class OVDateRangeSpan_Auto : public XmlSerializable, public ChangeNotifier, public UndoHook {
public:
    enum ChangeKind : int32_t {
        kValue = 0,
    };

    static std::unique_ptr<OVDateRangeSpan> Create(const OVTimeSpan& value);

    const OVTimeSpan& GetValue() const { return value; }
    // Spans change only through their range value, which replaces them whole and so keeps its
    // end current; a duration set here directly leaves the value's end as it was.
    void SetValue(const OVTimeSpan& span);

    bool GetRecordUndo() const { return recordUndo; }

protected:
    OVDateRangeSpan_Auto();

    OVTimeSpan value;
    bool recordUndo = false;
};
