/*
 * Builds date positions and sends their two setters through the kit, which records, assigns and
 * notifies in that order. Create keeps recording off until the fields are set, so a new position
 * brings no undo steps of its own.
 */
#include "template/OVDateRangePosition_Auto.h"

#include "template/ModelKit.h"
#include "template/OVDateRangePosition.h"

OVDateRangePosition_Auto::OVDateRangePosition_Auto() : ChangeNotifier(this) {}

std::unique_ptr<OVDateRangePosition> OVDateRangePosition_Auto::Create(OVDateRangeProperty* rangeProperty,
                                                                      const OVDate& value)
{
    std::unique_ptr<OVDateRangePosition> made(new OVDateRangePosition());
    made->recordUndo = false;
    made->SetValue(value);
    made->SetRangeProperty(rangeProperty);
    made->DidLoad();
    made->recordUndo = true;
    return made;
}

void OVDateRangePosition_Auto::SetValue(const OVDate& date)
{
    ModelKit::Set<&OVDateRangePosition_Auto::SetValue>(this, recordUndo, value, date, "DateRangePosition Value",
                                                       kValue);
}

void OVDateRangePosition_Auto::SetRangeProperty(OVDateRangeProperty* property)
{
    // The undo step holds the old property as a bare pointer, so it does not keep that property
    // alive.
    ModelKit::Set<&OVDateRangePosition_Auto::SetRangeProperty>(this, recordUndo, rangeProperty, property,
                                                               "DateRangePosition RangeProperty", kRangeProperty);
}
