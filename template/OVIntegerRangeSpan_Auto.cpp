/*
 * Builds an integer span from one count and passes later changes of it to the shared setter,
 * together with the undo flag, the undo label and the change kind.
 */
#include "template/OVIntegerRangeSpan_Auto.h"

#include "template/ModelKit.h"
#include "template/OVIntegerRangeSpan.h"

OVIntegerRangeSpan_Auto::OVIntegerRangeSpan_Auto() : ChangeNotifier(this) {}

std::unique_ptr<OVIntegerRangeSpan> OVIntegerRangeSpan_Auto::Create(int64_t value)
{
    std::unique_ptr<OVIntegerRangeSpan> made(new OVIntegerRangeSpan());
    made->recordUndo = false;
    made->SetValue(value);
    made->DidLoad();
    made->recordUndo = true;
    return made;
}

void OVIntegerRangeSpan_Auto::SetValue(int64_t amount)
{
    ModelKit::Set<&OVIntegerRangeSpan_Auto::SetValue>(this, recordUndo, value, amount, "IntegerRangeSpan Value",
                                                      kValue);
}
