#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <json/json.h>

#include "TemplateTestSupport.h"
#include "foundation/Guid.h"
#include "foundation/OVDocumentError.h"
#include "template/OVEntityType.h"
#include "template/OVNamedColor.h"
#include "template/OVProperty.h"
#include "template/TemplateReading.h"

namespace {

using TemplateTest::ParseJson;
using TemplateTest::ParseXml;
using TemplateTest::ReadTypeJson;

// The identity rule of every XML reader, the null "GUID" counting as absent.
TEST(TemplateReading, XmlIdentity)
{
    struct Case {
        const char* children;
        bool found;
        const char* want;  // "new": a new Guid; else that text
        int32_t mappedId;  // -1: nothing mapped
    };
    const Case cases[] = {
        {"<GUID>0a0b0c0d-0000-4000-8000-000000000001</GUID><ID>4</ID>", true, "0A0B0C0D-0000-4000-8000-000000000001",
         -1},
        {"<ID>4</ID>", true, "new", 4},
        {"<GUID></GUID><ID>5</ID>", true, "new", 5},
        {"<GUID>00000000-0000-0000-0000-000000000000</GUID>", true, "new", -1},
        {"<GUID/>", true, "new", -1},
        {"<Name>x</Name>", false, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.children);
        TemplateTest::FakeTimeline timeline;
        auto document = ParseXml(std::string("<Item>") + c.children + "</Item>");
        Guid id;
        EXPECT_EQ(TemplateReading::ReadXmlId(*document->GetRoot(), &timeline, id), c.found);
        if (!c.found) {
            continue;
        }
        EXPECT_FALSE(id.IsNull());
        if (std::string(c.want) != "new") {
            EXPECT_EQ(id.ToString(), c.want);
        }
        if (c.mappedId < 0) {
            EXPECT_TRUE(timeline.mapped.empty());
        } else {
            ASSERT_EQ(timeline.mapped.size(), 1u);
            EXPECT_EQ(timeline.mapped[0], std::make_pair(c.mappedId, id));
        }
        // Without a timeline the rule is the same, only nothing is told.
        Guid alone;
        EXPECT_TRUE(TemplateReading::ReadXmlId(*document->GetRoot(), nullptr, alone));
        EXPECT_FALSE(alone.IsNull());
    }
}

// Members of the wrong JSON type read as absent (or as their JSON text) instead of throwing out
// of the loader.
TEST(TemplateReading, JsonMembersOfTheWrongTypeFallBack)
{
    OVDocumentError error;
    auto type = ReadTypeJson(R"({"guid": "5a0c7e0d-1111-4000-8000-000000000001", "name": 42, "icon": ["x"],
        "color": {"r": 1}, "persistent": "no", "sortOrder": "3", "roles": {"guid": "x"}})",
                             error);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->GetName(), "42");
    EXPECT_EQ(type->GetIcon(), "user");
    EXPECT_EQ(type->GetColor(), "iconRed");
    EXPECT_TRUE(type->GetPersistent());
    EXPECT_EQ(type->GetSortOrder(), -1);
    EXPECT_EQ(type->GetRoles().size(), 1u);

    // Array elements that are not objects are roles without a guid.
    type = ReadTypeJson(R"({"guid": "5a0c7e0d-1111-4000-8000-000000000001", "name": "P", "roles": [3, null]})", error);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(error.message, "Role does not have guid");

    auto property = OVProperty::FromJson(
        ParseJson(R"({"guid": "5a0c7e0d-1111-4000-8000-000000000001", "name": "N", "type": 7, "calculate": "yes",
                      "listOptions": [{"guid": 1, "option": true}, "loose"], "sortOrder": 1.5})"),
        error);
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(property->GetType().keyWord, "boolean");
    EXPECT_FALSE(property->GetCalculateFromChildren());
    EXPECT_EQ(property->GetSortOrder(), 1);
    ASSERT_EQ(property->GetOptionsList().size(), 2u);
    EXPECT_EQ(property->GetOptionsList()[0], (std::pair<std::string, std::string>("1", "true")));

    auto color =
        OVNamedColor::FromJson(ParseJson(R"({"guid": ["5a0c7e0d"], "name": "N", "swatchColor": "red"})"), error);
    EXPECT_EQ(color, nullptr);
    EXPECT_EQ(error.message, "Color does not have valid guid");
}

// Ids read in place, in either case, as the Guid of GetText's text: a short text gives its
// bytes, a number the digits of its text, a trailing zero byte an unpaired digit that is
// dropped; an object, null or nothing the null Guid.
TEST(TemplateReading, GuidMembers)
{
    struct Case {
        const char* object;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"id": "5a0c7e0d-1111-4000-8000-00000000000a"})", "5A0C7E0D-1111-4000-8000-00000000000A"},
        {R"({"id": "5A0C7E0D-1111-4000-8000-00000000000A"})", "5A0C7E0D-1111-4000-8000-00000000000A"},
        {R"({"id": "5a0c7e0d-1111-4000-8000-00000000000a\u0000"})", "5A0C7E0D-1111-4000-8000-00000000000A"},
        {R"({"id": "5a0c7e0d"})", "5A0C7E0D"},
        {R"({"id": 1234})", "1234"},
        {R"({"id": {"a": 1}})", "00000000-0000-0000-0000-000000000000"},
        {R"({"id": null})", "00000000-0000-0000-0000-000000000000"},
        {R"({})", "00000000-0000-0000-0000-000000000000"},
        {R"([1])", "00000000-0000-0000-0000-000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        const Json::Value object = ParseJson(c.object);
        EXPECT_EQ(TemplateReading::GetGuid(object, "id").ToString(), c.expected);
        EXPECT_EQ(TemplateReading::GetGuid(object, "id"), Guid(TemplateReading::GetText(object, "id")));
    }
}

// A member's text as JSON writes its scalar (a text's bytes whole, a zero byte and multi-byte
// characters included); anything else, and an absent or null member, gives the fallback.
TEST(TemplateReading, TextMembers)
{
    struct Case {
        const char* object;
        std::string expected;
    };
    const Case cases[] = {
        {R"({"t": "Event 12"})", "Event 12"},
        {R"({"t": ""})", ""},
        {R"({"t": "a\u0000b"})", std::string("a\0b", 3)},
        {R"({"t": "caf\u00e9 \u2014 long enough to leave the inline room"})",
         "caf\xC3\xA9 \xE2\x80\x94 long enough to leave the inline room"},
        {R"({"t": 42})", "42"},
        {R"({"t": -7})", "-7"},
        {R"({"t": 1.5})", "1.5"},
        {R"({"t": true})", "true"},
        {R"({"t": false})", "false"},
        {R"({"t": null})", "fallback"},
        {R"({"t": [1]})", "fallback"},
        {R"({"t": {"a": "b"}})", "fallback"},
        {R"({})", "fallback"},
        {R"("t")", "fallback"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        const Json::Value object = ParseJson(c.object);
        EXPECT_EQ(TemplateReading::GetText(object, "t", "fallback"), c.expected);
    }
}

// One pass finds the members a reader takes, whatever the order of its names, as Present
// would (a null member counts as absent), and keeps the others as CopyWithout keeps them.
TEST(TemplateReading, SplitMembers)
{
    struct Case {
        const char* object;
        std::vector<std::string_view> names;
        std::vector<const char*> found;  // the member's compact JSON text; null: absent
        const char* rest;                // compact JSON text of the kept members
    };
    const Case cases[] = {
        {R"({"b": 1, "a": "x", "c": null, "x": [1]})", {"a", "b", "c"}, {"\"x\"", "1", nullptr}, R"({"x":[1]})"},
        {R"({"b": 1, "a": "x", "c": 2, "x": [1]})", {"c", "b", "a"}, {"2", "1", "\"x\""}, R"({"x":[1]})"},
        {R"({"ab": 1, "a": 2, "abc": {"d": 3}})", {"abc", "a"}, {R"({"d":3})", "2"}, R"({"ab":1})"},
        {R"({"p": 1, "q": 2})", {"a", "z"}, {nullptr, nullptr}, R"({"p":1,"q":2})"},
        {R"({"p": 1, "": 2})", {"", "p"}, {"2", "1"}, "null"},
        {R"({})", {"a"}, {nullptr}, "null"},
        {R"([1, 2])", {"a"}, {nullptr}, "[1,2]"},
        {"null", {"a"}, {nullptr}, "null"},
    };
    Json::StreamWriterBuilder compact;
    compact["indentation"] = "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        const Json::Value object = ParseJson(c.object);
        std::vector<const Json::Value*> found(c.names.size(), &object);
        Json::Value rest(Json::objectValue);
        TemplateReading::SplitMembers(object, c.names.data(), c.names.size(), found.data(), rest);
        for (size_t i = 0; i < c.names.size(); ++i) {
            SCOPED_TRACE(std::string(c.names[i]));
            if (c.found[i] == nullptr) {
                EXPECT_EQ(found[i], nullptr);
            } else {
                ASSERT_NE(found[i], nullptr);
                EXPECT_EQ(Json::writeString(compact, *found[i]), c.found[i]);
            }
        }
        EXPECT_EQ(Json::writeString(compact, rest), c.rest);
    }
}

}  // namespace
