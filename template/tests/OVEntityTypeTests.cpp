/*
 * Checks that entity types and their roles keep their undo labels, legacy mappings, defaults and
 * error messages when edited, read from JSON or XML, and written back. MakeType and MakeRole build
 * objects in memory for the editing and writing tests, while RoleXml and TypeXml build document
 * text that ReadTypeXml parses and hands to the reader. Most of the rules sit in tables whose rows
 * are run in a loop under SCOPED_TRACE, so a failure names its row. A reader reports through its
 * returned pointer and through an OVDocumentError, and the two are checked separately because a
 * read can succeed and still leave a message. The tests share only the constant ids below.
 */
#include <cstdint>
#include <functional>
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
#include "template/OVEntityType.h"
#include "template/OVRole.h"

namespace {

using TemplateTest::ParseJson;
using TemplateTest::ParseXml;
using TemplateTest::ReadTypeJson;

const Guid kTypeId("5A0C7E0D-1111-4000-8000-000000000001");
// Roles are looked up by guid, so adding a role with this id to a type from MakeType hits the role
// already there, while kOtherRoleId adds a second one.
const Guid kRoleId("5A0C7E0D-2222-4000-8000-000000000002");
const Guid kOtherRoleId("5A0C7E0D-3333-4000-8000-000000000003");

// The role is given no owning type here. The entity type's factory sets it later, which the
// factory test relies on.
std::unique_ptr<OVRole> MakeRole(const Guid& id, const std::string& name)
{
    return OVRole_Auto::Create(nullptr, false, false, true, true, false, 1, id, name, "circle");
}

// Gives a new type with one role, "Participant", on each call, so a test may edit it freely
// without touching another test or table row.
std::unique_ptr<OVEntityType> MakeType()
{
    // Filled with push_back because unique_ptr cannot be copied out of an initializer list. The
    // vector is then moved, which passes ownership of the roles to the type.
    std::vector<std::unique_ptr<OVRole>> roles;
    roles.push_back(MakeRole(kRoleId, "Participant"));
    return OVEntityType_Auto::Create(true, 0, kTypeId, "Person", "person", "iconRed", std::move(roles));
}

// The role element with every required child; `leaveOut` names one child to drop.
std::string RoleXml(const std::string& icon, const std::string& name = "Participant", const std::string& leaveOut = "")
{
    // The arguments are joined in as raw text with no escaping, so a name containing & or < would
    // make the document malformed.
    std::string xml = "<Role><GUID>" + kRoleId.ToString() + "</GUID><Name>" + name + "</Name>";
    // "-" drops the element, while an empty string still writes an empty Icon element. The readers
    // are tested with both.
    if (icon != "-") {
        xml += "<Icon>" + icon + "</Icon>";
    }
    for (const char* flag : {"MandatoryForEvent", "MandatoryForEntity", "AllowsMultipleForEvent",
                             "AllowsMultipleForEntity", "AllowsPercentAllocated"}) {
        // This compares text, not pointers. The default empty leaveOut equals none of the flag
        // names, so all five flags are written, each as 1.
        if (leaveOut != flag) {
            xml += std::string("<") + flag + ">1</" + flag + ">";
        }
    }
    return xml + "</Role>";
}

// An entity type element; "-" leaves the icon or colour element out.
std::string TypeXml(const std::string& name, const std::string& icon, const std::string& color,
                    const std::string& roles = "<Roles/>")
{
    std::string xml = "<EntityType><GUID>" + kTypeId.ToString() + "</GUID><Name>" + name + "</Name>";
    // As in RoleXml, "-" means no element and "" means an empty one. For instance, the "Category"
    // row below has no Icon element and the "lane" row an empty one, and both must take their icon
    // from the name.
    if (icon != "-") {
        xml += "<Icon>" + icon + "</Icon>";
    }
    if (color != "-") {
        xml += "<Color>" + color + "</Color>";
    }
    // The roles text goes in exactly as given. It defaults to an empty Roles element rather than
    // nothing because the reader rejects a type that has no Roles element at all.
    return xml + roles + "</EntityType>";
}

// Returns null on failure, with the reason in error. The parsed document is destroyed on return,
// so the resulting type must not keep references to its elements.
std::unique_ptr<OVEntityType> ReadTypeXml(const std::string& xml, OVDocumentError& error,
                                          OVLoadingTimeline* timeline = nullptr)
{
    auto document = ParseXml(xml);
    return OVEntityType::FromXml(*document->GetRoot(), timeline, 2, error);
}

// ---- field numbers and undo labels ----

struct LabelRow {
    const char* field;
    // Written as a literal next to the enum value in kind, so that reordering or inserting enum
    // entries makes the test fail instead of silently renumbering the fields.
    int32_t number;
    int32_t kind;  // the base's change kind for the field
    const char* label;
    // Receives a freshly made type and should make exactly one change to it.
    std::function<void(OVEntityType&)> edit;
};

TEST(OVEntityType, EverySetterAndRoleOperationHasItsNumberAndLabel)
{
    // Adding a role under a new id expects "Remove Role", the same label as removing one, while
    // adding under an id already present expects "Change Role". All three role rows share the
    // field number 6. The Color row sets iconRed, which MakeType already gives, so an equal value
    // is expected to be labelled too.
    const LabelRow rows[] = {
        {"Id", 0, OVEntityType_Auto::kId, "EntityType Id", [](OVEntityType& t) { t.SetId(Guid::NewGuid()); }},
        {"Name", 1, OVEntityType_Auto::kName, "EntityType Name", [](OVEntityType& t) { t.SetName("Place"); }},
        {"Icon", 2, OVEntityType_Auto::kIcon, "EntityType Icon", [](OVEntityType& t) { t.SetIcon("map"); }},
        {"Color", 3, OVEntityType_Auto::kColor, "EntityType Color", [](OVEntityType& t) { t.SetColor("iconRed"); }},
        {"Persistent", 4, OVEntityType_Auto::kPersistent, "EntityType Persistent",
         [](OVEntityType& t) { t.SetPersistent(false); }},
        {"SortOrder", 5, OVEntityType_Auto::kSortOrder, "EntityType SortOrder",
         [](OVEntityType& t) { t.SetSortOrder(3); }},
        {"Roles (add new)", 6, OVEntityType_Auto::kRoles, "Remove Role",
         [](OVEntityType& t) { t.AddRole(MakeRole(kOtherRoleId, "Observer").release()); }},
        {"Roles (add present)", 6, OVEntityType_Auto::kRoles, "Change Role",
         [](OVEntityType& t) { t.AddRole(std::shared_ptr<OVRole>(MakeRole(kRoleId, "Lead"))); }},
        {"Roles (remove)", 6, OVEntityType_Auto::kRoles, "Remove Role",
         [](OVEntityType& t) { t.RemoveRole(t.GetRole(kRoleId)); }},
    };
    for (const LabelRow& row : rows) {
        SCOPED_TRACE(row.field);
        // Built anew for each row: the role rows depend on the type holding kRoleId and not yet
        // holding kOtherRoleId.
        auto type = MakeType();
        EXPECT_EQ(row.kind, row.number);
        TemplateTest::ExpectOneLabelledChange(*type, 8, row.edit, row.label, row.number);
    }
}

TEST(OVRole, EverySetterHasItsNumberAndLabel)
{
    struct Row {
        const char* field;
        int32_t number;
        int32_t kind;
        const char* label;
        std::function<void(OVRole&)> edit;
    };
    // Must outlive the loop, because the Type row keeps a plain pointer to this object and uses it
    // when its edit runs.
    auto owner = MakeType();
    OVEntityType* type = owner.get();
    const Row rows[] = {
        {"Id", 0, OVRole_Auto::kId, "Role Id", [](OVRole& r) { r.SetId(Guid::NewGuid()); }},
        {"Name", 1, OVRole_Auto::kName, "Role Name", [](OVRole& r) { r.SetName("Witness"); }},
        {"Icon", 2, OVRole_Auto::kIcon, "Role Icon", [](OVRole& r) { r.SetIcon("square"); }},
        {"Type", 3, OVRole_Auto::kType, "Role Type", [type](OVRole& r) { r.SetType(type); }},
        {"MandatoryForEvent", 4, OVRole_Auto::kMandatoryForEvent, "Role MandatoryForEvent",
         [](OVRole& r) { r.SetMandatoryForEvent(true); }},
        {"MandatoryForEntity", 5, OVRole_Auto::kMandatoryForEntity, "Role MandatoryForEntity",
         [](OVRole& r) { r.SetMandatoryForEntity(true); }},
        {"AllowsMultipleForEvent", 6, OVRole_Auto::kAllowsMultipleForEvent, "Role AllowsMultipleForEvent",
         [](OVRole& r) { r.SetAllowsMultipleForEvent(false); }},
        {"AllowsMultipleForEntity", 7, OVRole_Auto::kAllowsMultipleForEntity, "Role AllowsMultipleForEntity",
         [](OVRole& r) { r.SetAllowsMultipleForEntity(false); }},
        {"AllowsPercentAllocated", 8, OVRole_Auto::kAllowsPercentAllocated, "Role AllowsPercentAllocated",
         [](OVRole& r) { r.SetAllowsPercentAllocated(true); }},
        {"SortOrder", 9, OVRole_Auto::kSortOrder, "Role SortOrder", [](OVRole& r) { r.SetSortOrder(4); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.field);
        // A new role belongs to no type, so the Type row moves it from no owner to the one made
        // above.
        auto role = MakeRole(kRoleId, "Participant");
        EXPECT_EQ(row.kind, row.number);
        TemplateTest::ExpectOneLabelledChange(*role, 10, row.edit, row.label, row.number);
    }
}

TEST(OVEntityType, UndoManagerReachesTheRolesAndLaterAddedOnes)
{
    // Declared before the type so that it is destroyed after it. The type and its roles hold this
    // manager's address.
    UndoManager manager;
    manager.EnableRecording();
    auto type = MakeType();
    // Only the type is given the manager. The role must receive it through the type, which the
    // pointer comparison below checks.
    type->SetUndoManager(&manager);
    OVRole* role = type->GetRole(kRoleId);
    ASSERT_NE(role, nullptr);
    EXPECT_EQ(role->GetUndoManager(), &manager);
    role->SetName("Lead");
    // Comparing the whole list shows two things: renaming the role recorded one label, and
    // attaching the manager recorded none.
    EXPECT_EQ(TemplateTest::UndoLabels(manager), std::vector<std::string>{"Role Name"});

    // This role joins after the manager was attached, so AddRole itself has to pass the manager
    // on. Without that, edits to later roles could not be undone. release() gives up the test's
    // ownership to the type.
    type->AddRole(MakeRole(kOtherRoleId, "Observer").release());
    EXPECT_EQ(type->GetRole(kOtherRoleId)->GetUndoManager(), &manager);
}

TEST(OVEntityType, FactorySetsEachRolesTypeAndRecordsNothing)
{
    auto type = MakeType();
    // Recording must be on once the factory returns, so that the first edit by a caller is already
    // recorded.
    EXPECT_TRUE(type->GetRecordUndo());
    // MakeRole gave the role no type, so this pointer can only have been set while the type was
    // being created.
    EXPECT_EQ(type->GetRole(kRoleId)->GetType(), type.get());
    EXPECT_EQ(type->GetRoleByName("Participant"), type->GetRole(kRoleId));
    // Looking up a role by name respects case and gives null when nothing matches, unlike the
    // legacy icon rules below, which ignore case in the type's name.
    EXPECT_EQ(type->GetRoleByName("participant"), nullptr);
}

// ---- legacy icons and colours ----

TEST(OVEntityType, XmlLegacyIconRules)
{
    struct Case {
        const char* name;
        const char* icon;   // "-": no Icon element
        const char* color;  // "-": no Color element
        const char* wantIcon;
        const char* wantColor;
    };
    // The name "X" matches none of the name rules, so in those rows the icon alone decides. A
    // given colour beats the icon's own: "folder-open" alone gives iconYellow, but with "green"
    // gives iconGreen. The two survive separately, as "heart" with "red" becomes a star that stays
    // red. Old and current names overlap, so "square" becomes "square filled" while "square-o"
    // becomes "square".
    const Case cases[] = {
        // An empty icon: the name decides, without regard to case.
        {"Category", "-", "-", "bulb", "iconYellow"},
        {"lane", "", "-", "bulb", "iconYellow"},
        {"Project", "-", "-", "case", "iconYellow"},
        {"STORY", "-", "-", "book", "iconPurple"},
        {"Source", "-", "-", "book", "iconPurple"},
        {"place", "-", "-", "map", "iconOrange"},
        {"Character", "-", "-", "person", "iconRed"},
        // A named icon: the first matching row, case-sensitive.
        {"X", "suitcase", "-", "case", "iconYellow"},
        {"X", "folder-open", "-", "folder", "iconYellow"},
        {"X", "folder-open", "green", "folder", "iconGreen"},
        {"X", "street-view", "-", "map", "iconOrange"},
        {"X", "globe", "-", "map", "iconOrange"},
        {"X", "location-arrow", "-", "cursor", "iconOrange"},
        {"X", "home", "-", "house", "iconPurple"},
        {"X", "hospital-o", "-", "organisation", "iconPurple"},
        {"X", "envelope-o", "-", "mail", "iconPurple"},
        {"X", "flag-checkered", "-", "flag", "iconGreen"},
        {"X", "bolt", "-", "bulb", "iconYellow"},
        {"X", "paperclip", "-", "clip", "iconGreen"},
        {"X", "map-pin", "-", "pin", "iconOrange"},
        {"X", "star-o", "-", "star", "iconYellow"},
        {"X", "cubes", "-", "cube", "iconGreen"},
        {"X", "puzzle-piece", "-", "puzzle", "iconGreen"},
        {"X", "mortar-board", "-", "mortar", "iconGreen"},
        {"X", "balance-scale", "-", "scale", "iconGreen"},
        {"X", "gavel", "-", "gavel", "iconGreen"},
        {"X", "circle-thin", "-", "circle", "iconGreen"},
        {"X", "square", "-", "square filled", "iconGreen"},
        {"X", "square-o", "-", "square", "iconGreen"},
        {"X", "blind", "-", "person", "iconRed"},
        // Current names stay; their colour comes from the icon.
        {"X", "cursor", "-", "cursor", "iconOrange"},
        {"X", "calendar", "-", "calendar", "iconPurple"},
        {"X", "case", "-", "case", "iconYellow"},
        {"X", "person", "-", "person", "iconRed"},
        {"X", "organisation", "-", "organisation", "iconPurple"},
        // Anything else is a yellow star.
        {"X", "puzzle", "-", "star", "iconYellow"},
        {"X", "Suitcase", "-", "star", "iconYellow"},
        {"X", "heart", "red", "star", "iconRed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.icon + " / " + c.color);
        OVDocumentError error;
        auto type = ReadTypeXml(TypeXml(c.name, c.icon, c.color), error);
        // Stops the whole test on a null type, since the next lines dereference it. The reader's
        // message is printed to show why the read failed.
        ASSERT_NE(type, nullptr) << error.message;
        EXPECT_EQ(type->GetIcon(), c.wantIcon);
        EXPECT_EQ(type->GetColor(), c.wantColor);
    }
}

// Every icon the XML reader can give reads back as itself from what the writer writes; six of them
// only through the older names, which is what the writer must use for them.
TEST(OVEntityType, XmlWriterWritesIconsThatReadBackAsThemselves)
{
    struct Case {
        const char* icon;
        const char* written;
    };
    // The renamed rows follow from the reader's table above. Writing "puzzle" unchanged would read
    // back as "star", and writing "square" unchanged would read back as "square filled". So
    // "square" goes out as "square-o", and "square filled" goes out as "square".
    const Case cases[] = {
        {"book", "book"},
        {"bulb", "bulb"},
        {"calendar", "calendar"},
        {"case", "case"},
        {"clip", "clip"},
        {"cube", "cube"},
        {"cursor", "cursor"},
        {"flag", "flag"},
        {"folder", "folder"},
        {"gavel", "gavel"},
        {"house", "house"},
        {"mail", "mail"},
        {"map", "map"},
        {"organisation", "organisation"},
        {"person", "person"},
        {"pin", "pin"},
        {"star", "star"},
        {"mortar", "graduation-cap"},
        {"puzzle", "puzzle-piece"},
        {"scale", "balance-scale"},
        {"circle", "circle-o"},
        {"square", "square-o"},
        {"square filled", "square"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icon);
        auto type = MakeType();
        type->SetIcon(c.icon);
        // For many icons green is not the colour the reader would derive: "book" alone would give
        // iconPurple. Getting green back therefore shows that the colour itself was written and
        // read.
        type->SetColor("iconGreen");
        std::unique_ptr<XmlElement> element = type->ToXml("");
        ASSERT_NE(element->FindChild("Icon"), nullptr);
        EXPECT_EQ(element->FindChild("Icon")->GetText(), c.written);
        OVDocumentError error;
        // Goes through text and the parser rather than reusing the element, so the check covers
        // what would really be stored in a document.
        auto reread = ReadTypeXml(element->ToString(0), error);
        ASSERT_NE(reread, nullptr) << error.message;
        EXPECT_EQ(reread->GetIcon(), c.icon);
        EXPECT_EQ(reread->GetColor(), "iconGreen");
    }
}

TEST(OVEntityType, ColourTablesOfBothReaders)
{
    struct Case {
        const char* color;  // "-": absent
        const char* json;
        const char* xml;
    };
    // The XML icon is "person" throughout, whose own colour is iconRed. The iconYellow results
    // therefore show that an unknown colour is not treated as a missing one: it becomes yellow and
    // does not fall back to the icon. Plain names ignore case, as "Orange" shows, but the prefixed
    // form does not, as "ICONred" shows.
    const Case cases[] = {
        {"red", "iconRed", "iconRed"},
        {"Orange", "iconOrange", "iconOrange"},
        {"purple", "iconPurple", "iconPurple"},
        // JSON keeps any colour; XML limits it to the five.
        {"blue", "iconBlue", "iconYellow"},
        {"iconGreen", "iconGreen", "iconGreen"},
        {"ICONred", "ICONred", "iconYellow"},
        {"iconBlue", "iconBlue", "iconYellow"},
        {"r", "r", "iconYellow"},
        // Without a colour: JSON red; XML from the icon ("person").
        {"", "iconRed", "iconRed"},
        {"-", "iconRed", "iconRed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color);
        OVDocumentError error;
        // Each raw string ends at the first closing parenthesis followed by a quote, so the first
        // piece ends with the opening quote of the guid and the second begins with its closing
        // quote.
        Json::Value object = ParseJson(R"({"guid": ")" + kTypeId.ToString() + R"(", "name": "Person"})");
        // "-" leaves the member out, while "" stores an empty string. JSON must give iconRed for
        // both.
        if (std::string(c.color) != "-") {
            object["color"] = c.color;
        }
        auto fromJson = OVEntityType::FromJson(object, nullptr, 3, error);
        ASSERT_NE(fromJson, nullptr);
        EXPECT_EQ(fromJson->GetColor(), c.json);
        auto fromXml = ReadTypeXml(TypeXml("Person", "person", c.color), error);
        ASSERT_NE(fromXml, nullptr);
        EXPECT_EQ(fromXml->GetColor(), c.xml);
        // Falling back to a default colour is not an error, so neither read may leave a code
        // behind.
        EXPECT_EQ(error.code, 0);
    }
}

TEST(OVEntityType, JsonIconFromTheName)
{
    struct Case {
        const char* name;
        const char* icon;  // "-": absent
        const char* want;
    };
    // JSON and XML derive different icons from the same name: "place" gives "globe" here but "map"
    // from XML, and "Project" gives "folder" here but "case" there. An empty icon counts as
    // absent, and a non-empty one wins over the name, as in the last row.
    const Case cases[] = {
        {"place", "-", "globe"},     {"LOCATION", "-", "globe"}, {"Person", "-", "user"},
        {"category", "-", "folder"}, {"Lane", "", "folder"},     {"Project", "-", "folder"},
        {"Arc", "-", "book"},        {"source", "", "book"},     {"Place", "star", "star"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json::Value object = ParseJson(R"({"guid": ")" + kTypeId.ToString() + R"("})");
        object["name"] = c.name;
        if (std::string(c.icon) != "-") {
            object["icon"] = c.icon;
        }
        OVDocumentError error;
        auto type = OVEntityType::FromJson(object, nullptr, 3, error);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->GetIcon(), c.want);
    }
}

// ---- roles ----

void ExpectDefaultRole(const OVEntityType& type)
{
    // An ASSERT in a helper returns only from the helper, so the calling test carries on after a
    // failure. It is needed here because the next line dereferences the first map entry.
    ASSERT_EQ(type.GetRoles().size(), 1u);
    const OVRole* role = type.GetRoles().begin()->second;
    EXPECT_FALSE(role->GetId().IsNull());
    EXPECT_EQ(role->GetName(), type.GetName());
    EXPECT_EQ(role->GetIcon(), "circle filled");
    EXPECT_EQ(role->GetType(), &type);
    EXPECT_FALSE(role->GetMandatoryForEvent());
    EXPECT_FALSE(role->GetMandatoryForEntity());
    // The default role is not the same as a JSON role with its members left out. That one allows
    // several per event and has sort order -1, whereas this one does not allow them and has sort
    // order 1.
    EXPECT_FALSE(role->GetAllowsMultipleForEvent());
    EXPECT_TRUE(role->GetAllowsMultipleForEntity());
    EXPECT_FALSE(role->GetAllowsPercentAllocated());
    EXPECT_EQ(role->GetSortOrder(), 1);
    EXPECT_TRUE(role->GetRecordUndo());
}

TEST(OVEntityType, BothReadersGiveTheDefaultRoleWhenNoneIsRead)
{
    OVDocumentError error;
    auto fromXml = ReadTypeXml(TypeXml("Arc", "book", "-", "<Roles></Roles>"), error);
    ASSERT_NE(fromXml, nullptr);
    ExpectDefaultRole(*fromXml);

    auto fromJson = ReadTypeJson(R"({"guid": ")" + kTypeId.ToString() + R"(", "name": "Arc"})", error);
    ASSERT_NE(fromJson, nullptr);
    ExpectDefaultRole(*fromJson);

    // A JSON role that fails is left out, its message stays, and the default role stands in.
    auto withBadRole =
        ReadTypeJson(R"({"guid": ")" + kTypeId.ToString() + R"(", "name": "Arc", "roles": [{"name": "Lead"}]})", error);
    // A bad role in JSON costs only that role. In XML a bad role makes the whole type fail, as a
    // later test shows.
    ASSERT_NE(withBadRole, nullptr);
    ExpectDefaultRole(*withBadRole);
    // The type was returned even though a code is set, so callers must judge failure by the null
    // pointer and not by the code alone.
    EXPECT_EQ(error.code, 3);
    EXPECT_EQ(error.message, "Role does not have guid");
    EXPECT_TRUE(withBadRole->GetRecordUndo());
}

TEST(OVRole, JsonFlagsDefaultsAndIcons)
{
    struct Case {
        const char* json;
        const char* icon;
        const char* flags;  // mandatoryForEvent, mandatoryForEntity, multipleForEvent, multipleForEntity, percent
        int32_t sortOrder;
    };
    // In "00110" nothing is mandatory, several are allowed both ways and percentages are off,
    // which is the result when no flag is given. The sixth row turns the fourth flag off and the
    // fifth on, giving "00101". An absent icon comes from the name, but an empty one stays empty,
    // and an unknown one such as "heart" is kept as it is.
    const Case cases[] = {
        {R"("name": "witness")", "circle", "00110", -1},
        {R"("name": "Observer")", "circle", "00110", -1},
        {R"("name": "Lead")", "circle filled", "00110", -1},
        {R"("name": "Lead", "icon": "")", "", "00110", -1},
        {R"("name": "Lead", "icon": "heart")", "heart", "00110", -1},
        {R"("name": "Lead", "allowsPercentAllocated": true, "allowsMultipleForEntity": false, "sortOrder": 4)",
         "circle filled", "00101", 4},
        {R"("name": "Lead", "mandatoryForEvent": true, "mandatoryForEntity": true, "allowsMultipleForEvent": false)",
         "circle filled", "11010", -1},
    };
    auto owner = MakeType();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        OVDocumentError error;
        // The row's text is a list of members, not a whole object. It is placed after the guid and
        // closed here, so rows must not bring their own braces.
        auto role = OVRole::FromJson(ParseJson(R"({"guid": ")" + kRoleId.ToString() + "\", " + c.json + "}"), nullptr,
                                     owner.get(), 3, error);
        ASSERT_NE(role, nullptr);
        EXPECT_EQ(role->GetIcon(), c.icon);
        // Joined in the order given beside the flags field, so a mismatch shows by its position
        // which flag is wrong.
        const std::string flags =
            std::string(role->GetMandatoryForEvent() ? "1" : "0") + (role->GetMandatoryForEntity() ? "1" : "0") +
            (role->GetAllowsMultipleForEvent() ? "1" : "0") + (role->GetAllowsMultipleForEntity() ? "1" : "0") +
            (role->GetAllowsPercentAllocated() ? "1" : "0");
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(role->GetSortOrder(), c.sortOrder);
        EXPECT_EQ(role->GetType(), owner.get());
        EXPECT_TRUE(role->GetRecordUndo());
    }
}

TEST(OVRole, XmlIcons)
{
    struct Case {
        const char* icon;  // "-": no Icon element
        const char* name;
        const char* want;
    };
    // Roles follow other rules than types: "square" stays "square" here, while a type would turn
    // it into "square filled". Unknown or wrongly cased icons become "circle text". An empty or
    // missing icon takes "circle" for a witness or observer in any tested case, and "circle
    // filled" for "Lead".
    const Case cases[] = {
        {"square", "Lead", "square"},     {"square filled text", "Lead", "square filled text"},
        {"circle-o", "Lead", "circle"},   {"square-o", "Lead", "square"},
        {"heart", "Lead", "circle text"}, {"Square", "Lead", "circle text"},
        {"", "Witness", "circle"},        {"-", "OBSERVER", "circle"},
        {"-", "Lead", "circle filled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icon);
        OVDocumentError error;
        auto document = ParseXml(RoleXml(c.icon, c.name));
        // The role is read without an owning type or a timeline, and both null pointers have to be
        // accepted.
        auto role = OVRole::FromXml(*document->GetRoot(), nullptr, nullptr, 2, error);
        ASSERT_NE(role, nullptr);
        EXPECT_EQ(role->GetIcon(), c.want);
        // RoleXml writes no sort order, so -1 is the value for a role that has none.
        EXPECT_EQ(role->GetSortOrder(), -1);
    }
}

TEST(OVRole, EachMissingXmlFlagHasItsMessage)
{
    for (const char* flag : {"MandatoryForEvent", "MandatoryForEntity", "AllowsMultipleForEvent",
                             "AllowsMultipleForEntity", "AllowsPercentAllocated"}) {
        SCOPED_TRACE(flag);
        OVDocumentError error;
        // Everything but one flag is present, so the message can only be about that flag. XML
        // requires all five, whereas JSON fills in defaults.
        auto document = ParseXml(RoleXml("circle", "Lead", flag));
        EXPECT_EQ(OVRole::FromXml(*document->GetRoot(), nullptr, nullptr, 2, error), nullptr);
        EXPECT_EQ(error.code, 4);
        EXPECT_EQ(error.message, std::string("OVRole missing ") + flag + " element");

        // Inside an entity type the type fails with its own message.
        OVDocumentError outer;
        EXPECT_EQ(
            ReadTypeXml(TypeXml("Person", "person", "-", "<Roles>" + RoleXml("circle", "Lead", flag) + "</Roles>"),
                        outer),
            nullptr);
        EXPECT_EQ(outer.code, 4);
        // The type's message replaces the role's, so the name of the missing flag does not reach a
        // caller who reads a whole type.
        EXPECT_EQ(outer.message, "OVEntityType contains invalid Role element");
    }
}

TEST(OVEntityType, ReaderMessages)
{
    const std::string id = kTypeId.ToString();
    struct Case {
        const char* text;
        int32_t code;
        std::string message;
        bool xml;
    };
    // Each document lacks or spoils one required item, except the array, which is no object at all
    // and must be reported as having no guid instead of breaking the reader. An empty guid and an
    // all-zero one are both refused as invalid, with a different message from a missing one.
    const Case cases[] = {
        {R"({"name": "Person"})", 3, "Entity type does not have guid", false},
        {R"({"guid": "", "name": "Person"})", 3, "Entity type does not have valid guid", false},
        {R"({"guid": "00000000-0000-0000-0000-000000000000", "name": "Person"})", 3,
         "Entity type does not have valid guid", false},
        {R"({"guid": "5A0C7E0D-1111-4000-8000-000000000001"})", 3, "Entity type does not have name", false},
        {R"([1, 2])", 3, "Entity type does not have guid", false},
        {"<EntityType><Name>Person</Name><Roles/></EntityType>", 4, "OVEntityType missing ID element", true},
        {"<EntityType><GUID>5A0C7E0D-1111-4000-8000-000000000001</GUID><Roles/></EntityType>", 4,
         "OVEntityType missing Name element", true},
        {"<EntityType><GUID>5A0C7E0D-1111-4000-8000-000000000001</GUID><Name>P</Name></EntityType>", 4,
         "OVEntityType missing roles element", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        OVDocumentError error;
        auto type = c.xml ? ReadTypeXml(c.text, error) : ReadTypeJson(c.text, error);
        EXPECT_EQ(type, nullptr);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, c.message);
    }
}

TEST(OVRole, ReaderMessages)
{
    struct Case {
        const char* text;
        int32_t code;
        const char* message;
        bool xml;
    };
    // The last row also lacks all the flags, yet the name is reported, so the name is checked
    // before them. Its numeric ID is enough as an identity even though no timeline is passed.
    const Case cases[] = {
        {R"({"name": "Lead"})", 3, "Role does not have guid", false},
        {R"({"guid": "zz-zz-zz", "name": "Lead"})", 3, "Role does not have valid guid", false},
        {R"({"guid": "5A0C7E0D-2222-4000-8000-000000000002"})", 3, "Role does not have name", false},
        {"<Role><Name>Lead</Name></Role>", 4, "OVRole missing ID element", true},
        {"<Role><ID>3</ID></Role>", 4, "OVRole missing Name element", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        OVDocumentError error;
        // Declared outside the branches because the XML document ends with its own branch, while
        // the role is checked after it.
        std::unique_ptr<OVRole> role;
        if (c.xml) {
            auto document = ParseXml(c.text);
            role = OVRole::FromXml(*document->GetRoot(), nullptr, nullptr, 2, error);
        } else {
            role = OVRole::FromJson(ParseJson(c.text), nullptr, nullptr, 3, error);
        }
        EXPECT_EQ(role, nullptr);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, c.message);
    }
}

// ---- identity of older files ----

TEST(OVEntityType, NumberedTypesAndRolesGetNewGuidsTheTimelineLearns)
{
    TemplateTest::FakeTimeline timeline;
    OVDocumentError error;
    std::string xml = RoleXml("circle");
    // Swaps the whole GUID element for a numeric ID; 7 is the length of the closing tag. The
    // element starts at 6, just after the opening Role tag, and its closing tag at 48, so the
    // count is 48 + 7 - 6 = 49 characters. The searches are all done before the text changes.
    xml.replace(xml.find("<GUID>"), xml.find("</GUID>") + 7 - xml.find("<GUID>"), "<ID>8</ID>");
    auto type = ReadTypeXml("<EntityType><ID>7</ID><Name>Person</Name><Roles>" + xml + "</Roles></EntityType>", error,
                            &timeline);
    ASSERT_NE(type, nullptr) << error.message;
    // Exactly two entries, one for the type and one for its role. Checked with ASSERT because the
    // lines below index into the list.
    ASSERT_EQ(timeline.mapped.size(), 2u);
    // The type's identity is read before its roles.
    EXPECT_EQ(timeline.mapped[0].first, 7);
    // The timeline must learn the very guid the type ends up with, or references by the old number
    // 7 would lead nowhere.
    EXPECT_EQ(timeline.mapped[0].second, type->GetId());
    EXPECT_EQ(timeline.mapped[1].first, 8);
    // Looking the role up by the reported guid shows that the type files it under the same guid
    // the timeline was told.
    EXPECT_NE(type->GetRole(timeline.mapped[1].second), nullptr);
    EXPECT_FALSE(type->GetId().IsNull());
}

TEST(OVEntityType, NullGuidsCountAsAbsentSoNoRoleIsLost)
{
    TemplateTest::FakeTimeline timeline;
    OVDocumentError error;
    auto document = TemplateTest::ParseXmlText(TemplateTest::ReadFixture("entity_type_null_role_guids.xml"));
    auto type = OVEntityType::FromXml(*document->GetRoot(), &timeline, 2, error);
    ASSERT_NE(type, nullptr) << error.message;
    EXPECT_EQ(error.code, 0);
    EXPECT_FALSE(type->GetId().IsNull());
    // Roles are kept in a map by guid, so two roles under the same null guid would collapse into
    // one. Both survive only if each gets a guid of its own.
    ASSERT_EQ(type->GetRoles().size(), 2u);
    // Collected in a sorted set because the map is ordered by guid, and newly made guids give no
    // fixed order.
    std::set<std::string> names;
    for (const auto& [roleId, role] : type->GetRoles()) {
        EXPECT_FALSE(roleId.IsNull());
        names.insert(role->GetName());
    }
    EXPECT_EQ(names, (std::set<std::string>{"Observer", "Participant"}));
    // The numbered one is still mapped.
    ASSERT_EQ(timeline.mapped.size(), 1u);
    EXPECT_EQ(timeline.mapped[0].first, 12);
    EXPECT_EQ(type->GetRole(timeline.mapped[0].second)->GetName(), "Observer");
}

// ---- writing ----

TEST(OVEntityType, JsonWriterWritesTheFieldsAndKeepsUnknownMembers)
{
    OVDocumentError error;
    // The guids are in lower case here and in upper case in the expected output, since the writer
    // uses one form. "shape" and "mood" are members the classes do not know, one on the type and
    // one on the role, and both must come through unchanged.
    auto type = ReadTypeJson(R"({"guid": "5a0c7e0d-1111-4000-8000-000000000001", "name": "Person", "icon": "user",
        "color": "iconGreen", "persistent": false, "sortOrder": 2, "shape": {"corner": 3},
        "roles": [{"guid": "5a0c7e0d-2222-4000-8000-000000000002", "name": "Lead", "mood": "calm"}]})",
                             error);
    ASSERT_NE(type, nullptr);
    const Json::Value written = type->ToJson("/tmp/doc.orvelzip");
    // The role was read with little more than a guid and a name, but the writer puts out every
    // field, so the defaults appear explicitly here. Object comparison does not depend on member
    // order.
    const Json::Value expected = ParseJson(R"({"guid": "5A0C7E0D-1111-4000-8000-000000000001", "name": "Person",
        "icon": "user", "color": "iconGreen", "persistent": false, "sortOrder": 2, "shape": {"corner": 3},
        "roles": [{"guid": "5A0C7E0D-2222-4000-8000-000000000002", "name": "Lead", "icon": "circle filled",
                   "mandatoryForEvent": false, "mandatoryForEntity": false, "allowsMultipleForEvent": true,
                   "allowsMultipleForEntity": true, "allowsPercentAllocated": false, "sortOrder": -1,
                   "mood": "calm"}]})");
    EXPECT_EQ(written, expected) << written.toStyledString();

    auto again = ReadTypeJson(written.toStyledString(), error);
    ASSERT_NE(again, nullptr);
    // A second trip must change nothing, so writing is stable. The path differs from the first
    // call while the result stays the same.
    EXPECT_EQ(again->ToJson(""), expected);
}

TEST(OVEntityType, XmlWriterOutputIsWellFormedAndReadsBack)
{
    auto type = MakeType();
    // Contains characters that XML must escape, so a writer that put them out raw would produce a
    // malformed document.
    type->SetName("R&D <team>");
    type->SetPersistent(false);
    type->SetSortOrder(7);
    type->AddRole(MakeRole(kOtherRoleId, "Observer").release());
    std::unique_ptr<XmlElement> element = type->ToXml("");
    EXPECT_EQ(element->GetName(), "EntityType");
    EXPECT_EQ(element->FindChild("Persistent")->GetText(), "0");
    EXPECT_EQ(element->FindChild("Roles")->FindChildren("Role").size(), 2u);

    OVDocumentError error;
    // Reads the element directly without turning it into text, so it must happen before the
    // element is moved away below.
    auto again = OVEntityType::FromXml(*element, nullptr, 2, error);
    ASSERT_NE(again, nullptr) << error.message;
    EXPECT_EQ(again->GetId(), kTypeId);
    EXPECT_EQ(again->GetName(), "R&D <team>");
    EXPECT_EQ(again->GetIcon(), "person");
    EXPECT_EQ(again->GetColor(), "iconRed");
    EXPECT_FALSE(again->GetPersistent());
    EXPECT_EQ(again->GetSortOrder(), 7);
    ASSERT_NE(again->GetRole(kOtherRoleId), nullptr);
    EXPECT_EQ(again->GetRole(kOtherRoleId)->GetName(), "Observer");
    // The role must point to the newly read type, not to the one it was written from.
    EXPECT_EQ(again->GetRole(kOtherRoleId)->GetType(), again.get());

    // Takes ownership of the element, so this has to be its last use.
    EXPECT_EQ(TemplateTest::XmlLint(std::move(element)), "");
    EXPECT_EQ(TemplateTest::XmlLint(type->GetRole(kRoleId)->ToXml("")), "");
}

TEST(OVEntityType, XmlPersistentDefaultsToTrue)
{
    OVDocumentError error;
    auto type = ReadTypeXml(TypeXml("Person", "person", "-"), error);
    ASSERT_NE(type, nullptr);
    // TypeXml writes neither a Persistent nor a SortOrder element, so these are the reader's
    // values for absent ones: true and -1.
    EXPECT_TRUE(type->GetPersistent());
    EXPECT_EQ(type->GetSortOrder(), -1);
    EXPECT_TRUE(type->GetRecordUndo());
}

}  // namespace
