#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/OVGTKUpdateManager.h"
#include "app/OVRecentFileList.h"
#include "app/tests/UpdateTestSupport.h"
#include "document/tests/DocumentTestSupport.h"
#include "foundation/Clipboard.h"
#include "foundation/MakerSite.h"
#include "foundation/OVGTKPlatformServices.h"
#include "host/OVWKApplication.h"
#include "model/OVEvent.h"
#include "timeline/OVTimeline.h"
#include "window/tests/WindowTestSupport.h"

namespace fs = std::filesystem;

// The menu and toolbar commands of a document window, on the fake browser view, shell and
// message boxes: what each identifier sends into the page, does to the document or asks of the
// application, and which identifiers are logged as matching nothing.

namespace {

// The program's clipboard in memory, so copy and paste can be watched.
class MemoryClipboard : public Clipboard {
public:
    MemoryClipboard() : previous(gClipboard) { gClipboard = this; }
    ~MemoryClipboard() override { gClipboard = previous; }
    void SetText(std::string value) override
    {
        text = std::move(value);
        held = true;
    }
    std::string GetText() override { return text; }
    bool HasText() override { return held; }

    std::string text;
    bool held = false;

private:
    Clipboard* previous;
};

using EditCommand = BrowserView::EditingCommand;

class WindowCommandTest : public ::testing::Test {
protected:
    void TearDown() override { FakeTimer::RunPosted(); }

    // A window showing a new timeline of the "Basic" template, its page ready.
    WindowParts& OpenWindow()
    {
        WindowParts& parts = controller.NewWindowWithBrowser();
        SendAll(parts);
        parts.window->ChooseTemplate(0, "Basic", false);
        parts.view->scripts.clear();
        return parts;
    }

    // Runs the command and returns what it wrote to standard output.
    static std::string Run(WindowParts& parts, const std::string& identifier, bool formFieldHasFocus = false)
    {
        ::testing::internal::CaptureStdout();
        parts.window->DispatchCommand(identifier, formFieldHasFocus);
        return ::testing::internal::GetCapturedStdout();
    }

    static std::vector<std::string> Titles(OVGTKDocument& document)
    {
        std::vector<std::string> titles;
        for (const OVEvent* event : document.GetTimeline()->GetAllEvents(false))
            titles.push_back(event->GetTitle());
        std::sort(titles.begin(), titles.end());
        return titles;
    }

    TestPreferences preferences;
    TestController controller;
};

}  // namespace

// Every command that only calls into the page sends exactly its script, and writes no log line.
// The texts are the page's entry points as it defines them, written out here rather than taken
// from the senders.
TEST_F(WindowCommandTest, PageCommandsSendTheirScript)
{
    WindowParts& parts = OpenWindow();
    struct Case {
        const char* identifier;
        const char* script;
    };
    const Case cases[] = {
        {"addEvent", "window.mainApp.showAddEventModal()"},
        {"addEntity", "window.mainApp.showAddEntityModal('')"},
        {"addEntityB3E2", "window.mainApp.showAddEntityModal('B3E2')"},
        // The prefix is matched without regard to case; the rest is passed as it stands.
        {"AddEntityX", "window.mainApp.showAddEntityModal('X')"},
        {"ADDENTITYabc", "window.mainApp.showAddEntityModal('abc')"},
        {"exportImage", "window.mainApp.showExportImage()"},
        {"exportCsv", "window.mainApp.showExportCSV()"},
        {"print", "window.mainApp.showPrint()"},
        {"selectAll", "window.mainApp.selectAll()"},
        {"selectPreviousEvent", "window.mainApp.selectPreviousEvent()"},
        {"selectNextEvent", "window.mainApp.selectNextEvent()"},
        {"selectAllBefore", "window.mainApp.selectAllBefore()"},
        {"selectAllAfter", "window.mainApp.selectAllAfter()"},
        {"find", "window.mainApp.focusToolbarSearch()"},
        {"findReplace", "window.mainApp.showFindReplaceModal()"},
        {"embedInNewParent", "window.mainApp.showEmbedInNewParentModal()"},
        {"moveEventsByDuration", "window.mainApp.showShiftEventsModal()"},
        {"revealInTimeline", "window.mainApp.revealInTimeline()"},
        {"showDetails", "window.mainApp.showSelectedEventDetails()"},
        {"hideDetails", "window.mainApp.hideSelectedEventDetails()"},
        {"hideAllDetails", "window.mainApp.hideAllEventDetails()"},
        {"expandParents", "window.mainApp.expandSelectedParentEvents()"},
        {"collapseParents", "window.mainApp.collapseSelectedParentEvents()"},
        {"addBookmark", "window.mainApp.showAddBookmarkModal()"},
        {"manageEntities", "window.mainApp.showManageEntitiesModal()"},
        {"editTemplate", "window.mainApp.showEditTemplateModal()"},
        {"displaySettings", "window.mainApp.showDisplaySettingsModal()"},
        {"expandAllLanes", "window.mainApp.expandAllLanes()"},
        {"collapseAllLanes", "window.mainApp.collapseAllLanes()"},
        {"zoomIn", "window.mainApp.zoomIn();"},
        {"zoomOut", "window.mainApp.zoomOut();"},
        {"zoomToFit", "window.mainApp.zoomToFit();"},
        {"timelineView", "window.mainApp.switchToTimelineView()"},
        {"relationshipView", "window.mainApp.switchToRelationshipView()"},
        {"notifications", "window.mainApp.showNotifications()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        parts.view->scripts.clear();
        EXPECT_EQ(Run(parts, c.identifier), "");
        EXPECT_EQ(parts.view->scripts, std::vector<std::string>{c.script});
    }
    EXPECT_TRUE(parts.prompts->shown.empty());
    EXPECT_TRUE(parts.view->editingCommands.empty());
}

// Identifiers that match nothing are logged one line each and change nothing; matching is exact
// but for the prefixed commands. The parent item of the import menu and the web export are
// matched: they write no log line.
TEST_F(WindowCommandTest, UnmatchedIdentifiersAreLoggedAndMatchedOnesAreNot)
{
    WindowParts& parts = OpenWindow();
    struct Case {
        const char* identifier;
        bool logged;
    };
    const Case cases[] = {
        {"AddEvent", true},
        {"Undo", true},
        {"ZOOMIN", true},
        {"", true},
        {"syncAll", false},
        {"syncLatest", false},
        {"syncManager", false},
        {"SyncAll", true},
        {"syncEverything", true},
        {"import", false},
        {"exportWeb", false},
        {"attachLocalImages", false},
        {"attachRemoteImages", false},
        {"sortBookmarksByName", false},
        {"sortEntitiesByAge", false},
        {"sortEntities", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        parts.view->scripts.clear();
        const std::string log = Run(parts, c.identifier);
        EXPECT_EQ(log, c.logged ? "Unhandled Toolbar Item: " + std::string(c.identifier) + "\n" : std::string());
        if (c.logged) {
            EXPECT_TRUE(parts.view->scripts.empty());
        }
    }
    EXPECT_TRUE(parts.prompts->shown.empty());
}

// "delete" and, without a focused form field, "cut", "copy" and "paste" act on the selected events;
// with a focused form field the four editing commands go to the page's field instead and leave
// the events alone.
TEST_F(WindowCommandTest, EditingCommandsActOnTheFocusedFieldOrOnTheEvents)
{
    MemoryClipboard clipboard;
    WindowParts& parts = OpenWindow();
    TestDocument& document = *controller.Document(0);
    OVEvent* harbour = document.AddEvent("Harbour", "", "", false, "1 March 2001", "2 days", "{}");
    ASSERT_NE(harbour, nullptr);
    ASSERT_NE(document.AddEvent("Lighthouse", "", "", false, "5 March 2001", "1 day", "{}"), nullptr);
    document.SelectionChanged(harbour->GetId().ToString());
    document.FlushEventGroup();
    const std::vector<std::string> both = {"Harbour", "Lighthouse"};

    struct FieldCase {
        const char* identifier;
        EditCommand command;
    };
    for (const FieldCase& c :
         {FieldCase{"cut", EditCommand::Cut}, FieldCase{"copy", EditCommand::Copy},
          FieldCase{"paste", EditCommand::Paste}, FieldCase{"selectAll", EditCommand::SelectAll}}) {
        SCOPED_TRACE(c.identifier);
        parts.view->editingCommands.clear();
        parts.view->scripts.clear();
        EXPECT_EQ(Run(parts, c.identifier, true), "");
        EXPECT_EQ(parts.view->editingCommands, std::vector<EditCommand>{c.command});
        EXPECT_TRUE(parts.view->scripts.empty());
        EXPECT_EQ(Titles(document), both);
        EXPECT_FALSE(clipboard.held);
    }

    parts.view->editingCommands.clear();
    EXPECT_EQ(Run(parts, "copy"), "");
    EXPECT_TRUE(clipboard.held);
    EXPECT_NE(clipboard.text.find("Harbour"), std::string::npos);
    EXPECT_EQ(clipboard.text.find("Lighthouse"), std::string::npos);
    EXPECT_EQ(Titles(document), both);

    EXPECT_EQ(Run(parts, "cut"), "");
    EXPECT_EQ(Titles(document), std::vector<std::string>{"Lighthouse"});
    EXPECT_EQ(Run(parts, "paste"), "");
    EXPECT_EQ(Titles(document), both);
    EXPECT_TRUE(parts.view->editingCommands.empty());

    // "delete" takes the selection whatever has the focus; undo brings it back.
    OVEvent* lighthouse = nullptr;
    for (OVEvent* event : document.GetTimeline()->GetAllEvents(false))
        if (event->GetTitle() == "Lighthouse")
            lighthouse = event;
    ASSERT_NE(lighthouse, nullptr);
    document.SelectionChanged(lighthouse->GetId().ToString());
    EXPECT_EQ(Run(parts, "delete", true), "");
    EXPECT_EQ(Titles(document), std::vector<std::string>{"Harbour"});
    EXPECT_TRUE(parts.view->editingCommands.empty());
    EXPECT_EQ(Run(parts, "undo"), "");
    EXPECT_EQ(Titles(document), both);
}

// The two panel toggles follow the document's stored state, and the toolbar's two-state buttons
// set it to the button's state; the view buttons switch whatever the state.
TEST_F(WindowCommandTest, PanelTogglesAndToolbarStateChanges)
{
    WindowParts& parts = OpenWindow();
    TestDocument& document = *controller.Document(0);
    ASSERT_TRUE(document.GetInspectorOpen());
    ASSERT_FALSE(document.IsFilterVisible());

    struct Step {
        const char* identifier;
        int state;  // -1: a menu command; 0 or 1: a toolbar state change
        const char* script;
        bool inspectorOpen;
        bool filterVisible;
    };
    const Step steps[] = {
        {"toggleInspector", -1, "window.mainApp.hideInspector(1)", false, false},
        {"toggleInspector", -1, "window.mainApp.showInspector(1)", true, false},
        {"inspector", 0, "window.mainApp.hideInspector(1)", false, false},
        {"inspector", 0, "window.mainApp.hideInspector(1)", false, false},
        {"inspector", 1, "window.mainApp.showInspector(1)", true, false},
        {"toggleFilter", -1, "window.mainApp.showFilterBar(1)", true, true},
        {"toggleFilter", -1, "window.mainApp.hideFilterBar(1)", true, false},
        {"filter", 1, "window.mainApp.showFilterBar(1)", true, true},
        {"filter", 0, "window.mainApp.hideFilterBar(1)", true, false},
        {"relationshipView", 0, "window.mainApp.switchToRelationshipView()", true, false},
        {"timelineView", 0, "window.mainApp.switchToTimelineView()", true, false},
        {"relationshipView", 1, "window.mainApp.switchToRelationshipView()", true, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.identifier) + " " + std::to_string(step.state));
        parts.view->scripts.clear();
        ::testing::internal::CaptureStdout();
        if (step.state < 0)
            parts.window->DispatchCommand(step.identifier, false);
        else
            parts.window->HandleToolbarStateChange(step.identifier, step.state == 1);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        ASSERT_FALSE(parts.view->scripts.empty());
        EXPECT_EQ(parts.view->scripts[0], step.script);
        EXPECT_EQ(document.GetInspectorOpen(), step.inspectorOpen);
        EXPECT_EQ(document.IsFilterVisible(), step.filterVisible);
    }
    EXPECT_TRUE(document.GetRelationshipViewMode());

    parts.view->scripts.clear();
    ::testing::internal::CaptureStdout();
    parts.window->HandleToolbarStateChange("lane", true);
    parts.window->HandleToolbarStateChange("Inspector", true);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Unhandled Toolbar State Change: lane\nUnhandled Toolbar State Change: Inspector\n");
    EXPECT_TRUE(parts.view->scripts.empty());
}

// The search field searches as the user types: a match sends the find state, nothing found beeps
// once and says so, an empty text clears the result; the find items follow the text. The find
// steps search again with the last text and never flag a failure.
TEST_F(WindowCommandTest, SearchFieldAndFindSteps)
{
    WindowParts& parts = OpenWindow();
    TestDocument& document = *controller.Document(0);
    OVEvent* harbour = document.AddEvent("Harbour", "", "", false, "1 March 2001", "2 days", "{}");
    OVEvent* wall = document.AddEvent("Harbour wall", "", "", false, "9 March 2001", "1 day", "{}");
    ASSERT_NE(harbour, nullptr);
    ASSERT_NE(wall, nullptr);
    document.FlushEventGroup();
    const std::string first = harbour->GetId().ToString();
    const std::string second = wall->GetId().ToString();

    // Before any text the find steps do nothing.
    parts.view->scripts.clear();
    EXPECT_EQ(Run(parts, "findNext"), "");
    EXPECT_EQ(Run(parts, "findPrevious"), "");
    EXPECT_TRUE(parts.view->scripts.empty());

    const std::string applyPrefix = "window.mainApp.applySearchResult('";
    struct Case {
        const char* text;
        bool found;
        const char* flag;
        int beeps;
        const char* findItems;
    };
    const Case cases[] = {
        {"zzq-nothing", false, "true", 1, "enable"},
        {"Harbour", true, "false", 1, "enable"},
        {"", false, "false", 1, "disable"},
        {"no such words", false, "true", 2, "enable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        parts.view->scripts.clear();
        ::testing::internal::CaptureStdout();
        parts.window->HandleToolbarTextInput("search", c.text);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(parts.shell->beepCount, c.beeps);
        const std::vector<std::string>& scripts = parts.view->scripts;
        ASSERT_EQ(scripts.size(), 3u);
        ASSERT_EQ(scripts[0].rfind(applyPrefix, 0), 0u) << scripts[0];
        const std::string end = "', " + std::string(c.flag) + "); ";
        ASSERT_GE(scripts[0].size(), applyPrefix.size() + end.size());
        EXPECT_EQ(scripts[0].substr(scripts[0].size() - end.size()), end) << scripts[0];
        const std::string result =
            scripts[0].substr(applyPrefix.size(), scripts[0].size() - applyPrefix.size() - end.size());
        EXPECT_EQ(!result.empty(), c.found) << result;
        if (c.found) {
            // Base64 of the find state, which names the events found.
            EXPECT_NE(DecodeBase64(result).find("\"selectEventId\":\"" + first), std::string::npos)
                << DecodeBase64(result);
        }
        const std::string item = c.findItems == std::string("enable") ? "nableToolbarItem('" : "disableToolbarItem('";
        EXPECT_NE(scripts[1].find(item + "findNext')"), std::string::npos) << scripts[1];
        EXPECT_NE(scripts[2].find(item + "findPrevious')"), std::string::npos) << scripts[2];
        if (c.findItems == std::string("disable")) {
            EXPECT_EQ(scripts[1].find("enableToolbarItem"), std::string::npos) << scripts[1];
        }
    }

    // The last text found nothing: the steps send the empty result, flagged false, and do not
    // beep; with a text that matches they send the next and the previous match.
    parts.view->scripts.clear();
    EXPECT_EQ(Run(parts, "findNext"), "");
    EXPECT_EQ(parts.view->scripts, std::vector<std::string>{"window.mainApp.applySearchResult('', false); "});
    parts.window->HandleToolbarTextInput("search", "Harbour");
    for (const char* step : {"findNext", "findPrevious"}) {
        SCOPED_TRACE(step);
        parts.view->scripts.clear();
        EXPECT_EQ(Run(parts, step), "");
        ASSERT_EQ(parts.view->scripts.size(), 1u);
        const std::string& script = parts.view->scripts[0];
        ASSERT_EQ(script.rfind(applyPrefix, 0), 0u) << script;
        const size_t end = script.find("', false); ");
        ASSERT_NE(end, std::string::npos) << script;
        const std::string state = DecodeBase64(script.substr(applyPrefix.size(), end - applyPrefix.size()));
        const bool selectsMatch = state.find("\"selectEventId\":\"" + first) != std::string::npos ||
                                  state.find("\"selectEventId\":\"" + second) != std::string::npos;
        EXPECT_TRUE(selectsMatch) << state;
    }
    EXPECT_EQ(parts.shell->beepCount, 2);

    // Other text fields are logged and leave the search text as it was.
    parts.view->scripts.clear();
    ::testing::internal::CaptureStdout();
    parts.window->HandleToolbarTextInput("zoom", "");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Unhandled Toolbar Text Input: zoom\n");
    EXPECT_TRUE(parts.view->scripts.empty());
    EXPECT_EQ(Run(parts, "findNext"), "");
    ASSERT_EQ(parts.view->scripts.size(), 1u);
    EXPECT_EQ(parts.view->scripts[0].find("'', false"), std::string::npos);

    // The page's own call reaches the same operation.
    parts.view->scripts.clear();
    ListValue arguments;
    arguments.SetInt(0, parts.window->GetDocumentId());
    arguments.SetString(1, "search");
    arguments.SetString(2, "");
    parts.view->InjectMessage("toolbarItemTextInput", arguments);
    ASSERT_FALSE(parts.view->scripts.empty());
    EXPECT_EQ(parts.view->scripts[0], "window.mainApp.applySearchResult('', false); ");
}

// Image export and printing are refused, with the warning and without a script, while an export
// is still being cleaned up; once the clean-up ran they start again.
TEST_F(WindowCommandTest, ExportImageAndPrintWaitForARunningExport)
{
    WindowParts& parts = OpenWindow();
    parts.window->StartExportCleanupTimer();
    for (const char* identifier : {"exportImage", "print"}) {
        SCOPED_TRACE(identifier);
        parts.prompts->shown.clear();
        parts.view->scripts.clear();
        EXPECT_EQ(Run(parts, identifier), "");
        EXPECT_TRUE(parts.view->scripts.empty());
        ASSERT_EQ(parts.prompts->shown.size(), 1u);
        EXPECT_EQ(parts.prompts->shown[0].kind, "warning");
        EXPECT_EQ(parts.prompts->shown[0].caption, "Operation in Progress");
        EXPECT_EQ(parts.prompts->shown[0].text,
                  "A current print or export operation is still in progress. Please wait and try again later.");
    }
    EXPECT_TRUE(parts.timer->Fire(OVWKTimelineWindow::kExportTimerId));
    parts.prompts->shown.clear();
    parts.view->scripts.clear();
    EXPECT_EQ(Run(parts, "exportImage"), "");
    EXPECT_EQ(parts.view->scripts, std::vector<std::string>{"window.mainApp.showExportImage()"});
    EXPECT_TRUE(parts.prompts->shown.empty());
}

// "tagManager" sends the timeline's tags, sorted, as Base64 JSON.
TEST_F(WindowCommandTest, TagManagerSendsTheSortedTags)
{
    WindowParts& parts = OpenWindow();
    TestDocument& document = *controller.Document(0);
    ASSERT_NE(document.AddEvent("Harbour", "", "", false, "1 March 2001", "2 days", "{}"), nullptr);
    OVEvent* event = document.GetTimeline()->GetAllEvents(false).front();
    document.SetSelectedEventsTags(event->GetId().ToString(), {"storm", "Boats"});
    parts.view->scripts.clear();
    EXPECT_EQ(Run(parts, "tagManager"), "");
    const std::string prefix = "window.mainApp.showTagManagerModal('";
    ASSERT_EQ(parts.view->scripts.size(), 1u);
    const std::string& script = parts.view->scripts[0];
    ASSERT_EQ(script.rfind(prefix, 0), 0u) << script;
    ASSERT_EQ(script.substr(script.size() - 2), "')");
    EXPECT_EQ(DecodeBase64(script.substr(prefix.size(), script.size() - prefix.size() - 2)), "[\"Boats\",\"storm\"]\n");
}

// "newDoc" adds a window; "closeDoc" closes this one and, when it was the last, opens a new empty
// one; with another document open it only closes. A close the user cancels keeps everything.
TEST_F(WindowCommandTest, NewAndCloseKeepOneWindowOpen)
{
    WindowParts& first = OpenWindow();
    EXPECT_EQ(Run(first, "newDoc"), "");
    ASSERT_EQ(controller.windows.size(), 2u);
    EXPECT_EQ(controller.GetDocumentCount(), 2);
    controller.Parts(1).view->InjectCreated();
    SendAll(controller.Parts(1));

    // Two open: the window closes and no new one comes.
    EXPECT_EQ(Run(first, "closeDoc"), "");
    EXPECT_TRUE(controller.Parts(0).view->closed);
    EXPECT_EQ(controller.windows.size(), 2u);
    EXPECT_EQ(controller.GetDocumentCount(), 1);

    // The last one, modified, and the user cancels: nothing changes, and no window is made.
    WindowParts& second = controller.Parts(1);
    controller.Document(1)->SetModified();
    second.prompts->answers.push_back("CANCEL");
    EXPECT_EQ(Run(second, "closeDoc"), "");
    EXPECT_FALSE(second.view->closed);
    EXPECT_EQ(controller.windows.size(), 2u);
    EXPECT_EQ(controller.GetDocumentCount(), 1);
    EXPECT_EQ(controller.Document(1), controller.GetFirstDocument());

    // The last one, changes discarded: it closes and a new empty window takes its place.
    second.prompts->answers.push_back("NO");
    EXPECT_EQ(Run(second, "closeDoc"), "");
    EXPECT_TRUE(second.view->closed);
    ASSERT_EQ(controller.windows.size(), 3u);
    EXPECT_EQ(controller.GetDocumentCount(), 1);
    TestDocument* fresh = controller.Document(2);
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->IsLoaded());
}

// Ctrl+W closes the window as "closeDoc" does: a modified document asks first, and the last
// window leaves a new empty one.
TEST_F(WindowCommandTest, CtrlWClosesAsTheCloseCommandDoes)
{
    WindowParts& parts = OpenWindow();
    controller.Document(0)->SetModified();
    parts.prompts->answers.push_back("CANCEL");
    parts.shell->PressCloseKey();
    FakeTimer::RunPosted();
    ASSERT_EQ(parts.prompts->shown.size(), 1u);
    EXPECT_EQ(parts.prompts->shown[0].caption, "Unsaved Changes");
    EXPECT_FALSE(parts.view->closed);
    EXPECT_EQ(controller.windows.size(), 1u);

    // Answered, the window goes, its parts with it.
    const std::weak_ptr<OVTimelineWindow> closed = parts.window->shared_from_this();
    parts.prompts->answers.push_back("NO");
    parts.shell->PressCloseKey();
    FakeTimer::RunPosted();
    EXPECT_TRUE(closed.expired());
    ASSERT_EQ(controller.windows.size(), 2u);
    ASSERT_NE(controller.Document(1), nullptr);
    EXPECT_FALSE(controller.Document(1)->IsLoaded());
}

// With the application object watching the documents, as in the program: the browser lets the
// last window go at once, and the program would end with its last document, yet "closeDoc" leaves
// the new window and the program running; "exit" from that window then ends it.
TEST_F(WindowCommandTest, ClosingTheLastWindowKeepsTheProgramRunning)
{
    FakePrompts applicationPrompts;
    int quits = 0;
    OVWKApplication application{controller, applicationPrompts, [&quits] { ++quits; }};
    WindowParts& parts = OpenWindow();
    EXPECT_EQ(Run(parts, "closeDoc"), "");
    EXPECT_TRUE(parts.view->closed);
    EXPECT_EQ(quits, 0);
    ASSERT_EQ(controller.windows.size(), 2u);
    EXPECT_EQ(controller.GetDocumentCount(), 1);
    WindowParts& fresh = controller.Parts(1);
    fresh.view->InjectCreated();
    SendAll(fresh);
    EXPECT_EQ(Run(fresh, "exit"), "");
    EXPECT_EQ(controller.GetDocumentCount(), 0);
    EXPECT_EQ(quits, 1);
}

// The application's commands: the user's update check reports that the program is up to date
// (a silent check would not), the Options and About windows open, the tips open on their tutorial,
// and "exit" keeps the open files for the next start before every window closes.
TEST_F(WindowCommandTest, ApplicationCommands)
{
    update_test::FakeHttpManager http;
    auto made = std::make_unique<FakePrompts>();
    FakePrompts* appPrompts = made.get();
    controller.SetPrompts(std::move(made));
    WindowParts& parts = OpenWindow();

    EXPECT_EQ(Run(parts, "checkUpdates"), "");
    ASSERT_EQ(http.requests.size(), 1u);
    EXPECT_EQ(http.Last().url, OVGTKUpdateManager::kAppcastUrl);
    http.Complete(http.Last().id, 200,
                  update_test::Feed("2.3.16", "https://notes.invalid/", "https://pkg.invalid/", ""));
    ASSERT_EQ(appPrompts->shown.size(), 1u);
    EXPECT_EQ(appPrompts->shown[0].caption, "Automatic Update");
    EXPECT_EQ(appPrompts->shown[0].text, "Orvel Timeline 2 is up to date!");

    EXPECT_EQ(controller.GetPreferencesWindow(), nullptr);
    EXPECT_EQ(Run(parts, "preferences"), "");
    ASSERT_NE(controller.GetPreferencesWindow(), nullptr);
    ASSERT_NE(controller.preferencesView, nullptr);
    controller.preferencesView->InjectCreated();
    controller.preferencesView->InjectMessageText("JavascriptReady", "[]");
    controller.preferencesView->InjectMessageText("readyForData", "[]");
    EXPECT_TRUE(controller.preferencesView->visible);

    EXPECT_EQ(controller.GetAboutWindow(), nullptr);
    EXPECT_EQ(Run(parts, "about"), "");
    ASSERT_NE(controller.GetAboutWindow(), nullptr);
    ASSERT_NE(controller.aboutView, nullptr);

    struct Tips {
        const char* identifier;
        const char* url;
        const char* title;
    };
    const Tips tips[] = {
        {"showGettingStartedTips", "folder=GettingStarted&pages=44", "Getting Started Tutorial"},
        {"showRelationshipViewTips", "folder=RelationshipView&pages=25", "Relationship View Tutorial"},
        {"showNavigatingTips", "folder=NavigatingTips&pages=25", "Navigating Tips"},
        {"showTimelineSettingsTips", "folder=TimelineSettings&pages=50", "Timeline Settings Tutorial"},
        {"showSyncingTips", "folder=Syncing&pages=49", "Syncing Tutorial"},
    };
    for (const Tips& t : tips) {
        SCOPED_TRACE(t.identifier);
        EXPECT_EQ(Run(parts, t.identifier), "");
        ASSERT_NE(controller.tipsView, nullptr);
        if (controller.tipsView->loadedUrls.empty())
            controller.tipsView->InjectCreated();
        ASSERT_FALSE(controller.tipsView->loadedUrls.empty());
        EXPECT_EQ(controller.tipsView->loadedUrls.back(), std::string("orvel-app://app/Teardown.html?") + t.url);
        EXPECT_EQ(controller.tipsView->title, std::string("Orvel Timeline - ") + t.title);
        controller.tipsView->InjectLoadFinished(controller.tipsView->loadedUrls.back());
    }
    controller.CloseTipsWindow();
    controller.CloseAboutWindow();
    controller.ClosePreferencesWindow();
    FakeTimer::RunPosted();

    // "exit": the reopen list names the saved document, then every window goes.
    TemporaryFolder folder;
    const std::string path = folder.Path() + "/Plan.orvelzip";
    controller.Document(0)->SetPath(path);
    fs::remove(OVGTKApplicationController::GetReopenListPath());
    EXPECT_EQ(Run(parts, "exit"), "");
    std::ifstream list(OVGTKApplicationController::GetReopenListPath());
    const std::string text((std::istreambuf_iterator<char>(list)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<File>" + path + "</File>"), std::string::npos) << text;
    EXPECT_EQ(controller.GetDocumentCount(), 0);
}

namespace {

// The platform with the program's folder moved to a folder of the test's.
class MovedProgramFolder : public OVGTKPlatformServices {
public:
    explicit MovedProgramFolder(std::string folder) : folder(std::move(folder)), previous(gPlatformServices)
    {
        gPlatformServices = this;
    }
    ~MovedProgramFolder() override { gPlatformServices = previous; }
    std::string GetExecutableDirectory() override { return folder; }

private:
    std::string folder;
    PlatformServices* previous;
};

}  // namespace

// The File menu's dialogs and the Help menu's two documents: "openDoc" and "importCsv" ask for a
// file (cancelled here, so nothing else happens); "support" opens the maker's support page and
// "userManual" the manual the program ships, both through the desktop.
TEST_F(WindowCommandTest, DialogsAndHelpDocuments)
{
    WindowParts& parts = OpenWindow();
    for (const char* identifier : {"openDoc", "importCsv"}) {
        SCOPED_TRACE(identifier);
        parts.dialogs->shown.clear();
        EXPECT_EQ(Run(parts, identifier), "");
        ASSERT_EQ(parts.dialogs->shown.size(), 1u);
        EXPECT_EQ(parts.dialogs->shown[0].kind, "open");
        EXPECT_TRUE(parts.prompts->shown.empty());
    }
    EXPECT_EQ(controller.GetDocumentCount(), 1);

    EXPECT_EQ(Run(parts, "support"), "");
    ASSERT_EQ(parts.desktop->launched.size(), 1u);
    const std::string support = parts.desktop->launched[0];
    EXPECT_EQ(support.rfind("https://", 0), 0u) << support;
    EXPECT_EQ(support, ORVEL_MAKER_ORIGIN + std::string("/support"));

    // Beside the program in a build folder; an installed program's folder holds none, its
    // manual is in the package's documentation folder.
    struct Place {
        const char* programFolder;  // below the temporary folder
        const char* manualFolder;
    };
    const Place places[] = {{"build/main", "build/main"}, {"usr/bin", "usr/share/doc/orvel-timeline2"}};
    TemporaryFolder folder;
    for (const Place& place : places) {
        SCOPED_TRACE(place.programFolder);
        const std::string manualFolder = folder.Path() + "/" + place.manualFolder;
        std::filesystem::create_directories(manualFolder);
        std::ofstream(manualFolder + "/Orvel Timeline 2 User Manual.pdf") << "%PDF-1.4\n";
        parts.desktop->launched.clear();
        {
            MovedProgramFolder moved(folder.Path() + "/" + place.programFolder);
            EXPECT_EQ(Run(parts, "userManual"), "");
        }
        ASSERT_EQ(parts.desktop->launched.size(), 1u);
        EXPECT_EQ(parts.desktop->launched[0], "file://" + manualFolder + "/Orvel%20Timeline%202%20User%20Manual.pdf");
    }
    EXPECT_TRUE(parts.desktop->logged.empty());
    EXPECT_TRUE(parts.prompts->shown.empty());
}

// "openRecent_" and a number opens that entry of the list the page was last sent, 0 the newest;
// the number of entries, a negative or non-decimal rest, or a number too large for any index
// opens nothing. The files are missing, so the one opened names itself in "File Not Found".
TEST_F(WindowCommandTest, OpenRecentTakesOnlyAnIndexOfTheListSent)
{
    TemporaryFolder folder;
    OVRecentFileList recent(folder.Path() + "/RecentFiles.xml", "orvelzip");
    OVRecentFileList* previous = gRecentFileList;
    gRecentFileList = &recent;
    const std::string older = folder.Path() + "/Older.orvelzip";
    const std::string newer = folder.Path() + "/Newer.orvelzip";

    WindowParts& parts = controller.NewWindowWithBrowser();
    SendAll(parts);
    struct Case {
        const char* identifier;
        const std::string* opened;  // null: nothing
    };
    const Case cases[] = {
        {"openRecent_0", &newer},
        {"openRecent_1", &older},
        {"OPENRECENT_1", &older},
        {"openRecent_01", &older},
        {"openRecent_2", nullptr},
        {"openRecent_", nullptr},
        {"openRecent_x", nullptr},
        {"openRecent_-1", nullptr},
        {"openRecent_+1", nullptr},
        {"openRecent_ 1", nullptr},
        {"openRecent_1x", nullptr},
        {"openRecent_0.5", nullptr},
        {"openRecent_18446744073709551617", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        // Opening a missing file takes it off the list: each case starts from the same two.
        recent.AddPath(older);
        recent.AddPath(newer);
        parts.window->CallSetRecentFiles();
        parts.prompts->shown.clear();
        EXPECT_EQ(Run(parts, c.identifier), "");
        if (c.opened == nullptr) {
            EXPECT_TRUE(parts.prompts->shown.empty());
            EXPECT_EQ(recent.GetPaths(), (std::vector<std::string>{newer, older}));
        } else {
            ASSERT_EQ(parts.prompts->shown.size(), 1u);
            EXPECT_EQ(parts.prompts->shown[0].caption, "File Not Found");
            EXPECT_NE(parts.prompts->shown[0].text.find(*c.opened), std::string::npos) << parts.prompts->shown[0].text;
        }
    }
    gRecentFileList = previous;
}
