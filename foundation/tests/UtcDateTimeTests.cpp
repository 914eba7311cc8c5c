/*
 * Checks how UtcDateTime turns text into six integer fields, writes them back with a +0000 suffix
 * and reads the clock. The parsing and formatting tests walk tables of rows, and Fields gathers
 * the object's members into one value that can be compared whole. Neither direction checks ranges,
 * so the tables hold impossible dates on purpose.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <stdexcept>
#include <string>

#include "foundation/UtcDateTime.h"

namespace {

struct Fields {
    int32_t year, month, day, hour, minute, second;
};

Fields Of(const UtcDateTime& t)
{
    return {t.year, t.month, t.day, t.hour, t.minute, t.second};
}

bool operator==(const Fields& a, const Fields& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second;
}

}  // namespace

TEST(UtcDateTime, Parses)
{
    struct Case {
        const char* text;
        Fields fields;
    };
    // Repeated separators count as one, so "--01" gives month 1 and not -1. The zone is read past
    // without being applied: with -0800 the hour is still 7.
    const Case cases[] = {
        {"2019-01-29 07:05:09 +0000", {2019, 1, 29, 7, 5, 9}}, {"2019-01-29 07:05:09", {2019, 1, 29, 7, 5, 9}},
        {"2019--01-29 07:05:09", {2019, 1, 29, 7, 5, 9}},      {"2019-01-29   07::05:09 -0800", {2019, 1, 29, 7, 5, 9}},
        {"2019-01-29 07:05:09x", {2019, 1, 29, 7, 5, 9}},      {"2019-01x-29 07:05:09", {2019, 1, 29, 7, 5, 9}},
        {" 999-13-40 25:61:99", {999, 13, 40, 25, 61, 99}},  // nothing is validated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(Of(UtcDateTime(std::string(c.text))) == c.fields);
    }
}

TEST(UtcDateTime, UnreadableTextThrows)
{
    const char* invalid[] = {"", "2019-01-29", "x019-01-29 07:05:09", "2019-01-29 07:05:", "-2019-01-29 07:05:09"};
    for (const char* text : invalid) {
        SCOPED_TRACE(text);
        EXPECT_THROW(UtcDateTime{std::string(text)}, std::invalid_argument);
    }
    // The year has digits but exceeds the int32_t maximum of 2147483647, so the exception type
    // differs from that for unreadable text.
    EXPECT_THROW(UtcDateTime{std::string("99999999999-01-29 07:05:09")}, std::out_of_range);
}

TEST(UtcDateTime, Formats)
{
    struct Case {
        Fields fields;
        const char* text;
    };
    // Fields other than the year are padded to two characters, sign included: -3 already fills
    // both yet gets a zero, giving "0-3", while 100 is written in full.
    const Case cases[] = {
        {{2019, 1, 29, 7, 5, 9}, "2019-01-29 07:05:09 +0000"},
        {{999, 0, 1, 0, 0, 0}, "999-00-01 00:00:00 +0000"},
        {{1900, 1, 1, 0, 0, 0}, "1900-01-01 00:00:00 +0000"},
        {{2020, 12, 31, 23, 59, 59}, "2020-12-31 23:59:59 +0000"},
        {{-5, -3, 100, 10, 10, 10}, "-5-0-3-100 10:10:10 +0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        UtcDateTime t;
        t.Set(c.fields.year, c.fields.month, c.fields.day, c.fields.hour, c.fields.minute, c.fields.second);
        EXPECT_EQ(t.ToString(), c.text);
    }
    const UtcDateTime parsed(std::string("2019-01-29 07:05:09 +0000"));
    EXPECT_EQ(parsed.ToString(), "2019-01-29 07:05:09 +0000");
}

TEST(UtcDateTime, NowIsUtc)
{
    const std::time_t before = std::time(nullptr);
    const std::string now = UtcDateTime::NowString();
    const std::time_t after = std::time(nullptr);
    // Stops the test on a short string, where size() - 6 would wrap around and substr would throw.
    ASSERT_GE(now.size(), 6u);
    EXPECT_EQ(now.substr(now.size() - 6), " +0000");

    // timegm is the inverse of the UTC break-down: the text must name a second between the two
    // readings of the clock.
    const UtcDateTime parsed(now);
    // tm counts years from 1900 and months from 0, hence the two subtractions below.
    std::tm parts{};
    parts.tm_year = parsed.year - 1900;
    parts.tm_mon = parsed.month - 1;
    parts.tm_mday = parsed.day;
    parts.tm_hour = parsed.hour;
    parts.tm_min = parsed.minute;
    parts.tm_sec = parsed.second;
    const std::time_t seconds = ::timegm(&parts);
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);

    // Local time may differ from the UTC bounds by the zone offset, so only plausible ranges are
    // checked.
    const UtcDateTime local = UtcDateTime::NowLocal();
    EXPECT_GE(local.month, 1);
    EXPECT_LE(local.month, 12);
    EXPECT_GT(local.year, 2000);
}
