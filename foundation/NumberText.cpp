#include "foundation/NumberText.h"

#include <charconv>
#include <cmath>

std::optional<double> ReadNumberText(const std::string& text)
{
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
        ++p;
    // from_chars takes no plus sign; the standard conversion does.
    if (p < end && *p == '+' && end - p > 1 && p[1] != '-' && p[1] != '+')
        ++p;
    double value = 0.0;
    const auto result = std::from_chars(p, end, value, std::chars_format::general);
    if (result.ec != std::errc() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int64_t> TruncateToInt64(double value)
{
    // 2^63 is exact as a double; every double below it truncates into range.
    if (!std::isfinite(value) || value >= 9223372036854775808.0 || value < -9223372036854775808.0)
        return std::nullopt;
    return static_cast<int64_t>(value);
}

std::optional<int64_t> ReadNumberTextAsInt64(const std::string& text)
{
    const std::optional<double> value = ReadNumberText(text);
    if (!value)
        return std::nullopt;
    return TruncateToInt64(*value);
}
