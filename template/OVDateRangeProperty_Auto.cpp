/*
 * Builds a date range property and applies changes to its fields so that they can be undone and
 * listeners hear of them. Create fills a new object through the same setters that later edits use,
 * with undo recording switched off until the object is complete. The plain fields go through
 * ModelKit::Set, while the calendar has a setter written out by hand because it must also share
 * the property's undo manager.
 */
#include "template/OVDateRangeProperty_Auto.h"

#include "template/ModelKit.h"
#include "template/OVDateRangeProperty.h"

OVDateRangeProperty_Auto::OVDateRangeProperty_Auto() : ChangeNotifier(this) {}

std::unique_ptr<OVDateRangeProperty> OVDateRangeProperty_Auto::Create(
    bool isMandatory, int32_t sortOrder, const Guid& id, const std::string& name, const std::string& minUnitScale,
    const std::string& maxUnitScale, const std::string& defaultUnitScale, OVCalendar* calendar)
{
    std::unique_ptr<OVDateRangeProperty> made(new OVDateRangeProperty());
    made->recordUndo = false;
    made->SetId(id);
    made->SetName(name);
    made->SetMinUnitScale(minUnitScale);
    made->SetMaxUnitScale(maxUnitScale);
    made->SetDefaultUnitScale(defaultUnitScale);
    made->SetCalendar(calendar);
    made->SetIsMandatory(isMandatory);
    made->SetSortOrder(sortOrder);
    // DidLoad runs once the fields are filled and while recording is still off, so a setter called
    // from it adds no undo step.
    made->DidLoad();
    made->recordUndo = true;
    return made;
}

void OVDateRangeProperty_Auto::SetId(const Guid& value)
{
    ModelKit::Set<&OVDateRangeProperty_Auto::SetId>(this, recordUndo, id, value, "DateRangeProperty Id", kId);
}

void OVDateRangeProperty_Auto::SetName(const std::string& value)
{
    ModelKit::Set<&OVDateRangeProperty_Auto::SetName>(this, recordUndo, name, value, "DateRangeProperty Name", kName);
}

void OVDateRangeProperty_Auto::SetMinUnitScale(const std::string& value)
{
    ModelKit::Set<&OVDateRangeProperty_Auto::SetMinUnitScale>(this, recordUndo, minUnitScale, value,
                                                              "DateRangeProperty MinUnitScale", kMinUnitScale);
}

void OVDateRangeProperty_Auto::SetMaxUnitScale(const std::string& value)
{
    ModelKit::Set<&OVDateRangeProperty_Auto::SetMaxUnitScale>(this, recordUndo, maxUnitScale, value,
                                                              "DateRangeProperty MaxUnitScale", kMaxUnitScale);
}

void OVDateRangeProperty_Auto::SetDefaultUnitScale(const std::string& value)
{
    ModelKit::Set<&OVDateRangeProperty_Auto::SetDefaultUnitScale>(
        this, recordUndo, defaultUnitScale, value, "DateRangeProperty DefaultUnitScale", kDefaultUnitScale);
}

void OVDateRangeProperty_Auto::SetIsMandatory(bool value)
{
    ModelKit::Set<&OVDateRangeProperty_Auto::SetIsMandatory>(this, recordUndo, isMandatory, value,
                                                             "DateRangeProperty IsMandatory", kIsMandatory);
}

void OVDateRangeProperty_Auto::SetSortOrder(int32_t value)
{
    ModelKit::Set<&OVDateRangeProperty_Auto::SetSortOrder>(this, recordUndo, sortOrder, value,
                                                           "DateRangeProperty SortOrder", kSortOrder);
}

void OVDateRangeProperty_Auto::SetCalendar(std::shared_ptr<OVCalendar> value)
{
    if (recordUndo) {
        // Captured before the field is overwritten, and the shared pointer keeps the old calendar
        // alive for as long as the undo step exists. Undoing goes through this setter again, so
        // listeners are told and, with recording on, the reverse step is recorded too.
        RecordUndo([this, old = calendar] { SetCalendar(old); }, "DateRangeProperty Calendar");
    }
    calendar = std::move(value);
    // A calendar set after the hand-over must still record its own edits.
    if (calendar) {
        calendar->SetUndoManager(GetUndoManager());
    }
    Notify(kCalendar);
}

void OVDateRangeProperty_Auto::SetCalendar(OVCalendar* value)
{
    // The new shared pointer starts its own owner count, so the calendar must not already belong
    // to another smart pointer, or it would be deleted twice.
    SetCalendar(std::shared_ptr<OVCalendar>(value));
}

void OVDateRangeProperty_Auto::SetUndoManager(UndoManager* manager)
{
    UndoHook::SetUndoManager(manager);
    // The calendar may be null.
    if (calendar) {
        calendar->SetUndoManager(manager);
    }
}
