/*
 * Creates properties and sends every field change through one helper, ModelKit::Set. Create fills
 * a new object with the same setters that later edits use, so both take one path and differ only
 * in the recordUndo flag the setters pass along. Each setter hands over the field to write, the
 * new value, the name of the undo step and the change code, and the code must stay paired with its
 * field.
 */
#include "template/OVProperty_Auto.h"

#include "template/ModelKit.h"
#include "template/OVProperty.h"

// The notifier base receives the pointer before the fields and the derived part exist, so its
// constructor must not reach into them.
OVProperty_Auto::OVProperty_Auto() : ChangeNotifier(this) {}

std::unique_ptr<OVProperty> OVProperty_Auto::Create(bool isMandatory, bool calculateFromChildren,
                                                    bool useForFadingEvents, int32_t sortOrder, const Guid& id,
                                                    const std::string& name, const OVPropertyType& type,
                                                    const std::string& calculationMode, const std::string& icon,
                                                    const OptionList& optionsList)
{
    // Plain new is needed because the constructor of OVProperty is private: this class is its
    // friend, while std::make_unique is not and would fail to compile.
    std::unique_ptr<OVProperty> made(new OVProperty());
    // Must stay off until the last field is set; otherwise the setters below would ask for an undo
    // step for each initial value.
    made->recordUndo = false;
    made->SetId(id);
    made->SetName(name);
    made->SetType(type);
    made->SetCalculationMode(calculationMode);
    made->SetIcon(icon);
    made->SetOptionsList(optionsList);
    made->SetIsMandatory(isMandatory);
    made->SetCalculateFromChildren(calculateFromChildren);
    made->SetUseForFadingEvents(useForFadingEvents);
    made->SetSortOrder(sortOrder);
    // Called once all ten fields hold their values and before undo recording is switched on, so it
    // sees a complete property.
    made->DidLoad();
    made->recordUndo = true;
    return made;
}

void OVProperty_Auto::SetId(const Guid& value)
{
    ModelKit::Set<&OVProperty_Auto::SetId>(this, recordUndo, id, value, "Property Id", kId);
}

void OVProperty_Auto::SetName(const std::string& value)
{
    ModelKit::Set<&OVProperty_Auto::SetName>(this, recordUndo, name, value, "Property Name", kName);
}

void OVProperty_Auto::SetType(const OVPropertyType& value)
{
    // Only the type is handed over here. The options are set separately through SetOptionsList,
    // and the JSON writer leaves them out for any type but a list.
    ModelKit::Set<&OVProperty_Auto::SetType>(this, recordUndo, type, value, "Property Type", kType);
}

void OVProperty_Auto::SetCalculationMode(const std::string& value)
{
    ModelKit::Set<&OVProperty_Auto::SetCalculationMode>(this, recordUndo, calculationMode, value,
                                                        "Property CalculationMode", kCalculationMode);
}

void OVProperty_Auto::SetIcon(const std::string& value)
{
    ModelKit::Set<&OVProperty_Auto::SetIcon>(this, recordUndo, icon, value, "Property Icon", kIcon);
}

void OVProperty_Auto::SetOptionsList(const OptionList& value)
{
    // The list is replaced as a whole, so adding one option means passing a full copy with the
    // option appended, which makes a single step.
    ModelKit::Set<&OVProperty_Auto::SetOptionsList>(this, recordUndo, optionsList, value, "Property OptionsList",
                                                    kOptionsList);
}

void OVProperty_Auto::SetIsMandatory(bool value)
{
    ModelKit::Set<&OVProperty_Auto::SetIsMandatory>(this, recordUndo, isMandatory, value, "Property IsMandatory",
                                                    kIsMandatory);
}

void OVProperty_Auto::SetCalculateFromChildren(bool value)
{
    ModelKit::Set<&OVProperty_Auto::SetCalculateFromChildren>(this, recordUndo, calculateFromChildren, value,
                                                              "Property CalculateFromChildren", kCalculateFromChildren);
}

void OVProperty_Auto::SetUseForFadingEvents(bool value)
{
    ModelKit::Set<&OVProperty_Auto::SetUseForFadingEvents>(this, recordUndo, useForFadingEvents, value,
                                                           "Property UseForFadingEvents", kUseForFadingEvents);
}

void OVProperty_Auto::SetSortOrder(int32_t value)
{
    // The number is passed on as given: this setter neither checks its range nor compares it with
    // other properties.
    ModelKit::Set<&OVProperty_Auto::SetSortOrder>(this, recordUndo, sortOrder, value, "Property SortOrder", kSortOrder);
}
