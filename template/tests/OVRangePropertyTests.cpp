/*
 * Checks how range properties are read and how they turn pixels, text, amounts and pairs of
 * positions into positions, spans and range values. The date kind and the integer kind stand side
 * by side, because the same call may clamp, refuse or ignore an argument on one and not on the
 * other. The tests ask a property for a result and read it through the base type, or cast it to
 * the concrete span when the amount itself matters. The zoom is state held by the property, so a
 * pixel means whatever the last unit scale set makes it mean.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/json.h>

#include "RangeTestSupport.h"
#include "TemplateTestSupport.h"
#include "foundation/OVDocumentError.h"
#include "foundation/XmlElement.h"
#include "template/OVDateRangePosition.h"
#include "template/OVDateRangeSpan.h"
#include "template/OVDateRangeValue.h"
#include "template/OVIntegerRangeSpan.h"
#include "template/OVIntegerRangeValue.h"

namespace {

using RangeTest::MakeDateProperty;
using RangeTest::MakeIntegerProperty;
using TemplateTest::kMax;
using TemplateTest::kMin;
using TemplateTest::ParseJson;
using TemplateTest::ParseXml;

// The cast is unchecked, so the span must come from a date property; an integer span passed here
// would be undefined behaviour. The returned reference points into the span and must be used while
// that span is alive.
const OVTimeSpan& TimeSpanOf(const OVRangeSpan& span)
{
    return static_cast<const OVDateRangeSpan&>(span).GetValue();
}

// The type word is compared exactly, so "Date" and "Integer" with a capital are refused just like
// an unrelated word. Once the word matches, the concrete reader takes over and its own failure
// reaches the caller unchanged.
TEST(OVRangeProperty, ReadersDispatchOnTheExactTypeWord)
{
    struct JsonCase {
        const char* json;
        int32_t code;
        const char* message;
    };
    // The first three rows fail on the type word, with code 4, and the last two get past it and
    // fail on the guid, with code 3. The code therefore tells which of the two stages refused the
    // object.
    const JsonCase jsonCases[] = {
        {R"({"guid": "1A7E0000-0000-4000-8000-000000000002"})", 4, "range property type is missing"},
        {R"({"guid": "1A7E0000-0000-4000-8000-000000000002", "type": "Date"})", 4,
         "range property type is unknown (expect date or integer)"},
        {R"({"guid": "1A7E0000-0000-4000-8000-000000000002", "type": "hierarchy"})", 4,
         "range property type is unknown (expect date or integer)"},
        // The concrete reader's record passes through.
        {R"({"type": "date"})", 3, "Date Range Property does not have valid guid"},
        {R"({"type": "integer"})", 3, "Integer Range Property does not have valid guid"},
    };
    for (const JsonCase& c : jsonCases) {
        SCOPED_TRACE(c.json);
        OVDocumentError error;
        EXPECT_FALSE(OVRangeProperty::FromJson(ParseJson(c.json), nullptr, 2, error));
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, c.message);
    }
    OVDocumentError error;
    auto integer = OVRangeProperty::FromJson(
        ParseJson(R"({"guid": "1A7E0000-0000-4000-8000-000000000002", "type": "integer"})"), nullptr, 2, error);
    ASSERT_TRUE(integer);
    EXPECT_EQ(integer->GetType(), "integer");

    struct XmlCase {
        const char* body;
        const char* message;
    };
    // The last row has a valid type but no GUID element, so its message names the integer reader
    // instead of the base one. Unlike the JSON rows, it shares code 4 with the type failures.
    const XmlCase xmlCases[] = {
        {"<GUID>1A7E0000-0000-4000-8000-000000000002</GUID><Name>N</Name><IsMandatory>1</IsMandatory>",
         "OVRangeProperty missing Type element"},
        {"<Type>Integer</Type><Name>N</Name><IsMandatory>1</IsMandatory>",
         "OVRangeProperty contains invalid type element (not date or integer)"},
        {"<Type>integer</Type><Name>N</Name><IsMandatory>1</IsMandatory>", "OVIntegerRangeProperty missing ID element"},
    };
    for (const XmlCase& c : xmlCases) {
        SCOPED_TRACE(c.message);
        OVDocumentError failure;
        // The parsed document is a temporary that lives until the end of this full expression, so
        // the root reference stays valid for the whole call.
        EXPECT_FALSE(OVRangeProperty::FromXml(
            *ParseXml(std::string("<RangeProperty>") + c.body + "</RangeProperty>")->GetRoot(), nullptr, 2, failure));
        EXPECT_EQ(failure.code, 4);
        EXPECT_EQ(failure.message, c.message);
    }
}

// The conversions between pixels and values at the current zoom.
TEST(OVRangeProperty, PixelTable)
{
    auto integer = MakeIntegerProperty();  // default unit scale 2.5
    auto date = MakeDateProperty();        // default "year": an average year per 400 pixels
    // An average Gregorian year is 365.2425 days, or 31556952 seconds; spread over 400 pixels that
    // gives 78892.38 seconds per pixel.
    const double yearScale = 31556952.0 / 400;
    struct Row {
        const char* name;
        OVRangeProperty* property;
        double unitScale;  // NAN: never set
        int64_t pixel;
        int64_t valueAtPixel;
        int64_t value;
        int64_t pixelOfValue;
    };
    const double nan = std::nan("");
    // A pixel is multiplied by the unit scale and a value is divided by it. At 0.5, pixel 3 gives
    // 1.5, cut to 1, and value 3 gives pixel 6. At the default 2.5, pixel 4 gives 10 and value 25
    // gives pixel 10. Results beyond 64 bits stop at kMax or kMin instead of wrapping.
    const Row rows[] = {
        {"pixel -1 at 0.5 truncates toward zero", integer.get(), 0.5, -1, 0, -3, -6},
        {"date pixel -1 at 0.5", date.get(), 0.5, -1, 0, 7, 14},
        {"pixel 3 at 0.5", integer.get(), 0.5, 3, 1, 3, 6},
        {"unit scale 0 counts as the default", integer.get(), 0, 4, 10, 25, 10},
        {"date unit scale 0 counts as the default", date.get(), 0, 400, 31556952, 31556952, 400},
        {"below 0 counts as the default", integer.get(), -2, 4, 10, -25, -10},
        {"NaN counts as the default", integer.get(), nan, 4, 10, 25, 10},
        {"far values at fine scales saturate", integer.get(), 1e-6, 0, 0, kMax, kMax},
        {"and below", integer.get(), 1e-6, 0, 0, kMin, kMin},
        {"far pixels at wide scales saturate", integer.get(), 1e6, kMax, kMax, 0, 0},
        {"and below", integer.get(), 1e6, kMin, kMin, 0, 0},
        {"date at the limit", date.get(), yearScale, kMax / 2, kMax, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share two properties, so each row must set its own scale first; otherwise it
        // would measure with the one left by an earlier row.
        row.property->SetUnitScale(row.unitScale);
        auto position = row.property->PositionAtPixel(row.pixel);
        if (row.property == date.get()) {
            // The calendar holds far timestamps within its own range.
            EXPECT_EQ(position->GetValue(), date->GetCalendar()->DateFromTimestamp(row.valueAtPixel).timestamp);
        } else {
            EXPECT_EQ(position->GetValue(), row.valueAtPixel);
        }
        auto value = row.property->PositionFromValue(row.value, 8);
        EXPECT_EQ(row.property->PixelOfPosition(*value), row.pixelOfValue);
    }
    // A property made in memory with no zoom at all divides by one unit per pixel.
    auto bare = OVIntegerRangeProperty_Auto::Create(true, 0, Guid::NewGuid(), "Bare", 0, 0, 0);
    EXPECT_EQ(bare->PixelOfPosition(*bare->PositionFromValue(9, 0)), 9);

    // A value made at a pixel starts with a zero span and with -1 as its maximum unit scale. The
    // zoom left by the table does not matter here, since the position is not checked.
    auto atPixel = integer->CreateRangeValueAtPixel(4);
    EXPECT_TRUE(atPixel->GetSpan()->IsZero());
    EXPECT_EQ(atPixel->GetMaxUnitScale(), -1);
}

// An end before the start is treated differently by the two kinds: a date value collapses to a
// zero span at its start, while an integer value keeps a negative span.
TEST(OVRangeProperty, CreateRangeValueFromEndOnBothKinds)
{
    auto date = MakeDateProperty();
    const OVCalendar& calendar = *date->GetCalendar();
    auto later = date->PositionFromValue(calendar.DateFromComponentsAuto(1, 2020, 3, 1, 0, 0, 0).timestamp, 5);
    auto earlier = date->PositionFromValue(calendar.DateFromComponentsAuto(1, 2020, 1, 1, 0, 0, 0).timestamp, 5);
    // The start is read now because the position is moved into the new value on the next line.
    const int64_t start = later->GetValue();
    auto backwards = date->CreateRangeValueFromEnd(std::move(later), std::move(earlier), 0.5);
    EXPECT_TRUE(backwards->GetSpan()->IsZero());
    EXPECT_EQ(backwards->GetEndPosition()->GetValue(), start);
    EXPECT_EQ(backwards->GetMaxUnitScale(), 0.5);

    // Two months from 1 January reach 1 March and three more days reach 4 March, so the span is
    // held in calendar units and not as a count of days.
    auto forwards = date->CreateRangeValueFromEnd(
        date->PositionFromValue(calendar.DateFromComponentsAuto(1, 2020, 1, 1, 0, 0, 0).timestamp, 5),
        date->PositionFromValue(calendar.DateFromComponentsAuto(1, 2020, 3, 4, 0, 0, 0).timestamp, 5), -1);
    EXPECT_EQ(TimeSpanOf(*forwards->GetSpan()).ToString(), "2 months, 3 days");

    auto integer = MakeIntegerProperty();
    auto negative =
        integer->CreateRangeValueFromEnd(integer->PositionFromValue(10, 0), integer->PositionFromValue(7, 0), -1);
    EXPECT_EQ(static_cast<const OVIntegerRangeSpan&>(*negative->GetSpan()).GetValue(), -3);
    EXPECT_EQ(negative->GetEndPosition()->GetValue(), 7);
}

// Unreadable text gives no position at all on a date property, but position 0 on an integer one,
// so only callers of the date kind can tell bad input from a result.
TEST(OVRangeProperty, TextThatIsNeitherADateNorANumber)
{
    auto date = MakeDateProperty();
    auto integer = MakeIntegerProperty();
    EXPECT_FALSE(date->ParsePosition("the morning after"));
    ASSERT_TRUE(integer->ParsePosition("the morning after"));
    EXPECT_EQ(integer->ParsePosition("the morning after")->GetValue(), 0);
}

TEST(OVRangeProperty, SpanFromParts)
{
    auto date = MakeDateProperty();
    struct Case {
        const char* name;
        std::vector<RangeSpanPart> parts;
        OVTimeSpan expected;
    };
    // A part is an amount followed by a unit code, where 2 to 8 run from year through month, week,
    // day, hour and minute to second. A repeated unit replaces the earlier amount instead of
    // adding to it, so 3 and then 5 years give 5.
    const Case cases[] = {
        {"two year parts keep the later", {{3, 2}, {5, 2}}, OVTimeSpan(5, 0, 0, 0, 0, 0, 0)},
        {"every unit", {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}}, OVTimeSpan(1, 2, 3, 4, 5, 6, 7)},
        {"other codes ignored", {{9, 9}, {4, 1}, {2, 5}}, OVTimeSpan(0, 0, 0, 2, 0, 0, 0)},
        {"no parts", {}, OVTimeSpan()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TimeSpanOf(*date->SpanFromParts(c.parts)), c.expected);
    }
    auto integer = MakeIntegerProperty();
    // An integer span takes the amount of its first part and ignores the unit code, so {4, 5}
    // gives 4 and the second part has no effect.
    EXPECT_EQ(static_cast<const OVIntegerRangeSpan&>(*integer->SpanFromParts({{4, 5}, {9, 2}})).GetValue(), 4);
    EXPECT_TRUE(integer->SpanFromParts({})->IsZero());
    EXPECT_EQ(TimeSpanOf(*date->SpanFromAmount(3, 4)), OVTimeSpan(0, 0, 3, 0, 0, 0, 0));
    EXPECT_TRUE(date->SpanFromAmount(3, 1)->IsZero());
    EXPECT_EQ(TimeSpanOf(*date->UnitSpan(7)), OVTimeSpan(0, 0, 0, 0, 0, 1, 0));
    // Ninety seconds stay ninety seconds; they are not carried over into one minute and thirty
    // seconds.
    EXPECT_EQ(TimeSpanOf(*date->SpanFromValue(90)), OVTimeSpan(0, 0, 0, 0, 0, 0, 90));
}

// The span is first taken in full, and then the units finer than the coarser of the two precisions
// are dropped.
TEST(OVRangeProperty, SpanBetweenAtPrecisionKeepsTheCoarserPrecision)
{
    auto date = MakeDateProperty();
    const OVCalendar& calendar = *date->GetCalendar();
    const auto at = [&](int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                        OVDatePrecision precision) {
        return OVDateRangePosition_Auto::Create(
            date.get(), calendar.DateFromComponents(1, 2019, month, day, hour, minute, second, precision));
    };
    auto start = at(1, 1, 0, 0, 0, OVDatePrecisionDay);
    auto end = at(3, 10, 10, 30, 15, OVDatePrecisionSecond);
    // Two months lead to 1 March, and the nine days left become one week and two days. The start
    // has only day precision here, yet the time of day is kept, so plain SpanBetween does not cut
    // by precision.
    ASSERT_EQ(TimeSpanOf(*date->SpanBetween(*start, *end)), OVTimeSpan(0, 2, 1, 2, 10, 30, 15));
    struct Case {
        OVDatePrecision startPrecision;
        OVTimeSpan expected;
    };
    // The end is precise to the second, so the start decides each cut. Week precision keeps the
    // one week and drops the two days; year precision leaves nothing, because the dates are less
    // than a year apart.
    const Case cases[] = {
        {OVDatePrecisionSecond, OVTimeSpan(0, 2, 1, 2, 10, 30, 15)},
        {OVDatePrecisionMinute, OVTimeSpan(0, 2, 1, 2, 10, 30, 0)},
        {OVDatePrecisionHour, OVTimeSpan(0, 2, 1, 2, 10, 0, 0)},
        {OVDatePrecisionDay, OVTimeSpan(0, 2, 1, 2, 0, 0, 0)},
        {OVDatePrecisionWeek, OVTimeSpan(0, 2, 1, 0, 0, 0, 0)},
        {OVDatePrecisionMonth, OVTimeSpan(0, 2, 0, 0, 0, 0, 0)},
        {OVDatePrecisionYear, OVTimeSpan()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startPrecision);
        auto from = at(1, 1, 0, 0, 0, c.startPrecision);
        EXPECT_EQ(TimeSpanOf(*date->SpanBetweenAtPrecision(*from, *end)), c.expected);
    }
    // Integers have no precision to cut by, so the result is the plain difference, 1 - 4 = -3.
    auto integer = MakeIntegerProperty();
    EXPECT_EQ(
        static_cast<const OVIntegerRangeSpan&>(
            *integer->SpanBetweenAtPrecision(*integer->PositionFromValue(4, 0), *integer->PositionFromValue(1, 0)))
            .GetValue(),
        -3);
}

}  // namespace
