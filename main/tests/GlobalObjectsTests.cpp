// The program's global objects on a fresh application-data folder: what exists after they are
// built, what is gone after they are deleted, and that deletion keeps the order later objects'
// listeners rely on.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <glib.h>
#include <gtest/gtest.h>

#include "app/OVGTKApplicationController.h"
#include "app/OVRecentFileList.h"
#include "foundation/Clipboard.h"
#include "foundation/DateFormatService.h"
#include "foundation/OVDocumentError.h"
#include "foundation/OVHttpManager.h"
#include "foundation/OVPreferences.h"
#include "foundation/PlatformServices.h"
#include "foundation/SystemInfo.h"
#include "host/FakePrompts.h"
#include "main/GlobalObjects.h"
#include "sync/OVSyncProject.h"
#include "sync/OVSyncProjectFactories.h"
#include "sync/XCallbackUrlManager.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class GlobalObjectsTest : public testing::Test {
protected:
    // GLib reads the XDG folders once per process, so the whole suite shares one temporary pair;
    // each test starts from an empty application-data folder.
    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/orvel-globals-XXXXXX";
        root = new fs::path(mkdtemp(pattern));
        setenv("XDG_DATA_HOME", (*root / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (*root / "cache").c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        fs::remove_all(*root);
        delete root;
        root = nullptr;
    }

    void SetUp() override
    {
        ASSERT_STREQ(g_get_user_data_dir(), (*root / "data").c_str()) << "GLib read its folders before the suite";
        fs::remove_all(*root / "data");
        // The test programs' main makes the log and date-format services; the program makes
        // them here, so start without them as the program does.
        savedSystemInfo = gSystemInfo;
        savedDateFormat = gDateFormatService;
        gSystemInfo = nullptr;
        gDateFormatService = nullptr;
    }
    void TearDown() override
    {
        DestroyGlobalObjects();
        delete gSystemInfo;
        gSystemInfo = savedSystemInfo;
        gDateFormatService = savedDateFormat;
    }

    static fs::path AppData() { return *root / "data" / "Fernwick Labs" / "Orvel Timeline 2"; }

    static fs::path* root;
    SystemInfo* savedSystemInfo = nullptr;
    DateFormatService* savedDateFormat = nullptr;
};

fs::path* GlobalObjectsTest::root = nullptr;

TEST_F(GlobalObjectsTest, BuildingThemWritesThePreferencesButNoRecentFiles)
{
    CreateGlobalObjects();

    EXPECT_NE(gPlatformServices, nullptr);
    EXPECT_NE(gDateFormatService, nullptr);
    EXPECT_NE(gApplicationController, nullptr);
    EXPECT_NE(gRecentFileList, nullptr);
    EXPECT_NE(gHttpManager, nullptr);
    EXPECT_NE(gSystemInfo, nullptr);
    EXPECT_NE(gClipboard, nullptr);
    ASSERT_NE(gPreferences, nullptr);
    ASSERT_NE(gXCallbackUrlManager, nullptr);
    EXPECT_EQ(gXCallbackUrlManager->CountInFlight(), 0);
    EXPECT_EQ(gXCallbackUrlManager->CountWaiting(), 0);

    // Before any window: the store has written its defaults; the recent-files list only reads.
    const fs::path preferences = AppData() / "preferences.xml";
    ASSERT_TRUE(fs::exists(preferences));
    EXPECT_NE(ReadFile(preferences).find("AutoUpdateCheck"), std::string::npos);
    EXPECT_FALSE(fs::exists(AppData() / "RecentFiles.xml"));
    EXPECT_TRUE(gRecentFileList->GetPaths().empty());
    EXPECT_EQ(gApplicationController->GetDocumentCount(), 0);
}

// The sync engine has no project of its own kind: without the factory no Scrivener project opens.
TEST_F(GlobalObjectsTest, TheSyncEngineOpensScrivenerProjects)
{
    CreateGlobalObjects();
    ASSERT_TRUE(SyncProjectFactories().scrivener);

    const fs::path package = *root / "data" / "Novel.scriv";
    fs::create_directories(package / "Files");
    std::ofstream(package / "Novel.scrivx") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                               "<ScrivenerProject Version=\"2.0\"><Binder>"
                                               "<BinderItem UUID=\"D\" Type=\"DraftFolder\"><Title>Draft</Title>"
                                               "</BinderItem></Binder></ScrivenerProject>\n";
    OVDocumentError error;
    std::unique_ptr<OVSyncProject> project = SyncProjectFactories().scrivener(nullptr, package.string(), error);
    ASSERT_NE(project, nullptr) << error.message;
    EXPECT_EQ(project->GetKindName(), "Scrivener");
    ASSERT_EQ(project->GetRootItems().size(), 1u);
    EXPECT_EQ(project->GetRootItems()[0]->GetTitle(), "Draft");
    project->Close();
    EXPECT_FALSE(fs::exists(package / "Files" / "user.lock"));

    OVDocumentError wrongError;
    EXPECT_EQ(SyncProjectFactories().scrivener(nullptr, (*root / "data" / "Notes.txt").string(), wrongError), nullptr);
    EXPECT_EQ(wrongError.code, 16);
}

// The Ulysses library is made by the installed factory; until its version is known it does not open.
TEST_F(GlobalObjectsTest, TheSyncEngineMakesTheUlyssesLibrary)
{
    CreateGlobalObjects();
    ASSERT_TRUE(SyncProjectFactories().ulysses);
    // No request leaves the test: without a transport the version request is only logged.
    XCallbackUrlManager* transport = gXCallbackUrlManager;
    gXCallbackUrlManager = nullptr;
    OVDocumentError error;
    std::unique_ptr<OVSyncProject> project = SyncProjectFactories().ulysses(nullptr, error);
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->GetKindName(), "Ulysses");
    EXPECT_EQ(project->GetSyncId(), "ulysses");
    EXPECT_FALSE(project->Open("Ulysses", error));
    EXPECT_EQ(error.code, 18);
    project.reset();
    gXCallbackUrlManager = transport;
}

TEST_F(GlobalObjectsTest, TheRecentFilesListReadsTheListOfTheApplicationDataFolder)
{
    fs::create_directories(AppData());
    std::ofstream(AppData() / "RecentFiles.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<RecentFileList><RecentFile>/home/a/First.orvelzip</RecentFile>"
           "<RecentFile>/home/a/Second.orvelzip</RecentFile></RecentFileList>\n";
    CreateGlobalObjects();
    ASSERT_NE(gRecentFileList, nullptr);
    const std::vector<std::string> expected = {"/home/a/First.orvelzip", "/home/a/Second.orvelzip"};
    EXPECT_EQ(gRecentFileList->GetPaths(), expected);
}

// A data folder that cannot be made (a file where a folder of its path should be) is named to
// the user in a message box; an existing one is not mentioned.
TEST_F(GlobalObjectsTest, AnUncreatableDataFolderIsNamedInAMessageBox)
{
    std::ofstream(*root / "data") << "a file where the folder should be";
    CreateGlobalObjects();
    FakePrompts prompts;
    EXPECT_TRUE(ReportMissingDataFolder(prompts));
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, "warning");
    EXPECT_EQ(prompts.shown[0].caption, "Data Folder Unavailable");
    EXPECT_NE(prompts.shown[0].text.find("\"" + AppData().string() + "\""), std::string::npos) << prompts.shown[0].text;
    DestroyGlobalObjects();

    fs::remove(*root / "data");
    CreateGlobalObjects();
    FakePrompts quiet;
    EXPECT_FALSE(ReportMissingDataFolder(quiet));
    EXPECT_TRUE(quiet.shown.empty());
}

// Hears the preferences store go, and notes which other objects were still there then.
class StoreWatcher : public StringChangeListener {
public:
    void DidChange(void*, const std::string&) override {}
    void ObjectDestroyed(void*) override
    {
        told = true;
        controllerGone = gApplicationController == nullptr;
        httpGone = gHttpManager == nullptr;
        recentGone = gRecentFileList == nullptr;
        clipboardGone = gClipboard == nullptr;
        dateFormatGone = gDateFormatService == nullptr;
        platformPresent = gPlatformServices != nullptr;
    }
    bool told = false;
    bool controllerGone = false;
    bool httpGone = false;
    bool recentGone = false;
    bool clipboardGone = false;
    bool dateFormatGone = false;
    bool platformPresent = false;
};

TEST_F(GlobalObjectsTest, DeletingThemNullsEveryPointerInOrderAndKeepsTheLog)
{
    CreateGlobalObjects();
    StoreWatcher watcher;
    gPreferences->AddListener(&watcher, "PreferredDateOrder");
    SystemInfo* log = gSystemInfo;

    DestroyGlobalObjects();

    // The store goes after the controller and the other services, before the platform services.
    ASSERT_TRUE(watcher.told);
    EXPECT_TRUE(watcher.controllerGone);
    EXPECT_TRUE(watcher.httpGone);
    EXPECT_TRUE(watcher.recentGone);
    EXPECT_TRUE(watcher.clipboardGone);
    EXPECT_TRUE(watcher.dateFormatGone);
    EXPECT_TRUE(watcher.platformPresent);

    EXPECT_EQ(gApplicationController, nullptr);
    EXPECT_EQ(gHttpManager, nullptr);
    EXPECT_EQ(gRecentFileList, nullptr);
    EXPECT_EQ(gClipboard, nullptr);
    EXPECT_EQ(gDateFormatService, nullptr);
    EXPECT_EQ(gPreferences, nullptr);
    EXPECT_EQ(gPlatformServices, nullptr);

    // The log outlives the others: the rest of the shutdown still writes through it.
    ASSERT_EQ(gSystemInfo, log);
    testing::internal::CaptureStdout();
    LogTimestamped("still here after the others");
    const std::string written = testing::internal::GetCapturedStdout();
    EXPECT_NE(written.find(": still here after the others\n"), std::string::npos) << written;

    // A second call finds nothing left to delete.
    DestroyGlobalObjects();
    EXPECT_EQ(gSystemInfo, log);

    // The x-callback-url manager stays for replies that come during the shutdown, and a new
    // start keeps it.
    XCallbackUrlManager* manager = gXCallbackUrlManager;
    ASSERT_NE(manager, nullptr);
    CreateGlobalObjects();
    EXPECT_EQ(gXCallbackUrlManager, manager);
}

}  // namespace
