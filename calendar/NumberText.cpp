/*
 * Appends numbers as text to the caller's string, building the digits in stack buffers first.
 */
#include "calendar/NumberText.h"

#include <charconv>

void NumberText::AppendPadded(std::string& out, int64_t value, int width)
{
    char digits[24];
    char* end = digits + sizeof digits;
    char* at = end;
    // Unsigned, so that the magnitude of INT64_MIN is exact.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // Digits come lowest first, so they fill the buffer backwards; zero still gives one digit.
    do {
        *--at = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    int length = static_cast<int>(end - at);
    // The sign must precede the padding zeros.
    if (value < 0) {
        out += '-';
        ++length;
    }
    if (length < width) {
        out.append(static_cast<size_t>(width - length), '0');
    }
    out.append(at, end);
}

void NumberText::AppendFixed2(std::string& out, double value)
{
    // The longest finite value takes 313 characters: sign, 309 digits, point, two decimals.
    char text[400];
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    out.append(text, result.ptr);
}
