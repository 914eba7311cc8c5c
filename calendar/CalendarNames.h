#pragma once

#include <cstdint>
#include <string>

#include <json/value.h>

struct OVDocumentError;
class XmlElement;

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

// An empty short name takes the full name and an empty name the short name, as the JSON reader
// stores them; the first-version import does the same, so that its save reads back unchanged.
// False when both are empty (the JSON reader refuses such an entry).
bool FillEmptyName(std::string& name, std::string& shortName);

// The cleaned "name" and "shortName" of an era, month or weekday object. With `abbreviate`, a
// missing "shortName" defaults to the name's abbreviation; an explicit one replaces it even when
// empty. An empty short name then takes the full name, and an empty name the short name. False
// when both are empty.
bool ReadJsonNames(const Json::Value& object, bool abbreviate, std::string& name, std::string& shortName);

// The cleaned texts of the "Name" and "ShortName" children. When one is missing, sets `error` to
// `errorCode` and "<owner> missing Name element" (or ShortName) and returns false.
bool ReadXmlNames(const XmlElement& element, const char* owner, int32_t errorCode, std::string& name,
                  std::string& shortName, OVDocumentError& error);

}  // namespace CalendarNames
