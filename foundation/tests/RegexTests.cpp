#include "foundation/Regex.h"

#include <gtest/gtest.h>

#include <string>

TEST(Regex, SearchesWithEcmaScriptStylePatterns)
{
    struct Case {
        const char* pattern;
        unsigned options;
        const char* text;
        bool found;
    };
    const Case kCases[] = {
        {"^\\w+:\\/\\/", Regex::None, "https://example.org", true},
        {"^\\w+:\\/\\/", Regex::None, "no scheme here", false},
        {"\\u00e9t\\u00e9", Regex::None, "un \xc3\xa9t\xc3\xa9 chaud", true},  // \uhhhh escapes
        {"end$", Regex::None, "the end\n", false},                             // "$" only at the very end
        {"ABC", Regex::IgnoreCase, "xabcx", true},
        {"a.*\\.txt", Regex::WholeText, "a-file.txt", true},
        {"a.*\\.txt", Regex::WholeText, "a-file.txt.bak", false},
        {"what if\\?", Regex::None, "What if? what if?", true},
        {"(", Regex::None, "(", false},          // does not compile: never matches
        {"x", Regex::None, "\xff\xfe x", true},  // invalid UTF-8 in the subject is tolerated
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(Regex(c.pattern, c.options).Search(c.text), c.found);
    }
    // The empty pattern matches everywhere, also when it arrives as a view without storage.
    EXPECT_TRUE(Regex(std::string_view()).Search("abc"));
    EXPECT_TRUE(Regex("").Search(""));
}

TEST(Regex, ReportsGroupsAsByteRanges)
{
    const Regex regex("(\\d+)-(x)?(\\d+)");
    const std::string text = "day 12-7 of";
    Regex::Match match;
    ASSERT_TRUE(regex.Search(text, match));
    ASSERT_EQ(match.size(), 4u);
    EXPECT_EQ(Regex::GroupText(text, match, 0), "12-7");
    EXPECT_EQ(Regex::GroupText(text, match, 1), "12");
    EXPECT_EQ(match[2].start, -1);  // did not take part
    EXPECT_EQ(match[2].length, 0u);
    EXPECT_EQ(Regex::GroupText(text, match, 3), "7");
    EXPECT_FALSE(regex.Search(text, match, 9));
}

TEST(Regex, HostileInputReturnsAtOnce)
{
    // Catastrophic backtracking and pasted megabytes are "not recognised", not a hang.
    EXPECT_FALSE(Regex("(a+)+$").Search(std::string(100000, 'a') + "!"));
    EXPECT_FALSE(Regex("a").Search(std::string(Regex::kMaxSubjectLength + 1, 'a')));
}
