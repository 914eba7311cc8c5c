#include "calendar/OVCalendar.h"

#include <algorithm>
#include <limits>

#include "calendar/SaturatingMath.h"
#include "foundation/XmlElement.h"

namespace {

constexpr int64_t kSecondsPerHour = 3600;
constexpr int64_t kSecondsPerMinute = 60;

// Normal and leap lengths of the twelve Gregorian months; names play no part.
constexpr int32_t kGregorianMonths[12][2] = {{31, 31}, {28, 29}, {31, 31}, {30, 30}, {31, 31}, {30, 30},
                                             {31, 31}, {31, 31}, {30, 30}, {31, 31}, {30, 30}, {31, 31}};

constexpr int64_t kDefaultEraYears = 9007199254740992LL;  // 2^53
constexpr int64_t kDefaultZeroDate = 63460972800LL;       // 1 January AD 2012

int64_t Saturate128(__int128 value)
{
    if (value > std::numeric_limits<int64_t>::max()) {
        return std::numeric_limits<int64_t>::max();
    }
    if (value < std::numeric_limits<int64_t>::min()) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(value);
}

int32_t ClampToInt32(int64_t value)
{
    if (value > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

}  // namespace

using namespace SaturatingMath;

OVCalendar::OVCalendar() = default;

OVCalendar::~OVCalendar() = default;

std::unique_ptr<OVCalendar> OVCalendar::CreateDefault()
{
    auto calendar = std::make_unique<OVCalendar>();

    std::vector<std::unique_ptr<OVEra>> eras;
    eras.push_back(OVEra_Auto::Create(0, kDefaultEraYears, true, false, "BC", "BC"));
    eras.push_back(OVEra_Auto::Create(1, kDefaultEraYears, false, true, "AD", "AD"));

    struct MonthRow {
        int32_t normal;
        int32_t leap;
        const char* name;
        const char* shortName;
    };
    static const MonthRow kMonths[] = {
        {31, 31, "January", "Jan"}, {28, 29, "February", "Feb"}, {31, 31, "March", "Mar"},
        {30, 30, "April", "Apr"},   {31, 31, "May", "May"},      {30, 30, "June", "Jun"},
        {31, 31, "July", "Jul"},    {31, 31, "August", "Aug"},   {30, 30, "September", "Sep"},
        {31, 31, "October", "Oct"}, {30, 30, "November", "Nov"}, {31, 31, "December", "Dec"},
    };
    std::vector<std::unique_ptr<OVMonth>> months;
    int32_t index = 0;
    for (const MonthRow& row : kMonths) {
        months.push_back(OVMonth_Auto::Create(index++, row.normal, row.leap, row.name, row.shortName));
    }

    static const char* const kWeekdays[][2] = {{"Sunday", "Sun"},    {"Monday", "Mon"},   {"Tuesday", "Tue"},
                                               {"Wednesday", "Wed"}, {"Thursday", "Thu"}, {"Friday", "Fri"},
                                               {"Saturday", "Sat"}};
    std::vector<std::unique_ptr<OVWeekday>> weekdays;
    index = 0;
    for (const auto& row : kWeekdays) {
        weekdays.push_back(OVWeekday_Auto::Create(index++, row[0], row[1]));
    }

    calendar->Init(OVCalendarTypeAbsolute, kDefaultZeroDate, 1, 24, OVDateFormatMedium, OVTimeFormat24Hour, true,
                   "BC-AD Calendar", "A standard western calendar", eras, months, weekdays);
    calendar->calendarType = OVCalendarTypeAbsolute;
    calendar->loaded = true;
    return calendar;
}

void OVCalendar::DidLoad()
{
    AddListener(this, kZeroDateTS);
    AddListener(this, kDateFormat);
    AddListener(this, kTimeFormat);

    usesGregorianMonths = months.size() == 12;
    for (size_t m = 0; usesGregorianMonths && m < months.size(); ++m) {
        usesGregorianMonths = months[m]->GetDurationInNormalYear() == kGregorianMonths[m][0] &&
                              months[m]->GetDurationInLeapYear() == kGregorianMonths[m][1];
    }

    // Sums run in 64 bits and are clamped, so a file with absurd month lengths cannot wrap them.
    int64_t normal = 0;
    int64_t leap = 0;
    bool negativeMonth = false;
    longestMonthDays = 0;
    monthStartsNormal.clear();
    monthStartsLeap.clear();
    eraLengthDays.clear();
    eraLengthSeconds.clear();
    for (const OVMonth* month : months) {
        monthStartsNormal.push_back(ClampToInt32(normal));
        monthStartsLeap.push_back(ClampToInt32(leap));
        leap += month->GetDurationInLeapYear();
        normal += month->GetDurationInNormalYear();
        if (month->GetDurationInNormalYear() > longestMonthDays) {
            longestMonthDays = month->GetDurationInNormalYear();
        }
        if (month->GetDurationInLeapYear() > longestMonthDays) {
            longestMonthDays = month->GetDurationInLeapYear();
        }
        negativeMonth = negativeMonth || month->GetDurationInNormalYear() < 0 || month->GetDurationInLeapYear() < 0;
    }
    daysInNormalYear = ClampToInt32(normal);
    daysInLeapYear = ClampToInt32(leap);

    eraCount = static_cast<int32_t>(eras.size());
    monthCount = static_cast<int32_t>(months.size());
    weekdayCount = static_cast<int32_t>(weekdays.size());

    const int64_t n = daysInNormalYear;
    const int64_t l = daysInLeapYear;
    daysPer400Years = 97 * l + 303 * n;
    daysPer100Years = 76 * n + 24 * l;
    daysPer4Years = l + 3 * n;

    secondsPerDay = static_cast<int64_t>(hoursInDay) * kSecondsPerHour;
    secondsPerWeek = Mul(weekdayCount, secondsPerDay);

    const int64_t cycleSeconds = Mul(daysPer400Years, secondsPerDay);
    averageSecondsPerYear = Div(cycleSeconds, 400);
    averageSecondsPerMonth = Div(cycleSeconds, Mul(400, monthCount));

    eraLeap.clear();
    eraBackwards.clear();
    bool anyLeapEra = false;
    for (const OVEra* era : eras) {
        anyLeapEra = anyLeapEra || era->GetHasLeapYears();
        // An era of negative duration (a damaged file) holds no time, like one of zero years; a
        // negative length would place the eras around it out of order.
        const int64_t years = std::max<int64_t>(era->GetDuration(), 0);
        // 128 bits, saturated once at the end: saturating each step would let a huge count of
        // normal days and a huge negative leap correction cancel into a small wrong length.
        const int64_t leapYears = era->GetHasLeapYears() ? years / 400 - years / 100 + years / 4 : 0;
        const __int128 days = static_cast<__int128>(years - leapYears) * n + static_cast<__int128>(leapYears) * l;
        eraLengthDays.push_back(Saturate128(days));
        // The default calendar's 2^53-year eras do not fit in seconds; their length saturates,
        // which the era search reads as "longer than any timestamp".
        eraLengthSeconds.push_back(
            eraLengthDays.back() == std::numeric_limits<int64_t>::max()
                ? std::numeric_limits<int64_t>::max()
                : Saturate128(static_cast<__int128>(eraLengthDays.back()) * hoursInDay * kSecondsPerHour));
        eraLeap.push_back(era->GetHasLeapYears());
        eraBackwards.push_back(era->GetIsBackwards());
    }

    firstMonthNormal = 1;
    firstMonthLeap = 1;
    for (int32_t m = monthCount; m >= 1; --m) {
        if (months[static_cast<size_t>(m - 1)]->GetDurationInNormalYear() > 0) {
            firstMonthNormal = m;
        }
        if (months[static_cast<size_t>(m - 1)]->GetDurationInLeapYear() > 0) {
            firstMonthLeap = m;
        }
    }

    // Every conversion divides by the day and year lengths and reads the last era's tables. A leap
    // year of no days has no date to stand on, so arithmetic ending in one would make up a day.
    convertible = eraCount >= 1 && monthCount >= 1 && secondsPerDay >= 1 && daysInNormalYear >= 1 &&
                  (daysInLeapYear >= 1 || !anyLeapEra) && !negativeMonth &&
                  normal <= std::numeric_limits<int32_t>::max() && leap <= std::numeric_limits<int32_t>::max();

    zeroDate = DateFromTimestamp(zeroDateTS);
    RebuildDatePatterns();
    RebuildTimePattern();
    CompileParsePatterns();
}

void OVCalendar::SetZeroDate(const OVDate& date)
{
    zeroDate = date;
    SetZeroDateTS(date.timestamp);
}

void OVCalendar::WillChange(void*, int32_t) {}

void OVCalendar::DidChange(void*, int32_t kind)
{
    if (kind == kZeroDateTS) {
        // Undoing SetZeroDate restores only zeroDateTS; the zero date follows it so that the two
        // never disagree (the zero date is what gets written). A date set by SetZeroDate keeps
        // its own precision.
        if (zeroDate.timestamp != zeroDateTS) {
            zeroDate = DateFromTimestamp(zeroDateTS);
        }
    } else if (kind == kDateFormat) {
        RebuildDatePatterns();
    } else if (kind == kTimeFormat) {
        RebuildTimePattern();
    }
}

void OVCalendar::ObjectDestroyed(void*) {}

void OVCalendar::RebuildTimePattern()
{
    timePattern = timeFormat == OVTimeFormat12Hour ? "%I:%M:%S%p" : "%H:%M:%S";
}

// ---------------------------------------------------------------------------------------------
// Conversion

bool OVCalendar::IsLeapYear(int64_t year, int32_t era) const
{
    if (era < 0 || era >= eraCount || static_cast<size_t>(era) >= eraLeap.size() ||
        !eraLeap[static_cast<size_t>(era)]) {
        return false;
    }
    if (year % 400 == 0) {
        return true;
    }
    if (year % 4 != 0) {
        return false;
    }
    return year % 100 != 0;
}

int32_t OVCalendar::FirstMonthOfYear(int32_t era, int64_t year) const
{
    return IsLeapYear(year, era) ? firstMonthLeap : firstMonthNormal;
}

int32_t OVCalendar::MonthLength(int32_t month, bool leap) const
{
    const std::vector<int32_t>& starts = leap ? monthStartsLeap : monthStartsNormal;
    const int32_t yearLength = leap ? daysInLeapYear : daysInNormalYear;
    if (month < 1 || month > monthCount) {
        return 0;
    }
    const int32_t end = month < monthCount ? starts[static_cast<size_t>(month)] : yearLength;
    return end - starts[static_cast<size_t>(month - 1)];
}

void OVCalendar::ForwardMonthDay(int64_t r, bool leap, int32_t& month, int32_t& day) const
{
    const std::vector<int32_t>& starts = leap ? monthStartsLeap : monthStartsNormal;
    for (int32_t m = monthCount; m >= 1; --m) {
        const int32_t start = starts[static_cast<size_t>(m - 1)];
        if (r >= start) {
            month = m;
            day = static_cast<int32_t>(r - start + 1);
            return;
        }
    }
    // Only a day before the year's start gets here; it has no month.
    month = 1;
    day = static_cast<int32_t>(Add(r, 1));
}

void OVCalendar::BackwardMonthDay(int64_t b, bool leap, int32_t& month, int64_t& day) const
{
    const std::vector<int32_t>& starts = leap ? monthStartsLeap : monthStartsNormal;
    const int64_t yearLength = leap ? daysInLeapYear : daysInNormalYear;
    for (int32_t m = monthCount; m >= 1; --m) {
        const int64_t fromStartToEnd = yearLength - starts[static_cast<size_t>(m - 1)];
        if (b <= fromStartToEnd) {
            month = m;
            day = fromStartToEnd - b + 1;
            return;
        }
    }
    month = 1;
    day = 1;
}

int64_t OVCalendar::WholeYears(int64_t& days, bool leapEra) const
{
    if (leapEra) {
        return LeapCycleYears(days);
    }
    const int64_t years = days / daysInNormalYear;
    days %= daysInNormalYear;
    return years;
}

int64_t OVCalendar::LeapCycleYears(int64_t& days) const
{
    const int64_t n = daysInNormalYear;
    // Saturating: a hostile era (negative or huge) can hand in day counts whose cycles times 400
    // no longer fit.
    int64_t years = Mul(400, days / daysPer400Years);
    days %= daysPer400Years;
    // Only the last day of a 400-year cycle would make a fourth century: it belongs to year 400.
    int64_t centuries = days / daysPer100Years;
    if (centuries > 3) {
        centuries = 3;
    }
    years = Add(years, 100 * centuries);
    days -= centuries * daysPer100Years;
    // Years 97 to 100 of the first three centuries hold no leap year. Where leap years are
    // shorter than normal ones that group is longer than the others, and its last days would
    // read as a 25th group: the first days of year 101.
    int64_t groups = days / daysPer4Years;
    if (centuries < 3 && groups > 24) {
        groups = 24;
    }
    years = Add(years, 4 * groups);
    days -= groups * daysPer4Years;
    if (days > 3 * n) {
        years = Add(years, 3);
        days -= 3 * n;
    } else {
        years = Add(years, days / n);
        days %= n;
    }
    return years;
}

int64_t OVCalendar::DaysIntoEra(int32_t era, int64_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                                int32_t second) const
{
    if (!convertible || era < 0 || era >= eraCount) {
        return 0;
    }
    const size_t e = static_cast<size_t>(era);
    const int64_t n = daysInNormalYear;
    const int64_t l = daysInLeapYear;
    const int64_t before = Sub(year, 1);
    // 128 bits, saturated once at the end as for the eras' lengths: the normal years' days alone
    // can pass 64 bits where leap years shorter than normal ones bring the count back below.
    __int128 days = static_cast<__int128>(before) * n;
    if (eraLeap[e]) {
        days += static_cast<__int128>(before / 4 - before / 100 + before / 400) * (l - n);
    }
    const bool leap = IsLeapYear(year, era);
    const std::vector<int32_t>& starts = leap ? monthStartsLeap : monthStartsNormal;
    const int64_t yearLength = leap ? l : n;
    // Months outside the list count as the year's first or last month.
    const int32_t m = month < 1 ? 1 : (month > monthCount ? monthCount : month);
    const int64_t start = starts[static_cast<size_t>(m - 1)];
    // The last era has no end to count back from: it is counted forward from timestamp 0 like
    // TimestampToParts reads it, even when marked backwards.
    if (!eraBackwards[e] || era == eraCount - 1) {
        return Saturate128(days + start + day - 1);
    }
    const int64_t end = m < monthCount ? starts[static_cast<size_t>(m)] : yearLength;
    const int64_t after = yearLength - end;
    const int64_t length = end - start;
    days += after + (length - day);
    if (hour == 0 && minute == 0 && second == 0) {
        days += 1;
    }
    return Saturate128(days);
}

namespace {

// day x t + timeOfDay, exact wherever the result fits 64 bits (the day holding INT64_MIN starts
// before it), saturated beyond.
int64_t DayStartPlus(int64_t day, int64_t t, int64_t timeOfDay)
{
    return Saturate128(static_cast<__int128>(day) * t + timeOfDay);
}

}  // namespace

int64_t OVCalendar::TimestampFromDate(int32_t era, int64_t year, int32_t month, int32_t day, int32_t hour,
                                      int32_t minute, int32_t second) const
{
    if (!convertible || era < 0 || era >= eraCount) {
        return 0;
    }
    const int64_t t = secondsPerDay;
    // 64 bits: a time of day taken unvalidated from a caller must not overflow.
    const int64_t timeOfDay =
        static_cast<int64_t>(hour) * kSecondsPerHour + static_cast<int64_t>(minute) * kSecondsPerMinute + second;
    const int64_t days = DaysIntoEra(era, year, month, day, hour, minute, second);
    if (era == eraCount - 1) {
        return DayStartPlus(days, t, timeOfDay);
    }
    // The day on which the next era begins.
    int64_t nextEraStart = 0;
    for (int32_t j = era + 1; j <= eraCount - 2; ++j) {
        nextEraStart = Sub(nextEraStart, eraLengthDays[static_cast<size_t>(j)]);
    }
    const size_t e = static_cast<size_t>(era);
    if (!eraBackwards[e]) {
        // Days before the era's end first, so an era too long to measure still converts exactly.
        const int64_t dayNumber = Add(nextEraStart, Sub(days, eraLengthDays[e]));
        return DayStartPlus(dayNumber, t, timeOfDay);
    }
    const int64_t daysToEnd = (hour == 0 && minute == 0 && second == 0) ? Sub(days, 1) : days;
    return DayStartPlus(Sub(Sub(nextEraStart, daysToEnd), 1), t, timeOfDay);
}

void OVCalendar::YearMonthDayOfDays(int64_t days, int64_t& year, int32_t& month, int32_t& day) const
{
    const int32_t lastEra = eraCount - 1;
    const bool leapEra = eraLeap[static_cast<size_t>(lastEra)] && daysInNormalYear != daysInLeapYear;
    if (leapEra && usesGregorianMonths) {
        // Day number of the proleptic Gregorian calendar; year 1, month 1, day 1 is g = 306.
        const int64_t g = days + 306;
        int64_t y;
        if (g < (std::numeric_limits<int64_t>::max() - 14780) / 10000) {
            y = (10000 * g + 14780) / 3652425;
        } else {
            // Only days of less than 24 hours reach day numbers this large.
            y = static_cast<int64_t>((static_cast<__int128>(g) * 10000 + 14780) / 3652425);
        }
        int64_t ddd = g - (365 * y + y / 4 - y / 100 + y / 400);
        if (ddd < 0) {
            --y;
            ddd = g - (365 * y + y / 4 - y / 100 + y / 400);
        }
        const int64_t mi = (100 * ddd + 52) / 3060;
        year = y + (mi + 2) / 12;
        month = static_cast<int32_t>((mi + 2) % 12 + 1);
        day = static_cast<int32_t>(ddd - (306 * mi + 5) / 10 + 1);
        return;
    }
    int64_t r = days;
    year = 1 + WholeYears(r, leapEra);
    // Also the first day of a year goes through the lookup, so a first month of no days is
    // skipped. A leap year whose length equals a normal year's may still order its days
    // differently, so it reads its own table.
    ForwardMonthDay(r, IsLeapYear(year, lastEra), month, day);
}

void OVCalendar::TimestampToParts(int64_t timestamp, int32_t& era, int64_t& year, int32_t& month, int32_t& day,
                                  int32_t& hour, int32_t& minute, int32_t& second) const
{
    hour = 0;
    minute = 0;
    second = 0;
    day = 1;
    year = 1;
    if (!convertible) {
        era = eraCount > 0 ? eraCount - 1 : 0;
        month = 1;
        return;
    }
    const int64_t t = secondsPerDay;
    const int32_t lastEra = eraCount - 1;

    if (timestamp >= 0 || eraCount == 1) {
        era = lastEra;
        if (timestamp <= 0) {
            // A single-era calendar has nothing before timestamp 0: earlier instants read as the
            // era's first instant.
            month = FirstMonthOfYear(lastEra, 1);
            return;
        }
        const int64_t days = timestamp / t;
        const int64_t rem = timestamp % t;
        hour = static_cast<int32_t>(rem / kSecondsPerHour);
        minute = static_cast<int32_t>((rem % kSecondsPerHour) / kSecondsPerMinute);
        second = static_cast<int32_t>(rem % kSecondsPerMinute);
        YearMonthDayOfDays(days, year, month, day);
        return;
    }

    // The distance back from timestamp 0, unsigned so that INT64_MIN (2^63 back) is exact. Eras
    // of no length (or a negative one, from a damaged file) hold no instant and are passed.
    uint64_t a = 0 - static_cast<uint64_t>(timestamp);
    int32_t i = eraCount - 2;
    while (i > 0) {
        const int64_t length = eraLengthSeconds[static_cast<size_t>(i)];
        if (length > 0 && a <= static_cast<uint64_t>(length)) {
            break;
        }
        if (length > 0) {
            a -= static_cast<uint64_t>(length);
        }
        --i;
    }
    era = i;
    const size_t e = static_cast<size_t>(i);
    const uint64_t ut = static_cast<uint64_t>(t);
    // a / t fits 64 bits signed since t >= 3600.
    const int64_t wholeDays = static_cast<int64_t>(a / ut);
    const int64_t partSeconds = static_cast<int64_t>(a % ut);

    if (eraBackwards[e]) {
        int64_t d = wholeDays;
        const int64_t years = WholeYears(d, eraLeap[e]);
        // What is left after the whole years: d days and the part of a day.
        const int64_t rs0 = d == 0 ? partSeconds : Add(Mul(d, t), partSeconds);
        if (rs0 == 0) {
            year = years;
            month = FirstMonthOfYear(i, years);
            return;
        }
        year = years + 1;
        const int64_t b = rs0 / t;
        const int64_t rs = rs0 - b * t;
        const bool leap = IsLeapYear(year, i);
        // 64 bits: the day after the end of a month of 2^31 - 1 days does not fit 32.
        int64_t dayOfMonth = 1;
        BackwardMonthDay(b, leap, month, dayOfMonth);
        if (rs == 0) {
            day = ClampToInt32(dayOfMonth);
            return;
        }
        // The instant lies inside the day before the one that starts b days before the end.
        --dayOfMonth;
        if (dayOfMonth == 0) {
            do {
                --month;
            } while (month >= 1 && MonthLength(month, leap) <= 0);
            if (month < 1) {
                month = 1;
                dayOfMonth = 1;
            } else {
                dayOfMonth = MonthLength(month, leap);
            }
        }
        day = ClampToInt32(dayOfMonth);
        const int64_t timeOfDay = t - rs;
        hour = static_cast<int32_t>(timeOfDay / kSecondsPerHour);
        minute = static_cast<int32_t>((timeOfDay % kSecondsPerHour) / kSecondsPerMinute);
        second = static_cast<int32_t>(timeOfDay % kSecondsPerMinute);
        return;
    }

    // A forward era before the last, counted from its start. Working in days keeps eras whose
    // length in seconds saturates exact.
    const int64_t wholeDaysBack = wholeDays + (partSeconds != 0 ? 1 : 0);
    const int64_t secondsIntoDay = (t - partSeconds) % t;
    const int64_t dayOfEra = Sub(eraLengthDays[e], wholeDaysBack);
    if (dayOfEra < 0) {
        // Only a first era that runs forward gets here, for an instant before its start: there
        // are no years before year 1 to name it, so it reads as the era's first instant.
        month = FirstMonthOfYear(i, 1);
        return;
    }
    int64_t d = dayOfEra;
    const int64_t years = WholeYears(d, eraLeap[e]);
    year = Add(years, 1);
    if (d == 0 && secondsIntoDay == 0) {
        month = FirstMonthOfYear(i, year);
        return;
    }
    ForwardMonthDay(d, eraLeap[e] && IsLeapYear(year, i), month, day);
    hour = static_cast<int32_t>(secondsIntoDay / kSecondsPerHour);
    minute = static_cast<int32_t>((secondsIntoDay % kSecondsPerHour) / kSecondsPerMinute);
    second = static_cast<int32_t>(secondsIntoDay % kSecondsPerMinute);
}

int32_t OVCalendar::WeekdayOfTimestamp(int64_t timestamp) const
{
    if (weekdayCount <= 0 || secondsPerDay <= 0) {
        return 0;
    }
    // Floor division: the day before timestamp 0 is day -1.
    int64_t dayNumber = timestamp / secondsPerDay;
    if (timestamp % secondsPerDay < 0) {
        --dayNumber;
    }
    const int64_t count = weekdayCount;
    int64_t weekday = (weekdayIndexAtZero % count + dayNumber % count) % count;
    if (weekday < 0) {
        weekday += count;
    }
    return static_cast<int32_t>(weekday);
}

OVDatePrecision OVCalendar::AutomaticPrecision(int32_t firstMonth, int32_t month, int32_t day, int32_t hour,
                                               int32_t minute, int32_t second) const
{
    if (second != 0) {
        return OVDatePrecisionSecond;
    }
    if (minute != 0) {
        return OVDatePrecisionMinute;
    }
    if (hour != 0) {
        return OVDatePrecisionHour;
    }
    if (day != 1) {
        return OVDatePrecisionDay;
    }
    if (month != firstMonth) {
        return OVDatePrecisionMonth;
    }
    return OVDatePrecisionYear;
}

OVDate OVCalendar::DateFromTimestampWithPrecision(int64_t timestamp, OVDatePrecision precision) const
{
    int32_t era, month, day, hour, minute, second;
    int64_t year;
    TimestampToParts(timestamp, era, year, month, day, hour, minute, second);
    return OVDate(timestamp, era, year, month, day, hour, minute, second, WeekdayOfTimestamp(timestamp), precision);
}

OVDate OVCalendar::DateFromTimestamp(int64_t timestamp) const
{
    OVDate date = DateFromTimestampWithPrecision(timestamp, OVDatePrecisionSecond);
    date.precision = AutomaticPrecision(1, date.month, date.day, date.hour, date.minute, date.second);
    return date;
}

OVDate OVCalendar::DateFromComponents(int32_t era, int64_t year, int32_t month, int32_t day, int32_t hour,
                                      int32_t minute, int32_t second, OVDatePrecision precision) const
{
    const int64_t timestamp = TimestampFromDate(era, year, month, day, hour, minute, second);
    return OVDate(timestamp, era, year, month, day, hour, minute, second, WeekdayOfTimestamp(timestamp), precision);
}

OVDate OVCalendar::DateFromComponentsAuto(int32_t era, int64_t year, int32_t month, int32_t day, int32_t hour,
                                          int32_t minute, int32_t second) const
{
    return DateFromComponents(era, year, month, day, hour, minute, second,
                              AutomaticPrecision(FirstMonthOfYear(era, year), month, day, hour, minute, second));
}
