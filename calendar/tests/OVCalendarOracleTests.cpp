// The conversions against calendar_model.py, a model written apart from them in Python (years
// found by counting days, months by walking their lengths, exact integers), which first checks
// itself against Python's datetime. Round trips cannot find a fault that both directions share;
// this can.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/writer.h>

#include "calendar/OVCalendar.h"
#include "calendar/tests/OVCalendarTestSupport.h"

using namespace calendar_test;

namespace {

constexpr int64_t k2To53 = 9007199254740992LL;

struct OracleCase {
    const char* name;
    std::function<std::unique_ptr<OVCalendar>()> make;
};

std::vector<MonthSpec> TenMonths(MonthSpec first)
{
    std::vector<MonthSpec> months(10, MonthSpec{30, 30});
    months.front() = first;
    return months;
}

// The calendars the model is asked about: every path of the conversion and every kind of era.
const std::vector<OracleCase>& Cases()
{
    static const std::vector<OracleCase> kCases = {
        {"standard", [] { return OVCalendar::CreateDefault(); }},
        {"thirteen_months", [] { return MakeThirteenMonthCalendar(); }},
        {"three_eras", [] { return MakeThreeEraCalendar(); }},
        {"plain", [] { return MakePlainCalendar(); }},
        // A month of 35 days that has 34 in leap years: leap years are shorter than normal ones.
        {"leap_shorter",
         [] {
             return MakeCalendar({{1000000000000LL, true, true, "A"},
                                  {1200, false, true, "B"},
                                  {900, true, true, "C"},
                                  {k2To53, false, true, "D"}},
                                 TenMonths({35, 34}), 7, 24, 3);
         }},
        // Leap years as long as normal ones but ordered differently; 6-hour days; a one-year
        // and a zero-length middle era.
        {"leap_equal",
         [] {
             std::vector<MonthSpec> months = TenMonths({30, 29});
             months[4] = {30, 31};
             return MakeCalendar({{1000000000LL, true, false, "A"},
                                  {1, false, true, "B"},
                                  {0, false, true, "C"},
                                  {1000, true, true, "D"},
                                  {k2To53, false, true, "E"}},
                                 months, 5, 6, 2);
         }},
        // Leap years longer, a month empty in normal years only (first and in the middle),
        // 7-hour days, a forward first era and a backwards era without leap years.
        {"leap_longer",
         [] {
             return MakeCalendar({{5000, false, true, "A"},
                                  {0, true, false, "B"},
                                  {800, true, false, "C"},
                                  {1000000000000000LL, false, true, "D"}},
                                 {{0, 3}, {30, 30}, {31, 33}, {0, 1}, {30, 30}, {29, 30}}, 9, 7, 8);
         }},
        // A middle backwards era with leap years shorter, and the last era without leap years.
        {"backwards_leap_shorter",
         [] {
             return MakeCalendar({{k2To53, true, true, "A"}, {2000, true, true, "B"}, {k2To53, false, false, "C"}},
                                 TenMonths({35, 34}), 7, 24, 0);
         }},
    };
    return kCases;
}

std::string Folder()
{
    std::mt19937_64 rng(std::random_device{}());
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("orvel-calendar-model-" + std::to_string(rng()));
    std::filesystem::create_directories(folder);
    return folder.string();
}

}  // namespace

TEST(OVCalendarOracle, ConversionsAgreeWithTheIndependentModel)
{
    const std::string folder = Folder();
    Json::StreamWriterBuilder builder;
    for (const OracleCase& c : Cases()) {
        std::ofstream out(folder + "/" + c.name + ".json");
        out << Json::writeString(builder, c.make()->ToJson(""));
    }
    const std::string command = "/usr/bin/python3 '" + std::string(ORVEL_SOURCE_DIR) +
                                "/calendar/tests/calendar_model.py' '" + folder + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string said;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) {
        said += buffer;
    }
    ASSERT_EQ(pclose(pipe), 0) << said;

    for (const OracleCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        auto calendar = c.make();
        std::ifstream in(folder + "/" + c.name + ".txt");
        ASSERT_TRUE(in) << "no model output";
        std::string line;
        int checked = 0;
        int wrong = 0;
        while (std::getline(in, line) && wrong < 10) {
            std::istringstream fields(line);
            int64_t timestamp = 0;
            int64_t year = 0;
            int32_t era = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, weekday = 0, precision = 0,
                    componentPrecision = 0;
            fields >> timestamp >> era >> year >> month >> day >> hour >> minute >> second >> weekday >> precision >>
                componentPrecision;
            ASSERT_TRUE(fields) << line;
            const OVDate fromTimestamp = calendar->DateFromTimestamp(timestamp);
            const OVDate expected(timestamp, era, year, month, day, hour, minute, second, weekday,
                                  static_cast<OVDatePrecision>(precision));
            const OVDate fromParts = calendar->DateFromComponentsAuto(era, year, month, day, hour, minute, second);
            const auto text = [](const OVDate& d) {
                std::ostringstream out;
                out << d.timestamp << ": era " << d.eraIndex << " year " << d.year << " " << d.month << "/" << d.day
                    << " " << d.hour << ":" << d.minute << ":" << d.second << " weekday " << d.weekday << " precision "
                    << d.precision;
                return out.str();
            };
            if (text(fromTimestamp) != text(expected)) {
                ADD_FAILURE() << "timestamp to date: model " << text(expected) << ", calendar " << text(fromTimestamp);
                ++wrong;
            }
            if (fromParts.timestamp != timestamp || fromParts.weekday != weekday ||
                fromParts.precision != componentPrecision) {
                ADD_FAILURE() << "date to timestamp: model " << text(expected) << " (precision " << componentPrecision
                              << "), calendar " << text(fromParts);
                ++wrong;
            }
            EXPECT_TRUE(calendar->IsValidDate(expected)) << text(expected);
            ++checked;
        }
        EXPECT_GT(checked, 2000);
    }
    std::filesystem::remove_all(folder);
}
