#include "foundation/Regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

struct Regex::Code {
    pcre2_code* code = nullptr;
    ~Code() { pcre2_code_free(code); }
};

namespace {

// Bounds backtracking so a hostile pattern or text returns "no match" instead of spinning.
constexpr uint32_t kMatchLimit = 10'000'000;
constexpr uint32_t kDepthLimit = 100'000;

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

}  // namespace

Regex::Regex(std::string_view pattern, unsigned options)
{
    uint32_t flags = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_ALT_BSUX | PCRE2_DOLLAR_ENDONLY;
    if (options & IgnoreCase)
        flags |= PCRE2_CASELESS;
    if (options & WholeText)
        flags |= PCRE2_ANCHORED | PCRE2_ENDANCHORED;
    int error = 0;
    PCRE2_SIZE offset = 0;
    // PCRE2 refuses a null pattern pointer, which an empty string_view may carry; the empty
    // pattern is valid and matches everywhere.
    const char* text = pattern.data() != nullptr ? pattern.data() : "";
    pcre2_code* compiled =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text), pattern.size(), flags, &error, &offset, nullptr);
    if (compiled == nullptr)
        return;
    pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE);  // optional: falls back to the interpreter
    auto holder = std::make_shared<Code>();
    holder->code = compiled;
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
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code->code, nullptr);
    if (data == nullptr)
        return false;
    const int found =
        pcre2_match(code->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), from, 0, data, MatchContext());
    if (found > 0) {
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
        const uint32_t groups = pcre2_get_ovector_count(data);
        match.resize(groups);
        for (uint32_t i = 0; i < groups; ++i) {
            if (ovector[2 * i] == PCRE2_UNSET)
                continue;
            match[i].start = static_cast<std::ptrdiff_t>(ovector[2 * i]);
            match[i].length = ovector[2 * i + 1] - ovector[2 * i];
        }
    }
    pcre2_match_data_free(data);
    return found > 0;
}

std::string_view Regex::GroupText(std::string_view text, const Match& match, std::size_t group)
{
    if (group >= match.size() || match[group].start < 0)
        return {};
    return text.substr(static_cast<std::size_t>(match[group].start), match[group].length);
}
