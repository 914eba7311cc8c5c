#pragma once

#include <cstdint>
#include <memory>

#include "foundation/ChangeNotifier.h"
#include "foundation/UndoHook.h"
#include "foundation/XmlSerializable.h"

class OVIntegerRangePosition;
class OVIntegerRangeProperty;
class OVIntegerRangeSpan;
class OVIntegerRangeValue;

// Base of an integer range value: its range property (not owned), the stored zoom, and the start
// position and span it owns (shared, so that undo actions keep replaced ones alive).
class OVIntegerRangeValue_Auto : public XmlSerializable, public ChangeNotifier, public UndoHook {
public:
    enum ChangeKind : int32_t {
        kRangeProperty = 0,
        kMaxUnitScale = 1,
        kPosition = 2,
        kSpan = 3,
    };

    // Takes the position and span, which must not be null.
    static std::unique_ptr<OVIntegerRangeValue> Create(OVIntegerRangeProperty* rangeProperty, double maxUnitScale,
                                                       std::unique_ptr<OVIntegerRangePosition> position,
                                                       std::unique_ptr<OVIntegerRangeSpan> span);

    OVIntegerRangeProperty* GetRangeProperty() const { return rangeProperty; }
    double GetMaxUnitScale() const { return maxUnitScale; }
    OVIntegerRangePosition* GetPosition() const { return position.get(); }
    OVIntegerRangeSpan* GetSpan() const { return span.get(); }

    void SetRangeProperty(OVIntegerRangeProperty* value);
    void SetMaxUnitScale(double value);
    // Give the new child the value's undo manager before notifying.
    void SetPosition(std::shared_ptr<OVIntegerRangePosition> value);
    void SetSpan(std::shared_ptr<OVIntegerRangeSpan> value);
    // Take ownership of `value`.
    void SetPositionOwned(OVIntegerRangePosition* value);
    void SetSpanOwned(OVIntegerRangeSpan* value);

    // Stores the manager and hands it to the position and the span.
    void SetUndoManager(UndoManager* manager) override;

    bool GetRecordUndo() const { return recordUndo; }

protected:
    OVIntegerRangeValue_Auto();
    // Position, Span, RangeProperty, MaxUnitScale in that order, then DidLoad.
    void Init(OVIntegerRangeProperty* property, double maxZoom, std::shared_ptr<OVIntegerRangePosition> start,
              std::shared_ptr<OVIntegerRangeSpan> length);

    OVIntegerRangeProperty* rangeProperty = nullptr;
    double maxUnitScale = -1;
    std::shared_ptr<OVIntegerRangePosition> position;
    std::shared_ptr<OVIntegerRangeSpan> span;
    bool recordUndo = false;
};
