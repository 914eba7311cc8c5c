// The window's file commands on fake dialogs, shell and prompts, with real folders and the
// document of the window tests (which saves a plain file, or fails on request).

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/OVRecentFileList.h"
#include "document/tests/DocumentTestSupport.h"
#include "foundation/OVGTKPlatformServices.h"
#include "foundation/PlatformServices.h"
#include "foundation/tests/PeakAllocation.h"
#include "host/ResourceStore.h"
#include "model/OVAttachment.h"
#include "model/OVEvent.h"
#include "model/OVExternalLink.h"
#include "timeline/OVTimeline.h"
#include "window/tests/WindowTestSupport.h"

namespace fs = std::filesystem;

namespace {

// A file that is missing or can't be opened gives an empty string, not an error, so a comparison
// with non-empty text fails as an ordinary expectation. Binary mode keeps the bytes as they are on
// disk.
std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Replaces what the file held. The stream is a temporary that is flushed and closed at the end of
// the statement, so the text is on disk before the next line of a test runs. A failed write is not
// reported here, and the folder must already exist.
void WriteAll(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// googletest builds a new fixture for each test, so the controller, folder and recent list start
// out new every time. What outlives a test is the global state: the recent list pointer that
// TearDown puts back, and the platform services, which a test must restore itself.
class FileCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old pointer is kept because the global is only borrowed for the test. The
        // replacement stores its XML in the temporary folder, where the save test reads it back.
        previous = gRecentFileList;
        recent = std::make_unique<OVRecentFileList>(folder.Path() + "/RecentFiles.xml", "orvelzip");
        gRecentFileList = recent.get();
    }
    // This must run before the members are destroyed. They go in reverse order, the recent list
    // first and the controller with its windows last, so without it the global would point to a
    // freed list while windows still exist.
    void TearDown() override { gRecentFileList = previous; }

    // A window on the welcome screen, its page ready.
    WindowParts& WelcomeWindow()
    {
        WindowParts& parts = controller.NewWindowWithBrowser();
        SendAll(parts);
        return parts;
    }

    // A window showing a new timeline from the "Basic" template, titled `path` when given.
    WindowParts& DocumentWindow(const std::string& path = "")
    {
        controller.NewDocument();
        // Tests go on using this reference after further windows have opened, so the controller's
        // container must keep its elements in place when it grows.
        WindowParts& parts = controller.windows.back();
        // The template is chosen before the page reports itself created, and SendAll comes last.
        // The legal import test repeats the same steps with 1 and the name of a user template.
        parts.window->ChooseTemplate(0, "Basic", false);
        parts.view->InjectCreated();
        SendAll(parts);
        // Only the document's path is set and no file is written. A test that needs old content on
        // disk writes it itself, and without a path the document counts as untitled, so Save turns
        // into Save As.
        if (!path.empty())
            parts.window->GetDocument()->SetFilePath(path);
        return parts;
    }

    // The cast is unchecked: it holds only while the test controller makes TestDocument objects.
    // It gives the tests access to failSave, saveFailureDetails and saveCount.
    TestDocument* DocumentOf(const WindowParts& parts)
    {
        return static_cast<TestDocument*>(parts.window->GetDocument());
    }

    // A real document file: one of the program's examples.
    std::string ExampleFile(const std::string& name)
    {
        const std::string path = folder.Path() + "/" + name;
        // A fatal assertion can't be used in a function that returns a value, so a failed copy is
        // only recorded and the test goes on with the path. The same example is written whatever
        // name is asked for.
        EXPECT_TRUE(SaveResourceToFile("App Development Plan.orvelzip", path));
        return path;
    }

    TestController controller;
    TemporaryFolder folder;
    std::unique_ptr<OVRecentFileList> recent;
    OVRecentFileList* previous = nullptr;
};

// ---- The dialogs each command shows ----

TEST_F(FileCommandsTest, EachCommandShowsItsFileTypes)
{
    struct Case {
        const char* name;
        // Wrapping each command gives them all one call shape, whatever their own arguments and
        // return types are, so a single loop can run them.
        std::function<void(OVWKTimelineWindow&)> run;
        const char* kind;
        FileTypeList types;
        const char* title = "";  // of a save dialog: saving the document, or an export
    };
    const FileTypeList images = {{"PNG (*.png)", "*.png"}, {"JPEG (*.jpg)", "*.jpg"}, {"BMP (*.bmp)", "*.bmp"}};
    const FileTypeList imports = {
        {"CSV (*.csv)", "*.csv"}, {"Text (*.txt)", "*.txt"}, {"Tab-delimited Text (*.tsv)", "*.tsv"}};
    // The order of the types matters as well as their content: the loop compares them index by
    // index, and the dialog's own label must equal that of the first type.
    const Case cases[] = {
        {"open",
         [](OVWKTimelineWindow& w) { w.OpenDocumentDialog(); },
         "open",
         {{"Orvel Timeline", "*.orvelzip;*.orvel2;*.orvelxml"}}},
        {"save as", [](OVWKTimelineWindow& w) { w.SaveAs(); }, "save", {{"Orvel Timeline 2", "*.orvelzip"}}, "Save As"},
        {"link", [](OVWKTimelineWindow& w) { w.BrowseForExternalLink(""); }, "open", {{"All Files", "*.*"}}},
        {"attachment", [](OVWKTimelineWindow& w) { w.BrowseForAttachment(""); }, "open", {{"All Files", "*.*"}}},
        {"image", [](OVWKTimelineWindow& w) { w.BrowseForImage(""); }, "open", images},
        {"import", [](OVWKTimelineWindow& w) { w.ImportCsvDialog(); }, "open", imports},
        {"comma export",
         [](OVWKTimelineWindow& w) { w.ExportCsvDialog(true, 0, false); },
         "save",
         {{"CSV (Comma delimited)", "*.csv"}},
         "Export"},
        {"tab export",
         [](OVWKTimelineWindow& w) { w.ExportCsvDialog(false, 0, false); },
         "save",
         {{"Text (Tab delimited)", "*.tsv"}, {"Text (Tab delimited)", "*.txt"}},
         "Export"},
    };
    // The path is set but the file doesn't exist, so the check at the end would notice a cancelled
    // Save As that wrote it anyway.
    WindowParts& parts = DocumentWindow(folder.Path() + "/Plan.orvelzip");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Dialogs pile up in the fake, so they are cleared to let the count below cover this
        // command alone. No reply is queued, which the fake treats as a cancelled dialog.
        parts.dialogs->shown.clear();
        c.run(*parts.window);
        // Fatal, because the next line takes the first element. The check on the number of types
        // further down protects the indexing in the same way.
        ASSERT_EQ(parts.dialogs->shown.size(), 1u);
        const FakeFileDialogs::Shown& shown = parts.dialogs->shown[0];
        EXPECT_EQ(shown.kind, c.kind);
        EXPECT_EQ(shown.title, c.title);
        ASSERT_EQ(shown.types.size(), c.types.size());
        for (size_t i = 0; i < c.types.size(); ++i) {
            EXPECT_EQ(shown.types[i].label, c.types[i].label);
            EXPECT_EQ(shown.types[i].pattern, c.types[i].pattern);
        }
        // The label given with the dialog is its first type's.
        EXPECT_EQ(shown.label, c.types.front().label);
    }
    // Every dialog was cancelled: nothing was written or asked.
    EXPECT_TRUE(parts.prompts->shown.empty());
    EXPECT_FALSE(fs::exists(folder.Path() + "/Plan.orvelzip"));
}

TEST_F(FileCommandsTest, ExportWritesWhereTheDialogPointsWithTheTypesExtension)
{
    // The reply is the pair of answered path and selected type index; written is the file expected
    // from it, and chosen is what the command should return.
    struct Case {
        const char* name;
        bool comma;
        std::string answered;
        int selected;
        std::string written;
        bool chosen;
    };
    const std::string dir = folder.Path();
    // An extension is added only to a name that has none. With the tab types, "Tabs" and index 1
    // pick the second type and give "Tabs.txt", while "Other" and index 0 give "Other.tsv". "a.b"
    // already has one and stays as it is, and a backslash before "Slashed" becomes a slash.
    const Case cases[] = {
        {"comma, bare name", true, dir + "/Plan", 0, dir + "/Plan.csv", true},
        {"tab, the .txt type", false, dir + "/Tabs", 1, dir + "/Tabs.txt", true},
        {"tab, the .tsv type", false, dir + "/Other", 0, dir + "/Other.tsv", true},
        {"a name with an extension", true, dir + "/a.b", 0, dir + "/a.b", true},
        {"separators of another system", true, dir + "\\Slashed", 0, dir + "/Slashed.csv", true},
        {"cancelled", true, "", 0, "", false},
    };
    WindowParts& parts = DocumentWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Queued before the command runs, since the dialog takes its answer while the command is
        // still executing. An empty path stands for a cancelled dialog.
        parts.dialogs->replies.push_back({c.answered, c.selected});
        EXPECT_EQ(parts.window->ExportCsvDialog(c.comma, 0, false), c.chosen);
        if (c.chosen) {
            ASSERT_TRUE(fs::exists(c.written));
            // The header line separates with the kind the command asked for.
            const std::string text = ReadAll(c.written);
            // Only the presence of the separator is checked, not the whole header, so the test
            // doesn't depend on the column names.
            EXPECT_NE(text.find(c.comma ? ',' : '\t'), std::string::npos) << text;
        }
    }
}

// ---- Saving ----

TEST_F(FileCommandsTest, FailingSaveKeepsTheOldFileTheModifiedStateAndSaysWhy)
{
    const std::string path = folder.Path() + "/Plan.orvelzip";
    // The bytes 0x01 and 0xFF are not ordinary text, so the comparison after the failed save shows
    // that the file was left untouched byte for byte.
    WriteAll(path, "old bytes\x01\xff");
    WindowParts& parts = DocumentWindow(path);
    TestDocument* document = DocumentOf(parts);
    document->SetModified();
    // The document fails on request, so no unwritable folder or full disk is needed to reach the
    // error path.
    document->failSave = true;

    EXPECT_FALSE(parts.window->Save());
    EXPECT_EQ(ReadAll(path), "old bytes\x01\xff");
    EXPECT_TRUE(document->IsModified());
    ASSERT_EQ(parts.prompts->shown.size(), 1u);
    EXPECT_EQ(parts.prompts->shown[0].kind, "warning");
    EXPECT_EQ(parts.prompts->shown[0].caption, "Error Saving File: ");
    // The message stands alone because this test sets no failure details. With details, the box
    // adds them below it, as the failed Save As test shows.
    EXPECT_EQ(parts.prompts->shown[0].text, "Could not write " + path);

    // The same document is saved again to show that a failure leaves it in a state from which a
    // later save succeeds and clears the modified flag.
    document->failSave = false;
    EXPECT_TRUE(parts.window->Save());
    EXPECT_EQ(ReadAll(path), "saved");
    EXPECT_FALSE(document->IsModified());
    // Still one prompt, the one from the failed attempt: a save that succeeds shows no box.
    EXPECT_EQ(parts.prompts->shown.size(), 1u);
    EXPECT_EQ(parts.shell->title, "Orvel Timeline 2 - Plan");
}

// The document is written beside its file, so a file on another file system than the cache
// saves, and nothing is staged in the cache.
TEST_F(FileCommandsTest, SavesOnAnotherFileSystemThanTheCache)
{
    // The shared memory folder stands in for another file system. Where it doesn't exist the test
    // is skipped, not failed.
    if (!fs::is_directory("/dev/shm"))
        GTEST_SKIP() << "no /dev/shm";
    std::string pattern = "/dev/shm/orvel-save-XXXXXX";
    // mkdtemp overwrites the six X characters in place, so it needs the string's writable buffer,
    // and from here on pattern holds the name of the real folder. The check is fatal because every
    // later path is built from that name.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string path = pattern + "/Plan.orvelzip";
    WriteAll(path, "old");
    WindowParts& parts = DocumentWindow(path);
    DocumentOf(parts)->SetModified();

    EXPECT_TRUE(parts.window->Save());
    EXPECT_EQ(ReadAll(path), "saved");
    EXPECT_FALSE(DocumentOf(parts)->IsModified());
    EXPECT_TRUE(parts.prompts->shown.empty());
    // Nothing but the document is left in its folder, and nothing was staged in the cache.
    EXPECT_EQ(std::distance(fs::directory_iterator(pattern), fs::directory_iterator()), 1);
    EXPECT_FALSE(fs::exists(gPlatformServices->GetCacheDirectory() + "/SavingDocuments"));
    // This folder lies outside the fixture's temporary folder, so the test removes it itself. The
    // checks after its creation are non-fatal, so a failed one still reaches this line.
    fs::remove_all(pattern);
}

TEST_F(FileCommandsTest, UntitledSaveRunsSaveAs)
{
    WindowParts& parts = DocumentWindow();
    TestDocument* document = DocumentOf(parts);
    document->SetModified();

    // Cancelled: nothing is written and the document stays as it was.
    EXPECT_FALSE(parts.window->Save());
    // With no reply queued the dialog counts as cancelled, and Save returns false just as it does
    // when writing fails. Here, though, no write was even tried, which the save count of zero
    // confirms.
    ASSERT_EQ(parts.dialogs->shown.size(), 1u);
    EXPECT_EQ(parts.dialogs->shown[0].kind, "save");
    EXPECT_EQ(document->saveCount, 0);
    EXPECT_TRUE(document->GetPath().empty());
    EXPECT_TRUE(document->IsModified());

    // The reply has no extension. Save As adds that of its only type, so "Plan" becomes
    // "Plan.orvelzip" in the document's path, on disk and in the recent list.
    parts.dialogs->replies.push_back({folder.Path() + "/Plan", 0});
    EXPECT_TRUE(parts.window->Save());
    const std::string path = folder.Path() + "/Plan.orvelzip";
    EXPECT_EQ(document->GetPath(), path);
    EXPECT_EQ(ReadAll(path), "saved");
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(parts.shell->title, "Orvel Timeline 2 - Plan");
    ASSERT_FALSE(recent->GetPaths().empty());
    EXPECT_EQ(recent->GetPaths()[0], path);
    // The list was saved too.
    EXPECT_NE(ReadAll(folder.Path() + "/RecentFiles.xml").find("Plan.orvelzip"), std::string::npos);
}

// The box keeps the writer's message as it stands and names, below it, the file and the system's
// reason from the record's details.
TEST_F(FileCommandsTest, FailedSaveAsKeepsTheNewPathAndSaysWhy)
{
    WindowParts& parts = DocumentWindow();
    TestDocument* document = DocumentOf(parts);
    // The "Locked" folder is not created. The failure comes from the flag on the document, so the
    // path only has to appear in the messages.
    const std::string path = folder.Path() + "/Locked/Plan.orvelzip";
    document->failSave = true;
    // The box text is the message, an empty line, and then these entries one to a line.
    document->saveFailureDetails = {path, "Operation not permitted"};
    parts.dialogs->replies.push_back({path, 0});
    EXPECT_FALSE(parts.window->SaveAs());
    // The document takes the chosen path although nothing was written.
    EXPECT_EQ(document->GetPath(), path);
    ASSERT_EQ(parts.prompts->shown.size(), 1u);
    EXPECT_EQ(parts.prompts->shown[0].caption, "Error Saving File: ");
    EXPECT_EQ(parts.prompts->shown[0].text, "Could not write " + path + "\n\n" + path + "\nOperation not permitted");
    // A path enters the recent list only once its save has succeeded, so the list is still empty.
    EXPECT_TRUE(recent->GetPaths().empty());
}

// ---- Opening ----

TEST_F(FileCommandsTest, WelcomeWindowOpensTheFileIntoItself)
{
    const std::string path = ExampleFile("Plan.orvelzip");
    WindowParts& parts = WelcomeWindow();
    parts.dialogs->replies.push_back({path, 0});
    parts.window->OpenDocumentDialog();

    // The count of one shows that the welcome window's own document took the file and no second
    // window was opened.
    EXPECT_EQ(controller.GetDocumentCount(), 1);
    ASSERT_NE(parts.window->GetDocument(), nullptr);
    EXPECT_TRUE(parts.window->GetDocument()->IsLoaded());
    EXPECT_EQ(parts.window->GetDocument()->GetPath(), path);
    EXPECT_EQ(parts.shell->title, "Orvel Timeline 2 - Plan");
    ASSERT_FALSE(recent->GetPaths().empty());
    EXPECT_EQ(recent->GetPaths()[0], path);
    EXPECT_TRUE(parts.prompts->shown.empty());
}

TEST_F(FileCommandsTest, WindowWithADocumentOpensANewWindowAndKeepsItsOwnFileFirst)
{
    const std::string mine = folder.Path() + "/Mine.orvelzip";
    const std::string other = ExampleFile("Other.orvelzip");
    WindowParts& parts = DocumentWindow(mine);
    parts.dialogs->replies.push_back({other, 0});
    parts.window->OpenDocumentDialog();

    EXPECT_EQ(controller.GetDocumentCount(), 2);
    ASSERT_NE(controller.FindDocumentByPath(other), nullptr);
    // The file just opened doesn't take first place: the window's own document stays ahead of it,
    // although "Mine.orvelzip" was never written to disk.
    EXPECT_EQ(recent->GetPaths(), (std::vector<std::string>{mine, other}));

    // The same file again brings its window forward and opens nothing.
    const size_t windows = controller.windows.size();
    // Both numbers are read before the second open, so the checks measure only what that open
    // changes: no new window, and one more call to bring the existing one to the front.
    const int front = controller.windows.back().shell->frontCount;
    parts.dialogs->replies.push_back({other, 0});
    parts.window->OpenDocumentDialog();
    EXPECT_EQ(controller.windows.size(), windows);
    EXPECT_EQ(controller.GetDocumentCount(), 2);
    EXPECT_EQ(controller.windows.back().shell->frontCount, front + 1);
}

TEST_F(FileCommandsTest, FailedOpenSaysWhyInEitherWindow)
{
    const std::string broken = folder.Path() + "/Broken.orvelzip";
    WriteAll(broken, "not an archive");
    const std::string missing = folder.Path() + "/Gone.orvelzip";
    struct Case {
        const char* name;
        bool welcome;
        std::string path;
        const char* caption;
        std::string text;
    };
    // The message every version shows, then the file and the zip reader's reason.
    const std::string unreadable =
        "Could not decompress file to temporary directory\n\n" + broken + "\nNot a zip archive";
    // The captions are compared exactly: the document window's ends in a colon and a space, the
    // welcome window's has neither. A missing file gets its own caption and text in place of the
    // unpacking error.
    const Case cases[] = {
        {"document window, unreadable file", false, broken, "Error Opening File: ", unreadable},
        {"welcome window, unreadable file", true, broken, "Error Opening File", unreadable},
        {"welcome window, missing file", true, missing, "File Not Found",
         "No file at path " + missing + "\n Has it been moved, renamed or deleted?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both helpers return references, so the conditional yields a reference too and nothing is
        // copied. Each case adds a window to the same controller, which is why the document count
        // is read again in every round.
        WindowParts& parts = c.welcome ? WelcomeWindow() : DocumentWindow(folder.Path() + "/Mine.orvelzip");
        const int32_t documents = controller.GetDocumentCount();
        // The path is put into the recent list first, so that the check at the end shows the
        // failed open removing it and not merely failing to add it.
        recent->AddPath(c.path);
        parts.dialogs->replies.push_back({c.path, 0});
        parts.window->OpenDocumentDialog();
        EXPECT_EQ(controller.GetDocumentCount(), documents);
        ASSERT_EQ(parts.prompts->shown.size(), 1u);
        EXPECT_EQ(parts.prompts->shown[0].caption, c.caption);
        EXPECT_EQ(parts.prompts->shown[0].text, c.text);
        if (c.welcome) {
            // The welcome window still shows the welcome screen and names no file.
            EXPECT_FALSE(parts.window->GetDocument()->IsLoaded());
            EXPECT_TRUE(parts.window->GetDocument()->GetPath().empty());
            EXPECT_EQ(parts.shell->title, "Orvel Timeline 2 - Select Template");
            const std::vector<std::string> paths = recent->GetPaths();
            EXPECT_EQ(std::count(paths.begin(), paths.end(), c.path), 0);
        }
    }
}

// A package that would expand past the limit is refused as one that cannot be unpacked, with
// the box of any failed open; under the usual limit the same file opens.
TEST_F(FileCommandsTest, APackageThatExpandsPastTheLimitIsNotOpened)
{
    // The expansion limit belongs to the GTK implementation and not to the general interface, so
    // the global services object has to be cast down.
    auto* platform = dynamic_cast<OVGTKPlatformServices*>(gPlatformServices);
    ASSERT_NE(platform, nullptr);
    // A real document with 4 MiB of zeros beside its "timeline.json": they deflate to a few KiB.
    const std::string unpacked = folder.Path() + "/unpacked";
    ASSERT_TRUE(fs::create_directory(unpacked));
    ASSERT_TRUE(platform->UnzipToDirectory(ExampleFile("Plan.orvelzip"), unpacked));
    // 4 << 20 is 4194304 bytes, twice the 2 << 20 limit set below, so the zeros alone exceed it
    // whatever else the package holds.
    WriteAll(unpacked + "/zeros.bin", std::string(4 << 20, '\0'));
    const std::string bomb = folder.Path() + "/Bomb.orvelzip";
    ASSERT_TRUE(platform->ZipFiles({unpacked + "/"}, bomb));
    // The packed file is smaller than 1 MiB and so well under the 2 MiB limit. The refusal can
    // therefore come only from the unpacked size.
    ASSERT_LT(fs::file_size(bomb), 1u << 20);

    WindowParts& parts = DocumentWindow(folder.Path() + "/Mine.orvelzip");
    const int32_t documents = controller.GetDocumentCount();
    platform->SetExpansionLimit(2 << 20);
    parts.dialogs->replies.push_back({bomb, 0});
    parts.window->OpenDocumentDialog();
    // The services object is shared by the whole program, so the usual limit goes back before the
    // first fatal check, which could otherwise leave the test and pass the small limit on to
    // others.
    platform->SetExpansionLimit(OVGTKPlatformServices::kExpansionLimit);
    EXPECT_EQ(controller.GetDocumentCount(), documents);
    ASSERT_EQ(parts.prompts->shown.size(), 1u);
    EXPECT_EQ(parts.prompts->shown[0].kind, "warning");
    EXPECT_EQ(parts.prompts->shown[0].caption, "Error Opening File: ");
    EXPECT_EQ(parts.prompts->shown[0].text, "Could not decompress file to temporary directory\n\n" + bomb +
                                                "\nThe archive unpacks to more than 2 MiB");

    parts.dialogs->replies.push_back({bomb, 0});
    parts.window->OpenDocumentDialog();
    EXPECT_EQ(controller.GetDocumentCount(), documents + 1);
    // Still one prompt, the one from the refused attempt: the same package now opens without a
    // box.
    EXPECT_EQ(parts.prompts->shown.size(), 1u);
}

// ---- Links, attachments and images ----

TEST_F(FileCommandsTest, LinkAttachmentAndImageRowsReachTheChosenEvents)
{
    const std::string source = folder.Path() + "/Report 1.pdf";
    WriteAll(source, "%PDF");
    const std::string picture = folder.Path() + "/pic.png";
    WriteAll(picture, "png");
    WindowParts& parts = DocumentWindow();
    OVGTKDocument* document = parts.window->GetDocument();
    OVEvent* event = document->AddEvent("E", "Blue", "", false, "1 Jan 2000", "1 day", "{}");
    ASSERT_NE(event, nullptr);
    // The rows name their events by id in the message text, so the test sends the id the document
    // gave this event.
    const std::string ids = event->GetId().ToString();

    parts.dialogs->replies.push_back({source, 0});
    parts.view->InjectMessageText("selectedEventsBrowseExternalLink", "[1,\"" + ids + "\"]");
    ASSERT_EQ(event->GetExternalLinks().size(), 1u);
    // Documents keep a linked file as a file address.
    EXPECT_EQ(event->GetExternalLinks()[0]->GetAbsolutePath(), "file://" + source);
    EXPECT_EQ(event->GetExternalLinks()[0]->GetTitle(), "Report 1.pdf");

    parts.dialogs->replies.push_back({source, 0});
    parts.view->InjectMessageText("selectedEventsBrowseForAttachment", "[1,\"" + ids + "\"]");
    ASSERT_EQ(event->GetAttachments().size(), 1u);
    EXPECT_EQ(event->GetAttachments()[0]->GetTitle(), "Report 1.pdf");
    // The attachment is read through the path it reports itself, which shows that the content can
    // be reached from there and not only that a title was recorded.
    EXPECT_EQ(ReadAll(event->GetAttachments()[0]->GetFilePath()), "%PDF");

    parts.dialogs->replies.push_back({picture, 0});
    parts.view->InjectMessageText("selectedEventsBrowseForImage", "[1,\"" + ids + "\"]");
    ASSERT_NE(event->GetImage(), nullptr);
    EXPECT_EQ(event->GetImage()->GetTitle(), "pic.png");
    EXPECT_TRUE(parts.prompts->shown.empty());

    // A file that cannot be copied is refused with the box.
    parts.dialogs->replies.push_back({folder.Path() + "/gone.pdf", 0});
    parts.view->InjectMessageText("selectedEventsBrowseForAttachment", "[1,\"" + ids + "\"]");
    EXPECT_EQ(event->GetAttachments().size(), 1u);
    ASSERT_EQ(parts.prompts->shown.size(), 1u);
    EXPECT_EQ(parts.prompts->shown[0].caption, "Could not attach file");
    EXPECT_EQ(parts.prompts->shown[0].text,
              "The file could not be copied or exceeds the maximum attachment size (50MB)");
}

TEST_F(FileCommandsTest, LinkRowsGoThroughTheShell)
{
    const std::string file = folder.Path() + "/notes.txt";
    WriteAll(file, "notes");
    const std::string script = folder.Path() + "/run.sh";
    WriteAll(script, "#!/bin/sh\n");
    ::chmod(script.c_str(), 0755);
    WindowParts& parts = DocumentWindow();

    parts.view->InjectMessageText("openExternalLink", "[1,\"https://example.test/\"]");
    // This address is dropped silently: it is absent from the launched list below and no prompt is
    // shown for it.
    parts.view->InjectMessageText("openExternalLink", "[1,\"smb://x\"]");
    // The answer is queued before the message is injected, because the question is asked while the
    // message is being handled.
    parts.prompts->answers.push_back("CANCEL");
    parts.view->InjectMessageText("openExternalLink", "[1,\"" + script + "\"]");
    // The group arrives as JSON text inside a JSON array, hence the double escaping. With 1 as the
    // last argument the second entry, the notes file, is launched, and not "/none".
    parts.view->InjectMessageText(
        "quicklookExternalLinkGroup",
        "[1,\"[{\\\"filepath\\\":\\\"/none\\\"},{\\\"filepath\\\":\\\"" + file + "\\\"}]\",1]");
    // Text that isn't JSON launches nothing and shows no box.
    parts.view->InjectMessageText("quicklookExternalLinkGroup", "[1,\"not json\",0]");
    parts.view->InjectMessageText("revealExternalLink", "[1,\"" + file + "\"]");

    // The whole list is compared, so it also proves what was not launched: the smb address, the
    // script after the cancelled question, and the malformed group. A plain path is launched as a
    // file address.
    EXPECT_EQ(parts.desktop->launched, (std::vector<std::string>{"https://example.test/", "file://" + file}));
    EXPECT_EQ(parts.desktop->shownItems, (std::vector<std::string>{"file://" + file}));
    ASSERT_EQ(parts.prompts->shown.size(), 1u);
    EXPECT_EQ(parts.prompts->shown[0].kind, "okCancel");
    EXPECT_EQ(parts.prompts->shown[0].caption, "Open File?");
    EXPECT_EQ(parts.prompts->shown[0].text, "run.sh is a program or launcher. Open it anyway?");
}

// ---- Importing ----

class ImportTest : public FileCommandsTest {
protected:
    // The import recognises a legal export from the file itself, since no test passes a flag for
    // it. The single row written under this header fills the first three columns and leaves the
    // others empty, which is why the tests expect exactly one event.
    static constexpr const char* kLegalHeader =
        "MF_LINK,AF_DESCRIPTION_T,AF_FROM_DATE_D,AF_FROM_TIME_D,AF_TO_DATE_D,AF_TO_TIME_D,AF_COLOUR_T,"
        "AF_DISPUTED_BY_K,AF_COMPLETENESS_OF_ARGUMENT_N,AF_CHRONO_DATES_EXACT_K,AF_ISSUES_K,AF_RELEVANCE_K,"
        "AF_IMPACT_ASSESSMENT_K,AF_STATUS_K,AF_IMPACTED_PARTY_K\r\n";

    std::string LegalExport()
    {
        const std::string path = folder.Path() + "/export.csv";
        WriteAll(path, std::string(kLegalHeader) + "L1,Hearing,2020-01-02,,,,,,,,,,,,\r\n");
        return path;
    }

    // The legal case template as the user template "MasterFile".
    void InstallMasterFileTemplate()
    {
        const std::string text = ReadAll(std::string(ORVEL_SOURCE_DIR) + "/document/tests/fixtures/legal_template.xml");
        // A fatal check in a helper leaves only the helper. The calling test carries on without
        // the template and fails at its own check for it.
        ASSERT_FALSE(text.empty());
        // This is the program's data folder, not the fixture's temporary one, so the template
        // would stay for later tests if TearDown didn't remove it.
        WriteAll(gPlatformServices->GetAppDataPath("CustomTemplates") + "/MasterFile.xml", text);
    }

    void TearDown() override
    {
        // Removing a file that doesn't exist is no error, so this also suits tests that install no
        // template. The test that expects the template to be absent depends on it.
        fs::remove(gPlatformServices->GetAppDataPath("CustomTemplates") + "/MasterFile.xml");
        // The override hides the base version, so it must be called here or the global recent list
        // pointer would not be restored.
        FileCommandsTest::TearDown();
    }

    // Also returns zero when there is no document or no timeline, so tests check separately that a
    // document is loaded where the difference matters.
    size_t EventCount(const WindowParts& parts)
    {
        const OVGTKDocument* document = parts.window->GetDocument();
        return document && document->GetTimeline() ? document->GetTimeline()->GetEvents().size() : 0;
    }
};

TEST_F(ImportTest, FileNotInUtf8IsRefused)
{
    const std::string path = folder.Path() + "/latin1.csv";
    // 0xE9 is é in Latin-1. In UTF-8 it would begin a three-byte sequence, but a comma follows
    // where a continuation byte is needed, so the file is invalid.
    WriteAll(path, "Name,Start\nCaf\xe9,2000\n");
    WindowParts& parts = DocumentWindow();
    parts.view->scripts.clear();
    parts.dialogs->replies.push_back({path, 0});
    parts.window->ImportCsvDialog();
    ASSERT_EQ(parts.prompts->shown.size(), 1u);
    EXPECT_EQ(parts.prompts->shown[0].caption, "Invalid Encoding");
    EXPECT_EQ(parts.prompts->shown[0].text,
              "The selected file is not encoded as UTF-8. Please convert your file to UTF-8 encoding before "
              "importing.");
    // FindScript gives -1 when no script matches, so the refusal comes before the first page is
    // shown. The scripts were cleared earlier to keep those from opening the window out of the
    // search.
    EXPECT_EQ(FindScript(*parts.view, "showImportCsvFirstModal"), -1);
}

// A file past the import's limits gets the first page as any other file, and its "Next" the
// empty second page that leaves the dialog on its first, as an unreadable file does. Neither the
// check of its encoding, the look at its first line nor the first step holds more than the
// file's own bytes: this one is a single line of 8 MB.
TEST_F(ImportTest, FilePastTheLimitsStaysOnTheFirstPage)
{
    const std::string path = folder.Path() + "/one line.csv";
    const std::string field(size_t{8} << 20, 'x');
    WriteAll(path, "Title,Start," + field);
    WindowParts& parts = DocumentWindow();
    parts.view->scripts.clear();
    parts.dialogs->replies.push_back({path, 0});
    // Created after the text, the file and the window, so that their memory isn't part of the
    // measurement. It spans both steps, the dialog and the "Next" message.
    PeakAllocation peak;
    parts.window->ImportCsvDialog();
    EXPECT_TRUE(parts.prompts->shown.empty());
    EXPECT_GE(FindScript(*parts.view, "window.mainApp.showImportCsvFirstModal();"), 0);
    parts.view->scripts.clear();
    parts.view->InjectMessageText("importCsvFirstModal", "[1,true,true]");
    EXPECT_GE(FindScript(*parts.view, "window.mainApp.showImportCsvSecondModal(''); "), 0);
    if (peak.Counted()) {
        // The bound is 8 MiB plus 2 MiB. One copy of the file fits with room for small
        // allocations, while two copies at once would need 16 MiB and fail. The check is left out
        // where allocations aren't counted.
        EXPECT_LT(peak.Bytes(), field.size() + (size_t{2} << 20));
    }
}

TEST_F(ImportTest, LegalExportImportsDirectlyOnlyUnderTheLegalTemplate)
{
    const std::string path = LegalExport();
    // Under another template: the ordinary two-page import, which reads the kept path.
    WindowParts& basic = DocumentWindow();
    basic.view->scripts.clear();
    basic.dialogs->replies.push_back({path, 0});
    basic.window->ImportCsvDialog();
    EXPECT_GE(FindScript(*basic.view, "window.mainApp.showImportCsvFirstModal();"), 0);
    EXPECT_EQ(EventCount(basic), 0u);
    basic.view->scripts.clear();
    // The message carries no path, so the import has to remember the one from the dialog.
    basic.view->InjectMessageText("importCsvFirstModal", "[1,true,true]");
    const int second = FindScript(*basic.view, "showImportCsvSecondModal");
    ASSERT_GE(second, 0);
    // The second page lists the file's columns.
    const std::string script = basic.view->scripts[static_cast<size_t>(second)];
    const size_t open = script.find('\'');
    // The page data is Base64 between the first and last quote of the script, and that alphabet
    // contains no quote. With quotes at 10 and 30, the text starts at 11 and is 30 - 10 - 1 = 19
    // characters long.
    const std::string data = DecodeBase64(script.substr(open + 1, script.rfind('\'') - open - 1));
    EXPECT_NE(data.find("AF_DESCRIPTION_T"), std::string::npos);

    // Under the legal template: imported at once.
    InstallMasterFileTemplate();
    controller.NewDocument();
    WindowParts& legal = controller.windows.back();
    legal.window->ChooseTemplate(1, "MasterFile", false);
    legal.view->InjectCreated();
    SendAll(legal);
    // Fatal, since without the legal template the import would take the two-page way already
    // tested above and the checks below would mean nothing.
    ASSERT_TRUE(legal.window->GetDocument()->IsMasterFileTemplate());
    legal.view->scripts.clear();
    legal.dialogs->replies.push_back({path, 0});
    legal.window->ImportCsvDialog();
    EXPECT_EQ(FindScript(*legal.view, "showImportCsvFirstModal"), -1);
    EXPECT_EQ(EventCount(legal), 1u);
}

TEST_F(ImportTest, CommandLineLegalImportWaitsForTheWelcomeScreen)
{
    InstallMasterFileTemplate();
    const std::string path = LegalExport();
    // SendAll is left out on purpose: the import has to arrive before the welcome page is ready.
    WindowParts& parts = controller.NewWindowWithBrowser();
    // True means here that the import was accepted, not that it has run: the document is still
    // unloaded and has no events until SendAll.
    EXPECT_TRUE(parts.window->ImportMasterFile(path));
    EXPECT_FALSE(parts.window->GetDocument()->IsLoaded());
    EXPECT_EQ(EventCount(parts), 0u);

    SendAll(parts);
    ASSERT_TRUE(parts.window->GetDocument()->IsLoaded());
    EXPECT_TRUE(parts.window->GetDocument()->IsMasterFileTemplate());
    EXPECT_EQ(EventCount(parts), 1u);
    // The imported file doesn't become the document's file, so the title stays "Untitled".
    EXPECT_EQ(parts.shell->title, "Orvel Timeline 2 - Untitled");
}

TEST_F(ImportTest, LegalImportWithoutItsTemplateImportsNothing)
{
    const std::string path = LegalExport();
    WindowParts& parts = WelcomeWindow();
    // No template is installed in this test, so the call returns false at once, unlike the waiting
    // import above, and the welcome window's document stays unloaded.
    EXPECT_FALSE(parts.window->ImportMasterFile(path));
    EXPECT_FALSE(parts.window->GetDocument()->IsLoaded());
    WindowParts& basic = DocumentWindow();
    // A window that already shows a document from another template refuses as well, and its
    // timeline stays empty.
    EXPECT_FALSE(basic.window->ImportMasterFile(path));
    EXPECT_EQ(EventCount(basic), 0u);
}

}  // namespace
