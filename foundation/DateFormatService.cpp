#include "foundation/DateFormatService.h"

#include "foundation/FLData.h"
#include "foundation/OVPreferences.h"

namespace {

// Every non-overlapping occurrence of from, left to right.
void ReplaceEvery(std::string& text, const std::string& from, const std::string& to)
{
    std::string out;
    out.reserve(text.size() + 8);
    size_t start = 0;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
        out.append(text, start, at - start);
        out += to;
        start = at + from.size();
    }
    out.append(text, start, std::string::npos);
    text = std::move(out);
}

// The letter wherever it is not already the letter of a "%" directive: the
// replacements "([^%])x" -> "$1<to>" and then "^x" -> "<to>". A match takes
// the letter and the character before it, so the next match can begin no
// earlier than the character after the letter.
void ReplaceLoneLetter(std::string& text, char letter, const std::string& to)
{
    std::string out;
    out.reserve(text.size() + 8);
    size_t i = 0;
    if (!text.empty() && text[0] == letter) {
        // "^x" runs after the first replacement, which never changes the first character.
        out += to;
        i = 1;
    }
    for (; i < text.size(); ++i) {
        if (text[i] == letter && i > 0 && text[i - 1] != '%') {
            out += to;
            if (i + 1 < text.size()) {
                // The next character cannot begin a match: it would have to be the group.
                out += text[i + 1];
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    text = std::move(out);
}

}  // namespace

// The pictures' letters are fixed literals, so plain replacements give the
// same text as the ordered regular-expression table without a regex engine.
std::string DateFormatService::ConvertLocaleDatePattern(std::string picture) const
{
    ReplaceEvery(picture, "dddd", "%A");
    ReplaceEvery(picture, "ddd", "%a");
    ReplaceEvery(picture, "dd", "%d");
    ReplaceLoneLetter(picture, 'd', "%d");
    ReplaceEvery(picture, "MMMM", "%B");
    ReplaceEvery(picture, "MMM", "%b");
    ReplaceEvery(picture, "MM", "%m");
    ReplaceEvery(picture, "M", "%m");
    ReplaceEvery(picture, "yyyyy", "%Y");
    ReplaceEvery(picture, "yyyy", "%Y");
    ReplaceEvery(picture, "yy", "%Y");
    ReplaceLoneLetter(picture, 'y', "%Y");
    return picture;
}

int DateFormatService::GetPreferredDateOrder()
{
    if (gPreferences != nullptr) {
        const FLLibrary::FLData preference = gPreferences->Get(kPreferredDateOrderKey);
        if (preference.HasValue() && preference.GetInt() != 0)
            return preference.GetInt();
    }

    const std::string pattern = GetShortDatePattern();
    const size_t year = pattern.find("%Y");
    const size_t month = pattern.find("%m");
    const size_t day = pattern.find("%d");
    if (year == std::string::npos || month == std::string::npos || day == std::string::npos)
        return 3;
    if (year < month && month < day)
        return 1;
    if (day < month && month < year)
        return 2;
    return 3;
}
