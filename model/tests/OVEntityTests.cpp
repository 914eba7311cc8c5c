/*
 * Checks how entities are read from JSON and XML, how they pick a colour, icon and axis, and how
 * changes to their relationships are undone. EntityTimeline supplies the template whose types,
 * roles, colours and axes the readers look up, by guid in JSON and by name for the type in XML.
 * RecordedPerson adds an undo manager for tests that change relationships. Entities hold plain
 * pointers to relationships owned by the test, so those tests empty the timeline's entities before
 * the relationships are destroyed.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Color.h"
#include "foundation/OVDocumentError.h"
#include "foundation/UndoManager.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"
#include "model/OVEntity.h"
#include "model/OVRelationship.h"
#include "model/tests/EntityTestSupport.h"
#include "template/OVEntityType.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeValue.h"

using EntityTest::EntityTimeline;
using ModelTest::ParseJson;

namespace {

// The caller owns the entity; it is entered in the timeline only when passed on to KeepEntity.
std::unique_ptr<OVEntity> ReadEntityJson(EntityTimeline& timeline, const std::string& text, OVDocumentError& error)
{
    return OVEntity::FromJson(ParseJson(text), timeline, 2, error);
}

// Markup errors go to a separate record, so `error` holds only what the entity reader reports. The
// parsed document is gone once this returns, so an entity must not point into it.
std::unique_ptr<OVEntity> ReadXml(EntityTimeline& timeline, const std::string& markup, OVDocumentError& error)
{
    OVDocumentError parseError;
    auto document = XmlDocument::Parse("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + markup, parseError);
    EXPECT_TRUE(document) << parseError.message;
    return document ? OVEntity::FromXml(*document->GetRoot(), timeline, 2, error) : nullptr;
}

// An event on the default axis "Chapter" at `start`.
OVEvent* KeepEvent(EntityTimeline& timeline, const Guid& id, int64_t start)
{
    // The range starts at `start` with a span of 1. The timeline owns the event and the returned
    // pointer is borrowed, so it is good only while the timeline keeps the event.
    OVRangeProperty* chapter = timeline.GetMetaTemplate()->GetRangeProperty(ModelTest::kChapter);
    std::vector<std::unique_ptr<OVRangeValue>> ranges;
    ranges.push_back(chapter->CreateRangeValueFromValues(start, 1));
    return timeline.Keep(
        OVEvent_Auto::Create(nullptr, false, nullptr, false, 500, id, "e", "", {}, {}, std::move(ranges), {}));
}

// A piece of JSON without braces: tests put "{" and "}" around it, and members they add must begin
// with a comma.
const char* const kPersonJson = R"("guid": "EE000000-0000-4000-8000-000000000001", "name": "Ada",
    "entityType": "E7000000-0000-4000-8000-000000000001")";

// A timeline holding the person of kPersonJson, whose changes are recorded for undo.
struct RecordedPerson {
    // Declared before the undo manager, so it is destroyed after it and the recorded steps never
    // outlive the timeline.
    EntityTimeline timeline;
    UndoManager undo;
    // Owned by the timeline. It stays null when the read fails, so tests assert it before use.
    OVEntity* entity = nullptr;

    RecordedPerson()
    {
        // Recording is on from the start, but the entity gets the manager only after it has been
        // read and kept, so the changes tests make from then on are the ones they undo.
        undo.EnableRecording();
        OVDocumentError error;
        entity = timeline.KeepEntity(ReadEntityJson(timeline, std::string("{") + kPersonJson + "}", error));
        if (entity) {
            entity->SetUndoManager(&undo);
        }
    }

    OVRole* Role(const Guid& id) { return timeline.GetMetaTemplate()->GetRoleById(id); }
};

}  // namespace

// In JSON "swatchColor" wins over "color", a hex "color" is turned into its palette name, and with
// neither the template decides. XML without a colour picks from the template by another rule, so
// the same person can get a different default in each form.
TEST(OVEntityColor, PrecedenceInBothForms)
{
    // One palette entry given as hex text must come back as its own name.
    const auto palette = GetMaterialColorPalette();
    // The palette maps names to hex texts. The test takes the hex text from there rather than
    // repeating it, and checks that the entry exists before using it.
    const auto entry = palette.find("red200");
    ASSERT_NE(entry, palette.end());

    struct Case {
        std::string members;
        std::string expected;
    };
    const Case cases[] = {
        {R"(, "swatchColor": "denim", "color": "#000000")", "denim"},
        {R"(, "color": ")" + entry->second + "\"", "red200"},
        // Neither key: the colour with the lowest sort order, Green.
        {"", "green"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.members);
        EntityTimeline timeline;
        OVDocumentError error;
        auto entity = ReadEntityJson(timeline, std::string("{") + kPersonJson + c.members + "}", error);
        ASSERT_TRUE(entity) << error.message;
        EXPECT_EQ(entity->GetColor(), c.expected);
        const Json::Value saved = entity->ToJson("");
        // The resolved name is saved as the swatch even when the input had none, so the next read
        // no longer depends on the default rule.
        EXPECT_EQ(saved["swatchColor"].asString(), c.expected);
        // A "color" of an older file survives next to the swatch colour.
        EXPECT_EQ(saved.isMember("color"), c.members.find("\"color\"") != std::string::npos);
    }

    // Version-2 XML without a colour: the named colour at (legacy id modulo count) in Guid order.
    struct XmlCase {
        const char* identity;
        const char* expected;
    };
    // With only a GUID there is no legacy id to divide, and the result is the first colour in Guid
    // order, the same as index 0 would give.
    const XmlCase xmlCases[] = {
        {"<ID>7</ID>", "blue"},  // 7 mod 3 = 1: Red, Blue, Green by Guid.
        {"<GUID>EE000000-0000-4000-8000-000000000002</GUID>", "red"},
    };
    for (const XmlCase& c : xmlCases) {
        SCOPED_TRACE(c.identity);
        EntityTimeline timeline;
        OVDocumentError error;
        auto entity = ReadXml(
            timeline, std::string("<Entity>") + c.identity + "<Name>Ada</Name><EntityType>Person</EntityType></Entity>",
            error);
        ASSERT_TRUE(entity) << error.message;
        EXPECT_EQ(entity->GetColor(), c.expected);
    }
}

// An entity coloured by a template swatch that is no palette name ("blue" here) keeps it through a
// version-2 save and reopen; other colour texts are still mapped to the nearest palette name.
TEST(OVEntityColor, XmlKeepsTheTemplatesSwatchColours)
{
    struct Case {
        const char* color;
        const char* expected;
    };
    // "blue" and "green" are colour names of the template and are kept as they are. "#d0011b" is
    // not one of them, so it is mapped and comes back as "red".
    const Case cases[] = {{"blue", "blue"}, {"green", "green"}, {"#d0011b", "red"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color);
        EntityTimeline timeline;
        OVDocumentError error;
        auto entity = ReadXml(timeline,
                              std::string("<Entity><ID>1</ID><Name>Ada</Name><Color>") + c.color +
                                  "</Color><EntityType>Person</EntityType></Entity>",
                              error);
        ASSERT_TRUE(entity) << error.message;
        EXPECT_EQ(entity->GetColor(), c.expected);
        // Reading the written element again must change nothing: a colour mapped once, such as
        // "red", has to stay the same on later saves.
        auto reread = OVEntity::FromXml(*entity->ToXml(""), timeline, 2, error);
        ASSERT_TRUE(reread) << error.message;
        EXPECT_EQ(reread->GetColor(), c.expected);
    }
}

TEST(OVEntityColor, TemplateWithoutColoursGivesMono)
{
    EntityTimeline timeline;
    // Walks a copy of the map, because removing colours changes the template's own map and would
    // invalidate the iterator of a loop over it.
    for (const auto& [id, color] : std::map<Guid, OVNamedColor*>(timeline.GetMetaTemplate()->GetColors())) {
        timeline.GetMetaTemplate()->RemoveColor(color);
    }
    ASSERT_TRUE(timeline.GetMetaTemplate()->GetColors().empty());
    OVDocumentError error;
    auto fromJson = ReadEntityJson(timeline, std::string("{") + kPersonJson + "}", error);
    // With no colours the rule of id modulo count would divide by zero, so the empty template
    // needs its own answer, the same one as in JSON.
    auto fromXml =
        ReadXml(timeline, "<Entity><ID>7</ID><Name>Ada</Name><EntityType>Person</EntityType></Entity>", error);
    ASSERT_TRUE(fromJson && fromXml) << error.message;
    EXPECT_EQ(fromJson->GetColor(), "mono");
    EXPECT_EQ(fromXml->GetColor(), "mono");
}

// JSON refusals use code 3, and XML elements that are missing or invalid use code 4. An XML type
// name unknown to the template is the exception: "Ghost" gives code 3 and the same message as an
// unknown guid in JSON.
TEST(OVEntityRead, FailuresNameWhatIsMissing)
{
    struct Case {
        bool xml;
        const char* text;
        int32_t code;
        const char* message;
    };
    // Each row leaves out or spoils a single thing, so its message cannot come from another check.
    // The last three rows show that optional XML elements must be readable when present: an empty
    // CreateEvent refuses the whole entity.
    const Case cases[] = {
        {false, R"({"name": "A", "entityType": "E7000000-0000-4000-8000-000000000001"})", 3,
         "Entity does not have guid"},
        {false,
         R"({"guid": "EE000000-0000-4000-8000-000000000001", "entityType": "E7000000-0000-4000-8000-000000000001"})", 3,
         "Entity does not have a name"},
        {false, R"({"guid": "EE000000-0000-4000-8000-000000000001", "name": "A"})", 3, "Entity does not have a type"},
        {false,
         R"({"guid": "EE000000-0000-4000-8000-000000000001", "name": "A", "entityType": "E7000000-0000-4000-8000-0000000000FF"})",
         3, "Entity does not have a type"},
        {true, "<Entity><Name>A</Name><EntityType>Person</EntityType></Entity>", 4, "OVEntity missing ID element"},
        {true, "<Entity><ID>1</ID><EntityType>Person</EntityType></Entity>", 4, "OVEntity missing Name element"},
        {true, "<Entity><ID>1</ID><Name>A</Name></Entity>", 4, "OVEntity missing EntityType element"},
        {true, "<Entity><ID>1</ID><Name>A</Name><EntityType>Ghost</EntityType></Entity>", 3,
         "Entity does not have a type"},
        {true,
         "<Entity><ID>1</ID><Name>A</Name><EntityType>Person</EntityType>"
         "<CreateRangePosition><RangeProperty>Nowhere</RangeProperty></CreateRangePosition></Entity>",
         4, "OVEntity contains invalid CreateRangePosition element"},
        {true, "<Entity><ID>1</ID><Name>A</Name><EntityType>Person</EntityType><CreateEvent/></Entity>", 4,
         "OVEntity contains invalid CreateEvent element"},
        {true, "<Entity><ID>1</ID><Name>A</Name><EntityType>Person</EntityType><DestroyEvent/></Entity>", 4,
         "OVEntity contains invalid DestroyEvent element"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EntityTimeline timeline;
        OVDocumentError error;
        auto entity = c.xml ? ReadXml(timeline, c.text, error) : ReadEntityJson(timeline, c.text, error);
        EXPECT_FALSE(entity);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, c.message);
    }
}

// A position that names no axis goes on the template's default one, here kChapter, while the
// second names kWhen. Unlike in XML, an unreadable position in JSON costs only the position.
TEST(OVEntityRead, PositionsTakeTheirAxisAndAnUnreadableOneIsLeftOut)
{
    EntityTimeline timeline;
    OVDocumentError error;
    auto entity = ReadEntityJson(timeline,
                                 std::string("{") + kPersonJson +
                                     R"(, "createRangePosition": {"value": 12},
                                    "destroyRangePosition": {"rangePropertyGuid": "DA7E0000-0000-4000-8000-000000000001",
                                                             "timestamp": 86400, "precision": "day"}})",
                                 error);
    ASSERT_TRUE(entity) << error.message;
    ASSERT_TRUE(entity->GetCreateRangePosition());
    EXPECT_EQ(entity->GetCreateRangePosition()->GetRangeProperty()->GetId(), ModelTest::kChapter);
    EXPECT_EQ(entity->GetCreateRangePosition()->GetValue(), 12);
    ASSERT_TRUE(entity->GetDestroyRangePosition());
    EXPECT_EQ(entity->GetDestroyRangePosition()->GetRangeProperty()->GetId(), ModelTest::kWhen);

    // The copies handed out are the caller's own.
    auto copy = entity->GetCreatePosition();
    // GetCreatePosition makes a new object, whereas GetCreateRangePosition lends the entity's own,
    // so the pointers differ while the values agree.
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), entity->GetCreateRangePosition());
    EXPECT_EQ(copy->GetValue(), 12);

    // The axis taken by default is written out, so a saved position keeps its axis even if the
    // template's default changes later.
    const Json::Value saved = entity->ToJson("");
    EXPECT_EQ(saved["createRangePosition"]["rangePropertyGuid"].asString(), ModelTest::kChapter.ToString());
    EXPECT_EQ(saved["destroyRangePosition"]["rangePropertyGuid"].asString(), ModelTest::kWhen.ToString());

    // A position that its reader refuses leaves the entity without it; the entity still loads.
    OVDocumentError second;
    auto without = ReadEntityJson(
        timeline, std::string("{") + kPersonJson + R"(, "createRangePosition": {"value": "x"}})", second);
    // "x" is not a number, so the position is refused, yet the entity is still returned.
    ASSERT_TRUE(without);
    EXPECT_FALSE(without->GetCreateRangePosition());
}

// The JSON has no icon, so the entity takes the one of its type and follows when the type changes.
TEST(OVEntityListeners, TypeIconReachesEntitiesUndoably)
{
    EntityTimeline timeline;
    UndoManager undo;
    undo.EnableRecording();
    OVDocumentError error;
    auto entity = ReadEntityJson(timeline, std::string("{") + kPersonJson + "}", error);
    ASSERT_TRUE(entity);
    EXPECT_EQ(entity->GetIcon(), "person");
    // Entity and type must share one manager. The type's change and its effect on the entity then
    // fall into the group "Icon", and a single Undo reverts both.
    entity->SetUndoManager(&undo);
    OVEntityType* person = timeline.GetMetaTemplate()->GetType(EntityTest::kPerson);
    person->SetUndoManager(&undo);

    undo.BeginGroup("Icon");
    person->SetIcon("crown");
    undo.EndGroup();
    EXPECT_EQ(entity->GetIcon(), "crown");
    undo.Undo();
    EXPECT_EQ(entity->GetIcon(), "person");
    EXPECT_EQ(person->GetIcon(), "person");
}

// First appearance is the earliest start among the events tied to the entity, and equal starts are
// settled by the smaller Guid. Relationships are held by event id, so an event has at most one.
TEST(OVEntityRelationships, MapReplacesPerEventAndFirstAppearanceKeepsTheSmallerGuid)
{
    RecordedPerson person;
    ASSERT_TRUE(person.entity);
    EntityTimeline& timeline = person.timeline;
    UndoManager& undo = person.undo;
    OVEntity* entity = person.entity;
    OVRole* lead = person.Role(EntityTest::kLead);
    OVRole* witness = person.Role(EntityTest::kWitness);

    const Guid early("E0000000-0000-4000-8000-000000000009");
    const Guid earlySmaller("E0000000-0000-4000-8000-000000000002");
    // This event has the smallest Guid of the three but starts at 40, so a choice by Guid alone
    // would wrongly pick it. The other two both start at 7 and differ only in their Guids.
    OVEvent* late = KeepEvent(timeline, Guid("E0000000-0000-4000-8000-000000000001"), 40);
    OVEvent* tieB = KeepEvent(timeline, early, 7);
    OVEvent* tieA = KeepEvent(timeline, earlySmaller, 7);
    // The events are already in the timeline, but without a relationship they do not count, and
    // the answer is null.
    EXPECT_FALSE(entity->GetFirstAppearance(timeline.GetMetaTemplate()->GetDefaultRangeProperty()));

    // Owns the relationships while the entity and the undo steps hold plain pointers to them. A
    // replaced one must stay alive here too, since undo puts that same object back.
    std::vector<std::unique_ptr<OVRelationship>> kept;
    // The expected winner is added last, so keeping whichever of the two equal starts came first
    // would fail.
    for (OVEvent* event : {late, tieB, tieA}) {
        kept.push_back(OVRelationship_Auto::Create(event, entity, lead, 1.0f));
        entity->AddRelationship(kept.back().get());
    }
    const OVRangePosition* first = entity->GetFirstAppearance(timeline.GetMetaTemplate()->GetDefaultRangeProperty());
    ASSERT_TRUE(first);
    // Compares pointers: the answer is the event's own position, not a copy, and must not be used
    // after the event is gone.
    EXPECT_EQ(first, tieA->GetRangeValue(ModelTest::kChapter)->GetPosition());

    // A second relationship for one event replaces the first; undo puts it back.
    kept.push_back(OVRelationship_Auto::Create(late, entity, witness, 0.5f));
    entity->AddRelationship(kept.back().get());
    EXPECT_EQ(undo.GetUndoName(), "Change Relationship");
    // Four adds leave three entries, because the fourth has the same event as the first and takes
    // its place.
    EXPECT_EQ(entity->GetRelationships().size(), 3u);
    EXPECT_EQ(entity->GetRelationship(late->GetId())->GetRole(), witness);
    undo.Undo();
    EXPECT_EQ(entity->GetRelationship(late->GetId())->GetRole(), lead);

    // Removing an event's relationship that is not held changes nothing.
    auto stranger = OVRelationship_Auto::Create(KeepEvent(timeline, Guid::NewGuid(), 1), entity, lead, 1.0f);
    entity->RemoveRelationship(stranger.get());
    EXPECT_EQ(entity->GetRelationships().size(), 3u);
    // Lets the entities go while the relationships still exist. Locals are destroyed in reverse
    // order, so otherwise the relationships would be freed first and the entity left with dangling
    // pointers.
    timeline.entities.clear();
}

// Relationships added for events in and against Guid order, some events twice, checked
// against a map kept by hand after each add and after each undo: the latest tie of each event,
// and undo gives back the one it replaced or takes a new one away.
TEST(OVEntityRelationships, MapAgreesWithAMapKeptByHandThroughAddsAndUndos)
{
    // Each digit becomes the last digit of an event's Guid, so "1357" adds in Guid order and
    // "7531" against it. A repeated digit such as in "13577" ties the same event again and so
    // replaces its relationship.
    const char* const kOrders[] = {"1357", "7531", "13577", "77", "3573", "1212", "5311"};
    for (const std::string order : kOrders) {
        SCOPED_TRACE(order);
        RecordedPerson person;
        ASSERT_TRUE(person.entity);
        EntityTimeline& timeline = person.timeline;
        OVEntity* entity = person.entity;
        OVRole* lead = person.Role(EntityTest::kLead);
        std::map<char, OVEvent*> events;
        for (const char digit : order) {
            // One event per digit: a second event with the same Guid would hide whether the
            // replacement goes by event id.
            if (!events.count(digit)) {
                events[digit] =
                    KeepEvent(timeline, Guid(std::string("E0000000-0000-4000-8000-00000000000") + digit), 1);
            }
        }
        // Looks up each known event in the entity's map. The size check catches entries for other
        // events, which these lookups alone would miss.
        auto stored = [&] {
            std::map<char, const OVRelationship*> held;
            for (const auto& [digit, event] : events) {
                auto found = entity->GetRelationships().find(event->GetId());
                if (found != entity->GetRelationships().end()) {
                    held[digit] = found->second;
                }
            }
            EXPECT_EQ(held.size(), entity->GetRelationships().size());
            return held;
        };
        std::vector<std::unique_ptr<OVRelationship>> kept;
        // Begins with one empty map, so states[n] is what must be held after n adds. For "77" the
        // states are empty, 7 with the first tie, and 7 with the second.
        std::vector<std::map<char, const OVRelationship*>> states{{}};
        for (const char digit : order) {
            kept.push_back(OVRelationship_Auto::Create(events[digit], entity, lead, 1.0f));
            // A group of its own for each add makes one Undo take back exactly one add.
            person.undo.BeginGroup("Add");
            entity->AddRelationship(kept.back().get());
            person.undo.EndGroup();
            // Copies the last state and then changes only the digit just added, leaving the
            // earlier states as they were for the way back.
            states.push_back(states.back());
            states.back()[digit] = kept.back().get();
            EXPECT_EQ(stored(), states.back());
        }
        // Goes backwards from the last add. With "77", the first undo must give states[1], the
        // replaced tie, and the second states[0], no tie at all. The unsigned counter stops at 0,
        // so step - 1 cannot wrap around.
        for (size_t step = order.size(); step > 0; --step) {
            person.undo.Undo();
            EXPECT_EQ(stored(), states[step - 1]) << "after undoing add " << step;
        }
        // As above, the entity must go before the relationships in `kept`, which end with this
        // round of the loop.
        timeline.entities.clear();
    }
}

// Sets values that differ from the defaults, such as the icon "crown" instead of the type's
// "person", so a field lost in writing cannot be hidden by a default on reading.
TEST(OVEntityXml, WrittenFormReadsBack)
{
    EntityTimeline timeline;
    OVDocumentError error;
    auto entity = ReadEntityJson(timeline,
                                 std::string("{") + kPersonJson +
                                     R"(, "notes": "a & b", "swatchColor": "denim", "icon": "crown", "sortOrder": 4,
                                    "createRangePosition": {"value": 12}})",
                                 error);
    ASSERT_TRUE(entity) << error.message;
    // An empty answer means no complaint. The ampersand in the notes makes this check matter,
    // since it has to be escaped for the text to be well formed.
    EXPECT_EQ(ModelTest::XmlLint(entity->ToXml("")), "");
    auto element = entity->ToXml("");
    // Reads the element tree directly, so this part covers names and values, while the check above
    // covers the written text.
    auto reread = OVEntity::FromXml(*element, timeline, 2, error);
    ASSERT_TRUE(reread) << error.message;
    EXPECT_EQ(reread->GetId(), entity->GetId());
    EXPECT_EQ(reread->GetNotes(), "a & b");
    EXPECT_EQ(reread->GetColor(), "denim");
    EXPECT_EQ(reread->GetIcon(), "crown");
    EXPECT_EQ(reread->GetSortOrder(), 4);
    // Both entities look the type up in the same template, so the pointers themselves must be
    // equal.
    EXPECT_EQ(reread->GetEntityType(), entity->GetEntityType());
    ASSERT_TRUE(reread->GetCreateRangePosition());
    EXPECT_EQ(reread->GetCreateRangePosition()->GetValue(), 12);
}
