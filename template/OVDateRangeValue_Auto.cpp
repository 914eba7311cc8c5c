/*
 * Assembles a date range value and holds its undoable setters. Create passes its parts to Init,
 * which fills the fields with recording off and finishes with DidLoad. Position and span are
 * shared pointers, so an undo step can hold on to a replaced one, and both are given the value's
 * undo manager so that their own edits are recorded in the same place.
 */
#include "template/OVDateRangeValue_Auto.h"

#include <cassert>

#include "template/ModelKit.h"
#include "template/OVDateRangeValue.h"

OVDateRangeValue_Auto::OVDateRangeValue_Auto() : ChangeNotifier(this) {}

std::unique_ptr<OVDateRangeValue> OVDateRangeValue_Auto::Create(OVDateRangeProperty* rangeProperty, double maxUnitScale,
                                                                std::unique_ptr<OVDateRangePosition> position,
                                                                std::unique_ptr<OVDateRangeSpan> span)
{
    // A value without a start or a length has no end: a caller's error.
    assert(position && span);
    // The default constructor is private and open to this class as a friend, so make_unique could
    // not call it.
    std::unique_ptr<OVDateRangeValue> made(new OVDateRangeValue());
    made->Init(rangeProperty, maxUnitScale, std::move(position), std::move(span));
    return made;
}

void OVDateRangeValue_Auto::Init(OVDateRangeProperty* property, double maxZoom,
                                 std::shared_ptr<OVDateRangePosition> start, std::shared_ptr<OVDateRangeSpan> length)
{
    recordUndo = false;
    SetPosition(std::move(start));
    SetSpan(std::move(length));
    SetRangeProperty(property);
    SetMaxUnitScale(maxZoom);
    // Must follow the setters: DidLoad starts the listening and computes the end, which needs the
    // property, the position and the span. Called earlier, it would work from fields that are
    // still empty.
    DidLoad();
    recordUndo = true;
}

void OVDateRangeValue_Auto::SetRangeProperty(OVDateRangeProperty* value)
{
    ModelKit::Set<&OVDateRangeValue_Auto::SetRangeProperty>(this, recordUndo, rangeProperty, value,
                                                            "DateRangeValue RangeProperty", kRangeProperty);
}

void OVDateRangeValue_Auto::SetMaxUnitScale(double value)
{
    ModelKit::Set<&OVDateRangeValue_Auto::SetMaxUnitScale>(this, recordUndo, maxUnitScale, value,
                                                           "DateRangeValue MaxUnitScale", kMaxUnitScale);
}

void OVDateRangeValue_Auto::SetPosition(std::shared_ptr<OVDateRangePosition> value)
{
    if (recordUndo) {
        // The step owns the old position, so it outlives its replacement and comes back as the
        // same object.
        RecordUndo([this, old = position] { SetPosition(old); }, "DateRangeValue Position");
    }
    position = std::move(value);
    if (position) {
        position->SetUndoManager(GetUndoManager());
    }
    // Notifying comes last because the value listens to this change itself and computes its end
    // from the field just stored.
    Notify(kPosition);
}

void OVDateRangeValue_Auto::SetSpan(std::shared_ptr<OVDateRangeSpan> value)
{
    if (recordUndo) {
        RecordUndo([this, old = span] { SetSpan(old); }, "DateRangeValue Span");
    }
    span = std::move(value);
    if (span) {
        span->SetUndoManager(GetUndoManager());
    }
    Notify(kSpan);
}

void OVDateRangeValue_Auto::SetPositionOwned(OVDateRangePosition* value)
{
    // Ownership passes to the value, so the caller must not delete the pointer or hand it over
    // twice.
    SetPosition(std::shared_ptr<OVDateRangePosition>(value));
}

void OVDateRangeValue_Auto::SetSpanOwned(OVDateRangeSpan* value)
{
    SetSpan(std::shared_ptr<OVDateRangeSpan>(value));
}

void OVDateRangeValue_Auto::SetUndoManager(UndoManager* manager)
{
    UndoHook::SetUndoManager(manager);
    // Position and span are null until Init has set them, and a manager may arrive before that.
    if (position) {
        position->SetUndoManager(manager);
    }
    if (span) {
        span->SetUndoManager(manager);
    }
}
