/*
 * Runs the real About, Tips, Preferences and Update windows, mostly through the real application
 * controller, over fake browser views, timers and prompts. A test plays the browser: it reports
 * the view as created, sends the page's messages or a finished load, then looks at the addresses,
 * scripts and visibility the view recorded. Scripts for a page wait until the view exists and both
 * of its announcements have come, so the order of the injected calls is part of what is tested.
 * Work put off by a closing window, its deletion included, runs when the test calls
 * FakeTimer::RunPosted, after which the old window and view must not be touched.
 */
#include <glib.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/json.h>

#include "app/OVGTKApplicationController.h"
#include "app/OVWKAboutWindow.h"
#include "app/OVWKPreferencesWindow.h"
#include "app/OVWKTipsWindow.h"
#include "app/OVWKUpdateWindow.h"
#include "app/tests/ShellTestFiles.h"
#include "app/tests/UpdateTestSupport.h"
#include "foundation/OVGTKPlatformServices.h"
#include "foundation/OVGTKSystemInfo.h"
#include "foundation/OVPreferences.h"
#include "host/FakeBrowserView.h"
#include "host/FakePrompts.h"
#include "host/FakeTimer.h"

using shell_test::TempFolder;

namespace {

// Preferences in memory, as the store hands them out.
class MemoryPreferences : public OVPreferences {
public:
    // Takes the place of the global store for its own lifetime and then puts the earlier one back,
    // so nested instances must go in reverse order of their making.
    MemoryPreferences() : previous(gPreferences) { gPreferences = this; }
    ~MemoryPreferences() override { gPreferences = previous; }
    FLLibrary::FLData Get(const std::string& key) override
    {
        // Looks the key up without adding it, so reading a missing preference leaves the map as it
        // was. The empty value returned is how tests tell "not stored" from a stored false or 0.
        auto found = values.find(key);
        return found == values.end() ? FLLibrary::FLData() : found->second;
    }
    void Set(const std::string& key, const FLLibrary::FLData& value) override { values[key] = value; }

    std::map<std::string, FLLibrary::FLData> values;

private:
    OVPreferences* previous;
};

// Small windows over fake views; the folder picker answers what the test put in `pickedFolder`.
class FakeSmallWindowFactory : public OVWindowFactory {
public:
    explicit FakeSmallWindowFactory(OVGTKApplicationController& controller) : controller(controller) {}

    // No test here asks for a timeline window.
    std::shared_ptr<OVTimelineWindow> CreateTimelineWindow() override { return nullptr; }
    std::shared_ptr<OVAboutWindow> CreateAboutWindow() override
    {
        // Counting the windows made lets a test tell one that was reused from one made anew.
        ++made;
        return std::make_shared<OVWKAboutWindow>(controller, std::make_unique<FakeTimer>(), Maker());
    }
    std::shared_ptr<OVPreferencesWindow> CreatePreferencesWindow() override
    {
        ++made;
        // The picker reads `pickedFolder` when the page asks for a folder, not when the window is
        // made, so a test can set its answer after the window exists.
        return std::make_shared<OVWKPreferencesWindow>(
            controller, std::make_unique<FakeTimer>(), Maker(), [this] { return pickedFolder; },
            [this](const std::string& path) { openedFolders.push_back(path); });
    }
    std::shared_ptr<OVTipsWindow> CreateTipsWindow() override
    {
        ++made;
        return std::make_shared<OVWKTipsWindow>(controller, std::make_unique<FakeTimer>(), Maker());
    }
    std::shared_ptr<OVUpdateWindow> CreateUpdateWindow() override
    {
        ++made;
        return std::make_shared<OVWKUpdateWindow>(controller, std::make_unique<FakeTimer>(), Maker());
    }

    // Not owned: it points into a window and is replaced at the next making. Fetch it again after
    // each new window, and drop it once the window is deleted.
    FakeBrowserView* view = nullptr;  // of the window made last
    int made = 0;
    std::string pickedFolder;
    std::vector<std::string> openedFolders;

private:
    SmallBrowserViewMaker Maker()
    {
        // The window calls this to get its view and then owns it, while the factory keeps a plain
        // pointer. The local `made` hides the counter of the same name.
        return [this](BrowserViewClient& client) {
            auto made = std::make_unique<FakeBrowserView>(client);
            view = made.get();
            return made;
        };
    }

    OVGTKApplicationController& controller;
};

class SmallWindowTest : public ::testing::Test {
protected:
    SmallWindowTest()
    {
        auto made = std::make_unique<FakeSmallWindowFactory>(controller);
        // The plain pointer is taken before the factory is moved into the controller, as `made` is
        // empty afterwards.
        factory = made.get();
        controller.SetWindowFactory(std::move(made));
    }
    // Runs before the fixture's members are destroyed, so work still waiting in the fake timer
    // finds the controller and its factory alive.
    void TearDown() override { FakeTimer::RunPosted(); }

    // The cast holds because the factory above makes no other kind of About window. With no window
    // open, the result is null.
    OVWKAboutWindow* About() { return static_cast<OVWKAboutWindow*>(controller.GetAboutWindow()); }
    FakeBrowserView& View() { return *factory->view; }

    OVGTKApplicationController controller;
    FakeSmallWindowFactory* factory = nullptr;
};

const std::string kAboutUrl = "orvel-app://app/about.html";

}  // namespace

// The page is ready once both announcements have come, in either order: only then do the
// queued scripts run, once and in order, and does a deferred show take effect.
TEST_F(SmallWindowTest, QueuedScriptsRunOnceWhenBothAnnouncementsHaveCome)
{
    const std::vector<std::vector<std::string>> orders = {
        {"JavascriptReady", "readyForData"},
        {"readyForData", "JavascriptReady"},
    };
    for (const auto& order : orders) {
        SCOPED_TRACE(order[0]);
        controller.EnsureAboutWindow();
        OVWKAboutWindow* about = About();
        FakeBrowserView& view = View();
        // Both calls come before the view is created. The queue keeps the two, so the page later
        // gets '1.0' and then '2.3.16', not just the latest.
        about->SetCurrentVersion("1.0");
        about->SetCurrentVersion("2.3.16");
        view.InjectCreated();
        EXPECT_EQ(view.loadedUrls, std::vector<std::string>{kAboutUrl});
        view.InjectMessageText(order[0], "[0]");
        // One announcement is not enough, whichever comes first.
        EXPECT_TRUE(view.scripts.empty());
        EXPECT_FALSE(view.visible) << "shown before the page was ready";
        view.InjectMessageText(order[1], "[0]");
        const std::vector<std::string> expected = {"window.aboutScreen.setCurrentVersion('1.0');",
                                                   "window.aboutScreen.setCurrentVersion('2.3.16');"};
        EXPECT_EQ(view.scripts, expected);
        // Nothing in this test calls Show, so the wish to be seen dates from the making of the
        // window and was held back until now.
        EXPECT_TRUE(view.visible);
        EXPECT_EQ(about->GetCurrentVersion(), "2.3.16");
        // A repeated announcement runs nothing twice; later scripts run at once.
        view.InjectMessageText(order[1], "[0]");
        EXPECT_EQ(view.scripts.size(), 2u);
        about->SetCurrentVersion("3");
        EXPECT_EQ(view.scripts.back(), "window.aboutScreen.setCurrentVersion('3');");
        controller.CloseAboutWindow();
        EXPECT_EQ(controller.GetAboutWindow(), nullptr);
        // Finishes the closed window's deletion before the next round makes its own, so `about`
        // and `view` must be fetched again there.
        FakeTimer::RunPosted();
    }
}

// The version goes into a string literal of the script: a quote in it must stay text.
TEST_F(SmallWindowTest, VersionIsEscapedForTheScript)
{
    controller.EnsureAboutWindow();
    FakeBrowserView& view = View();
    view.InjectCreated();
    view.InjectMessageText("JavascriptReady", "[]");
    view.InjectMessageText("readyForData", "[0]");
    // Each quote gets a backslash, so the script holds '2\'); alert(\'x' as one literal and the
    // page receives the text 2'); alert('x. Unescaped, the first quote would end the literal and
    // the rest would run as code.
    About()->SetCurrentVersion("2'); alert('x");
    EXPECT_EQ(view.scripts.back(), "window.aboutScreen.setCurrentVersion('2\\'); alert(\\'x');");
}

// A second "about" request refreshes the version of the open window; once the window has gone,
// the controller forgets it and the next request makes a new one.
TEST_F(SmallWindowTest, SecondAboutRequestOnlyRefreshesTheVersion)
{
    OVGTKSystemInfo systemInfo;
    SystemInfo* previous = gSystemInfo;
    // Set before the version is asked for, and put back at the end because the object lives on
    // this test's stack.
    gSystemInfo = &systemInfo;
    controller.EnsureAboutWindow();
    controller.UpdateAboutWindowVersion();
    FakeBrowserView* first = &View();
    first->InjectCreated();
    first->InjectMessageText("JavascriptReady", "[]");
    first->InjectMessageText("readyForData", "[0]");
    controller.EnsureAboutWindow();
    controller.UpdateAboutWindowVersion();
    EXPECT_EQ(factory->made, 1);
    // Two equal scripts: the first was queued before the page was ready, the second ran at once on
    // the second request.
    EXPECT_EQ(first->scripts, std::vector<std::string>(2, "window.aboutScreen.setCurrentVersion('2.3.16');"));

    // The user closes the window: the view reports its close, the controller lets go.
    std::weak_ptr<OVWKSmallWindow> gone = About()->shared_from_this();
    // The window owns the view, and the view is still inside its own TryClose when the controller
    // lets go. Deleting the window there would destroy an object in use, so the deletion is posted
    // to the timer. The weak pointer watches this without keeping the window alive.
    first->TryClose();
    EXPECT_EQ(controller.GetAboutWindow(), nullptr);
    EXPECT_FALSE(gone.expired()) << "deleted inside the view's own call";
    FakeTimer::RunPosted();
    EXPECT_TRUE(gone.expired());

    controller.EnsureAboutWindow();
    EXPECT_EQ(factory->made, 2);
    EXPECT_NE(controller.GetAboutWindow(), nullptr);
    gSystemInfo = previous;
}

// Closing through the controller asks the page, then forgets the window once it has gone.
TEST_F(SmallWindowTest, CloseAboutWindowForgetsTheWindow)
{
    controller.EnsureAboutWindow();
    FakeBrowserView& view = View();
    view.InjectCreated();
    controller.CloseAboutWindow();
    // Read before RunPosted, which may delete the window together with this view.
    EXPECT_TRUE(view.closed);
    EXPECT_EQ(controller.GetAboutWindow(), nullptr);
    FakeTimer::RunPosted();
    controller.EnsureAboutWindow();
    EXPECT_EQ(factory->made, 2);
}

TEST(SmallWindowSizeTest, BaseSizeIsScaledByTheResolutionUnlessGdkScales)
{
    struct Case {
        double resolution;
        int gdkScale;
        SmallWindowSize expected;
    };
    // 96 dpi counts as scale 1 and fractions are cut off: at 144, 285 * 1.5 = 427.5 gives 427, and
    // at 120, 350 * 1.25 = 437.5 gives 437. With a GDK scale of 2 the size stays at the base,
    // because GDK enlarges the window itself and scaling here would double it again.
    const Case cases[] = {
        {96, 1, {285, 350}},
        {144, 1, {427, 525}},
        {120, 1, {356, 437}},
        {192, 2, {285, 350}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resolution);
        EXPECT_EQ(ScaleSmallWindowSize(285, 350, c.resolution, c.gdkScale), c.expected);
    }
}

// ---- Tips ----

TEST(TipsUrlTest, FolderAndCountGoIntoTheViewerAddressAsGiven)
{
    // The count is written without a range check, so even -3 appears in the address unchanged.
    EXPECT_EQ(OVWKTipsWindow::TipsUrl("GettingStarted", 44),
              "orvel-app://app/Teardown.html?folder=GettingStarted&pages=44");
    EXPECT_EQ(OVWKTipsWindow::TipsUrl("Syncing", -3), "orvel-app://app/Teardown.html?folder=Syncing&pages=-3");
}

// A tutorial asked for before the browser exists loads once it does, the latest request
// winning; a show that waits for a load takes effect at the first finished one.
TEST_F(SmallWindowTest, TipsRequestsWaitForTheBrowserAndShowWaitsForTheFirstLoad)
{
    controller.EnsureTipsWindow();
    OVTipsWindow* tips = controller.GetTipsWindow();
    FakeBrowserView& view = View();
    // There is no browser yet, so this is remembered. It must outlast both tutorial requests below
    // and the page's loading.
    tips->Show(true);
    tips->ShowTips("GettingStarted", 44, "Getting Started Tutorial");
    tips->ShowTips("NavigatingTips", 25, "Navigating Tips");
    EXPECT_TRUE(view.loadedUrls.empty());
    EXPECT_FALSE(view.visible);

    view.InjectCreated();
    // Just one address: the request for "GettingStarted" was replaced, not queued, unlike the
    // scripts of the other windows.
    EXPECT_EQ(view.loadedUrls, std::vector<std::string>{OVWKTipsWindow::TipsUrl("NavigatingTips", 25)});
    EXPECT_EQ(view.title, "Orvel Timeline - Navigating Tips");
    EXPECT_FALSE(view.visible) << "shown before the slide had loaded";
    // This page makes no announcements, so a finished load is the sign that it can be shown.
    view.InjectLoadFinished(view.loadedUrls.back());
    EXPECT_TRUE(view.visible);

    // From now on requests load and shows happen at once.
    view.Hide();
    tips->ShowTips("Syncing", 49, "Syncing Tutorial");
    tips->Show(true);
    EXPECT_EQ(view.loadedUrls.back(), OVWKTipsWindow::TipsUrl("Syncing", 49));
    EXPECT_TRUE(view.visible);
    // The viewer page sends nothing, but whatever arrives changes nothing.
    view.InjectMessageText("somethingElse", "[]");
    controller.CloseTipsWindow();
    EXPECT_EQ(controller.GetTipsWindow(), nullptr);
}

// ---- Preferences ----

class PreferencesWindowTest : public SmallWindowTest {
protected:
    PreferencesWindowTest()
    {
        // The data folder variable and the platform global are set before the window is made. The
        // announcements then make it send its stored values, so a test begins with one script
        // recorded and has to count from there.
        setenv("XDG_DATA_HOME", (data / "share").c_str(), 1);
        platform = std::make_unique<OVGTKPlatformServices>();
        previousPlatform = gPlatformServices;
        gPlatformServices = platform.get();
        controller.EnsurePreferencesWindow();
        view = &View();
        view->InjectCreated();
        view->InjectMessageText("JavascriptReady", "[]");
        view->InjectMessageText("readyForData", "[0]");
    }
    // The global is put back while `platform` still exists, as members are destroyed after this
    // body, so it is not left pointing at a deleted object.
    ~PreferencesWindowTest() override { gPlatformServices = previousPlatform; }

    TempFolder data;
    MemoryPreferences preferences;
    std::unique_ptr<OVGTKPlatformServices> platform;
    PlatformServices* previousPlatform = nullptr;
    FakeBrowserView* view = nullptr;
};

TEST_F(PreferencesWindowTest, LoadsThePageAndSendsTheStoredValuesOnceReady)
{
    EXPECT_EQ(view->loadedUrls, std::vector<std::string>{"orvel-app://app/preferences.html"});
    ASSERT_EQ(view->scripts.size(), 1u);
    // rfind with position 0 can match at the very start alone, which makes this a "starts with"
    // test. The values themselves are compared in the test that runs the script in Node.
    EXPECT_EQ(view->scripts[0].rfind("window.preferenceScreen.setPreferenceValues('", 0), 0u);
    EXPECT_FALSE(view->visible) << "the Preferences window is shown by the controller";
}

TEST_F(PreferencesWindowTest, EachMessageStoresItsPreference)
{
    struct Case {
        const char* message;
        const char* arguments;
        const char* key;
        const char* stored;
    };
    // Booleans are stored as "1" and numbers as decimal text. The order of the rows matters: the
    // first turns auto-download on and the last turns auto-check on, which sets up the checks
    // after the loop.
    const Case cases[] = {
        {"setAutoUpdateDownload", "[true]", "AutoUpdateDownload", "1"},
        {"setDefaultSkin", "[\"Borealis\"]", "DefaultSkin", "Borealis"},
        {"setDefaultFontSize", "[150]", "DefaultFontSize", "150"},
        {"setPreferredDateOrder", "[3]", "PreferredDateOrder", "3"},
        {"isOpenLastUsedFile", "[true]", "OpenLastUsedFileOnStartup", "1"},
        {"pasteIncludesDependencies", "[true]", "PasteIncludesDependencies", "1"},
        {"setAutoUpdateCheck", "[true]", "AutoUpdateCheck", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ASSERT_TRUE(view->InjectMessageText(c.message, c.arguments));
        // Comes before the lookup below because operator[] would add an empty value for a missing
        // key.
        ASSERT_TRUE(preferences.values.count(c.key));
        EXPECT_EQ(preferences.values[c.key].ValueRef(), c.stored);
    }
    EXPECT_EQ(preferences.Get("DefaultFontSize").GetInt(), 150);
    // Checking auto-check again leaves auto-download as it was; unchecking clears both.
    EXPECT_TRUE(preferences.Get("AutoUpdateDownload").GetBool());
    view->InjectMessageText("setAutoUpdateCheck", "[false]");
    EXPECT_FALSE(preferences.Get("AutoUpdateCheck").GetBool());
    // Shows that unchecking stored a false value and did not just drop the key.
    EXPECT_TRUE(preferences.Get("AutoUpdateDownload").HasValue());
    EXPECT_FALSE(preferences.Get("AutoUpdateDownload").GetBool());
    // The one script is the fixture's first sending of the values.
    EXPECT_EQ(view->scripts.size(), 1u) << "no message is answered";
}

TEST_F(PreferencesWindowTest, BackupFolderDefaultsToTheDataFolderAndOpensThere)
{
    const std::string expected = platform->GetAppDataPath("Backup");
    // The expected path comes from the same platform object as the answer, so comparing the two
    // would not notice a changed layout. This check fixes the end of the path on its own.
    EXPECT_TRUE(expected.ends_with("/Fernwick Labs/Orvel Timeline 2/Backup")) << expected;
    EXPECT_EQ(OVWKPreferencesWindow::GetBackupDirectory(), expected);
    view->InjectMessageText("openBackupFolder", "[]");
    EXPECT_EQ(factory->openedFolders, std::vector<std::string>{expected});
}

TEST_F(PreferencesWindowTest, CancelledPickerChangesAndSendsNothing)
{
    // An empty answer stands for a cancelled picker.
    factory->pickedFolder.clear();
    view->InjectMessageText("changeBackupFolder", "[]");
    EXPECT_FALSE(preferences.Get("BackupDirectory").HasValue());
    EXPECT_EQ(view->scripts.size(), 1u);
}

// The picked name is kept as it is, "\" included, and reaches the page intact: the script is
// run in Node and the object it hands the page is compared with what was stored.
TEST_F(PreferencesWindowTest, PickedFolderIsStoredAndReachesThePageIntact)
{
    // The single quote, the backslash and the double quotes each mean something in a JavaScript
    // literal or in JSON. The values travel as JSON inside a single-quoted literal, so both layers
    // of escaping are put to the test.
    const std::string picked = data.Path() + "/it's \\ here \"quoted\"";
    factory->pickedFolder = picked;
    // Put in the store after the fixture's first script was sent, so finding these values in the
    // second script shows that they are read again at each sending.
    preferences.values["DefaultSkin"] = FLLibrary::FLData("Ocean");
    preferences.values["DefaultFontSize"] = FLLibrary::FLData(130);
    view->InjectMessageText("changeBackupFolder", "[]");
    EXPECT_EQ(preferences.Get("BackupDirectory").ValueRef(), picked);
    ASSERT_EQ(view->scripts.size(), 2u);

    // The script goes through a file, so its quotes and backslashes do not pass through the shell.
    shell_test::WriteBytes(data / "values.js", view->scripts[1]);
    const std::string command =
        "node -e \"const fs = require('fs'); let got; "
        "globalThis.window = {preferenceScreen: {setPreferenceValues: (t) => { got = t; }}}; "
        "eval(fs.readFileSync(process.argv[1], 'utf8')); "
        "process.stdout.write(JSON.stringify(JSON.parse(got)));\" '" +
        data.Path() + "/values.js'";
    std::string output;
    ASSERT_EQ(shell_test::RunCommand(command, &output), 0);
    Json::Value parsed;
    ASSERT_TRUE(Json::Reader().parse(output, parsed)) << output;
    // Compared as a whole, so an extra or missing key fails too. Preferences that were not stored
    // arrive as false or 0, and some names differ from the stored ones: "BackupDirectory" reaches
    // the page as "BackupLocation".
    Json::Value expected(Json::objectValue);
    expected["AutoUpdateCheck"] = false;
    expected["AutoUpdateDownload"] = false;
    expected["BackupLocation"] = picked;
    expected["DefaultFontSize"] = 130;
    expected["DefaultSkin"] = "Ocean";
    expected["PreferredDateOrder"] = 0;
    expected["isOpenLastUsedFile"] = false;
    expected["pasteIncludesDependencies"] = false;
    EXPECT_EQ(parsed, expected);
}

// ---- Update ----

namespace {

// Keeps the kinds in the order they arrive, so a test sees how often it was told as well as what.
// It does not detach itself: whoever adds it must remove it before it goes out of scope.
class UpdateKindCounter : public ChangeListener {
public:
    void DidChange(void*, int32_t kind) override { kinds.push_back(kind); }
    void ObjectDestroyed(void*) override {}
    std::vector<int32_t> kinds;
};

}  // namespace

// Every call the controller makes before the page is ready waits and then runs in order; a show
// asked for meanwhile happens once the page is ready. The notes travel as base64 of their UTF-8
// bytes, the versions as escaped text.
TEST_F(SmallWindowTest, UpdateCallsWaitForThePageThenRunInOrderAndShow)
{
    // Made by the factory directly, so the controller knows nothing of this window and the test
    // must close it itself.
    auto window = std::static_pointer_cast<OVWKUpdateWindow>(factory->CreateUpdateWindow());
    FakeBrowserView& view = View();
    window->SetStatePrompt();
    window->SetReleaseNotes("<p>Grüße</p>");
    window->SetCurrentVersion("2.3.16");
    window->SetUpgradeVersion("2.3.17');alert(1);//");
    window->SetDownloadProgress(37);
    window->SetStateDownloading();
    window->SetStateReady();
    window->Show(true);
    view.InjectCreated();
    EXPECT_EQ(view.loadedUrls, std::vector<std::string>{"orvel-app://app/update.html"});
    EXPECT_FALSE(view.visible) << "created hidden";
    // The announcements come in the opposite order to the fixture's for Preferences, and the first
    // one again releases nothing.
    view.InjectMessageText("readyForData", "[]");
    EXPECT_TRUE(view.scripts.empty());
    EXPECT_FALSE(view.visible);
    view.InjectMessageText("JavascriptReady", "[]");
    const std::vector<std::string> expected = {
        "window.updateScreen.setStatePrompt();",
        // base64 of the UTF-8 bytes 3c 70 3e 47 72 c3 bc c3 9f 65 3c 2f 70 3e
        "window.updateScreen.setReleaseNotes('PHA+R3LDvMOfZTwvcD4=');",
        "window.updateScreen.setCurrentVersion('2.3.16');",
        "window.updateScreen.setUpgradeVersion('2.3.17\\');alert(1);//');",
        "window.updateScreen.setDownloadProgress(37);",
        "window.updateScreen.setStateDownloading();",
        "window.updateScreen.setStateReady();",
    };
    EXPECT_EQ(view.scripts, expected);
    EXPECT_TRUE(view.visible);
    // The getters return the text as it was given, not the base64 or escaped form sent to the
    // page.
    EXPECT_EQ(window->GetReleaseNotes(), "<p>Grüße</p>");
    EXPECT_EQ(window->GetUpgradeVersion(), "2.3.17');alert(1);//");
    EXPECT_EQ(window->GetCurrentVersion(), "2.3.16");
    window->Close();
    FakeTimer::RunPosted();
}

// A button clicked before its handler is bound does nothing; once bound, each message runs its
// own handler, whatever arguments come with it.
TEST_F(SmallWindowTest, UpdateButtonsRunOnlyTheirBoundHandlers)
{
    auto window = std::static_pointer_cast<OVWKUpdateWindow>(factory->CreateUpdateWindow());
    FakeBrowserView& view = View();
    view.InjectCreated();
    const char* const names[] = {"installNow", "installOnExit", "remindLater", "cancelUpdate"};
    // Nothing is bound yet, so these clicks must neither crash nor be remembered.
    for (const char* name : names)
        view.InjectMessageText(name, "[]");
    std::vector<std::string> ran;
    window->SetInstallNowHandler([&] { ran.push_back("installNow"); });
    window->SetInstallOnExitHandler([&] { ran.push_back("installOnExit"); });
    window->SetRemindLaterHandler([&] { ran.push_back("remindLater"); });
    window->SetCancelHandler([&] { ran.push_back("cancelUpdate"); });
    // Still empty after binding: early clicks are dropped, whereas early scripts are queued.
    EXPECT_TRUE(ran.empty());
    // The page has made no announcement in this test, so the buttons work without waiting for it
    // to be ready.
    for (const char* name : names)
        view.InjectMessageText(name, "[1,\"x\"]");
    // A message of the Preferences page, which must run none of the four handlers.
    view.InjectMessageText("checkUpdatesNow", "[]");
    // Equality of the whole list proves that each handler ran once, in the order of the clicks,
    // and that the last message added nothing.
    EXPECT_EQ(ran, std::vector<std::string>(std::begin(names), std::end(names)));
    window->Close();
    FakeTimer::RunPosted();
}

// Closing always closes (no download keeps it open): the controller forgets the window, tells
// its listeners, and makes a new one when asked again.
TEST_F(SmallWindowTest, UpdateWindowCloseForgetsItAndTellsTheListeners)
{
    UpdateKindCounter counter;
    controller.AddListener(&counter, OVGTKApplicationController::kUpdateWindowForgotten);
    controller.ShowUpdateWindow();
    OVUpdateWindow* first = controller.GetUpdateWindow();
    ASSERT_NE(first, nullptr);
    controller.ShowUpdateWindow();
    // The second request finds the open window and keeps it, so the count of windows made at the
    // end is 2, not 3.
    EXPECT_EQ(controller.GetUpdateWindow(), first) << "one window at a time";
    FakeBrowserView& view = View();
    view.InjectCreated();
    EXPECT_FALSE(controller.IsUpdateDownloading());
    // `first` and `view` may still be used until the posted work runs below, because the deletion
    // waits for it.
    first->Close();
    EXPECT_TRUE(view.closed);
    EXPECT_EQ(controller.GetUpdateWindow(), nullptr);
    // Told exactly once, although the window was asked for twice.
    EXPECT_EQ(counter.kinds, std::vector<int32_t>{1});
    FakeTimer::RunPosted();
    controller.ShowUpdateWindow();
    EXPECT_NE(controller.GetUpdateWindow(), nullptr);
    EXPECT_EQ(factory->made, 2);
    // The listener is local and the controller outlives it, so leaving it attached would keep a
    // pointer to a dead object.
    controller.RemoveListener(&counter);
}

// "Check Now" starts the user's own check: its failure is reported.
TEST_F(PreferencesWindowTest, CheckNowStartsAUsersUpdateCheck)
{
    // Exists before the click, so that the request the click causes is recorded here instead of
    // going out to the network.
    update_test::FakeHttpManager http;
    auto made = std::make_unique<FakePrompts>();
    // The reference is taken before ownership moves to the controller and stays good while the
    // controller keeps the prompts.
    FakePrompts& prompts = *made;
    controller.SetPrompts(std::move(made));
    ASSERT_TRUE(view->InjectMessageText("checkUpdatesNow", "[]"));
    ASSERT_EQ(http.requests.size(), 1u);
    EXPECT_EQ(http.Last().url, OVGTKUpdateManager::kAppcastUrl);
    // The reply is given by hand, so the check ends inside this call and the prompt can be looked
    // at straight after it.
    http.Complete(http.Last().id, 404, "");
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text,
              "Orvel Timeline 2 is unable to check for updates at this time. Please try again later.");
}
