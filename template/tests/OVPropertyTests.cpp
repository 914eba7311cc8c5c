/*
 * Checks a property and its type table: how the type decides what a stored value looks like and
 * how typed text is stored, how list options are added, and how a property is read from and
 * written to JSON and XML. A list property maps option ids to option texts, and the options stay
 * in the object when the type changes, though they are written just for lists. The undo tests
 * attach an UndoManager with recording on before they edit. Both readers return null and fill an
 * error object on failure.
 */
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/json.h>

#include "TemplateTestSupport.h"
#include "foundation/OVDocumentError.h"
#include "foundation/UndoManager.h"
#include "foundation/XmlElement.h"
#include "template/OVProperty.h"
#include "template/OVPropertyType.h"

namespace {

using FLLibrary::FLData;
using TemplateTest::ParseJson;
using TemplateTest::ParseXml;

const Guid kPropertyId("0B5E55ED-0000-4000-8000-00000000000A");
// Kept as a string because option ids are compared byte for byte; the same id in small letters
// does not match.
const std::string kLowId = "7D1F6C1E-2B7A-4D43-9C55-0E1B2B3C4D5E";

// Looks a type up by keyword and copies it. An unknown keyword is reported as a test failure and
// gives a blank type, so the test goes on without following a null pointer.
OVPropertyType TypeOf(const std::string& keyWord)
{
    const OVPropertyType* type = OVPropertyType::Find(keyWord);
    EXPECT_NE(type, nullptr) << keyWord;
    return type ? *type : OVPropertyType();
}

// Builds the usual test property: flags off, sort order 0, one option named Low. The option is
// there whatever the type, not just for lists, so tests can see whether it is left alone.
std::unique_ptr<OVProperty> MakeProperty(const std::string& keyWord)
{
    return OVProperty_Auto::Create(false, false, false, 0, kPropertyId, "Tension", TypeOf(keyWord), "default", "tag",
                                   {{kLowId, "Low"}});
}

TEST(OVPropertyType, TableInKeyWordOrder)
{
    std::vector<std::string> rows;
    for (const auto& [keyWord, type] : OVPropertyType::GetTable()) {
        rows.push_back(std::to_string(type.code) + " " + keyWord + " " + type.displayName);
    }
    // The rows come out sorted by keyword, not by code, so boolean with code 4 is first. Codes are
    // pinned here together with the names.
    EXPECT_EQ(rows,
              (std::vector<std::string>{"4 boolean Yes/No", "3 currency Currency", "1 decimal Decimal Number",
                                        "8 list List of options", "5 multitext Multi-line Text", "0 number Number",
                                        "2 percentage Percentage", "6 richtext Rich Text", "7 text Single-line Text"}));
    // First gives boolean, the same type the JSON reader falls back to for an unknown word.
    EXPECT_EQ(OVPropertyType::First().keyWord, "boolean");
    EXPECT_EQ(OVPropertyType::Find("Text"), nullptr);
    // A newly made property's type before any setter runs.
    const OVPropertyType blank;
    // Code 7 is that of text, but the keyword is empty, so a blank type is not the same as the
    // text row.
    EXPECT_EQ(blank.code, 7);
    EXPECT_TRUE(blank.keyWord.empty());
}

TEST(OVProperty, EverySetterHasItsNumberAndLabel)
{
    struct Row {
        const char* field;
        int32_t number;
        int32_t kind;
        const char* label;
        std::function<void(OVProperty&)> edit;
    };
    // The edits change the starting values from MakeProperty: flags go to true, the sort order
    // from 0 to 2, and the one option is removed. The number column is typed by hand and kind
    // comes from the class, so a renumbered constant is caught.
    const Row rows[] = {
        {"Id", 0, OVProperty_Auto::kId, "Property Id", [](OVProperty& p) { p.SetId(Guid::NewGuid()); }},
        {"Name", 1, OVProperty_Auto::kName, "Property Name", [](OVProperty& p) { p.SetName("Mood"); }},
        {"Type", 2, OVProperty_Auto::kType, "Property Type", [](OVProperty& p) { p.SetType(TypeOf("number")); }},
        {"CalculationMode", 3, OVProperty_Auto::kCalculationMode, "Property CalculationMode",
         [](OVProperty& p) { p.SetCalculationMode("sum"); }},
        {"Icon", 4, OVProperty_Auto::kIcon, "Property Icon", [](OVProperty& p) { p.SetIcon("star"); }},
        {"OptionsList", 5, OVProperty_Auto::kOptionsList, "Property OptionsList",
         [](OVProperty& p) { p.SetOptionsList({}); }},
        {"IsMandatory", 6, OVProperty_Auto::kIsMandatory, "Property IsMandatory",
         [](OVProperty& p) { p.SetIsMandatory(true); }},
        {"CalculateFromChildren", 7, OVProperty_Auto::kCalculateFromChildren, "Property CalculateFromChildren",
         [](OVProperty& p) { p.SetCalculateFromChildren(true); }},
        {"UseForFadingEvents", 8, OVProperty_Auto::kUseForFadingEvents, "Property UseForFadingEvents",
         [](OVProperty& p) { p.SetUseForFadingEvents(true); }},
        {"SortOrder", 9, OVProperty_Auto::kSortOrder, "Property SortOrder", [](OVProperty& p) { p.SetSortOrder(2); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.field);
        auto property = MakeProperty("list");
        EXPECT_TRUE(property->GetRecordUndo());
        EXPECT_EQ(row.kind, row.number);
        TemplateTest::ExpectOneLabelledChange(*property, 10, row.edit, row.label, row.number);
    }
}

TEST(OVProperty, UndoOfTheTypeRestoresTheWholeRecord)
{
    UndoManager manager;
    // Recording is switched on and the manager attached before the edit; otherwise the undo would
    // have nothing to take back.
    manager.EnableRecording();
    auto property = MakeProperty("list");
    property->SetUndoManager(&manager);
    property->SetType(TypeOf("percentage"));
    manager.Undo();
    EXPECT_EQ(property->GetType(), TypeOf("list"));
}

// What a value is, in one line: "(none)" for the empty value, else its text and type name.
std::string Describe(const FLData& value)
{
    // The separator is relied on below, where the DisplayText check cuts the expected string at
    // the first one, so a shown text must not contain it.
    return value.HasValue() ? value.GetValue() + " : " + value.GetType() : "(none)";
}

TEST(OVProperty, DisplayValueAndValueFromText)
{
    struct Case {
        const char* type;
        std::string input;
        bool fromText;  // false: DisplayValue of a stored text
        std::string want;
    };
    // fromText picks the direction. The two are not mirror images: yes/no shows as words but is
    // stored as the numbers 1 and 0, and unknown words count as no in both. For lists, showing
    // goes from id to text and storing from text to id, and a miss gives the empty value.
    const Case cases[] = {
        // Yes/No shown: the four words in any case.
        {"boolean", "TRUE", false, "Yes : string"},
        {"boolean", "On", false, "Yes : string"},
        {"boolean", "1", false, "Yes : string"},
        {"boolean", "yes", false, "Yes : string"},
        {"boolean", "0", false, "No : string"},
        {"boolean", "no", false, "No : string"},
        {"boolean", "", false, "No : string"},
        {"boolean", " 1", false, "No : string"},
        // Yes/No stored: 1 or 0 as numbers.
        {"boolean", "YES", true, "1 : number"},
        {"boolean", "oN", true, "1 : number"},
        {"boolean", "y", true, "0 : number"},
        {"boolean", "", true, "0 : number"},
        // A list shows the option's text; an id must match byte for byte.
        {"list", kLowId, false, "Low : string"},
        {"list", "7d1f6c1e-2b7a-4d43-9c55-0e1b2b3c4d5e", false, "(none)"},
        {"list", "", false, "(none)"},
        {"list", "Low", true, kLowId + " : string"},
        {"list", "low", true, "(none)"},
        {"list", "", true, "(none)"},
        // Everything else passes unchanged, numbers unparsed.
        {"number", "12abc", true, "12abc : string"},
        {"text", "Yes", false, "Yes : string"},
        {"percentage", "99.5", false, "99.5 : string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + (" " + c.input) + (c.fromText ? " from text" : " shown"));
        auto property = MakeProperty(c.type);
        const FLData input{c.input};
        // The false keeps ValueFromText from adding a missing option, so low and the empty text
        // find nothing.
        EXPECT_EQ(Describe(c.fromText ? property->ValueFromText(input, false) : property->DisplayValue(input)), c.want);
        if (!c.fromText) {
            // The shown text alone, as the page's records carry it; "(none)" shows as "".
            const std::string want = c.want == "(none)" ? std::string() : c.want.substr(0, c.want.find(" : "));
            EXPECT_EQ(property->DisplayText(input), want);
        }
        EXPECT_EQ(property->GetOptionsList().size(), 1u);
    }
}

TEST(OVProperty, AddingAMissingOptionIsOneUndoableStep)
{
    UndoManager manager;
    manager.EnableRecording();
    auto property = MakeProperty("list");
    property->SetUndoManager(&manager);
    TemplateTest::ChangeLog log;
    log.Watch(*property, 10);

    // Asking without permission to add gives the empty value and leaves nothing to undo.
    EXPECT_FALSE(property->ValueFromText(FLData("High"), false).HasValue());
    EXPECT_FALSE(manager.CanUndo());

    // With true the missing text becomes a second option under a new Guid, and the returned value
    // is that id, not the text.
    const FLData added = property->ValueFromText(FLData("High"), true);
    ASSERT_TRUE(added.HasValue());
    EXPECT_FALSE(Guid(added.GetValue()).IsNull());
    ASSERT_EQ(property->GetOptionsList().size(), 2u);
    EXPECT_EQ(property->GetOptionsList()[1].first, added.GetValue());
    EXPECT_EQ(property->GetOptionsList()[1].second, "High");
    // One label and one change kind: the addition goes through as a single change to the options.
    EXPECT_EQ(TemplateTest::UndoLabels(manager), std::vector<std::string>{"Property OptionsList"});
    EXPECT_EQ(log.Kinds(), std::vector<int32_t>{OVProperty_Auto::kOptionsList});

    // Matching is case-sensitive; the added option is found again, nothing more is recorded.
    EXPECT_FALSE(property->ValueFromText(FLData("high"), false).HasValue());
    // True does not force an addition: an existing text is found first and its id returned.
    EXPECT_EQ(property->ValueFromText(FLData("High"), true).GetValue(), added.GetValue());
    EXPECT_EQ(property->DisplayValue(added).GetValue(), "High");
    EXPECT_EQ(TemplateTest::UndoLabels(manager).size(), 1u);

    manager.Undo();
    EXPECT_EQ(property->GetOptionsList().size(), 1u);
}

// Parses the text and passes it to the JSON reader; null means rejected, and error then holds the
// code and message.
std::unique_ptr<OVProperty> ReadPropertyJson(const std::string& text, OVDocumentError& error)
{
    return OVProperty::FromJson(ParseJson(text), error);
}

TEST(OVProperty, JsonTypeWordsAndDefaults)
{
    struct Case {
        const char* type;  // "-": absent
        const char* want;
    };
    // An absent, empty or differently cased word falls back to boolean, the first row of the type
    // table, and is not an error.
    const Case cases[] = {
        {"-", "boolean"}, {"Text", "boolean"}, {"", "boolean"},
        {"text", "text"}, {"list", "list"},    {"currency", "currency"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Json::Value object = ParseJson(R"({"guid": "0b5e55ed-0000-4000-8000-00000000000a", "name": "Complete"})");
        // The dash is a marker for leaving the member out, which keeps an absent type apart from
        // an empty one.
        if (std::string(c.type) != "-") {
            object["type"] = c.type;
        }
        OVDocumentError error;
        auto property = OVProperty::FromJson(object, error);
        ASSERT_NE(property, nullptr);
        EXPECT_EQ(property->GetType().keyWord, c.want);
        EXPECT_EQ(property->GetId(), kPropertyId);
        EXPECT_EQ(property->GetIcon(), "tag");
        EXPECT_EQ(property->GetCalculationMode(), "default");
        EXPECT_EQ(property->GetSortOrder(), -1);
        EXPECT_FALSE(property->GetIsMandatory() || property->GetCalculateFromChildren() ||
                     property->GetUseForFadingEvents());
        EXPECT_TRUE(property->GetRecordUndo());
    }
    // "Text" (wrong case) reads as Yes/No, so its values show Yes and No.
    OVDocumentError error;
    auto property =
        ReadPropertyJson(R"({"guid": "0b5e55ed-0000-4000-8000-00000000000a", "name": "N", "type": "Text"})", error);
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(property->DisplayValue(FLData("on")).GetValue(), "Yes");
    EXPECT_EQ(property->DisplayValue(FLData("anything")).GetValue(), "No");
}

TEST(OVProperty, ReaderMessages)
{
    struct Case {
        const char* text;
        int32_t code;
        const char* message;
        bool xml;
    };
    // JSON failures have code 3 and XML failures code 4. The XML reader also insists on Type and
    // IsMandatory, while the JSON reader has defaults for both, as the test above shows. Each row
    // leaves out or spoils a single required item.
    const Case cases[] = {
        {R"({"name": "Notes"})", 3, "Property does not have guid", false},
        {R"({"guid": "", "name": "Notes"})", 3, "Property does not have valid guid", false},
        {R"({"guid": "0b5e55ed-0000-4000-8000-00000000000a"})", 3, "Property does not have name", false},
        {"<Property><Name>N</Name><Type>text</Type><IsMandatory>0</IsMandatory></Property>", 4,
         "OVProperty missing ID element", true},
        {"<Property><ID>4</ID><Type>text</Type><IsMandatory>0</IsMandatory></Property>", 4,
         "OVProperty missing Name element", true},
        {"<Property><ID>4</ID><Name>N</Name><IsMandatory>0</IsMandatory></Property>", 4,
         "OVProperty missing Type element", true},
        {"<Property><ID>4</ID><Name>N</Name><Type>text</Type></Property>", 4, "OVProperty missing IsMandatory element",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        OVDocumentError error;
        std::unique_ptr<OVProperty> property;
        if (c.xml) {
            auto document = ParseXml(c.text);
            property = OVProperty::FromXml(*document->GetRoot(), nullptr, error);
        } else {
            property = ReadPropertyJson(c.text, error);
        }
        EXPECT_EQ(property, nullptr);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, c.message);
    }
}

TEST(OVProperty, TextPropertyKeepsItsOptionsButDoesNotWriteThem)
{
    OVDocumentError error;
    // The JSON reader takes options even for a text property, unlike the XML reader tested further
    // down. The ids A and B are not Guids and are kept as plain strings.
    auto property =
        ReadPropertyJson(R"({"guid": "0b5e55ed-0000-4000-8000-00000000000a", "name": "Notes", "type": "text",
        "icon": "pen", "sortOrder": 3, "calculate": true, "calcMode": "weightedPercentage", "fadeEvents": true,
        "isMandatory": true, "colourHint": [1, 2],
        "listOptions": [{"guid": "A", "option": "first"}, {"guid": "B", "option": "second"}]})",
                         error);
    ASSERT_NE(property, nullptr);
    ASSERT_EQ(property->GetOptionsList().size(), 2u);
    EXPECT_EQ(property->GetOptionsList()[1], (std::pair<std::string, std::string>("B", "second")));

    // No listOptions is expected while the type is text, but the unknown colourHint is written
    // back. The guid comes out in capitals.
    const Json::Value written = property->ToJson("");
    const Json::Value expected = ParseJson(R"({"guid": "0B5E55ED-0000-4000-8000-00000000000A", "name": "Notes",
        "type": "text", "icon": "pen", "sortOrder": 3, "calculate": true, "calcMode": "weightedPercentage",
        "fadeEvents": true, "isMandatory": true, "colourHint": [1, 2]})");
    EXPECT_EQ(written, expected) << written.toStyledString();

    // Back to a list: the options are written again.
    property->SetType(TypeOf("list"));
    // Changing the type is enough to have them written, which shows that the earlier write did not
    // drop them from the object.
    const Json::Value asList = property->ToJson("");
    ASSERT_TRUE(asList.isMember("listOptions"));
    EXPECT_EQ(asList["listOptions"],
              ParseJson(R"([{"guid": "A", "option": "first"}, {"guid": "B", "option": "second"}])"));
    EXPECT_EQ(asList["colourHint"], ParseJson("[1, 2]"));
}

TEST(OVProperty, NullGuidFixtureKeepsBothProperties)
{
    TemplateTest::FakeTimeline timeline;
    auto document = TemplateTest::ParseXmlText(TemplateTest::ReadFixture("properties_null_guid.xml"));
    std::map<Guid, std::unique_ptr<OVProperty>> byId;  // the template keys its properties so
    for (const XmlElement* element : document->GetRoot()->FindChildren("Property")) {
        OVDocumentError error;
        auto property = OVProperty::FromXml(*element, &timeline, error);
        ASSERT_NE(property, nullptr) << error.message;
        EXPECT_FALSE(property->GetId().IsNull());
        // If the two properties shared an id, the second would replace the first and the count
        // below would be 1. The key is read before the pointer is given up, since std::move is
        // just a cast and the move happens in the assignment.
        byId[property->GetId()] = std::move(property);
    }
    ASSERT_EQ(byId.size(), 2u);
    // The new ids were made without a numeric ID, so nothing was reported to the timeline.
    EXPECT_TRUE(timeline.mapped.empty());
    std::set<std::string> names;
    for (const auto& [id, property] : byId) {
        names.insert(property->GetName());
        // The map is ordered by ids that are not known beforehand, so the property is picked by
        // name.
        if (property->GetName() == "Tension") {
            EXPECT_EQ(property->GetType().code, OVPropertyType::kList);
            EXPECT_TRUE(property->GetIsMandatory());
            ASSERT_EQ(property->GetOptionsList().size(), 2u);
            EXPECT_EQ(property->GetOptionsList()[0].first, kLowId);
            // An option without UUID gets a fresh id.
            EXPECT_FALSE(Guid(property->GetOptionsList()[1].first).IsNull());
            EXPECT_EQ(property->GetOptionsList()[1].second, "High");
            EXPECT_EQ(property->GetSortOrder(), 1);
        }
    }
    EXPECT_EQ(names, (std::set<std::string>{"Notes", "Tension"}));
}

TEST(OVProperty, XmlDefaultsAndLegacyId)
{
    TemplateTest::FakeTimeline timeline;
    OVDocumentError error;
    // Several special cases in one element: a numeric ID in place of a GUID, a Type with a
    // capital, IsMandatory of 2, and options on a property that is not a list.
    auto document = ParseXml(
        "<Property><ID>5</ID><Name>Done</Name><Type>Boolean</Type><IsMandatory>2</IsMandatory>"
        "<ListOptions><Option UUID=\"X\">ignored</Option></ListOptions></Property>");
    auto property = OVProperty::FromXml(*document->GetRoot(), &timeline, error);
    ASSERT_NE(property, nullptr);
    ASSERT_EQ(timeline.mapped.size(), 1u);
    EXPECT_EQ(timeline.mapped[0].first, 5);
    EXPECT_EQ(timeline.mapped[0].second, property->GetId());
    EXPECT_EQ(property->GetType().keyWord, "boolean");
    // 2 counts as true, so the flag is not compared with 1 alone.
    EXPECT_TRUE(property->GetIsMandatory());
    EXPECT_EQ(property->GetIcon(), "tag");
    EXPECT_EQ(property->GetSortOrder(), -1);
    EXPECT_EQ(property->GetCalculationMode(), "default");
    EXPECT_FALSE(property->GetCalculateFromChildren());
    EXPECT_FALSE(property->GetUseForFadingEvents());
    // Options are read for list properties only.
    EXPECT_TRUE(property->GetOptionsList().empty());
    EXPECT_TRUE(property->GetRecordUndo());
}

TEST(OVProperty, XmlWriterLayoutIsWellFormedAndReadsBack)
{
    // The ampersand and quotes in the name and the angle brackets in the option text check that
    // both places are escaped.
    auto property = OVProperty_Auto::Create(true, true, false, 4, kPropertyId, "Risk & \"odds\"", TypeOf("list"), "max",
                                            "flag", {{kLowId, "Low <1%>"}, {"B", "High"}});
    std::unique_ptr<XmlElement> element = property->ToXml("");
    std::vector<std::string> children;
    for (const auto& child : element->GetChildren()) {
        children.push_back(child->GetName());
    }
    EXPECT_EQ(children,
              (std::vector<std::string>{"GUID", "Name", "Icon", "Type", "SortOrder", "CalculateFromChildren",
                                        "CalculationMode", "UseForFadingEvents", "ListOptions", "IsMandatory"}));
    EXPECT_EQ(element->FindChild("CalculateFromChildren")->GetText(), "1");
    EXPECT_EQ(element->FindChild("ListOptions")->FindChildren("Option")[0]->FindAttribute("UUID")->GetValue(), kLowId);

    OVDocumentError error;
    // Read before the lint call below, which takes the element over; using it afterwards would go
    // through an empty pointer. No timeline is needed because the element has a GUID.
    auto again = OVProperty::FromXml(*element, nullptr, error);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetId(), kPropertyId);
    EXPECT_EQ(again->GetName(), "Risk & \"odds\"");
    EXPECT_EQ(again->GetType(), TypeOf("list"));
    EXPECT_EQ(again->GetOptionsList(), property->GetOptionsList());
    EXPECT_EQ(again->GetCalculationMode(), "max");
    EXPECT_EQ(again->GetIcon(), "flag");
    EXPECT_EQ(again->GetSortOrder(), 4);
    EXPECT_TRUE(again->GetIsMandatory());
    EXPECT_TRUE(again->GetCalculateFromChildren());
    EXPECT_FALSE(again->GetUseForFadingEvents());
    EXPECT_EQ(TemplateTest::XmlLint(std::move(element)), "");

    // A text property writes no options.
    property->SetType(TypeOf("text"));
    // The options are still in the object, but the writer leaves the whole element out.
    EXPECT_EQ(property->ToXml("")->FindChild("ListOptions"), nullptr);
    EXPECT_EQ(TemplateTest::XmlLint(property->ToXml("")), "");
}

TEST(OVProperty, JsonRoundTripOfAListProperty)
{
    auto property = OVProperty_Auto::Create(false, true, true, 2, kPropertyId, "Tension", TypeOf("list"), "avg", "bolt",
                                            {{kLowId, "Low"}});
    const Json::Value written = property->ToJson("");
    EXPECT_EQ(written["listOptions"], ParseJson(R"([{"guid": ")" + kLowId + R"(", "option": "Low"}])"));
    OVDocumentError error;
    auto again = OVProperty::FromJson(written, error);
    ASSERT_NE(again, nullptr);
    // Writing the copy again and comparing whole objects covers the written members at once,
    // including those with no check of their own.
    EXPECT_EQ(again->ToJson(""), written);
    EXPECT_EQ(again->GetOptionsList(), property->GetOptionsList());
    EXPECT_TRUE(again->GetUseForFadingEvents());
}

}  // namespace
