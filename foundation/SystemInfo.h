#pragma once

#include <chrono>
#include <string>
#include <string_view>

// Names the machine, the platform build and the program's version, and writes
// log lines to the standard output stream. One instance exists per process,
// created by the program's global objects and reached through gSystemInfo.
class SystemInfo {
public:
    virtual ~SystemInfo() = default;

    // The machine's name, "UNKNOWN" when the system cannot tell it.
    virtual std::string GetComputerName() = 0;
    // The platform build, "OrvelTimeline2-Linux".
    virtual std::string GetPlatformName() = 0;
    // The program's version, "2.3.16".
    virtual std::string GetAppVersion() = 0;
    // Platform name and version joined by "-"; stored in synced projects.
    virtual std::string GetPlatformVersionString();
    // Writes the text as one line (EscapeLogText), a line end, and flushes.
    virtual void Log(const std::string& text) = 0;
};

// Read once during static initialisation; LogTimestamped counts from here.
extern const std::chrono::steady_clock::time_point ProgramStartTime;

// The one system-information object; null until the program (or a test) creates it,
// never deleted while the program runs.
extern SystemInfo* gSystemInfo;

// Logs "<milliseconds since start-up>: <text>" through gSystemInfo.
void LogTimestamped(const std::string& text);

// The text with every control character written as an escape ("\n", "\r", "\t", else "\x1B"):
// a log line holds text from outside (reply addresses, file names, the page's messages), and a
// line end in it would start a line that seems to be the program's own.
std::string EscapeLogText(std::string_view text);

// The line LogTimestamped writes after the given time since start-up:
// whole milliseconds, truncated, then ": " and the text.
std::string TimestampedLogLine(std::chrono::nanoseconds elapsed, const std::string& text);
