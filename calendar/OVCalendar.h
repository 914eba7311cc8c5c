#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "calendar/OVCalendar_Auto.h"
#include "calendar/OVDate.h"
#include "calendar/OVTimeSpan.h"
#include "calendar/TypedDate.h"
#include "foundation/ChangeNotifier.h"
#include "foundation/JsonSerializable.h"
#include "foundation/Regex.h"
#include "foundation/UtcDateTime.h"

struct OVDocumentError;

// One calendar in which dates are measured: eras, months, weekdays and hours per day, with the
// tables derived from them that make conversion between timestamps and dates fast.
//
// A timestamp is a signed 64-bit count of seconds; 0 is the first instant of the last era,
// which runs forward without end. Earlier eras lie before 0, each ending where the next begins.
//
// Calendars that no reader would accept (no eras or months, a year without days, a day shorter
// than an hour) still convert without faults: their conversions give the first instant of the
// last era (or 0) instead of dividing by zero. Outside its eras a calendar stays defined: after
// the last era's end the last era runs on (years past its duration), before the first era's
// start a backwards first era runs on likewise and a forward one reads as its first instant.
// A forward era before the last whose length in days does not fit 64 bits (far beyond 2^53
// years) has no start to count from: its instants read as valid dates, but not exactly.
//
// Where the conversions go beyond the letter of their first description, deliberately:
// - The plain path (no leap years) looks up the first day of a year like any other, so a first
//   month of no days is skipped instead of being named.
// - Leap flags and first months are cached by the recompute with the other tables, so
//   IsLeapYear after SetHasLeapYears on an era answers for the old flag until the recompute.
// - The calendar listens to its own zeroDateTS: undoing SetZeroDate restores zeroDateTS and the
//   cached zero date follows it, so the date written never disagrees with the field.
// - Where leap years are shorter than normal ones, years 97 to 100 of a century (no leap year)
//   are longer than the other 4-year groups; their last days belong to year 100, not 101.
// - INT64_MIN converts exactly (its distance back from 0 is taken unsigned), and the day holding
//   it starts before it: dates there give their exact timestamp instead of a saturated day start.
// - An era of negative duration holds no time, like one of zero years, and the era search passes
//   eras of no length instead of stopping in them.
// - A last era marked backwards is counted forward from timestamp 0 both ways (DaysIntoEra too):
//   it has no end to count back from, and the two directions must agree.
class OVCalendar : public OVCalendar_Auto, public JsonSerializable, public ChangeListener {
public:
    OVCalendar();
    ~OVCalendar() override;

    // BC and AD eras of 2^53 years each, Gregorian months and weekdays, 24-hour days.
    static std::unique_ptr<OVCalendar> CreateDefault();
    // The calendar of a version-1 timeline's "Calendar" element (OVCalendarVersion1.cpp). Null
    // with code 4 and a message when a part is missing or the values cannot make a calendar.
    static std::unique_ptr<OVCalendar> FromVersion1Xml(const XmlElement& element, OVDocumentError& error);

    // The recompute: derives every table below from the fields. Runs at the end of Init.
    void DidLoad() override;

    // The calendar's JSON and XML forms. A reader returns null after setting the record's code
    // (3 for JSON, 4 for XML) and message at the first missing key, element or unreadable part.
    // Beyond the forms' own checks they refuse a calendar that no conversion could use (no eras,
    // months or weekdays, days shorter than an hour, a year of no days, a month of negative
    // length), naming the calendar and what it lacks; a weekdayIndexAtZero outside the weekday
    // list is brought into it. JSON values of the wrong type throw Json::LogicError, which the
    // document loader reports. The path is not used.
    static std::unique_ptr<OVCalendar> FromJson(const Json::Value& object, OVDocumentError& error);
    static std::unique_ptr<OVCalendar> FromXml(const XmlElement& element, OVDocumentError& error);
    // Written into the object the calendar was read from, so members it does not know survive;
    // the part lists are always rebuilt.
    Json::Value ToJson(const std::string& documentPath) const override;
    std::unique_ptr<XmlElement> ToXml(const std::string& documentPath) const override;

    // Steps of the recompute that belong to formatting and parsing: the date patterns from
    // dateFormat (also after a change of dateFormat), and the typed-date parser's patterns from
    // the current names.
    void RebuildDatePatterns();
    void CompileParsePatterns();

    // Forwarders used by the document's template update.
    void SetCalendarType(OVCalendarType value) { OVCalendar_Auto::SetCalendarType(value); }
    void SetDateFormat(OVDateFormat value) { OVCalendar_Auto::SetDateFormat(value); }
    void SetTimeFormat(OVTimeFormat value) { OVCalendar_Auto::SetTimeFormat(value); }
    // Stores the date as the zero date, then its timestamp (undoable) as zeroDateTS. Undoing
    // restores zeroDateTS, and the zero date follows it.
    void SetZeroDate(const OVDate& date);

    void WillChange(void* owner, int32_t kind) override;
    void DidChange(void* owner, int32_t kind) override;
    void ObjectDestroyed(void* owner) override;

    // Conversion between timestamps and dates. Parts are taken without validation.
    bool IsLeapYear(int64_t year, int32_t era) const;
    int32_t FirstMonthOfYear(int32_t era, int64_t year) const;
    int64_t DaysIntoEra(int32_t era, int64_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                        int32_t second) const;
    int64_t TimestampFromDate(int32_t era, int64_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                              int32_t second) const;
    void TimestampToParts(int64_t timestamp, int32_t& era, int64_t& year, int32_t& month, int32_t& day, int32_t& hour,
                          int32_t& minute, int32_t& second) const;
    int32_t WeekdayOfTimestamp(int64_t timestamp) const;
    OVDate DateFromTimestamp(int64_t timestamp) const;
    OVDate DateFromTimestampWithPrecision(int64_t timestamp, OVDatePrecision precision) const;
    OVDate DateFromComponents(int32_t era, int64_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                              int32_t second, OVDatePrecision precision) const;
    OVDate DateFromComponentsAuto(int32_t era, int64_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                                  int32_t second) const;

    // Date arithmetic. Nothing here changes the calendar. A move past the end of the last era
    // or before the start of the first gives the calendar's last or first instant (for AddYears
    // its latest or earliest year); sums and products saturate at the 64-bit limits.
    void AddYears(int32_t& era, int64_t& year, int64_t years) const;
    // Years and months first (31 January plus one month rolls over into March: the day is not
    // clamped), then the fixed units in seconds. The result has the finer of the two
    // precisions, or the given one.
    OVDate AddSpan(const OVDate& date, const OVTimeSpan& span) const;
    OVDate AddSpanWithPrecision(const OVDate& date, const OVTimeSpan& span, OVDatePrecision precision) const;
    // The start of the step-sized unit holding the date, for a step with one unit set (weeks at
    // most 1); other steps give the date itself.
    OVDate RoundDownToStep(const OVDate& date, const OVTimeSpan& step) const;
    // Whole units from a to b, negative when b is earlier; divisions truncate toward zero.
    int64_t MonthsBetween(const OVDate& a, const OVDate& b) const;
    int64_t YearsBetween(const OVDate& a, const OVDate& b) const;
    int64_t WeeksBetween(const OVDate& a, const OVDate& b) const;
    int64_t DaysBetween(const OVDate& a, const OVDate& b) const;
    int64_t HoursBetween(const OVDate& a, const OVDate& b) const;
    int64_t MinutesBetween(const OVDate& a, const OVDate& b) const;
    int64_t SecondsBetween(const OVDate& a, const OVDate& b) const;
    // Greedy, largest unit first, in the units the display type uses.
    OVTimeSpan SpanBetween(const OVDate& from, const OVDate& to) const;
    // Offsets from the cached zero date; the day before it also counts 0.
    int64_t WeeksSinceZero(const OVDate& date) const;
    int64_t DaysSinceZero(const OVDate& date) const;
    int64_t HoursSinceZero(const OVDate& date) const;
    int64_t MinutesSinceZero(const OVDate& date) const;
    int64_t SecondsSinceZero(const OVDate& date) const;
    // Whether the parts exist; hour may equal hoursInDay at 00 minutes and seconds (the end of
    // the day). The date form ignores the timestamp, weekday and precision.
    bool IsValidDate(const OVDate& date) const;
    bool IsValidDate(int32_t era, int64_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                     int32_t second) const;
    // The long text of the span's first n units that are not zero.
    std::string FormatSpanUpTo(const OVTimeSpan& span, int32_t n) const;
    // Empty for an era outside the list.
    std::string GetEraNameOf(const OVDate& date) const;
    std::string GetDayText(const OVDate& date) const;
    // The earliest and latest timestamps that lie inside an era.
    int64_t GetFirstInstant() const;
    int64_t GetLastInstant() const;

    // Why the conversions cannot use this calendar, or null when they can. Read after Init;
    // the readers refuse such a calendar.
    const char* UnusableReason() const;
    // The weekday of timestamp 0 as a position in a list of `weekdayCount` weekdays, as every
    // reader stores it (unchanged for an empty list).
    static int32_t WeekdayInRange(int32_t index, size_t weekdayCount);

    // Derived members.
    // Whether the tables allow conversion; without it every conversion gives the fallback.
    bool CanConvert() const { return convertible; }
    bool UsesGregorianMonths() const { return usesGregorianMonths; }
    int64_t GetAverageSecondsPerYear() const { return averageSecondsPerYear; }
    int64_t GetAverageSecondsPerMonth() const { return averageSecondsPerMonth; }
    int32_t GetDaysInNormalYear() const { return daysInNormalYear; }
    int32_t GetDaysInLeapYear() const { return daysInLeapYear; }
    int64_t GetDaysPer400Years() const { return daysPer400Years; }
    int64_t GetDaysPer100Years() const { return daysPer100Years; }
    int64_t GetDaysPer4Years() const { return daysPer4Years; }
    const std::vector<int32_t>& GetMonthStartsNormal() const { return monthStartsNormal; }
    const std::vector<int32_t>& GetMonthStartsLeap() const { return monthStartsLeap; }
    const std::vector<int64_t>& GetEraLengthDays() const { return eraLengthDays; }
    const std::vector<int64_t>& GetEraLengthSeconds() const { return eraLengthSeconds; }
    int64_t GetSecondsPerWeek() const { return secondsPerWeek; }
    int64_t GetSecondsPerDay() const { return secondsPerDay; }
    int64_t GetLongestMonthDays() const { return longestMonthDays; }
    int32_t GetEraCount() const { return eraCount; }
    int32_t GetMonthCount() const { return monthCount; }
    int32_t GetWeekdayCount() const { return weekdayCount; }
    const OVDate& GetZeroDate() const { return zeroDate; }

    std::string GetDatePattern() const { return datePattern; }
    std::string GetMonthYearPattern() const { return monthYearPattern; }
    std::string GetTimePattern() const { return timePattern; }

    // ---- Date texts: one date, a range, pattern labels and unit scales ----
    // Nothing here changes the calendar. Names are looked up without faults: a position outside
    // its list gives the empty text. A calendar of fewer than 2 hours a day writes 12-hour times
    // in the 24-hour form, and one without weekdays writes its week forms as day counts.

    // A date at its precision in the calendar's display type, with its patterns or the given ones.
    std::string FormatDate(const OVDate& date) const;
    std::string FormatDate(const OVDate& date, const std::string& datePatternToUse, const std::string& timePatternToUse,
                           const std::string& monthYearPatternToUse) const;
    std::string FormatDateWith(const OVDate& date, const std::string& datePatternToUse,
                               const std::string& timePatternToUse, const std::string& monthYearPatternToUse,
                               bool includeDayName) const;
    // The time of day at the precision: 12-hour when the pattern holds "%I", "0930h" for exactly
    // "%H%M", else 24-hour with the hour unpadded; empty outside hour to second precision.
    std::string FormatTimeOfDay(const OVDate& date, const std::string& pattern, int32_t precision) const;
    // The year, in millions or billions above a million; no era.
    std::string FormatLargeYear(const OVDate& date) const;
    std::string GetMonthName(const OVDate& date) const;
    std::string GetMonthShortName(const OVDate& date) const;
    // The first weekday whose name or short name equals the text, ignoring case; -1 when none.
    int32_t FindWeekdayIndex(const std::string& text) const;
    std::string FormatSpan(const OVTimeSpan& span) const;
    // The short text of the span's first n units that are not zero.
    std::string FormatSpanBrief(const OVTimeSpan& span, int32_t n) const;

    // start - end, with what both ends share written once. The end is exclusive: at year, month
    // and day precision the last whole unit inside is shown, and an end at the start of a day is
    // shown as hour hoursInDay of the day before.
    std::string FormatDateRange(const OVDate& start, const OVDate& end) const;
    std::string FormatDateRangeWith(const OVDate& start, const OVDate& end, const std::string& datePatternToUse,
                                    const std::string& timePatternToUse,
                                    const std::string& monthYearPatternToUse) const;

    // strftime-like texts with the calendar's own directives (names, eras, counts from the zero
    // date); directives are replaced in a fixed order, so a name holding a directive is expanded
    // too. An end at midnight is written as hour hoursInDay of the day before.
    std::string FormatWithPattern(const OVDate& date, const std::string& pattern) const;
    std::string FormatEndWithPattern(const OVDate& date, const std::string& pattern, bool isEnd,
                                     const OVDate& other) const;
    std::string FormatRangeWithPattern(const OVDate& start, const OVDate& end, const std::string& pattern) const;
    // The date beside another, with a pattern chosen by display type and the finer precision.
    std::string FormatLabel(const OVDate& date, const OVDate& other) const;

    // Seconds of the calendar per pixel of the timeline view at a zoom word ("billion" ...
    // "minute"); any other word 0.01.
    double UnitScaleFactor(const std::string& word) const;

private:
    void RebuildTimePattern();

    // Year, month and day of day `days` (>= 0) from the start of the last era.
    void YearMonthDayOfDays(int64_t days, int64_t& year, int32_t& month, int32_t& day) const;
    // Month and day of day `r` counted from 0 at the start of a year.
    void ForwardMonthDay(int64_t r, bool leap, int32_t& month, int32_t& day) const;
    // Month and day of the day starting `b` days before the end of a year.
    void BackwardMonthDay(int64_t b, bool leap, int32_t& month, int64_t& day) const;
    // Whole years in `days` of an era, by the leap-year cycle when the era has leap years;
    // `days` is left holding the days not consumed.
    int64_t WholeYears(int64_t& days, bool leapEra) const;
    // Whole years in `days` of an era with leap years (at most three centuries per 400-year
    // cycle); `days` is left holding the days not consumed.
    int64_t LeapCycleYears(int64_t& days) const;
    int32_t MonthLength(int32_t month, bool leap) const;
    // AddYears that tells where it ended: 0 inside the calendar, 1 past the last era's end, -1
    // before the first era's start (the pair then holds the latest or earliest year).
    int AddYearsWithin(int32_t& era, int64_t& year, int64_t years) const;
    // The latest and earliest year numbers of an era in time.
    int64_t LatestYear(int32_t era) const;
    int64_t EarliestYear(int32_t era) const;
    int64_t ClampToCalendar(int64_t timestamp) const;
    OVDate AddSpanAt(const OVDate& date, const OVTimeSpan& span, bool givenPrecision, OVDatePrecision precision) const;
    OVDatePrecision AutomaticPrecision(int32_t firstMonth, int32_t month, int32_t day, int32_t hour, int32_t minute,
                                       int32_t second) const;

    bool usesGregorianMonths = false;
    int32_t daysInNormalYear = 0;
    int32_t daysInLeapYear = 0;
    int64_t daysPer400Years = 0;
    int64_t daysPer100Years = 0;
    int64_t daysPer4Years = 0;
    std::vector<int32_t> monthStartsNormal;
    std::vector<int32_t> monthStartsLeap;
    std::vector<int64_t> eraLengthDays;
    std::vector<int64_t> eraLengthSeconds;
    int64_t averageSecondsPerYear = 0;
    int64_t averageSecondsPerMonth = 0;
    int64_t secondsPerWeek = 0;
    int64_t secondsPerDay = 0;
    int64_t longestMonthDays = 0;
    int32_t eraCount = 0;
    int32_t monthCount = 0;
    int32_t weekdayCount = 0;
    // The tables allow conversion: at least one era and one month, no month of negative length,
    // years of at least one day, days of at least one hour.
    bool convertible = false;
    // Per-era flags and first months, cached by the recompute like the tables they go with.
    std::vector<bool> eraLeap;
    std::vector<bool> eraBackwards;
    int32_t firstMonthNormal = 1;
    int32_t firstMonthLeap = 1;
    OVDate zeroDate;
    std::string datePattern;
    std::string monthYearPattern;
    std::string timePattern;

    // ---- Typed dates: parsing, stepping, picking and the entry points ----
    // (OVCalendarParse.cpp, OVCalendarTypedParts.cpp, OVCalendarTypedEdit.cpp.) Nothing here
    // changes the calendar; the patterns are compiled by CompileParsePatterns at the recompute.
    // Texts longer than kMaxTypedDateLength bytes and numbers too large for their fields are not
    // recognised; nothing here throws. A caret before the start or past the end of the text is
    // taken as at the start or the end.
public:
    static constexpr size_t kMaxTypedDateLength = 256;

    // The clock behind "now", "today", "tomorrow" and "yesterday": the local time unless a test
    // sets one; an empty function puts the local time back.
    static void SetTypedDateClock(std::function<UtcDateTime()> clock);

    // A text matched against one of the name patterns (anchored at both ends).
    static NameMatch MatchNamePattern(const std::string& text, const Regex& pattern);
    TypedDateParse ParseTypedDate(const std::string& text, int32_t caret, bool allowCompletion) const;

    // The arrow keys and the date picker of a date field.
    TypedPartLocation StepTypedPart(const std::string& text, int32_t caret, int32_t delta) const;
    TypedPartLocation ApplyPickedDate(const std::string& text, int32_t caret, int32_t year, int32_t month,
                                      int32_t day) const;

    // A typed text as a date; ok false and the default date when it is not one.
    OVDate DateFromText(const std::string& text, bool& ok) const;
    // The end of the period the text names: one unit of its precision after it.
    OVDate EndOfTypedPeriod(const std::string& text, bool& ok) const;
    // The typed part after the caret, or the one before the cursor.
    TypedPartLocation LocateNextTypedPart(const std::string& text, int32_t caret) const;
    TypedPartLocation LocateTypedPart(const std::string& text, int32_t cursor) const;

private:
    // The part parsers: each reads the working copy, writes what it found into the record,
    // blanks what it consumed and returns the new working copy.
    std::string ParseEraPart(const std::string& text, TypedDateParse& parse, bool& found) const;
    std::string ParseTimeOfDay(const std::string& text, TypedDateParse& parse, bool& found) const;
    std::string ParseMonthNameDate(const std::string& text, TypedDateParse& parse) const;
    std::string ParseNumericDate(const std::string& text, TypedDateParse& parse) const;
    std::string CompleteMonthName(const std::string& input, const std::string& text, int32_t caret,
                                  TypedDateParse& parse) const;
    std::string ParseYearPart(const std::string& text, TypedDateParse& parse) const;
    std::string ParseWeekdayPart(const std::string& text, TypedDateParse& parse, int32_t& position, bool& found,
                                 bool& isShort) const;
    std::string ParseDayNumber(const std::string& text, TypedDateParse& parse, int32_t& dayNumber) const;
    std::string ParseWeekNumber(const std::string& text, TypedDateParse& parse, int32_t& weekNumber) const;
    std::string ParseZeroHourOffset(const std::string& text, TypedDateParse& parse, bool& found, int32_t& hours,
                                    int32_t& minutes, int32_t& seconds, OVDatePrecision& precision,
                                    bool& negative) const;
    // The Absolute procedure after the words "now" to "yesterday".
    void ParseAbsoluteParts(const std::string& input, int32_t caret, bool allowCompletion, TypedDateParse& parse) const;
    // Whether the era, year, month and day in the record make a date.
    bool IsValidTypedDay(const TypedDateParse& parse) const;
    OVDate TypedFailureDate() const;

    // The patterns of typed-date parsing (ECMAScript grammar, through the foundation's Regex).
    // The group numbers of the fixed patterns are constants of OVCalendarParse.cpp.
    Regex numberPattern;
    Regex largeYearPattern;
    Regex twelveHourPattern;
    Regex twentyFourHourPattern;
    Regex militaryTimePattern;
    Regex numericDatePattern;
    Regex dayYearPattern;
    Regex trailingWordPattern;
    Regex leadingWordPattern;
    Regex zeroHourOffsetPattern;
    Regex dayNumberPattern;
    Regex weekNumberPattern;
    Regex tokenPattern;
    Regex monthPattern;
    Regex monthNamePattern;
    Regex monthShortNamePattern;
    Regex eraPattern;
    Regex eraNamePattern;
    Regex eraShortNamePattern;
    Regex weekdayPattern;
    Regex weekdayShortNamePattern;
    Regex weekdayNamePattern;
};
