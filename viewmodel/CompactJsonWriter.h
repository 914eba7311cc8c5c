#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
    // The same text without the final line feed, for writers that lay out a larger text.
    static void AppendValue(std::string& out, const Json::Value& value);

    // The pieces, for writers that write records straight to text in the same form.
    static void AppendString(std::string& out, std::string_view text);
    static void AppendInteger(std::string& out, int64_t number);
    static void AppendDouble(std::string& out, double number);
};
