#include "foundation/JsonText.h"

#include <algorithm>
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

// Where a window of up to 64 bytes has quotes, backslashes and the bytes that matter outside
// strings (brackets, and the '/' and '\'' the reader takes for comments), a bit a byte.
struct JsonMarks {
    uint64_t quotes = 0;
    uint64_t backslashes = 0;
    uint64_t others = 0;
};
constexpr size_t kMarkWindow = 64;

JsonMarks MarkJsonWindow(const char* window, size_t size)
{
    JsonMarks marks;
#if defined(__SSE2__)
    if (size == kMarkWindow) {
        // '{' and '[' differ in one bit, as do '}' and ']': one comparison finds each pair.
        const __m128i caseBit = _mm_set1_epi8(0x20);
        const __m128i opening = _mm_set1_epi8('{');
        const __m128i closing = _mm_set1_epi8('}');
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i slash = _mm_set1_epi8('/');
        const __m128i apostrophe = _mm_set1_epi8('\'');
        const auto bits = [](__m128i found, size_t at) {
            return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(found))) << at;
        };
        for (size_t i = 0; i < kMarkWindow; i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + i));
            const __m128i folded = _mm_or_si128(bytes, caseBit);
            marks.quotes |= bits(_mm_cmpeq_epi8(bytes, quote), i);
            marks.backslashes |= bits(_mm_cmpeq_epi8(bytes, backslash), i);
            marks.others |=
                bits(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(folded, opening), _mm_cmpeq_epi8(folded, closing)),
                                  _mm_or_si128(_mm_cmpeq_epi8(bytes, slash), _mm_cmpeq_epi8(bytes, apostrophe))),
                     i);
        }
        return marks;
    }
#endif
    for (size_t i = 0; i < size; ++i) {
        const uint64_t bit = uint64_t{1} << i;
        switch (window[i]) {
            case '"':
                marks.quotes |= bit;
                break;
            case '\\':
                marks.backslashes |= bit;
                break;
            case '{':
            case '}':
            case '[':
            case ']':
            case '/':
            case '\'':
                marks.others |= bit;
                break;
            default:
                break;
        }
    }
    return marks;
}

// Each bit set when an odd number of bits are set at or below it: with the quotes' bits, the
// bytes inside strings (and the opening quotes).
uint64_t PrefixXor(uint64_t bits)
{
    for (unsigned shift = 1; shift < 64; shift *= 2)
        bits ^= bits << shift;
    return bits;
}

// Past the closing quote of the string whose text starts at `pos`, npos when it has none. As the
// reader does, a backslash takes the byte after it whatever it is.
size_t SkipJsonString(std::string_view text, size_t pos)
{
    while (pos < text.size()) {
        if (text[pos] == '"')
            return pos + 1;
        pos += text[pos] == '\\' ? 2 : 1;
    }
    return std::string_view::npos;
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
    // A byte outside strings other than a quote or a backslash: false when the text is not
    // certain to read as brackets.
    const auto take = [&](char c, size_t at, size_t& end) {
        switch (c) {
            case '{':
            case '[':
                if (depth + count + 1 > limit)
                    return false;
                open[count++] = c;
                return true;
            case '}':
            case ']':
                if (open[count - 1] != (c == '}' ? '{' : '['))
                    return false;
                if (--count == 0)
                    end = at + 1;
                return true;
            default:
                // A comment, or a quote the reader takes for one.
                return false;
        }
    };
    const char* const data = text.data();
    const size_t size = text.size();
    bool inString = false;
    size_t end = npos;
    // A window at a time: without a backslash in it, the quotes alone say which of its bytes are
    // inside strings, and only the brackets outside them are looked at.
    while (pos < size) {
        const size_t length = std::min(kMarkWindow, size - pos);
        const JsonMarks marks = MarkJsonWindow(data + pos, length);
        if (marks.backslashes == 0) {
            const uint64_t inside = PrefixXor(marks.quotes) ^ (inString ? ~uint64_t{0} : 0);
            for (uint64_t outside = marks.others & ~inside; outside != 0; outside &= outside - 1) {
                const size_t at = pos + static_cast<size_t>(std::countr_zero(outside));
                if (!take(data[at], at, end))
                    return npos;
                if (end != npos)
                    return end;
            }
            inString = (inside >> (length - 1)) & 1;
            pos += length;
            continue;
        }
        // A byte at a time to the window's end, an escape perhaps taking the byte past it.
        const size_t windowEnd = pos + length;
        while (pos < windowEnd) {
            const char c = data[pos];
            if (inString) {
                if (c == '"')
                    inString = false;
                pos += c == '\\' ? 2 : 1;
                continue;
            }
            if (c == '"') {
                inString = true;
            } else if (((marks.others >> (pos + length - windowEnd)) & 1) != 0) {
                if (!take(c, pos, end))
                    return npos;
                if (end != npos)
                    return end;
            }
            ++pos;
        }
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
