/*
 * Checks how the application controller numbers, finds and closes documents, writes the list of
 * files to reopen, and clears its cache and autosave folders. Windows run on fake browsers, shells
 * and prompts, reached through Parts and Document; both are indexed from 0 in order of creation,
 * and closing a window does not shift the others. Some files go to a TemporaryFolder, others to
 * paths of the global gPlatformServices that outlast one test, so what a test writes there has to
 * be removed again.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "document/tests/DocumentTestSupport.h"
#include "foundation/OVGTKPlatformServices.h"
#include "foundation/PlatformServices.h"
#include "window/tests/WindowTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Keeps the kind of each notice in order of arrival, so a test can check both how many came and
// which they were. Destruction notices are ignored.
class KindCounter : public ChangeListener {
public:
    void DidChange(void*, int32_t kind) override { kinds.push_back(kind); }
    void ObjectDestroyed(void*) override {}
    std::vector<int32_t> kinds;
};

// A file that cannot be opened reads as empty text, the same as an empty file.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// Members are destroyed in reverse order, so the temporary folder goes first and the preferences
// outlive the controller. TearDown comes before that and runs posted tasks while the controller is
// still alive.
class ControllerTest : public ::testing::Test {
protected:
    TestPreferences preferences;
    TestController controller;
    TemporaryFolder folder;

    void TearDown() override { FakeTimer::RunPosted(); }
};

TEST_F(ControllerTest, IdsGrowByOneAndAreNeverReused)
{
    KindCounter counter;
    controller.AddListener(&counter, OVGTKApplicationController::kDocumentsChanged);
    for (int i = 0; i < 3; ++i)
        controller.NewWindowWithBrowser();
    EXPECT_EQ(controller.GetDocumentCount(), 3);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(controller.Parts(i).window->GetDocumentId(), static_cast<int32_t>(i + 1));

    // The closed window had the highest id, 3, yet the next document gets 4: the number does not
    // depend on which documents are still open.
    controller.Parts(2).window->Close();
    EXPECT_EQ(controller.GetDocumentCount(), 2);
    controller.NewDocument();
    EXPECT_EQ(controller.Parts(3).window->GetDocumentId(), 4);
    // Three windows, one close and one new document give five notices, each of kind 0.
    EXPECT_EQ(counter.kinds, (std::vector<int32_t>{0, 0, 0, 0, 0}));
    // The counter is a local and dies before the controller, so it has to be taken off the
    // listener list first.
    controller.RemoveListener(&counter);
}

TEST_F(ControllerTest, FindsDocumentsByWindowBrowserPathAndContent)
{
    EXPECT_EQ(controller.GetFirstDocument(), nullptr);
    EXPECT_EQ(controller.FindEmptyDocument(), nullptr);
    WindowParts& first = controller.NewWindowWithBrowser();
    WindowParts& second = controller.NewWindowWithBrowser();
    controller.NewDocument();  // its browser is not created yet
    WindowParts& third = controller.Parts(2);
    TestDocument* one = controller.Document(0);
    TestDocument* two = controller.Document(1);
    TestDocument* three = controller.Document(2);

    first.window->ChooseTemplate(0, "Basic", false);
    const std::string path = folder.Path() + "/Plan.orvelzip";
    two->SetFilePath(path);

    EXPECT_EQ(controller.GetFirstDocument(), one);
    // Documents two and three both lack a template, and the one with the lower id is returned.
    // Having a path does not stop two from counting as empty.
    EXPECT_EQ(controller.FindEmptyDocument(), two);
    EXPECT_EQ(controller.FindDocumentByWindowHandle(second.shell->GetHandle()), two);
    EXPECT_EQ(controller.FindDocumentByWindowHandle(third.shell->GetHandle()), three);
    EXPECT_EQ(controller.FindDocumentByWindowHandle(nullptr), nullptr);
    EXPECT_EQ(controller.FindDocumentByBrowserId(first.view->GetIdentifier()), one);
    EXPECT_EQ(controller.FindDocumentByBrowserId(third.view->GetIdentifier()), nullptr);
    EXPECT_EQ(controller.FindDocumentByPath(path), two);
    // Byte for byte: another spelling of the same file is another path.
    EXPECT_EQ(controller.FindDocumentByPath(folder.Path() + "//Plan.orvelzip"), nullptr);
}

TEST_F(ControllerTest, CloseAllGoesInIdOrderAndStopsAtARefusal)
{
    for (int i = 0; i < 3; ++i)
        controller.NewWindowWithBrowser();
    controller.Document(0)->SetFilePath(folder.Path() + "/One.orvelzip");
    controller.Document(1)->refuseClose = true;
    // This entry has to vanish: the list is replaced rather than appended to.
    std::vector<std::string> paths{"left over"};
    EXPECT_FALSE(controller.CloseAllDocuments(&paths));
    // Document 2 refuses, so 3 is not asked and stays open with it; one of three has closed.
    EXPECT_EQ(controller.closeRequests, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(paths, std::vector<std::string>{folder.Path() + "/One.orvelzip"});
    EXPECT_EQ(controller.GetDocumentCount(), 2);

    // A window whose user cancels the save question still counts as asked: the next one is
    // asked too, and the map is not empty afterwards.
    controller.closeRequests.clear();
    controller.Document(1)->refuseClose = false;
    controller.Document(1)->SetModified();
    controller.Parts(1).prompts->answers.push_back("CANCEL");
    controller.Document(2)->SetFilePath(folder.Path() + "/Three.orvelzip");
    EXPECT_FALSE(controller.CloseAllDocuments(&paths));
    EXPECT_EQ(controller.closeRequests, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(paths, std::vector<std::string>{folder.Path() + "/Three.orvelzip"});
    EXPECT_EQ(controller.GetDocumentCount(), 1);

    controller.Parts(1).prompts->answers.push_back("NO");
    // A null list is accepted from a caller that does not want the paths.
    EXPECT_TRUE(controller.CloseAllDocuments(nullptr));
    EXPECT_EQ(controller.GetDocumentCount(), 0);
}

TEST_F(ControllerTest, ReopenListHoldsTitledDocumentsInIdOrder)
{
    const std::string list = OVGTKApplicationController::GetReopenListPath();
    for (int i = 0; i < 4; ++i)
        controller.NewWindowWithBrowser();
    controller.Document(0)->SetFilePath(folder.Path() + "/Zeta.orvelzip");
    controller.Document(2)->SetFilePath(folder.Path() + "/Alpha & Omega.orvelzip");
    controller.SaveReopenList();

    const std::string text = ReadText(list);
    EXPECT_EQ(text.find("<File/>"), std::string::npos) << text;
    EXPECT_EQ(text.find("<File></File>"), std::string::npos) << text;
    const size_t zeta = text.find("<File>" + folder.Path() + "/Zeta.orvelzip</File>");
    const size_t alpha = text.find("<File>" + folder.Path() + "/Alpha &amp; Omega.orvelzip</File>");
    // npos is the largest size_t, so a missing second entry would pass the order check below. Both
    // are therefore required to be found first.
    ASSERT_NE(zeta, std::string::npos) << text;
    ASSERT_NE(alpha, std::string::npos) << text;
    EXPECT_LT(zeta, alpha);
    EXPECT_NE(text.find("<FilesToReopen>"), std::string::npos) << text;

    // With only untitled documents the list is the root alone.
    controller.Document(0)->SetFilePath("");
    controller.Document(2)->SetFilePath("");
    controller.SaveReopenList();
    EXPECT_EQ(ReadText(list).find("<File>"), std::string::npos) << ReadText(list);
    fs::remove(list);
}

TEST_F(ControllerTest, ClearCacheFolderRemovesTheWorkingFolders)
{
    const std::string cache = gPlatformServices->GetCacheDirectory();
    const std::string working = gPlatformServices->GetCachePath("OpenDocuments/left-over");
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is looked for. A stream makes no folders, so GetCachePath must have made this one.
    std::ofstream(working + "/timeline.json") << "{}";
    ASSERT_TRUE(fs::exists(working + "/timeline.json"));
    controller.ClearCacheFolder();
    // Only the lock this instance now holds is left.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(cache))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"Instance.lock"});
}

// Another running instance holds the cache folder: its documents' working folders stay, and
// this instance's new documents work elsewhere.
TEST_F(ControllerTest, ClearCacheFolderLeavesAnotherInstancesFoldersAlone)
{
    PlatformServices* const shared = gPlatformServices;
    const std::string cache = shared->GetCacheDirectory();
    const std::string working = shared->GetCachePath("OpenDocuments/open-elsewhere");
    std::ofstream(working + "/timeline.json") << "{}";
    // The holder is the shared services when an earlier test cleared the cache, else this one.
    OVGTKPlatformServices holder;
    holder.LockCacheDirectory();
    {
        OVGTKPlatformServices own;
        gPlatformServices = &own;
        controller.ClearCacheFolder();
        const std::string elsewhere = gPlatformServices->GetCachePath("OpenDocuments/mine");
        // The global is put back before the local services go out of scope, or it would point at a
        // destroyed object.
        gPlatformServices = shared;
        // rfind with position 0 can match only at the start, so a result of 0 would mean the new
        // path lies under the folder the other instance holds.
        EXPECT_NE(elsewhere.rfind(cache, 0), 0u) << elsewhere;
    }
    EXPECT_EQ(ReadText(working + "/timeline.json"), "{}");
    fs::remove_all(working);
}

// Declining recovery removes the autosave pairs, also a half pair, and nothing else of the
// folder; an empty or missing folder is no error.
TEST_F(ControllerTest, DeletingAutosavedDocumentsRemovesOnlyThePairs)
{
    const std::string autosave = gPlatformServices->GetAppDataPath("Autosave");
    fs::remove_all(autosave);
    controller.DeleteAutosavedDocuments();
    EXPECT_TRUE(!fs::exists(autosave) || fs::is_empty(autosave));

    fs::create_directories(autosave + "/nested");
    for (const char* name :
         {"A1.orvelzip", "A1.path", "B2.orvelzip", "C3.path", "notes.txt", "D4.orvelzip.bak", "nested/E5.orvelzip"})
        std::ofstream(autosave + "/" + name) << "x";
    controller.DeleteAutosavedDocuments();
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(autosave))
        left.push_back(fs::relative(entry.path(), autosave).string());
    std::sort(left.begin(), left.end());
    // A1 goes as a pair, B2 and C3 as halves. The D4 name ends in .bak and E5 lies in a subfolder,
    // so both stay. The names were sorted because directory iteration has no fixed order.
    EXPECT_EQ(left, (std::vector<std::string>{"D4.orvelzip.bak", "nested", "nested/E5.orvelzip", "notes.txt"}));
    fs::remove_all(autosave);
}
