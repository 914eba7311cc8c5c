/*
 * Exercises a calendar together with its eras, months and weekdays: default contents, undo
 * recording, change notices, adding and removing parts, and when derived values catch up with a
 * setter. Most tests start from LoadedCalendar, which joins a default calendar to a recording undo
 * manager, and subscribe a RecordingListener to numbered kinds of change. They then call a setter,
 * look for the new value, one notice and a named item in the undo dump, and undo to see the old
 * value and a second notice. Kind numbers belong to the notifier: 5 is the hours in a day on a
 * calendar but the leap year flag on an era.
 */
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calendar/OVCalendar.h"
#include "calendar/OVDate.h"
#include "foundation/UndoManager.h"
#include "foundation/XmlElement.h"

namespace {

// Counts notices per kind, so one listener can watch several kinds at once. Reading a kind that
// never fired through kinds[] gives 0, because the map inserts a zero entry on first access.
class RecordingListener : public ChangeListener {
public:
    void DidChange(void* owner, int32_t kind) override
    {
        owners.push_back(owner);
        ++kinds[kind];
    }
    // Called once per registration rather than once per listener, as the last test shows with two
    // kinds and a count of 2.
    void ObjectDestroyed(void*) override { ++destroyed; }

    std::vector<void*> owners;
    std::map<int32_t, int> kinds;
    int destroyed = 0;
};

// The names of the undo items, read from the manager's debug dump.
std::string DumpUndo(UndoManager& manager)
{
    ::testing::internal::CaptureStdout();
    // The dump goes to standard output, so it is captured around the call. The capture has to be
    // ended by GetCapturedStdout before another can start.
    manager.DumpUndoStack();
    return ::testing::internal::GetCapturedStdout();
}

// The manager is declared before the calendar, so it is built first and destroyed last, and the
// calendar's pointer to it holds for the calendar's whole life.
struct LoadedCalendar {
    LoadedCalendar() : calendar(OVCalendar::CreateDefault())
    {
        // Recording starts and the manager is attached after the default calendar is built. Tests
        // can therefore count changes from an empty history: one setter call gives one change.
        manager.EnableRecording();
        calendar->SetUndoManager(&manager);
    }
    UndoManager manager;
    std::unique_ptr<OVCalendar> calendar;
};

}  // namespace

TEST(OVDate, DefaultAndCopy)
{
    // A default date is the first day of year 1 in era 1. Month and day count from 1, while the
    // era index counts from 0, so index 1 is the second era.
    OVDate date;
    EXPECT_EQ(date.timestamp, 0);
    EXPECT_EQ(date.eraIndex, 1);
    EXPECT_EQ(date.year, 1);
    EXPECT_EQ(date.month, 1);
    EXPECT_EQ(date.day, 1);
    EXPECT_EQ(date.hour + date.minute + date.second + date.weekday, 0);
    EXPECT_EQ(date.precision, OVDatePrecisionSecond);

    // The arguments run timestamp, era, year, month, day, hour, minute, second, weekday,
    // precision. Here 99 is the timestamp, the first 7 is the year and the second 7 is the
    // seconds.
    OVDate source(99, 0, 7, 3, 4, 5, 6, 7, 2, OVDatePrecisionMonth);
    date = source;
    EXPECT_EQ(date.precision, OVDatePrecisionMonth);
    EXPECT_EQ(date.timestamp, 99);
    EXPECT_EQ(date.year, 7);
    EXPECT_EQ(date.second, 7);
    EXPECT_EQ(date.weekday, 2);
}

TEST(OVCalendarModel, DefaultCalendarParts)
{
    auto calendar = OVCalendar::CreateDefault();
    EXPECT_EQ(calendar->GetName(), "BC-AD Calendar");
    EXPECT_EQ(calendar->GetNotes(), "A standard western calendar");
    EXPECT_EQ(calendar->GetCalendarType(), OVCalendarTypeAbsolute);
    // This is 734502 whole days of 86400 seconds, which the calendar itself converts to a date in
    // 2012 in a later test.
    EXPECT_EQ(calendar->GetZeroDateTS(), 63460972800LL);
    EXPECT_EQ(calendar->GetWeekdayIndexAtZero(), 1);
    EXPECT_EQ(calendar->GetHoursInDay(), 24);
    EXPECT_EQ(calendar->GetDateFormat(), OVDateFormatMedium);
    EXPECT_EQ(calendar->GetTimeFormat(), OVTimeFormat24Hour);
    EXPECT_TRUE(calendar->GetDateFormatIncludeDayName());
    EXPECT_TRUE(calendar->IsLoaded());
    ASSERT_EQ(calendar->GetEras().size(), 2u);
    EXPECT_EQ(calendar->GetEraAt(0)->GetName(), "BC");
    EXPECT_TRUE(calendar->GetEraAt(0)->GetIsBackwards());
    EXPECT_FALSE(calendar->GetEraAt(0)->GetHasLeapYears());
    EXPECT_EQ(calendar->GetEraAt(1)->GetShortName(), "AD");
    // 2 to the power 53, up to which a double holds every whole number exactly.
    EXPECT_EQ(calendar->GetEraAt(1)->GetDuration(), 9007199254740992LL);
    ASSERT_EQ(calendar->GetMonths().size(), 12u);
    // Positions count from 0, so September is at 8, although a date in September would carry month
    // 9.
    EXPECT_EQ(calendar->GetMonthAt(8)->GetName(), "September");
    EXPECT_EQ(calendar->GetMonthAt(8)->GetShortName(), "Sep");
    EXPECT_EQ(calendar->GetMonthAt(1)->GetDurationInLeapYear(), 29);
    ASSERT_EQ(calendar->GetWeekdays().size(), 7u);
    EXPECT_EQ(calendar->GetWeekdayAt(3)->GetName(), "Wednesday");
    EXPECT_EQ(calendar->GetWeekdayAt(3)->GetIndex(), 3);
}

TEST(OVCalendarModel, SettersRecordUndoAndNotify)
{
    // One setter and its expected effects. isNew must be false for the default calendar, since it
    // is checked again after the undo; hours go from 24 to 10, for example.
    struct Case {
        const char* undoName;
        int32_t kind;
        std::function<void(OVCalendar&)> set;
        std::function<bool(const OVCalendar&)> isNew;
    };
    // Kinds 0 to 8 are the calendar's own values. Kinds 9, 10 and 11 stand for its eras, months
    // and weekdays and are covered by the tests below.
    const Case kCases[] = {
        {"Calendar Name", 0, [](OVCalendar& c) { c.SetName("X"); },
         [](const OVCalendar& c) { return c.GetName() == "X"; }},
        {"Calendar Notes", 1, [](OVCalendar& c) { c.SetNotes("N"); },
         [](const OVCalendar& c) { return c.GetNotes() == "N"; }},
        {"Calendar CalendarType", 2, [](OVCalendar& c) { c.SetCalendarType(OVCalendarTypeZeroHour); },
         [](const OVCalendar& c) { return c.GetCalendarType() == OVCalendarTypeZeroHour; }},
        {"Calendar ZeroDateTS", 3, [](OVCalendar& c) { c.SetZeroDateTS(5); },
         [](const OVCalendar& c) { return c.GetZeroDateTS() == 5; }},
        {"Calendar WeekdayIndexAtZero", 4, [](OVCalendar& c) { c.SetWeekdayIndexAtZero(4); },
         [](const OVCalendar& c) { return c.GetWeekdayIndexAtZero() == 4; }},
        {"Calendar HoursInDay", 5, [](OVCalendar& c) { c.SetHoursInDay(10); },
         [](const OVCalendar& c) { return c.GetHoursInDay() == 10; }},
        {"Calendar DateFormat", 6, [](OVCalendar& c) { c.SetDateFormat(OVDateFormatLong); },
         [](const OVCalendar& c) { return c.GetDateFormat() == OVDateFormatLong; }},
        {"Calendar TimeFormat", 7, [](OVCalendar& c) { c.SetTimeFormat(OVTimeFormat12Hour); },
         [](const OVCalendar& c) { return c.GetTimeFormat() == OVTimeFormat12Hour; }},
        {"Calendar DateFormatIncludeDayName", 8, [](OVCalendar& c) { c.SetDateFormatIncludeDayName(false); },
         [](const OVCalendar& c) { return !c.GetDateFormatIncludeDayName(); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.undoName);
        // Each row gets a new calendar and manager, so the Undo below can only take back this
        // row's change.
        LoadedCalendar loaded;
        RecordingListener listener;
        loaded.calendar->AddListener(&listener, c.kind);
        c.set(*loaded.calendar);
        EXPECT_TRUE(c.isNew(*loaded.calendar));
        EXPECT_EQ(listener.kinds[c.kind], 1);
        ASSERT_EQ(listener.owners.size(), 1u);
        EXPECT_EQ(listener.owners[0], static_cast<void*>(loaded.calendar.get()));
        // The bracket directly after the name makes the match exact. Without it "Calendar
        // DateFormat" would also be found inside "Calendar DateFormatIncludeDayName".
        EXPECT_NE(DumpUndo(loaded.manager).find(std::string("Single Item: ") + c.undoName + "[context: 0]"),
                  std::string::npos);
        // Undo notifies just as the setter did, which brings the count from 1 to 2.
        loaded.manager.Undo();
        EXPECT_FALSE(c.isNew(*loaded.calendar));
        EXPECT_EQ(listener.kinds[c.kind], 2);
    }
}

// Setters do not compare old and new values: setting 24 hours over 24 still adds an undo item and
// sends a notice. Callers that want to avoid empty undo steps have to compare first.
TEST(OVCalendarModel, SameValueStillRecordsAndNotifies)
{
    LoadedCalendar loaded;
    RecordingListener listener;
    loaded.calendar->AddListener(&listener, 5);
    loaded.calendar->SetHoursInDay(24);
    EXPECT_EQ(listener.kinds[5], 1);
    EXPECT_EQ(loaded.manager.GetChangesSinceSave(), 1);

    // The era was handed the calendar's manager, so its change joins the same history and the
    // total rises from 1 to 2.
    OVEra* era = loaded.calendar->GetEraAt(1);
    RecordingListener eraListener;
    era->AddListener(&eraListener, 2);
    era->SetIndex(era->GetIndex());
    EXPECT_EQ(eraListener.kinds[2], 1);
    EXPECT_EQ(loaded.manager.GetChangesSinceSave(), 2);
    EXPECT_NE(DumpUndo(loaded.manager).find("Era Index"), std::string::npos);
}

// Init announces each value once and each part once, yet leaves the undo history empty even though
// a recording manager is already attached.
TEST(OVCalendarModel, InitNotifiesEveryKindAndRecordsNothing)
{
    UndoManager manager;
    manager.EnableRecording();
    OVCalendar calendar;
    calendar.SetUndoManager(&manager);
    RecordingListener listener;
    for (int32_t kind = 0; kind <= 11; ++kind) {
        calendar.AddListener(&listener, kind);
    }
    // Init takes these vectors as they are and moves the parts out, so the vectors keep their size
    // but hold null pointers afterwards.
    std::vector<std::unique_ptr<OVEra>> eras;
    eras.push_back(OVEra_Auto::Create(0, 10, true, false, "Old", "O"));
    eras.push_back(OVEra_Auto::Create(1, 10, false, false, "New", "N"));
    std::vector<std::unique_ptr<OVMonth>> months;
    // Twelve months of 30 days give the 360-day year checked below. Having twelve months is not
    // enough to count as Gregorian; the lengths matter too.
    for (int32_t m = 0; m < 12; ++m) {
        months.push_back(OVMonth_Auto::Create(m, 30, 30, "M", "M"));
    }
    std::vector<std::unique_ptr<OVWeekday>> weekdays;
    for (int32_t w = 0; w < 7; ++w) {
        weekdays.push_back(OVWeekday_Auto::Create(w, "D", "D"));
    }
    calendar.Init(OVCalendarTypeFloatingDay, 0, 0, 24, OVDateFormatShort, OVTimeFormat12Hour, false, "C", "", eras,
                  months, weekdays);
    for (int32_t kind = 0; kind <= 8; ++kind) {
        EXPECT_EQ(listener.kinds[kind], 1) << kind;
    }
    // One notice per part, not one per list: 2 eras, 12 months and 7 weekdays.
    EXPECT_EQ(listener.kinds[9], 2);
    EXPECT_EQ(listener.kinds[10], 12);
    EXPECT_EQ(listener.kinds[11], 7);
    EXPECT_FALSE(manager.CanUndo());
    EXPECT_TRUE(calendar.IsLoaded());
    EXPECT_EQ(eras[0], nullptr);  // taken over
    EXPECT_EQ(calendar.GetTimePattern(), "%I:%M:%S%p");
    EXPECT_EQ(calendar.GetDaysInNormalYear(), 360);
    EXPECT_FALSE(calendar.UsesGregorianMonths());
    // Parts made by the factories record nothing either, even with the manager handed down.
    EXPECT_EQ(calendar.GetMonthAt(0)->GetUndoManager(), &manager);
}

// Undoing a removal adds the part at the end rather than at its old place. January starts at
// position 0 and comes back at 11, so a position remembered from before the removal no longer
// fits.
TEST(OVCalendarModel, UndoingARemovalAppendsThePart)
{
    LoadedCalendar loaded;
    OVCalendar& calendar = *loaded.calendar;
    OVMonth* january = calendar.GetMonthAt(0);
    RecordingListener listener;
    calendar.AddListener(&listener, 10);
    calendar.RemoveMonth(january);
    EXPECT_EQ(calendar.GetMonths().size(), 11u);
    EXPECT_EQ(calendar.GetMonthAt(0)->GetName(), "February");
    EXPECT_NE(DumpUndo(loaded.manager).find("Remove Month"), std::string::npos);
    loaded.manager.Undo();
    ASSERT_EQ(calendar.GetMonths().size(), 12u);
    // Comparing pointers shows that the same object returns and not a copy, so a removed part has
    // to stay alive while its removal can still be undone.
    EXPECT_EQ(calendar.GetMonthAt(11), january);
    EXPECT_EQ(calendar.GetMonthAt(11)->GetName(), "January");
    // One notice for the removal and one for the part coming back.
    EXPECT_EQ(listener.kinds[10], 2);
    // Redo removes it again: the add recorded a "Remove Month" action too.
    loaded.manager.Redo();
    EXPECT_EQ(calendar.GetMonths().size(), 11u);
}

// Parts are matched by identity, not by content. The other calendar's first era is also called
// "BC", but it is a different object, so nothing is removed, recorded or announced.
TEST(OVCalendarModel, RemovingAForeignPartChangesNothing)
{
    LoadedCalendar loaded;
    auto other = OVCalendar::CreateDefault();
    RecordingListener listener;
    loaded.calendar->AddListener(&listener, 9);
    loaded.calendar->RemoveEra(other->GetEraAt(0));
    loaded.calendar->RemoveWeekday(other->GetWeekdayAt(0));
    EXPECT_EQ(loaded.calendar->GetEras().size(), 2u);
    EXPECT_EQ(loaded.calendar->GetWeekdays().size(), 7u);
    EXPECT_FALSE(loaded.manager.CanUndo());
    EXPECT_EQ(listener.kinds[9], 0);
}

TEST(OVCalendarModel, UndoManagerReachesEveryPart)
{
    LoadedCalendar loaded;
    OVCalendar& calendar = *loaded.calendar;
    // Held as a shared pointer so that the test can still look at the era after the calendar has
    // received it.
    std::shared_ptr<OVEra> added = OVEra_Auto::Create(2, 5, false, false, "Late", "L");
    calendar.AddEra(added);
    EXPECT_EQ(added->GetUndoManager(), &loaded.manager);
    // Adding is recorded under the same "Remove Era" name that a removal would use.
    EXPECT_NE(DumpUndo(loaded.manager).find("Remove Era"), std::string::npos);

    UndoManager second;
    // Replacing the manager has to reach the parts as well, or their setters would go on recording
    // into the old history.
    calendar.SetUndoManager(&second);
    for (OVEra* era : calendar.GetEras()) {
        EXPECT_EQ(era->GetUndoManager(), &second);
    }
    for (OVMonth* month : calendar.GetMonths()) {
        EXPECT_EQ(month->GetUndoManager(), &second);
    }
    for (OVWeekday* weekday : calendar.GetWeekdays()) {
        EXPECT_EQ(weekday->GetUndoManager(), &second);
    }
}

// The time pattern changes at once with its format, but the seconds in a day stay as they were
// computed earlier.
TEST(OVCalendarModel, PatternsFollowFormatsButTablesWaitForRecompute)
{
    LoadedCalendar loaded;
    OVCalendar& calendar = *loaded.calendar;
    calendar.SetTimeFormat(OVTimeFormat12Hour);
    EXPECT_EQ(calendar.GetTimePattern(), "%I:%M:%S%p");
    // The value 2 gets the 24-hour pattern, so the 12-hour pattern is not what other values fall
    // back to.
    calendar.SetTimeFormat(static_cast<OVTimeFormat>(2));
    EXPECT_EQ(calendar.GetTimePattern(), "%H:%M:%S");
    calendar.SetHoursInDay(10);
    // Still 24 * 3600, although 10 hours would make 36000. The conversion below therefore still
    // counts in days of 86400 seconds.
    EXPECT_EQ(calendar.GetSecondsPerDay(), 86400);

    // 31 days after timestamp 0, which lies on the first of January, is the first of February,
    // hence month 2.
    OVDate date = calendar.DateFromTimestamp(86400 * 31);
    calendar.SetZeroDate(date);
    EXPECT_EQ(calendar.GetZeroDateTS(), 86400 * 31);
    EXPECT_EQ(calendar.GetZeroDate().month, 2);
    EXPECT_NE(DumpUndo(loaded.manager).find("Calendar ZeroDateTS"), std::string::npos);
}

// The zero date and its timestamp must move together. Undo and redo are recorded for the
// timestamp, and the date has to follow it both ways: back to 2012, then forward to month 2.
TEST(OVCalendarModel, UndoingSetZeroDateRestoresTheZeroDate)
{
    LoadedCalendar loaded;
    OVCalendar& calendar = *loaded.calendar;
    calendar.SetZeroDate(calendar.DateFromTimestampWithPrecision(86400 * 31, OVDatePrecisionDay));
    EXPECT_EQ(calendar.GetZeroDate().precision, OVDatePrecisionDay);  // the given date is kept as it is
    loaded.manager.Undo();
    EXPECT_EQ(calendar.GetZeroDateTS(), 63460972800LL);
    EXPECT_EQ(calendar.GetZeroDate().timestamp, 63460972800LL);
    EXPECT_EQ(calendar.GetZeroDate().year, 2012);
    loaded.manager.Redo();
    EXPECT_EQ(calendar.GetZeroDate().timestamp, 86400 * 31);
    EXPECT_EQ(calendar.GetZeroDate().month, 2);
}

// All rows share one calendar, and each undoes its own change, so the next row starts from the
// default values again.
TEST(OVCalendarModel, PartSettersRecordUndoAndNotify)
{
    auto calendar = OVCalendar::CreateDefault();
    OVEra* era = calendar->GetEraAt(1);
    OVMonth* month = calendar->GetMonthAt(1);
    OVWeekday* weekday = calendar->GetWeekdayAt(1);
    struct Case {
        const char* undoName;
        // The common base lets eras, months and weekdays share one table; the kind is read against
        // whichever part this points to.
        ChangeNotifier* notifier;
        int32_t kind;
        std::function<void()> set;
        // Values are compared as text; flags become "0" or "1".
        std::function<std::string()> read;
    };
    const Case kCases[] = {
        {"Era Name", era, 0, [&] { era->SetName("CE"); }, [&] { return era->GetName(); }},
        {"Era ShortName", era, 1, [&] { era->SetShortName("C"); }, [&] { return era->GetShortName(); }},
        {"Era Index", era, 2, [&] { era->SetIndex(7); }, [&] { return std::to_string(era->GetIndex()); }},
        {"Era Duration", era, 3, [&] { era->SetDuration(5); }, [&] { return std::to_string(era->GetDuration()); }},
        {"Era IsBackwards", era, 4, [&] { era->SetIsBackwards(true); },
         [&] { return std::to_string(era->GetIsBackwards()); }},
        {"Era HasLeapYears", era, 5, [&] { era->SetHasLeapYears(false); },
         [&] { return std::to_string(era->GetHasLeapYears()); }},
        {"Month Name", month, 0, [&] { month->SetName("Feb."); }, [&] { return month->GetName(); }},
        {"Month ShortName", month, 1, [&] { month->SetShortName("F"); }, [&] { return month->GetShortName(); }},
        {"Month Index", month, 2, [&] { month->SetIndex(9); }, [&] { return std::to_string(month->GetIndex()); }},
        {"Month DurationInNormalYear", month, 3, [&] { month->SetDurationInNormalYear(27); },
         [&] { return std::to_string(month->GetDurationInNormalYear()); }},
        {"Month DurationInLeapYear", month, 4, [&] { month->SetDurationInLeapYear(30); },
         [&] { return std::to_string(month->GetDurationInLeapYear()); }},
        {"Weekday Name", weekday, 0, [&] { weekday->SetName("Lundi"); }, [&] { return weekday->GetName(); }},
        {"Weekday ShortName", weekday, 1, [&] { weekday->SetShortName("Lu"); },
         [&] { return weekday->GetShortName(); }},
        {"Weekday Index", weekday, 2, [&] { weekday->SetIndex(4); },
         [&] { return std::to_string(weekday->GetIndex()); }},
    };
    UndoManager manager;
    manager.EnableRecording();
    // Set on the calendar only, yet it also reaches the parts whose pointers were fetched earlier.
    calendar->SetUndoManager(&manager);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.undoName);
        RecordingListener listener;
        // The listener watches all six kinds, so comparing the whole map below also catches a
        // setter that announces a second, unrelated kind.
        for (int32_t kind = 0; kind <= 5; ++kind) {
            c.notifier->AddListener(&listener, kind);
        }
        const std::string before = c.read();
        c.set();
        EXPECT_NE(c.read(), before);
        EXPECT_EQ(listener.kinds, (std::map<int32_t, int>{{c.kind, 1}}));
        EXPECT_NE(DumpUndo(manager).find(std::string("Single Item: ") + c.undoName + "[context: 0]"),
                  std::string::npos);
        manager.Undo();
        EXPECT_EQ(c.read(), before);
        EXPECT_EQ(listener.kinds[c.kind], 2);
        // The part lives on after this row while the listener does not, so the listener is
        // detached first.
        c.notifier->RemoveListener(&listener);
    }
}

// The inner block ends the calendar's life while the listener still exists. One listener added for
// two kinds is told twice.
TEST(OVCalendarModel, DestroyingTheCalendarTellsItsListeners)
{
    RecordingListener listener;
    {
        auto calendar = OVCalendar::CreateDefault();
        calendar->AddListener(&listener, 0);
        calendar->AddListener(&listener, 3);
    }
    EXPECT_EQ(listener.destroyed, 2);
}
