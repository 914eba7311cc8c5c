#include <gtest/gtest.h>

#include <string>

#include "foundation/JsonText.h"

namespace {

std::string Nested(const std::string& open, int depth, const std::string& close)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += open;
    text += "1";
    for (int i = 0; i < depth; ++i)
        text += close;
    return text;
}

// Deep input used to throw out of the JSON library (or, past its own limit, exhaust the stack);
// it is now a failed parse like any other text that is not JSON.
TEST(JsonText, DeepOrBrokenTextIsAFailedParseNotAnException)
{
    struct Case {
        const char* name;
        std::string text;
        bool parses;
    };
    const Case cases[] = {
        {"arrays at the limit", Nested("[", JsonTextReader::kDefaultDepthLimit - 1, "]"), true},
        {"arrays past the limit", Nested("[", JsonTextReader::kDefaultDepthLimit + 1, "]"), false},
        {"arrays 100,000 deep, unclosed", std::string(100000, '['), false},
        {"objects 100,000 deep", Nested("{\"a\":", 100000, "}"), false},
        {"truncated", "{\"a\": ", false},
        {"empty", "", false},
        {"plain", "{\"a\": [1, 2.5, \"x\"]}", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json::Value value(7);
        std::string errors;
        EXPECT_EQ(ParseJsonText(c.text, value, &errors), c.parses);
        if (!c.parses) {
            EXPECT_FALSE(errors.empty());
            EXPECT_TRUE(value.isNull());
        }
    }
    Json::Value value;
    ASSERT_TRUE(ParseJsonText(Nested("[", 100, "]"), value));
    const Json::Value* inner = &value;
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(inner->isArray());
        inner = &(*inner)[0];
    }
    EXPECT_EQ(inner->asInt(), 1);
}

TEST(JsonText, OptionsReachTheReader)
{
    const std::string commented = "[1 // one\n]";
    Json::Value value;
    ASSERT_TRUE(ParseJsonText(commented, value));
    EXPECT_TRUE(value[0].hasComment(Json::commentAfterOnSameLine));
    JsonTextReader::Options noComments;
    noComments.collectComments = false;
    JsonTextReader plain(noComments);
    ASSERT_TRUE(plain.Parse(commented, value));
    EXPECT_FALSE(value[0].hasComment(Json::commentAfterOnSameLine));

    EXPECT_TRUE(ParseJsonText("[1] x", value));
    JsonTextReader::Options strict;
    strict.failIfExtra = true;
    EXPECT_FALSE(JsonTextReader(strict).Parse("[1] x", value));

    JsonTextReader::Options shallow;
    shallow.depthLimit = 3;
    JsonTextReader reader(shallow);
    EXPECT_TRUE(reader.Parse("[[1]]", value));
    EXPECT_FALSE(reader.Parse("[[[[1]]]]", value));
    EXPECT_TRUE(reader.Parse("[[1]]", value)) << "a reader is used again after a refusal";
}

}  // namespace
