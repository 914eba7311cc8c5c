#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/OVEntity.h"
#include "model/OVEvent.h"
#include "template/OVRangeProperty.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/CompactJsonWriter.h"
#include "viewmodel/OVDocumentViewModel.h"
#include "viewmodel/tests/FixtureSupport.h"
#include "viewmodel/tests/ViewModelTestSupport.h"
#include "viewmodel/tests/ViewSettingsSupport.h"

namespace {

// A harbour harness whose first full update has been taken.
struct Opened : ViewModelTest::Harness {
    explicit Opened(const std::string& file = "deltas_harbour.json")
        : ViewModelTest::Harness(ViewModelTest::Fixture(file), "Harbour")
    {
        first = FlushDecoded();
    }
    Json::Value first;
};

// The record of `id` anywhere in a list of event records, or null.
const Json::Value* FindRecord(const Json::Value& records, const std::string& id)
{
    std::vector<const Json::Value*> pending;
    for (const Json::Value& record : records) {
        pending.push_back(&record);
    }
    while (!pending.empty()) {
        const Json::Value* record = pending.back();
        pending.pop_back();
        if ((*record)["id"].asString() == id) {
            return record;
        }
        for (const Json::Value& child : (*record)["childUpdates"]) {
            pending.push_back(&child);
        }
    }
    return nullptr;
}

std::vector<std::string> MemberKeys(const Json::Value& object)
{
    return object.getMemberNames();
}

std::vector<std::string> Strings(const Json::Value& array)
{
    std::vector<std::string> texts;
    for (const Json::Value& item : array) {
        texts.push_back(item.asString());
    }
    return texts;
}

TEST(OVDocumentViewModel, FirstUpdateHoldsTheWholeDocumentOnce)
{
    Opened opened;
    const Json::Value& first = opened.first;
    ASSERT_TRUE(first.isObject());
    EXPECT_EQ(first["_class"], "OVTimelineUpdates");
    EXPECT_TRUE(first.isMember("displayTemplate"));
    EXPECT_EQ(first["name"], "Harbour");
    // Root events only at the top, each child under its parent with a whole record.
    std::vector<std::string> roots;
    for (const Json::Value& record : first["eventUpdates"]) {
        roots.push_back(record["id"].asString());
    }
    EXPECT_EQ(roots, (std::vector<std::string>{HarbourTest::kA, HarbourTest::kB, HarbourTest::kC, HarbourTest::kD}));
    const Json::Value* rope = FindRecord(first["eventUpdates"], HarbourTest::kA11);
    ASSERT_TRUE(rope);
    EXPECT_EQ((*rope)["title"], "Rope");
    EXPECT_EQ((*rope)["displayId"], "1.1.1");
    EXPECT_EQ(first["entityUpdates"].size(), 2u);
    EXPECT_TRUE(first["suggestions"].isArray());
    EXPECT_TRUE(first["todos"].isArray());

    // Nothing changed since: nothing is pending, and the next update holds no display settings.
    EXPECT_FALSE(opened.viewModel->HasPendingUpdates());
    const Json::Value next = opened.Edit([&] { opened.timeline->SetEventTitle(Guid(HarbourTest::kC), "Squall"); });
    EXPECT_FALSE(next.isMember("displayTemplate"));
}

// The update is written straight to text: read back and written again by the compact writer
// (keys sorted there), the whole first update gives the same bytes; Node reads it too.
TEST(OVDocumentViewModel, FirstUpdateTextIsCompactJsonInKeyOrder)
{
    ViewModelTest::Harness harness(ViewModelTest::Fixture("deltas_harbour_filtered.json"), "Harbour");
    harness.timeline->AddTodo("check \"quotes\"");
    harness.viewModel->SetSelectedEvents({Guid(HarbourTest::kD)});
    harness.viewModel->CommitSelection();
    const std::string text = ViewModelTest::Base64Decode(harness.viewModel->TakeUpdates());
    const Json::Value parsed = ViewModelTest::ParseJson(text);
    ASSERT_TRUE(parsed.isMember("displayTemplate"));
    ASSERT_TRUE(parsed.isMember("lanes"));
    ASSERT_TRUE(parsed.isMember("filters"));
    EXPECT_EQ(CompactJsonWriter().Write(parsed), text);
    if (ViewModelTest::NodeAvailable()) {
        const auto readings = ViewModelTest::ReadWithNode({text}, ORVEL_SOURCE_DIR);
        ASSERT_EQ(readings.size(), 1u);
        EXPECT_TRUE(readings[0].parsed);
        EXPECT_TRUE(readings[0].keysSorted);
        EXPECT_TRUE(readings[0].oneFinalLineFeed);
    }
}

// An update of several megabytes is encoded in pieces as it is written; the pieces must join
// into the one base64 text of the whole.
TEST(OVDocumentViewModel, LargeUpdateEncodedInPieces)
{
    Opened opened;
    const std::string longTitle(1500, 'x');
    opened.undo.BeginGroup("Paste");
    opened.viewModel->Hold();
    for (int i = 0; i < 2000; ++i) {
        opened.timeline->AddEvent(longTitle + std::to_string(i), "Blue", Guid(), false, std::to_string(100 + i), "1",
                                  Json::Value(Json::objectValue), opened.viewModel->GetRangeProperty(), false);
    }
    opened.viewModel->Release();
    opened.undo.EndGroup();
    const std::string update = opened.viewModel->TakeUpdates();
    ASSERT_GT(update.size(), 4u << 20);
    EXPECT_EQ(update.size() % 4, 0u);
    const std::string text = ViewModelTest::Base64Decode(update);
    EXPECT_EQ(text.back(), '\n');
    const Json::Value parsed = ViewModelTest::ParseJson(text);
    EXPECT_EQ(parsed["eventUpdates"].size(), 2000u);
    EXPECT_EQ(CompactJsonWriter().Write(parsed), text);
}

// With nothing marked, an update still carries the always-present keys, the committed
// selection, the suggestions and the to-dos, and no "lanes".
TEST(OVDocumentViewModel, UpdateWithoutChangesIsTheAlwaysPresentKeys)
{
    Opened opened;
    opened.timeline->AddSuggestion("pm_first");
    opened.viewModel->SetSelectedEvents({Guid(HarbourTest::kD), Guid(HarbourTest::kA)});
    ASSERT_TRUE(opened.viewModel->CommitSelection());
    opened.viewModel->SetNeedsUpdate();
    const std::string text = ViewModelTest::Base64Decode(opened.viewModel->TakeUpdates());
    EXPECT_EQ(text,
              "{\"_class\":\"OVTimelineUpdates\",\"entityDeletes\":[],\"entityUpdates\":[],\"eventDeletes\":[],"
              "\"eventUpdates\":[],\"expandedParents\":[],\"selectedEvents\":[\"" +
                  HarbourTest::kD + "\",\"" + HarbourTest::kA +
                  "\"],\"showMoreNodes\":[],\"suggestions\":[{\"complete\":false,\"id\":\"pm_first\"}],"
                  "\"todos\":[]}\n");
    if (ViewModelTest::NodeAvailable()) {
        const auto readings = ViewModelTest::ReadWithNode({text}, ORVEL_SOURCE_DIR);
        ASSERT_EQ(readings.size(), 1u);
        EXPECT_TRUE(readings[0].parsed && readings[0].keysSorted && readings[0].oneFinalLineFeed);
        EXPECT_EQ(readings[0].text + "\n", text);
    }
}

// A child's change reaches the page as a chain of records from its root ancestor down: each
// ancestor with only its id and its (empty) children deletions.
TEST(OVDocumentViewModel, ChildChangeComesUnderItsAncestors)
{
    Opened opened;
    const Json::Value update = opened.Edit([&] { opened.timeline->SetEventTitle(Guid(HarbourTest::kA11), "Line"); });
    ASSERT_EQ(update["eventUpdates"].size(), 1u);
    const Json::Value& root = update["eventUpdates"][0];
    EXPECT_EQ(MemberKeys(root), (std::vector<std::string>{"_class", "childDeletes", "childUpdates", "id"}));
    EXPECT_EQ(root["id"], HarbourTest::kA);
    EXPECT_EQ(root["childDeletes"], Json::Value(Json::arrayValue));
    ASSERT_EQ(root["childUpdates"].size(), 1u);
    const Json::Value& middle = root["childUpdates"][0];
    EXPECT_EQ(MemberKeys(middle), (std::vector<std::string>{"_class", "childDeletes", "childUpdates", "id"}));
    EXPECT_EQ(middle["id"], HarbourTest::kA1);
    ASSERT_EQ(middle["childUpdates"].size(), 1u);
    const Json::Value& leaf = middle["childUpdates"][0];
    EXPECT_EQ(MemberKeys(leaf), (std::vector<std::string>{"_class", "dependencies", "id", "successors", "title"}));
    EXPECT_EQ(leaf["title"], "Line");
}

TEST(OVDocumentViewModel, RootEventGivenAParent)
{
    Opened opened;
    const Json::Value update =
        opened.Edit([&] { opened.timeline->SetEventParent({Guid(HarbourTest::kC)}, Guid(HarbourTest::kB), false); });
    EXPECT_EQ(Strings(update["eventDeletes"]), (std::vector<std::string>{HarbourTest::kC}));
    const Json::Value* town = FindRecord(update["eventUpdates"], HarbourTest::kB);
    ASSERT_TRUE(town);
    bool underTown = false;
    for (const Json::Value& child : (*town)["childUpdates"]) {
        if (child["id"] == HarbourTest::kC) {
            underTown = true;
            // The whole record travels under the new parent, numbered there.
            EXPECT_EQ(child["title"], "Gale");
            EXPECT_EQ(child["displayId"], "2.2");
            EXPECT_TRUE(child.isMember("relationships"));
        }
    }
    EXPECT_TRUE(underTown);
    for (const Json::Value& record : update["eventUpdates"]) {
        EXPECT_NE(record["id"], HarbourTest::kC) << "a child never sits in the root list";
    }
}

// The page applies a list's updates before its deletions: a move there and back within one
// flush must leave the event's id out of the deletions where it ends up.
TEST(OVDocumentViewModel, MoveThereAndBackInOneFlush)
{
    Opened opened;
    Json::Value update = opened.Edit([&] {
        opened.timeline->SetEventParent({Guid(HarbourTest::kC)}, Guid(HarbourTest::kB), false);
        opened.timeline->SetEventParent({Guid(HarbourTest::kC)}, Guid(), false);
    });
    EXPECT_TRUE(update["eventDeletes"].empty());
    ASSERT_TRUE(FindRecord(update["eventUpdates"], HarbourTest::kC));
    bool atRoot = false;
    for (const Json::Value& record : update["eventUpdates"]) {
        atRoot = atRoot || record["id"] == HarbourTest::kC;
    }
    EXPECT_TRUE(atRoot);

    update = opened.Edit([&] {
        opened.timeline->SetEventParent({Guid(HarbourTest::kA2)}, Guid(HarbourTest::kB), false);
        opened.timeline->SetEventParent({Guid(HarbourTest::kA2)}, Guid(HarbourTest::kA), false);
    });
    const Json::Value* landfall = FindRecord(update["eventUpdates"], HarbourTest::kA);
    ASSERT_TRUE(landfall);
    EXPECT_TRUE((*landfall)["childDeletes"].empty());
    bool underLandfall = false;
    for (const Json::Value& child : (*landfall)["childUpdates"]) {
        underLandfall = underLandfall || child["id"] == HarbourTest::kA2;
    }
    EXPECT_TRUE(underLandfall);
    const Json::Value* town = FindRecord(update["eventUpdates"], HarbourTest::kB);
    if (town) {
        for (const Json::Value& child : (*town)["childUpdates"]) {
            EXPECT_NE(child["id"], HarbourTest::kA2) << "no record left under the parent it passed through";
        }
    }
}

TEST(OVDocumentViewModel, TwoChangesToOneFieldSendTheLast)
{
    Opened opened;
    const Json::Value update = opened.Edit([&] {
        opened.timeline->SetEventTitle(Guid(HarbourTest::kD), "Leaving");
        opened.timeline->SetEventTitle(Guid(HarbourTest::kD), "Left");
    });
    const Json::Value* record = FindRecord(update["eventUpdates"], HarbourTest::kD);
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)["title"], "Left");
}

// With filtering on, a change re-sends the filter results and tags of every ancestor; off, no
// filter result travels with an ordinary change.
TEST(OVDocumentViewModel, FilterResultsFollowTheAncestors)
{
    struct Case {
        const char* file;
        bool filtering;
    };
    for (const Case& c : {Case{"deltas_harbour.json", false}, Case{"deltas_harbour_filtered.json", true}}) {
        SCOPED_TRACE(c.file);
        Opened opened(c.file);
        const Json::Value update =
            opened.Edit([&] { opened.timeline->SetEventTitle(Guid(HarbourTest::kA11), "Line"); });
        for (const std::string& id : {HarbourTest::kA, HarbourTest::kA1, HarbourTest::kA11}) {
            SCOPED_TRACE(id);
            const Json::Value* record = FindRecord(update["eventUpdates"], id);
            ASSERT_TRUE(record);
            EXPECT_EQ(record->isMember("filterResult"), c.filtering);
            if (c.filtering) {
                // Rope is tagged "sea"; its ancestors are not, but hold a match.
                EXPECT_EQ((*record)["filterResult"], id == HarbourTest::kA11 ? 2 : 1);
                // The ancestors are handled as a change of their tags.
                EXPECT_EQ(record->isMember("tags"), id != HarbourTest::kA11);
            }
        }
        EXPECT_FALSE(FindRecord(update["eventUpdates"], HarbourTest::kB));
    }
}

TEST(OVDocumentViewModel, ChildRemovedAfterItsTitleChanged)
{
    Opened opened;
    const Json::Value update = opened.Edit([&] {
        opened.timeline->SetEventTitle(Guid(HarbourTest::kA2), "Berth");
        opened.timeline->RemoveEvent(Guid(HarbourTest::kA2));
    });
    const Json::Value* landfall = FindRecord(update["eventUpdates"], HarbourTest::kA);
    ASSERT_TRUE(landfall);
    EXPECT_EQ(Strings((*landfall)["childDeletes"]), (std::vector<std::string>{HarbourTest::kA2}));
    EXPECT_FALSE(FindRecord(update["eventUpdates"], HarbourTest::kA2));
    EXPECT_TRUE(update["eventDeletes"].empty());
}

TEST(OVDocumentViewModel, OnlyRelationshipRemoved)
{
    Opened opened;
    const Json::Value update =
        opened.Edit([&] { opened.timeline->RemoveRelationship(Guid(HarbourTest::kD), Guid(HarbourTest::kMary)); });
    const Json::Value* mary = nullptr;
    for (const Json::Value& record : update["entityUpdates"]) {
        if (record["id"] == HarbourTest::kMary) {
            mary = &record;
        }
    }
    ASSERT_TRUE(mary);
    EXPECT_EQ(Strings((*mary)["relDeletes"]), (std::vector<std::string>{HarbourTest::kD}));
    EXPECT_EQ((*mary)["relUpdates"], Json::Value(Json::objectValue));
    const Json::Value* departure = FindRecord(update["eventUpdates"], HarbourTest::kD);
    ASSERT_TRUE(departure);
    EXPECT_EQ((*departure)["relationships"], Json::Value(Json::arrayValue));
    EXPECT_TRUE(opened.viewModel->EntitiesChanged());
}

// Neither end of a dependency is told when it goes: the view model looks at the timeline's list
// and re-sends both ends, so no arrow is left pointing at an event that no longer follows.
TEST(OVDocumentViewModel, RemovedDependencyReachesBothEnds)
{
    struct Case {
        const char* name;
        std::function<void(OVTimeline&)> change;
        bool departureRemains;
    };
    const Guid chapter("A0000000-0000-4000-8000-000000000001");
    const Case cases[] = {
        {"the dependency alone",
         [&](OVTimeline& t) { t.RemovePredecessorDependency(Guid(HarbourTest::kD), chapter, Guid(HarbourTest::kB1)); },
         true},
        {"the successor with it", [&](OVTimeline& t) { t.RemoveEvent(Guid(HarbourTest::kD)); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Opened opened;
        const Json::Value update = opened.Edit([&] { c.change(*opened.timeline); });
        const Json::Value* market = FindRecord(update["eventUpdates"], HarbourTest::kB1);
        ASSERT_TRUE(market);
        EXPECT_EQ((*market)["successors"], Json::Value(Json::arrayValue));
        const Json::Value* departure = FindRecord(update["eventUpdates"], HarbourTest::kD);
        EXPECT_EQ(departure != nullptr, c.departureRemains);
        if (departure) {
            EXPECT_EQ((*departure)["dependencies"], Json::Value(Json::objectValue));
        }
        // Nothing else changed, so the next flush sends nothing.
        EXPECT_TRUE(opened.Flush().empty());
    }
}

// An event may have no colour at all: it travels as the empty colour text.
TEST(OVDocumentViewModel, EventWithoutColour)
{
    Opened opened;
    const Json::Value update = opened.Edit([&] { opened.Event(HarbourTest::kC)->SetColor(nullptr); });
    const Json::Value* gale = FindRecord(update["eventUpdates"], HarbourTest::kC);
    ASSERT_TRUE(gale);
    EXPECT_EQ((*gale)["color"], "");
}

// An entity's name travels in the relationship records of its events: renaming it re-sends them.
TEST(OVDocumentViewModel, EntityRenameResendsItsEventsRelationships)
{
    Opened opened;
    opened.viewModel->ClearEntitiesChanged();
    const Json::Value update = opened.Edit([&] { opened.timeline->SetEntityName(Guid(HarbourTest::kAnna), "Annika"); });
    ASSERT_EQ(update["entityUpdates"].size(), 1u);
    EXPECT_EQ(update["entityUpdates"][0]["name"], "Annika");
    const Json::Value* landfall = FindRecord(update["eventUpdates"], HarbourTest::kA);
    ASSERT_TRUE(landfall);
    ASSERT_EQ((*landfall)["relationships"].size(), 1u);
    EXPECT_EQ((*landfall)["relationships"][0]["entityName"], "Annika");
    EXPECT_TRUE(opened.viewModel->EntitiesChanged());
}

// Bulk adds while held: the events rebuild waits for the release and runs once, filling every
// new record; a later hold without rebuild requests runs none.
TEST(OVDocumentViewModel, HoldDefersRebuildsToTheRelease)
{
    Opened opened;
    OVRangeProperty* chapter = opened.viewModel->GetRangeProperty();
    ASSERT_TRUE(chapter);
    opened.undo.BeginGroup("Paste");
    opened.viewModel->Hold();
    opened.viewModel->Hold();
    for (int i = 0; i < 100; ++i) {
        opened.timeline->AddEvent("Added " + std::to_string(i), "Blue", Guid(), false, std::to_string(100 + i), "1",
                                  Json::Value(Json::objectValue), chapter, false);
    }
    opened.viewModel->Release();
    EXPECT_TRUE(opened.viewModel->GetUpdates().eventUpdates.empty()) << "still held once";
    EXPECT_FALSE(opened.viewModel->NeedsRenumber());
    opened.viewModel->Release();
    EXPECT_TRUE(opened.viewModel->NeedsRenumber()) << "the rebuild ran at the last release";
    opened.undo.EndGroup();
    const Json::Value update = opened.FlushDecoded();
    int added = 0;
    for (const Json::Value& record : update["eventUpdates"]) {
        if (record["title"].asString().rfind("Added ", 0) == 0) {
            ++added;
            EXPECT_TRUE(record.isMember("dateString"));
            EXPECT_TRUE(record.isMember("relationships"));
        }
    }
    EXPECT_EQ(added, 100);

    opened.viewModel->Hold();
    opened.viewModel->Release();
    EXPECT_FALSE(opened.viewModel->NeedsRenumber());
    EXPECT_FALSE(opened.viewModel->HasPendingUpdates());
}

// One release too many leaves the count below zero: rebuilds then run at once again.
TEST(OVDocumentViewModel, UnmatchedReleaseRebuildsDirectly)
{
    Opened opened;
    opened.viewModel->Release();
    const Json::Value update = opened.Edit([&] {
        opened.timeline->AddEvent("Late", "Blue", Guid(), false, "90", "1", Json::Value(Json::objectValue),
                                  opened.viewModel->GetRangeProperty(), false);
    });
    int late = 0;
    for (const Json::Value& record : update["eventUpdates"]) {
        late += record["title"] == "Late" ? 1 : 0;
    }
    EXPECT_EQ(late, 1);
}

TEST(OVDocumentViewModel, SelectionIsCommittedAtTheFlush)
{
    Opened opened;
    EXPECT_FALSE(opened.viewModel->CommitSelection()) << "nothing changed";
    opened.viewModel->SetSelectedEvents({Guid(HarbourTest::kB1)});
    EXPECT_TRUE(opened.viewModel->GetSelectedEventIds().empty()) << "waits for the flush";
    EXPECT_TRUE(opened.viewModel->CommitSelection()) << "only the selection changed";
    EXPECT_EQ(opened.viewModel->GetSelectedEventIds(), (std::vector<Guid>{Guid(HarbourTest::kB1)}));
    EXPECT_FALSE(opened.viewModel->CommitSelection());
    const Json::Value update = opened.Edit([&] { opened.timeline->SetEventTitle(Guid(HarbourTest::kC), "Squall"); });
    EXPECT_EQ(Strings(update["selectedEvents"]), (std::vector<std::string>{HarbourTest::kB1}));
}

TEST(OVDocumentViewModel, SelectedEventDeletedLeavesTheSelection)
{
    Opened opened;
    opened.viewModel->SetSelectedEvents({Guid(HarbourTest::kA), Guid(HarbourTest::kD)});
    opened.viewModel->CommitSelection();
    const Json::Value update = opened.Edit([&] { opened.timeline->RemoveEvent(Guid(HarbourTest::kD)); });
    EXPECT_EQ(Strings(update["selectedEvents"]), (std::vector<std::string>{HarbourTest::kA}));
    EXPECT_EQ(Strings(update["eventDeletes"]), (std::vector<std::string>{HarbourTest::kD}));
}

// The renumbering's own notifications mark the display ids that moved and no others, and one
// renumbering per flush is enough.
TEST(OVDocumentViewModel, RenumberingSendsTheDisplayIdsThatMoved)
{
    Opened opened;
    opened.undo.BeginGroup("Move");
    // Gale (50) moves before Landfall (10): every root number but the others' children moves.
    opened.timeline->MoveEventToValue(Guid(HarbourTest::kC), 5, 0, opened.viewModel->GetRangeProperty());
    opened.undo.EndGroup();
    ASSERT_TRUE(opened.viewModel->NeedsRenumber());
    opened.viewModel->RenumberEvents();
    EXPECT_FALSE(opened.viewModel->NeedsRenumber());
    opened.viewModel->CommitSelection();
    const Json::Value update = ViewModelTest::DecodeUpdate(opened.viewModel->TakeUpdates());
    struct Expected {
        std::string id;
        const char* displayId;
    };
    for (const Expected& e : {Expected{HarbourTest::kC, "1"}, Expected{HarbourTest::kA, "2"},
                              Expected{HarbourTest::kA11, "2.1.1"}, Expected{HarbourTest::kD, "4"}}) {
        SCOPED_TRACE(e.id);
        const Json::Value* record = FindRecord(update["eventUpdates"], e.id);
        ASSERT_TRUE(record);
        EXPECT_EQ((*record)["displayId"], e.displayId);
    }
}

// A chain of events nested thousands deep is written, changed and taken apart without the call
// stack growing per level.
TEST(OVDocumentViewModel, DeeplyNestedEvents)
{
    constexpr int kDepth = 2000;
    Opened opened;
    OVRangeProperty* chapter = opened.viewModel->GetRangeProperty();
    ASSERT_TRUE(chapter);
    OVEvent* deepest = opened.Event(HarbourTest::kC);
    opened.Edit([&] {
        // Held, as a paste is: one events rebuild for the whole chain.
        opened.viewModel->Hold();
        for (int level = 0; level < kDepth; ++level) {
            deepest = opened.timeline->CreateEvent("Level " + std::to_string(level), "Blue", deepest->GetId(), false,
                                                   chapter->PositionFromValue(60, 0), chapter->SpanFromValue(1),
                                                   Json::Value(Json::objectValue), chapter, false);
        }
        opened.viewModel->Release();
    });
    const std::string deepestId = deepest->GetId().ToString();
    const std::string text = ViewModelTest::Base64Decode(opened.viewModel->TakeUpdates());
    opened.viewModel->SetNeedsUpdate();
    const Json::Value update = opened.Edit([&] { opened.timeline->SetEventTitle(Guid(deepestId), "Bottom"); });
    const Json::Value* bottom = FindRecord(update["eventUpdates"], deepestId);
    ASSERT_TRUE(bottom);
    EXPECT_EQ((*bottom)["title"], "Bottom");
    ASSERT_EQ(update["eventUpdates"].size(), 1u);
    EXPECT_EQ(update["eventUpdates"][0]["id"], HarbourTest::kC);
    EXPECT_EQ(text.back(), '\n');
}

// Changes that cannot move a display id leave the renumbering request as it was; a title
// change asks for one, and the renumbering sends the numbers it moved.
TEST(OVDocumentViewModel, RenumberingAskedOnlyByChangesThatOrder)
{
    Opened opened;
    OVRangeProperty* chapter = opened.viewModel->GetRangeProperty();
    std::string alpha;
    opened.Edit([&] {
        alpha =
            opened.timeline
                ->AddEvent("Alpha", "Blue", Guid(), false, "70", "2", Json::Value(Json::objectValue), chapter, false)
                ->GetId()
                .ToString();
        opened.timeline->AddEvent("Beta", "Blue", Guid(), false, "70", "2", Json::Value(Json::objectValue), chapter,
                                  false);
    });
    ASSERT_EQ(opened.Event(alpha)->GetDisplayId(), "5");

    opened.Event(HarbourTest::kD)->SetColor(nullptr);
    opened.timeline->AddEventTag(Guid(HarbourTest::kC), "storm");
    EXPECT_FALSE(opened.viewModel->NeedsRenumber());
    opened.FlushDecoded();

    // Alpha and Beta start and end together: the title orders them.
    opened.timeline->SetEventTitle(Guid(alpha), "Zulu");
    EXPECT_TRUE(opened.viewModel->NeedsRenumber());
    const Json::Value update = opened.FlushDecoded();
    const Json::Value* zulu = FindRecord(update["eventUpdates"], alpha);
    ASSERT_TRUE(zulu);
    EXPECT_EQ((*zulu)["displayId"], "6");
}

// Without undo recording a removed event dies before the rebuild that learns of its removal;
// the view model must not touch it (AddressSanitizer would see it).
TEST(OVDocumentViewModel, EventsDestroyedWhileObserved)
{
    std::unique_ptr<OVTimeline> timeline = ViewModelTest::LoadTimeline(ViewModelTest::Fixture("deltas_harbour.json"));
    ASSERT_TRUE(timeline);
    auto viewModel = std::make_unique<OVDocumentViewModel>(timeline.get());
    viewModel->RefreshScrollPosition(timeline->GetMetaTemplate()->GetRangeProperties().begin()->second);
    viewModel->TakeUpdates();
    timeline->RemoveEvent(Guid(HarbourTest::kC));
    timeline->RemoveEvent(Guid(HarbourTest::kA));
    const Json::Value update = ViewModelTest::DecodeUpdate(viewModel->TakeUpdates());
    // The removed roots leave the root list; their children, destroyed too, may be named there
    // as well (their parents can no longer be asked), which the page ignores.
    const std::vector<std::string> deleted = Strings(update["eventDeletes"]);
    for (const std::string& id : {HarbourTest::kA, HarbourTest::kC}) {
        EXPECT_NE(std::find(deleted.begin(), deleted.end(), id), deleted.end()) << id;
    }
    EXPECT_EQ(std::find(deleted.begin(), deleted.end(), HarbourTest::kB), deleted.end());
    EXPECT_FALSE(FindRecord(update["eventUpdates"], HarbourTest::kA11));
    // The timeline may even go first: the view model's destructor then leaves it alone.
    timeline.reset();
    viewModel.reset();
}

}  // namespace

// An update longer than the writer's one-megabyte chunk is written in chunks and encoded as it
// goes. It must be the text the one-piece writer gives (the full state with an empty path
// rewrite takes that path) and decode, by Python's own base64, to one JSON text with every event.
TEST(OVDocumentViewModel, UpdateLongerThanOneChunkIsWholeAndUnchanged)
{
    Opened harness;
    ASSERT_TRUE(harness.viewModel);
    OVTimeline& timeline = *harness.timeline;
    OVRangeProperty* range = timeline.GetMetaTemplate()->GetDefaultRangeProperty();
    ASSERT_TRUE(range);
    constexpr int kAdded = 1500;
    for (int k = 0; k < kAdded; ++k) {
        // About a kilobyte a title, each different, so no chunk repeats another.
        const std::string title =
            "Event " + std::to_string(k) + " " + std::string(1000, static_cast<char>('a' + k % 26));
        timeline.CreateEvent(title, "", Guid(), false, range->PositionFromValue(86400LL * k, 5),
                             range->SpanFromValue(86400), Json::Value(Json::arrayValue), range, false);
    }
    const size_t events = timeline.GetEvents().size();

    const std::string onePiece = harness.viewModel->BuildFullUpdate(std::string(), 0.0, false, true, "", "");
    const std::string chunked = harness.viewModel->BuildFullUpdate(std::string(), 0.0, false, false, "", "");
    // The full state leaves every record pending with the stored settings: the next update is the same.
    const std::string taken = harness.viewModel->TakeUpdates();
    EXPECT_EQ(chunked, onePiece);
    EXPECT_EQ(taken, onePiece);

    const std::string text = ViewSettingsSupport::RunWithInput(
        "/usr/bin/python3 -c 'import base64,sys; sys.stdout.buffer.write(base64.b64decode(sys.stdin.read(), "
        "validate=True))'",
        taken);
    ASSERT_GT(text.size(), size_t{1} << 20);
    EXPECT_EQ(text.find('\n'), text.size() - 1);
    const Json::Value update = ViewModelTest::ParseJson(text);
    size_t records = 0;
    std::vector<const Json::Value*> pending;
    for (const Json::Value& record : update["eventUpdates"]) {
        pending.push_back(&record);
    }
    while (!pending.empty()) {
        const Json::Value* record = pending.back();
        pending.pop_back();
        ++records;
        for (const Json::Value& child : (*record)["childUpdates"]) {
            pending.push_back(&child);
        }
    }
    EXPECT_EQ(records, events);
}

namespace {

// A title of `length` letters, different for neighbouring events.
std::string LongTitle(size_t k, size_t length)
{
    return "Event " + std::to_string(k) + " " + std::string(length, static_cast<char>('a' + k % 26));
}

// 3,000 one-day events with titles of 1,000 letters: a full update of several megabytes.
std::vector<Guid> AddLongTitledEvents(OVTimeline& timeline)
{
    std::vector<Guid> added;
    OVRangeProperty* range = timeline.GetMetaTemplate()->GetDefaultRangeProperty();
    if (!range) {
        return added;
    }
    for (size_t k = 0; k < 3000; ++k) {
        added.push_back(timeline
                            .CreateEvent(LongTitle(k, 1000), "", Guid(), false,
                                         range->PositionFromValue(86400LL * static_cast<int64_t>(k), 5),
                                         range->SpanFromValue(86400), Json::Value(Json::arrayValue), range, false)
                            ->GetId());
    }
    return added;
}

// Gives every added event a title of `length` letters.
void SetLongTitles(OVTimeline& timeline, const std::vector<Guid>& added, size_t length)
{
    for (size_t k = 0; k < added.size(); ++k) {
        timeline.SetEventTitle(added[k], LongTitle(k, length));
    }
}

}  // namespace

// A large update is written once into the size the last large one suggests, and written again
// into its exact size when it outgrows that or when there was none. Each way must give the text
// of the one-piece writer; the buffer's spare room shows which way was taken.
TEST(OVDocumentViewModel, LargeUpdatesAreTheOnePieceTextWhateverTheSizeEstimate)
{
    Opened harness;
    ASSERT_TRUE(harness.viewModel);
    OVTimeline& timeline = *harness.timeline;
    const std::vector<Guid> added = AddLongTitledEvents(timeline);
    ASSERT_FALSE(added.empty());
    auto onePiece = [&harness] { return harness.viewModel->BuildFullUpdate(std::string(), 0.0, false, true, "", ""); };
    auto chunked = [&harness] { return harness.viewModel->BuildFullUpdate(std::string(), 0.0, false, false, "", ""); };
    struct Step {
        const char* name;
        std::function<void()> before;
        bool spareRoom;
    };
    const Step steps[] = {
        // The first large update of this view model has no estimate.
        {"no estimate yet", [] {}, false},
        {"the estimate holds the text", [] {}, true},
        // Titles three times as long outgrow the estimate of the update before.
        {"the text outgrows the estimate", [&] { SetLongTitles(timeline, added, 3000); }, false},
        {"the estimate holds the longer text", [] {}, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.before();
        const std::string expected = onePiece();
        const std::string written = chunked();
        ASSERT_GT(written.size(), size_t{3} << 20);
        EXPECT_EQ(written, expected);
        EXPECT_EQ(written.capacity() > written.size() + (size_t{1} << 20), step.spareRoom);
        // The flush after the full state resends the same records through the same encoder.
        EXPECT_EQ(harness.viewModel->TakeUpdates(), expected);
    }
}

// A view model's first update of many events takes its room from a sample of its own records.
// Whether the sample guesses right (titles alike) or far short (a few events hold most of the
// text, and a sample may miss them), the text must be the one-piece writer's, both when it is
// built and when the flush frees its records as it writes them.
TEST(OVDocumentViewModel, AFirstLargeUpdateIsTheOnePieceTextWhateverItsSampleShows)
{
    struct Shape {
        const char* name;
        size_t events;
        // Every `every`-th event gets a title of `longLength` letters, the rest one of 200.
        size_t every;
        size_t longLength;
        bool roomHeld;
    };
    const Shape shapes[] = {
        {"titles alike", 4500, 1, 800, true},
        {"a few long titles hold most of the text", 4500, 450, 400000, false},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        Opened harness;
        ASSERT_TRUE(harness.viewModel);
        OVTimeline& timeline = *harness.timeline;
        OVRangeProperty* range = timeline.GetMetaTemplate()->GetDefaultRangeProperty();
        ASSERT_NE(range, nullptr);
        for (size_t k = 0; k < shape.events; ++k) {
            timeline.CreateEvent(LongTitle(k, k % shape.every == 0 ? shape.longLength : 200), "", Guid(), false,
                                 range->PositionFromValue(86400LL * static_cast<int64_t>(k), 5),
                                 range->SpanFromValue(86400), Json::Value(Json::arrayValue), range, false);
        }
        // Opened afresh on the filled timeline: no update of this view model came before.
        harness.Open("Harbour");
        const std::string expected = harness.viewModel->BuildFullUpdate(std::string(), 0.0, false, true, "", "");
        harness.Open("Harbour");
        const std::string written = harness.viewModel->BuildFullUpdate(std::string(), 0.0, false, false, "", "");
        ASSERT_GT(written.size(), size_t{3} << 20);
        EXPECT_EQ(written, expected);
        if (shape.roomHeld) {
            EXPECT_GT(written.capacity(), written.size());
        }
        harness.Open("Harbour");
        harness.viewModel->BuildFullUpdate(std::string(), 0.0, false, true, "", "");
        EXPECT_EQ(harness.viewModel->TakeUpdates(), expected);
    }
}

// A large update given back once sent lends its memory to the next large one. What is written
// there must be the one-piece writer's text, whether it is as long, shorter, or outgrows it.
TEST(OVDocumentViewModel, ALargeUpdateWrittenIntoTheReturnedMemoryIsTheOnePieceText)
{
    Opened harness;
    ASSERT_TRUE(harness.viewModel);
    OVTimeline& timeline = *harness.timeline;
    const std::vector<Guid> added = AddLongTitledEvents(timeline);
    ASSERT_FALSE(added.empty());
    auto chunked = [&harness] { return harness.viewModel->BuildFullUpdate(std::string(), 0.0, false, false, "", ""); };
    // The first large update gives the size estimate the later ones reserve by.
    chunked();
    harness.viewModel->TakeUpdates();
    std::string sent = chunked();
    harness.viewModel->TakeUpdates();
    struct Step {
        const char* name;
        size_t titleLength;
        // Whether the returned memory holds the text; when it does not, the text is written
        // elsewhere (which address that is, the heap decides).
        bool fits;
    };
    const Step steps[] = {
        {"as long", 1000, true},
        {"shorter", 400, true},
        {"outgrowing it", 3000, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        SetLongTitles(timeline, added, step.titleLength);
        const std::string expected = harness.viewModel->BuildFullUpdate(std::string(), 0.0, false, true, "", "");
        const char* returned = sent.data();
        harness.viewModel->ReturnUpdatesBuffer(std::move(sent));
        sent = chunked();
        ASSERT_GT(sent.size(), size_t{1} << 20);
        EXPECT_EQ(sent, expected);
        if (step.fits) {
            EXPECT_EQ(sent.data(), returned);
        }
        // The flush after the full state sends the same records again, in memory of its own.
        EXPECT_EQ(harness.viewModel->TakeUpdates(), expected);
    }
    // A flush frees its records as it writes them, so it cannot write them again: when its text
    // outgrows the room the last update suggested, the base64 grows instead.
    SetLongTitles(timeline, added, 6000);
    const std::string expected = harness.viewModel->BuildFullUpdate(std::string(), 0.0, false, true, "", "");
    EXPECT_EQ(harness.viewModel->TakeUpdates(), expected);
}
