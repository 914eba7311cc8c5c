#pragma once

// Numbers typed or sent as text (the page sends `String(n)`), read the way the standard text-to-double
// conversion reads them (leading white space skipped, the number ends at the first character that
// cannot continue it) but never by the locale: "2,5" is 2 under every locale.

#include <cstdint>
#include <optional>
#include <string>

// The number at the start of the text; none when there is no number or it is not finite
// ("inf", "nan", "1e400").
std::optional<double> ReadNumberText(const std::string& text);
// The number truncated towards zero; none as above or when it lies outside 64 bits.
std::optional<int64_t> ReadNumberTextAsInt64(const std::string& text);
// A double from the page truncated towards zero; none when it is not finite or outside 64 bits.
std::optional<int64_t> TruncateToInt64(double value);
