#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "calendar/OVCalendar.h"
#include "calendar/tests/OVCalendarTestSupport.h"

using namespace calendar_test;

namespace {

struct DateParts {
    int32_t era;
    int64_t year;
    int32_t month;
    int32_t day;
    int32_t hour;
    int32_t minute;
    int32_t second;

    bool operator==(const DateParts&) const = default;
};

std::ostream& operator<<(std::ostream& out, const DateParts& p)
{
    return out << "era " << p.era << " year " << p.year << " " << p.month << "/" << p.day << " " << p.hour << ":"
               << p.minute << ":" << p.second;
}

DateParts ToParts(const OVCalendar& calendar, int64_t timestamp)
{
    DateParts p{};
    calendar.TimestampToParts(timestamp, p.era, p.year, p.month, p.day, p.hour, p.minute, p.second);
    return p;
}

int64_t FromParts(const OVCalendar& calendar, const DateParts& p)
{
    return calendar.TimestampFromDate(p.era, p.year, p.month, p.day, p.hour, p.minute, p.second);
}

int32_t PartsMonthLength(const OVCalendar& calendar, const DateParts& p)
{
    const OVMonth* month = calendar.GetMonthAt(static_cast<size_t>(p.month - 1));
    return calendar.IsLeapYear(p.year, p.era) ? month->GetDurationInLeapYear() : month->GetDurationInNormalYear();
}

// The parts exist in the calendar: the round trip alone would accept a consistent but invalid
// date such as a day in a month of no days.
void ExpectValid(const OVCalendar& calendar, const DateParts& p)
{
    ASSERT_GE(p.era, 0);
    ASSERT_LT(p.era, calendar.GetEraCount());
    ASSERT_GE(p.year, 1);
    ASSERT_LE(p.year, calendar.GetEraAt(static_cast<size_t>(p.era))->GetDuration());
    ASSERT_GE(p.month, 1);
    ASSERT_LE(p.month, calendar.GetMonthCount());
    ASSERT_GE(p.day, 1);
    ASSERT_LE(p.day, PartsMonthLength(calendar, p));
    ASSERT_GE(p.hour, 0);
    ASSERT_LT(p.hour, calendar.GetHoursInDay());
    ASSERT_GE(p.minute, 0);
    ASSERT_LT(p.minute, 60);
    ASSERT_GE(p.second, 0);
    ASSERT_LT(p.second, 60);
}

// What the calendar documents for any timestamp: a date whose parts exist in the calendar, with
// two exceptions. A calendar that cannot convert gives its fallback (the last era, or era 0,
// year 1, month 1, day 1, 00:00:00); and the first and last eras run on past their ends, so
// there the year may exceed the era's duration.
::testing::AssertionResult ValidOrFallback(const OVCalendar& calendar, const DateParts& p)
{
    if (!calendar.CanConvert()) {
        const DateParts fallback{std::max(calendar.GetEraCount() - 1, 0), 1, 1, 1, 0, 0, 0};
        if (p == fallback) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << p << " is not the fallback " << fallback;
    }
    if (p.era < 0 || p.era >= calendar.GetEraCount()) {
        return ::testing::AssertionFailure() << p << ": no such era";
    }
    const bool runsOn = p.era == 0 || p.era == calendar.GetEraCount() - 1;
    if (p.year < 1 || (p.year > calendar.GetEraAt(static_cast<size_t>(p.era))->GetDuration() && !runsOn)) {
        return ::testing::AssertionFailure() << p << ": no such year";
    }
    if (p.month < 1 || p.month > calendar.GetMonthCount()) {
        return ::testing::AssertionFailure() << p << ": no such month";
    }
    if (p.day < 1 || p.day > PartsMonthLength(calendar, p)) {
        return ::testing::AssertionFailure() << p << ": no such day";
    }
    if (p.hour < 0 || p.hour >= calendar.GetHoursInDay() || p.minute < 0 || p.minute > 59 || p.second < 0 ||
        p.second > 59) {
        return ::testing::AssertionFailure() << p << ": no such time";
    }
    return ::testing::AssertionSuccess();
}

DateParts PartsOf(const OVDate& date)
{
    return {date.eraIndex, date.year, date.month, date.day, date.hour, date.minute, date.second};
}

// Every conversion of one timestamp gives a valid date or the fallback, the same one each way,
// with a weekday in the list; a valid date converts back to the timestamp that names its start.
void ExpectDefinedAt(const OVCalendar& calendar, int64_t timestamp)
{
    SCOPED_TRACE(timestamp);
    const DateParts parts = ToParts(calendar, timestamp);
    EXPECT_TRUE(ValidOrFallback(calendar, parts));
    const OVDate date = calendar.DateFromTimestamp(timestamp);
    EXPECT_EQ(PartsOf(date), parts);
    EXPECT_EQ(date.timestamp, timestamp);
    const int32_t weekdays = calendar.GetWeekdayCount();
    EXPECT_EQ(date.weekday, calendar.WeekdayOfTimestamp(timestamp));
    if (weekdays > 0 && calendar.GetSecondsPerDay() > 0) {
        EXPECT_TRUE(date.weekday >= 0 && date.weekday < weekdays) << date.weekday;
    } else {
        EXPECT_EQ(date.weekday, 0);
    }
    // A forward era before the last whose length in days does not fit 64 bits has no start to
    // count from: its dates are valid but need not convert back exactly.
    bool measurable = true;
    for (int32_t era = 0; era + 1 < calendar.GetEraCount(); ++era) {
        measurable =
            measurable && (calendar.GetEraAt(static_cast<size_t>(era))->GetIsBackwards() ||
                           calendar.GetEraLengthDays()[static_cast<size_t>(era)] < std::numeric_limits<int64_t>::max());
    }
    if (!calendar.CanConvert()) {
        EXPECT_EQ(FromParts(calendar, parts), 0);
    } else if (measurable && calendar.IsValidDate(parts.era, parts.year, parts.month, parts.day, parts.hour,
                                                  parts.minute, parts.second)) {
        EXPECT_EQ(ToParts(calendar, FromParts(calendar, parts)), parts);
    }
}

}  // namespace

TEST(OVCalendarDefault, DerivedTables)
{
    auto calendar = OVCalendar::CreateDefault();
    EXPECT_TRUE(calendar->UsesGregorianMonths());
    EXPECT_EQ(calendar->GetDaysInNormalYear(), 365);
    EXPECT_EQ(calendar->GetDaysInLeapYear(), 366);
    EXPECT_EQ(calendar->GetDaysPer400Years(), 146097);
    EXPECT_EQ(calendar->GetDaysPer100Years(), 36524);
    EXPECT_EQ(calendar->GetDaysPer4Years(), 1461);
    EXPECT_EQ(calendar->GetSecondsPerDay(), 86400);
    EXPECT_EQ(calendar->GetSecondsPerWeek(), 604800);
    EXPECT_EQ(calendar->GetAverageSecondsPerYear(), 31556952);
    EXPECT_EQ(calendar->GetAverageSecondsPerMonth(), 2629746);
    EXPECT_EQ(calendar->GetLongestMonthDays(), 31);
    EXPECT_EQ(calendar->GetMonthStartsNormal(),
              (std::vector<int32_t>{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334}));
    EXPECT_EQ(calendar->GetMonthStartsLeap(),
              (std::vector<int32_t>{0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335}));
    EXPECT_EQ(calendar->GetEraLengthDays(), (std::vector<int64_t>{3287627727980462080LL, 3289811973799736771LL}));
    // Neither era fits in seconds: both lengths stop at the limit instead of wrapping.
    EXPECT_EQ(calendar->GetEraLengthSeconds(),
              (std::vector<int64_t>{std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max()}));
    EXPECT_EQ(calendar->GetEraCount(), 2);
    EXPECT_EQ(calendar->GetMonthCount(), 12);
    EXPECT_EQ(calendar->GetWeekdayCount(), 7);

    const OVDate& zero = calendar->GetZeroDate();
    EXPECT_EQ(zero.timestamp, 63460972800LL);
    EXPECT_EQ(zero.eraIndex, 1);
    EXPECT_EQ(zero.year, 2012);
    EXPECT_EQ(zero.month, 1);
    EXPECT_EQ(zero.day, 1);
    EXPECT_EQ(zero.precision, OVDatePrecisionYear);
    EXPECT_EQ(calendar->GetTimePattern(), "%H:%M:%S");
}

TEST(OVCalendarDefault, TimestampTableBothWays)
{
    // The weekday rule (day floor-mod 7 from Monday at 0) decides the last two rows: 1 January
    // 1 BC is 365 days before a Monday, a Sunday.
    struct Case {
        int64_t timestamp;
        DateParts parts;
        int32_t weekday;
    };
    const Case kCases[] = {
        {0, {1, 1, 1, 1, 0, 0, 0}, 1},
        {5097600, {1, 1, 3, 1, 0, 0, 0}, 4},
        {99705600, {1, 4, 2, 29, 0, 0, 0}, 0},
        {99792000, {1, 4, 3, 1, 0, 0, 0}, 1},
        {3129235200, {1, 100, 3, 1, 0, 0, 0}, 1},
        {12622694400, {1, 400, 12, 31, 0, 0, 0}, 0},
        {12622780800, {1, 401, 1, 1, 0, 0, 0}, 1},
        {63460972800, {1, 2012, 1, 1, 0, 0, 0}, 0},
        {-1, {0, 1, 12, 31, 23, 59, 59}, 0},
        {-86400, {0, 1, 12, 31, 0, 0, 0}, 0},
        {-86401, {0, 1, 12, 30, 23, 59, 59}, 6},
        {-31536000, {0, 1, 1, 1, 0, 0, 0}, 0},
        {-31536001, {0, 2, 12, 31, 23, 59, 59}, 6},
    };
    auto calendar = OVCalendar::CreateDefault();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.timestamp);
        EXPECT_EQ(ToParts(*calendar, c.timestamp), c.parts);
        EXPECT_EQ(FromParts(*calendar, c.parts), c.timestamp);
        EXPECT_EQ(calendar->WeekdayOfTimestamp(c.timestamp), c.weekday);
    }
}

TEST(OVCalendarDefault, AutomaticPrecision)
{
    auto calendar = OVCalendar::CreateDefault();
    struct Case {
        int64_t timestamp;
        OVDatePrecision precision;
    };
    const Case kCases[] = {
        {0, OVDatePrecisionYear},     {5097600, OVDatePrecisionMonth},  {86400, OVDatePrecisionDay},
        {3600, OVDatePrecisionHour},  {60, OVDatePrecisionMinute},      {1, OVDatePrecisionSecond},
        {-86400, OVDatePrecisionDay}, {-31536000, OVDatePrecisionYear},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.timestamp);
        EXPECT_EQ(calendar->DateFromTimestamp(c.timestamp).precision, c.precision);
    }
    OVDate fixed = calendar->DateFromTimestampWithPrecision(3600, OVDatePrecisionMonth);
    EXPECT_EQ(fixed.precision, OVDatePrecisionMonth);
    EXPECT_EQ(fixed.hour, 1);
    EXPECT_EQ(fixed.weekday, 1);
}

TEST(OVCalendarDefault, DatesFromComponentsKeepTheirParts)
{
    auto calendar = OVCalendar::CreateDefault();
    OVDate date = calendar->DateFromComponents(0, 1, 12, 31, 23, 59, 59, OVDatePrecisionDay);
    EXPECT_EQ(date.timestamp, -1);
    EXPECT_EQ(date.weekday, 0);
    EXPECT_EQ(date.precision, OVDatePrecisionDay);
    EXPECT_EQ(date.eraIndex, 0);
    EXPECT_EQ(date.month, 12);

    // Unvalidated parts are stored as given beside the computed timestamp.
    OVDate loose = calendar->DateFromComponents(1, 1, 1, 32, 0, 0, 0, OVDatePrecisionDay);
    EXPECT_EQ(loose.timestamp, 31 * 86400);
    EXPECT_EQ(loose.day, 32);

    EXPECT_EQ(calendar->DateFromComponentsAuto(1, 2012, 1, 1, 0, 0, 0).precision, OVDatePrecisionYear);
    EXPECT_EQ(calendar->DateFromComponentsAuto(1, 2012, 2, 1, 0, 0, 0).precision, OVDatePrecisionMonth);
    EXPECT_EQ(calendar->DateFromComponentsAuto(1, 2012, 2, 1, 0, 0, 5).precision, OVDatePrecisionSecond);
}

TEST(OVCalendarDefault, LeapYearRule)
{
    auto calendar = OVCalendar::CreateDefault();
    struct Case {
        int64_t year;
        int32_t era;
        bool leap;
    };
    const Case kCases[] = {
        {4, 1, true},     {100, 1, false}, {400, 1, true}, {2000, 1, true}, {1900, 1, false},
        {2023, 1, false}, {4, 0, false},   {4, 2, false},  {4, -1, false},  {-4, 1, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.year) + " era " + std::to_string(c.era));
        EXPECT_EQ(calendar->IsLeapYear(c.year, c.era), c.leap);
    }
}

// Python's proleptic Gregorian datetime is the oracle for years 1 to 9999 (fixture made by
// make_gregorian_days.py beside it).
TEST(OVCalendarDefault, MatchesProlepticGregorianOracle)
{
    std::ifstream in(std::string(ORVEL_FIXTURES) + "/gregorian_days.txt");
    ASSERT_TRUE(in.good());
    auto calendar = OVCalendar::CreateDefault();
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        int64_t timestamp = 0;
        DateParts expected{1, 0, 0, 0, 0, 0, 0};
        int32_t weekday = 0;
        fields >> timestamp >> expected.year >> expected.month >> expected.day >> expected.hour >> expected.minute >>
            expected.second >> weekday;
        ASSERT_FALSE(fields.fail()) << line;
        DateParts actual = ToParts(*calendar, timestamp);
        ASSERT_EQ(actual, expected) << line;
        ASSERT_EQ(calendar->WeekdayOfTimestamp(timestamp), weekday) << line;
        ASSERT_EQ(FromParts(*calendar, expected), timestamp) << line;
        ++checked;
    }
    EXPECT_EQ(checked, 10000);
}

TEST(OVCalendarConversion, RoundTripsRandomTimestamps)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<OVCalendar>()> make;
        int64_t wide;    // half-width of the wide sampling range
        int64_t narrow;  // half-width of the range around timestamp 0 and the era boundaries
    };
    const Case kCases[] = {
        {"default", [] { return OVCalendar::CreateDefault(); }, int64_t{1} << 62, 400LL * 366 * 86400},
        {"thirteen months", [] { return MakeThirteenMonthCalendar(); }, 900000LL * 365 * 86400, 1000LL * 365 * 86400},
        {"plain", [] { return MakePlainCalendar(); }, 4000000LL * 270 * 72000, 1000LL * 270 * 72000},
        {"three eras", [] { return MakeThreeEraCalendar(); }, int64_t{1} << 62, 1200LL * 366 * 86400},
    };
    constexpr int kSamples = 1000000;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto calendar = c.make();
        std::mt19937_64 rng(0x5eed);
        std::uniform_int_distribution<int64_t> wide(-c.wide, c.wide);
        std::uniform_int_distribution<int64_t> narrow(-c.narrow, c.narrow);
        for (int i = 0; i < kSamples; ++i) {
            const int64_t timestamp = (i % 4 == 0) ? wide(rng) : narrow(rng);
            const DateParts parts = ToParts(*calendar, timestamp);
            if (i % 64 == 0) {
                ExpectValid(*calendar, parts);
                if (::testing::Test::HasFatalFailure()) {
                    FAIL() << timestamp << " gives " << parts;
                }
            }
            if (FromParts(*calendar, parts) != timestamp) {
                FAIL() << timestamp << " gives " << parts << " which gives " << FromParts(*calendar, parts);
            }
        }
    }
}

TEST(OVCalendarConversion, ForwardEraEndsEveryFourHundredYearCycleOnItsLastDay)
{
    auto calendar = MakeThreeEraCalendar();
    const int64_t middleDays = calendar->GetEraLengthDays()[1];
    EXPECT_EQ(middleDays, 1000 * 365 + 250 - 10 + 2);
    // The middle era runs from -middleDays days to 0.
    struct Case {
        DateParts parts;
    };
    const DateParts kCases[] = {
        {1, 1, 1, 1, 0, 0, 0},   {1, 400, 12, 31, 0, 0, 0},     {1, 400, 12, 31, 23, 59, 59},
        {1, 401, 1, 1, 0, 0, 0}, {1, 800, 12, 31, 12, 0, 0},    {1, 100, 2, 28, 0, 0, 0},
        {1, 100, 3, 1, 0, 0, 0}, {1, 1000, 12, 31, 23, 59, 59}, {0, 1, 12, 31, 23, 59, 59},
        {2, 1, 1, 1, 0, 0, 0},
    };
    for (const DateParts& p : kCases) {
        SCOPED_TRACE(::testing::PrintToString(p));
        const int64_t timestamp = FromParts(*calendar, p);
        EXPECT_EQ(ToParts(*calendar, timestamp), p);
    }
    EXPECT_EQ(FromParts(*calendar, {1, 1, 1, 1, 0, 0, 0}), -middleDays * 86400);
    EXPECT_EQ(FromParts(*calendar, {1, 1000, 12, 31, 23, 59, 59}), -1);
    // Day 146096 of the era (from 0) is the last day of the first cycle, 31 December 400.
    EXPECT_EQ(ToParts(*calendar, (146096 - middleDays) * 86400), (DateParts{1, 400, 12, 31, 0, 0, 0}));
}

// Leap years shorter than normal ones: the four years 97 to 100 of a century hold no leap year
// and are longer than the other 4-year groups. The last days of years 100, 200 and 300 belong
// to those years in a forward and in a backwards era alike.
TEST(OVCalendarConversion, ShortLeapYearsEndOnTheirLastDay)
{
    std::vector<MonthSpec> months(10, MonthSpec{30, 30});
    months.front() = {35, 34};
    auto calendar = MakeCalendar(
        {{2000, true, true, "Back"}, {2000, false, true, "Middle"}, {2000, false, true, "Last"}}, months, 7, 24);
    for (int32_t era : {0, 1, 2}) {
        for (int64_t year : {100, 200, 300, 400, 500, 1100}) {
            SCOPED_TRACE(::testing::Message() << "era " << era << " year " << year);
            const DateParts lastDay{era, year, 10, 30, 12, 0, 0};
            const int64_t timestamp = FromParts(*calendar, lastDay);
            EXPECT_EQ(ToParts(*calendar, timestamp), lastDay);
            // The next day is the first of the next year in time.
            const DateParts next = ToParts(*calendar, timestamp + 86400);
            EXPECT_EQ(next.month, 1);
            EXPECT_EQ(next.day, 1);
            EXPECT_EQ(next.year, era == 0 ? year - 1 : year + 1);
        }
    }
}

// Years of 8 days and leap years of 1 day: the long era's days fit 64 bits, though its years
// times 8 do not. Its dates count from its end at timestamp 0, back through years of known length.
TEST(OVCalendarConversion, LongEraOfShortLeapYearsCountsItsDaysExactly)
{
    constexpr int64_t kYears = 1390106239046451227;  // ...224 is the last leap year
    auto calendar = MakeCalendar({{kYears, false, true, "Long"}, {10, false, true, "Last"}}, {{0, 0}, {8, 1}}, 7, 24);
    ASSERT_LT(calendar->GetEraLengthDays()[0], std::numeric_limits<int64_t>::max());
    struct Case {
        DateParts parts;
        int64_t timestamp;
    };
    const Case kCases[] = {
        {{0, kYears, 2, 1, 0, 0, 0}, -8 * 86400},
        {{0, kYears, 2, 8, 23, 59, 59}, -1},
        {{0, kYears - 1, 2, 8, 12, 0, 0}, -8 * 86400 - 43200},
        {{0, kYears - 3, 2, 1, 0, 0, 0}, -25 * 86400},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::PrintToString(c.parts));
        EXPECT_EQ(FromParts(*calendar, c.parts), c.timestamp);
        EXPECT_EQ(ToParts(*calendar, c.timestamp), c.parts);
    }
}

TEST(OVCalendarConversion, MonthsWithoutDaysAreNeverAResult)
{
    auto calendar = MakePlainCalendar();
    // Month 1 has no days, so every year starts in month 2; months 4 and 12 are skipped too.
    EXPECT_EQ(ToParts(*calendar, 0), (DateParts{1, 1, 2, 1, 0, 0, 0}));
    EXPECT_EQ(ToParts(*calendar, 270 * 72000), (DateParts{1, 2, 2, 1, 0, 0, 0}));
    EXPECT_EQ(ToParts(*calendar, 60 * 72000), (DateParts{1, 1, 5, 1, 0, 0, 0}));
    EXPECT_EQ(ToParts(*calendar, -1), (DateParts{0, 1, 11, 30, 19, 59, 59}));
    EXPECT_EQ(ToParts(*calendar, -270 * 72000), (DateParts{0, 1, 2, 1, 0, 0, 0}));
    EXPECT_EQ(calendar->FirstMonthOfYear(1, 7), 2);
    EXPECT_EQ(calendar->DateFromTimestamp(270 * 72000).precision, OVDatePrecisionMonth);
    EXPECT_EQ(calendar->DateFromComponentsAuto(1, 2, 2, 1, 0, 0, 0).precision, OVDatePrecisionYear);
}

TEST(OVCalendarConversion, WeekdaysFollowTheFloorRule)
{
    auto calendar = MakePlainCalendar();  // five weekdays, 72000-second days, weekday 3 at zero
    struct Case {
        int64_t timestamp;
        int32_t weekday;
    };
    const Case kCases[] = {
        {0, 3},      {71999, 3},  {72000, 4},      {2 * 72000, 0},      {-1, 2},
        {-72000, 2}, {-72001, 1}, {-3 * 72000, 0}, {-3 * 72000 - 1, 4},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.timestamp);
        EXPECT_EQ(calendar->WeekdayOfTimestamp(c.timestamp), c.weekday);
    }
}

TEST(OVCalendarConversion, ExtremeTimestampsStayDefined)
{
    const int64_t kMin = std::numeric_limits<int64_t>::min();
    const int64_t kMax = std::numeric_limits<int64_t>::max();
    auto calendar = OVCalendar::CreateDefault();
    for (int64_t timestamp : {kMin, kMin + 1, kMax, kMax - 1}) {
        SCOPED_TRACE(timestamp);
        const DateParts parts = ToParts(*calendar, timestamp);
        ExpectValid(*calendar, parts);
        calendar->DateFromTimestamp(timestamp);
    }
    EXPECT_EQ(FromParts(*calendar, ToParts(*calendar, kMax)), kMax);
    // The first instants of the 64-bit range convert exactly both ways: INT64_MIN is 8:29:52 on
    // its day (2^63 mod 86400 = 55808 seconds before the next day), not a second later, and the
    // day it lies in starts before INT64_MIN.
    EXPECT_EQ(ToParts(*calendar, kMin), (DateParts{0, 292471208678LL, 6, 19, 8, 29, 52}));
    for (int64_t timestamp : {kMin, kMin + 1, kMin + 30591, kMin + 30592, kMin + 86400}) {
        SCOPED_TRACE(timestamp);
        EXPECT_EQ(FromParts(*calendar, ToParts(*calendar, timestamp)), timestamp);
    }
    // Dates far beyond the 64-bit range saturate instead of wrapping.
    EXPECT_EQ(FromParts(*calendar, {1, 9007199254740992LL, 12, 31, 23, 59, 59}), kMax);
    EXPECT_EQ(FromParts(*calendar, {0, 9007199254740992LL, 1, 1, 0, 0, 0}), kMin);
    EXPECT_EQ(calendar->TimestampFromDate(1, 1, 1, 1, 2147483647, 2147483647, 2147483647),
              2147483647LL * 3600 + 2147483647LL * 60 + 2147483647LL);
}

TEST(OVCalendarConversion, CalendarsThatCannotConvertDoNotFault)
{
    const std::vector<MonthSpec> kMonths = {{30, 30}, {31, 31}};
    struct Case {
        const char* name;
        std::function<std::unique_ptr<OVCalendar>()> make;
    };
    const Case kCases[] = {
        {"no eras", [&] { return MakeCalendar({}, kMonths, 7, 24); }},
        {"no months",
         [&] {
             return MakeCalendar({{10, true, true, "A"}, {10, false, true, "B"}}, {}, 7, 24);
         }},
        {"no weekdays",
         [&] {
             return MakeCalendar({{10, true, true, "A"}, {10, false, true, "B"}}, kMonths, 0, 24);
         }},
        {"year of no days",
         [&] {
             return MakeCalendar({{10, true, true, "A"}, {10, false, true, "B"}}, {{0, 0}, {0, 0}}, 7, 24);
         }},
        {"zero hours",
         [&] {
             return MakeCalendar({{10, true, true, "A"}, {10, false, true, "B"}}, kMonths, 7, 0);
         }},
        {"negative hours",
         [&] {
             return MakeCalendar({{10, true, true, "A"}, {10, false, true, "B"}}, kMonths, 7, -24);
         }},
        {"negative month",
         [&] {
             return MakeCalendar({{10, true, true, "A"}, {10, false, true, "B"}}, {{-5, 3}, {5, -3}}, 7, 24);
         }},
        {"huge months",
         [&] {
             return MakeCalendar({{10, true, true, "A"}, {10, false, true, "B"}},
                                 {{2147483647, 2147483647}, {2147483647, 2147483647}}, 7, 24);
         }},
        {"huge day",
         [&] {
             return MakeCalendar({{10, true, true, "A"}, {10, false, true, "B"}}, kMonths, 7, 2147483647);
         }},
        {"negative eras",
         [&] {
             return MakeCalendar({{-10, false, true, "A"}, {-7, false, true, "B"}, {-3, true, true, "C"}}, kMonths, 7,
                                 24, -9);
         }},
        {"one era",
         [&] {
             return MakeCalendar({{10, false, true, "A"}}, kMonths, 7, 24);
         }},
        {"last era backwards",
         [&] {
             return MakeCalendar({{10, true, true, "A"}, {10, true, true, "B"}}, kMonths, 7, 24);
         }},
        // The day after the end of a month of 2^31 - 1 days, which a backwards era steps back
        // from, does not fit 32 bits.
        {"month of 2^31 - 1 days",
         [&] {
             return MakeCalendar({{10, true, false, "A"}, {10, false, false, "B"}}, {{2147483647, 2147483647}}, 7, 24);
         }},
        // A forward era of -2^63 years with leap years: its 400-year cycles times 400 overflow.
        {"forward era of -2^63 years",
         [&] {
             return MakeCalendar({{std::numeric_limits<int64_t>::min(), false, true, "A"}, {10, false, true, "B"}},
                                 {{1, 0}}, 7, 24);
         }},
    };
    const int64_t kTimestamps[] = {0,
                                   1,
                                   -1,
                                   86399,
                                   -86401,
                                   1000000007,
                                   -1000000007,
                                   std::numeric_limits<int64_t>::min(),
                                   std::numeric_limits<int64_t>::max()};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto calendar = c.make();
        for (int64_t timestamp : kTimestamps) {
            ExpectDefinedAt(*calendar, timestamp);
        }
        // Builders keep the parts they are given, however wrong; their timestamp is one the
        // calendar can name.
        for (int32_t era : {-1, 0, 1, 2, 3}) {
            const OVDate date = calendar->DateFromComponents(era, std::numeric_limits<int64_t>::min(), 99, -5, 0, 0, 0,
                                                             OVDatePrecisionDay);
            EXPECT_EQ(PartsOf(date), (DateParts{era, std::numeric_limits<int64_t>::min(), 99, -5, 0, 0, 0}));
            EXPECT_EQ(date.precision, OVDatePrecisionDay);
            ExpectDefinedAt(*calendar, date.timestamp);
            ExpectDefinedAt(*calendar, calendar->TimestampFromDate(era, 3, 2, 1, 1, 1, 1));
            ExpectDefinedAt(*calendar, calendar->DateFromComponentsAuto(era, 3, 0, 0, 0, 0, 0).timestamp);
            const bool inList = era >= 0 && era < calendar->GetEraCount();
            if (!inList) {
                EXPECT_FALSE(calendar->IsLeapYear(400, era));
            }
        }
    }
}

// Calendars from damaged files, made at random from extreme values: every conversion gives a
// date of the calendar or its fallback, and stays free of undefined behaviour.
TEST(OVCalendarConversion, RandomHostileCalendarsStayDefined)
{
    std::mt19937_64 rng(7);
    const int64_t kMin = std::numeric_limits<int64_t>::min();
    const int64_t kMax = std::numeric_limits<int64_t>::max();
    auto pick64 = [&]() -> int64_t {
        const int64_t kValues[] = {kMin, kMax, 9007199254740992LL, -9007199254740992LL, 0, 1, -1, 400, 401};
        switch (rng() % 4) {
            case 0:
                return kValues[rng() % std::size(kValues)];
            case 1:
                return static_cast<int64_t>(rng());
            default:
                return static_cast<int64_t>(rng() % 200000) - 100000;
        }
    };
    auto pick32 = [&]() -> int32_t {
        const int32_t kValues[] = {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), 0, -1};
        return rng() % 4 == 0 ? kValues[rng() % std::size(kValues)] : static_cast<int32_t>(rng() % 64) - 8;
    };
    for (int calendarNumber = 0; calendarNumber < 4000; ++calendarNumber) {
        std::vector<EraSpec> eras;
        for (uint64_t i = rng() % 5; i > 0; --i) {
            eras.push_back({pick64(), rng() % 2 == 0, rng() % 2 == 0, "E"});
        }
        std::vector<MonthSpec> months;
        for (uint64_t i = rng() % 14; i > 0; --i) {
            months.push_back({pick32(), pick32()});
        }
        // Every draw sits in a braced list, which is evaluated in order: the order of a call's
        // arguments is the compiler's choice, and each compiler must test the same calendars.
        const int32_t counts[] = {static_cast<int32_t>(rng() % 9), pick32(), pick32()};
        auto calendar = MakeCalendar(eras, months, counts[0], counts[1], counts[2]);
        for (int i = 0; i < 20; ++i) {
            const int64_t timestamp = pick64();
            ExpectDefinedAt(*calendar, timestamp);
            const DateParts components{pick32(), pick64(), pick32(), pick32(), pick32(), pick32(), pick32()};
            const OVDate fromComponents =
                calendar->DateFromComponentsAuto(components.era, components.year, components.month, components.day,
                                                 components.hour, components.minute, components.second);
            ExpectDefinedAt(*calendar, fromComponents.timestamp);
            // Arithmetic on a date of the calendar stays in the calendar.
            const OVDate date = calendar->DateFromTimestamp(timestamp);
            const OVDate moved = calendar->AddSpan(
                date, OVTimeSpan{pick64() % 3, pick64(), pick64() % 5, pick64(), pick32(), pick32(), pick64() % 7});
            EXPECT_TRUE(ValidOrFallback(*calendar, PartsOf(moved))) << "moved from " << PartsOf(date);
            calendar->MonthsBetween(date, moved);
            calendar->SpanBetween(date, moved);
            calendar->RoundDownToStep(moved, OVTimeSpan(pick64() % 3, 0, 0, 0, 0, 0, 0));
            const std::pair<int64_t, int32_t> leapQuery{pick64(), pick32()};
            calendar->IsLeapYear(leapQuery.first, leapQuery.second);
            if (::testing::Test::HasFailure()) {
                std::ostringstream shape;  // enough to rebuild the calendar by hand
                for (const OVEra* era : calendar->GetEras()) {
                    shape << era->GetDuration() << (era->GetIsBackwards() ? " back" : " fwd")
                          << (era->GetHasLeapYears() ? " leap, " : ", ");
                }
                for (const OVMonth* month : calendar->GetMonths()) {
                    shape << month->GetDurationInNormalYear() << "/" << month->GetDurationInLeapYear() << " ";
                }
                shape << calendar->GetHoursInDay() << " hours";
                FAIL() << "calendar " << calendarNumber << ": " << shape.str();
            }
        }
    }
}

TEST(OVCalendarConversion, SingleEraClampsInstantsBeforeItsStart)
{
    auto calendar = MakeCalendar({{100, false, false, "Only"}}, {{10, 10}, {20, 20}}, 7, 24);
    EXPECT_EQ(ToParts(*calendar, -5), (DateParts{0, 1, 1, 1, 0, 0, 0}));
    EXPECT_EQ(ToParts(*calendar, 86400 * 35), (DateParts{0, 2, 1, 6, 0, 0, 0}));
}
