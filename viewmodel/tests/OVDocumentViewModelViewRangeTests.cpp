#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

#include <json/value.h>

#include "calendar/OVCalendar.h"
#include "foundation/DateFormatService.h"
#include "foundation/FLData.h"
#include "foundation/Guid.h"
#include "model/OVEvent.h"
#include "template/OVDateRangeProperty.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeSpan.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"
#include "viewmodel/tests/ViewSettingsSupport.h"

namespace {

// The computer's clock, fixed for the tests that ask for "now".
OVDateRangeProperty::LocalDateTime FixedNow()
{
    OVDateRangeProperty::LocalDateTime now;
    now.year = 2026;
    now.month = 3;
    now.day = 14;
    now.hour = 15;
    now.minute = 9;
    now.second = 26;
    return now;
}

struct ScopedClock {
    ScopedClock() { OVDateRangeProperty::SetLocalClock(&FixedNow); }
    ~ScopedClock() { OVDateRangeProperty::SetLocalClock(nullptr); }
};

// A locale whose short dates are day first (or year first), behind gDateFormatService.
class FixedDateFormat : public DateFormatService {
public:
    explicit FixedDateFormat(std::string shortPattern) : shortPattern(std::move(shortPattern)) {}
    std::string GetShortDatePattern() override { return shortPattern; }
    std::string GetLongDatePattern() override { return "%A, %B %d, %Y"; }
    std::string shortPattern;
};

struct ScopedDateFormat {
    explicit ScopedDateFormat(DateFormatService* service) : previous(gDateFormatService)
    {
        gDateFormatService = service;
    }
    ~ScopedDateFormat() { gDateFormatService = previous; }
    DateFormatService* previous;
};

OVRangeProperty* DefaultRange(OVTimeline& timeline)
{
    return timeline.GetMetaTemplate()->GetDefaultRangeProperty();
}

// The first update of a new view model on the timeline, after the view range is set up as the
// document does after loading.
Json::Value FirstUpdate(OVTimeline& timeline)
{
    OVDocumentViewModel viewModel(&timeline);
    viewModel.RefreshScrollPosition(DefaultRange(timeline));
    return ViewSettingsSupport::DecodeUpdate(viewModel.TakeUpdates());
}

// Python's own calendar arithmetic: whole hours from 1 January of year 1 to the date.
int64_t PythonHoursSinceYearOne(const std::string& dateTimeArguments)
{
    const std::string said =
        ViewSettingsSupport::RunWithInput("/usr/bin/python3 -",
                                          "from datetime import datetime\n"
                                          "print(int((datetime(" +
                                              dateTimeArguments + ") - datetime(1, 1, 1)).total_seconds()) // 3600)\n");
    EXPECT_FALSE(said.empty()) << "python3 did not answer";
    return said.empty() ? -1 : std::stoll(said);
}

// viewrange_integer.json: events starting at 100, 200 and 300 on an integer range; at two
// units a pixel their start pixels are 50, 100 and 150.
TEST(OVDocumentViewModelViewRange, StoredScrollPositionIsHeldWithinTheEvents)
{
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    struct Case {
        const char* what;
        bool stored;
        FLLibrary::FLData value;
        int64_t expected;
    };
    const Case kCases[] = {
        {"nothing stored: the earliest event", false, {}, 50},
        {"inside the events: kept", true, FLLibrary::FLData(75), 75},
        {"at the earliest start", true, FLLibrary::FLData(50), 50},
        {"at the latest start", true, FLLibrary::FLData(150), 150},
        {"left of the earliest event", true, FLLibrary::FLData(10), 50},
        {"right of the latest event's start", true, FLLibrary::FLData(160), 150},
        {"negative", true, FLLibrary::FLData(-5), 50},
        {"the smallest 64-bit value: the earliest event", true, FLLibrary::FLData(static_cast<long long>(kMin)), 50},
        {"the largest 64-bit value", true, FLLibrary::FLData(static_cast<long long>(kMax)), 150},
        {"a text that is no number reads as 0", true, FLLibrary::FLData("left"), 50},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<OVTimeline> timeline = ViewSettingsSupport::LoadFixture("viewrange_integer.json");
        ASSERT_TRUE(timeline);
        DefaultRange(*timeline)->SetUnitScale(2.0);
        if (c.stored) {
            timeline->SetUIStateValue("ScrollPosition", c.value);
        }
        const Json::Value update = FirstUpdate(*timeline);
        ASSERT_TRUE(update["startPixel"].isInt64());
        EXPECT_EQ(update["startPixel"].asInt64(), c.expected);
        EXPECT_EQ(update["unitScale"].asDouble(), 2.0);
        EXPECT_EQ(update["minUnitScale"].asDouble(), 0.5);
        EXPECT_EQ(update["maxUnitScale"].asDouble(), 64.0);
        EXPECT_EQ(update["timelineType"], "integer");
        EXPECT_EQ(update["positiveOnly"], false);
        EXPECT_FALSE(update.isMember("calendar"));
    }
}

// viewrange_two_axes.json: the view on "Page" while events are ordered by the default range
// "Chapter" (start, end, title, then Guid), so the bounds are the Page values of the first and
// last events in that order that have one. First: the two "Alpha" events tie on Chapter 100,
// and the lower Guid's Page (650) counts; the two earlier by title ("Aaa", "Zed") have no Page.
// Last: the events without a Chapter come after every other by title, and of the two tying
// "Omega" events the higher Guid's Page (500) counts. The first bound lies after the last here.
TEST(OVDocumentViewModelViewRange, ScrollBoundsFollowTheDefaultRangesOrder)
{
    struct Case {
        const char* what;
        bool stored;
        int64_t value;
        int64_t expected;
    };
    const Case kCases[] = {
        {"nothing stored: the first event's Page", false, 0, 650},
        {"left of the first bound", true, 10, 650},
        {"right of the last bound", true, 2000, 500},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<OVTimeline> timeline = ViewSettingsSupport::LoadFixture("viewrange_two_axes.json");
        ASSERT_TRUE(timeline);
        OVRangeProperty* page =
            timeline->GetMetaTemplate()->GetRangeProperty(Guid("A0000000-0000-4000-8000-000000000002"));
        ASSERT_TRUE(page);
        ASSERT_NE(page, DefaultRange(*timeline));
        page->SetUnitScale(1.0);
        if (c.stored) {
            timeline->SetUIStateValue("ScrollPosition", FLLibrary::FLData(static_cast<long long>(c.value)));
        }
        OVDocumentViewModel viewModel(timeline.get());
        viewModel.RefreshScrollPosition(page);
        const Json::Value update = ViewSettingsSupport::DecodeUpdate(viewModel.TakeUpdates());
        ASSERT_TRUE(update["startPixel"].isInt64());
        EXPECT_EQ(update["startPixel"].asInt64(), c.expected);
    }
}

// Without events there is nothing to scroll to: the present on an absolute calendar, the zero
// date on a relative one, 1 on an integer range.
TEST(OVDocumentViewModelViewRange, EmptyTimelineStartsAtNowTheZeroDateOrOne)
{
    ScopedClock clock;
    {
        SCOPED_TRACE("absolute calendar");
        std::unique_ptr<OVTimeline> timeline = ViewSettingsSupport::FromStandardTemplate("Fiction");
        ASSERT_TRUE(timeline);
        auto* range = dynamic_cast<OVDateRangeProperty*>(DefaultRange(*timeline));
        ASSERT_TRUE(range);
        ASSERT_EQ(range->GetCalendar()->GetCalendarType(), OVCalendarTypeAbsolute);
        range->SetUnitScale(3600.0);
        const Json::Value update = FirstUpdate(*timeline);
        EXPECT_EQ(update["startPixel"].asInt64(), PythonHoursSinceYearOne("2026, 3, 14, 15, 9, 26"));
        EXPECT_EQ(update["timelineType"], "date");
        EXPECT_EQ(update["positiveOnly"], false);
        EXPECT_TRUE(update["calendar"].isObject());
    }
    {
        SCOPED_TRACE("zero hour calendar");
        std::unique_ptr<OVTimeline> timeline = ViewSettingsSupport::FromStandardTemplate("Fiction");
        ASSERT_TRUE(timeline);
        auto* range = dynamic_cast<OVDateRangeProperty*>(DefaultRange(*timeline));
        ASSERT_TRUE(range);
        OVCalendar* calendar = range->GetCalendar();
        calendar->SetCalendarType(OVCalendarTypeZeroHour);
        calendar->SetZeroDate(calendar->DateFromComponents(1, 1969, 7, 20, 0, 0, 0, OVDatePrecisionDay));
        range->SetUnitScale(3600.0);
        const Json::Value update = FirstUpdate(*timeline);
        EXPECT_EQ(update["startPixel"].asInt64(), PythonHoursSinceYearOne("1969, 7, 20"));
        EXPECT_EQ(update["calendar"]["calendarType"], 3);
    }
    {
        SCOPED_TRACE("integer range");
        std::unique_ptr<OVTimeline> timeline = ViewSettingsSupport::FromStandardTemplate("Number Line");
        ASSERT_TRUE(timeline);
        ASSERT_EQ(DefaultRange(*timeline)->GetType(), "integer");
        const Json::Value update = FirstUpdate(*timeline);
        EXPECT_EQ(update["startPixel"].asInt64(), 1);
        EXPECT_FALSE(update.isMember("calendar"));
    }
}

// The page's calendar of the standard western calendar, byte for byte
// (viewrange_default_calendar.json), read back by Node and checked against Python's calendar.
TEST(OVDocumentViewModelViewRange, PageCalendarOfTheDefaultCalendar)
{
    FixedDateFormat dayFirst("%d/%m/%Y");
    ScopedDateFormat format(&dayFirst);
    std::unique_ptr<OVTimeline> timeline = ViewSettingsSupport::FromStandardTemplate("Fiction");
    ASSERT_TRUE(timeline);
    OVDocumentViewModel viewModel(timeline.get());
    viewModel.RefreshScrollPosition(DefaultRange(*timeline));
    const std::string text = ViewSettingsSupport::DecodeBase64(viewModel.GetCalendarJsonBase64());

    std::ifstream golden(std::string(ORVEL_FIXTURES) + "/viewrange_default_calendar.json", std::ios::binary);
    std::stringstream expected;
    expected << golden.rdbuf();
    EXPECT_EQ(text, expected.str());
    // The update carries the same object.
    const Json::Value calendar = ViewSettingsSupport::DecodeUpdate(viewModel.TakeUpdates())["calendar"];
    EXPECT_EQ(calendar, ViewSettingsSupport::DecodeUpdate(viewModel.GetCalendarJsonBase64()));

    const std::string node = ViewSettingsSupport::RunWithInput(
        "node -e \"const c = JSON.parse(require('fs').readFileSync(0, 'utf8')); console.log([c.calendarType, "
        "c.hoursInDay, c.weekdayIndexAtZero, c.dayNameFormat, c.dateOrder, c.eras.length, c.months.length, "
        "c.weekdays.length, c.eras.map(e => e.shortName + ':' + e.isBackwards + ':' + e.hasLeap).join(' "
        "')].join('|'))\"",
        text);
    EXPECT_EQ(node, "0|24|1|%A|2|2|12|7|BC:true:false AD:false:true\n");

    // Month lengths of a normal and a leap year, and the weekday of 1 January of year 1
    // (counted from Sunday, as the calendar's weekdays are), from Python's calendar.
    const std::string python = ViewSettingsSupport::RunWithInput(
        "/usr/bin/python3 -c '"
        "import calendar, datetime, json, sys\n"
        "c = json.loads(sys.stdin.read())\n"
        "ok = [m[\"normalDuration\"] for m in c[\"months\"]] == "
        "[calendar.monthrange(2001, m)[1] for m in range(1, 13)]\n"
        "ok = ok and [m[\"leapDuration\"] for m in c[\"months\"]] == "
        "[calendar.monthrange(2000, m)[1] for m in range(1, 13)]\n"
        "ok = ok and c[\"weekdayIndexAtZero\"] == "
        "datetime.date(1, 1, 1).isoweekday() % 7\n"
        "ok = ok and c[\"weekdays\"][c[\"weekdayIndexAtZero\"]][\"name\"] == "
        "datetime.date(1, 1, 1).strftime(\"%A\")\n"
        "print(ok)'",
        text);
    EXPECT_EQ(python, "True\n");
}

// A new preferred date order re-formats every event's date texts and the page's calendar.
TEST(OVDocumentViewModelViewRange, DateOrderChangeReformatsEveryEventsDates)
{
    FixedDateFormat dayFirst("%d/%m/%Y");
    FixedDateFormat yearFirst("%Y-%m-%d");
    ScopedDateFormat format(&dayFirst);
    std::unique_ptr<OVTimeline> timeline = ViewSettingsSupport::FromStandardTemplate("Fiction");
    ASSERT_TRUE(timeline);
    auto* range = dynamic_cast<OVDateRangeProperty*>(DefaultRange(*timeline));
    ASSERT_TRUE(range);
    range->GetCalendar()->SetDateFormat(OVDateFormatShort);
    range->RefreshDateFormats();
    const int64_t landing = range->GetCalendar()->TimestampFromDate(1, 1969, 7, 20, 0, 0, 0);
    OVEvent* event = timeline->CreateEvent("Landing", "", Guid(), false, range->PositionFromValue(landing, 5),
                                           range->SpanFromValue(86400), Json::Value(Json::arrayValue), range, false);
    ASSERT_TRUE(event);
    OVDocumentViewModel viewModel(timeline.get());
    viewModel.RefreshScrollPosition(range);
    viewModel.TakeUpdates();

    gDateFormatService = &yearFirst;
    viewModel.RefreshAllEventDates();
    ASSERT_TRUE(viewModel.HasPendingUpdates());
    const Json::Value update = ViewSettingsSupport::DecodeUpdate(viewModel.TakeUpdates());
    EXPECT_EQ(update["calendar"]["dateOrder"], 1);
    ASSERT_EQ(update["eventUpdates"].size(), 1u);
    const Json::Value& record = update["eventUpdates"][0];
    EXPECT_EQ(record["id"], event->GetId().ToString());
    EXPECT_EQ(record["dateString"].asString().rfind("1969-07-20", 0), 0u) << record["dateString"].asString();
    EXPECT_TRUE(record.isMember("durationString"));
}

// The display name goes to the page only when it really changes.
TEST(OVDocumentViewModelViewRange, TimelineNameIsSentOncePerChange)
{
    std::unique_ptr<OVTimeline> timeline = ViewSettingsSupport::LoadFixture("viewrange_integer.json");
    ASSERT_TRUE(timeline);
    OVDocumentViewModel viewModel(timeline.get());
    viewModel.RefreshScrollPosition(DefaultRange(*timeline));
    viewModel.SetTimelineName("Voyage.orvelzip");
    Json::Value update = ViewSettingsSupport::DecodeUpdate(viewModel.TakeUpdates());
    EXPECT_EQ(update["name"], "Voyage.orvelzip");

    viewModel.SetTimelineName("Voyage.orvelzip");
    EXPECT_FALSE(viewModel.HasPendingUpdates());
    viewModel.SetTimelineName("Voyage (copy).orvelzip");
    EXPECT_TRUE(viewModel.HasPendingUpdates());
    update = ViewSettingsSupport::DecodeUpdate(viewModel.TakeUpdates());
    EXPECT_EQ(update["name"], "Voyage (copy).orvelzip");
    viewModel.SetNeedsUpdate();
    EXPECT_FALSE(ViewSettingsSupport::DecodeUpdate(viewModel.TakeUpdates()).isMember("name"));
}

}  // namespace
