/*
 * Checks OVTemplate from loading to editing: which JSON and XML input it accepts, what it writes
 * back, how it numbers and finds its items, and which edits reach an UndoManager. Input is either
 * JSON text put together from small fragments or a stock XML file whose tree a test damages before
 * handing its root to the reader. A load reports through two channels, the returned pointer and an
 * OVDocumentError, and the tests check them separately because a load can succeed and still leave
 * an error behind. Tests share only constant strings, so each one builds its own template and can
 * run alone or in any order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/OVDocumentError.h"
#include "foundation/UndoManager.h"
#include "foundation/XmlDocument.h"
#include "template/OVDateRangeProperty.h"
#include "template/OVTemplate.h"
#include "template/tests/TemplateTestSupport.h"

using TemplateTest::ParseJson;

namespace {

const std::string kColorA = R"({"guid": "C0000000-0000-4000-8000-00000000000A", "name": "A", "swatchColor": "red"})";
const std::string kColorB = R"({"guid": "C0000000-0000-4000-8000-00000000000B", "name": "B", "swatchColor": "red"})";
// A bare JSON object, like the other fragments here: the brackets and commas around it come from
// the test that splices it in. It carries a guid and a name as well as a type, since an entry with
// a type alone is not accepted.
const std::string kRange = R"({"guid": "A0000000-0000-4000-8000-000000000001", "type": "integer", "name": "Range"})";
// Lists no roles, so the loaded type gets a default role named Person, which the lookup test
// relies on.
const std::string kPersonType = R"({"guid": "E0000000-0000-4000-8000-000000000001", "name": "Person"})";

// ORVEL_SOURCE_DIR is fixed when the tests are built, so the source tree must still be at that
// place when they run.
std::string StandardFile(const std::string& name)
{
    return std::string(ORVEL_SOURCE_DIR) + "/web/" + name;
}

// Uses EXPECT because a gtest ASSERT returns without a value and so cannot stand in a function
// that returns one. Callers go straight to the root of the result, so the named file has to exist
// and parse.
std::unique_ptr<XmlDocument> ReadStandard(const std::string& name)
{
    OVDocumentError error;
    std::unique_ptr<XmlDocument> document = XmlDocument::ReadFile(StandardFile(name), error);
    EXPECT_TRUE(document) << error.message;
    return document;
}

// Turns a template into text so that two of them can be compared byte for byte, or searched,
// without walking their trees.
std::string WrittenXml(const OVTemplate& made)
{
    return XmlDocument(made.ToXml("")).ToString();
}

}  // namespace

// Missing, empty and wholly unreadable colors all end in the same refusal, because what counts is
// whether at least one colour could be read. Range properties follow the same rule. Entity types
// are optional: the first row has none and loads without an error.
TEST(OVTemplateJson, ReaderRowsNameTheDefaultsAndTheFailures)
{
    struct Row {
        std::string json;
        // Kept apart from code because the two do not imply each other: the last row loads and
        // still reports 3.
        bool loads;
        int32_t code;
        std::string message;
    };
    const Row rows[] = {
        // No name: the default name.
        {"{\"colors\": [" + kColorA + "], \"rangeProperties\": [" + kRange + "]}", true, 0, ""},
        // Colours are checked before the range properties, which are missing too.
        {R"({"name": "T", "colors": []})", false, 3, "Template does not have any colors"},
        {R"({"name": "T"})", false, 3, "Template does not have any colors"},
        {R"({"name": "T", "colors": [{"name": "no guid"}]})", false, 3, "Template does not have any colors"},
        {"{\"colors\": [" + kColorA + "], \"rangeProperties\": []}", false, 3,
         "Template does not have any rangeProperties"},
        {"{\"colors\": [" + kColorA + "], \"rangeProperties\": [{\"type\": \"integer\"}]}", false, 3,
         "Template does not have any rangeProperties"},
        // One unreadable entity type is left out; its own record stays.
        {"{\"types\": [" + kPersonType + R"(, {"name": "no guid"}], "colors": [)" + kColorA +
             "], \"rangeProperties\": [" + kRange + "]}",
         true, 3, "Entity type does not have guid"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.json);
        // A new error for each row, so a code left by a refused row cannot show up in the next
        // one.
        OVDocumentError error;
        std::unique_ptr<OVTemplate> made = OVTemplate::FromJson(ParseJson(row.json), nullptr, 2, error);
        EXPECT_EQ(made != nullptr, row.loads);
        EXPECT_EQ(error.code, row.code);
        EXPECT_EQ(error.message, row.message);
        if (made) {
            EXPECT_TRUE(made->GetRecordUndo());
            // Holds for both rows that load, since each lists kColorA and no other colour.
            EXPECT_EQ(made->GetColors().size(), 1u);
        }
    }

    // Reads the two loading documents again to look inside the results. The error is not checked
    // here, as the table has already done that.
    OVDocumentError error;
    std::unique_ptr<OVTemplate> unnamed = OVTemplate::FromJson(
        ParseJson("{\"colors\": [" + kColorA + "], \"rangeProperties\": [" + kRange + "]}"), nullptr, 2, error);
    ASSERT_TRUE(unnamed);
    EXPECT_EQ(unnamed->GetName(), "Timeline Template");

    std::unique_ptr<OVTemplate> oneType =
        OVTemplate::FromJson(ParseJson("{\"types\": [" + kPersonType + R"(, {"name": "no guid"}], "colors": [)" +
                                       kColorA + "], \"rangeProperties\": [" + kRange + "]}"),
                             nullptr, 2, error);
    ASSERT_TRUE(oneType);
    // Must be an ASSERT: the next line dereferences begin(), which is not allowed on an empty map.
    ASSERT_EQ(oneType->GetTypes().size(), 1u);
    EXPECT_EQ(oneType->GetTypes().begin()->second->GetName(), "Person");
}

// The JSON form carries more than the XML form. A member the reader has no use for, such as extra,
// has to survive a load and save, while the onboarding list is lost when the template goes through
// XML.
TEST(OVTemplateJson, OnboardingAndUnknownMembersAreWrittenBackAndTheXmlWriterDropsThem)
{
    const std::string text = "{\"name\": \"T\", \"colors\": [" + kColorA + "], \"rangeProperties\": [" + kRange +
                             R"(], "onboarding": ["pm_add_event", "drag_event"], "extra": {"kept": 1}})";
    OVDocumentError error;
    std::unique_ptr<OVTemplate> made = OVTemplate::FromJson(ParseJson(text), nullptr, 2, error);
    ASSERT_TRUE(made) << error.message;
    EXPECT_EQ(made->GetOnboardingTasks(), (std::vector<std::string>{"pm_add_event", "drag_event"}));

    const Json::Value written = made->ToJson("");
    EXPECT_EQ(written["onboarding"], ParseJson(R"(["pm_add_event", "drag_event"])"));
    EXPECT_EQ(written["extra"]["kept"].asInt(), 1);
    // The input has neither types nor properties. A member absent from a const Json::Value reads
    // as null, not as an array, so these two checks show that the writer puts out the groups even
    // when they are empty.
    EXPECT_TRUE(written["types"].isArray());
    EXPECT_TRUE(written["properties"].isArray());
    EXPECT_EQ(written["rangeProperties"].size(), 1u);
    // Searches the whole text, so the word may not appear as a tag, an attribute or content.
    EXPECT_EQ(WrittenXml(*made).find("Onboarding"), std::string::npos);
}

// XML is stricter than JSON about entity types: one bad Type child refuses the whole template,
// where the JSON reader leaves the type out and goes on. These failures carry code 4, against 3
// for JSON.
TEST(OVTemplateXml, MissingGroupsAndRejectedChildrenGiveTheirMessages)
{
    struct Row {
        const char* group;  // removed, or emptied and given one bad child
        // A null here selects removal of the group; otherwise it is the tag of the empty element
        // to add.
        const char* badChild;
        std::string message;
    };
    const Row rows[] = {
        {"Name", nullptr, "OVTemplate missing Name element"},
        {"Types", nullptr, "OVTemplate missing types element"},
        {"Colors", nullptr, "OVTemplate missing colors element"},
        {"Properties", nullptr, "OVTemplate missing properties element"},
        {"RangeProperties", nullptr, "OVTemplate missing rangeProperties element"},
        {"Types", "Type", "OVTemplate contains invalid Type element"},
        {"Colors", "Color", "OVTemplate contains invalid Color element"},
        {"Properties", "Property", "OVTemplate contains invalid Property element"},
        {"RangeProperties", "RangeProperty", "OVTemplate contains invalid RangeProperty element"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        // Read again for every row, because each row changes the tree and its damage would
        // otherwise decide the message of the rows after it.
        std::unique_ptr<XmlDocument> document = ReadStandard("Basic.xml");
        XmlElement* root = document->GetRoot();
        XmlElement* group = root->FindChild(row.group);
        if (row.badChild) {
            // An element with nothing in it: no identity, no name.
            group->AddChild(row.badChild);
        } else {
            root->RemoveChild(group);
        }
        OVDocumentError error;
        EXPECT_FALSE(OVTemplate::FromXml(*root, nullptr, 2, error));
        EXPECT_EQ(error.code, 4);
        EXPECT_EQ(error.message, row.message);
    }
}

// An XML group must be present but may be empty, even Colors and RangeProperties, for which the
// JSON reader demands at least one readable entry.
TEST(OVTemplateXml, EmptyGroupsLoadAndOnlyTypeChildrenAreRead)
{
    std::unique_ptr<XmlDocument> document = ReadStandard("Basic.xml");
    XmlElement* root = document->GetRoot();
    // Removes the children and keeps the group element itself; without that element the load would
    // fail with the missing colors message.
    root->FindChild("Colors")->RemoveAllChildren();
    root->FindChild("RangeProperties")->RemoveAllChildren();
    // A child under another tag is skipped, not rejected: the types come out empty and the error
    // code stays 0, whereas an empty element tagged Type would fail the load.
    for (XmlElement* type : root->FindChild("Types")->FindChildren("Type")) {
        type->SetName("EntityType");
    }
    OVDocumentError error;
    std::unique_ptr<OVTemplate> made = OVTemplate::FromXml(*root, nullptr, 2, error);
    ASSERT_TRUE(made) << error.message;
    EXPECT_EQ(error.code, 0);
    EXPECT_TRUE(made->GetTypes().empty());
    EXPECT_TRUE(made->GetColors().empty());
    EXPECT_TRUE(made->GetRangeProperties().empty());
    // With nothing to choose from, both getters return null, so callers must be ready for that
    // after loading such a file.
    EXPECT_EQ(made->GetFirstColor(), nullptr);
    EXPECT_EQ(made->GetDefaultRangeProperty(), nullptr);
    // Properties was left alone, so its two entries show that the rest of the file was still read.
    EXPECT_EQ(made->GetProperties().size(), 2u);
}

// Takes each file through XML, template, JSON, template and XML again. Anything the JSON form
// failed to carry, or changed on the way, would show as a difference in the final text.
TEST(OVTemplateXml, XmlThroughJsonGivesTheSameBytes)
{
    for (const char* file : {"Historical.xml", "Number Line.xml", "Project Management.xml"}) {
        SCOPED_TRACE(file);
        std::unique_ptr<XmlDocument> document = ReadStandard(file);
        OVDocumentError error;
        std::unique_ptr<OVTemplate> fromXml = OVTemplate::FromXml(*document->GetRoot(), nullptr, 2, error);
        ASSERT_TRUE(fromXml) << error.message;
        // The yardstick is the first written text and not the file on disk, so the file's own
        // layout does not matter.
        const std::string once = WrittenXml(*fromXml);

        std::unique_ptr<OVTemplate> fromJson = OVTemplate::FromJson(fromXml->ToJson(""), nullptr, 2, error);
        ASSERT_TRUE(fromJson) << error.message;
        // The pointer alone would not prove a full load, since the JSON reader can drop an
        // unreadable entity type, report 3 and still return a template.
        EXPECT_EQ(error.code, 0);
        EXPECT_EQ(WrittenXml(*fromJson), once);
    }
}

// Unset items are numbered in Guid order, going on from the highest number already set, or from 0
// when none is set. With 2, unset, unset the types become 2, 3, 4; in type A the roles 5, unset
// become 5, 6; in type B both are unset and become 0, 1.
TEST(OVTemplate, NormalizeSortOrdersNumbersOnlyTheUnsetOnes)
{
    // Entity types in Guid order with 2, unset, unset; roles of each type counted apart.
    const std::string types = R"([
        {"guid": "E0000000-0000-4000-8000-000000000001", "name": "A", "sortOrder": 2, "roles": [
            {"guid": "F0000000-0000-4000-8000-000000000001", "name": "r1", "sortOrder": 5},
            {"guid": "F0000000-0000-4000-8000-000000000002", "name": "r2"}]},
        {"guid": "E0000000-0000-4000-8000-000000000002", "name": "B", "roles": [
            {"guid": "F0000000-0000-4000-8000-000000000003", "name": "r3"},
            {"guid": "F0000000-0000-4000-8000-000000000004", "name": "r4"}]},
        {"guid": "E0000000-0000-4000-8000-000000000003", "name": "C"}])";
    // Colours all unset, listed out of Guid order.
    const std::string colors =
        R"([{"guid": "C0000000-0000-4000-8000-000000000003", "name": "c", "swatchColor": "red"},
            {"guid": "C0000000-0000-4000-8000-000000000001", "name": "a", "swatchColor": "red"},
            {"guid": "C0000000-0000-4000-8000-000000000002", "name": "b", "swatchColor": "red"}])";
    OVDocumentError error;
    std::unique_ptr<OVTemplate> made = OVTemplate::FromJson(
        ParseJson("{\"types\": " + types + ", \"colors\": " + colors + ", \"rangeProperties\": [" + kRange + "]}"),
        nullptr, 2, error);
    ASSERT_TRUE(made) << error.message;

    // Both lists are filled in the order of the template's own maps, which is what ties each
    // expected number to a Guid.
    std::vector<int32_t> typeOrders;
    std::vector<int32_t> roleOrders;
    for (const auto& [id, type] : made->GetTypes()) {
        typeOrders.push_back(type->GetSortOrder());
        for (const auto& [roleId, role] : type->GetRoles()) {
            roleOrders.push_back(role->GetSortOrder());
        }
    }
    EXPECT_EQ(typeOrders, (std::vector<int32_t>{2, 3, 4}));
    // r1 5, r2 6 | r3 0, r4 1 | C's default role: its reader's 1 stays.
    ASSERT_EQ(roleOrders.size(), 5u);
    // Compares the four listed roles only; the size check before it keeps begin() + 4 within the
    // vector.
    EXPECT_EQ(std::vector<int32_t>(roleOrders.begin(), roleOrders.begin() + 4), (std::vector<int32_t>{5, 6, 0, 1}));
    std::vector<std::string> colorNames;
    std::vector<int32_t> colorOrders;
    for (const auto& [id, color] : made->GetColors()) {
        colorNames.push_back(color->GetName());
        colorOrders.push_back(color->GetSortOrder());
    }
    // The names are checked beside the numbers because 0, 1, 2 alone would also fit the order of
    // listing, which was c, a, b.
    EXPECT_EQ(colorNames, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(colorOrders, (std::vector<int32_t>{0, 1, 2}));
}

// Applies the numbering rule to items read from XML, where an item counts as unset when its
// SortOrder element is absent.
TEST(OVTemplate, NormalizeSortOrdersReachesColoursPropertiesAndRangeProperties)
{
    std::unique_ptr<XmlDocument> document = ReadStandard("Basic.xml");
    XmlElement* root = document->GetRoot();
    // Expects the item to have a SortOrder child, so it may be used only once on the same item.
    auto dropSortOrder = [](XmlElement* item) { item->RemoveChild(item->FindChild("SortOrder")); };
    // Red (1 of 1 to 8), Summary (1; Complete keeps 0) and the only range property lose theirs.
    for (XmlElement* color : root->FindChild("Colors")->FindChildren("Color")) {
        if (color->FindChild("Name")->GetText() == "Red") {
            dropSortOrder(color);
        }
    }
    for (XmlElement* property : root->FindChild("Properties")->FindChildren("Property")) {
        if (property->FindChild("Name")->GetText() == "Summary") {
            dropSortOrder(property);
        }
    }
    dropSortOrder(root->FindChild("RangeProperties")->FindChild("RangeProperty"));

    OVDocumentError error;
    std::unique_ptr<OVTemplate> made = OVTemplate::FromXml(*root, nullptr, 2, error);
    ASSERT_TRUE(made) << error.message;
    // The other colours keep 2 to 8, so Red gets 8 + 1 = 9. The gap it left at 1 is not filled and
    // nobody else moves, as Fuschia's 8 shows.
    EXPECT_EQ(made->GetColorByName("Red")->GetSortOrder(), 9);
    EXPECT_EQ(made->GetColorByName("Fuschia")->GetSortOrder(), 8);
    // Red has gone from the front to the back, which makes another colour the first one.
    EXPECT_EQ(made->GetFirstColor()->GetName(), "Orange");
    // Complete's 0 is the highest number left, so Summary gets 1, the value it had before.
    EXPECT_EQ(made->GetPropertyByName("Summary")->GetSortOrder(), 1);
    EXPECT_EQ(made->GetPropertyByName("Complete")->GetSortOrder(), 0);
    // No other range property is there to count from, so numbering starts at 0.
    EXPECT_EQ(made->GetDefaultRangeProperty()->GetSortOrder(), 0);
}

// The two choices follow different rules: between colours with equal sortOrder the smaller Guid
// wins, while the default range property is the one with the smallest Guid even when its sortOrder
// is larger.
TEST(OVTemplate, LookupsBreakTiesByGuidAndCompareNamesExactly)
{
    // B (larger Guid) is listed first; both have sortOrder 0.
    const std::string colors =
        R"([{"guid": "C0000000-0000-4000-8000-00000000000B", "name": "B", "swatchColor": "red", "sortOrder": 0},
        {"guid": "C0000000-0000-4000-8000-00000000000A", "name": "A", "swatchColor": "red", "sortOrder": 0}])";
    // The smaller Guid has the larger sortOrder.
    const std::string ranges =
        R"([{"guid": "A0000000-0000-4000-8000-000000000002", "type": "integer", "name": "Second", "sortOrder": 0},
        {"guid": "A0000000-0000-4000-8000-000000000001", "type": "integer", "name": "First", "sortOrder": 7}])";
    OVDocumentError error;
    std::unique_ptr<OVTemplate> made =
        OVTemplate::FromJson(ParseJson("{\"types\": [" + kPersonType + "], \"colors\": " + colors +
                                       ", \"rangeProperties\": " + ranges + "}"),
                             nullptr, 2, error);
    ASSERT_TRUE(made) << error.message;

    ASSERT_TRUE(made->GetFirstColor());
    EXPECT_EQ(made->GetFirstColor()->GetName(), "A");
    ASSERT_TRUE(made->GetDefaultRangeProperty());
    // First has sortOrder 7 and Second has 0, so a choice by sortOrder would have given Second.
    EXPECT_EQ(made->GetDefaultRangeProperty()->GetName(), "First");

    EXPECT_TRUE(made->GetEntityTypeByName("Person"));
    EXPECT_EQ(made->GetEntityTypeByName("person"), nullptr);
    EXPECT_EQ(made->GetColorByName("a"), nullptr);
    EXPECT_EQ(made->GetRangePropertyByName("first"), nullptr);
    // Compares pointers: a lookup by name and one by Guid must hand out the same object, not equal
    // copies.
    EXPECT_EQ(made->GetRangePropertyByName("Second"),
              made->GetRangeProperty(Guid("A0000000-0000-4000-8000-000000000002")));
    // The type's default role is named like the type.
    ASSERT_TRUE(made->GetRoleByName("Person"));
    // The default role's Guid does not appear in the input, so it is taken from the role found by
    // name.
    EXPECT_EQ(made->GetRoleById(made->GetRoleByName("Person")->GetId()), made->GetRoleByName("Person"));

    const Guid absent("DEAD0000-0000-4000-8000-000000000000");
    EXPECT_EQ(made->GetColor(absent), nullptr);
    EXPECT_EQ(made->GetType(absent), nullptr);
    EXPECT_EQ(made->GetProperty(absent), nullptr);
    EXPECT_EQ(made->GetRangeProperty(absent), nullptr);
    EXPECT_EQ(made->GetRoleById(absent), nullptr);
    // Counts again after the failed lookups, because a lookup that used the map's operator[] would
    // have added an empty entry for the absent Guid.
    EXPECT_EQ(made->GetColors().size(), 2u);
    EXPECT_EQ(made->GetTypes().size(), 1u);
    EXPECT_EQ(made->GetRangeProperties().size(), 2u);
}

// Builds the template twice, since one copy cannot show which Guids are constant and which are
// made anew at each call.
TEST(OVTemplate, Version1TemplateHasItsFixedShape)
{
    std::unique_ptr<OVTemplate> first = OVTemplate::CreateVersion1Template();
    std::unique_ptr<OVTemplate> second = OVTemplate::CreateVersion1Template();
    EXPECT_EQ(first->GetName(), "Orvel Timeline 1.x Template");
    EXPECT_EQ(first->GetNotes(), "A default template that mirrors the contents of an Orvel Timeline 1.0 file");
    EXPECT_EQ(first->GetTypes().size(), 9u);
    // Roles belong to their types and are reached through them, so the total has to be summed over
    // all nine.
    size_t roles = 0;
    for (const auto& [id, type] : first->GetTypes()) {
        roles += type->GetRoles().size();
    }
    EXPECT_EQ(roles, 10u);
    EXPECT_EQ(first->GetColors().size(), 20u);
    EXPECT_EQ(first->GetProperties().size(), 2u);
    EXPECT_EQ(first->GetRangeProperties().size(), 1u);
    EXPECT_TRUE(first->GetRecordUndo());

    const char* const fixed[] = {"CE37D960-077A-4CE4-BB64-5452417B8DB4", "6C857017-8B69-43D5-BD6A-B4A9B0A4A2EF",
                                 "3975A244-F199-4179-8361-DCF782167C1D"};
    // Checked in both copies: these Guids must not change from call to call.
    for (const char* id : fixed) {
        EXPECT_TRUE(first->GetType(Guid(id))) << id;
        EXPECT_TRUE(second->GetType(Guid(id))) << id;
    }
    for (const char* id : {"EF87D9B5-F0B8-49D1-8E06-0241822F6E64", "CD053561-6E09-4A43-9D2C-A138F5719C9E",
                           "20CDEE90-ADF2-44DF-8CF7-9482B606A797", "AC7F1F36-1417-4010-BBC8-B2CD81AEC94B"}) {
        EXPECT_TRUE(first->GetRoleById(Guid(id))) << id;
        EXPECT_TRUE(second->GetRoleById(Guid(id))) << id;
    }
    EXPECT_TRUE(second->GetProperty(Guid("47672450-D415-4E2A-B6B2-769C7F216A90")));
    EXPECT_TRUE(second->GetProperty(Guid("B496E829-6C14-4E85-A506-76A442F19708")));
    EXPECT_TRUE(second->GetRangeProperty(Guid("B327CAD3-1CE1-475E-8F7A-C709D294EF2E")));

    // Object's type and role and every colour get new Guids at each call.
    ASSERT_TRUE(first->GetEntityTypeByName("Object") && second->GetEntityTypeByName("Object"));
    EXPECT_NE(first->GetEntityTypeByName("Object")->GetId(), second->GetEntityTypeByName("Object")->GetId());
    EXPECT_NE(first->GetRoleByName("Object")->GetId(), second->GetRoleByName("Object")->GetId());
    EXPECT_NE(first->GetColorByName("apple")->GetId(), second->GetColorByName("apple")->GetId());

    // Colours follow the palette's name order; entity types the table's.
    EXPECT_EQ(first->GetColorByName("apple")->GetSortOrder(), 0);
    // Twenty colours are numbered from 0, so the last one, yellow, has 19. In the same way the
    // last of nine entity types, Time Span, has 8.
    EXPECT_EQ(first->GetColorByName("yellow")->GetSortOrder(), 19);
    EXPECT_EQ(first->GetColorByName("midBlue")->GetColor(), "midBlue");
    EXPECT_EQ(first->GetEntityTypeByName("Time Span")->GetSortOrder(), 8);
    EXPECT_TRUE(first->GetEntityTypeByName("Arc")->GetPersistent());
    EXPECT_FALSE(first->GetEntityTypeByName("Place")->GetPersistent());
    const OVRole* arc = first->GetRoleByName("Arc");
    EXPECT_TRUE(arc->GetMandatoryForEvent());
    EXPECT_FALSE(arc->GetAllowsMultipleForEvent());
    EXPECT_EQ(first->GetRoleByName("Observer")->GetSortOrder(), 1);
    EXPECT_EQ(first->GetRoleByName("Observer")->GetIcon(), "circle");
    EXPECT_TRUE(first->GetPropertyByName("Complete")->GetUseForFadingEvents());

    // The template hands out a general range property; the cast gives null if it is of another
    // kind, and the ASSERT stops the test before the date members are used.
    auto* date = dynamic_cast<OVDateRangeProperty*>(first->GetDefaultRangeProperty());
    ASSERT_TRUE(date);
    EXPECT_TRUE(date->GetIsMandatory());
    // The qualified name calls the getter of OVDateRangeProperty_Auto itself, whatever the derived
    // class declares under the same name. Here that getter gives the unit as text.
    EXPECT_EQ(date->OVDateRangeProperty_Auto::GetMinUnitScale(), "hour");
    EXPECT_EQ(date->OVDateRangeProperty_Auto::GetMaxUnitScale(), "thousand");
    EXPECT_EQ(date->OVDateRangeProperty_Auto::GetDefaultUnitScale(), "year");
    EXPECT_EQ(TemplateTest::XmlLint(first->ToXml("")), "");
}

// Only the template is given the manager, yet edits made directly on a role or on an era must be
// recorded too, so it has to be passed down through the whole tree.
TEST(OVTemplate, UndoManagerReachesRolesAndCalendarEras)
{
    std::unique_ptr<OVTemplate> made = OVTemplate::CreateVersion1Template();
    UndoManager manager;
    // Recording is switched on before the manager is attached. The label list below holds nothing
    // but the four edits, so attaching must not record anything itself.
    manager.EnableRecording();
    made->SetUndoManager(&manager);
    made->GetRoleByName("Observer")->SetName("Watcher");
    auto* date = dynamic_cast<OVDateRangeProperty*>(made->GetDefaultRangeProperty());
    ASSERT_TRUE(date);
    // The deepest path in the test: template, range property, calendar, era.
    date->GetCalendar()->GetEraAt(0)->SetName("Before");
    made->SetName("Renamed");
    made->RemoveColor(made->GetColorByName("apple"));
    // One label for each edit, in the order the edits were made; an object the manager had not
    // reached would leave its label out.
    EXPECT_EQ(TemplateTest::UndoLabels(manager),
              (std::vector<std::string>{"Role Name", "Era Name", "Template Name", "Remove Color"}));
    // The removal takes effect at once as well as being recorded: 20 colours less apple leaves 19.
    EXPECT_EQ(made->GetColors().size(), 19u);
}
