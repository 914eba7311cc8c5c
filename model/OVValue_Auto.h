#pragma once

#include <cstdint>
#include <memory>

#include "foundation/ChangeNotifier.h"
#include "foundation/FLData.h"
#include "foundation/UndoHook.h"
#include "foundation/XmlSerializable.h"

class OVProperty;
class OVValue;

// Base of an event's value of one template property (ModelKit rules).
class OVValue_Auto : public XmlSerializable, public ChangeNotifier, public UndoHook {
public:
    enum ChangeKind : int32_t {
        kValue = 0,
        kProperty = 1,
    };

    static std::unique_ptr<OVValue> Create(OVProperty* property, const FLLibrary::FLData& value);

    const FLLibrary::FLData& GetValue() const { return value; }
    // Not owned: the template's property.
    OVProperty* GetProperty() const { return property; }

    void SetValue(const FLLibrary::FLData& value);
    void SetProperty(OVProperty* value);

    bool GetRecordUndo() const { return recordUndo; }

protected:
    OVValue_Auto();
    // Gives a new value its text and property without recording undo steps.
    static void Fill(OVValue& made, OVProperty* property, const FLLibrary::FLData& value);

    // The flag sits in the padding after the value's own last member: a value and its owners'
    // count, as an event's reader makes them, then fit a 224-byte heap block rather than 256.
    [[no_unique_address]] FLLibrary::FLData value;
    bool recordUndo = false;
    OVProperty* property = nullptr;
};
