/*
 * Copies a calendar object into a plain record of values, then writes that record as JSON for the
 * page. FromCalendar takes what it needs from the calendar and the date format service, so ToJson
 * works from the record alone and can run after the calendar is gone. The texts used as keys in
 * ToJson are the contract with whoever reads the object.
 */
#include "document/CalendarViewModel.h"

#include "calendar/OVCalendar.h"
#include "foundation/DateFormatService.h"

namespace {

// In strftime notation these give texts such as "14:05:09", "March 2024" and "Monday".
const char* const kTimeFormat = "%H:%M:%S";
const char* const kMonthFormat = "%B %Y";
const char* const kDayNameFormat = "%A";

}  // namespace

CalendarViewModel CalendarViewModel::FromCalendar(const OVCalendar& calendar)
{
    CalendarViewModel record;
    record.name = calendar.GetName();
    for (const OVEra* era : calendar.GetEras()) {
        // The braces fill the record by position, so their order must follow the struct's field
        // order; swapping name and short name would still compile.
        record.eras.push_back({era->GetIndex(), era->GetName(), era->GetShortName(), era->GetDuration(),
                               era->GetIsBackwards(), era->GetHasLeapYears()});
    }
    for (const OVMonth* month : calendar.GetMonths()) {
        record.months.push_back({month->GetIndex(), month->GetName(), month->GetShortName(),
                                 month->GetDurationInNormalYear(), month->GetDurationInLeapYear()});
    }
    for (const OVWeekday* weekday : calendar.GetWeekdays())
        record.weekdays.push_back({weekday->GetIndex(), weekday->GetName(), weekday->GetShortName()});
    record.hoursInDay = calendar.GetHoursInDay();
    record.weekdayIndexAtZero = calendar.GetWeekdayIndexAtZero();
    record.calendarType = static_cast<int32_t>(calendar.GetCalendarType());
    record.zeroDateTS = calendar.GetZeroDateTS();
    // Without a date format service the pattern is left empty, not replaced by a default.
    record.dateFormat = gDateFormatService != nullptr ? gDateFormatService->GetShortDatePattern() : std::string();
    record.timeFormat = kTimeFormat;
    record.monthFormat = kMonthFormat;
    record.dayNameFormat = kDayNameFormat;
    // The enum values come from the calendar while the date text above comes from the service, so
    // the two need not describe the same format.
    record.dateFormatEnum = static_cast<int32_t>(calendar.GetDateFormat());
    record.timeFormatEnum = static_cast<int32_t>(calendar.GetTimeFormat());
    record.dateFormatIncludeDayName = calendar.GetDateFormatIncludeDayName();
    return record;
}

void CalendarViewModel::ToJson(Json::Value& object) const
{
    object["name"] = name;
    object["hoursInDay"] = hoursInDay;
    object["weekdayIndexAtZero"] = weekdayIndexAtZero;
    // The cast selects the JSON library's 64-bit integer type, whatever type int64_t stands for on
    // the platform.
    object["zeroDateTS"] = Json::Int64(zeroDateTS);
    object["calendarType"] = calendarType;
    // Starting from an array value makes a calendar without eras write [] instead of null.
    Json::Value eraList(Json::arrayValue);
    for (const Era& era : eras) {
        Json::Value entry(Json::objectValue);
        entry["index"] = era.index;
        entry["name"] = era.name;
        entry["shortName"] = era.shortName;
        entry["duration"] = Json::Int64(era.duration);
        entry["isBackwards"] = era.isBackwards;
        entry["hasLeap"] = era.hasLeap;
        eraList.append(std::move(entry));
    }
    object["eras"] = std::move(eraList);
    Json::Value monthList(Json::arrayValue);
    for (const Month& month : months) {
        Json::Value entry(Json::objectValue);
        entry["index"] = month.index;
        entry["name"] = month.name;
        entry["shortName"] = month.shortName;
        entry["normalDuration"] = month.normalDuration;
        entry["leapDuration"] = month.leapDuration;
        monthList.append(std::move(entry));
    }
    object["months"] = std::move(monthList);
    Json::Value weekdayList(Json::arrayValue);
    for (const Weekday& weekday : weekdays) {
        Json::Value entry(Json::objectValue);
        entry["index"] = weekday.index;
        entry["name"] = weekday.name;
        entry["shortName"] = weekday.shortName;
        weekdayList.append(std::move(entry));
    }
    object["weekdays"] = std::move(weekdayList);
    object["dateFormatEnum"] = dateFormatEnum;
    object["timeFormatEnum"] = timeFormatEnum;
    object["dateFormatIncludeDayName"] = dateFormatIncludeDayName;
    object["dateFormat"] = dateFormat;
    object["timeFormat"] = timeFormat;
    object["monthFormat"] = monthFormat;
    object["dayNameFormat"] = dayNameFormat;
}
