/*
 * Checks how a calendar reads, steps and rewrites dates typed as text. The fixture tests run rows
 * from JSON files, where a key left out often stands for the usual expectation; the other tests
 * write their cases in the code or take them from a Python script. SetUp fixes the clock before a
 * test makes its calendar and passes texts and carets to it. Parses are compared by date, by the
 * ranges of the parts and by the corrected text, and the last tests feed extreme numbers and
 * carets to the same calls.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "calendar/OVCalendar.h"
#include "calendar/OVEra.h"
#include "calendar/OVMonth.h"
#include "calendar/OVWeekday.h"
#include "calendar/tests/DateTextFixtures.h"

using date_text_test::LoadRows;
using date_text_test::MakeDate;
using date_text_test::ScopedPreferences;

namespace {

const std::string kRows = std::string(ORVEL_FIXTURES) + "/typed_dates/";

// "now" is Sunday 5 May 2019 10:30:15 for every test here.
class TypedDates : public ::testing::Test {
protected:
    // The clock is set on the class, not on one calendar, so it would outlast the test; TearDown
    // has to take it away again.
    void SetUp() override
    {
        OVCalendar::SetTypedDateClock([] {
            UtcDateTime clock;
            clock.Set(2019, 5, 5, 10, 30, 15);
            return clock;
        });
    }
    void TearDown() override { OVCalendar::SetTypedDateClock(nullptr); }

    // The row's calendar; numeric dates read day first unless the row says otherwise.
    std::unique_ptr<OVCalendar> Calendar(const Json::Value& row)
    {
        // The default order goes in first, because MakeCalendar gets the same preferences and may
        // set the row's own order; the other way round the default would overwrite it.
        preferences.SetDateOrder(2);
        return date_text_test::MakeCalendar(row["calendar"], preferences);
    }

    // One object serves all rows of a test: it is built before SetUp and destroyed after TearDown,
    // so it outlives the calendars made in the loops.
    ScopedPreferences preferences;
};

// Part names as the fixture rows spell them. They are looked up with at(), so an unknown name in a
// row throws and fails the test instead of being skipped.
const std::map<std::string, TypedDatePart> kPartNames = {
    {"Era", TypedDatePart::Era},
    {"Year", TypedDatePart::Year},
    {"Month", TypedDatePart::Month},
    {"Day", TypedDatePart::Day},
    {"Hour", TypedDatePart::Hour},
    {"Minute", TypedDatePart::Minute},
    {"Second", TypedDatePart::Second},
    {"Midnight", TypedDatePart::Midnight},
    {"AmPm", TypedDatePart::AmPm},
    {"Weekday", TypedDatePart::Weekday},
    {"DayNumber", TypedDatePart::DayNumber},
    {"WeekNumber", TypedDatePart::WeekNumber},
    {"Sign", TypedDatePart::Sign},
};

// The row's date against the one found: the instant and precision, and for dates given by
// their parts the parts too. A row's "timestamp" was worked out apart from the calendar's code.
void ExpectDate(const OVCalendar& calendar, const Json::Value& fields, const OVDate& actual)
{
    // The expected date is built by the calendar under test, so an error in its conversions could
    // appear on both sides and cancel out; the row's own timestamp, where there is one, catches
    // that.
    const OVDate expected = MakeDate(calendar, fields);
    EXPECT_EQ(actual.timestamp, expected.timestamp);
    if (fields.isMember("timestamp")) {
        EXPECT_EQ(actual.timestamp, fields["timestamp"].asInt64());
    }
    EXPECT_EQ(actual.precision, expected.precision);
    // A row with "sinceZero" gives a count and not a year, month and day, so only the instant and
    // the precision are compared.
    if (!fields.isMember("sinceZero")) {
        EXPECT_EQ(actual.eraIndex, expected.eraIndex);
        EXPECT_EQ(actual.year, expected.year);
        EXPECT_EQ(actual.month, expected.month);
        EXPECT_EQ(actual.day, expected.day);
        EXPECT_EQ(actual.hour, expected.hour);
        EXPECT_EQ(actual.minute, expected.minute);
        EXPECT_EQ(actual.second, expected.second);
    }
}

// Turns ranges into pairs of start and length, which have == and which gtest can print, so one
// EXPECT_EQ covers the values, their number and their order.
std::vector<std::pair<int32_t, int32_t>> Ranges(const std::vector<TextRange>& ranges)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const TextRange& r : ranges)
        out.emplace_back(r.start, r.length);
    return out;
}

// The same for a fixture's ranges, each written as a [start, length] array.
std::vector<std::pair<int32_t, int32_t>> Ranges(const Json::Value& rows)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const Json::Value& r : rows)
        out.emplace_back(r[0].asInt(), r[1].asInt());
    return out;
}

}  // namespace

TEST_F(TypedDates, AcceptedFormsInEveryDisplayType)
{
    for (const Json::Value& row : LoadRows(kRows + "parse.json")) {
        SCOPED_TRACE(row["name"].asString() + ": \"" + row["text"].asString() + "\"");
        const auto calendar = Calendar(row);
        const std::string text = row["text"].asString();
        // Without a "caret" the row means the end of the text, counted in bytes as size() counts
        // them.
        const auto caret = row.get("caret", static_cast<int32_t>(text.size())).asInt();
        const TypedDateParse parse = calendar->ParseTypedDate(text, caret, row.get("completion", true).asBool());
        const bool success = row.get("success", true).asBool();
        EXPECT_EQ(parse.success, success);
        // "found" follows "success" unless the row gives it, so only rows where the two differ
        // need to write it.
        EXPECT_EQ(parse.found, row.get("found", success).asBool());
        // The display text must be there on success and must be empty on failure; a row can't
        // override this.
        EXPECT_EQ(parse.displayText.empty(), !success);
        if (row.isMember("date")) {
            ExpectDate(*calendar, row["date"], parse.date);
        }
        // A row without "parts" reads as a null value, which has no member names, so the loop does
        // nothing.
        for (const std::string& name : row["parts"].getMemberNames()) {
            SCOPED_TRACE(name);
            const TextRange& range = parse.Part(kPartNames.at(name));
            EXPECT_EQ(range.start, row["parts"][name][0].asInt());
            EXPECT_EQ(range.length, row["parts"][name][1].asInt());
        }
        // Without "correctedText" the text must come back unchanged, so an unexpected weekday
        // correction fails here too.
        EXPECT_EQ(parse.text, row.get("correctedText", text).asString());
        if (row.isMember("selection")) {
            EXPECT_EQ(parse.selectionStart, row["selection"][0].asInt());
            EXPECT_EQ(parse.selectionLength, row["selection"][1].asInt());
        }
        if (row.isMember("unrecognised")) {
            EXPECT_EQ(Ranges(parse.unrecognised), Ranges(row["unrecognised"]));
        }
    }
}

TEST_F(TypedDates, StepsThePartUnderTheCaret)
{
    for (const Json::Value& row : LoadRows(kRows + "step.json")) {
        SCOPED_TRACE(row["name"].asString() + ": \"" + row["text"].asString() + "\"");
        const auto calendar = Calendar(row);
        const TypedPartLocation result =
            calendar->StepTypedPart(row["text"].asString(), row["caret"].asInt(), row["delta"].asInt());
        EXPECT_EQ(result.text, row["result"].asString());
        // The result's range is what the editor should select in the new text, not in the text
        // that was passed in.
        EXPECT_EQ(result.start, row["selection"][0].asInt());
        EXPECT_EQ(result.length, row["selection"][1].asInt());
    }
}

TEST_F(TypedDates, WritesAPickedDateIntoTheText)
{
    for (const Json::Value& row : LoadRows(kRows + "pick.json")) {
        SCOPED_TRACE(row["name"].asString() + ": \"" + row["text"].asString() + "\"");
        const auto calendar = Calendar(row);
        // The month is counted from 1: 2020, 3, 1 is written as 1 March 2020.
        const TypedPartLocation result =
            calendar->ApplyPickedDate(row["text"].asString(), row["caret"].asInt(), row["year"].asInt(),
                                      row["month"].asInt(), row["day"].asInt());
        const std::string expected = row["result"].asString();
        EXPECT_EQ(result.text, expected);
        // The caret goes to the end unless the row says where it stays.
        EXPECT_EQ(result.start,
                  row.isMember("selection") ? row["selection"][0].asInt() : static_cast<int32_t>(expected.size()));
        // A pick leaves a bare caret, with nothing selected.
        EXPECT_EQ(result.length, 0);
    }
}

TEST_F(TypedDates, EntryPoints)
{
    for (const Json::Value& row : LoadRows(kRows + "entry.json")) {
        SCOPED_TRACE(row["name"].asString() + ": \"" + row["text"].asString() + "\"");
        const auto calendar = Calendar(row);
        const std::string op = row["op"].asString();
        const std::string text = row["text"].asString();
        // "end" and "date" return a date with an ok flag; the other ops return a range of the
        // text. "next" is the only one of those named here, and whatever else a row holds goes to
        // LocateTypedPart.
        if (op == "end" || op == "date") {
            bool ok = false;
            const OVDate date = op == "end" ? calendar->EndOfTypedPeriod(text, ok) : calendar->DateFromText(text, ok);
            EXPECT_EQ(ok, row.get("ok", true).asBool());
            if (ok) {
                ExpectDate(*calendar, row["date"], date);
            } else {
                // On failure the caller must get a default date, not one half filled in before the
                // text was rejected.
                const OVDate none;
                EXPECT_EQ(date.timestamp, none.timestamp);
                EXPECT_EQ(date.precision, none.precision);
                EXPECT_EQ(date.year, none.year);
            }
            continue;
        }
        const TypedPartLocation result = op == "next" ? calendar->LocateNextTypedPart(text, row["caret"].asInt())
                                                      : calendar->LocateTypedPart(text, row["caret"].asInt());
        // The text comes back with its weekday corrected, as the ranges read it.
        EXPECT_EQ(result.text, row.get("resultText", text).asString());
        EXPECT_EQ(result.start, row["selection"][0].asInt());
        EXPECT_EQ(result.length, row["selection"][1].asInt());
    }
}

// Dates written by Python's strftime in five forms parse to the day Python counts, and a wrong
// weekday name is corrected to the one Python gives.
TEST_F(TypedDates, GregorianDatesAgreeWithPythonsDatetime)
{
    // The script prints one line for a day: the written forms, then the day's ordinal, then its
    // weekday name, all separated by '|'.
    const std::string command = "/usr/bin/python3 '" + kRows + "gregorian_oracle.py'";
    // The deleter closes the pipe on the early returns of the ASSERT macros as well. A missing
    // interpreter is not seen here, since popen only starts a shell; it shows up as too few checks
    // at the end.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    ASSERT_TRUE(pipe);
    std::string output;
    char buffer[4096];
    // The read may be short, so exactly n bytes are appended; 0 ends the loop at the end of the
    // output or on an error.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        output.append(buffer, n);
    const auto calendar = Calendar(Json::Value());
    std::istringstream lines(output);
    std::string line;
    int checked = 0;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '|');)
            fields.push_back(field);
        // At least one written form must come before the ordinal and the weekday, which are read
        // from the back so that the number of forms can vary.
        ASSERT_GE(fields.size(), 3u) << line;
        const int64_t ordinal = std::stoll(fields[fields.size() - 2]);
        const std::string weekday = fields.back();
        // Written as i + 2 < size() to leave out the last two fields without subtracting from an
        // unsigned size.
        for (size_t i = 0; i + 2 < fields.size(); ++i) {
            SCOPED_TRACE(fields[i]);
            const TypedDateParse parse = calendar->ParseTypedDate(fields[i], 0, true);
            ASSERT_TRUE(parse.success);
            // Python gives 1 January of year 1 the ordinal 1, while the calendar has timestamp 0
            // there: ordinal 1 gives 0 and ordinal 2 gives 86400.
            EXPECT_EQ(parse.date.timestamp, (ordinal - 1) * 86400);
            EXPECT_EQ(parse.date.eraIndex, 1);
            EXPECT_EQ(parse.date.precision, OVDatePrecisionDay);
            const TextRange& typed = parse.Part(TypedDatePart::Weekday);
            // A negative start means that the form has no weekday, so there is nothing to compare.
            if (typed.start >= 0) {
                // The range is cut from the parse's text, not from the typed field, because a
                // corrected weekday may differ in length and the ranges follow the correction.
                const std::string written = parse.text.substr(static_cast<size_t>(typed.start), typed.length);
                // A length of 3 marks the short form, as no full English weekday name is that
                // short: "Tuesday" is then compared as "Tue".
                EXPECT_EQ(written, typed.length == 3 ? weekday.substr(0, 3) : weekday);
            }
            ++checked;
        }
    }
    // Without this, a script that printed nothing would leave the loop empty and the test would
    // pass.
    EXPECT_GT(checked, 1500);
}

// Names from a calendar built by other means than its readers keep pattern characters; they
// are matched as the characters they are and never break the patterns.
TEST_F(TypedDates, NamesArePlacedInPatternsLiterally)
{
    // Read as patterns, these names would mean something else: "(BC)" would match "BC", "A|D" a
    // lone "A", and "\d" any digit.
    std::vector<std::unique_ptr<OVEra>> eras;
    eras.push_back(OVEra_Auto::Create(0, 1000, true, false, "B.C.", "(BC)"));
    eras.push_back(OVEra_Auto::Create(1, 1000000, false, false, "A+D", "A|D"));
    std::vector<std::unique_ptr<OVMonth>> months;
    months.push_back(OVMonth_Auto::Create(0, 30, 30, "C++", "C+"));
    months.push_back(OVMonth_Auto::Create(1, 30, 30, "[Ma]*", "\\d"));
    // The name is UTF-8 with two accented letters; the short name is empty on purpose, as an empty
    // alternative in a pattern would match anywhere.
    months.push_back(OVMonth_Auto::Create(2, 30, 30, "J\xc3\xa9r\xc3\xb4me", ""));
    std::vector<std::unique_ptr<OVWeekday>> weekdays;
    // Weekday 0 falls on the first day of the second era, so "Mon?" typed for that day must come
    // back as "Sun$".
    weekdays.push_back(OVWeekday_Auto::Create(0, "Sun$", "S^"));
    weekdays.push_back(OVWeekday_Auto::Create(1, "Mon?", "M?"));
    const auto calendar = OVCalendar_Auto::Create(OVCalendarTypeAbsolute, 0, 0, 24, OVDateFormat(1), OVTimeFormat(0),
                                                  false, "Odd names", "", eras, months, weekdays);
    // The month and era each text names (0 and -1: none).
    struct Case {
        const char* text;
        // Counted from 1, unlike the factory index: "C++" is created with index 0 and is month 1
        // here. The era below keeps its index from 0.
        int32_t month;
        int32_t era;
    };
    const Case kCases[] = {
        {"12 C++ 300", 1, -1},
        {"12 c+ 300", 1, -1},
        {"12 CCC 300", 0, -1},  // "C+" is no repetition
        {"3 [Ma]* 20 B.C.", 2, 0},
        {"3 Ma 20 BC", 0, -1},
        {"3 \\d 20 (BC)", 2, 0},
        {"3 7 20 (B)", 0, -1},  // "\d" is no digit
        {"5 J\xc3\xa9r\xc3\xb4me 9 A|D", 3, 1},
        {"5 Jerome 9 A", 0, -1},
        {"Sun$ 5 C++ 9 A+D", 1, 1},
        {"5 9", 0, -1},  // an empty short name matches no empty word
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const TypedDateParse parse = calendar->ParseTypedDate(c.text, 0, false);
        // Comparing the two conditions tests both ways: a name that should match has a range, and
        // one that should not has none.
        EXPECT_EQ(parse.Part(TypedDatePart::Month).start >= 0, c.month > 0);
        // Only texts that name a month must parse; for the others success is left open.
        if (c.month > 0) {
            EXPECT_TRUE(parse.success);
            EXPECT_EQ(parse.date.month, c.month);
        }
        EXPECT_EQ(parse.Part(TypedDatePart::Era).start >= 0, c.era >= 0);
        if (c.era >= 0) {
            EXPECT_EQ(parse.date.eraIndex, c.era);
        }
    }
    // The weekday is corrected in its own odd spelling.
    EXPECT_EQ(calendar->ParseTypedDate("Mon? 1 C++ 1 A+D", 0, false).text.substr(0, 4), "Sun$");
}

// A pasted page, numbers beyond their fields and carets anywhere are "not recognised" or
// handled, never an exception or a fault.
TEST_F(TypedDates, LongTextsAndHugeNumbersAreNotRecognised)
{
    const auto calendar = Calendar(Json::Value());
    // "12 March 2019" has 13 characters, so this text is 13 over the limit although the date
    // stands at its start.
    const std::string longText = "12 March 2019" + std::string(OVCalendar::kMaxTypedDateLength, ' ');
    const TypedDateParse parse = calendar->ParseTypedDate(longText, 0, true);
    EXPECT_FALSE(parse.found);
    EXPECT_FALSE(parse.success);
    // The whole text is reported as one unrecognised range, not piece by piece.
    EXPECT_EQ(Ranges(parse.unrecognised), (std::vector<std::pair<int32_t, int32_t>>{{0, int32_t(longText.size())}}));
    // Starts as true so that the call has to clear it.
    bool ok = true;
    calendar->DateFromText(longText, ok);
    EXPECT_FALSE(ok);
    // With 13 fewer spaces the text is exactly kMaxTypedDateLength long: the limit itself is still
    // accepted.
    EXPECT_TRUE(
        calendar->DateFromText(std::string(OVCalendar::kMaxTypedDateLength - 13, ' ') + "12 March 2019", ok).timestamp >
        0);
    EXPECT_TRUE(ok);

    // Some numbers are 2^63 - 1, the largest that 64 bits hold, where adding 1 would overflow;
    // others have more digits than 64 bits can take. They stand in turn as hour, day, month and
    // year.
    for (const char* text :
         {"99999999999:30 12 March 2019", "12 March 99999999999999999999999", "99999999999/3/2019",
          "3/99999999999/2019", "9999999999999999999999 billion", "12 March 9223372036854775807",
          "10:30 pm 99999999999 March 2019", "3/9223372036854775807/2019", "9223372036854775807:30 12 March 2019"}) {
        SCOPED_TRACE(text);
        const TypedDateParse typed = calendar->ParseTypedDate(text, 3, true);
        // Either outcome is allowed, but a parse that claims success must give a date the calendar
        // accepts.
        if (typed.success) {
            EXPECT_TRUE(calendar->IsValidDate(typed.date));
        }
        // Carets before, inside and far past the text. The results are not looked at: these calls
        // pass if they return. The picked date has a month 13 and a day 40 for the same reason.
        for (int32_t caret : {-5, 0, 3, 1000}) {
            calendar->StepTypedPart(text, caret, 1);
            calendar->StepTypedPart(text, caret, -1000000);
            calendar->LocateNextTypedPart(text, caret);
            calendar->LocateTypedPart(text, caret);
            calendar->ApplyPickedDate(text, caret, 2019, 13, 40);
        }
    }
    // The largest number a month can hold steps past the last month to the first.
    EXPECT_EQ(calendar->StepTypedPart("3/9223372036854775807/2019", 3, 1).text, "3/1/2019");
}

// A caret far past the end made the weekday correction's shift of the selection overflow
// (2^31 - 1 plus one more letter); every call takes the caret as lying within the text.
TEST_F(TypedDates, CaretsOutsideTheTextAreClamped)
{
    const auto calendar = Calendar(Json::Value());
    // 12 February 2019 is a Tuesday: the typed Monday becomes one letter longer.
    const std::string text = "Monday 12 February 2019";
    const std::string corrected = "Tuesday 12 February 2019";
    struct Case {
        int32_t caret;
        int32_t selection;
    };
    // The carets move with the correction: 23 is the end and becomes 24, 3 lies inside the weekday
    // and becomes 4, and 0 stays. INT32_MAX is first brought back to 23.
    const Case cases[] = {
        {INT32_MAX, 24}, {INT32_MAX - 1, 24}, {1000, 24}, {23, 24}, {3, 4}, {0, 0}, {-1, 0}, {INT32_MIN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caret);
        const TypedDateParse parse = calendar->ParseTypedDate(text, c.caret, true);
        EXPECT_TRUE(parse.success);
        EXPECT_EQ(parse.text, corrected);
        EXPECT_EQ(parse.selectionStart, c.selection);

        // Past the end is at the end, where the year lies; before the start is on the weekday.
        const TypedPartLocation stepped = calendar->StepTypedPart(text, c.caret, 1);
        if (c.caret >= 23) {
            EXPECT_EQ(stepped.text, "Wednesday 12 February 2020");
        }
        // The step counts from the corrected Tuesday and not from the typed Monday, so one more
        // day is Wednesday 13 February.
        if (c.caret <= 0) {
            EXPECT_EQ(stepped.text, "Wednesday 13 February 2019");
        }
        EXPECT_GE(stepped.start, 0);
        // The range is held against the returned text, whose length can differ from the typed one.
        EXPECT_LE(stepped.start + stepped.length, static_cast<int32_t>(stepped.text.size()));
        const TypedPartLocation next = calendar->LocateNextTypedPart(text, c.caret);
        EXPECT_LE(next.start + next.length, static_cast<int32_t>(next.text.size()));
        const TypedPartLocation before = calendar->LocateTypedPart(text, c.caret);
        EXPECT_LE(before.start + before.length, static_cast<int32_t>(before.text.size()));
        // The pick replaces the whole date, weekday included, wherever the caret is.
        EXPECT_EQ(calendar->ApplyPickedDate(text, c.caret, 2020, 3, 1).text, "Sunday 1 March 2020");
    }
    // With no date to step the text stays as it is, but the caret is still brought back to its
    // end, at 7.
    const TypedPartLocation unchanged = calendar->StepTypedPart("no date", INT32_MAX, 1);
    EXPECT_EQ(unchanged.text, "no date");
    EXPECT_EQ(unchanged.start, 7);
}

// The extremes each display type reads still make dates, within the calendar, without overflow.
TEST_F(TypedDates, ExtremeCountsStayInsideTheCalendar)
{
    struct Case {
        int calendarType;
        const char* text;
    };
    // The counts are the ends of 32 bits for days, weeks and hours. For years, 4500000 billion is
    // 4.5 * 10^15, about half of 2^53, the next is 2^63 - 1, and the last is 2^53 itself. Times
    // such as 24:00 and 24:60:60 add up to a day or more on top of the last day.
    const Case kCases[] = {
        {2, "Day 2147483647 24:60:60"}, {2, "Day -2147483648 0:00"},   {1, "Week 2147483647 Saturday 11:59:59 pm"},
        {1, "Week -2147483648"},        {3, "-2147483647:59:59"},      {3, "+2147483647"},
        {0, "4500000 billion AD"},      {0, "9223372036854775807 BC"}, {0, "31 December 9007199254740992 AD 24:00"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // Wraps the setting in the shape of a fixture row, so that Calendar() can be used
        // unchanged.
        Json::Value settings;
        settings["calendarType"] = c.calendarType;
        Json::Value row;
        row["calendar"] = settings;
        const auto calendar = Calendar(row);
        const TypedDateParse parse = calendar->ParseTypedDate(c.text, 0, true);
        // A text may be refused, but a date that is returned has to lie between the calendar's
        // first and last instants.
        if (parse.success) {
            EXPECT_GE(parse.date.timestamp, calendar->GetFirstInstant());
            EXPECT_LE(parse.date.timestamp, calendar->GetLastInstant());
        }
        // The lowest value is written as a subtraction because 2147483648 does not fit an int. It
        // has no positive counterpart in 32 bits, so negating it would overflow.
        for (const int32_t delta : {1, -1, 2147483647, -2147483647 - 1}) {
            // Moving three characters at a time brings the caret to different parts without trying
            // each position.
            for (int32_t caret = 0; caret <= static_cast<int32_t>(std::string(c.text).size()); caret += 3)
                calendar->StepTypedPart(c.text, caret, delta);
        }
        bool ok = false;
        calendar->EndOfTypedPeriod(c.text, ok);
    }
}
