#pragma once

#include <string>

#include <json/value.h>

// Writes JSON for the page: no spaces or line breaks, members of every object in ascending byte
// order of their keys, one line feed at the end. Numbers never follow the process locale
// (shortest text that reads back to the same double; non-finite numbers as null), strings are
// the stored UTF-8 with JSON escapes. It walks the value without recursion, so an update whose
// events nest thousands deep is written like any other.
class CompactJsonWriter {
public:
    std::string Write(const Json::Value& value) const;
    // Appends the text (with its final line feed) to `out`.
    void Append(std::string& out, const Json::Value& value) const;
};
