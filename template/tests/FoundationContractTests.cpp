// What the model floors rely on of the foundation, pinned here so that a change below shows up
// as a broken promise rather than as a file written in another order or another format.

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "TemplateTestSupport.h"
#include "foundation/FLData.h"
#include "foundation/Guid.h"
#include "foundation/TextUtils.h"
#include "foundation/XmlElement.h"

namespace {

using FLLibrary::FLData;

// Writers emit keyed collections in Guid order; readers of the files and the page expect the
// order of the text forms.
TEST(FoundationContract, GuidOrderIsTextOrder)
{
    std::vector<Guid> guids;
    for (const char* text : {"00000000-0000-0000-0000-000000000000", "0A000000-0000-0000-0000-000000000000",
                             "A0000000-0000-0000-0000-000000000000", "09FFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF",
                             "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFE", "7FFFFFFF-0000-0000-0000-000000000000",
                             "80000000-0000-0000-0000-000000000000"}) {
        guids.emplace_back(text);
    }
    for (int i = 0; i < 500; ++i) {
        guids.push_back(Guid::NewGuid());
    }
    std::vector<Guid> byGuid = guids;
    std::sort(byGuid.begin(), byGuid.end());
    std::vector<std::string> byText;
    for (const Guid& guid : guids) {
        byText.push_back(guid.ToString());
    }
    std::sort(byText.begin(), byText.end());
    for (size_t i = 0; i < guids.size(); ++i) {
        ASSERT_EQ(byGuid[i].ToString(), byText[i]) << i;
    }
    // Text is upper-case and parsing ignores case.
    EXPECT_EQ(Guid("0a0b0c0d-0000-4000-8000-00000000abcd").ToString(), "0A0B0C0D-0000-4000-8000-00000000ABCD");
    EXPECT_EQ(Guid("0a0b0c0d-0000-4000-8000-00000000abcd"), Guid("0A0B0C0D-0000-4000-8000-00000000ABCD"));
}

std::string PrintfF(double value)
{
    char text[512];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

// Stored doubles are "%f" texts with a "." whatever the user's locale.
TEST(FoundationContract, FLDataOfADoubleIsPrintfF)
{
    const double values[] = {0.0, 0.1, -0.5, 0.025, 2500000.0, 1e20, 123.4567895, -0.0000001, 1.0 / 3.0};
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "C");
    std::vector<std::string> expected;
    for (double value : values) {
        expected.push_back(PrintfF(value));  // the C library's own "%f" in the C locale
    }
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    for (size_t i = 0; i < std::size(values); ++i) {
        SCOPED_TRACE(expected[i]);
        const FLData data(values[i]);
        EXPECT_EQ(data.GetValue(), expected[i]);
        EXPECT_EQ(data.GetType(), "number");
    }
    if (comma) {
        EXPECT_EQ(PrintfF(0.5), "0,500000");  // the locale really was in force
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(FoundationContract, GetFloatIsSinglePrecision)
{
    static_assert(std::is_same_v<decltype(FLData().GetFloat()), float>);
    // 2^24 + 1 has no float; a double reader would keep it.
    EXPECT_EQ(FLData("16777217").GetFloat(), 16777216.0f);
    EXPECT_EQ(FLData("0.1").GetFloat(), 0.1f);
    EXPECT_NE(static_cast<double>(FLData("0.1").GetFloat()), 0.1);
    EXPECT_EQ(XmlElement::Create("F", "16777217")->GetFloat(), 16777216.0f);
    EXPECT_EQ(FLData("abc").GetFloat(), 0.0f);
}

// Flags in version-2 files are "1" and "0"; words are not flags.
TEST(FoundationContract, XmlGetBoolReadsAnInteger)
{
    struct Case {
        const char* text;
        bool want;
    };
    const Case cases[] = {{"true", false}, {"false", false}, {"yes", false}, {"", false},
                          {"0", false},    {"1", true},      {"2", true},    {"-1", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(XmlElement::Create("Flag", c.text)->GetBool(), c.want);
    }
}

// Left to right, no overlaps, inserted text not searched again: Python's str.replace gives the
// same results, except that an empty find text changes nothing here.
TEST(FoundationContract, ReplaceAllNeverRescans)
{
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* want;
    };
    const Case cases[] = {
        {"aaa", "a", "aa", "aaaaaa"}, {"abab", "ab", "aab", "aabaab"},  {"aaaa", "aa", "a", "aa"},
        {"aaa", "aa", "b", "ba"},     {"(x)", "(", "&#40;", "&#40;x)"}, {"abc", "", "z", "abc"},
        {"xyx", "x", "", "y"},        {"who?", "?", "??", "who??"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + c.from + " " + c.to);
        std::string text = c.text;
        ReplaceAll(text, c.from, c.to);
        EXPECT_EQ(text, c.want);
    }
}

}  // namespace
