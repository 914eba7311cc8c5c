// Date arithmetic of OVCalendar: spans added to dates, distances between dates, rounding to
// steps and the validity of parts. Every operation only reads the calendar.

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "calendar/OVCalendar.h"
#include "calendar/SaturatingMath.h"

using namespace SaturatingMath;

namespace {

// The two ends of the 64-bit range double as marks for a value that is too large or too small to
// hold; GetLastInstant, for one, reads a length of kMax as endless.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// Values outside 32 bits stop at the nearest limit instead of wrapping: 3000000000 becomes
// 2147483647.
int32_t ToInt32(int64_t value)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// A double that may lie beyond the 64-bit range, converted without undefined behaviour.
int64_t DoubleToInt64(double value)
{
    // NaN fails both range tests below and would reach the cast, which is undefined for it.
    if (std::isnan(value)) {
        return 0;
    }
    // The bound is 2^63, which a double holds exactly. kMax itself is not representable as a
    // double, so the test is "at least 2^63" rather than "above kMax".
    if (value >= 9223372036854775808.0) {
        return kMax;
    }
    // Strictly less, because -2^63 itself still fits into 64 bits.
    if (value < -9223372036854775808.0) {
        return kMin;
    }
    return static_cast<int64_t>(value);
}

// Relies on the precision enumerators growing from coarse to fine.
OVDatePrecision Finer(OVDatePrecision a, OVDatePrecision b)
{
    return a > b ? a : b;
}

}  // namespace

// Years of a backwards era count down to 1, so its last year in time is 1. The era index is not
// checked here; callers must pass a valid one.
int64_t OVCalendar::LatestYear(int32_t era) const
{
    const OVEra* current = eras[static_cast<size_t>(era)];
    return current->GetIsBackwards() ? 1 : current->GetDuration();
}

// Mirror of LatestYear: a backwards era of 10 years runs from year 10 to year 1, a forward one
// from 1 to 10.
int64_t OVCalendar::EarliestYear(int32_t era) const
{
    const OVEra* current = eras[static_cast<size_t>(era)];
    return current->GetIsBackwards() ? current->GetDuration() : 1;
}

// Timestamp 0 is the start of the last era, so the earlier eras lie at negative timestamps. With
// lengths of 100 and 50 seconds before the last era, the calendar starts at -150.
int64_t OVCalendar::GetFirstInstant() const
{
    if (!convertible) {
        return 0;
    }
    // Era 0 begins where the eras between it and the last, itself included, add up to.
    int64_t back = 0;
    // With a single era the loop does not run and the calendar starts at 0.
    for (int32_t i = 0; i <= eraCount - 2; ++i) {
        // A negative length counts as 0, so that the sum can only grow and the result is never
        // positive.
        back = Add(back, std::max<int64_t>(eraLengthSeconds[static_cast<size_t>(i)], 0));
    }
    // A sum that reached kMax is no longer exact, so the start is put at the lowest timestamp.
    return back == kMax ? kMin : -back;
}

// The last era starts at 0, so its final second is its length minus one.
int64_t OVCalendar::GetLastInstant() const
{
    if (!convertible) {
        return 0;
    }
    const int64_t length = eraLengthSeconds.back();
    if (length == kMax) {
        return kMax;  // longer than any timestamp
    }
    // An empty last era still yields 0. The result is therefore never below GetFirstInstant.
    return length >= 1 ? length - 1 : 0;
}

// std::clamp needs its lower bound not to exceed the upper one; this holds because the first
// instant is at most 0 and the last at least 0.
int64_t OVCalendar::ClampToCalendar(int64_t timestamp) const
{
    return std::clamp(timestamp, GetFirstInstant(), GetLastInstant());
}

// Moves era and year by n years in time, where negative n goes back. Returns 0 when the move ends
// inside the calendar, 1 when it runs past the end and -1 when it runs past the start; in those
// two cases era and year are left at the outermost year. Each turn of the loop either lands in the
// current era or spends the years up to its edge, plus one for the step across.
int OVCalendar::AddYearsWithin(int32_t& era, int64_t& year, int64_t n) const
{
    // An invalid era also returns 0, with era and year untouched, so callers cannot tell it from a
    // completed move.
    if (era < 0 || era >= eraCount) {
        return 0;
    }
    // Into the next era in time (direction 1) or the previous one (-1). Eras without years are
    // passed over: no date lies in them.
    auto moveEra = [&](int direction) -> int {
        int32_t next = era + direction;
        while (next >= 0 && next < eraCount && eras[static_cast<size_t>(next)]->GetDuration() <= 0) {
            next += direction;
        }
        if (next < 0) {
            era = 0;
            year = EarliestYear(0);
            return -1;
        }
        if (next >= eraCount) {
            era = eraCount - 1;
            year = LatestYear(era);
            return 1;
        }
        era = next;
        // Going forward in time enters an era at its first year, going back at its last. The step
        // across has already been paid for in n.
        year = direction > 0 ? EarliestYear(era) : LatestYear(era);
        return 0;
    };
    while (n != 0) {
        const OVEra* current = eras[static_cast<size_t>(era)];
        const int64_t duration = current->GetDuration();
        if (current->GetIsBackwards()) {
            // Later years have smaller numbers here, so moving forward in time subtracts.
            const int64_t moved = Sub(year, n);
            if (moved <= 0) {
                // Year 3 plus 5 gives moved = -2 and leaves n = 2: two years to reach year 1, one
                // to cross, two still to go in the next era.
                n = Sub(1, moved) - 1;
                if (const int where = moveEra(1); where != 0) {
                    return where;
                }
            } else if (moved <= duration) {
                year = moved;
                n = 0;
            } else {
                // Going back past the era's start: year 8 of 10 with n = -5 gives moved = 13 and
                // leaves n = -2, since two years reach year 10 and one crosses.
                n = -(Sub(moved, duration) - 1);
                if (const int where = moveEra(-1); where != 0) {
                    return where;
                }
            }
        } else {
            const int64_t moved = Add(year, n);
            if (moved > duration) {
                // Year 98 of 100 plus 5 gives moved = 103 and leaves n = 2 after the step into
                // year 1 or its counterpart in the next era.
                n = Sub(moved, duration) - 1;
                if (const int where = moveEra(1); where != 0) {
                    return where;
                }
            } else if (moved >= 1) {
                year = moved;
                n = 0;
            } else {
                // Year 3 with n = -5 gives moved = -2 and leaves n = -2 for the previous era.
                n = -(Sub(1, moved) - 1);
                if (const int where = moveEra(-1); where != 0) {
                    return where;
                }
            }
        }
    }
    return 0;
}

// Drops the result of AddYearsWithin, so a move past either end simply stops at the outermost
// year.
void OVCalendar::AddYears(int32_t& era, int64_t& year, int64_t years) const
{
    AddYearsWithin(era, year, years);
}

OVDate OVCalendar::AddSpan(const OVDate& date, const OVTimeSpan& span) const
{
    return AddSpanAt(date, span, false, OVDatePrecisionSecond);
}

OVDate OVCalendar::AddSpanWithPrecision(const OVDate& date, const OVTimeSpan& span, OVDatePrecision precision) const
{
    return AddSpanAt(date, span, true, precision);
}

// Years and months have no fixed length, so they are applied first, to the date's parts. Weeks and
// smaller units are then added as seconds to the timestamp of that intermediate date. Swapping the
// two stages would change results near month ends.
OVDate OVCalendar::AddSpanAt(const OVDate& date, const OVTimeSpan& span, bool givenPrecision,
                             OVDatePrecision precision) const
{
    const OVDatePrecision finer = Finer(span.GetPrecision(), date.precision);
    const OVDatePrecision p = givenPrecision ? precision : finer;
    // Without a usable conversion the span has no effect; the timestamp is kept.
    if (!convertible) {
        return DateFromTimestampWithPrecision(date.timestamp, p);
    }
    int64_t base = date.timestamp;
    if (span.years != 0 || span.months != 0) {
        const int64_t monthsInYear = monthCount;
        int64_t yearsToAdd = Add(span.years, span.months / monthsInYear);
        // The remainder takes the sign of span.months, so m is at most one year out of range and
        // one correction is enough. With 12 months, month 11 plus 14 gives one year and m = 13,
        // then two years and month 1; month 2 minus 3 gives m = -1, then month 11 of the year
        // before.
        int64_t m = static_cast<int64_t>(date.month) + span.months % monthsInYear;
        if (m <= 0) {
            yearsToAdd = Sub(yearsToAdd, 1);
            m += monthsInYear;
        } else if (m > monthsInYear) {
            yearsToAdd = Add(yearsToAdd, 1);
            m -= monthsInYear;
        }
        // Only a date whose month lies outside the list gets here with m still outside.
        m = std::clamp<int64_t>(m, 1, monthsInYear);
        int32_t era = date.eraIndex;
        int64_t year = date.year;
        if (yearsToAdd != 0) {
            if (const int where = AddYearsWithin(era, year, yearsToAdd); where != 0) {
                // Past either end the result is the calendar's outermost instant, not the original
                // month and day in the outermost year.
                return DateFromTimestampWithPrecision(where > 0 ? GetLastInstant() : GetFirstInstant(), p);
            }
        }
        // The day is not clamped to the month's end: the date rolls over into the next month
        // that has days.
        int32_t day = date.day;
        // Has to follow the year move, because the month lengths are those of the target year.
        const bool leap = IsLeapYear(year, era);
        if (day > MonthLength(static_cast<int32_t>(m), leap)) {
            ++m;
            day = 1;
            // Months without days in this kind of year cannot hold the first day, so they are
            // skipped.
            while (m <= monthsInYear && MonthLength(static_cast<int32_t>(m), leap) == 0) {
                ++m;
            }
        }
        if (m > monthsInYear) {
            if (era >= 0 && era < eraCount) {
                // The year after this one in time; the one-year move also crosses into the next
                // era, or stops at the calendar's end.
                if (AddYearsWithin(era, year, 1) > 0) {
                    return DateFromTimestampWithPrecision(GetLastInstant(), p);
                }
            }
            // The first month is looked up rather than taken as 1, since the new year's opening
            // months may have no days.
            m = FirstMonthOfYear(era, year);
            day = 1;
        }
        OVDate intermediate =
            DateFromComponentsAuto(era, year, static_cast<int32_t>(m), day, date.hour, date.minute, date.second);
        if (span.weeks == 0 && span.days == 0 && span.hours == 0 && span.minutes == 0 && span.seconds == 0) {
            intermediate.precision = finer;
            return intermediate;
        }
        base = intermediate.timestamp;
    }
    // The units are folded from large to small, with the calendar's own week and day lengths. With
    // 7 weekdays and 24 hours, 1 week, 1 day and 2 hours become 8 days, 194 hours, 11640 minutes
    // and 698400 seconds.
    int64_t seconds = Add(Mul(span.weeks, weekdayCount), span.days);
    seconds = Add(Mul(seconds, hoursInDay), span.hours);
    seconds = Add(Mul(seconds, 60), span.minutes);
    seconds = Add(Mul(seconds, 60), span.seconds);
    return DateFromTimestampWithPrecision(ClampToCalendar(Add(base, seconds)), p);
}

// Works for a step with exactly one non-zero unit. The parts below that unit are reset to their
// first value, and the result carries the precision of the unit.
OVDate OVCalendar::RoundDownToStep(const OVDate& date, const OVTimeSpan& step) const
{
    // Years as 64 bits, the other units as 32, for counting and as the step.
    const int64_t years = step.years;
    const int32_t months = static_cast<int32_t>(step.months);
    const int32_t weeks = static_cast<int32_t>(step.weeks);
    const int32_t days = static_cast<int32_t>(step.days);
    const int32_t hours = static_cast<int32_t>(step.hours);
    const int32_t minutes = static_cast<int32_t>(step.minutes);
    const int32_t seconds = static_cast<int32_t>(step.seconds);
    // Counts the same narrowed values that serve as divisors below, so no branch can divide by a
    // value that became 0 in the narrowing.
    const int units =
        (years != 0) + (months != 0) + (weeks != 0) + (days != 0) + (hours != 0) + (minutes != 0) + (seconds != 0);
    // Mixed or empty steps and steps of several weeks are not rounded; adding an empty span
    // rebuilds the date from its timestamp.
    if (units != 1 || weeks > 1) {
        return AddSpanWithPrecision(date, OVTimeSpan(), date.precision);
    }
    if (weeks != 0) {
        // Week starts may lie in another month or year, so this goes through the timestamp instead
        // of the parts. The weekday is subtracted as it is, which makes weekday 0 the start of the
        // week.
        return AddSpanWithPrecision(date, OVTimeSpan(0, 0, 0, -date.weekday, -date.hour, -date.minute, -date.second),
                                    OVDatePrecisionWeek);
    }
    const int32_t era = date.eraIndex;
    const int64_t year = date.year;
    if (seconds != 0) {
        // Second 47 with a step of 15 becomes 45. The 64-bit operands keep the remainder defined
        // even for the lowest 32-bit value and a step of -1.
        const int32_t second = ToInt32(static_cast<int64_t>(date.second) - date.second % static_cast<int64_t>(seconds));
        return DateFromComponents(era, year, date.month, date.day, date.hour, date.minute, second,
                                  OVDatePrecisionSecond);
    }
    if (minutes != 0) {
        const int32_t minute = ToInt32(static_cast<int64_t>(date.minute) - date.minute % static_cast<int64_t>(minutes));
        return DateFromComponents(era, year, date.month, date.day, date.hour, minute, 0, OVDatePrecisionMinute);
    }
    if (hours != 0) {
        const int32_t hour = ToInt32(static_cast<int64_t>(date.hour) - date.hour % static_cast<int64_t>(hours));
        return DateFromComponents(era, year, date.month, date.day, hour, 0, 0, OVDatePrecisionHour);
    }
    if (days != 0) {
        // Days start at 1, so the remainder is taken from day - 1: with a step of 5 the marks are
        // 1, 6, 11 and 16, and day 17 becomes 16.
        const int32_t day =
            ToInt32(static_cast<int64_t>(date.day) - (static_cast<int64_t>(date.day) - 1) % static_cast<int64_t>(days));
        return DateFromComponents(era, year, date.month, day, 0, 0, 0, OVDatePrecisionDay);
    }
    if (months != 0) {
        // Months start at 1 as well: month 8 with a step of 3 becomes 7.
        const int32_t month = ToInt32(static_cast<int64_t>(date.month) -
                                      (static_cast<int64_t>(date.month) - 1) % static_cast<int64_t>(months));
        return DateFromComponents(era, year, month, 1, 0, 0, 0, OVDatePrecisionMonth);
    }
    // Years: down to 1, 1 + n, 1 + 2n in a forward era; in a backwards era, where larger numbers
    // are earlier, up to n, 2n, 3n.
    int64_t rounded;
    if (era >= 0 && era < eraCount && eras[static_cast<size_t>(era)]->GetIsBackwards()) {
        // Rounding up the number goes back in time: year 13 with a step of 5 becomes 15. The
        // product may leave the 64-bit range, hence DoubleToInt64.
        rounded = DoubleToInt64(std::ceil(static_cast<double>(year) / static_cast<double>(years)) *
                                static_cast<double>(years));
    } else {
        // Year 2024 with a step of 10 becomes 2021, as 2023 % 10 is 3.
        rounded = Sub(year, Sub(year, 1) % years);
    }
    return DateFromComponents(era, rounded, FirstMonthOfYear(era, rounded), 1, 0, 0, 0, OVDatePrecisionYear);
}

// Counts completed months from a to b, negative when b is earlier. Within one era it compares the
// parts; across eras it estimates a count and corrects it with AddSpan.
int64_t OVCalendar::MonthsBetween(const OVDate& a, const OVDate& b) const
{
    if (a.timestamp > b.timestamp) {
        // The strict comparison above cannot hold again after the swap, so this recurses just
        // once.
        return Sub(0, MonthsBetween(b, a));
    }
    const int64_t monthsInYear = monthCount;
    if (monthsInYear <= 0 || a.eraIndex < 0 || a.eraIndex >= eraCount || b.eraIndex < 0 || b.eraIndex >= eraCount) {
        return 0;
    }
    if (a.eraIndex == b.eraIndex) {
        const bool backwards = eraBackwards[static_cast<size_t>(a.eraIndex)];
        // Months from the start of the era (forward) or to its end (backwards).
        auto position = [&](const OVDate& date) {
            // Months still run upwards inside a backwards year. With 12 months, year 2 month 11
            // has position 13 and year 1 month 2 has position 10, which makes them 3 months apart.
            const int64_t inYear = backwards ? monthsInYear - date.month : static_cast<int64_t>(date.month) - 1;
            return Add(Mul(monthsInYear, Sub(date.year, 1)), inYear);
        };
        const int64_t u = backwards ? Sub(position(a), position(b)) : Sub(position(b), position(a));
        if (u == 0) {
            return 0;
        }
        // The last month counts only if b has reached a's day and time. From day 31 to day 28 of
        // the next month is 0 months.
        const bool shorter = std::tie(b.day, b.hour, b.minute, b.second) < std::tie(a.day, a.hour, a.minute, a.second);
        return shorter ? Sub(u, 1) : u;
    }
    if (a.eraIndex > b.eraIndex) {
        return 0;  // eras out of time order: only a damaged calendar
    }
    const OVEra* first = eras[static_cast<size_t>(a.eraIndex)];
    const OVEra* last = eras[static_cast<size_t>(b.eraIndex)];
    // Months from the start of a's month to the end of its era, a's month included. In a backwards
    // era with 12 months, year 2 month 11 gives 24 + 1 - 11 = 14.
    const int64_t toEraEnd = first->GetIsBackwards() ? Add(Mul(monthsInYear, a.year), 1 - static_cast<int64_t>(a.month))
                                                     : Add(Mul(monthsInYear, Add(Sub(first->GetDuration(), a.year), 1)),
                                                           1 - static_cast<int64_t>(a.month));
    int64_t between = 0;
    for (int32_t i = a.eraIndex + 1; i < b.eraIndex; ++i) {
        between = Add(between, Mul(monthsInYear, eras[static_cast<size_t>(i)]->GetDuration()));
    }
    // Whole months between the start of b's era and the start of b's month.
    const int64_t fromEraStart =
        last->GetIsBackwards()
            ? Add(Mul(monthsInYear, Sub(last->GetDuration(), b.year)), static_cast<int64_t>(b.month) - 1)
            : Add(Mul(monthsInYear, Sub(b.year, 1)), static_cast<int64_t>(b.month) - 1);
    // One less than the distance between the two month starts, because b may not yet have reached
    // a's day and time.
    int64_t n = Sub(Add(Add(toEraEnd, between), fromEraStart), 1);
    for (int i = 0; i < 2; ++i) {
        // Tests the next count by really adding it, so day rollover at month ends is judged by the
        // same rules as in AddSpan.
        if (AddSpan(a, OVTimeSpan(0, Add(n, 1), 0, 0, 0, 0, 0)).timestamp <= b.timestamp) {
            n = Add(n, 1);
        } else {
            break;
        }
    }
    return n;
}

int64_t OVCalendar::YearsBetween(const OVDate& a, const OVDate& b) const
{
    return Div(MonthsBetween(a, b), monthCount);
}

int64_t OVCalendar::WeeksBetween(const OVDate& a, const OVDate& b) const
{
    return Div(Sub(b.timestamp, a.timestamp), secondsPerWeek);
}

// Counts full day lengths elapsed, not changes of date: with 24-hour days, 23:00 to 01:00 gives 0.
int64_t OVCalendar::DaysBetween(const OVDate& a, const OVDate& b) const
{
    return Div(Sub(b.timestamp, a.timestamp), secondsPerDay);
}

// The division drops the fraction towards zero, so -5400 seconds give -1 hour. An hour is 3600
// seconds in every calendar, while day and week lengths come from the calendar.
int64_t OVCalendar::HoursBetween(const OVDate& a, const OVDate& b) const
{
    return Sub(b.timestamp, a.timestamp) / 3600;
}

int64_t OVCalendar::MinutesBetween(const OVDate& a, const OVDate& b) const
{
    return Sub(b.timestamp, a.timestamp) / 60;
}

int64_t OVCalendar::SecondsBetween(const OVDate& a, const OVDate& b) const
{
    return Sub(b.timestamp, a.timestamp);
}

// This and the following functions measure from zeroDate, so dates before it give negative counts.
int64_t OVCalendar::WeeksSinceZero(const OVDate& date) const
{
    return Div(Sub(date.timestamp, zeroDate.timestamp), secondsPerWeek);
}

int64_t OVCalendar::DaysSinceZero(const OVDate& date) const
{
    return Div(Sub(date.timestamp, zeroDate.timestamp), secondsPerDay);
}

int64_t OVCalendar::HoursSinceZero(const OVDate& date) const
{
    return Sub(date.timestamp, zeroDate.timestamp) / 3600;
}

int64_t OVCalendar::MinutesSinceZero(const OVDate& date) const
{
    return Sub(date.timestamp, zeroDate.timestamp) / 60;
}

int64_t OVCalendar::SecondsSinceZero(const OVDate& date) const
{
    return Sub(date.timestamp, zeroDate.timestamp);
}

// Takes as many whole units as fit, from the largest down, and moves current forward by each
// amount so that the next unit sees just the rest. The calendar type decides which unit comes
// first. Every part is negative or zero when to lies before from.
OVTimeSpan OVCalendar::SpanBetween(const OVDate& from, const OVDate& to) const
{
    OVTimeSpan span;
    OVDate current = from;
    const int64_t target = to.timestamp;
    // Captures current by reference, so each call reflects the units already taken.
    auto remaining = [&] { return Sub(target, current.timestamp); };
    if (calendarType == OVCalendarTypeAbsolute) {
        span.years = Div(MonthsBetween(from, to), monthCount);
        current = AddSpan(from, OVTimeSpan(span.years, 0, 0, 0, 0, 0, 0));
        if (current.timestamp == target) {
            return span;
        }
        // Measured from the date after the year step, so whole years are not counted twice.
        span.months = MonthsBetween(current, to);
        current = AddSpan(current, OVTimeSpan(0, span.months, 0, 0, 0, 0, 0));
        if (current.timestamp == target) {
            return span;
        }
    }
    if (calendarType == OVCalendarTypeAbsolute || calendarType == OVCalendarTypeFloatingWeek) {
        span.weeks = Div(remaining(), secondsPerWeek);
        current = AddSpan(current, OVTimeSpan(0, 0, span.weeks, 0, 0, 0, 0));
        if (current.timestamp == target) {
            return span;
        }
    }
    // Depends on the order of the type enumerators; types outside this range start at hours.
    if (calendarType >= OVCalendarTypeAbsolute && calendarType <= OVCalendarTypeFloatingDay) {
        span.days = Div(remaining(), secondsPerDay);
        current = AddSpan(current, OVTimeSpan(0, 0, 0, span.days, 0, 0, 0));
        if (current.timestamp == target) {
            return span;
        }
    }
    span.hours = remaining() / 3600;
    current = AddSpan(current, OVTimeSpan(0, 0, 0, 0, span.hours, 0, 0));
    if (current.timestamp != target) {
        span.minutes = remaining() / 60;
        current = AddSpan(current, OVTimeSpan(0, 0, 0, 0, 0, span.minutes, 0));
        span.seconds = remaining();
    }
    return span;
}

bool OVCalendar::IsValidDate(const OVDate& date) const
{
    return IsValidDate(date.eraIndex, date.year, date.month, date.day, date.hour, date.minute, date.second);
}

bool OVCalendar::IsValidDate(int32_t era, int64_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                             int32_t second) const
{
    // The era test must come first, as it guards the index into eras. Years run from 1 to the
    // duration in backwards eras too.
    if (era < 0 || era >= eraCount || year < 1 || year > eras[static_cast<size_t>(era)]->GetDuration()) {
        return false;
    }
    if (month < 1 || month > monthCount) {
        return false;
    }
    const OVMonth* current = months[static_cast<size_t>(month - 1)];
    // A month with no days in this kind of year has length 0, so every day in it is rejected
    // below.
    const int32_t length =
        IsLeapYear(year, era) ? current->GetDurationInLeapYear() : current->GetDurationInNormalYear();
    if (day < 1 || day > length) {
        return false;
    }
    // An hour equal to hoursInDay passes here and is settled next: with 24 hours, 24:00:00 is
    // valid and 24:00:01 is not.
    if (hour < 0 || hour > hoursInDay) {
        return false;
    }
    if (hour == hoursInDay) {
        return minute == 0 && second == 0;  // the end of the day
    }
    return minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

std::string OVCalendar::FormatSpanUpTo(const OVTimeSpan& span, int32_t n) const
{
    return span.LargestUnits(n).ToString();
}

std::string OVCalendar::GetEraNameOf(const OVDate& date) const
{
    // An era index outside the list yields an empty name.
    if (date.eraIndex < 0 || date.eraIndex >= static_cast<int32_t>(eras.size())) {
        return std::string();
    }
    return eras[static_cast<size_t>(date.eraIndex)]->GetName();
}

std::string OVCalendar::GetDayText(const OVDate& date) const
{
    return std::to_string(date.day);
}
