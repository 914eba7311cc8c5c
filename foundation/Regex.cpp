#include "foundation/Regex.h"

#include <cstdint>
#include <cstdio>

#include "foundation/TextUtils.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

struct Regex::Code {
    pcre2_code* code = nullptr;
    uint32_t pairs = 1;  // ovector pairs a match needs: the whole match and every group
    ~Code() { pcre2_code_free(code); }
};

namespace {

// Bounds backtracking so a hostile pattern or text returns "no match" instead of spinning.
constexpr uint32_t kMatchLimit = 10'000'000;
constexpr uint32_t kDepthLimit = 100'000;

// ECMAScript's white space and line terminators, the set its \s stands for, as class items;
// and the rest of the code points, for a \S inside a class.
constexpr const char* kSpaceItems =
    "\\t\\n\\x0b\\f\\r \\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}"
    "\\x{202f}\\x{205f}\\x{3000}\\x{feff}";
constexpr const char* kNonSpaceItems =
    "\\x{0}-\\x{8}\\x{e}-\\x{1f}\\x{21}-\\x{9f}\\x{a1}-\\x{167f}\\x{1681}-\\x{1fff}"
    "\\x{200b}-\\x{2027}\\x{202a}-\\x{202e}\\x{2030}-\\x{205e}\\x{2060}-\\x{2fff}"
    "\\x{3001}-\\x{fefe}\\x{ff00}-\\x{10ffff}";
// ECMAScript's "." stops at its four line terminators only (PCRE2's at its newline setting).
constexpr const char* kAnyButLineBreak = "[^\\n\\r\\x{2028}\\x{2029}]";

pcre2_match_context* MatchContext()
{
    static pcre2_match_context* context = [] {
        pcre2_match_context* c = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(c, kMatchLimit);
        pcre2_set_depth_limit(c, kDepthLimit);
        return c;
    }();
    return context;
}

// One match block per thread, grown to the largest pattern seen: typed-date parsing runs
// thousands of searches per import, and a block per search was a tenth of its time.
pcre2_match_data* MatchData(uint32_t pairs)
{
    struct Block {
        pcre2_match_data* data = nullptr;
        uint32_t pairs = 0;
        ~Block() { pcre2_match_data_free(data); }
    };
    thread_local Block block;
    if (pairs > block.pairs) {
        pcre2_match_data_free(block.data);
        block.data = pcre2_match_data_create(pairs, nullptr);
        block.pairs = block.data != nullptr ? pairs : 0;
    }
    return block.data;
}

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Four hex digits at `at`, or -1.
long HexQuad(std::string_view pattern, size_t at)
{
    if (at + 4 > pattern.size())
        return -1;
    long value = 0;
    for (size_t i = at; i < at + 4; ++i) {
        if (!IsHex(pattern[i]))
            return -1;
        value = value * 16 + static_cast<long>(HexDigitValue(pattern[i]));
    }
    return value;
}

void AppendCodePoint(std::string& out, long codePoint)
{
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "\\x{%lx}", codePoint);
    out += buffer;
}

// Rewrites an ECMAScript pattern (without the "u" flag) into PCRE2's dialect where the two
// read the same text differently: ".", "\s", "\S" and "\v" take ECMAScript's sets, "\uhhhh"
// pairs become one code point, and an escaped letter that ECMAScript does not know stands for
// itself (PCRE2 would read "\A", "\h" or "\Q" as its own escapes). Groups that ECMAScript does
// not have ("(?i)", "(?>", ...) make the pattern invalid: false.
bool TranslateEcmaScript(std::string_view pattern, std::string& out)
{
    out.reserve(pattern.size() + 32);
    bool inClass = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\\') {
            if (i + 1 >= pattern.size())
                return false;  // ECMAScript refuses a trailing backslash
            const char e = pattern[++i];
            switch (e) {
                case 's':
                    out += inClass ? std::string(kSpaceItems) : std::string("[") + kSpaceItems + "]";
                    break;
                case 'S':
                    out += inClass ? std::string(kNonSpaceItems) : std::string("[^") + kSpaceItems + "]";
                    break;
                case 'v':
                    out += "\\x0b";
                    break;
                case 'u': {
                    const long unit = HexQuad(pattern, i + 1);
                    if (unit < 0) {
                        out += 'u';
                        break;
                    }
                    i += 4;
                    long codePoint = unit;
                    if (unit >= 0xd800 && unit <= 0xdbff && i + 2 < pattern.size() && pattern[i + 1] == '\\' &&
                        pattern[i + 2] == 'u') {
                        const long low = HexQuad(pattern, i + 3);
                        if (low >= 0xdc00 && low <= 0xdfff) {
                            codePoint = 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
                            i += 6;
                        }
                    }
                    if (codePoint >= 0xd800 && codePoint <= 0xdfff)
                        return false;  // a lone surrogate cannot occur in UTF-8 text
                    AppendCodePoint(out, codePoint);
                    break;
                }
                case 'x':
                    if (i + 2 < pattern.size() && IsHex(pattern[i + 1]) && IsHex(pattern[i + 2])) {
                        out += "\\x";
                        out += pattern[i + 1];
                        out += pattern[i + 2];
                        i += 2;
                    } else {
                        out += 'x';
                    }
                    break;
                case 'c':
                    if (i + 1 < pattern.size() && IsAsciiLetter(pattern[i + 1])) {
                        AppendCodePoint(out, pattern[i + 1] % 32);
                        ++i;
                    } else {
                        out += "\\\\c";  // ECMAScript reads the backslash itself
                    }
                    break;
                case '0':
                    if (i + 1 < pattern.size() && pattern[i + 1] >= '0' && pattern[i + 1] <= '9') {
                        out += "\\0";  // a legacy octal escape, read alike
                    } else {
                        out += "\\x{0}";
                    }
                    break;
                case 'k':
                    if (inClass || i + 1 >= pattern.size() || pattern[i + 1] != '<')
                        out += 'k';
                    else
                        out += "\\k";
                    break;
                case 'b':
                case 'B':
                case 'd':
                case 'D':
                case 'w':
                case 'W':
                case 'f':
                case 'n':
                case 'r':
                case 't':
                    out += '\\';
                    out += e;
                    break;
                default:
                    if ((e >= '1' && e <= '9') || !(IsAsciiLetter(e) || (e >= '0' && e <= '9'))) {
                        // Back-references and escaped punctuation; a byte of a UTF-8 sequence is
                        // copied as it stands, so the escaped character is itself.
                        if (static_cast<unsigned char>(e) < 0x80)
                            out += '\\';
                        out += e;
                    } else {
                        out += e;  // identity escape of a letter
                    }
                    break;
            }
            continue;
        }
        if (inClass) {
            if (c == ']')
                inClass = false;
            if (c == '[') {
                out += "\\[";  // no POSIX classes in ECMAScript
                continue;
            }
            out += c;
            continue;
        }
        switch (c) {
            case '[':
                inClass = true;
                out += c;
                if (i + 1 < pattern.size() && pattern[i + 1] == '^') {
                    out += '^';
                    ++i;
                }
                // "[]" and "[^]" are ECMAScript's empty and full classes (PCRE2_ALLOW_EMPTY_CLASS).
                if (i + 1 < pattern.size() && pattern[i + 1] == ']') {
                    out += ']';
                    ++i;
                    inClass = false;
                }
                break;
            case '.':
                out += kAnyButLineBreak;
                break;
            case '(':
                if (i + 1 < pattern.size() && pattern[i + 1] == '?') {
                    const std::string_view rest = pattern.substr(i + 2);
                    const bool known = rest.starts_with(":") || rest.starts_with("=") || rest.starts_with("!") ||
                                       rest.starts_with("<=") || rest.starts_with("<!") ||
                                       (rest.starts_with("<") && rest.size() > 1 && IsAsciiLetter(rest[1]));
                    if (!known)
                        return false;
                }
                out += c;
                break;
            default:
                out += c;
                break;
        }
    }
    return !inClass;
}

}  // namespace

Regex::Regex(std::string_view pattern, unsigned options)
{
    std::string translated;
    if (!TranslateEcmaScript(pattern, translated))
        return;
    uint32_t flags = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_DOLLAR_ENDONLY | PCRE2_MATCH_UNSET_BACKREF |
                     PCRE2_ALLOW_EMPTY_CLASS;
    if (options & IgnoreCase)
        flags |= PCRE2_CASELESS;
    if (options & WholeText)
        flags |= PCRE2_ANCHORED | PCRE2_ENDANCHORED;
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.c_str()), translated.size(), flags,
                                         &error, &offset, nullptr);
    if (compiled == nullptr)
        return;
    pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE);  // optional: falls back to the interpreter
    auto holder = std::make_shared<Code>();
    holder->code = compiled;
    uint32_t captures = 0;
    pcre2_pattern_info(compiled, PCRE2_INFO_CAPTURECOUNT, &captures);
    holder->pairs = captures + 1;
    code = std::move(holder);
}

bool Regex::Search(std::string_view text, std::size_t from) const
{
    Match ignored;
    return Search(text, ignored, from);
}

bool Regex::Search(std::string_view text, Match& match, std::size_t from) const
{
    match.clear();
    if (!code || from > text.size() || text.size() > kMaxSubjectLength)
        return false;
    pcre2_match_data* data = MatchData(code->pairs);
    if (data == nullptr)
        return false;
    const int found =
        pcre2_match(code->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), from, 0, data, MatchContext());
    if (found > 0) {
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
        const uint32_t groups = code->pairs;
        match.resize(groups);
        for (uint32_t i = 0; i < groups; ++i) {
            if (ovector[2 * i] == PCRE2_UNSET)
                continue;
            match[i].start = static_cast<std::ptrdiff_t>(ovector[2 * i]);
            match[i].length = ovector[2 * i + 1] - ovector[2 * i];
        }
    }
    return found > 0;
}

std::string_view Regex::GroupText(std::string_view text, const Match& match, std::size_t group)
{
    if (group >= match.size() || match[group].start < 0)
        return {};
    return text.substr(static_cast<std::size_t>(match[group].start), match[group].length);
}
