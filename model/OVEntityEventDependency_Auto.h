#pragma once

#include <cstdint>
#include <memory>

#include "foundation/ChangeNotifier.h"
#include "foundation/UndoHook.h"
#include "foundation/XmlSerializable.h"
#include "template/OVRangeSpan.h"

class OVEvent;
class OVEntityEventDependency;
class OVRangeProperty;

// Base of the tie of an entity's creation or destruction to an event (ModelKit rules). The
// event and the range property are not owned; the offset span is.
class OVEntityEventDependency_Auto : public XmlSerializable, public ChangeNotifier, public UndoHook {
public:
    enum ChangeKind : int32_t {
        kEvent = 0,
        kRangeProperty = 1,
        kAddToEnd = 2,
        kOffset = 3,
    };

    // Sets Offset, Event, RangeProperty and AddToEnd without recording, then DidLoad.
    static std::unique_ptr<OVEntityEventDependency> Create(OVEvent* event, OVRangeProperty* rangeProperty,
                                                           bool addToEnd, std::unique_ptr<OVRangeSpan> offset);

    OVEvent* GetEvent() const { return event; }
    OVRangeProperty* GetRangeProperty() const { return rangeProperty; }
    bool GetAddToEnd() const { return addToEnd; }
    OVRangeSpan* GetOffset() const { return offset.get(); }

    void SetEvent(OVEvent* value);
    void SetRangeProperty(OVRangeProperty* value);
    void SetAddToEnd(bool value);
    // The new span gets the tie's undo manager.
    void SetOffset(std::shared_ptr<OVRangeSpan> value);
    void SetOffsetOwned(std::unique_ptr<OVRangeSpan> value);

    // Stores the manager and hands it to the offset.
    void SetUndoManager(UndoManager* manager) override;

    bool GetRecordUndo() const { return recordUndo; }

protected:
    OVEntityEventDependency_Auto();

    OVEvent* event = nullptr;
    OVRangeProperty* rangeProperty = nullptr;
    bool addToEnd = false;
    std::shared_ptr<OVRangeSpan> offset;
    bool recordUndo = false;
};
