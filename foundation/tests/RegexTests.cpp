#include "foundation/Regex.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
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

namespace {

std::string RunCommand(const std::string& command)
{
    std::string output;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe)
        return output;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        output.append(buffer, n);
    return output;
}

}  // namespace

// Every row of the table runs through Node's RegExp and through ours; the matched text, the
// text before it and every group must agree. Node reads the patterns without the "u" flag,
// as the program's patterns are written (they escape "," and "-").
TEST(Regex, AgreesWithNodeOnTheEcmaScriptTable)
{
    const std::string folder = std::string(ORVEL_FIXTURES) + "/regex";
    if (std::system("node --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "node is not installed";
    const std::string output = RunCommand("node '" + folder + "/node_oracle.js' '" + folder + "/ecmascript_rows.json'");
    Json::Value rows;
    Json::Value expected;
    std::ifstream stream(folder + "/ecmascript_rows.json");
    Json::CharReaderBuilder builder;
    std::string errors;
    ASSERT_TRUE(Json::parseFromStream(builder, stream, &rows, &errors)) << errors;
    std::istringstream oracle(output);
    ASSERT_TRUE(Json::parseFromStream(builder, oracle, &expected, &errors)) << errors << output;
    ASSERT_EQ(expected.size(), rows.size());
    for (Json::ArrayIndex i = 0; i < rows.size(); ++i) {
        const Json::Value& row = rows[i];
        const std::string text = row["text"].asString();
        SCOPED_TRACE(std::to_string(i) + ": /" + row["pattern"].asString() + "/ on \"" + text + "\"");
        const Regex regex(row["pattern"].asString(),
                          row.get("flags", "").asString() == "i" ? Regex::IgnoreCase : Regex::None);
        ASSERT_TRUE(regex.IsValid());
        Regex::Match match;
        const bool found = regex.Search(text, match);
        ASSERT_EQ(found, !expected[i].isNull());
        if (!found)
            continue;
        EXPECT_EQ(text.substr(0, static_cast<size_t>(match[0].start)), expected[i]["before"].asString());
        const Json::Value& groups = expected[i]["groups"];
        ASSERT_EQ(match.size(), groups.size());
        for (Json::ArrayIndex g = 0; g < groups.size(); ++g) {
            SCOPED_TRACE("group " + std::to_string(g));
            EXPECT_EQ(match[g].start < 0, groups[g].isNull());
            EXPECT_EQ(std::string(Regex::GroupText(text, match, g)), groups[g].asString());
        }
    }
}

TEST(Regex, RefusesWhatEcmaScriptRefuses)
{
    for (const char* pattern : {"(?i)march", "(?>a)", "a\\", "[a", "\\udc00"}) {
        SCOPED_TRACE(pattern);
        EXPECT_FALSE(Regex(pattern).IsValid());
    }
}
