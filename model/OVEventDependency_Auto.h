#pragma once

#include <cstdint>
#include <memory>

#include "foundation/ChangeNotifier.h"
#include "foundation/UndoHook.h"
#include "foundation/XmlSerializable.h"
#include "template/OVRangeSpan.h"

class OVEvent;
class OVEventDependency;
class OVRangeProperty;

// Base of a dependency between two events on one range property (ModelKit rules). The events
// and the range property are not owned; the offset span is.
class OVEventDependency_Auto : public XmlSerializable, public ChangeNotifier, public UndoHook {
public:
    enum ChangeKind : int32_t {
        kPredecessor = 0,
        kSuccessor = 1,
        kRangeProperty = 2,
        kAddToEnd = 3,
        kOffset = 4,
    };

    // Sets Offset, Predecessor, Successor, RangeProperty and AddToEnd without recording, then
    // DidLoad. Registering with the events is the caller's.
    static std::unique_ptr<OVEventDependency> Create(OVEvent* predecessor, OVEvent* successor,
                                                     OVRangeProperty* rangeProperty, bool addToEnd,
                                                     std::unique_ptr<OVRangeSpan> offset);

    OVEvent* GetPredecessor() const { return predecessor; }
    OVEvent* GetSuccessor() const { return successor; }
    OVRangeProperty* GetRangeProperty() const { return rangeProperty; }
    bool GetAddToEnd() const { return addToEnd; }
    OVRangeSpan* GetOffset() const { return offset.get(); }

    void SetPredecessor(OVEvent* value);
    void SetSuccessor(OVEvent* value);
    void SetRangeProperty(OVRangeProperty* value);
    void SetAddToEnd(bool value);
    // The new span gets the dependency's undo manager.
    void SetOffset(std::shared_ptr<OVRangeSpan> value);
    void SetOffsetOwned(std::unique_ptr<OVRangeSpan> value);

    // Stores the manager and hands it to the offset.
    void SetUndoManager(UndoManager* manager) override;

    bool GetRecordUndo() const { return recordUndo; }

protected:
    OVEventDependency_Auto();

    OVEvent* predecessor = nullptr;
    OVEvent* successor = nullptr;
    OVRangeProperty* rangeProperty = nullptr;
    bool addToEnd = false;
    std::shared_ptr<OVRangeSpan> offset;
    bool recordUndo = false;
};
