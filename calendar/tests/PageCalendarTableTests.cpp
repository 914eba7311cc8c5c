// The page converts and adds dates itself. This writes what the native calendar gives for a
// spread of timestamps and span additions as one JSON table, compares it with the checked-in
// copy, and the page's Node tests read the same file: neither side can drift alone.
//   ORVEL_WRITE_SHARED_TABLES=1 calendar_PageCalendarTableTests   rewrites the checked-in copy.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include "calendar/OVCalendar.h"
#include "calendar/OVEra.h"
#include "calendar/OVMonth.h"
#include "calendar/OVTimeSpan.h"
#include "calendar/OVWeekday.h"
#include "calendar/tests/OVCalendarTestSupport.h"

namespace {

const std::string kTablePath = std::string(ORVEL_FIXTURES) + "/shared_calendar/arithmetic.json";

// Script numbers are exact to 2^53: every timestamp here stays well inside, and no row reaches
// into the far parts of the 2^53-year eras.
constexpr int64_t kReach = int64_t{1} << 45;

// A small fixed generator, so the table is the same on every machine.
class Sequence {
public:
    explicit Sequence(uint64_t seed) : state(seed) {}
    int64_t Next(int64_t low, int64_t high)
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        uint64_t span = static_cast<uint64_t>(high - low) + 1;
        return low + static_cast<int64_t>((state >> 11) % span);
    }

private:
    uint64_t state;
};

// The page calendar object: the fields the page builds its calendar from.
Json::Value CalendarObject(const OVCalendar& calendar)
{
    Json::Value object;
    object["weekdayIndexAtZero"] = calendar.GetWeekdayIndexAtZero();
    object["hoursInDay"] = calendar.GetHoursInDay();
    object["zeroDateTS"] = Json::Int64(calendar.GetZeroDateTS());
    object["calendarType"] = static_cast<int>(calendar.GetCalendarType());
    for (const OVEra* era : calendar.GetEras()) {
        Json::Value e;
        e["index"] = era->GetIndex();
        e["name"] = era->GetName();
        e["shortName"] = era->GetShortName();
        e["duration"] = Json::Int64(era->GetDuration());
        e["isBackwards"] = era->GetIsBackwards();
        e["hasLeap"] = era->GetHasLeapYears();
        object["eras"].append(e);
    }
    for (const OVMonth* month : calendar.GetMonths()) {
        Json::Value m;
        m["index"] = month->GetIndex();
        m["name"] = month->GetName();
        m["shortName"] = month->GetShortName();
        m["normalDuration"] = month->GetDurationInNormalYear();
        m["leapDuration"] = month->GetDurationInLeapYear();
        object["months"].append(m);
    }
    for (const OVWeekday* weekday : calendar.GetWeekdays()) {
        Json::Value w;
        w["index"] = weekday->GetIndex();
        w["name"] = weekday->GetName();
        w["shortName"] = weekday->GetShortName();
        object["weekdays"].append(w);
    }
    return object;
}

Json::Value DateObject(const OVDate& date)
{
    Json::Value d;
    d["ts"] = Json::Int64(date.timestamp);
    d["era"] = date.eraIndex;
    d["year"] = Json::Int64(date.year);
    d["month"] = date.month;
    d["day"] = date.day;
    d["hour"] = date.hour;
    d["minute"] = date.minute;
    d["second"] = date.second;
    d["weekday"] = date.weekday;
    d["precision"] = static_cast<int>(date.precision);
    return d;
}

struct Named {
    std::string name;
    std::unique_ptr<OVCalendar> calendar;
    std::vector<int64_t> timestamps;
};

// Ten months (one longer in leap years), ten-hour days and five weekdays, with a backward era
// and a forward era before the last, so negative timestamps cross an era of each kind.
std::unique_ptr<OVCalendar> MakeTenHourCalendar()
{
    std::vector<calendar_test::MonthSpec> months = {{36, 36}, {36, 36}, {37, 37}, {36, 36}, {36, 37},
                                                    {36, 36}, {37, 37}, {36, 36}, {36, 36}, {37, 37}};
    return calendar_test::MakeCalendar(
        {{2000, true, true, "Old"}, {700, false, true, "Middle"}, {kReach, false, true, "New"}}, months, 5, 10, 2);
}

std::unique_ptr<OVCalendar> MakeFloatingWeekCalendar()
{
    std::unique_ptr<OVCalendar> calendar = OVCalendar::CreateDefault();
    calendar->SetCalendarType(OVCalendarTypeFloatingWeek);
    // Wednesday 4 March 2015, so weeks since the zero date do not start on a weekday 0.
    calendar->SetZeroDate(calendar->DateFromComponents(1, 2015, 3, 4, 0, 0, 0, OVDatePrecisionDay));
    return calendar;
}

std::vector<OVTimeSpan> Spans()
{
    return {
        OVTimeSpan(0, 1, 0, 0, 0, 0, 0),   OVTimeSpan(0, 12, 0, 0, 0, 0, 0),  OVTimeSpan(1, 0, 0, 0, 0, 0, 0),
        OVTimeSpan(0, -1, 0, 0, 0, 0, 0),  OVTimeSpan(0, -14, 0, 0, 0, 0, 0), OVTimeSpan(-3, 0, 0, 0, 0, 0, 0),
        OVTimeSpan(0, 0, 2, 3, 0, 0, 0),   OVTimeSpan(1, 1, 0, 1, 1, 1, 1),   OVTimeSpan(0, 0, 0, 0, 5, 0, 0),
        OVTimeSpan(0, 0, 0, -1, 0, 0, -1), OVTimeSpan(0, 25, 0, 0, 0, 0, 0),  OVTimeSpan(-2, -5, 0, 0, 0, 30, 0),
    };
}

Json::Value BuildTable()
{
    std::vector<Named> calendars;
    calendars.push_back({"default", OVCalendar::CreateDefault(), {}});
    calendars.push_back({"tenHourFiveWeekday", MakeTenHourCalendar(), {}});
    calendars.push_back({"floatingWeek", MakeFloatingWeekCalendar(), {}});

    const OVCalendar& standard = *calendars[0].calendar;
    auto at = [&](int32_t era, int64_t year, int32_t month, int32_t day, int32_t hour = 0, int32_t minute = 0,
                  int32_t second = 0) {
        return standard.TimestampFromDate(era, year, month, day, hour, minute, second);
    };
    calendars[0].timestamps = {0,
                               -1,
                               -86400,
                               -86401,
                               63460972800,
                               at(1, 2013, 1, 31),
                               at(1, 2012, 2, 29),
                               at(1, 1900, 3, 1),
                               at(1, 2000, 2, 29, 23, 59, 59),
                               at(0, 1, 1, 1),
                               at(0, 4, 12, 31, 12, 30, 0),
                               at(0, 1, 3, 1, 0, 0, 1)};
    calendars[2].timestamps = {63460972800, at(1, 2015, 3, 4), at(1, 2015, 3, 3, 23, 59, 59), at(1, 2015, 3, 11)};

    Json::Value table;
    table["about"] =
        "Written by calendar/tests/PageCalendarTableTests.cpp from the native calendar; read by "
        "web/tests/page/calendar.test.ts";
    Sequence sequence(20130501);
    const std::vector<OVTimeSpan> spans = Spans();
    for (Named& named : calendars) {
        const OVCalendar& calendar = *named.calendar;
        int64_t low = std::max(-kReach, calendar.GetFirstInstant());
        for (int i = 0; i < 40; ++i) {
            // Half near the zero, where eras and leap rules meet; half anywhere.
            int64_t reach = i % 2 == 0 ? int64_t{400} * 366 * calendar.GetSecondsPerDay() : kReach;
            named.timestamps.push_back(sequence.Next(std::max(low, -reach), reach));
        }
        Json::Value entry;
        entry["name"] = named.name;
        entry["calendar"] = CalendarObject(calendar);
        for (int64_t ts : named.timestamps) {
            OVDate date = calendar.DateFromTimestamp(ts);
            entry["timestamps"].append(DateObject(date));
        }
        for (size_t i = 0; i < named.timestamps.size(); ++i) {
            const OVTimeSpan& span = spans[i % spans.size()];
            OVDate start = calendar.DateFromTimestamp(named.timestamps[i]);
            Json::Value row;
            row["start"] = DateObject(start);
            row["span"] = Json::Value(Json::arrayValue);
            for (int64_t count :
                 {span.years, span.months, span.weeks, span.days, span.hours, span.minutes, span.seconds}) {
                row["span"].append(Json::Int64(count));
            }
            row["result"] = DateObject(calendar.AddSpan(start, span));
            entry["additions"].append(row);
        }
        table["calendars"].append(entry);
    }
    return table;
}

TEST(PageCalendarTable, CheckedInTableIsWhatTheNativeCalendarGives)
{
    Json::Value table = BuildTable();
    // Every timestamp must be a number the page holds exactly.
    for (const Json::Value& entry : table["calendars"]) {
        for (const Json::Value& row : entry["timestamps"]) {
            ASSERT_LT(std::abs(row["ts"].asInt64()), int64_t{1} << 53);
        }
        for (const Json::Value& row : entry["additions"]) {
            ASSERT_LT(std::abs(row["result"]["ts"].asInt64()), int64_t{1} << 53);
        }
    }
    if (std::getenv("ORVEL_WRITE_SHARED_TABLES") != nullptr) {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = " ";
        std::ofstream(kTablePath) << Json::writeString(builder, table) << "\n";
    }
    std::ifstream file(kTablePath);
    Json::Value stored;
    Json::CharReaderBuilder reader;
    std::string errors;
    ASSERT_TRUE(file && Json::parseFromStream(reader, file, &stored, &errors)) << kTablePath << ": " << errors;
    ASSERT_EQ(stored["calendars"].size(), table["calendars"].size());
    for (Json::ArrayIndex c = 0; c < table["calendars"].size(); ++c) {
        const Json::Value& want = table["calendars"][c];
        const Json::Value& have = stored["calendars"][c];
        SCOPED_TRACE(want["name"].asString());
        EXPECT_EQ(have["calendar"], want["calendar"]);
        for (const char* list : {"timestamps", "additions"}) {
            ASSERT_EQ(have[list].size(), want[list].size()) << list;
            for (Json::ArrayIndex i = 0; i < want[list].size(); ++i) {
                EXPECT_EQ(have[list][i], want[list][i]) << list << " row " << i;
            }
        }
    }
}

// The rows everyone can check by hand; the table above must hold them too.
TEST(PageCalendarTable, FixedRowsOfTheDefaultCalendar)
{
    std::unique_ptr<OVCalendar> calendar = OVCalendar::CreateDefault();
    OVDate zero = calendar->DateFromTimestamp(0);
    EXPECT_EQ(zero.eraIndex, 1);
    EXPECT_EQ(zero.year, 1);
    EXPECT_EQ(zero.weekday, 1);
    OVDate before = calendar->DateFromTimestamp(-1);
    EXPECT_EQ(before.eraIndex, 0);
    EXPECT_EQ(before.month * 100 + before.day, 1231);
    EXPECT_EQ(before.hour * 10000 + before.minute * 100 + before.second, 235959);
    EXPECT_EQ(calendar->TimestampFromDate(1, 2012, 1, 1, 0, 0, 0), 63460972800);
}

}  // namespace
