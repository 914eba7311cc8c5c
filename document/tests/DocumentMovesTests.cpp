/*
 * Drives an editable test document through its move, resize, lane and ordering commands and checks
 * the model afterwards. A test builds events or entities, settles the document, issues one or more
 * commands, and then reads back positions, relationships, messages to the page or undo steps.
 * Settling comes after the set-up so that the undo count covers the command under test and not the
 * building. Counting the undo steps also reverts them, so results of a command have to be read
 * before the count, and what is read after it is the restored state. Table-driven cases build a
 * fresh document per case, which keeps one case's edits out of the next.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "calendar/OVTimeSpan.h"
#include "document/OVDocument.h"
#include "document/tests/EditingTestDocument.h"
#include "foundation/Guid.h"
#include "model/OVEntity.h"
#include "model/OVEvent.h"
#include "model/OVRelationship.h"
#include "template/OVEntityType.h"

namespace {

// Positions on the date axis are in seconds, so spans of days are compared as multiples of this.
constexpr int64_t kDay = 86400;
// Passed where a command expects the id of a lane or a parent, to mean none: it takes the event
// out of its lane or clears its parent.
const std::string kNoLane = "00000000-0000-0000-0000-000000000000";

// Sets LC_ALL for the scope and puts the one before back.
class ScopedLocale {
public:
    // The old name is copied into a string before the body switches, because the pointer setlocale
    // returns may be overwritten by the next call. The locale belongs to the whole process, so
    // code under test sees the change too.
    explicit ScopedLocale(const char* name) : previous(std::setlocale(LC_ALL, nullptr))
    {
        // setlocale returns null and leaves the locale as it was when the name is not available,
        // so callers must check this flag before relying on the switch.
        active = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedLocale() { std::setlocale(LC_ALL, previous.c_str()); }
    bool active = false;

private:
    std::string previous;
};

TEST(MoveCommands, MakeConsecutiveChainsTheSelectionInStartOrder)
{
    struct Case {
        const char* name;
        std::vector<int64_t> starts;
        std::vector<int64_t> expected;
    };
    // The earliest event stays and each later one starts where the one before it ends. With starts
    // 10, 1, 4 and length 2, the event at 1 ends at 3, the one at 4 moves to 3 and ends at 5, and
    // the one at 10 moves to 5. In the tie, the first event at 2 already follows the one at 0, and
    // the second is pushed to 4.
    const Case cases[] = {
        {"three events two units long", {10, 1, 4}, {5, 1, 3}},
        {"one selected", {10}, {10}},
        {"a tie keeps the selection's order", {2, 0, 2}, {2, 0, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditingTest::EditingDocument s;
        std::vector<const OVEvent*> events;
        for (const int64_t start : c.starts) {
            events.push_back(s.Add("E" + std::to_string(start), start, 2));
        }
        s.Select(events);
        s.Settle();
        s.document.MakeConsecutive();
        std::vector<int64_t> starts;
        // Read in the order of selection, not of time, so the list lines up with the case's starts
        // and expected values.
        for (const OVEvent* event : events) {
            starts.push_back(s.Start(event));
            EXPECT_EQ(s.End(event) - s.Start(event), 2);
        }
        EXPECT_EQ(starts, c.expected);
        // A command that changes nothing must leave no undo step, as with the single event that
        // stays at 10.
        EXPECT_EQ(s.UndoSteps(), starts == c.starts ? 0 : 1);
    }
}

TEST(MoveCommands, SpanMovesWorkOnDatesOnly)
{
    EditingTest::EditingDocument s;
    OVEvent* event = nullptr;
    {
        // The group has to close before the document settles, hence the inner block.
        auto group = s.document.MakeEventGroup();
        event = s.Timeline().AddEvent("E", "Red", Guid(), false, "12 March 2019", "2 days",
                                      Json::Value(Json::objectValue), s.Date(), true);
    }
    ASSERT_NE(event, nullptr);
    s.Settle();
    const int64_t dateStart = s.Start(event, EditingTest::kDate);
    // The fourth argument is the days: the moves below shift by exactly 86400 seconds.
    const OVTimeSpan oneDay(0, 0, 0, 1, 0, 0, 0);

    // The view is on the chapter axis: nothing moves.
    s.document.MoveEventsWithIdsBySpan(s.Ids({event}), oneDay);
    s.document.ResizeEventsWithIdsBySpan(s.Ids({event}), oneDay);
    EXPECT_EQ(s.Start(event, EditingTest::kDate), dateStart);
    EXPECT_EQ(s.End(event, EditingTest::kDate), dateStart + 2 * kDay);
    EXPECT_FALSE(s.document.CanUndo());

    // Scrolling to the date axis makes it the view's axis, and the same two calls that did nothing
    // above now take effect.
    s.document.GetViewModel()->RefreshScrollPosition(s.Date());
    s.document.MoveEventsWithIdsBySpan(s.Ids({event}), oneDay);
    EXPECT_EQ(s.Start(event, EditingTest::kDate), dateStart + kDay);
    // A resize adds the span to the end and leaves the start, so two days become three.
    s.document.ResizeEventsWithIdsBySpan(s.Ids({event}), oneDay);
    EXPECT_EQ(s.End(event, EditingTest::kDate) - s.Start(event, EditingTest::kDate), 3 * kDay);
    // A duration text on a date axis is the calendar's.
    s.Select({event});
    // The start was already one day on, so two more make three from the original.
    s.document.MoveSelectedEventsByDuration("2 days");
    EXPECT_EQ(s.Start(event, EditingTest::kDate), dateStart + 3 * kDay);
}

TEST(MoveCommands, DurationTextsOnAnIntegerAxisReadTheLeadingNumberOnly)
{
    struct Case {
        const char* text;
        int64_t shift;
    };
    // The fraction is dropped, and text without a leading number, a non-finite value or one too
    // large shifts by 0: 1e400 overflows a double, and 1e19 exceeds the largest int64_t, about
    // 9.2e18.
    const Case cases[] = {
        {"2.7", 2}, {" 3x", 3}, {"-1", -1},  {"+4", 4},  {"2,5", 2},   {"0,5e1", 0}, {"abc", 0},
        {"", 0},    {"inf", 0}, {"-inf", 0}, {"nan", 0}, {"1e400", 0}, {"1e19", 0},
    };
    // German writes the decimal point as a comma. "2,5" gives 2 whether or not the comma is
    // honoured, but "0,5e1" would become 5 if parsing followed the locale, so the expected 0 shows
    // that it does not.
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        ScopedLocale scoped(locale);
        // Without this check the cases would run under the previous locale and pass without
        // testing anything.
        if (!scoped.active) {
            ADD_FAILURE() << "locale " << locale << " is not installed";
            continue;
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(locale) + " \"" + c.text + "\"");
            EditingTest::EditingDocument s;
            OVEvent* event = s.Add("E", 10, 2);
            s.Select({event});
            s.Settle();
            s.document.MoveSelectedEventsByDuration(c.text);
            EXPECT_EQ(s.Start(event), 10 + c.shift);
            EXPECT_EQ(s.End(event), 12 + c.shift);
            // A shift of 0 must also leave nothing to undo.
            EXPECT_EQ(s.document.CanUndo(), c.shift != 0);
        }
    }
}

TEST(MoveCommands, ValueMovesAndResizesIgnoreNumbersThatAreNotFinite)
{
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    const double kInfinity = std::numeric_limits<double>::infinity();
    struct Case {
        double units;
        int64_t shift;
    };
    // Fractions are cut towards zero, so -2.5 moves by -2 and not -3.
    const Case cases[] = {{3.0, 3}, {-2.5, -2}, {kNaN, 0}, {kInfinity, 0}, {-kInfinity, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        EditingTest::EditingDocument s;
        OVEvent* event = s.Add("E", 10, 2);
        s.Settle();
        s.document.MoveEventsWithIdsByValue(s.Ids({event}), c.units);
        EXPECT_EQ(s.Start(event), 10 + c.shift);
        EXPECT_EQ(s.End(event), 12 + c.shift);
        s.document.ResizeEventsWithIdsByValue(s.Ids({event}), c.units);
        EXPECT_EQ(s.Start(event), 10 + c.shift);
        // The end has been shifted twice, once by the move and once by the resize. For -2.5 it
        // goes from 12 to 10 to 8, which meets the start at 8 and leaves an event of length zero.
        EXPECT_EQ(s.End(event), 12 + 2 * c.shift);
    }
}

TEST(MoveCommands, SingleEventsMoveAndResizeToATimestamp)
{
    EditingTest::EditingDocument s;
    OVEvent* event = s.Add("E", 10, 2);
    s.Settle();
    // A move to a timestamp keeps the length of 2, while the resize below sets the end and keeps
    // the start.
    s.document.MoveEventWithIdToTimestamp(event->GetId().ToString(), 40, 0);
    EXPECT_EQ(s.Start(event), 40);
    EXPECT_EQ(s.End(event), 42);
    s.document.ResizeEventWithIdToEndTimestamp(event->GetId().ToString(), 50, 0);
    EXPECT_EQ(s.Start(event), 40);
    EXPECT_EQ(s.End(event), 50);
    OVEvent* parent = s.Add("Parent", 0, 1);
    s.Settle();
    s.document.MoveEventsWithIdsToParent(s.Ids({event}), parent->GetId().ToString(), false);
    EXPECT_EQ(event->GetParent(), parent);
    s.document.MoveEventsWithIdsToParent(s.Ids({event}), kNoLane, false);
    EXPECT_EQ(event->GetParent(), nullptr);
}

// One event in Ada's lane (people group the lanes) and in the category "Home".
struct Lanes : EditingTest::EditingDocument {
    // Bob is created without a relationship to the event, so tests can add him in the role and
    // share they need. Grouping comes after the people exist, and settling comes last so that
    // undoing in a test stops at this state.
    Lanes()
    {
        event = Add("E", 1, 1);
        {
            auto group = document.MakeEventGroup();
            ada = Timeline().CreateEntity("Ada", EditingTest::kPerson);
            bob = Timeline().CreateEntity("Bob", EditingTest::kPerson);
            home = Timeline().CreateEntity("Home", EditingTest::kCategory);
            Timeline().AddRelationship(event->GetId(), ada->GetId(), EditingTest::kPersonRole, 1.0);
            Timeline().AddRelationship(event->GetId(), home->GetId(), EditingTest::kCategoryRole, 1.0);
        }
        document.GroupLanesByType("Person");
        Settle();
    }
    std::set<std::string> Related()
    {
        std::set<std::string> names;
        // The relationships are keyed by the id of the related entity, which is why the key alone
        // is enough to look up its name.
        for (const auto& [id, relationship] : event->GetRelationships()) {
            names.insert(Timeline().GetEntity(id)->GetName());
        }
        return names;
    }
    // Each entity of the event by name, with its role and share ("Witness 50%").
    std::map<std::string, std::string> Held()
    {
        std::map<std::string, std::string> held;
        for (const auto& [id, relationship] : event->GetRelationships()) {
            // Keyed by name, so two entities of the same name would collapse into one entry; the
            // fixture's names differ. Rounding turns a share of 0.5 into "50%".
            held[relationship->GetEntity()->GetName()] =
                relationship->GetRole()->GetName() + " " +
                std::to_string(std::lround(relationship->GetPercentAllocated() * 100)) + "%";
        }
        return held;
    }
    OVEvent* event = nullptr;
    OVEntity* ada = nullptr;
    OVEntity* bob = nullptr;
    OVEntity* home = nullptr;
};

TEST(LaneCommands, MovingAndCopyingBetweenLanes)
{
    {
        SCOPED_TRACE("copy to another person keeps the first, people being many per event");
        Lanes s;
        s.document.CopyEventsWithIdsToLane(s.Ids({s.event}), s.bob->GetId().ToString());
        EXPECT_EQ(s.Related(), (std::set<std::string>{"Ada", "Bob", "Home"}));
    }
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy to the empty lane" : "move to the empty lane");
        Lanes s;
        if (copy) {
            s.document.CopyEventsWithIdsToLane(s.Ids({s.event}), kNoLane);
        } else {
            s.document.MoveEventsWithIdsToLane(s.Ids({s.event}), kNoLane);
        }
        // Leaving the lane removes the person but not Home, since categories do not group the
        // lanes here. Copying to the empty lane has the same result as moving.
        EXPECT_EQ(s.Related(), (std::set<std::string>{"Home"}));
        EXPECT_EQ(s.UndoSteps(), 1);
        EXPECT_EQ(s.Related(), (std::set<std::string>{"Ada", "Home"}));
    }
    // The event already holds Bob, as a witness: a copy, which the page sends for every drag
    // between lanes, leaves him as he is; a move makes him a whole person of the lane.
    struct Case {
        const char* name;
        bool copy;
        double share;
        const char* bob;
    };
    const Case cases[] = {
        {"copy to the lane of a half-share witness", true, 0.5, "Witness 50%"},
        {"move to the lane of a half-share witness", false, 0.5, "Person 100%"},
        {"copy to the lane of a whole witness", true, 1.0, "Witness 100%"},
        {"move to the lane of a whole witness", false, 1.0, "Person 100%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lanes s;
        {
            auto group = s.document.MakeEventGroup();
            // A new relationship starts whole; the second call sets the share of the one made.
            s.Timeline().AddRelationship(s.event->GetId(), s.bob->GetId(), EditingTest::kWitnessRole, 1.0);
            s.Timeline().AddRelationship(s.event->GetId(), s.bob->GetId(), EditingTest::kWitnessRole, c.share);
        }
        s.Settle();
        // The lane's role is the first of Person's, not the one Bob holds.
        ASSERT_EQ(s.bob->GetEntityType()->GetRoles().begin()->first, EditingTest::kPersonRole);
        // Confirms that the second call changed the share, as otherwise the half-share cases would
        // test a whole witness.
        ASSERT_EQ(s.Held()["Bob"], "Witness " + std::to_string(std::lround(c.share * 100)) + "%");
        if (c.copy) {
            s.document.CopyEventsWithIdsToLane(s.Ids({s.event}), s.bob->GetId().ToString());
        } else {
            s.document.MoveEventsWithIdsToLane(s.Ids({s.event}), s.bob->GetId().ToString());
        }
        EXPECT_EQ(s.Held(), (std::map<std::string, std::string>{
                                {"Ada", "Person 100%"}, {"Bob", c.bob}, {"Home", "Category 100%"}}));
    }
    {
        SCOPED_TRACE("without grouping the empty lane changes nothing");
        Lanes s;
        s.document.GroupLanesByType("None");
        s.Settle();
        s.document.MoveEventsWithIdsToLane(s.Ids({s.event}), kNoLane);
        EXPECT_EQ(s.Related(), (std::set<std::string>{"Ada", "Home"}));
    }
}

TEST(LaneCommands, GroupingStoresTheTypeAndTellsThePage)
{
    struct Case {
        const char* name;
        bool known;
        const char* laneTypeName;
        std::set<std::string> marked;
    };
    const Case cases[] = {
        {"Character", true, "Character", {"fiction_group_by_character", "screenplay_group_by_character"}},
        {"Employee", true, "Employee", {"pm_view_employee_tasks"}},
        {"Category", true, "Category", {}},
        {"None", false, "None", {}},
        {"Nobody", false, "None", {}},
    };
    // The last suggestion is expected in no case, so completing it by mistake would show up as an
    // extra id.
    const char* const kAll[] = {"fiction_group_by_character", "screenplay_group_by_character", "pm_view_employee_tasks",
                                "generic_group_by_person"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditingTest::EditingDocument s;
        for (const char* id : kAll) {
            s.Timeline().AddSuggestion(id);
        }
        s.Settle();
        // Taken before the command so that suggestions already complete are not credited to it.
        const std::set<std::string> before = EditingTest::CompleteSuggestions(s.Timeline());
        s.document.GroupLanesByType(c.name);
        // An unknown name such as "Nobody" finds no type and is treated like "None": the lane type
        // is null and the page is told "None".
        const OVEntityType* type = s.Timeline().GetMetaTemplate()->GetEntityTypeByName(c.name);
        EXPECT_EQ(type != nullptr, c.known);
        EXPECT_EQ(s.Timeline().GetUIStateValue("GroupByTypeGUID").GetValue(),
                  type ? type->GetId().ToString() : std::string());
        EXPECT_EQ(s.document.GetViewModel()->GetLaneEntityType(), type);
        const Json::Value update = CommandTest::JsonOf(CommandTest::LastText(s.document, "SendUpdates"));
        EXPECT_EQ(update["laneTypeName"].asString(), c.laneTypeName);
        std::set<std::string> marked;
        for (const std::string& id : EditingTest::CompleteSuggestions(s.Timeline())) {
            if (before.count(id) == 0) {
                marked.insert(id);
            }
        }
        EXPECT_EQ(marked, c.marked);
    }
}

TEST(OrderCommands, AnEntityTypeReorderSendsTheTemplateDetailsAndLaneTypesOnce)
{
    EditingTest::EditingDocument s;
    OVEntityType* location = s.Timeline().GetMetaTemplate()->GetEntityTypeByName("Location");
    OVEntityType* person = s.Timeline().GetMetaTemplate()->GetEntityTypeByName("Person");
    // The move only proves something if Location starts out behind Person.
    ASSERT_GT(location->GetSortOrder(), person->GetSortOrder());
    s.Settle();
    s.document.MoveEntityTypeToPositionOfEntityType("Location", "Person");
    EXPECT_LT(location->GetSortOrder(), person->GetSortOrder());
    EXPECT_EQ(CommandTest::CountCalls(s.document, "SendTemplate"), 1);
    EXPECT_EQ(CommandTest::CountCalls(s.document, "SendEntityDetails"), 1);
    EXPECT_EQ(CommandTest::CountCalls(s.document, "SendLaneTypes"), 1);
    // The whole reorder is a single step, and undoing it puts Location behind Person again.
    EXPECT_EQ(s.UndoSteps(), 1);
    EXPECT_GT(location->GetSortOrder(), person->GetSortOrder());

    OVEntity* ada = nullptr;
    OVEntity* bob = nullptr;
    {
        auto group = s.document.MakeEventGroup();
        ada = s.Timeline().CreateEntity("Ada", EditingTest::kPerson);
        bob = s.Timeline().CreateEntity("Bob", EditingTest::kPerson);
    }
    ASSERT_LT(ada->GetSortOrder(), bob->GetSortOrder());
    // The first id is the entity that moves and the second the one whose place it takes, so Bob
    // ends up ahead of Ada.
    s.document.MoveEntityToPositionOfEntity(bob->GetId().ToString(), ada->GetId().ToString());
    EXPECT_LT(bob->GetSortOrder(), ada->GetSortOrder());
}

}  // namespace
