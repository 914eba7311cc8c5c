// Date texts of a calendar: patterns, one date, ranges, the pattern engine and unit scales. The
// worked examples are rows of fixtures/date_texts/*.json, shared with the page's date texts.

#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "calendar/OVCalendar.h"
#include "calendar/tests/DateTextFixtures.h"
#include "foundation/DateFormatService.h"
#include "foundation/OVGTKDateFormatService.h"
#include "foundation/TextUtils.h"

namespace {

using namespace date_text_test;

Json::Value Rows(const char* fileName)
{
    return LoadRows(std::string(ORVEL_FIXTURES) + "/date_texts/" + fileName);
}

// Puts a date-format service behind gDateFormatService for one test.
class ScopedDateFormatService {
public:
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
    ScopedEnvironment(const char* name, const char* value) : name(name)
    {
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
        if (previous) {
            setenv(name, previous->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

private:
    const char* name;
    std::optional<std::string> previous;
};

// ---- Patterns ----

TEST(OVCalendarDatePatterns, FollowDateAndTimeFormatsAndTheDateOrder)
{
    for (const Json::Value& row : Rows("date_patterns.json")) {
        SCOPED_TRACE(RowName(row));
        ScopedPreferences preferences;
        auto calendar = MakeCalendar(row["calendar"], preferences);
        if (row.isMember("rebuildWithOrder")) {
            preferences.SetDateOrder(row["rebuildWithOrder"].asInt());
            calendar->RebuildDatePatterns();
        }
        EXPECT_EQ(calendar->GetDatePattern(), row["datePattern"].asString());
        EXPECT_EQ(calendar->GetMonthYearPattern(), row["monthYearPattern"].asString());
        EXPECT_EQ(calendar->GetTimePattern(), row["timePattern"].asString());
    }
}

TEST(OVCalendarDatePatterns, EditsOfTheFormatsRebuildThemAtOnce)
{
    ScopedPreferences preferences;
    preferences.SetDateOrder(2);
    auto calendar = MakeCalendar(Json::Value(Json::objectValue), preferences);
    ASSERT_EQ(calendar->GetDatePattern(), "%d %b %Y");

    calendar->SetDateFormat(OVDateFormatShort);
    EXPECT_EQ(calendar->GetDatePattern(), "%d/%m/%Y");
    calendar->SetDateFormat(OVDateFormatLong);
    EXPECT_EQ(calendar->GetDatePattern(), "%d %B %Y");
    EXPECT_EQ(calendar->GetMonthYearPattern(), "%B %Y");

    calendar->SetTimeFormat(OVTimeFormat12Hour);
    EXPECT_EQ(calendar->GetTimePattern(), "%I:%M:%S%p");
    calendar->SetTimeFormat(OVTimeFormat24Hour);
    EXPECT_EQ(calendar->GetTimePattern(), "%H:%M:%S");

    // The day-name flag is read by the formatters directly; no pattern follows it.
    calendar->SetDateFormatIncludeDayName(false);
    EXPECT_EQ(calendar->GetDatePattern(), "%d %B %Y");
    EXPECT_EQ(calendar->GetMonthYearPattern(), "%B %Y");
    EXPECT_EQ(calendar->GetTimePattern(), "%H:%M:%S");

    // A changed preference reaches the calendar only through an explicit rebuild.
    calendar->SetDateFormat(OVDateFormatShort);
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
    const Case cases[] = {
        {"en_US.UTF-8", "%m/%d/%Y", "Thu 03/01/2012"},
        {"de_DE.UTF-8", "%d/%m/%Y", "Thu 01/03/2012"},
        {"sv_SE.UTF-8", "%Y-%m-%d", "Thu 2012-03-01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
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

TEST(OVCalendarFormatDate, WorkedExamples)
{
    for (const Json::Value& row : Rows("format_date.json")) {
        SCOPED_TRACE(RowName(row));
        ScopedPreferences preferences;
        auto calendar = MakeCalendar(row["calendar"], preferences);
        const std::string op = row.get("op", "date").asString();
        if (op == "date") {
            EXPECT_EQ(calendar->FormatDate(MakeDate(*calendar, row["date"])), row["text"].asString());
        } else if (op == "timeOfDay") {
            const OVDate date = MakeDate(*calendar, row["date"]);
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
        EXPECT_NEAR(calendar->UnitScaleFactor(row["word"].asString()), expected, expected * 1e-12);
    }
}

}  // namespace
