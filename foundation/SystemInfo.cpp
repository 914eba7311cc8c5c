/*
 * Stamps log text with the milliseconds since static initialisation and passes it to gSystemInfo,
 * or straight to standard output while that pointer is still null.
 */
#include "foundation/SystemInfo.h"

#include <iostream>

// A steady clock never runs backwards, so changing the system time cannot disturb the elapsed
// counts.
const std::chrono::steady_clock::time_point ProgramStartTime = std::chrono::steady_clock::now();

std::string SystemInfo::GetPlatformVersionString()
{
    return GetPlatformName() + "-" + GetAppVersion();
}

std::string EscapeLogText(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up would compare as negative and be escaped;
        // unsigned, they pass through unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            escaped += c;
        } else if (c == '\n') {
            escaped += "\\n";
        } else if (c == '\r') {
            escaped += "\\r";
        } else if (c == '\t') {
            escaped += "\\t";
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            escaped += "\\x";
            // High four bits first: 0x1B gives digits 1 and B.
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0xF];
        }
    }
    return escaped;
}

std::string TimestampedLogLine(std::chrono::nanoseconds elapsed, const std::string& text)
{
    // Integer division drops the remainder: 1999999 ns gives 1.
    const int64_t milliseconds = static_cast<int64_t>(elapsed.count()) / 1000000;
    return std::to_string(milliseconds) + ": " + text;
}

void LogTimestamped(const std::string& text)
{
    const std::string line = TimestampedLogLine(std::chrono::steady_clock::now() - ProgramStartTime, text);
    if (gSystemInfo != nullptr) {
        // Passed unescaped, since Log does its own escaping.
        gSystemInfo->Log(line);
        return;
    }
    // Before the program has made its log object (a tool, a static initialiser).
    std::cout << EscapeLogText(line) << std::endl;
}
