/*
 * Checks how a document's template travels to the template page and back. The template goes out as
 * base64 text holding a JSON view model; the tests decode it, change the JSON, and hand it to
 * UpdateTemplate, which edits the open document, or to SaveCustomTemplate, which writes an XML
 * file and leaves the document alone. Results are read from the template, the events, the recorded
 * calls, the undo state or the written file. TemplateDocument holds the loaded document for this,
 * and its Settle must run between setup and the edit wherever undo steps or recorded calls are
 * checked afterwards. The calendar tests call CalendarFromJson and CalendarViewModel directly,
 * without a document.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <json/value.h>

#include "calendar/OVCalendar.h"
#include "document/OVDocument.h"
#include "document/tests/CommandTestDocument.h"
#include "document/tests/DocumentTestSupport.h"
#include "document/tests/SyncTestDocument.h"
#include "foundation/DateFormatService.h"
#include "foundation/FLData.h"
#include "foundation/Guid.h"
#include "foundation/PlatformServices.h"
#include "foundation/UndoManager.h"
#include "foundation/XmlDocument.h"
#include "model/OVEntity.h"
#include "model/OVEvent.h"
#include "model/OVValue.h"
#include "template/OVDateRangeProperty.h"
#include "template/OVEntityType.h"
#include "template/OVIntegerRangeProperty.h"
#include "template/OVNamedColor.h"
#include "template/OVProperty.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeValue.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/CompactJsonWriter.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace {

// Objects of the template edit fixture.
const Guid kTemplatePerson("1A000000-0000-4000-8000-000000000001");
const Guid kPlace("1B000000-0000-4000-8000-000000000002");
// The fixture sorts its colours Red, Green, Blue. Events made by AddEventAt are created as "Red",
// so an edit to kRed reaches them.
const Guid kRed("2C000000-0000-4000-8000-000000000001");
const Guid kGreen("2C000000-0000-4000-8000-000000000002");
const Guid kBlue("2C000000-0000-4000-8000-000000000003");
const Guid kCount("3D000000-0000-4000-8000-000000000001");          // number
const Guid kTemplateStage("3D000000-0000-4000-8000-000000000002");  // list without options
const Guid kDone("3D000000-0000-4000-8000-000000000003");           // percentage
// The range property that events are placed on. It carries a calendar and sorts before the Chapter
// range, so it stands at index 0 of the view model's rangeProperties.
const Guid kTemplateDate("4E000000-0000-4000-8000-000000000001");
const Guid kTemplateChapter("4E000000-0000-4000-8000-000000000002");  // integer, 10 to 1000

// A locale pattern of its own, so the texts do not follow the machine's locale.
class FixedDateFormat : public DateFormatService {
public:
    // Swaps itself into the global service and remembers the one it displaced. Instances have to
    // be destroyed in the reverse order of their creation, or the global ends up pointing at the
    // wrong service.
    FixedDateFormat() : previous(gDateFormatService) { gDateFormatService = this; }
    ~FixedDateFormat() override { gDateFormatService = previous; }
    // This pattern is the text the calendar record is expected to show for the short, medium and
    // long format alike.
    std::string GetShortDatePattern() override { return "%d.%m.%Y"; }
    std::string GetLongDatePattern() override { return "%A, %d. %B %Y"; }

private:
    // The service that was installed before; it is put back by the destructor, never deleted here.
    DateFormatService* previous;
};

// Writes JSON as compact text, both to send an edit to the document and to compare two values by
// their text.
std::string TemplateCompact(const Json::Value& value)
{
    return CompactJsonWriter().Write(value);
}

// Every element of a list whose member `key` holds `id` (compared as Guid values).
Json::Value* FindById(Json::Value& list, const char* key, const Guid& id)
{
    for (Json::Value& element : list) {
        if (Guid(element[key].asString()) == id)
            return &element;
    }
    // Several callers dereference the result straight away, so the id they pass has to be in the
    // list. A match is a pointer into the list itself: writing through it edits the JSON that will
    // be sent.
    return nullptr;
}

// The template edit fixture, flushed, with nothing to undo and no pushes recorded.
struct TemplateDocument {
    // Loads the fixture and then settles it, so a test that adds no events can apply an edit at
    // once and find nothing but that edit in the undo state and the recorded calls.
    TemplateDocument()
    {
        // The body runs after the members have been constructed, so the document object already
        // exists here, but nothing is loaded until the test platform is in place.
        InstallTestPlatform();
        OVDocumentError error;
        loaded = document.NewFromTemplate(CommandTest::ReadText(CommandTest::Fixture("template_edit.xml")), error);
        // A fatal ASSERT cannot be used in a constructor, so a failed load is recorded as a test
        // failure and construction goes on.
        EXPECT_TRUE(loaded) << error.message;
        Settle();
    }
    // Makes the present state the starting point of a test. Tests that add events or set values
    // call it before the edit under test.
    void Settle()
    {
        // Flushing comes first: whatever undo step or push it brings about is then dropped by the
        // next two lines and cannot be mistaken for a result of the edit.
        document.FlushEventGroup();
        document.GetUndoManager()->RemoveActionsWithContext(0);
        document.calls.clear();
    }
    OVTimeline& Timeline() { return *document.GetTimeline(); }
    // Both accessors dereference what the document returns, so they are usable only after a
    // successful load.
    OVTemplate& Template() { return *Timeline().GetMetaTemplate(); }
    // The view model as the page receives it.
    Json::Value ViewModel()
    {
        // Each call decodes and parses the current state into a new value. Changing that value
        // does not touch the document until it goes through Apply.
        Json::Value value;
        EXPECT_TRUE(ParseJson(DecodeBase64(document.GetTemplateViewModelJson()), value));
        return value;
    }
    // The edited value is left as it is, so a test can change one more member and apply the same
    // value again.
    void Apply(const Json::Value& edited) { document.UpdateTemplate(TemplateCompact(edited)); }
    // The template as XML text, used to show that two states are equal down to the byte.
    std::string TemplateXml() { return Template().ToXml("")->ToString(0); }
    // An event on the fixture's date axis at the timestamp, one day long.
    OVEvent* AddEventAt(const std::string& title, int64_t timestamp)
    {
        // The group is a local, so it stays open while CreateEvent runs and closes on return.
        auto group = document.MakeEventGroup();
        OVRangeProperty* axis = Template().GetRangeProperty(kTemplateDate);
        // 86400 is the number of seconds in a day. The colour is given by name, and the tests that
        // edit or replace colours count on it being red.
        return Timeline().CreateEvent(title, "Red", Guid(), false, axis->PositionFromValue(timestamp, 6),
                                      axis->SpanFromValue(86400), Json::Value(Json::objectValue), axis, false);
    }
    // Reads back the stored position on the date axis: an event added at 3 * 86400 gives 259200.
    // The event must have a value for that axis, since neither pointer is checked.
    int64_t StartOf(const OVEvent& event) { return event.GetRangeValue(kTemplateDate)->GetPosition()->GetValue(); }
    std::string ValueText(const OVEvent& event, const Guid& property)
    {
        // The marker text keeps an event without any value for the property apart from one whose
        // value is an empty text.
        const OVValue* value = event.GetValue(property);
        return value ? value->GetValue().GetValue() : std::string("<none>");
    }

    // Members are built in this order and destroyed in reverse, so the date patterns and
    // preferences are in place before the document is constructed and outlive it. Moving the
    // document up would break that.
    FixedDateFormat dateFormat;
    TestPreferences preferences;
    RecordingDocument document;
    bool loaded = false;
};

}  // namespace

// ---- The view model the page receives ----

// The bytes are pinned, whatever the locale (the test also runs under a comma-decimal one), and
// Node reads them as compact JSON with its members in byte order, as the page gets them.
TEST(TemplateViewModelTest, GoldenTextIsCompactJsonThatNodeReads)
{
    TemplateDocument fixture;
    const std::string text = DecodeBase64(fixture.document.GetTemplateViewModelJson());
    EXPECT_EQ(text, CommandTest::ReadText(CommandTest::Fixture("template_view_model.json")));
    // Exactly one line break, and that one at the end, means the JSON itself stays on a single
    // line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    EXPECT_EQ(text.back(), '\n');
    // The script receives the text as a file and is expected to print nothing when the text is as
    // it should be.
    EXPECT_EQ(RunNode(CommandTest::ReadText(CommandTest::Fixture("canonical_json.js")), text), "");

    // What the page reads, member by member, through its own parser.
    const char* const kReader = R"(
  const v = JSON.parse(require('fs').readFileSync(process.argv[2], 'utf8'));
  const chapter = v.rangeProperties.find(r => r.name === 'Chapter');
  const stage = v.properties.find(p => p.name === 'Stage');
  const lines = [
    chapter.type, chapter.minUnitScale, chapter.maxUnitScale, chapter.calendar.weekdayIndexAtZero,
    chapter.calendar.eras.length, chapter.calendar.dateFormat === '',
    v.rangeProperties.map(r => JSON.stringify(r.hierarchy)).join(' '),
    JSON.stringify(stage.options),
    v.types.map(t => t.name + ':' + t.sortOrder).sort().join(' '),
    v.types.flatMap(t => t.roles).some(r => 'mandatoryForEvent' in r || 'mandatoryForEntity' in r ||
                                            'multiplePerEntity' in r),
    v.colors.map(c => c.name).join(' '),
    v.validRangeTypes.map(t => t.displayName).join(' '),
  ];
  console.log(lines.join('\n'));
)";
    // The limits 10 and 1000 arrive as texts with six decimals, and the integer range still
    // carries a calendar record, with no eras and an empty date format. Person and Place share
    // sort order 1, so the script sorts its type lines to get a fixed order. The "false" line
    // shows that no role carries any of the three flags looked for.
    EXPECT_EQ(RunNode(kReader, text),
              "integer\n10.000000\n1000.000000\n-1\n0\ntrue\n"
              "{\"levels\":[]} {\"levels\":[]}\n[]\nPerson:1 Place:1\nfalse\n"
              "Red Green Blue\nDate Heirarchical Numeric\n");
}

// Lists follow the sort orders of the fixture, while the two tables of valid types come in a fixed
// order of their own that is compared entry by entry.
TEST(TemplateViewModelTest, ListsRunInSortOrderWithTheTypeTables)
{
    TemplateDocument fixture;
    // Taken as a record, before any JSON is written, so members can be checked by type rather than
    // as text.
    const TemplateViewModel record = fixture.document.BuildTemplateViewModel();
    ASSERT_EQ(record.colors.size(), 3u);
    EXPECT_EQ(record.colors[0].name, "Red");
    EXPECT_EQ(record.colors[2].name, "Blue");
    ASSERT_EQ(record.rangeProperties.size(), 2u);
    EXPECT_EQ(record.rangeProperties[0].name, "Date");
    EXPECT_EQ(record.rangeProperties[0].minUnitScale, "hour");
    EXPECT_EQ(record.rangeProperties[0].maxUnitScale, "century");
    EXPECT_EQ(record.rangeProperties[0].calendar.eras.size(), 2u);
    ASSERT_EQ(record.types.size(), 2u);
    // Person and Place have equal sort orders, so either may come first; the type is picked by its
    // id rather than its index.
    const RoleViewModel& person =
        record.types[0].id == kTemplatePerson.ToString() ? record.types[0].roles.at(0) : record.types[1].roles.at(0);
    EXPECT_TRUE(person.multiplePerEvent);
    EXPECT_TRUE(person.percentAllocated);

    struct Row {
        const char* shortName;
        const char* displayName;
    };
    // The rows run in alphabetical order of the short names. They are compared by index, so a new
    // type has to be added at its place here as well.
    const Row kPropertyTypes[] = {
        {"boolean", "Yes/No"},        {"currency", "Currency"},         {"decimal", "Decimal Number"},
        {"list", "List of options"},  {"multitext", "Multi-line Text"}, {"number", "Number"},
        {"percentage", "Percentage"}, {"richtext", "Rich Text"},        {"text", "Single-line Text"},
    };
    ASSERT_EQ(record.validPropertyTypes.size(), std::size(kPropertyTypes));
    for (size_t i = 0; i < std::size(kPropertyTypes); ++i) {
        SCOPED_TRACE(kPropertyTypes[i].shortName);
        EXPECT_EQ(record.validPropertyTypes[i].shortName, kPropertyTypes[i].shortName);
        EXPECT_EQ(record.validPropertyTypes[i].displayName, kPropertyTypes[i].displayName);
    }
    ASSERT_EQ(record.validRangeTypes.size(), 3u);
    EXPECT_EQ(record.validRangeTypes[1].shortName, "hierarchy");
    EXPECT_EQ(record.validRangeTypes[1].displayName, "Heirarchical");
    EXPECT_EQ(record.validRangeTypes[2].shortName, "numeric");
    EXPECT_EQ(record.validRangeTypes[2].displayName, "Numeric");
}

// The six-decimal limits never take the locale's separator.
TEST(TemplateViewModelTest, LocaleIntegerLimitsHaveSixDecimals)
{
    TemplateDocument fixture;
    auto* chapter = dynamic_cast<OVIntegerRangeProperty*>(fixture.Template().GetRangeProperty(kTemplateChapter));
    ASSERT_NE(chapter, nullptr);
    // 0.025 is padded to "0.025000", 1e20 is written out in full instead of with an exponent, and
    // 1.0000005 is rounded up at the sixth decimal to "1.000001".
    const struct {
        double minimum;
        double maximum;
        const char* minText;
        const char* maxText;
    } kCases[] = {
        {0.025, 2500000, "0.025000", "2500000.000000"},
        {0.5, 1e20, "0.500000", "100000000000000000000.000000"},
        {1.0000005, 3, "1.000001", "3.000000"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.minText);
        chapter->SetMinUnitScale(c.minimum);
        chapter->SetMaxUnitScale(c.maximum);
        const TemplateViewModel record = fixture.document.BuildTemplateViewModel();
        // Index 1 is Chapter, because Date sorts before it.
        EXPECT_EQ(record.rangeProperties[1].minUnitScale, c.minText);
        EXPECT_EQ(record.rangeProperties[1].maxUnitScale, c.maxText);
    }
}

// ---- The calendar the page sends back ----

TEST(CalendarJsonTest, NamesAreStrippedAndPartsNumberedByPosition)
{
    // The part names hold punctuation that has to go, and their "index" members are out of step
    // with their places (5, 3, 9 for the eras), so a reader that trusted the sent index would be
    // caught.
    Json::Value object;
    ASSERT_TRUE(ParseJson(R"json({
        "name": "My (custom) calendar", "hoursInDay": 20, "weekdayIndexAtZero": 1, "zeroDateTS": 123456789012,
        "calendarType": 2, "dateFormatEnum": 2, "timeFormatEnum": 1, "dateFormatIncludeDayName": true,
        "eras": [
            {"index": 5, "name": "B.C.", "shortName": "B.C.", "duration": 9007199254740992, "isBackwards": true,
             "hasLeap": false},
            {"index": 3, "name": "Middle [x]", "shortName": "M|d", "duration": 10, "isBackwards": false,
             "hasLeap": false},
            {"index": 9, "name": "A.D.", "shortName": "A.D.", "duration": 9007199254740992, "isBackwards": false,
             "hasLeap": true}],
        "months": [
            {"index": 4, "name": "Month (1)", "shortName": "M-1", "normalDuration": 30, "leapDuration": 31
},
            {"index": 0, "name": "Jan.", "shortName": "Ja?", "normalDuration": 335, "leapDuration": 335}],
        "weekdays": [
            {"index": 7, "name": "Day^2", "shortName": "D$"},
            {"index": 2, "name": "Rest day", "shortName": "R#"}]
})json",
                          object));
    std::unique_ptr<OVCalendar> calendar = OVDocument::CalendarFromJson(object);
    ASSERT_NE(calendar, nullptr);
    // The calendar's own name keeps its brackets; stripping applies to the names of eras, months
    // and weekdays.
    EXPECT_EQ(calendar->GetName(), "My (custom) calendar");
    EXPECT_EQ(calendar->GetHoursInDay(), 20);
    EXPECT_EQ(calendar->GetWeekdayIndexAtZero(), 1);
    EXPECT_EQ(calendar->GetZeroDateTS(), 123456789012);
    // The sent number 2 selects the floating day type, just as 2 and 1 select the long date and
    // the 12 hour time below.
    EXPECT_EQ(calendar->GetCalendarType(), OVCalendarTypeFloatingDay);
    EXPECT_EQ(calendar->GetDateFormat(), OVDateFormatLong);
    EXPECT_EQ(calendar->GetTimeFormat(), OVTimeFormat12Hour);
    EXPECT_TRUE(calendar->GetDateFormatIncludeDayName());

    // Letters, digits and spaces survive and other characters are dropped: "B.C." becomes "BC",
    // "Middle [x]" becomes "Middle x" and "M|d" becomes "Md". Indexes 5, 3 and 9 turn into 0, 1
    // and 2.
    const struct {
        const char* name;
        const char* shortName;
        int32_t index;
    } kEras[] = {{"BC", "BC", 0}, {"Middle x", "Md", 1}, {"AD", "AD", 2}};
    ASSERT_EQ(calendar->GetEras().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(kEras[i].name);
        EXPECT_EQ(calendar->GetEras()[i]->GetName(), kEras[i].name);
        EXPECT_EQ(calendar->GetEras()[i]->GetShortName(), kEras[i].shortName);
        EXPECT_EQ(calendar->GetEras()[i]->GetIndex(), kEras[i].index);
    }
    // This duration does not fit into 32 bits, so it must be read and kept as a 64-bit integer.
    EXPECT_EQ(calendar->GetEras()[0]->GetDuration(), 9007199254740992);
    EXPECT_TRUE(calendar->GetEras()[0]->GetIsBackwards());
    EXPECT_TRUE(calendar->GetEras()[2]->GetHasLeapYears());
    ASSERT_EQ(calendar->GetMonths().size(), 2u);
    EXPECT_EQ(calendar->GetMonths()[0]->GetName(), "Month 1");
    EXPECT_EQ(calendar->GetMonths()[0]->GetShortName(), "M1");
    EXPECT_EQ(calendar->GetMonths()[0]->GetIndex(), 0);
    EXPECT_EQ(calendar->GetMonths()[0]->GetDurationInLeapYear(), 31);
    EXPECT_EQ(calendar->GetMonths()[1]->GetName(), "Jan");
    EXPECT_EQ(calendar->GetMonths()[1]->GetShortName(), "Ja");
    ASSERT_EQ(calendar->GetWeekdays().size(), 2u);
    EXPECT_EQ(calendar->GetWeekdays()[0]->GetName(), "Day2");
    EXPECT_EQ(calendar->GetWeekdays()[0]->GetShortName(), "D");
    // Sent with index 2 but standing second in the list, so it is numbered 1.
    EXPECT_EQ(calendar->GetWeekdays()[1]->GetIndex(), 1);
    EXPECT_EQ(calendar->GetWeekdays()[1]->GetShortName(), "R");
}

// A calendar no date conversion could use is refused rather than divided by later.
TEST(CalendarJsonTest, UnusableCalendarsAreRefused)
{
    // Three parts that are usable by themselves. The "whole" case proves that, so a refusal in the
    // cases that spoil a single part comes from that part alone.
    const std::string kEra = R"({"name": "AD", "shortName": "AD", "duration": 1000, "hasLeap": false})";
    const std::string kMonth = R"({"name": "Month", "shortName": "Mo", "normalDuration": 30, "leapDuration": 30})";
    const std::string kWeekday = R"({"name": "Day", "shortName": "Dy"})";
    const struct {
        const char* label;
        std::string text;
        bool usable;
    } kCases[] = {
        {"whole",
         R"({"hoursInDay": 24, "eras": [)" + kEra + R"(], "months": [)" + kMonth + R"(], "weekdays": [)" + kWeekday +
             "]}",
         true},
        {"hours 0",
         R"({"hoursInDay": 0, "eras": [)" + kEra + R"(], "months": [)" + kMonth + R"(], "weekdays": [)" + kWeekday +
             "]}",
         false},
        {"hours missing",
         R"({"eras": [)" + kEra + R"(], "months": [)" + kMonth + R"(], "weekdays": [)" + kWeekday + "]}", false},
        {"no months", R"({"hoursInDay": 24, "eras": [)" + kEra + R"(], "months": [], "weekdays": [)" + kWeekday + "]}",
         false},
        {"no eras", R"({"hoursInDay": 24, "months": [)" + kMonth + R"(], "weekdays": [)" + kWeekday + "]}", false},
        {"no weekdays", R"({"hoursInDay": 24, "eras": [)" + kEra + R"(], "months": [)" + kMonth + "]}", false},
        {"months of no days",
         R"({"hoursInDay": 24, "eras": [)" + kEra +
             R"(], "months": [{"name": "M", "normalDuration": 0, "leapDuration": 0}], "weekdays": [)" + kWeekday + "]}",
         false},
        {"lists of the wrong kind", R"({"hoursInDay": "24", "eras": 3, "months": "x", "weekdays": {}})", false},
    };
    // A missing number of hours counts like 0, and a month list that adds up to no days counts
    // like having no months. The last case, with members of the wrong JSON type, must also end in
    // a null result and not in an exception.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        Json::Value object;
        ASSERT_TRUE(ParseJson(c.text, object));
        EXPECT_EQ(OVDocument::CalendarFromJson(object) != nullptr, c.usable);
    }
    // A value that is not an object at all is refused in the same way, with null.
    EXPECT_EQ(OVDocument::CalendarFromJson(Json::Value("not an object")), nullptr);
}

// Of the format texts in the record, only dateFormat comes from the DateFormatService. The time,
// month and day name texts are constant, and the chosen styles travel as the two enum numbers.
TEST(CalendarJsonTest, FormatTextsAreFixedButTheDateOne)
{
    FixedDateFormat dateFormat;
    std::unique_ptr<OVCalendar> calendar = OVCalendar::CreateDefault();
    for (const OVTimeFormat timeFormat : {OVTimeFormat24Hour, OVTimeFormat12Hour}) {
        for (const OVDateFormat format : {OVDateFormatShort, OVDateFormatMedium, OVDateFormatLong}) {
            SCOPED_TRACE(std::to_string(format) + "/" + std::to_string(timeFormat));
            calendar->SetDateFormat(format);
            calendar->SetTimeFormat(timeFormat);
            const CalendarViewModel record = CalendarViewModel::FromCalendar(*calendar);
            // The text stays the 24 hour one even when the calendar is set to 12 hours;
            // timeFormatEnum is what tells the two apart.
            EXPECT_EQ(record.timeFormat, "%H:%M:%S");
            EXPECT_EQ(record.monthFormat, "%B %Y");
            EXPECT_EQ(record.dayNameFormat, "%A");
            EXPECT_EQ(record.dateFormat, "%d.%m.%Y");
            EXPECT_EQ(record.dateFormatEnum, static_cast<int32_t>(format));
            EXPECT_EQ(record.timeFormatEnum, static_cast<int32_t>(timeFormat));
        }
    }
}

// What the page sends back for an unchanged calendar makes the same calendar again.
TEST(CalendarJsonTest, TheRecordReadsBackAsTheSameCalendar)
{
    const std::unique_ptr<OVCalendar> calendar = OVCalendar::CreateDefault();
    Json::Value object(Json::objectValue);
    // ToJson fills an existing object, so the value has to be created as an object first.
    CalendarViewModel::FromCalendar(*calendar).ToJson(object);
    const std::unique_ptr<OVCalendar> read = OVDocument::CalendarFromJson(object);
    ASSERT_NE(read, nullptr);
    Json::Value again(Json::objectValue);
    CalendarViewModel::FromCalendar(*read).ToJson(again);
    EXPECT_EQ(TemplateCompact(again), TemplateCompact(object));
    // Equal records show that the fields match; converting the same date on both calendars also
    // shows that their date arithmetic agrees.
    EXPECT_EQ(read->TimestampFromDate(1, 2024, 1, 29, 12, 0, 0), calendar->TimestampFromDate(1, 2024, 1, 29, 12, 0, 0));
}

// ---- Applying the edited template ----

namespace {

// The template's XML without its sort orders: what the user sees of it.
std::string LowerCase(std::string text)
{
    // Folds only the ASCII letters A to Z, so the result does not depend on the locale and other
    // bytes pass through unchanged.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

// Removes each SortOrder element together with the white space before it, negative numbers
// included. Two templates that differ only in their sort orders then give the same text.
std::string WithoutSortOrders(const std::string& xml)
{
    return std::regex_replace(xml, std::regex("\\s*<SortOrder>-?[0-9]+</SortOrder>"), "");
}

}  // namespace

// Sent back unchanged, the view model only renumbers the sort orders to the array positions;
// sent again, it records nothing. Ids come back in lower case from the page and still match.
TEST(UpdateTemplateTest, UnchangedTextRenumbersSortOrdersOnly)
{
    TemplateDocument fixture;
    const std::string before = fixture.TemplateXml();
    Json::Value edited = fixture.ViewModel();
    for (Json::Value& color : edited["colors"])
        color["colorId"] = LowerCase(color["colorId"].asString());
    fixture.Apply(edited);

    EXPECT_EQ(WithoutSortOrders(fixture.TemplateXml()), WithoutSortOrders(before));
    // The texts do differ before the sort orders are taken out, so the renumbering really took
    // place.
    EXPECT_NE(fixture.TemplateXml(), before);
    EXPECT_EQ(fixture.Template().GetColor(kRed)->GetSortOrder(), 0);
    EXPECT_EQ(fixture.Template().GetColor(kGreen)->GetSortOrder(), 1);
    EXPECT_EQ(fixture.Template().GetColor(kBlue)->GetSortOrder(), 2);
    // Equal sort orders: the two types now take their places in the list they were sent in.
    const int32_t person = fixture.Template().GetType(kTemplatePerson)->GetSortOrder();
    const int32_t place = fixture.Template().GetType(kPlace)->GetSortOrder();
    // Both types started with sort order 1, which leaves their order in the sent list open. Which
    // one gets 0 and which gets 1 is therefore not fixed, only that both numbers are used.
    EXPECT_EQ(std::set<int32_t>({person, place}), std::set<int32_t>({0, 1}));
    EXPECT_EQ(CommandTest::CountCalls(fixture.document, "SendTemplate"), 1);
    EXPECT_TRUE(fixture.document.CanUndo());

    // The first Apply left an undo step. Without clearing it, CanUndo at the end would be true
    // whatever the second Apply did.
    fixture.Settle();
    const std::string renumbered = fixture.TemplateXml();
    fixture.Apply(fixture.ViewModel());
    EXPECT_EQ(fixture.TemplateXml(), renumbered);
    EXPECT_FALSE(fixture.document.CanUndo());
}

// The sort order comes from the place in the array: Blue, moved to index 0, gets 0, and Red and
// Green move down to 1 and 2.
TEST(UpdateTemplateTest, ThirdColourMovedFirstBecomesZero)
{
    TemplateDocument fixture;
    Json::Value edited = fixture.ViewModel();
    Json::Value colors(Json::arrayValue);
    colors.append(edited["colors"][2]);
    colors.append(edited["colors"][0]);
    colors.append(edited["colors"][1]);
    edited["colors"] = colors;
    fixture.Apply(edited);
    EXPECT_EQ(fixture.Template().GetColor(kBlue)->GetSortOrder(), 0);
    EXPECT_EQ(fixture.Template().GetColor(kRed)->GetSortOrder(), 1);
    EXPECT_EQ(fixture.Template().GetColor(kGreen)->GetSortOrder(), 2);
}

// Option ids the page made up ("temp...") become Guids; other ids stay as sent. A new item's id
// from the page is never taken over.
TEST(UpdateTemplateTest, TemporaryIdsGetNewGuids)
{
    TemplateDocument fixture;
    Json::Value edited = fixture.ViewModel();
    Json::Value* stage = FindById(edited["properties"], "propertyId", kTemplateStage);
    ASSERT_NE(stage, nullptr);
    // "temp1" and "TEMPx" both count as made up by the page, so the prefix is matched without
    // regard to case. "a1b2" is no Guid either, but lacks the prefix and is kept.
    const struct {
        const char* uuid;
        const char* name;
    } kOptions[] = {{"temp1", "Draft"}, {"TEMPx", "Review"}, {"a1b2", "Final"}};
    for (const auto& option : kOptions) {
        Json::Value entry(Json::objectValue);
        entry["uuid"] = option.uuid;
        entry["name"] = option.name;
        (*stage)["options"].append(entry);
    }
    // A copy of the first colour under an id the template does not know, which makes it a new
    // colour. The id is a well-formed Guid, so it is not replaced merely for being unreadable.
    Json::Value added = edited["colors"][0];
    added["colorId"] = "6f1c0e2a-3b4d-11ef-9a1b-0242ac120002";
    added["name"] = "Teal";
    edited["colors"].append(added);
    fixture.Apply(edited);

    const OVProperty::OptionList& options = fixture.Template().GetProperty(kTemplateStage)->GetOptionsList();
    ASSERT_EQ(options.size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(kOptions[i].uuid);
        EXPECT_EQ(options[i].first.size(), Guid::kTextLength);
        // Converting to a Guid and back gives the same text, so the new id is stored in the form
        // ToString writes.
        EXPECT_EQ(Guid(options[i].first).ToString(), options[i].first);
        EXPECT_FALSE(Guid(options[i].first).IsNull());
        EXPECT_EQ(options[i].second, kOptions[i].name);
    }
    // Each temporary id gets a Guid of its own; one shared Guid would make the two options
    // indistinguishable.
    EXPECT_NE(options[0].first, options[1].first);
    EXPECT_EQ(options[2].first, "a1b2");

    OVNamedColor* teal = fixture.Template().GetColorByName("Teal");
    ASSERT_NE(teal, nullptr);
    EXPECT_NE(teal->GetId(), Guid("6f1c0e2a-3b4d-11ef-9a1b-0242ac120002"));
    // The new colour stands fourth in the list, after the three of the fixture, so its index is 3.
    EXPECT_EQ(teal->GetSortOrder(), 3);
}

// A new type converts every event's value; a new icon converts none.
TEST(UpdateTemplateTest, TypeChangeConvertsValuesAndIconChangeDoesNot)
{
    TemplateDocument fixture;
    OVEvent* some = fixture.AddEventAt("Some", 0);
    OVEvent* none = fixture.AddEventAt("None", 86400);
    fixture.Timeline().SetEventValueFromText(some->GetId(), kCount, "42");
    fixture.Timeline().SetEventValueFromText(none->GetId(), kCount, "0");
    fixture.Settle();

    // The same JSON is applied three times with one member changed each time, so the property goes
    // from a number with a new icon to a boolean and then to text.
    Json::Value edited = fixture.ViewModel();
    (*FindById(edited["properties"], "propertyId", kCount))["icon"] = "star";
    fixture.Apply(edited);
    EXPECT_EQ(fixture.Template().GetProperty(kCount)->GetIcon(), "star");
    EXPECT_EQ(fixture.ValueText(*some, kCount), "42");
    EXPECT_EQ(fixture.ValueText(*none, kCount), "0");

    (*FindById(edited["properties"], "propertyId", kCount))["type"] = "boolean";
    fixture.Apply(edited);
    EXPECT_EQ(fixture.Template().GetProperty(kCount)->GetType().code, OVPropertyType::kBoolean);
    // 42 becomes yes and 0 becomes no; the text conversion below starts from these booleans, not
    // from the old numbers.
    EXPECT_TRUE(some->GetValue(kCount)->GetValue().GetBool());
    EXPECT_FALSE(none->GetValue(kCount)->GetValue().GetBool());

    // Back to text: the yes/no values become the texts shown for them.
    (*FindById(edited["properties"], "propertyId", kCount))["type"] = "text";
    fixture.Apply(edited);
    EXPECT_EQ(fixture.ValueText(*some, kCount), "Yes");
    EXPECT_EQ(fixture.ValueText(*none, kCount), "No");
}

// A type change over a thousand values, ten to a parent, with a new colour word: every value
// converted and sent once in the update with the new colour, nested under its parent; one Undo
// gives back the whole timeline, byte for byte.
TEST(UpdateTemplateTest, ThousandValueTypeChangeIsSentOnceAndUndoneWhole)
{
    TemplateDocument fixture;
    // Chosen by i % 5, so every fifth event gets no value: 800 of the 1000 events carry one.
    // Parents have i % 10 == 0 and therefore always the text "0".
    const char* const texts[] = {"0", "3", "-7", "1200", nullptr};
    std::map<Guid, bool> expected;  // the yes/no a value becomes: any number but 0 is yes
    std::vector<Guid> parents;
    std::vector<Guid> children;
    for (int i = 0; i < 1000; ++i) {
        // The events start an hour apart, so they all have different positions.
        OVEvent* event = fixture.AddEventAt("Event " + std::to_string(i), int64_t(i) * 3600);
        (i % 10 == 0 ? parents : children).push_back(event->GetId());
        if (const char* text = texts[i % 5]) {
            fixture.Timeline().SetEventValueFromText(event->GetId(), kCount, text);
            expected[event->GetId()] = std::string(text) != "0";
        }
    }
    for (size_t p = 0; p < parents.size(); ++p) {
        auto group = fixture.document.MakeEventGroup();
        // There are 100 parents and 900 children. Parent p takes children 9p to 9p + 8, which are
        // the nine events created right after it: parent 1 is event 10 and takes events 11 to 19.
        fixture.Timeline().SetEventParent(std::vector<Guid>(children.begin() + p * 9, children.begin() + p * 9 + 9),
                                          parents[p], true);
    }
    fixture.Settle();
    // The whole timeline, not just the template, so that values, colours and nesting are all
    // compared after the Undo.
    const std::string before = TemplateCompact(fixture.Timeline().ToJson(""));

    Json::Value edited = fixture.ViewModel();
    (*FindById(edited["properties"], "propertyId", kCount))["type"] = "boolean";
    // Every event is red: a new colour word reaches each of them in the same update.
    (*FindById(edited["colors"], "colorId", kRed))["color"] = "teal";
    fixture.Apply(edited);
    const OVProperty& property = *fixture.Template().GetProperty(kCount);
    ASSERT_EQ(property.GetType().code, OVPropertyType::kBoolean);
    for (const auto& [id, yes] : expected) {
        const OVValue* value = fixture.Timeline().GetEvent(id)->GetValue(kCount);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->GetValue().GetBool(), yes) << id.ToString();
    }

    // Every event with a value is in the one update, once, with its new text; children only
    // under their parent.
    const std::string yesText = property.DisplayValue(FLLibrary::FLData(true)).GetValue();
    const std::string noText = property.DisplayValue(FLLibrary::FLData(false)).GetValue();
    // If both texts were the same, the comparisons below could not tell a wrong conversion from a
    // right one.
    ASSERT_NE(yesText, noText);
    EXPECT_EQ(CommandTest::CountCalls(fixture.document, "SendUpdates"), 1);
    const Json::Value update = CommandTest::JsonOf(CommandTest::LastText(fixture.document, "SendUpdates"));
    std::map<Guid, int> seen;
    // Records still to visit, each with the id of the event it was nested under; the null Guid
    // stands for the top level. A stack in place of recursion keeps the fatal assertions inside
    // the test body, where they end the test.
    std::vector<std::pair<const Json::Value*, Guid>> pending;
    for (const Json::Value& record : update["eventUpdates"])
        pending.emplace_back(&record, Guid());
    while (!pending.empty()) {
        // The pair is copied before pop_back, which destroys the element in the vector.
        const auto [record, parent] = pending.back();
        pending.pop_back();
        const Guid id((*record)["id"].asString());
        ++seen[id];
        const OVEvent* event = fixture.Timeline().GetEvent(id);
        ASSERT_NE(event, nullptr);
        // A child sent at the top level, or under another event, would differ here from its real
        // parent.
        EXPECT_EQ(event->GetParent() ? event->GetParent()->GetId() : Guid(), parent) << id.ToString();
        EXPECT_EQ((*record)["color"].asString(), "teal") << id.ToString();
        if (expected.count(id)) {
            EXPECT_EQ((*record)["valueUpdates"][property.GetName()].asString(), expected[id] ? yesText : noText)
                << id.ToString();
        }
        for (const Json::Value& child : (*record)["childUpdates"])
            pending.emplace_back(&child, id);
    }
    for (const auto& [id, yes] : expected)
        EXPECT_EQ(seen[id], 1) << id.ToString();
    // The 200 events without a value are included too, because the new colour word changes them as
    // well.
    EXPECT_EQ(seen.size(), fixture.Timeline().GetEvents().size()) << "every event, for its colour";

    // A single Undo has to take back the type, the converted values and the colour word together.
    fixture.document.Undo();
    fixture.document.FlushEventGroup();
    EXPECT_EQ(TemplateCompact(fixture.Timeline().ToJson("")), before);
    EXPECT_EQ(fixture.Template().GetProperty(kCount)->GetType().code, OVPropertyType::kNumber);
}

// With two fading properties the later one in the list fades events, whatever their Guid order.
TEST(UpdateTemplateTest, LaterFadingPropertyFades)
{
    TemplateDocument fixture;
    OVEvent* doneFull = fixture.AddEventAt("Done", 0);
    OVEvent* countFull = fixture.AddEventAt("Count", 86400);
    // A value of 100 percent is what makes an event fade once its property is used for fading.
    // Each event is full in one property only, so which of them fades tells which property is in
    // force.
    fixture.Timeline().SetEventValueFromText(doneFull->GetId(), kDone, "100");
    fixture.Timeline().SetEventValueFromText(countFull->GetId(), kCount, "100");
    fixture.Settle();

    Json::Value edited = fixture.ViewModel();
    Json::Value count = *FindById(edited["properties"], "propertyId", kCount);
    Json::Value stage = *FindById(edited["properties"], "propertyId", kTemplateStage);
    Json::Value done = *FindById(edited["properties"], "propertyId", kDone);
    // The fixture has Count as a number; it has to become a percentage before it can fade events.
    count["type"] = "percentage";
    count["useForFadingEvents"] = true;
    done["useForFadingEvents"] = true;
    Json::Value properties(Json::arrayValue);
    // Done is sent first and Count last, while by Guid Count (...01) comes before Done (...03).
    // Going through the properties in Guid order would let Done win and fail the test.
    properties.append(done);
    properties.append(stage);
    properties.append(count);
    edited["properties"] = properties;
    fixture.Apply(edited);
    EXPECT_TRUE(countFull->GetIsFaded());
    EXPECT_FALSE(doneFull->GetIsFaded());

    // Neither fades: every event shows unfaded.
    edited["properties"][0]["useForFadingEvents"] = false;
    edited["properties"][2]["useForFadingEvents"] = false;
    fixture.Apply(edited);
    EXPECT_FALSE(countFull->GetIsFaded());
    EXPECT_FALSE(doneFull->GetIsFaded());
}

// Which events fade follows the one fading property through edits of it and of the others.
TEST(UpdateTemplateTest, FadingFollowsTheFadingPropertyThroughAnEdit)
{
    // One edit of the sent property list, with the fading expected after it. Each case starts with
    // both properties as percentages and with Done as the one that fades.
    struct Case {
        const char* name;
        void (*edit)(Json::Value& properties);
        bool doneFaded;
        bool countFaded;
    };
    const Case cases[] = {
        {"another property changes type",
         [](Json::Value& properties) { (*FindById(properties, "propertyId", kCount))["type"] = "boolean"; }, true,
         false},
        {"the fading property becomes text",
         [](Json::Value& properties) { (*FindById(properties, "propertyId", kDone))["type"] = "text"; }, false, false},
        {"fading moves to another property",
         [](Json::Value& properties) {
             (*FindById(properties, "propertyId", kDone))["useForFadingEvents"] = false;
             (*FindById(properties, "propertyId", kCount))["useForFadingEvents"] = true;
         },
         false, true},
        {"fading is turned off",
         [](Json::Value& properties) { (*FindById(properties, "propertyId", kDone))["useForFadingEvents"] = false; },
         false, false},
        {"the fading property is removed",
         [](Json::Value& properties) {
             // The elements to keep are collected in a new array. Assigning it to the reference
             // parameter replaces the list inside the caller's JSON.
             Json::Value kept(Json::arrayValue);
             for (const Json::Value& property : properties) {
                 if (Guid(property["propertyId"].asString()) != kDone)
                     kept.append(property);
             }
             properties = kept;
         },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document for each case, so no edit carries over into the next one.
        TemplateDocument fixture;
        OVEvent* doneFull = fixture.AddEventAt("Done", 0);
        OVEvent* countFull = fixture.AddEventAt("Count", 86400);
        fixture.Timeline().SetEventValueFromText(doneFull->GetId(), kDone, "100");
        fixture.Timeline().SetEventValueFromText(countFull->GetId(), kCount, "100");
        // Both are percentages; Done alone fades.
        Json::Value edited = fixture.ViewModel();
        (*FindById(edited["properties"], "propertyId", kCount))["type"] = "percentage";
        (*FindById(edited["properties"], "propertyId", kDone))["useForFadingEvents"] = true;
        fixture.Apply(edited);
        fixture.Settle();
        // Checks the starting point. Without it, the cases that expect no fading could pass
        // although nothing had ever faded.
        ASSERT_TRUE(doneFull->GetIsFaded());
        ASSERT_FALSE(countFull->GetIsFaded());

        edited = fixture.ViewModel();
        c.edit(edited["properties"]);
        fixture.Apply(edited);
        EXPECT_EQ(doneFull->GetIsFaded(), c.doneFaded);
        EXPECT_EQ(countFull->GetIsFaded(), c.countFaded);
    }
}

// The view model refers to the type that the lanes are grouped by. When the edit removes that
// type, the reference and the saved grouping state must go with it, and so must the entities of
// the type.
TEST(UpdateTemplateTest, RemovingTheLaneTypeClearsTheGroupingFirst)
{
    TemplateDocument fixture;
    OVEntity* ann = nullptr;
    {
        // The block ends the event group as soon as the entity exists, before the lanes are
        // grouped by its type.
        auto group = fixture.document.MakeEventGroup();
        ann = fixture.Timeline().CreateEntity("Ann", kTemplatePerson);
    }
    ASSERT_NE(ann, nullptr);
    // The id is kept because the entity is gone after the edit and its pointer can no longer be
    // used.
    const Guid annId = ann->GetId();
    fixture.document.GroupLanesByType("Person");
    ASSERT_EQ(fixture.document.GetViewModel()->GetLaneEntityType(), fixture.Template().GetType(kTemplatePerson));
    fixture.Settle();

    Json::Value edited = fixture.ViewModel();
    Json::Value types(Json::arrayValue);
    // Only Place is sent back. A type that is absent from the list is one to remove.
    types.append(*FindById(edited["types"], "typeId", kPlace));
    edited["types"] = types;
    fixture.Apply(edited);
    EXPECT_EQ(fixture.Template().GetType(kTemplatePerson), nullptr);
    EXPECT_EQ(fixture.document.GetViewModel()->GetLaneEntityType(), nullptr);
    EXPECT_EQ(fixture.Timeline().GetEntity(annId), nullptr);
    EXPECT_EQ(fixture.Timeline().GetUIStateValue("GroupByTypeGUID").GetValue(), "");

    // The Undo brings back the entity along with its type.
    fixture.document.Undo();
    EXPECT_NE(fixture.Template().GetType(kTemplatePerson), nullptr);
    EXPECT_NE(fixture.Timeline().GetEntity(annId), nullptr);
}

// With events the parts of a calendar stay (dates already placed would move); its style,
// zero date and formats are applied. Without events the calendar is replaced whole.
TEST(UpdateTemplateTest, CalendarPartsChangeOnlyWithoutEvents)
{
    for (const bool withEvents : {true, false}) {
        SCOPED_TRACE(withEvents ? "with events" : "empty");
        TemplateDocument fixture;
        if (withEvents) {
            fixture.AddEventAt("Kept", 0);
            fixture.Settle();
        }
        Json::Value edited = fixture.ViewModel();
        // A reference into the edited JSON, so the changes below are part of what Apply sends.
        Json::Value& calendar = (*FindById(edited["rangeProperties"], "rangePropertyId", kTemplateDate))["calendar"];
        calendar["eras"][1]["name"] = "Later";
        // The brackets show whether the name went through the stripping: a replaced calendar holds
        // "First half", one that keeps its parts still holds "Early".
        calendar["months"][0]["name"] = "First (half)";
        calendar["name"] = "Renamed";
        calendar["dateFormatEnum"] = 2;
        calendar["timeFormatEnum"] = 1;
        fixture.Apply(edited);

        const auto* date = dynamic_cast<OVDateRangeProperty*>(fixture.Template().GetRangeProperty(kTemplateDate));
        const OVCalendar* result = date->GetCalendar();
        EXPECT_EQ(result->GetDateFormat(), OVDateFormatLong);
        EXPECT_EQ(result->GetTimeFormat(), OVTimeFormat12Hour);
        EXPECT_EQ(result->GetEras()[1]->GetName(), withEvents ? "After" : "Later");
        EXPECT_EQ(result->GetMonths()[0]->GetName(), withEvents ? "Early" : "First half");
        // The calendar's name is treated like its parts: it stays while events exist and changes
        // when there are none.
        EXPECT_EQ(result->GetName(), withEvents ? "Short Calendar" : "Renamed");
    }
}

// A floating calendar made "Regular Dates" moves every position by the difference of the zero
// dates, so events keep their place relative to the new zero date.
TEST(UpdateTemplateTest, FloatingToRegularDatesMovesPositionsByTheZeroDateDifference)
{
    TemplateDocument fixture;
    OVEvent* event = fixture.AddEventAt("Moved", 3 * 86400);
    fixture.Settle();
    Json::Value edited = fixture.ViewModel();
    Json::Value& calendar = (*FindById(edited["rangeProperties"], "rangePropertyId", kTemplateDate))["calendar"];
    calendar["calendarType"] = 2;
    fixture.Apply(edited);
    // Becoming a floating calendar leaves the event at 259200; only the change back to type 0
    // below moves it.
    EXPECT_EQ(fixture.StartOf(*event), 3 * 86400);

    const int64_t newZero = 40 * 86400;
    calendar["calendarType"] = 0;
    calendar["zeroDateTS"] = Json::Int64(newZero);
    fixture.Apply(edited);
    const auto* date = dynamic_cast<OVDateRangeProperty*>(fixture.Template().GetRangeProperty(kTemplateDate));
    EXPECT_EQ(date->GetCalendar()->GetCalendarType(), OVCalendarTypeAbsolute);
    EXPECT_EQ(date->GetCalendar()->GetZeroDateTS(), newZero);
    // 259200 for the three days plus 3456000 for the new zero date gives 3715200. The shift is the
    // whole new zero date, because the one before it was 0.
    EXPECT_EQ(fixture.StartOf(*event), 3 * 86400 + newZero);

    // Absolute to floating moves nothing.
    calendar["calendarType"] = 1;
    // The zero date falls back from 3456000 to 0 here, and still the event must not move in this
    // direction.
    calendar["zeroDateTS"] = 0;
    fixture.Apply(edited);
    EXPECT_EQ(fixture.StartOf(*event), 3 * 86400 + newZero);
}

// Limits sent the wrong way round are swapped, and limits that cannot be read leave both old ones
// in force. In either case the other members of the range property are applied.
TEST(UpdateTemplateTest, RangeLimitsAreOrderedOrKept)
{
    TemplateDocument fixture;
    fixture.AddEventAt("Present", 0);
    fixture.Settle();
    Json::Value edited = fixture.ViewModel();
    Json::Value& date = *FindById(edited["rangeProperties"], "rangePropertyId", kTemplateDate);
    date["minUnitScale"] = "year";
    date["maxUnitScale"] = "hour";
    Json::Value& chapter = *FindById(edited["rangeProperties"], "rangePropertyId", kTemplateChapter);
    // "abc" has no number at its start. The pair is taken or refused as a whole, so the readable
    // "5" is not stored either and the limits stay at 10 and 1000.
    chapter["minUnitScale"] = "abc";
    chapter["maxUnitScale"] = "5";
    chapter["name"] = "Part";
    fixture.Apply(edited);

    const auto* dateRange = dynamic_cast<OVDateRangeProperty*>(fixture.Template().GetRangeProperty(kTemplateDate));
    // The qualified call reads the limit as its unit word. Through OVRangeProperty, as for Chapter
    // below, the limit is a number.
    EXPECT_EQ(dateRange->OVDateRangeProperty_Auto::GetMinUnitScale(), "hour");
    EXPECT_EQ(dateRange->OVDateRangeProperty_Auto::GetMaxUnitScale(), "year");
    const OVRangeProperty* chapterRange = fixture.Template().GetRangeProperty(kTemplateChapter);
    EXPECT_EQ(chapterRange->GetName(), "Part");
    EXPECT_EQ(chapterRange->GetMinUnitScale(), 10);
    EXPECT_EQ(chapterRange->GetMaxUnitScale(), 1000);

    // Texts with a numeric prefix are read up to it, in either order, whatever the locale.
    const struct {
        const char* minimum;
        const char* maximum;
        double storedMin;
        double storedMax;
    } kCases[] = {
        {"  2.5 pages", "40", 2.5, 40},
        {"900", "+7.25e1", 72.5, 900},
        {"-3", "0.125", -3, 0.125},
        {"1e400", "5", -3, 0.125},
    };
    // "+7.25e1" is 72.5 and smaller than 900, so that pair is swapped. 1e400 is too large for a
    // double, so the last case keeps -3 and 0.125 from the case before it; the order of the cases
    // therefore matters.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.minimum);
        chapter["minUnitScale"] = c.minimum;
        chapter["maxUnitScale"] = c.maximum;
        fixture.Apply(edited);
        EXPECT_EQ(chapterRange->GetMinUnitScale(), c.storedMin);
        EXPECT_EQ(chapterRange->GetMaxUnitScale(), c.storedMax);
    }
}

// Text that is not JSON, and a template without colours, leave everything as it was.
TEST(UpdateTemplateTest, RefusedTextsChangeNothing)
{
    TemplateDocument fixture;
    fixture.AddEventAt("Present", 0);
    fixture.Settle();
    const std::string before = fixture.TemplateXml();
    Json::Value noColors = fixture.ViewModel();
    noColors["colors"] = Json::Value(Json::arrayValue);
    // The properties are emptied as well, so a refusal that came only after part of the edit was
    // applied would show up in the XML.
    noColors["properties"] = Json::Value(Json::arrayValue);
    Json::Value missingColors = noColors;
    missingColors.removeMember("colors");
    // "[1, 2]" is valid JSON but not an object. An empty colour list and a missing one are both
    // refused, and none of the four texts leaves an undo step.
    for (const std::string& text :
         {std::string("not json"), std::string("[1, 2]"), TemplateCompact(noColors), TemplateCompact(missingColors)}) {
        SCOPED_TRACE(text.substr(0, 40));
        fixture.document.UpdateTemplate(text);
        EXPECT_EQ(fixture.TemplateXml(), before);
        EXPECT_FALSE(fixture.document.CanUndo());
    }
}

// A calendar the page sends that no conversion could use keeps the old one; the rest applies.
TEST(UpdateTemplateTest, UnusableCalendarKeepsTheOldOne)
{
    TemplateDocument fixture;
    Json::Value edited = fixture.ViewModel();
    Json::Value& date = *FindById(edited["rangeProperties"], "rangePropertyId", kTemplateDate);
    date["calendar"]["hoursInDay"] = 0;
    // A usable member next to the bad one: the calendar is refused as a whole, so the type must
    // stay absolute as well.
    date["calendar"]["calendarType"] = 2;
    date["name"] = "When";
    // The same bad calendar on a new range property. There is no old calendar to fall back on, so
    // the property is not created and the count stays at 2.
    Json::Value added = date;
    added["rangePropertyId"] = "temp-range";
    edited["rangeProperties"].append(added);
    fixture.Apply(edited);
    const auto* dateRange = dynamic_cast<OVDateRangeProperty*>(fixture.Template().GetRangeProperty(kTemplateDate));
    EXPECT_EQ(dateRange->GetName(), "When");
    EXPECT_EQ(dateRange->GetCalendar()->GetHoursInDay(), 24);
    EXPECT_EQ(dateRange->GetCalendar()->GetCalendarType(), OVCalendarTypeAbsolute);
    EXPECT_EQ(fixture.Template().GetRangeProperties().size(), 2u);
}

// The whole edit is one step: one Undo gives back the template byte for byte, Redo the edit.
TEST(UpdateTemplateTest, OneUndoRestoresTheTemplateAndRedoReappliesIt)
{
    TemplateDocument fixture;
    // The event gets a Count value and the colour Green, and the edit below removes both the
    // property and the colour, so the Undo has to restore data on the event too.
    OVEvent* event = fixture.AddEventAt("Event", 2 * 86400);
    fixture.Timeline().SetEventValueFromText(event->GetId(), kCount, "7");
    fixture.Timeline().SetEventColor(event->GetId(), "Green");
    fixture.Settle();
    const std::string before = fixture.TemplateXml();

    Json::Value edited = fixture.ViewModel();
    Json::Value properties(Json::arrayValue);
    // Only Done is kept, so Count and the stage list are removed, and a new text property is added
    // after it.
    properties.append(*FindById(edited["properties"], "propertyId", kDone));
    Json::Value added = properties[0];
    added["propertyId"] = "new-property";
    added["name"] = "New Property";
    added["type"] = "text";
    properties.append(added);
    edited["properties"] = properties;
    Json::Value colors(Json::arrayValue);
    // Blue is the one colour left, under a new name, so the green event has to take it.
    colors.append(*FindById(edited["colors"], "colorId", kBlue));
    colors[0]["name"] = "Sky";
    edited["colors"] = colors;
    Json::Value& person = *FindById(edited["types"], "typeId", kTemplatePerson);
    person["roles"][0]["icon"] = "square filled text";
    // Copied with its roles, so the new type brings one role of its own.
    Json::Value newType = person;
    newType["typeId"] = "new-type";
    newType["name"] = "Thing";
    edited["types"].append(newType);
    Json::Value& date = *FindById(edited["rangeProperties"], "rangePropertyId", kTemplateDate);
    date["calendar"]["calendarType"] = 3;
    date["calendar"]["zeroDateTS"] = 86400;
    Json::Value numeric = *FindById(edited["rangeProperties"], "rangePropertyId", kTemplateChapter);
    numeric["rangePropertyId"] = "new-range";
    numeric["type"] = "numeric";
    // Sent as a number, not as text, and below the lowest limit allowed. The range made from it
    // has 0.025 here and, for the null maximum, 2500000.
    numeric["minUnitScale"] = 0.001;
    numeric["maxUnitScale"] = Json::Value();
    edited["rangeProperties"].append(numeric);
    fixture.Apply(edited);

    const std::string after = fixture.TemplateXml();
    EXPECT_NE(after, before);
    EXPECT_EQ(fixture.Template().GetProperty(kCount), nullptr);
    EXPECT_EQ(event->GetValue(kCount), nullptr);
    EXPECT_EQ(event->GetColor(), fixture.Template().GetColor(kBlue));
    ASSERT_NE(fixture.Template().GetEntityTypeByName("Thing"), nullptr);
    EXPECT_EQ(fixture.Template().GetEntityTypeByName("Thing")->GetRoles().size(), 1u);
    const OVRangeProperty* made = fixture.Template().GetRangePropertyByName("Chapter");
    ASSERT_EQ(fixture.Template().GetRangeProperties().size(), 3u);
    ASSERT_NE(made, nullptr);
    bool foundNew = false;
    // The copy kept the name "Chapter", so a search by name cannot tell the old range from the new
    // one. The new one is found as the one with neither of the two known ids.
    for (const auto& [id, rangeProperty] : fixture.Template().GetRangeProperties()) {
        if (id != kTemplateChapter && id != kTemplateDate) {
            foundNew = true;
            EXPECT_EQ(rangeProperty->GetMinUnitScale(), 0.025);
            EXPECT_EQ(rangeProperty->GetMaxUnitScale(), 2500000);
            EXPECT_EQ(rangeProperty->GetDefaultUnitScale(), 2500000);
        }
    }
    EXPECT_TRUE(foundNew);

    fixture.document.Undo();
    EXPECT_EQ(fixture.TemplateXml(), before);
    EXPECT_EQ(fixture.ValueText(*event, kCount), "7");
    EXPECT_EQ(event->GetColor(), fixture.Template().GetColor(kGreen));
    fixture.document.Redo();
    // The Redo must give the same bytes as the first edit, so anything created anew in the edit
    // has to return exactly as it was and not be made a second time.
    EXPECT_EQ(fixture.TemplateXml(), after);
    EXPECT_EQ(event->GetValue(kCount), nullptr);
}

// ---- Saving a custom template ----

namespace {

// Collects the distinct Guids in a text. They are put into lower case first, so one id written in
// two ways counts once.
std::set<std::string> GuidTexts(const std::string& text)
{
    static const std::regex kGuid("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}");
    std::set<std::string> found;
    // A default-constructed sregex_iterator marks the end of the matches.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kGuid); it != std::sregex_iterator(); ++it)
        found.insert(LowerCase(it->str()));
    return found;
}

// Asks the installed platform services, so a test has to create its TemplateDocument before
// calling this.
std::string CustomFolder()
{
    return gPlatformServices->GetAppDataDirectory() + "/CustomTemplates";
}

}  // namespace

// The file takes the name typed, is valid XML and makes a new timeline; saving again under the
// name replaces it. The document itself does not change, and edits not yet applied are saved.
TEST(SaveCustomTemplateTest, WritesTheNamedTemplateAndOverwritesIt)
{
    TemplateDocument fixture;
    // Clears away files from other tests; otherwise the count of one file at the end would depend
    // on what ran before.
    gPlatformServices->RemoveAll(CustomFolder());
    const std::string path = CustomFolder() + "/My Plot.xml";
    const std::string before = fixture.TemplateXml();
    Json::Value edited = fixture.ViewModel();
    OVDocumentError error;
    ASSERT_TRUE(fixture.document.SaveCustomTemplate(TemplateCompact(edited), path, error)) << error.message;
    EXPECT_EQ(error.code, 0);
    ASSERT_TRUE(std::filesystem::is_regular_file(path));
    // Needs xmllint on the search path. The quotes are there because the file name contains a
    // space.
    EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0);

    std::unique_ptr<XmlDocument> file = XmlDocument::ReadFile(path, error);
    ASSERT_NE(file, nullptr) << error.message;
    // The name comes from the file name without its extension, not from the name of the open
    // template.
    EXPECT_EQ(file->GetRoot()->FindChild("Name")->GetText(), "My Plot");
    std::unique_ptr<OVTimeline> made = OVTimeline::CreateFromTemplateXml(*file, error);
    ASSERT_NE(made, nullptr) << error.message;
    const OVTemplate& saved = *made->GetMetaTemplate();
    EXPECT_EQ(saved.GetName(), "My Plot");
    EXPECT_EQ(saved.GetProperties().size(), 3u);
    EXPECT_EQ(saved.GetRangeProperties().size(), 2u);
    EXPECT_EQ(saved.GetTypes().size(), 2u);
    EXPECT_EQ(saved.GetColors().size(), 3u);
    ASSERT_NE(saved.GetRangePropertyByName("Chapter"), nullptr);
    EXPECT_EQ(saved.GetRangePropertyByName("Chapter")->GetMinUnitScale(), 10);
    EXPECT_EQ(saved.GetRangePropertyByName("Chapter")->GetMaxUnitScale(), 1000);
    const auto* date = dynamic_cast<const OVDateRangeProperty*>(saved.GetRangePropertyByName("Date"));
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->GetCalendar()->GetEras()[1]->GetName(), "After");
    ASSERT_NE(saved.GetRoleByName("Person"), nullptr);
    EXPECT_TRUE(saved.GetRoleByName("Person")->GetAllowsMultipleForEntity());
    EXPECT_FALSE(saved.GetRoleByName("Person")->GetMandatoryForEvent());

    // A copy of the first colour that also keeps its id. On saving, both entries must still come
    // out as separate colours, four in all.
    Json::Value teal = edited["colors"][0];
    teal["name"] = "Teal";
    edited["colors"].append(teal);
    ASSERT_TRUE(fixture.document.SaveCustomTemplate(TemplateCompact(edited), path, error)) << error.message;
    std::unique_ptr<XmlDocument> again = XmlDocument::ReadFile(path, error);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetRoot()->FindChild("Colors")->FindChildren("Color").size(), 4u);
    EXPECT_EQ(std::filesystem::directory_iterator(CustomFolder()) == std::filesystem::directory_iterator(), false);
    // One entry in the folder after two saves: the second replaced the first, and no temporary
    // file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(CustomFolder()), std::filesystem::directory_iterator()),
              1);

    EXPECT_EQ(fixture.TemplateXml(), before);
    // The colour went into the file alone; saving does not apply the edit to the open document.
    EXPECT_EQ(fixture.Template().GetColorByName("Teal"), nullptr);
    EXPECT_FALSE(fixture.document.CanUndo());
}

// Every object of a saved template is new: two saves share no identifier with each other or
// with the document, option ids included.
TEST(SaveCustomTemplateTest, TwoSavesShareNoGuid)
{
    TemplateDocument fixture;
    Json::Value edited = fixture.ViewModel();
    Json::Value option(Json::objectValue);
    // Already a proper Guid and not a "temp" id, so UpdateTemplate would keep it. Saving must
    // replace it all the same, or both files would contain it.
    option["uuid"] = "1A000000-0000-4000-8000-0000000000A1";
    option["name"] = "Draft";
    (*FindById(edited["properties"], "propertyId", kTemplateStage))["options"].append(option);
    OVDocumentError error;
    const std::string first = CustomFolder() + "/First.xml";
    const std::string second = CustomFolder() + "/Second.xml";
    ASSERT_TRUE(fixture.document.SaveCustomTemplate(TemplateCompact(edited), first, error));
    ASSERT_TRUE(fixture.document.SaveCustomTemplate(TemplateCompact(edited), second, error));

    const std::set<std::string> a = GuidTexts(CommandTest::ReadText(first));
    const std::set<std::string> b = GuidTexts(CommandTest::ReadText(second));
    const std::set<std::string> own = GuidTexts(fixture.TemplateXml());
    // 2 types, 2 roles, 3 colours, 3 properties, 1 option, 2 range properties.
    EXPECT_EQ(a.size(), 13u);
    // The sizes are checked before the loop, because two empty sets would share nothing either.
    EXPECT_EQ(b.size(), 13u);
    for (const std::string& id : a) {
        SCOPED_TRACE(id);
        EXPECT_EQ(b.count(id), 0u);
        EXPECT_EQ(own.count(id), 0u);
    }
}

// The layout columns carry the display state; never set, they are empty elements.
TEST(SaveCustomTemplateTest, LayoutColumnsCarryTheDisplayState)
{
    TemplateDocument fixture;
    const std::string path = CustomFolder() + "/Layout.xml";
    OVDocumentError error;
    ASSERT_TRUE(fixture.document.SaveCustomTemplate(TemplateCompact(fixture.ViewModel()), path, error));
    std::unique_ptr<XmlDocument> file = XmlDocument::ReadFile(path, error);
    ASSERT_NE(file, nullptr);
    const XmlElement* layout = file->GetRoot()->FindChild("DefaultLayout");
    ASSERT_NE(layout, nullptr);
    // The layout has to be the last child of the root element.
    EXPECT_EQ(file->GetRoot()->GetChildren().back().get(), layout);
    for (const char* column : {"LeftColumn", "RightColumn"}) {
        SCOPED_TRACE(column);
        ASSERT_NE(layout->FindChild(column), nullptr);
        EXPECT_TRUE(layout->FindChild(column)->GetChildren().empty());
        EXPECT_EQ(layout->FindChild(column)->GetText(), "");
    }

    FLLibrary::FLData::Array left;
    left.emplace_back(std::string("Count"));
    left.emplace_back(std::string("Person"));
    // Only the left column is set, so the right one stands for a state that was never set.
    fixture.Timeline().SetUIStateValue("DisplayEventMoreInfoLeftColumn", FLLibrary::FLData(std::move(left)));
    ASSERT_TRUE(fixture.document.SaveCustomTemplate(TemplateCompact(fixture.ViewModel()), path, error));
    // Pins the tab indentation and the typed array items exactly as they stand in the file.
    EXPECT_NE(CommandTest::ReadText(path).find("\t<DefaultLayout>\n\t\t<LeftColumn>\n\t\t\t<Array>\n\t\t\t\t<ArrayItem "
                                               "type=\"string\">Count</ArrayItem>\n"),
              std::string::npos)
        << CommandTest::ReadText(path);
    file = XmlDocument::ReadFile(path, error);
    std::unique_ptr<OVTimeline> made = OVTimeline::CreateFromTemplateXml(*file, error);
    ASSERT_NE(made, nullptr) << error.message;
    const FLLibrary::FLData column = made->GetUIStateValue("DisplayEventMoreInfoLeftColumn");
    ASSERT_EQ(column.GetArray().size(), 2u);
    EXPECT_EQ(column.GetArray()[1].GetValue(), "Person");
    // A column that was never set may read back as no value or as an empty array; either one
    // counts as empty.
    EXPECT_FALSE(made->GetUIStateValue("DisplayEventMoreInfoRightColumn").HasValue() &&
                 !made->GetUIStateValue("DisplayEventMoreInfoRightColumn").GetArray().empty());
}

// Elements of an unknown kind are left out; "integer" is read as a number line like "numeric";
// a calendar no conversion could use leaves its range property out.
TEST(SaveCustomTemplateTest, UnknownAndUnusableElementsAreLeftOut)
{
    TemplateDocument fixture;
    Json::Value edited = fixture.ViewModel();
    // Each added element is a copy of a valid one with one thing spoiled or changed, so its
    // absence or presence can be put down to that change.
    Json::Value bogus = edited["properties"][0];
    bogus["type"] = "bogus";
    bogus["name"] = "Bogus";
    edited["properties"].append(bogus);
    Json::Value hierarchy = edited["rangeProperties"][1];
    hierarchy["type"] = "hierarchy";
    hierarchy["name"] = "Levels";
    edited["rangeProperties"].append(hierarchy);
    // An edit of an existing range property would keep the old calendar in this case. A saved file
    // has no old one, so the whole range property is dropped.
    Json::Value broken = edited["rangeProperties"][0];
    broken["calendar"]["months"] = Json::Value(Json::arrayValue);
    broken["name"] = "Broken";
    edited["rangeProperties"].append(broken);
    Json::Value numeric = edited["rangeProperties"][1];
    numeric["type"] = "numeric";
    numeric["name"] = "Page";
    numeric["minUnitScale"] = 0.001;
    numeric["maxUnitScale"] = 50;
    edited["rangeProperties"].append(numeric);

    const std::string path = CustomFolder() + "/Kinds.xml";
    OVDocumentError error;
    ASSERT_TRUE(fixture.document.SaveCustomTemplate(TemplateCompact(edited), path, error));
    std::unique_ptr<XmlDocument> file = XmlDocument::ReadFile(path, error);
    ASSERT_NE(file, nullptr);
    std::unique_ptr<OVTimeline> made = OVTimeline::CreateFromTemplateXml(*file, error);
    ASSERT_NE(made, nullptr) << error.message;
    const OVTemplate& saved = *made->GetMetaTemplate();
    EXPECT_EQ(saved.GetPropertyByName("Bogus"), nullptr);
    EXPECT_EQ(saved.GetRangePropertyByName("Levels"), nullptr);
    EXPECT_EQ(saved.GetRangePropertyByName("Broken"), nullptr);
    ASSERT_NE(saved.GetRangePropertyByName("Chapter"), nullptr);
    EXPECT_EQ(saved.GetRangePropertyByName("Chapter")->GetType(), "integer");
    const OVRangeProperty* page = saved.GetRangePropertyByName("Page");
    ASSERT_NE(page, nullptr);
    // 0.001 is raised to the lowest limit, 0.025. It is compared with a tolerance because it has
    // been through the file as text; the default scale below follows the maximum of 50.
    EXPECT_NEAR(page->GetMinUnitScale(), 0.025, 1e-9);
    EXPECT_EQ(page->GetMaxUnitScale(), 50);
    EXPECT_EQ(page->GetDefaultUnitScale(), 50);
}

// The result is false while the error code stays 0, which sets refused text apart from a failed
// write, where the code is not 0. No file is created.
TEST(SaveCustomTemplateTest, TextThatIsNotJsonWritesNothing)
{
    TemplateDocument fixture;
    const std::string path = CustomFolder() + "/Nothing.xml";
    OVDocumentError error;
    EXPECT_FALSE(fixture.document.SaveCustomTemplate("{not json", path, error));
    EXPECT_EQ(error.code, 0);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A folder the user may not write into: the failure comes back with the writer's message, and
// the file already there stays as it was.
TEST(SaveCustomTemplateTest, UnwritableFolderReportsAndKeepsTheOldFile)
{
    TemplateDocument fixture;
    // mkdtemp writes the name it chose over the X characters, so it needs the string's own buffer.
    // It makes the folder accessible to its owner alone, which is why the mode is widened below
    // for a child that runs as another user.
    std::string root = (std::filesystem::temp_directory_path() / "orvel-custom-XXXXXX").string();
    ASSERT_NE(::mkdtemp(root.data()), nullptr);
    const std::string folder = root + "/CustomTemplates";
    const std::string path = folder + "/Locked.xml";
    std::filesystem::create_directories(folder);
    {
        // The content the file must still have after the save has failed.
        std::FILE* out = std::fopen(path.c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::fputs("old", out);
        std::fclose(out);
    }
    ::chmod(root.c_str(), 0755);
    ::chmod(folder.c_str(), 0555);
    // Built before the fork, so the child has nothing left to do but save.
    const std::string json = TemplateCompact(fixture.ViewModel());

    // The save runs in a child process because giving up root rights could not be undone in the
    // test process itself.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Root may write despite the folder's mode, so the child changes to an ordinary id when it
        // runs as root. The group has to change first, since after setuid the process no longer
        // has the right to do it.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(10);
        OVDocumentError error;
        if (fixture.document.SaveCustomTemplate(json, path, error))
            ::_exit(11);
        // The child reports through its exit code, as a failed assertion there would not reach the
        // parent: 10 means the id could not be changed, 11 that the save succeeded, 12 that the
        // error was not the expected one.
        if (error.code != 7 || error.message.empty())
            ::_exit(12);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Makes sure the child ended by itself and not through a signal; only then does the exit
    // status mean anything.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(CommandTest::ReadText(path), "old");
    // Still a single entry, so the failed save left no partial or temporary file beside the old
    // one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
    ::chmod(folder.c_str(), 0755);
    // The folder was made writable again just before, because files cannot be removed from a
    // folder without write permission.
    std::filesystem::remove_all(root);
}

// The page hears of the events again only when something they show changed: an unchanged
// template sends no update, a new colour word sends the events of that colour.
TEST(UpdateTemplateTest, EventsAreSentAgainOnlyWhenTheirPartChanged)
{
    TemplateDocument fixture;
    OVEvent* event = fixture.AddEventAt("Coloured", 0);
    // The first Apply renumbers the sort orders, which is a change. With that done and settled,
    // the next one is sent back truly unchanged.
    fixture.Apply(fixture.ViewModel());
    fixture.Settle();

    fixture.Apply(fixture.ViewModel());
    EXPECT_EQ(CommandTest::CountCalls(fixture.document, "SendUpdates"), 0);
    // The template itself is sent again even when nothing in it changed; it is the event update
    // that is left out.
    EXPECT_EQ(CommandTest::CountCalls(fixture.document, "SendTemplate"), 1);

    // Drops the calls of the unchanged Apply, so the update read below belongs to the colour edit.
    fixture.document.calls.clear();
    Json::Value edited = fixture.ViewModel();
    (*FindById(edited["colors"], "colorId", kRed))["color"] = "teal";
    fixture.Apply(edited);
    const std::string update = CommandTest::LastText(fixture.document, "SendUpdates");
    EXPECT_NE(update.find(event->GetId().ToString()), std::string::npos) << update;
    EXPECT_NE(update.find("teal"), std::string::npos) << update;
}

// Every colour replaced by new ones: none of the old stays, and the events take a new one.
TEST(UpdateTemplateTest, AllColoursReplacedLeavesOnlyTheNewOnes)
{
    TemplateDocument fixture;
    OVEvent* event = fixture.AddEventAt("Recoloured", 0);
    fixture.Settle();
    Json::Value edited = fixture.ViewModel();
    Json::Value only(Json::objectValue);
    only["colorId"] = "new-color";
    only["name"] = "Only";
    only["color"] = "teal";
    // None of the three old ids is sent, so all the old colours are to be removed and the single
    // entry, with an unknown id, is a new one.
    edited["colors"] = Json::Value(Json::arrayValue);
    edited["colors"].append(only);
    fixture.Apply(edited);
    ASSERT_EQ(fixture.Template().GetColors().size(), 1u);
    EXPECT_EQ(fixture.Template().GetColors().begin()->second->GetName(), "Only");
    // The event was red. With that colour gone it must point to the new one, not to a colour that
    // no longer exists.
    EXPECT_EQ(event->GetColor(), fixture.Template().GetColorByName("Only"));

    fixture.document.Undo();
    // One Undo brings back all three old colours, takes the new one away and gives the event its
    // red again.
    EXPECT_EQ(fixture.Template().GetColors().size(), 3u);
    EXPECT_EQ(event->GetColor(), fixture.Template().GetColor(kRed));
}

// A property the edit removes drops out of the open sync project's field map.
TEST(UpdateTemplateTest, RemovedPropertyLeavesTheSyncFieldMap)
{
    // Uses the sync fixture in place of TemplateDocument: "Notes" is mapped to a property of the
    // template by its id, while "Title" is mapped to the fixed word "title".
    SyncTest::SyncDocument sync;
    ASSERT_TRUE(sync.Open({{"Notes", SyncTest::kSummaryId}, {"Title", "title"}}));
    ASSERT_EQ(sync.Manager().GetFieldMap().count("Notes"), 1u);
    Json::Value edited;
    ASSERT_TRUE(ParseJson(DecodeBase64(sync.document.GetTemplateViewModelJson()), edited));
    Json::Value kept(Json::arrayValue);
    for (const Json::Value& property : edited["properties"]) {
        if (Guid(property["propertyId"].asString()) != Guid(SyncTest::kSummaryId))
            kept.append(property);
    }
    // Exactly one property was taken out. If the id had matched none, the edit would remove
    // nothing and the checks below would have no meaning.
    ASSERT_EQ(kept.size() + 1, edited["properties"].size());
    edited["properties"] = kept;
    sync.document.UpdateTemplate(TemplateCompact(edited));
    EXPECT_EQ(sync.Manager().GetFieldMap().count("Notes"), 0u);
    // The entry that does not refer to the removed property stays in the map.
    EXPECT_EQ(sync.Manager().GetFieldMap().count("Title"), 1u);
}
