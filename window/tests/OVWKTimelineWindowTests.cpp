/*
 * Tests how a timeline window brings its document to the page, and how it closes, upgrades old
 * files and opens tips. The gate to the page opens once three page events have arrived and the
 * document has a timeline; the main app is then built and the view state and the waiting update
 * follow. Tests inject the events into a fake browser and read back, in order, the scripts it was
 * given. Prompts and timers are fakes too: answers are queued before the call that asks, and
 * timers and posted tasks run when a test fires them.
 */
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/OVRecentFileList.h"
#include "document/tests/DocumentTestSupport.h"
#include "foundation/Guid.h"
#include "foundation/PlatformServices.h"
#include "model/OVAttachment.h"
#include "model/OVEvent.h"
#include "model/OVEventDependency.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeValue.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"
#include "window/tests/WindowTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Gives names to the trace messages of a failing permutation. The empty string after the switch
// covers a value outside the three cases.
const char* EventName(PageEvent event)
{
    switch (event) {
        case PageEvent::LoadEnd:
            return "load end";
        case PageEvent::ReadyForData:
            return "readyForData";
        case PageEvent::JavascriptReady:
            return "JavascriptReady";
    }
    return "";
}

bool FileExists(const std::string& path)
{
    return fs::exists(path);
}

// Unlike the shell command, this replaces the content of an existing file with the text "old".
void Touch(const std::string& path)
{
    std::ofstream(path) << "old";
}

// A window whose document holds the "Basic" template, with its browser created and the page
// being loaded, the three readiness events still to come.
WindowParts& LoadedWindowAwaitingPage(TestController& controller, bool customise = false)
{
    controller.NewDocument();
    // Callers keep this reference while more windows are added, so the container must not move its
    // elements when it grows.
    WindowParts& parts = controller.windows.back();
    // Before the browser exists the document's pushes cannot reach any page; then the page
    // starts loading.
    parts.window->ChooseTemplate(0, "Basic", customise);
    parts.view->InjectCreated();
    return parts;
}

// The update a "loadNewData" script carries, decoded as the page decodes it.
Json::Value UpdateOf(const std::string& script)
{
    // The prefix is 28 characters long, so in a script that begins with it the Base64 text starts
    // at index 28 and runs up to the closing quote.
    const std::string prefix = "window.mainApp.loadNewData('";
    const size_t begin = script.find(prefix);
    const size_t end = script.rfind("');");
    // Stays a null value when the script has another form. The length check there matters because
    // the positions are unsigned: an end before the start would wrap to a huge length.
    Json::Value update;
    if (begin == std::string::npos || end == std::string::npos || end < begin + prefix.size())
        return update;
    const size_t start = begin + prefix.size();
    ParseJson(DecodeBase64(script.substr(start, end - start)), update);
    return update;
}

// The events of an update at any depth: id to title.
std::map<std::string, std::string> EventTitles(const Json::Value& update)
{
    // Walks the tree with its own stack instead of recursion. The visiting order does not matter,
    // since the result is keyed by id. A missing "eventUpdates" reads as null and gives an empty
    // map.
    std::map<std::string, std::string> titles;
    std::vector<const Json::Value*> pending = {&update["eventUpdates"]};
    while (!pending.empty()) {
        // Refers to the JSON value itself, not to the stack slot, so popping the slot and pushing
        // children during the loop leave it valid.
        const Json::Value& records = *pending.back();
        pending.pop_back();
        for (const Json::Value& record : records) {
            titles[record["id"].asString()] = record["title"].asString();
            if (record.isMember("childUpdates"))
                pending.push_back(&record["childUpdates"]);
        }
    }
    return titles;
}

// The same map taken from the model, so the two can be compared directly. Nested events must be in
// it too: a parent and its child make two entries on both sides.
std::map<std::string, std::string> EventTitles(const OVTimeline& timeline)
{
    std::map<std::string, std::string> titles;
    for (const OVEvent* event : timeline.GetAllEvents(false))
        titles[event->GetId().ToString()] = event->GetTitle();
    return titles;
}

}  // namespace

// The preferences are declared first and so outlive the controller. There is no TearDown here, so
// the tests below that close a window run the posted tasks themselves.
class WindowGateTest : public ::testing::Test {
protected:
    TestPreferences preferences;
    TestController controller;
};

// Whichever of the three readiness events comes last sends the document, exactly once; the
// update kept meanwhile is the latest, and it follows the view state and precedes the template
// editor.
TEST_F(WindowGateTest, EveryOrderSendsTheDocumentOnceAtTheThirdEvent)
{
    // next_permutation visits every order only when it starts from the smallest one, so the events
    // stand in ascending enum order. The count of 6 at the end, 3 times 2 times 1, shows that none
    // was skipped.
    std::array<PageEvent, 3> order{PageEvent::LoadEnd, PageEvent::ReadyForData, PageEvent::JavascriptReady};
    int orders = 0;
    do {
        SCOPED_TRACE(std::string(EventName(order[0])) + ", " + EventName(order[1]) + ", " + EventName(order[2]));
        // Each order gets a new window on the same controller. The template is chosen with
        // customise set, so the template editor is expected among the scripts.
        WindowParts& parts = LoadedWindowAwaitingPage(controller, true);
        // Two kinds of early call are told apart here: an update is kept, with a later one
        // replacing it, while inspector tags sent too early are dropped.
        parts.window->LoadNewData("first-update");
        parts.window->LoadNewData("second-update");
        parts.window->SetInspectorTags("dropped-tags");

        Send(parts, order[0]);
        Send(parts, order[1]);
        EXPECT_EQ(CountScripts(*parts.view, "buildApp"), 0);
        EXPECT_FALSE(parts.shell->visible);
        Send(parts, order[2]);

        const FakeBrowserView& view = *parts.view;
        EXPECT_EQ(CountScripts(view, "window.welcomeScreen=null; window.buildApp();"), 1);
        EXPECT_EQ(CountScripts(view, "first-update"), 0);
        EXPECT_EQ(CountScripts(view, "dropped-tags"), 0);
        ASSERT_EQ(CountScripts(view, "window.mainApp.loadNewData('second-update');"), 1);
        // FindScript gives the index of a matching script, so comparing two indexes compares the
        // order in which the page received them.
        const int update = FindScript(view, "second-update");
        const int lastViewState = FindScript(view, "etRelationshipViewShowOffsets");
        const int editor = FindScript(view, "howEditTemplateModal");
        // A script that was not found has a negative index and would pass as "earlier" in the
        // comparisons below, so both must be present first.
        ASSERT_GE(lastViewState, 0);
        ASSERT_GE(editor, 0);
        EXPECT_LT(lastViewState, update);
        EXPECT_LT(update, editor);
        EXPECT_TRUE(parts.window->IsGateOpen());
        EXPECT_TRUE(parts.shell->visible);

        // Once open, the gate stays open and updates go straight through.
        parts.window->LoadNewData("third-update");
        // The update arrives without any further page event, so an open gate sends it at once.
        EXPECT_EQ(CountScripts(view, "third-update"), 1);
        ++orders;
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(orders, 6);
}

// A full reload before the page is ready sends the document into a page that cannot take the
// update yet; the update must still be there when the page becomes ready.
TEST_F(WindowGateTest, ReloadBeforeThePageIsReadyKeepsTheWaitingUpdate)
{
    WindowParts& parts = LoadedWindowAwaitingPage(controller);
    // The document is already chosen, but none of the page events has come, so this update has to
    // wait.
    parts.window->LoadNewData("early-update");
    parts.window->ReloadDocument();
    EXPECT_EQ(CountScripts(*parts.view, "early-update"), 0);

    SendAll(parts);
    EXPECT_EQ(CountScripts(*parts.view, "window.mainApp.loadNewData('early-update');"), 1);
}

// A page that starts again holds nothing. However it started (a reload, its bundle announcing
// itself again, its web process gone), it gets the main app once and the whole document in it,
// edits made meanwhile included; later events of the same page send nothing more.
TEST_F(WindowGateTest, APageThatStartsAgainGetsTheWholeDocumentOnce)
{
    using enum PageEvent;
    // A case lists the events in the order the restarted page sends them. With processEnded set,
    // the web process is ended first and the window has to load the page again by itself.
    struct Case {
        const char* name;
        bool processEnded;
        std::vector<PageEvent> events;
    };
    const Case cases[] = {
        {"reload", false, {JavascriptReady, ReadyForData, LoadEnd}},
        {"reload, its load end first", false, {LoadEnd, JavascriptReady, ReadyForData}},
        {"bundle announced again", false, {ReadyForData, LoadEnd}},
        {"web process ended", true, {LoadEnd, JavascriptReady, ReadyForData}},
        {"web process ended, load end last", true, {JavascriptReady, ReadyForData, LoadEnd}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Windows of earlier cases stay open, so the document of this case is the one at the last
        // index.
        WindowParts& parts = controller.NewWindowWithBrowser();
        SendAll(parts);
        parts.window->ChooseTemplate(0, "Basic", false);
        TestDocument* document = controller.Document(controller.windows.size() - 1);
        OVEvent* parent = document->AddEvent("Parent", "Blue", "", false, "1 Jan 2000", "3 days", "{}");
        ASSERT_NE(parent, nullptr);
        ASSERT_NE(document->AddEvent("Child", "Red", parent->GetId().ToString(), false, "2 Jan 2000", "1 day", "{}"),
                  nullptr);
        const FakeBrowserView& view = *parts.view;
        // The first start has already built the app and sent updates. Clearing them makes the
        // counts below cover just the second start.
        parts.view->scripts.clear();

        if (c.processEnded) {
            parts.view->InjectWebProcessTerminated();
            // The first address is the load made when the browser was created; the second is the
            // one made after the process ended.
            ASSERT_EQ(view.loadedUrls.size(), 2u);
            EXPECT_EQ(view.loadedUrls[1], "orvel-app://app/template.html");
        }
        for (size_t i = 0; i < c.events.size(); ++i) {
            Send(parts, c.events[i]);
            // The edit is made only while the gate is closed. If the first event leaves the gate
            // open, an edit would go out at once as an update of its own and break the count of
            // one below.
            if (i == 0 && !parts.window->IsGateOpen()) {
                // An edit while the new page is not ready waits for it.
                document->SetSelectedEventsTitle(parent->GetId().ToString(), "Renamed");
                EXPECT_EQ(CountScripts(view, "loadNewData"), 0);
            }
        }
        EXPECT_TRUE(parts.window->IsGateOpen());
        EXPECT_EQ(CountScripts(view, "window.welcomeScreen=null; window.buildApp();"), 1);
        // Must stop the test when it fails, because the index found next is used to read the
        // script list.
        ASSERT_EQ(CountScripts(view, "loadNewData"), 1);
        const int app = FindScript(view, "buildApp");
        const int data = FindScript(view, "loadNewData");
        EXPECT_LT(app, data);
        const Json::Value update = UpdateOf(view.scripts[data]);
        // The timeline type marks a whole document; the delta checked further down has no such
        // member.
        EXPECT_EQ(update["timelineType"].asString(), "date");
        EXPECT_EQ(EventTitles(update), EventTitles(*document->GetTimeline()));
        // Two empty maps would also be equal, so the size proves that parent and child really
        // arrived.
        EXPECT_EQ(EventTitles(update).size(), 2u);

        // The page's own events once more send nothing; the next edit goes through as a delta.
        Send(parts, LoadEnd);
        EXPECT_EQ(CountScripts(view, "buildApp"), 1);
        ASSERT_NE(document->AddEvent("Later", "Blue", "", false, "5 Jan 2000", "1 day", "{}"), nullptr);
        ASSERT_EQ(CountScripts(view, "loadNewData"), 2);
        // The search starts behind the first update, so it finds the second one.
        const Json::Value delta = UpdateOf(view.scripts[FindScript(view, "loadNewData", data + 1)]);
        EXPECT_FALSE(delta.isMember("timelineType"));
        // The event just added is taken to be the last one in the timeline's list.
        EXPECT_EQ(EventTitles(delta).count(document->GetTimeline()->GetAllEvents(false).back()->GetId().ToString()),
                  1u);
    }
}

// A welcome screen that starts again is a welcome screen again.
TEST_F(WindowGateTest, AWelcomeScreenThatStartsAgainIsShownAgain)
{
    WindowParts& parts = controller.NewWindowWithBrowser();
    SendAll(parts);
    // One event of the restarted page is not enough: the count stays at 1 here and reaches 2 after
    // the other two events.
    Send(parts, PageEvent::JavascriptReady);
    EXPECT_EQ(CountScripts(*parts.view, "new OVWelcomeScreen"), 1);
    Send(parts, PageEvent::ReadyForData);
    Send(parts, PageEvent::LoadEnd);
    EXPECT_EQ(CountScripts(*parts.view, "new OVWelcomeScreen"), 2);
    parts.window->ChooseTemplate(0, "Basic", false);
    // The restart must not leave a second build or update behind: choosing a template afterwards
    // gives one of each.
    EXPECT_EQ(CountScripts(*parts.view, "buildApp"), 1);
    EXPECT_EQ(CountScripts(*parts.view, "loadNewData"), 1);
}

// Once the document holds a timeline, no template choice replaces it: the page asks only from the
// welcome screen, and a new timeline would throw the user's away with its undo history.
TEST_F(WindowGateTest, ASecondTemplateChoiceKeepsTheTimelineAndItsHistory)
{
    WindowParts& parts = controller.NewWindowWithBrowser();
    SendAll(parts);
    parts.window->ChooseTemplate(0, "Basic", false);
    TestDocument* document = controller.Document(0);
    // The pointer is kept so that a replaced timeline would be noticed, even one that looks the
    // same.
    OVTimeline* timeline = document->GetTimeline();
    ASSERT_NE(document->AddEvent("E1", "Blue", "", false, "1 Jan 2000", "1 day", "{}"), nullptr);
    struct Case {
        int mode;
        const char* name;
        bool customise;
    };
    // A standard template, a user template and a mode and name used nowhere else here all get the
    // same answer, so the refusal does not depend on what was asked for.
    for (const Case& c : {Case{0, "Basic", true}, Case{1, "Basic", false}, Case{2, "x", false}}) {
        SCOPED_TRACE(c.mode);
        ::testing::internal::CaptureStdout();
        parts.window->ChooseTemplate(c.mode, c.name, c.customise);
        // The whole output is compared, so no message about a missing template may appear beside
        // this line.
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  "chooseTemplate ignored: the document already has a timeline\n");
        EXPECT_EQ(document->GetTimeline(), timeline);
        EXPECT_EQ(timeline->GetEvents().size(), 1u);
    }
    EXPECT_EQ(CountScripts(*parts.view, "buildApp"), 1);
    EXPECT_EQ(CountScripts(*parts.view, "howEditTemplateModal"), 0);
    // Undoing the one added event empties the timeline, which shows that its history survived the
    // three refused choices.
    parts.window->DispatchCommand("undo", false);
    EXPECT_TRUE(timeline->GetEvents().empty());
}

TEST_F(WindowGateTest, PageIsLoadedOnceTheBrowserExistsAndStartsTheAutosaveTimer)
{
    controller.NewDocument();
    WindowParts& parts = controller.windows.back();
    // Loading needs a browser, so neither the page load nor the autosave timer may start before
    // the browser is created.
    EXPECT_TRUE(parts.view->loadedUrls.empty());
    EXPECT_FALSE(parts.timer->IsRunning(1));

    parts.view->InjectCreated();
    ASSERT_EQ(parts.view->loadedUrls.size(), 1u);
    EXPECT_EQ(parts.view->loadedUrls[0], "orvel-app://app/template.html");
    // The window decides which addresses its browser may go to, and its own page has to be among
    // them.
    EXPECT_TRUE(parts.view->WouldNavigate(parts.view->loadedUrls[0]));
    EXPECT_EQ(parts.timer->Interval(1), 5000u);
    EXPECT_EQ(parts.shell->title, "Orvel Timeline 2 - Select Template");

    // A loaded page is not loaded again.
    SendAll(parts);
    // Asking again once the page is there must change nothing, as a second load would throw away
    // the running page.
    parts.window->LoadAppPage();
    EXPECT_EQ(parts.view->loadedUrls.size(), 1u);
}

TEST_F(WindowGateTest, WelcomeScreenThenTemplateReplacesItWithTheMainApp)
{
    WindowParts& parts = controller.NewWindowWithBrowser();
    SendAll(parts);
    const FakeBrowserView& view = *parts.view;
    const int id = parts.window->GetDocumentId();
    EXPECT_GE(FindScript(view, "window.setTimelineDocumentId(" + std::to_string(id) + ");"), 0);
    EXPECT_EQ(CountScripts(view, "window.welcomeScreen = new OVWelcomeScreen();"), 1);
    EXPECT_EQ(CountScripts(view, "buildApp"), 0);
    // All three page events have arrived, but the document has no timeline yet, so the gate stays
    // shut while the window is already visible.
    EXPECT_FALSE(parts.window->IsGateOpen());
    EXPECT_TRUE(parts.shell->visible);
    EXPECT_EQ(parts.shell->showCount, 1);

    // Gated calls stay closed while the welcome screen shows.
    parts.window->SetInspectorTags("tags-while-welcome");
    EXPECT_EQ(CountScripts(view, "tags-while-welcome"), 0);

    parts.window->ChooseTemplate(0, "Basic", false);
    // Both scripts are in the same list, so a higher index for the main app means it came after
    // the welcome screen.
    const int welcome = FindScript(view, "new OVWelcomeScreen");
    const int app = FindScript(view, "window.welcomeScreen=null; window.buildApp();");
    EXPECT_GT(app, welcome);
    EXPECT_TRUE(parts.window->IsGateOpen());
    EXPECT_EQ(parts.shell->title, "Orvel Timeline 2 - Untitled");
    EXPECT_EQ(CountScripts(view, "howEditTemplateModal"), 0);
    // The inspector lists follow the main app: template, entity details, inspector data, tags.
    const int templ = FindScript(view, "etInspectorTemplate", app);
    // The searches start at the index of the main app, so inspector scripts sent earlier cannot be
    // mistaken for these.
    const int entities = FindScript(view, "etInspectorEntities", app);
    const int data = FindScript(view, "etInspectorData", app);
    const int tags = FindScript(view, "etInspectorTags", app);
    // Checking the first index is enough. A later script that is missing has a negative index and
    // fails the strict order below.
    ASSERT_GE(templ, 0);
    EXPECT_LT(templ, entities);
    EXPECT_LT(entities, data);
    EXPECT_LT(data, tags);
}

TEST_F(WindowGateTest, ChoosingTemplates)
{
    WindowParts& parts = controller.NewWindowWithBrowser();
    SendAll(parts);

    ::testing::internal::CaptureStdout();
    parts.window->ChooseTemplate(0, "No Such Template", false);
    // Mode 1 means a user template. The name tries to climb out of the template folder to a
    // standard one and must load nothing.
    parts.window->ChooseTemplate(1, "../../Basic", false);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("MAJOR ERROR: COULD NOT LOCATE RESOURCE FOR TEMPLATE\n"), std::string::npos);
    // The reason is taken from strerror rather than written out, since its wording belongs to the
    // C library.
    EXPECT_NE(log.find(std::string("Error: ") + std::strerror(ENOENT) + "\n"), std::string::npos) << log;
    EXPECT_FALSE(controller.Document(0)->IsLoaded());
    EXPECT_EQ(CountScripts(*parts.view, "buildApp"), 0);

    // A user template is read from the "CustomTemplates" folder of the application data.
    const std::string folder = gPlatformServices->GetAppDataPath("CustomTemplates");
    // A standard template's text serves as the user template, so just the place it is read from
    // differs.
    std::ofstream(folder + "/Mine.xml") << StandardTemplateXml("Basic");
    parts.window->ChooseTemplate(1, "Mine", true);
    EXPECT_TRUE(controller.Document(0)->IsLoaded());
    EXPECT_EQ(CountScripts(*parts.view, "buildApp"), 1);
    EXPECT_EQ(CountScripts(*parts.view, "howEditTemplateModal"), 1);
    // The application data folder is shared with other tests, so the template must not be left
    // behind.
    fs::remove(folder + "/Mine.xml");

    // A file that is no template leaves the window as it is, its title refreshed.
    WindowParts& other = controller.NewWindowWithBrowser();
    SendAll(other);
    std::ofstream(folder + "/Broken.xml") << "not a template";
    ::testing::internal::CaptureStdout();
    other.window->ChooseTemplate(1, "Broken", false);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "MAJOR ERROR: COULD NOT OPEN TEMPLATE FILE\n");
    // The file was found but could not be read as a template, and the document stays unloaded just
    // as with a missing one.
    EXPECT_FALSE(controller.Document(1)->IsLoaded());
    EXPECT_EQ(other.shell->title, "Orvel Timeline 2 - Select Template");
    fs::remove(folder + "/Broken.xml");
}

TEST_F(WindowGateTest, UndoAndRedoActOnTheDocumentAndSetTheItems)
{
    WindowParts& parts = controller.NewWindowWithBrowser();
    SendAll(parts);
    parts.window->ChooseTemplate(0, "Basic", false);
    TestDocument* document = controller.Document(0);
    // Gives the document one step to undo, which is what the first case below starts from.
    document->AddBookmark("Mark", 0, 1.0);
    ASSERT_TRUE(document->CanUndo());

    struct Step {
        const char* command;
        bool canUndo;
        bool canRedo;
    };
    // The order matters: redo has something to do because undo ran just before it on the same
    // document.
    for (const Step& step : {Step{"undo", false, true}, Step{"redo", true, false}}) {
        SCOPED_TRACE(step.command);
        // FindScript returns an earlier match if there is one, so scripts of the previous command
        // have to go first.
        parts.view->scripts.clear();
        parts.window->DispatchCommand(step.command, false);
        EXPECT_EQ(document->CanUndo(), step.canUndo);
        EXPECT_EQ(document->CanRedo(), step.canRedo);
        // The first letter is left off, so its case does not matter. The fragments cannot be
        // confused: "disableToolbarItem" contains "isable" but not "nable".
        const std::string undo = step.canUndo ? "nableToolbarItem" : "isableToolbarItem";
        const std::string redo = step.canRedo ? "nableToolbarItem" : "isableToolbarItem";
        const int undoItem = FindScript(*parts.view, "undo");
        const int redoItem = FindScript(*parts.view, "redo");
        ASSERT_GE(undoItem, 0);
        ASSERT_GE(redoItem, 0);
        EXPECT_NE(parts.view->scripts[undoItem].find(undo), std::string::npos) << parts.view->scripts[undoItem];
        EXPECT_NE(parts.view->scripts[redoItem].find(redo), std::string::npos) << parts.view->scripts[redoItem];
    }

    // A matched command writes no log line.
    ::testing::internal::CaptureStdout();
    parts.window->DispatchCommand("cut", false);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(WindowGateTest, ArrangeAndGroupingItemsReachTheDocument)
{
    WindowParts& parts = controller.NewWindowWithBrowser();
    SendAll(parts);
    parts.window->ChooseTemplate(0, "Basic", false);
    TestDocument* document = controller.Document(0);
    OVEvent* first = document->AddEvent("First", "", "", false, "1 March 2001", "2 days", "{}");
    // There is a gap between the two: First begins on 1 March and lasts 2 days, Second begins on
    // 10 March. The commands below need such a gap to show an effect.
    OVEvent* second = document->AddEvent("Second", "", "", false, "10 March 2001", "1 day", "{}");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The selection is passed as event ids joined by a comma, and the arrange commands act on it.
    document->SelectionChanged(first->GetId().ToString() + "," + second->GetId().ToString());
    document->FlushEventGroup();
    const OVRangeProperty* date = document->GetViewModel()->GetRangeProperty();
    // Reads the position from the event at each call, so a value taken after a command shows the
    // moved event.
    auto start = [&](const OVEvent* event) { return event->GetRangeValue(date->GetId())->GetPosition()->GetValue(); };
    auto end = [&](const OVEvent* event) { return event->GetRangeValue(date->GetId())->GetEndPosition()->GetValue(); };

    ::testing::internal::CaptureStdout();
    parts.window->DispatchCommand("makeConsecutive", false);
    EXPECT_EQ(start(second), end(first));
    // The dependency runs from First to Second, so it is found among the predecessors of Second.
    parts.window->DispatchCommand("makeDependent", false);
    EXPECT_EQ(second->GetPredecessorDependencies(date->GetId()).size(), 1u);
    parts.window->DispatchCommand("removeAllDependencies", false);
    EXPECT_TRUE(second->GetPredecessorDependencies(date->GetId()).empty());
    // Neither event has a link, so there is nothing to attach. The command is here to show that it
    // is recognised and writes no log line, like the three before it.
    parts.window->DispatchCommand("attachLocalLinks", false);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

    struct Step {
        const char* command;
        bool grouped;
    };
    // The order leads from grouped to ungrouped and back, so each step has to change something.
    // The capitals in the last command show that the prefix is matched in either case.
    for (const Step& step : {Step{"lanePerson", true}, Step{"laneNone", false}, Step{"LANECategory", true}}) {
        SCOPED_TRACE(step.command);
        parts.view->scripts.clear();
        parts.window->DispatchCommand(step.command, false);
        EXPECT_EQ(!document->GetGroupByTypeGuid().empty(), step.grouped);
        const int item = FindScript(*parts.view, "sortEntities");
        ASSERT_GE(item, 0);
        // The sort item is usable only while the document is grouped. "enableToolbarItem" is not
        // part of "disableToolbarItem", so the search cannot take one for the other.
        EXPECT_NE(parts.view->scripts[item].find(step.grouped ? "enableToolbarItem" : "disableToolbarItem"),
                  std::string::npos)
            << parts.view->scripts[item];
    }
}

// A file on the start-up command line fails before any window exists: the failure is shown over
// the first window once that is on the screen (a box over a window not yet shown would stand
// alone), and only there.
TEST_F(WindowGateTest, AStartupFailureIsShownOverTheFirstWindowOnceItIsOnTheScreen)
{
    TemporaryFolder folder;
    const std::string missing = folder.Path() + "/Missing.orvelzip";
    controller.SetStartupCommandLine(missing);
    controller.ProcessStartupCommandLine();
    // No window was made for the missing file, so there is nothing yet to show the failure over.
    ASSERT_EQ(controller.GetDocumentCount(), 0);
    // The start-up goes on as the application object does when nothing opened.
    controller.NewDocument();
    WindowParts& first = controller.windows.back();
    first.view->InjectCreated();
    // Runs posted tasks too early on purpose: the browser exists but the window is still hidden,
    // so the message has to go on waiting.
    FakeTimer::RunPosted();
    EXPECT_FALSE(first.shell->visible);
    EXPECT_TRUE(first.prompts->shown.empty()) << "shown over a window that is not on the screen";

    SendAll(first);
    ASSERT_TRUE(first.shell->visible) << "the welcome screen did not show the window";
    FakeTimer::RunPosted();
    // The message every version shows, then the file and the system's reason.
    ASSERT_EQ(first.prompts->shown.size(), 1u);
    EXPECT_EQ(first.prompts->shown[0].kind, "warning");
    EXPECT_EQ(first.prompts->shown[0].caption, "Error Opening File: ");
    // The text is the message, an empty line, the path and then the system's reason on a line of
    // its own.
    EXPECT_EQ(first.prompts->shown[0].text,
              "Could not decompress file to temporary directory\n\n" + missing + "\n" + std::strerror(ENOENT));

    // The failure was used up by the first window, so a second one that becomes visible in the
    // same way shows nothing.
    WindowParts& second = controller.NewWindowWithBrowser();
    SendAll(second);
    FakeTimer::RunPosted();
    EXPECT_TRUE(second.prompts->shown.empty());
    EXPECT_EQ(first.prompts->shown.size(), 1u);
}

// Adds a folder for titled documents and a helper that opens a window with a ready page, which is
// where a close normally starts.
class WindowCloseTest : public WindowGateTest {
protected:
    TemporaryFolder folder;

    // A window showing a document from the "Basic" template.
    WindowParts& OpenWindow(const std::string& path = "")
    {
        WindowParts& parts = LoadedWindowAwaitingPage(controller);
        SendAll(parts);
        // With an empty path the document stays untitled, which decides between Save and Save As
        // on closing.
        if (!path.empty())
            controller.Document(controller.windows.size() - 1)->SetFilePath(path);
        return parts;
    }
};

TEST_F(WindowCloseTest, UnsavedChangesAnswers)
{
    // An empty answer means that no question is expected, so none is queued. The last three fields
    // are a failing save, whether the window closes and how many backups are made.
    struct Case {
        const char* name;
        bool modified;
        bool titled;
        const char* answer;
        bool failSave;
        bool closed;
        int backups;
    };
    const Case cases[] = {
        {"unmodified, titled: backup", false, true, "", false, true, 1},
        {"unmodified, untitled: no backup", false, false, "", false, true, 0},
        {"No: closes without a backup", true, true, "NO", false, true, 0},
        {"Cancel keeps the window", true, true, "CANCEL", false, false, 0},
        {"Yes, untitled: Save As cancelled keeps it", true, false, "YES", false, false, 0},
        {"Yes, titled: a failing save keeps it", true, true, "YES", true, false, 0},
        {"Yes, titled: saved, then closed with a backup", true, true, "YES", false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowParts& parts = OpenWindow(c.titled ? folder.Path() + "/Plan.orvelzip" : "");
        TestDocument* document = controller.Document(controller.windows.size() - 1);
        document->failSave = c.failSave;
        if (c.modified)
            document->SetModified();
        if (*c.answer)
            parts.prompts->answers.push_back(c.answer);

        // Kept as a number because a successful close destroys the document, and its id is needed
        // afterwards.
        const int32_t id = document->GetDocumentId();
        const bool result = parts.window->Close();
        // Backups of earlier cases remain in the controller's list, so just those with this
        // document's id are counted.
        EXPECT_EQ(std::count(controller.backups.begin(), controller.backups.end(), id), c.backups);
        EXPECT_EQ(result, c.closed);
        // A failing save tells why after the question.
        EXPECT_EQ(parts.prompts->shown.size(), c.modified ? (c.failSave ? 2u : 1u) : 0u);
        // An unmodified document closes without a question. A modified one gets exactly one, and a
        // failing save adds a second box with the error.
        if (c.modified) {
            EXPECT_EQ(parts.prompts->shown[0].caption, "Unsaved Changes");
            EXPECT_EQ(parts.prompts->shown[0].text, "Do you wish to save before closing?");
        }
        if (c.failSave && parts.prompts->shown.size() == 2) {
            EXPECT_EQ(parts.prompts->shown[1].caption, "Error Saving File: ");
        }
        EXPECT_EQ(parts.view->closed, c.closed);
        if (c.closed) {
            EXPECT_EQ(parts.window->GetDocument(), nullptr);
            EXPECT_EQ(controller.GetDocumentCount(), 0);
            EXPECT_FALSE(parts.timer->IsRunning(1));
            // The shell still exists when Close returns. The posted tasks run after these checks,
            // since they finish the closing.
            EXPECT_FALSE(parts.shell->destroyed);
            FakeTimer::RunPosted();
        } else {
            EXPECT_EQ(controller.GetDocumentCount(), 1);
            // Leave it for the next case.
            document->failSave = false;
            // The window refused to close, so it is closed without saving here. Otherwise the next
            // case would count two documents instead of one.
            parts.prompts->answers.push_back("NO");
            ASSERT_TRUE(parts.window->Close());
            FakeTimer::RunPosted();
        }
    }
}

TEST_F(WindowCloseTest, CancelledCloseKeepsTheAutosavePair)
{
    WindowParts& parts = OpenWindow(folder.Path() + "/Plan.orvelzip");
    TestDocument* document = controller.Document(controller.windows.size() - 1);
    int removals = 0;
    // The document writes to this counter through the pointer, so the counter has to outlive it.
    document->autosaveRemovals = &removals;
    document->SetModified();

    parts.prompts->answers.push_back("CANCEL");
    // True means that the request was delivered, not that the window closed. The window's own
    // Close returns false on the same answer.
    EXPECT_TRUE(document->RequestClose());
    EXPECT_EQ(removals, 0) << "the recovery copy of the unsaved edits is gone";
    EXPECT_FALSE(parts.view->closed);
    ASSERT_EQ(controller.GetDocumentCount(), 1);

    // A close that goes through destroys the document, and its destruction removes the pair.
    parts.prompts->answers.push_back("NO");
    EXPECT_TRUE(document->RequestClose());
    EXPECT_TRUE(parts.view->closed);
    EXPECT_EQ(controller.GetDocumentCount(), 0);
    FakeTimer::RunPosted();
}

TEST_F(WindowCloseTest, CloseBeforeTheBrowserExistsRunsOnceItIsCreated)
{
    controller.NewDocument();
    WindowParts& parts = controller.windows.back();
    // The result is true although nothing has closed yet: the request is remembered until there is
    // a browser to close.
    EXPECT_TRUE(parts.window->Close());
    EXPECT_FALSE(parts.view->closed);
    EXPECT_EQ(controller.GetDocumentCount(), 1);

    parts.view->InjectCreated();
    EXPECT_TRUE(parts.view->closed);
    // The remembered close comes before the page load, so the new browser is closed without
    // loading anything.
    EXPECT_TRUE(parts.view->loadedUrls.empty());
    EXPECT_EQ(controller.GetDocumentCount(), 0);
    FakeTimer::RunPosted();
}

TEST_F(WindowCloseTest, OnlyTheLastWindowWritesTheReopenList)
{
    const std::string list = OVGTKApplicationController::GetReopenListPath();
    // The list lives outside the test folder, and one left by an earlier run would fail the check
    // that none is written too early.
    fs::remove(list);
    WindowParts& first = OpenWindow(folder.Path() + "/One.orvelzip");
    WindowParts& second = OpenWindow(folder.Path() + "/Two.orvelzip");
    OpenWindow();  // untitled
    // An untitled and a titled window close while another is still open. Neither may write the
    // list.
    controller.Parts(2).window->Close();
    first.window->Close();
    EXPECT_FALSE(FileExists(list));

    second.window->Close();
    ASSERT_TRUE(FileExists(list));
    std::ifstream in(list);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<File>" + folder.Path() + "/Two.orvelzip</File>"), std::string::npos) << text;
    // The list holds what is open at the last close, so a document closed before that is not in
    // it.
    EXPECT_EQ(text.find("One.orvelzip"), std::string::npos) << text;
    fs::remove(list);
    FakeTimer::RunPosted();
}

TEST_F(WindowCloseTest, PlacementIsStoredOnCloseAndRestoredOnlyWhenComplete)
{
    WindowParts& parts = OpenWindow();
    // The fields are state, top, left, bottom and right, as the stored values show: top 20, left
    // 10, bottom 720, right 1010. The state is stored as the number 3.
    parts.shell->placement = {WindowShell::kMaximised, 20, 10, 720, 1010};
    parts.window->Close();
    FakeTimer::RunPosted();
    EXPECT_EQ(preferences.values["WindowRestoreState"].GetInt(), 3);
    EXPECT_EQ(preferences.values["WindowRestoreTop"].GetInt(), 20);
    EXPECT_EQ(preferences.values["WindowRestoreLeft"].GetInt(), 10);
    EXPECT_EQ(preferences.values["WindowRestoreBottom"].GetInt(), 720);
    EXPECT_EQ(preferences.values["WindowRestoreRight"].GetInt(), 1010);

    // The next window comes up where the last one was.
    WindowParts& next = OpenWindow();
    ASSERT_TRUE(next.shell->appliedPlacement.has_value());
    EXPECT_EQ(next.shell->appliedPlacement->state, WindowShell::kMaximised);
    EXPECT_EQ(next.shell->appliedPlacement->top, 20);
    EXPECT_EQ(next.shell->appliedPlacement->left, 10);
    EXPECT_EQ(next.shell->appliedPlacement->bottom, 720);
    EXPECT_EQ(next.shell->appliedPlacement->right, 1010);

    // Each pass takes away one of the five values. Even a single gap means that no placement is
    // applied, since the remaining four do not describe a usable window position.
    for (const char* missing :
         {"WindowRestoreState", "WindowRestoreTop", "WindowRestoreLeft", "WindowRestoreBottom", "WindowRestoreRight"}) {
        SCOPED_TRACE(missing);
        // The value is kept and put back at the end of the pass, so the next one again has exactly
        // one gap.
        const FLLibrary::FLData kept = preferences.values[missing];
        preferences.values.erase(missing);
        WindowParts& window = OpenWindow();
        // Without a stored placement the window must still appear.
        EXPECT_TRUE(window.shell->visible);
        EXPECT_FALSE(window.shell->appliedPlacement.has_value());
        preferences.values[missing] = kept;
    }
}

// A message box runs the main loop; the autosave timer firing inside it must not save the
// document the user is being asked about.
TEST_F(WindowCloseTest, AutosaveWaitsWhileAMessageBoxIsOpen)
{
    WindowParts& parts = OpenWindow(folder.Path() + "/Plan.orvelzip");
    TestDocument* document = controller.Document(0);
    document->SetModified();
    ASSERT_TRUE(document->NeedsAutosave());
    // Runs while the question is open, as the main loop of a real box would. The timer does fire,
    // so the missing autosave comes from the open box and not from a stopped timer.
    parts.prompts->whileOpen = [&] { EXPECT_TRUE(parts.timer->Fire(1)); };
    parts.prompts->answers.push_back("CANCEL");
    EXPECT_FALSE(parts.window->Close());
    EXPECT_EQ(document->autosaveCount, 0);

    // With the box closed, the same timer saves at its next firing, so the skipped autosave is
    // postponed and not lost.
    EXPECT_TRUE(parts.timer->Fire(1));
    EXPECT_EQ(document->autosaveCount, 1);
    EXPECT_TRUE(parts.timer->Fire(1));
    EXPECT_EQ(document->autosaveCount, 1);  // nothing changed since
}

// Page calls that arrive while a message box runs its loop wait until it is closed, and then
// run in the order they came.
TEST_F(WindowCloseTest, PageCallsWaitWhileAMessageBoxIsOpen)
{
    WindowParts& parts = LoadedWindowAwaitingPage(controller);
    // One of the three events arrives normally. The other two come inside the box, so the gate
    // would open there if they were handled at once.
    Send(parts, PageEvent::LoadEnd);
    TestDocument* document = controller.Document(0);
    document->SetModified();
    // Posing as the main loop of the box, this delivers the two missing events and then fires the
    // retry timer.
    parts.prompts->whileOpen = [&] {
        Send(parts, PageEvent::ReadyForData);
        Send(parts, PageEvent::JavascriptReady);
        EXPECT_EQ(CountScripts(*parts.view, "buildApp"), 0);
        // The retry timer fires inside the box too, and still waits.
        EXPECT_TRUE(parts.timer->Fire(OVWKTimelineWindow::kDeferredMessageTimerId));
        EXPECT_EQ(CountScripts(*parts.view, "buildApp"), 0);
    };
    parts.prompts->answers.push_back("CANCEL");
    EXPECT_FALSE(parts.window->Close());
    // Closing the box does not run the waiting calls by itself; that happens when the retry timer
    // fires next.
    EXPECT_EQ(CountScripts(*parts.view, "buildApp"), 0);

    EXPECT_TRUE(parts.timer->Fire(OVWKTimelineWindow::kDeferredMessageTimerId));
    EXPECT_EQ(CountScripts(*parts.view, "window.welcomeScreen=null; window.buildApp();"), 1);
    EXPECT_TRUE(parts.window->IsGateOpen());
    // Nothing is left waiting, so the retry timer has been stopped.
    EXPECT_FALSE(parts.timer->IsRunning(OVWKTimelineWindow::kDeferredMessageTimerId));

    // With no box open, calls are handled at once.
    parts.view->InjectMessageText("toolbarItemClick", R"([1, "redo", false])");
    EXPECT_FALSE(parts.timer->IsRunning(OVWKTimelineWindow::kDeferredMessageTimerId));
}

TEST_F(WindowGateTest, TitleFollowsTheDocument)
{
    WindowParts& parts = controller.NewWindowWithBrowser();
    EXPECT_EQ(parts.shell->title, "Orvel Timeline 2 - Select Template");
    SendAll(parts);
    parts.window->ChooseTemplate(0, "Basic", false);
    EXPECT_EQ(parts.shell->title, "Orvel Timeline 2 - Untitled");
    // The title takes the file name without folder and ending. The path need not exist, and the
    // title changes when it is updated, not when the path is set.
    controller.Document(0)->SetFilePath("/home/someone/Plans/Summer Plan.orvelzip");
    parts.window->UpdateWindowTitle();
    EXPECT_EQ(parts.shell->title, "Orvel Timeline 2 - Summer Plan");
}

TEST(WindowDragTest, OnlyFragmentsOfTheOwnPageAreAccepted)
{
    // A drag consists of two flags for file and link, a list of file names and the address of the
    // page a fragment comes from. Setting one of them per case shows that each is enough for a
    // refusal.
    struct Case {
        const char* name;
        OVWKTimelineWindow::DragData drag;
        bool refused;
    };
    const Case cases[] = {
        {"file", {true, false, {}, ""}, true},
        {"link", {false, true, {}, ""}, true},
        {"file names", {false, false, {"/tmp/a.png"}, ""}, true},
        {"fragment of another page", {false, false, {}, "https://example.org/page"}, true},
        {"host that only begins like ours", {false, false, {}, "orvel-app://application.example/"}, true},
        {"fragment of the own page", {false, false, {}, "orvel-app://app/template.html"}, false},
        {"own origin, other case", {false, false, {}, "ORVEL-APP://APP/template.html"}, false},
        {"own origin alone", {false, false, {}, "orvel-app://app"}, false},
        {"fragment without a base", {false, false, {}, ""}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // True means that the drag is refused. A host that merely begins like ours is refused too,
        // so comparing leading characters is not enough: the host name has to end where ours ends.
        EXPECT_EQ(OVWKTimelineWindow::OnDragEnter(c.drag), c.refused);
    }
}

// Upgrading adds to the recent files, so the global list is replaced by one stored in the test
// folder. TearDown puts the old pointer back before the temporary list is destroyed with the
// fixture.
class WindowUpgradeTest : public WindowGateTest {
protected:
    TemporaryFolder folder;
    std::unique_ptr<OVRecentFileList> recent;
    // Borrowed from the global and not owned here; it is kept just to be put back.
    OVRecentFileList* previous = nullptr;

    void SetUp() override
    {
        previous = gRecentFileList;
        recent = std::make_unique<OVRecentFileList>(folder.Path() + "/RecentFiles.xml", "orvelzip");
        gRecentFileList = recent.get();
    }
    void TearDown() override { gRecentFileList = previous; }

    // A document read from an older file at `path`, sent into a ready page.
    WindowParts& SendOldDocument(const std::string& path, bool failSave)
    {
        WindowParts& parts = LoadedWindowAwaitingPage(controller);
        TestDocument* document = controller.Document(controller.windows.size() - 1);
        // Path, old format flag and failing save are set before the page events arrive, because
        // sending the document into the page is what starts the upgrade.
        document->SetFilePath(path);
        document->SetOpenedFromOldFormat(true);
        document->failSave = failSave;
        SendAll(parts);
        return parts;
    }
};

TEST_F(WindowUpgradeTest, NewNameAndBackupNameSkipTakenNames)
{
    const std::string dir = folder.Path();
    Touch(dir + "/Plan.orvel2");
    Touch(dir + "/Plan.orvelzip");
    Touch(dir + "/Plan Backup.orvel2");
    // "Plan" is taken in the new format, so the copy becomes "Plan 2". "Plan Backup" is taken as
    // well, so the old file becomes "Plan Backup 2".
    WindowParts& parts = SendOldDocument(dir + "/Plan.orvel2", false);
    TestDocument* document = controller.Document(0);

    EXPECT_EQ(document->GetPath(), dir + "/Plan 2.orvelzip");
    EXPECT_TRUE(FileExists(dir + "/Plan 2.orvelzip"));
    EXPECT_TRUE(FileExists(dir + "/Plan Backup 2.orvel2"));
    // The old file no longer exists under its own name, while the files that held the taken names
    // stay.
    EXPECT_FALSE(FileExists(dir + "/Plan.orvel2"));
    EXPECT_TRUE(FileExists(dir + "/Plan.orvelzip"));
    EXPECT_TRUE(FileExists(dir + "/Plan Backup.orvel2"));
    EXPECT_FALSE(document->WasOpenedFromOldFormat());
    ASSERT_FALSE(recent->GetPaths().empty());
    // The upgraded file goes to the front of the recent files, under its new name.
    EXPECT_EQ(recent->GetPaths()[0], dir + "/Plan 2.orvelzip");

    // Two boxes appear in a fixed order: the notice about the upgrade, then the question about
    // linked images.
    ASSERT_EQ(parts.prompts->shown.size(), 2u);
    EXPECT_EQ(parts.prompts->shown[0].caption, "Your timeline file has been upgraded.");
    EXPECT_EQ(parts.prompts->shown[1].caption,
              "Would you like to import locally linked image files into your timeline file?");

    // A later reload does not offer the upgrade again.
    parts.window->ReloadDocument();
    EXPECT_EQ(parts.prompts->shown.size(), 2u);
}

// OK to importing locally linked images makes each event's local image link its image; Cancel
// leaves the link.
TEST_F(WindowUpgradeTest, OkToImportingLocalImagesEmbedsThem)
{
    for (const char* answer : {"OK", "CANCEL"}) {
        SCOPED_TRACE(answer);
        // Each answer works in a folder of its own, so names taken in the first pass do not change
        // the second.
        const std::string dir = folder.Path() + "/" + answer;
        std::filesystem::create_directories(dir);
        Touch(dir + "/Plan.orvel2");
        std::ofstream(dir + "/picture.png", std::ios::binary) << "png";
        WindowParts& parts = LoadedWindowAwaitingPage(controller);
        TestDocument* document = controller.Document(controller.windows.size() - 1);
        OVEvent* event = document->AddEvent("Pictured", "Blue", "", false, "1 Jan 2000", "1 day", "{}");
        ASSERT_NE(event, nullptr);
        const Guid link = Guid::NewGuid();
        // The link is a file address with the full path of the picture written above, which is
        // what makes it a local image.
        document->GetTimeline()->AddEventLink(event->GetId(), link, "file://" + dir + "/picture.png", "picture.png",
                                              "picture.png");
        document->SetFilePath(dir + "/Plan.orvel2");
        document->SetOpenedFromOldFormat(true);
        // Just one answer is queued, and it has to reach the import question, the last box shown.
        parts.prompts->answers.push_back(answer);
        SendAll(parts);

        ASSERT_EQ(parts.prompts->shown.back().caption,
                  "Would you like to import locally linked image files into your timeline file?");
        const bool imported = std::string(answer) == "OK";
        // Stops the test on a mismatch, because the image is dereferenced below when it was
        // imported.
        ASSERT_EQ(event->GetImage() != nullptr, imported);
        // Importing replaces the link: with OK the event has an image and no link, with Cancel the
        // link and no image.
        EXPECT_EQ(event->GetExternalLinks().empty(), imported);
        if (imported) {
            std::ifstream copy(event->GetImage()->GetFilePath(), std::ios::binary);
            // The image is compared byte for byte with the text that was written as the picture.
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), std::istreambuf_iterator<char>()), "png");
        }
    }
}

TEST_F(WindowUpgradeTest, FailedSaveKeepsTheOldFileAndSaysSo)
{
    const std::string dir = folder.Path();
    Touch(dir + "/Plan.orvel2");
    // Gives the recent files one entry, so that an entry added by mistake would show in the
    // comparison below.
    recent->AddPath(dir + "/Other.orvelzip");
    WindowParts& parts = SendOldDocument(dir + "/Plan.orvel2", true);
    TestDocument* document = controller.Document(0);

    EXPECT_EQ(document->GetPath(), dir + "/Plan.orvel2");
    EXPECT_TRUE(FileExists(dir + "/Plan.orvel2"));
    // The old file is not renamed until the new one has been saved, so a failing save leaves no
    // backup.
    EXPECT_FALSE(FileExists(dir + "/Plan Backup.orvel2"));
    EXPECT_FALSE(FileExists(dir + "/Plan.orvelzip"));
    // The document still counts as an old one and keeps its old path, as if the upgrade had not
    // been tried.
    EXPECT_TRUE(document->WasOpenedFromOldFormat());
    EXPECT_EQ(recent->GetPaths(), std::vector<std::string>{dir + "/Other.orvelzip"});
    // The error is the sole box: neither the upgrade notice nor the import question may follow a
    // failed save.
    ASSERT_EQ(parts.prompts->shown.size(), 1u);
    EXPECT_EQ(parts.prompts->shown[0].caption, "Error Saving File: ");
    // The message names the new file that could not be written, not the old one that was read.
    EXPECT_EQ(parts.prompts->shown[0].text, "Could not write " + dir + "/Plan.orvelzip");
}

// A help command opens the one Tips window on the chosen tutorial; a second one reuses it.
TEST_F(WindowGateTest, TipsCommandsShareOneTipsWindow)
{
    // The page of this window is not started, as showing tips does not depend on it.
    WindowParts& parts = controller.NewWindowWithBrowser();
    parts.window->ShowTips("GettingStarted", 44, "Getting Started Tutorial");
    OVTipsWindow* tips = controller.GetTipsWindow();
    ASSERT_NE(tips, nullptr);
    FakeBrowserView* view = controller.tipsView;
    // As with a timeline window, the address waits until the browser has been created.
    EXPECT_TRUE(view->loadedUrls.empty());
    view->InjectCreated();
    // The folder and the number passed to ShowTips become the two query values of the page
    // address, and the third argument ends the title.
    EXPECT_EQ(view->loadedUrls,
              std::vector<std::string>{"orvel-app://app/Teardown.html?folder=GettingStarted&pages=44"});
    EXPECT_EQ(view->title, "Orvel Timeline - Getting Started Tutorial");
    view->InjectLoadFinished(view->loadedUrls.back());

    parts.window->ShowTips("Syncing", 49, "Syncing Tutorial");
    // The same pointer shows that the second call reused the window; its browser goes to the new
    // address and its title changes with it.
    EXPECT_EQ(controller.GetTipsWindow(), tips);
    EXPECT_EQ(view->loadedUrls.back(), "orvel-app://app/Teardown.html?folder=Syncing&pages=49");
    EXPECT_EQ(view->title, "Orvel Timeline - Syncing Tutorial");
    EXPECT_TRUE(view->visible);
    controller.CloseTipsWindow();
    // The closed window lets itself go in a posted task; run it, whichever test comes next.
    FakeTimer::RunPosted();
}
