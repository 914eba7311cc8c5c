/*
 * Checks a named colour: its change notices, the two ways its colour can be given, the errors for
 * incomplete input, and its JSON and XML round trips. The colour is stored as a swatch name; an
 * older numeric value is turned into the nearest swatch when it is read. Both readers return a
 * null pointer on failure and fill the error object, so the tests look at the pointer before using
 * it. Reading XML with a numeric ID also reports the new Guid to the timeline.
 */
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/json.h>

#include "TemplateTestSupport.h"
#include "foundation/Color.h"
#include "foundation/OVDocumentError.h"
#include "foundation/UndoManager.h"
#include "foundation/XmlElement.h"
#include "template/OVNamedColor.h"

namespace {

using TemplateTest::ParseJson;
using TemplateTest::ParseXml;

// Written in capitals here and in small letters in the JSON below; either case reads as the same
// Guid, and it is written back in capitals.
const Guid kColorId("C0105EED-0000-4000-8000-000000000001");

TEST(OVNamedColor, EverySetterHasItsNumberAndLabel)
{
    struct Row {
        const char* field;
        int32_t number;
        int32_t kind;
        const char* label;
        std::function<void(OVNamedColor&)> edit;
    };
    // The number column repeats the expected value by hand while kind takes it from the class, so
    // a renumbered constant fails at the comparison below.
    const Row rows[] = {
        {"Id", 0, OVNamedColor_Auto::kId, "NamedColor Id", [](OVNamedColor& c) { c.SetId(Guid::NewGuid()); }},
        {"Name", 1, OVNamedColor_Auto::kName, "NamedColor Name", [](OVNamedColor& c) { c.SetName("Release"); }},
        {"Color", 2, OVNamedColor_Auto::kColor, "NamedColor Color", [](OVNamedColor& c) { c.SetColor("denim"); }},
        {"SortOrder", 3, OVNamedColor_Auto::kSortOrder, "NamedColor SortOrder",
         [](OVNamedColor& c) { c.SetSortOrder(5); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.field);
        auto color = OVNamedColor_Auto::Create(1, kColorId, "Interview", "red");
        EXPECT_TRUE(color->GetRecordUndo());
        EXPECT_EQ(row.kind, row.number);
        TemplateTest::ExpectOneLabelledChange(*color, 4, row.edit, row.label, row.number);
    }
}

// Parses the text and hands it to the JSON reader. The result is null when the reader rejects it,
// with the reason left in error.
std::unique_ptr<OVNamedColor> ReadColorJson(const std::string& text, OVDocumentError& error)
{
    return OVNamedColor::FromJson(ParseJson(text), error);
}

TEST(OVNamedColor, JsonColourSources)
{
    // The object is left open: each case adds members starting with a comma, and the closing brace
    // is added at the call.
    const std::string head = R"({"guid": "c0105eed-0000-4000-8000-000000000001", "name": "Release")";
    struct Case {
        std::string members;
        std::string want;
    };
    // swatchColor wins over color when both are present, and its text is kept as it is, even when
    // no such swatch exists.
    const Case cases[] = {
        {R"(, "swatchColor": "midBlue", "color": "#d0011b")", "midBlue"},
        {R"(, "swatchColor": "not in the palette")", "not in the palette"},
        // An old colour value becomes the name of its swatch ("#d0011b" is the app's red).
        {R"(, "color": "#d0011b")", "red"},
        {R"(, "color": "#ffffff")", Color("#ffffff").GetNearestPaletteName()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.members);
        OVDocumentError error;
        auto color = ReadColorJson(head + c.members + "}", error);
        ASSERT_NE(color, nullptr) << error.message;
        EXPECT_EQ(color->GetColor(), c.want);
        EXPECT_EQ(color->GetSortOrder(), -1);
        EXPECT_TRUE(color->GetRecordUndo());
    }

    // Whatever the value, what is stored is a swatch of the palette, never the value itself.
    const auto palette = GetMaterialColorPalette();
    // Even text that is not a colour has to end up as a palette name and must not make the read
    // fail.
    for (const char* value : {"#123456", "#7f7f00", "#00ff00", "garbage"}) {
        SCOPED_TRACE(value);
        OVDocumentError error;
        auto color = ReadColorJson(head + R"(, "color": ")" + value + "\"}", error);
        ASSERT_NE(color, nullptr);
        EXPECT_EQ(palette.count(color->GetColor()), 1u) << color->GetColor();
    }
    // The whole material palette takes part, not only the app's twenty swatches.
    OVDocumentError error;
    // The value is taken from the palette itself, so the nearest swatch is the entry it came from
    // and the name must come back as red200.
    auto material = ReadColorJson(head + R"(, "color": ")" + palette.at("red200") + "\"}", error);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetColor(), "red200");
}

TEST(OVNamedColor, ReaderMessages)
{
    struct Case {
        const char* text;
        int32_t code;
        const char* message;
        bool xml;
    };
    // JSON failures give code 3 and XML failures code 4. In JSON a missing guid and an empty or
    // all-zero one have different messages, so the two checks must stay apart. Each row lacks or
    // spoils one thing and leaves the rest valid, which ties the message to it.
    const Case cases[] = {
        {R"({"name": "A", "swatchColor": "red"})", 3, "Color does not have guid", false},
        {R"({"guid": "00000000-0000-0000-0000-000000000000", "name": "A", "swatchColor": "red"})", 3,
         "Color does not have valid guid", false},
        {R"({"guid": "", "name": "A", "swatchColor": "red"})", 3, "Color does not have valid guid", false},
        {R"({"guid": "c0105eed-0000-4000-8000-000000000001", "swatchColor": "red"})", 3, "Color does not have name",
         false},
        {R"({"guid": "c0105eed-0000-4000-8000-000000000001", "name": "A"})", 3, "Color does not have color", false},
        {"<NamedColor><Name>A</Name><SwatchColor>red</SwatchColor></NamedColor>", 4, "OVNamedColor missing ID element",
         true},
        {"<NamedColor><ID>1</ID><SwatchColor>red</SwatchColor></NamedColor>", 4, "OVNamedColor missing Name element",
         true},
        {"<NamedColor><ID>1</ID><Name>A</Name></NamedColor>", 4, "OVNamedColor missing Color element", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        OVDocumentError error;
        std::unique_ptr<OVNamedColor> color;
        if (c.xml) {
            auto document = ParseXml(c.text);
            color = OVNamedColor::FromXml(*document->GetRoot(), nullptr, error);
        } else {
            color = ReadColorJson(c.text, error);
        }
        EXPECT_EQ(color, nullptr);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, c.message);
    }
}

TEST(OVNamedColor, XmlIdentityAndColourSources)
{
    TemplateTest::FakeTimeline timeline;
    OVDocumentError error;
    // Any element name; "ID" 3 gets a fresh Guid the timeline learns.
    auto numbered = ParseXml("<Color><ID>3</ID><Name>Red</Name><SwatchColor>red</SwatchColor></Color>");
    auto color = OVNamedColor::FromXml(*numbered->GetRoot(), &timeline, error);
    ASSERT_NE(color, nullptr);
    ASSERT_EQ(timeline.mapped.size(), 1u);
    EXPECT_EQ(timeline.mapped[0].first, 3);
    EXPECT_EQ(timeline.mapped[0].second, color->GetId());
    EXPECT_FALSE(color->GetId().IsNull());
    EXPECT_EQ(color->GetSortOrder(), -1);

    // A null "GUID" with an "ID" follows the "ID" rule; without one it gets a new Guid.
    auto nullWithId = ParseXml("<Color><GUID></GUID><ID>4</ID><Name>B</Name><SwatchColor>red</SwatchColor></Color>");
    color = OVNamedColor::FromXml(*nullWithId->GetRoot(), &timeline, error);
    ASSERT_NE(color, nullptr);
    ASSERT_EQ(timeline.mapped.size(), 2u);
    EXPECT_EQ(timeline.mapped[1], std::make_pair(4, color->GetId()));
    auto nullAlone = ParseXml(
        "<Color><GUID>00000000-0000-0000-0000-000000000000</GUID><Name>C</Name><SwatchColor>red</SwatchColor></Color>");
    color = OVNamedColor::FromXml(*nullAlone->GetRoot(), &timeline, error);
    ASSERT_NE(color, nullptr);
    EXPECT_FALSE(color->GetId().IsNull());
    // Still two: without a numeric ID there is nothing to map.
    EXPECT_EQ(timeline.mapped.size(), 2u);

    // An old colour value: four numbers, red, green and blue of the app's red (#d0011b).
    const std::string components = "0.815686 0.003922 0.105882 1";  // 0xd0, 0x01, 0x1b over 255
    // 208/255 is 0.815686, 1/255 is 0.003922 and 27/255 is 0.105882, so the nearest swatch is red.
    // The GUID is valid this time, so it is kept and no new one is made.
    auto old = ParseXml("<NamedColor><GUID>" + kColorId.ToString() + "</GUID><Name>D</Name><Color>" + components +
                        "</Color><SortOrder>2</SortOrder></NamedColor>");
    color = OVNamedColor::FromXml(*old->GetRoot(), &timeline, error);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->GetColor(), "red");
    EXPECT_EQ(color->GetId(), kColorId);
    EXPECT_EQ(color->GetSortOrder(), 2);
    // One error object serves all four reads; its code is still 0 because none of them failed.
    EXPECT_EQ(error.code, 0);
}

TEST(OVNamedColor, RoundTripsKeepAllFourFields)
{
    // The angle brackets and the ampersand have to be escaped in XML and come back unchanged.
    auto color = OVNamedColor_Auto::Create(6, kColorId, "Court <date> & hearing", "lightTeal");

    const Json::Value json = color->ToJson("");
    EXPECT_EQ(json, ParseJson(R"({"guid": "C0105EED-0000-4000-8000-000000000001", "name": "Court <date> & hearing",
                                  "swatchColor": "lightTeal", "sortOrder": 6})"));
    OVDocumentError error;
    auto fromJson = OVNamedColor::FromJson(json, error);
    ASSERT_NE(fromJson, nullptr);

    std::unique_ptr<XmlElement> element = color->ToXml("");
    std::vector<std::string> children;
    for (const auto& child : element->GetChildren()) {
        children.push_back(child->GetName());
    }
    EXPECT_EQ(element->GetName(), "NamedColor");
    // The child order is part of what is checked, so a reordered writer fails here.
    EXPECT_EQ(children, (std::vector<std::string>{"GUID", "Name", "SwatchColor", "SortOrder"}));
    // Read back before the lint call, which takes the element over and leaves the pointer empty.
    auto fromXml = OVNamedColor::FromXml(*element, nullptr, error);
    ASSERT_NE(fromXml, nullptr);
    EXPECT_EQ(TemplateTest::XmlLint(std::move(element)), "");

    for (const OVNamedColor* again : {fromJson.get(), fromXml.get()}) {
        EXPECT_EQ(again->GetId(), kColorId);
        EXPECT_EQ(again->GetName(), "Court <date> & hearing");
        EXPECT_EQ(again->GetColor(), "lightTeal");
        EXPECT_EQ(again->GetSortOrder(), 6);
    }
}

TEST(OVNamedColor, UnknownJsonMembersSurvive)
{
    OVDocumentError error;
    // opacity and tags are not fields of a colour, yet they must be written again next to the
    // changed name.
    auto color = ReadColorJson(R"({"guid": "c0105eed-0000-4000-8000-000000000001", "name": "A", "swatchColor": "red",
                              "sortOrder": 1, "opacity": 0.5, "tags": ["x"]})",
                               error);
    ASSERT_NE(color, nullptr);
    // The edit shows that known fields are written from the object and not from the JSON it was
    // read from.
    color->SetName("B");
    const Json::Value written = color->ToJson("");
    EXPECT_EQ(written, ParseJson(R"({"guid": "C0105EED-0000-4000-8000-000000000001", "name": "B",
                                     "swatchColor": "red", "sortOrder": 1, "opacity": 0.5, "tags": ["x"]})"));
}

}  // namespace
