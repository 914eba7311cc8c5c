/*
 * Builds a tie and changes its fields. Each setter passes ModelKit::Set itself, the field, the new
 * value, an undo label and a change kind, so the four fields share one path for undo and
 * notification. The offset is the one part that needs an undo manager of its own, which SetOffset
 * and SetUndoManager keep equal to the tie's.
 */
#include "model/OVEntityEventDependency_Auto.h"

#include "model/OVEntityEventDependency.h"
#include "template/ModelKit.h"

OVEntityEventDependency_Auto::OVEntityEventDependency_Auto() : ChangeNotifier(this) {}

std::unique_ptr<OVEntityEventDependency> OVEntityEventDependency_Auto::Create(OVEvent* event,
                                                                              OVRangeProperty* rangeProperty,
                                                                              bool addToEnd,
                                                                              std::unique_ptr<OVRangeSpan> offset)
{
    // The constructor is private and this class is its friend, so a plain new works here where
    // std::make_unique could not reach it.
    std::unique_ptr<OVEntityEventDependency> made(new OVEntityEventDependency());
    made->recordUndo = false;
    made->SetOffsetOwned(std::move(offset));
    made->SetEvent(event);
    made->SetRangeProperty(rangeProperty);
    made->SetAddToEnd(addToEnd);
    // Comes after the setters, so it sees the finished fields, and before recording is turned on.
    made->DidLoad();
    made->recordUndo = true;
    return made;
}

void OVEntityEventDependency_Auto::SetEvent(OVEvent* value)
{
    ModelKit::Set<&OVEntityEventDependency_Auto::SetEvent>(this, recordUndo, event, value,
                                                           "EntityEventDependency Event", kEvent);
}

void OVEntityEventDependency_Auto::SetRangeProperty(OVRangeProperty* value)
{
    ModelKit::Set<&OVEntityEventDependency_Auto::SetRangeProperty>(
        this, recordUndo, rangeProperty, value, "EntityEventDependency RangeProperty", kRangeProperty);
}

void OVEntityEventDependency_Auto::SetAddToEnd(bool value)
{
    ModelKit::Set<&OVEntityEventDependency_Auto::SetAddToEnd>(this, recordUndo, addToEnd, value,
                                                              "EntityEventDependency AddToEnd", kAddToEnd);
}

void OVEntityEventDependency_Auto::SetOffset(std::shared_ptr<OVRangeSpan> value)
{
    ModelKit::Set<&OVEntityEventDependency_Auto::SetOffset>(this, recordUndo, offset, value,
                                                            "EntityEventDependency Offset", kOffset);
    // A null value clears the offset, which leaves nothing to hand the manager to.
    if (offset) {
        offset->SetUndoManager(GetUndoManager());
    }
}

void OVEntityEventDependency_Auto::SetOffsetOwned(std::unique_ptr<OVRangeSpan> value)
{
    SetOffset(std::shared_ptr<OVRangeSpan>(std::move(value)));
}

void OVEntityEventDependency_Auto::SetUndoManager(UndoManager* manager)
{
    UndoHook::SetUndoManager(manager);
    // Covers an offset set before the tie had its manager, as happens to one passed to Create.
    if (offset) {
        offset->SetUndoManager(manager);
    }
}
