#pragma once

// A wall-clock date and time of day in the proleptic Gregorian calendar, kept apart from the
// document's own calendars. It carries no zone: whether it holds UTC or local time depends on
// how it was made. Its text form is 'YYYY-MM-DD HH:MM:SS +0000', as sync dates are stored in
// outside project files.

#include <cstdint>
#include <string>

class UtcDateTime {
public:
    // The current time in UTC.
    UtcDateTime();
    // Reads the text form. Fields are cut at "-", "-", " ", ":", ":" and " " (runs of a
    // delimiter count as one) and converted like std::stoi, so a field that does not start
    // with a number throws std::invalid_argument and one outside 32 bits std::out_of_range.
    explicit UtcDateTime(const std::string& text);

    // The current local time.
    static UtcDateTime NowLocal();
    // The current UTC time in the text form.
    static std::string NowString();

    // Stores the six values as given; nothing is validated.
    void Set(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second);
    // 'YYYY-MM-DD HH:MM:SS +0000': the year unpadded, the other fields with at least two digits;
    // the zone is always written as +0000.
    std::string ToString() const;

    int32_t year = 0;    // full year (2019, not 119)
    int32_t month = 0;   // 1 to 12
    int32_t day = 0;     // 1 to 31
    int32_t hour = 0;    // 0 to 23
    int32_t minute = 0;  // 0 to 59
    int32_t second = 0;  // 0 to 59
};
