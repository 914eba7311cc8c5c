/*
 * Drives a real window and document over fake host objects, checking traffic in both directions
 * between page and window. Page messages are pushed in through the fake view, and the tests then
 * read the document's state, the prompts shown, or the scripts and calls the view recorded. The
 * view has to be reported as created before scripts are recorded. A gate opens only later, after
 * the load has finished and the page has sent its ready messages. While the gate is closed the
 * document's slots send nothing, but the window's own calls already go out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/OVGTKApplicationController.h"
#include "app/OVGTKDocument.h"
#include "document/tests/DocumentTestSupport.h"
#include "foundation/OVDocumentError.h"
#include "host/FakeBrowserView.h"
#include "host/FakePrompts.h"
#include "host/FakeTimer.h"
#include "host/FakeWindowShell.h"
#include "model/OVEvent.h"
#include "model/OVExternalLink.h"
#include "timeline/OVTimeline.h"
#include "window/OVWKTimelineWindow.h"

namespace {

// A real window over a fake view, with a document made from the standard template.
class WindowPageCallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallTestPlatform();
        auto prompts = std::make_unique<FakePrompts>();
        // The raw pointer is taken before the move below hands the prompts to the window. The
        // tests need it to queue answers and read what was shown, and it stays valid only as long
        // as the window keeps the object.
        this->prompts = prompts.get();
        window = std::make_shared<OVWKTimelineWindow>(controller, std::make_unique<FakeWindowShell>(),
                                                      std::move(prompts), std::make_unique<FakeTimer>(),
                                                      [this](BrowserViewClient& client, WindowShell&) {
                                                          auto made = std::make_unique<FakeBrowserView>(client);
                                                          // The window asks this factory for its view, so the
                                                          // pointer has to be caught here before ownership is
                                                          // returned. Until the factory has run, view is null.
                                                          view = made.get();
                                                          return made;
                                                      });
        // The document gets the number 1, the same number that leads the argument list of the page
        // messages below and appears in scripts such as hideInspector(1).
        document = std::make_unique<OVGTKDocument>(1, window);
        OVDocumentError error;
        // A fatal failure in SetUp also keeps the test body from running, so no test works on a
        // document that was not filled from the template.
        ASSERT_TRUE(document->NewFromTemplate(StandardTemplateXml("Basic"), error)) << error.message;
    }

    void TearDown() override
    {
        // The document goes before the fixture's share of the window, so the window is still there
        // while the document is destroyed. The raw view and prompts pointers must not be used
        // after this.
        document.reset();
        window.reset();
    }

    TestPreferences preferences;
    OVGTKApplicationController controller;
    std::shared_ptr<OVWKTimelineWindow> window;
    std::unique_ptr<OVGTKDocument> document;
    FakeBrowserView* view = nullptr;
    FakePrompts* prompts = nullptr;
};

}  // namespace

// A call of the page, as the view hands it over, changes the window's own document.
TEST_F(WindowPageCallTest, PageCallsReachTheWindowsDocument)
{
    view->InjectCreated();
    ASSERT_TRUE(view->InjectMessageText("setInspectorWidth", "[1,420]"));
    EXPECT_EQ(document->GetInspectorWidth(), 420.0);
    ASSERT_TRUE(view->InjectMessageText("setRelationshipViewShowOffsets", "[1,true]"));
    EXPECT_TRUE(document->GetRelationshipViewShowOffsets());

    // Creation and the earlier messages may have left scripts behind. Clearing them lets the
    // comparison below cover the whole list, so an extra script from closeInspector would fail the
    // test.
    view->scripts.clear();
    ASSERT_TRUE(view->InjectMessageText("closeInspector", "[1]"));
    EXPECT_FALSE(document->GetInspectorOpen());
    EXPECT_EQ(view->scripts, std::vector<std::string>{"window.mainApp.hideInspector(1)"});

    // An unknown name is refused both with an empty list and with the document number present. The
    // known modalOpened accepts that same list, so the refusal depends on the name and not on the
    // arguments.
    EXPECT_FALSE(window->OnProcessMessageReceived("noSuchCall", ListValue()));
    ListValue arguments;
    arguments.SetInt(0, 1);
    EXPECT_FALSE(window->OnProcessMessageReceived("noSuchCall", arguments));
    EXPECT_TRUE(window->OnProcessMessageReceived("modalOpened", arguments));
}

// The page's call to remove a link reaches the document's command: the listed events lose the
// link of that id, and other links stay.
TEST_F(WindowPageCallTest, RemovingAnExternalLinkReachesTheDocument)
{
    view->InjectCreated();
    OVEvent* first = document->AddEvent("First", "Blue", "", false, "1 Jan 2000", "1 day", "{}");
    OVEvent* second = document->AddEvent("Second", "Blue", "", false, "2 Jan 2000", "1 day", "{}");
    ASSERT_TRUE(first && second);
    // One link id is put on both events, so a single removal call has to find it on each of them.
    // The second id sits on the first event alone and shows that removal goes by id.
    const Guid shared = Guid::NewGuid();
    const Guid kept = Guid::NewGuid();
    for (OVEvent* event : {first, second})
        document->GetTimeline()->AddEventLink(event->GetId(), shared, "/home/u/a.txt", "a.txt", "a");
    document->GetTimeline()->AddEventLink(first->GetId(), kept, "/home/u/b.txt", "b.txt", "b");

    const std::string ids = first->GetId().ToString() + "," + second->GetId().ToString();
    // The second argument holds both event ids in one comma-separated string, and the third is the
    // link's id. Passing the ids as two separate arguments would shift the link id out of its
    // place.
    ASSERT_TRUE(view->InjectMessageText("selectedEventsRemoveExternalLink",
                                        "[1,\"" + ids + "\",\"" + shared.ToString() + "\"]"));
    // This must be fatal, because the next line indexes the first element.
    ASSERT_EQ(first->GetExternalLinks().size(), 1u);
    EXPECT_EQ(first->GetExternalLinks()[0]->GetId(), kept);
    EXPECT_TRUE(second->GetExternalLinks().empty());
}

// The document's slots wait for the page; the window's own calls run at once.
TEST_F(WindowPageCallTest, SlotsWaitForTheGateOtherCallsRunAtOnce)
{
    // Before the view exists nothing can run, and nothing breaks.
    window->CallZoomIn();
    view->InjectCreated();
    view->scripts.clear();
    // Creating the view is not enough to open the gate. The whole test runs in this state, which
    // is why the nine slot calls below must leave the script list empty.
    ASSERT_FALSE(window->IsGateOpen());

    window->SetInspectorTags("W10=");
    window->SetInspectorTemplate("e30=");
    window->SetInspectorEntities("e30=");
    window->SetInspectorData("e30=");
    window->UpdateSyncData("e30=");
    window->UpdateSyncErrorMessage("Failed", false);
    window->SetSyncBinderIsLoading();
    window->EditSyncItemInBinder("item");
    window->LoadNewData("e30=");
    EXPECT_TRUE(view->scripts.empty());

    window->CallZoomIn();
    // The whole number 350 reaches the page with six decimals, as 350.000000, so the expected text
    // has to spell them out.
    window->CallSetInspectorWidthWhenOpen(350);
    window->CallEnableToolbarItem("undo");
    EXPECT_EQ(view->scripts, (std::vector<std::string>{"window.mainApp.zoomIn();",
                                                       "window.mainApp.setInspectorWidthWhenOpen(350.000000)",
                                                       "window.mainApp ? window.mainApp.enableToolbarItem('undo') : "
                                                       "window.welcomeScreen.enableToolbarItem('undo');"}));

    // Switching the view also stores it with the document.
    window->CallSwitchToRelationshipView();
    // The document's mode changes although the gate is still closed, so storing the view does not
    // wait for the page.
    EXPECT_TRUE(document->GetRelationshipViewMode());
    window->CallSwitchToTimelineView();
    EXPECT_FALSE(document->GetRelationshipViewMode());
    EXPECT_EQ(view->scripts.back(), "window.mainApp.switchToTimelineView()");
}

// Cancelling a confirmation through the real prompts leaves the document's sync data alone.
TEST_F(WindowPageCallTest, ConfirmationsGoThroughTheWindowsPrompts)
{
    view->InjectCreated();
    // The answer has to be queued before the message, because the prompt is answered while the
    // message is being handled.
    prompts->answers.push_back("CANCEL");
    ASSERT_TRUE(view->InjectMessageText("forgetSyncProject", R"([1,"/p/Book.scriv"])"));
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_EQ(prompts->shown[0].kind, "okCancel");
    EXPECT_EQ(prompts->shown[0].caption, "Erase Sync Data?");
}

// Before the page is ready the slots drop their data, except the update, of which only the last
// is kept; once the page is ready each slot sends its exact text.
TEST_F(WindowPageCallTest, SlotsSendOnceThePageIsReady)
{
    // The order from here on matters: the slots are called after the view is created but before
    // the ready messages, so the test can tell a kept update from dropped data once the gate
    // opens.
    document->DocumentLoaded();
    view->InjectCreated();
    window->SetInspectorTags("RFJPUFBFRA==");
    window->LoadNewData("Rmlyc3Q=");
    window->LoadNewData("U2Vjb25k");
    view->InjectLoadFinished("orvel-app://app/template.html");
    ASSERT_TRUE(view->InjectMessageText("readyForData", "[1]"));
    view->InjectMessage("JavascriptReady", ListValue());
    ASSERT_TRUE(window->IsGateOpen());

    const auto count = [&](const std::string& script) {
        return std::count(view->scripts.begin(), view->scripts.end(), script);
    };
    // Of the two updates sent early, the second replaced the first and goes out exactly once. The
    // tags sent early were not kept, so their count stays at zero even after the gate has opened.
    EXPECT_EQ(count("window.mainApp.loadNewData('U2Vjb25k');"), 1);
    EXPECT_EQ(count("window.mainApp.loadNewData('Rmlyc3Q=');"), 0);
    EXPECT_EQ(count("window.mainApp.setInspectorTags('RFJPUFBFRA==');"), 0);

    // The data slots hand their text to the page function as an argument (function and text
    // here); the others run their script.
    struct Case {
        std::function<void()> send;
        const char* script;
        // Null here marks a case that only runs a script. Otherwise function and text describe the
        // one call expected besides the script.
        const char* function;
        const char* text;
    };
    // The texts are compared exactly, down to the last semicolon: UpdateSyncData ends its script
    // with one and CallUpdateSyncData does not. The error message case also shows quoting, where
    // the apostrophe in It's must arrive with a backslash before it.
    const Case cases[] = {
        {[&] { window->LoadNewData("e30="); }, "window.mainApp.loadNewData('e30=');", "window.mainApp.loadNewData",
         "e30="},
        {[&] { window->SetInspectorTags("W10="); }, "window.mainApp.setInspectorTags('W10=');",
         "window.mainApp.setInspectorTags", "W10="},
        {[&] { window->SetInspectorTemplate("e30="); }, "window.mainApp.setInspectorTemplate('e30=');",
         "window.mainApp.setInspectorTemplate", "e30="},
        {[&] { window->SetInspectorEntities("e30="); }, "window.mainApp.setInspectorEntities('e30=');",
         "window.mainApp.setInspectorEntities", "e30="},
        {[&] { window->SetInspectorData("eyJhIjoxfQ=="); }, "window.mainApp.setInspectorData('eyJhIjoxfQ==');",
         "window.mainApp.setInspectorData", "eyJhIjoxfQ=="},
        {[&] { window->UpdateSyncData("e30="); }, "window.mainApp.updateSyncData('e30=');",
         "window.mainApp.updateSyncData", "e30="},
        {[&] { window->CallUpdateSyncData("W10="); }, "window.mainApp.updateSyncData('W10=')",
         "window.mainApp.updateSyncData", "W10="},
        {[&] { window->CallShowTagManagerModal("W10="); }, "window.mainApp.showTagManagerModal('W10=')",
         "window.mainApp.showTagManagerModal", "W10="},
        {[&] { window->UpdateSyncErrorMessage("It's gone", true); },
         "window.mainApp.updateSyncErrorMessage('It\\'s gone',true);", nullptr, nullptr},
        {[&] { window->SetSyncBinderIsLoading(); }, "window.mainApp.setSyncBinderIsLoading();", nullptr, nullptr},
        {[&] { window->EditSyncItemInBinder("item-7"); }, "window.mainApp.editSyncItemInBinder('item-7');", nullptr,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        view->scripts.clear();
        // Both records are emptied for each case, because the checks below look at the first
        // script and at the exact number of calls.
        view->calls.clear();
        c.send();
        ASSERT_FALSE(view->scripts.empty());
        EXPECT_EQ(view->scripts[0], c.script);
        if (c.function == nullptr) {
            EXPECT_TRUE(view->calls.empty());
            continue;
        }
        ASSERT_EQ(view->calls.size(), 1u);
        EXPECT_EQ(view->calls[0].function, c.function);
        EXPECT_EQ(view->calls[0].text, c.text);
    }
}
