/*
 * Holds the factory and the setters of an integer range value. Create hands its parts to Init,
 * which fills the fields with undo recording off and ends with DidLoad, where the derived class
 * starts to keep the end current. The position and span setters share one order: record the old
 * child, store the new one, pass on the undo manager, notify.
 */
#include "template/OVIntegerRangeValue_Auto.h"

#include <cassert>

#include "template/ModelKit.h"
#include "template/OVIntegerRangeValue.h"

OVIntegerRangeValue_Auto::OVIntegerRangeValue_Auto() : ChangeNotifier(this) {}

std::unique_ptr<OVIntegerRangeValue> OVIntegerRangeValue_Auto::Create(OVIntegerRangeProperty* rangeProperty,
                                                                      double maxUnitScale,
                                                                      std::unique_ptr<OVIntegerRangePosition> position,
                                                                      std::unique_ptr<OVIntegerRangeSpan> span)
{
    // A value without a start or a length has no end: a caller's error.
    assert(position && span);
    std::unique_ptr<OVIntegerRangeValue> made(new OVIntegerRangeValue());
    // The unique pointers become shared ones in this call, so that undo actions can later share
    // the children.
    made->Init(rangeProperty, maxUnitScale, std::move(position), std::move(span));
    return made;
}

void OVIntegerRangeValue_Auto::Init(OVIntegerRangeProperty* property, double maxZoom,
                                    std::shared_ptr<OVIntegerRangePosition> start,
                                    std::shared_ptr<OVIntegerRangeSpan> length)
{
    recordUndo = false;
    SetPosition(std::move(start));
    SetSpan(std::move(length));
    SetRangeProperty(property);
    SetMaxUnitScale(maxZoom);
    // Must follow the setters, because DidLoad computes the end from the fields they fill.
    DidLoad();
    recordUndo = true;
}

void OVIntegerRangeValue_Auto::SetRangeProperty(OVIntegerRangeProperty* value)
{
    ModelKit::Set<&OVIntegerRangeValue_Auto::SetRangeProperty>(this, recordUndo, rangeProperty, value,
                                                               "IntegerRangeValue RangeProperty", kRangeProperty);
}

void OVIntegerRangeValue_Auto::SetMaxUnitScale(double value)
{
    ModelKit::Set<&OVIntegerRangeValue_Auto::SetMaxUnitScale>(this, recordUndo, maxUnitScale, value,
                                                              "IntegerRangeValue MaxUnitScale", kMaxUnitScale);
}

void OVIntegerRangeValue_Auto::SetPosition(std::shared_ptr<OVIntegerRangePosition> value)
{
    if (recordUndo) {
        // The action holds the old position by shared pointer, so it outlives its replacement.
        // Undoing calls this same setter, which, with recording on, records the step back again.
        RecordUndo([this, old = position] { SetPosition(old); }, "IntegerRangeValue Position");
    }
    position = std::move(value);
    // A null position is accepted; there is then no child to receive the manager.
    if (position) {
        position->SetUndoManager(GetUndoManager());
    }
    // Comes after the assignment, since listeners such as the value itself read the new position.
    Notify(kPosition);
}

void OVIntegerRangeValue_Auto::SetSpan(std::shared_ptr<OVIntegerRangeSpan> value)
{
    if (recordUndo) {
        RecordUndo([this, old = span] { SetSpan(old); }, "IntegerRangeValue Span");
    }
    span = std::move(value);
    if (span) {
        span->SetUndoManager(GetUndoManager());
    }
    Notify(kSpan);
}

// The raw pointer gets a new owner count here, so it must not already belong to another smart
// pointer, and the caller must not delete it.
void OVIntegerRangeValue_Auto::SetPositionOwned(OVIntegerRangePosition* value)
{
    SetPosition(std::shared_ptr<OVIntegerRangePosition>(value));
}

void OVIntegerRangeValue_Auto::SetSpanOwned(OVIntegerRangeSpan* value)
{
    SetSpan(std::shared_ptr<OVIntegerRangeSpan>(value));
}

void OVIntegerRangeValue_Auto::SetUndoManager(UndoManager* manager)
{
    // Stored first, so that children set later get the same manager through GetUndoManager.
    UndoHook::SetUndoManager(manager);
    if (position) {
        position->SetUndoManager(manager);
    }
    if (span) {
        span->SetUndoManager(manager);
    }
}
