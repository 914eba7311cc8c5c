/*
 * Exercises entities on a timeline: making, numbering, sorting and tying them to events, and the
 * edits to a template's types, roles, colours, properties and axes that reach into them. The tests
 * built on `Loaded` get a timeline, its template and an undo manager in one object, make an edit,
 * and check the effect through the pointers they hold. Where undo matters, edits run in a group,
 * so one Undo must bring back the earlier snapshot or JSON. The loading tests instead read a JSON
 * fixture, some after rewriting it in memory, and check what the loader repaired, dropped or
 * renumbered before editing further.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/OVDocumentError.h"
#include "foundation/UndoManager.h"
#include "model/OVEntity.h"
#include "model/OVEntityEventDependency.h"
#include "model/OVEventDependency.h"
#include "model/OVRelationship.h"
#include "model/tests/EntityTestSupport.h"
#include "template/OVEntityType.h"
#include "template/OVNamedColor.h"
#include "template/OVProperty.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRole.h"
#include "timeline/OVTimeline.h"
#include "timeline/tests/EntityTimelineSupport.h"
#include "timeline/tests/TimelineTestSupport.h"

namespace {

using EntityTest::kLead;
using EntityTest::kWitness;
using EntityTimelineTest::Loaded;

}  // namespace

// Sort orders count per type while colours count over all entities, so Rome is number 1 among
// places yet takes the third colour.
TEST(OVTimelineEntities, CreateEntityNumbersPerTypeAndTakesColoursInTurn)
{
    Loaded loaded;
    OVEntity* ada = loaded.Entity("Ada");
    OVEntity* bo = loaded.Entity("Bo");
    OVEntity* rome = loaded.Entity("Rome", EntityTest::kPlace);
    // Stops here if any creation failed, because the pointers are dereferenced below.
    ASSERT_TRUE(ada && bo && rome);
    // The undo entry is named after the step that undoing performs, which for a creation is the
    // removal.
    EXPECT_EQ(loaded.undo.GetUndoName(), "Remove Entity");
    // Names are unique over the whole timeline, not per type: "Ada" is taken by a person, so a
    // place can't have it.
    EXPECT_FALSE(loaded.Entity("Ada", EntityTest::kPlace));
    // A fresh Guid matches no entity type, so nothing is made and the result is null.
    EXPECT_FALSE(loaded.timeline.CreateEntity("Nobody", Guid::NewGuid()));
    // Both refused calls must leave the collection at the three entities made above.
    EXPECT_EQ(loaded.timeline.GetEntities().size(), 3u);
    EXPECT_EQ(ada->GetSortOrder(), 1);
    EXPECT_EQ(bo->GetSortOrder(), 2);
    EXPECT_EQ(rome->GetSortOrder(), 1);
    EXPECT_EQ(ada->GetIcon(), "person");
    EXPECT_EQ(rome->GetIcon(), "place");
    // The count starts at 1 for the first entity: colours by Guid are Red, Blue, Green.
    EXPECT_EQ(ada->GetColor(), "blue");
    // The second entity takes index 2 of the three colours, Green; the third wraps round, 3 % 3 =
    // 0, to Red.
    EXPECT_EQ(bo->GetColor(), "green");
    EXPECT_EQ(rome->GetColor(), "red");
    EXPECT_EQ(loaded.timeline.FindEntityByName("Bo"), bo);
    // The lookup compares case exactly.
    EXPECT_FALSE(loaded.timeline.FindEntityByName("bo"));

    // A template without named colours gives "mono" instead of dividing by zero.
    for (const auto& [id, color] : std::map<Guid, OVNamedColor*>(loaded.Template()->GetColors())) {
        // The loop walks a copy of the colour map, since removing entries from the map being
        // walked would invalidate the iterator. It goes to the template directly because the
        // timeline's RemoveNamedColor refuses to remove the last colour, and this case needs none
        // left.
        loaded.Template()->RemoveColor(color);
    }
    OVEntity* plain = loaded.Entity("Plain");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->GetColor(), "mono");
}

// Stored orders may have gaps and duplicates; renumbering closes them to 1, 2, 3 while keeping
// their relative order.
TEST(OVTimelineEntities, RenumberingAfterLoad)
{
    Loaded loaded;
    // The entities are put in the way a load does it, with nothing recorded for undo.
    loaded.timeline.SetRecordUndo(false);
    struct Case {
        const char* name;
        int32_t stored;
        int32_t expected;
    };
    // Equal sort orders keep Guid order (the entities are made with ascending Guids).
    const Case cases[] = {{"a", 7, 3}, {"b", 3, 1}, {"c", 3, 2}};
    OVEntityType* person = loaded.Template()->GetType(EntityTest::kPerson);
    int index = 0;
    for (const Case& c : cases) {
        // The index supplies the last digit of the Guid, so this pattern holds for at most nine
        // cases.
        const Guid id("EE000000-0000-4000-8000-00000000000" + std::to_string(++index));
        // release() gives up ownership of the new entity to the timeline.
        loaded.timeline.SetEntity(OVEntity_Auto::Create(person, c.stored, id, c.name, "", "", "red").release());
    }
    // Sorted by stored order and then Guid, the sequence is b (3), c (3), a (7), which become 1, 2
    // and 3.
    loaded.timeline.RenumberEntitySortOrders();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(loaded.timeline.FindEntityByName(c.name)->GetSortOrder(), c.expected);
    }
    // The type's count goes on from 3.
    loaded.timeline.SetRecordUndo(true);
    EXPECT_EQ(loaded.Entity("d")->GetSortOrder(), 4);
}

// The moved entity takes the target's order, and those between the two shift by one towards the
// place it left. Other types keep their numbers.
TEST(OVTimelineEntities, ReorderWithinTheType)
{
    struct Case {
        int32_t moving;
        int32_t target;
        std::vector<int32_t> expected;  // the new orders of the entities that had 1 ... 6
    };
    // Moving 5 to 2 gives entity 5 order 2 and pushes 2, 3, 4 up to 3, 4, 5. Moving 2 to 5 gives
    // entity 2 order 5 and pulls 3, 4, 5 down to 2, 3, 4. An entity moved onto itself changes
    // nothing.
    const Case cases[] = {
        {5, 2, {1, 3, 4, 5, 2, 6}},
        {2, 5, {1, 5, 2, 3, 4, 6}},
        {3, 3, {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.moving) + " to " + std::to_string(c.target));
        // Each case gets its own timeline, so the orders start from 1 ... 6 again.
        Loaded loaded;
        std::vector<OVEntity*> people;
        for (int i = 1; i <= 6; ++i) {
            // people[i - 1] starts with sort order i, which is why the case numbers serve both as
            // orders and, less one, as indexes.
            people.push_back(loaded.Entity("p" + std::to_string(i)));
        }
        // Shares order 1 with the first person, so it would show a move that renumbers across
        // types.
        OVEntity* place = loaded.Entity("Rome", EntityTest::kPlace);
        loaded.timeline.MoveEntityToPositionOfEntity(people[c.moving - 1]->GetId(), people[c.target - 1]->GetId());
        for (size_t i = 0; i < people.size(); ++i) {
            EXPECT_EQ(people[i]->GetSortOrder(), c.expected[i]) << "entity " << i + 1;
        }
        EXPECT_EQ(place->GetSortOrder(), 1);
    }
}

// Entity types are numbered from 0, unlike entities, whose numbering on creation starts at 1. A
// target name that no type has leaves the order as it was.
TEST(OVTimelineEntities, EntityTypesReorderByName)
{
    Loaded loaded;
    OVEntityType* person = loaded.Template()->GetType(EntityTest::kPerson);
    OVEntityType* place = loaded.Template()->GetType(EntityTest::kPlace);
    ASSERT_EQ(person->GetSortOrder(), 0);
    ASSERT_EQ(place->GetSortOrder(), 1);
    loaded.timeline.MoveEntityTypeToPositionOfEntityType("Place", "Person");
    EXPECT_EQ(place->GetSortOrder(), 0);
    EXPECT_EQ(person->GetSortOrder(), 1);
    loaded.timeline.MoveEntityTypeToPositionOfEntityType("Place", "Nobody");
    EXPECT_EQ(place->GetSortOrder(), 0);
}

// Each sort mode ranks by its own key and then numbers the entities 0 to 3. The names are created
// out of alphabetical order, so creation order can't pass for a name sort.
TEST(OVTimelineEntities, SortsRenumberFromZero)
{
    Loaded loaded;
    OVEntity* cy = loaded.Entity("Cy");
    OVEntity* ada = loaded.Entity("Ada");
    OVEntity* bo = loaded.Entity("Bo");
    OVEntity* dee = loaded.Entity("Dee");
    OVEvent* early = loaded.Add("early", "3");
    OVEvent* late = loaded.Add("late", "30");
    // Relationship counts become Bo 2, Cy 1, Ada 1, Dee 0. First appearances become Bo at 3, Cy
    // and Ada at 30, Dee nowhere. Both keys therefore put Bo first, leave Cy and Ada tied and put
    // Dee last.
    loaded.Relate(late, cy);
    loaded.Relate(early, bo);
    loaded.Relate(late, bo);
    loaded.Relate(late, ada);
    loaded.timeline.SetEntityCreatePosition(ada->GetId(), "40");
    loaded.timeline.SetEntityCreatePosition(cy->GetId(), "20");
    // The position is set and then taken away again. If 7 stayed, Dee would come before Cy (20)
    // and Ada (40) in the age sort.
    loaded.timeline.SetEntityCreatePosition(dee->GetId(), "7");
    ASSERT_TRUE(dee->GetCreateRangePosition());
    loaded.timeline.SetEntityCreatePosition(dee->GetId(), "");
    EXPECT_FALSE(dee->GetCreateRangePosition());

    // Entities are made with random Guids, so only orders that the keys decide are checked:
    // `decided` lists sort orders 0, 1, ...; the rest (equal keys) are in `rest` in any order.
    struct Case {
        const char* mode;
        std::vector<OVEntity*> decided;
        std::vector<OVEntity*> rest;
        // The entity that must get order 3, or null where `decided` and `rest` already cover all
        // four.
        OVEntity* last;
    };
    const Case cases[] = {
        {"frequency", {bo}, {ada, cy}, dee},
        {"age", {cy, ada}, {bo, dee}, nullptr},  // no creation position: after all others
        {"firstAppearance", {bo}, {ada, cy}, dee},
        {"name", {ada, bo, cy, dee}, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The modes run one after another on the same timeline, so each sort starts from the
        // numbering the previous one left.
        loaded.timeline.SortAllEntities(c.mode);
        // Two entities with the same order would share one key here, so a size of 4 shows the
        // orders are distinct; with 0 as the lowest and 3 as the highest they can only be 0, 1, 2
        // and 3.
        std::map<int32_t, OVEntity*> byOrder;
        for (OVEntity* entity : {cy, ada, bo, dee}) {
            byOrder[entity->GetSortOrder()] = entity;
        }
        ASSERT_EQ(byOrder.size(), 4u);
        EXPECT_EQ(byOrder.begin()->first, 0);
        EXPECT_EQ(byOrder.rbegin()->first, 3);
        int32_t order = 0;
        for (OVEntity* entity : c.decided) {
            // The comparison has already advanced `order` when the message is built, hence the
            // minus one.
            EXPECT_EQ(byOrder[order++], entity) << order - 1;
        }
        for (OVEntity* entity : c.rest) {
            // Tied entities may take any order straight after the decided ones: in the frequency
            // case, 1 decided and 2 tied leave orders 1 and 2 for Ada and Cy.
            EXPECT_GE(entity->GetSortOrder(), static_cast<int32_t>(c.decided.size()));
            EXPECT_LT(entity->GetSortOrder(), static_cast<int32_t>(c.decided.size() + c.rest.size()));
        }
        if (c.last) {
            EXPECT_EQ(byOrder[3], c.last);
        }
    }
}

// Removing a colour moves its events to another colour, so an event is never left without one;
// that is also why the last colour can't be removed.
TEST(OVTimelineTemplateEdits, NamedColours)
{
    Loaded loaded;
    OVEvent* event = loaded.Add("e");
    OVNamedColor* red = loaded.Template()->GetColor(ModelTest::kRed);
    ASSERT_EQ(event->GetColor(), red);
    // Red is first by Guid: its events take the first remaining one, Blue.
    loaded.Group([&] { loaded.timeline.RemoveNamedColor(red); });
    EXPECT_FALSE(loaded.Template()->GetColor(ModelTest::kRed));
    EXPECT_EQ(event->GetColor(), loaded.Template()->GetColor(ModelTest::kBlue));
    // The removal and the event's change of colour were one group, so a single undo reverts both.
    // The colour comes back as the same object, and `red` stays usable.
    loaded.undo.Undo();
    EXPECT_EQ(event->GetColor(), red);
    EXPECT_TRUE(loaded.Template()->GetColor(ModelTest::kRed));

    // The only colour stays.
    for (const Guid& id : {ModelTest::kBlue, EntityTest::kGreen}) {
        // With Blue and Green gone only Red is left, which is the state the refusal below needs.
        loaded.timeline.RemoveNamedColor(loaded.Template()->GetColor(id));
    }
    ASSERT_EQ(loaded.Template()->GetColors().size(), 1u);
    loaded.timeline.RemoveNamedColor(red);
    EXPECT_EQ(loaded.Template()->GetColors().size(), 1u);
    EXPECT_EQ(event->GetColor(), red);

    OVNamedColor* added = loaded.timeline.AddNamedColor("Teal", "teal");
    ASSERT_TRUE(added);
    // One colour is left with the new one following it, so it gets order 1.
    EXPECT_EQ(added->GetSortOrder(), 1);
    EXPECT_EQ(loaded.Template()->GetColorByName("Teal"), added);
}

// Removing a type takes its entities and their relationships along; removing a role takes only the
// relationships that use it. Each is one group, so one undo must reproduce the full snapshot.
TEST(OVTimelineTemplateEdits, RemovingATypeOrARoleIsOneStep)
{
    Loaded loaded;
    OVEvent* event = loaded.Add("e");
    OVEntity* ada = loaded.Entity("Ada");
    OVEntity* bo = loaded.Entity("Bo");
    OVEntity* rome = loaded.Entity("Rome", EntityTest::kPlace);
    loaded.Relate(event, ada, kLead);
    // No role is given, so the helper's default applies. The checks below rely on it being the
    // witness role, in contrast to Ada's lead.
    loaded.Relate(event, bo);
    loaded.Relate(event, rome, EntityTest::kSetting);
    const auto before = loaded.Snapshot();

    OVEntityType* person = loaded.Template()->GetType(EntityTest::kPerson);
    loaded.Group([&] { loaded.timeline.RemoveEntityType(person); });
    EXPECT_FALSE(loaded.Template()->GetType(EntityTest::kPerson));
    // Ada and Bo go with the Person type. Rome stays, and so does its one relationship to the
    // event.
    EXPECT_EQ(loaded.timeline.GetEntities().size(), 1u);
    EXPECT_EQ(event->GetRelationships().size(), 1u);
    loaded.undo.Undo();
    EXPECT_EQ(loaded.Snapshot(), before);
    EXPECT_TRUE(loaded.Template()->GetType(EntityTest::kPerson));

    // `person` was removed and restored just above; undo puts back the same type object, so the
    // pointer can be used again.
    OVRole* witness = person->GetRole(kWitness);
    loaded.Group([&] { loaded.timeline.RemoveRole(person, witness); });
    EXPECT_FALSE(person->GetRole(kWitness));
    // Bo's relationship must disappear from both sides, the event's and his own, while Ada's lead
    // relationship stays.
    EXPECT_FALSE(event->GetRelationship(bo->GetId()));
    EXPECT_TRUE(bo->GetRelationships().empty());
    EXPECT_TRUE(event->GetRelationship(ada->GetId()));
    loaded.undo.Undo();
    EXPECT_EQ(loaded.Snapshot(), before);
    EXPECT_EQ(person->GetRole(kWitness), witness);
}

// Values are looked up by the property's Guid, so a shared name must not make removing one
// property clear the other's value.
TEST(OVTimelineTemplateEdits, SameNamedPropertiesKeepEachOthersValues)
{
    Loaded loaded;
    OVEvent* event = loaded.Add("e");
    // Two properties named "Notes"; removing the second must not take the first's value.
    loaded.timeline.SetEventTextValue(event->GetId(), ModelTest::kNotes, "first");
    loaded.timeline.SetEventTextValue(event->GetId(), EntityTest::kNotesB, "second");
    loaded.timeline.RemoveProperty(loaded.Template()->GetProperty(EntityTest::kNotesB));
    ASSERT_TRUE(event->GetValue(ModelTest::kNotes));
    EXPECT_EQ(event->GetValue(ModelTest::kNotes)->GetValue().GetValue(), "first");
    EXPECT_FALSE(event->GetValue(EntityTest::kNotesB));
    EXPECT_FALSE(loaded.Template()->GetProperty(EntityTest::kNotesB));
}

// An axis is referred to by event range values, fixed entity positions, ties, event dependencies
// and the template. Removing it must clear each of these and leave whatever stands on the other
// axis alone.
TEST(OVTimelineTemplateEdits, RemovingARangePropertyLeavesNothingOnIt)
{
    auto loaded = std::make_unique<Loaded>();
    OVEvent* event = loaded->Add("e");
    OVRangeProperty* when = loaded->Template()->GetRangeProperty(ModelTest::kWhen);
    // The event already has a place on the chapter axis; this adds a second one on the axis to be
    // removed.
    event->AddRangeValue(std::shared_ptr<OVRangeValue>(
        when->CreateRangeValue(when->ParsePosition("1 May 2001"), when->ParseSpanText("1 day"), -1.0)));
    OVEntity* ada = loaded->Entity("Ada");
    // Ada's two positions lie on different axes: creation on the one that goes, destruction on the
    // one that stays.
    ada->SetCreateRangePositionOwned(when->ParsePosition("1 May 1980"));
    ada->SetDestroyRangePositionOwned(loaded->Chapter()->ParsePosition("90"));
    // A tie and a dependency on the axis, and a dependency on the other one.
    OVEntity* bo = loaded->Entity("Bo");
    bo->TieCreateToEvent(OVEntityEventDependency_Auto::Create(event, when, false, when->ParseSpanText("1 day")));
    OVEvent* later = loaded->Add("later", "20");
    // The later event needs a place on this axis too, so that it can depend on the first event
    // along both axes.
    later->AddRangeValue(std::shared_ptr<OVRangeValue>(
        when->CreateRangeValue(when->ParsePosition("1 June 2001"), when->ParseSpanText("1 day"), -1.0)));
    loaded->timeline.AddDependency(later->GetId(), ModelTest::kWhen, event->GetId(), "0", false);
    loaded->timeline.AddDependency(later->GetId(), ModelTest::kChapter, event->GetId(), "0", false);
    ASSERT_EQ(loaded->timeline.GetEventDependencies().size(), 2u);

    loaded->Group([&] { loaded->timeline.RemoveRangeProperty(when); });
    EXPECT_FALSE(bo->GetCreateEvent());
    ASSERT_EQ(loaded->timeline.GetEventDependencies().size(), 1u);
    // Of the two dependencies only the one along the chapter axis is left.
    EXPECT_EQ(loaded->timeline.GetEventDependencies().front()->GetRangeProperty(), loaded->Chapter());
    EXPECT_FALSE(loaded->Template()->GetRangeProperty(ModelTest::kWhen));
    EXPECT_FALSE(event->GetRangeValue(ModelTest::kWhen));
    EXPECT_FALSE(ada->GetCreateRangePosition());
    ASSERT_TRUE(ada->GetDestroyRangePosition());

    // The last range property stays: every event needs a place.
    loaded->timeline.RemoveRangeProperty(loaded->Chapter());
    // The call is refused outright, so the events keep their chapter values as well.
    EXPECT_TRUE(loaded->Chapter());
    EXPECT_TRUE(event->GetRangeValue(ModelTest::kChapter));

    // Once the history is gone the axis is freed; saving touches nothing of it (ASan).
    loaded->undo.RemoveActionsWithContext(0);
    for (const auto& [id, entity] : loaded->timeline.GetEntities()) {
        const std::string text = entity->ToJson("").toStyledString();
        // Searching the saved text for the axis's Guid catches a leftover reference even in a
        // build that doesn't detect reads of freed memory.
        EXPECT_EQ(text.find(ModelTest::kWhen.ToString()), std::string::npos) << text;
    }
    for (const auto& [id, saved] : loaded->timeline.GetEvents()) {
        EXPECT_EQ(saved->ToJson("").toStyledString().find(ModelTest::kWhen.ToString()), std::string::npos);
    }
    for (const OVEventDependency* dependency : loaded->timeline.GetEventDependencies()) {
        EXPECT_EQ(dependency->ToJson("").toStyledString().find(ModelTest::kWhen.ToString()), std::string::npos);
    }
}

// Only positions on the shifted axis move. Ada's destruction stands on the chapter axis and must
// still read 90.
TEST(OVTimelineEntities, CalendarOriginShiftMovesFixedPositionsOnThatAxis)
{
    Loaded loaded;
    OVRangeProperty* when = loaded.Template()->GetRangeProperty(ModelTest::kWhen);
    OVEntity* ada = loaded.Entity("Ada");
    ada->SetCreateRangePositionOwned(when->ParsePosition("1 May 1980"));
    ada->SetDestroyRangePositionOwned(loaded.Chapter()->ParsePosition("90"));
    // The value is copied before the shift, because the shift changes the position it is read
    // from.
    const int64_t created = ada->GetCreateRangePosition()->GetValue();
    // 86400 seconds are one day, added to each fixed position on this axis.
    loaded.timeline.ConvertRangePositions(when, 86400);
    EXPECT_EQ(ada->GetCreateRangePosition()->GetValue(), created + 86400);
    EXPECT_EQ(ada->GetDestroyRangePosition()->GetValue(), 90);
}

// Bookmarks move by exactly the seconds given; at the ends of the 64-bit range they stay put
// instead of wrapping to the other end.
TEST(OVTimelineEntities, CalendarOriginShiftMovesBookmarks)
{
    Loaded loaded;
    OVRangeProperty* when = loaded.Template()->GetRangeProperty(ModelTest::kWhen);
    OVBookmark* plain = loaded.timeline.CreateBookmark("plain", -5, 1.0);
    // Ten seconds from the upper end, so adding a day would overflow and has to stop at INT64_MAX.
    // The next bookmark does the same at the lower end.
    OVBookmark* last = loaded.timeline.CreateBookmark("last", INT64_MAX - 10, 1.0);
    OVBookmark* first = loaded.timeline.CreateBookmark("first", INT64_MIN + 10, 1.0);
    loaded.timeline.ConvertRangePositions(when, 86400);
    // -5 + 86400 = 86395.
    EXPECT_EQ(plain->GetTimestamp(), 86395);
    EXPECT_EQ(last->GetTimestamp(), INT64_MAX);
    // Two days back: 86395 - 172800 = -86405.
    loaded.timeline.ConvertRangePositions(when, -86400 * 2);
    EXPECT_EQ(plain->GetTimestamp(), -86405);
    // This bookmark stood at INT64_MIN + 86410 after the first shift, so taking off 172800 passes
    // the lower end and stops there.
    EXPECT_EQ(first->GetTimestamp(), INT64_MIN);
    // Counted from the end it was stopped at: the original distance of 10 is lost in the first
    // shift and doesn't return.
    EXPECT_EQ(last->GetTimestamp(), INT64_MAX - 86400 * 2);
}

// Removing a parent takes its child, the relationships of both and the entity ties to either. Undo
// has to restore all of it exactly, and do so again after a redo.
TEST(OVTimelineEntities, RemovingAnEventSubtreeWithRelationshipsUndoesExactly)
{
    Loaded loaded;
    OVEvent* parent = loaded.Add("parent");
    OVEvent* child = loaded.Add("child", "12", parent->GetId());
    OVEvent* other = loaded.Add("other");
    OVEntity* ada = loaded.Entity("Ada");
    OVEntity* rome = loaded.Entity("Rome", EntityTest::kPlace);
    loaded.Relate(parent, ada, kLead);
    loaded.Relate(child, ada);
    loaded.Relate(child, rome, EntityTest::kSetting);
    loaded.Relate(other, ada);
    // One tie hangs on the child and one on the parent, so both ends of the subtree are covered.
    loaded.timeline.SetEntityCreateEvent(rome->GetId(), child->GetId(), "2", true);
    loaded.timeline.SetEntityDestroyEvent(ada->GetId(), parent->GetId(), "0", false);
    // The Ids are copied out now, so the checks after the removal don't have to read the removed
    // events.
    const Guid parentId = parent->GetId();
    const Guid childId = child->GetId();
    const auto before = loaded.Snapshot();

    loaded.Group([&] { loaded.timeline.RemoveEvent(parentId); });
    EXPECT_FALSE(loaded.timeline.GetEvent(parentId));
    EXPECT_FALSE(loaded.timeline.GetEvent(childId));
    // Ada had relationships with parent, child and other; only the last is left, which also makes
    // it her first event.
    EXPECT_EQ(ada->GetRelationships().size(), 1u);
    EXPECT_TRUE(rome->GetRelationships().empty());
    EXPECT_EQ(loaded.timeline.GetFirstEventOfEntity(ada, loaded.Chapter()), other);
    EXPECT_FALSE(rome->GetCreateEvent());
    EXPECT_FALSE(ada->GetDestroyEvent());

    loaded.undo.Undo();
    EXPECT_EQ(loaded.Snapshot(), before);
    // Redo followed by a second undo shows that undoing leaves the step repeatable and that
    // repeating it loses nothing.
    loaded.undo.Redo();
    EXPECT_EQ(ada->GetRelationships().size(), 1u);
    loaded.undo.Undo();
    EXPECT_EQ(loaded.Snapshot(), before);
}

namespace {

// timeline/tests/fixtures/entities.json: Ada tied to "Tied" (start + 2) with a fixed position
// the tie overrides, Bo tied to an event that is not in the file, Cy fixed at 5; sort orders 7,
// 3, 3; "Kept" relates Ada; a rejected event and a dropped duplicate relate Bo.
std::unique_ptr<OVTimeline> LoadEntities(OVDocumentError& error)
{
    return OVTimeline::FromJson(
        ModelTest::ParseJson(ModelTest::ReadFile(std::string(ORVEL_FIXTURES) + "/entities.json")), "/tmp/doc.orvelzip",
        "/tmp/work", error);
}

// Starts at 10 in the fixture: Ada's tie of start + 2 resolves to 12.
const Guid kTied("E0000000-0000-4000-8000-000000000001");
const Guid kKept("E0000000-0000-4000-8000-000000000002");

}  // namespace

// Loading repairs a damaged file instead of refusing it: the timeline is returned and the error
// carries what was dropped. A set message therefore doesn't mean the load failed; a null result
// does.
TEST(OVTimelineEntityLoading, TiesRelationshipsAndOrdersAfterLoad)
{
    OVDocumentError error;
    std::unique_ptr<OVTimeline> timeline = LoadEntities(error);
    ASSERT_TRUE(timeline) << error.message;
    // The rejected event's own message; the load goes on.
    EXPECT_EQ(error.message, "Event does not have range value");
    // Exactly one, for Bo: his is the only tie whose event is missing, and it must not be reported
    // twice.
    EXPECT_EQ(std::count(error.details.begin(), error.details.end(), "Entity tie to a missing event has been removed"),
              1);
    OVEntity* ada = timeline->FindEntityByName("Ada");
    OVEntity* bo = timeline->FindEntityByName("Bo");
    OVEntity* cy = timeline->FindEntityByName("Cy");
    ASSERT_TRUE(ada && bo && cy);

    // Sort orders 7, 3, 3 become 3, 1, 2 (equal ones in Guid order).
    EXPECT_EQ(ada->GetSortOrder(), 3);
    EXPECT_EQ(bo->GetSortOrder(), 1);
    EXPECT_EQ(cy->GetSortOrder(), 2);
    // The type's count goes on after the three renumbered people.
    EXPECT_EQ(timeline->CreateEntity("Dee", EntityTest::kPerson)->GetSortOrder(), 4);

    // The tie wins over the fixed position and stands for the event's start plus the offset.
    ASSERT_TRUE(ada->GetCreateEvent());
    EXPECT_EQ(ada->GetCreateEvent()->GetEvent(), timeline->GetEvent(kTied));
    // GetCreateRangePosition holds only a fixed position, so it is null under a tie.
    // GetCreatePosition works out the tie: start 10 + offset 2 = 12.
    EXPECT_FALSE(ada->GetCreateRangePosition());
    ASSERT_TRUE(ada->GetCreatePosition());
    EXPECT_EQ(ada->GetCreatePosition()->GetValue(), 12);

    // The unresolved tie is gone and not saved; the relationships of the rejected and the
    // dropped event never reached Bo.
    EXPECT_FALSE(bo->GetDestroyEvent());
    EXPECT_FALSE(bo->ToJson("").isMember("destroyEvent"));
    EXPECT_TRUE(bo->GetRelationships().empty());
    ASSERT_EQ(ada->GetRelationships().size(), 1u);
    EXPECT_FLOAT_EQ(ada->GetRelationship(kKept)->GetPercentAllocated(), 0.5f);
    timeline->SortAllEntities("firstAppearance");
    // Ada is the only entity with a relationship, so she sorts first, and sorts number from 0.
    EXPECT_EQ(ada->GetSortOrder(), 0);

    const Json::Value saved = timeline->ToJson("/tmp/doc.orvelzip");
    // The three loaded entities and Dee.
    ASSERT_EQ(saved["entities"].size(), 4u);
    for (const Json::Value& entity : saved["entities"]) {
        if (entity["name"].asString() == "Ada") {
            // The tie is saved by its event's Guid; the fixed position it overrode at load is not
            // written back.
            EXPECT_EQ(entity["createEvent"]["eventGuid"].asString(), kTied.ToString());
            EXPECT_FALSE(entity.isMember("createRangePosition"));
        }
    }
}

// Many entities listed out of Guid order, each event relating a few by Guid texts in either
// case, some naming an entity the file does not have (between two that it has, or past the
// last): each relationship finds the entity its text names, or none. Entities made after the
// load are found as well.
TEST(OVTimelineEntityLoading, RelationshipsFindTheEntitiesTheyName)
{
    constexpr int kEntities = 37;
    const auto entityId = [](int number) {
        char text[Guid::kTextLength + 1];
        // Doubling the number keeps Guid order equal to number order and leaves each odd value
        // free for an Id that no entity has. Number 5 gives EE00000A.
        std::snprintf(text, sizeof text, "EE%06X-0000-4000-8000-00000000000A", number * 2);
        return std::string(text);
    };
    const auto lowered = [](std::string text) {
        // Taking the character as unsigned keeps tolower within the range it is defined for.
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    };
    Json::Value file = ModelTest::ParseJson(ModelTest::ReadFile(std::string(ORVEL_FIXTURES) + "/entities.json"));
    // Copies of one entity and one event are taken before both arrays are emptied, to serve as
    // patterns for the generated ones.
    const Json::Value entityShape = file["entities"][0];
    const Json::Value eventShape = file["events"][1];
    file["entities"] = Json::Value(Json::arrayValue);
    file["events"] = Json::Value(Json::arrayValue);
    for (int i = 0; i < kEntities; ++i) {
        // 17 and 37 are coprime: every number once, far from Guid order.
        const int number = i * 17 % kEntities;
        Json::Value entity(Json::objectValue);
        entity["guid"] = entityId(number);
        entity["name"] = "Entity " + std::to_string(number);
        entity["entityType"] = entityShape["entityType"];
        // Sort orders follow file order, so they don't agree with Guid order either.
        entity["sortOrder"] = i;
        file["entities"].append(entity);
    }
    const std::string role = eventShape["relationships"][0]["role"].asString();
    const std::string pastLast = "EEFFFFFF-0000-4000-8000-00000000000A";
    std::map<std::string, std::vector<std::string>> expected;
    for (int k = 0; k < 12; ++k) {
        const int first = k * 5 % kEntities;
        // Within twelve events `first` and `second` never coincide; they would first meet at k =
        // 18. For k = 1 they are 5 and 14.
        const int second = (k * 11 + 3) % kEntities;
        std::vector<std::string> named = {k % 2 ? lowered(entityId(first)) : entityId(first), entityId(second)};
        if (k % 3 == 0) {
            // Odd numbers lie between the entities' even ones.
            named.push_back(k % 2 ? entityId(first).replace(7, 1, "1") : pastLast);
        }
        Json::Value event = eventShape;
        const std::string title = "Event " + std::to_string(k);
        // The number is padded to two digits to keep the Guid text at full length.
        event["guid"] = "E1000000-0000-4000-8000-0000000000" + std::string(k < 10 ? "0" : "") + std::to_string(k);
        event["title"] = title;
        event["relationships"] = Json::Value(Json::arrayValue);
        for (const std::string& id : named) {
            Json::Value relationship(Json::objectValue);
            relationship["entity"] = id;
            relationship["role"] = role;
            event["relationships"].append(relationship);
        }
        file["events"].append(event);
        // Only the two existing entities are expected. Both sides are sorted as text, because the
        // relationships needn't come in the order they were listed.
        std::vector<std::string> names = {"Entity " + std::to_string(first), "Entity " + std::to_string(second)};
        std::sort(names.begin(), names.end());
        expected[title] = names;
    }
    OVDocumentError error;
    std::unique_ptr<OVTimeline> timeline = OVTimeline::FromJson(file, "/tmp/doc.orvelzip", "/tmp/work", error);
    ASSERT_TRUE(timeline) << error.message;
    // An unknown entity costs an event that relationship only, not its place in the timeline.
    ASSERT_EQ(timeline->GetEvents().size(), expected.size());
    for (const auto& [id, event] : timeline->GetEvents()) {
        SCOPED_TRACE(event->GetTitle());
        std::vector<std::string> names;
        for (const auto& [key, relationship] : event->GetRelationships()) {
            names.push_back(relationship->GetEntity()->GetName());
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, expected.at(event->GetTitle()));
    }
    EXPECT_EQ(timeline->GetEntity(Guid(entityId(5)))->GetName(), "Entity 5");
    OVEntity* later = timeline->CreateEntity("Later", Guid(entityShape["entityType"].asString()));
    ASSERT_TRUE(later);
    // The lookup has to keep up with entities added once loading is over.
    EXPECT_EQ(timeline->GetEntity(later->GetId()), later);
}

// A tied position is derived from its event, so it moves, and is announced, whenever the event
// moves. Tying, clearing and deleting are each undone to the exact earlier state.
TEST(OVTimelineEntityLoading, TiedEventsMoveAndRemovalUndoes)
{
    OVDocumentError error;
    std::unique_ptr<OVTimeline> timeline = LoadEntities(error);
    ASSERT_TRUE(timeline);
    UndoManager undo;
    // The undo manager is attached after the load, so the history begins with the edits made here.
    undo.EnableRecording();
    timeline->SetUndoManager(&undo);
    OVEntity* ada = timeline->FindEntityByName("Ada");
    TimelineTest::KindCounter counter;
    ada->AddListener(&counter, OVEntity_Auto::kCreateRangePosition);

    OVRangeProperty* chapter = timeline->GetMetaTemplate()->GetDefaultRangeProperty();
    timeline->MoveEventToValue(kTied, 30, 0, chapter);
    // One move may be announced more than once, so only a lower bound is checked.
    EXPECT_GE(counter.counts[OVEntity_Auto::kCreateRangePosition], 1);
    // The tied event now starts at 30, plus the offset of 2.
    EXPECT_EQ(ada->GetCreatePosition()->GetValue(), 32);

    // Tying to another event follows that one instead.
    undo.BeginGroup("Tie");
    // The last argument chooses the event's edge: false counts from its end, and true, used for Cy
    // below, from its start.
    timeline->SetEntityCreateEvent(ada->GetId(), kKept, "1", false);
    undo.EndGroup();
    EXPECT_EQ(ada->GetCreatePosition()->GetValue(), 21 + 1);  // "Kept" ends at 21, plus 1
    counter.counts.clear();
    undo.BeginGroup("Move");
    timeline->MoveEventToValue(kTied, 40, 0, chapter);
    undo.EndGroup();
    // Ada no longer follows this event, so moving it must not notify her listeners.
    EXPECT_EQ(counter.counts[OVEntity_Auto::kCreateRangePosition], 0);
    // Two groups to undo, the move and then the tie; the tied event stands at 30 again.
    undo.Undo();
    undo.Undo();
    EXPECT_EQ(ada->GetCreateEvent()->GetEvent(), timeline->GetEvent(kTied));

    // Clearing the tie leaves no fixed position either; undo brings the tie back.
    undo.BeginGroup("Clear");
    timeline->ClearEntityCreateEvent(ada->GetId());
    undo.EndGroup();
    EXPECT_FALSE(ada->GetCreateEvent());
    EXPECT_FALSE(ada->GetCreatePosition());
    undo.Undo();
    ASSERT_TRUE(ada->GetCreateEvent());

    // Tying removes a fixed creation position; undo puts it back.
    OVEntity* cy = timeline->FindEntityByName("Cy");
    undo.BeginGroup("Tie Cy");
    timeline->SetEntityCreateEvent(cy->GetId(), kTied, "0", true);
    undo.EndGroup();
    EXPECT_FALSE(cy->GetCreateRangePosition());
    // Start 30 plus an offset of 0.
    EXPECT_EQ(cy->GetCreatePosition()->GetValue(), 30);
    undo.Undo();
    EXPECT_FALSE(cy->GetCreateEvent());
    ASSERT_TRUE(cy->GetCreateRangePosition());
    EXPECT_EQ(cy->GetCreateRangePosition()->GetValue(), 5);

    const Json::Value before = timeline->ToJson("/tmp/doc.orvelzip");
    undo.BeginGroup("Delete");
    // Deleting the first event takes Ada's tie, deleting the second takes her only relationship,
    // and both are one undo step.
    timeline->RemoveEvent(kTied);
    timeline->RemoveEvent(kKept);
    undo.EndGroup();
    EXPECT_FALSE(ada->GetCreateEvent());
    EXPECT_FALSE(ada->GetCreatePosition());
    EXPECT_TRUE(ada->GetRelationships().empty());
    undo.Undo();
    EXPECT_EQ(timeline->ToJson("/tmp/doc.orvelzip"), before);
    EXPECT_EQ(ada->GetRelationships().size(), 1u);
    // The restored tie still follows its event.
    counter.counts.clear();
    timeline->MoveEventToValue(kTied, 50, 0, chapter);
    EXPECT_GE(counter.counts[OVEntity_Auto::kCreateRangePosition], 1);
    // 50 + 2 = 52, so the restored tie has its offset as well as its link to the event.
    EXPECT_EQ(ada->GetCreatePosition()->GetValue(), 52);
}
