#pragma once

#include <cstdint>

// Precision codes shared by dates, durations and the range properties. Code 4 (week) is used
// by durations; a date of code 4 is written with the word for seconds.
enum OVDatePrecision : int32_t {
    OVDatePrecisionYear = 2,
    OVDatePrecisionMonth = 3,
    OVDatePrecisionWeek = 4,
    OVDatePrecisionDay = 5,
    OVDatePrecisionHour = 6,
    OVDatePrecisionMinute = 7,
    OVDatePrecisionSecond = 8,
};

// One point in time of a calendar. The timestamp is the truth; the parts beside it are a cache
// of what the calendar's conversion gives for it, meaningful only in that calendar. A date
// carries no pointer to its calendar: whoever reads or formats it supplies the calendar.
class OVDate {
public:
    OVDate() = default;
    OVDate(int64_t timestamp, int32_t eraIndex, int64_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
           int32_t second, int32_t weekday, OVDatePrecision precision);
    OVDate(const OVDate&) = default;
    OVDate& operator=(const OVDate&) = default;
    virtual ~OVDate() = default;

    int64_t timestamp = 0;
    int32_t eraIndex = 1;
    int64_t year = 1;
    int32_t month = 1;
    int32_t day = 1;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t weekday = 0;
    OVDatePrecision precision = OVDatePrecisionSecond;
};
