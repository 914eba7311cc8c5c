// The calendar's own strftime: directives for its names, eras and counts from the zero date,
// the end-of-range rule, and the labels chosen by display type.

#include "calendar/DateTextSupport.h"
#include "calendar/NumberText.h"
#include "calendar/OVCalendar.h"
#include "calendar/SaturatingMath.h"
#include "foundation/TextUtils.h"

namespace {

// The order in which the directives are replaced; a name put in by an earlier one is read by
// the later ones.
constexpr char kDirectiveOrder[] = "GgWiaAbBtTEdeHImnMpSyYjwZzxvu";

// "%lld", "1.50 million" or "1.50m", "3 billion" or "3b".
void AppendYearText(std::string& out, int64_t year, bool longForm)
{
    // Smaller years, negative ones included, are written in full.
    if (year < 1000000) {
        NumberText::AppendInt(out, year);
        return;
    }
    const bool billions = year >= 1000000000LL;
    const int64_t unit = billions ? 1000000000LL : 1000000;
    const int64_t threshold = billions ? 1000000 : 1000;
    // Decimals appear only when the remainder reaches a thousandth of the unit: 1500000 has 500000
    // left over and becomes "1.50 million", while 2000500 has only 500 and becomes "2 million".
    if (year % unit >= threshold) {
        NumberText::AppendFixed2(out, static_cast<double>(year) / static_cast<double>(unit));
    } else {
        NumberText::AppendInt(out, year / unit);
    }
    if (longForm) {
        out += billions ? " billion" : " million";
    } else {
        out += billions ? 'b' : 'm';
    }
}

// Writes the value of one directive of one date.
class DirectiveWriter {
public:
    // Both arguments are kept as references, so the calendar and the date must outlive the writer.
    DirectiveWriter(const OVCalendar& calendar, const OVDate& date) : calendar(calendar), date(date) {}

    // False when the letter is not a directive.
    bool Append(std::string& out, char letter)
    {
        const int32_t hoursInDay = calendar.GetHoursInDay();
        // Half a day of at least one hour, or the 12-hour forms are the 24-hour ones.
        const bool twelveHour = hoursInDay >= 2 && hoursInDay % 2 == 0;
        switch (letter) {
            case 'G':
            case 'g':
                AppendYearText(out, date.year, letter == 'G');
                return true;
            case 'W': {
                const int32_t count = calendar.GetWeekdayCount();
                NumberText::AppendInt(out, count >= 1 ? date.day / count + 1 : date.day);
                return true;
            }
            case 'i': {
                const std::string& name = DateTextSupport::Weekday(calendar, date.weekday, false);
                if (!name.empty()) {
                    AppendName(out, name.substr(0, 1));
                }
                return true;
            }
            case 'a':
            case 'A':
                AppendName(out, DateTextSupport::Weekday(calendar, date.weekday, letter == 'a'));
                return true;
            case 'b':
            case 'B':
                AppendName(out, DateTextSupport::Month(calendar, date.month, letter == 'b'));
                return true;
            case 't':
            case 'T':
                AppendName(out, DateTextSupport::Era(calendar, date.eraIndex, letter == 't'));
                return true;
            case 'E':
                // The last era is the one readers assume, so its name is left out and the
                // directive then writes nothing. It still counts as handled, which removes the
                // directive from the text.
                if (!DateTextSupport::IsLastEra(calendar, date.eraIndex)) {
                    AppendName(out, DateTextSupport::Era(calendar, date.eraIndex, true));
                }
                return true;
            case 'd':
                NumberText::AppendPadded(out, date.day, 2);
                return true;
            case 'e':
                NumberText::AppendInt(out, date.day);
                return true;
            case 'H':
                NumberText::AppendPadded(out, date.hour, 2);
                return true;
            case 'I': {
                if (!twelveHour) {
                    NumberText::AppendPadded(out, date.hour, 2);
                    return true;
                }
                const int32_t half = hoursInDay / 2;
                // With 24 hours the half is 12, so hour 13 becomes 01 and hour 0 becomes 12. A
                // 20-hour day has halves of 10, and its hour 0 is written as 10.
                const int32_t hour = date.hour % half;
                NumberText::AppendPadded(out, hour == 0 ? half : hour, 2);
                return true;
            }
            case 'm':
                NumberText::AppendPadded(out, date.month, 2);
                return true;
            case 'n':
                NumberText::AppendInt(out, date.month);
                return true;
            case 'M':
                NumberText::AppendPadded(out, date.minute, 2);
                return true;
            case 'p':
                // A day that cannot be halved has no AM or PM; the directive then disappears
                // without a mark, matching the full hour that "%I" writes in that case.
                if (twelveHour) {
                    out += date.hour < hoursInDay / 2 ? "AM" : "PM";
                }
                return true;
            case 'S':
                NumberText::AppendPadded(out, date.second, 2);
                return true;
            case 'y':
                // Keeps the last two digits, padded: 2005 gives "05".
                NumberText::AppendPadded(out, date.year % 100, 2);
                return true;
            case 'Y':
                NumberText::AppendPadded(out, date.year, 4);
                return true;
            case 'j':
                NumberText::AppendInt(out, DayOfYear());
                return true;
            case 'w':
                NumberText::AppendPadded(out, date.weekday, 2);
                return true;
            case 'Z':
                // Without weekdays there is no week length to count by, so the directive falls
                // back to days.
                NumberText::AppendInt(out, calendar.GetWeekdayCount() >= 1 ? calendar.WeeksSinceZero(date)
                                                                           : calendar.DaysSinceZero(date));
                return true;
            case 'z':
                NumberText::AppendInt(out, calendar.DaysSinceZero(date));
                return true;
            case 'x': {
                // The sign is tested on the whole offset, not on the hours, because -30 seconds
                // has 0 hours and would lose its minus. Only this directive writes the sign; "%v"
                // and "%u" write magnitudes. An offset of -3725 seconds gives "-01", "02" and
                // "05".
                const int64_t offset = calendar.SecondsSinceZero(date);
                if (offset < 0) {
                    out += '-';
                }
                NumberText::AppendPadded(out, SaturatingMath::Magnitude(offset / 3600), 2);
                return true;
            }
            case 'v':
                NumberText::AppendPadded(out, SaturatingMath::Magnitude(calendar.SecondsSinceZero(date) % 3600 / 60),
                                         2);
                return true;
            case 'u':
                NumberText::AppendPadded(out, SaturatingMath::Magnitude(calendar.SecondsSinceZero(date) % 60), 2);
                return true;
            default:
                // Nothing has been written at this point, which lets the caller copy the "%" as
                // ordinary text.
                return false;
        }
    }

    // A name holding "%" can form a directive that the fixed replacement order would expand.
    bool InsertedPercent() const { return insertedPercent; }

private:
    // Names must go through here instead of being appended directly, otherwise a "%" inside one
    // goes unnoticed and the one-pass result is kept where the ordered one is needed. Numbers
    // cannot contain a "%".
    void AppendName(std::string& out, const std::string& name)
    {
        if (name.find('%') != std::string::npos) {
            insertedPercent = true;
        }
        out += name;
    }

    // Adds up the months before this one and then the day: 3 March in a Gregorian leap year is 31
    // + 29 + 3 = 63. The list is indexed from 0 and months count from 1, and the size test stops
    // the sum if the month lies beyond the list.
    int64_t DayOfYear() const
    {
        const bool leap = calendar.IsLeapYear(date.year, date.eraIndex);
        const auto& months = calendar.GetMonths();
        int64_t days = date.day;
        for (int32_t m = 1; m < date.month && static_cast<size_t>(m) <= months.size(); ++m) {
            const OVMonth* month = months[static_cast<size_t>(m - 1)];
            days += leap ? month->GetDurationInLeapYear() : month->GetDurationInNormalYear();
        }
        return days;
    }

    const OVCalendar& calendar;
    const OVDate& date;
    bool insertedPercent = false;
};

// The directives replaced one after the other, in their order, each everywhere in the text.
std::string ReplaceInOrder(const OVCalendar& calendar, const OVDate& date, const std::string& pattern)
{
    DirectiveWriter writer(calendar, date);
    std::string text = pattern;
    std::string value;
    for (const char* letter = kDirectiveOrder; *letter != '\0'; ++letter) {
        value.clear();
        writer.Append(value, *letter);
        const char directive[] = {'%', *letter, '\0'};
        ReplaceAll(text, directive, value);
    }
    return text;
}

}  // namespace

std::string OVCalendar::FormatWithPattern(const OVDate& date, const std::string& pattern) const
{
    // One pass gives the same text as the ordered replacements unless a new directive can form
    // from replaced text: a "%" right before a directive ("%%A" becomes "%Sunday", then "%S" is
    // expanded), or a name holding "%". Those rare texts take the ordered replacements.
    if (pattern.find("%%") != std::string::npos) {
        return ReplaceInOrder(*this, date, pattern);
    }
    DirectiveWriter writer(*this, date);
    std::string out;
    out.reserve(pattern.size() + 24);
    const size_t size = pattern.size();
    for (size_t i = 0; i < size; ++i) {
        // An unknown directive or a "%" at the very end is copied as it stands, and the character
        // after it is then read on its own.
        if (pattern[i] == '%' && i + 1 < size && writer.Append(out, pattern[i + 1])) {
            ++i;
            continue;
        }
        out += pattern[i];
    }
    // Whether a name holds a "%" is known only after it has been written, so the test follows the
    // loop and the finished text is thrown away in favour of the ordered one.
    if (writer.InsertedPercent()) {
        return ReplaceInOrder(*this, date, pattern);
    }
    return out;
}

// With a 24-hour day, a range from 1 May to 3 May 00:00 and the pattern "%d %H:%M", the end is
// written "02 24:00". Only an end is treated this way; a start at midnight keeps its own day.
std::string OVCalendar::FormatEndWithPattern(const OVDate& date, const std::string& pattern, bool isEnd,
                                             const OVDate& other) const
{
    // A range ending at midnight ends on the day before, at its last hour; a zero-length range
    // and a 12-hour pattern are written as they are.
    if (isEnd && date.timestamp != other.timestamp && pattern.find("%I") == std::string::npos && date.hour == 0 &&
        date.minute == 0 && date.second == 0) {
        std::string endPattern = pattern;
        std::string hours;
        NumberText::AppendPadded(hours, hoursInDay, 2);
        // The hour goes in as fixed text before formatting, because the date moved back by a day
        // is still at hour 0 and would write "00".
        ReplaceAll(endPattern, "%H", hours);
        return FormatWithPattern(AddSpan(date, OVTimeSpan(0, 0, 0, -1, 0, 0, 0)), endPattern);
    }
    return FormatWithPattern(date, pattern);
}

std::string OVCalendar::FormatRangeWithPattern(const OVDate& start, const OVDate& end, const std::string& pattern) const
{
    // The start is passed along as the other date so that the end can tell a real range from one
    // of zero length.
    return FormatWithPattern(start, pattern) + " - " + FormatEndWithPattern(end, pattern, true, start);
}

std::string OVCalendar::FormatLabel(const OVDate& date, const OVDate& other) const
{
    // The finer of the two precisions decides, since the values grow from coarse to fine: a month
    // paired with a day is labelled as a day.
    const int32_t p = date.precision > other.precision ? date.precision : other.precision;
    // Used only in the branches for precisions finer than a day; seconds appear only at second
    // precision.
    const char* timePart = p == OVDatePrecisionSecond ? "%H:%M:%S" : "%H:%M";
    std::string pattern;
    switch (DateTextSupport::DisplayType(*this)) {
        case OVCalendarTypeAbsolute:
            if (p <= OVDatePrecisionYear) {
                pattern = "%G";
            } else if (p == OVDatePrecisionMonth) {
                pattern = monthYearPattern;
            } else {
                pattern = "%a " + datePattern;
                if (p >= OVDatePrecisionHour) {
                    pattern += ' ';
                    pattern += timePart;
                }
            }
            // The era is named as soon as either date lies before the last era, so both labels of
            // a range show it together. With a single era it never appears.
            if (date.eraIndex < eraCount - 1 || other.eraIndex < eraCount - 1) {
                pattern += " %t";
            }
            break;
        case OVCalendarTypeFloatingDay:
            pattern = p <= OVDatePrecisionDay ? "Day %z" : std::string(timePart) + " Day %z";
            break;
        case OVCalendarTypeZeroHour:
            pattern = "%x:%v:%u";
            break;
        // Handles floating weeks and any type not listed above. A precision of a week or coarser
        // gives the week number alone, a day adds the weekday name, and finer ones put the time in
        // front.
        default:
            if (p <= OVDatePrecisionWeek) {
                pattern = "Week %Z";
            } else if (p == OVDatePrecisionDay) {
                pattern = "%A Week %Z";
            } else {
                pattern = std::string(timePart) + " %A Week %Z";
            }
            break;
    }
    // The date is formatted as the end of a range, so at midnight it takes the label of the day
    // before unless both timestamps are equal, as they are for a single date passed twice.
    return FormatEndWithPattern(date, pattern, true, other);
}
