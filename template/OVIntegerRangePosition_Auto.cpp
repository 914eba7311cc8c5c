/*
 * Makes integer positions and changes their two fields through ModelKit::Set, each setter naming
 * itself for undo and passing its own change kind.
 */
#include "template/OVIntegerRangePosition_Auto.h"

#include "template/ModelKit.h"
#include "template/OVIntegerRangePosition.h"

OVIntegerRangePosition_Auto::OVIntegerRangePosition_Auto() : ChangeNotifier(this) {}

// The setters and DidLoad run with recording off, so building a position leaves no undo steps;
// changes made after the return are recorded.
std::unique_ptr<OVIntegerRangePosition> OVIntegerRangePosition_Auto::Create(OVIntegerRangeProperty* rangeProperty,
                                                                            int64_t value)
{
    std::unique_ptr<OVIntegerRangePosition> made(new OVIntegerRangePosition());
    made->recordUndo = false;
    made->SetValue(value);
    made->SetRangeProperty(rangeProperty);
    made->DidLoad();
    made->recordUndo = true;
    return made;
}

void OVIntegerRangePosition_Auto::SetValue(int64_t number)
{
    ModelKit::Set<&OVIntegerRangePosition_Auto::SetValue>(this, recordUndo, value, number, "IntegerRangePosition Value",
                                                          kValue);
}

// Replaces the pointer only; the number is neither checked against the new property nor adjusted
// to it.
void OVIntegerRangePosition_Auto::SetRangeProperty(OVIntegerRangeProperty* property)
{
    ModelKit::Set<&OVIntegerRangePosition_Auto::SetRangeProperty>(this, recordUndo, rangeProperty, property,
                                                                  "IntegerRangePosition RangeProperty", kRangeProperty);
}
