#pragma once

#include <cstdint>
#include <memory>

#include "foundation/ChangeNotifier.h"
#include "foundation/UndoHook.h"
#include "foundation/XmlSerializable.h"

class OVDateRangePosition;
class OVDateRangeProperty;
class OVDateRangeSpan;
class OVDateRangeValue;

// Base of a date range value: its range property (not owned), the stored zoom, and the start
// position and span it owns (shared, so that undo actions keep replaced ones alive).
class OVDateRangeValue_Auto : public XmlSerializable, public ChangeNotifier, public UndoHook {
public:
    enum ChangeKind : int32_t {
        kRangeProperty = 0,
        kMaxUnitScale = 1,
        kPosition = 2,
        kSpan = 3,
    };

    // Takes the position and span, which must not be null.
    static std::unique_ptr<OVDateRangeValue> Create(OVDateRangeProperty* rangeProperty, double maxUnitScale,
                                                    std::unique_ptr<OVDateRangePosition> position,
                                                    std::unique_ptr<OVDateRangeSpan> span);

    OVDateRangeProperty* GetRangeProperty() const { return rangeProperty; }
    double GetMaxUnitScale() const { return maxUnitScale; }
    OVDateRangePosition* GetPosition() const { return position.get(); }
    OVDateRangeSpan* GetSpan() const { return span.get(); }

    void SetRangeProperty(OVDateRangeProperty* value);
    void SetMaxUnitScale(double value);
    // Give the new child the value's undo manager before notifying.
    void SetPosition(std::shared_ptr<OVDateRangePosition> value);
    void SetSpan(std::shared_ptr<OVDateRangeSpan> value);
    // Take ownership of `value`.
    void SetPositionOwned(OVDateRangePosition* value);
    void SetSpanOwned(OVDateRangeSpan* value);

    // Stores the manager and hands it to the position and the span.
    void SetUndoManager(UndoManager* manager) override;

    bool GetRecordUndo() const { return recordUndo; }

protected:
    OVDateRangeValue_Auto();
    // Position, Span, RangeProperty, MaxUnitScale in that order, then DidLoad.
    void Init(OVDateRangeProperty* property, double maxZoom, std::shared_ptr<OVDateRangePosition> start,
              std::shared_ptr<OVDateRangeSpan> length);

    OVDateRangeProperty* rangeProperty = nullptr;
    double maxUnitScale = -1;
    std::shared_ptr<OVDateRangePosition> position;
    std::shared_ptr<OVDateRangeSpan> span;
    bool recordUndo = false;
};
