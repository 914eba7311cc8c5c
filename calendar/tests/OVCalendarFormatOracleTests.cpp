// Date texts checked against outside oracles: Python's strftime for Gregorian dates, and a
// literal model of the pattern engine's ordered replacements for the texts where a one-pass
// expansion could differ.

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calendar/OVCalendar.h"
#include "calendar/tests/DateTextFixtures.h"
#include "foundation/TextUtils.h"

namespace {

using namespace date_text_test;

TEST(OVCalendarFormatOracle, PatternsAndMediumDatesMatchPythonStrftime)
{
    ScopedPreferences preferences;
    auto calendar = MakeCalendar(Json::Value(Json::objectValue), preferences);
    const Json::Value rows = LoadRows(std::string(ORVEL_FIXTURES) + "/date_texts/strftime_oracle.json");
    ASSERT_GE(rows.size(), 100u);
    for (const Json::Value& row : rows) {
        const OVDate date = calendar->DateFromTimestampWithPrecision(row["timestamp"].asInt64(), OVDatePrecisionMinute);
        SCOPED_TRACE(row["timestamp"].asString() + " " + row["pattern"].asString());
        const Json::Value& parts = row["parts"];
        ASSERT_EQ(date.year, parts[0].asInt64());
        EXPECT_EQ(calendar->FormatWithPattern(date, row["pattern"].asString()), row["text"].asString());
        EXPECT_EQ(calendar->FormatDate(date), row["medium"].asString());
    }
}

// Ranges of AD dates whose arithmetic and names come from Python's datetime.
TEST(OVCalendarFormatOracle, RangesMatchAModelOverPythonDatetime)
{
    ScopedPreferences preferences;
    preferences.SetDateOrder(2);
    const auto make = [&](int dateFormat, int timeFormat) {
        Json::Value settings(Json::objectValue);
        settings["dateFormat"] = dateFormat;
        settings["timeFormat"] = timeFormat;
        return MakeCalendar(settings, preferences);
    };
    const auto medium = make(1, 0);
    const auto medium12 = make(1, 1);
    const auto longFormat = make(2, 0);
    const auto shortDayFirst = make(0, 0);
    const Json::Value rows = LoadRows(std::string(ORVEL_FIXTURES) + "/date_texts/range_oracle.json");
    ASSERT_GE(rows.size(), 100u);
    for (const Json::Value& row : rows) {
        const std::string format = row["format"].asString();
        const OVCalendar& calendar = format == "medium"     ? *medium
                                     : format == "medium12" ? *medium12
                                     : format == "long"     ? *longFormat
                                                            : *shortDayFirst;
        const auto precision = static_cast<OVDatePrecision>(row["precision"].asInt());
        const OVDate start = calendar.DateFromTimestampWithPrecision(row["start"].asInt64(), precision);
        const OVDate end = calendar.DateFromTimestampWithPrecision(row["end"].asInt64(), precision);
        SCOPED_TRACE(format + " " + row["start"].asString() + " " + row["end"].asString());
        EXPECT_EQ(calendar.FormatDateRange(start, end), row["text"].asString());
    }
}

// Every directive, in the order the engine replaces them.
const char kOrder[] = "GgWiaAbBtTEdeHImnMpSyYjwZzxvu";

// The ordered replacements done literally: each directive everywhere, one after the other,
// names taken from the calendar's lists and numbers from the engine one directive at a time.
std::string ReplaceInOrder(const OVCalendar& calendar, const OVDate& date, std::string text)
{
    const OVWeekday* weekday = calendar.GetWeekdayAt(static_cast<size_t>(date.weekday));
    const OVMonth* month = calendar.GetMonthAt(static_cast<size_t>(date.month - 1));
    const OVEra* era = calendar.GetEraAt(static_cast<size_t>(date.eraIndex));
    const bool lastEra = date.eraIndex == calendar.GetEraCount() - 1;
    for (const char* letter = kOrder; *letter != '\0'; ++letter) {
        std::string value;
        switch (*letter) {
            case 'i':
                value = weekday->GetName().substr(0, 1);
                break;
            case 'a':
                value = weekday->GetShortName();
                break;
            case 'A':
                value = weekday->GetName();
                break;
            case 'b':
                value = month->GetShortName();
                break;
            case 'B':
                value = month->GetName();
                break;
            case 't':
                value = era->GetShortName();
                break;
            case 'T':
                value = era->GetName();
                break;
            case 'E':
                value = lastEra ? "" : era->GetShortName();
                break;
            default:
                value = calendar.FormatWithPattern(date, std::string("%") + *letter);
                break;
        }
        ReplaceAll(text, std::string("%") + *letter, value);
    }
    return text;
}

std::unique_ptr<OVCalendar> CalendarWithPercentNames()
{
    std::vector<std::unique_ptr<OVEra>> eras;
    eras.push_back(OVEra_Auto::Create(0, 1000000, true, true, "Old%Y", "O%d"));
    eras.push_back(OVEra_Auto::Create(1, 9007199254740992LL, false, true, "New", "N"));
    std::vector<std::unique_ptr<OVMonth>> months;
    const int32_t lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int32_t m = 0; m < 12; ++m) {
        const std::string name = m % 3 == 0 ? "%Month" + std::to_string(m) : "Month" + std::to_string(m);
        months.push_back(OVMonth_Auto::Create(m, lengths[m], m == 1 ? 29 : lengths[m], name, "%b" + name));
    }
    std::vector<std::unique_ptr<OVWeekday>> weekdays;
    const char* const names[7][2] = {{"%Sunday", "Su%"},   {"Monday", "%H"}, {"Tuesday", "Tu"}, {"Wed%nesday", "We"},
                                     {"Thursday", "%%Th"}, {"Friday", "Fr"}, {"Saturday", "%"}};
    for (int32_t w = 0; w < 7; ++w) {
        weekdays.push_back(OVWeekday_Auto::Create(w, names[w][0], names[w][1]));
    }
    return OVCalendar_Auto::Create(OVCalendarTypeAbsolute, 63460972800LL, 1, 24, OVDateFormatMedium, OVTimeFormat24Hour,
                                   true, "Percent names", "", eras, months, weekdays);
}

// Random patterns rich in "%", over the default calendar and one whose names hold directives:
// the engine must give what the ordered replacements give, also where a replaced name or a
// doubled "%" forms a new directive.
TEST(OVCalendarFormatOracle, PatternEngineEqualsOrderedReplacement)
{
    ScopedPreferences preferences;
    std::vector<std::unique_ptr<OVCalendar>> calendars;
    calendars.push_back(MakeCalendar(Json::Value(Json::objectValue), preferences));
    calendars.push_back(CalendarWithPercentNames());
    const std::string alphabet = std::string(kOrder) + "%%%%%% -:qQ";
    std::mt19937_64 random(1205);
    for (const auto& calendar : calendars) {
        for (int i = 0; i < 3000; ++i) {
            const int64_t timestamp = static_cast<int64_t>(random() % 400000000000ULL) - 100000000000LL;
            const OVDate date = calendar->DateFromTimestamp(timestamp);
            std::string pattern;
            const size_t length = random() % 12;
            for (size_t k = 0; k < length; ++k) {
                pattern += alphabet[random() % alphabet.size()];
            }
            SCOPED_TRACE(calendar->GetName() + ": \"" + pattern + "\" at " + std::to_string(timestamp));
            ASSERT_EQ(calendar->FormatWithPattern(date, pattern), ReplaceInOrder(*calendar, date, pattern));
        }
    }
}

TEST(OVCalendarFormatOracle, OrderedReplacementExpandsDirectivesFormedByNames)
{
    auto calendar = CalendarWithPercentNames();
    // 1 January 2012 is a Sunday, "%Sunday"; its seconds are 00.
    const OVDate date = calendar->DateFromComponents(1, 2012, 1, 1, 0, 0, 0, OVDatePrecisionDay);
    EXPECT_EQ(calendar->FormatWithPattern(date, "%A"), "00unday");
    // A doubled "%" before a name: "%%A" becomes "%%Sunday", then "%S" is expanded.
    EXPECT_EQ(calendar->FormatWithPattern(date, "[%%A]"), "[%00unday]");
    // The month's name holds "%M": the minutes.
    EXPECT_EQ(calendar->FormatWithPattern(date, "%B"), "00onth0");
}

}  // namespace
