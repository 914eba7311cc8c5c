#pragma once

// Reading JSON text. Every parse of the program goes through here: the JSON library recurses once
// per level of nesting and throws when it meets its stack limit or runs out of memory, so input
// nested past a limit, or otherwise refused, ends as a failed parse that the caller reports,
// never as an exception or an exhausted stack.

#include <memory>
#include <string>
#include <string_view>

#include <json/value.h>

namespace Json {
class CharReader;
}

class JsonTextReader {
public:
    // Far deeper than any file or page message of the program, shallow enough for the stack.
    static constexpr int kDefaultDepthLimit = 500;

    struct Options {
        int depthLimit = kDefaultDepthLimit;
        // A comment kept on a value is written back by the writers, which can make the save
        // something other than JSON; readers of files turn this off.
        bool collectComments = true;
        // Refuse text after the value (trailing commas and spaces excepted).
        bool failIfExtra = false;
    };

    JsonTextReader();
    explicit JsonTextReader(const Options& options);
    JsonTextReader(const JsonTextReader&) = delete;
    JsonTextReader& operator=(const JsonTextReader&) = delete;
    ~JsonTextReader();

    // The whole text as one value. False when it is not JSON, is nested deeper than the limit or
    // cannot be held in memory; `errors`, when given, then says why.
    bool Parse(std::string_view text, Json::Value& out, std::string* errors = nullptr);

private:
    std::unique_ptr<Json::CharReader> reader;
};

// One parse with a reader of the default options.
bool ParseJsonText(std::string_view text, Json::Value& out, std::string* errors = nullptr);
