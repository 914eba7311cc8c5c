#include "model/FilterText.h"

#include <string_view>

#include "foundation/Regex.h"

namespace {

constexpr std::string_view kTrimmed = " \t\r\n";

const Regex& OperatorWord()
{
    // The trailing "(.*)" of the language's pattern is left to the caller (RestOfLine): taking it
    // through the engine would rescan the whole rest once per operator word.
    static const Regex pattern("^(.*?)\\b(AND|OR|NOT)\\b");
    return pattern;
}

void AppendTrimmed(std::vector<std::string>& out, std::string_view text)
{
    const size_t first = text.find_first_not_of(kTrimmed);
    if (first == std::string_view::npos) {
        return;
    }
    const size_t last = text.find_last_not_of(kTrimmed);
    out.emplace_back(text.substr(first, last - first + 1));
}

// Where "." stops: carriage return, line feed, U+2028 and U+2029.
size_t LineEnd(std::string_view text, size_t from)
{
    for (size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            return i;
        }
        if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
            (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
            return i;
        }
    }
    return text.size();
}

}  // namespace

std::vector<std::string> SplitFilterWords(const std::string& text)
{
    // The language splits the text before the first operator word and the text after it the same
    // way again. The text before it never holds another operator word (the lazy group stops at the
    // first one, and a word boundary before it means the part ends in a non-word character), so it
    // is only trimmed; the text after it becomes the next subject. Like the pattern's "(.*)", that
    // rest ends at the first line break: what follows a line break behind an operator word is not
    // part of the filter.
    std::vector<std::string> pieces;
    std::string_view subject(text);
    bool cutAtLineEnd = false;
    Regex::Match match;
    while (OperatorWord().Search(subject, match)) {
        AppendTrimmed(pieces, Regex::GroupText(subject, match, 1));
        pieces.emplace_back(Regex::GroupText(subject, match, 2));
        const size_t wordEnd = static_cast<size_t>(match[2].start) + match[2].length;
        const size_t end = cutAtLineEnd ? subject.size() : LineEnd(subject, wordEnd);
        cutAtLineEnd = true;
        subject = subject.substr(wordEnd, end - wordEnd);
    }
    AppendTrimmed(pieces, subject);
    return pieces;
}

std::vector<std::string> TokenizeFilterText(const std::string& text)
{
    std::vector<std::string> tokens;
    size_t at = 0;
    while (at < text.size()) {
        size_t paren = text.find_first_of("()", at);
        if (paren == std::string::npos) {
            paren = text.size();
        }
        if (paren > at) {
            for (std::string& piece : SplitFilterWords(text.substr(at, paren - at))) {
                tokens.push_back(std::move(piece));
            }
        }
        if (paren < text.size()) {
            tokens.emplace_back(1, text[paren]);
            ++paren;
        }
        at = paren;
    }
    return tokens;
}
