#pragma once

#include <string>

// How the user writes dates: the locale's short and long date patterns in the
// "%" directive form the calendar writes dates with, and the preferred order of
// day, month and year. One instance exists per process, created by the
// program's global objects, reached through gDateFormatService and deleted at
// shutdown.
class DateFormatService {
public:
    virtual ~DateFormatService() = default;

    // The locale's short date pattern, read once and cached.
    virtual std::string GetShortDatePattern() = 0;
    // The locale's long date pattern, read once and cached.
    virtual std::string GetLongDatePattern() = 0;
    // 1 year-month-day, 2 day-month-year, 3 month first and every other case;
    // a non-zero "PreferredDateOrder" preference wins and is returned unchanged.
    virtual int GetPreferredDateOrder();

    // Turns a Windows date picture ("dd/MM/yyyy", "dddd, MMMM d, yyyy") into
    // the "%" form ("%d/%m/%Y", "%A, %B %d, %Y"). Two-digit years become
    // four-digit ones; separators and quoted text stay as they are.
    std::string ConvertLocaleDatePattern(std::string picture) const;
};

// The one date-format service; null until the program (or a test) creates it.
extern DateFormatService* gDateFormatService;

// The preference that forces the date order.
inline constexpr const char* kPreferredDateOrderKey = "PreferredDateOrder";
