#include "foundation/JsonText.h"

#include <bit>
#include <cstdint>
#include <exception>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The bytes a scan stops at: inside a string only the quote and the backslash count, outside it
// the rest too.
struct JsonScanStops {
    bool stop[256] = {};
    constexpr JsonScanStops()
    {
        for (const unsigned char c : {'"', '\\', '{', '}', '[', ']', '/', '\''})
            stop[c] = true;
    }
};
constexpr JsonScanStops kStops;

// Where the stops are in the text, 64 bytes at a time: a scan then steps from stop to stop
// instead of looking at every byte, and a string costs what its stops cost, not a call.
class JsonStops {
public:
    explicit JsonStops(std::string_view text) : data(text.data()), size(text.size()) {}

    // The first stop at or after `pos`, or the text's size.
    size_t Next(size_t pos)
    {
        for (;;) {
            if (pos >= base && pos - base < kWindow) {
                const uint64_t rest = marks >> (pos - base);
                if (rest != 0)
                    return pos + static_cast<size_t>(std::countr_zero(rest));
                pos = base + kWindow;
            }
            if (pos >= size)
                return size;
            Mark(pos);
        }
    }

private:
    static constexpr size_t kWindow = 64;

    void Mark(size_t from)
    {
        base = from;
        marks = 0;
        const char* window = data + from;
        if (size - from < kWindow) {
            for (size_t i = 0; i < size - from; ++i) {
                if (kStops.stop[static_cast<unsigned char>(window[i])])
                    marks |= uint64_t{1} << i;
            }
            return;
        }
#if defined(__SSE2__)
        // '{' and '[' differ in one bit, as do '}' and ']': one comparison finds each pair.
        const __m128i caseBit = _mm_set1_epi8(0x20);
        const __m128i opening = _mm_set1_epi8('{');
        const __m128i closing = _mm_set1_epi8('}');
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i slash = _mm_set1_epi8('/');
        const __m128i apostrophe = _mm_set1_epi8('\'');
        for (size_t i = 0; i < kWindow; i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + i));
            const __m128i folded = _mm_or_si128(bytes, caseBit);
            const __m128i found = _mm_or_si128(
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(folded, opening), _mm_cmpeq_epi8(folded, closing)),
                             _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash))),
                _mm_or_si128(_mm_cmpeq_epi8(bytes, slash), _mm_cmpeq_epi8(bytes, apostrophe)));
            marks |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(found))) << i;
        }
#else
        for (size_t i = 0; i < kWindow; ++i) {
            if (kStops.stop[static_cast<unsigned char>(window[i])])
                marks |= uint64_t{1} << i;
        }
#endif
    }

    const char* const data;
    const size_t size;
    // No window yet.
    size_t base = SIZE_MAX;
    uint64_t marks = 0;
};

// Past the closing quote of the string whose text starts at `pos`, npos when it has none. As the
// reader does, a backslash takes the byte after it whatever it is.
size_t SkipJsonString(JsonStops& stops, std::string_view text, size_t pos)
{
    for (;;) {
        pos = stops.Next(pos);
        if (pos >= text.size())
            return std::string_view::npos;
        if (text[pos] == '"')
            return pos + 1;
        pos += text[pos] == '\\' ? 2 : 1;
    }
}

size_t SkipJsonString(std::string_view text, size_t pos)
{
    JsonStops stops(text);
    return SkipJsonString(stops, text, pos);
}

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
    JsonStops stops(text);
    const size_t size = text.size();
    while (pos < size) {
        pos = stops.Next(pos);
        if (pos >= size)
            return npos;
        const char c = text[pos];
        switch (c) {
            case '"': {
                pos = SkipJsonString(stops, text, pos + 1);
                if (pos == npos)
                    return npos;
                continue;
            }
            case '\\':
                // Outside a string, a byte like any other: the reader refuses it.
                break;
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
