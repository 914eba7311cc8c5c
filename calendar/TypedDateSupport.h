#pragma once

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "calendar/TypedDate.h"
#include "foundation/Regex.h"

// Small helpers shared by the typed-date sources: numbers that never throw, positions of groups,
// blanking of consumed characters.
namespace typed_date {

// A decimal integer that fills the whole text (a leading "-" allowed); false when it does not
// fit, so an overflowing number is "not recognised" instead of a wrapped value.
template <typename Integer>
bool ReadInteger(std::string_view text, Integer& value)
{
    if (text.empty())
        return false;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

// The caret placed within the text. A caller may pass any number (the page sends what it has);
// the offsets computed from a caret far past the end would overflow.
inline int32_t ClampCaret(const std::string& text, int32_t caret)
{
    const auto end = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
    return std::clamp(caret, int32_t{0}, end);
}

inline int32_t Start(const Regex::Match& match, size_t group)
{
    return group < match.size() ? static_cast<int32_t>(match[group].start) : -1;
}

inline int32_t Length(const Regex::Match& match, size_t group)
{
    return group < match.size() && match[group].start >= 0 ? static_cast<int32_t>(match[group].length) : 0;
}

inline bool Took(const Regex::Match& match, size_t group)
{
    return group < match.size() && match[group].start >= 0;
}

// Overwrites the range with as many blanks, keeping positions; clipped to the text.
inline void Blank(std::string& text, int32_t start, int32_t length)
{
    if (start < 0 || length <= 0 || static_cast<size_t>(start) >= text.size())
        return;
    const size_t count = std::min(static_cast<size_t>(length), text.size() - static_cast<size_t>(start));
    text.replace(static_cast<size_t>(start), count, count, ' ');
}

// Replaces the range of the text (clipped) by the replacement.
inline void ReplaceRange(std::string& text, int32_t start, int32_t length, const std::string& replacement)
{
    if (start < 0 || static_cast<size_t>(start) > text.size())
        return;
    const size_t count = std::min(static_cast<size_t>(std::max(length, 0)), text.size() - static_cast<size_t>(start));
    text.replace(static_cast<size_t>(start), count, replacement);
}

}  // namespace typed_date
