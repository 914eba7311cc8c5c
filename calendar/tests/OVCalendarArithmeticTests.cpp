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

constexpr int32_t BC = 0;
constexpr int32_t AD = 1;

struct Day {
    int32_t era;
    int64_t year;
    int32_t month;
    int32_t day;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
};

OVDate Make(const OVCalendar& calendar, const Day& d, OVDatePrecision precision = OVDatePrecisionDay)
{
    return calendar.DateFromComponents(d.era, d.year, d.month, d.day, d.hour, d.minute, d.second, precision);
}

std::string Text(const OVDate& d)
{
    std::ostringstream out;
    out << "era " << d.eraIndex << " " << d.year << "-" << d.month << "-" << d.day << " " << d.hour << ":" << d.minute
        << ":" << d.second << " p" << d.precision;
    return out.str();
}

std::string Text(const Day& d, OVDatePrecision precision)
{
    return Text(OVDate(0, d.era, d.year, d.month, d.day, d.hour, d.minute, d.second, 0, precision));
}

// The date's parts, and that they are the parts of its timestamp.
void ExpectDate(const OVCalendar& calendar, const OVDate& date, const Day& expected, OVDatePrecision precision)
{
    EXPECT_EQ(Text(date), Text(expected, precision));
    EXPECT_EQ(Text(calendar.DateFromTimestampWithPrecision(date.timestamp, date.precision)), Text(date));
}

OVTimeSpan Months(int64_t n)
{
    return OVTimeSpan(0, n, 0, 0, 0, 0, 0);
}

OVTimeSpan Years(int64_t n)
{
    return OVTimeSpan(n, 0, 0, 0, 0, 0, 0);
}

OVTimeSpan Days(int64_t n)
{
    return OVTimeSpan(0, 0, 0, n, 0, 0, 0);
}

}  // namespace

void PrintTo(const OVTimeSpan& span, std::ostream* out)
{
    *out << span.ToString();
}

TEST(OVCalendarArithmetic, AddSpanRollsOverInsteadOfClamping)
{
    auto calendar = OVCalendar::CreateDefault();
    struct Case {
        Day from;
        OVTimeSpan span;
        Day to;
        OVDatePrecision precision;
    };
    const Case kCases[] = {
        {{AD, 2019, 1, 31}, Months(1), {AD, 2019, 3, 1}, OVDatePrecisionDay},
        {{AD, 2020, 1, 31}, Months(1), {AD, 2020, 3, 1}, OVDatePrecisionDay},
        {{AD, 2020, 1, 30}, Months(1), {AD, 2020, 3, 1}, OVDatePrecisionDay},
        {{AD, 2020, 1, 29}, Months(1), {AD, 2020, 2, 29}, OVDatePrecisionDay},
        {{AD, 2019, 3, 15}, Months(-14), {AD, 2018, 1, 15}, OVDatePrecisionDay},
        {{AD, 2019, 10, 31}, Months(1), {AD, 2019, 12, 1}, OVDatePrecisionDay},
        {{AD, 2019, 12, 31}, Days(1), {AD, 2020, 1, 1}, OVDatePrecisionDay},
        {{AD, 2019, 12, 31}, Months(1), {AD, 2020, 1, 31}, OVDatePrecisionDay},
        {{AD, 2019, 12, 31, 10, 0, 0},
         OVTimeSpan(0, 1, 0, 0, 2, 0, 0),
         {AD, 2020, 1, 31, 12, 0, 0},
         OVDatePrecisionHour},
        {{AD, 2000, 2, 29}, Years(1), {AD, 2001, 3, 1}, OVDatePrecisionDay},
        {{AD, 2000, 2, 29}, Years(4), {AD, 2004, 2, 29}, OVDatePrecisionDay},
        // Across the eras: there is no year 0, and BC years have no leap day.
        {{BC, 1, 3, 15}, Years(1), {AD, 1, 3, 15}, OVDatePrecisionDay},
        {{AD, 1, 1, 31}, Months(-1), {BC, 1, 12, 31}, OVDatePrecisionDay},
        {{BC, 1, 12, 31}, Months(2), {AD, 1, 3, 1}, OVDatePrecisionDay},
        {{BC, 4, 2, 28}, Days(1), {BC, 4, 3, 1}, OVDatePrecisionDay},
        {{BC, 3, 6, 1}, Years(5), {AD, 3, 6, 1}, OVDatePrecisionDay},
        {{AD, 3, 6, 1}, Years(-5), {BC, 3, 6, 1}, OVDatePrecisionDay},
        // Weeks and the fixed units after the months; seconds make the result second-precise.
        {{AD, 2019, 1, 31}, OVTimeSpan(0, 1, 2, 0, 0, 0, 1), {AD, 2019, 3, 15, 0, 0, 1}, OVDatePrecisionSecond},
        {{AD, 2019, 3, 1}, OVTimeSpan(0, 0, 0, 0, -1, 0, 0), {AD, 2019, 2, 28, 23, 0, 0}, OVDatePrecisionHour},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(Text(c.from, OVDatePrecisionDay) + " + " + c.span.ToString());
        ExpectDate(*calendar, calendar->AddSpan(Make(*calendar, c.from), c.span), c.to, c.precision);
    }
    // The finer precision wins, or the given one.
    const OVDate yearPrecise = Make(*calendar, {AD, 2019, 1, 1}, OVDatePrecisionYear);
    EXPECT_EQ(calendar->AddSpan(yearPrecise, Years(3)).precision, OVDatePrecisionYear);
    EXPECT_EQ(calendar->AddSpan(yearPrecise, OVTimeSpan(0, 0, 1, 0, 0, 0, 0)).precision, OVDatePrecisionWeek);
    EXPECT_EQ(calendar->AddSpanWithPrecision(yearPrecise, Days(3), OVDatePrecisionMonth).precision,
              OVDatePrecisionMonth);
}

TEST(OVCalendarArithmetic, MonthEndsRollIntoTheNextYearInTime)
{
    // Months 1, 4 and 12 have no days; era 0 runs backwards.
    auto calendar = MakePlainCalendar();
    struct Case {
        Day from;
        Day to;
    };
    const Case kCases[] = {
        {{1, 5, 11, 30}, {1, 6, 2, 1}},  // month 12 is empty: the next year's first month
        {{0, 5, 11, 30}, {0, 4, 2, 1}},  // the next year in a backwards era is the lower number
        {{0, 1, 11, 30}, {1, 1, 2, 1}},  // and after its year 1 comes the next era
        {{1, 5, 3, 30}, {1, 5, 5, 1}},   // month 4 is empty: the first day of month 5
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(Text(c.from, OVDatePrecisionDay));
        ExpectDate(*calendar, calendar->AddSpan(Make(*calendar, c.from), Months(1)), c.to, OVDatePrecisionDay);
    }
}

TEST(OVCalendarArithmetic, AddYearsCrossesErasOneAtATime)
{
    struct Case {
        const char* name;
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
        return MakeCalendar(
            {{100, true, false, "A"}, {1, false, false, "B"}, {0, false, false, "C"}, {100, false, false, "D"}},
            {{30, 30}}, 7, 24);
    };
    const Case kCases[] = {
        {"BC 1 + 1", standard, BC, 1, 1, AD, 1},
        {"AD 1 - 1", standard, AD, 1, -1, BC, 1},
        {"BC 3 + 5", standard, BC, 3, 5, AD, 3},
        {"AD 2019 - 2019", standard, AD, 2019, -2019, BC, 1},
        {"AD 2019 + 0", standard, AD, 2019, 0, AD, 2019},
        {"A 1 + 1", small, 0, 1, 1, 1, 1},
        {"A 1 + 2 passes the empty era", small, 0, 1, 2, 3, 1},
        {"D 1 - 2 passes the empty era", small, 3, 1, -2, 0, 1},
        {"A 100 + 150", small, 0, 100, 150, 3, 50},
        // Beyond the ends: the latest or earliest year.
        {"AD past the end", standard, AD, 2019, std::numeric_limits<int64_t>::max(), AD, 9007199254740992LL},
        {"BC past the start", standard, BC, 5, std::numeric_limits<int64_t>::min(), BC, 9007199254740992LL},
        {"D past the end", small, 3, 99, 2, 3, 100},
        {"A past the start", small, 0, 99, -2, 0, 100},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto calendar = c.make();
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
    const OVDate today = Make(*standard, {AD, 2019, 5, 17});
    EXPECT_EQ(standard->AddSpan(today, OVTimeSpan::Parse("10000000000000000 years")).timestamp,
              std::numeric_limits<int64_t>::max());
    EXPECT_EQ(standard->AddSpan(today, OVTimeSpan::Parse("-10000000000000000 years")).timestamp,
              std::numeric_limits<int64_t>::min());

    auto calendar = MakeThirteenMonthCalendar();  // 1,000,000 years back, then 1,000,000 forward
    const OVDate date = Make(*calendar, {1, 500, 13, 29});
    const OVDate last = calendar->DateFromTimestamp(calendar->GetLastInstant());
    const OVDate first = calendar->DateFromTimestamp(calendar->GetFirstInstant());
    EXPECT_EQ(Text(last), Text(Day{1, 1000000, 13, 29, 23, 59, 59}, OVDatePrecisionSecond));  // a leap year
    EXPECT_EQ(Text(first), Text(Day{0, 1000000, 1, 1}, OVDatePrecisionYear));
    const OVTimeSpan kSpans[] = {Years(2000000),
                                 Years(-2000000),
                                 Months(-30000000),
                                 Months(30000000),
                                 OVTimeSpan::Parse("99999999999 weeks"),
                                 OVTimeSpan(0, 0, 0, 0, 0, 0, std::numeric_limits<int64_t>::min()),
                                 OVTimeSpan(1, 0, 0, 0, 0, 0, std::numeric_limits<int64_t>::max())};
    for (const OVTimeSpan& span : kSpans) {
        SCOPED_TRACE(span.ToString());
        const OVDate moved = calendar->AddSpan(date, span);
        const bool later = span.years > 0 || span.months > 0 || span.weeks > 0 || span.seconds > 0;
        EXPECT_EQ(moved.timestamp, later ? last.timestamp : first.timestamp);
        EXPECT_TRUE(calendar->IsValidDate(moved));
    }
    // The last year of the last era has no year after it.
    EXPECT_EQ(calendar->AddSpan(Make(*calendar, {1, 1000000, 13, 29}), Months(1)).timestamp, last.timestamp);
    EXPECT_EQ(calendar->AddSpan(Make(*calendar, {1, 1000000, 12, 28}), Months(1)).month, 13);
}

TEST(OVCalendarArithmetic, MonthsAndYearsBetween)
{
    auto calendar = OVCalendar::CreateDefault();
    struct Case {
        Day a;
        Day b;
        int64_t months;
    };
    const Case kCases[] = {
        {{AD, 2019, 1, 31}, {AD, 2019, 2, 28}, 0},  {{AD, 2019, 1, 31}, {AD, 2019, 3, 1}, 1},
        {{AD, 2019, 1, 15}, {AD, 2020, 1, 15}, 12}, {{AD, 2019, 1, 15, 12}, {AD, 2020, 1, 15, 11, 59, 59}, 11},
        {{BC, 10, 1, 1}, {BC, 10, 1, 15}, 0},       {{BC, 10, 1, 1}, {BC, 10, 2, 1}, 1},
        {{BC, 10, 3, 1}, {BC, 9, 3, 1}, 12},        {{BC, 2, 11, 15}, {AD, 1, 2, 15}, 15},
        {{BC, 2, 11, 15}, {AD, 1, 2, 14}, 14},      {{BC, 1, 1, 1}, {AD, 1, 1, 1}, 12},
        {{AD, 2019, 3, 1}, {AD, 2018, 1, 1}, -14},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(Text(c.a, OVDatePrecisionDay) + " to " + Text(c.b, OVDatePrecisionDay));
        const OVDate a = Make(*calendar, c.a);
        const OVDate b = Make(*calendar, c.b);
        EXPECT_EQ(calendar->MonthsBetween(a, b), c.months);
        EXPECT_EQ(calendar->YearsBetween(a, b), c.months / 12);
    }
    // Three eras with a forward middle era: 13 months from November of its last year.
    auto three = MakeThreeEraCalendar();
    EXPECT_EQ(three->MonthsBetween(Make(*three, {1, 1000, 11, 5}), Make(*three, {2, 1, 12, 5})), 13);
    EXPECT_EQ(three->MonthsBetween(Make(*three, {0, 1, 12, 5}), Make(*three, {2, 1, 1, 5})), 12 * 1000 + 1);
}

TEST(OVCalendarArithmetic, FixedDistancesAndTheZeroDate)
{
    auto calendar = OVCalendar::CreateDefault();
    const OVDate a = Make(*calendar, {AD, 2019, 1, 1});
    const OVDate b = Make(*calendar, {AD, 2019, 1, 15, 13, 30, 20});
    EXPECT_EQ(calendar->WeeksBetween(a, b), 2);
    EXPECT_EQ(calendar->DaysBetween(a, b), 14);
    EXPECT_EQ(calendar->HoursBetween(a, b), 14 * 24 + 13);
    EXPECT_EQ(calendar->MinutesBetween(a, b), (14 * 24 + 13) * 60 + 30);
    EXPECT_EQ(calendar->SecondsBetween(a, b), ((14 * 24 + 13) * 60 + 30) * 60 + 20);
    EXPECT_EQ(calendar->DaysBetween(b, a), -14);  // truncated toward zero

    EXPECT_EQ(calendar->DaysSinceZero(Make(*calendar, {AD, 2011, 12, 31, 12})), 0);
    EXPECT_EQ(calendar->DaysSinceZero(Make(*calendar, {AD, 2011, 12, 31})), -1);
    EXPECT_EQ(calendar->HoursSinceZero(Make(*calendar, {AD, 2011, 12, 31, 12})), -12);
    EXPECT_EQ(calendar->WeeksSinceZero(Make(*calendar, {AD, 2012, 1, 15})), 2);
    EXPECT_EQ(calendar->MinutesSinceZero(Make(*calendar, {AD, 2012, 1, 1, 0, 5})), 5);
    EXPECT_EQ(calendar->SecondsSinceZero(Make(*calendar, {AD, 2012, 1, 1, 0, 0, 7})), 7);
}

TEST(OVCalendarArithmetic, SpanBetweenUsesTheDisplayTypesUnits)
{
    struct Case {
        OVCalendarType type;
        OVTimeSpan span;
    };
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
        const OVDate from = Make(*calendar, {AD, 2019, 1, 1});
        const OVDate to = Make(*calendar, {AD, 2019, 3, 1, 12, 30, 0});
        EXPECT_EQ(calendar->SpanBetween(from, to), c.span);
        EXPECT_EQ(calendar->AddSpan(from, c.span).timestamp, to.timestamp);
    }
    auto calendar = OVCalendar::CreateDefault();
    const OVDate from = Make(*calendar, {BC, 2, 11, 15, 6});
    const OVDate to = Make(*calendar, {AD, 3, 2, 17, 7, 1, 2});
    EXPECT_EQ(calendar->SpanBetween(from, to), OVTimeSpan(3, 3, 0, 2, 1, 1, 2));
    EXPECT_EQ(calendar->SpanBetween(from, from), OVTimeSpan());
}

TEST(OVCalendarArithmetic, RoundDownToStep)
{
    auto calendar = OVCalendar::CreateDefault();
    const OVDate date = Make(*calendar, {AD, 2019, 5, 17, 14, 37, 12}, OVDatePrecisionSecond);
    struct Case {
        OVTimeSpan step;
        Day to;
        OVDatePrecision precision;
    };
    const Case kCases[] = {
        {Years(10), {AD, 2011, 1, 1}, OVDatePrecisionYear},
        {Months(3), {AD, 2019, 4, 1}, OVDatePrecisionMonth},
        {OVTimeSpan(0, 0, 1, 0, 0, 0, 0), {AD, 2019, 5, 12}, OVDatePrecisionWeek},
        {Days(5), {AD, 2019, 5, 16}, OVDatePrecisionDay},
        {OVTimeSpan(0, 0, 0, 0, 6, 0, 0), {AD, 2019, 5, 17, 12}, OVDatePrecisionHour},
        {OVTimeSpan(0, 0, 0, 0, 0, 15, 0), {AD, 2019, 5, 17, 14, 30}, OVDatePrecisionMinute},
        {OVTimeSpan(0, 0, 0, 0, 0, 0, 10), {AD, 2019, 5, 17, 14, 37, 10}, OVDatePrecisionSecond},
        // Steps of two units, or of more than one week: the date itself.
        {OVTimeSpan(0, 0, 2, 0, 0, 0, 0), {AD, 2019, 5, 17, 14, 37, 12}, OVDatePrecisionSecond},
        {OVTimeSpan(0, 1, 0, 1, 0, 0, 0), {AD, 2019, 5, 17, 14, 37, 12}, OVDatePrecisionSecond},
        {OVTimeSpan(), {AD, 2019, 5, 17, 14, 37, 12}, OVDatePrecisionSecond},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.step.ToString());
        ExpectDate(*calendar, calendar->RoundDownToStep(date, c.step), c.to, c.precision);
    }
    EXPECT_EQ(calendar->RoundDownToStep(date, OVTimeSpan(0, 0, 1, 0, 0, 0, 0)).weekday, 0);  // a Sunday
    // In a backwards era the earlier years have the larger numbers.
    ExpectDate(*calendar, calendar->RoundDownToStep(Make(*calendar, {BC, 15, 6, 1}), Years(10)), {BC, 20, 1, 1},
               OVDatePrecisionYear);
    ExpectDate(*calendar, calendar->RoundDownToStep(Make(*calendar, {BC, 20, 6, 1}), Years(10)), {BC, 20, 1, 1},
               OVDatePrecisionYear);
}

TEST(OVCalendarArithmetic, ValidityAndSmallTexts)
{
    auto calendar = OVCalendar::CreateDefault();
    struct Case {
        Day day;
        bool valid;
    };
    const Case kCases[] = {
        {{AD, 2000, 2, 29}, true},
        {{AD, 1900, 2, 29}, false},
        {{AD, 2019, 1, 1, 24}, true},
        {{AD, 2019, 1, 1, 24, 0, 1}, false},
        {{AD, 2019, 1, 1, 23, 59, 59}, true},
        {{AD, 2019, 1, 1, 0, 60}, false},
        {{BC, 0, 1, 1}, false},
        {{2, 1, 1, 1}, false},
        {{-1, 1, 1, 1}, false},
        {{BC, 4, 2, 29}, false},
        {{AD, 2019, 13, 1}, false},
        {{AD, 2019, 4, 31}, false},
        {{AD, 2019, 4, 0}, false},
        {{AD, 9007199254740992LL, 12, 31}, true},
        {{AD, 9007199254740993LL, 1, 1}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(Text(c.day, OVDatePrecisionDay));
        EXPECT_EQ(calendar->IsValidDate(c.day.era, c.day.year, c.day.month, c.day.day, c.day.hour, c.day.minute,
                                        c.day.second),
                  c.valid);
        OVDate date(987654321, c.day.era, c.day.year, c.day.month, c.day.day, c.day.hour, c.day.minute, c.day.second,
                    99, OVDatePrecisionWeek);
        EXPECT_EQ(calendar->IsValidDate(date), c.valid);
    }

    const OVTimeSpan span(1, 2, 0, 3, 4, 0, 5);
    EXPECT_EQ(calendar->FormatSpanUpTo(span, 2), "1 year, 2 months");
    EXPECT_EQ(calendar->FormatSpanUpTo(span, 4), "1 year, 2 months, 3 days, 4 hours");
    EXPECT_EQ(calendar->FormatSpanUpTo(span, 9), "1 year, 2 months, 3 days, 4 hours, 5 seconds");
    EXPECT_EQ(calendar->FormatSpanUpTo(span, 0), "0 seconds");
    EXPECT_EQ(calendar->FormatSpanUpTo(OVTimeSpan(0, 0, 0, -3, 0, 7, 0), 1), "-3 days");

    EXPECT_EQ(calendar->GetEraNameOf(Make(*calendar, {BC, 5, 1, 1})), "BC");
    EXPECT_EQ(calendar->GetEraNameOf(OVDate(0, 7, 1, 1, 1, 0, 0, 0, 0, OVDatePrecisionDay)), "");
    EXPECT_EQ(calendar->GetDayText(Make(*calendar, {AD, 2019, 5, 17})), "17");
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
    const Case kCases[] = {
        {"standard", [] { return OVCalendar::CreateDefault(); }, int64_t{1} << 60, 3000LL * 366 * 86400},
        {"three eras", [] { return MakeThreeEraCalendar(); }, int64_t{1} << 60, 1500LL * 366 * 86400},
    };
    constexpr int kSamples = 50000;  // per calendar: 100,000 in all
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto calendar = c.make();
        std::mt19937_64 rng(2024);
        std::uniform_int_distribution<int64_t> wide(-c.wide, c.wide);
        std::uniform_int_distribution<int64_t> narrow(-c.narrow, c.narrow);
        std::uniform_int_distribution<int64_t> dayCount(-2000000, 2000000);
        std::uniform_int_distribution<int64_t> yearCount(-2500, 2500);
        std::uniform_int_distribution<int64_t> monthCount(-40, 40);
        int kept = 0;
        int rolled = 0;
        for (int i = 0; i < kSamples; ++i) {
            const int64_t timestamp = i % 4 == 0 ? wide(rng) : narrow(rng);
            const OVDate date = calendar->DateFromTimestamp(timestamp);
            const int64_t n = dayCount(rng);
            const OVDate later = calendar->AddSpan(date, Days(n));
            if (calendar->DaysBetween(date, later) != n || later.hour != date.hour) {
                FAIL() << Text(date) << " + " << n << " days gives " << Text(later);
            }

            const OVTimeSpan span(yearCount(rng), monthCount(rng), 0, 0, 0, 0, 0);
            const OVDate moved = calendar->AddSpan(date, span);
            ASSERT_TRUE(calendar->IsValidDate(moved)) << Text(date) << " + " << span.ToString();
            if (moved.day != date.day) {
                // Rolled over: the day did not exist in the target month, and the result is the
                // first of a following month.
                ASSERT_EQ(moved.day, 1) << Text(date) << " + " << span.ToString() << " = " << Text(moved);
                ASSERT_GT(date.day, 28);
                ++rolled;
                continue;
            }
            ++kept;
            const OVDate back = calendar->AddSpan(moved, OVTimeSpan(-span.years, -span.months, 0, 0, 0, 0, 0));
            if (back.timestamp != date.timestamp) {
                FAIL() << Text(date) << " + " << span.ToString() << " = " << Text(moved) << ", and back " << Text(back);
            }
            const int64_t months = calendar->MonthsBetween(date, moved);
            const int64_t expected = span.years * 12 + span.months;
            if (months != expected) {
                FAIL() << Text(date) << " to " << Text(moved) << ": " << months << " months, not " << expected;
            }
        }
        EXPECT_GT(kept, kSamples * 9 / 10);
        EXPECT_GT(rolled, 0);
    }
}
