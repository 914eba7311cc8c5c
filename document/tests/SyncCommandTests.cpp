// The document's sync commands, the undo side of every sync action and the binder data, on
// in-memory projects.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <json/writer.h>

#include "document/tests/SyncTestDocument.h"
#include "foundation/FLData.h"
#include "foundation/TextUtils.h"
#include "model/OVEntity.h"
#include "template/OVTemplate.h"
#include "viewmodel/OVDocumentViewModel.h"

using namespace SyncTest;

namespace {

// The project's tree, one line per item: depth, id, title, type and properties.
std::string DumpProject(const OVSyncProject& project)
{
    // Walks the tree depth first with an explicit stack instead of recursion. An item's children
    // are pushed right after its line is written, so a whole subtree is printed before the next
    // sibling.
    std::string out;
    std::vector<std::pair<OVSyncItem*, int>> pending;
    const std::vector<OVSyncItem*> roots = project.GetRootItems();
    // The stack is popped from the back, so siblings go in last to first to come out in project
    // order. With roots F, A, B the stack starts as B, A, F; F is printed, then D1 and D2, then A
    // and B.
    for (auto root = roots.rbegin(); root != roots.rend(); ++root)
        pending.emplace_back(*root, 0);
    while (!pending.empty()) {
        // The pair is copied out, not referenced, because pop_back destroys the stack's entry
        // while item and depth are still needed.
        auto [item, depth] = pending.back();
        pending.pop_back();
        // Two spaces per level make a change of parent visible even when ids and order stay the
        // same: D1 inside F starts with two spaces, at the root with none.
        out += std::string(static_cast<size_t>(depth) * 2, ' ') + item->GetId() + " " + item->GetTitle() + " " +
               item->GetType();
        for (const auto& [key, value] : item->GetProperties())
            out += " " + key + "=" + value;
        out += "\n";
        const std::vector<OVSyncItem*> children = item->GetChildren();
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            pending.emplace_back(*child, depth + 1);
    }
    return out;
}

// An empty indentation puts the whole value on one line without a final newline, and object
// members come out sorted by name. That makes the text fit for comparing with string literals,
// which must list their keys alphabetically.
std::string Compact(const Json::Value& value)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, value);
}

// Everything a sync action may change: the project, the sync record, the timeline and the
// field resolutions the user chose.
std::string Snapshot(SyncDocument& sync)
{
    // The chosen resolutions are read from the items' states, so they are written out here as
    // lines of their own, one per item and field.
    std::string resolutions;
    for (const auto& [id, item] : sync.project->GetItemsById())
        for (const auto& [key, field] : item->GetState().fields)
            resolutions += id + "/" + key + "=" + ResolutionName(field.resolution) + "\n";
    // The sync record is compared through its own copy below. Left in the timeline's JSON as well,
    // it would bring back the remembered link names that are stripped from that copy.
    Json::Value timeline = sync.Timeline().ToJson("");
    timeline.removeMember("syncData");
    // The names a link remembers of its item follow the item at the next refresh: not state of
    // their own.
    Json::Value data = sync.Data().ToJson("");
    for (Json::Value& link : data["links"])
        for (const char* name : {"lastItemName", "lastItemFullPath", "lastItemQuicklookPath", "lastItemOpenPath"})
            link.removeMember(name);
    return DumpProject(*sync.project) + Compact(data) + "\n" + resolutions + Compact(timeline);
}

// A project with a folder of two documents, a linked and an unlinked document, and two events,
// one of them linked.
struct Scene {
    // Events, link and synced value are all in place before Open, so the project opens onto an
    // existing sync record. Several tests expect nothing left to undo after a single Undo, so a
    // change to this setup must not leave undo steps behind.
    Scene()
    {
        sync.fill = [](FakeSyncProject& project) {
            project.AddItem("", "F", "Folder", "folder");
            project.AddItem("F", "D1", "First");
            project.AddItem("F", "D2", "Second");
            project.AddItem("", "A", "Linked")->SetProperty("Keywords", "k");
            project.AddItem("", "B", "Unlinked");
        };
        linked = sync.AddEvent("Linked event");
        free = sync.AddEvent("Free event");
        sync.Timeline().GetOrCreateSyncData(kPath, true)->CreateLink("A", linked);
        // The synced title equals the title of item A but not that of the event, "Linked event",
        // so the title counts as changed on the event's side. Keywords gets no synced value, and A
        // therefore starts out modified, not in sync.
        sync.Timeline().GetOrCreateSyncData(kPath, true)->GetLinks()[0]->SetSyncValue("Title", "Linked");
        // Each pair maps a field of the project to a property of the timeline.
        EXPECT_TRUE(sync.Open({{"Title", "title"}, {"Keywords", "tags"}}));
    }
    SyncDocument sync;
    Guid linked;
    Guid free;
};

}  // namespace

// ---- Undo ----

TEST(SyncUndo, EveryActionUndoesAndRedoesToTheExactState)
{
    // The prepare step brings the scene into the state an action needs and runs before the first
    // snapshot; only what act does is undone and redone. The name serves only to label a failure.
    struct Case {
        const char* name;
        std::function<void(Scene&)> prepare;
        std::function<void(Scene&)> act;
    };
    const auto none = [](Scene&) {};
    const Case cases[] = {
        {"Create Sync Item", none, [](Scene& s) { s.sync.document.CreateSyncDocument("New", "F"); }},
        {"Delete Sync Item", none, [](Scene& s) { s.sync.Manager().DeleteItem("D1"); }},
        {"Move Sync Item", none, [](Scene& s) { s.sync.document.MoveSyncItemsToParent("D2", "", 0); }},
        {"Trash Sync Item", none, [](Scene& s) { s.sync.document.TrashSyncItems("D1"); }},
        {"Link Sync Item", none, [](Scene& s) { s.sync.document.LinkEventAndSyncItem(s.free.ToString(), "B"); }},
        {"Unlink Sync Item", none, [](Scene& s) { s.sync.document.UnlinkSyncItems("A"); }},
        {"Choose Sync Option", [](Scene& s) { s.sync.document.SetSelectedEventsTitle(s.linked.ToString(), "Other"); },
         [](Scene& s) { s.sync.document.ChooseSyncItemResolution("A", "title", "keepItem"); }},
        {"Ignore Event", none, [](Scene& s) { s.sync.document.IgnoreSyncEvents(s.linked.ToString()); }},
        {"Ignore Sync Item", none, [](Scene& s) { s.sync.document.IgnoreSyncItems("A"); }},
        {"Ignore Sync Item Subtree", none, [](Scene& s) { s.sync.document.IgnoreSyncItemSubtrees("F"); }},
        {"Unignore Sync Item Subtree", [](Scene& s) { s.sync.document.IgnoreSyncItemSubtrees("F"); },
         [](Scene& s) { s.sync.document.UnignoreSyncItemSubtrees("F"); }},
        {"Sync Item Title", none, [](Scene& s) { s.sync.document.RenameSyncItem("B", "Renamed"); }},
        {"Sync Value", none, [](Scene& s) { s.sync.document.KeepTimelineValues("A"); }},
        {"Link Value", none,
         [](Scene& s) {
             // These calls go to the manager directly, under a group nested in the one the loop
             // opens around act. The loop still expects the whole to be a single undo step.
             auto group = s.sync.document.MakeEventGroup();
             s.sync.Manager().SetLinkValue(s.sync.Link("A"), "Title", "Changed");
             s.sync.Manager().SetNeedsRefresh();
         }},
        {"Sync Settings", none,
         [](Scene& s) { s.sync.document.UpdateSyncSettings(R"({"fields":[{"name":"tags","value":"Keywords"}]})"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene per case keeps one action's changes and undo history out of the next.
        Scene scene;
        c.prepare(scene);
        // The work of prepare has to be finished before the first snapshot, or it would look like
        // part of the action. Its undo steps must be gone too, since the check after Undo expects
        // an empty history.
        scene.sync.Settle();
        const std::string before = Snapshot(scene.sync);
        {
            // The inner scope releases the group before FlushEventGroup is called, so the action's
            // step is complete when the second snapshot is taken.
            auto group = scene.sync.document.MakeEventGroup();
            c.act(scene);
        }
        scene.sync.document.FlushEventGroup();
        const std::string after = Snapshot(scene.sync);
        // Without this check an action that did nothing would pass, as all the snapshots would be
        // equal.
        EXPECT_NE(after, before);
        scene.sync.Undo();
        EXPECT_EQ(Snapshot(scene.sync), before);
        // An action that recorded two steps would still have one left here.
        EXPECT_FALSE(scene.sync.document.GetUndoManager()->CanUndo());
        scene.sync.Redo();
        EXPECT_EQ(Snapshot(scene.sync), after);
    }
}

// The new item goes in at index 1, between D1 and D2. Redo has to bring back the same id at the
// same place along with the link, because later steps and the sync record refer to the item by its
// id.
TEST(SyncUndo, UndoingCreationDeletesTheItemAndRedoPutsItBackInPlace)
{
    Scene scene;
    scene.sync.document.CreateSyncItemsFromEvents(scene.free.ToString(), "F", 1);
    const std::vector<OVSyncItem*> children = scene.sync.Item("F")->GetChildren();
    ASSERT_EQ(children.size(), 3u);
    // The id is copied because Undo deletes the item, after which the pointers in children must
    // not be used.
    const std::string id = children[1]->GetId();
    EXPECT_EQ(children[1]->GetTitle(), "Free event");
    ASSERT_NE(scene.sync.Link(id), nullptr);
    EXPECT_EQ(scene.sync.Link(id)->GetEventId(), scene.free);
    scene.sync.Undo();
    EXPECT_EQ(scene.sync.Item(id), nullptr);
    EXPECT_EQ(scene.sync.Link(id), nullptr);
    scene.sync.Redo();
    ASSERT_NE(scene.sync.Item(id), nullptr);
    // The item is looked up again by id; the pointer from before the Undo is no longer valid.
    EXPECT_EQ(scene.sync.Item("F")->IndexOfChild(*scene.sync.Item(id)), 1);
    EXPECT_EQ(scene.sync.Link(id)->GetEventId(), scene.free);
}

// The event is already linked to A, so linking it to B has to remove the link to A first. Both
// changes belong to one command and must come back with one Undo.
TEST(SyncUndo, AnUnlinkAndALinkInOneCommandUndoAsOne)
{
    Scene scene;
    scene.sync.document.LinkEventAndSyncItem(scene.linked.ToString(), "B");
    EXPECT_EQ(scene.sync.Link("A"), nullptr);
    ASSERT_NE(scene.sync.Link("B"), nullptr);
    scene.sync.Undo();
    ASSERT_NE(scene.sync.Link("A"), nullptr);
    EXPECT_EQ(scene.sync.Link("A")->GetEventId(), scene.linked);
    // The link has to return with its synced values, not just its two ids. They are the base that
    // tells which side has changed since the last sync.
    EXPECT_EQ(scene.sync.Link("A")->GetSyncValue("Title"), "Linked");
    EXPECT_EQ(scene.sync.Link("B"), nullptr);
    EXPECT_FALSE(scene.sync.document.GetUndoManager()->CanUndo());
}

// The history holds the event edit first and the rename of B on top. Closing the project must
// remove only the rename, which could no longer be applied, so that the next Undo reaches the
// event edit.
TEST(SyncUndo, ClosingTheProjectDropsSyncActionsAndKeepsEventEdits)
{
    Scene scene;
    scene.sync.document.SetSelectedEventsTitle(scene.free.ToString(), "Edited");
    scene.sync.document.RenameSyncItem("B", "Renamed");
    scene.sync.document.CloseSyncBinder();
    EXPECT_FALSE(scene.sync.document.IsSyncProjectOpen());
    scene.sync.Undo();
    EXPECT_EQ(scene.sync.Event(scene.free)->GetTitle(), "Free event");
    EXPECT_FALSE(scene.sync.document.GetUndoManager()->CanUndo());
}

// Ignoring A changes two things, the link and the list of ignored items, and one Undo has to
// reverse both.
TEST(SyncUndo, IgnoringALinkedItemAndUndoingRestoresTheLink)
{
    Scene scene;
    scene.sync.document.IgnoreSyncItems("A");
    EXPECT_EQ(scene.sync.Link("A"), nullptr);
    EXPECT_EQ(scene.sync.State("A").status, OVSyncStatusIgnored);
    scene.sync.Undo();
    ASSERT_NE(scene.sync.Link("A"), nullptr);
    EXPECT_EQ(scene.sync.Data().GetIgnoredItems().count("A"), 0u);
    // Ignoring a subtree twice records once.
    scene.sync.document.IgnoreSyncItemSubtrees("F,F");
    EXPECT_EQ(scene.sync.State("D1").status, OVSyncStatusIgnored);
    // One Undo is enough although F was named twice. D1 has no link, so without the ignored folder
    // above it, it counts as a new item again.
    scene.sync.Undo();
    EXPECT_FALSE(scene.sync.Data().IsSubtreeIgnored("F"));
    EXPECT_EQ(scene.sync.State("D1").status, OVSyncStatusNewItem);
}

// ---- Commands ----

TEST(SyncCommands, TrashingThreeItemsIsOneUndoStepAndOneUpdate)
{
    Scene scene;
    scene.sync.document.TrashSyncItems("D1,D2,B");
    for (const char* id : {"D1", "D2", "B"})
        EXPECT_EQ(scene.sync.Item(id), nullptr) << id;
    // The three items share one binder message and at most one page update; refreshing after every
    // single item would send three. Zero page updates are accepted as well.
    EXPECT_EQ(CommandTest::CountCalls(scene.sync.document, "SendSyncBinderData"), 1);
    EXPECT_LE(CommandTest::CountCalls(scene.sync.document, "SendUpdates"), 1);
    // Unlinked documents are ignored as they go.
    EXPECT_EQ(scene.sync.Data().GetIgnoredItems().count("B"), 1u);
    scene.sync.Undo();
    // The literal also checks positions: D1 and D2 are back inside F in their old order, and B is
    // last at the root. The properties are listed by key, so Keywords comes before Title.
    EXPECT_EQ(DumpProject(*scene.sync.project),
              "F Folder folder Title=Folder\n"
              "  D1 First document Title=First\n"
              "  D2 Second document Title=Second\n"
              "A Linked document Keywords=k Title=Linked\n"
              "B Unlinked document Title=Unlinked\n");
    EXPECT_FALSE(scene.sync.document.GetUndoManager()->CanUndo());
}

TEST(SyncCommands, MovedItemsLandAtConsecutivePositions)
{
    Scene scene;
    scene.sync.project->AddItem("F", "D3", "Third");
    scene.sync.project->AddItem("F", "D4", "Fourth");
    scene.sync.project->AddItem("F", "D5", "Fifth");
    // Index 3 lies between D3 and D4. A lands at 3 and B at 4, which keeps the order of the list;
    // inserting both at 3 would turn them round.
    scene.sync.document.MoveSyncItemsToParent("A,B", "F", 3);
    std::vector<std::string> ids;
    for (OVSyncItem* child : scene.sync.Item("F")->GetChildren())
        ids.push_back(child->GetId());
    EXPECT_EQ(ids, (std::vector<std::string>{"D1", "D2", "D3", "A", "B", "D4", "D5"}));
}

// The two refused moves put F below its own child and into itself. Either would cut the folder off
// from the root in a cycle, so they must change nothing and record no undo step.
TEST(SyncCommands, AFolderNeverMovesIntoItself)
{
    Scene scene;
    const std::string tree = DumpProject(*scene.sync.project);
    scene.sync.document.MoveSyncItemsToParent("F", "D1", 0);
    scene.sync.document.MoveSyncItemsToParent("F", "F", 0);
    EXPECT_EQ(DumpProject(*scene.sync.project), tree);
    EXPECT_FALSE(scene.sync.document.GetUndoManager()->CanUndo());

    // The project changed outside since the move: undoing it would put the folder below itself.
    scene.sync.document.MoveSyncItemsToParent("D1", "", 0);
    // Made on the project instead of the document, this move is not in the undo history. D1 now
    // holds F, while the recorded step still wants to put D1 back into F.
    scene.sync.project->MoveItem("F", "D1", 0);
    const std::string moved = DumpProject(*scene.sync.project);
    // The step can no longer be applied, so Undo has to leave the tree exactly as it is.
    scene.sync.Undo();
    EXPECT_EQ(DumpProject(*scene.sync.project), moved);
    ASSERT_NE(scene.sync.Item("F"), nullptr);
}

TEST(SyncCommands, EventListsSkipEmptyPieces)
{
    Scene scene;
    // The doubled comma gives an empty piece between the two ids. It must create no item and take
    // up no position: the new items land at 1 and 2, and D2 moves to 3.
    scene.sync.document.CreateSyncItemsFromEvents(scene.linked.ToString() + ",," + scene.free.ToString(), "F", 1);
    const std::vector<OVSyncItem*> children = scene.sync.Item("F")->GetChildren();
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[1]->GetTitle(), "Linked event");
    EXPECT_EQ(children[2]->GetTitle(), "Free event");
    // The event's old link went first.
    EXPECT_EQ(scene.sync.Link("A"), nullptr);
    EXPECT_EQ(scene.sync.Link(children[1]->GetId())->GetEventId(), scene.linked);
}

TEST(SyncCommands, CreatingInTheInboxAppendsAndIgnoresTheInbox)
{
    Scene scene;
    scene.sync.project->AddItem("", "inbox", "Inbox", "inbox");
    scene.sync.project->AddItem("inbox", "I1", "Waiting");
    scene.sync.document.CreateSyncItemsInInbox(scene.free.ToString());
    const std::vector<OVSyncItem*> children = scene.sync.Item("inbox")->GetChildren();
    ASSERT_EQ(children.size(), 2u);
    // The new item comes after "Waiting", at index 1, not in front of it.
    EXPECT_EQ(children[1]->GetTitle(), "Free event");
    EXPECT_EQ(scene.sync.Data().GetIgnoredItems().count("inbox"), 1u);
}

// Covers both forms of the drop target, no lane and the lane of an entity, and an item that
// already has a link next to one that has none.
TEST(SyncCommands, CreatingEventsFromItemsInAndOutsideALane)
{
    Scene scene;
    // Outside a lane the page sends the all-zero id: no relationship.
    scene.sync.document.CreateEventsFromSyncItems("A,B", "2005-06-07", "00000000-0000-0000-0000-000000000000");
    ASSERT_NE(scene.sync.Link("B"), nullptr);
    OVEvent* made = scene.sync.Event(scene.sync.Link("B")->GetEventId());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetTitle(), "Unlinked");
    EXPECT_TRUE(made->GetRelationships().empty());
    // A was linked elsewhere: it is unlinked, then linked to its new event, all in one step.
    EXPECT_NE(scene.sync.Link("A")->GetEventId(), scene.linked);
    // One Undo takes back both new links and restores the old one of A. This also leaves B
    // unlinked for the second half of the test.
    scene.sync.Undo();
    EXPECT_EQ(scene.sync.Link("A")->GetEventId(), scene.linked);
    EXPECT_EQ(scene.sync.Link("B"), nullptr);

    // Dropped into the lane of a person while the lanes show people.
    scene.sync.document.AddEntity("Ann", kPersonTypeId, false, "", "", "", true, "");
    OVEntity* ann = scene.sync.Timeline().FindEntityByName("Ann");
    ASSERT_NE(ann, nullptr);
    // The id passed below stands for a person, so the lanes have to show the person type before
    // the drop.
    scene.sync.document.GetViewModel()->SetLaneEntityType(
        scene.sync.Timeline().GetMetaTemplate()->GetType(Guid(kPersonTypeId)), true);
    scene.sync.document.CreateEventsFromSyncItems("B", "2005-06-07", ann->GetId().ToString());
    ASSERT_NE(scene.sync.Link("B"), nullptr);
    made = scene.sync.Event(scene.sync.Link("B")->GetEventId());
    ASSERT_NE(made, nullptr);
    // Exactly one relationship is expected, and it is keyed by the id of the lane's entity.
    ASSERT_EQ(made->GetRelationships().size(), 1u);
    EXPECT_EQ(made->GetRelationships().begin()->first, ann->GetId());
}

// The folder is appended behind D1 and D2, at index 2. It has no link to an event and so shows as
// a new item, and the page is asked exactly once to open it for editing.
TEST(SyncCommands, ANewFolderIsOfferedForEditingAndUndoDeletesIt)
{
    Scene scene;
    scene.sync.document.CreateSyncFolder("Part One", "F");
    const std::vector<OVSyncItem*> children = scene.sync.Item("F")->GetChildren();
    ASSERT_EQ(children.size(), 3u);
    const std::string id = children[2]->GetId();
    EXPECT_EQ(children[2]->GetType(), "folder");
    EXPECT_EQ(children[2]->GetState().status, OVSyncStatusNewItem);
    ASSERT_EQ(CommandTest::CountCalls(scene.sync.document, "EditSyncItemInBinder"), 1);
    scene.sync.Undo();
    EXPECT_EQ(scene.sync.Item(id), nullptr);
}

TEST(SyncCommands, OpeningTheLastProject)
{
    {
        // No project was ever chosen in this document, so there is nothing to reopen and the
        // caller gets an error to show.
        SyncDocument sync;
        OVDocumentError error;
        EXPECT_FALSE(sync.document.OpenLastSyncProject(error));
        EXPECT_EQ(error.code, 13);
        EXPECT_EQ(error.message, "There is no project currently selected");
    }
    {
        Scene scene;
        // Closing the binder keeps the choice of project, which is what lets it be opened again
        // without a path.
        scene.sync.document.CloseSyncBinder();
        OVDocumentError error;
        EXPECT_TRUE(scene.sync.document.OpenLastSyncProject(error));
        EXPECT_EQ(scene.sync.Manager().GetProjectSyncId(), kPath);
        // Marker values show whether the error is written to. Opening a project that is already
        // open returns false but leaves the error alone, so a caller can't take false by itself as
        // a failure with a message.
        error.code = 99;
        error.message = "untouched";
        EXPECT_FALSE(scene.sync.document.OpenLastSyncProject(error));
        EXPECT_FALSE(scene.sync.document.SetSyncProject(kPath, error));
        EXPECT_EQ(error.code, 99);
        EXPECT_EQ(error.message, "untouched");
    }
}

TEST(SyncCommands, SettingsTextThatIsNotJsonChangesNothing)
{
    Scene scene;
    const OVSyncManager::FieldMap map = scene.sync.Manager().GetFieldMap();
    // The array and the object are never closed, so parsing fails. Both the field map and the undo
    // history must stay as they were.
    scene.sync.document.UpdateSyncSettings("{fields: [");
    EXPECT_EQ(scene.sync.Manager().GetFieldMap(), map);
    EXPECT_FALSE(scene.sync.document.GetUndoManager()->CanUndo());
}

TEST(SyncCommands, QueriesOfLinksAndProtection)
{
    Scene scene;
    scene.sync.project->protectedIds.insert("D2");
    // The answer has one entry per id asked for, in the same order and with duplicates kept. B has
    // no link and yields an empty Guid, so callers can match the two lists by index.
    EXPECT_EQ(scene.sync.document.GetLinkedEventIds({"A", "B", "A"}),
              (std::vector<Guid>{scene.linked, Guid(), scene.linked}));
    // One protected item in the list is enough. D2 became protected after the project was opened,
    // and the queries see it without a refresh in between.
    EXPECT_TRUE(scene.sync.document.SyncItemsIncludeProtected({"A", "D2"}));
    EXPECT_FALSE(scene.sync.document.SyncItemsIncludeProtected({"A", "B"}));
    EXPECT_TRUE(scene.sync.Manager().IsItemExcluded("D2"));
    EXPECT_TRUE(scene.sync.Manager().IsItemLinked("A"));
}

// ---- Binder data ----

TEST(SyncBinder, OneItemPerStatus)
{
    SyncDocument sync;
    sync.fill = [](FakeSyncProject& project) {
        project.AddItem("", "00", "Loading")->loaded = false;
        project.AddItem("", "F", "Folder", "folder");
        project.AddItem("F", "01", "New");
        project.AddItem("", "03", "Same");
        project.AddItem("", "04", "Item new");
        project.AddItem("", "05", "Same")->SetProperty("Keywords", "k");
        project.AddItem("", "06", "Item side");
        project.AddItem("", "07", "Same");
        project.AddItem("", "08", "Ignored");
        project.AddItem("", "10", "Orphaned");
        project.AddItem("", "P", "Protected", "research");
        project.protectedIds.insert("P");
    };
    // The third value is the title as of the last sync. Together with the item's title from the
    // fill and the event's title it decides which side has changed.
    struct Linked {
        const char* item;
        const char* event;
        const char* synced;
    };
    // Item 03 still has its synced title, so only the event changed; for 04 only the item did. In
    // 05 the event's title and the item's keywords differ, in 06 both titles differ from "Old",
    // and 07 agrees throughout. Item 10 loses its event below, and 99 names no item of the
    // project.
    const Linked links[] = {{"03", "Changed", "Same"},   {"04", "Old", "Old"},   {"05", "Changed", "Same"},
                            {"06", "Event side", "Old"}, {"07", "Same", "Same"}, {"10", "Gone", "Orphaned"},
                            {"99", "Missing item", "X"}};
    OVSyncData* data = sync.Timeline().GetOrCreateSyncData(kPath, true);
    std::map<std::string, std::string> names;
    Guid gone;
    for (const Linked& link : links) {
        const Guid event = sync.AddEvent(link.event);
        // Event ids are random on every run, so each one gets a fixed name that the expected file
        // can contain.
        names[event.ToString()] = std::string("E") + link.item;
        data->CreateLink(link.item, event);
        data->FindLinkByItemId(link.item)->SetSyncValue("Title", link.synced);
        if (std::string(link.item) == "10")
            gone = event;
    }
    const Guid lonely = sync.AddEvent("Lonely");
    const Guid ignored = sync.AddEvent("Ignored event");
    names[lonely.ToString()] = "ELonely";
    names[ignored.ToString()] = "EIgnored";
    data->SetEventIgnored(ignored, true);
    data->SetItemIgnored("08", true);
    data->SetExpandedItems({"F"}, 0);
    // The event goes only after its link was made, which leaves item 10 with a link to an event
    // that no longer exists.
    sync.Timeline().RemoveEvent(gone);
    ASSERT_TRUE(sync.Open({{"Title", "title"}, {"Keywords", "tags"}}));
    sync.Manager().RefreshAllStatuses();
    std::string text = Compact(sync.Manager().GetBinderJson());
    // Replacing in the text instead of the parsed tree reaches an id wherever it stands, also
    // inside a longer string or as a member name.
    for (const auto& [id, name] : names)
        ReplaceAll(text, id, name);
    Json::Value actual;
    ASSERT_TRUE(ParseJson(text, actual));
    // Events come in the order of their random ids: the groups are compared by name.
    for (Json::Value& group : actual["eventsTree"]) {
        // Sorting works only after the ids were replaced; the random ids would give another order
        // on each run. Digits sort before letters, so E03 comes before EIgnored and ELonely.
        std::vector<Json::Value> children(group["children"].begin(), group["children"].end());
        std::sort(children.begin(), children.end(),
                  [](const Json::Value& a, const Json::Value& b) { return a["id"].asString() < b["id"].asString(); });
        group["children"] = Json::Value(Json::arrayValue);
        for (const Json::Value& child : children)
            group["children"].append(child);
    }
    Json::Value expected;
    ASSERT_TRUE(ParseJson(CommandTest::ReadText(CommandTest::Fixture("sync_binder.json")), expected));
    // On a mismatch the whole actual binder is printed, ready to be compared with the expected
    // file.
    EXPECT_EQ(actual, expected) << actual.toStyledString();
}

// The project is chosen but refuses to open. The binder still names it, with empty lists and an
// empty type, so the page can show which project was meant.
TEST(SyncBinder, WithoutAnOpenProjectTheBinderIsShort)
{
    SyncDocument sync;
    sync.refuseUlysses = true;
    OVDocumentError error;
    sync.document.SetSyncProject("Ulysses", error);
    const Json::Value binder = sync.Manager().GetBinderJson();
    EXPECT_EQ(Compact(binder), R"({"binderTree":[],"expandedItems":[],"linkedEvents":[],"projectName":"Ulysses",)"
                               R"("projectPath":"Ulysses","projectType":""})");
    // The two queries differ without a project: the settings are an empty string, the item status
    // is an encoded empty object.
    EXPECT_EQ(sync.document.GetSyncSettingsData(), "");
    EXPECT_EQ(DecodeBase64(sync.document.GetSyncItemStatusData("A")), "{}\n");
}

TEST(SyncBinder, ExpandedItemsOfOneTab)
{
    Scene scene;
    scene.sync.document.ExpandedSyncItemsChanged("F,A", 2);
    // The list is stored under the tab's number as a string and keeps the order in which the page
    // sent the ids.
    EXPECT_EQ(Compact(scene.sync.Manager().GetBinderJson()["expandedItems"]), R"({"2":["F","A"]})");
}

TEST(SyncBinder, SettingsRows)
{
    SyncDocument sync;
    sync.fill = [](FakeSyncProject& project) {
        // The choices are given for field type 0 and come back as the options of the title row,
        // the one row of type 0 below.
        project.choices[0] = {{"None", "None"}, {"Title", "Title field"}};
        project.fieldTypes["Gone"] = 0;
    };
    ASSERT_TRUE(sync.Open({{"Title", "title"}, {"Gone", "color"}, {"Notes", kSummaryId}}, true));
    const Json::Value settings = sync.Manager().GetSettingsJson();
    std::vector<std::string> rows;
    // Each row is flattened to name, display name, type and value, with a dash where no value is
    // set. A failure then shows readable lines, and the order of the rows is checked too.
    for (const Json::Value& row : settings["fields"])
        rows.push_back(row["name"].asString() + " " + row["displayName"].asString() + " " +
                       std::to_string(row["type"].asInt()) + " " + row.get("value", "-").asString());
    // Title and Notes appear as the values of the properties they are mapped to. The field "Gone"
    // is mapped to color as well, yet that row has no value.
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "title Title 0 Title",
                        "color Color 1 -",
                        kStartKey + " Start Date 2 -",
                        kEndKey + " End Date 2 -",
                        "Start_" + kChapterId + " Start Chapter 3 -",
                        "End_" + kChapterId + " End Chapter 3 -",
                        kCompleteId + " Complete 5 -",
                        kSummaryId + " Summary 6 Notes",
                        kStageId + " Stage 11 -",
                        kCountId + " Count 4 -",
                        kPersonRoleId + " Person 8 -",
                        kCategoryRoleId + " Category 9 -",
                        "tags Tags 10 -",
                    }));
    EXPECT_EQ(Compact(settings["fields"][0]["options"]),
              R"([{"displayName":"None","value":"None"},{"displayName":"Title field","value":"Title"}])");
    EXPECT_EQ(settings["dateFormat"].asInt(), 0);
    EXPECT_TRUE(settings["autoIgnoreNonText"].asBool());
    // The page receives the same settings as base64 of the one-line JSON with a newline at its
    // end.
    EXPECT_EQ(DecodeBase64(sync.document.GetSyncSettingsData()), Compact(settings) + "\n");
}

TEST(SyncBinder, ItemStatusObjects)
{
    Scene scene;
    // An unknown id yields an empty object, not an error.
    EXPECT_EQ(DecodeBase64(scene.sync.document.GetSyncItemStatusData("nothing")), "{}\n");
    Json::Value status;
    ASSERT_TRUE(ParseJson(DecodeBase64(scene.sync.document.GetSyncItemStatusData("A")), status));
    // The event's title differs from the synced "Linked", and the item's keyword "k" was never
    // synced. The changes lie in different fields but on both sides, which makes the item as a
    // whole changed on both.
    EXPECT_EQ(status["status"].asString(), "changedBoth");
    EXPECT_EQ(status["displayStatus"].asString(), "Modified");
    EXPECT_EQ(status["eventName"].asString(), "2. Linked event");
    EXPECT_EQ(status["fields"]["tags"]["resolution"].asString(), "keepItem");
    EXPECT_EQ(status["fields"]["title"]["status"].asString(), "changedEvent");
}

TEST(SyncBinder, KnownProjects)
{
    Scene scene;
    // A second sync record exists under another id, and the list is still expected to hold the
    // Novel project alone. Its name is the file name without the extension.
    scene.sync.Timeline().GetOrCreateSyncData("other", true);
    EXPECT_EQ(DecodeBase64(scene.sync.document.GetSyncProjectsData()),
              R"([{"fullPath":"/projects/Novel.scriv","id":"/projects/Novel.scriv","name":"Novel"}])"
              "\n");
}
