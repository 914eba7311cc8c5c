/*
 * Holds a calendar's settings and its eras, months and weekdays, and turns edits into undo actions
 * and change notifications. Data enters through Init, which runs the same setters and Add methods
 * that later edits use. The shared loaded flag separates the two phases: while it is false these
 * methods store and notify but record nothing, and once it is true they first record an action
 * that calls back into this class with the old state. Actions hold a plain pointer to the
 * calendar, so it must outlive any action that can still run.
 */
#include "calendar/OVCalendar_Auto.h"

#include <algorithm>

#include "calendar/OVCalendar.h"

OVCalendar_Auto::OVCalendar_Auto() : ChangeNotifier(this) {}

std::unique_ptr<OVCalendar> OVCalendar_Auto::Create(OVCalendarType calendarType, int64_t zeroDateTS,
                                                    int32_t weekdayIndexAtZero, int32_t hoursInDay,
                                                    OVDateFormat dateFormat, OVTimeFormat timeFormat,
                                                    bool dateFormatIncludeDayName, const std::string& name,
                                                    const std::string& notes, std::vector<std::unique_ptr<OVEra>>& eras,
                                                    std::vector<std::unique_ptr<OVMonth>>& months,
                                                    std::vector<std::unique_ptr<OVWeekday>>& weekdays)
{
    // Builds the derived OVCalendar rather than this base, whose constructor is protected. The
    // result is already loaded when returned, so the next setter call records undo.
    auto calendar = std::make_unique<OVCalendar>();
    calendar->Init(calendarType, zeroDateTS, weekdayIndexAtZero, hoursInDay, dateFormat, timeFormat,
                   dateFormatIncludeDayName, name, notes, eras, months, weekdays);
    return calendar;
}

void OVCalendar_Auto::Init(OVCalendarType calendarType_, int64_t zeroDateTS_, int32_t weekdayIndexAtZero_,
                           int32_t hoursInDay_, OVDateFormat dateFormat_, OVTimeFormat timeFormat_,
                           bool dateFormatIncludeDayName_, const std::string& name_, const std::string& notes_,
                           std::vector<std::unique_ptr<OVEra>>& eras_, std::vector<std::unique_ptr<OVMonth>>& months_,
                           std::vector<std::unique_ptr<OVWeekday>>& weekdays_)
{
    // Must come before the first setter. On a calendar that is already loaded, the refill would
    // otherwise record one undo action per field and part.
    loaded = false;
    SetName(name_);
    SetNotes(notes_);
    SetCalendarType(calendarType_);
    SetZeroDateTS(zeroDateTS_);
    SetWeekdayIndexAtZero(weekdayIndexAtZero_);
    SetHoursInDay(hoursInDay_);
    SetDateFormat(dateFormat_);
    SetTimeFormat(timeFormat_);
    SetDateFormatIncludeDayName(dateFormatIncludeDayName_);

    // Between these two clears the plain pointers may refer to destroyed parts, so nothing that
    // reads the list, such as a notification, may run in between.
    ownedEras.clear();
    eras.clear();
    // Null entries are skipped, so positions can shift: {A, null, B} becomes {A, B}. The caller's
    // vector keeps its length, but its entries are null afterwards.
    for (auto& era : eras_) {
        if (era) {
            AddEra(std::shared_ptr<OVEra>(std::move(era)));
        }
    }
    ownedMonths.clear();
    months.clear();
    for (auto& month : months_) {
        if (month) {
            AddMonth(std::shared_ptr<OVMonth>(std::move(month)));
        }
    }
    ownedWeekdays.clear();
    weekdays.clear();
    for (auto& weekday : weekdays_) {
        if (weekday) {
            AddWeekday(std::shared_ptr<OVWeekday>(std::move(weekday)));
        }
    }

    // Runs once all fields and parts are in place, and before loaded is set, so setters called
    // from here would record no undo.
    DidLoad();
    loaded = true;
}

void OVCalendar_Auto::SetName(const std::string& value)
{
    // The old value is copied into the action before the field is overwritten. Undoing goes
    // through this same setter, so it notifies again and, with loaded true, records the value it
    // replaces. Equal values are not filtered out: setting the current name again still records
    // and notifies.
    if (loaded) {
        RecordUndo([this, old = name] { SetName(old); }, "Calendar Name");
    }
    name = value;
    Notify(kName);
}

void OVCalendar_Auto::SetNotes(const std::string& value)
{
    if (loaded) {
        RecordUndo([this, old = notes] { SetNotes(old); }, "Calendar Notes");
    }
    notes = value;
    Notify(kNotes);
}

// The value is stored without a range check, so numbers outside the enum pass through unchanged.
void OVCalendar_Auto::SetCalendarType(OVCalendarType value)
{
    if (loaded) {
        RecordUndo([this, old = calendarType] { SetCalendarType(old); }, "Calendar CalendarType");
    }
    calendarType = value;
    Notify(kCalendarType);
}

void OVCalendar_Auto::SetZeroDateTS(int64_t value)
{
    if (loaded) {
        RecordUndo([this, old = zeroDateTS] { SetZeroDateTS(old); }, "Calendar ZeroDateTS");
    }
    zeroDateTS = value;
    Notify(kZeroDateTS);
}

void OVCalendar_Auto::SetWeekdayIndexAtZero(int32_t value)
{
    if (loaded) {
        RecordUndo([this, old = weekdayIndexAtZero] { SetWeekdayIndexAtZero(old); }, "Calendar WeekdayIndexAtZero");
    }
    weekdayIndexAtZero = value;
    Notify(kWeekdayIndexAtZero);
}

// Accepts any number, including zero and negatives; callers that divide by the hours must check it
// themselves.
void OVCalendar_Auto::SetHoursInDay(int32_t value)
{
    if (loaded) {
        RecordUndo([this, old = hoursInDay] { SetHoursInDay(old); }, "Calendar HoursInDay");
    }
    hoursInDay = value;
    Notify(kHoursInDay);
}

void OVCalendar_Auto::SetDateFormat(OVDateFormat value)
{
    if (loaded) {
        RecordUndo([this, old = dateFormat] { SetDateFormat(old); }, "Calendar DateFormat");
    }
    dateFormat = value;
    Notify(kDateFormat);
}

void OVCalendar_Auto::SetTimeFormat(OVTimeFormat value)
{
    if (loaded) {
        RecordUndo([this, old = timeFormat] { SetTimeFormat(old); }, "Calendar TimeFormat");
    }
    timeFormat = value;
    Notify(kTimeFormat);
}

void OVCalendar_Auto::SetDateFormatIncludeDayName(bool value)
{
    if (loaded) {
        RecordUndo([this, old = dateFormatIncludeDayName] { SetDateFormatIncludeDayName(old); },
                   "Calendar DateFormatIncludeDayName");
    }
    dateFormatIncludeDayName = value;
    Notify(kDateFormatIncludeDayName);
}

namespace {

// The two lists of a collection change together; position i is the same part in both.
template <class Part>
bool RemoveFromLists(std::vector<std::shared_ptr<Part>>& owned, std::vector<Part*>& plain, Part* part,
                     std::shared_ptr<Part>& removed)
{
    // The search compares addresses only, so part is not dereferenced. With plain {A, B, C} and
    // part B, position is 1 and entry 1 leaves both lists.
    auto it = std::find(plain.begin(), plain.end(), part);
    if (it == plain.end()) {
        return false;
    }
    size_t position = static_cast<size_t>(it - plain.begin());
    // Copying the shared pointer before the erase keeps the part alive for the caller even if the
    // list held the last reference.
    removed = owned[position];
    owned.erase(owned.begin() + static_cast<std::ptrdiff_t>(position));
    plain.erase(it);
    return true;
}

}  // namespace

// Appends without looking for duplicates or sorting by the era's index; list order is the order of
// the calls.
void OVCalendar_Auto::AddEra(std::shared_ptr<OVEra> era)
{
    if (!era) {
        return;
    }
    if (loaded) {
        // The action's plain pointer does not keep the era alive. RemoveEra looks it up by address
        // first and returns if it is not listed.
        RecordUndo([this, part = era.get()] { RemoveEra(part); }, "Remove Era");
    }
    ownedEras.push_back(era);
    eras.push_back(era.get());
    // Gives the era the calendar's current manager, since SetUndoManager reaches only parts
    // already listed.
    era->SetUndoManager(GetUndoManager());
    Notify(kEras);
}

void OVCalendar_Auto::RemoveEra(OVEra* era)
{
    auto it = std::find(eras.begin(), eras.end(), era);
    if (it == eras.end()) {
        return;
    }
    // Taken before the lists change, because the action needs shared ownership to add the era
    // back. It also keeps the era alive through the notification below. Removing B from {A, B, C}
    // and undoing gives {A, C, B}.
    std::shared_ptr<OVEra> keep = ownedEras[static_cast<size_t>(it - eras.begin())];
    if (loaded) {
        // The action holds the era alive until it is undone or dropped.
        RecordUndo([this, keep] { AddEra(keep); }, "Remove Era");
    }
    std::shared_ptr<OVEra> removed;
    RemoveFromLists(ownedEras, eras, era, removed);
    Notify(kEras);
}

void OVCalendar_Auto::AddMonth(std::shared_ptr<OVMonth> month)
{
    if (!month) {
        return;
    }
    if (loaded) {
        RecordUndo([this, part = month.get()] { RemoveMonth(part); }, "Remove Month");
    }
    ownedMonths.push_back(month);
    months.push_back(month.get());
    month->SetUndoManager(GetUndoManager());
    Notify(kMonths);
}

void OVCalendar_Auto::RemoveMonth(OVMonth* month)
{
    // An unknown month leaves before anything is recorded, so no empty undo step appears.
    auto it = std::find(months.begin(), months.end(), month);
    if (it == months.end()) {
        return;
    }
    std::shared_ptr<OVMonth> keep = ownedMonths[static_cast<size_t>(it - months.begin())];
    if (loaded) {
        RecordUndo([this, keep] { AddMonth(keep); }, "Remove Month");
    }
    std::shared_ptr<OVMonth> removed;
    RemoveFromLists(ownedMonths, months, month, removed);
    Notify(kMonths);
}

void OVCalendar_Auto::AddWeekday(std::shared_ptr<OVWeekday> weekday)
{
    if (!weekday) {
        return;
    }
    if (loaded) {
        RecordUndo([this, part = weekday.get()] { RemoveWeekday(part); }, "Remove Weekday");
    }
    ownedWeekdays.push_back(weekday);
    weekdays.push_back(weekday.get());
    weekday->SetUndoManager(GetUndoManager());
    Notify(kWeekdays);
}

void OVCalendar_Auto::RemoveWeekday(OVWeekday* weekday)
{
    auto it = std::find(weekdays.begin(), weekdays.end(), weekday);
    if (it == weekdays.end()) {
        return;
    }
    std::shared_ptr<OVWeekday> keep = ownedWeekdays[static_cast<size_t>(it - weekdays.begin())];
    if (loaded) {
        RecordUndo([this, keep] { AddWeekday(keep); }, "Remove Weekday");
    }
    std::shared_ptr<OVWeekday> removed;
    RemoveFromLists(ownedWeekdays, weekdays, weekday, removed);
    Notify(kWeekdays);
}

// The base stores the manager first, so parts added later receive the same one through
// GetUndoManager. A null manager is passed on to the parts as well.
void OVCalendar_Auto::SetUndoManager(UndoManager* manager)
{
    UndoHook::SetUndoManager(manager);
    for (OVEra* era : eras) {
        era->SetUndoManager(manager);
    }
    for (OVMonth* month : months) {
        month->SetUndoManager(manager);
    }
    for (OVWeekday* weekday : weekdays) {
        weekday->SetUndoManager(manager);
    }
}
