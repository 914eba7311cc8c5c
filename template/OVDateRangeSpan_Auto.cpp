/*
 * Creates a date span around one duration, setting it with undo recording off so that the initial
 * value is no undoable edit, and switches recording on for changes that come later.
 */
#include "template/OVDateRangeSpan_Auto.h"

#include "template/ModelKit.h"
#include "template/OVDateRangeSpan.h"

OVDateRangeSpan_Auto::OVDateRangeSpan_Auto() : ChangeNotifier(this) {}

std::unique_ptr<OVDateRangeSpan> OVDateRangeSpan_Auto::Create(const OVTimeSpan& value)
{
    std::unique_ptr<OVDateRangeSpan> made(new OVDateRangeSpan());
    made->recordUndo = false;
    made->SetValue(value);
    made->DidLoad();
    made->recordUndo = true;
    return made;
}

void OVDateRangeSpan_Auto::SetValue(const OVTimeSpan& span)
{
    ModelKit::Set<&OVDateRangeSpan_Auto::SetValue>(this, recordUndo, value, span, "DateRangeSpan Value", kValue);
}
