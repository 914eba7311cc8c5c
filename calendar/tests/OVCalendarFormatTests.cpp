// Date texts of a calendar: patterns, one date, ranges, the pattern engine and unit scales. The
// worked examples are rows of fixtures/date_texts/*.json, shared with the page's date texts.

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "calendar/OVCalendar.h"
#include "calendar/tests/DateTextFixtures.h"
#include "foundation/DateFormatService.h"
#include "foundation/OVGTKDateFormatService.h"
#include "foundation/TextUtils.h"

namespace {

using namespace date_text_test;

// The Json::Value is returned by value, and the range-for loops below bind that temporary
// directly, which keeps the whole table alive until the loop ends. A member call chained onto
// Rows() in a loop header would lose that guarantee.
Json::Value Rows(const char* fileName)
{
    return LoadRows(std::string(ORVEL_FIXTURES) + "/date_texts/" + fileName);
}

// Puts a date-format service behind gDateFormatService for one test.
class ScopedDateFormatService {
public:
    // The old pointer is saved in the initializer list, before the body overwrites the global. The
    // service is not owned, so it must outlive this object: callers declare the service first, and
    // reverse destruction then restores the global while the service still exists.
    explicit ScopedDateFormatService(DateFormatService* service) : previous(gDateFormatService)
    {
        gDateFormatService = service;
    }
    ~ScopedDateFormatService() { gDateFormatService = previous; }

private:
    DateFormatService* previous;
};

// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment {
public:
    // Only the name's pointer is kept, so the string it points to must live until the destructor
    // has run; the tests pass literals. A null value means the variable is removed for the scope,
    // not set to an empty text.
    ScopedEnvironment(const char* name, const char* value) : name(name)
    {
        // The value is copied into a std::string at once, because the pointer from getenv may
        // become invalid when setenv or unsetenv changes the same variable.
        if (const char* old = std::getenv(name)) {
            previous = old;
        }
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnvironment()
    {
        // A variable that did not exist before is removed again. Writing it back as an empty
        // string would leave the process with a different environment from the one it started
        // with.
        if (previous) {
            setenv(name, previous->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

private:
    const char* name;
    // Empty means that the variable was not set at all, which differs from a variable set to "".
    std::optional<std::string> previous;
};

// ---- Patterns ----

TEST(OVCalendarDatePatterns, FollowDateAndTimeFormatsAndTheDateOrder)
{
    for (const Json::Value& row : Rows("date_patterns.json")) {
        SCOPED_TRACE(RowName(row));
        ScopedPreferences preferences;
        auto calendar = MakeCalendar(row["calendar"], preferences);
        const Json::Value& edit = row["edit"];
        // Edits go through the setters of a finished calendar, and no rebuild follows them here. A
        // row that has only an "edit" therefore expects the setter itself to refresh the patterns.
        // Absent keys leave the calendar's own setting alone.
        if (edit.isMember("dateFormat")) {
            calendar->SetDateFormat(static_cast<OVDateFormat>(edit["dateFormat"].asInt()));
        }
        if (edit.isMember("timeFormat")) {
            calendar->SetTimeFormat(static_cast<OVTimeFormat>(edit["timeFormat"].asInt()));
        }
        if (edit.isMember("includeDayName")) {
            calendar->SetDateFormatIncludeDayName(edit["includeDayName"].asBool());
        }
        // Unlike the setters above, a new date order lives in the preferences and not in the
        // calendar, so the explicit rebuild is what carries it into the patterns.
        if (row.isMember("rebuildWithOrder")) {
            preferences.SetDateOrder(row["rebuildWithOrder"].asInt());
            calendar->RebuildDatePatterns();
        }
        EXPECT_EQ(calendar->GetDatePattern(), row["datePattern"].asString());
        EXPECT_EQ(calendar->GetMonthYearPattern(), row["monthYearPattern"].asString());
        EXPECT_EQ(calendar->GetTimePattern(), row["timePattern"].asString());
    }
}

// A changed preference reaches a calendar only through an explicit rebuild.
TEST(OVCalendarDatePatterns, APreferenceChangeWaitsForTheRebuild)
{
    ScopedPreferences preferences;
    preferences.SetDateOrder(2);
    Json::Value settings(Json::objectValue);
    settings["dateFormat"] = 0;
    auto calendar = MakeCalendar(settings, preferences);
    // The calendar was built under order 2, day first. The stored order is now 1, year first, yet
    // the next check still expects the day-first pattern, and only the check after the rebuild
    // sees the new one.
    preferences.SetDateOrder(1);
    EXPECT_EQ(calendar->GetDatePattern(), "%d/%m/%Y");
    calendar->RebuildDatePatterns();
    EXPECT_EQ(calendar->GetDatePattern(), "%Y-%m-%d");
}

// The locale's own date order through the system's date-format service, read from LC_TIME as a
// user's session would set it; the preference overrides it.
TEST(OVCalendarDatePatterns, ShortPatternsFollowTheLocaleUnlessThePreferenceSays)
{
    struct Case {
        const char* locale;
        const char* pattern;
        const char* text;
    };
    // One locale for each order: month first, day first and year first. The date used is 1 March,
    // whose day and month numbers differ, so "03/01" and "01/03" cannot be confused.
    const Case cases[] = {
        {"en_US.UTF-8", "%m/%d/%Y", "Thu 03/01/2012"},
        {"de_DE.UTF-8", "%d/%m/%Y", "Thu 01/03/2012"},
        {"sv_SE.UTF-8", "%Y-%m-%d", "Thu 2012-03-01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // LC_ALL outranks LC_TIME, so a value inherited from the session would hide the locale
        // under test. It is removed before LC_TIME is set, and both are put back at the end of
        // each case.
        ScopedEnvironment all("LC_ALL", nullptr);
        ScopedEnvironment time("LC_TIME", c.locale);
        OVGTKDateFormatService service;
        ScopedDateFormatService installed(&service);
        ScopedPreferences preferences;

        Json::Value settings(Json::objectValue);
        settings["dateFormat"] = 0;
        auto calendar = MakeCalendar(settings, preferences);
        EXPECT_EQ(calendar->GetDatePattern(), c.pattern);
        const OVDate date = calendar->DateFromComponents(1, 2012, 3, 1, 0, 0, 0, OVDatePrecisionDay);
        EXPECT_EQ(calendar->FormatDate(date), c.text);

        // Each order is tried under all three locales. For de_DE order 2 gives the same text as
        // the locale itself, and for sv_SE order 1 does, so the override shows in the other cases.
        preferences.SetDateOrder(2);
        calendar->RebuildDatePatterns();
        EXPECT_EQ(calendar->FormatDate(date), "Thu 01/03/2012");
        preferences.SetDateOrder(1);
        calendar->RebuildDatePatterns();
        EXPECT_EQ(calendar->FormatDate(date), "Thu 2012-03-01");
        // 0 means "not set": the locale decides again.
        preferences.SetDateOrder(0);
        calendar->RebuildDatePatterns();
        EXPECT_EQ(calendar->GetDatePattern(), c.pattern);
    }
}

// ---- Worked examples ----

// The rows' default calendar is the program's: same zero date, weekdays, eras and texts.
TEST(OVCalendarFormatDate, RowsDefaultCalendarIsTheProgramsDefault)
{
    ScopedPreferences preferences;
    auto rows = MakeCalendar(Json::Value(Json::objectValue), preferences);
    auto program = OVCalendar::CreateDefault();
    EXPECT_EQ(rows->GetZeroDateTS(), program->GetZeroDateTS());
    // 31556952 is the mean Gregorian year in seconds (365.2425 * 86400), so the loop spans about
    // 2500 years on both sides of timestamp 0. The step is 90 days plus 1777 seconds, which also
    // moves the time of day by 29 minutes 37 seconds each time, over roughly ten thousand samples.
    for (int64_t timestamp = -400LL * 31556952; timestamp < 2100LL * 31556952; timestamp += 7777777) {
        const OVDate a = rows->DateFromTimestampWithPrecision(timestamp, OVDatePrecisionSecond);
        const OVDate b = program->DateFromTimestampWithPrecision(timestamp, OVDatePrecisionSecond);
        // ASSERT rather than EXPECT: the first difference ends the test, where a systematic one
        // would otherwise be reported thousands of times.
        ASSERT_EQ(rows->FormatWithPattern(a, "%A %d %B %Y %H:%M:%S %T"),
                  program->FormatWithPattern(b, "%A %d %B %Y %H:%M:%S %T"));
        ASSERT_EQ(rows->FormatDate(a), program->FormatDate(b));
    }
}

TEST(OVCalendarFormatDate, WorkedExamples)
{
    for (const Json::Value& row : Rows("format_date.json")) {
        SCOPED_TRACE(RowName(row));
        ScopedPreferences preferences;
        auto calendar = MakeCalendar(row["calendar"], preferences);
        // A row without "op" is a plain date text. The final branch makes an unknown op a failure;
        // without it a misspelled op would check nothing and pass.
        const std::string op = row.get("op", "date").asString();
        if (op == "date") {
            EXPECT_EQ(calendar->FormatDate(MakeDate(*calendar, row["date"])), row["text"].asString());
        } else if (op == "timeOfDay") {
            const OVDate date = MakeDate(*calendar, row["date"]);
            // A row may bring its own time pattern, and otherwise the calendar's current one is
            // used. The precision is taken from the date, so the row's date also decides how much
            // of the time is written.
            const std::string pattern = row.get("timePattern", calendar->GetTimePattern()).asString();
            EXPECT_EQ(calendar->FormatTimeOfDay(date, pattern, date.precision), row["text"].asString());
        } else if (op == "findWeekdayIndex") {
            EXPECT_EQ(calendar->FindWeekdayIndex(row["input"].asString()), row["index"].asInt());
        } else if (op == "spanBrief") {
            const OVTimeSpan span = OVTimeSpan::FromJson(row["span"]);
            EXPECT_EQ(calendar->FormatSpanBrief(span, row["count"].asInt()), row["text"].asString());
        } else {
            ADD_FAILURE() << "unknown op " << op;
        }
    }
}

TEST(OVCalendarFormatDateRange, WorkedExamples)
{
    for (const Json::Value& row : Rows("format_range.json")) {
        SCOPED_TRACE(RowName(row));
        ScopedPreferences preferences;
        auto calendar = MakeCalendar(row["calendar"], preferences);
        const OVDate start = MakeDate(*calendar, row["start"]);
        const OVDate end = MakeDate(*calendar, row["end"]);
        EXPECT_EQ(calendar->FormatDateRange(start, end), row["text"].asString());
    }
}

TEST(OVCalendarFormatWithPattern, WorkedExamples)
{
    for (const Json::Value& row : Rows("format_pattern.json")) {
        SCOPED_TRACE(RowName(row));
        ScopedPreferences preferences;
        auto calendar = MakeCalendar(row["calendar"], preferences);
        // Rows default to a single date with a pattern. "range" needs "start", "end" and a
        // pattern, while "label" takes its two dates from "date" and "other" and has no pattern,
        // since FormatLabel is given none.
        const std::string op = row.get("op", "pattern").asString();
        if (op == "pattern") {
            EXPECT_EQ(calendar->FormatWithPattern(MakeDate(*calendar, row["date"]), row["pattern"].asString()),
                      row["text"].asString());
        } else if (op == "range") {
            EXPECT_EQ(calendar->FormatRangeWithPattern(MakeDate(*calendar, row["start"]),
                                                       MakeDate(*calendar, row["end"]), row["pattern"].asString()),
                      row["text"].asString());
        } else if (op == "label") {
            EXPECT_EQ(calendar->FormatLabel(MakeDate(*calendar, row["date"]), MakeDate(*calendar, row["other"])),
                      row["text"].asString());
        } else {
            ADD_FAILURE() << "unknown op " << op;
        }
    }
}

TEST(OVCalendarUnitScales, WorkedExamples)
{
    for (const Json::Value& row : Rows("unit_scales.json")) {
        SCOPED_TRACE(RowName(row));
        ScopedPreferences preferences;
        auto calendar = MakeCalendar(row["calendar"], preferences);
        const double expected = row["factor"].asDouble();
        // The tolerance is relative, so large and small units are held to the same accuracy: a
        // factor of 86400 may be off by 8.64e-8. It relies on factors being positive, as a zero
        // factor would demand an exact match and a negative one could never pass.
        EXPECT_NEAR(calendar->UnitScaleFactor(row["word"].asString()), expected, expected * 1e-12);
    }
}

}  // namespace

namespace {

// Every text of every display type and precision, for calendars the conversions barely allow.
std::vector<std::string> FormatEverything(const OVCalendar& calendar, const OVDate& start, const OVDate& end)
{
    // Holds the same directives as kOrder in the oracle tests. A directive added to the engine has
    // to be added here too, or the limit tests will not exercise it.
    const std::string all = "%G%g%W%i%a%A%b%B%t%T%E%d%e%H%I%m%n%M%p%S%y%Y%j%w%Z%z%x%v%u";
    std::vector<std::string> texts;
    for (const OVDate* date : {&start, &end}) {
        texts.push_back(calendar.FormatDate(*date));
        texts.push_back(calendar.FormatDate(*date, "%d/%m/%Y", "%I:%M:%S%p", "%B %Y"));
        texts.push_back(calendar.FormatDate(*date, "%Y-%m-%d", "%H%M", "%b %Y"));
        texts.push_back(calendar.FormatWithPattern(*date, all));
        texts.push_back(calendar.FormatLargeYear(*date));
        texts.push_back(calendar.GetMonthName(*date));
    }
    texts.push_back(calendar.FormatDateRange(start, end));
    texts.push_back(calendar.FormatDateRangeWith(start, end, "%m/%d/%Y", "%I:%M:%S%p", "%B %Y"));
    texts.push_back(calendar.FormatDateRangeWith(start, end, "%d %B %Y", "%I:%M:%S%p", "%B %Y"));
    texts.push_back(calendar.FormatRangeWithPattern(start, end, all));
    texts.push_back(calendar.FormatLabel(start, end));
    return texts;
}

// Why a text of FormatEverything is not well-formed, or empty when it is: the test calendars'
// names are ASCII letters and the patterns' separators are " -./:", so anything else (a control
// character, a digit written from a negative remainder, a directive left over) is a fault, and
// so is a text longer than any label could be.
std::string WhyMalformed(const std::string& text)
{
    if (text.size() > 512) {
        return "longer than 512 bytes";
    }
    for (const char c : text) {
        // The cast matters: isalnum is undefined for negative values, and a byte above 127 is
        // negative where char is signed. The byte is reported as a number because a control
        // character would not show; a leftover "%" appears as 37.
        if (!std::isalnum(static_cast<unsigned char>(c)) &&
            std::string_view(" -./:").find(c) == std::string_view::npos) {
            return "holds the byte " + std::to_string(static_cast<unsigned char>(c));
        }
    }
    return {};
}

TEST(OVCalendarFormatLimits, CalendarsOutsideTheLimitsFormatWithoutFaults)
{
    struct Limit {
        const char* name;
        int32_t hoursInDay;
        int32_t weekdayCount;
        bool noMonths;
    };
    const Limit limits[] = {{"1-hour days", 1, 7, false},
                            {"no hours", 0, 7, false},
                            {"no weekdays", 24, 0, false},
                            {"one weekday of 2 hours", 2, 1, false},
                            {"no months", 24, 7, true}};
    // The two extremes of int64_t push the calendar arithmetic to where it could overflow. The
    // others lie around zero, with 3599 being the last second of the first hour. All 49 ordered
    // pairs are used below, so ranges with equal dates and with the start after the end are
    // formatted as well.
    const int64_t timestamps[] = {std::numeric_limits<int64_t>::min(), -86400 * 400LL, -1, 0, 3599, 86400 * 9LL,
                                  std::numeric_limits<int64_t>::max()};
    // Declared outside all the loops, so the cap of five reports covers the whole test and not
    // each limit.
    int malformed = 0;
    for (const Limit& limit : limits) {
        SCOPED_TRACE(limit.name);
        Json::Value calendarSettings(Json::objectValue);
        calendarSettings["hoursInDay"] = limit.hoursInDay;
        calendarSettings["weekdayCount"] = limit.weekdayCount;
        // An empty array asks for a calendar without months. The other limits leave the key out.
        if (limit.noMonths) {
            calendarSettings["monthLengths"] = Json::Value(Json::arrayValue);
        }
        for (int32_t type : {0, 1, 2, 3, 7}) {
            for (int32_t format : {0, 1, 2}) {
                for (int32_t timeFormat : {0, 1}) {
                    calendarSettings["calendarType"] = type;
                    calendarSettings["dateFormat"] = format;
                    calendarSettings["timeFormat"] = timeFormat;
                    calendarSettings["dateOrder"] = 2;
                    ScopedPreferences preferences;
                    auto calendar = MakeCalendar(calendarSettings, preferences);
                    for (int32_t precision = 0; precision <= 9; ++precision) {
                        for (int64_t a : timestamps) {
                            for (int64_t b : timestamps) {
                                const std::vector<std::string> texts =
                                    FormatEverything(*calendar,
                                                     calendar->DateFromTimestampWithPrecision(
                                                         a, static_cast<OVDatePrecision>(precision)),
                                                     calendar->DateFromTimestampWithPrecision(
                                                         b, static_cast<OVDatePrecision>(precision)));
                                for (const std::string& text : texts) {
                                    const std::string why = WhyMalformed(text);
                                    // The first few are enough to see a fault, which would otherwise repeat thousands
                                    // of times.
                                    if (!why.empty() && ++malformed <= 5) {
                                        ADD_FAILURE() << why << ": \"" << text << "\" (type " << type << ", precision "
                                                      << precision << ", timestamps " << a << ", " << b << ")";
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST(OVCalendarFormatLimits, ShortDaysUseThe24HourClock)
{
    // Starts as a null Json value, which becomes an object at the first assignment by key.
    Json::Value settings;
    settings["hoursInDay"] = 1;
    settings["timeFormat"] = 1;
    ScopedPreferences preferences;
    auto calendar = MakeCalendar(settings, preferences);
    const OVDate date = calendar->DateFromComponents(1, 2012, 3, 1, 0, 5, 0, OVDatePrecisionMinute);
    EXPECT_EQ(calendar->FormatTimeOfDay(date, calendar->GetTimePattern(), OVDatePrecisionMinute), "0:05");
    EXPECT_EQ(calendar->FormatDate(date), "Thu 1 Mar 2012 0:05");
    EXPECT_EQ(calendar->FormatWithPattern(date, "%I|%p|%H"), "00||00");
}

TEST(OVCalendarFormatLimits, WeekFormsWithoutWeekdaysCountDays)
{
    Json::Value settings;
    settings["weekdayCount"] = 0;
    settings["calendarType"] = 1;
    ScopedPreferences preferences;
    auto calendar = MakeCalendar(settings, preferences);
    const auto day = [&](int64_t days, OVDatePrecision precision) {
        // Days are counted from the calendar's zero date, so day(8) is 691200 seconds after it.
        // The factor 86400 fits because this calendar does not change the hours in a day.
        return calendar->DateFromTimestampWithPrecision(calendar->GetZeroDateTS() + days * 86400, precision);
    };
    EXPECT_EQ(calendar->FormatDate(day(8, OVDatePrecisionDay)), "Day 8");
    // With no weekdays there is no week to count in, so week precision gives the same text as day
    // precision.
    EXPECT_EQ(calendar->FormatDate(day(8, OVDatePrecisionWeek)), "Day 8");
    EXPECT_EQ(calendar->FormatDate(day(-1, OVDatePrecisionDay)), "Day -1");
    // The range's end is exclusive: the start of day 6 is the end of day 5, so the last day
    // written is 5.
    EXPECT_EQ(calendar->FormatDateRange(day(3, OVDatePrecisionWeek), day(6, OVDatePrecisionWeek)), "Day 3 - 5");
    // A label is written as an end: a day's start is the end of the day before.
    EXPECT_EQ(calendar->FormatLabel(day(3, OVDatePrecisionDay), day(6, OVDatePrecisionDay)), "Day 2");
    // Names outside the (empty) list are empty; week numbers are day counts.
    EXPECT_EQ(calendar->FormatWithPattern(day(8, OVDatePrecisionDay), "[%a|%A|%i]%W|%Z|%z"), "[||]9|8|8");
}

TEST(OVCalendarFormatLimits, PartsOutsideTheListsHaveEmptyNames)
{
    ScopedPreferences preferences;
    auto calendar = MakeCalendar(Json::Value(Json::objectValue), preferences);
    OVDate date = calendar->DateFromComponents(1, 2012, 3, 1, 9, 0, 0, OVDatePrecisionHour);
    // The fields are overwritten by hand after a valid conversion. Weekdays count from 0 and
    // months from 1, so 7 and 13 are each one past the end; year, day and hour stay valid and must
    // still be written.
    date.weekday = 7;
    date.month = 13;
    date.eraIndex = 5;
    // Only the names vanish. The separators around them stay, which gives the leading space and
    // the double space before the year.
    EXPECT_EQ(calendar->FormatDate(date), " 1  2012 9:00 ");
    EXPECT_EQ(calendar->FormatWithPattern(date, "[%a%A%i%b%B%t%T%E]"), "[]");
    EXPECT_EQ(calendar->GetMonthName(date), "");
    // Now the other side of the lists: month 0 becomes index -1 once 1 is subtracted, so a check
    // against the upper bound alone would not be enough.
    date.weekday = -1;
    date.month = 0;
    date.eraIndex = -1;
    EXPECT_EQ(calendar->FormatWithPattern(date, "[%a%b%t]"), "[]");
}

// A comma-decimal locale in the process must not reach the texts.
TEST(OVCalendarFormatLimits, DecimalsIgnoreTheProcessLocale)
{
    ScopedPreferences preferences;
    auto calendar = MakeCalendar(Json::Value(Json::objectValue), preferences);
    // The year does not fit in 32 bits, and its short form needs decimals, which is where a
    // locale's decimal sign could enter.
    const OVDate date = calendar->DateFromComponents(0, 4500000000LL, 1, 1, 0, 0, 0, OVDatePrecisionYear);
    // A null locale only queries. The answer is copied because a later setlocale call may
    // overwrite the buffer it points to.
    const std::string previous = setlocale(LC_ALL, nullptr);
    // Where the German locale is not installed the test fails here instead of passing without
    // having tried a decimal comma. A failed setlocale changes nothing, so this early exit has
    // nothing to restore.
    ASSERT_NE(setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    const std::string text = calendar->FormatDate(date);
    const std::string pattern = calendar->FormatWithPattern(date, "%G %g");
    // Both texts are made before this point and compared after it, so the comma locale is gone by
    // the time a mismatch is reported.
    setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(text, "4.50 billion BC");
    EXPECT_EQ(pattern, "4.50 billion 4.50b");
}

}  // namespace
