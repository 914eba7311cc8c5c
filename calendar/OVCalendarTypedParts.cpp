// The part parsers of typed-date parsing: each recognises one kind of part in the working copy,
// writes it into the record, blanks what it consumed and returns the new working copy.

#include <algorithm>
#include <cmath>

#include "calendar/OVCalendar.h"
#include "calendar/OVEra.h"
#include "calendar/OVMonth.h"
#include "calendar/OVWeekday.h"
#include "calendar/TypedDateSupport.h"
#include "foundation/DateFormatService.h"
#include "foundation/TextUtils.h"

using namespace typed_date;

namespace {

// Group numbers of the fixed patterns (OVCalendarParse.cpp).
constexpr size_t kNumberYear = 1;
// Gaps in these numbers are groups the parsers do not read. Adding or removing a group in a
// pattern shifts the numbers of those after it, so the two must change together.
constexpr size_t kLargeYearNumber = 1;
constexpr size_t kLargeYearWord = 4;
constexpr size_t kTwelveHour = 1;
constexpr size_t kTwelveMinute = 3;
constexpr size_t kTwelveSecond = 5;
constexpr size_t kTwelveDesignation = 6;
constexpr size_t kTwentyFourHour = 1;
constexpr size_t kTwentyFourMinute = 2;
constexpr size_t kTwentyFourSecond = 4;
constexpr size_t kMilitaryHour = 1;
constexpr size_t kMilitaryMinute = 2;
constexpr size_t kDayYearFirst = 1;
constexpr size_t kDayYearSecond = 3;
constexpr size_t kZeroSign = 1;
constexpr size_t kZeroHours = 2;
constexpr size_t kZeroMinutes = 5;
constexpr size_t kZeroSeconds = 7;
constexpr size_t kCountWord = 1;  // day and week numbers: the word with its spaces
constexpr size_t kCountNumber = 4;

constexpr const char* kMidnight = "midnight";

// Only these two-letter forms are known here and in IsPm. With any other designation
// ParseTimeOfDay leaves the hour as read.
bool IsAm(std::string_view designation)
{
    return designation == "am" || designation == "AM" || designation == "Am" || designation == "aM";
}

bool IsPm(std::string_view designation)
{
    return designation == "pm" || designation == "PM" || designation == "Pm" || designation == "pM";
}

// The leading number of the text, locale-free; stops at the first character it cannot use.
double LeadingDouble(std::string_view text)
{
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // On this error from_chars leaves value at 0, which would look like a missing number. An
    // infinite value lets ParseYearPart cap or reject it instead.
    if (result.ec == std::errc::result_out_of_range)
        return HUGE_VAL;  // only digits reach here, so too large, never too small
    // A text without a leading number gives 0, which ParseYearPart turns down as a year below 1.
    return result.ec == std::errc() ? value : 0;
}

}  // namespace

// Looks for an era name and stores its index and range. On failure the text comes back unchanged
// and the range is cleared, but the era index in the date keeps its earlier value.
std::string OVCalendar::ParseEraPart(const std::string& text, TypedDateParse& parse, bool& found) const
{
    found = false;
    parse.Part(TypedDatePart::Era) = TextRange();
    const NameMatch match = MatchNamePattern(text, eraPattern);
    if (!match.Matched())
        return text;
    const std::string name = match.FirstGroup();
    const auto& eras = GetEras();
    for (size_t e = 0; e < eras.size(); ++e) {
        if (!EqualsIgnoreCase(name, eras[e]->GetName()) && !EqualsIgnoreCase(name, eras[e]->GetShortName()))
            continue;
        // Digits may stand between the text before and the name ("500BC").
        size_t start = static_cast<size_t>(match.prefixLength);
        // In "500BC" the text before the match ends at 0, and skipping the digits moves the start
        // to 3, so only the name is blanked and the year is left for ParseYearPart.
        while (start < text.size() && text[start] >= '0' && text[start] <= '9')
            ++start;
        parse.date.eraIndex = static_cast<int32_t>(e);
        parse.Part(TypedDatePart::Era) = {static_cast<int32_t>(start), match.matchLength};
        std::string out = text;
        // Blanking instead of erasing keeps every later character in place, so ranges found by the
        // following parsers still fit the parsed text.
        Blank(out, static_cast<int32_t>(start), match.matchLength);
        found = true;
        return out;
    }
    // Reached when the pattern matched a word that equals no era's name.
    return text;
}

// Tries a 12-hour time, a 24-hour time, a military time and the word midnight, in that order. The
// first form that matches decides: if its numbers cannot be read or are out of range, the result
// is not found and the later forms are not tried.
std::string OVCalendar::ParseTimeOfDay(const std::string& text, TypedDateParse& parse, bool& found) const
{
    found = false;
    TextRange& hourRange = parse.Part(TypedDatePart::Hour);
    TextRange& minuteRange = parse.Part(TypedDatePart::Minute);
    TextRange& secondRange = parse.Part(TypedDatePart::Second);
    TextRange& ampmRange = parse.Part(TypedDatePart::AmPm);
    parse.Part(TypedDatePart::Midnight) = TextRange();
    const int32_t hoursInDay = GetHoursInDay();
    OVDate& date = parse.date;

    // Undoes whatever an attempt has written so far. The precision goes back to year, the coarsest
    // used here, and ParseMonthNameDate relies on a value below hour to tell that no time was
    // typed.
    const auto notFound = [&] {
        date.hour = 0;
        date.minute = 0;
        date.second = 0;
        date.precision = OVDatePrecisionYear;
        hourRange = minuteRange = secondRange = ampmRange = TextRange();
        found = false;
        return text;
    };

    Regex::Match match;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    // A 12-hour reading needs two equal halves, so it is skipped for a day with an odd number of
    // hours.
    if (hoursInDay % 2 == 0 && twelveHourPattern.Search(text, match)) {
        if (!ReadInteger(Regex::GroupText(text, match, kTwelveHour), hour))
            return notFound();
        date.precision = OVDatePrecisionHour;
        // Ranges are built from the match start and the group lengths, with one character for each
        // separator. For "5:07 pm" the hour is at 0 with length 1, and p becomes 2, where the
        // minute starts.
        hourRange = {Start(match, 0), Length(match, kTwelveHour)};
        int32_t p = hourRange.start + hourRange.length + 1;
        minuteRange = secondRange = TextRange();
        if (Took(match, kTwelveMinute)) {
            if (!ReadInteger(Regex::GroupText(text, match, kTwelveMinute), minute))
                return notFound();
            minuteRange = {p, Length(match, kTwelveMinute)};
            date.precision = OVDatePrecisionMinute;
            p += minuteRange.length + 1;
        }
        // p already stands past the minute and its separator, so the order of these two blocks
        // matters.
        if (Took(match, kTwelveSecond)) {
            if (!ReadInteger(Regex::GroupText(text, match, kTwelveSecond), second))
                return notFound();
            secondRange = {p, Length(match, kTwelveSecond)};
            date.precision = OVDatePrecisionSecond;
        }
        const std::string_view designation = Regex::GroupText(text, match, kTwelveDesignation);
        const int32_t half = hoursInDay / 2;
        // With 24 hours, 12 am becomes 0, 5 pm becomes 17 and 12 pm stays 12. An hour already
        // above half is not changed by the designation.
        if (IsAm(designation) && hour == half)
            hour = 0;
        else if (IsPm(designation) && hour < half)
            hour += half;
        // Searching the match for the designation finds its position without having to count what
        // stands between it and the digits.
        const std::string_view matched = Regex::GroupText(text, match, 0);
        ampmRange = {Start(match, 0) + static_cast<int32_t>(matched.find(designation)),
                     static_cast<int32_t>(designation.size())};
    } else if (twentyFourHourPattern.Search(text, match)) {
        if (!ReadInteger(Regex::GroupText(text, match, kTwentyFourHour), hour) ||
            !ReadInteger(Regex::GroupText(text, match, kTwentyFourMinute), minute))
            return notFound();
        hourRange = {Start(match, 0), Length(match, kTwentyFourHour)};
        // The added 1 is the separator between hour and minute.
        minuteRange = {hourRange.start + hourRange.length + 1, Length(match, kTwentyFourMinute)};
        date.precision = OVDatePrecisionMinute;
        secondRange = TextRange();
        if (Took(match, kTwentyFourSecond)) {
            if (!ReadInteger(Regex::GroupText(text, match, kTwentyFourSecond), second))
                return notFound();
            secondRange = {minuteRange.start + minuteRange.length + 1, Length(match, kTwentyFourSecond)};
            date.precision = OVDatePrecisionSecond;
        }
        ampmRange = TextRange();
    } else if (militaryTimePattern.Search(text, match)) {
        if (!ReadInteger(Regex::GroupText(text, match, kMilitaryHour), hour) ||
            !ReadInteger(Regex::GroupText(text, match, kMilitaryMinute), minute))
            return notFound();
        hourRange = {Start(match, 0), Length(match, kMilitaryHour)};
        // A military time has no separator, so the minute starts right where the hour ends: in
        // "1430" the hour is at 0 and the minute at 2.
        minuteRange = {hourRange.start + hourRange.length, Length(match, kMilitaryMinute)};
        date.precision = OVDatePrecisionMinute;
        secondRange = ampmRange = TextRange();
    } else {
        // The word is looked for only when no time in digits matched.
        const size_t at = FindIgnoreCase(text, kMidnight);
        if (at == std::string::npos)
            return notFound();
        date.hour = hoursInDay;  // the end of the day, not its start
        date.minute = 0;
        date.second = 0;
        date.precision = OVDatePrecisionHour;
        const int32_t length = static_cast<int32_t>(std::char_traits<char>::length(kMidnight));
        parse.Part(TypedDatePart::Midnight) = {static_cast<int32_t>(at), length};
        // The word has no digits to step, so all the clock ranges are cleared and only the
        // Midnight range marks the place.
        hourRange = minuteRange = secondRange = ampmRange = TextRange();
        std::string out = text;
        Blank(out, static_cast<int32_t>(at), length);
        found = true;
        return out;
    }

    // Sixty minutes or seconds and the hour hoursInDay pass here; the date's own check decides.
    if (hour < 0 || hour > hoursInDay || minute > 60 || second > 60)
        return notFound();
    // The date gets its time only after the range check, with the hour already converted to the
    // 24-hour count.
    date.hour = hour;
    date.minute = minute;
    date.second = second;
    std::string out = text;
    // The whole match is blanked, designation included, so that the date parsers running on this
    // copy cannot take the hour or minute for a day or year.
    Blank(out, Start(match, 0), Length(match, 0));
    found = true;
    return out;
}

// Reads a month name together with a year and perhaps a day on either side of it. The unchanged
// text comes back when no date is made, but the month and its range may already be set by then;
// CompleteMonthName restores them after such a try.
std::string OVCalendar::ParseMonthNameDate(const std::string& text, TypedDateParse& parse) const
{
    const NameMatch match = MatchNamePattern(text, monthPattern);
    if (!match.Matched())
        return text;
    const std::string name = match.FirstGroup();
    const auto& months = GetMonths();
    const auto month = std::find_if(months.begin(), months.end(), [&](const OVMonth* m) {
        return EqualsIgnoreCase(name, m->GetName()) || EqualsIgnoreCase(name, m->GetShortName());
    });
    if (month == months.end())
        return text;
    // Months are numbered from 1, while the list starts at 0.
    parse.date.month = static_cast<int32_t>(month - months.begin()) + 1;
    parse.Part(TypedDatePart::Month) = {match.prefixLength, match.matchLength};

    std::string copy = text;
    // With the name blanked, the numbers around it can be matched by one pattern, whether the text
    // was "5 March 2020" or "March 5 2020".
    Blank(copy, match.prefixLength, match.matchLength);
    Regex::Match numbers;
    if (!dayYearPattern.Search(copy, numbers))
        return text;
    int32_t day = 1;
    int64_t year = 0;
    const int32_t position = Start(numbers, 0);
    // A single number is the year. Only a second one makes the first the day.
    const bool hasDay = Took(numbers, kDayYearSecond);
    if (!hasDay) {
        if (!ReadInteger(Regex::GroupText(copy, numbers, kDayYearFirst), year))
            return text;
        parse.Part(TypedDatePart::Year) = {position, Length(numbers, kDayYearFirst)};
        parse.Part(TypedDatePart::Day) = TextRange();
    } else {
        if (!ReadInteger(Regex::GroupText(copy, numbers, kDayYearFirst), day) ||
            !ReadInteger(Regex::GroupText(copy, numbers, kDayYearSecond), year))
            return text;
        const int32_t yearLength = Length(numbers, kDayYearSecond);
        parse.Part(TypedDatePart::Day) = {position, Length(numbers, kDayYearFirst)};
        // The year is measured back from the end of the match, because the gap left by the blanked
        // name has no fixed width. "5 March 2020" matches 12 characters, so the year starts at 12
        // - 4 = 8.
        parse.Part(TypedDatePart::Year) = {position + Length(numbers, 0) - yearLength, yearLength};
    }
    // Years count from 1 within an era, so 0 makes no date and found is left as it was.
    if (year < 1)
        return text;
    parse.date.day = day;
    parse.date.year = year;
    // Without a day the precision is the month, whatever came before. With one, an hour or finer
    // precision set by an earlier time parse is kept.
    if (!hasDay)
        parse.date.precision = OVDatePrecisionMonth;
    else if (parse.date.precision < OVDatePrecisionHour)
        parse.date.precision = OVDatePrecisionDay;
    parse.found = true;
    // found and success differ on purpose: 31 February has all its parts and ranges but is not a
    // valid day, so it can still be edited.
    parse.success = IsValidTypedDay(parse);
    // The copy already has the month blanked, so now the whole date is gone from it.
    Blank(copy, position, Length(numbers, 0));
    return copy;
}

// Reads three numbers as a date, first in the preferred order and then in the others until one
// gives a valid day. The date is found even when none does.
std::string OVCalendar::ParseNumericDate(const std::string& text, TypedDateParse& parse) const
{
    Regex::Match match;
    if (!numericDatePattern.Search(text, match))
        return text;
    int64_t numbers[3];
    // All three numbers are read before the record is touched, so an unreadable one leaves it as
    // it was.
    for (size_t g = 0; g < 3; ++g) {
        if (!ReadInteger(Regex::GroupText(text, match, g + 1), numbers[g]))
            return text;
    }
    int32_t positions[3];
    // Each separator is one character: in "3/9/2020" the numbers start at 0, 2 and 4.
    positions[0] = Start(match, 0);
    positions[1] = positions[0] + Length(match, 1) + 1;
    positions[2] = positions[1] + Length(match, 2) + 1;
    parse.date.precision = OVDatePrecisionDay;

    // Arrangements: which of A, B and C is the year, the month and the day.
    struct Arrangement {
        int year;
        int month;
        int day;
    };
    constexpr Arrangement kYearMonthDay{0, 1, 2};
    constexpr Arrangement kDayMonthYear{2, 1, 0};
    constexpr Arrangement kMonthDayYear{2, 0, 1};
    const int order = gDateFormatService != nullptr ? gDateFormatService->GetPreferredDateOrder() : 0;
    // Without a format service, or with any order other than 1 or 2, the month comes first.
    const Arrangement preferred = order == 1 ? kYearMonthDay : order == 2 ? kDayMonthYear : kMonthDayYear;

    const auto assign = [&](const Arrangement& a) {
        // A month or day beyond 32 bits makes no date; such a value stays out of the fields.
        parse.date.year = numbers[a.year];
        parse.date.month = numbers[a.month] <= INT32_MAX ? static_cast<int32_t>(numbers[a.month]) : 0;
        parse.date.day = numbers[a.day] <= INT32_MAX ? static_cast<int32_t>(numbers[a.day]) : 0;
        return IsValidTypedDay(parse);
    };
    const auto record = [&](const Arrangement& a) {
        parse.Part(TypedDatePart::Year) = {positions[a.year], Length(match, static_cast<size_t>(a.year) + 1)};
        parse.Part(TypedDatePart::Month) = {positions[a.month], Length(match, static_cast<size_t>(a.month) + 1)};
        parse.Part(TypedDatePart::Day) = {positions[a.day], Length(match, static_cast<size_t>(a.day) + 1)};
    };
    // The preferred ranges are recorded even when the date is invalid, so that StepTypedPart can
    // still find the part under the caret and read its digits.
    bool valid = assign(preferred);
    record(preferred);
    // For "25/12/2020" with the month preferred first, 25 is no month. Year first makes 2020 the
    // day and fails too, and day first gives 25 December 2020.
    for (const Arrangement& a : {kYearMonthDay, kDayMonthYear, kMonthDayYear}) {
        if (valid)
            break;
        // The positions of year and month settle that of the day, so comparing two of the three is
        // enough to skip the order already tried.
        if (a.year == preferred.year && a.month == preferred.month)
            continue;
        if (assign(a)) {
            valid = true;
            record(a);
        }
    }
    parse.found = true;
    parse.success = valid;
    std::string out = text;
    Blank(out, Start(match, 0), Length(match, 0));
    return out;
}

// Completes a word at the caret to a month name. Each month whose full or short name begins with
// the word is tried in calendar order, and the first that makes a date with the rest of the text
// wins. If none does, the first candidate stays in the record as a suggestion, but the working
// copy is returned unchanged.
std::string OVCalendar::CompleteMonthName(const std::string& input, const std::string& text, int32_t caret,
                                          TypedDateParse& parse) const
{
    const size_t end = std::min(static_cast<size_t>(std::max(caret, 0)), input.size());
    Regex::Match match;
    // The first search looks back from the caret for the start of the word, and the second runs
    // forward from there, so letters after the caret belong to the word too. The start is saved in
    // between because both searches share match.
    if (!trailingWordPattern.Search(std::string_view(input).substr(0, end), match))
        return text;
    const auto wordStart = static_cast<size_t>(match[0].start);
    if (!leadingWordPattern.Search(std::string_view(input).substr(wordStart), match))
        return text;
    const std::string word = input.substr(wordStart, match[0].length);
    const size_t after = wordStart + word.size();
    // A blank goes between the name and a character that follows the word directly.
    const bool addBlank = after < input.size() && input[after] != ' ';

    const auto partsBefore = parse.parts;
    const int32_t monthBefore = parse.date.month;
    bool first = true;
    for (const OVMonth* month : GetMonths()) {
        if (!StartsWithIgnoreCase(month->GetName(), word) && !StartsWithIgnoreCase(month->GetShortName(), word))
            continue;
        const std::string name = month->GetName();
        const std::string insert = addBlank ? name + " " : name;
        std::string completed = input;
        completed.replace(wordStart, word.size(), insert);
        // The same insertion goes into the working copy, so its positions stay equal to those in
        // completed. The limits guard against a copy shorter than the input, where replace would
        // throw.
        std::string work = text;
        work.replace(std::min(wordStart, work.size()),
                     std::min(word.size(), work.size() - std::min(wordStart, work.size())), insert);
        const auto select = [&] {
            parse.text = completed;
            parse.selectionStart = caret;
            parse.selectionLength = static_cast<int32_t>(name.size() + wordStart) - caret + 1;
        };
        // The first candidate is recorded before it is known to make a date, so there is a
        // completion to show even if every try fails.
        if (first) {
            select();
            first = false;
        }
        std::string result = ParseMonthNameDate(work, parse);
        // This test needs found to be false on entry, as ParseMonthNameDate sets it to true but
        // does not clear it.
        if (parse.found) {
            select();
            return result;
        }
        // A try that made no date leaves no month behind: its range would point into a
        // completion the record does not hold.
        parse.parts = partsBefore;
        parse.date.month = monthBefore;
    }
    return text;
}

// Reads a year alone, either a number with a scale word or a plain one. Month and day are set to 1
// before anything is matched, so they change even when no year is found.
std::string OVCalendar::ParseYearPart(const std::string& text, TypedDateParse& parse) const
{
    parse.date.month = 1;
    parse.date.day = 1;
    Regex::Match match;
    int64_t year = 0;
    // Any scale word other than "billion" counts as million, so the two factors are 1e9 and 1e6.
    if (largeYearPattern.Search(text, match)) {
        const double value = LeadingDouble(Regex::GroupText(text, match, kLargeYearNumber));
        const bool billion = EqualsIgnoreCase(std::string(Regex::GroupText(text, match, kLargeYearWord)), "billion");
        // Either way the largest year is 4.5e15, which a double holds exactly.
        const double years = billion ? std::min(value, 4.5e6) * 1e9 : std::min(value, 4.5e9) * 1e6;
        // The limits above must come before this cast, since converting a double beyond the range
        // of int64_t is undefined. An infinite value is cut to 4.5e15 in the same way, and "1.5
        // billion" gives 1500000000.
        year = static_cast<int64_t>(years);
        if (year < 1)
            return text;
    } else if (numberPattern.Search(text, match)) {
        // A number too large for a double arrives as infinity and is turned down by the comparison
        // below, as is anything from 2^63 up.
        const double value = LeadingDouble(Regex::GroupText(text, match, kNumberYear));
        // 2^63 itself does not fit: no year.
        if (!(value < 9223372036854775808.0))
            return text;
        year = static_cast<int64_t>(value);
        if (year < 1)
            return text;
        // The first month can depend on the era, so the era must already be in the date when this
        // runs. Years with a scale word keep month 1.
        parse.date.month = FirstMonthOfYear(parse.date.eraIndex, year);
    } else {
        return text;
    }
    parse.date.year = year;
    parse.Part(TypedDatePart::Year) = {Start(match, 0), Length(match, 0)};
    // An earlier try at a date may have left a month or day range behind, which would not belong
    // to a year alone.
    parse.Part(TypedDatePart::Month) = TextRange();
    parse.Part(TypedDatePart::Day) = TextRange();
    parse.date.precision = OVDatePrecisionYear;
    parse.found = true;
    parse.success = IsValidTypedDay(parse);
    std::string out = text;
    Blank(out, Start(match, 0), Length(match, 0));
    return out;
}

// Finds a weekday name and reports its index and whether it was the short form. position is also 0
// when nothing was found, so callers must test found first.
std::string OVCalendar::ParseWeekdayPart(const std::string& text, TypedDateParse& parse, int32_t& position, bool& found,
                                         bool& isShort) const
{
    position = 0;
    found = false;
    isShort = false;
    parse.Part(TypedDatePart::Weekday) = TextRange();
    const NameMatch match = MatchNamePattern(text, weekdayPattern);
    if (!match.Matched())
        return text;
    const std::string name = match.FirstGroup();
    for (const OVWeekday* weekday : GetWeekdays()) {
        // The full name is compared first, so a weekday whose two names are the same is not
        // reported as short.
        if (EqualsIgnoreCase(name, weekday->GetName())) {
            found = true;
            break;
        }
        if (EqualsIgnoreCase(name, weekday->GetShortName())) {
            found = true;
            isShort = true;
            break;
        }
    }
    if (found) {
        position = FindWeekdayIndex(name);
        parse.Part(TypedDatePart::Weekday) = {match.prefixLength, match.matchLength};
    }
    // The matched word is blanked even when it equals no weekday's name, while found and the range
    // then say that there is none.
    std::string out = text;
    Blank(out, match.prefixLength, match.matchLength);
    return out;
}

namespace {

// The day and week number parsers differ only in their pattern and range.
std::string ParseCount(const Regex& pattern, const std::string& text, TypedDateParse& parse, TypedDatePart part,
                       int32_t& number)
{
    number = 0;
    parse.Part(part) = TextRange();
    Regex::Match match;
    // ReadInteger runs only after a match. Unlike the date parsers, this one also sets found to
    // false, so an earlier result does not survive it.
    parse.found = pattern.Search(text, match) && ReadInteger(Regex::GroupText(text, match, kCountNumber), number);
    if (!parse.found) {
        // A failed read may have left something in number, and callers are to see 0.
        number = 0;
        return text;
    }
    // A count is not checked against the calendar: any number that can be read is a success.
    parse.success = true;
    // The range covers only the digits, so that stepping replaces the number and keeps the word:
    // in "Day 12" it starts at 4 with length 2. The blanking below takes the whole match.
    parse.Part(part) = {Start(match, 0) + Length(match, kCountWord), Length(match, kCountNumber)};
    std::string out = text;
    Blank(out, Start(match, 0), Length(match, 0));
    return out;
}

}  // namespace

// Like ParseWeekNumber, this leaves parse.date alone. The number goes back through the reference,
// and turning it into a date is up to the caller.
std::string OVCalendar::ParseDayNumber(const std::string& text, TypedDateParse& parse, int32_t& dayNumber) const
{
    return ParseCount(dayNumberPattern, text, parse, TypedDatePart::DayNumber, dayNumber);
}

std::string OVCalendar::ParseWeekNumber(const std::string& text, TypedDateParse& parse, int32_t& weekNumber) const
{
    return ParseCount(weekNumberPattern, text, parse, TypedDatePart::WeekNumber, weekNumber);
}

// Reads a signed offset in hours with optional minutes and seconds. Unlike the other parsers it
// hands its values back through the references, sets neither parse.found nor the date, and blanks
// nothing. If a number cannot be read, only found has been changed.
std::string OVCalendar::ParseZeroHourOffset(const std::string& text, TypedDateParse& parse, bool& found, int32_t& hours,
                                            int32_t& minutes, int32_t& seconds, OVDatePrecision& precision,
                                            bool& negative) const
{
    found = false;
    Regex::Match match;
    if (!zeroHourOffsetPattern.Search(text, match))
        return text;
    // Local values keep the caller's variables untouched until all the numbers have been read.
    // Minutes and seconds that were not typed stay 0.
    int32_t h = 0;
    int32_t m = 0;
    int32_t s = 0;
    if (!ReadInteger(Regex::GroupText(text, match, kZeroHours), h) ||
        (Took(match, kZeroMinutes) && !ReadInteger(Regex::GroupText(text, match, kZeroMinutes), m)) ||
        (Took(match, kZeroSeconds) && !ReadInteger(Regex::GroupText(text, match, kZeroSeconds), s)))
        return text;
    hours = h;
    minutes = m;
    seconds = s;
    const std::string_view sign = Regex::GroupText(text, match, kZeroSign);
    // The sign is returned apart from the numbers because "-0:30" has an hour of 0, which cannot
    // carry it. No sign means a positive offset.
    negative = sign == "-";
    TextRange& signRange = parse.Part(TypedDatePart::Sign);
    signRange = Took(match, kZeroSign) ? TextRange{Start(match, kZeroSign), Length(match, kZeroSign)} : TextRange();
    // Blanks around the sign are not counted: the hours start where the sign ends.
    const int32_t hoursStart = signRange.start >= 0 ? signRange.start + signRange.length : 0;
    // For "-2:30" the sign is at 0, the hour at 1 and the minute at 3. Without a sign the hours
    // are taken to start at 0.
    parse.Part(TypedDatePart::Hour) = {hoursStart, Length(match, kZeroHours)};
    precision = OVDatePrecisionHour;
    int32_t p = hoursStart + Length(match, kZeroHours) + 1;
    parse.Part(TypedDatePart::Minute) = TextRange();
    parse.Part(TypedDatePart::Second) = TextRange();
    if (Took(match, kZeroMinutes)) {
        parse.Part(TypedDatePart::Minute) = {p, Length(match, kZeroMinutes)};
        precision = OVDatePrecisionMinute;
        // Moves past the minute and its separator to where the seconds would start.
        p += Length(match, kZeroMinutes) + 1;
    }
    if (Took(match, kZeroSeconds)) {
        parse.Part(TypedDatePart::Second) = {p, Length(match, kZeroSeconds)};
        precision = OVDatePrecisionSecond;
    }
    parse.Part(TypedDatePart::AmPm) = TextRange();
    found = true;
    return text;
}
