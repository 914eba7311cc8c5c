/*
 * Creates values and sends both setters through ModelKit::Set with the value's own recordUndo
 * flag, which Fill holds off until a new value is complete.
 */
#include "model/OVValue_Auto.h"

#include "model/OVValue.h"
#include "template/ModelKit.h"

OVValue_Auto::OVValue_Auto() : ChangeNotifier(this) {}

std::unique_ptr<OVValue> OVValue_Auto::Create(OVProperty* property, const FLLibrary::FLData& value)
{
    std::unique_ptr<OVValue> made(new OVValue());
    Fill(*made, property, value);
    return made;
}

void OVValue_Auto::Fill(OVValue& made, OVProperty* property, const FLLibrary::FLData& value)
{
    made.recordUndo = false;
    made.SetValue(value);
    made.SetProperty(property);
    made.DidLoad();
    // Last, so that neither the two setters nor DidLoad runs with recording on.
    made.recordUndo = true;
}

void OVValue_Auto::SetValue(const FLLibrary::FLData& value)
{
    ModelKit::Set<&OVValue_Auto::SetValue>(this, recordUndo, this->value, value, "Value Value", kValue);
}

void OVValue_Auto::SetProperty(OVProperty* value)
{
    ModelKit::Set<&OVValue_Auto::SetProperty>(this, recordUndo, property, value, "Value Property", kProperty);
}
