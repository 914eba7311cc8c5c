#include "foundation/JsonText.h"

#include <cstring>
#include <exception>

#include <json/reader.h>

JsonTextReader::JsonTextReader() : JsonTextReader(Options()) {}

JsonTextReader::JsonTextReader(const Options& options)
{
    Json::CharReaderBuilder builder;
    builder["stackLimit"] = options.depthLimit;
    builder["collectComments"] = options.collectComments;
    builder["failIfExtra"] = options.failIfExtra;
    reader.reset(builder.newCharReader());
}

JsonTextReader::~JsonTextReader() = default;

bool JsonTextReader::Parse(std::string_view text, Json::Value& out, std::string* errors)
{
    std::string message;
    try {
        if (reader->parse(text.data(), text.data() + text.size(), &out, &message))
            return true;
    } catch (const std::exception& exception) {
        // The stack limit (Json::RuntimeError) and allocation failures.
        message = exception.what();
    }
    out = Json::Value();
    if (errors != nullptr)
        *errors = message;
    return false;
}

bool ParseJsonText(std::string_view text, Json::Value& out, std::string* errors)
{
    JsonTextReader reader;
    return reader.Parse(text, out, errors);
}

namespace {

// The reader recurses once per value: the count of open brackets, plus the scalar inside the
// deepest, must stay this far below its limit for the whole text to read as its pieces do.
constexpr size_t kDepthMargin = 8;

// The reader's spaces; anything else between tokens is a token.
bool IsJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

size_t SkipJsonSpaces(std::string_view text, size_t pos)
{
    while (pos < text.size() && IsJsonSpace(text[pos]))
        ++pos;
    return pos;
}

// Past the closing quote of the string whose text starts at `pos`, npos when it has none. As the
// reader does, a backslash takes the byte after it whatever it is: a quote ends the string when
// the backslashes just before it are even in number.
size_t SkipJsonString(std::string_view text, size_t pos)
{
    const char* const data = text.data();
    const char* const end = data + text.size();
    const char* from = data + pos;
    while (from < end) {
        const char* quote = static_cast<const char*>(std::memchr(from, '"', static_cast<size_t>(end - from)));
        if (!quote)
            return std::string_view::npos;
        const char* before = quote;
        while (before > from && before[-1] == '\\')
            --before;
        if ((quote - before) % 2 == 0)
            return static_cast<size_t>(quote - data) + 1;
        from = quote + 1;
    }
    return std::string_view::npos;
}

// The bytes a scan outside strings stops at.
struct JsonScanStops {
    bool stop[256] = {};
    constexpr JsonScanStops()
    {
        for (const unsigned char c : {'"', '{', '}', '[', ']', '/', '\''})
            stop[c] = true;
    }
};
constexpr JsonScanStops kStops;

// Past the bracket that closes the one at `pos`, which is `depth` deep, or npos when the text
// is not certain to read as brackets: a '/' or '\'' outside strings (the reader takes either for
// the start of a comment), an unclosed string or bracket, a wrong closing bracket, or nesting
// near `limit`.
size_t SkipJsonBlock(std::string_view text, size_t pos, size_t depth, size_t limit)
{
    constexpr size_t npos = std::string_view::npos;
    // The brackets open, innermost last.
    char open[512];
    size_t count = 0;
    if (depth + 1 > limit || limit - depth >= sizeof open)
        return npos;
    open[count++] = text[pos++];
    const char* const data = text.data();
    const size_t size = text.size();
    while (pos < size) {
        while (pos < size && !kStops.stop[static_cast<unsigned char>(data[pos])])
            ++pos;
        if (pos >= size)
            return npos;
        const char c = data[pos];
        switch (c) {
            case '"': {
                pos = SkipJsonString(text, pos + 1);
                if (pos == npos)
                    return npos;
                continue;
            }
            case '{':
            case '[':
                if (depth + count + 1 > limit)
                    return npos;
                open[count++] = c;
                break;
            case '}':
            case ']':
                if (open[count - 1] != (c == '}' ? '{' : '['))
                    return npos;
                if (--count == 0)
                    return pos + 1;
                break;
            default:
                // A comment, or a quote the reader takes for one.
                return npos;
        }
        ++pos;
    }
    return npos;
}

// The elements of the array whose '[' is at `pos`, two deep.
bool ScanJsonElements(std::string_view text, size_t pos, size_t limit, JsonArrayElements& out)
{
    out.open = pos;
    out.elements.clear();
    pos = SkipJsonSpaces(text, pos + 1);
    if (pos < text.size() && text[pos] == ']') {
        out.close = pos;
        return true;
    }
    while (pos < text.size() && text[pos] == '{') {
        const size_t end = SkipJsonBlock(text, pos, 3, limit);
        if (end == std::string_view::npos)
            return false;
        out.elements.emplace_back(pos, end);
        pos = SkipJsonSpaces(text, end);
        if (pos >= text.size())
            return false;
        if (text[pos] == ']') {
            out.close = pos;
            return true;
        }
        if (text[pos] != ',')
            return false;
        pos = SkipJsonSpaces(text, pos + 1);
    }
    return false;
}

}  // namespace

bool FindJsonArrayElements(std::string_view text, std::string_view key, int depthLimit, JsonArrayElements& out)
{
    constexpr size_t npos = std::string_view::npos;
    if (depthLimit <= static_cast<int>(kDepthMargin) + 3)
        return false;
    const size_t limit = static_cast<size_t>(depthLimit) - kDepthMargin;
    size_t pos = SkipJsonSpaces(text, 0);
    if (pos >= text.size() || text[pos] != '{')
        return false;
    ++pos;
    bool found = false;
    // The top-level object's own tokens; every value in brackets is stepped over whole.
    while (pos < text.size()) {
        const char c = text[pos];
        switch (c) {
            case '"': {
                const size_t begin = pos + 1;
                const size_t end = SkipJsonString(text, begin);
                if (end == npos)
                    return false;
                pos = end;
                const size_t colon = SkipJsonSpaces(text, end);
                if (colon >= text.size() || text[colon] != ':')
                    continue;
                // A member name: one with an escape may spell `key` another way.
                if (text.substr(begin, end - 1 - begin).find('\\') != std::string_view::npos)
                    return false;
                if (text.substr(begin, end - 1 - begin) != key)
                    continue;
                if (found)
                    return false;
                found = true;
                const size_t open = SkipJsonSpaces(text, colon + 1);
                if (open >= text.size() || text[open] != '[' || !ScanJsonElements(text, open, limit, out))
                    return false;
                pos = out.close + 1;
                continue;
            }
            case '{':
            case '[':
                pos = SkipJsonBlock(text, pos, 2, limit);
                if (pos == npos)
                    return false;
                continue;
            case '}':
                return found;
            case ']':
            case '/':
            case '\'':
                return false;
            default:
                break;
        }
        ++pos;
    }
    return false;
}
