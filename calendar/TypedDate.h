#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "calendar/OVDate.h"

// The records of typed-date parsing (OVCalendarParse.cpp): where each part of a typed date
// stands in its text, and a text with a range selected in it. Positions and lengths count bytes
// of the UTF-8 text.

// A part's place in the text; start -1 and length 0 when the part is absent. A position lies
// within the range when start <= position <= start + length (both ends count).
struct TextRange {
    int32_t start = -1;
    int32_t length = 0;

    bool operator==(const TextRange&) const = default;
    bool Contains(int32_t position) const { return start >= 0 && start <= position && position <= start + length; }
};

// Index of a part's range in TypedDateParse::parts.
enum class TypedDatePart : int32_t {
    Era = 0,
    Year = 1,
    Month = 2,
    Day = 3,
    Hour = 4,
    Minute = 5,
    Second = 6,
    Midnight = 7,
    AmPm = 8,
    Weekday = 9,
    DayNumber = 10,
    WeekNumber = 11,
    Sign = 12,
};
inline constexpr int32_t kTypedDatePartCount = 13;

// A text matched against one of the calendar's name patterns.
struct NameMatch {
    // Groups 2 up to the next-to-last group; the first is the matched name. A group that did
    // not take part gives an empty text.
    std::vector<std::string> groups;
    int32_t prefixLength = 0;
    int32_t matchLength = 0;
    bool matched = false;

    std::string Group(size_t position) const { return position < groups.size() ? groups[position] : std::string(); }
    std::string FirstGroup() const { return groups.empty() ? std::string() : groups.front(); }
    bool Matched() const { return matched; }
};

// What a typed text says: the date, and where each recognised part stands.
struct TypedDateParse {
    bool success = false;  // the text yields a valid date
    bool found = false;    // some parser recognised its form, valid or not
    OVDate date;
    std::string text;  // the input, as completed and corrected
    int32_t selectionStart = 0;
    int32_t selectionLength = 0;
    std::array<TextRange, kTypedDatePartCount> parts{};
    // Words that no parser consumed.
    std::vector<TextRange> unrecognised;
    // The built date as FormatDate writes it; empty when nothing was built.
    std::string displayText;

    const TextRange& Part(TypedDatePart part) const { return parts[static_cast<size_t>(part)]; }
    TextRange& Part(TypedDatePart part) { return parts[static_cast<size_t>(part)]; }
};

// A text and the range selected in it.
struct TypedPartLocation {
    std::string text;
    int32_t start = 0;
    int32_t length = 0;
};
