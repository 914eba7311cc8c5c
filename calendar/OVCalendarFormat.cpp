// The calendar's date texts at its configured formats: the date, time and month-year patterns,
// one date at its precision, a date range, and the unit scales of the zoom.

#include <cstring>

#include "calendar/DateTextSupport.h"
#include "calendar/NumberText.h"
#include "calendar/OVCalendar.h"
#include "calendar/SaturatingMath.h"
#include "foundation/DateFormatService.h"
#include "foundation/TextUtils.h"

namespace {

// Turns dates and date ranges into display text and supplies the zoom's scale factors.
// RebuildDatePatterns stores the patterns that the FormatDate and FormatDateRange shortcuts pass
// on, so it has to run after dateFormat changes. A date goes through FormatDateWith and a range
// through FormatDateRangeWith, and both branch on DateTextSupport::DisplayType and then on
// precision. Ranges treat their end as exclusive at day precision and coarser, stepping it back
// one unit before writing it. The medium, long and month-year patterns act as selectors that are
// compared by text, not as templates to fill in.
const char kIsoPattern[] = "%Y-%m-%d";
const char kDayMonthPattern[] = "%d/%m/%Y";
const char kMonthDayPattern[] = "%m/%d/%Y";
const char kMediumPattern[] = "%d %b %Y";
const char kLongPattern[] = "%d %B %Y";
const char kShortMonthYearPattern[] = "%b %Y";
const char kLongMonthYearPattern[] = "%B %Y";

// Decides in FormatDateWith between digits and a written month name. A pattern outside these three
// gets the day, month name and year layout there, whatever its text says.
bool IsNumericDatePattern(const std::string& pattern)
{
    return pattern == kDayMonthPattern || pattern == kMonthDayPattern || pattern == kIsoPattern;
}

// The pattern with "%d", "%m" and "%Y" filled in, in that order ("%02d", "%02d", "%04lld").
void AppendNumericDate(std::string& out, const std::string& pattern, const OVDate& date)
{
    // The three fixed patterns are written directly; they are what nearly every call meets.
    if (pattern == kDayMonthPattern || pattern == kMonthDayPattern || pattern == kIsoPattern) {
        // The character after the first '%' is enough to tell the three patterns apart: 'Y' is
        // year first, 'd' is day first, and what remains is 'm', month first.
        const bool iso = pattern[1] == 'Y';
        const bool dayFirst = pattern[1] == 'd';
        if (iso) {
            NumberText::AppendPadded(out, date.year, 4);
            out += '-';
            NumberText::AppendPadded(out, date.month, 2);
            out += '-';
            NumberText::AppendPadded(out, date.day, 2);
            return;
        }
        // For 5 March 2024 this gives "05/03/2024" day first and "03/05/2024" month first.
        NumberText::AppendPadded(out, dayFirst ? date.day : date.month, 2);
        out += '/';
        NumberText::AppendPadded(out, dayFirst ? date.month : date.day, 2);
        out += '/';
        NumberText::AppendPadded(out, date.year, 4);
        return;
    }
    // Works on a copy because ReplaceAll changes its argument and the caller's pattern has to stay
    // reusable. The result is appended, so text already in out, such as a day name, is kept.
    std::string text = pattern;
    std::string number;
    NumberText::AppendPadded(number, date.day, 2);
    ReplaceAll(text, "%d", number);
    // AppendPadded adds to the end, so without clearing, the month would be written behind the
    // day's digits.
    number.clear();
    NumberText::AppendPadded(number, date.month, 2);
    ReplaceAll(text, "%m", number);
    number.clear();
    NumberText::AppendPadded(number, date.year, 4);
    ReplaceAll(text, "%Y", number);
    out += text;
}

// "1.50" or "2" of a year in millions or billions: two decimals unless the remainder below the
// unit is small enough to vanish.
void AppendLargeNumber(std::string& out, int64_t year, int64_t unit, int64_t threshold)
{
    // With a unit of 1000000 and a threshold of 1000, year 2000500 leaves 500 and is written "2",
    // while 1500000 leaves 500000 and is written "1.50". Callers pass years above the unit, so the
    // remainder is not negative.
    if (year % unit < threshold) {
        NumberText::AppendInt(out, year / unit);
    } else {
        NumberText::AppendFixed2(out, static_cast<double>(year) / static_cast<double>(unit));
    }
}

// The year with " million" or " billion" when it is that large; false for plain years.
bool AppendLargeYearWords(std::string& out, int64_t year)
{
    // Both limits are strict: exactly 1000000000 falls through to the next test and reads "1000
    // million", and exactly 1000000 stays a plain number. Negative years are plain too.
    if (year > 1000000000LL) {
        AppendLargeNumber(out, year, 1000000000LL, 1000000);
        out += " billion";
        return true;
    }
    if (year > 1000000) {
        AppendLargeNumber(out, year, 1000000, 1000);
        out += " million";
        return true;
    }
    NumberText::AppendInt(out, year);
    return false;
}

// Truncating division, floored: the moment before zero belongs to unit -1. A divisor that is not
// positive (a calendar without hours or weekdays) gives the truncated quotient, 0 for zero.
int64_t FloorDiv(int64_t value, int64_t divisor)
{
    const int64_t quotient = SaturatingMath::Div(value, divisor);
    // The divisor is tested first so that the remainder is not taken by zero. With a divisor of
    // 24, -1 truncates to 0 and is lowered to -1, -24 divides evenly and stays -1, and -25 becomes
    // -2.
    if (divisor > 0 && value % divisor != 0 && value < 0) {
        return quotient - 1;
    }
    return quotient;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Patterns

void OVCalendar::RebuildDatePatterns()
{
    if (dateFormat == OVDateFormatShort) {
        // Asked on every rebuild: the user may have changed the preference since.
        const int order = gDateFormatService != nullptr ? gDateFormatService->GetPreferredDateOrder() : 0;
        // Orders 1, 2 and 3 select a numeric pattern. Any other answer, including the 0 used when
        // there is no service, leaves datePattern as it was, while monthYearPattern is set
        // regardless.
        if (order == 1) {
            datePattern = kIsoPattern;
        } else if (order == 2) {
            datePattern = kDayMonthPattern;
        } else if (order == 3) {
            datePattern = kMonthDayPattern;
        }
        monthYearPattern = kShortMonthYearPattern;
    } else if (dateFormat == OVDateFormatLong) {
        // These texts also choose the month names: the formatting methods compare them with the
        // medium and short month-year constants, and the long pair matches neither, which gives
        // full names.
        datePattern = kLongPattern;
        monthYearPattern = kLongMonthYearPattern;
    } else {
        datePattern = kMediumPattern;
        monthYearPattern = kShortMonthYearPattern;
    }
}

// ---------------------------------------------------------------------------------------------
// One date

std::string OVCalendar::FormatDate(const OVDate& date) const
{
    // Uses the patterns stored by RebuildDatePatterns; no pattern is worked out per call.
    return FormatDateWith(date, datePattern, timePattern, monthYearPattern, dateFormatIncludeDayName);
}

// The caller's patterns replace the stored ones, but the day-name switch still comes from the
// calendar, and so does dateFormat, which decides the length of the day name.
std::string OVCalendar::FormatDate(const OVDate& date, const std::string& datePatternToUse,
                                   const std::string& timePatternToUse, const std::string& monthYearPatternToUse) const
{
    return FormatDateWith(date, datePatternToUse, timePatternToUse, monthYearPatternToUse, dateFormatIncludeDayName);
}

namespace {

// Whole units of the precision since the zero date, truncated, and how many of them make a day:
// the basis of the floored day and week numbers of the floating types.
struct UnitsSinceZero {
    // Negative before the zero date.
    int64_t units;
    // Expressed in the same unit as the count, so that dividing one by the other gives days: 1440
    // for minutes in a 24-hour day.
    int64_t perDay;
};

UnitsSinceZero UnitsOf(const OVCalendar& calendar, const OVDate& date, int32_t precision)
{
    // Timestamps can lie far enough apart to overflow 64 bits, so the difference saturates.
    const int64_t offset = SaturatingMath::Sub(date.timestamp, calendar.GetZeroDate().timestamp);
    const int64_t hours = calendar.GetHoursInDay();
    switch (precision) {
        case OVDatePrecisionDay:
            return {SaturatingMath::Div(offset, calendar.GetSecondsPerDay()), 1};
        case OVDatePrecisionHour:
            // An hour is a fixed 3600 seconds and a minute 60; what varies by calendar is the
            // number of hours in its day.
            return {SaturatingMath::Div(offset, 3600), hours};
        case OVDatePrecisionMinute:
            return {SaturatingMath::Div(offset, 60), hours * 60};
        // Seconds, and also the precisions coarser than a day, are counted in plain seconds.
        default:
            return {offset, calendar.GetSecondsPerDay()};
    }
}

// The day a moment falls in, counted from the zero date as day 0. In a 24-hour day at hour
// precision, the hour before zero is unit -1 and gives day -1, where truncation would give day 0.
int64_t FloorDayNumber(const OVCalendar& calendar, const OVDate& date, int32_t precision)
{
    const UnitsSinceZero u = UnitsOf(calendar, date, precision);
    return FloorDiv(u.units, u.perDay);
}

// Scales the units of a day up to a week. With 24 hours and 7 weekdays a week is 168 hours, so
// hour 167 is in week 0, hour 168 in week 1 and hour -1 in week -1. Without weekdays the divisor
// is 0 and FloorDiv answers 0.
int64_t FloorWeekNumber(const OVCalendar& calendar, const OVDate& date, int32_t precision)
{
    const UnitsSinceZero u = UnitsOf(calendar, date, precision);
    return FloorDiv(u.units, SaturatingMath::Mul(u.perDay, calendar.GetWeekdayCount()));
}

// The separating space is written together with the name, so a date in the last era ends without a
// trailing blank.
void AppendEraUnlessLast(std::string& out, const OVCalendar& calendar, int32_t eraIndex, bool shortName)
{
    if (!DateTextSupport::IsLastEra(calendar, eraIndex)) {
        out += ' ';
        out += DateTextSupport::Era(calendar, eraIndex, shortName);
    }
}

}  // namespace

// Builds one date's text by display type. Each case returns on its own, and within a case the
// precision decides how much is written. An absolute date with a precision outside the known range
// gives an empty string.
std::string OVCalendar::FormatDateWith(const OVDate& date, const std::string& datePatternToUse,
                                       const std::string& timePatternToUse, const std::string& monthYearPatternToUse,
                                       bool includeDayName) const
{
    std::string out;
    const int32_t precision = date.precision;
    // The display type can differ from calendarType: a week calendar without weekdays arrives here
    // as the floating day type.
    switch (DateTextSupport::DisplayType(*this)) {
        case OVCalendarTypeAbsolute: {
            if (precision == OVDatePrecisionYear) {
                // Years up to and including 1000000 are plain digits, and the era is dropped if it
                // is the last one.
                if (date.year <= 1000000) {
                    NumberText::AppendInt(out, date.year);
                    AppendEraUnlessLast(out, *this, date.eraIndex, true);
                } else {
                    // The large forms always name the era.
                    AppendLargeYearWords(out, date.year);
                    out += ' ';
                    out += DateTextSupport::Era(*this, date.eraIndex, true);
                }
                return out;
            }
            // Either pattern alone is enough for short names. The short date format therefore
            // still writes "Mar 2024" for a month, although its date pattern is numeric.
            const bool shortMonth =
                datePatternToUse == kMediumPattern || monthYearPatternToUse == kShortMonthYearPattern;
            if (precision == OVDatePrecisionMonth) {
                out += DateTextSupport::Month(*this, date.month, shortMonth);
                out += ' ';
                NumberText::AppendInt(out, date.year);
                AppendEraUnlessLast(out, *this, date.eraIndex, true);
                return out;
            }
            // The comparisons on precision depend on the enum rising from coarse to fine: year,
            // month, week, day, hour, minute, second. Week and day both go on to the full date
            // below.
            if (precision < OVDatePrecisionWeek || precision > OVDatePrecisionSecond) {
                return out;
            }
            if (includeDayName) {
                // The day name's length follows the calendar's own dateFormat, not the pattern
                // passed in.
                out += DateTextSupport::Weekday(*this, date.weekday, dateFormat != OVDateFormatLong);
                out += ' ';
            }
            if (IsNumericDatePattern(datePatternToUse)) {
                AppendNumericDate(out, datePatternToUse, date);
            } else {
                // The named layout is composed by hand with an unpadded day, as in "5 Mar 2024",
                // so the "%d" in the medium and long patterns is not expanded.
                NumberText::AppendInt(out, date.day);
                out += ' ';
                out += DateTextSupport::Month(*this, date.month, shortMonth);
                out += ' ';
                NumberText::AppendInt(out, date.year);
            }
            if (precision >= OVDatePrecisionHour) {
                out += ' ';
                out += FormatTimeOfDay(date, timePatternToUse, precision);
            }
            AppendEraUnlessLast(out, *this, date.eraIndex, true);
            return out;
        }
        case OVCalendarTypeZeroHour: {
            const int64_t offset = SecondsSinceZero(date);
            const int64_t hours = HoursSinceZero(date);
            const int64_t minutes = MinutesSinceZero(date);
            // Takes the whole hours out of the minutes and the whole minutes out of the seconds.
            // An offset of -3665 with -1 hours and -61 minutes leaves -1 minute and -5 seconds;
            // their signs are removed below so that a sign appears just before the hours.
            const int64_t minuteOfHour = minutes - 60 * hours;
            const int64_t secondOfMinute = offset - 60 * minutes;
            const int64_t m = minuteOfHour < 0 ? -minuteOfHour : minuteOfHour;
            const int64_t s = secondOfMinute < 0 ? -secondOfMinute : secondOfMinute;
            // Within the first hour before zero the hours are 0 and carry no sign of their own.
            const bool negativeZero = hours == 0 && (precision == OVDatePrecisionMinute ? minutes < 0 : offset < 0);
            // An offset of -90 seconds is 0 hours and -1 minute and reads "-00:01:30". At minute
            // precision the minutes decide, so -30 seconds, which is 0 minutes, reads "00:00:00"
            // without a sign.
            if (precision != OVDatePrecisionHour && negativeZero) {
                out += "-00";
            } else {
                out += FormatTwoDigitsInt64(hours);
            }
            if (precision == OVDatePrecisionHour) {
                out += ":00:00";
                return out;
            }
            out += ':';
            out += FormatTwoDigitsInt64(m);
            out += ':';
            if (precision == OVDatePrecisionMinute) {
                out += "00";
            } else {
                out += FormatTwoDigitsInt64(s);
            }
            return out;
        }
        case OVCalendarTypeFloatingDay: {
            // A week calendar without weekdays writes its weeks as days too.
            const bool dayCount = precision == OVDatePrecisionDay ||
                                  (precision == OVDatePrecisionWeek && calendarType != OVCalendarTypeFloatingDay);
            // A whole-day count needs no time of day, so it takes the direct day number and leaves
            // the floored one to the finer precisions.
            if (dayCount) {
                out += "Day ";
                NumberText::AppendInt(out, DaysSinceZero(date));
                return out;
            }
            out += FormatTimeOfDay(date, timePatternToUse, precision);
            out += " Day ";
            // The hour written before it counts forward from the start of its day, so the day
            // number has to be floored: 23:00 just before zero belongs to day -1, not day 0.
            NumberText::AppendInt(out, FloorDayNumber(*this, date, precision));
            return out;
        }
        default: {
            if (precision == OVDatePrecisionWeek) {
                out += "Week ";
                NumberText::AppendInt(out, WeeksSinceZero(date));
                return out;
            }
            // A day has no time to show; finer precisions put the time in front of the weekday.
            if (precision != OVDatePrecisionDay) {
                out += FormatTimeOfDay(date, timePatternToUse, precision);
                out += ' ';
            }
            out += DateTextSupport::Weekday(*this, date.weekday, false);
            out += " Week ";
            NumberText::AppendInt(out, FloorWeekNumber(*this, date, precision));
            return out;
        }
    }
}

// Picks one of three clocks by looking for marks in the pattern: "%I" for 12 hours, exactly "%H%M"
// for four digits and an 'h', and anything else for hours and minutes with a colon. Range
// formatting calls it with the finer precision of both ends, so the precision is passed separately
// from the date.
std::string OVCalendar::FormatTimeOfDay(const OVDate& date, const std::string& pattern, int32_t precision) const
{
    std::string out;
    // Half a day must be at least one hour for the 12-hour clock to divide by it.
    if (hoursInDay >= 2 && pattern.find("%I") != std::string::npos) {
        // In a 24-hour day this is the hour that timeEnd in FormatDateRangeWith gives to an end
        // lying on a day boundary.
        if (date.hour == 24) {
            return "midnight";
        }
        // The clock halves the calendar's own day. With 24 hours, hour 0 reads 12am and hour 13
        // reads 1pm; with 20 hours the half is 10, so hour 13 reads 3pm.
        const int32_t half = hoursInDay / 2;
        const char* marker = date.hour < half ? "am" : "pm";
        int32_t hour12 = date.hour % half;
        // The first hour of each half leaves remainder 0 and is shown as the half itself, as on a
        // clock face.
        if (hour12 == 0) {
            hour12 = half;
        }
        if (precision < OVDatePrecisionHour || precision > OVDatePrecisionSecond) {
            return out;
        }
        NumberText::AppendInt(out, hour12);
        if (precision >= OVDatePrecisionMinute) {
            out += ':';
            out += FormatTwoDigits(date.minute);
        }
        if (precision == OVDatePrecisionSecond) {
            out += ':';
            out += FormatTwoDigits(date.second);
        }
        // The marker has to stay the last two characters, with nothing after it: ShareMarker finds
        // it by position.
        out += marker;
        return out;
    }
    // Ignores the precision: minutes are always written and seconds are not, as in "0905h".
    if (pattern == "%H%M") {
        out += FormatTwoDigits(date.hour);
        out += FormatTwoDigits(date.minute);
        out += 'h';
        return out;
    }
    if (precision < OVDatePrecisionHour || precision > OVDatePrecisionSecond) {
        return out;
    }
    // The hour is not padded, so five past nine is "9:05".
    NumberText::AppendInt(out, date.hour);
    // A lone hour gets ":00" so that it reads as a time and not as a bare number.
    if (precision == OVDatePrecisionHour) {
        out += ":00";
        return out;
    }
    out += ':';
    out += FormatTwoDigits(date.minute);
    if (precision == OVDatePrecisionSecond) {
        out += ':';
        out += FormatTwoDigits(date.second);
    }
    return out;
}

// The year without its era, which callers add themselves. Years above a million are shortened to
// words.
std::string OVCalendar::FormatLargeYear(const OVDate& date) const
{
    std::string out;
    AppendLargeYearWords(out, date.year);
    return out;
}

std::string OVCalendar::GetMonthName(const OVDate& date) const
{
    return DateTextSupport::Month(*this, date.month, false);
}

std::string OVCalendar::GetMonthShortName(const OVDate& date) const
{
    return DateTextSupport::Month(*this, date.month, true);
}

// Compares full and short names without regard to case, in list order, so the first weekday wins
// when two share a name. Gives -1 when none matches.
int32_t OVCalendar::FindWeekdayIndex(const std::string& text) const
{
    for (size_t i = 0; i < weekdays.size(); ++i) {
        if (EqualsIgnoreCase(weekdays[i]->GetName(), text) || EqualsIgnoreCase(weekdays[i]->GetShortName(), text)) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

std::string OVCalendar::FormatSpan(const OVTimeSpan& span) const
{
    return span.ToString();
}

std::string OVCalendar::FormatSpanBrief(const OVTimeSpan& span, int32_t n) const
{
    return span.LargestUnits(n).ToShortString();
}

// ---------------------------------------------------------------------------------------------
// Date ranges

namespace {

// Removes the am/pm marker of the start's time when the end's time carries the same one.
void ShareMarker(std::string& first, const std::string& second)
{
    // The sizes are unsigned, so subtracting 2 from a shorter text would wrap around to a huge
    // index.
    if (first.size() < 2 || second.size() < 2) {
        return;
    }
    const char a = first[first.size() - 2];
    const char b = second[second.size() - 2];
    // "9am" and "11am" become "9" and "11am", while "9am" and "1pm" keep both markers. The texts
    // "midnight" and "2400h" have neither letter in that place and stay whole.
    if ((a == 'a' && b == 'a') || (a == 'p' && b == 'p')) {
        first.resize(first.size() - 2);
    }
}

bool SameDay(const OVDate& a, const OVDate& b)
{
    // The era is part of the comparison because the same year number can occur in more than one
    // era.
    return a.eraIndex == b.eraIndex && a.year == b.year && a.month == b.month && a.day == b.day;
}

// The end shown for a time precision: the end itself, or, at the start of a day, the day before
// at hour hoursInDay.
bool EndsAtDayStart(const OVDate& end, int32_t precision)
{
    // Looks no further than the fields that will be shown: at hour precision an end of 00:30
    // counts as the start of the day, since its minutes would not be printed.
    if (precision == OVDatePrecisionHour) {
        return end.hour == 0;
    }
    if (precision == OVDatePrecisionMinute) {
        return end.hour == 0 && end.minute == 0;
    }
    return end.hour == 0 && end.minute == 0 && end.second == 0;
}

}  // namespace

std::string OVCalendar::FormatDateRange(const OVDate& start, const OVDate& end) const
{
    return FormatDateRangeWith(start, end, datePattern, timePattern, monthYearPattern);
}

// Writes a range so that what both ends share appears once. The display types are handled in turn
// and each block returns, so the code after them deals with absolute calendars, from year
// precision down to seconds.
std::string OVCalendar::FormatDateRangeWith(const OVDate& start, const OVDate& end, const std::string& datePatternToUse,
                                            const std::string& timePatternToUse,
                                            const std::string& monthYearPatternToUse) const
{
    // Stands in for the range when it covers a single unit, and writes the start at its own
    // precision.
    const auto single = [&] { return FormatDate(start, datePatternToUse, timePatternToUse, monthYearPatternToUse); };
    if (start.timestamp == end.timestamp) {
        return single();
    }
    // The finer precision of the two governs the whole range, so a start in hours and an end in
    // minutes are both shown with minutes.
    const int32_t p = start.precision > end.precision ? start.precision : end.precision;
    const OVCalendarType type = DateTextSupport::DisplayType(*this);
    const auto minus = [&](const OVDate& date, int64_t yearsBack, int64_t monthsBack, int64_t daysBack) {
        // Steps back through the calendar's own span arithmetic, because the length of a month or
        // year in seconds is not constant.
        return AddSpan(date, OVTimeSpan(-yearsBack, -monthsBack, 0, -daysBack, 0, 0, 0));
    };
    const auto timeEnd = [&] {
        if (!EndsAtDayStart(end, p)) {
            return end;
        }
        // An end of 5 March 00:00 becomes 4 March at hour 24, so the range does not seem to touch
        // the 5th. Just the hour field is changed; the timestamp stays at the start of the 4th,
        // which is what lets the floored day and week numbers count the earlier day.
        OVDate e = minus(end, 0, 0, 1);
        e.hour = hoursInDay;
        return e;
    };
    const auto timeText = [&](const OVDate& date) { return FormatTimeOfDay(date, timePatternToUse, p); };
    const auto number = [](int64_t value) { return NumberText::Int(value); };

    if (type == OVCalendarTypeFloatingDay) {
        if (p <= OVDatePrecisionDay) {
            const int64_t first = DaysSinceZero(start);
            const int64_t last = DaysSinceZero(end);
            // The end day is exclusive: from day 3 to day 4 is just "Day 3", and from day 3 to day
            // 5 is "Day 3 - 4".
            if (first == last - 1) {
                return single();
            }
            return "Day " + number(first) + " - " + number(last - 1);
        }
        const OVDate e = timeEnd();
        std::string t1 = timeText(start);
        const std::string t2 = timeText(e);
        const int64_t firstDay = FloorDayNumber(*this, start, p);
        const int64_t lastDay = FloorDayNumber(*this, e, p);
        // From 22:00 on day 2 to the start of day 3, the adjusted end is still in day 2, so the
        // text is "22:00 - 24:00 Day 2" with the day named once.
        if (firstDay == lastDay) {
            ShareMarker(t1, t2);
            return t1 + " - " + t2 + " Day " + number(firstDay);
        }
        return t1 + " Day " + number(firstDay) + " - " + t2 + " Day " + number(lastDay);
    }

    if (type == OVCalendarTypeFloatingWeek) {
        if (p == OVDatePrecisionWeek) {
            const int64_t first = WeeksSinceZero(start);
            const int64_t last = WeeksSinceZero(end);
            // The same exclusive end as for days: weeks 1 to 4 read "Week 1 - 3".
            if (first == last - 1) {
                return single();
            }
            return "Week " + number(first) + " - " + number(last - 1);
        }
        const bool dayPrecision = p <= OVDatePrecisionDay;
        // Day ranges show their last included day; time ranges keep their end unless it lies on a
        // day boundary.
        const OVDate e = dayPrecision ? minus(end, 0, 0, 1) : timeEnd();
        const int32_t unitPrecision = dayPrecision ? static_cast<int32_t>(OVDatePrecisionDay) : p;
        const int64_t firstWeek = FloorWeekNumber(*this, start, unitPrecision);
        const int64_t lastWeek = FloorWeekNumber(*this, e, unitPrecision);
        const std::string& w1 = DateTextSupport::Weekday(*this, start.weekday, false);
        const std::string& w2 = DateTextSupport::Weekday(*this, e.weekday, false);
        if (dayPrecision) {
            // The range shrinks as more is shared: one day is named once, days within one week
            // share the week number, and otherwise both ends are written out.
            if (firstWeek == lastWeek && w1 == w2) {
                return w1 + " Week " + number(firstWeek);
            }
            if (firstWeek == lastWeek) {
                return w1 + " - " + w2 + " Week " + number(firstWeek);
            }
            return w1 + " Week " + number(firstWeek) + " - " + w2 + " Week " + number(lastWeek);
        }
        std::string t1 = timeText(start);
        const std::string t2 = timeText(e);
        if (firstWeek == lastWeek && start.weekday == e.weekday) {
            ShareMarker(t1, t2);
            // Hour and minute ranges within one day put the day first; ranges in seconds put the
            // times first.
            if (p == OVDatePrecisionHour || p == OVDatePrecisionMinute) {
                return w1 + " Week " + number(firstWeek) + " " + t1 + " - " + t2;
            }
            return t1 + " - " + t2 + " " + w1 + " Week " + number(firstWeek);
        }
        if (firstWeek == lastWeek) {
            return t1 + " " + w1 + " - " + t2 + " " + w2 + " Week " + number(firstWeek);
        }
        return t1 + " " + w1 + " Week " + number(firstWeek) + " - " + t2 + " " + w2 + " Week " + number(lastWeek);
    }

    // Zero-hour calendars show both ends as they are, without stepping the end back.
    if (type != OVCalendarTypeAbsolute) {
        return single() + " - " + FormatDate(end, datePatternToUse, timePatternToUse, monthYearPatternToUse);
    }

    const bool last = DateTextSupport::IsLastEra(*this, start.eraIndex);
    const auto eraName = [&](const OVDate& date) { return DateTextSupport::Era(*this, date.eraIndex, false); };
    // Used where both ends share an era: it is named once at the end, or not at all if it is the
    // last era.
    const auto firstEraUnlessLast = [&] { return last ? std::string() : " " + eraName(start); };

    if (p <= OVDatePrecisionYear) {
        // 2020 to 2023 reads "2020 - 2022", and 2020 to 2021 steps back onto the start and becomes
        // the single year.
        const OVDate e = minus(end, 1, 0, 0);
        if (e.timestamp == start.timestamp) {
            return single();
        }
        const std::string y1 = FormatLargeYear(start);
        const std::string y2 = FormatLargeYear(e);
        // Across eras both names are written, even if one of them is the last era, because the
        // year numbers alone would be ambiguous.
        if (start.eraIndex != e.eraIndex) {
            return y1 + " " + eraName(start) + " - " + y2 + " " + eraName(e);
        }
        return y1 + " - " + y2 + firstEraUnlessLast();
    }

    if (p == OVDatePrecisionMonth) {
        // March to June of one year reads "Mar - May" with the year once.
        const OVDate e = minus(end, 0, 1, 0);
        if (e.timestamp == start.timestamp) {
            return single();
        }
        const bool shortNames = monthYearPatternToUse == kShortMonthYearPattern;
        const std::string& m1 = DateTextSupport::Month(*this, start.month, shortNames);
        const std::string& m2 = DateTextSupport::Month(*this, e.month, shortNames);
        const std::string y1 = FormatLargeYear(start);
        const std::string y2 = FormatLargeYear(e);
        if (start.eraIndex != e.eraIndex) {
            return m1 + " " + y1 + " " + eraName(start) + " - " + m2 + " " + y2 + " " + eraName(e);
        }
        if (start.year == e.year) {
            return m1 + " - " + m2 + " " + y1 + firstEraUnlessLast();
        }
        return m1 + " " + y1 + " - " + m2 + " " + y2 + firstEraUnlessLast();
    }

    const bool dayPrecision = p == OVDatePrecisionDay;
    OVDate e;
    if (dayPrecision) {
        e = minus(end, 0, 0, 1);
        if (e.timestamp == start.timestamp) {
            return single();
        }
    } else {
        e = timeEnd();
    }
    const bool sameEra = start.eraIndex == e.eraIndex;
    // Compares with the adjusted end, so an evening that runs to midnight counts as one day. For
    // such a range a shared am/pm marker is written once.
    const bool sameDay = SameDay(start, e);
    std::string t1;
    std::string t2;
    if (!dayPrecision) {
        t1 = timeText(start);
        t2 = timeText(e);
        if (sameDay) {
            ShareMarker(t1, t2);
        }
    }

    const bool named = datePatternToUse == kMediumPattern || datePatternToUse == kLongPattern;
    // A pattern that is neither medium nor long is filled in by AppendNumericDate.
    if (!named) {
        std::string d1;
        std::string d2;
        AppendNumericDate(d1, datePatternToUse, start);
        AppendNumericDate(d2, datePatternToUse, e);
        // Numeric dates other than year-first carry the weekday, whatever the day-name setting.
        if (datePatternToUse != kIsoPattern) {
            d1 = DateTextSupport::Weekday(*this, start.weekday, true) + " " + d1;
            d2 = DateTextSupport::Weekday(*this, e.weekday, true) + " " + d2;
        }
        if (dayPrecision) {
            if (!sameEra) {
                return d1 + " " + eraName(start) + " - " + d2 + " " + eraName(e);
            }
            return d1 + " - " + d2 + firstEraUnlessLast();
        }
        // One date with both times, such as "2024-03-05 9 - 11am".
        if (sameDay) {
            return d1 + " " + t1 + " - " + t2 + firstEraUnlessLast();
        }
        // The era is left out just when both ends lie in the last one; otherwise it is written at
        // both ends, even if it is the same.
        if (sameEra && last) {
            return d1 + " " + t1 + " - " + d2 + " " + t2;
        }
        return d1 + " " + t1 + " " + eraName(start) + " - " + d2 + " " + t2 + " " + eraName(e);
    }

    // Month names follow the pattern passed in, while the day-name length follows the calendar's
    // dateFormat, so the two can differ when a caller supplies its own patterns.
    const bool shortNames = datePatternToUse == kMediumPattern;
    const bool longFormat = dateFormat == OVDateFormatLong;
    // Brings its own trailing space or is empty, so the joins below need no test for the setting.
    const auto dayName = [&](const OVDate& date) {
        return dateFormatIncludeDayName ? DateTextSupport::Weekday(*this, date.weekday, !longFormat) + " "
                                        : std::string();
    };
    const std::string dn1 = dayName(start);
    const std::string dn2 = dayName(e);
    const std::string day1 = NumberText::Int(start.day);
    const std::string day2 = NumberText::Int(e.day);
    const std::string& m1 = DateTextSupport::Month(*this, start.month, shortNames);
    const std::string& m2 = DateTextSupport::Month(*this, e.month, shortNames);
    const std::string y1 = FormatLargeYear(start);
    const std::string y2 = FormatLargeYear(e);

    if (dayPrecision) {
        // 5 March to 8 March 2024 steps back to the 7th and reads "5 - 7 Mar 2024", apart from any
        // day names.
        if (sameEra && start.year == e.year && start.month == e.month) {
            return dn1 + day1 + " - " + dn2 + day2 + " " + m1 + " " + y1 + firstEraUnlessLast();
        }
        // The unadjusted end: a range ending on the first day of the next year names both years.
        if (sameEra && start.year == end.year) {
            return dn1 + day1 + " " + m1 + " - " + dn2 + day2 + " " + m2 + " " + y1 + firstEraUnlessLast();
        }
        // 28 November 2024 to 1 January 2025 ends on 31 December but arrives here, as the end's
        // own year is 2025: "28 Nov 2024 - 31 Dec 2024".
        if (sameEra) {
            return dn1 + day1 + " " + m1 + " " + y1 + " - " + dn2 + day2 + " " + m2 + " " + y2 + firstEraUnlessLast();
        }
        return dn1 + day1 + " " + m1 + " " + y1 + " " + eraName(start) + " - " + dn2 + day2 + " " + m2 + " " + y2 +
               " " + eraName(e);
    }
    if (sameDay) {
        return dn1 + day1 + " " + m1 + " " + y1 + " " + t1 + " - " + t2 + firstEraUnlessLast();
    }
    // Unlike the day ranges above, this compares the adjusted end's year, so a range of times that
    // ends at the turn of the year names the year once.
    if (sameEra && start.year == e.year) {
        return t1 + " " + dn1 + day1 + " " + m1 + " - " + t2 + " " + dn2 + day2 + " " + m2 + " " + y1 +
               firstEraUnlessLast();
    }
    if (sameEra && last) {
        return t1 + " " + dn1 + day1 + " " + m1 + " " + y1 + " - " + t2 + " " + dn2 + day2 + " " + m2 + " " + y2;
    }
    // Reached across eras and also within one that is not the last; both ends then carry their
    // era.
    return t1 + " " + dn1 + day1 + " " + m1 + " " + y1 + " " + eraName(start) + " - " + t2 + " " + dn2 + day2 + " " +
           m2 + " " + y2 + " " + eraName(e);
}

// ---------------------------------------------------------------------------------------------
// Unit scales

double OVCalendar::UnitScaleFactor(const std::string& word) const
{
    // Most scales are the unit's average length in seconds divided by 400. The words match
    // exactly, including case.
    const double year = static_cast<double>(averageSecondsPerYear);
    if (word == "billion") {
        // The divisor is 20 here, so this scale is 20 times what the rule of the smaller units
        // would give.
        return year * 1000000000.0 / 20.0;
    }
    if (word == "million") {
        return year * 1000000.0 / 400.0;
    }
    if (word == "thousand") {
        return year * 1000.0 / 400.0;
    }
    if (word == "century") {
        return year * 100.0 / 400.0;
    }
    if (word == "decade") {
        return year * 10.0 / 400.0;
    }
    if (word == "year") {
        return year / 400.0;
    }
    if (word == "month") {
        return static_cast<double>(averageSecondsPerMonth) / 400.0;
    }
    if (word == "week") {
        return static_cast<double>(secondsPerWeek) / 400.0;
    }
    if (word == "day") {
        return static_cast<double>(secondsPerDay) / 400.0;
    }
    if (word == "hour") {
        // The same rule with fixed lengths: 3600 / 400 is 9, and 60 / 400 is 0.15 for a minute.
        return 9.0;
    }
    if (word == "minute") {
        return 0.15;
    }
    // Any word not matched above, "second" among them, gets this finest scale.
    return 0.01;
}
