#pragma once

#include <cstdint>
#include <memory>

#include "foundation/ChangeNotifier.h"
#include "foundation/UndoHook.h"
#include "foundation/XmlSerializable.h"

class OVIntegerRangeSpan;

// Base of an integer span: one signed count.
class OVIntegerRangeSpan_Auto : public XmlSerializable, public ChangeNotifier, public UndoHook {
public:
    enum ChangeKind : int32_t {
        kValue = 0,
    };

    static std::unique_ptr<OVIntegerRangeSpan> Create(int64_t value);

    int64_t GetValue() const { return value; }
    // Spans change only through their range value, which replaces them whole and so keeps its
    // end current; a count set here directly leaves the value's end as it was.
    void SetValue(int64_t amount);

    bool GetRecordUndo() const { return recordUndo; }

protected:
    OVIntegerRangeSpan_Auto();

    int64_t value = 0;
    bool recordUndo = false;
};
