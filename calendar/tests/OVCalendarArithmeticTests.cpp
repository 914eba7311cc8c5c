/*
 * Checks the calendar's arithmetic: adding spans, stepping over eras, distances between dates,
 * rounding down and validity. Most tests walk a table of cases written as plain date parts, which
 * Make turns into dates of the calendar under test. Results are compared as text, so a failure
 * shows the whole date, and ExpectDate also rebuilds the date from its timestamp to prove that
 * both agree. The last test checks general properties on random dates from a fixed seed.
 */
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "calendar/OVCalendar.h"
#include "calendar/tests/OVCalendarTestSupport.h"

using namespace calendar_test;

namespace {

// Positions in the era list of the default calendar. Tests on other calendars write their era
// indexes as plain numbers.
constexpr int32_t kEraBC = 0;
constexpr int32_t kEraAD = 1;

// The parts of a date without timestamp, weekday or precision. The time defaults to midnight, so a
// case can stop after the day or after the hour.
struct CivilDay {
    int32_t era;
    int64_t year;
    int32_t month;
    int32_t day;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
};

OVDate Make(const OVCalendar& calendar, const CivilDay& d, OVDatePrecision precision = OVDatePrecisionDay)
{
    return calendar.DateFromComponents(d.era, d.year, d.month, d.day, d.hour, d.minute, d.second, precision);
}

// Leaves out the timestamp and the weekday; a test that cares about those compares them
// separately.
std::string DayText(const OVDate& d)
{
    std::ostringstream out;
    out << "era " << d.eraIndex << " " << d.year << "-" << d.month << "-" << d.day << " " << d.hour << ":" << d.minute
        << ":" << d.second << " p" << d.precision;
    return out.str();
}

std::string DayText(const CivilDay& d, OVDatePrecision precision)
{
    // The timestamp and weekday are passed as 0 because the text does not show them.
    return DayText(OVDate(0, d.era, d.year, d.month, d.day, d.hour, d.minute, d.second, 0, precision));
}

// The date's parts, and that they are the parts of its timestamp.
void ExpectDate(const OVCalendar& calendar, const OVDate& date, const CivilDay& expected, OVDatePrecision precision)
{
    EXPECT_EQ(DayText(date), DayText(expected, precision));
    EXPECT_EQ(DayText(calendar.DateFromTimestampWithPrecision(date.timestamp, date.precision)), DayText(date));
}

// This helper and the next two set a single unit and leave the other six zero, so a case exercises
// one unit at a time.
OVTimeSpan SpanMonths(int64_t n)
{
    return OVTimeSpan(0, n, 0, 0, 0, 0, 0);
}

OVTimeSpan SpanYears(int64_t n)
{
    return OVTimeSpan(n, 0, 0, 0, 0, 0, 0);
}

OVTimeSpan SpanDays(int64_t n)
{
    return OVTimeSpan(0, 0, 0, n, 0, 0, 0);
}

}  // namespace

// GoogleTest finds this by argument-dependent lookup, so it must stand in the global namespace
// beside OVTimeSpan and not in the unnamed one above. Without it a failed comparison would not
// show the span in readable form.
void PrintTo(const OVTimeSpan& span, std::ostream* out)
{
    *out << span.ToString();
}

// A day that the target month lacks becomes the first of the following month. The surplus is not
// carried: in 2020 both 30 and 31 January plus one month give 1 March, while 29 January gives 29
// February.
TEST(OVCalendarArithmetic, AddSpanRollsOverInsteadOfClamping)
{
    auto calendar = OVCalendar::CreateDefault();
    struct Case {
        CivilDay from;
        OVTimeSpan span;
        CivilDay to;
        OVDatePrecision precision;
    };
    // Months are applied before the smaller units: 31 January 2019 plus 1 month, 2 weeks and 1
    // second first becomes 1 March, then 15 March at 0:00:01. Across the eras BC 3 plus 5 years
    // runs BC 2, BC 1, AD 1, AD 2, AD 3.
    const Case kCases[] = {
        {{kEraAD, 2019, 1, 31}, SpanMonths(1), {kEraAD, 2019, 3, 1}, OVDatePrecisionDay},
        {{kEraAD, 2020, 1, 31}, SpanMonths(1), {kEraAD, 2020, 3, 1}, OVDatePrecisionDay},
        {{kEraAD, 2020, 1, 30}, SpanMonths(1), {kEraAD, 2020, 3, 1}, OVDatePrecisionDay},
        {{kEraAD, 2020, 1, 29}, SpanMonths(1), {kEraAD, 2020, 2, 29}, OVDatePrecisionDay},
        {{kEraAD, 2019, 3, 15}, SpanMonths(-14), {kEraAD, 2018, 1, 15}, OVDatePrecisionDay},
        {{kEraAD, 2019, 10, 31}, SpanMonths(1), {kEraAD, 2019, 12, 1}, OVDatePrecisionDay},
        {{kEraAD, 2019, 12, 31}, SpanDays(1), {kEraAD, 2020, 1, 1}, OVDatePrecisionDay},
        {{kEraAD, 2019, 12, 31}, SpanMonths(1), {kEraAD, 2020, 1, 31}, OVDatePrecisionDay},
        {{kEraAD, 2019, 12, 31, 10, 0, 0},
         OVTimeSpan(0, 1, 0, 0, 2, 0, 0),
         {kEraAD, 2020, 1, 31, 12, 0, 0},
         OVDatePrecisionHour},
        {{kEraAD, 2000, 2, 29}, SpanYears(1), {kEraAD, 2001, 3, 1}, OVDatePrecisionDay},
        {{kEraAD, 2000, 2, 29}, SpanYears(4), {kEraAD, 2004, 2, 29}, OVDatePrecisionDay},
        // Across the eras: there is no year 0, and BC years have no leap day.
        {{kEraBC, 1, 3, 15}, SpanYears(1), {kEraAD, 1, 3, 15}, OVDatePrecisionDay},
        {{kEraAD, 1, 1, 31}, SpanMonths(-1), {kEraBC, 1, 12, 31}, OVDatePrecisionDay},
        {{kEraBC, 1, 12, 31}, SpanMonths(2), {kEraAD, 1, 3, 1}, OVDatePrecisionDay},
        {{kEraBC, 4, 2, 28}, SpanDays(1), {kEraBC, 4, 3, 1}, OVDatePrecisionDay},
        {{kEraBC, 3, 6, 1}, SpanYears(5), {kEraAD, 3, 6, 1}, OVDatePrecisionDay},
        {{kEraAD, 3, 6, 1}, SpanYears(-5), {kEraBC, 3, 6, 1}, OVDatePrecisionDay},
        // Weeks and the fixed units after the months; seconds make the result second-precise.
        {{kEraAD, 2019, 1, 31}, OVTimeSpan(0, 1, 2, 0, 0, 0, 1), {kEraAD, 2019, 3, 15, 0, 0, 1}, OVDatePrecisionSecond},
        {{kEraAD, 2019, 3, 1}, OVTimeSpan(0, 0, 0, 0, -1, 0, 0), {kEraAD, 2019, 2, 28, 23, 0, 0}, OVDatePrecisionHour},
    };
    for (const Case& c : kCases) {
        // Names the failing case in the output, since all cases share the same assertion lines.
        SCOPED_TRACE(DayText(c.from, OVDatePrecisionDay) + " + " + c.span.ToString());
        ExpectDate(*calendar, calendar->AddSpan(Make(*calendar, c.from), c.span), c.to, c.precision);
    }
    // The finer precision wins, or the given one.
    const OVDate yearPrecise = Make(*calendar, {kEraAD, 2019, 1, 1}, OVDatePrecisionYear);
    // A span of years leaves a year-precise date at year precision; one week makes it
    // week-precise. The explicit precision below wins even though the span holds days.
    EXPECT_EQ(calendar->AddSpan(yearPrecise, SpanYears(3)).precision, OVDatePrecisionYear);
    EXPECT_EQ(calendar->AddSpan(yearPrecise, OVTimeSpan(0, 0, 1, 0, 0, 0, 0)).precision, OVDatePrecisionWeek);
    EXPECT_EQ(calendar->AddSpanWithPrecision(yearPrecise, SpanDays(3), OVDatePrecisionMonth).precision,
              OVDatePrecisionMonth);
}

TEST(OVCalendarArithmetic, MonthEndsRollIntoTheNextYearInTime)
{
    // Months 1, 4 and 12 have no days; era 0 runs backwards.
    auto calendar = MakePlainCalendar();
    struct Case {
        CivilDay from;
        CivilDay to;
    };
    // From month 11 the move lands in the empty month 12, and the first month of the next year is
    // empty too, so the expected month is 2 and not 1.
    const Case kCases[] = {
        {{1, 5, 11, 30}, {1, 6, 2, 1}},  // month 12 is empty: the next year's first month
        {{0, 5, 11, 30}, {0, 4, 2, 1}},  // the next year in a backwards era is the lower number
        {{0, 1, 11, 30}, {1, 1, 2, 1}},  // and after its year 1 comes the next era
        {{1, 5, 3, 30}, {1, 5, 5, 1}},   // month 4 is empty: the first day of month 5
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(DayText(c.from, OVDatePrecisionDay));
        ExpectDate(*calendar, calendar->AddSpan(Make(*calendar, c.from), SpanMonths(1)), c.to, OVDatePrecisionDay);
    }
}

TEST(OVCalendarArithmetic, AddYearsCrossesErasOneAtATime)
{
    struct Case {
        const char* name;
        // A factory instead of a calendar, so that each case builds its own.
        std::function<std::unique_ptr<OVCalendar>()> make;
        int32_t era;
        int64_t year;
        int64_t n;
        int32_t toEra;
        int64_t toYear;
    };
    auto standard = [] { return OVCalendar::CreateDefault(); };
    // A backwards era, a one-year era, an era of no years and the last era.
    auto small = [] {
        // The first number is the era's length in years and the first flag marks an era that
        // counts backwards. The calendar has one month of 30 days, which does not matter here
        // because only years move.
        return MakeCalendar(
            {{100, true, false, "A"}, {1, false, false, "B"}, {0, false, false, "C"}, {100, false, false, "D"}},
            {{30, 30}}, 7, 24);
    };
    // Traced for A 100 plus 150: 99 steps reach A 1, the 100th is B 1, the 101st skips the empty C
    // to D 1, and 49 more give D 50. AD 2019 minus 2019 takes 2018 steps to AD 1 and one more to
    // BC 1. The smallest 64-bit number is included because its negation does not fit 64 bits.
    const Case kCases[] = {
        {"BC 1 + 1", standard, kEraBC, 1, 1, kEraAD, 1},
        {"AD 1 - 1", standard, kEraAD, 1, -1, kEraBC, 1},
        {"BC 3 + 5", standard, kEraBC, 3, 5, kEraAD, 3},
        {"AD 2019 - 2019", standard, kEraAD, 2019, -2019, kEraBC, 1},
        {"AD 2019 + 0", standard, kEraAD, 2019, 0, kEraAD, 2019},
        {"A 1 + 1", small, 0, 1, 1, 1, 1},
        {"A 1 + 2 passes the empty era", small, 0, 1, 2, 3, 1},
        {"D 1 - 2 passes the empty era", small, 3, 1, -2, 0, 1},
        {"A 100 + 150", small, 0, 100, 150, 3, 50},
        // Beyond the ends: the latest or earliest year.
        {"AD past the end", standard, kEraAD, 2019, std::numeric_limits<int64_t>::max(), kEraAD, 9007199254740992LL},
        {"BC past the start", standard, kEraBC, 5, std::numeric_limits<int64_t>::min(), kEraBC, 9007199254740992LL},
        {"D past the end", small, 3, 99, 2, 3, 100},
        {"A past the start", small, 0, 99, -2, 0, 100},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto calendar = c.make();
        // AddYears changes era and year in place, so it gets copies and the case keeps its start
        // values.
        int32_t era = c.era;
        int64_t year = c.year;
        calendar->AddYears(era, year, c.n);
        EXPECT_EQ(era, c.toEra);
        EXPECT_EQ(year, c.toYear);
    }
}

// A typed span may be absurd ("10000000000000000 years"): the result is the calendar's first or
// last instant, never an index outside the era list.
TEST(OVCalendarArithmetic, MovesBeyondTheErasStopAtTheCalendarsEnds)
{
    auto standard = OVCalendar::CreateDefault();
    // 10^16 years exceed the 2^53 (about 9 * 10^15) years of an era. Such an era lasts about 2.8 *
    // 10^23 seconds, far beyond 64 bits, so the ends of this calendar are the limits of int64_t
    // themselves.
    const OVDate today = Make(*standard, {kEraAD, 2019, 5, 17});
    EXPECT_EQ(standard->AddSpan(today, OVTimeSpan::Parse("10000000000000000 years")).timestamp,
              std::numeric_limits<int64_t>::max());
    EXPECT_EQ(standard->AddSpan(today, OVTimeSpan::Parse("-10000000000000000 years")).timestamp,
              std::numeric_limits<int64_t>::min());

    auto calendar = MakeThirteenMonthCalendar();  // 1,000,000 years back, then 1,000,000 forward
    // The 29th of month 13 exists only in some years of this calendar, so the start is itself a
    // month end.
    const OVDate date = Make(*calendar, {1, 500, 13, 29});
    const OVDate last = calendar->DateFromTimestamp(calendar->GetLastInstant());
    const OVDate first = calendar->DateFromTimestamp(calendar->GetFirstInstant());
    // No precision is given to DateFromTimestamp, so it follows from the instant: 23:59:59 reads
    // as second-precise, the first moment of a year as year-precise.
    EXPECT_EQ(DayText(last), DayText(CivilDay{1, 1000000, 13, 29, 23, 59, 59}, OVDatePrecisionSecond));  // a leap year
    EXPECT_EQ(DayText(first), DayText(CivilDay{0, 1000000, 1, 1}, OVDatePrecisionYear));
    // Each span leads past an end: 30,000,000 months are about 2.3 million years of 13 months. The
    // last one adds a year to the largest count of seconds, so the sum has to stop at the limit
    // instead of wrapping to a negative number.
    const OVTimeSpan kSpans[] = {SpanYears(2000000),
                                 SpanYears(-2000000),
                                 SpanMonths(-30000000),
                                 SpanMonths(30000000),
                                 OVTimeSpan::Parse("99999999999 weeks"),
                                 OVTimeSpan(0, 0, 0, 0, 0, 0, std::numeric_limits<int64_t>::min()),
                                 OVTimeSpan(1, 0, 0, 0, 0, 0, std::numeric_limits<int64_t>::max())};
    for (const OVTimeSpan& span : kSpans) {
        SCOPED_TRACE(span.ToString());
        const OVDate moved = calendar->AddSpan(date, span);
        // The units of a span in this list share one sign, so one positive unit settles the
        // direction. Days, hours and minutes are not looked at because no span here uses them; a
        // new span with those units needs them added.
        const bool later = span.years > 0 || span.months > 0 || span.weeks > 0 || span.seconds > 0;
        EXPECT_EQ(moved.timestamp, later ? last.timestamp : first.timestamp);
        EXPECT_TRUE(calendar->IsValidDate(moved));
    }
    // The last year of the last era has no year after it.
    EXPECT_EQ(calendar->AddSpan(Make(*calendar, {1, 1000000, 13, 29}), SpanMonths(1)).timestamp, last.timestamp);
    // A move that still fits is not cut short: month 13 of the last year exists, so the 28th of
    // month 12 reaches it.
    EXPECT_EQ(calendar->AddSpan(Make(*calendar, {1, 1000000, 12, 28}), SpanMonths(1)).month, 13);
}

TEST(OVCalendarArithmetic, MonthsAndYearsBetween)
{
    auto calendar = OVCalendar::CreateDefault();
    struct Case {
        CivilDay a;
        CivilDay b;
        int64_t months;
    };
    // Only completed months count, by the same rule as AddSpan: 31 January plus one month is 1
    // March, so 28 February is still 0 months away. Noon to 11:59:59 a year later is 11 months.
    // From 15 November BC 2, 12 months lead to BC 1 and 3 more to 15 February AD 1, 15 in all.
    const Case kCases[] = {
        {{kEraAD, 2019, 1, 31}, {kEraAD, 2019, 2, 28}, 0},
        {{kEraAD, 2019, 1, 31}, {kEraAD, 2019, 3, 1}, 1},
        {{kEraAD, 2019, 1, 15}, {kEraAD, 2020, 1, 15}, 12},
        {{kEraAD, 2019, 1, 15, 12}, {kEraAD, 2020, 1, 15, 11, 59, 59}, 11},
        {{kEraBC, 10, 1, 1}, {kEraBC, 10, 1, 15}, 0},
        {{kEraBC, 10, 1, 1}, {kEraBC, 10, 2, 1}, 1},
        {{kEraBC, 10, 3, 1}, {kEraBC, 9, 3, 1}, 12},
        {{kEraBC, 2, 11, 15}, {kEraAD, 1, 2, 15}, 15},
        {{kEraBC, 2, 11, 15}, {kEraAD, 1, 2, 14}, 14},
        {{kEraBC, 1, 1, 1}, {kEraAD, 1, 1, 1}, 12},
        {{kEraAD, 2019, 3, 1}, {kEraAD, 2018, 1, 1}, -14},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(DayText(c.a, OVDatePrecisionDay) + " to " + DayText(c.b, OVDatePrecisionDay));
        const OVDate a = Make(*calendar, c.a);
        const OVDate b = Make(*calendar, c.b);
        EXPECT_EQ(calendar->MonthsBetween(a, b), c.months);
        // Integer division truncates toward zero, so the backward case of -14 months must give -1
        // year and not -2.
        EXPECT_EQ(calendar->YearsBetween(a, b), c.months / 12);
    }
    // Three eras with a forward middle era: 13 months from November of its last year.
    auto three = MakeThreeEraCalendar();
    // The middle era lasts 1000 years. The second check goes one month from December of the
    // backwards era into January of the middle era, then 12 * 1000 months to January of the last
    // era.
    EXPECT_EQ(three->MonthsBetween(Make(*three, {1, 1000, 11, 5}), Make(*three, {2, 1, 12, 5})), 13);
    EXPECT_EQ(three->MonthsBetween(Make(*three, {0, 1, 12, 5}), Make(*three, {2, 1, 1, 5})), 12 * 1000 + 1);
}

TEST(OVCalendarArithmetic, FixedDistancesAndTheZeroDate)
{
    auto calendar = OVCalendar::CreateDefault();
    const OVDate a = Make(*calendar, {kEraAD, 2019, 1, 1});
    const OVDate b = Make(*calendar, {kEraAD, 2019, 1, 15, 13, 30, 20});
    // Each function gives the whole distance in its unit, not the remainder after larger units: 14
    // days and 13:30:20 are 349 hours, 20970 minutes or 1258220 seconds.
    EXPECT_EQ(calendar->WeeksBetween(a, b), 2);
    EXPECT_EQ(calendar->DaysBetween(a, b), 14);
    EXPECT_EQ(calendar->HoursBetween(a, b), 14 * 24 + 13);
    EXPECT_EQ(calendar->MinutesBetween(a, b), (14 * 24 + 13) * 60 + 30);
    EXPECT_EQ(calendar->SecondsBetween(a, b), ((14 * 24 + 13) * 60 + 30) * 60 + 20);
    EXPECT_EQ(calendar->DaysBetween(b, a), -14);  // truncated toward zero

    // The zero date is 1 January 2012, and the count truncates toward zero: half a day before it
    // is 0 days, where rounding down would give -1.
    EXPECT_EQ(calendar->DaysSinceZero(Make(*calendar, {kEraAD, 2011, 12, 31, 12})), 0);
    EXPECT_EQ(calendar->DaysSinceZero(Make(*calendar, {kEraAD, 2011, 12, 31})), -1);
    EXPECT_EQ(calendar->HoursSinceZero(Make(*calendar, {kEraAD, 2011, 12, 31, 12})), -12);
    EXPECT_EQ(calendar->WeeksSinceZero(Make(*calendar, {kEraAD, 2012, 1, 15})), 2);
    EXPECT_EQ(calendar->MinutesSinceZero(Make(*calendar, {kEraAD, 2012, 1, 1, 0, 5})), 5);
    EXPECT_EQ(calendar->SecondsSinceZero(Make(*calendar, {kEraAD, 2012, 1, 1, 0, 0, 7})), 7);
}

TEST(OVCalendarArithmetic, SpanBetweenUsesTheDisplayTypesUnits)
{
    struct Case {
        OVCalendarType type;
        OVTimeSpan span;
    };
    // The same distance, 1 January to 1 March 2019 at 12:30, in the units of each type. January
    // and February make 31 + 28 = 59 days, which are 8 weeks and 3 days, or with the 12 hours 59 *
    // 24 + 12 = 1428 hours.
    const Case kCases[] = {
        {OVCalendarTypeAbsolute, {0, 2, 0, 0, 12, 30, 0}},
        {OVCalendarTypeFloatingWeek, {0, 0, 8, 3, 12, 30, 0}},
        {OVCalendarTypeFloatingDay, {0, 0, 0, 59, 12, 30, 0}},
        {OVCalendarTypeZeroHour, {0, 0, 0, 0, 1428, 30, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.type);
        auto calendar = OVCalendar::CreateDefault();
        calendar->SetCalendarType(c.type);
        const OVDate from = Make(*calendar, {kEraAD, 2019, 1, 1});
        const OVDate to = Make(*calendar, {kEraAD, 2019, 3, 1, 12, 30, 0});
        EXPECT_EQ(calendar->SpanBetween(from, to), c.span);
        // Adding the span to the start must give the end back whichever units were used.
        EXPECT_EQ(calendar->AddSpan(from, c.span).timestamp, to.timestamp);
    }
    auto calendar = OVCalendar::CreateDefault();
    const OVDate from = Make(*calendar, {kEraBC, 2, 11, 15, 6});
    const OVDate to = Make(*calendar, {kEraAD, 3, 2, 17, 7, 1, 2});
    // Three years lead from BC 2 over BC 1 and AD 1 to 15 November AD 2, three months to 15
    // February AD 3, and 2 days with 1:01:02 remain.
    EXPECT_EQ(calendar->SpanBetween(from, to), OVTimeSpan(3, 3, 0, 2, 1, 1, 2));
    EXPECT_EQ(calendar->SpanBetween(from, from), OVTimeSpan());
}

TEST(OVCalendarArithmetic, RoundDownToStep)
{
    auto calendar = OVCalendar::CreateDefault();
    const OVDate date = Make(*calendar, {kEraAD, 2019, 5, 17, 14, 37, 12}, OVDatePrecisionSecond);
    struct Case {
        OVTimeSpan step;
        CivilDay to;
        OVDatePrecision precision;
    };
    // Years, months and days count from 1, so steps of 10 years start at 1, 11 and so on up to
    // 2011, steps of 3 months at 1, 4, 7, 10, and steps of 5 days reach 16. Hours, minutes and
    // seconds count from 0: 14 falls to 12 in steps of 6. The result takes the precision of the
    // step's unit.
    const Case kCases[] = {
        {SpanYears(10), {kEraAD, 2011, 1, 1}, OVDatePrecisionYear},
        {SpanMonths(3), {kEraAD, 2019, 4, 1}, OVDatePrecisionMonth},
        {OVTimeSpan(0, 0, 1, 0, 0, 0, 0), {kEraAD, 2019, 5, 12}, OVDatePrecisionWeek},
        {SpanDays(5), {kEraAD, 2019, 5, 16}, OVDatePrecisionDay},
        {OVTimeSpan(0, 0, 0, 0, 6, 0, 0), {kEraAD, 2019, 5, 17, 12}, OVDatePrecisionHour},
        {OVTimeSpan(0, 0, 0, 0, 0, 15, 0), {kEraAD, 2019, 5, 17, 14, 30}, OVDatePrecisionMinute},
        {OVTimeSpan(0, 0, 0, 0, 0, 0, 10), {kEraAD, 2019, 5, 17, 14, 37, 10}, OVDatePrecisionSecond},
        // Steps of two units, or of more than one week: the date itself.
        {OVTimeSpan(0, 0, 2, 0, 0, 0, 0), {kEraAD, 2019, 5, 17, 14, 37, 12}, OVDatePrecisionSecond},
        {OVTimeSpan(0, 1, 0, 1, 0, 0, 0), {kEraAD, 2019, 5, 17, 14, 37, 12}, OVDatePrecisionSecond},
        {OVTimeSpan(), {kEraAD, 2019, 5, 17, 14, 37, 12}, OVDatePrecisionSecond},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.step.ToString());
        ExpectDate(*calendar, calendar->RoundDownToStep(date, c.step), c.to, c.precision);
    }
    EXPECT_EQ(calendar->RoundDownToStep(date, OVTimeSpan(0, 0, 1, 0, 0, 0, 0)).weekday, 0);  // a Sunday
    // In a backwards era the earlier years have the larger numbers.
    ExpectDate(*calendar, calendar->RoundDownToStep(Make(*calendar, {kEraBC, 15, 6, 1}), SpanYears(10)),
               {kEraBC, 20, 1, 1}, OVDatePrecisionYear);
    // The group of ten runs from BC 20 down to BC 11, so year 20 already begins it and must not
    // move to 30; only the month and day go back.
    ExpectDate(*calendar, calendar->RoundDownToStep(Make(*calendar, {kEraBC, 20, 6, 1}), SpanYears(10)),
               {kEraBC, 20, 1, 1}, OVDatePrecisionYear);
}

TEST(OVCalendarArithmetic, ValidityAndSmallTexts)
{
    auto calendar = OVCalendar::CreateDefault();
    struct Case {
        CivilDay day;
        bool valid;
    };
    // Hour 24 is accepted as the exact end of a day but not one second beyond. The years 2000 and
    // 1900 show the century rule for leap years, and the last two cases stand on either side of
    // the era's final year, 2^53.
    const Case kCases[] = {
        {{kEraAD, 2000, 2, 29}, true},
        {{kEraAD, 1900, 2, 29}, false},
        {{kEraAD, 2019, 1, 1, 24}, true},
        {{kEraAD, 2019, 1, 1, 24, 0, 1}, false},
        {{kEraAD, 2019, 1, 1, 23, 59, 59}, true},
        {{kEraAD, 2019, 1, 1, 0, 60}, false},
        {{kEraBC, 0, 1, 1}, false},
        {{2, 1, 1, 1}, false},
        {{-1, 1, 1, 1}, false},
        {{kEraBC, 4, 2, 29}, false},
        {{kEraAD, 2019, 13, 1}, false},
        {{kEraAD, 2019, 4, 31}, false},
        {{kEraAD, 2019, 4, 0}, false},
        {{kEraAD, 9007199254740992LL, 12, 31}, true},
        {{kEraAD, 9007199254740993LL, 1, 1}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(DayText(c.day, OVDatePrecisionDay));
        EXPECT_EQ(calendar->IsValidDate(c.day.era, c.day.year, c.day.month, c.day.day, c.day.hour, c.day.minute,
                                        c.day.second),
                  c.valid);
        // The timestamp and the weekday 99 do not belong to this day. The result must equal that
        // of the overload taking parts, so validity depends on the parts alone.
        OVDate date(987654321, c.day.era, c.day.year, c.day.month, c.day.day, c.day.hour, c.day.minute, c.day.second,
                    99, OVDatePrecisionWeek);
        EXPECT_EQ(calendar->IsValidDate(date), c.valid);
    }

    // Weeks and minutes are zero here and do not use up the count: four units reach the hours, and
    // asking for nine gives the five that exist.
    const OVTimeSpan span(1, 2, 0, 3, 4, 0, 5);
    EXPECT_EQ(calendar->FormatSpanUpTo(span, 2), "1 year, 2 months");
    EXPECT_EQ(calendar->FormatSpanUpTo(span, 4), "1 year, 2 months, 3 days, 4 hours");
    EXPECT_EQ(calendar->FormatSpanUpTo(span, 9), "1 year, 2 months, 3 days, 4 hours, 5 seconds");
    EXPECT_EQ(calendar->FormatSpanUpTo(span, 0), "0 seconds");
    EXPECT_EQ(calendar->FormatSpanUpTo(OVTimeSpan(0, 0, 0, -3, 0, 7, 0), 1), "-3 days");

    EXPECT_EQ(calendar->GetEraNameOf(Make(*calendar, {kEraBC, 5, 1, 1})), "BC");
    // Era 7 is not in the list; the name is then empty instead of an access outside it.
    EXPECT_EQ(calendar->GetEraNameOf(OVDate(0, 7, 1, 1, 1, 0, 0, 0, 0, OVDatePrecisionDay)), "");
    EXPECT_EQ(calendar->GetDayText(Make(*calendar, {kEraAD, 2019, 5, 17})), "17");
    // The day is written as its number without a check against the month, so an impossible day
    // stays visible.
    EXPECT_EQ(calendar->GetDayText(OVDate(0, 1, 1, 1, -4, 0, 0, 0, 0, OVDatePrecisionDay)), "-4");
}

// Properties over random dates: a span of days is that many days long, and years and months
// added and taken away again give the date back wherever the addition did not roll over a month
// end (31 January plus one month is 1 March, and 1 March minus one month is 1 February).
TEST(OVCalendarArithmetic, RandomSpansAddUp)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<OVCalendar>()> make;
        int64_t wide;    // half-width of the wide range of timestamps
        int64_t narrow;  // half-width of the range around timestamp 0 and the middle era
    };
    // 2^60 seconds are about 36 billion years, which tests large year numbers and still leaves
    // room for the added spans within 64 bits. The narrow ranges, about 3000 and 1500 years each
    // way, keep many dates near the change of eras.
    const Case kCases[] = {
        {"standard", [] { return OVCalendar::CreateDefault(); }, int64_t{1} << 60, 3000LL * 366 * 86400},
        {"three eras", [] { return MakeThreeEraCalendar(); }, int64_t{1} << 60, 1500LL * 366 * 86400},
    };
    constexpr int kSamples = 50000;  // per calendar: 100,000 in all
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto calendar = c.make();
        // A fixed seed repeats the same samples on each run with the same standard library, so a
        // failure can be reproduced.
        std::mt19937_64 rng(2024);
        std::uniform_int_distribution<int64_t> wide(-c.wide, c.wide);
        std::uniform_int_distribution<int64_t> narrow(-c.narrow, c.narrow);
        std::uniform_int_distribution<int64_t> dayCount(-2000000, 2000000);
        std::uniform_int_distribution<int64_t> yearCount(-2500, 2500);
        std::uniform_int_distribution<int64_t> monthCount(-40, 40);
        int kept = 0;
        int rolled = 0;
        for (int i = 0; i < kSamples; ++i) {
            // One sample in four is wide. A wide one hardly ever falls near an era change, so the
            // other three stay in the narrow range.
            const int64_t timestamp = i % 4 == 0 ? wide(rng) : narrow(rng);
            const OVDate date = calendar->DateFromTimestamp(timestamp);
            const int64_t n = dayCount(rng);
            const OVDate later = calendar->AddSpan(date, SpanDays(n));
            // Days have a fixed length, so the count must come back exactly and the hour must not
            // move. FAIL leaves the test at the first mismatch instead of printing thousands.
            if (calendar->DaysBetween(date, later) != n || later.hour != date.hour) {
                FAIL() << DayText(date) << " + " << n << " days gives " << DayText(later);
            }

            // Braces: drawn in this order under every compiler, as a call's arguments are not.
            const OVTimeSpan span{yearCount(rng), monthCount(rng), 0, 0, 0, 0, 0};
            const OVDate moved = calendar->AddSpan(date, span);
            ASSERT_TRUE(calendar->IsValidDate(moved)) << DayText(date) << " + " << span.ToString();
            // Years and months keep the day of the month unless it is missing in the target, so a
            // changed day is the sign of a roll-over.
            if (moved.day != date.day) {
                // Rolled over: the day did not exist in the target month, and the result is the
                // first of a following month.
                ASSERT_EQ(moved.day, 1) << DayText(date) << " + " << span.ToString() << " = " << DayText(moved);
                // Days up to 28 are expected in all months of both calendars, so only a later day
                // may roll over.
                ASSERT_GT(date.day, 28);
                ++rolled;
                // A rolled date cannot be taken back to its start, so the return trip and the
                // month count below are skipped.
                continue;
            }
            ++kept;
            const OVDate back = calendar->AddSpan(moved, OVTimeSpan(-span.years, -span.months, 0, 0, 0, 0, 0));
            if (back.timestamp != date.timestamp) {
                FAIL() << DayText(date) << " + " << span.ToString() << " = " << DayText(moved) << ", and back "
                       << DayText(back);
            }
            const int64_t months = calendar->MonthsBetween(date, moved);
            // Years and months may have opposite signs and still add up: 2 years and -5 months are
            // 24 - 5 = 19 months.
            const int64_t expected = span.years * 12 + span.months;
            if (months != expected) {
                FAIL() << DayText(date) << " to " << DayText(moved) << ": " << months << " months, not " << expected;
            }
        }
        // Guards against a test that passes by skipping: more than 45000 of the 50000 samples must
        // have made the return trip, and at least one must have rolled over so that the branch
        // above was run.
        EXPECT_GT(kept, kSamples * 9 / 10);
        EXPECT_GT(rolled, 0);
    }
}
