#include "foundation/TextUtils.h"

#include "foundation/Regex.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <locale>
#include <new>
#include <stdexcept>
#include <string_view>

namespace {

// ---- Byte tables ----

using ByteSet = std::array<bool, 256>;

ByteSet MakeByteSet(const std::string& characters)
{
    ByteSet set{};
    for (char c : characters)
        set[static_cast<unsigned char>(c)] = true;
    return set;
}

constexpr bool IsAsciiAlnum(int c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// ECMAScript's \w without the unicode flag.
constexpr bool IsWordChar(char c)
{
    return IsAsciiAlnum(static_cast<unsigned char>(c)) || c == '_';
}

// ---- Shared locale for case-insensitive work ----

struct LowerTable {
    std::array<unsigned char, 256> map;
};

// Texts are UTF-8 whatever the locale's character set. A byte table of a single-byte character
// set (de_DE is ISO-8859-1) would lower the lead byte 0xC3 to 0xE3 and corrupt the text, so only
// ASCII letters are taken from the locale, and only where they stay ASCII; every other byte maps
// to itself (under a UTF-8 locale the table already does that).
LowerTable MakeLowerTable(const std::locale& locale)
{
    const auto& ctype = std::use_facet<std::ctype<char>>(locale);
    LowerTable table{};
    for (int i = 0; i < 256; ++i) {
        const auto lowered = static_cast<unsigned char>(ctype.tolower(static_cast<char>(i)));
        table.map[i] = i < 0x80 && lowered < 0x80 ? lowered : static_cast<unsigned char>(i);
    }
    return table;
}

const LowerTable& ClassicLowerTable()
{
    static const LowerTable table = MakeLowerTable(std::locale::classic());
    return table;
}

// Null until the first case-insensitive comparison switches to the user's locale.
std::atomic<const LowerTable*> g_lowerTable{nullptr};

const LowerTable& CurrentLowerTable()
{
    const LowerTable* table = g_lowerTable.load(std::memory_order_acquire);
    return table ? *table : ClassicLowerTable();
}

void SwitchToUserLocale()
{
    static const bool switched = [] {
        const LowerTable* chosen = &ClassicLowerTable();
        try {
            static const LowerTable user = MakeLowerTable(std::locale(""));
            chosen = &user;
        } catch (const std::runtime_error&) {
            // An environment naming a locale that is not installed keeps the classic one.
        }
        g_lowerTable.store(chosen, std::memory_order_release);
        return true;
    }();
    (void)switched;
}

// ---- UTF-8 sequences ----

constexpr bool IsCont(unsigned char c)
{
    return c >= 0x80 && c <= 0xBF;
}

// Length (2 to 4) of the well-formed multi-byte sequence starting at p, or 0. Reads the
// following bytes one at a time and stops at the first that does not fit.
size_t WellFormedSequenceLength(const unsigned char* p, const unsigned char* end)
{
    const unsigned char lead = *p;
    const size_t left = static_cast<size_t>(end - p);
    if (lead >= 0xC2 && lead <= 0xDF)
        return left >= 2 && IsCont(p[1]) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 2)
            return 0;
        const unsigned char lo = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char hi = lead == 0xED ? 0x9F : 0xBF;
        if (p[1] < lo || p[1] > hi)
            return 0;
        return left >= 3 && IsCont(p[2]) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 2)
            return 0;
        const unsigned char lo = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = lead == 0xF4 ? 0x8F : 0xBF;
        if (p[1] < lo || p[1] > hi)
            return 0;
        if (left < 3 || !IsCont(p[2]))
            return 0;
        return left >= 4 && IsCont(p[3]) ? 4 : 0;
    }
    return 0;
}

[[noreturn]] void ThrowBadConversion()
{
    throw std::range_error("bad conversion");
}

// ---- Base64 ----

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two output characters for every 12-bit value, stored as one 16-bit unit in memory order, so
// each 3-byte group costs two lookups and the characters are stored eight at a time.
constexpr std::array<uint16_t, 4096> MakeBase64PairTable()
{
    std::array<uint16_t, 4096> table{};
    for (int i = 0; i < 4096; ++i) {
        const auto first = static_cast<uint16_t>(static_cast<unsigned char>(kBase64Alphabet[i >> 6]));
        const auto second = static_cast<uint16_t>(static_cast<unsigned char>(kBase64Alphabet[i & 63]));
        table[i] =
            std::endian::native == std::endian::little ? uint16_t(first | second << 8) : uint16_t(first << 8 | second);
    }
    return table;
}
constexpr std::array<uint16_t, 4096> kBase64Pairs = MakeBase64PairTable();

uint64_t LoadBigEndian64(const unsigned char* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::little)
        v = __builtin_bswap64(v);
    return v;
}

// The four characters of the 6 bytes in the top 48 bits of v, as 8 bytes in memory order.
uint64_t Base64EightChars(uint64_t v)
{
    const uint16_t* pairs = kBase64Pairs.data();
    const uint64_t a = pairs[(v >> 52) & 0xFFF], b = pairs[(v >> 40) & 0xFFF];
    const uint64_t c = pairs[(v >> 28) & 0xFFF], d = pairs[(v >> 16) & 0xFFF];
    if constexpr (std::endian::native == std::endian::little)
        return a | b << 16 | c << 32 | d << 48;
    else
        return a << 48 | b << 32 | c << 16 | d;
}

// Output length for count input bytes, or false when it does not fit in size_t (with room for
// a terminator).
bool Base64Length(size_t count, size_t& length)
{
    const size_t groups = count / 3 + (count % 3 != 0 ? 1 : 0);
    if (groups > (SIZE_MAX - 1) / 4)
        return false;
    length = groups * 4;
    return true;
}

// Encodes count / 3 whole groups; returns the number of input bytes consumed.
size_t Base64EncodeGroups(const unsigned char* in, size_t count, char* out)
{
    size_t groups = count / 3;
    const size_t consumed = groups * 3;
    // Twelve bytes to sixteen characters per turn from two overlapping 8-byte loads; the second
    // load reads two bytes past the twelve, so at least five groups must remain.
    while (groups >= 5) {
        const uint64_t first = Base64EightChars(LoadBigEndian64(in));
        const uint64_t second = Base64EightChars(LoadBigEndian64(in + 6));
        std::memcpy(out, &first, 8);
        std::memcpy(out + 8, &second, 8);
        in += 12;
        out += 16;
        groups -= 4;
    }
    const uint16_t* pairs = kBase64Pairs.data();
    for (; groups != 0; --groups) {
        const uint32_t v = (uint32_t(in[0]) << 16) | (uint32_t(in[1]) << 8) | in[2];
        std::memcpy(out, &pairs[v >> 12], 2);
        std::memcpy(out + 2, &pairs[v & 0xFFF], 2);
        in += 3;
        out += 4;
    }
    return consumed;
}

// The last group of a count that is not a multiple of three: four characters with "=" fill.
void Base64EncodeTail(const unsigned char* in, size_t left, char* out)
{
    const uint32_t v = (uint32_t(in[0]) << 16) | (left == 2 ? uint32_t(in[1]) << 8 : 0);
    out[0] = kBase64Alphabet[v >> 18];
    out[1] = kBase64Alphabet[(v >> 12) & 63];
    out[2] = left == 2 ? kBase64Alphabet[(v >> 6) & 63] : '=';
    out[3] = '=';
}

void Base64EncodeInto(const unsigned char* in, size_t count, char* out)
{
    const size_t consumed = Base64EncodeGroups(in, count, out);
    if (consumed != count)
        Base64EncodeTail(in + consumed, count - consumed, out + consumed / 3 * 4);
}

void ReportBase64AllocationFailure()
{
    std::cout << "ERROR: base64 could not allocate enough memory." << std::endl
              << "I must stop because I could not get enough" << std::endl;
}

// ---- Escaping ----

// The letter written after a backslash for each byte that needs one; 0 for every other byte.
constexpr std::array<char, 256> MakeScriptEscapes()
{
    std::array<char, 256> table{};
    table['\\'] = '\\';
    table['\''] = '\'';
    table['"'] = '"';
    table['\n'] = 'n';
    table['\r'] = 'r';
    return table;
}
constexpr std::array<char, 256> kScriptEscape = MakeScriptEscapes();

constexpr std::array<bool, 256> MakeRegexMeta()
{
    std::array<bool, 256> table{};
    for (const char* p = "-[]{}()*+?.,\\^$|#"; *p; ++p)
        table[static_cast<unsigned char>(*p)] = true;
    return table;
}
constexpr std::array<bool, 256> kRegexMeta = MakeRegexMeta();

// ---- Numbers ----

constexpr bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads [space][sign]digits like the C run-time, without depending on the locale. Returns
// false when no digit follows; `overflow` is set when the value leaves the 64-bit range.
bool ReadLeadingInteger(const std::string& text, int64_t& value, bool& overflow)
{
    size_t i = 0;
    while (i < text.size() && IsCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return false;
    uint64_t magnitude = 0;
    overflow = false;
    const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const uint64_t digit = uint64_t(text[i] - '0');
        if (magnitude > (limit - digit) / 10) {
            overflow = true;
            magnitude = limit;
        } else if (!overflow) {
            magnitude = magnitude * 10 + digit;
        }
    }
    if (negative)
        value = magnitude == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -int64_t(magnitude);
    else
        value = int64_t(magnitude);
    return true;
}

int ClampToInt(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

}  // namespace

// ---- Case-insensitive comparison and case mapping ----

std::string ToLowerLocale(const std::string& text)
{
    const auto& map = CurrentLowerTable().map;
    std::string out(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i)
        out[i] = static_cast<char>(map[static_cast<unsigned char>(text[i])]);
    return out;
}

std::string ToUpperAscii(const std::string& text)
{
    std::string out = text;
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

bool ContainsIgnoreCase(const std::string& text, const std::string& part)
{
    return FindIgnoreCase(text, part) != std::string::npos;
}

bool EqualsIgnoreCase(const std::string& a, const std::string& b)
{
    SwitchToUserLocale();
    if (a.size() != b.size())
        return false;
    const auto& map = CurrentLowerTable().map;
    for (size_t i = 0; i < a.size(); ++i) {
        if (map[static_cast<unsigned char>(a[i])] != map[static_cast<unsigned char>(b[i])])
            return false;
    }
    return true;
}

size_t FindIgnoreCase(const std::string& text, const std::string& part)
{
    SwitchToUserLocale();
    return ToLowerLocale(text).find(ToLowerLocale(part));
}

bool StartsWithIgnoreCase(const std::string& text, const std::string& prefix)
{
    SwitchToUserLocale();
    if (prefix.size() > text.size())
        return false;
    // Lower-casing maps byte to byte, so "found at 0" is a prefix comparison.
    const auto& map = CurrentLowerTable().map;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (map[static_cast<unsigned char>(text[i])] != map[static_cast<unsigned char>(prefix[i])])
            return false;
    }
    return true;
}

// ---- UTF-8 checking and conversion ----

std::string SanitizeUtf8(const std::string& text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    std::string out;
    out.reserve(text.size());
    while (p < end && *p != 0) {
        const unsigned char c = *p;
        if ((c >= 0x20 && c <= 0x7E) || c == '\t' || c == '\n' || c == '\r') {
            out.push_back(static_cast<char>(c));
            ++p;
            continue;
        }
        const size_t length = WellFormedSequenceLength(p, end);
        if (length != 0) {
            out.append(reinterpret_cast<const char*>(p), length);
            p += length;
        } else {
            out.push_back('?');
            ++p;
        }
    }
    return out;
}

bool IsValidUtf8(const std::string& text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end && *p != 0) {
        if (*p < 0x7F) {
            ++p;
            continue;
        }
        const size_t length = WellFormedSequenceLength(p, end);
        if (length == 0)
            return false;
        p += length;
    }
    return true;
}

// Plain printable ASCII is let through eight bytes at a time.
bool IsCleanUtf8(const std::string& text)
{
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHighs = 0x8080808080808080ULL;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        if (n - i >= 8) {
            uint64_t w;
            std::memcpy(&w, p + i, 8);
            const uint64_t below20 = (w - kOnes * 0x20) & ~w;  // high bit set where a byte < 0x20
            const uint64_t x7f = w ^ (kOnes * 0x7F);
            const uint64_t is7f = (x7f - kOnes) & ~x7f;  // high bit set where a byte is 0x7F
            if (((below20 | is7f | w) & kHighs) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = p[i];
        if ((c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r') {
            ++i;
            continue;
        }
        if (c < 0x80)
            return false;  // a zero byte, another control byte or 0x7F
        // Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
        const size_t left = n - i;
        auto cont = [&](size_t k) { return k < left && p[i + k] >= 0x80 && p[i + k] <= 0xBF; };
        size_t length = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            length = cont(1) ? 2 : 0;
        } else if (c >= 0xE0 && c <= 0xEF) {
            const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80;
            const unsigned char hi = c == 0xED ? 0x9F : 0xBF;
            length = left >= 3 && p[i + 1] >= lo && p[i + 1] <= hi && cont(2) ? 3 : 0;
        } else if (c >= 0xF0 && c <= 0xF4) {
            const unsigned char lo = c == 0xF0 ? 0x90 : 0x80;
            const unsigned char hi = c == 0xF4 ? 0x8F : 0xBF;
            length = left >= 4 && p[i + 1] >= lo && p[i + 1] <= hi && cont(2) && cont(3) ? 4 : 0;
        }
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string ToXmlText(const std::string& text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    std::string out;
    out.reserve(text.size());
    while (p < end) {
        const unsigned char c = *p;
        if ((c >= 0x20 && c <= 0x7E) || c == '\t' || c == '\n' || c == '\r') {
            out.push_back(static_cast<char>(c));
            ++p;
            continue;
        }
        const size_t length = c >= 0x80 ? WellFormedSequenceLength(p, end) : 0;
        if (length != 0) {
            out.append(reinterpret_cast<const char*>(p), length);
            p += length;
        } else {
            out.push_back('?');
            ++p;
        }
    }
    return out;
}

std::u16string Utf8ToWide(const std::string& text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    std::u16string out;
    out.reserve(text.size());
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            out.push_back(c);
            ++p;
            continue;
        }
        const size_t length = WellFormedSequenceLength(p, end);
        uint32_t cp = 0;
        switch (length) {
            case 2:
                cp = (uint32_t(c & 0x1F) << 6) | (p[1] & 0x3F);
                break;
            case 3:
                cp = (uint32_t(c & 0x0F) << 12) | (uint32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
                break;
            case 4:
                cp = (uint32_t(c & 0x07) << 18) | (uint32_t(p[1] & 0x3F) << 12) | (uint32_t(p[2] & 0x3F) << 6) |
                     (p[3] & 0x3F);
                break;
            default:
                ThrowBadConversion();
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        p += length;
    }
    return out;
}

std::string WideToUtf8(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size() * 3 / 2);
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                ThrowBadConversion();
            cp = 0x10000 + ((cp - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
            ++i;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            ThrowBadConversion();
        }
        AppendUtf8(out, cp);
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// ---- Splitting, joining and trimming ----

std::vector<std::string> SplitString(const std::string& text, const std::string& delimiters, bool skipEmpty)
{
    const ByteSet isDelimiter = MakeByteSet(delimiters);
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!isDelimiter[static_cast<unsigned char>(text[i])])
            continue;
        if (!skipEmpty || i > start)
            pieces.emplace_back(text, start, i - start);
        start = i + 1;
    }
    if (!skipEmpty || start < text.size())
        pieces.emplace_back(text, start);
    return pieces;
}

std::pair<size_t, size_t> FindFirstOfStrings(const std::string& text, const std::vector<std::string>& separators)
{
    std::pair<size_t, size_t> best{text.size(), 0};
    bool found = false;
    for (const std::string& separator : separators) {
        if (separator.empty())
            continue;
        const size_t position = text.find(separator);
        if (position != std::string::npos && (!found || position < best.first)) {
            best = {position, separator.size()};
            found = true;
        }
    }
    return best;
}

std::vector<std::string> SplitByStrings(const std::string& text, const std::vector<std::string>& separators,
                                        bool skipEmpty)
{
    // Each separator's next occurrence is remembered and searched again only once the cursor
    // has passed it, so a long text with many pieces costs one scan per separator, not one per
    // piece. An empty separator would match everywhere without moving the cursor; it is skipped.
    std::vector<size_t> next(separators.size(), std::string::npos);
    for (size_t s = 0; s < separators.size(); ++s) {
        if (!separators[s].empty())
            next[s] = text.find(separators[s]);
    }
    std::vector<std::string> pieces;
    size_t cursor = 0;
    for (;;) {
        size_t best = separators.size();
        for (size_t s = 0; s < separators.size(); ++s) {
            if (next[s] != std::string::npos && (best == separators.size() || next[s] < next[best]))
                best = s;
        }
        if (best == separators.size())
            break;
        const size_t position = next[best];
        if (!skipEmpty || position > cursor)
            pieces.emplace_back(text, cursor, position - cursor);
        cursor = position + separators[best].size();
        for (size_t s = 0; s < separators.size(); ++s) {
            if (next[s] != std::string::npos && next[s] < cursor)
                next[s] = text.find(separators[s], cursor);
        }
    }
    if (!skipEmpty || cursor < text.size())
        pieces.emplace_back(text, cursor);
    return pieces;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    // Both separators are single bytes, so cutting at the byte set gives the same pieces as
    // the separator list "\n", "\r". A "?" is ordinary text and never cuts a line.
    return SplitString(text, "\n\r");
}

std::string JoinStrings(const std::vector<std::string>& items, const std::string& separator)
{
    if (items.empty())
        return {};
    size_t total = separator.size() * (items.size() - 1);
    for (const std::string& item : items)
        total += item.size();
    std::string out;
    out.reserve(total);
    for (size_t i = 0; i < items.size(); ++i) {
        if (i != 0)
            out += separator;
        out += items[i];
    }
    return out;
}

void TrimLeft(std::string& text, const std::string& characters)
{
    const size_t first = text.find_first_not_of(characters);
    if (first == std::string::npos)
        text.clear();
    else
        text.erase(0, first);
}

void TrimRight(std::string& text, const std::string& characters)
{
    const size_t last = text.find_last_not_of(characters);
    if (last == std::string::npos)
        text.clear();
    else
        text.erase(last + 1);
}

std::string TrimCopy(const std::string& text, const std::string& characters)
{
    std::string out = text;
    TrimLeft(out, characters);
    TrimRight(out, characters);
    return out;
}

std::string TakeUntil(std::string& source, const std::string& delimiters)
{
    const size_t position = source.find_first_of(delimiters);
    std::string taken;
    if (position == std::string::npos) {
        taken.swap(source);
    } else {
        taken.assign(source, 0, position);
        source.erase(0, position);
    }
    return taken;
}

void ErasePrefixLength(std::string& text, const std::string& prefix)
{
    text.erase(0, std::min(prefix.size(), text.size()));
}

bool ContainsAnyOf(const std::string& text, const std::string& characters)
{
    return text.find_first_of(characters) != std::string::npos;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return;
    size_t position = text.find(from);
    if (position == std::string::npos)
        return;
    std::string out;
    out.reserve(text.size());
    size_t last = 0;
    while (position != std::string::npos) {
        out.append(text, last, position - last);
        out += to;
        last = position + from.size();
        position = text.find(from, last);
    }
    out.append(text, last);
    text.swap(out);
}

// ---- Escaping ----

std::string XmlEscape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out.push_back(c);
                break;
        }
    }
    return out;
}

std::string XmlUnescape(const std::string& text)
{
    // One pass: a decoded "&" is never read again, so "&amp;lt;" gives "&lt;".
    static constexpr std::pair<std::string_view, char> kReferences[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&amp;", '&'}};
    std::string out;
    out.reserve(text.size());
    const std::string_view view(text);
    for (size_t i = 0; i < view.size();) {
        if (view[i] == '&') {
            bool decoded = false;
            for (const auto& [reference, character] : kReferences) {
                if (view.compare(i, reference.size(), reference) == 0) {
                    out.push_back(character);
                    i += reference.size();
                    decoded = true;
                    break;
                }
            }
            if (decoded)
                continue;
        }
        out.push_back(view[i]);
        ++i;
    }
    return out;
}

namespace {

bool IsLineOrParagraphSeparator(const char* p, const char* end)
{
    return end - p >= 3 && static_cast<unsigned char>(p[0]) == 0xE2 && static_cast<unsigned char>(p[1]) == 0x80 &&
           (static_cast<unsigned char>(p[2]) == 0xA8 || static_cast<unsigned char>(p[2]) == 0xA9);
}

// Sixteen bytes at a time through the compiler's portable vector extension (SSE2 on x86-64):
// most of a page's text needs no escape and is counted and copied a block at a time.
using ByteBlock = unsigned char __attribute__((vector_size(16)));
constexpr size_t kBlockBytes = sizeof(ByteBlock);

// Number of bytes among the 16 at p that take a backslash escape; `lead` is set when the block
// holds a byte E2, which may start U+2028 or U+2029 and sends the caller byte by byte.
unsigned ScanScriptBlock(const char* p, bool& lead)
{
    ByteBlock v;
    std::memcpy(&v, p, kBlockBytes);
    const auto escapes = (v == '\\') | (v == '\'') | (v == '"') | (v == '\n') | (v == '\r');
    const auto leads = v == 0xE2;
    uint64_t e[2], l[2];
    std::memcpy(e, &escapes, sizeof e);
    std::memcpy(l, &leads, sizeof l);
    lead = (l[0] | l[1]) != 0;
    // Each matching byte is 0xFF; keep one bit per byte and add the bytes up by multiplication.
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    return unsigned(((e[0] & kOnes) * kOnes) >> 56) + unsigned(((e[1] & kOnes) * kOnes) >> 56);
}

// Exact length of the escaped text, so the output is allocated once (page updates run to
// megabytes; growing by doubling would copy them again).
size_t EscapedScriptLength(const char* p, const char* end)
{
    size_t length = static_cast<size_t>(end - p);
    while (p < end) {
        const char* stop = end;
        if (static_cast<size_t>(end - p) >= kBlockBytes) {
            bool lead = false;
            const unsigned escapes = ScanScriptBlock(p, lead);
            if (!lead) {
                length += escapes;
                p += kBlockBytes;
                continue;
            }
            stop = p + kBlockBytes;
        }
        while (p < stop) {
            const auto c = static_cast<unsigned char>(*p);
            if (c == 0xE2 && IsLineOrParagraphSeparator(p, end)) {
                length += 3;  // 3 bytes become the 6 characters \u2028
                p += 3;
            } else {
                length += kScriptEscape[c] != 0;
                ++p;
            }
        }
    }
    return length;
}

}  // namespace

std::string EscapeForScript(const std::string& text)
{
    size_t length = text.size();
    if (length != 0 && text[length - 1] == '\n')
        --length;
    const char* p = text.data();
    const char* end = p + length;
    std::string out;
    out.reserve(EscapedScriptLength(p, end));
    // Written into a small buffer and appended from there, so the output is written once
    // instead of being zeroed first. One block of input gives at most 2 x 18 characters (a
    // separator may run 2 bytes past the block) and the writer below needs one spare byte.
    char chunk[4096];
    char* o = chunk;
    char* const flushAt = chunk + sizeof chunk - 64;
    while (p < end) {
        if (o >= flushAt) {
            out.append(chunk, static_cast<size_t>(o - chunk));
            o = chunk;
        }
        const char* stop = end;
        if (static_cast<size_t>(end - p) >= kBlockBytes) {
            bool lead = false;
            if (ScanScriptBlock(p, lead) == 0 && !lead) {
                std::memcpy(o, p, kBlockBytes);
                o += kBlockBytes;
                p += kBlockBytes;
                continue;
            }
            stop = p + kBlockBytes;
        }
        // What is left of the text is shorter than a block only once, at its end, so the
        // chunk's margin holds there too.
        while (p < stop) {
            const auto c = static_cast<unsigned char>(*p);
            if (c == 0xE2 && IsLineOrParagraphSeparator(p, end)) {
                // U+2028 and U+2029 end a line inside a string literal for engines older than
                // ES2019; escaped they give the same value everywhere.
                std::memcpy(o, static_cast<unsigned char>(p[2]) == 0xA8 ? "\\u2028" : "\\u2029", 6);
                o += 6;
                p += 3;
                continue;
            }
            // Branch-free: always write two bytes, keep the second only for an escape.
            const char escape = kScriptEscape[c];
            o[0] = escape != 0 ? '\\' : static_cast<char>(c);
            o[1] = escape;
            o += escape != 0 ? 2 : 1;
            ++p;
        }
    }
    out.append(chunk, static_cast<size_t>(o - chunk));
    return out;
}

void EscapeForScriptInPlace(std::string& text)
{
    text = EscapeForScript(text);
}

std::string EscapeParentheses(const std::string& text)
{
    std::string out = text;
    ReplaceAll(out, "(", "&#40;");
    ReplaceAll(out, ")", "&#41;");
    return out;
}

std::string UnescapeParentheses(const std::string& text)
{
    std::string out = text;
    ReplaceAll(out, "&#40;", "(");
    ReplaceAll(out, "&#41;", ")");
    return out;
}

std::string EscapeCsvField(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '"')
            out += "\"\"";
        else if (c == '\t')
            out += "\\t";
        else
            out.push_back(c);
    }
    return out;
}

std::string NormalizePathSeparators(const std::string& text)
{
    std::string out = text;
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

// ---- Percent-encoding and base64 ----

std::string UrlEncode(const std::string& text)
{
    std::string out;
    out.reserve(text.size() * 3);
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsAsciiAlnum(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kUpperHexDigits[c >> 4]);
            out.push_back(kUpperHexDigits[c & 15]);
        }
    }
    return out;
}

std::string UrlDecode(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const uint8_t high = HexDigitValue(text[i + 1]);
            const uint8_t low = HexDigitValue(text[i + 2]);
            if (high != kNotHexDigit && low != kNotHexDigit) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::unique_ptr<char[]> Base64EncodeBytes(const void* bytes, size_t count, size_t& length)
{
    length = 0;
    size_t needed = 0;
    std::unique_ptr<char[]> out;
    if (Base64Length(count, needed))
        out.reset(new (std::nothrow) char[needed + 1]);
    if (!out) {
        ReportBase64AllocationFailure();
        return nullptr;
    }
    if (count != 0)
        Base64EncodeInto(static_cast<const unsigned char*>(bytes), count, out.get());
    out[needed] = '\0';
    length = needed;
    return out;
}

bool Base64EncodeAppend(std::string& out, const void* bytes, size_t count)
{
    size_t needed = 0;
    try {
        if (!Base64Length(count, needed) || needed > out.max_size() - out.size())
            throw std::bad_alloc();
        out.reserve(out.size() + needed);
    } catch (const std::exception&) {
        ReportBase64AllocationFailure();
        return false;
    }
    // Encoded through a small buffer that stays in the first-level cache and appended from
    // there: the output is written once, where resizing first would zero it and write it again.
    constexpr size_t kChunkBytes = 3 * 1024;
    char chunk[kChunkBytes / 3 * 4];
    const auto* in = static_cast<const unsigned char*>(bytes);
    size_t left = count;
    while (left >= 3) {
        const size_t consumed = Base64EncodeGroups(in, std::min(left, kChunkBytes), chunk);
        out.append(chunk, consumed / 3 * 4);
        in += consumed;
        left -= consumed;
    }
    if (left != 0) {
        Base64EncodeTail(in, left, chunk);
        out.append(chunk, 4);
    }
    return true;
}

std::string Base64Encode(const std::string& text)
{
    std::string out;
    if (!Base64EncodeAppend(out, text.data(), text.size()))
        return {};
    return out;
}

// ---- Path parts ----

std::string GetFileExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string GetFileName(const std::string& path)
{
    const size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

bool IsPlainName(const std::string& name)
{
    if (name.empty() || name[0] == '.')
        return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

std::string GetFileStem(const std::string& path)
{
    const size_t separator = path.find_last_of("/\\");
    if (separator == std::string::npos)
        return path;
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < separator)
        return path.substr(separator + 1);
    return path.substr(separator + 1, dot - separator - 1);
}

std::string GetDirectory(const std::string& path)
{
    const size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(0, separator);
}

// ---- URL schemes and regular expressions ----
// The fixed patterns ("^\w+://", "(\w+)://", "\w+://" and the metacharacter class) are matched
// by hand: the results are those of the patterns, without compiling anything.

bool HasUrlScheme(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && IsWordChar(text[i]))
        ++i;
    return i > 0 && text.compare(i, 3, "://") == 0;
}

std::string GetUrlScheme(const std::string& text)
{
    // The leftmost match of "\w+://" is the word run before the first "://" that has one.
    for (size_t p = text.find("://"); p != std::string::npos; p = text.find("://", p + 1)) {
        if (p == 0 || !IsWordChar(text[p - 1]))
            continue;
        size_t start = p - 1;
        while (start > 0 && IsWordChar(text[start - 1]))
            --start;
        return ToLowerLocale(text.substr(start, p - start));
    }
    return {};
}

std::string StripUrlScheme(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    size_t cursor = 0;
    size_t p = text.find("://");
    while (p != std::string::npos) {
        if (p > cursor && IsWordChar(text[p - 1])) {
            size_t start = p - 1;
            while (start > cursor && IsWordChar(text[start - 1]))
                --start;
            out.append(text, cursor, start - cursor);
            cursor = p + 3;
            p = text.find("://", cursor);
        } else {
            p = text.find("://", p + 1);
        }
    }
    out.append(text, cursor);
    return out;
}

std::string StripRegexMetacharacters(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (!kRegexMeta[static_cast<unsigned char>(c)])
            out.push_back(c);
    }
    return out;
}

bool RegexSearch(const std::string& text, const std::string& pattern)
{
    return Regex(pattern).Search(text);
}

// ---- Numbers and ordering ----

std::string IntToString(int32_t value)
{
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string FormatTwoDigits(int32_t value)
{
    return FormatTwoDigitsInt64(value);
}

std::string FormatTwoDigitsInt64(int64_t value)
{
    // "%02lld" / "%03lld": the minus sign takes one of the three places of a negative value.
    char digits[24];
    const bool negative = value < 0;
    const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    const auto result = std::to_chars(digits, digits + sizeof digits, magnitude);
    std::string out;
    if (negative)
        out.push_back('-');
    if (result.ptr - digits < 2)
        out.push_back('0');
    out.append(digits, result.ptr);
    return out;
}

std::vector<int32_t> ParseIntList(const std::string& text, const std::string& delimiters)
{
    std::vector<int32_t> values;
    for (const std::string& piece : SplitString(text, delimiters)) {
        int64_t value = 0;
        bool overflow = false;
        if (!ReadLeadingInteger(piece, value, overflow))
            throw std::invalid_argument("invalid stoi argument");
        if (overflow || value < INT32_MIN || value > INT32_MAX)
            throw std::out_of_range("stoi argument out of range");
        values.push_back(static_cast<int32_t>(value));
    }
    return values;
}

int CompareOutlineNumbers(const std::string& a, const std::string& b)
{
    const std::vector<std::string> partsA = SplitString(a, ".");
    const std::vector<std::string> partsB = SplitString(b, ".");
    // A part reads like atoi: no digits give 0; out-of-range values saturate instead of being
    // undefined.
    const auto readPart = [](const std::string& part) {
        int64_t value = 0;
        bool overflow = false;
        if (!ReadLeadingInteger(part, value, overflow))
            return int64_t(0);
        return std::clamp<int64_t>(value, INT32_MIN, INT32_MAX);
    };
    const size_t common = std::min(partsA.size(), partsB.size());
    for (size_t i = 0; i < common; ++i) {
        const int64_t difference = readPart(partsA[i]) - readPart(partsB[i]);
        if (difference != 0)
            return ClampToInt(difference);
    }
    return ClampToInt(int64_t(partsA.size()) - int64_t(partsB.size()));
}
