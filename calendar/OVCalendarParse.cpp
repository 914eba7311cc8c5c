// Typed-date parsing: the calendar's patterns, name matching and the entry that runs the part
// parsers (OVCalendarTypedParts.cpp) by display type.

#include <algorithm>
#include <cctype>

#include "calendar/OVCalendar.h"
#include "calendar/OVEra.h"
#include "calendar/OVMonth.h"
#include "calendar/OVWeekday.h"
#include "calendar/TypedDateSupport.h"
#include "foundation/TextUtils.h"

using namespace typed_date;

namespace {

using TypedDateClockFunction = std::function<UtcDateTime()>;

// The clock lives inside the function, so it is built on the first call and can be set even while
// other static objects are still being initialised. Every calendar in the process shares it, and a
// change must not run at the same time as a parse on another thread.
TypedDateClockFunction& TypedDateClock()
{
    static TypedDateClockFunction clock;
    return clock;
}

UtcDateTime Now()
{
    // Calling an empty std::function throws, so the test comes first; with no clock set, the local
    // system time is used.
    const auto& clock = TypedDateClock();
    return clock ? clock() : UtcDateTime::NowLocal();
}

// Group 1 is the text before a name and must end in a space, comma, hyphen or slash; the suffix
// mirrors it. A name therefore counts only as a whole word: "3 May 2020" matches May, "Mayor" does
// not. The prefix is greedy, so of two names in the text the later one is taken.
constexpr const char* kNamePrefix = "^(.*[\\s\\,\\-\\/]+)?";
constexpr const char* kNameSuffix = "([\\s\\,\\-\\/]+.*)?$";
// An alternative that never matches: stands for an empty name, or a list without names, so a
// pattern always compiles and an empty name never matches an empty word.
constexpr const char* kNeverMatches = "(?!)";

// A name placed in a pattern literally, whatever characters it holds: every ASCII character
// that could be pattern syntax is escaped (names from other sources than the calendar readers
// keep their metacharacters).
std::string Literal(const std::string& name)
{
    if (name.empty())
        return kNeverMatches;
    std::string out;
    out.reserve(name.size() * 2);
    for (const char c : name) {
        // std::isalnum is undefined for a negative char, hence the cast. Bytes from 0x80 up are
        // copied without a backslash, which keeps multi-byte UTF-8 letters whole. "Sept." becomes
        // "Sept\.", so its dot matches only a dot.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80 && !std::isalnum(u) && c != ' ')
            out += '\\';
        out += c;
    }
    return out;
}

// Gives each name its own capture group, in list order, with the full name before the short one:
// "(January)|(Jan)|(February)|(Feb)". An empty name still takes a group, because the
// never-matching text sits inside the brackets, so the position of a group keeps telling which
// list entry it belongs to.
template <typename Part>
std::string Alternation(const std::vector<Part*>& list, bool names, bool shortNames)
{
    std::string out;
    for (const Part* part : list) {
        if (!out.empty())
            out += '|';
        if (names)
            out += "(" + Literal(part->GetName()) + ")";
        if (names && shortNames)
            out += '|';
        if (shortNames)
            out += "(" + Literal(part->GetShortName()) + ")";
    }
    return out.empty() ? std::string(kNeverMatches) : out;
}

// The fixed patterns are the same texts in every calendar: compiled once for the process and
// shared (a compiled Regex is immutable), so a calendar's recompute only builds its names.
struct FixedPatterns {
    Regex number{"\\b(\\d+)\\b"};
    Regex largeYear{"\\b((\\d+)(.\\d+)?)\\s?(billion|million)\\b", Regex::IgnoreCase};
    // Group numbers are fixed by the order of the brackets, so a new capturing bracket shifts the
    // ones after it. Here 1 is the hour, 3 the minute, 5 the second and 6 the am/pm mark: "3:05
    // pm" gives 3, 05, nothing and pm.
    Regex twelveHour{"\\b(\\d{1,2})(:(\\d{1,2})(:(\\d{1,2}))?)?\\s?([ap][m])\\b", Regex::IgnoreCase};
    // Minutes and seconds need exactly two digits, and the seconds are group 4, not 3, since group
    // 3 includes the colon.
    Regex twentyFourHour{"\\b(\\d{1,2}):(\\d{2})(:(\\d{2}))?"};
    // The "h" is required, so a bare 1430 stays free to be a year. "1430hrs" splits into 14 and
    // 30; in "930h" the first group gives back a digit to leave 9 and 30.
    Regex militaryTime{"\\b(\\d{1,2})(\\d{2})\\s?hr?s?\\b"};
    Regex numericDate{"\\b(\\d+)[/.-](\\d+)[/.-](\\d+)\\b"};
    // The second number is optional: "14, 2020" fills groups 1 and 3, while "14" alone fills only
    // group 1.
    Regex dayYear{"\\b(\\d+)([\\s,/-]+(\\d+))?\\b"};
    Regex trailingWord{"\\b([a-zA-Z]+)$"};
    Regex leadingWord{"^([a-zA-Z]+)"};
    Regex zeroHourOffset{"^\\s*([-+])?\\s*(\\d+)((:(\\d{2}))(:(\\d{2}))?)?(.\\d+)?\\s*$"};
    // The number is group 4 and may be negative; the letter "d" alone is enough, as in "d12". The
    // week pattern below has the same group layout.
    Regex dayNumber{"(\\b(d(ay)?)\\s*)(-?\\d+)\\b", Regex::IgnoreCase};
    Regex weekNumber{"(\\b(w(eek|k)?)\\s*)(-?\\d+)", Regex::IgnoreCase};
    Regex token{"(\\S)+"};
};

const FixedPatterns& Fixed()
{
    static const FixedPatterns patterns;
    return patterns;
}

}  // namespace

// Affects every calendar in the process, not one instance. Passing an empty function brings back
// the local system time.
void OVCalendar::SetTypedDateClock(std::function<UtcDateTime()> clock)
{
    TypedDateClock() = std::move(clock);
}

// The name patterns hold a copy of the names as they are now, so this has to run again whenever
// the months, eras or weekdays change; until then the parsers would look for the old names.
void OVCalendar::CompileParsePatterns()
{
    const FixedPatterns& fixed = Fixed();
    numberPattern = fixed.number;
    largeYearPattern = fixed.largeYear;
    twelveHourPattern = fixed.twelveHour;
    twentyFourHourPattern = fixed.twentyFourHour;
    militaryTimePattern = fixed.militaryTime;
    numericDatePattern = fixed.numericDate;
    dayYearPattern = fixed.dayYear;
    trailingWordPattern = fixed.trailingWord;
    leadingWordPattern = fixed.leadingWord;
    zeroHourOffsetPattern = fixed.zeroHourOffset;
    dayNumberPattern = fixed.dayNumber;
    weekNumberPattern = fixed.weekNumber;
    tokenPattern = fixed.token;

    // The brackets around the alternation keep its "|" from splitting the whole pattern and
    // detaching the anchors. They also make group 2 the complete matched name, with the groups of
    // the single names following and the suffix last.
    const auto named = [](const std::string& alternation) {
        return Regex(std::string(kNamePrefix) + "(" + alternation + ")" + kNameSuffix, Regex::IgnoreCase);
    };
    // The caller's head opens the bracket that is closed here. Unlike months and weekdays, an era
    // has no suffix: only spaces may follow it, so it is recognised only at the end of the text.
    const auto era = [](const std::string& head, const std::string& alternation) {
        return Regex(std::string(kNamePrefix) + head + alternation + ")\\s*$", Regex::IgnoreCase);
    };
    const auto& monthList = GetMonths();
    const auto& eraList = GetEras();
    const auto& weekdayList = GetWeekdays();
    monthPattern = named(Alternation(monthList, true, true));
    monthNamePattern = named(Alternation(monthList, true, false));
    monthShortNamePattern = named(Alternation(monthList, false, true));
    // The optional digits let a year stand directly against the era, as in "2020AD", without the
    // separator that the prefix would otherwise demand.
    eraPattern = era("\\d*(", Alternation(eraList, true, true));
    eraNamePattern = era("(", Alternation(eraList, true, false));
    eraShortNamePattern = era("(", Alternation(eraList, false, true));
    weekdayPattern = named(Alternation(weekdayList, true, true));
    weekdayShortNamePattern = named(Alternation(weekdayList, false, true));
    weekdayNamePattern = named(Alternation(weekdayList, true, false));
}

// With the month pattern, "3 May 2020" gives a prefix length of 2 and a match length of 3. As the
// pattern is anchored at the start of the text, the prefix length is also the byte offset of the
// name.
NameMatch OVCalendar::MatchNamePattern(const std::string& text, const Regex& pattern)
{
    NameMatch result;
    Regex::Match match;
    if (!pattern.Search(text, match))
        return result;
    result.matched = true;
    // The sizes are unsigned, so subtracting 3 from a smaller count would wrap to a huge
    // reservation. The loop below adds to the index instead of subtracting from the size for the
    // same reason.
    if (match.size() > 3)
        result.groups.reserve(match.size() - 3);
    for (size_t g = 2; g + 1 < match.size(); ++g)
        result.groups.emplace_back(Regex::GroupText(text, match, g));
    result.prefixLength = Length(match, 1);
    result.matchLength = result.groups.empty() ? 0 : static_cast<int32_t>(result.groups.front().size());
    return result;
}

// The placeholder date is the start of year 1 in the last era. The lower bound of 0 keeps the
// index from becoming -1 when the calendar has no eras.
OVDate OVCalendar::TypedFailureDate() const
{
    return DateFromComponents(std::max(GetEraCount() - 1, 0), 1, 1, 1, 0, 0, 0, OVDatePrecisionYear);
}

// Checks the day only: the time is passed as midnight, so a typed hour or minute has no influence
// on the answer.
bool OVCalendar::IsValidTypedDay(const TypedDateParse& parse) const
{
    return IsValidDate(parse.date.eraIndex, parse.date.year, parse.date.month, parse.date.day, 0, 0, 0);
}

TypedDateParse OVCalendar::ParseTypedDate(const std::string& text, int32_t typedCaret, bool allowCompletion) const
{
    const int32_t caret = ClampCaret(text, typedCaret);
    // The record is filled with the typed text, the clamped caret and the placeholder date before
    // anything is parsed, so each early return below hands back a usable record.
    TypedDateParse parse;
    parse.text = text;
    parse.selectionStart = caret;
    parse.date = TypedFailureDate();
    const int32_t lastEra = std::max(GetEraCount() - 1, 0);
    const OVCalendarType type = GetCalendarType();

    // A pasted page of text is no date; looking at it would only cost time.
    if (text.size() > kMaxTypedDateLength) {
        if (type == OVCalendarTypeAbsolute)
            parse.unrecognised.push_back({0, static_cast<int32_t>(text.size())});
        return parse;
    }

    if (type == OVCalendarTypeZeroHour) {
        bool found = false;
        bool negative = false;
        int32_t hours = 0;
        int32_t minutes = 0;
        int32_t seconds = 0;
        OVDatePrecision precision = OVDatePrecisionHour;
        ParseZeroHourOffset(text, parse, found, hours, minutes, seconds, precision, negative);
        if (found) {
            const int64_t sign = negative ? -1 : 1;
            // The sign goes on every component: "-1:30" must mean ninety minutes before the zero
            // date, whereas a sign on the hours alone would give thirty minutes before it.
            const OVTimeSpan span(0, 0, 0, 0, sign * hours, sign * minutes, sign * seconds);
            parse.date = AddSpanWithPrecision(GetZeroDate(), span, precision);
            parse.success = true;
            parse.found = true;
            parse.displayText = FormatDate(parse.date);
        }
        for (const TypedDatePart part :
             {TypedDatePart::Year, TypedDatePart::Month, TypedDatePart::Day, TypedDatePart::Weekday, TypedDatePart::Era,
              TypedDatePart::WeekNumber, TypedDatePart::DayNumber})
            parse.Part(part) = TextRange();
        return parse;
    }

    if (type == OVCalendarTypeFloatingDay || type == OVCalendarTypeFloatingWeek) {
        bool timeFound = false;
        std::string work = ParseTimeOfDay(text, parse, timeFound);
        // The time is copied out here because the parsers that follow share this record and
        // parse.date is replaced by a new date counted from the zero date.
        const OVDatePrecision timePrecision = parse.date.precision;
        const int32_t hour = parse.date.hour;
        const int32_t minute = parse.date.minute;
        const int32_t second = parse.date.second;
        if (type == OVCalendarTypeFloatingDay) {
            int32_t dayNumber = 0;
            work = ParseDayNumber(work, parse, dayNumber);
            if (parse.found) {
                const OVDatePrecision precision = timeFound ? timePrecision : OVDatePrecisionDay;
                parse.date = AddSpanWithPrecision(GetZeroDate(), OVTimeSpan(0, 0, 0, dayNumber, hour, minute, second),
                                                  precision);
                parse.date.precision = precision;
                parse.success = true;
                parse.displayText = FormatDate(parse.date);
            }
        } else {
            int32_t weekNumber = 0;
            work = ParseWeekNumber(work, parse, weekNumber);
            int32_t weekday = 0;
            bool weekdayFound = false;
            bool isShort = false;
            work = ParseWeekdayPart(work, parse, weekday, weekdayFound, isShort);
            if (parse.found) {
                if (!weekdayFound) {
                    // A week without a weekday names no single day, so a typed time is dropped and
                    // the precision is the week.
                    parse.date = AddSpanWithPrecision(GetZeroDate(), OVTimeSpan(0, 0, weekNumber, 0, 0, 0, 0),
                                                      OVDatePrecisionWeek);
                    parse.date.precision = OVDatePrecisionWeek;
                } else {
                    const OVDatePrecision precision = timeFound ? timePrecision : OVDatePrecisionDay;
                    // The weekday is added as a number of days: week 2 with weekday 3 lies two
                    // weeks and three days after the zero date.
                    parse.date = AddSpanWithPrecision(
                        GetZeroDate(), OVTimeSpan(0, 0, weekNumber, weekday, hour, minute, second), precision);
                    parse.date.precision = precision;
                }
                parse.displayText = FormatDate(parse.date);
            }
        }
        if (parse.found) {
            for (const TypedDatePart part :
                 {TypedDatePart::Year, TypedDatePart::Month, TypedDatePart::Day, TypedDatePart::Era})
                parse.Part(part) = TextRange();
        } else {
            // Nothing built: the record keeps its first date and the time found stays unused.
            parse.date = TypedFailureDate();
        }
        return parse;
    }

    // Absolute. The words only where the months are the twelve standard ones, whose clock
    // dates they are.
    if (UsesGregorianMonths()) {
        // The word has to be the entire text, in either case; "today 5pm" goes on to the part
        // parsers.
        const bool now = EqualsIgnoreCase(text, "now") || EqualsIgnoreCase(text, "today");
        const bool tomorrow = EqualsIgnoreCase(text, "tomorrow");
        const bool yesterday = EqualsIgnoreCase(text, "yesterday");
        if (now || tomorrow || yesterday) {
            // Read once, so that all components come from the same instant even if midnight passes
            // during the call.
            const UtcDateTime clock = Now();
            if (now) {
                parse.date = DateFromComponents(lastEra, clock.year, clock.month, clock.day, clock.hour, clock.minute,
                                                clock.second, OVDatePrecisionSecond);
            } else {
                const OVDate midnight =
                    DateFromComponents(lastEra, clock.year, clock.month, clock.day, 0, 0, 0, OVDatePrecisionDay);
                // Adding a span instead of changing the day number carries over month and year
                // ends: "tomorrow" on 31 December is 1 January.
                parse.date =
                    AddSpanWithPrecision(midnight, OVTimeSpan(0, 0, 0, tomorrow ? 1 : -1, 0, 0, 0), OVDatePrecisionDay);
            }
            parse.success = true;
            parse.found = true;
            parse.displayText = FormatDate(parse.date);
            return parse;
        }
    }
    ParseAbsoluteParts(text, caret, allowCompletion, parse);
    return parse;
}

// Runs the part parsers in a fixed order, each one working on the text returned by the one before.
// The era goes first because its pattern needs the end of the text, and the time precedes the
// dates so that its digits are not taken for a day or year.
void OVCalendar::ParseAbsoluteParts(const std::string& input, int32_t caret, bool allowCompletion,
                                    TypedDateParse& parse) const
{
    std::string work = input;
    bool eraFound = false;
    work = ParseEraPart(work, parse, eraFound);
    bool timeFound = false;
    work = ParseTimeOfDay(work, parse, timeFound);
    const OVDatePrecision timePrecision = parse.date.precision;
    work = ParseMonthNameDate(work, parse);
    // From here each date form is tried only while none has been found, with the year as the last
    // resort. Month completion also gets the original input, in which the caret was placed.
    if (!parse.found)
        work = ParseNumericDate(work, parse);
    if (!parse.found && allowCompletion)
        work = CompleteMonthName(input, work, caret, parse);
    if (!parse.found)
        work = ParseYearPart(work, parse);
    int32_t weekdayPosition = 0;
    bool weekdayFound = false;
    bool isShort = false;
    work = ParseWeekdayPart(work, parse, weekdayPosition, weekdayFound, isShort);

    // One failure rejects everything: the whole input becomes a single unrecognised range, even if
    // an era or a time was read from it.
    if (!parse.success) {
        parse.date = TypedFailureDate();
        parse.unrecognised.assign(1, TextRange{0, static_cast<int32_t>(input.size())});
        parse.displayText.clear();
        return;
    }

    const OVDate& d = parse.date;
    // Rebuilding from the components yields the weekday that the correction below compares with. A
    // typed time decides the precision; otherwise the date parser's own is kept.
    parse.date = DateFromComponents(d.eraIndex, d.year, d.month, d.day, d.hour, d.minute, d.second,
                                    timeFound ? timePrecision : d.precision);
    parse.displayText = FormatDate(parse.date);

    // The typed weekday is corrected to the date's own, in the form it was typed.
    TextRange& weekday = parse.Part(TypedDatePart::Weekday);
    const auto& weekdays = GetWeekdays();
    if (weekdayFound && weekday.start >= 0 && parse.date.weekday >= 0 &&
        static_cast<size_t>(parse.date.weekday) < weekdays.size()) {
        const OVWeekday* actual = weekdays[static_cast<size_t>(parse.date.weekday)];
        const std::string name = isShort ? actual->GetShortName() : actual->GetName();
        const int32_t oldLength = weekday.length;
        const int32_t newLength = static_cast<int32_t>(name.size());
        // If "Monday" is typed for a date that is a Wednesday, the difference is 3, and the parts
        // and the caret behind the name move three places right.
        const int32_t difference = newLength - oldLength;
        ReplaceRange(parse.text, weekday.start, oldLength, name);
        // The working text gets blanks of the new length, so its offsets stay equal to those in
        // the corrected text and the weekday is not reported as unrecognised.
        ReplaceRange(work, weekday.start, oldLength, std::string(name.size(), ' '));
        for (size_t i = 0; i < parse.parts.size(); ++i) {
            if (i != static_cast<size_t>(TypedDatePart::Weekday) && parse.parts[i].start > weekday.start)
                parse.parts[i].start += difference;
        }
        if (parse.selectionStart > weekday.start)
            parse.selectionStart += difference;
        weekday.length = newLength;
    }

    // The words no parser took; each offset counts from the end of the word before it.
    std::string_view rest = work;
    Regex::Match match;
    // The pattern needs at least one character, so each pass shortens the rest and the loop ends.
    // For "foo  bar" the ranges are {0, 3} and {2, 3}.
    while (tokenPattern.Search(rest, match)) {
        const auto start = static_cast<size_t>(match[0].start);
        parse.unrecognised.push_back({static_cast<int32_t>(start), static_cast<int32_t>(match[0].length)});
        rest = rest.substr(start + match[0].length);
    }
}
