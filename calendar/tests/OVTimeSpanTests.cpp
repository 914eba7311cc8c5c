/*
 * Pins down how a span of seven signed counts, years down to seconds, turns into text, JSON and
 * XML and back. Most tests walk a table of rows, each compared with exact expected output under a
 * trace that names the row. The forms treat edge cases differently: text has one sign for the
 * whole span, JSON leaves out zero units, and XML writes each unit and needs them on reading. Two
 * small helpers turn literals into parsed documents, and a print hook makes failed comparisons
 * readable.
 */
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <json/reader.h>

#include "calendar/OVTimeSpan.h"
#include "foundation/OVDocumentError.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"

namespace {

// The parse result is not checked here, so a mistyped literal shows up only as a failed
// expectation in the calling test.
Json::Value ParseSpanJson(const std::string& text)
{
    Json::Value value;
    Json::Reader().parse(text, value);
    return value;
}

// Adds the XML declaration so callers pass just the element. The error is dropped, so callers must
// test the returned pointer before using it.
std::unique_ptr<XmlDocument> ParseSpanXml(const std::string& text)
{
    OVDocumentError error;
    return XmlDocument::Parse("<?xml version=\"1.0\"?>" + text, error);
}

}  // namespace

// GoogleTest finds this by argument-dependent lookup when it prints a span in a failure message.
// It has to stay outside the unnamed namespace, where that lookup would not see it.
void PrintTo(const OVTimeSpan& span, std::ostream* out)
{
    *out << span.ToString();
}

TEST(OVTimeSpan, TextsAndPrecision)
{
    struct Case {
        OVTimeSpan span;
        const char* text;
        const char* shortText;
        OVDatePrecision precision;
    };
    // The magnitude of this value, 9223372036854775808, does not fit in int64_t, so plain negation
    // would overflow. The last row expects it printed in full.
    const int64_t kMin = std::numeric_limits<int64_t>::min();
    // Zero units are skipped, and the first non-zero unit alone carries the sign: -2 hours and -30
    // minutes give "-2 hours, 30 minutes". Precision is the smallest non-zero unit, or years for
    // an empty span. Short text uses "m" for both months and minutes.
    const Case kCases[] = {
        {{}, "0 seconds", "0s", OVDatePrecisionYear},
        {{0, 0, 0, 0, 0, 0, 1}, "1 second", "1s", OVDatePrecisionSecond},
        {{0, 0, 2, 0, 0, 0, 0}, "2 weeks", "2w", OVDatePrecisionWeek},
        {{1, 2, 0, 3, 0, 0, 0}, "1 year, 2 months, 3 days", "1y 2m 3d", OVDatePrecisionDay},
        {{0, 0, 0, 0, -2, -30, 0}, "-2 hours, 30 minutes", "-2h 30m", OVDatePrecisionMinute},
        {{1, 0, 0, 3, 0, 5, 0}, "1 year, 3 days, 5 minutes", "1y 3d 5m", OVDatePrecisionMinute},
        {{0, -1, 0, 0, 0, 0, 0}, "-1 month", "-1m", OVDatePrecisionMonth},
        {{5, 0, 0, 0, 0, 0, 0}, "5 years", "5y", OVDatePrecisionYear},
        {{0, 0, 0, 0, 1, 0, 0}, "1 hour", "1h", OVDatePrecisionHour},
        // Later units show their magnitude, whatever their sign.
        {{0, 0, 0, 2, -3, 0, 0}, "2 days, 3 hours", "2d 3h", OVDatePrecisionHour},
        {{kMin, 0, 0, 0, 0, 0, kMin},
         "-9223372036854775808 years, 9223372036854775808 seconds",
         "-9223372036854775808y 9223372036854775808s",
         OVDatePrecisionSecond},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.span.ToString(), c.text);
        EXPECT_EQ(c.span.ToShortString(), c.shortText);
        EXPECT_EQ(c.span.GetPrecision(), c.precision);
    }
}

TEST(OVTimeSpan, ParsesTypedDurations)
{
    struct Case {
        const char* text;
        OVTimeSpan span;
        bool recognised;
    };
    // The first number's sign applies to the whole span, so "3 weeks -2 days" gives +2 days. A
    // lone number means seconds, but the 30 in "1h30" is dropped. A repeated unit keeps its first
    // value. "m" and even "ms" read as months; minutes need at least "mi", so the short text "30m"
    // does not read back as minutes.
    const Case kCases[] = {
        {"", {}, false},
        {"no digits here", {}, false},
        {"2 years 3 months", {2, 3, 0, 0, 0, 0, 0}, true},
        {"90", {0, 0, 0, 0, 0, 0, 90}, true},
        {"45", {0, 0, 0, 0, 0, 0, 45}, true},
        {"90 minutes", {0, 0, 0, 0, 0, 90, 0}, true},
        {"10 min", {0, 0, 0, 0, 0, 10, 0}, true},
        {"5 ms", {0, 5, 0, 0, 0, 0, 0}, true},
        {"2 Months", {0, 2, 0, 0, 0, 0, 0}, true},
        {"2 MONTHS", {0, 2, 0, 0, 0, 0, 0}, true},
        {"3m", {0, 3, 0, 0, 0, 0, 0}, true},
        {"1h30", {0, 0, 0, 0, 1, 0, 0}, true},
        {"  -3 weeks", {0, 0, -3, 0, 0, 0, 0}, true},
        {"3 weeks -2 days", {0, 0, 3, 2, 0, 0, 0}, true},
        {"1 day 2 days", {0, 0, 0, 1, 0, 0, 0}, true},
        {"x1y", {}, false},
        {"3 weeks 2 days", {0, 0, 3, 2, 0, 0, 0}, true},
        {"-1y 2m 3w 4d 5h 6mi 7s", {-1, -2, -3, -4, -5, -6, -7}, true},
        {"9223372036854775807 seconds", {0, 0, 0, 0, 0, 0, 9223372036854775807LL}, true},
        // Numbers beyond 64 bits are not recognised, and nothing escapes.
        {"10000000000000000000 years", {}, false},
        {"1 day 99999999999999999999", {0, 0, 0, 1, 0, 0, 0}, true},
        {"99999999999999999999", {}, false},
        {"1 day 99999999999999999999 hours", {}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // Starts as the opposite of the expected answer, so a parser that never sets the flag
        // fails the row.
        bool recognised = !c.recognised;
        EXPECT_EQ(OVTimeSpan::Parse(c.text, recognised), c.span);
        EXPECT_EQ(recognised, c.recognised);
        // The overload without a flag must give the same span, which is empty for unrecognised
        // text.
        EXPECT_EQ(OVTimeSpan::Parse(c.text), c.span);
    }
    // A pasted megabyte returns at once, unrecognised.
    EXPECT_FALSE([] {
        bool recognised = true;
        OVTimeSpan::Parse(std::string(2 << 20, '1') + " days", recognised);
        return recognised;
    }());
}

TEST(OVTimeSpan, JsonForm)
{
    const OVTimeSpan days(0, 0, 0, 3, 0, 0, 0);
    EXPECT_EQ(OVTimeSpan::FromJson(ParseSpanJson(R"({"days":3})")), days);
    EXPECT_EQ(days.ToJson(), ParseSpanJson(R"({"days":3})"));
    // An empty span is an empty object, not a JSON null; jsoncpp treats the two as unequal.
    EXPECT_EQ(OVTimeSpan().ToJson(), Json::Value(Json::objectValue));
    // Signs are mixed on purpose: JSON keeps one per unit, unlike text. The seconds value would be
    // rounded if it passed through a double.
    const OVTimeSpan all(1, -2, 3, -4, 5, -6, 9223372036854775807LL);
    EXPECT_EQ(OVTimeSpan::FromJson(all.ToJson()), all);
    EXPECT_EQ(all.ToJson()["seconds"].asInt64(), 9223372036854775807LL);
    EXPECT_THROW(OVTimeSpan::FromJson(ParseSpanJson(R"({"weeks":"two"})")), Json::LogicError);
}

// The reporting reader: a unit that would throw from the library's conversion (1e300 used to
// throw out of every reader above the span) fails with code 3 and names the unit.
TEST(OVTimeSpan, JsonFormReportsUnitsOutside64Bits)
{
    struct Case {
        const char* json;
        bool read;
        OVTimeSpan span;
        const char* message;
    };
    const Case cases[] = {
        {R"({"seconds":1e300})", false, {}, "TimeSpan has invalid seconds"},
        {R"({"days":-1e19})", false, {}, "TimeSpan has invalid days"},
        {R"({"years":18446744073709551615})", false, {}, "TimeSpan has invalid years"},
        {R"({"weeks":"two"})", false, {}, "TimeSpan has invalid weeks"},
        {R"({"hours":[1]})", false, {}, "TimeSpan has invalid hours"},
        {R"({"minutes":9223372036854775808.0})", false, {}, "TimeSpan has invalid minutes"},
        {"[]", false, {}, "TimeSpan is not an object"},
        {R"({"days":3,"seconds":-9223372036854775808})", true, OVTimeSpan(0, 0, 0, 3, 0, 0, INT64_MIN), ""},
        {R"({"weeks":1.9,"hours":2.0})", true, OVTimeSpan(0, 0, 1, 0, 2, 0, 0), ""},
        {R"({"months":null,"minutes":true})", true, OVTimeSpan(0, 0, 0, 0, 0, 1, 0), ""},
        {"{}", true, {}, ""},
        // Several bad units name the largest, whatever order the object holds them in.
        {R"({"days":"x","years":"y"})", false, {}, "TimeSpan has invalid years"},
        {R"({"hours":"x","weeks":1e300})", false, {}, "TimeSpan has invalid weeks"},
        {R"({"years":1,"months":2,"weeks":3,"days":4,"hours":5,"minutes":6,"seconds":7})", true,
         OVTimeSpan(1, 2, 3, 4, 5, 6, 7), ""},
        // Only whole, exact keys are units; the others are not read.
        {R"({"Years":1,"year":2,"days ":3,"days":4,"centuries":"x","hours\u0000":5})", true,
         OVTimeSpan(0, 0, 0, 4, 0, 0, 0), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        OVDocumentError error;
        // The nines show what the reader touches: a failed read must leave all seven, while a
        // successful one must replace them all, so "{}" yields zeros.
        OVTimeSpan span(9, 9, 9, 9, 9, 9, 9);
        EXPECT_EQ(OVTimeSpan::FromJson(ParseSpanJson(c.json), span, error), c.read);
        EXPECT_EQ(span, c.read ? c.span : OVTimeSpan(9, 9, 9, 9, 9, 9, 9));
        EXPECT_EQ(error.code, c.read ? 0 : 3);
        EXPECT_EQ(error.message, c.message);
    }
}

TEST(OVTimeSpan, XmlForm)
{
    const OVTimeSpan span(0, 0, 2, 0, 0, 0, -1);
    EXPECT_EQ(span.ToXml()->ToString(0),
              "<TimeSpan>\n\t<Years>0</Years>\n\t<Months>0</Months>\n\t<Weeks>2</Weeks>\n\t<Days>0</Days>\n"
              "\t<Hours>0</Hours>\n\t<Minutes>0</Minutes>\n\t<Seconds>-1</Seconds>\n</TimeSpan>\n");
    OVDocumentError error;
    EXPECT_EQ(OVTimeSpan::FromXml(*span.ToXml(), error), span);
    EXPECT_EQ(error.code, 0);

    // Hours, minutes and seconds are absent too, but the message names Weeks, the largest missing
    // unit.
    auto document = ParseSpanXml("<TimeSpan><Years>4</Years><Months>5</Months><Days>1</Days></TimeSpan>");
    ASSERT_TRUE(document);
    // The years and months that were present are not kept. An empty span is also a valid value, so
    // callers must look at the error code to tell failure apart.
    EXPECT_EQ(OVTimeSpan::FromXml(*document->GetRoot(), error), OVTimeSpan());
    EXPECT_EQ(error.code, 4);
    EXPECT_EQ(error.message, "OVTimeSpan missing Weeks element");
}
