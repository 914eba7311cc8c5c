#pragma once

// Reading JSON text. Every parse of the program goes through here: the JSON library recurses once
// per level of nesting and throws when it meets its stack limit or runs out of memory, so input
// nested past a limit, or otherwise refused, ends as a failed parse that the caller reports,
// never as an exception or an exhausted stack.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// Where the elements of one array member of a top-level object lie in its text. A reader can then
// parse the text with the array emptied and each element on its own, and free each element's
// value before parsing the next, instead of holding the whole text's value at once.
struct JsonArrayElements {
    size_t open = 0;   // the array's '['
    size_t close = 0;  // its ']'
    // Each element's first byte and the byte past its last.
    std::vector<std::pair<size_t, size_t>> elements;
};

// True when `text` is an object with exactly one member named `key`, and that member is an array
// whose elements are all objects, found without reading any value: only strings (and their
// escapes), brackets, braces and the separators between the elements are looked at. Then the
// text with the array emptied and each element on its own parse with a reader of the default
// options (comments kept or not) and `depthLimit` exactly when the whole text parses, into the
// same values. False whenever that is not certain (a comment anywhere in the object, an escape in
// a top-level member name, nesting near `depthLimit`, an element that is not an object, anything
// between the elements but spaces and single commas, text that is not one object): the caller
// parses the whole text.
bool FindJsonArrayElements(std::string_view text, std::string_view key, int depthLimit, JsonArrayElements& out);
