#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The one way this program runs regular expressions: PCRE2, compiled once, reading patterns
// as ECMAScript's RegExp (without the "u" flag) reads them: "." stops at CR, LF, U+2028 and
// U+2029 only; "\s" is ECMAScript's Unicode white space (U+00A0 from a pasted web page among
// it); \d, \w and \b stay ASCII; a back-reference to a group that did not take part matches
// the empty text; "\uhhhh" escapes (pairs too) and identity escapes of letters; "$" only at the
// very end. Where the two still differ: text is read by code points, not UTF-16 units, a group
// inside a repeat keeps its last value instead of being reset, and case is ignored by Unicode
// case folding. libstdc++'s std::regex is avoided: it is slow and recurses on long input.
class Regex {
public:
    enum Options : unsigned {
        None = 0,
        IgnoreCase = 1u << 0,
        WholeText = 1u << 1,  // the match must cover the whole subject
    };

    // One match: the whole match is group 0; an unmatched group has start -1 and length 0.
    struct Group {
        std::ptrdiff_t start = -1;
        std::size_t length = 0;
    };
    using Match = std::vector<Group>;

    Regex() = default;
    explicit Regex(std::string_view pattern, unsigned options = None);

    // False when the pattern did not compile; such a Regex never matches.
    bool IsValid() const { return static_cast<bool>(code); }

    bool Search(std::string_view text, std::size_t from = 0) const;
    // Fills `match` with every group of the first match at or after `from`.
    bool Search(std::string_view text, Match& match, std::size_t from = 0) const;

    // Text of a group of a match, empty when the group did not take part.
    static std::string_view GroupText(std::string_view text, const Match& match, std::size_t group);

    // Longest subject a match looks at; longer text is not recognised, at once.
    static constexpr std::size_t kMaxSubjectLength = 1 << 20;

private:
    struct Code;
    std::shared_ptr<const Code> code;
};
