/*
 * Checks the date kind of range property: its setters and undo hand-over, its JSON and XML
 * readers, tick steps, floors and step counts, typed text, and the present moment. Most tests walk
 * a table of rows against a property from MakeDateProperty, and take expected dates from that
 * property's own calendar, so both sides share one time scale whose zero is the start of AD 1. The
 * small helpers at the top build one-part spans and unwrap the range types to the date or span
 * inside. The tests are independent except for the clock, which is shared by the whole class: the
 * last test replaces it, feeds it through testNow and must put it back.
 */
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/json.h>

#include "RangeTestSupport.h"
#include "TemplateTestSupport.h"
#include "calendar/OVEra.h"
#include "foundation/OVDocumentError.h"
#include "foundation/UndoManager.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"
#include "template/OVDateRangePosition.h"
#include "template/OVDateRangeSpan.h"
#include "template/OVDateRangeValue.h"

namespace {

using RangeTest::MakeDateProperty;
using TemplateTest::ParseJson;
using TemplateTest::ParseXml;

// The constructor's arguments run years, months, weeks, days, hours, minutes, seconds. This helper
// and the six after it fill exactly one of them, which matters because FloorToSpan treats a span
// of several parts differently from a span of one.
OVTimeSpan SpanYears(int64_t n)
{
    return OVTimeSpan(n, 0, 0, 0, 0, 0, 0);
}
OVTimeSpan SpanMonths(int64_t n)
{
    return OVTimeSpan(0, n, 0, 0, 0, 0, 0);
}
OVTimeSpan SpanWeeks(int64_t n)
{
    return OVTimeSpan(0, 0, n, 0, 0, 0, 0);
}
OVTimeSpan SpanDays(int64_t n)
{
    return OVTimeSpan(0, 0, 0, n, 0, 0, 0);
}
OVTimeSpan SpanHours(int64_t n)
{
    return OVTimeSpan(0, 0, 0, 0, n, 0, 0);
}
OVTimeSpan SpanMinutes(int64_t n)
{
    return OVTimeSpan(0, 0, 0, 0, 0, n, 0);
}
OVTimeSpan SpanSeconds(int64_t n)
{
    return OVTimeSpan(0, 0, 0, 0, 0, 0, n);
}

// Unchecked downcast: the span must come from a date property. The reference points into the span,
// so the span has to outlive its use; a temporary is fine within a single expectation.
const OVTimeSpan& SpanOf(const std::unique_ptr<OVRangeSpan>& span)
{
    return static_cast<const OVDateRangeSpan&>(*span).GetValue();
}

// The same unchecked downcast for positions. Callers either keep the position in a local while
// they hold the reference, or copy the date at once.
const OVDate& DateOf(const OVRangePosition& position)
{
    return static_cast<const OVDateRangePosition&>(position).GetDate();
}

// Spans in the tick tables are compared through this text, so a failed row prints both steps
// readably.
std::string SpanText(const OVTimeSpan& span)
{
    return span.ToString();
}

// Ties each setter to the change number and the label it must report. A new setter needs a row
// here with the next free number.
TEST(OVDateRangeProperty, EverySetterHasItsNumberAndLabel)
{
    struct Row {
        int32_t kind;
        const char* label;
        std::function<void(OVDateRangeProperty&)> edit;
    };
    // The kinds run from 0 to 7, one per row, and the 8 passed in the loop below equals that
    // count; the two have to grow together.
    const Row rows[] = {
        {0, "DateRangeProperty Id", [](OVDateRangeProperty& p) { p.SetId(Guid::NewGuid()); }},
        {1, "DateRangeProperty Name", [](OVDateRangeProperty& p) { p.SetName("When"); }},
        {2, "DateRangeProperty MinUnitScale", [](OVDateRangeProperty& p) { p.SetMinUnitScale("minute"); }},
        {3, "DateRangeProperty MaxUnitScale", [](OVDateRangeProperty& p) { p.SetMaxUnitScale("million"); }},
        {4, "DateRangeProperty DefaultUnitScale", [](OVDateRangeProperty& p) { p.SetDefaultUnitScale("day"); }},
        {5, "DateRangeProperty IsMandatory", [](OVDateRangeProperty& p) { p.SetIsMandatory(false); }},
        {6, "DateRangeProperty SortOrder", [](OVDateRangeProperty& p) { p.SetSortOrder(3); }},
        {7, "DateRangeProperty Calendar",
         [](OVDateRangeProperty& p) { p.SetCalendar(OVCalendar::CreateDefault().release()); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // A new property for each row keeps one setter's edit from showing up in the next row's
        // result.
        auto property = MakeDateProperty();
        TemplateTest::ExpectOneLabelledChange(*property, 8, row.edit, row.label, row.kind);
    }
}

// The undo manager has to pass from the property to its calendar and on to the calendar's eras,
// both for the calendar present at the hand-over and for one set afterwards.
TEST(OVDateRangeProperty, UndoManagerReachesTheCalendarAndALaterOne)
{
    // Declared before the property, so it is destroyed after it: the property, calendar and eras
    // hold plain pointers to this manager.
    UndoManager manager;
    auto property = MakeDateProperty();
    property->SetUndoManager(&manager);
    EXPECT_EQ(property->GetCalendar()->GetUndoManager(), &manager);
    EXPECT_EQ(property->GetCalendar()->GetEraAt(1)->GetUndoManager(), &manager);

    // A calendar set after the hand-over must record its own edits too.
    property->SetCalendar(OVCalendar::CreateDefault().release());
    EXPECT_EQ(property->GetCalendar()->GetUndoManager(), &manager);
    EXPECT_EQ(property->GetCalendar()->GetEraAt(0)->GetUndoManager(), &manager);
}

// ---- Readers ----

std::string DefaultCalendarJson()
{
    // The text is spliced into larger JSON strings as the value of "calendar", so it has to be one
    // complete JSON object.
    Json::StreamWriterBuilder builder;
    return Json::writeString(builder, OVCalendar::CreateDefault()->ToJson(""));
}

// Reads a property that gives only an id, a type, a calendar and an unknown member, to pin down
// what the JSON reader fills in; then checks that bad input yields no property but an error with a
// code and message.
TEST(OVDateRangeProperty, JsonDefaultsAndFailures)
{
    OVDocumentError error;
    auto property = OVDateRangeProperty::FromJson(
        ParseJson(R"({"guid": "DA7E0000-0000-4000-8000-000000000001", "type": "date", "keep": 5, "calendar": )" +
                  DefaultCalendarJson() + "}"),
        nullptr, 2, error);
    ASSERT_TRUE(property) << error.message;
    EXPECT_EQ(property->GetName(), "Date");
    // The class name in the call matters. OVDateRangeProperty has getters of the same name that
    // return a number, such as 0.01, while the ones in OVDateRangeProperty_Auto return the stored
    // word.
    EXPECT_EQ(property->OVDateRangeProperty_Auto::GetMinUnitScale(), "second");
    EXPECT_EQ(property->OVDateRangeProperty_Auto::GetMaxUnitScale(), "billion");
    EXPECT_EQ(property->OVDateRangeProperty_Auto::GetDefaultUnitScale(), "year");
    EXPECT_TRUE(property->GetIsMandatory());
    EXPECT_EQ(property->GetSortOrder(), 0);
    EXPECT_TRUE(property->GetRecordUndo());
    const Json::Value written = property->ToJson("");
    // A member the reader does not know must survive reading and writing, so that data it does not
    // understand is not lost when a document is saved.
    EXPECT_EQ(written["keep"].asInt(), 5);
    EXPECT_EQ(written["type"].asString(), "date");
    EXPECT_EQ(written["guid"].asString(), "DA7E0000-0000-4000-8000-000000000001");
    EXPECT_TRUE(written["calendar"].isObject());

    struct Case {
        std::string json;
        const char* message;
    };
    // The first row has a whole calendar, so only the missing id can be the cause. The last two
    // share a message: a calendar that is present but cannot be built is reported just like an
    // absent one.
    const Case cases[] = {
        {R"({"name": "Date", "calendar": )" + DefaultCalendarJson() + "}",
         "Date Range Property does not have valid guid"},
        {R"({"guid": "DA7E0000-0000-4000-8000-000000000001"})", "Date range property without calendar"},
        {R"({"guid": "DA7E0000-0000-4000-8000-000000000001", "calendar": {"name": "x"}})",
         "Date range property without calendar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // A new error object for each case, so a message left over from the case before cannot
        // satisfy the checks.
        OVDocumentError failure;
        EXPECT_FALSE(OVDateRangeProperty::FromJson(ParseJson(c.json), nullptr, 2, failure));
        EXPECT_EQ(failure.code, 3);
        EXPECT_EQ(failure.message, c.message);
    }
}

// The XML reader looks for a child named Calendar, so the element is renamed before it is turned
// into text and pasted into the test documents.
std::string CalendarXml()
{
    auto element = OVCalendar::CreateDefault()->ToXml("");
    element->SetName("Calendar");
    return element->ToString(0);
}

// Covers the two ways an XML property gets its identity, a numeric ID or a GUID, then the message
// for each element that is absent or unusable.
TEST(OVDateRangeProperty, XmlIdentityDefaultsAndFailures)
{
    TemplateTest::FakeTimeline timeline;
    OVDocumentError error;
    // The parsed document is a temporary that lives until the end of this statement, which is long
    // enough for FromXml to read from its root.
    auto numbered =
        OVDateRangeProperty::FromXml(*ParseXml("<DateRangeProperty><ID>7</ID><Name>Date</Name>" + CalendarXml() +
                                               "<IsMandatory>1</IsMandatory></DateRangeProperty>")
                                          ->GetRoot(),
                                     &timeline, 2, error);
    ASSERT_TRUE(numbered) << error.message;
    // A numeric ID cannot serve as the property's id, so the reader makes a new one and tells the
    // timeline which number it stands for: here the pair of 7 and the new id, recorded once.
    ASSERT_EQ(timeline.mapped.size(), 1u);
    EXPECT_EQ(timeline.mapped[0].first, 7);
    EXPECT_EQ(timeline.mapped[0].second, numbered->GetId());
    EXPECT_FALSE(numbered->GetId().IsNull());
    // The readers differ here: without a sort order the XML one gives -1, the JSON one 0.
    EXPECT_EQ(numbered->GetSortOrder(), -1);
    EXPECT_EQ(numbered->OVDateRangeProperty_Auto::GetDefaultUnitScale(), "year");

    // A null "GUID" would make two properties one entry of the template's map.
    const std::string nullGuid = "<DateRangeProperty><GUID>00000000-0000-0000-0000-000000000000</GUID><Name>A</Name>" +
                                 CalendarXml() + "<IsMandatory>0</IsMandatory></DateRangeProperty>";
    // The same text is read twice on purpose. Each read has to replace the null id with a new one
    // of its own, so the two ids must differ from each other as well as from null.
    auto first = OVDateRangeProperty::FromXml(*ParseXml(nullGuid)->GetRoot(), &timeline, 2, error);
    auto second = OVDateRangeProperty::FromXml(*ParseXml(nullGuid)->GetRoot(), &timeline, 2, error);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->GetId().IsNull());
    EXPECT_NE(first->GetId(), second->GetId());
    EXPECT_FALSE(first->GetIsMandatory());

    struct Case {
        std::string body;
        const char* message;
    };
    // Each body is complete except for one element, so the message can have only one cause. Unlike
    // the JSON reader, this one tells an absent calendar from an empty one.
    const Case cases[] = {
        {"<Name>A</Name>" + CalendarXml() + "<IsMandatory>1</IsMandatory>", "OVDateRangeProperty missing ID element"},
        {"<GUID>DA7E0000-0000-4000-8000-000000000001</GUID>" + CalendarXml() + "<IsMandatory>1</IsMandatory>",
         "OVDateRangeProperty missing Name element"},
        {"<GUID>DA7E0000-0000-4000-8000-000000000001</GUID><Name>A</Name><IsMandatory>1</IsMandatory>",
         "OVDateRangeProperty missing Calendar element"},
        {"<GUID>DA7E0000-0000-4000-8000-000000000001</GUID><Name>A</Name><Calendar/><IsMandatory>1</IsMandatory>",
         "OVDateRangeProperty contains invalid Calendar element"},
        {"<GUID>DA7E0000-0000-4000-8000-000000000001</GUID><Name>A</Name>" + CalendarXml(),
         "OVDateRangeProperty missing IsMandatory element"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        OVDocumentError failure;
        EXPECT_FALSE(OVDateRangeProperty::FromXml(
            *ParseXml("<DateRangeProperty>" + c.body + "</DateRangeProperty>")->GetRoot(), &timeline, 2, failure));
        // XML failures carry code 4, where the JSON reader's carry 3.
        EXPECT_EQ(failure.code, 4);
        EXPECT_EQ(failure.message, c.message);
    }
}

// The golden file pins the writer's bytes; xmllint checks them independently of our reader,
// and reading them back must give the same bytes again.
TEST(OVDateRangeProperty, GoldenXmlPassesXmllintAndReadsBackToTheSameBytes)
{
    // The ampersand in the name makes the writer escape it, so the golden file covers escaping
    // too. The property takes over the calendar, since release() leaves no other owner.
    auto property = OVDateRangeProperty_Auto::Create(true, 2, RangeTest::kDateId, "Date & time", "minute", "million",
                                                     "decade", OVCalendar::CreateDefault().release());
    const std::string written = XmlDocument(property->ToXml("")).ToString();
    // The whole text is compared, so even a change in white space or element order in the writer
    // requires a new golden file.
    EXPECT_EQ(written, TemplateTest::ReadFixture("date_range_property.xml"));
    EXPECT_EQ(TemplateTest::XmlLint(property->ToXml("")), "");

    auto document = TemplateTest::ParseXmlText(written);
    OVDocumentError error;
    // Reads through the general OVRangeProperty entry point instead of the date class, so picking
    // the right kind of property from the element is tested along with its contents.
    auto read = OVRangeProperty::FromXml(*document->GetRoot(), nullptr, 2, error);
    ASSERT_TRUE(read) << error.message;
    EXPECT_EQ(XmlDocument(read->ToXml("")).ToString(), written);
}

// ---- Tick formats ----

struct TickRow {
    // Seconds that one major step has to cover; the table looks up its row by this figure.
    int64_t covered;
    OVTimeSpan major;
    OVTimeSpan minor;
    const char* majorPattern;
    const char* minorPattern;
};

// Asks for the tick formats of each row and compares both steps and both patterns. It needs date
// spans in the result, because SpanOf casts without checking.
void CheckTicks(const OVDateRangeProperty& property, const std::vector<TickRow>& rows)
{
    for (const TickRow& row : rows) {
        SCOPED_TRACE(row.covered);
        TickFormats out;
        // The lookup uses the product of scale and step size. With a step of 1 the product is the
        // covered figure itself, so a row can name the exact second at which the table switches.
        property.UpdateTickFormats(static_cast<double>(row.covered), 1, out);
        EXPECT_EQ(SpanText(SpanOf(out.majorStep)), SpanText(row.major));
        EXPECT_EQ(SpanText(SpanOf(out.minorStep)), SpanText(row.minor));
        EXPECT_EQ(out.majorPattern, row.majorPattern);
        EXPECT_EQ(out.minorPattern, row.minorPattern);
    }
}

// Walks the tick table just below, at and just above its limits, so that moving a limit by one
// second or changing which side it belongs to fails a row.
TEST(OVDateRangeProperty, TickTableAtEveryRowBoundary)
{
    auto property = MakeDateProperty();
    // The month and year limits are taken from the calendar instead of being written as numbers,
    // because they depend on its average lengths.
    const int64_t month = property->GetCalendar()->GetAverageSecondsPerMonth();
    const int64_t year = property->GetCalendar()->GetAverageSecondsPerYear();
    ASSERT_EQ(year, 31556952);  // 365.2425 days
    // Each pattern stops at the part its step can change. In the hour pattern the minutes are a
    // literal 00, since ticks placed by whole hours fall on the full hour.
    const char* s = "%d %b %G %H:%M:%S";
    const char* m = "%d %b %G %H:%M";
    const char* h = "%d %b %G %H:00";
    const char* d = "%d %b %G %E";
    // Which side a limit belongs to changes along the table. Up to the hour rows the limit opens
    // the next row: 4 seconds gives a 5-second step, but 5 gives 10. A day still belongs to the
    // day row, and 86401 is the first figure to give weeks. A week opens the month row at 604800,
    // while one average month stays in it and month + 1 gives two months. The negative figure
    // falls in the first row.
    const std::vector<TickRow> rows = {
        {-5, SpanSeconds(5), SpanSeconds(1), s, "%H:%M:%S"},
        {4, SpanSeconds(5), SpanSeconds(1), s, "%H:%M:%S"},
        {5, SpanSeconds(10), SpanSeconds(2), s, "%H:%M:%S"},
        {10, SpanSeconds(15), SpanSeconds(5), s, "%H:%M:%S"},
        {15, SpanSeconds(20), SpanSeconds(5), s, "%H:%M:%S"},
        {20, SpanSeconds(30), SpanSeconds(10), s, "%H:%M:%S"},
        {29, SpanSeconds(30), SpanSeconds(10), s, "%H:%M:%S"},
        {30, SpanMinutes(1), SpanSeconds(15), m, "%H:%M:%S"},
        {60, SpanMinutes(2), SpanSeconds(30), m, "%H:%M:%S"},
        {119, SpanMinutes(2), SpanSeconds(30), m, "%H:%M:%S"},
        {120, SpanMinutes(5), SpanMinutes(1), m, "%H:%M"},
        {300, SpanMinutes(10), SpanMinutes(2), m, "%H:%M"},
        {600, SpanMinutes(15), SpanMinutes(5), m, "%H:%M"},
        {900, SpanMinutes(20), SpanMinutes(5), m, "%H:%M"},
        {1200, SpanMinutes(30), SpanMinutes(10), m, "%H:%M"},
        {1799, SpanMinutes(30), SpanMinutes(10), m, "%H:%M"},
        {1800, SpanHours(1), SpanMinutes(15), h, "%H:%M"},
        {3600, SpanHours(2), SpanHours(1), h, "%H:%M"},
        {7200, SpanHours(3), SpanHours(1), h, "%H:%M"},
        {10800, SpanHours(4), SpanHours(2), h, "%H:%M"},
        {14400, SpanHours(6), SpanHours(3), h, "%H:%M"},
        {20000, SpanHours(6), SpanHours(3), h, "%H:%M"},
        {21600, SpanHours(8), SpanHours(4), h, "%H:%M"},
        {28799, SpanHours(8), SpanHours(4), h, "%H:%M"},
        {28800, SpanDays(1), SpanHours(6), d, "%H:00"},
        {30000, SpanDays(1), SpanHours(6), d, "%H:00"},
        {86400, SpanDays(1), SpanHours(6), d, "%H:00"},
        {86401, SpanWeeks(1), SpanDays(1), d, "%a"},
        {604799, SpanWeeks(1), SpanDays(1), d, "%a"},
        {604800, SpanMonths(1), SpanMonths(1), "%b %G %E", "%b"},
        {month, SpanMonths(1), SpanMonths(1), "%b %G %E", "%b"},
        {month + 1, SpanMonths(2), SpanMonths(1), "%b %G %E", "%b"},
        {2 * month + 1, SpanMonths(3), SpanMonths(1), "%b %G %E", "%b"},
        {3 * month + 1, SpanMonths(4), SpanMonths(1), "%b %G %E", "%b"},
        {4 * month + 1, SpanMonths(6), SpanMonths(1), "%b %G %E", "%b"},
        {year / 2 - 1, SpanMonths(6), SpanMonths(1), "%b %G %E", "%b"},
        {year / 2, SpanYears(1), SpanMonths(3), "%G %E", "%b"},
        {year, SpanYears(1), SpanMonths(3), "%G %E", "%b"},
        {year + 1, SpanYears(2), SpanYears(1), "%G %E", "%G"},
        {year * 3 / 2, SpanYears(2), SpanYears(1), "%G %E", "%G"},
        {2 * year + 1, SpanYears(5), SpanYears(1), "%G %E", "%G"},
        {5 * year + 1, SpanYears(10), SpanYears(2), "%G %E", "%G"},
        {10 * year + 1, SpanYears(20), SpanYears(5), "%G %E", "%G"},
        {30 * year, SpanYears(50), SpanYears(10), "%G %E", "%G"},
        {50 * year + 1, SpanYears(100), SpanYears(20), "%G %E", "%G"},
        {100 * year + 1, SpanYears(200), SpanYears(50), "%G %E", "%G"},
    };
    CheckTicks(*property, rows);

    // The figures as the document reaches them: SetUnitScale with 200-pixel steps.
    property->SetUnitScale(0.01);
    // A scale of 0.01 seconds per pixel over 200 pixels covers 2 seconds. That is below 5, so the
    // first row applies: 5-second major and 1-second minor ticks.
    EXPECT_EQ(SpanText(static_cast<const OVDateRangeSpan&>(*property->GetTickFormats().majorStep).GetValue()),
              SpanText(SpanSeconds(5)));
    EXPECT_EQ(SpanText(static_cast<const OVDateRangeSpan&>(*property->GetTickFormats().minorStep).GetValue()),
              SpanText(SpanSeconds(1)));
}

// The hour and month steps come from the divisors of the calendar's own day and year, not from 24
// and 12. Days of 10 and of 2147483647 hours and a year of 13 months show this.
TEST(OVDateRangeProperty, TickTableOnATenHourDayAndThirteenMonths)
{
    auto tenHours = MakeDateProperty(RangeTest::EditedCalendar([](Json::Value& form) { form["hoursInDay"] = 10; }));
    // The checks below dereference the calendar, so the test stops here if the edited form did not
    // produce one.
    ASSERT_TRUE(tenHours->GetCalendar());
    ASSERT_EQ(tenHours->GetCalendar()->GetHoursInDay(), 10);
    const char* h = "%d %b %G %H:00";
    const char* d = "%d %b %G %E";
    // With 3600 seconds to an hour, this day is 36000 seconds long. That figure still gets day
    // steps and 36001 gets weeks, just as 86400 and 86401 do in the ordinary calendar.
    CheckTicks(*tenHours, {
                              {1800, SpanHours(1), SpanMinutes(15), h, "%H:%M"},
                              {3600, SpanHours(2), SpanHours(1), h, "%H:%M"},
                              // 5 hours would be half a day: the day row, in fifths.
                              {7200, SpanDays(1), SpanHours(2), d, "%H:00"},
                              {36000, SpanDays(1), SpanHours(2), d, "%H:00"},
                              {36001, SpanWeeks(1), SpanDays(1), d, "%a"},
                          });

    // A day of 2^31 - 1 hours (a prime) has no hour step below half a day but 1; finding that
    // must not walk a billion candidates.
    auto primeDay =
        MakeDateProperty(RangeTest::EditedCalendar([](Json::Value& form) { form["hoursInDay"] = 2147483647; }));
    ASSERT_TRUE(primeDay->GetCalendar());
    // With no divisor but 1 and itself, the day cannot be split, so the minor step of the day row
    // is the whole day, written as 2147483647 hours. Such a day lasts about 7.7 million million
    // seconds, which needs 64-bit arithmetic.
    CheckTicks(*primeDay, {
                              {1800, SpanHours(1), SpanMinutes(15), h, "%H:%M"},
                              {7200, SpanDays(1), SpanHours(2147483647), d, "%H:00"},
                          });

    // Month indexes start at 0, so the copy of entry 11 becomes index 12. It gets 28 days in
    // normal and leap years alike.
    auto thirteen = MakeDateProperty(RangeTest::EditedCalendar([](Json::Value& form) {
        Json::Value extra = form["months"][11];
        extra["index"] = 12;
        extra["name"] = "Undecimber";
        extra["shortName"] = "Und";
        extra["normalDuration"] = 28;
        extra["leapDuration"] = 28;
        form["months"].append(extra);
    }));
    ASSERT_EQ(thirteen->GetCalendar()->GetMonthCount(), 13);
    const int64_t month = thirteen->GetCalendar()->GetAverageSecondsPerMonth();
    const int64_t year = thirteen->GetCalendar()->GetAverageSecondsPerYear();
    // The month row steps straight from 1 to 13 months. In the year row the minor step, 3 months
    // in a 12-month year, likewise becomes all 13.
    CheckTicks(*thirteen, {
                              {month, SpanMonths(1), SpanMonths(1), "%b %G %E", "%b"},
                              // No divisor of 13 between 2 and 12.
                              {month + 1, SpanMonths(13), SpanMonths(1), "%b %G %E", "%b"},
                              {year / 2, SpanYears(1), SpanMonths(13), "%G %E", "%b"},
                              {30 * year, SpanYears(50), SpanYears(10), "%G %E", "%G"},
                          });
}

// ---- Floors and step counts ----

TEST(OVDateRangeProperty, FloorToSpan)
{
    // A floor goes back to the last multiple of the step within the enclosing unit and takes on
    // the precision of the step's unit. Hours, minutes and seconds count from 0, so 42 minutes by
    // 15 gives 30. Days, months and years count from 1, so day 17 by 5 falls in the run 1, 6, 11,
    // 16 and gives 16, and May by 3 months gives April.
    auto property = MakeDateProperty();
    const OVCalendar& calendar = *property->GetCalendar();
    struct Row {
        const char* name;
        OVDate date;
        OVTimeSpan step;
        OVDate expected;
    };
    // Takes the precision explicitly because the rows compare it: a floored date has to carry the
    // unit of its step, not the precision of the date it came from.
    const auto at = [&calendar](int32_t era, int64_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                                int32_t second, OVDatePrecision precision) {
        return calendar.DateFromComponents(era, year, month, day, hour, minute, second, precision);
    };
    const OVDate moment = at(1, 2019, 5, 17, 17, 42, 12, OVDatePrecisionSecond);
    // The sign of the step is ignored. Decades start at years ending in 1, so 1987 goes to 1981.
    // BC years count backwards, so the start of the ten years around 15 BC is the larger number,
    // 20 BC. The last three rows have no single unit to floor to, or none defined, and hand the
    // date back with its precision untouched.
    const Row rows[] = {
        {"17:42 by 15 minutes", moment, SpanMinutes(15), at(1, 2019, 5, 17, 17, 30, 0, OVDatePrecisionMinute)},
        {"by -15 minutes", moment, SpanMinutes(-15), at(1, 2019, 5, 17, 17, 30, 0, OVDatePrecisionMinute)},
        {"12 s by 5 seconds", moment, SpanSeconds(5), at(1, 2019, 5, 17, 17, 42, 10, OVDatePrecisionSecond)},
        {"17 h by 6 hours", moment, SpanHours(6), at(1, 2019, 5, 17, 12, 0, 0, OVDatePrecisionHour)},
        {"day 17 by 5 days", moment, SpanDays(5), at(1, 2019, 5, 16, 0, 0, 0, OVDatePrecisionDay)},
        {"May by 3 months", moment, SpanMonths(3), at(1, 2019, 4, 1, 0, 0, 0, OVDatePrecisionMonth)},
        // 14 March 2019 is a Thursday; weeks start on Sunday.
        {"one week", at(1, 2019, 3, 14, 9, 0, 0, OVDatePrecisionHour), SpanWeeks(1),
         at(1, 2019, 3, 10, 0, 0, 0, OVDatePrecisionWeek)},
        {"1987 by 10 years", at(1, 1987, 6, 1, 0, 0, 0, OVDatePrecisionDay), SpanYears(10),
         at(1, 1981, 1, 1, 0, 0, 0, OVDatePrecisionYear)},
        {"15 BC by 10 years", at(0, 15, 6, 1, 0, 0, 0, OVDatePrecisionDay), SpanYears(10),
         at(0, 20, 1, 1, 0, 0, 0, OVDatePrecisionYear)},
        {"several parts", moment, OVTimeSpan(0, 0, 0, 1, 1, 0, 0), moment},
        {"two weeks", moment, SpanWeeks(2), moment},
        {"zero span", moment, OVTimeSpan(), moment},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The floor works on a copy made by the property, so a copy that lost its date or
        // precision would fail here as well.
        auto position = property->CopyPosition(*OVDateRangePosition_Auto::Create(property.get(), row.date));
        auto floored = property->FloorToSpan(*position, *OVDateRangeSpan_Auto::Create(row.step));
        const OVDate& got = DateOf(*floored);
        // The instant alone would not reveal a wrong precision, nor year and era fields that
        // disagree with it, so these are compared separately.
        EXPECT_EQ(got.timestamp, row.expected.timestamp);
        EXPECT_EQ(got.precision, row.expected.precision);
        EXPECT_EQ(got.year, row.expected.year);
        EXPECT_EQ(got.eraIndex, row.expected.eraIndex);
    }
}

// Day, month and ten-year floors of random instants equal what Python's datetime says
// (tests/fixtures/make_floor_oracle.py wrote the table).
TEST(OVDateRangeProperty, FloorsAgreeWithPythonDatetime)
{
    auto property = MakeDateProperty();
    const OVCalendar& calendar = *property->GetCalendar();
    // Each data line holds four whole numbers: an instant, then the starts of its day, month and
    // ten-year run, as timestamps on the calendar's scale. Empty lines and lines starting with #
    // are skipped.
    std::istringstream table(TemplateTest::ReadFixture("floor_oracle.txt"));
    const auto day = OVDateRangeSpan_Auto::Create(SpanDays(1));
    const auto month = OVDateRangeSpan_Auto::Create(SpanMonths(1));
    const auto decade = OVDateRangeSpan_Auto::Create(SpanYears(10));
    std::string line;
    int rows = 0;
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        int64_t stamp = 0, dayStart = 0, monthStart = 0, decadeStart = 0;
        fields >> stamp >> dayStart >> monthStart >> decadeStart;
        auto position = OVDateRangePosition_Auto::Create(property.get(), calendar.DateFromTimestamp(stamp));
        // Asserting stops at the first bad row and prints its line, where a broken floor could
        // otherwise report thousands of failures.
        ASSERT_EQ(property->FloorToSpan(*position, *day)->GetValue(), dayStart) << line;
        ASSERT_EQ(property->FloorToSpan(*position, *month)->GetValue(), monthStart) << line;
        ASSERT_EQ(property->FloorToSpan(*position, *decade)->GetValue(), decadeStart) << line;
        ++rows;
    }
    // Guards against a table that is empty or cut short: without this count, the loop would simply
    // run fewer checks and still pass.
    EXPECT_EQ(rows, 10000);
}

// StepIndex counts whole steps from the position to time zero, so positions before zero give
// positive numbers and later ones negative.
TEST(OVDateRangeProperty, StepIndexOnBothSidesOfZero)
{
    auto property = MakeDateProperty();
    const OVCalendar& calendar = *property->GetCalendar();
    struct Row {
        const char* name;
        OVDate date;
        OVTimeSpan step;
        int64_t expected;
    };
    const int64_t day = 86400;
    // Part steps are dropped towards zero on both sides: 20 seconds by 7 is 2.86 steps and gives 2
    // or -2, and 3599 seconds by hours gives 0. Months and years are counted on the calendar, so 1
    // April AD 1 is -3 months from 1 January. A zero span gives 0 instead of dividing by zero. In
    // the mixed span 10 days over 2 days gives -5.
    const Row rows[] = {
        {"10 days after, by days", calendar.DateFromTimestamp(10 * day), SpanDays(1), -10},
        {"10 days after, by 2 days", calendar.DateFromTimestamp(10 * day), SpanDays(2), -5},
        {"10 days before, by days", calendar.DateFromTimestamp(-10 * day), SpanDays(1), 10},
        {"20 s before, by 7 seconds", calendar.DateFromTimestamp(-20), SpanSeconds(7), 2},
        {"20 s after, by 7 seconds", calendar.DateFromTimestamp(20), SpanSeconds(7), -2},
        {"3599 s after, by hours", calendar.DateFromTimestamp(3599), SpanHours(1), 0},
        {"90 min before, by 30 minutes", calendar.DateFromTimestamp(-5400), SpanMinutes(30), 3},
        {"21 days before, by 3 weeks", calendar.DateFromTimestamp(-21 * day), SpanWeeks(3), 1},
        {"1 April AD 1, by months", calendar.DateFromComponentsAuto(1, 1, 4, 1, 0, 0, 0), SpanMonths(1), -3},
        {"1 November 1 BC, by months", calendar.DateFromComponentsAuto(0, 1, 11, 1, 0, 0, 0), SpanMonths(1), 2},
        {"AD 11, by 10 years", calendar.DateFromComponentsAuto(1, 11, 1, 1, 0, 0, 0), SpanYears(10), -1},
        {"10 BC, by 5 years", calendar.DateFromComponentsAuto(0, 10, 1, 1, 0, 0, 0), SpanYears(5), 2},
        {"zero span", calendar.DateFromTimestamp(-10 * day), OVTimeSpan(), 0},
        // The finest part decides: days, not years.
        {"years and days", calendar.DateFromTimestamp(10 * day), OVTimeSpan(1, 0, 0, 2, 0, 0, 0), -5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto position = OVDateRangePosition_Auto::Create(property.get(), row.date);
        EXPECT_EQ(property->StepIndex(*position, *OVDateRangeSpan_Auto::Create(row.step)), row.expected);
    }
}

// ---- Typed text ----

TEST(OVDateRangeProperty, ParsedPositionsAndPeriodEnds)
{
    // A typed date stands for the period it names. Its start is the first instant of that period
    // and its end the first instant after it, so "2012" ends on 1 January 2013. Text that goes
    // down to the minute names a moment, and both ends are equal.
    auto property = MakeDateProperty();
    const OVCalendar& calendar = *property->GetCalendar();
    const auto stamp = [&calendar](int64_t year, int32_t month, int32_t day, int32_t hour, int32_t minute) {
        return calendar.DateFromComponentsAuto(1, year, month, day, hour, minute, 0).timestamp;
    };
    struct Case {
        const char* text;
        // Can serve as the marker because accepted rows are in AD, where timestamps are not
        // negative.
        int64_t start;  // -1: rejected
        int64_t end;
    };
    const Case cases[] = {
        {"2012", stamp(2012, 1, 1, 0, 0), stamp(2013, 1, 1, 0, 0)},
        {"March 2012", stamp(2012, 3, 1, 0, 0), stamp(2012, 4, 1, 0, 0)},
        {"12 March 2019", stamp(2019, 3, 12, 0, 0), stamp(2019, 3, 13, 0, 0)},
        {"12 March 2019 10:30", stamp(2019, 3, 12, 10, 30), stamp(2019, 3, 12, 10, 30)},
        {"no date here", -1, -1},
        {"", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto start = property->ParsePosition(c.text);
        auto end = property->ParseEndPosition(c.text);
        // Rejected text has to give null from both parsers, so that a caller cannot end up with an
        // end but no start.
        if (c.start < 0) {
            EXPECT_FALSE(start);
            EXPECT_FALSE(end);
            continue;
        }
        ASSERT_TRUE(start && end);
        EXPECT_EQ(start->GetValue(), c.start);
        EXPECT_EQ(end->GetValue(), c.end);
        // A parsed position must point back to the property that made it, as its date has meaning
        // only with that property's calendar.
        EXPECT_EQ(start->GetRangeProperty(), property.get());
    }
}

TEST(OVDateRangeProperty, EntryEditsGoToTheCalendar)
{
    // Checks that the property passes entry edits on with text, selection and numbers intact. A
    // TypedPartLocation is the resulting text with the start and length of the part to select.
    auto property = MakeDateProperty();
    const std::string text = "12 March 2019 10:30";
    // Position 1 lies inside "12", so the next field is "March": start 3, length 5.
    const TypedPartLocation next = property->SelectNextEntryField(text, 1);
    EXPECT_EQ(next.text, text);
    EXPECT_EQ(text.substr(static_cast<size_t>(next.start), static_cast<size_t>(next.length)), "March");
    // With no date in the text there is no field to select, and the selection collapses to the
    // beginning.
    const TypedPartLocation previous = property->SelectPreviousEntryField("nothing typed", 5);
    EXPECT_EQ(previous.start, 0);
    EXPECT_EQ(previous.length, 0);

    // Position 1 is in the day, so stepping by 1 turns 12 into 13, and the selection covers the
    // two digits of the new day.
    const TypedPartLocation stepped = property->StepEntryField("12 March 2019", 1, 1);
    EXPECT_EQ(stepped.text, "13 March 2019");
    EXPECT_EQ(stepped.start, 0);
    EXPECT_EQ(stepped.length, 2);
    // Nothing is stepped here, and the caller gets its own text back with an empty selection at
    // the position it passed in.
    const TypedPartLocation unchanged = property->StepEntryValue("12 March 2019", 4, 1);
    EXPECT_EQ(unchanged.text, "12 March 2019");
    EXPECT_EQ(unchanged.start, 4);
    EXPECT_EQ(unchanged.length, 0);

    // The picked date is checked by parsing the new text again, so the test does not depend on how
    // that text is laid out.
    const TypedPartLocation picked = property->CompleteEntry("12 March 2019", 0, 2020, 7, 4);
    auto pickedDate = property->ParsePosition(picked.text);
    ASSERT_TRUE(pickedDate) << picked.text;
    EXPECT_EQ(pickedDate->GetValue(),
              property->GetCalendar()->DateFromComponentsAuto(1, 2020, 7, 4, 0, 0, 0).timestamp);

    // 13 is the length of the text, which puts the position at its end. The candidate must agree
    // with ParsePosition, or a suggestion would differ from the date entered.
    const ParseCandidate candidate = property->ParsePositionCandidate("12 March 2019", 13, true);
    EXPECT_TRUE(candidate.flag);
    EXPECT_EQ(candidate.value, property->ParsePosition("12 March 2019")->GetValue());
    EXPECT_EQ(candidate.precision, OVDatePrecisionDay);
    EXPECT_FALSE(candidate.displayText.empty());
    EXPECT_FALSE(property->ParsePositionCandidate("no date", 7, true).flag);

    // Starts with recognisable values to show that empty text leaves the location untouched. Only
    // the next call, which finds a span, overwrites it with the new text and position.
    TypedPartLocation edit{"before", 1, 2};
    EXPECT_TRUE(property->ParseSpanCandidates("", 0, edit).empty());
    EXPECT_EQ(edit.text, "before");
    const std::vector<ParseCandidate> spans = property->ParseSpanCandidates("3d 4h", 2, edit);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].text, "3 days, 4 hours");
    EXPECT_EQ(edit.text, "3d 4h");
    EXPECT_EQ(edit.start, 2);
    EXPECT_EQ(edit.length, 0);
    // Weeks and minutes stay in their own fields; the week is not turned into seven days.
    EXPECT_EQ(SpanOf(property->ParseSpanText("1 week 2 minutes")), OVTimeSpan(0, 0, 1, 0, 0, 2, 0));
}

// The end of a range is exclusive: two days from 12 March end at the start of 14 March, shown as
// the last day inside.
TEST(OVDateRangeProperty, TextsWriteTheEndRelativeToTheStart)
{
    auto property = MakeDateProperty();
    auto value = property->CreateRangeValue(property->ParsePosition("12 March 2019"), property->ParseSpan("2d"), -1);
    // Month and year are written once when both ends share them. With an explicit pattern, as in
    // the "%d %b" check below, both ends are written out in full.
    EXPECT_EQ(property->FormatRangeValue(*value), "Tue 12 - Wed 13 Mar 2019");
    EXPECT_EQ(property->FormatEnd(*value), "Wed 13 Mar 2019");
    EXPECT_EQ(property->FormatEndWithPattern(*value, "%d %b %G"), "13 Mar 2019");
    EXPECT_EQ(property->FormatRangeValueWithPattern(*value, "%d %b"), "12 Mar - 13 Mar");
    EXPECT_EQ(property->FormatPosition(*value->GetPosition()), "Tue 12 Mar 2019");
    EXPECT_EQ(property->FormatPositionWithPattern(*value->GetPosition(), "%A %d"), "Tuesday 12");
    auto span = property->ParseSpan("1y 2m 3d 4h");
    // The three forms differ in how much they keep: every part, the two largest parts, or just the
    // largest in abbreviated form.
    EXPECT_EQ(property->FormatSpan(*span), "1 year, 2 months, 3 days, 4 hours");
    EXPECT_EQ(property->FormatSpanShort(*span), "1 year, 2 months");
    EXPECT_EQ(property->FormatSpanShortest(*span), "1y");
    EXPECT_TRUE(property->IsGregorian());
    EXPECT_TRUE(property->IsAbsolute());
    // The unqualified getter returns a number worked out from the unit: an average year of
    // 31556952 seconds divided by 400, or 78892.38.
    EXPECT_EQ(property->GetDefaultUnitScale(), 31556952.0 / 400);
    EXPECT_EQ(property->GetMinUnitScale(), 0.01);
    property->SetMinUnitScale("fortnight");  // unknown words count as "second"
    EXPECT_EQ(property->GetMinUnitScale(), 0.01);
}

// ---- The present moment ----

OVDateRangeProperty::LocalDateTime testNow;

// Stands in for the system clock and returns whatever testNow holds, so a test sets testNow before
// it asks for the present moment.
OVDateRangeProperty::LocalDateTime TestClock()
{
    return testNow;
}

TEST(OVDateRangeProperty, NowPositionFallsBackToDayOneAndMonthOne)
{
    auto property = MakeDateProperty();
    // The clock belongs to the class, not to this property, so the replacement affects every date
    // property until it is taken out again.
    OVDateRangeProperty::SetLocalClock(&TestClock);
    struct Row {
        OVDateRangeProperty::LocalDateTime now;
        int32_t month;
        int32_t day;
        OVDatePrecision precision;
    };
    // A month outside the calendar becomes month 1, and a day its month does not have becomes 1:
    // 29 February 2023 gives day 1, while 2024 keeps the 29th. The precision is that of the finest
    // part not at its start: 10:20:00 gives minutes, 05:00 hours, midnight on the 31st days, and
    // midnight on 1 January years.
    const Row rows[] = {
        {{2023, 2, 29, 10, 20, 30}, 2, 1, OVDatePrecisionSecond},
        {{2024, 2, 29, 10, 20, 0}, 2, 29, OVDatePrecisionMinute},
        {{2024, 13, 31, 0, 0, 0}, 1, 31, OVDatePrecisionDay},
        {{2024, 0, 1, 0, 0, 0}, 1, 1, OVDatePrecisionYear},
        {{2024, 4, 31, 5, 0, 0}, 4, 1, OVDatePrecisionHour},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.now.month) + "/" + std::to_string(row.now.day));
        testNow = row.now;
        // Copies the date while the position returned by GetNowPosition still exists; a reference
        // would outlive it.
        const OVDate date = DateOf(*property->GetNowPosition());
        EXPECT_EQ(date.eraIndex, 1);
        EXPECT_EQ(date.year, row.now.year);
        EXPECT_EQ(date.month, row.month);
        EXPECT_EQ(date.day, row.day);
        EXPECT_EQ(date.hour, row.now.hour);
        EXPECT_EQ(date.precision, row.precision);
    }
    // Passing null brings back the real clock for later tests. The loop above uses only EXPECT
    // checks, because a failing ASSERT would leave the test before this line and keep TestClock
    // installed.
    OVDateRangeProperty::SetLocalClock(nullptr);
    EXPECT_GT(property->GetNowPosition()->GetValue(), 63800000000);  // some time after 2022
}

}  // namespace
