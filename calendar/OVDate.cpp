#include "calendar/OVDate.h"

OVDate::OVDate(int64_t timestamp_, int32_t eraIndex_, int64_t year_, int32_t month_, int32_t day_, int32_t hour_,
               int32_t minute_, int32_t second_, int32_t weekday_, OVDatePrecision precision_)
    : timestamp(timestamp_),
      eraIndex(eraIndex_),
      year(year_),
      month(month_),
      day(day_),
      hour(hour_),
      minute(minute_),
      second(second_),
      weekday(weekday_),
      precision(precision_)
{
}
