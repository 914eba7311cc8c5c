/*
 * Checks range values, each a position plus a span on a range property, along with the positions
 * and spans they are built from. Values are made by a property or read from JSON or XML with a
 * lookup that finds the property, then written back, edited, undone and listened to. The end is
 * not a separate part of the value: it follows from position, span and property, so the tests read
 * it after an edit to see that the parts still agree. Several JSON tests send the same input
 * through plain and shared readers, which must give the same values and the same errors.
 */
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <json/json.h>

#include "RangeTestSupport.h"
#include "TemplateTestSupport.h"
#include "foundation/ChangeNotifier.h"
#include "foundation/OVDocumentError.h"
#include "foundation/UndoManager.h"
#include "foundation/XmlElement.h"
#include "template/OVDateRangePosition.h"
#include "template/OVDateRangeSpan.h"
#include "template/OVDateRangeValue.h"
#include "template/OVIntegerRangePosition.h"
#include "template/OVIntegerRangeSpan.h"
#include "template/OVIntegerRangeValue.h"

namespace {

using RangeTest::FakeRangeTemplate;
using TemplateTest::ParseJson;
using TemplateTest::ParseXml;

// An empty indentation puts the whole text on one line without spaces, and JsonCpp writes object
// members sorted by key. Expected strings must therefore list their keys in alphabetical order,
// whatever order the input had.
std::string Compact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// Names come back in document order, so comparing the list checks the order of the elements as
// well as their presence.
std::vector<std::string> ChildNames(const XmlElement& element)
{
    std::vector<std::string> names;
    for (const auto& child : element.GetChildren()) {
        names.push_back(child->GetName());
    }
    return names;
}

// A template with a date property "Date" (the default) and an integer property "Chapter".
struct Axes {
    Axes()
    {
        // The order of these two calls matters: the casts below pick the properties by index and
        // are unchecked, so swapping the calls would give both pointers the wrong type.
        lookup.Add(RangeTest::MakeDateProperty());
        lookup.Add(RangeTest::MakeIntegerProperty());
        date = static_cast<OVDateRangeProperty*>(lookup.properties[0].get());
        integer = static_cast<OVIntegerRangeProperty*>(lookup.properties[1].get());
    }
    FakeRangeTemplate lookup;
    // Both pointers are borrowed from the lookup, which keeps the properties alive. Values and
    // positions made from them refer back to the same properties, so the tests declare the Axes
    // before anything built on it.
    OVDateRangeProperty* date = nullptr;
    OVIntegerRangeProperty* integer = nullptr;
};

// ---- Positions ----

TEST(OVDateRangePosition, JsonWithoutPrecisionIsWrittenWithBothKeys)
{
    Axes axes;
    // Noon has an hour but no minutes or seconds. With no precision given, the reader takes hour,
    // which is why the position below is expected to be no finer than that.
    const int64_t noon = axes.date->GetCalendar()->DateFromComponentsAuto(1, 2019, 5, 17, 12, 0, 0).timestamp;
    OVDocumentError error;
    auto position =
        OVDateRangePosition::FromJson(ParseJson("{\"timestamp\": " + std::to_string(noon) + "}"), axes.date, 2, error);
    ASSERT_TRUE(position) << error.message;
    EXPECT_EQ(position->GetPrecision(), OVDatePrecisionHour);
    EXPECT_EQ(position->GetRangeProperty(), axes.date);
    EXPECT_EQ(Compact(position->ToJson("")), "{\"precision\":\"hour\",\"timestamp\":" + std::to_string(noon) + "}");

    OVDocumentError failure;
    // Precision can be worked out from a timestamp but not the other way round, so a position with
    // precision alone is refused.
    EXPECT_FALSE(OVDateRangePosition::FromJson(ParseJson(R"({"precision": "day"})"), axes.date, 2, failure));
    EXPECT_EQ(failure.code, 3);
    EXPECT_EQ(failure.message, "Date without timestamp");
}

// The page form carries the full text, a main text and, when the precision reaches the time of
// day, a separate time text. For an ordinary calendar the main text is the date alone, so 14:00 on
// 17 May has the same main text as that day at day precision.
TEST(OVDateRangePosition, PageStrings)
{
    Axes axes;
    const OVCalendar& calendar = *axes.date->GetCalendar();
    auto hour = OVDateRangePosition_Auto::Create(
        axes.date, calendar.DateFromComponents(1, 2019, 5, 17, 14, 0, 0, OVDatePrecisionHour));
    auto day = OVDateRangePosition_Auto::Create(
        axes.date, calendar.DateFromComponents(1, 2019, 5, 17, 0, 0, 0, OVDatePrecisionDay));
    Json::Value hourPage(Json::objectValue);
    hour->ToUIJson(hourPage);
    Json::Value dayPage(Json::objectValue);
    day->ToUIJson(dayPage);
    EXPECT_EQ(hourPage["precision"].asInt(), 6);
    EXPECT_EQ(hourPage["value"].asInt64(), hour->GetValue());
    EXPECT_EQ(hourPage["timeString"].asString(), "14:00:00");
    EXPECT_NE(hourPage["string"].asString(), hourPage["mainString"].asString());
    EXPECT_EQ(hourPage["mainString"].asString(), dayPage["string"].asString());
    // At day precision the key is left out and not written as an empty string, so a reader of the
    // page form has to test for its presence.
    EXPECT_FALSE(dayPage.isMember("timeString"));
    EXPECT_EQ(dayPage["mainString"].asString(), dayPage["string"].asString());

    // A Zero Hour calendar counts hours from its zero: the main text keeps them.
    auto zeroHour = RangeTest::MakeDateProperty(
        RangeTest::EditedCalendar([](Json::Value& form) { form["displayType"] = "Zero Hour"; }));
    ASSERT_EQ(zeroHour->GetCalendar()->GetCalendarType(), OVCalendarTypeZeroHour);
    auto offset = zeroHour->PositionFromValue(hour->GetValue(), OVDatePrecisionHour);
    Json::Value zeroPage(Json::objectValue);
    offset->ToUIJson(zeroPage);
    EXPECT_EQ(zeroPage["mainString"].asString(), zeroPage["string"].asString());
    EXPECT_TRUE(zeroPage.isMember("timeString"));
}

// A position may be a bare number or an object with a "value" member, and other members of that
// object are ignored. A number with a fraction part of zero, such as 42.0, counts as an integer.
TEST(OVIntegerRangePosition, JsonNumbersAndPageForm)
{
    Axes axes;
    for (const char* text : {"42", "42.0", R"({"value": 42})", R"({"value": 42.0, "other": 1})"}) {
        SCOPED_TRACE(text);
        OVDocumentError error;
        auto position = OVIntegerRangePosition::FromJson(ParseJson(text), axes.integer, 2, error);
        ASSERT_TRUE(position) << error.message;
        EXPECT_EQ(position->GetValue(), 42);
        EXPECT_EQ(position->GetRangeProperty(), axes.integer);
    }
    // Text is not converted even when it holds digits, 42.5 is not rounded, and 1e30 is refused
    // because it does not fit in 64 bits. An array, null and a boolean fail with the same code and
    // message.
    for (const char* text : {R"("42")", "42.5", "1e30", R"({"value": "42"})", "[42]", "null", "true"}) {
        SCOPED_TRACE(text);
        OVDocumentError error;
        EXPECT_FALSE(OVIntegerRangePosition::FromJson(ParseJson(text), axes.integer, 2, error));
        EXPECT_EQ(error.code, 2);
        EXPECT_EQ(error.message, "integer range position has invalid value");
    }
    Json::Value page(Json::objectValue);
    OVIntegerRangePosition_Auto::Create(axes.integer, -1234)->ToUIJson(page);
    // The integer form uses precision 0, puts the same text in both string members and has no time
    // text.
    EXPECT_EQ(Compact(page), R"({"mainString":"-1234","precision":0,"string":"-1234","value":-1234})");
    // The writer uses the object form even though the reader also accepts a bare number, so
    // reading 7 and writing it again gives {"value":7}.
    EXPECT_EQ(Compact(OVIntegerRangePosition_Auto::Create(axes.integer, 7)->ToJson("")), R"({"value":7})");
}

// ---- Spans ----

TEST(OVRangeSpan, PageForms)
{
    struct Case {
        const char* name;
        std::unique_ptr<OVRangeSpan> span;
        const char* expected;
    };
    // Zero units are left out, but a span that is zero throughout still gives one entry, so the
    // page does not get an empty list: years for a date span, precision 0 for an integer span.
    // Units keep their own signs, as the -2 months between positive neighbours show.
    Case cases[] = {
        {"zero date span", OVDateRangeSpan_Auto::Create(OVTimeSpan()), R"([{"precision":2,"value":0}])"},
        {"1 day 3 hours", OVDateRangeSpan_Auto::Create(OVTimeSpan(0, 0, 0, 1, 3, 0, 0)),
         R"([{"precision":5,"value":1},{"precision":6,"value":3}])"},
        {"every part", OVDateRangeSpan_Auto::Create(OVTimeSpan(1, -2, 3, 4, 5, 6, 7)),
         R"([{"precision":2,"value":1},{"precision":3,"value":-2},{"precision":4,"value":3},)"
         R"({"precision":5,"value":4},{"precision":6,"value":5},{"precision":7,"value":6},)"
         R"({"precision":8,"value":7}])"},
        {"zero integer span", OVIntegerRangeSpan_Auto::Create(0), R"([{"precision":0,"value":0}])"},
        {"integer span", OVIntegerRangeSpan_Auto::Create(-9), R"([{"precision":0,"value":-9}])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json::Value array(Json::arrayValue);
        // The span appends to an array owned by the caller, so each row needs a fresh one.
        c.span->AppendUIJson(array);
        EXPECT_EQ(Compact(array), c.expected);
    }

    // The later of two entries with the same unit wins, so 1 day and then 2 days give 2 and not 3.
    // Unit code 9 names no part of a span and is skipped.
    auto twoDays = OVDateRangeSpan::FromUIJson(
        ParseJson(R"([{"precision": 5, "value": 1}, {"precision": 5, "value": 2}, {"precision": 9, "value": 4}])"));
    EXPECT_EQ(twoDays->GetValue(), OVTimeSpan(0, 0, 0, 2, 0, 0, 0));
    // A precision given as text and an entry that is not an object are skipped without an error,
    // which leaves a zero span. Page input does not fail here the way file input does.
    EXPECT_TRUE(OVDateRangeSpan::FromUIJson(ParseJson(R"([{"precision": "5", "value": 1}, 7])"))->IsZero());
    // An integer span takes the first entry, 12, and does not add the second. An empty list gives
    // 0.
    EXPECT_EQ(OVIntegerRangeSpan::FromUIJson(ParseJson(R"([{"value": 12}, {"value": 3}])"))->GetValue(), 12);
    EXPECT_EQ(OVIntegerRangeSpan::FromUIJson(ParseJson("[]"))->GetValue(), 0);

    OVDocumentError error;
    // In a file an integer span is a bare number, unlike an integer position, which may also be an
    // object. The same {"value": 3} that a position accepts is refused here.
    EXPECT_FALSE(OVIntegerRangeSpan::FromJson(ParseJson(R"({"value": 3})"), nullptr, 2, error));
    EXPECT_EQ(error.code, 4);
    EXPECT_EQ(error.message, "integer range position has invalid value");
    auto three = OVIntegerRangeSpan::FromJson(ParseJson("3"), nullptr, 2, error);
    ASSERT_TRUE(three);
    EXPECT_EQ(three->GetValue(), 3);
    EXPECT_EQ(Compact(three->ToJson("")), "3");
}

// ---- Range values ----

std::string DateValueJson(const Axes& /*axes*/, const std::string& extra)
{
    // The extra text is placed straight after the span member, so it must be empty or start with a
    // comma. No range property is named unless the extra text does so, which leaves the choice to
    // the lookup's default.
    return R"({"position": {"precision": "day", "timestamp": 63663206400}, "span": {"days": 2})" + extra + "}";
}

// The plain reader and the one that makes the value, its position and its span shared from the
// start read alike.
using RangeValueReader = std::shared_ptr<OVRangeValue> (*)(const Json::Value&, const OVRangePropertyLookup*, int32_t,
                                                           OVDocumentError&);
// Pairs a reader with the name shown in failure traces, so a test can run the same checks on both.
struct NamedRangeValueReader {
    const char* name;
    RangeValueReader read;
};
// The plain reader's result is wrapped in a shared_ptr so that both entries fit one function type.
// The lambda captures nothing, which is what lets it convert to a plain function pointer. A failed
// read stays empty through the wrapping.
const NamedRangeValueReader kRangeValueReaders[] = {
    {"plain",
     [](const Json::Value& object, const OVRangePropertyLookup* lookup, int32_t fileVersion, OVDocumentError& error) {
         return std::shared_ptr<OVRangeValue>(OVRangeValue::FromJson(object, lookup, fileVersion, error));
     }},
    {"shared", &OVRangeValue::SharedFromJson},
};

TEST(OVRangeValue, JsonDefaultsKeysAndFallbacks)
{
    for (const NamedRangeValueReader& reader : kRangeValueReaders) {
        SCOPED_TRACE(reader.name);
        Axes axes;
        OVDocumentError error;
        // The input names neither a property nor a zoom, and has one member the reader does not
        // know. The default property and -1 fill the gaps and both are written out, while "colour"
        // is carried through to the writer.
        auto value = reader.read(ParseJson(DateValueJson(axes, R"(, "colour": "teal")")), &axes.lookup, 2, error);
        ASSERT_TRUE(value) << error.message;
        EXPECT_EQ(value->GetRangeProperty(), axes.date);
        EXPECT_EQ(value->GetMaxUnitScale(), -1);
        const Json::Value written = value->ToJson("");
        EXPECT_EQ(written["minimumZoom"].asDouble(), -1);
        EXPECT_EQ(written["rangeProperty"].asString(), RangeTest::kDateId.ToString());
        EXPECT_EQ(written["colour"].asString(), "teal");
        EXPECT_EQ(Compact(written["span"]), R"({"days":2})");
        // Two days add 2 * 86400 = 172800 seconds to the start.
        EXPECT_EQ(value->GetEndPosition()->GetValue(), 63663206400 + 2 * 86400);

        // A Guid that names no property falls back to the default, read by the default's reader.
        auto fallback =
            reader.read(ParseJson(DateValueJson(axes, R"(, "rangeProperty": "0BAD0000-0000-4000-8000-000000000000")")),
                        &axes.lookup, 2, error);
        ASSERT_TRUE(fallback) << error.message;
        EXPECT_EQ(fallback->GetRangeProperty(), axes.date);

        // Naming the integer property by its Guid switches to the integer reader, which takes a
        // plain number as span. The end is 10 + 5 = 15.
        auto chapter = reader.read(ParseJson(R"({"rangeProperty": ")" + RangeTest::kIntegerId.ToString() +
                                             R"(", "position": {"value": 10}, "span": 5, "minimumZoom": 0.5})"),
                                   &axes.lookup, 2, error);
        ASSERT_TRUE(chapter) << error.message;
        EXPECT_EQ(chapter->GetRangeProperty(), axes.integer);
        EXPECT_EQ(chapter->GetEndPosition()->GetValue(), 15);
        EXPECT_EQ(chapter->GetMaxUnitScale(), 0.5);
        EXPECT_EQ(Compact(chapter->ToJson("")["span"]), "5");
    }
}

// Members the reader takes are found wherever they stand among others, a null one counts as
// absent, and only the others are kept for the writer; every reader (the choosing ones and the
// forms' own) reads them alike.
TEST(OVRangeValue, JsonMembersAmongOthers)
{
    Axes axes;
    const std::string integerGuid = RangeTest::kIntegerId.ToString();
    struct Case {
        const char* name;
        std::string json;
        // Chooses which form's own reader is used and which property the value is expected to lie
        // on.
        bool integer;
        double zoom;
        std::string written;  // the writer's object, compact
    };
    // A null "q" is kept because the reader does not know it, while a null range property or zoom
    // gives way to the default. A zoom given as text is not converted: "2" becomes -1. The bare
    // position 7 is written as an object, so the text need not match the input even when nothing
    // was lost.
    const Case cases[] = {
        {"members among others",
         R"({"a": 1, "minimumZoom": 2.5, "p": "x", "position": {"precision": "day", "timestamp": 86400}, )"
         R"("q": null, "span": {"days": 1}, "zz": [1]})",
         false, 2.5,
         R"({"a":1,"minimumZoom":2.5,"p":"x","position":{"precision":"day","timestamp":86400},)"
         R"("q":null,"rangeProperty":")" +
             RangeTest::kDateId.ToString() + R"(","span":{"days":1},"zz":[1]})"},
        {"zoom as text, null range property",
         R"({"minimumZoom": "2", "position": {"precision": "day", "timestamp": 0}, "rangeProperty": null, )"
         R"("span": {"days": 1}})",
         false, -1,
         R"({"minimumZoom":-1.0,"position":{"precision":"day","timestamp":0},"rangeProperty":")" +
             RangeTest::kDateId.ToString() + R"(","span":{"days":1}})"},
        {"integer, members in reverse order",
         R"({"span": 3, "rangeProperty": ")" + integerGuid + R"(", "position": 7, "minimumZoom": null, "b": true})",
         true, -1,
         R"({"b":true,"minimumZoom":-1.0,"position":{"value":7},"rangeProperty":")" + integerGuid + R"(","span":3})"},
    };
    using FormReader =
        std::shared_ptr<OVRangeValue> (*)(const Json::Value&, const OVRangePropertyLookup*, OVDocumentError&);
    // Holds the two concrete readers of one style, since a date reader and an integer reader each
    // accept only their own kind of property.
    struct NamedFormReader {
        const char* name;
        FormReader date;
        FormReader integer;
    };
    const NamedFormReader formReaders[] = {
        {"form",
         [](const Json::Value& object, const OVRangePropertyLookup* lookup, OVDocumentError& error) {
             return std::shared_ptr<OVRangeValue>(OVDateRangeValue::FromJson(object, lookup, 2, error));
         },
         [](const Json::Value& object, const OVRangePropertyLookup* lookup, OVDocumentError& error) {
             return std::shared_ptr<OVRangeValue>(OVIntegerRangeValue::FromJson(object, lookup, 2, error));
         }},
        {"shared form",
         [](const Json::Value& object, const OVRangePropertyLookup* lookup, OVDocumentError& error) {
             return std::shared_ptr<OVRangeValue>(OVDateRangeValue::SharedFromJson(object, lookup, 2, error));
         },
         [](const Json::Value& object, const OVRangePropertyLookup* lookup, OVDocumentError& error) {
             return std::shared_ptr<OVRangeValue>(OVIntegerRangeValue::SharedFromJson(object, lookup, 2, error));
         }},
    };
    for (const Case& c : cases) {
        const Json::Value object = ParseJson(c.json);
        // Each case is read in four ways, by the two choosing readers and by the matching form in
        // two styles, and the results are collected first so that one loop can hold them all to
        // the same expectations.
        std::vector<std::pair<std::string, std::shared_ptr<OVRangeValue>>> read;
        for (const NamedRangeValueReader& reader : kRangeValueReaders) {
            OVDocumentError error;
            read.emplace_back(reader.name, reader.read(object, &axes.lookup, 2, error));
        }
        for (const NamedFormReader& reader : formReaders) {
            OVDocumentError error;
            // Only the form that matches the case is called; the other one would refuse the
            // property's type.
            read.emplace_back(reader.name, (c.integer ? reader.integer : reader.date)(object, &axes.lookup, error));
        }
        for (const auto& [reader, value] : read) {
            SCOPED_TRACE(std::string(reader) + ": " + c.name);
            ASSERT_TRUE(value);
            // Both arms are cast to the base pointer because the conditional operator needs one
            // common type for them.
            EXPECT_EQ(value->GetRangeProperty(), c.integer ? static_cast<OVRangeProperty*>(axes.integer)
                                                           : static_cast<OVRangeProperty*>(axes.date));
            EXPECT_EQ(value->GetMaxUnitScale(), c.zoom);
            EXPECT_EQ(Compact(value->ToJson("")), c.written);
        }
    }
}

// A failure inside a part is reported as a failure of the range value. An integer position given
// as text fails with code 2 when read alone, but here the caller sees code 3 and a message naming
// the part of the value.
TEST(OVRangeValue, JsonFailures)
{
    Axes axes;
    // Has no properties, so neither a named property nor a default can be found. Passing no lookup
    // at all must end in the same error.
    FakeRangeTemplate empty;
    struct Case {
        const char* name;
        std::string json;
        const OVRangePropertyLookup* lookup;
        int32_t code;
        const char* message;
    };
    const std::string integerGuid = RangeTest::kIntegerId.ToString();
    const std::string dateGuid = RangeTest::kDateId.ToString();
    // Each row leaves out or spoils one thing. The date row without a span has a position with
    // only a timestamp, which is valid by itself, so the span is what fails.
    const Case cases[] = {
        {"no range property at all", DateValueJson(axes, ""), &empty, 3, "Range value without range property"},
        {"no template", DateValueJson(axes, ""), nullptr, 3, "Range value without range property"},
        {"date value without span", R"({"position": {"timestamp": 0}})", &axes.lookup, 3,
         "date range value has missing or invalid span"},
        {"date value without position", R"({"span": {}})", &axes.lookup, 3,
         "date range value has missing or invalid position"},
        {"integer value with a text position",
         R"({"rangeProperty": ")" + integerGuid + R"(", "position": "4", "span": 1})", &axes.lookup, 3,
         "integer range value has missing or invalid position"},
        {"integer value with an object span",
         R"({"rangeProperty": ")" + integerGuid + R"(", "position": 4, "span": {"value": 1}})", &axes.lookup, 3,
         "integer range value has missing or invalid span"},
    };
    for (const NamedRangeValueReader& reader : kRangeValueReaders) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(reader.name) + ": " + c.name);
            OVDocumentError error;
            EXPECT_FALSE(reader.read(ParseJson(c.json), c.lookup, 2, error));
            EXPECT_EQ(error.code, c.code);
            EXPECT_EQ(error.message, c.message);
        }
    }
    // The form's own readers check the property's type.
    OVDocumentError error;
    // These readers do not switch to the other form as the choosing ones do: a property of the
    // wrong type gives code 11. The error record is reused from call to call, and the changing
    // messages show that each failure overwrites the one before.
    EXPECT_FALSE(OVDateRangeValue::FromJson(
        ParseJson(R"({"rangeProperty": ")" + integerGuid + R"(", "position": 4, "span": 1})"), &axes.lookup, 2, error));
    EXPECT_EQ(error.code, 11);
    EXPECT_EQ(error.message, "OVRangeProperty type not 'date' as expected");
    EXPECT_FALSE(OVIntegerRangeValue::FromJson(ParseJson(DateValueJson(axes, "")), &axes.lookup, 2, error));
    EXPECT_EQ(error.code, 11);
    EXPECT_EQ(error.message, "OVRangeProperty type not 'integer' as expected");
    EXPECT_FALSE(OVDateRangeValue::FromJson(ParseJson(DateValueJson(axes, "")), &empty, 2, error));
    EXPECT_EQ(error.message, "Range value without range property");
    EXPECT_FALSE(OVDateRangeValue::SharedFromJson(
        ParseJson(R"({"rangeProperty": ")" + integerGuid + R"(", "position": 4, "span": 1})"), &axes.lookup, 2, error));
    EXPECT_EQ(error.code, 11);
    EXPECT_EQ(error.message, "OVRangeProperty type not 'date' as expected");
    EXPECT_FALSE(OVIntegerRangeValue::SharedFromJson(ParseJson(DateValueJson(axes, "")), &axes.lookup, 2, error));
    EXPECT_EQ(error.code, 11);
    EXPECT_EQ(error.message, "OVRangeProperty type not 'integer' as expected");
}

// Replacing the span or the position keeps the other part and moves the end. Setting the end keeps
// the position and works out a new span.
TEST(OVRangeValue, EndFollowsSetSpanAndSetEndPosition)
{
    Axes axes;
    auto value = axes.date->CreateRangeValueFromValues(0, 3600);
    EXPECT_EQ(value->GetEndPosition()->GetValue(), 3600);
    value->SetSpan(axes.date->SpanFromAmount(2, OVDatePrecisionDay));
    EXPECT_EQ(value->GetEndPosition()->GetValue(), 2 * 86400);
    // The value starts at timestamp 0, the first day of year 1 in this calendar, so an end on 4
    // March gives a span of two months and three days.
    const OVDate march = axes.date->GetCalendar()->DateFromComponentsAuto(1, 1, 3, 4, 0, 0, 0);
    value->SetEndPosition(axes.date->PositionFromValue(march.timestamp, 5));
    EXPECT_EQ(static_cast<const OVDateRangeSpan&>(*value->GetSpan()).GetValue(), OVTimeSpan(0, 2, 0, 3, 0, 0, 0));
    EXPECT_EQ(value->GetEndPosition()->GetValue(), march.timestamp);
    // The span is kept in calendar units while the start moves to 2 January: two months lead to 2
    // March and three days to 5 March. Moving the old end by a fixed number of seconds would be a
    // different rule, even where the results agree.
    value->SetPosition(axes.date->PositionFromValue(86400, 5));
    EXPECT_EQ(value->GetEndPosition()->GetValue(),
              axes.date->GetCalendar()->DateFromComponentsAuto(1, 1, 3, 5, 0, 0, 0).timestamp);
    // The end lies on the value's property: its page form is that of the same date made by the
    // property itself, formatted texts included.
    EXPECT_EQ(value->GetEndPosition()->GetRangeProperty(), axes.date);
    Json::Value endPage(Json::objectValue);
    value->GetEndPosition()->ToUIJson(endPage);
    Json::Value madePage(Json::objectValue);
    // The same timestamp and precision are used, so any difference in the texts could come only
    // from the property the end was tied to.
    axes.date->PositionFromValue(value->GetEndPosition()->GetValue(), value->GetEndPosition()->GetPrecision())
        ->ToUIJson(madePage);
    EXPECT_TRUE(endPage.isMember("string"));
    EXPECT_EQ(Compact(endPage), Compact(madePage));
    // Without a property there is no end.
    auto loose = OVIntegerRangeValue_Auto::Create(nullptr, -1, OVIntegerRangePosition_Auto::Create(nullptr, 3),
                                                  OVIntegerRangeSpan_Auto::Create(2));
    EXPECT_EQ(loose->GetEndPosition(), nullptr);

    auto chapters = axes.integer->CreateRangeValueFromValues(10, 0);
    chapters->SetSpan(axes.integer->SpanFromValue(5));
    EXPECT_EQ(chapters->GetEndPosition()->GetValue(), 15);
    // An end before the start is kept for integers: 4 - 10 gives a span of -6, and the formatted
    // text runs from 10 to 4.
    chapters->SetEndPosition(axes.integer->PositionFromValue(4, 0));
    EXPECT_EQ(static_cast<const OVIntegerRangeSpan&>(*chapters->GetSpan()).GetValue(), -6);
    EXPECT_EQ(axes.integer->FormatRangeValue(*chapters), "10 - 4");

    Json::Value page(Json::objectValue);
    chapters->ToUIJson(page);
    EXPECT_EQ(Compact(page["span"]), R"([{"precision":0,"value":-6}])");
    EXPECT_EQ(page["endPosition"]["value"].asInt64(), 4);
    EXPECT_EQ(page["position"]["value"].asInt64(), 10);
    // The zoom is part of the file form but not of the page form.
    EXPECT_FALSE(page.isMember("minimumZoom"));
}

// Undo has to bring back the replaced position object and leave the end matching it, with edits
// made directly to the new position undone first.
TEST(OVRangeValue, UndoRestoresThePositionAndItsEnd)
{
    Axes axes;
    UndoManager manager;
    manager.EnableRecording();
    auto value = axes.integer->CreateRangeValueFromValues(10, 5);
    // The value is made before it gets a manager, so its creation leaves no undo step and the
    // first label belongs to SetPosition.
    value->SetUndoManager(&manager);
    value->SetPosition(axes.integer->PositionFromValue(20, 0));
    EXPECT_EQ(TemplateTest::UndoLabels(manager), std::vector<std::string>{"IntegerRangeValue Position"});
    EXPECT_EQ(value->GetEndPosition()->GetValue(), 25);
    // The new child records its own edits into the value's manager.
    static_cast<OVIntegerRangePosition*>(value->GetPosition())->SetValue(21);
    EXPECT_EQ(TemplateTest::UndoLabels(manager),
              (std::vector<std::string>{"IntegerRangeValue Position", "IntegerRangePosition Value"}));
    // The first undo takes the new position from 21 back to 20, and the second puts back the old
    // position at 10. With the span still 5, the end is 15 again.
    manager.Undo();
    manager.Undo();
    EXPECT_EQ(value->GetPosition()->GetValue(), 10);
    EXPECT_EQ(value->GetEndPosition()->GetValue(), 15);
}

// The shared reader makes the position and the span together: each must outlive the other's
// replacement (unrecorded, so nothing else holds the replaced one), and an undo action holding a
// replaced one must bring back its amount.
TEST(OVRangeValue, SharedReadPartsOutliveEachOthersReplacement)
{
    Axes axes;
    struct Case {
        const char* name;
        std::string json;
        int64_t start;
        int64_t end;
    };
    const Case cases[] = {
        {"date", DateValueJson(axes, ""), 63663206400, 63663206400 + 2 * 86400},
        {"integer", R"({"rangeProperty": ")" + RangeTest::kIntegerId.ToString() + R"(", "position": 10, "span": 5})",
         10, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OVDocumentError error;
        std::shared_ptr<OVRangeValue> value = OVRangeValue::SharedFromJson(ParseJson(c.json), &axes.lookup, 2, error);
        ASSERT_TRUE(value) << error.message;
        OVRangeProperty* property = value->GetRangeProperty();
        // The span's text is kept as the reference, because the span object itself is replaced
        // further down.
        const std::string spanText = Compact(value->GetSpan()->ToJson(""));

        // No manager is attached yet, so the replaced position is not kept by an undo step. The
        // span must still read the same, and the end moves by one along with the start.
        value->SetPosition(property->PositionFromValue(c.start + 1, 0));
        EXPECT_EQ(Compact(value->GetSpan()->ToJson("")), spanText);
        EXPECT_EQ(value->GetEndPosition()->GetValue(), c.end + 1);

        std::shared_ptr<OVRangeValue> twin = OVRangeValue::SharedFromJson(ParseJson(c.json), &axes.lookup, 2, error);
        ASSERT_TRUE(twin) << error.message;
        // The span between a position and itself is zero. A second value is read so that the span
        // is replaced while the position is still the one it was made with, which is the opposite
        // order to the first value.
        twin->SetSpan(property->SpanBetween(*twin->GetPosition(), *twin->GetPosition()));
        EXPECT_EQ(twin->GetPosition()->GetValue(), c.start);
        EXPECT_EQ(twin->GetEndPosition()->GetValue(), c.start);

        UndoManager manager;
        manager.EnableRecording();
        value->SetUndoManager(&manager);
        // Now the replacement is recorded, so the undo step is what holds the old span. The value
        // already starts at c.start + 1, so a zero span ends there, and undoing brings back the
        // end at c.end + 1.
        value->SetSpan(property->SpanBetween(*value->GetPosition(), *value->GetPosition()));
        EXPECT_EQ(value->GetEndPosition()->GetValue(), c.start + 1);
        manager.Undo();
        EXPECT_EQ(Compact(value->GetSpan()->ToJson("")), spanText);
        EXPECT_EQ(value->GetEndPosition()->GetValue(), c.end + 1);
    }
}

// Whoever hears a value's position or span replaced reads the end that follows from it, whether
// the value was made by a reader or by its property.
TEST(OVRangeValue, ListenersOfAReplacedPartSeeTheNewEnd)
{
    Axes axes;
    // Reads the value's end from inside the callback, not afterwards. An entry is therefore right
    // only if the new part is in place before listeners are told. Entries have the form kind:end.
    class EndLog : public ChangeListener {
    public:
        explicit EndLog(OVRangeValue& value) : value(value) {}
        void DidChange(void* /*owner*/, int32_t kind) override
        {
            seen.push_back(std::to_string(kind) + ":" + std::to_string(value.GetEndPosition()->GetValue()));
        }
        void ObjectDestroyed(void* /*owner*/) override {}
        std::vector<std::string> seen;

    private:
        // A reference and not a share of ownership, so the value must outlive the log.
        OVRangeValue& value;
    };
    // These are the kinds the value's notifier reports for its position and its span. They also
    // form the first half of each logged entry.
    constexpr int32_t kPosition = 2;
    constexpr int32_t kSpan = 3;
    OVDocumentError error;
    std::vector<std::pair<const char*, std::shared_ptr<OVRangeValue>>> values;
    values.emplace_back("made", axes.integer->CreateRangeValueFromValues(10, 5));
    values.emplace_back(
        "read", OVRangeValue::SharedFromJson(ParseJson(R"({"rangeProperty": ")" + RangeTest::kIntegerId.ToString() +
                                                       R"(", "position": 10, "span": 5})"),
                                             &axes.lookup, 2, error));
    for (const auto& [name, value] : values) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(value) << error.message;
        EndLog log(*value);
        value->Notifier().AddListener(&log, kPosition);
        value->Notifier().AddListener(&log, kSpan);
        // Starting from 10 with span 5, the new position 20 gives end 25 and the new span 7 gives
        // end 27. Setting the end to 40 changes the span to 20, so it is reported as a span change
        // and the position listener hears nothing.
        value->SetPosition(axes.integer->PositionFromValue(20, 0));
        value->SetSpan(axes.integer->SpanFromValue(7));
        value->SetEndPosition(axes.integer->PositionFromValue(40, 0));
        EXPECT_EQ(log.seen, (std::vector<std::string>{"2:25", "3:27", "3:40"}));
        // The log goes out of scope with this iteration while the value lives on in the vector, so
        // it must be removed here or the notifier would keep a dangling pointer.
        value->Notifier().RemoveListener(&log);
    }
}

// A missing position and a missing span are both mistakes of the caller, caught by an assertion
// and not reported through an error record. With NDEBUG defined, EXPECT_DEBUG_DEATH only runs the
// statement and expects no death. The empty pattern accepts whatever the assertion prints.
TEST(OVRangeValue, CreateWithoutAPositionIsACallersError)
{
    Axes axes;
    EXPECT_DEBUG_DEATH(OVIntegerRangeValue_Auto::Create(axes.integer, -1, nullptr, OVIntegerRangeSpan_Auto::Create(1)),
                       "");
    EXPECT_DEBUG_DEATH(
        OVDateRangeValue_Auto::Create(axes.date, -1, OVDateRangePosition_Auto::Create(axes.date, OVDate()), nullptr),
        "");
}

// Unlike JSON, the XML form refers to the property by name and not by Guid, and the position
// element repeats that name so that it can be read without its value.
TEST(OVRangeValue, XmlFormsAndChoosingReaders)
{
    Axes axes;
    auto value = axes.date->CreateRangeValueFromValues(86400, 7200);
    const std::unique_ptr<XmlElement> element = value->ToXml("");
    EXPECT_EQ(element->GetName(), "DateRangeValue");
    EXPECT_EQ(ChildNames(*element), (std::vector<std::string>{"Position", "Span", "RangeProperty", "MinimumZoom"}));
    EXPECT_EQ(element->FindChild("MinimumZoom")->GetText(), "-1.000000");
    EXPECT_EQ(element->FindChild("RangeProperty")->GetText(), "Date");
    EXPECT_EQ(ChildNames(*element->FindChild("Position")), (std::vector<std::string>{"Value", "RangeProperty"}));
    // With no property there is no name to write, so the element is left out instead of being
    // written empty.
    EXPECT_EQ(ChildNames(*OVDateRangePosition_Auto::Create(nullptr, OVDate())->ToXml("")),
              std::vector<std::string>{"Value"});

    // Whatever the element is called, the named property's reader reads it.
    element->SetName("SomethingElse");
    OVDocumentError error;
    auto read = OVRangeValue::FromXml(*element, &axes.lookup, 2, error);
    ASSERT_TRUE(read) << error.message;
    EXPECT_EQ(read->GetPosition()->GetValue(), 86400);
    // The start and span survive the trip through XML: 86400 + 7200 = 93600.
    EXPECT_EQ(read->GetEndPosition()->GetValue(), 86400 + 7200);
    EXPECT_EQ(read->GetMaxUnitScale(), -1);

    auto chapters = axes.integer->CreateRangeValueFromValues(-3, 8);
    auto chapterElement = chapters->ToXml("");
    EXPECT_EQ(ChildNames(*chapterElement),
              (std::vector<std::string>{"Position", "Span", "RangeProperty", "MinimumZoom"}));
    auto readChapters = OVRangeValue::FromXml(*chapterElement, &axes.lookup, 2, error);
    ASSERT_TRUE(readChapters) << error.message;
    EXPECT_EQ(readChapters->GetEndPosition()->GetValue(), 5);

    // The position is read alone, and its own RangeProperty child is what selects the integer
    // reader.
    auto position = OVRangePosition::FromXml(*chapterElement->FindChild("Position"), &axes.lookup, 2, error);
    ASSERT_TRUE(position);
    EXPECT_EQ(position->GetValue(), -3);

    struct Case {
        const char* name;
        std::string xml;
        int32_t code;
        const char* message;
    };
    // A value with no property named fails here, although the lookup has a default that the JSON
    // reader would have used. Position is checked before span, and an empty element counts as
    // invalid, not as missing, so the two cases have different messages. The property is looked up
    // first, so a row with an unknown name needs no other parts.
    const Case cases[] = {
        {"no property named", "<V><Position/></V>", 4, "OVRangeValue missing RangeProperty element"},
        {"unknown name", "<V><RangeProperty>Era</RangeProperty></V>", 4,
         "OVRangeValue contains invalid RangeProperty element"},
        {"date without position", "<V><RangeProperty>Date</RangeProperty></V>", 4,
         "OVDateRangeValue missing Position element"},
        {"date with a bad position", "<V><RangeProperty>Date</RangeProperty><Position/></V>", 4,
         "OVDateRangeValue contains invalid Position element"},
        {"integer without span", "<V><RangeProperty>Chapter</RangeProperty><Position><Value>3</Value></Position></V>",
         4, "OVIntegerRangeValue missing Span element"},
        {"integer with a bad span",
         "<V><RangeProperty>Chapter</RangeProperty><Position><Value>3</Value></Position><Span/></V>", 4,
         "OVIntegerRangeValue contains invalid Span element"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OVDocumentError failure;
        EXPECT_FALSE(OVRangeValue::FromXml(*ParseXml(c.xml)->GetRoot(), &axes.lookup, 2, failure));
        EXPECT_EQ(failure.code, c.code);
        EXPECT_EQ(failure.message, c.message);
    }
    OVDocumentError failure;
    // A position on its own follows the same two rules as a value: it must name its property, and
    // the name must be known to the lookup. A valid Value child does not make up for the missing
    // name.
    EXPECT_FALSE(OVRangePosition::FromXml(*ParseXml("<P><Value>3</Value></P>")->GetRoot(), &axes.lookup, 2, failure));
    EXPECT_EQ(failure.message, "OVRangePosition missing RangeProperty element");
    EXPECT_FALSE(OVRangePosition::FromXml(*ParseXml("<P><RangeProperty>Era</RangeProperty></P>")->GetRoot(),
                                          &axes.lookup, 2, failure));
    EXPECT_EQ(failure.message, "OVRangePosition contains invalid RangeProperty element");
}

}  // namespace
