#pragma once

#include <cstdint>
#include <string>

// Numbers in date texts, written without the C library's formatted output: the same digits
// under every locale, and cheap enough to write hundreds of thousands of dates at a time.
namespace NumberText {

// printf "%0<width>lld": zero-padded to the width, a minus sign counted in it ("-05" for -5
// at width 3, "-5" at width 2). Width 0 or 1 is plain decimal.
void AppendPadded(std::string& out, int64_t value, int width);

inline void AppendInt(std::string& out, int64_t value)
{
    AppendPadded(out, value, 0);
}

inline std::string Int(int64_t value)
{
    std::string out;
    AppendInt(out, value);
    return out;
}

// printf "%.2f" as in the C locale: a point, never a comma.
void AppendFixed2(std::string& out, double value);

}  // namespace NumberText
