#pragma once

#include <cstdint>
#include <string>

#include "calendar/OVCalendar.h"

// What the date texts share: names of a calendar's parts by position, and the display type a
// calendar can actually be written in. A date names its era, month and weekday by position; one
// that does not belong to the calendar (or a calendar edited since) must still format, so a
// position outside its list reads as the empty name.
namespace DateTextSupport {

inline const std::string& Empty()
{
    static const std::string kEmpty;
    return kEmpty;
}

inline const std::string& Weekday(const OVCalendar& calendar, int32_t index, bool shortName)
{
    const auto& list = calendar.GetWeekdays();
    if (index < 0 || static_cast<size_t>(index) >= list.size()) {
        return Empty();
    }
    return shortName ? list[static_cast<size_t>(index)]->GetShortName() : list[static_cast<size_t>(index)]->GetName();
}

// month is 1-based.
inline const std::string& Month(const OVCalendar& calendar, int32_t month, bool shortName)
{
    const auto& list = calendar.GetMonths();
    if (month < 1 || static_cast<size_t>(month) > list.size()) {
        return Empty();
    }
    const OVMonth* part = list[static_cast<size_t>(month - 1)];
    return shortName ? part->GetShortName() : part->GetName();
}

inline const std::string& Era(const OVCalendar& calendar, int32_t index, bool shortName)
{
    const auto& list = calendar.GetEras();
    if (index < 0 || static_cast<size_t>(index) >= list.size()) {
        return Empty();
    }
    return shortName ? list[static_cast<size_t>(index)]->GetShortName() : list[static_cast<size_t>(index)]->GetName();
}

inline bool IsLastEra(const OVCalendar& calendar, int32_t index)
{
    return index == calendar.GetEraCount() - 1;
}

// Week forms need weekdays to count in; a calendar without any writes them as day counts. Display
// types outside the list are written as weeks, like Floating Week.
inline OVCalendarType DisplayType(const OVCalendar& calendar)
{
    const OVCalendarType type = calendar.GetCalendarType();
    const bool weekType =
        type != OVCalendarTypeAbsolute && type != OVCalendarTypeFloatingDay && type != OVCalendarTypeZeroHour;
    if (weekType && calendar.GetWeekdayCount() < 1) {
        return OVCalendarTypeFloatingDay;
    }
    return type;
}

}  // namespace DateTextSupport
