#pragma once

#include <string>

// Names of eras, months and weekdays, whatever format they come from, are cleaned before use:
// the typed-date parser builds its patterns from them, so they must be safe to place in a
// pattern literally.
namespace CalendarNames {

// Removes the pattern metacharacters - [ ] { } ( ) * + ? . , \ ^ $ | #, then leading and
// trailing blanks.
std::string Clean(const std::string& text);

// The default abbreviation of a month or weekday name: its first three bytes, shortened to the
// last whole UTF-8 character so that no character is cut in half (for ASCII names exactly the
// first three bytes). A name whose first character is longer than three bytes keeps that
// character whole.
std::string DefaultShortName(const std::string& name);

}  // namespace CalendarNames
