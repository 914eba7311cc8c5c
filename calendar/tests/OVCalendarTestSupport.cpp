/*
 * Builds small calendars for tests out of plain lists of era and month lengths, so that a test can
 * state an unusual year in a line or two. MakeCalendar does the building through the factories,
 * and the three fixed calendars after it only choose its arguments. The position of an entry in a
 * list becomes its index, so reordering a list changes the calendar.
 */
#include "calendar/tests/OVCalendarTestSupport.h"

namespace calendar_test {

namespace {

const std::vector<MonthSpec> kGregorianMonths = {{31, 31}, {28, 29}, {31, 31}, {30, 30}, {31, 31}, {30, 30},
                                                 {31, 31}, {31, 31}, {30, 30}, {31, 31}, {30, 30}, {31, 31}};

}  // namespace

std::unique_ptr<OVCalendar> MakeCalendar(const std::vector<EraSpec>& eraSpecs, const std::vector<MonthSpec>& monthSpecs,
                                         int32_t weekdayCount, int32_t hoursInDay, int32_t weekdayIndexAtZero)
{
    std::vector<std::unique_ptr<OVEra>> eras;
    int32_t index = 0;
    for (const EraSpec& era : eraSpecs) {
        eras.push_back(OVEra_Auto::Create(index++, era.years, era.isBackwards, era.hasLeapYears, era.name, era.name));
    }
    std::vector<std::unique_ptr<OVMonth>> months;
    // The counter starts again because months are numbered from 0 on their own; the name is one
    // higher, so index 0 is "M1".
    index = 0;
    for (const MonthSpec& lengths : monthSpecs) {
        std::string name = "M" + std::to_string(index + 1);
        months.push_back(OVMonth_Auto::Create(index++, lengths.normal, lengths.leap, name, name));
    }
    std::vector<std::unique_ptr<OVWeekday>> weekdays;
    for (int32_t w = 0; w < weekdayCount; ++w) {
        std::string name = "W" + std::to_string(w);
        weekdays.push_back(OVWeekday_Auto::Create(w, name, name));
    }
    return OVCalendar_Auto::Create(OVCalendarTypeAbsolute, 0, weekdayIndexAtZero, hoursInDay, OVDateFormatMedium,
                                   OVTimeFormat24Hour, false, "Test", "", eras, months, weekdays);
}

std::unique_ptr<OVCalendar> MakeThirteenMonthCalendar()
{
    // A normal year is 13 * 28 = 364 days, exactly 52 weeks; a leap year is 365.
    std::vector<MonthSpec> months(13, MonthSpec{28, 28});
    months.back().leap = 29;
    return MakeCalendar({{1000000, true, true, "Before"}, {1000000, false, true, "After"}}, months, 7, 24);
}

std::unique_ptr<OVCalendar> MakePlainCalendar()
{
    // Nine months of 30 days make a 270-day year; the first, fourth and last months hold no day at
    // all.
    std::vector<MonthSpec> months = {{0, 0},   {30, 30}, {30, 30}, {0, 0},   {30, 30}, {30, 30},
                                     {30, 30}, {30, 30}, {30, 30}, {30, 30}, {30, 30}, {0, 0}};
    return MakeCalendar({{5000000, true, false, "Old"}, {5000000, false, false, "New"}}, months, 5, 20, 3);
}

std::unique_ptr<OVCalendar> MakeThreeEraCalendar()
{
    return MakeCalendar({{9007199254740992LL, true, false, "Early"},
                         {1000, false, true, "Middle"},
                         {9007199254740992LL, false, true, "Late"}},
                        kGregorianMonths, 7, 24, 1);
}

}  // namespace calendar_test
