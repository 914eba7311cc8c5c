/*
 * Creates integer range properties from given values and implements their setters. Each setter
 * hands its field, the new value, recordUndo, a label and its change kind to ModelKit::Set, so the
 * handling of changes and undo lives in one place. Create runs those same setters with recordUndo
 * off, calls DidLoad, and only then turns recording on.
 */
#include "template/OVIntegerRangeProperty_Auto.h"

#include "template/ModelKit.h"
#include "template/OVIntegerRangeProperty.h"

// Bases are built before fields, so the address given to ChangeNotifier here belongs to an object
// whose id, name and scales do not exist yet.
OVIntegerRangeProperty_Auto::OVIntegerRangeProperty_Auto() : ChangeNotifier(this) {}

std::unique_ptr<OVIntegerRangeProperty> OVIntegerRangeProperty_Auto::Create(bool isMandatory, int32_t sortOrder,
                                                                            const Guid& id, const std::string& name,
                                                                            double minUnitScale, double maxUnitScale,
                                                                            double defaultUnitScale)
{
    std::unique_ptr<OVIntegerRangeProperty> made(new OVIntegerRangeProperty());
    made->recordUndo = false;
    made->SetId(id);
    made->SetName(name);
    made->SetMinUnitScale(minUnitScale);
    made->SetMaxUnitScale(maxUnitScale);
    made->SetDefaultUnitScale(defaultUnitScale);
    made->SetIsMandatory(isMandatory);
    made->SetSortOrder(sortOrder);
    // Called once all fields hold their final values but before recordUndo is turned on, so it
    // still counts as part of loading.
    made->DidLoad();
    made->recordUndo = true;
    return made;
}

void OVIntegerRangeProperty_Auto::SetId(const Guid& value)
{
    // The setter passes itself as the template argument. A setter copied for a new field must
    // change that argument together with the field, label and kind, or the change would be tied to
    // the wrong property field.
    ModelKit::Set<&OVIntegerRangeProperty_Auto::SetId>(this, recordUndo, id, value, "IntegerRangeProperty Id", kId);
}

void OVIntegerRangeProperty_Auto::SetName(const std::string& value)
{
    ModelKit::Set<&OVIntegerRangeProperty_Auto::SetName>(this, recordUndo, name, value, "IntegerRangeProperty Name",
                                                         kName);
}

void OVIntegerRangeProperty_Auto::SetMinUnitScale(double value)
{
    ModelKit::Set<&OVIntegerRangeProperty_Auto::SetMinUnitScale>(this, recordUndo, minUnitScale, value,
                                                                 "IntegerRangeProperty MinUnitScale", kMinUnitScale);
}

void OVIntegerRangeProperty_Auto::SetMaxUnitScale(double value)
{
    ModelKit::Set<&OVIntegerRangeProperty_Auto::SetMaxUnitScale>(this, recordUndo, maxUnitScale, value,
                                                                 "IntegerRangeProperty MaxUnitScale", kMaxUnitScale);
}

void OVIntegerRangeProperty_Auto::SetDefaultUnitScale(double value)
{
    ModelKit::Set<&OVIntegerRangeProperty_Auto::SetDefaultUnitScale>(
        this, recordUndo, defaultUnitScale, value, "IntegerRangeProperty DefaultUnitScale", kDefaultUnitScale);
}

void OVIntegerRangeProperty_Auto::SetIsMandatory(bool value)
{
    ModelKit::Set<&OVIntegerRangeProperty_Auto::SetIsMandatory>(this, recordUndo, isMandatory, value,
                                                                "IntegerRangeProperty IsMandatory", kIsMandatory);
}

void OVIntegerRangeProperty_Auto::SetSortOrder(int32_t value)
{
    // Negative values are accepted as they are; FromXml passes -1 when the element is absent.
    ModelKit::Set<&OVIntegerRangeProperty_Auto::SetSortOrder>(this, recordUndo, sortOrder, value,
                                                              "IntegerRangeProperty SortOrder", kSortOrder);
}
