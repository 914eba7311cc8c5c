#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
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

namespace fs = std::filesystem;

namespace {

using CommandTest::CountCalls;
using CommandTest::Fixture;
using CommandTest::ReadText;

// Objects of the template edit fixture.
const Guid kPerson("1A000000-0000-4000-8000-000000000001");
const Guid kPlace("1B000000-0000-4000-8000-000000000002");
const Guid kRed("2C000000-0000-4000-8000-000000000001");
const Guid kGreen("2C000000-0000-4000-8000-000000000002");
const Guid kBlue("2C000000-0000-4000-8000-000000000003");
const Guid kCount("3D000000-0000-4000-8000-000000000001");  // number
const Guid kStage("3D000000-0000-4000-8000-000000000002");  // list without options
const Guid kDone("3D000000-0000-4000-8000-000000000003");   // percentage
const Guid kDate("4E000000-0000-4000-8000-000000000001");
const Guid kChapter("4E000000-0000-4000-8000-000000000002");  // integer, 10 to 1000

// A locale pattern of its own, so the texts do not follow the machine's locale.
class FixedDateFormat : public DateFormatService {
public:
    FixedDateFormat() : previous(gDateFormatService) { gDateFormatService = this; }
    ~FixedDateFormat() override { gDateFormatService = previous; }
    std::string GetShortDatePattern() override { return "%d.%m.%Y"; }
    std::string GetLongDatePattern() override { return "%A, %d. %B %Y"; }

private:
    DateFormatService* previous;
};

std::string Compact(const Json::Value& value)
{
    return CompactJsonWriter().Write(value);
}

// Every element of a list whose member `key` holds `id` (compared as Guid values).
[[maybe_unused]] Json::Value* FindById(Json::Value& list, const char* key, const Guid& id)
{
    for (Json::Value& element : list) {
        if (Guid(element[key].asString()) == id)
            return &element;
    }
    return nullptr;
}

// The template edit fixture, flushed, with nothing to undo and no pushes recorded.
struct TemplateDocument {
    TemplateDocument()
    {
        InstallTestPlatform();
        OVDocumentError error;
        loaded = document.NewFromTemplate(ReadText(Fixture("template_edit.xml")), error);
        EXPECT_TRUE(loaded) << error.message;
        Settle();
    }
    void Settle()
    {
        document.FlushEventGroup();
        document.GetUndoManager()->RemoveActionsWithContext(0);
        document.calls.clear();
    }
    OVTimeline& Timeline() { return *document.GetTimeline(); }
    OVTemplate& Template() { return *Timeline().GetMetaTemplate(); }
    // The view model as the page receives it.
    Json::Value ViewModel()
    {
        Json::Value value;
        EXPECT_TRUE(ParseJson(DecodeBase64(document.GetTemplateViewModelJson()), value));
        return value;
    }
    std::string TemplateXml() { return Template().ToXml("")->ToString(0); }
    // An event on the fixture's date axis at the timestamp, one day long.
    OVEvent* AddEventAt(const std::string& title, int64_t timestamp)
    {
        auto group = document.MakeEventGroup();
        OVRangeProperty* axis = Template().GetRangeProperty(kDate);
        return Timeline().CreateEvent(title, "Red", Guid(), false, axis->PositionFromValue(timestamp, 6),
                                      axis->SpanFromValue(86400), Json::Value(Json::objectValue), axis, false);
    }
    int64_t StartOf(const OVEvent& event) { return event.GetRangeValue(kDate)->GetPosition()->GetValue(); }
    std::string ValueText(const OVEvent& event, const Guid& property)
    {
        const OVValue* value = event.GetValue(property);
        return value ? value->GetValue().GetValue() : std::string("<none>");
    }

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
    EXPECT_EQ(text, ReadText(Fixture("template_view_model.json")));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(RunNode(ReadText(Fixture("canonical_json.js")), text), "");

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
    EXPECT_EQ(RunNode(kReader, text),
              "integer\n10.000000\n1000.000000\n-1\n0\ntrue\n"
              "{\"levels\":[]} {\"levels\":[]}\n[]\nPerson:1 Place:1\nfalse\n"
              "Red Green Blue\nDate Heirarchical Numeric\n");
}

TEST(TemplateViewModelTest, ListsRunInSortOrderWithTheTypeTables)
{
    TemplateDocument fixture;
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
    const RoleViewModel& person =
        record.types[0].id == kPerson.ToString() ? record.types[0].roles.at(0) : record.types[1].roles.at(0);
    EXPECT_TRUE(person.multiplePerEvent);
    EXPECT_TRUE(person.percentAllocated);

    struct Row {
        const char* shortName;
        const char* displayName;
    };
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
    auto* chapter = dynamic_cast<OVIntegerRangeProperty*>(fixture.Template().GetRangeProperty(kChapter));
    ASSERT_NE(chapter, nullptr);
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
        EXPECT_EQ(record.rangeProperties[1].minUnitScale, c.minText);
        EXPECT_EQ(record.rangeProperties[1].maxUnitScale, c.maxText);
    }
}

// ---- The calendar the page sends back ----

TEST(CalendarJsonTest, NamesAreStrippedAndPartsNumberedByPosition)
{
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
    EXPECT_EQ(calendar->GetName(), "My (custom) calendar");
    EXPECT_EQ(calendar->GetHoursInDay(), 20);
    EXPECT_EQ(calendar->GetWeekdayIndexAtZero(), 1);
    EXPECT_EQ(calendar->GetZeroDateTS(), 123456789012);
    EXPECT_EQ(calendar->GetCalendarType(), OVCalendarTypeFloatingDay);
    EXPECT_EQ(calendar->GetDateFormat(), OVDateFormatLong);
    EXPECT_EQ(calendar->GetTimeFormat(), OVTimeFormat12Hour);
    EXPECT_TRUE(calendar->GetDateFormatIncludeDayName());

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
    EXPECT_EQ(calendar->GetWeekdays()[1]->GetIndex(), 1);
    EXPECT_EQ(calendar->GetWeekdays()[1]->GetShortName(), "R");
}

// A calendar no date conversion could use is refused rather than divided by later.
TEST(CalendarJsonTest, UnusableCalendarsAreRefused)
{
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
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        Json::Value object;
        ASSERT_TRUE(ParseJson(c.text, object));
        EXPECT_EQ(OVDocument::CalendarFromJson(object) != nullptr, c.usable);
    }
    EXPECT_EQ(OVDocument::CalendarFromJson(Json::Value("not an object")), nullptr);
}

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
    CalendarViewModel::FromCalendar(*calendar).ToJson(object);
    const std::unique_ptr<OVCalendar> read = OVDocument::CalendarFromJson(object);
    ASSERT_NE(read, nullptr);
    Json::Value again(Json::objectValue);
    CalendarViewModel::FromCalendar(*read).ToJson(again);
    EXPECT_EQ(Compact(again), Compact(object));
    EXPECT_EQ(read->TimestampFromDate(1, 2024, 1, 29, 12, 0, 0), calendar->TimestampFromDate(1, 2024, 1, 29, 12, 0, 0));
}
