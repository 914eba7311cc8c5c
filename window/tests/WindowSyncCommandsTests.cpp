// The sync binder's commands of a document window, on the fake browser view and file dialogs
// and an in-memory outside project: the context menu built from the page's selection, the Sync
// menu's enabled states, the menu commands and opening, reloading and closing the project.

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <json/reader.h>
#include <json/writer.h>

#include "document/tests/SyncTestDocument.h"
#include "foundation/TextUtils.h"
#include "model/OVEvent.h"
#include "sync/OVSyncManager.h"
#include "sync/OVSyncProjectFactories.h"
#include "sync/tests/FakeSyncProject.h"
#include "timeline/OVSyncData.h"
#include "timeline/OVSyncLink.h"
#include "timeline/OVTimeline.h"
#include "window/PageScripts.h"
#include "window/tests/PageScriptNode.h"
#include "window/tests/WindowTestSupport.h"

namespace {

// The one path the tests open, whether it is set directly, remembered in the timeline or returned
// by the file chooser.
const std::string kProject = "/projects/Novel.scriv";

// The full set of identifiers an enablement script must carry. Disabled checks a script against
// this list, and two tests build their expectation by removing the enabled ones from it, so a new
// Sync command has to be added here too.
const std::vector<std::string> kSyncIdentifiers = {"syncLatest",        "syncChoose",
                                                   "syncClose",         "syncAll",
                                                   "syncSettings",      "syncShowStatus",
                                                   "syncSelection",     "syncLinkEvent",
                                                   "syncCreateEvent",   "syncCreateItemInInbox",
                                                   "syncRemoveLink",    "syncIgnoreItem",
                                                   "syncIgnoreSubtree", "syncUnignoreSubtree",
                                                   "syncMoveToTrash",   "syncRevealEvents"};

// Swaps the program's project factory for one that builds a small in-memory project, then opens
// windows on a test controller. The helpers read the scripts the fake view recorded, so a test
// clears them before the step it wants to observe.
class WindowSyncTest : public ::testing::Test {
protected:
    // The factory is shared by the whole program and the lambda keeps a pointer to this fixture,
    // so the destructor has to put the default factories back before the fixture goes.
    WindowSyncTest()
    {
        // A project opens from any ".scriv" path, unless the test makes the next open fail.
        SyncProjectFactories().scrivener = [this](OVSyncManager* manager, const std::string& path,
                                                  OVDocumentError& result) -> std::unique_ptr<OVSyncProject> {
            // The path is recorded before the failure check, so opened lists attempts and not only
            // projects that really opened.
            opened.push_back(path);
            // A non-zero failCode fails every open until a test changes it again. The code and
            // message land in the caller's error record, and the null result means no project was
            // made.
            if (failCode != 0) {
                result.code = failCode;
                result.message = failMessage;
                return nullptr;
            }
            auto made = std::make_unique<FakeSyncProject>(manager);
            SyncTest::AddStandardFields(*made);
            made->Open(path, result);
            // The arguments are parent id, item id, title and, for folders, a type. D1 is placed
            // under F, while F, N1, N2, N3 and P get no parent id.
            made->AddItem("", "F", "Folder", "folder");
            made->AddItem("F", "D1", "First");
            made->AddItem("", "N1", "One");
            made->AddItem("", "N2", "Two");
            made->AddItem("", "N3", "Three");
            made->AddItem("", "P", "Research", "folder");
            // P stands for a folder that must not be altered itself. Its menu and enabled commands
            // differ from those of the other items, as the cases below list.
            made->protectedIds.insert("P");
            // The raw pointer always names the project made last, while ownership goes to the
            // caller. After a project is closed the pointer must not be used until another open
            // has set it again.
            project = made.get();
            return made;
        };
    }
    ~WindowSyncTest() override
    {
        // Posted tasks run first, while the controller, the windows and this fixture's factory
        // still exist. The members are destroyed only after this body, so the factories are reset
        // while the fixture is still whole.
        FakeTimer::RunPosted();
        SyncProjectFactories() = OVSyncProjectFactories();
    }

    // A window showing a new timeline of the "Basic" template, its page ready.
    WindowParts& OpenWindow()
    {
        // Each call adds another window to the same controller, so a test that calls this in a
        // loop gets a fresh window and document for every case.
        WindowParts& parts = controller.NewWindowWithBrowser();
        SendAll(parts);
        parts.window->ChooseTemplate(0, "Basic", false);
        parts.view->scripts.clear();
        return parts;
    }
    // The same with the project open and linked (its settings stored), scripts cleared.
    WindowParts& OpenProjectWindow()
    {
        WindowParts& parts = OpenWindow();
        OVDocumentError error;
        // A fatal assertion cannot be used in a function that returns a value, so a failed open is
        // reported here and the test goes on.
        EXPECT_TRUE(Doc(parts).SetSyncProject(kProject, error)) << error.message;
        // Flushing closes the pending group of changes now, so that scripts caused by opening the
        // project are sent before the list is cleared and do not show up in a test's own results.
        Doc(parts).FlushEventGroup();
        parts.view->scripts.clear();
        return parts;
    }
    // The window must still have its document, since the pointer is dereferenced without a check.
    // That holds here even after the sync project is closed, because closing it keeps the
    // document.
    static OVGTKDocument& Doc(WindowParts& parts) { return *parts.window->GetDocument(); }
    static OVTimeline& Timeline(WindowParts& parts) { return *Doc(parts).GetTimeline(); }

    // The scripts sent so far that call `function`, in order.
    static std::vector<std::string> Calls(const WindowParts& parts, const std::string& function)
    {
        // The name is matched together with its prefix and opening bracket, so asking for
        // showSyncBinder does not pick up a longer name that merely starts the same way.
        std::vector<std::string> found;
        for (const std::string& script : parts.view->scripts)
            if (script.find("window.mainApp." + function + "(") != std::string::npos)
                found.push_back(script);
        return found;
    }
    // The text argument of the last `function` script; "<none>" when none was sent.
    static std::string LastText(const WindowParts& parts, const std::string& function)
    {
        // Takes what lies between the first and the last quote of the script:
        // editSyncItemInBinder('N1') gives N1. It suits scripts with one quoted argument, since
        // with two the text between them would be included as well. The separate marker for a
        // missing script keeps that case apart from an empty text.
        const std::vector<std::string> found = Calls(parts, function);
        if (found.empty())
            return "<none>";
        const std::string& script = found.back();
        const size_t open = script.find('\'');
        const size_t close = script.rfind('\'');
        return script.substr(open + 1, close - open - 1);
    }
    // The identifiers the last enablement script disabled, read as the page reads the script;
    // every one of the sixteen must be in it.
    static std::set<std::string> Disabled(const WindowParts& parts)
    {
        const std::vector<std::string> found = Calls(parts, "bulkSetToolbarItemsEnabledState");
        // Reported without stopping, because the function has to return a set. The early return
        // also keeps found.back() from being called on an empty list.
        if (found.empty()) {
            ADD_FAILURE() << "no states sent";
            return {};
        }
        // Running the script in Node gives a list of calls for each script. In a call, index 1 is
        // the function's name and the arguments start at index 2, so [0][0][2] below is the first
        // argument of the only script's first call.
        const Json::Value calls = RunScriptsInNode({found.back()});
        Json::Value states;
        std::string errors;
        const std::string text = calls[0][0][2].asString();
        Json::CharReaderBuilder reader;
        std::unique_ptr<Json::CharReader> parser(reader.newCharReader());
        EXPECT_TRUE(parser->parse(text.data(), text.data() + text.size(), &states, &errors)) << text;
        // The size check and the loop work together: sixteen entries, with each of the sixteen
        // names present as a boolean, leave no room for a missing or an extra identifier.
        EXPECT_EQ(states.size(), kSyncIdentifiers.size()) << text;
        std::set<std::string> disabled;
        for (const std::string& identifier : kSyncIdentifiers) {
            EXPECT_TRUE(states[identifier].isBool()) << identifier;
            // The script states what is enabled, so false means disabled. A missing name would
            // also read as false, which is why the type is checked first.
            if (!states[identifier].asBool())
                disabled.insert(identifier);
        }
        return disabled;
    }

    TestPreferences preferences;
    TestController controller;
    std::vector<std::string> opened;
    // Set by the factory and not owned here; null until the first successful open.
    FakeSyncProject* project = nullptr;
    int32_t failCode = 0;
    std::string failMessage;
};

}  // namespace

// ---- The context menu ----

TEST_F(WindowSyncTest, TheContextMenuFollowsTheSelectionTabAndStatus)
{
    WindowParts& parts = OpenProjectWindow();
    // These entries end the menu for a single ordinary item on the binder tab. With two items
    // selected only Move to Trash is left of them.
    const std::string binderTail = "Expand All,Collapse All,-,New Folder,New Document,Rename,Move to Trash";
    struct Case {
        const char* name;
        const char* ids;
        bool binderTab;
        bool eventsTab;
        const char* status;
        std::string menu;  // "<none>": no menu shown
    };
    // The same status gives different menus by tab and count. A new N1 on the binder tab gets Link
    // to Event, but two ignored items do not, and the warnings tab drops the subtree entries and
    // the tail. Two separators in a row, as for a conflict, are expected: the section between them
    // is empty. A protected item in the selection reduces the status entries to the two subtree
    // ones.
    const Case cases[] = {
        {"one new item on the binder tab", "N1", true, false, "syncStatusNewItem",
         "Link to Event...,Create Event,Ignore,Ignore Entire Subtree,Unignore Subtree,-," + binderTail},
        {"one new item on the warnings tab", "N1", false, false, "syncStatusNewItem",
         "Link to Event...,Create Event,Ignore"},
        {"two ignored items on the binder tab", "N1,N2", true, false, "syncStatusIgnored",
         "Create Event,Ignore,Ignore Entire Subtree,Unignore Subtree,-,Move to Trash"},
        {"two changed items on the binder tab", "N1,N2", true, false, "syncStatusChangedBoth",
         "Reveal Events in Timeline,Sync Selection,Remove Link,-,Move to Trash"},
        {"one unchanged item on the warnings tab", "N1", false, false, "syncStatusUnchanged",
         "Reveal Event in Timeline,Sync Selection,Remove Link"},
        {"one conflict on the binder tab", "N1", true, false, "syncStatusConflict",
         "Keep project values,Keep timeline values,-,-," + binderTail},
        {"two conflicts on the warnings tab", "N1,N2", false, false, "syncStatusConflict",
         "Keep project values,Keep timeline values,-"},
        {"one deleted event on the binder tab", "D1", true, false, "syncStatusEventDeleted",
         "Remove Link,-," + binderTail},
        {"one folder without a status on the binder tab", "F", true, false, "", binderTail},
        {"nothing on the warnings tab", "", false, false, "", "<none>"},
        {"a protected item alone", "P", true, false, "syncStatusNewItem",
         "Ignore Entire Subtree,Unignore Subtree,-,Expand All,Collapse All,-,New Folder,New Document"},
        {"a protected item on the events tab", "P", false, true, "syncStatusNewEvent",
         "Ignore Entire Subtree,Unignore Subtree,-,Expand All,Collapse All,-,New Folder,New Document"},
        {"a protected item among others", "N1,P", false, false, "syncStatusVariable",
         "Ignore Entire Subtree,Unignore Subtree"},
        {"the events tab, varying statuses", "N1,N2", false, true, "syncStatusVariable", "Reveal in Timeline"},
        {"the events tab, a deleted item", "E1", false, true, "syncStatusItemDeleted",
         "Remove Link,Create new document in Inbox,Ignore,-,Reveal in Timeline"},
        {"the events tab, a new event", "E1", false, true, "syncStatusNewEvent",
         "Create new document in Inbox,Ignore,-,Reveal in Timeline"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list has to hold this case's scripts alone, because the last check looks at the very
        // first one to prove that the states precede the menu.
        parts.view->scripts.clear();
        parts.window->ShowSyncContextMenu(c.ids, c.binderTab, c.eventsTab, c.status, "2005-06-07");
        EXPECT_EQ(LastText(parts, "renderSyncContextMenu"), c.menu);
        // The states go out before the menu.
        ASSERT_FALSE(parts.view->scripts.empty());
        EXPECT_NE(parts.view->scripts.front().find("bulkSetToolbarItemsEnabledState"), std::string::npos);
    }
}

// Each item acts on the stored selection; texts are matched exactly.
TEST_F(WindowSyncTest, ContextMenuItemsCarryOutTheirCommands)
{
    WindowParts& parts = OpenProjectWindow();
    // The menu items carry no ids of their own. This call stores the selection that every
    // HandleSyncContextMenuItem below works on.
    parts.window->ShowSyncContextMenu("N1,N2", true, false, "syncStatusNewItem", "2005-06-07");

    parts.view->scripts.clear();
    // Seven texts are handled but only five scripts may result: "expand all" differs in case and
    // "Rename " has a trailing space, so neither matches. Expanding, collapsing and revealing take
    // both ids, while renaming and linking take only the first, N1.
    parts.window->HandleSyncContextMenuItem("Expand All");
    parts.window->HandleSyncContextMenuItem("Collapse All");
    parts.window->HandleSyncContextMenuItem("Rename");
    parts.window->HandleSyncContextMenuItem("Link to Event...");
    parts.window->HandleSyncContextMenuItem("Reveal in Timeline");
    parts.window->HandleSyncContextMenuItem("expand all");
    parts.window->HandleSyncContextMenuItem("Rename ");
    EXPECT_EQ(parts.view->scripts, (std::vector<std::string>{
                                       "window.mainApp.expandSyncItemInBinder('N1,N2')",
                                       "window.mainApp.collapseSyncItemInBinder('N1,N2')",
                                       "window.mainApp.editSyncItemInBinder('N1')",
                                       "window.mainApp.showSyncLinkPopover('N1')",
                                       "window.mainApp.selectAndScrollToEvents('N1,N2');",
                                   }));

    // New Folder and New Document go under the first id, with their fixed titles.
    parts.window->HandleSyncContextMenuItem("New Folder");
    parts.window->HandleSyncContextMenuItem("New Document");
    // Both new items must be under N1 in the order they were made. N2 is selected too but is not
    // their parent.
    const std::vector<OVSyncItem*> children = project->FindItem("N1")->GetChildren();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0]->GetTitle(), "New Folder");
    EXPECT_EQ(children[0]->GetType(), "folder");
    EXPECT_EQ(children[1]->GetTitle(), "Untitled");

    // Ignore on the binder tab ignores the items; the events tab would ignore events.
    parts.window->HandleSyncContextMenuItem("Ignore");
    const std::set<std::string> ignored = Doc(parts).GetSyncManager()->GetSyncData()->GetIgnoredItems();
    EXPECT_EQ(ignored.count("N1"), 1u);
    EXPECT_EQ(ignored.count("N2"), 1u);

    parts.window->HandleSyncContextMenuItem("Move to Trash");
    // The project's log also holds entries from the earlier commands, so each trash call is
    // searched for instead of comparing the whole log.
    EXPECT_NE(std::find(project->calls.begin(), project->calls.end(), "TrashItem N1"), project->calls.end());
    EXPECT_NE(std::find(project->calls.begin(), project->calls.end(), "TrashItem N2"), project->calls.end());
}

// "Create Event" with three items: one creation per item in the page's order, each at the stored
// range and in no lane, so undo takes back the last item's event first.
TEST_F(WindowSyncTest, CreateEventMakesOneEventPerItemInOrderAtTheStoredRange)
{
    WindowParts& parts = OpenProjectWindow();
    // The ids are deliberately out of numeric order. N3 is created first and N2 last, so the undo
    // steps at the end can tell the page's order from a sorted one.
    parts.window->ShowSyncContextMenu("N3,N1,N2", true, false, "syncStatusNewItem", "1999-12-31");
    // A selection change keeps the stored range.
    parts.window->ChangeSyncSelection("N3,N1,N2", true, false, "syncStatusNewItem");
    parts.window->HandleSyncContextMenuItem("Create Event");
    // Ends the group of changes so that the creations are complete before links are looked up and
    // undo is used.
    Doc(parts).FlushEventGroup();

    // The reference is kept across both undo steps, so the checks at the end read the same sync
    // data as it changes.
    OVSyncData& data = *Doc(parts).GetSyncManager()->GetSyncData();
    for (const char* id : {"N1", "N2", "N3"}) {
        SCOPED_TRACE(id);
        OVSyncLink* link = data.FindLinkByItemId(id);
        ASSERT_NE(link, nullptr);
        OVEvent* event = Timeline(parts).GetEvent(link->GetEventId());
        ASSERT_NE(event, nullptr);
        EXPECT_TRUE(event->GetRelationships().empty());
        // Seconds from 0001-01-01 to 1999-12-31, from Python's datetime:
        // (date(1999, 12, 31) - date(1, 1, 1)).days * 86400.
        const Json::Value position = event->ToJson("")["rangeValues"][0]["position"];
        // That is 730118 days of 86400 seconds. The result is far beyond 32 bits, so it has to be
        // read as a 64-bit number.
        EXPECT_EQ(position["timestamp"].asInt64(), 63082195200) << position;
        EXPECT_EQ(position["precision"].asString(), "day");
    }
    // The first undo removes only N2's link and the second only N1's, which leaves N3's. If all
    // three creations shared one undo step, the checks on N1 and N3 after the first undo would
    // fail.
    Doc(parts).GetUndoManager()->Undo();
    Doc(parts).FlushEventGroup();
    EXPECT_EQ(data.FindLinkByItemId("N2"), nullptr);
    EXPECT_NE(data.FindLinkByItemId("N1"), nullptr);
    EXPECT_NE(data.FindLinkByItemId("N3"), nullptr);
    Doc(parts).GetUndoManager()->Undo();
    Doc(parts).FlushEventGroup();
    EXPECT_EQ(data.FindLinkByItemId("N1"), nullptr);
    EXPECT_NE(data.FindLinkByItemId("N3"), nullptr);
}

// Ids from a project file reach the page's scripts escaped: the page gets them back unchanged.
TEST_F(WindowSyncTest, IdsFromTheProjectReachScriptsUnchanged)
{
    WindowParts& parts = OpenProjectWindow();
    // Pasted in as it stands, the quote and bracket would end the argument early, alert would run
    // as a second call and the slashes would hide the rest. With escaping, the whole text stays
    // one argument.
    const std::string hostile = "x');alert(1);//";
    parts.window->ShowSyncContextMenu(hostile, true, false, "syncStatusNewItem", "2005-06-07");
    parts.view->scripts.clear();
    parts.window->HandleSyncContextMenuItem("Link to Event...");
    parts.window->HandleSyncContextMenuItem("Expand All");
    ASSERT_EQ(parts.view->scripts.size(), 2u);
    // The scripts are really executed, so the check covers what the page would receive and not how
    // the escaping is spelled.
    const Json::Value calls = RunScriptsInNode(parts.view->scripts);
    ASSERT_TRUE(calls.isArray());
    ASSERT_EQ(calls.size(), 2u);
    const char* functions[] = {"showSyncLinkPopover", "expandSyncItemInBinder"};
    for (Json::ArrayIndex i = 0; i < 2; ++i) {
        SCOPED_TRACE(functions[i]);
        // One call each: nothing after the id ran as script.
        ASSERT_EQ(calls[i].size(), 1u);
        EXPECT_EQ(calls[i][0][1].asString(), functions[i]);
        EXPECT_EQ(calls[i][0][2].asString(), hostile);
    }
}

// ---- Enablement ----

TEST_F(WindowSyncTest, WithoutAProjectOnlyLatestAndChooseAreEnabled)
{
    WindowParts& parts = OpenWindow();
    // The selection would allow several commands if a project were open. Here it must make no
    // difference: fourteen of the sixteen stay disabled.
    parts.window->ChangeSyncSelection("N1", true, false, "syncStatusNewItem");
    std::set<std::string> expected(kSyncIdentifiers.begin(), kSyncIdentifiers.end());
    expected.erase("syncLatest");
    expected.erase("syncChoose");
    EXPECT_EQ(Disabled(parts), expected);
}

// Starts from one plain item on the binder tab, where only syncCreateItemInInbox is disabled
// besides the two open commands, and then varies the selection, the tab or the status. Each set is
// compared as a whole, so a command wrongly enabled fails just as one wrongly disabled does.
TEST_F(WindowSyncTest, EachEnablementRuleDisablesExactlyItsItems)
{
    WindowParts& parts = OpenProjectWindow();
    // Always disabled while a project is open.
    const std::set<std::string> open = {"syncLatest", "syncChoose"};
    struct Case {
        const char* name;
        const char* ids;
        bool binderTab;
        bool eventsTab;
        const char* status;
        std::set<std::string> disabled;  // besides `open`
    };
    // Tab and status rules add up. An event on the events tab disables seven commands, and the new
    // event status adds syncRemoveLink to them. With nothing selected eleven are off, thirteen
    // with the two open commands, which leaves syncClose, syncAll and syncSettings enabled.
    const Case cases[] = {
        {"one plain item on the binder tab", "F", true, false, "", {"syncCreateItemInInbox"}},
        {"nothing selected",
         "",
         true,
         false,
         "",
         {"syncShowStatus", "syncSelection", "syncLinkEvent", "syncCreateEvent", "syncCreateItemInInbox",
          "syncRemoveLink", "syncIgnoreItem", "syncIgnoreSubtree", "syncUnignoreSubtree", "syncMoveToTrash",
          "syncRevealEvents"}},
        {"a protected item on the binder tab",
         "P",
         true,
         false,
         "",
         {"syncShowStatus", "syncSelection", "syncLinkEvent", "syncCreateEvent", "syncCreateItemInInbox",
          "syncRemoveLink", "syncIgnoreItem", "syncMoveToTrash", "syncRevealEvents"}},
        {"several ids on the binder tab",
         "F,D1",
         true,
         false,
         "",
         {"syncShowStatus", "syncLinkEvent", "syncCreateItemInInbox"}},
        {"one event on the events tab",
         "E1",
         false,
         true,
         "",
         {"syncShowStatus", "syncSelection", "syncLinkEvent", "syncCreateEvent", "syncIgnoreSubtree",
          "syncUnignoreSubtree", "syncMoveToTrash"}},
        {"one item on the warnings tab",
         "F",
         false,
         false,
         "",
         {"syncCreateItemInInbox", "syncIgnoreSubtree", "syncUnignoreSubtree"}},
        {"a changed item",
         "F",
         true,
         false,
         "syncStatusChangedItem",
         {"syncLinkEvent", "syncCreateEvent", "syncCreateItemInInbox", "syncIgnoreItem", "syncIgnoreSubtree",
          "syncUnignoreSubtree"}},
        {"a new item",
         "F",
         true,
         false,
         "syncStatusNewItem",
         {"syncSelection", "syncCreateItemInInbox", "syncRemoveLink"}},
        {"a new event on the events tab",
         "E1",
         false,
         true,
         "syncStatusNewEvent",
         {"syncShowStatus", "syncSelection", "syncLinkEvent", "syncCreateEvent", "syncIgnoreSubtree",
          "syncUnignoreSubtree", "syncMoveToTrash", "syncRemoveLink"}},
        {"a deleted event",
         "F",
         true,
         false,
         "syncStatusEventDeleted",
         {"syncSelection", "syncLinkEvent", "syncCreateEvent", "syncCreateItemInInbox", "syncMoveToTrash"}},
        {"a deleted item",
         "F",
         true,
         false,
         "syncStatusItemDeleted",
         {"syncShowStatus", "syncSelection", "syncLinkEvent", "syncCreateEvent", "syncCreateItemInInbox",
          "syncIgnoreSubtree", "syncUnignoreSubtree", "syncMoveToTrash", "syncRevealEvents"}},
        {"a conflict",
         "F",
         true,
         false,
         "syncStatusConflict",
         {"syncSelection", "syncLinkEvent", "syncCreateEvent", "syncCreateItemInInbox", "syncIgnoreItem",
          "syncIgnoreSubtree", "syncUnignoreSubtree"}},
        {"varying statuses",
         "F",
         true,
         false,
         "syncStatusVariable",
         {"syncSelection", "syncLinkEvent", "syncCreateEvent", "syncCreateItemInInbox", "syncRemoveLink",
          "syncIgnoreItem", "syncIgnoreSubtree", "syncUnignoreSubtree", "syncRevealEvents"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        parts.view->scripts.clear();
        parts.window->ChangeSyncSelection(c.ids, c.binderTab, c.eventsTab, c.status);
        // One script carries all sixteen states.
        EXPECT_EQ(parts.view->scripts.size(), 1u);
        // The two commands that open a project are off in every case here, so they are added in
        // one place instead of being repeated in each set.
        std::set<std::string> expected = c.disabled;
        expected.insert(open.begin(), open.end());
        EXPECT_EQ(Disabled(parts), expected);
    }
}

// ---- Menu commands ----

// The remembered project fails to open with each code: the chooser for 13, 14 and 16, a loading
// binder for 18 and 19, an error for the rest.
TEST_F(WindowSyncTest, LatestProjectFailuresLeadToTheChooserALoadingBinderOrAnError)
{
    struct Case {
        int32_t code;
        bool chooser;
        bool loading;
    };
    // Codes 14 and 16 lead to the chooser, 18 and 19 to a binder marked as loading. Codes 5 and 17
    // show the binder with the message and no loading mark; 17 sits between two special codes, so
    // a range check in place of single values would be noticed.
    const Case cases[] = {{14, true, false}, {16, true, false}, {18, false, true},
                          {19, false, true}, {5, false, false}, {17, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // A new window for each code keeps the dialogs and scripts of one case out of the next.
        // The failure code left from the previous round does no harm here, because opening the
        // window opens no project.
        WindowParts& parts = OpenWindow();
        // This makes the path the remembered project. Without it syncLatest would go straight to
        // the chooser and the failure codes would not be reached.
        Timeline(parts).SetUIStateValue("LastSyncProject", FLLibrary::FLData(kProject));
        failCode = c.code;
        // The number makes the message differ for each case, and the angle brackets show that the
        // text reaches the page unchanged.
        failMessage = "Failed <" + std::to_string(c.code) + ">";
        parts.window->DispatchCommand("syncLatest", false);
        EXPECT_EQ(parts.dialogs->shown.size(), c.chooser ? 1u : 0u);
        const std::vector<std::string> binders = Calls(parts, "showSyncBinder");
        if (c.chooser) {
            EXPECT_TRUE(binders.empty());
            ASSERT_EQ(parts.dialogs->shown.size(), 1u);
            EXPECT_EQ(parts.dialogs->shown[0].kind, "project");
            EXPECT_EQ(parts.dialogs->shown[0].label, "Scrivener Project");
            ASSERT_EQ(parts.dialogs->shown[0].types.size(), 1u);
            EXPECT_EQ(parts.dialogs->shown[0].types[0].label, "Scrivener Project");
            EXPECT_EQ(parts.dialogs->shown[0].types[0].pattern, "*.scriv;*.scrivx");
        } else {
            ASSERT_EQ(binders.size(), 1u);
            const Json::Value calls = RunScriptsInNode(binders);
            ASSERT_TRUE(calls.isArray());
            // Arguments start at index 2, so index 5 is the fourth argument, the message, and
            // index 6 the fifth, the loading flag.
            const Json::Value call = calls[0][0];
            EXPECT_EQ(call[2].asInt(), 1);
            EXPECT_EQ(call[5].asString(), failMessage);
            EXPECT_EQ(call[6].asBool(), c.loading);
        }
        EXPECT_FALSE(Doc(parts).IsSyncProjectOpen());
        // The menu still offers only the two ways to open a project.
        EXPECT_EQ(Disabled(parts).count("syncLatest"), 0u);
    }
}

// No remembered project: the chooser; Cancel leaves the binder closed and the states as they were.
TEST_F(WindowSyncTest, LatestWithoutARememberedProjectOpensTheChooserAndCancelKeepsItClosed)
{
    WindowParts& parts = OpenWindow();
    parts.window->DispatchCommand("syncLatest", false);
    ASSERT_EQ(parts.dialogs->shown.size(), 1u);
    EXPECT_EQ(parts.dialogs->shown[0].kind, "project");
    EXPECT_TRUE(Calls(parts, "showSyncBinder").empty());
    // No reply was queued for the chooser, which counts as Cancel. The empty list shows that no
    // open was even tried.
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(Doc(parts).IsSyncProjectOpen());
    std::set<std::string> expected(kSyncIdentifiers.begin(), kSyncIdentifiers.end());
    expected.erase("syncLatest");
    expected.erase("syncChoose");
    EXPECT_EQ(Disabled(parts), expected);
}

// A chosen project opens, the binder shows it, and a project the timeline never synced with opens
// its settings; a second choose while it is open asks nothing.
TEST_F(WindowSyncTest, ChoosingANewProjectShowsTheBinderAndItsSettings)
{
    WindowParts& parts = OpenWindow();
    // The reply must be waiting before the command runs, since the chooser is answered from this
    // queue while the command is handled.
    parts.dialogs->replies.push_back({kProject, 0});
    parts.window->DispatchCommand("syncChoose", false);
    EXPECT_EQ(opened, std::vector<std::string>{kProject});
    ASSERT_TRUE(Doc(parts).IsSyncProjectOpen());
    const std::vector<std::string> binders = Calls(parts, "showSyncBinder");
    ASSERT_EQ(binders.size(), 1u);
    // The expected script is built from the document's values after the open. This checks that the
    // window passes the current width and data, with an empty message and no loading mark.
    EXPECT_EQ(binders[0], PageScripts::CallShowSyncBinder(true, Doc(parts).GetSyncBinderWidth(),
                                                          Doc(parts).GetSyncBinderData(), "", false));
    EXPECT_EQ(
        Calls(parts, "showSyncSettingsModal"),
        std::vector<std::string>{PageScripts::CallShowSyncSettingsModal(Doc(parts).GetSyncSettingsData()).Script()});
    EXPECT_EQ(Disabled(parts).count("syncClose"), 0u);
    // The states have been sent again after the open: closing is now possible and choosing is not.
    // Even when the command is dispatched directly, as below, the number of dialogs stays at one.
    EXPECT_EQ(Disabled(parts).count("syncChoose"), 1u);

    parts.window->DispatchCommand("syncChoose", false);
    EXPECT_EQ(parts.dialogs->shown.size(), 1u);
}

// A project that fails to open from the chooser shows its message in the binder.
TEST_F(WindowSyncTest, AChosenProjectThatFailsShowsItsMessage)
{
    WindowParts& parts = OpenWindow();
    // Code 18 is one of the two that mean loading, so the last argument of the expected script is
    // true and the message is shown beside it.
    failCode = 18;
    failMessage = "Waiting";
    parts.dialogs->replies.push_back({kProject, 0});
    parts.window->DispatchCommand("syncChoose", false);
    EXPECT_EQ(Calls(parts, "showSyncBinder"),
              std::vector<std::string>{PageScripts::CallShowSyncBinder(
                  true, Doc(parts).GetSyncBinderWidth(), Doc(parts).GetSyncBinderData(), "Waiting", true)});
    EXPECT_TRUE(Calls(parts, "showSyncSettingsModal").empty());
}

// The binder's "try again": while the project is open the reopen fails with an empty record and
// the page gets an empty message; after a close it reopens and sends the binder data.
TEST_F(WindowSyncTest, ReloadSendsAnEmptyMessageWhileOpenAndTheDataAfterAClose)
{
    WindowParts& parts = OpenProjectWindow();
    parts.window->ReloadSyncBinder();
    // The project was already open, so the error record stays empty and so does the message. It
    // must be the first script, ahead of the enabled states, which are sent once.
    EXPECT_EQ(parts.view->scripts.front(), "window.mainApp.updateSyncErrorMessage('')");
    EXPECT_EQ(Calls(parts, "bulkSetToolbarItemsEnabledState").size(), 1u);

    parts.window->CloseSyncBinder();
    EXPECT_EQ(Calls(parts, "hideSyncBinder"), std::vector<std::string>{"window.mainApp.hideSyncBinder(1)"});
    EXPECT_FALSE(Doc(parts).IsSyncProjectOpen());
    // The scripts from the failed reload and the close are dropped, so the count below covers the
    // second reload alone.
    parts.view->scripts.clear();
    parts.window->ReloadSyncBinder();
    ASSERT_TRUE(Doc(parts).IsSyncProjectOpen());
    // The reload's own call (the document's next flush may send the data again).
    EXPECT_EQ(std::count(parts.view->scripts.begin(), parts.view->scripts.end(),
                         PageScripts::CallUpdateSyncData(Doc(parts).GetSyncBinderData()).Script()),
              1);
    // Its settings were stored by the first open: no settings dialog.
    EXPECT_TRUE(Calls(parts, "showSyncSettingsModal").empty());
    EXPECT_EQ(Disabled(parts).count("syncClose"), 0u);

    // A reload whose project fails with another code shows the message.
    parts.window->CloseSyncBinder();
    // Set only after the close, so the earlier opens succeed and just the last reload fails.
    // Unlike syncLatest with some codes, a failed reload leads to a message in the binder and
    // never to the chooser here.
    failCode = 7;
    failMessage = "Broken <b>";
    parts.view->scripts.clear();
    parts.window->ReloadSyncBinder();
    EXPECT_EQ(Calls(parts, "updateSyncErrorMessage"),
              std::vector<std::string>{PageScripts::CallUpdateSyncErrorMessage("Broken <b>")});
    EXPECT_TRUE(parts.dialogs->shown.empty());
}

// The Sync menu's commands on the selection, and the tab they refuse.
TEST_F(WindowSyncTest, MenuCommandsActOnTheSelectionOrTheirTab)
{
    WindowParts& parts = OpenProjectWindow();
    parts.window->ChangeSyncSelection("N1,N2", true, false, "syncStatusNewItem");

    parts.view->scripts.clear();
    parts.window->DispatchCommand("syncLinkEvent", false);
    parts.window->DispatchCommand("syncManager", false);
    // The link command uses only the first of the two selected ids, and the manager does not
    // depend on the selection at all. Two scripts in total also show that neither command sends
    // the states again.
    ASSERT_EQ(parts.view->scripts.size(), 2u);
    EXPECT_EQ(parts.view->scripts[0], "window.mainApp.showSyncLinkPopover('N1')");
    EXPECT_EQ(parts.view->scripts[1], PageScripts::CallShowSyncManagerModal(Doc(parts).GetSyncProjectsData()).Script());

    // On the events tab the item commands do nothing; reveal selects the events themselves.
    parts.window->ChangeSyncSelection("E1,E2", false, true, "syncStatusNewEvent");
    // Changing the selection sends the enabled states, so that script has to be cleared before
    // checking that the refused commands send nothing.
    parts.view->scripts.clear();
    project->calls.clear();
    for (const char* identifier :
         {"syncLinkEvent", "syncMoveToTrash", "syncCreateEvent", "syncIgnoreSubtree", "syncUnignoreSubtree"})
        parts.window->DispatchCommand(identifier, false);
    EXPECT_TRUE(parts.view->scripts.empty());
    // Scripts alone would not reveal a change made directly to the project, so its own log has to
    // stay empty as well.
    EXPECT_TRUE(project->calls.empty());
    parts.window->DispatchCommand("syncRevealEvents", false);
    EXPECT_EQ(parts.view->scripts, std::vector<std::string>{"window.mainApp.selectAndScrollToEvents('E1,E2');"});

    // Back on the binder tab: create at the range of the last context menu, then trash the items.
    parts.window->ShowSyncContextMenu("N1,N2", true, false, "syncStatusNewItem", "2005-06-07");
    // Creating events leaves the selection as it was, so the trash command further down still acts
    // on N1 and N2.
    parts.window->DispatchCommand("syncCreateEvent", false);
    OVSyncData& data = *Doc(parts).GetSyncManager()->GetSyncData();
    EXPECT_NE(data.FindLinkByItemId("N1"), nullptr);
    EXPECT_NE(data.FindLinkByItemId("N2"), nullptr);
    parts.window->DispatchCommand("syncMoveToTrash", false);
    EXPECT_NE(std::find(project->calls.begin(), project->calls.end(), "TrashItem N2"), project->calls.end());

    // The close destroys nothing the later checks need: they ask the document and the recorded
    // scripts, and no longer use the project pointer.
    parts.window->DispatchCommand("syncClose", false);
    EXPECT_FALSE(Doc(parts).IsSyncProjectOpen());
    EXPECT_EQ(Calls(parts, "hideSyncBinder").size(), 1u);
}
