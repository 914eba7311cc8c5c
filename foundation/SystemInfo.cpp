#include "foundation/SystemInfo.h"

#include <iostream>

const std::chrono::steady_clock::time_point ProgramStartTime = std::chrono::steady_clock::now();

std::string SystemInfo::GetPlatformVersionString()
{
    return GetPlatformName() + "-" + GetAppVersion();
}

std::string TimestampedLogLine(std::chrono::nanoseconds elapsed, const std::string& text)
{
    const int64_t milliseconds = static_cast<int64_t>(elapsed.count()) / 1000000;
    return std::to_string(milliseconds) + ": " + text;
}

void LogTimestamped(const std::string& text)
{
    const std::string line = TimestampedLogLine(std::chrono::steady_clock::now() - ProgramStartTime, text);
    if (gSystemInfo != nullptr) {
        gSystemInfo->Log(line);
        return;
    }
    // Before the program has made its log object (a tool, a static initialiser).
    std::cout << line << std::endl;
}
