// The axis the page draws: the view's range property, where its left edge starts, the zoom and
// its bounds, the page's copy of the calendar, and the timeline's display name.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "calendar/OVCalendar.h"
#include "calendar/OVEra.h"
#include "calendar/OVMonth.h"
#include "calendar/OVWeekday.h"
#include "foundation/DateFormatService.h"
#include "foundation/FLData.h"
#include "model/OVEvent.h"
#include "template/OVDateRangeProperty.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeSpan.h"
#include "template/OVRangeValue.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace {

const char* const kScrollPositionKey = "ScrollPosition";

// The unit scale the range property's pixel conversions divide by: a scale never set (0), or
// one that cannot divide, falls back as the property's own conversions do.
double UsableUnitScale(const OVRangeProperty& rangeProperty)
{
    const double scale = rangeProperty.GetUnitScale();
    if (scale > 0) {
        return scale;
    }
    const double fallback = rangeProperty.GetDefaultUnitScale();
    return fallback > 0 ? fallback : 1.0;
}

const OVCalendar& CalendarOf(const OVDateRangeProperty& rangeProperty)
{
    if (const OVCalendar* calendar = rangeProperty.GetCalendar()) {
        return *calendar;
    }
    // A property made without a calendar measures in the default one, as its own texts do.
    static const std::unique_ptr<OVCalendar> fallback = OVCalendar::CreateDefault();
    return *fallback;
}

// The start position of the event on the range property, or null when it has no value there.
const OVRangePosition* StartOn(const OVEvent& event, const OVRangeProperty& rangeProperty)
{
    const OVRangeValue* value = event.GetRangeValue(rangeProperty.GetId());
    return value ? value->GetPosition() : nullptr;
}

// An event's place in OVEvent::CompareByStart's order: placed (both ends on the range property)
// before unplaced, then start, end and title.
struct StartKey {
    bool placed = false;
    int64_t start = 0;
    int64_t end = 0;
    const std::string* title = nullptr;
};

StartKey StartKeyOf(const OVEvent& event, const Guid& rangePropertyId)
{
    StartKey key;
    key.title = &event.GetTitle();
    const OVRangeValue* value = event.GetRangeValue(rangePropertyId);
    if (value && value->GetPosition() && value->GetEndPosition()) {
        key.placed = true;
        key.start = value->GetPosition()->GetValue();
        key.end = value->GetEndPosition()->GetValue();
    }
    return key;
}

bool StartsBefore(const StartKey& a, const StartKey& b)
{
    if (a.placed && b.placed) {
        if (a.start != b.start) {
            return a.start < b.start;
        }
        if (a.end != b.end) {
            return a.end < b.end;
        }
    } else if (a.placed || b.placed) {
        return a.placed;
    }
    return *a.title < *b.title;
}

// 1 year-month-day, 2 day-month-year, 3 for every other order.
int32_t PageDateOrder()
{
    const int order = gDateFormatService != nullptr ? gDateFormatService->GetPreferredDateOrder() : 3;
    return order == 1 || order == 2 ? order : 3;
}

Json::Value PageCalendar(const OVCalendar& calendar)
{
    Json::Value object(Json::objectValue);
    object["weekdayIndexAtZero"] = calendar.GetWeekdayIndexAtZero();
    object["hoursInDay"] = calendar.GetHoursInDay();
    object["zeroDateTS"] = static_cast<Json::Int64>(calendar.GetZeroDateTS());
    object["calendarType"] = static_cast<int32_t>(calendar.GetCalendarType());
    object["dateOrder"] = PageDateOrder();
    object["dateFormat"] = calendar.GetDatePattern();
    object["monthFormat"] = calendar.GetMonthYearPattern();
    object["timeFormat"] = calendar.GetTimePattern();
    object["dayNameFormat"] = "%A";
    Json::Value eras(Json::arrayValue);
    for (const OVEra* era : calendar.GetEras()) {
        Json::Value entry(Json::objectValue);
        entry["index"] = era->GetIndex();
        entry["name"] = era->GetName();
        entry["shortName"] = era->GetShortName();
        entry["duration"] = static_cast<Json::Int64>(era->GetDuration());
        entry["isBackwards"] = era->GetIsBackwards();
        entry["hasLeap"] = era->GetHasLeapYears();
        eras.append(entry);
    }
    object["eras"] = eras;
    Json::Value months(Json::arrayValue);
    for (const OVMonth* month : calendar.GetMonths()) {
        Json::Value entry(Json::objectValue);
        entry["index"] = month->GetIndex();
        entry["name"] = month->GetName();
        entry["shortName"] = month->GetShortName();
        entry["normalDuration"] = month->GetDurationInNormalYear();
        entry["leapDuration"] = month->GetDurationInLeapYear();
        months.append(entry);
    }
    object["months"] = months;
    Json::Value weekdays(Json::arrayValue);
    for (const OVWeekday* weekday : calendar.GetWeekdays()) {
        Json::Value entry(Json::objectValue);
        entry["index"] = weekday->GetIndex();
        entry["name"] = weekday->GetName();
        entry["shortName"] = weekday->GetShortName();
        weekdays.append(entry);
    }
    object["weekdays"] = weekdays;
    return object;
}

}  // namespace

void OVDocumentViewModel::ShowOpeningView()
{
    OVTemplate* metaTemplate = timeline->GetMetaTemplate();
    if (metaTemplate == nullptr) {
        return;
    }
    OVRangeProperty* rp = metaTemplate->GetRangePropertyByName("Date");
    if (rp == nullptr && !metaTemplate->GetRangeProperties().empty()) {
        rp = metaTemplate->GetRangeProperties().begin()->second;
    }
    if (rp != nullptr) {
        double unitScale = rp->GetUnitScale();
        const FLLibrary::FLData stored = timeline->GetUIStateValue("UnitScale");
        if (stored.HasValue() && stored.GetDouble() > 0) {
            unitScale = stored.GetDouble();
        }
        // A timeline never zoomed (a new one, or a file without a saved zoom) opens at its
        // template's default zoom: the start pixel is computed at that scale, and a scale of 0
        // would leave the page dividing by zero and far from the events.
        if (!(unitScale > 0)) {
            const double fallback = rp->GetDefaultUnitScale();
            unitScale = fallback > 0 ? fallback : 1.0;
        }
        rp->SetUnitScale(unitScale);
        RefreshScrollPosition(rp);
    }

    Guid laneTypeId;
    const FLLibrary::FLData groupByGuid = timeline->GetUIStateValue("GroupByTypeGUID");
    const FLLibrary::FLData groupById = timeline->GetUIStateValue("GroupByTypeID");
    if (groupByGuid.HasValue()) {
        laneTypeId = Guid(groupByGuid.GetValue());
    } else if (groupById.HasValue()) {
        laneTypeId = timeline->GetLegacyTemplateGuid(groupById.GetInt());
    }
    SetLaneEntityType(metaTemplate->GetType(laneTypeId), true);
}

void OVDocumentViewModel::RefreshScrollPosition(OVRangeProperty* rp)
{
    rangeProperty = rp;
    if (!rp) {
        return;
    }
    // Of the events that have a value on the view's range property, the first and last in
    // OVTimeline::GetEventsByStart's order bound the scroll position. Found in one pass rather
    // than by sorting every event for two of them: ties in that stable order go to the earlier
    // event in Guid order, so the first changes only on a strictly earlier key and the last on
    // any key not earlier.
    const OVRangeProperty* defaultRange =
        timeline->GetMetaTemplate() ? timeline->GetMetaTemplate()->GetDefaultRangeProperty() : nullptr;
    const Guid defaultRangeId = defaultRange ? defaultRange->GetId() : Guid();
    const OVRangePosition* first = nullptr;
    const OVRangePosition* last = nullptr;
    StartKey firstKey;
    StartKey lastKey;
    for (const auto& [id, event] : timeline->GetEvents()) {
        const OVRangePosition* start = StartOn(*event, *rp);
        if (!start) {
            continue;
        }
        const StartKey key = defaultRange ? StartKeyOf(*event, defaultRangeId) : StartKey();
        if (!first || (defaultRange && StartsBefore(key, firstKey))) {
            first = start;
            firstKey = key;
        }
        if (!last || !defaultRange || !StartsBefore(key, lastKey)) {
            last = start;
            lastKey = key;
        }
    }

    int64_t startPixel = 0;
    bool taken = false;
    const FLLibrary::FLData stored = timeline->GetUIStateValue(kScrollPositionKey);
    if (stored.HasValue() && first) {
        startPixel = stored.GetInt64();
        // The smallest value stands for no position: the view starts at the earliest event.
        const bool invalid = startPixel == std::numeric_limits<int64_t>::min();
        const double time = UsableUnitScale(*rp) * static_cast<double>(startPixel);
        if (time < static_cast<double>(first->GetValue()) || invalid) {
            startPixel = rp->PixelOfPosition(*first);
        }
        if (time > static_cast<double>(last->GetValue())) {
            startPixel = rp->PixelOfPosition(*last);
        }
        taken = true;
    }
    if (!taken) {
        if (first) {
            startPixel = rp->PixelOfPosition(*first);
        } else if (const auto* dateRange = dynamic_cast<const OVDateRangeProperty*>(rp)) {
            const OVCalendar& calendar = CalendarOf(*dateRange);
            const std::unique_ptr<OVRangePosition> position = calendar.GetCalendarType() == OVCalendarTypeAbsolute
                                                                  ? dateRange->GetNowPosition()
                                                                  : rp->PositionFromValue(calendar.GetZeroDateTS(), 8);
            startPixel = position ? rp->PixelOfPosition(*position) : 0;
        } else {
            startPixel = 1;
        }
    }

    updates.startPixel = startPixel;
    updates.startPixelSet = true;
    RefreshUnitScales();
    updates.positiveOnly = rp->GetType() == "hierarchy";
    updates.positiveOnlySet = true;
    if (rp->GetType() == "date") {
        RefreshCalendar();
    }
    updates.timelineType = rp->GetType();
    updates.timelineTypeSet = true;
    updates.showMoreNodes = GetShowMoreNodes();
    updates.expandedParents = GetExpandedParents();
    RebuildEvents();
}

void OVDocumentViewModel::RefreshCalendar()
{
    const auto* dateRange = dynamic_cast<const OVDateRangeProperty*>(rangeProperty);
    if (!dateRange) {
        return;
    }
    updates.calendar = PageCalendar(CalendarOf(*dateRange));
    updates.calendarSet = true;
}

void OVDocumentViewModel::RefreshUnitScales()
{
    if (!rangeProperty) {
        return;
    }
    updates.unitScale = rangeProperty->GetUnitScale();
    updates.unitScaleSet = true;
    updates.minUnitScale = rangeProperty->GetMinUnitScale();
    updates.minUnitScaleSet = true;
    updates.maxUnitScale = rangeProperty->GetMaxUnitScale();
    updates.maxUnitScaleSet = true;
}

void OVDocumentViewModel::RefreshAllEventDates()
{
    OVRangeProperty* defaultRange =
        timeline->GetMetaTemplate() ? timeline->GetMetaTemplate()->GetDefaultRangeProperty() : nullptr;
    if (defaultRange) {
        defaultRange->RefreshDateFormats();
    }
    // The range property itself changed: every position may read differently now.
    renumbering.Invalidate();
    RefreshScrollPosition(rangeProperty ? rangeProperty : defaultRange);
    if (rangeProperty) {
        for (const auto& [id, event] : observedEvents) {
            const OVRangeValue* value = event->GetRangeValue(rangeProperty->GetId());
            if (!value) {
                continue;
            }
            OVEventUpdates& record = GetEventRecord(event);
            record.dateString = rangeProperty->FormatRangeValue(*value);
            const OVRangeSpan* span = value->GetSpan();
            record.durationString = !span || span->IsZero() ? std::string() : rangeProperty->FormatSpan(*span);
            record.dateStringDirty = true;
            record.durationStringDirty = true;
        }
    }
    updatesPending = true;
}

void OVDocumentViewModel::SetTimelineName(const std::string& name)
{
    if (updates.name == name) {
        return;
    }
    updates.name = name;
    updates.nameSet = true;
    updatesPending = true;
}
