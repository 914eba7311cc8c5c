/*
 * Drives the application controller through a FakeWindowsController and checks what it left
 * behind: document ids, window closes, message boxes, files, scripts and requests. ControllerTest
 * is the base for documents and folders; OpeningTest adds real timeline files to it, and
 * RecoveryTest an emptied autosave folder. UpdateReactionTest stands apart and plays the update
 * server's answers by hand, while the loopback tests use a real server. Some tests swap
 * process-wide pointers such as gHttpManager or gRecentFileList and put them back at the end.
 */
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/OVGTKHttpManager.h"
#include "app/OVRecentFileList.h"
#include "app/PendingInstall.h"
#include "app/tests/FakeWindowsController.h"
#include "app/tests/ShellTestFiles.h"
#include "app/tests/UpdateTestSupport.h"
#include "document/tests/DocumentTestSupport.h"
#include "foundation/OVGTKPlatformServices.h"
#include "foundation/PlatformServices.h"
#include "host/FakeTimer.h"

namespace fs = std::filesystem;

namespace {

// Keeps the kind of each notification in order, so one comparison checks both how many came and
// which they were.
class KindCounter : public ChangeListener {
public:
    void DidChange(void*, int32_t kind) override { kinds.push_back(kind); }
    void ObjectDestroyed(void*) override {}
    std::vector<int32_t> kinds;
};

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison in the caller.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

using TestController = FakeWindowsController;

// The case-management imports the windows were asked for: the window's index and the path.
std::vector<std::pair<size_t, std::string>> WindowImports(TestController& controller)
{
    // Ordered by window, not by time: two imports into different windows do not tell which came
    // first.
    std::vector<std::pair<size_t, std::string>> imports;
    for (size_t i = 0; i < controller.fakeWindows.size(); ++i) {
        for (const std::string& path : controller.Fake(i).imports)
            imports.emplace_back(i, path);
    }
    return imports;
}

// The indexes of the windows asked to close.
std::vector<size_t> WindowCloses(TestController& controller)
{
    std::vector<size_t> closed;
    // A window asked several times is listed once, so comparing with a list of one index also
    // proves that no other window was asked.
    for (size_t i = 0; i < controller.fakeWindows.size(); ++i) {
        if (controller.Fake(i).closes > 0)
            closed.push_back(i);
    }
    return closed;
}

}  // namespace

// Members are destroyed in reverse order, so the folder goes first and the preferences outlive the
// controller.
class ControllerTest : public ::testing::Test {
protected:
    TestPreferences preferences;
    TestController controller;
    shell_test::TempFolder folder;

    // Runs before the members are destroyed, so callbacks that were posted still find a live
    // controller.
    void TearDown() override { FakeTimer::RunPosted(); }
};

TEST_F(ControllerTest, IdsGrowByOneAndAreNeverReused)
{
    KindCounter counter;
    controller.AddListener(&counter, OVGTKApplicationController::kDocumentsChanged);
    for (int i = 0; i < 3; ++i)
        controller.NewFakeWindowWithBrowser();
    EXPECT_EQ(controller.GetDocumentCount(), 3);
    // Windows are indexed from 0 and documents numbered from 1, so the window at index 0 holds
    // document 1.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(controller.Fake(i).GetDocumentId(), static_cast<int32_t>(i + 1));

    // The highest id, 3, is the one given up. A number taken from the documents still open would
    // come out as 3 again; the next document must get 4.
    controller.Fake(2).Close();
    EXPECT_EQ(controller.GetDocumentCount(), 2);
    controller.NewDocument();
    EXPECT_EQ(controller.Fake(3).GetDocumentId(), 4);
    // Five notifications: three documents made, one closed, one more made.
    EXPECT_EQ(counter.kinds, (std::vector<int32_t>{0, 0, 0, 0, 0}));
    // The counter is a local and goes before the fixture's controller, which must not keep a
    // pointer to it.
    controller.RemoveListener(&counter);
}

TEST_F(ControllerTest, FindsDocumentsByWindowBrowserPathAndContent)
{
    EXPECT_EQ(controller.GetFirstDocument(), nullptr);
    EXPECT_EQ(controller.FindEmptyDocument(), nullptr);
    FakeTimelineWindow& first = controller.NewFakeWindowWithBrowser();
    FakeTimelineWindow& second = controller.NewFakeWindowWithBrowser();
    controller.NewDocument();  // its browser is not created yet
    FakeTimelineWindow& third = controller.Fake(2);
    TestDocument* one = controller.Document(0);
    TestDocument* two = controller.Document(1);
    TestDocument* three = controller.Document(2);

    OVDocumentError error;
    ASSERT_TRUE(one->NewFromTemplate(StandardTemplateXml("Basic"), error)) << error.message;
    // Gives the first document content and marks it loaded, so that it no longer counts as empty.
    one->DocumentLoaded();
    const std::string path = folder.Path() + "/Plan.orvelzip";
    two->SetFilePath(path);

    EXPECT_EQ(controller.GetFirstDocument(), one);
    // The second and third documents are both without content, and the lower id is returned. The
    // second has a file path by now, which does not make it count as filled.
    EXPECT_EQ(controller.FindEmptyDocument(), two);
    EXPECT_EQ(controller.FindDocumentByWindowHandle(second.GetWindowHandle()), two);
    EXPECT_EQ(controller.FindDocumentByWindowHandle(third.GetWindowHandle()), three);
    EXPECT_EQ(controller.FindDocumentByWindowHandle(nullptr), nullptr);
    EXPECT_EQ(controller.FindDocumentByBrowserId(first.browserId), one);
    EXPECT_EQ(controller.FindDocumentByBrowserId(second.browserId), two);
    // The browsers made so far have the identifiers 1 and 2. The third window would be next with
    // 3, but it still has its initial 0.
    EXPECT_EQ(controller.FindDocumentByBrowserId(second.browserId + 1), nullptr);
    EXPECT_EQ(controller.FindDocumentByPath(path), two);
    // Byte for byte: another spelling of the same file is another path.
    EXPECT_EQ(controller.FindDocumentByPath(folder.Path() + "//Plan.orvelzip"), nullptr);
}

TEST_F(ControllerTest, CloseAllGoesInIdOrderAndStopsAtARefusal)
{
    for (int i = 0; i < 3; ++i)
        controller.NewFakeWindowWithBrowser();
    controller.Document(0)->SetFilePath(folder.Path() + "/One.orvelzip");
    controller.Document(1)->refuseClose = true;
    // The entry already in the list must be gone afterwards: the controller replaces the contents
    // and does not add to them.
    std::vector<std::string> paths{"left over"};
    EXPECT_FALSE(controller.CloseAllDocuments(&paths));
    // Document 1 closes, document 2 refuses, and document 3 is not asked at all.
    EXPECT_EQ(controller.closeRequests, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(paths, std::vector<std::string>{folder.Path() + "/One.orvelzip"});
    EXPECT_EQ(controller.GetDocumentCount(), 2);

    // A window that stays open (its user cancelled the question about unsaved changes) still
    // counts as asked: the next one is asked too, and the map is not empty afterwards.
    controller.closeRequests.clear();
    // Indexes count the windows ever made, and closed ones stay in the list, so index 1 is still
    // document 2 and index 2 document 3.
    controller.Document(1)->refuseClose = false;
    controller.Fake(1).keepOpen = true;
    controller.Document(2)->SetFilePath(folder.Path() + "/Three.orvelzip");
    EXPECT_FALSE(controller.CloseAllDocuments(&paths));
    // Unlike a refusal, a window that stays open does not end the round: document 3 is asked after
    // it. The result is false all the same, because document 2 is left.
    EXPECT_EQ(controller.closeRequests, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(paths, std::vector<std::string>{folder.Path() + "/Three.orvelzip"});
    EXPECT_EQ(controller.GetDocumentCount(), 1);

    controller.Fake(1).keepOpen = false;
    // The list of paths is optional.
    EXPECT_TRUE(controller.CloseAllDocuments(nullptr));
    EXPECT_EQ(controller.GetDocumentCount(), 0);
}

TEST_F(ControllerTest, ReopenListHoldsTitledDocumentsInIdOrder)
{
    const std::string list = OVGTKApplicationController::GetReopenListPath();
    for (int i = 0; i < 4; ++i)
        controller.NewFakeWindowWithBrowser();
    // The names run against the alphabet and the second holds an ampersand, so a sorted list or an
    // unescaped name would fail below. The documents at index 1 and 3 stay untitled.
    controller.Document(0)->SetFilePath(folder.Path() + "/Zeta.orvelzip");
    controller.Document(2)->SetFilePath(folder.Path() + "/Alpha & Omega.orvelzip");
    controller.SaveReopenList();

    const std::string text = ReadText(list);
    // An untitled document must leave no element at all, in either way of writing an empty one.
    EXPECT_EQ(text.find("<File/>"), std::string::npos) << text;
    EXPECT_EQ(text.find("<File></File>"), std::string::npos) << text;
    const size_t zeta = text.find("<File>" + folder.Path() + "/Zeta.orvelzip</File>");
    const size_t alpha = text.find("<File>" + folder.Path() + "/Alpha &amp; Omega.orvelzip</File>");
    ASSERT_NE(zeta, std::string::npos) << text;
    ASSERT_NE(alpha, std::string::npos) << text;
    EXPECT_LT(zeta, alpha);
    EXPECT_NE(text.find("<FilesToReopen>"), std::string::npos) << text;

    // With only untitled documents the list is the root alone.
    controller.Document(0)->SetFilePath("");
    controller.Document(2)->SetFilePath("");
    controller.SaveReopenList();
    EXPECT_EQ(ReadText(list).find("<File>"), std::string::npos) << ReadText(list);
    // The list's path does not depend on the fixture's folder, so a file left here would be seen
    // by later tests.
    fs::remove(list);
}

TEST_F(ControllerTest, ClearCacheFolderRemovesTheWorkingFolders)
{
    const std::string cache = gPlatformServices->GetCacheDirectory();
    // The file below can only be written if this call has also made the folder, which the
    // assertion after it confirms.
    const std::string working = gPlatformServices->GetCachePath("OpenDocuments/left-over");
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
    // Kept so that the shared services can be put back after the test has set its own.
    PlatformServices* const shared = gPlatformServices;
    const std::string cache = shared->GetCacheDirectory();
    const std::string working = shared->GetCachePath("OpenDocuments/open-elsewhere");
    std::ofstream(working + "/timeline.json") << "{}";
    // The holder is the shared services when an earlier test cleared the cache, else this one.
    OVGTKPlatformServices holder;
    holder.LockCacheDirectory();
    {
        // A second services object plays this instance while the lock is held elsewhere. It lives
        // in a block of its own, and the global pointer is set back before the block ends and
        // destroys it.
        OVGTKPlatformServices own;
        gPlatformServices = &own;
        controller.ClearCacheFolder();
        const std::string elsewhere = gPlatformServices->GetCachePath("OpenDocuments/mine");
        gPlatformServices = shared;
        // rfind with position 0 finds the cache folder only at the very start, so any result but 0
        // means that the new path lies outside it.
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
    // Whether the call makes the missing folder is left open; only files in it would be wrong.
    EXPECT_TRUE(!fs::exists(autosave) || fs::is_empty(autosave));

    // Holds one whole pair (A1), a document without its path (B2), a path without its document
    // (C3), and names that only resemble them.
    fs::create_directories(autosave + "/nested");
    for (const char* name :
         {"A1.orvelzip", "A1.path", "B2.orvelzip", "C3.path", "notes.txt", "D4.orvelzip.bak", "nested/E5.orvelzip"})
        std::ofstream(autosave + "/" + name) << "x";
    controller.DeleteAutosavedDocuments();
    std::vector<std::string> left;
    // Goes into subfolders too, so the nested file is seen to have survived.
    for (const auto& entry : fs::recursive_directory_iterator(autosave))
        left.push_back(fs::relative(entry.path(), autosave).string());
    // Directory entries come in no fixed order.
    std::sort(left.begin(), left.end());
    // The file ending in .bak stays because only the last extension counts, and the nested one
    // because the deletion does not go into subfolders.
    EXPECT_EQ(left, (std::vector<std::string>{"D4.orvelzip.bak", "nested", "nested/E5.orvelzip", "notes.txt"}));
    fs::remove_all(autosave);
}

// ---- Opening, the command line, recovery and the reopen list ----

namespace {

// A real timeline file (the "Basic" template, one event-free timeline) at `path`.
void WriteTimelineFile(const std::string& path)
{
    // Written through a document of its own, so that the file is a real archive which the
    // controller can open. The function returns void because the ASSERT macros need that.
    RecordingDocument document;
    OVDocumentError error;
    ASSERT_TRUE(document.NewFromTemplate(StandardTemplateXml("Basic"), error)) << error.message;
    document.SetFilePath(path);
    ASSERT_EQ(document.Save(error), 0) << error.message;
}

}  // namespace

class OpeningTest : public ControllerTest {
protected:
    void SetUp() override
    {
        plan = folder.Path() + "/Plan.orvelzip";
        // Quotation marks are legal in a Linux file name, so the command line must not take every
        // quote for a delimiter.
        quoted = folder.Path() + "/The \"Quiet\" Plan.orvelzip";
        WriteTimelineFile(plan);
        WriteTimelineFile(quoted);
    }

    std::string plan;
    std::string quoted;
};

TEST_F(OpeningTest, CommandLinePathsOpenAsQuotedOrAsNamed)
{
    // One row gives the text, whether an empty window is there first, and the path that must end
    // up open.
    struct Case {
        const char* name;
        std::string text;
        bool emptyWindow;    // an empty window is open before
        std::string opened;  // the path opened; empty: the open fails
    };
    const std::vector<Case> cases = {
        {"quoted path", "\"" + plan + "\"", true, plan},
        {"bare path", plan, false, plan},
        {"space after the closing quote", "\"" + plan + "\" ", true, ""},
        {"failure without a window", "\"" + plan + "\" ", false, ""},
        {"name holding quotes", quoted, false, quoted},
        {"missing file", folder.Path() + "/Missing.orvelzip", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A controller for each row, so window indexes and ids start afresh.
        TestController local;
        if (c.emptyWindow)
            local.NewFakeWindowWithBrowser();
        const size_t before = local.fakeWindows.size();
        local.HandleCommandLine(c.text);
        // One window is made in every row, also when the open fails or an empty window was at
        // hand.
        ASSERT_EQ(local.fakeWindows.size(), before + 1);
        FakeTimelineWindow& made = *local.fakeWindows.back();
        if (!c.opened.empty()) {
            ASSERT_NE(local.FindDocumentByPath(c.opened), nullptr);
            EXPECT_EQ(local.FindDocumentByPath(c.opened)->GetWindow(), &made);
            EXPECT_EQ(local.GetDocumentCount(), static_cast<int32_t>(before + 1));
            if (c.emptyWindow) {
                EXPECT_TRUE(local.Fake(0).prompts.shown.empty());
            }
            continue;
        }
        // A blank after the closing quote becomes part of the name: the path looked for is the
        // plan's path plus one space, which no file has. The document count stays as before, and
        // the window made for the attempt, at index `before`, is the only one asked to close.
        EXPECT_EQ(local.GetDocumentCount(), static_cast<int32_t>(before));
        EXPECT_EQ(WindowCloses(local), std::vector<size_t>{before});
        if (!c.emptyWindow)
            continue;  // no window to show the failure over yet: the next window shows it
        // The message every version shows, then the file and the system's reason.
        const std::string path = c.text.front() == '"' ? plan + " " : c.text;
        // The message goes to the empty window that was there before, since the failed open's own
        // window is closing.
        const std::vector<FakePrompts::Shown>& shown = local.Fake(0).prompts.shown;
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].kind, "warning");
        EXPECT_EQ(shown[0].caption, "Error Opening File: ");
        EXPECT_EQ(shown[0].text, std::string("Could not decompress file to temporary directory\n\n") + path + "\n" +
                                     std::strerror(ENOENT));
    }
}

// A file on the start-up command line fails before any window exists: the failure goes to the
// first window made, to be shown once that is on the screen (the window's part), and to no other.
TEST_F(OpeningTest, AStartupFailureGoesToTheFirstWindowAlone)
{
    // The file does not exist, so the open fails with ENOENT, whose text ends the message expected
    // below.
    const std::string missing = folder.Path() + "/Missing.orvelzip";
    controller.SetStartupCommandLine(missing);
    controller.ProcessStartupCommandLine();
    ASSERT_EQ(controller.GetDocumentCount(), 0);
    EXPECT_EQ(WindowCloses(controller), std::vector<size_t>{0}) << "the failed open's window";
    // The start-up goes on as the application object does when nothing opened.
    controller.NewDocument();
    // Index 0 is the window of the failed open, so the first window the user gets has index 1.
    FakeTimelineWindow& first = controller.Fake(1);
    FakeTimelineWindow& second = controller.NewFakeWindowWithBrowser();
    // The message every version shows, then the file and the system's reason.
    const std::string expected =
        "Could not decompress file to temporary directory\n\n" + missing + "\n" + std::strerror(ENOENT);
    // Exactly one entry, so the failure was handed over once. The second window below must have
    // none, which shows that it was not kept for later windows.
    EXPECT_EQ(first.whenShown, (std::vector<std::pair<std::string, std::string>>{{"Error Opening File: ", expected}}));
    EXPECT_TRUE(first.prompts.shown.empty()) << "not before the window is on the screen";
    EXPECT_TRUE(second.whenShown.empty());
    EXPECT_TRUE(second.prompts.shown.empty());
}

TEST_F(OpeningTest, TheStartupCommandLineIsHandledWhenThereIsOne)
{
    // Without a command line set, the call must make no window at all.
    controller.ProcessStartupCommandLine();
    EXPECT_TRUE(controller.fakeWindows.empty());
    controller.SetStartupCommandLine("\"" + plan + "\"");
    controller.ProcessStartupCommandLine();
    ASSERT_NE(controller.FindDocumentByPath(plan), nullptr);
    EXPECT_EQ(controller.GetDocumentCount(), 1);
}

TEST_F(OpeningTest, OpeningOnePathTwiceGivesTwoWindows)
{
    controller.HandleCommandLine(plan);
    // The path is open already, yet the second call makes a window and a document of its own
    // instead of going to the first.
    controller.HandleCommandLine(plan);
    ASSERT_EQ(controller.GetDocumentCount(), 2);
    EXPECT_EQ(controller.Fake(0).GetDocument()->GetPath(), plan);
    EXPECT_EQ(controller.Fake(1).GetDocument()->GetPath(), plan);
}

// "-mf" in any case, with or without quotes and blanks around the file, names the same file;
// with no timeline made for the import it goes into an empty window, made when there is none.
TEST_F(OpeningTest, CaseImportSwitchNamesTheSameFileHoweverWritten)
{
    const std::string csv = folder.Path() + "/facts.csv";
    // The four spellings cover lower, upper and mixed case, quotes, blanks and tabs on both sides,
    // and no gap at all between the switch and a quoted name.
    for (const std::string& text :
         {"-mf " + csv, "-MF \"" + csv + "\"", "-Mf \t " + csv + " \t", "-mf\"" + csv + "\""}) {
        SCOPED_TRACE(text);
        TestController local;
        local.HandleCommandLine(text);
        ASSERT_EQ(local.fakeWindows.size(), 1u);
        // The path arrives without the quotes and blanks that stood around it.
        EXPECT_EQ(WindowImports(local), (std::vector<std::pair<size_t, std::string>>{{0, csv}}));
        EXPECT_EQ(local.GetDocumentCount(), 1);
    }
}

TEST_F(OpeningTest, CaseImportChoosesAmongTheTimelinesMadeForIt)
{
    // Negative, so that neither value can be mistaken for a window's or a timeline's index.
    constexpr int kNone = -1;
    constexpr int kNewWindow = -2;
    // One row describes the open timelines, the scripted answers and the expected outcome. The
    // windows are made in the order legal, other, empty, which fixes the indexes used in the
    // expectations.
    struct Case {
        const char* name;
        int legal;                            // timelines made for the import, opened first
        int other;                            // other timelines, opened next
        bool emptyWindow;                     // an empty window, made last
        std::vector<std::string> answers[2];  // the legal timelines' windows' answers
        std::string createAnswer;             // "OK"/"CANCEL" to "Create new timeline instead?"
        int importedWindow;                   // index of the window asked to import, kNone, kNewWindow
        int importedDocument;                 // which legal timeline imports directly, or kNone
        int questions[2];                     // import questions each legal window was asked
    };
    // The questions go round the legal timelines until one is answered YES or CANCEL. In the row
    // "no, no, then yes", the first window says NO, the second NO and the first YES, so the counts
    // are 2 and 1 and timeline 0 takes the import. With two legal timelines, an empty window has
    // index 2.
    const std::vector<Case> cases = {
        {"none, no window", 0, 0, false, {}, "", kNewWindow, kNone, {0, 0}},
        {"none, an empty window beside another timeline", 0, 1, true, {}, "", 1, kNone, {0, 0}},
        {"one, without asking", 1, 1, true, {}, "", kNone, 0, {0, 0}},
        {"two, yes to the first", 2, 0, false, {{"YES"}, {}}, "", kNone, 0, {1, 0}},
        {"two, no, no, then yes to the first again", 2, 0, false, {{"NO", "YES"}, {"NO"}}, "", kNone, 0, {2, 1}},
        {"two, no then yes", 2, 0, false, {{"NO"}, {"YES"}}, "", kNone, 1, {1, 1}},
        {"two, cancel, then OK into the empty window", 2, 0, true, {{"CANCEL"}, {}}, "OK", 2, kNone, {1, 0}},
        {"two, cancel, then OK into a new window", 2, 0, false, {{"NO"}, {"CANCEL"}}, "OK", kNewWindow, kNone, {1, 1}},
        {"two, cancel twice", 2, 0, true, {{"CANCEL"}, {}}, "CANCEL", kNone, kNone, {1, 0}},
    };
    const std::string csv = folder.Path() + "/facts.csv";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestController local;
        OVDocumentError error;
        // All are opened from the same file; what makes a timeline count as made for the import is
        // its id in masterFileDocuments.
        for (int i = 0; i < c.legal + c.other; ++i)
            ASSERT_TRUE(local.OpenDocument(plan, error)) << error.message;
        for (int i = 0; i < c.legal; ++i) {
            local.masterFileDocuments.push_back(local.Fake(i).GetDocumentId());
            for (const std::string& answer : c.answers[i])
                local.Fake(i).prompts.answers.push_back(answer);
        }
        if (c.emptyWindow)
            local.NewFakeWindowWithBrowser();
        // The last question is asked over the empty window, else over the first timeline.
        FakePrompts* owner =
            local.fakeWindows.empty() ? nullptr : &(c.emptyWindow ? *local.fakeWindows.back() : local.Fake(0)).prompts;
        // Added behind the YES, NO and CANCEL answers, since a window can be asked both kinds of
        // question. In the row "cancel, then OK into a new window", the first window's answers are
        // NO and then OK. The only row without windows has no such answer, so the null owner is
        // not used.
        if (!c.createAnswer.empty())
            owner->answers.push_back(c.createAnswer);
        // Taken after the set-up, so it is also the index that a window made by the import will
        // get.
        const size_t before = local.fakeWindows.size();

        local.HandleCommandLine("-mf " + csv);

        std::vector<std::pair<size_t, std::string>> windowImports;
        if (c.importedWindow == kNewWindow)
            windowImports.emplace_back(before, csv);
        else if (c.importedWindow != kNone)
            windowImports.emplace_back(static_cast<size_t>(c.importedWindow), csv);
        EXPECT_EQ(WindowImports(local), windowImports);
        EXPECT_EQ(local.fakeWindows.size(), before + (c.importedWindow == kNewWindow ? 1 : 0));
        std::vector<std::pair<int32_t, std::string>> documentImports;
        if (c.importedDocument != kNone)
            documentImports.emplace_back(local.Fake(c.importedDocument).GetDocumentId(), csv);
        // An import goes either to a window or directly into a document; both lists are compared,
        // so one that went to both would fail.
        EXPECT_EQ(local.documentImports, documentImports);
        for (int i = 0; i < c.legal; ++i) {
            int asked = 0;
            for (const FakePrompts::Shown& shown : local.Fake(i).prompts.shown) {
                // The offer of a new timeline is recorded in the same list and must not be counted
                // as an import question.
                if (shown.kind != "yesNoCancel")
                    continue;
                ++asked;
                EXPECT_EQ(shown.caption, "Import into Timeline");
                EXPECT_EQ(shown.text,
                          "Do you want to automatically update this timeline with exported MasterFile data?\n\n"
                          "Click YES to add to this timeline.\nClick NO to skip to the next open timeline.\n"
                          "Click CANCEL to abort.");
            }
            EXPECT_EQ(asked, c.questions[i]) << "timeline " << i;
        }
        const bool offered = !c.createAnswer.empty();
        // Compared in both directions: the offer must come where an answer was scripted and must
        // not come where none was.
        ASSERT_EQ(owner && !owner->shown.empty() && owner->shown.back().kind == "okCancel", offered);
        if (offered) {
            EXPECT_EQ(owner->shown.back().caption, "Create new timeline instead?");
            EXPECT_EQ(owner->shown.back().text,
                      "Do you want to create a new timeline with the exported MasterFile data?");
        }
    }
}

TEST_F(OpeningTest, AFailedOpenClosesItsWindowAndUsesUpAnId)
{
    OVDocumentError error;
    EXPECT_FALSE(controller.OpenDocument(folder.Path() + "/Missing.orvelzip", error));
    EXPECT_NE(error.code, 0);
    EXPECT_EQ(controller.GetDocumentCount(), 0);
    EXPECT_EQ(WindowCloses(controller), std::vector<size_t>{0});
    controller.NewDocument();
    // The failed open used up id 1.
    EXPECT_EQ(controller.GetFirstDocument()->GetDocumentId(), 2);
}

TEST_F(OpeningTest, AnOpenedFileGoesFirstInTheRecentFilesList)
{
    const std::string listPath = gPlatformServices->GetAppDataDirectory() + "/RecentFiles.xml";
    fs::remove(listPath);
    // A list of its own over a fresh file, set as the global one for the two opens below.
    OVRecentFileList recent(listPath, "orvelzip");
    OVRecentFileList* const previous = gRecentFileList;
    gRecentFileList = &recent;
    recent.AddPath(folder.Path() + "/Older.orvelzip");
    OVDocumentError error;
    EXPECT_TRUE(controller.OpenDocument(plan, error)) << error.message;
    // A file that could not be opened must not get into the list; the output compared at the end
    // would show it.
    EXPECT_FALSE(controller.OpenDocument(folder.Path() + "/Missing.orvelzip", error));
    // Set back before the local list is destroyed.
    gRecentFileList = previous;

    // Read by a reader of its own, not by the list that wrote it.
    const std::string script =
        "import sys, xml.etree.ElementTree as t\n"
        "for e in t.parse(sys.argv[1]).getroot().iter(\"RecentFile\"): print(e.text)\n";
    std::string printed;
    {
        // The script stands in single quotes for the shell, so it may itself use only double
        // quotes.
        const std::string line = "/usr/bin/python3 -c '" + script + "' '" + listPath + "'";
        FILE* pipe = popen(line.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char buffer[4096];
        while (fgets(buffer, sizeof buffer, pipe))
            printed += buffer;
        // A status of 0 says that the file was well-formed XML, as the parser would otherwise have
        // ended the script with an error.
        EXPECT_EQ(pclose(pipe), 0);
    }
    // The file opened last comes before the one added earlier.
    EXPECT_EQ(printed, plan + "\n" + folder.Path() + "/Older.orvelzip\n");
}

// Starts and ends each test with no autosaved files, so that what one test leaves is not offered
// for recovery in another.
class RecoveryTest : public OpeningTest {
protected:
    void SetUp() override
    {
        OpeningTest::SetUp();
        autosave = gPlatformServices->GetAppDataPath("Autosave");
        fs::remove_all(autosave);
        fs::create_directories(autosave);
    }
    void TearDown() override
    {
        // The base runs the posted work first, and only then does the folder go.
        OpeningTest::TearDown();
        fs::remove_all(autosave);
    }
    void Put(const std::string& name, const std::string& text) { std::ofstream(autosave + "/" + name) << text; }
    std::vector<std::string> Left() const
    {
        // Looks at the folder's own entries only, sorted so that tests can compare with a fixed
        // list.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(autosave))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string autosave;
};

TEST_F(RecoveryTest, AFileWithoutItsPathIsDeletedAndNothingOffered)
{
    fs::copy_file(plan, autosave + "/A1.orvelzip");
    Put("B2.path", folder.Path() + "/B2.orvelzip");
    // A1 lacks its path and B2 its document, so there is no whole pair. In that case the halves
    // are cleared away, as the next line shows.
    EXPECT_FALSE(controller.HasAutosavedDocuments());
    EXPECT_EQ(Left(), std::vector<std::string>{});
}

TEST_F(RecoveryTest, APairComesBackModifiedUnderItsAutosaveNameAndSavesToItsRealPath)
{
    const std::string real = folder.Path() + "/Real.orvelzip";
    fs::copy_file(plan, autosave + "/C3.orvelzip");
    Put("C3.path", real);
    // A half pair beside it stays where it is.
    fs::copy_file(plan, autosave + "/D4.orvelzip");
    // With one whole pair in the folder, the half pair D4 is not cleared, in contrast to the test
    // above.
    ASSERT_TRUE(controller.HasAutosavedDocuments());
    EXPECT_EQ(controller.RecoverAutosavedDocuments(), 1);
    ASSERT_EQ(controller.GetDocumentCount(), 1);
    OVGTKDocument* document = controller.GetFirstDocument();
    EXPECT_EQ(document->GetPath(), real);
    // Recovered content is not yet in the real file, so the document must count as modified.
    EXPECT_TRUE(document->IsModified());
    EXPECT_TRUE(document->IsLoaded());
    // The cast reaches the text id that names the autosave files; the controller's document has an
    // integer id under the same method name.
    EXPECT_EQ(static_cast<FLDocument*>(document)->GetDocumentId(), "C3");
    EXPECT_EQ(Left(), (std::vector<std::string>{"C3.orvelzip", "C3.path", "D4.orvelzip"}));

    // It autosaves into the same pair, so a second crash offers it again under that name.
    OVDocumentError error;
    // The qualified name calls OVDocument's own method, whatever a derived class overrides, so a
    // real autosave is written.
    document->OVDocument::AutosaveImpl(error);
    // The autosave finishes in the background. Each turn blocks until the main loop has something
    // to do.
    while (document->IsAutosaveRunning())
        g_main_context_iteration(nullptr, TRUE);
    EXPECT_EQ(error.code, 0) << error.message;
    // The same three names as before: no second pair has appeared beside C3.
    EXPECT_EQ(Left(), (std::vector<std::string>{"C3.orvelzip", "C3.path", "D4.orvelzip"}));
    EXPECT_EQ(ReadText(autosave + "/C3.path"), real);
    {
        // A second controller plays the next start after another crash, while the first still has
        // its document open.
        TestController again;
        EXPECT_EQ(again.RecoverAutosavedDocuments(), 1);
        ASSERT_EQ(again.GetDocumentCount(), 1);
        EXPECT_EQ(static_cast<FLDocument*>(again.GetFirstDocument())->GetDocumentId(), "C3");
        EXPECT_EQ(again.GetFirstDocument()->GetPath(), real);
        // Both documents carry the id C3 at this point. The second gets another before it is
        // destroyed, so the first has the name to itself again.
        static_cast<FLDocument*>(again.GetFirstDocument())->SetDocumentId("gone-with-the-test");
    }

    ASSERT_EQ(document->Save(error), 0) << error.message;
    // The test document writes this word as its file, so finding it here shows that the save went
    // to the real path and not into the autosave folder.
    EXPECT_EQ(ReadText(real), "saved");
    EXPECT_FALSE(document->IsModified());
}

TEST_F(RecoveryTest, AnUnreadablePathGivesAnUntitledDocumentAndADamagedFileIsSkipped)
{
    fs::copy_file(plan, autosave + "/E5.orvelzip");
    // A folder in the place of the path file: the name exists, so the pair counts as whole, but no
    // text can be read from it.
    fs::create_directories(autosave + "/E5.path");
    Put("F6.orvelzip", "not an archive");
    Put("F6.path", folder.Path() + "/F6.orvelzip");
    // The result counts the pairs tried, also the damaged one, so it is 2 although one document
    // comes out of it.
    EXPECT_EQ(controller.RecoverAutosavedDocuments(), 2);
    ASSERT_EQ(controller.GetDocumentCount(), 1);
    EXPECT_EQ(controller.GetFirstDocument()->GetPath(), "");
    EXPECT_TRUE(controller.GetFirstDocument()->IsModified());
    // Two windows were made; the damaged file's was closed again.
    ASSERT_EQ(controller.fakeWindows.size(), 2u);
    // The two pairs are visited in the folder's order, which is not fixed, so the test works out
    // which of the two windows belonged to the damaged file.
    const size_t damaged = controller.GetFirstDocument()->GetWindow() == &controller.Fake(0) ? 1 : 0;
    EXPECT_EQ(WindowCloses(controller), std::vector<size_t>{damaged});
    EXPECT_TRUE(controller.Fake(1 - damaged).prompts.shown.empty());
}

TEST_F(RecoveryTest, ReopenListOpensWhatItCanAndGoes)
{
    const std::string list = OVGTKApplicationController::GetReopenListPath();
    const std::string missing = folder.Path() + "/Missing.orvelzip";
    // Gives the list's text and the preference, and then the number opened, the paths in order and
    // whether the list is still there.
    struct Case {
        const char* name;
        bool preference;
        std::string text;
        int32_t opened;
        std::vector<std::string> paths;
        bool listLeft;
    };
    // Two of three files open in the first row, and the missing one does not stop the one after
    // it. A list that is not XML opens nothing and is still removed; only the switched-off
    // preference leaves it alone.
    const std::vector<Case> cases = {
        {"two files and a missing one",
         true,
         "<FilesToReopen><File>" + plan + "</File><File>" + missing + "</File><File>" + quoted +
             "</File></FilesToReopen>",
         2,
         {plan, quoted},
         false},
        {"the root's name is not looked at", true, "<Other><File>" + plan + "</File></Other>", 1, {plan}, false},
        {"not XML", true, "<FilesToReopen><File>", 0, {}, false},
        {"preference off", false, "<FilesToReopen><File>" + plan + "</File></FilesToReopen>", 0, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestController local;
        preferences.Set("OpenLastUsedFileOnStartup", FLLibrary::FLData(c.preference));
        // The stream is a temporary, closed at the end of the statement, so the whole text is on
        // disk before the controller reads it.
        std::ofstream(list) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" << c.text;
        EXPECT_EQ(local.ReopenDocuments(), c.opened);
        // The windows of failed opens are gone; the others hold the files in list order and were
        // told nothing of the failures.
        std::vector<std::string> paths;
        for (size_t i = 0; i < local.fakeWindows.size(); ++i) {
            // A window asked to close belongs to a failed open, here the missing file's; its
            // document is not looked at.
            if (local.Fake(i).closes > 0)
                continue;
            paths.push_back(local.Fake(i).GetDocument()->GetPath());
            EXPECT_TRUE(local.Fake(i).prompts.shown.empty());
        }
        EXPECT_EQ(paths, c.paths);
        EXPECT_EQ(fs::exists(list), c.listLeft);
        // Needed for the row that leaves the list in place; removing a file that is not there is
        // no error.
        fs::remove(list);
    }
}

// ---- Update reactions ----

namespace {

// A package of version 2.3.17 as dpkg-deb builds it.
const std::string& Package()
{
    // Built once and kept, so the bytes that are signed, served and compared are the same in all
    // tests.
    static const std::string bytes = deb_test::Bytes({});
    return bytes;
}

// Nothing is fetched from these two; the fake request manager takes the requests and the test
// answers them.
constexpr const char* kNotesUrl = "https://127.0.0.1:9/notes.html";
constexpr const char* kPackageUrl = "https://127.0.0.1:9/package.deb";
constexpr const char* kUpToDate = "Orvel Timeline 2 is up to date!";
constexpr const char* kUnableToCheck =
    "Orvel Timeline 2 is unable to check for updates at this time. Please try again later.";
constexpr const char* kUnableToDownload = "Orvel Timeline 2 was unable to download the update. Please try again later.";

// What the update manager's answers are made of.
enum class Answer { Feed404, FeedInvalid, FeedSame, FeedNewer, Notes, Package404, Package };

// The entry points a window's scripts called, in order ("setStatePrompt", ...).
std::vector<std::string> EntryPoints(const FakeBrowserView& view)
{
    // Cuts out what stands between the prefix and the first bracket. In
    // "window.updateScreen.setCurrentVersion('2.3.16');" the prefix is 20 characters long and the
    // bracket is at 37, which leaves the 17 characters of setCurrentVersion. Scripts with another
    // beginning are passed over.
    std::vector<std::string> names;
    const std::string prefix = "window.updateScreen.";
    for (const std::string& script : view.scripts) {
        if (script.rfind(prefix, 0) == 0)
            names.push_back(script.substr(prefix.size(), script.find('(') - prefix.size()));
    }
    return names;
}

// Holds one controller with recorded message boxes and a request manager that the test answers by
// hand. A test moves the update along with Give and acts as the user with Click.
class UpdateReactionTest : public ::testing::Test {
protected:
    UpdateReactionTest()
    {
        auto made = std::make_unique<FakePrompts>();
        // The controller takes over the object; the bare pointer lets the test read what was
        // shown.
        prompts = made.get();
        controller.SetPrompts(std::move(made));
        controller.AddListener(&forgotten, OVGTKApplicationController::kUpdateWindowForgotten);
        // The pending install is shared by the whole process, so it is emptied before and after
        // each test; one armed by an earlier test would spoil the checks.
        gPendingInstall = PendingInstall();
    }
    ~UpdateReactionTest() override
    {
        // The listener is declared after the controller and so destroyed before it; it has to be
        // taken off here.
        controller.RemoveListener(&forgotten);
        gPendingInstall = PendingInstall();
    }
    void TearDown() override { FakeTimer::RunPosted(); }

    void Give(Answer answer)
    {
        // Answers the newest request, so the answers must come in the order in which the manager
        // asks: feed, notes, package.
        const std::string& id = http.Last().id;
        switch (answer) {
            case Answer::Feed404:
                http.Complete(id, 404, "missing");
                break;
            case Answer::FeedInvalid:
                http.Complete(id, 200, "<html>maintenance</html>");
                break;
            case Answer::FeedSame:
                // The same version as the running program, 2.3.16, so there is nothing to offer.
                http.Complete(id, 200, update_test::Feed("2.3.16", kNotesUrl, kPackageUrl, signer.Sign(Package())));
                break;
            case Answer::FeedNewer:
                // One step above the running 2.3.16, and so an update.
                http.Complete(id, 200, update_test::Feed("2.3.17", kNotesUrl, kPackageUrl, signer.Sign(Package())));
                break;
            case Answer::Notes:
                http.Complete(id, 200, "<p>Notes</p>");
                break;
            case Answer::Package404:
                http.Complete(id, 404, "missing");
                break;
            case Answer::Package:
                http.Complete(id, 200, Package());
                break;
        }
    }

    // The update window's page announces itself, so its queued scripts run and a deferred show
    // takes effect.
    void PageReady()
    {
        // The three steps follow a real page: the view exists, its scripts have loaded, it asks
        // for its data. A new update window needs all of them again, as updateView then names a
        // new view.
        controller.updateView->InjectCreated();
        controller.updateView->InjectMessageText("JavascriptReady", "[]");
        controller.updateView->InjectMessageText("readyForData", "[]");
    }

    // A user's check that reaches the offer, with the window's page ready.
    void Offer()
    {
        controller.CheckForUpdates(false);
        // The feed's answer leads to a second request, for the notes, so two answers are needed.
        Give(Answer::FeedNewer);
        Give(Answer::Notes);
        PageReady();
    }

    // The page reports a button as a message with the button's name and no arguments, so any name
    // the window knows can be sent this way.
    void Click(const std::string& button) { controller.updateView->InjectMessageText(button, "[]"); }

    update_test::FakeHttpManager http;
    update_test::Signer signer;
    TestPreferences preferences;
    // Declared after the signer, whose public key it needs when it is built. Packages signed in
    // Give are checked against that key.
    TestController controller{signer.PublicKey()};
    FakePrompts* prompts = nullptr;
    KindCounter forgotten;
};

}  // namespace

// Each state the manager reaches, after a user's or a silent check and with or without the
// automatic download: the message boxes, the window's presentation and whether it comes up.
TEST_F(UpdateReactionTest, StatesBecomeMessagesAndWindowContents)
{
    // A row lists the answers in the order of the requests, and then the boxes, the calls into the
    // page and whether the window is visible.
    struct Case {
        const char* name;
        bool silent;
        bool autoDownload;
        std::vector<Answer> answers;
        std::vector<FakePrompts::Shown> messages;
        std::vector<std::string> entryPoints;  // empty: no window
        bool shown;
    };
    const std::vector<std::string> prompt = {"setStatePrompt", "setReleaseNotes", "setCurrentVersion",
                                             "setUpgradeVersion"};
    const std::vector<std::string> downloading = {"setStateDownloading", "setReleaseNotes", "setCurrentVersion",
                                                  "setUpgradeVersion", "setDownloadProgress"};
    // The page gets ready only after all answers are in, so the queued scripts tell the whole
    // history: the downloading presentation first, then the ready one.
    std::vector<std::string> ready = downloading;
    ready.push_back("setStateReady");
    // A silent check says nothing when there is no update or the feed fails, and the same outcomes
    // bring a box after a user's check. A failed download warns even after a silent check. An
    // automatic download makes a window that stays hidden until the package is ready.
    const std::vector<Case> cases = {
        {"user, up to date",
         false,
         false,
         {Answer::FeedSame},
         {{"information", "Automatic Update", kUpToDate}},
         {},
         false},
        {"silent, up to date", true, false, {Answer::FeedSame}, {}, {}, false},
        {"user, feed 404",
         false,
         false,
         {Answer::Feed404},
         {{"information", "Automatic Update", kUnableToCheck}},
         {},
         false},
        {"user, feed invalid",
         false,
         true,
         {Answer::FeedInvalid},
         {{"information", "Automatic Update", kUnableToCheck}},
         {},
         false},
        {"silent, feed 404", true, false, {Answer::Feed404}, {}, {}, false},
        {"silent, feed invalid", true, true, {Answer::FeedInvalid}, {}, {}, false},
        {"user, offer", false, false, {Answer::FeedNewer, Answer::Notes}, {}, prompt, true},
        {"silent, offer", true, false, {Answer::FeedNewer, Answer::Notes}, {}, prompt, true},
        {"user, downloading by itself", false, true, {Answer::FeedNewer, Answer::Notes}, {}, downloading, false},
        {"silent, downloading by itself", true, true, {Answer::FeedNewer, Answer::Notes}, {}, downloading, false},
        {"silent, download fails",
         true,
         true,
         {Answer::FeedNewer, Answer::Notes, Answer::Package404},
         {{"warning", "Automatic Update", kUnableToDownload}},
         {},
         false},
        {"silent, ready", true, true, {Answer::FeedNewer, Answer::Notes, Answer::Package}, {}, ready, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new controller for each row, with a manager that has not checked yet; the request
        // manager is shared, and Give answers its latest request.
        TestController fresh(signer.PublicKey());
        auto made = std::make_unique<FakePrompts>();
        FakePrompts& boxes = *made;
        fresh.SetPrompts(std::move(made));
        preferences.values["AutoUpdateDownload"] = c.autoDownload;
        fresh.CheckForUpdates(c.silent);
        for (Answer answer : c.answers)
            Give(answer);
        // Fatal when the numbers differ, because the loop below indexes both lists.
        ASSERT_EQ(boxes.shown.size(), c.messages.size());
        for (size_t i = 0; i < c.messages.size(); ++i) {
            EXPECT_EQ(boxes.shown[i].kind, c.messages[i].kind);
            EXPECT_EQ(boxes.shown[i].caption, c.messages[i].caption);
            EXPECT_EQ(boxes.shown[i].text, c.messages[i].text);
        }
        if (c.entryPoints.empty()) {
            EXPECT_EQ(fresh.GetUpdateWindow(), nullptr);
            // Done on both ways out of the pass, while the row's controller is still alive for the
            // callbacks.
            FakeTimer::RunPosted();
            continue;
        }
        ASSERT_NE(fresh.GetUpdateWindow(), nullptr);
        // Progress and the change to ready must reuse the window that is there.
        EXPECT_EQ(fresh.updateWindowsMade, 1);
        fresh.updateView->InjectCreated();
        fresh.updateView->InjectMessageText("JavascriptReady", "[]");
        fresh.updateView->InjectMessageText("readyForData", "[]");
        std::vector<std::string> called = EntryPoints(*fresh.updateView);
        // Progress reports repeat the downloading presentation; the sequence is what counts.
        called.erase(std::unique(called.begin(), called.end()), called.end());
        EXPECT_EQ(called, c.entryPoints);
        EXPECT_EQ(fresh.updateView->visible, c.shown);
        // Closed by hand, so that the row's window is finished with before its controller goes.
        fresh.GetUpdateWindow()->Close();
        FakeTimer::RunPosted();
    }
}

// A failed download also closes a window that was open.
TEST_F(UpdateReactionTest, FailedDownloadClosesTheWindow)
{
    Offer();
    Click("installNow");
    EXPECT_EQ(controller.GetUpdateManager().GetState(), OVUpdateState::Downloading);
    // The page was ready before the click, so these scripts have already run and the last one
    // belongs to the download.
    EXPECT_EQ(EntryPoints(*controller.updateView).back(), "setDownloadProgress");
    Give(Answer::Package404);
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_EQ(prompts->shown[0].text, kUnableToDownload);
    EXPECT_TRUE(controller.updateView->closed);
    EXPECT_EQ(controller.GetUpdateWindow(), nullptr);
    // The controller reported once that it had let the window go.
    EXPECT_EQ(forgotten.kinds, std::vector<int32_t>{1});
}

// Install now on the ready package arms the installer with relaunch and asks every document to
// close; one that refuses keeps the program running, still armed.
TEST_F(UpdateReactionTest, InstallNowWhenReadyArmsWithRelaunchAndClosesEveryDocument)
{
    controller.NewFakeWindowWithBrowser();
    controller.NewFakeWindowWithBrowser();
    // Set before the update begins, so the second document refuses the close that Install now will
    // ask for.
    controller.Document(1)->refuseClose = true;
    Offer();
    Click("installNow");
    Give(Answer::Package);
    ASSERT_EQ(controller.GetUpdateManager().GetState(), OVUpdateState::ReadyToInstall);
    EXPECT_FALSE(gPendingInstall.installOnExit) << "nothing is armed before the user chooses";
    EXPECT_EQ(EntryPoints(*controller.updateView).back(), "setStateReady");
    EXPECT_TRUE(controller.updateView->visible);

    // The same button as before the download: in the offer it fetched the package, and in the
    // ready state it arms the installer and closes the documents.
    Click("installNow");
    EXPECT_TRUE(gPendingInstall.installOnExit);
    EXPECT_TRUE(gPendingInstall.relaunch);
    const std::string ready = gPlatformServices->GetAppDataPath("Updates") + "/updateReady.deb";
    EXPECT_EQ(gPendingInstall.installerPath, ready);
    // The file armed for installation holds exactly the bytes that were served.
    EXPECT_EQ(shell_test::ReadBytes(ready), Package());
    EXPECT_EQ(controller.GetUpdateWindow(), nullptr);
    // Both documents were asked, and document 1 has closed; the refusal of document 2 does not
    // undo the arming.
    EXPECT_EQ(controller.closeRequests, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(controller.GetDocumentCount(), 1) << "the refusing document stays open";
    EXPECT_TRUE(gPendingInstall.installOnExit) << "still armed";

    // Closing the rest later leaves the program free to quit and launch.
    controller.Document(1)->refuseClose = false;
    // With the refusal lifted, closing succeeds and the relaunch chosen earlier still stands.
    EXPECT_TRUE(controller.CloseAllDocuments(nullptr));
    EXPECT_TRUE(gPendingInstall.relaunch);
}

// Install on exit while offered: the download starts and the window hides; once ready, the
// installer is armed without relaunch and the window closes, without the user doing more.
TEST_F(UpdateReactionTest, InstallOnExitDownloadsHiddenThenArmsWithoutRelaunch)
{
    controller.NewFakeWindowWithBrowser();
    Offer();
    ASSERT_TRUE(controller.updateView->visible);
    Click("installOnExit");
    EXPECT_EQ(controller.GetUpdateManager().GetState(), OVUpdateState::Downloading);
    EXPECT_FALSE(controller.updateView->visible);
    // Hidden, not closed: the controller keeps this window during the download.
    EXPECT_NE(controller.GetUpdateWindow(), nullptr);
    http.Progress(http.Last().id, 40);
    EXPECT_FALSE(controller.updateView->visible) << "progress does not bring it back";
    Give(Answer::Package);
    // No click lies between the package's arrival and this check; the earlier choice is carried
    // out by itself.
    EXPECT_TRUE(gPendingInstall.installOnExit);
    EXPECT_FALSE(gPendingInstall.relaunch);
    EXPECT_EQ(gPendingInstall.installerPath, gPlatformServices->GetAppDataPath("Updates") + "/updateReady.deb");
    EXPECT_EQ(controller.GetUpdateWindow(), nullptr);
    // Forgotten once, at the end; hiding the window did not count.
    EXPECT_EQ(forgotten.kinds, std::vector<int32_t>{1});
    EXPECT_EQ(controller.GetDocumentCount(), 1) << "documents stay open until the user quits";
    EXPECT_TRUE(prompts->shown.empty());
}

// Remind later closes the window and keeps the offer: the next user's check shows it again at
// once without asking the feed; a download under way or finished is shown as it stands.
TEST_F(UpdateReactionTest, RemindLaterKeepsTheOfferForTheNextCheck)
{
    Offer();
    // Taken after the offer, so the feed and the notes are already in it and any further request
    // would show.
    const size_t requests = http.requests.size();
    Click("remindLater");
    EXPECT_EQ(controller.GetUpdateWindow(), nullptr);
    EXPECT_EQ(controller.GetUpdateManager().GetState(), OVUpdateState::UpdateAvailable);

    controller.CheckForUpdates(false);
    EXPECT_EQ(http.requests.size(), requests) << "no request";
    // The first window was closed by Remind later, so the offer needs a second one, whose page
    // must get ready again.
    EXPECT_EQ(controller.updateWindowsMade, 2);
    PageReady();
    EXPECT_EQ(
        EntryPoints(*controller.updateView),
        (std::vector<std::string>{"setStatePrompt", "setReleaseNotes", "setCurrentVersion", "setUpgradeVersion"}));
    EXPECT_TRUE(controller.updateView->visible);
    // The third script, after the prompt state and the notes, carries the running version.
    EXPECT_EQ(controller.updateView->scripts[2], "window.updateScreen.setCurrentVersion('2.3.16');");

    // Downloading, hidden: a user's check brings the window up as it is.
    Click("installOnExit");
    ASSERT_FALSE(controller.updateView->visible);
    // Noted while the window is hidden. An equal count after the check means that the page was not
    // sent its presentation again.
    const size_t scripts = controller.updateView->scripts.size();
    controller.CheckForUpdates(false);
    EXPECT_TRUE(controller.updateView->visible);
    EXPECT_EQ(controller.updateView->scripts.size(), scripts) << "shown in its current state";
    // One request more than at the offer, made by Install on exit; neither check added any.
    EXPECT_EQ(http.requests.size(), requests + 1) << "only the download";

    // Cancel stops the download and closes the window.
    Click("cancelUpdate");
    EXPECT_EQ(http.cancelled.size(), 1u);
    // Unlike Remind later, Cancel gives the offer up: the state is Idle, not UpdateAvailable.
    EXPECT_EQ(controller.GetUpdateManager().GetState(), OVUpdateState::Idle);
    EXPECT_EQ(controller.GetUpdateWindow(), nullptr);
}

// Closing the window while the package downloads closes it: the download goes on, and when the
// package is ready a new window comes up in the ready presentation.
TEST_F(UpdateReactionTest, ClosingDuringTheDownloadClosesAndReadyOpensANewWindow)
{
    Offer();
    Click("installNow");
    // Copied now, so that the progress below can be sent to this download by its id.
    const std::string download = http.Last().id;
    controller.GetUpdateWindow()->Close();
    EXPECT_TRUE(controller.updateView->closed);
    EXPECT_EQ(controller.GetUpdateWindow(), nullptr);
    EXPECT_TRUE(http.cancelled.empty()) << "the download goes on";
    EXPECT_EQ(controller.GetUpdateManager().GetState(), OVUpdateState::Downloading);
    // Lets the closed window finish before the download goes on, as time passing in the main loop
    // would.
    FakeTimer::RunPosted();
    http.Progress(download, 50);
    // Offer made the first window. The second is there after this progress report already, before
    // the package has arrived.
    EXPECT_EQ(controller.updateWindowsMade, 2);
    Give(Answer::Package);
    ASSERT_NE(controller.GetUpdateWindow(), nullptr);
    // updateView now names the second window's view, whose page has not announced itself yet.
    PageReady();
    EXPECT_EQ(EntryPoints(*controller.updateView).back(), "setStateReady");
    EXPECT_TRUE(controller.updateView->visible);
}

// The real request manager against a loopback server: a silent start-up check with the automatic
// download reaches the ready window; a package that answers 404 ends in the warning.
TEST(UpdateLoopbackTest, SilentCheckDownloadsThePackageOrWarnsWhenItFails)
{
    update_test::Signer signer;
    update_test::UpdateServer server(signer, "<p>Notes</p>");
    // Trusts the tests' own authority, without which the loopback server's certificate would be
    // refused.
    OVGTKHttpManager http(TestAuthorityFile());
    OVHttpManager* previous = gHttpManager;
    gHttpManager = &http;
    TestPreferences preferences;
    preferences.values["AutoUpdateDownload"] = true;
    // The server signs and offers the same package in both passes; only the address in the feed
    // changes, and nothing is served at the second.
    for (const char* packagePath : {"/package.deb", "/gone.deb"}) {
        SCOPED_TRACE(packagePath);
        server.packagePath = packagePath;
        TestController controller(signer.PublicKey(), server.Url("/release/OrvelTimeline2_linux_appcast.xml"));
        auto made = std::make_unique<FakePrompts>();
        FakePrompts& prompts = *made;
        controller.SetPrompts(std::move(made));
        controller.CheckForUpdates(true);
        // Waits for either end state, so a wrong outcome fails in the checks below at once and not
        // after the time limit.
        ASSERT_TRUE(update_test::RunUntil([&] {
            const OVUpdateState state = controller.GetUpdateManager().GetState();
            return state == OVUpdateState::ReadyToInstall || state == OVUpdateState::DownloadFailed;
        }));
        if (std::string(packagePath) == "/package.deb") {
            EXPECT_EQ(controller.GetUpdateManager().GetState(), OVUpdateState::ReadyToInstall);
            ASSERT_NE(controller.GetUpdateWindow(), nullptr);
            EXPECT_TRUE(prompts.shown.empty());
            // Compares the stored file with the server's bytes, after a real transfer over TLS.
            EXPECT_EQ(shell_test::ReadBytes(controller.GetUpdateManager().GetInstallerPath()), server.package);
            controller.GetUpdateManager().CancelDownload();
        } else {
            EXPECT_EQ(controller.GetUpdateManager().GetState(), OVUpdateState::DownloadFailed);
            ASSERT_EQ(prompts.shown.size(), 1u);
            EXPECT_EQ(prompts.shown[0].kind, "warning");
            EXPECT_EQ(prompts.shown[0].caption, "Automatic Update");
            EXPECT_EQ(prompts.shown[0].text, kUnableToDownload);
            EXPECT_EQ(controller.GetUpdateWindow(), nullptr);
        }
        // Runs what the closed window posted while this pass's controller still exists.
        FakeTimer::RunPosted();
    }
    gHttpManager = previous;
}

// The release notes come over https from the maker's origin only: notes at an http address, or
// redirected to one or to another origin, are a failed request, which still leads on to the offer
// with its body, nothing, as the notes. Those within the origin are shown.
TEST(UpdateLoopbackTest, ReleaseNotesComeOnlyOverHttpsFromTheFeedsOrigin)
{
    update_test::Signer signer;
    const std::string notes = "<p>Fixes.</p>";
    update_test::UpdateServer server(signer, notes);
    // Four ways for the notes to move: within the origin, to plain http on another port, to http
    // on the very same port, and to another https origin. Only the first is allowed.
    server.redirects["/moved.html"] = "/notes.html";
    server.redirects["/to-http.html"] = server.PlainUrl("/notes.html");
    server.redirects["/to-http-same-port.html"] = server.SharedPortUrl("/notes.html", false);
    server.redirects["/elsewhere.html"] = server.OtherOriginUrl("/notes.html");
    OVGTKHttpManager http(TestAuthorityFile());
    OVHttpManager* previous = gHttpManager;
    gHttpManager = &http;
    TestPreferences preferences;
    // The address given in the feed, and the notes that must come out of it.
    struct Case {
        const char* name;
        std::string notesUrl;
        std::string shown;
    };
    // The row with the shared port differs from its origin in nothing but the scheme, so it fails
    // if only host and port are compared.
    const Case cases[] = {
        {"https", server.Url("/notes.html"), notes},
        {"redirected within the origin", server.Url("/moved.html"), notes},
        {"http", server.PlainUrl("/notes.html"), ""},
        {"redirected to http", server.Url("/to-http.html"), ""},
        {"redirected to http on the same port", server.SharedPortUrl("/to-http-same-port.html", true), ""},
        {"redirected to another origin", server.Url("/elsewhere.html"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.notesUrl = c.notesUrl;
        TestController controller(signer.PublicKey(), server.Url("/release/OrvelTimeline2_linux_appcast.xml"));
        controller.SetPrompts(std::make_unique<FakePrompts>());
        controller.CheckForUpdates(false);
        // Leaving the Checking state means that the feed and the notes have both been dealt with,
        // whatever the notes request gave.
        ASSERT_TRUE(
            update_test::RunUntil([&] { return controller.GetUpdateManager().GetState() != OVUpdateState::Checking; }));
        // Expected in every row: notes that are turned away do not cost the user the update
        // itself.
        EXPECT_EQ(controller.GetUpdateManager().GetState(), OVUpdateState::UpdateAvailable);
        EXPECT_EQ(controller.GetUpdateManager().GetReleaseNotes(), c.shown);
        ASSERT_NE(controller.updateView, nullptr);
        controller.updateView->InjectCreated();
        controller.updateView->InjectMessageText("JavascriptReady", "[]");
        controller.updateView->InjectMessageText("readyForData", "[]");
        // The notes reach the page in base64, so quotes and line breaks in their HTML cannot end
        // the script's string early. The same encoding is made here to build the expected call.
        gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(c.shown.data()), c.shown.size());
        const std::string script = std::string("window.updateScreen.setReleaseNotes('") + encoded + "');";
        g_free(encoded);
        // Exactly one call with this text, so the notes were neither left out nor sent twice.
        EXPECT_EQ(std::count(controller.updateView->scripts.begin(), controller.updateView->scripts.end(), script), 1);
        FakeTimer::RunPosted();
    }
    gHttpManager = previous;
}
