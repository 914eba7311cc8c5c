// Editing typed dates: stepping the part under the caret, writing a picked date into the text,
// and the entry points that read a text as a date or find its parts.

#include <algorithm>

#include "calendar/OVCalendar.h"
#include "calendar/OVEra.h"
#include "calendar/OVMonth.h"
#include "calendar/OVWeekday.h"
#include "calendar/SaturatingMath.h"
#include "calendar/TypedDateSupport.h"
#include "foundation/TextUtils.h"

using namespace typed_date;

namespace {

// A part the text lacks has a range starting below zero and yields an empty string, so callers may
// pass any part's range and test the result instead of the range.
std::string Substring(const std::string& text, const TextRange& range)
{
    // substr throws when the start lies past the end. A start equal to the size is allowed and
    // gives an empty string.
    if (range.start < 0 || static_cast<size_t>(range.start) > text.size())
        return {};
    // A negative length cast to size_t would become huge and take the whole rest of the text, so
    // it is raised to 0 first. A length running past the end is cut short by substr.
    return text.substr(static_cast<size_t>(range.start), static_cast<size_t>(std::max(range.length, 0)));
}

std::string Decimal(int64_t value)
{
    return std::to_string(value);
}

// The am/pm designation with its morning and afternoon letters exchanged, case kept.
std::string SwapDesignation(const std::string& designation)
{
    std::string out = designation;
    if (out.empty())
        return out;
    // Only the first letter changes, so "Pm" becomes "Am" and the length stays the same.
    // StepTypedPart depends on that: it swaps the designation first and then still uses the hour's
    // range from the parse.
    char& first = out[0];
    if (first == 'a')
        first = 'p';
    else if (first == 'p')
        first = 'a';
    else if (first == 'A')
        first = 'P';
    else if (first == 'P')
        first = 'A';
    return out;
}

// Keeps a range in line with the text after a replacement at position after changed the length by
// difference. A range starting at or before that position stays put, and so does an absent one,
// whose start is negative.
void ShiftAfter(TextRange& range, int32_t after, int32_t difference)
{
    if (range.start > after)
        range.start += difference;
}

}  // namespace

// Parses the text, works out a new value for the part under the caret, writes it into a copy and
// parses that copy again, so that the returned text and selection agree with what the parser makes
// of it. When nothing can be stepped, the given text comes back with the clamped caret and an
// empty selection.
TypedPartLocation OVCalendar::StepTypedPart(const std::string& text, int32_t typedCaret, int32_t delta) const
{
    const int32_t caret = ClampCaret(text, typedCaret);
    TypedPartLocation result{text, caret, 0};
    const TypedDateParse p = ParseTypedDate(text, caret, true);
    // The parsed ranges are those of the parsed text, which completion or the weekday
    // correction may have made differ from the one given: the step edits that text.
    const std::string& typedText = p.text;
    const OVCalendarType type = GetCalendarType();
    const bool absolute = type == OVCalendarTypeAbsolute;
    const auto under = [&](TypedDatePart part) { return p.Part(part).Contains(caret); };
    const int32_t hoursInDay = GetHoursInDay();
    const int32_t half = hoursInDay / 2;
    const TextRange& ampm = p.Part(TypedDatePart::AmPm);

    // The value of a part: the parsed date's when the text made one, else the typed number.
    const auto value = [&](TypedDatePart part, int64_t fromDate, int64_t& out) {
        // Types other than absolute take the value from the parsed date in every case. An absolute
        // text that made no date falls back on the typed digits, and a part that is not a number
        // returns false, which drops the step.
        if (!absolute || p.success) {
            out = fromDate;
            return true;
        }
        return ReadInteger(Substring(typedText, p.Part(part)), out);
    };

    // Era is only a starting value here. stepped and replaced mean something only once stepping is
    // true or, in the Zero Hour branch, once replacement is not empty.
    TypedDatePart stepped = TypedDatePart::Era;
    TextRange replaced;
    std::string replacement;
    // Edits go to a copy because typedText must stay as parsed while its ranges are still used to
    // read parts from it.
    std::string working = typedText;
    bool stepping = false;

    // Hours, minutes and seconds are alike in every type but Zero Hour.
    const auto stepTime = [&]() {
        // The result says whether the caret was in a time part, not whether anything was stepped.
        // Both callers ignore it and go by stepping.
        if (under(TypedDatePart::Hour)) {
            int64_t hour = 0;
            // A 12-hour number of a text without a date has no 24-hour value to step from.
            if (!value(TypedDatePart::Hour, p.date.hour, hour) || (absolute && !p.success && ampm.start >= 0))
                return true;
            // The sum saturates, so a large delta stops at the limit of int64_t instead of
            // overflowing, and the wrap below still sees it as out of range.
            int64_t next = SaturatingMath::Add(hour, delta);
            if (absolute) {
                // A clock time runs from 0 to hoursInDay - 1. Overshooting goes to the opposite
                // end whatever its size: in a 24-hour day 22 plus 5 gives 0, not 3. The day is not
                // carried.
                if (next < 0)
                    next = hoursInDay - 1;
                else if (next >= hoursInDay)
                    next = 0;
            } else {
                // The floating types also accept the hour hoursInDay itself, so in a 24-hour day
                // 23 steps up to 24, 24 up to 0, and 0 down to 24.
                if (next < 0)
                    next = hoursInDay;
                else if (next > hoursInDay)
                    next = 0;
            }
            if (ampm.start < 0) {
                replacement = Decimal(next);
            } else {
                // The hour hoursInDay is the midnight that ends the day and counts as morning: in
                // a 24-hour day, 24 is written below as 24 - 12 = 12 with the morning designation.
                const auto morning = [&](int64_t h) { return h < half || h == hoursInDay; };
                // The designation changes only when the step crosses between the halves of the
                // day: 11 am plus 1 becomes 12 pm, while 9 am plus 1 leaves it alone.
                if (morning(p.date.hour) != morning(next))
                    ReplaceRange(working, ampm.start, ampm.length, SwapDesignation(Substring(typedText, ampm)));
                // Turns the 24-hour value back into the number shown beside the designation. With
                // half at 12, 13 becomes 1, 12 stays 12, and 0 in an absolute date becomes 12.
                if (next > half)
                    replacement = Decimal(next - half);
                else if (absolute && next == 0)
                    replacement = Decimal(half);
                else
                    replacement = Decimal(next);
            }
            stepped = TypedDatePart::Hour;
            replaced = p.Part(TypedDatePart::Hour);
            stepping = true;
            return true;
        }
        for (const TypedDatePart part : {TypedDatePart::Minute, TypedDatePart::Second}) {
            if (!under(part))
                continue;
            int64_t current = 0;
            if (!value(part, part == TypedDatePart::Minute ? p.date.minute : p.date.second, current))
                return true;
            int64_t next = SaturatingMath::Add(current, delta);
            // Minutes and seconds wrap without carrying into the next larger part: 59 plus 1 gives
            // 0 and leaves the hour as it was, and 10 minus 15 gives 59.
            if (next < 0)
                next = 59;
            else if (next >= 60)
                next = 0;
            replacement = FormatTwoDigits(static_cast<int32_t>(next));
            stepped = part;
            replaced = p.Part(part);
            stepping = true;
            return true;
        }
        return false;
    };

    if (absolute) {
        if (under(TypedDatePart::Era)) {
            // A text without a valid date gets -1, which fails the range test below and leaves the
            // text alone. Eras do not wrap, so a step beyond the first or last does nothing.
            // Widening to 64 bits keeps the sum from overflowing.
            const int64_t era = p.success ? int64_t{p.date.eraIndex} + delta : -1;
            if (era >= 0 && era < GetEraCount()) {
                const std::string typed = Substring(typedText, p.Part(TypedDatePart::Era));
                const OVEra* next = GetEras()[static_cast<size_t>(era)];
                // The replacement takes the form that was typed. A name that matches both patterns
                // counts as short.
                const bool full = MatchNamePattern(typed, eraNamePattern).Matched() &&
                                  !MatchNamePattern(typed, eraShortNamePattern).Matched();
                replacement = full ? next->GetName() : next->GetShortName();
                stepped = TypedDatePart::Era;
                replaced = p.Part(TypedDatePart::Era);
                stepping = true;
            }
        } else if (under(TypedDatePart::Year)) {
            int64_t year = 0;
            if (value(TypedDatePart::Year, p.date.year, year)) {
                const int64_t next = SaturatingMath::Add(year, delta);
                // Years start at 1 and are not clamped: year 3 with a delta of -5 drops the whole
                // step and keeps 3.
                if (next >= 1) {
                    replacement = Decimal(next);
                    stepped = TypedDatePart::Year;
                    replaced = p.Part(TypedDatePart::Year);
                    stepping = true;
                }
            }
        } else if (under(TypedDatePart::Month)) {
            const std::string typed = Substring(typedText, p.Part(TypedDatePart::Month));
            // The full name is tested first, so a month whose two names are the same counts as
            // full. With English names, May steps up to June, not Jun.
            const bool name = MatchNamePattern(typed, monthNamePattern).Matched();
            const bool shortName = !name && MatchNamePattern(typed, monthShortNamePattern).Matched();
            int64_t month = 0;
            // A month typed as a name in a text without a date has no number to step.
            if (GetMonthCount() > 0 && (p.success || (!name && !shortName)) &&
                value(TypedDatePart::Month, p.date.month, month)) {
                // Month 12 of 12 steps up to 1 and the year stays as typed. The test for at least
                // one month above matters here, since an empty list would make the index below
                // negative.
                int64_t next = SaturatingMath::Add(month, delta);
                if (next < 1)
                    next = GetMonthCount();
                else if (next > GetMonthCount())
                    next = 1;
                // After the wrap next lies between 1 and the month count, so next - 1 is a valid
                // index.
                const OVMonth* m = GetMonths()[static_cast<size_t>(next - 1)];
                replacement = name ? m->GetName() : shortName ? m->GetShortName() : Decimal(next);
                stepped = TypedDatePart::Month;
                replaced = p.Part(TypedDatePart::Month);
                stepping = true;
            }
        } else if (under(TypedDatePart::Day) || under(TypedDatePart::Weekday)) {
            // With the caret on the weekday it is the day number that steps and ends up selected.
            // The second parse at the end then deals with the weekday name.
            int64_t day = 0;
            // Without a day in the text the weekday has nothing to step.
            if (p.Part(TypedDatePart::Day).start >= 0 && value(TypedDatePart::Day, p.date.day, day)) {
                int64_t next = SaturatingMath::Add(day, delta);
                // The limit is the calendar's longest month, which needs no readable month in the
                // text. With 31 as that length, 31 steps up to 1 and 1 steps down to 31.
                if (next < 1)
                    next = GetLongestMonthDays();
                else if (next > GetLongestMonthDays())
                    next = 1;
                replacement = Decimal(next);
                stepped = TypedDatePart::Day;
                replaced = p.Part(TypedDatePart::Day);
                stepping = true;
            }
        } else {
            stepTime();
        }
    } else if (type == OVCalendarTypeFloatingDay || type == OVCalendarTypeFloatingWeek) {
        const TypedDatePart count =
            type == OVCalendarTypeFloatingDay ? TypedDatePart::DayNumber : TypedDatePart::WeekNumber;
        if (under(count)) {
            // The count comes from the parsed date, not from the typed digits. It has no wrap and
            // no lower limit, only the saturation of the sum.
            const int64_t current = type == OVCalendarTypeFloatingDay ? DaysSinceZero(p.date) : WeeksSinceZero(p.date);
            replacement = Decimal(SaturatingMath::Add(current, delta));
            stepped = count;
            replaced = p.Part(count);
            stepping = true;
        } else if (type == OVCalendarTypeFloatingWeek && under(TypedDatePart::Weekday)) {
            // A calendar without weekdays gives -1 here. The test below then skips the step, as
            // neither the clamp nor the index would be valid.
            const int32_t last = GetWeekdayCount() - 1;
            if (last >= 0) {
                // Weekdays stop at the ends of the week instead of wrapping: in a seven-day week
                // index 5 plus 3 gives 6.
                const int64_t next = std::clamp<int64_t>(int64_t{p.date.weekday} + delta, 0, last);
                const OVWeekday* w = GetWeekdays()[static_cast<size_t>(next)];
                const bool full = MatchNamePattern(typedText, weekdayNamePattern).Matched() &&
                                  !MatchNamePattern(typedText, weekdayShortNamePattern).Matched();
                replacement = full ? w->GetName() : w->GetShortName();
                stepped = TypedDatePart::Weekday;
                replaced = p.Part(TypedDatePart::Weekday);
                stepping = true;
            }
        } else {
            stepTime();
        }
    } else {
        // These are three counts of the same whole offset, not its parts. With 7530 seconds, 125
        // minutes and 2 hours, the minute part is 125 - 120 = 5 and the second part 7530 - 7500 =
        // 30.
        const int64_t offset = SecondsSinceZero(p.date);
        const int64_t hours = HoursSinceZero(p.date);
        const int64_t minutes = MinutesSinceZero(p.date);
        const auto wrap = [](int64_t v) { return v < 0 ? 59 : v > 59 ? 0 : v; };
        if (under(TypedDatePart::Sign)) {
            replacement = offset < 0 ? "-" : "+";
            stepped = TypedDatePart::Sign;
        } else if (under(TypedDatePart::Hour)) {
            // The sign is a part of its own, so the hour steps by its magnitude: stepping -3 up by
            // one writes 4 after the minus, further from zero. A step below 0 is dropped, and
            // there is no upper limit.
            const int64_t next = SaturatingMath::Add(SaturatingMath::Magnitude(hours), delta);
            if (next >= 0) {
                replacement = Decimal(next);
                stepped = TypedDatePart::Hour;
            }
        } else if (under(TypedDatePart::Minute)) {
            // The remainder takes its sign from the offset, so its magnitude is what stands in the
            // text and what gets stepped.
            const int64_t m = SaturatingMath::Sub(minutes, SaturatingMath::Mul(hours, 60));
            replacement = FormatTwoDigitsInt64(wrap(SaturatingMath::Add(SaturatingMath::Magnitude(m), delta)));
            stepped = TypedDatePart::Minute;
        } else if (under(TypedDatePart::Second)) {
            const int64_t s = SaturatingMath::Sub(offset, SaturatingMath::Mul(minutes, 60));
            replacement = FormatTwoDigitsInt64(wrap(SaturatingMath::Add(SaturatingMath::Magnitude(s), delta)));
            stepped = TypedDatePart::Second;
        }
        // In this branch a non-empty replacement is the sign that a part was chosen. The range is
        // looked up once here for all four parts.
        if (!replacement.empty()) {
            replaced = p.Part(stepped);
            stepping = true;
        }
    }
    // A part without a range has no place in the text to write to, so it leaves the text
    // unchanged.
    if (!stepping || replaced.start < 0)
        return result;

    // An am/pm swap may already have been made in working. It kept the length, so the hour's range
    // from the first parse still fits.
    ReplaceRange(working, replaced.start, replaced.length, replacement);
    result.text = working;
    result.start = replaced.start;
    result.length = static_cast<int32_t>(replacement.size());

    // The new text goes through the parser again, which may change it, for instance by correcting
    // the weekday. Testing found and not success keeps the parser's text even when the stepped
    // parts make no valid date.
    const TypedDateParse q = ParseTypedDate(working, caret, true);
    if (q.found) {
        result.text = q.text;
        // This comparison depends on the order of the TypedDatePart enumerators. Parts up to
        // Second take their range from the second parse, and parts after it keep the range of the
        // replacement set above.
        if (static_cast<int32_t>(stepped) <= static_cast<int32_t>(TypedDatePart::Second) &&
            q.Part(stepped).start >= 0) {
            result.start = q.Part(stepped).start;
            result.length = q.Part(stepped).length;
        }
    }
    return result;
}

// Writes a picked date over the typed one. A month of -1 means that only a year was picked and a
// day of -1 that only a month was; both rebuild the text from the pick and the typed era. A full
// date is written part by part into the existing text. Successful or not, an absolute calendar
// gets the caret at the end.
TypedPartLocation OVCalendar::ApplyPickedDate(const std::string& text, int32_t typedCaret, int32_t year, int32_t month,
                                              int32_t day) const
{
    const int32_t caret = ClampCaret(text, typedCaret);
    if (GetCalendarType() != OVCalendarTypeAbsolute)
        return {text, caret, 0};
    const TypedDateParse p = ParseTypedDate(text, caret, true);
    const auto atEnd = [](std::string out) {
        // The length must be read before out is moved from, as its contents are unspecified
        // afterwards.
        const auto length = static_cast<int32_t>(out.size());
        return TypedPartLocation{std::move(out), length, 0};
    };
    if (!p.found)
        return atEnd(text);

    // The era is carried over exactly as typed, with a blank before it. Without one the suffix is
    // empty, so it can be appended unconditionally.
    const std::string eraText = Substring(p.text, p.Part(TypedDatePart::Era));
    const std::string eraSuffix = eraText.empty() ? std::string() : " " + eraText;
    const auto& months = GetMonths();
    // A month outside the list, including the -1 of a year pick, gives no entry, and its number
    // stands in for both names below.
    const OVMonth* picked =
        month >= 1 && static_cast<size_t>(month) <= months.size() ? months[static_cast<size_t>(month - 1)] : nullptr;
    const std::string pickedName = picked != nullptr ? picked->GetName() : Decimal(month);
    const std::string pickedShort = picked != nullptr ? picked->GetShortName() : Decimal(month);

    // Tested before the day, so a year pick ignores whatever day was passed.
    if (month == -1)
        return atEnd(Decimal(year) + eraSuffix);
    const std::string typedMonth = Substring(p.text, p.Part(TypedDatePart::Month));
    const bool monthName = MatchNamePattern(typedMonth, monthNamePattern).Matched();
    const bool monthShort = MatchNamePattern(typedMonth, monthShortNamePattern).Matched();
    if (day == -1) {
        // The short name is used only when the typed month was short and not also a full name. A
        // text without a month gets the full name.
        const std::string word = monthShort && !monthName ? pickedShort : pickedName;
        return atEnd(word + " " + Decimal(year) + eraSuffix);
    }

    // The day, month and year ranges are copies because they move as out is edited. The weekday is
    // replaced before anything else, so its range can stay a reference into the parse.
    std::string out = p.text;
    TextRange dayRange = p.Part(TypedDatePart::Day);
    TextRange monthRange = p.Part(TypedDatePart::Month);
    TextRange yearRange = p.Part(TypedDatePart::Year);
    const TextRange& weekdayRange = p.Part(TypedDatePart::Weekday);
    const auto& weekdays = GetWeekdays();
    if (weekdayRange.start >= 0 && !weekdays.empty()) {
        const OVWeekday* current = p.date.weekday >= 0 && static_cast<size_t>(p.date.weekday) < weekdays.size()
                                       ? weekdays[static_cast<size_t>(p.date.weekday)]
                                       : nullptr;
        // A short name is often the beginning of the full one, as "Mon" is of "Monday", so finding
        // it proves nothing until the full name has been ruled out.
        const bool useShort = current != nullptr && out.find(current->GetName()) == std::string::npos &&
                              out.find(current->GetShortName()) != std::string::npos;
        // This date, in the typed era and at hour zero, is built only to learn the weekday of the
        // pick.
        const OVDate date = DateFromComponents(p.date.eraIndex, year, month, day, 0, 0, 0, OVDatePrecisionDay);
        if (date.weekday >= 0 && static_cast<size_t>(date.weekday) < weekdays.size()) {
            const OVWeekday* next = weekdays[static_cast<size_t>(date.weekday)];
            const std::string name = useShort ? next->GetShortName() : next->GetName();
            ReplaceRange(out, weekdayRange.start, weekdayRange.length, name);
            // "Monday" replaced by "Wednesday" gives a difference of 3, so a day that started at 7
            // now starts at 10.
            const int32_t difference = static_cast<int32_t>(name.size()) - weekdayRange.length;
            for (TextRange* range : {&dayRange, &monthRange, &yearRange})
                ShiftAfter(*range, weekdayRange.start, difference);
        }
    }
    // A text with only a month or a year has no day to overwrite, so the whole date is written
    // anew and the edits to out are dropped: "March 2020" with day 5 picked becomes "5 March
    // 2020".
    if (dayRange.start < 0)
        return atEnd(Decimal(day) + " " + pickedName + " " + Decimal(year) + eraSuffix);

    // Works for any order of the parts. Writing 15 over the 9 in "3/9/2020" moves the year from 4
    // to 5 and leaves the month at 0. The replaced range keeps its old length, so each part may be
    // replaced only once.
    const auto replace = [&](const TextRange& range, const std::string& replacement) {
        ReplaceRange(out, range.start, range.length, replacement);
        const int32_t difference = static_cast<int32_t>(replacement.size()) - range.length;
        for (TextRange* other : {&dayRange, &monthRange, &yearRange}) {
            if (other != &range)
                ShiftAfter(*other, range.start, difference);
        }
    };
    replace(dayRange, Decimal(day));
    if (monthRange.start < 0)
        return atEnd(out);
    replace(monthRange, monthName ? pickedName : monthShort ? pickedShort : Decimal(month));
    // This is the last edit, so no range needs shifting after it. Other typed parts, such as a
    // time or an era, stay where they are.
    if (yearRange.start >= 0)
        ReplaceRange(out, yearRange.start, yearRange.length, Decimal(year));
    return atEnd(out);
}

// Parses with the caret at the end of the text. A text that is recognised but names no valid date
// also sets ok to false and gives a default date, because success is tested and not found.
OVDate OVCalendar::DateFromText(const std::string& text, bool& ok) const
{
    const TypedDateParse parse = ParseTypedDate(text, static_cast<int32_t>(text.size()), true);
    ok = parse.success;
    return ok ? parse.date : OVDate();
}

// Adds one unit of the typed precision, so the result is the start of the following period and not
// the last moment of this one: "March 2020" ends at 1 April 2020.
OVDate OVCalendar::EndOfTypedPeriod(const std::string& text, bool& ok) const
{
    const OVDate date = DateFromText(text, ok);
    if (!ok)
        return date;
    OVTimeSpan unit;
    switch (date.precision) {
        case OVDatePrecisionYear:
            unit.years = 1;
            break;
        case OVDatePrecisionMonth:
            unit.months = 1;
            break;
        case OVDatePrecisionWeek:
            unit.weeks = 1;
            break;
        case OVDatePrecisionDay:
            unit.days = 1;
            break;
        default:
            break;  // an instant is its own end
    }
    return AddSpan(date, unit);
}

// Selects the nearest part that starts strictly after the caret, so calling again from the start
// of the selected part moves on to the next. With no such part the selection is empty at the end
// of the text.
TypedPartLocation OVCalendar::LocateNextTypedPart(const std::string& text, int32_t typedCaret) const
{
    const int32_t caret = ClampCaret(text, typedCaret);
    TypedPartLocation result{text, static_cast<int32_t>(text.size()), 0};
    const TypedDateParse parse = ParseTypedDate(text, caret, false);
    if (!parse.found)
        return result;
    // The ranges are those of the parsed text, whose weekday may have been corrected to another
    // length: the selection goes with that text, not the one given.
    result.text = parse.text;
    result.start = static_cast<int32_t>(result.text.size());
    // The list decides which parts can be selected. Its order matters only when two parts start at
    // the same place, where the earlier entry is kept.
    std::vector<TypedDatePart> order = {TypedDatePart::Era,    TypedDatePart::Year,     TypedDatePart::Month,
                                        TypedDatePart::Day,    TypedDatePart::Hour,     TypedDatePart::Minute,
                                        TypedDatePart::Second, TypedDatePart::DayNumber};
    // Only the floating week has a weekday to step on its own. In other types it is passed over.
    if (GetCalendarType() == OVCalendarTypeFloatingWeek)
        order.push_back(TypedDatePart::Weekday);
    order.push_back(TypedDatePart::WeekNumber);
    order.push_back(TypedDatePart::AmPm);
    const TextRange* kept = nullptr;
    for (const TypedDatePart part : order) {
        const TextRange& range = parse.Part(part);
        if (range.start > caret && (kept == nullptr || range.start < kept->start))
            kept = &range;
    }
    if (kept != nullptr) {
        result.start = kept->start;
        result.length = kept->length;
    }
    return result;
}

// Finds the part that was just left: of those ending before the cursor, the one that starts last.
// With none, the selection is empty at the start of the text.
TypedPartLocation OVCalendar::LocateTypedPart(const std::string& text, int32_t typedCursor) const
{
    const int32_t cursor = ClampCaret(text, typedCursor);
    TypedPartLocation result{text, 0, 0};
    const TypedDateParse parse = ParseTypedDate(text, cursor, false);
    if (!parse.found)
        return result;
    result.text = parse.text;  // as in LocateNextTypedPart
    std::vector<TypedDatePart> order = {TypedDatePart::Era,   TypedDatePart::Year, TypedDatePart::Month,
                                        TypedDatePart::Day,   TypedDatePart::Hour, TypedDatePart::Minute,
                                        TypedDatePart::Second};
    if (GetCalendarType() == OVCalendarTypeZeroHour)
        order.push_back(TypedDatePart::Sign);
    order.push_back(TypedDatePart::AmPm);
    if (GetCalendarType() == OVCalendarTypeFloatingWeek)
        order.push_back(TypedDatePart::Weekday);
    const TextRange* kept = nullptr;
    for (const TypedDatePart part : order) {
        const TextRange& range = parse.Part(part);
        // An absent part must be skipped explicitly, because its negative start would otherwise
        // count as an end before the cursor.
        if (range.start < 0)
            continue;
        const int32_t end = range.start + range.length;
        // The hour and the sign count as soon as the cursor touches their end, while other parts
        // need at least one character in between. In "10:30" a cursor at 2 selects the hour, and
        // at 5 it still does, since the minute ends at 5 and not before it.
        const bool inclusive = part == TypedDatePart::Hour || part == TypedDatePart::Sign;
        if (!(inclusive ? end <= cursor : end < cursor))
            continue;
        if (kept == nullptr || range.start > kept->start)
            kept = &range;
    }
    if (kept != nullptr) {
        result.start = kept->start;
        result.length = kept->length;
    }
    return result;
}
