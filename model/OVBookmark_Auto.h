/*
 * Holds a bookmark's id, name, timestamp and unit scale, with plain getters and setters that go
 * through ModelKit. The constructor is protected, so outside code obtains a filled bookmark from
 * Create.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/ChangeNotifier.h"
#include "foundation/Guid.h"
#include "foundation/UndoHook.h"
#include "foundation/XmlSerializable.h"

class OVBookmark;

// Base of a saved place in the timeline view: a position on the range and the zoom (ModelKit
// rules).
class OVBookmark_Auto : public XmlSerializable, public ChangeNotifier, public UndoHook {
public:
    // Each setter passes its own value as the kind of change.
    enum ChangeKind : int32_t {
        kId = 0,
        kName = 1,
        kTimestamp = 2,
        kUnitScale = 3,
    };

    static std::unique_ptr<OVBookmark> Create(int64_t timestamp, double unitScale, const Guid& id,
                                              const std::string& name);

    const Guid& GetId() const { return id; }
    const std::string& GetName() const { return name; }
    int64_t GetTimestamp() const { return timestamp; }
    double GetUnitScale() const { return unitScale; }

    void SetId(const Guid& value);
    void SetName(const std::string& value);
    void SetTimestamp(int64_t value);
    void SetUnitScale(double value);

    bool GetRecordUndo() const { return recordUndo; }

protected:
    OVBookmark_Auto();

    Guid id;
    std::string name;
    int64_t timestamp = 0;
    double unitScale = 0.0;
    // Starts false and is turned on at the end of Create, so the first values are set with undo
    // recording off.
    bool recordUndo = false;
};
