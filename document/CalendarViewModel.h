#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <json/value.h>

class OVCalendar;

// A date range property's calendar as the page's template editor shows and edits it. Not the
// calendar object of the update stream: this one carries the parts with their durations and the
// page's format texts.
struct CalendarViewModel {
    struct Era {
        int32_t index = 0;
        std::string name;
        std::string shortName;
        int64_t duration = 0;
        bool isBackwards = false;
        bool hasLeap = false;
    };
    struct Month {
        int32_t index = 0;
        std::string name;
        std::string shortName;
        int32_t normalDuration = 0;
        int32_t leapDuration = 0;
    };
    struct Weekday {
        int32_t index = 0;
        std::string name;
        std::string shortName;
    };

    std::string name;
    std::vector<Era> eras;
    std::vector<Month> months;
    std::vector<Weekday> weekdays;
    int32_t hoursInDay = 0;
    // -1 for the empty record of an integer range property.
    int32_t weekdayIndexAtZero = -1;
    int32_t calendarType = 0;
    int64_t zeroDateTS = 0;
    std::string dateFormat;
    std::string timeFormat;
    std::string monthFormat;
    std::string dayNameFormat;
    int32_t dateFormatEnum = 0;
    int32_t timeFormatEnum = 0;
    bool dateFormatIncludeDayName = false;

    // The calendar's record; the date format text is the user's locale short-date pattern, the
    // other three texts are fixed.
    static CalendarViewModel FromCalendar(const OVCalendar& calendar);

    void ToJson(Json::Value& object) const;
};
