#include <gtest/gtest.h>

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
        preferences.SetDateOrder(2);
        return date_text_test::MakeCalendar(row["calendar"], preferences);
    }

    ScopedPreferences preferences;
};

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
// their parts the parts too.
void ExpectDate(const OVCalendar& calendar, const Json::Value& spec, const OVDate& actual)
{
    const OVDate expected = MakeDate(calendar, spec);
    EXPECT_EQ(actual.timestamp, expected.timestamp);
    EXPECT_EQ(actual.precision, expected.precision);
    if (!spec.isMember("sinceZero")) {
        EXPECT_EQ(actual.eraIndex, expected.eraIndex);
        EXPECT_EQ(actual.year, expected.year);
        EXPECT_EQ(actual.month, expected.month);
        EXPECT_EQ(actual.day, expected.day);
        EXPECT_EQ(actual.hour, expected.hour);
        EXPECT_EQ(actual.minute, expected.minute);
        EXPECT_EQ(actual.second, expected.second);
    }
}

std::vector<std::pair<int32_t, int32_t>> Ranges(const std::vector<TextRange>& ranges)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const TextRange& r : ranges)
        out.emplace_back(r.start, r.length);
    return out;
}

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
        const auto caret = row.get("caret", static_cast<int32_t>(text.size())).asInt();
        const TypedDateParse parse = calendar->ParseTypedDate(text, caret, row.get("completion", true).asBool());
        const bool success = row.get("success", true).asBool();
        EXPECT_EQ(parse.success, success);
        EXPECT_EQ(parse.found, row.get("found", success).asBool());
        EXPECT_EQ(parse.displayText.empty(), !success);
        if (row.isMember("date")) {
            ExpectDate(*calendar, row["date"], parse.date);
        }
        for (const std::string& name : row["parts"].getMemberNames()) {
            SCOPED_TRACE(name);
            const TextRange& range = parse.Part(kPartNames.at(name));
            EXPECT_EQ(range.start, row["parts"][name][0].asInt());
            EXPECT_EQ(range.length, row["parts"][name][1].asInt());
        }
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
        EXPECT_EQ(result.start, row["selection"][0].asInt());
        EXPECT_EQ(result.length, row["selection"][1].asInt());
    }
}

TEST_F(TypedDates, WritesAPickedDateIntoTheText)
{
    for (const Json::Value& row : LoadRows(kRows + "pick.json")) {
        SCOPED_TRACE(row["name"].asString() + ": \"" + row["text"].asString() + "\"");
        const auto calendar = Calendar(row);
        const TypedPartLocation result =
            calendar->ApplyPickedDate(row["text"].asString(), row["caret"].asInt(), row["year"].asInt(),
                                      row["month"].asInt(), row["day"].asInt());
        const std::string expected = row["result"].asString();
        EXPECT_EQ(result.text, expected);
        // The caret goes to the end unless the row says where it stays.
        EXPECT_EQ(result.start,
                  row.isMember("selection") ? row["selection"][0].asInt() : static_cast<int32_t>(expected.size()));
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
        if (op == "end" || op == "date") {
            bool ok = false;
            const OVDate date = op == "end" ? calendar->EndOfTypedPeriod(text, ok) : calendar->DateFromText(text, ok);
            EXPECT_EQ(ok, row.get("ok", true).asBool());
            if (ok) {
                ExpectDate(*calendar, row["date"], date);
            } else {
                const OVDate none;
                EXPECT_EQ(date.timestamp, none.timestamp);
                EXPECT_EQ(date.precision, none.precision);
                EXPECT_EQ(date.year, none.year);
            }
            continue;
        }
        const TypedPartLocation result = op == "next" ? calendar->LocateNextTypedPart(text, row["caret"].asInt())
                                                      : calendar->LocateTypedPart(text, row["caret"].asInt());
        EXPECT_EQ(result.text, text);
        EXPECT_EQ(result.start, row["selection"][0].asInt());
        EXPECT_EQ(result.length, row["selection"][1].asInt());
    }
}
