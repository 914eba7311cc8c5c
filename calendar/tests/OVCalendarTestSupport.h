#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "calendar/OVCalendar.h"

namespace calendar_test {

struct EraSpec {
    int64_t years;
    bool isBackwards;
    bool hasLeapYears;
    std::string name;
};

struct MonthSpec {
    int32_t normal;
    int32_t leap;
};

// A calendar built through the public factories, named months "M1", "M2", ... and weekdays
// "W0", "W1", ...
std::unique_ptr<OVCalendar> MakeCalendar(const std::vector<EraSpec>& eras, const std::vector<MonthSpec>& months,
                                         int32_t weekdayCount, int32_t hoursInDay, int32_t weekdayIndexAtZero = 0);

// Thirteen months of 28 days, the last of 29 in leap years; a backwards era with leap years
// before a forward one (the general leap path).
std::unique_ptr<OVCalendar> MakeThirteenMonthCalendar();
// No leap years, 20-hour days, months of 0 days first and in the middle (the plain path).
std::unique_ptr<OVCalendar> MakePlainCalendar();
// A backwards era of 2^53 years, a forward era of 1000 Gregorian years with leap years, and
// the last era: the forward-era path.
std::unique_ptr<OVCalendar> MakeThreeEraCalendar();

}  // namespace calendar_test
