/*
 * Builds a dependency and changes its values, with each setter handing its field, an undo label
 * and a change kind to ModelKit::Set. Create fills a new object while recording is off, so the
 * first values leave no undo steps and later changes can. The offset is the one owned part, and
 * its undo manager is kept in step from two sides: when a new offset arrives and when the
 * dependency gets another manager.
 */
#include "model/OVEventDependency_Auto.h"

#include "model/OVEventDependency.h"
#include "template/ModelKit.h"

OVEventDependency_Auto::OVEventDependency_Auto() : ChangeNotifier(this) {}

std::unique_ptr<OVEventDependency> OVEventDependency_Auto::Create(OVEvent* predecessor, OVEvent* successor,
                                                                  OVRangeProperty* rangeProperty, bool addToEnd,
                                                                  std::unique_ptr<OVRangeSpan> offset)
{
    // The constructor is private and this class is a friend, so plain new works here where
    // std::make_unique would not compile.
    std::unique_ptr<OVEventDependency> made(new OVEventDependency());
    made->recordUndo = false;
    made->SetOffsetOwned(std::move(offset));
    made->SetPredecessor(predecessor);
    made->SetSuccessor(successor);
    made->SetRangeProperty(rangeProperty);
    made->SetAddToEnd(addToEnd);
    // Runs before recording is switched on, so a setter called from DidLoad on this object is not
    // recorded either.
    made->DidLoad();
    made->recordUndo = true;
    return made;
}

void OVEventDependency_Auto::SetPredecessor(OVEvent* value)
{
    ModelKit::Set<&OVEventDependency_Auto::SetPredecessor>(this, recordUndo, predecessor, value,
                                                           "EventDependency Predecessor", kPredecessor);
}

void OVEventDependency_Auto::SetSuccessor(OVEvent* value)
{
    ModelKit::Set<&OVEventDependency_Auto::SetSuccessor>(this, recordUndo, successor, value,
                                                         "EventDependency Successor", kSuccessor);
}

void OVEventDependency_Auto::SetRangeProperty(OVRangeProperty* value)
{
    ModelKit::Set<&OVEventDependency_Auto::SetRangeProperty>(this, recordUndo, rangeProperty, value,
                                                             "EventDependency RangeProperty", kRangeProperty);
}

void OVEventDependency_Auto::SetAddToEnd(bool value)
{
    ModelKit::Set<&OVEventDependency_Auto::SetAddToEnd>(this, recordUndo, addToEnd, value, "EventDependency AddToEnd",
                                                        kAddToEnd);
}

void OVEventDependency_Auto::SetOffset(std::shared_ptr<OVRangeSpan> value)
{
    ModelKit::Set<&OVEventDependency_Auto::SetOffset>(this, recordUndo, offset, value, "EventDependency Offset",
                                                      kOffset);
    // A dependency whose offset was cleared has nothing to hand the manager to.
    if (offset) {
        offset->SetUndoManager(GetUndoManager());
    }
}

void OVEventDependency_Auto::SetOffsetOwned(std::unique_ptr<OVRangeSpan> value)
{
    // An empty pointer converts to an empty shared one, so null clears the offset here too.
    SetOffset(std::shared_ptr<OVRangeSpan>(std::move(value)));
}

void OVEventDependency_Auto::SetUndoManager(UndoManager* manager)
{
    UndoHook::SetUndoManager(manager);
    if (offset) {
        offset->SetUndoManager(manager);
    }
}
