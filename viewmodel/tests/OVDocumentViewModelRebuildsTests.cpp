/*
 * Checks what the view model sends after the timeline changes: deletions, additions,
 * relationships, selection, lanes, bookmarks, filters and the full state. The usual path is an
 * edit inside Group, then Take, which hands over the pending update as JSON and leaves the next
 * one to start empty. Between Hold and Release the rebuild is put off, so several changes arrive
 * together at the release. Where the right answer is hard to write down, a second view model
 * opened on the same timeline supplies the expected records.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "foundation/FLData.h"
#include "foundation/Guid.h"
#include "model/OVFilter.h"
#include "template/OVEntityType.h"
#include "template/OVRangeProperty.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"
#include "viewmodel/tests/RecordsSupport.h"

namespace {

// The null Guid in the parent position makes this a top-level event. It has a zero span, so only
// the start differs between the events made here. The harness's date property supplies both
// position and span, and is also passed on as the event's range property.
OVEvent* AddRootEvent(RecordsTest::Harness& harness, const std::string& title, int64_t start)
{
    OVRangeProperty* date = harness.Date();
    return harness.timeline->CreateEvent(title, "Blue", Guid(), false, date->PositionFromValue(start, 5),
                                         date->SpanFromValue(0), Json::Value(Json::objectValue), date, false);
}

// JsonCpp returns member names in sorted order, so expected lists must be sorted by key text too.
// An update without "lanes" gives an empty list.
std::vector<std::string> LaneKeys(const Json::Value& update)
{
    return update["lanes"].getMemberNames();
}

}  // namespace

// A deletion is reported in the list that held the event: the root list for a top event, the
// parent's record for a child. Each event is renamed before it is removed, so a pending change
// exists that the removal has to override.
TEST(OVDocumentViewModelRebuilds, DeletedEventsLeaveTheirListsAndNoRecord)
{
    // Without undo recording a removed event is destroyed before the timeline reports the
    // removal; the rebuild must then neither touch it nor lose the deletion.
    for (bool recordUndo : {true, false}) {
        SCOPED_TRACE(recordUndo ? "undo recorded" : "no undo");
        RecordsTest::Harness harness(recordUndo);
        ASSERT_TRUE(harness.viewModel);
        harness.Group([&] {
            harness.timeline->SetEventTitle(RecordsTest::EventId(2), "Renamed first");
            harness.timeline->RemoveEvent(RecordsTest::EventId(2));
            harness.timeline->SetEventTitle(RecordsTest::EventId(5), "Renamed first");
            harness.timeline->RemoveEvent(RecordsTest::EventId(5));
        });
        const Json::Value update = harness.Take();
        // Event 5 is absent here because its parent, event 4, survives and reports the loss
        // itself.
        EXPECT_EQ(RecordsTest::Ids(update["eventDeletes"]), std::vector<Guid>{RecordsTest::EventId(2)});
        EXPECT_FALSE(RecordsTest::FindEvent(update, RecordsTest::EventId(2)));
        EXPECT_FALSE(RecordsTest::FindEvent(update, RecordsTest::EventId(5)));
        const Json::Value* child = RecordsTest::FindEvent(update, RecordsTest::EventId(4));
        ASSERT_TRUE(child);
        // Event 5 sat under event 4, which sits under event 3, so the deletion is found two levels
        // down in the nested records.
        EXPECT_EQ(RecordsTest::Ids((*child)["childDeletes"]), std::vector<Guid>{RecordsTest::EventId(5)});
        // The parent's record carries nothing but the way down.
        const Json::Value* parent = RecordsTest::FindEvent(update, RecordsTest::EventId(3));
        ASSERT_TRUE(parent);
        // Event 3 did not change. Its record exists only to reach event 4, and a title in it would
        // mean it was refilled needlessly.
        EXPECT_FALSE(parent->isMember("title"));

        // Later edits of the survivors still arrive.
        harness.Group([&] { harness.timeline->SetEventTitle(RecordsTest::EventId(4), "Still here"); });
        const Json::Value later = harness.Take();
        const Json::Value* kept = RecordsTest::FindEvent(later, RecordsTest::EventId(4));
        ASSERT_TRUE(kept);
        EXPECT_EQ((*kept)["title"].asString(), "Still here");
        // The earlier deletion went out with the previous update and must not be repeated.
        EXPECT_EQ(later["eventDeletes"].size(), 0u);
    }
}

// Removing event 3 takes its descendants 4 and 5 with it, while the rename of event 5 is still
// pending. At the release the view model has to report the top of the removed subtree and produce
// no record for any part of it.
TEST(OVDocumentViewModelRebuilds, ASubtreeDestroyedWhileHeldIsDeletedAtTheRelease)
{
    for (bool recordUndo : {true, false}) {
        SCOPED_TRACE(recordUndo ? "undo recorded" : "no undo");
        RecordsTest::Harness harness(recordUndo);
        ASSERT_TRUE(harness.viewModel);
        // The hold must start before the edit, otherwise the rebuild would run when the group ends
        // and nothing would be left for the release.
        harness.viewModel->Hold();
        harness.Group([&] {
            harness.timeline->SetEventTitle(RecordsTest::EventId(5), "Renamed first");
            harness.timeline->RemoveEvent(RecordsTest::EventId(3));
        });
        harness.viewModel->Release();
        const Json::Value update = harness.Take();
        const std::vector<Guid> deleted = RecordsTest::Ids(update["eventDeletes"]);
        if (recordUndo) {
            // With undo recorded the result is exact: the subtree is deleted through its top event
            // alone.
            EXPECT_EQ(deleted, std::vector<Guid>{RecordsTest::EventId(3)});
        } else {
            // Destroyed descendants leave no trace of where they sat; naming one in the root
            // list's deletions changes nothing on the page.
            ASSERT_FALSE(deleted.empty());
            // Event 3 has to come first, and further ids may follow it.
            EXPECT_EQ(deleted[0], RecordsTest::EventId(3));
        }
        // Checks the whole subtree, including event 5, whose rename came before the removal.
        for (int n : {3, 4, 5}) {
            EXPECT_FALSE(RecordsTest::FindEvent(update, RecordsTest::EventId(n))) << n;
        }
    }
}

// The removal and its undo are two separate changes with no Take between them, so both end up in
// the same update. The later state has to win: the restored event gets a record and its pending
// deletion is withdrawn.
TEST(OVDocumentViewModelRebuilds, AnEventDeletedAndRestoredInOneUpdateStays)
{
    RecordsTest::Harness harness;
    ASSERT_TRUE(harness.viewModel);
    harness.Group([&] { harness.timeline->RemoveEvent(RecordsTest::EventId(6)); });
    harness.undo.Undo();
    // The page applies "eventDeletes" after the records: the event must not be in both.
    const Json::Value update = harness.Take();
    EXPECT_EQ(update["eventDeletes"].size(), 0u);
    const Json::Value* restored = RecordsTest::FindEvent(update, RecordsTest::EventId(6));
    ASSERT_TRUE(restored);
    EXPECT_EQ((*restored)["title"].asString(), "Valued");
}

// Follows new events through a hold: no record while held, a whole record at the release, and from
// then on small records for single changes.
TEST(OVDocumentViewModelRebuilds, EventsAddedWhileHeldAreFilledOnceAtTheRelease)
{
    RecordsTest::Harness harness;
    ASSERT_TRUE(harness.viewModel);
    std::vector<Guid> added;
    harness.viewModel->Hold();
    harness.Group([&] {
        for (int n = 0; n < 3; ++n) {
            // The starts are 0, 86400 and 172800 above the base, and each title carries its
            // number, so a record filled from the wrong event would show.
            added.push_back(AddRootEvent(harness, "Pasted " + std::to_string(n), 63082281600 + n * 86400)->GetId());
        }
    });
    // Nothing of them yet: the rebuild waits for the release.
    for (const Guid& id : added) {
        // GetUpdates looks at the pending update without taking it, so this check does not disturb
        // the Take after the release.
        EXPECT_EQ(harness.viewModel->GetUpdates().eventUpdates.count(id), 0u);
    }
    harness.viewModel->Release();
    const Json::Value update = harness.Take();
    for (size_t n = 0; n < added.size(); ++n) {
        const Json::Value* record = RecordsTest::FindEvent(update, added[n]);
        ASSERT_TRUE(record);
        EXPECT_EQ((*record)["title"].asString(), "Pasted " + std::to_string(n));
        EXPECT_EQ((*record)["startTS"].asInt64(), 63082281600 + static_cast<int64_t>(n) * 86400);
        // The new events never had children, yet a whole record carries this member.
        EXPECT_TRUE(record->isMember("childDeletes"));
    }
    // They are observed now: a change to one arrives alone.
    harness.Group([&] { harness.timeline->SetEventTitle(added[1], "Edited"); });
    const Json::Value edit = harness.Take();
    const Json::Value* record = RecordsTest::FindEvent(edit, added[1]);
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)["title"].asString(), "Edited");
    // Only the title changed. A start in this record would mean that the event was filled whole
    // again.
    EXPECT_FALSE(record->isMember("startTS"));
    // A hold without a rebuild request rebuilds nothing at its release.
    harness.viewModel->Hold();
    harness.viewModel->Release();
    // Read directly from the pending update, so that nothing a Take might do can add to the
    // result.
    EXPECT_TRUE(harness.viewModel->GetUpdates().eventUpdates.empty());
}

// A relationship change shows in the entity's record as well: a new one under "relUpdates", keyed
// by the event id, and a lost one in "relDeletes". Both kinds are made under one hold, on
// different entities, so neither can hide a mistake in the other.
TEST(OVDocumentViewModelRebuilds, RelationshipsChangedWhileHeldReachTheEntityAtTheRelease)
{
    RecordsTest::Harness harness;
    ASSERT_TRUE(harness.viewModel);
    harness.viewModel->Hold();
    harness.Group([&] {
        // Event 6 joins entity 3; event 2 leaves entity 1.
        harness.timeline->AddRelationship(RecordsTest::EventId(6), RecordsTest::EntityId(3), RecordsTest::kWitness,
                                          1.0);
        harness.timeline->RemoveRelationship(RecordsTest::EventId(2), RecordsTest::EntityId(1));
    });
    harness.viewModel->Release();
    const Json::Value update = harness.Take();
    const Json::Value* joined = RecordsTest::FindEntity(update, RecordsTest::EntityId(3));
    ASSERT_TRUE(joined);
    // The value under the event id is the name of the relationship type.
    EXPECT_EQ((*joined)["relUpdates"][RecordsTest::EventId(6).ToString()].asString(), "Witness");
    const Json::Value* left = RecordsTest::FindEntity(update, RecordsTest::EntityId(1));
    ASSERT_TRUE(left);
    EXPECT_EQ(RecordsTest::Ids((*left)["relDeletes"]), std::vector<Guid>{RecordsTest::EventId(2)});
    // An event that left must not be listed as updated too, or the same record would contradict
    // itself.
    EXPECT_FALSE((*left)["relUpdates"].isMember(RecordsTest::EventId(2).ToString()));
}

// Each case makes its edit under a hold and compares the resulting relationship records with those
// of a fresh view model. The order inside an edit is the point: the relationship comes first and
// the entity's date afterwards, so an age worked out too early would be missing or stale.
TEST(OVDocumentViewModelRebuilds, RelationshipAgesAfterAHeldEditEqualThoseOfAFreshView)
{
    // At the release, events added while held are filled whole after every change, and the
    // entities rebuild refreshes the ages of the other events only. Each case's events must then
    // carry the relationship records a view model opened afresh on the same timeline computes.
    struct Case {
        const char* name;
        // Makes the edit and returns the events whose records are compared.
        std::function<std::vector<Guid>(RecordsTest::Harness&)> edit;
        // Whether the first compared event's first relationship has an age (the case's point).
        bool aged;
    };
    auto newPerson = [](RecordsTest::Harness& harness, const std::string& name) {
        return harness.timeline->CreateEntity(name, RecordsTest::kPerson)->GetId();
    };
    // The cases vary three things: whether the event is new or older, whether the entity is new or
    // older, and whether its birth comes from a date, from an event or not at all. Older and new
    // events reach their ages by different ways at the release, so both kinds are needed.
    const Case cases[] = {
        {"an older event tied to a new entity born afterwards",
         [&](RecordsTest::Harness& harness) {
             const Guid person = newPerson(harness, "Newcomer");
             harness.timeline->AddRelationship(RecordsTest::EventId(2), person, RecordsTest::kWitness, 1.0);
             harness.timeline->SetEntityCreatePosition(person, "1950-01-01");
             return std::vector<Guid>{RecordsTest::EventId(2)};
         },
         true},
        {"an older event tied to a new entity that dies afterwards",
         [&](RecordsTest::Harness& harness) {
             const Guid person = newPerson(harness, "Leaver");
             harness.timeline->AddRelationship(RecordsTest::EventId(2), person, RecordsTest::kWitness, 1.0);
             harness.timeline->SetEntityCreatePosition(person, "1950-01-01");
             // The death date arrives last, after both the relationship and the birth, and must
             // still reach the record of event 2.
             harness.timeline->SetEntityDestroyPosition(person, "1980-01-01");
             return std::vector<Guid>{RecordsTest::EventId(2)};
         },
         true},
        {"a new event and an older one tied to a new entity born at the new event",
         [&](RecordsTest::Harness& harness) {
             const Guid added = AddRootEvent(harness, "Birth", 62135596800)->GetId();
             const Guid person = newPerson(harness, "Child of 1970");
             harness.timeline->AddRelationship(RecordsTest::EventId(2), person, RecordsTest::kWitness, 1.0);
             harness.timeline->AddRelationship(added, person, RecordsTest::kWitness, 1.0);
             // The birth is tied to an event instead of a date, so the age shown at event 2
             // depends on another event that was itself added during the hold.
             harness.timeline->SetEntityCreateEvent(person, added, "0", true);
             return std::vector<Guid>{RecordsTest::EventId(2), added};
         },
         true},
        {"a new event tied to a new entity born afterwards",
         [&](RecordsTest::Harness& harness) {
             const Guid added = AddRootEvent(harness, "Meeting", 63082281600)->GetId();
             const Guid person = newPerson(harness, "Guest");
             harness.timeline->AddRelationship(added, person, RecordsTest::kWitness, 1.0);
             harness.timeline->SetEntityCreatePosition(person, "1950-01-01");
             return std::vector<Guid>{added};
         },
         true},
        {"a new event tied to an older entity whose birth moves afterwards",
         [&](RecordsTest::Harness& harness) {
             const Guid added = AddRootEvent(harness, "Reunion", 63082281600)->GetId();
             harness.timeline->AddRelationship(added, RecordsTest::EntityId(1), RecordsTest::kWitness, 1.0);
             harness.timeline->SetEntityCreatePosition(RecordsTest::EntityId(1), "1960-05-05");
             // Events 1 and 2 are not edited here. They are compared because moving the birth of
             // entity 1 must also refresh older events, such as event 2, which is tied to it.
             return std::vector<Guid>{added, RecordsTest::EventId(1), RecordsTest::EventId(2)};
         },
         true},
        {"an older event tied to a new entity without dates",
         [&](RecordsTest::Harness& harness) {
             const Guid person = newPerson(harness, "Ageless");
             harness.timeline->AddRelationship(RecordsTest::EventId(6), person, RecordsTest::kWitness, 1.0);
             // The counterpart to the other cases: without dates there is no age, and both view
             // models must agree on that as well.
             return std::vector<Guid>{RecordsTest::EventId(6)};
         },
         false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        RecordsTest::Harness harness;
        ASSERT_TRUE(harness.viewModel);
        // Declared outside the group because the ids are needed after the release, when the
        // records are looked up.
        std::vector<Guid> compared;
        harness.viewModel->Hold();
        harness.Group([&] { compared = test.edit(harness); });
        harness.viewModel->Release();
        const Json::Value update = harness.Take();

        // Built on the same timeline after the edit, so it computes every record from the final
        // state and has no history of its own.
        OVDocumentViewModel fresh(harness.timeline.get());
        fresh.RefreshScrollPosition(harness.Date());
        fresh.RenumberEvents();
        const Json::Value full = ViewModelTest::DecodeUpdate(fresh.TakeUpdates());
        for (const Guid& id : compared) {
            SCOPED_TRACE(id.ToString());
            const Json::Value* held = RecordsTest::FindEvent(update, id);
            const Json::Value* whole = RecordsTest::FindEvent(full, id);
            ASSERT_TRUE(held);
            ASSERT_TRUE(whole);
            // Without this check two records that both lack the member would compare as equal.
            ASSERT_TRUE(whole->isMember("relationships"));
            // The styled text covers every member of every relationship, not only the age. Object
            // members are written in sorted order, while the order of array elements still counts.
            EXPECT_EQ((*held)["relationships"].toStyledString(), (*whole)["relationships"].toStyledString());
        }
        // Taken from the fresh view model, since the loop above has already shown that the held
        // record is equal to it.
        const Json::Value& first = (*RecordsTest::FindEvent(full, compared[0]))["relationships"];
        bool aged = false;
        for (const Json::Value& relationship : first) {
            // One relationship with a non-empty age is enough, whichever it is. This keeps a case
            // from passing merely because both sides left the age empty.
            aged = aged || !relationship["age"].asString().empty();
        }
        EXPECT_EQ(aged, test.aged);
    }
}

// Covers both states of a selection: one already sent to the page, and one set but still waiting
// to be committed. In each, removing an event has to take it out of the selection without a new
// call to SetSelectedEvents.
TEST(OVDocumentViewModelRebuilds, DeletingASelectedEventShrinksTheSelection)
{
    RecordsTest::Harness harness;
    ASSERT_TRUE(harness.viewModel);
    harness.viewModel->SetSelectedEvents({RecordsTest::EventId(1), RecordsTest::EventId(6)});
    EXPECT_TRUE(harness.viewModel->CommitSelection());
    EXPECT_EQ(RecordsTest::Ids(harness.Take()["selectedEvents"]),
              (std::vector<Guid>{RecordsTest::EventId(1), RecordsTest::EventId(6)}));
    harness.Group([&] { harness.timeline->RemoveEvent(RecordsTest::EventId(1)); });
    // The removal alone changed the selection, so there is something to commit although nobody set
    // a new one.
    EXPECT_TRUE(harness.viewModel->CommitSelection());
    const Json::Value update = harness.Take();
    EXPECT_EQ(RecordsTest::Ids(update["selectedEvents"]), std::vector<Guid>{RecordsTest::EventId(6)});
    EXPECT_EQ(RecordsTest::Ids(update["eventDeletes"]), std::vector<Guid>{RecordsTest::EventId(1)});

    // A selection the page sent that waits for the flush loses the deleted event too.
    harness.viewModel->SetSelectedEvents({RecordsTest::EventId(2), RecordsTest::EventId(6), RecordsTest::EventId(3)});
    harness.Group([&] { harness.timeline->RemoveEvent(RecordsTest::EventId(2)); });
    EXPECT_TRUE(harness.viewModel->CommitSelection());
    // From {2, 6, 3} the rest is {6, 3}: the order of selection is kept, not sorted by id.
    EXPECT_EQ(RecordsTest::Ids(harness.Take()["selectedEvents"]),
              (std::vector<Guid>{RecordsTest::EventId(6), RecordsTest::EventId(3)}));
}

// Each entity of the chosen type becomes a lane, and the null lane is there in every state. The
// value under a lane's key is its collapsed flag, taken from the uiState seeded here.
TEST(OVDocumentViewModelRebuilds, LanesByEntityTypeWithTheNullLaneForTheRest)
{
    RecordsTest::Harness harness(true, [](OVTimeline& timeline) {
        FLLibrary::FLData::Map collapsed;
        collapsed[RecordsTest::EntityId(4).ToString()] = FLLibrary::FLData(true);
        timeline.SetUIStateValue("CollapsedLanes", FLLibrary::FLData(collapsed));
    });
    ASSERT_TRUE(harness.viewModel);
    // Without a lane type: the null lane only.
    EXPECT_EQ(LaneKeys(harness.first), std::vector<std::string>{Guid().ToString()});
    // The missing type is sent as a name of its own, so this member is never empty.
    EXPECT_EQ(harness.first["laneTypeName"].asString(), "None");

    OVEntityType* place = harness.timeline->GetMetaTemplate()->GetType(RecordsTest::kPlace);
    harness.viewModel->SetLaneEntityType(place, false);
    const Json::Value byPlace = harness.Take();
    // The two places plus the null lane make three keys.
    EXPECT_EQ(LaneKeys(byPlace), (std::vector<std::string>{Guid().ToString(), RecordsTest::EntityId(4).ToString(),
                                                           RecordsTest::EntityId(5).ToString()}));
    EXPECT_FALSE(byPlace["lanes"][Guid().ToString()].asBool());
    // Only entity 4 was seeded as collapsed; the other two lanes have no entry and come out as
    // false.
    EXPECT_TRUE(byPlace["lanes"][RecordsTest::EntityId(4).ToString()].asBool());
    EXPECT_FALSE(byPlace["lanes"][RecordsTest::EntityId(5).ToString()].asBool());
    EXPECT_EQ(byPlace["laneTypeName"].asString(), "Place");
    EXPECT_EQ(harness.viewModel->GetLaneEntityType(), place);

    // The same type again without force: nothing to send.
    harness.viewModel->SetLaneEntityType(place, false);
    EXPECT_FALSE(harness.viewModel->HasPendingUpdates());
    // HasPendingUpdates covers the whole update, while this makes sure that the lanes in
    // particular were not sent again.
    EXPECT_FALSE(harness.Take().isMember("lanes"));

    // A new entity of the lane type becomes a lane; a removed one leaves.
    harness.Group([&] {
        harness.timeline->CreateEntity("Oslo", RecordsTest::kPlace);
        // Adding and removing in one group leaves the count at three, so the checks below must
        // also look at the keys.
        harness.timeline->RemoveEntity(RecordsTest::EntityId(5));
    });
    const Json::Value changed = harness.Take();
    // The null lane, entity 4 and the new place.
    EXPECT_EQ(changed["lanes"].size(), 3u);
    EXPECT_FALSE(changed["lanes"].isMember(RecordsTest::EntityId(5).ToString()));
    EXPECT_EQ(RecordsTest::Ids(changed["entityDeletes"]), std::vector<Guid>{RecordsTest::EntityId(5)});
    EXPECT_FALSE(RecordsTest::FindEntity(changed, RecordsTest::EntityId(5)));

    // A null type switches the lanes off again and must bring back exactly the state at the start.
    harness.viewModel->SetLaneEntityType(nullptr, false);
    const Json::Value none = harness.Take();
    EXPECT_EQ(LaneKeys(none), std::vector<std::string>{Guid().ToString()});
    EXPECT_EQ(none["laneTypeName"].asString(), "None");
}

// The order depends on the uiState value "BookmarkSortByName": by timestamp when it is absent, by
// the bytes of the name when it is true.
TEST(OVDocumentViewModelRebuilds, BookmarksByTimeOrByteWiseName)
{
    RecordsTest::Harness harness;
    ASSERT_TRUE(harness.viewModel);
    struct Mark {
        const char* name;
        int64_t timestamp;
    };
    // The marks are created in neither of the two orders, so an unsorted list fails both checks.
    // The accented name is split into two literals because the c after the escape is a hex digit
    // and would otherwise be read as part of it.
    const Mark marks[] = {{"banana", 40},
                          {"\xC3\x89"
                           "clair",
                           10},
                          {"apple", 30},
                          {"Zebra", 20}};
    for (const Mark& mark : marks) {
        harness.timeline->CreateBookmark(mark.name, mark.timestamp, 2.5);
    }
    auto names = [](const Json::Value& update) {
        std::vector<std::string> list;
        for (const Json::Value& bookmark : update["bookmarks"]) {
            list.push_back(bookmark["name"].asString());
        }
        return list;
    };
    // The bookmarks are created outside a group, and the refresh is asked for explicitly before
    // the update is taken.
    harness.viewModel->RefreshBookmarks();
    const Json::Value byTime = harness.Take();
    EXPECT_EQ(names(byTime), (std::vector<std::string>{"\xC3\x89"
                                                       "clair",
                                                       "Zebra", "apple", "banana"}));
    EXPECT_EQ(byTime["bookmarks"][0]["timestamp"].asInt64(), 10);
    EXPECT_DOUBLE_EQ(byTime["bookmarks"][0]["scale"].asDouble(), 2.5);

    // Capitals before small letters, a letter beyond ASCII after both.
    harness.timeline->SetUIStateValue("BookmarkSortByName", FLLibrary::FLData(true));
    harness.viewModel->RefreshBookmarks();
    // Byte-wise, Z is 0x5A, a is 0x61 and the accented letter starts with 0xC3. A comparison that
    // ignores case would put Zebra after banana instead.
    EXPECT_EQ(names(harness.Take()), (std::vector<std::string>{"Zebra", "apple", "banana",
                                                               "\xC3\x89"
                                                               "clair"}));
}

// A filter text is sent as a list of conditions, one entry for each term. Clearing the filter must
// be sent as well, so that the page drops the conditions it shows.
TEST(OVDocumentViewModelRebuilds, FilterConditionsAndAClearedFilter)
{
    RecordsTest::Harness harness;
    ASSERT_TRUE(harness.viewModel);
    EXPECT_EQ(harness.first["filters"].size(), 0u);
    harness.Group([&] {
        harness.timeline->SetCurrentFilter(
            std::shared_ptr<OVFilter>(OVFilter::Create("", "Title: War AND NOT Tag: red", harness.timeline.get())));
    });
    const Json::Value set = harness.Take();
    ASSERT_EQ(set["filters"].size(), 2u);
    // Belongs to the filter that is current now, so it is used only before the filter is cleared
    // below.
    const OVFilter* filter = harness.timeline->GetCurrentFilter();
    struct Expected {
        const char* logic;
        const char* negate;
        const char* scope;
        const char* value;
    };
    // The first condition has nothing before it to join, so its logic is empty. The scope keeps
    // its colon and trailing space.
    const Expected expected[] = {{"", "", "Title: ", "War"}, {"AND", "NOT", "Tag: ", "red"}};
    for (int n = 0; n < 2; ++n) {
        const Json::Value& condition = set["filters"][n];
        EXPECT_EQ(condition["logic"].asString(), expected[n].logic);
        EXPECT_EQ(condition["negate"].asString(), expected[n].negate);
        EXPECT_EQ(condition["scope"].asString(), expected[n].scope);
        EXPECT_EQ(condition["value"].asString(), expected[n].value);
        // The ids must match by position, which ties each sent condition to its item in the
        // filter.
        EXPECT_EQ(Guid(condition["uniqueId"].asString()), filter->GetConditionItems()[n].id);
    }
    harness.Group([&] { harness.timeline->SetCurrentFilter(nullptr); });
    const Json::Value cleared = harness.Take();
    // An empty array says that the filter is gone, whereas a missing member would say nothing. The
    // size alone cannot tell them apart, since JsonCpp gives 0 for both.
    ASSERT_TRUE(cleared.isMember("filters"));
    EXPECT_TRUE(cleared["filters"].isArray());
    EXPECT_EQ(cleared["filters"].size(), 0u);
}

// Each case goes through four comparisons with a fresh view model: the full state, the flush after
// it, a rename of every event, and a removal. The renames and the removal reveal which events are
// really observed, which the records alone cannot show.
TEST(OVDocumentViewModelRebuilds, AFullStateObservesTheEventsAFreshViewObserves)
{
    // The full state refills every record without forgetting the events it observes. Whatever
    // changed since the last update, it must then send the records of a view model opened
    // afresh, and hear afterwards what that one hears: a new event left unobserved, or a removed
    // one still observed, shows in the next update.
    struct Case {
        const char* name;
        std::function<void(RecordsTest::Harness&)> edit;
    };
    const Case cases[] = {
        {"nothing changed", [](RecordsTest::Harness&) {}},
        {"a new top event",
         [](RecordsTest::Harness& harness) { harness.Group([&] { AddRootEvent(harness, "Fresh", 63082281600); }); }},
        {"a new child under a child",
         [](RecordsTest::Harness& harness) {
             OVRangeProperty* date = harness.Date();
             harness.Group([&] {
                 // Event 4 is itself a child, so the new event sits on the third level and is
                 // reached only by walking down the tree.
                 harness.timeline->CreateEvent("Nested", "Blue", RecordsTest::EventId(4), false,
                                               date->PositionFromValue(63082281600, 5), date->SpanFromValue(0),
                                               Json::Value(Json::objectValue), date, false);
             });
         }},
        {"a top event removed",
         [](RecordsTest::Harness& harness) {
             harness.Group([&] { harness.timeline->RemoveEvent(RecordsTest::EventId(2)); });
         }},
        {"a subtree removed",
         [](RecordsTest::Harness& harness) {
             // Takes event 5 along, so a descendant has to be forgotten as well as the event named
             // in the call.
             harness.Group([&] { harness.timeline->RemoveEvent(RecordsTest::EventId(4)); });
         }},
        {"an event removed and restored",
         [](RecordsTest::Harness& harness) {
             harness.Group([&] { harness.timeline->RemoveEvent(RecordsTest::EventId(6)); });
             harness.undo.Undo();
         }},
        {"an event removed and another added",
         [](RecordsTest::Harness& harness) {
             harness.Group([&] {
                 // The number of top events stays the same, so a check by count alone would miss
                 // this change.
                 harness.timeline->RemoveEvent(RecordsTest::EventId(1));
                 AddRootEvent(harness, "Instead", 63082281600);
             });
         }},
    };
    // The records without the deletions: those made since the last update still go with the
    // full state to the document's page, which a fresh view never saw.
    auto records = [](const Json::Value& update) {
        // The parts are appended as copies, so removing members below leaves the given update as
        // it was.
        Json::Value kept(Json::arrayValue);
        kept.append(update["eventUpdates"]);
        kept.append(update["entityUpdates"]);
        // Walks the nested records with an explicit stack of pointers into the copy. Members are
        // removed from an object before its remaining members are pushed; the other way round, the
        // stack would hold pointers to destroyed values.
        std::vector<Json::Value*> pending{&kept};
        while (!pending.empty()) {
            Json::Value* value = pending.back();
            pending.pop_back();
            if (value->isObject()) {
                value->removeMember("childDeletes");
                value->removeMember("relDeletes");
            }
            if (value->isObject() || value->isArray()) {
                for (Json::Value& member : *value) {
                    pending.push_back(&member);
                }
            }
        }
        return kept.toStyledString();
    };
    // Brings a bare view model through a flush: numbering first, then the selection, then the
    // update, because what is done after TakeUpdates would miss it.
    auto takeFrom = [](OVDocumentViewModel& viewModel) {
        if (viewModel.NeedsRenumber()) {
            viewModel.RenumberEvents();
        }
        viewModel.CommitSelection();
        return ViewModelTest::DecodeUpdate(viewModel.TakeUpdates());
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        RecordsTest::Harness harness;
        ASSERT_TRUE(harness.viewModel);
        // A full state first, so the case's changes meet a view model that made one before.
        harness.viewModel->BuildFullUpdate(std::string(), 0.0, false, false, "", "");
        // Empties the pending update, so that what follows comes from the case's edit.
        harness.Take();
        test.edit(harness);
        // Display ids are numbered at a flush; the edit is numbered as its flush would.
        if (harness.viewModel->NeedsRenumber()) {
            harness.viewModel->RenumberEvents();
        }
        // The edit has not been taken yet, so the full state is built while its changes are still
        // pending.
        const Json::Value full =
            ViewModelTest::DecodeUpdate(harness.viewModel->BuildFullUpdate(std::string(), 0.0, false, false, "", ""));

        OVDocumentViewModel fresh(harness.timeline.get());
        fresh.RefreshScrollPosition(harness.Date());
        fresh.RenumberEvents();
        // Drops the update from opening the view, so that both sides have an earlier update behind
        // them when the full states are compared.
        fresh.TakeUpdates();
        const Json::Value freshFull =
            ViewModelTest::DecodeUpdate(fresh.BuildFullUpdate(std::string(), 0.0, false, false, "", ""));
        // Rules out a comparison of two empty lists.
        ASSERT_TRUE(freshFull["eventUpdates"].size() > 0);
        EXPECT_EQ(records(full), records(freshFull));
        // The flush after the full state resends every record, as the fresh view's does.
        EXPECT_EQ(records(harness.Take()), records(takeFrom(fresh)));

        // Every event of the timeline renamed: both view models must hear every one of them.
        harness.Group([&] {
            // The ids are collected first, so that no title is set while the timeline's own
            // container is being iterated.
            std::vector<Guid> ids;
            for (const auto& [id, event] : harness.timeline->GetEvents()) {
                ids.push_back(id);
            }
            for (const Guid& id : ids) {
                // The id in the title makes each new title unique, so a record mixed up with
                // another event cannot pass.
                harness.timeline->SetEventTitle(id, "Renamed " + id.ToString());
            }
        });
        const Json::Value heard = harness.Take();
        const Json::Value freshHeard = takeFrom(fresh);
        EXPECT_EQ(records(heard), records(freshHeard));
        // Equality with the fresh view is not enough here, since both could have missed the same
        // event. Going through the timeline proves that none is missing.
        for (const auto& [id, event] : harness.timeline->GetEvents()) {
            const Json::Value* record = RecordsTest::FindEvent(heard, id);
            ASSERT_TRUE(record) << id.ToString();
            EXPECT_EQ((*record)["title"].asString(), "Renamed " + id.ToString());
        }
        // And a removal: both tell their pages.
        harness.Group([&] { harness.timeline->RemoveEvent(RecordsTest::EventId(6)); });
        const Json::Value removed = harness.Take();
        // Event 6 exists at this point in every case, also in the one that removed and restored
        // it. The list must hold it alone, so deletions from the case's edit have to be gone by
        // now.
        EXPECT_EQ(RecordsTest::Ids(removed["eventDeletes"]), std::vector<Guid>{RecordsTest::EventId(6)});
        EXPECT_EQ(RecordsTest::Ids(takeFrom(fresh)["eventDeletes"]), std::vector<Guid>{RecordsTest::EventId(6)});
    }
}
