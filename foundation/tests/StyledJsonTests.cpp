#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include "foundation/StyledJson.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
std::string LibraryText(const Json::Value& value)
{
    Json::StyledWriter writer;
    return writer.write(value);
}
#pragma GCC diagnostic pop

Json::Value Parse(const std::string& text)
{
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << errors;
    return value;
}

// The library's styled writer is the oracle: every layout rule and scalar form must give its
// bytes.
TEST(StyledJson, WritesWhatTheLibrarysStyledWriterWrites)
{
    Json::Value margin23(Json::arrayValue);
    Json::Value margin24(Json::arrayValue);
    Json::Value margin25(Json::arrayValue);
    for (int i = 0; i < 23; ++i)
        margin23.append(i % 10);
    margin24 = margin23;
    margin24.append(1);
    margin25 = margin24;
    margin25.append(2);
    Json::Value longWords(Json::arrayValue);
    for (int i = 0; i < 6; ++i)
        longWords.append("word number " + std::to_string(i));

    const char* const texts[] = {
        "{}",
        "[]",
        "null",
        "\"top\"",
        "{\"a\":{},\"b\":[],\"c\":[[]],\"d\":[{}],\"e\":[{\"x\":1}],\"f\":[[1,2],[3]]}",
        "{\"n\":[0.1,1e300,-0.0,1.5,3,-7,18446744073709551615,-9223372036854775808,2.2250738585072014e-308]}",
        "{\"s\":[\"quote \\\" back \\\\ slash / tab \\t nl \\n cr \\r ff \\f bs \\b ctl \\u0001\"]}",
        "{\"u\":\"\\u00e9t\\u00e9 \\u65e5\\u672c \\ud83d\\ude00 plain\",\"\\u00e9cl\\u00e9\":true,\"b\":false}",
        "{\"events\":[{\"guid\":\"A\",\"tags\":[\"x\",\"y\"],\"values\":{\"p\":1}},{\"guid\":\"B\",\"tags\":[]}]}",
        "[1,[2,[3,[4,{}]]],{\"k\":[{\"l\":[null,true]}]}]",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const Json::Value value = Parse(text);
        EXPECT_EQ(WriteStyledJson(value), LibraryText(value));
    }

    Json::Value built;
    built["margin23"] = margin23;
    built["margin24"] = margin24;
    built["margin25"] = margin25;
    built["longWords"] = longWords;
    built["invalid"] = std::string("bad \xC3 end \xFF\xFE x");
    built["zero"] = std::string("before\0after", 12);
    built[std::string("key\0zero", 8)] = 1;
    built["max"] = std::numeric_limits<int64_t>::max();
    built["nested"]["deeper"]["deepest"] = Json::Value(Json::arrayValue);
    built["nested"]["list"].append(built["margin23"]);
    EXPECT_EQ(WriteStyledJson(built), LibraryText(built));
    built.removeMember("zero");
    built.removeMember(std::string("key\0zero", 8));
    EXPECT_EQ(WriteStyledJson(built), LibraryText(built));
}

}  // namespace
