// Image and PDF export started from the window over a fake offscreen view, its clean-up, and
// the web export into real folders.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "export/FakePrintBackend.h"
#include "foundation/Regex.h"
#include "host/FakeOffscreenView.h"
#include "host/ResourceStore.h"
#include "window/tests/WindowTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Index of the first script that starts with `text`, or -1.
int FindScriptIn(const std::vector<std::string>& scripts, const std::string& text)
{
    // Searching backwards from position 0 can match only at position 0, so this is a starts-with
    // test that never scans the rest of a long script.
    for (size_t i = 0; i < scripts.size(); ++i)
        if (scripts[i].rfind(text, 0) == 0)
            return static_cast<int>(i);
    return -1;
}

// A fake view that counts the views alive: each one holds a page and its web process.
class CountedView : public FakeOffscreenView {
public:
    // The count goes up only after the base fake is built, and the destructor takes the same one
    // off again, so the number follows the views' real lifetimes and not the calls made to them.
    CountedView(OffscreenViewClient& client, int& live) : FakeOffscreenView(client), live(live) { ++live; }
    ~CountedView() override { --live; }
    // A copy would take one off the count when destroyed without having added one, so copying is
    // ruled out.
    CountedView(const CountedView&) = delete;
    CountedView& operator=(const CountedView&) = delete;

private:
    int& live;
};

// Fixture that plays the page, the engine, the dialogs and the clock by hand. An image export runs
// as: queue a dialog reply, StartImageExport, PageAnswers, fire the capture timer, OnSettled, then
// call the view's pending snapshot or PDF callback. Firing the window's export timer afterwards
// removes the browser. A step left out leaves the export waiting, which the watchdog test uses on
// purpose.
class ExportTest : public ::testing::Test {
protected:
    // A window showing a new timeline from the "Basic" template, exporting through fake views.
    WindowParts& DocumentWindow()
    {
        // The new window is taken from the back of the controller's list. One test holds the
        // reference returned here while it opens a second window, so the list must keep its
        // elements in place as it grows.
        controller.NewDocument();
        WindowParts& parts = controller.windows.back();
        parts.window->ChooseTemplate(0, "Basic", false);
        parts.view->InjectCreated();
        SendAll(parts);
        // The three services, in this order, make the offscreen view, write an image and make the
        // print backend. All capture the fixture, so they read its fields when they are called and
        // not when they are set here.
        parts.window->SetExportServices(
            [this](OffscreenViewClient& client) {
                auto view = std::make_unique<CountedView>(client, liveViews);
                // Only a plain pointer is kept, as ownership passes to the caller with the return.
                // It dangles once the export is cleaned up, so use an entry only while its export
                // is alive; the size of the list may be read at any time.
                views.push_back(view.get());
                return view;
            },
            [this](const std::string& path, const ImageRows& rows) {
                // No image file reaches the disk: the path and size are noted as one string, such
                // as ".../a.png 40x30", and success is reported. Tests of image output therefore
                // look at this list and not at the folder.
                written.push_back(path + " " + std::to_string(rows.width) + "x" + std::to_string(rows.height));
                return true;
            },
            [this] {
                auto backend = std::make_unique<FakePrintBackend>();
                // The settings are copied when the backend is made, so a test must set
                // printAccepted and printResult before StartPrint. A later change reaches only the
                // next backend.
                backend->dialogAccepted = printAccepted;
                backend->result = printResult;
                printers.push_back(backend.get());
                return backend;
            });
        return parts;
    }

    // Drives the last view's page through the set-up to its answer.
    void PageAnswers(OVWKTimelineExportBrowser& browser, double height)
    {
        // Needs an export already started: with no view made, back() on the empty list would be
        // undefined.
        FakeOffscreenView& view = *views.back();
        // The calls follow the order of a real page load: view created, document loaded, script
        // ready, and last the set-up's answer with the measured height.
        browser.OnCreated(view);
        browser.OnLoadFinished(view);
        browser.OnMessage(view, "JavascriptReady", ListValue());
        ListValue arguments;
        arguments.SetString(0, "doc");
        // The height travels as a double so that a fraction survives; the print test answers with
        // 1562.5.
        arguments.SetDouble(1, height);
        browser.OnMessage(view, "exportSetupComplete", arguments);
    }

    TestController controller;
    TemporaryFolder folder;
    // Holds one entry for each view ever made, the newest last, and is never shortened. Compare
    // liveViews, which falls again when a view is destroyed.
    std::vector<FakeOffscreenView*> views;
    int liveViews = 0;
    std::vector<std::string> written;
    std::vector<FakePrintBackend*> printers;
    bool printAccepted = true;
    // What an accepted dialog reports, namely the resolution and the printable area in printer
    // pixels. The print test fills it in before it starts the job.
    PrintDialogResult printResult;
};

TEST_F(ExportTest, SaveDialogOffersImagesOnlyBelowTheLimit)
{
    struct Case {
        double width, height;
        std::vector<std::string> labels;
    };
    const std::vector<std::string> all = {"PDF (*.pdf)", "PNG (*.png)", "JPEG (*.jpg)", "BMP (*.bmp)"};
    // 16383 is the largest side that still offers the image types. One side at 16384 is enough to
    // leave PDF alone, however short the other is, so width and height are each tried on their
    // own.
    const Case cases[] = {
        {16383, 16383, all},
        {16384, 10, {"PDF (*.pdf)"}},
        {10, 16384, {"PDF (*.pdf)"}},
        {800, 600, all},
    };
    WindowParts& parts = DocumentWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // Cleared in each round so that shown[0] below is this round's dialog and the size check
        // means exactly one new dialog.
        parts.dialogs->shown.clear();
        // No reply is queued, which the fake dialogs treat as a cancel, hence the false result.
        EXPECT_FALSE(parts.window->StartImageExport(0, 0, c.width, c.height, "1"));
        ASSERT_EQ(parts.dialogs->shown.size(), 1u);
        std::vector<std::string> labels;
        for (const FileType& type : parts.dialogs->shown[0].types)
            labels.push_back(type.label);
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(parts.dialogs->shown[0].label, "PDF (*.pdf)");
        EXPECT_EQ(parts.dialogs->shown[0].title, "Export");
        // Cancelled: nothing was made.
        EXPECT_EQ(parts.window->GetExportBrowser(), nullptr);
    }
    // Across all four rounds no view was made: the web process is not started until a file has
    // been chosen.
    EXPECT_TRUE(views.empty());
}

// Two documents open: each window's page, and the export made from it, read the local files of
// that window's document and of no other.
TEST_F(ExportTest, EachWindowAndItsExportReadOnlyTheirOwnDocumentsFiles)
{
    WindowParts& first = DocumentWindow();
    WindowParts& second = DocumentWindow();
    const std::shared_ptr<const LocalFileAllowList> firstFiles = first.window->GetDocument()->GetLocalFiles();
    const std::shared_ptr<const LocalFileAllowList> secondFiles = second.window->GetDocument()->GetLocalFiles();
    // Compares the pointers and not the lists' contents. If both documents shared one list, the
    // checks below would pass without proving anything.
    ASSERT_NE(firstFiles, secondFiles);
    EXPECT_EQ(first.view->localFiles, firstFiles);
    EXPECT_EQ(second.view->localFiles, secondFiles);
    // The newer window goes first and the older one second, so an export that simply took the most
    // recently opened document's files would fail in the second round. Both exports are left
    // running, which also shows that one window's export does not block another's.
    for (WindowParts* parts : {&second, &first}) {
        parts->dialogs->replies.push_back({folder.Path() + "/x.png", -1});
        ASSERT_TRUE(parts->window->StartImageExport(0, 0, 300, 200, "1"));
        EXPECT_EQ(views.back()->localFiles, parts->window->GetDocument()->GetLocalFiles());
    }
}

TEST_F(ExportTest, ExtensionChoosesTheMode)
{
    struct Case {
        const char* name;
        int mode;
    };
    // The case of the extension does not matter, only the last extension counts ("x.pdf.jpg" is an
    // image), and a bare "pdf" without a dot has no extension, so it is an image too.
    const Case cases[] = {{"x.PDF", kExportModePdf},
                          {"x.pdf", kExportModePdf},
                          {"x.png", kExportModeImage},
                          {"x.pdf.jpg", kExportModeImage},
                          {"pdf", kExportModeImage}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window for each name, because the export is never finished here and a window
        // refuses a second one while the first is running.
        WindowParts& parts = DocumentWindow();
        parts.dialogs->replies.push_back({folder.Path() + "/" + c.name, -1});
        ASSERT_TRUE(parts.window->StartImageExport(10, 20, 300, 200, "0.5"));
        ASSERT_NE(parts.window->GetExportBrowser(), nullptr);
        // The mode is already settled when the export starts; the page has not answered anything
        // yet.
        EXPECT_EQ(parts.window->GetExportBrowser()->GetExportMode(), c.mode);
    }
}

TEST_F(ExportTest, SecondRequestWaitsAndAFailureIsShownThenCleanedUp)
{
    WindowParts& parts = DocumentWindow();
    parts.dialogs->replies.push_back({folder.Path() + "/a.pdf", 0});
    ASSERT_TRUE(parts.window->StartImageExport(0, 0, 960, 600, "1"));
    OVWKTimelineExportBrowser* browser = parts.window->GetExportBrowser();
    ASSERT_NE(browser, nullptr);

    // The page's set-up got the document's data; the PDF is printed once the page has settled.
    PageAnswers(*browser, 600);
    EXPECT_TRUE(parts.timer->Fire(OVWKTimelineExportBrowser::kCaptureTimerId));
    browser->OnSettled(*views.back(), 0, 0);
    const FakeOffscreenView& view = *views.back();
    // Only the start of the call is matched, since the document's data follows the opening quote.
    EXPECT_NE(FindScriptIn(view.scripts, "window.mainApp.loadNewData('"), -1);
    EXPECT_NE(FindScriptIn(view.scripts, "window.mainApp.setUnitScale(1);"), -1);
    // The engine prints elsewhere; the chosen file is made only from its finished PDF.
    EXPECT_FALSE(view.pdfPath.empty());
    EXPECT_NE(view.pdfPath, folder.Path() + "/a.pdf");

    // Still rendering: a second request is refused before any dialog.
    parts.dialogs->shown.clear();
    EXPECT_FALSE(parts.window->StartImageExport(0, 0, 10, 10, "1"));
    EXPECT_TRUE(parts.dialogs->shown.empty());
    ASSERT_EQ(parts.prompts->shown.size(), 1u);
    EXPECT_EQ(parts.prompts->shown[0].caption, "Operation in Progress");

    // The PDF could not be written: the failure is shown and the browser goes a second later.
    parts.prompts->shown.clear();
    // The fake view holds the engine's completion callback until the test calls it; false plays a
    // PDF that could not be made.
    views.back()->pendingPdf(false);
    ASSERT_EQ(parts.prompts->shown.size(), 1u);
    EXPECT_EQ(parts.prompts->shown[0].caption, "Export Failed");
    EXPECT_EQ(parts.prompts->shown[0].text, "The timeline could not be exported. Please try again.");
    EXPECT_FALSE(fs::exists(folder.Path() + "/a.pdf"));
    EXPECT_EQ(parts.timer->Interval(OVWKTimelineWindow::kExportTimerId), 1000u);
    // The browser outlives its own failure because the report arrives through a callback held by
    // its view. Removing the browser at once would destroy that view while the callback is still
    // running, so the removal is left to the timer.
    EXPECT_NE(parts.window->GetExportBrowser(), nullptr);
    EXPECT_TRUE(parts.timer->Fire(OVWKTimelineWindow::kExportTimerId));
    EXPECT_EQ(parts.window->GetExportBrowser(), nullptr);
    // The clean-up timer is stopped by its own firing, so it cannot later hit an export started in
    // the meantime.
    EXPECT_FALSE(parts.timer->IsRunning(OVWKTimelineWindow::kExportTimerId));

    // And a new export starts.
    parts.dialogs->replies.push_back({folder.Path() + "/b.png", 1});
    // With the browser gone the in-progress refusal is lifted as well.
    EXPECT_TRUE(parts.window->StartImageExport(0, 0, 10, 10, "1"));
}

TEST_F(ExportTest, StuckExportIsEndedByTheWatchdogAndCleanedUp)
{
    WindowParts& parts = DocumentWindow();
    parts.dialogs->replies.push_back({folder.Path() + "/a.png", 1});
    ASSERT_TRUE(parts.window->StartImageExport(0, 0, 40, 30, "1"));
    // The page never answers.
    EXPECT_TRUE(parts.timer->Fire(OVWKTimelineExportBrowser::kWatchdogTimerId));
    ASSERT_EQ(parts.prompts->shown.size(), 1u);
    EXPECT_EQ(parts.prompts->shown[0].caption, "Export Failed");
    EXPECT_TRUE(parts.timer->Fire(OVWKTimelineWindow::kExportTimerId));
    EXPECT_EQ(parts.window->GetExportBrowser(), nullptr);
    EXPECT_TRUE(written.empty());
}

TEST_F(ExportTest, ImageIsWrittenAndNothingIsShown)
{
    WindowParts& parts = DocumentWindow();
    parts.dialogs->replies.push_back({folder.Path() + "/a.png", 1});
    ASSERT_TRUE(parts.window->StartImageExport(0, 0, 40, 30, "1"));
    OVWKTimelineExportBrowser* browser = parts.window->GetExportBrowser();
    PageAnswers(*browser, 30);
    EXPECT_TRUE(parts.timer->Fire(OVWKTimelineExportBrowser::kCaptureTimerId));
    browser->OnSettled(*views.back(), 0, 0);
    OffscreenView::Frame frame;
    frame.width = 40;
    frame.height = 30;
    // Four bytes a pixel in rows without padding: 40 x 30 x 4 = 4800 bytes. The frame's size
    // equals the size asked for, which the export requires before it writes.
    frame.bgra.assign(40 * 30 * 4, 0x80);
    views.back()->pendingSnapshot(true, frame);
    // The whole list is compared, so a second write of the same image would fail too.
    EXPECT_EQ(written, std::vector<std::string>{folder.Path() + "/a.png 40x30"});
    EXPECT_TRUE(parts.prompts->shown.empty());
    // Success goes through the same delayed clean-up as a failure; only the message is missing.
    EXPECT_TRUE(parts.timer->IsRunning(OVWKTimelineWindow::kExportTimerId));
}

TEST_F(ExportTest, CancelledPrintDialogClosesTheBrowserASecondLater)
{
    WindowParts& parts = DocumentWindow();
    // Must come before StartPrint, since the backend takes its copy of the answer when it is made.
    printAccepted = false;
    parts.window->StartPrint(0, 0, 1000, 500, "1", "dark", 100, false, false);
    ASSERT_EQ(printers.size(), 1u);
    // Made before the dialog opened, it goes with the clean-up.
    EXPECT_NE(parts.window->GetExportBrowser(), nullptr);
    EXPECT_EQ(parts.timer->Interval(OVWKTimelineWindow::kExportTimerId), 1000u);
    // Closing the print dialog is the user's choice and not a failure, so unlike a stuck or failed
    // export it shows no message.
    EXPECT_TRUE(parts.prompts->shown.empty());
    EXPECT_TRUE(parts.timer->Fire(OVWKTimelineWindow::kExportTimerId));
    EXPECT_EQ(parts.window->GetExportBrowser(), nullptr);

    printAccepted = true;
    parts.window->StartPrint(0, 0, 1000, 500, "1", "dark", 100, false, false);
    // Each print makes its own backend, and the second one shows that the clean-up made room for a
    // new job.
    EXPECT_EQ(printers.size(), 2u);
    EXPECT_TRUE(parts.prompts->shown.empty());
    EXPECT_NE(parts.window->GetExportBrowser(), nullptr);
}

TEST_F(ExportTest, PrintRendersAtThePrintersResolutionUnderTheJobsName)
{
    WindowParts& parts = DocumentWindow();
    // A4 at 300 dpi.
    printResult.dpiX = 300;
    printResult.dpiY = 300;
    printResult.printableWidth = 2480;
    printResult.printableHeight = 3508;
    parts.window->StartPrint(0, 0, 1000, 500, "1", "dark", 100, false, false);
    OVWKTimelineExportBrowser* browser = parts.window->GetExportBrowser();
    ASSERT_NE(browser, nullptr);
    // Scale 300 / 96; a page of (2480 x 96) / 300 = 793 by (3508 x 96) / 300 = 1122 screen pixels,
    // rendered at 2478 x 3506.
    EXPECT_EQ(browser->GetExportMode(), kExportModePrint);
    // The sizes are cut to whole screen pixels before they are scaled back up: 793 x 300 / 96 =
    // 2478.1 gives 2478, and 1122 x 300 / 96 = 3506.2 gives 3506. That is why the view is two
    // pixels short of the printable 2480 x 3508 each way.
    EXPECT_EQ(browser->GetViewWidth(), 2478);
    EXPECT_EQ(browser->GetViewHeight(), 3506);
    // The document in printer pixels: 1000 x 300 / 96 = 3125 wide and 500 x 300 / 96 = 1562.5
    // high. The script below carries both with six decimals.
    PageAnswers(*browser, 1562.5);
    EXPECT_NE(FindScriptIn(views.back()->scripts, "window.mainApp.setDocumentSize(3125.000000,1562.500000);"), -1);
    // Unlike an image or PDF export, the print job begins on the capture timer itself; no
    // OnSettled call is needed before the job's name and page count can be read.
    ASSERT_TRUE(parts.timer->Fire(OVWKTimelineExportBrowser::kCaptureTimerId));
    ASSERT_EQ(printers.size(), 1u);
    EXPECT_EQ(printers[0]->jobName, "Orvel Timeline 2 - Untitled");
    // 3125 x 1562 on 2478 x 3506 pages: two columns, one row.
    EXPECT_EQ(printers[0]->jobPageCount, 2);

    // A second request while it prints is refused.
    parts.window->StartPrint(0, 0, 1000, 500, "1", "dark", 100, false, false);
    // No second backend was made, so the refusal comes before any print dialog.
    EXPECT_EQ(printers.size(), 1u);
    ASSERT_EQ(parts.prompts->shown.size(), 1u);
    EXPECT_EQ(parts.prompts->shown[0].caption, "Operation in Progress");
}

TEST_F(ExportTest, CancelEndsTheExportAsAFailureAndCleansUp)
{
    WindowParts& parts = DocumentWindow();
    parts.dialogs->replies.push_back({folder.Path() + "/a.png", 1});
    ASSERT_TRUE(parts.window->StartImageExport(0, 0, 40, 30, "1"));
    // The cancel comes before the page has answered, so there is nothing from the engine to wait
    // for and the export ends at once.
    parts.window->CancelExport();
    ASSERT_EQ(parts.prompts->shown.size(), 1u);
    EXPECT_EQ(parts.prompts->shown[0].caption, "Export Failed");
    // A watchdog left running would fire on an export that has already ended.
    EXPECT_FALSE(parts.timer->IsRunning(OVWKTimelineExportBrowser::kWatchdogTimerId));
    EXPECT_TRUE(parts.timer->Fire(OVWKTimelineWindow::kExportTimerId));
    EXPECT_EQ(parts.window->GetExportBrowser(), nullptr);
    // A page answering after the cancel writes nothing.
    EXPECT_TRUE(written.empty());
}

TEST_F(ExportTest, EveryEndingLetsTheViewGoWithTheCleanUp)
{
    enum class Ending { Written, PdfWritten, PdfFailed, WrongFrame, Watchdog, Cancel };
    struct Case {
        const char* name;
        const char* file;
        Ending ending;
    };
    const Case cases[] = {
        {"image written", "a.png", Ending::Written},
        {"PDF written", "a.pdf", Ending::PdfWritten},
        {"PDF failed", "a.pdf", Ending::PdfFailed},
        {"frame of another size", "a.png", Ending::WrongFrame},
        {"no progress for a minute", "a.png", Ending::Watchdog},
        {"the user's Cancel", "a.png", Ending::Cancel},
    };
    // One window serves all the cases, so each new start also proves that the clean-up before it
    // really let the next export in.
    WindowParts& parts = DocumentWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        parts.dialogs->replies.push_back({folder.Path() + "/" + c.file, -1});
        ASSERT_TRUE(parts.window->StartImageExport(0, 0, 40, 30, "1"));
        OVWKTimelineExportBrowser* browser = parts.window->GetExportBrowser();
        ASSERT_NE(browser, nullptr);
        // Exactly one: the view of this round is alive and none is left over from the round
        // before.
        EXPECT_EQ(liveViews, 1);
        if (c.ending == Ending::Watchdog) {
            EXPECT_TRUE(parts.timer->Fire(OVWKTimelineExportBrowser::kWatchdogTimerId));
        } else if (c.ending == Ending::Cancel) {
            parts.window->CancelExport();
        } else {
            PageAnswers(*browser, 30);
            if (c.ending == Ending::PdfWritten || c.ending == Ending::PdfFailed) {
                EXPECT_TRUE(parts.timer->Fire(OVWKTimelineExportBrowser::kCaptureTimerId));
                browser->OnSettled(*views.back(), 0, 0);
                views.back()->pendingPdf(c.ending == Ending::PdfWritten);
            } else {
                EXPECT_TRUE(parts.timer->Fire(OVWKTimelineExportBrowser::kCaptureTimerId));
                browser->OnSettled(*views.back(), 0, 0);
                OffscreenView::Frame frame;
                // One pixel too narrow. The buffer is sized to match, 39 x 30 x 4 = 4680 bytes, so
                // the frame is sound in itself and only its difference from the requested 40 x 30
                // can end the export.
                frame.width = c.ending == Ending::WrongFrame ? 39 : 40;
                frame.height = 30;
                frame.bgra.assign(static_cast<size_t>(frame.width) * 30 * 4, 0x80);
                views.back()->pendingSnapshot(true, frame);
            }
        }
        // The export must have ended before the timer is fired, or the checks below would not be
        // about the clean-up of a finished one.
        ASSERT_TRUE(browser->IsFinished());
        // Still there until the clean-up, a second later.
        EXPECT_EQ(liveViews, 1);
        EXPECT_TRUE(parts.timer->Fire(OVWKTimelineWindow::kExportTimerId));
        EXPECT_EQ(parts.window->GetExportBrowser(), nullptr);
        EXPECT_EQ(liveViews, 0);
    }
    // One view for each case. The pointers in the list are all stale by now, so only its size is
    // used.
    EXPECT_EQ(views.size(), std::size(cases));

    // A print whose dialog was cancelled.
    printAccepted = false;
    parts.window->StartPrint(0, 0, 1000, 500, "1", "dark", 100, false, false);
    EXPECT_EQ(liveViews, 1);
    EXPECT_TRUE(parts.timer->Fire(OVWKTimelineWindow::kExportTimerId));
    EXPECT_EQ(liveViews, 0);
}

// ---- Web export ----

// The files of the copy, relative to its folder, with "/" between folders.
std::set<std::string> Listing(const std::string& root)
{
    // A folder's name ends in "/", so a file standing where a folder belongs compares as
    // different. A set takes the order of the directory walk out of the comparison.
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        names.insert(fs::relative(entry.path(), root).generic_string() + (entry.is_directory() ? "/" : ""));
    return names;
}

// The copy as the page's resources lay it out, only where the program has the file; no skin
// folder for an empty skin name.
std::set<std::string> ExpectedListing(const std::string& skin)
{
    // The folders are expected whether or not any file goes into them, while the files further
    // down depend on the program's resources.
    std::set<std::string> names = {
        "css/",   "images/",      "font-face/",           "font-awesome-4.6.3/", "font-awesome-4.6.3/fonts/",
        "js/",    "js/lib/",      "css/desktop/",         "css/desktop/imgs/",   "css/desktop/imgs/dhxtoolbar_skyblue/",
        "skins/", "attachments/", "orveltimeline_data.js"};
    if (!skin.empty())
        names.insert("skins/" + skin + "/");
    const std::vector<std::string> files = {"images/orvelIcon.png",
                                            "skins/" + skin + "/lens-left-arrow.png",
                                            "skins/" + skin + "/lens-right-arrow.png",
                                            "skins/" + skin + "/lens-middle.png",
                                            "skins/" + skin + "/background.jpg",
                                            "images/ZoomIn.png",
                                            "images/ZoomOut.png",
                                            "images/FindPrevious.png",
                                            "images/FindNext.png",
                                            "images/Cog.png",
                                            "images/ZoomIn_disabled.png",
                                            "images/ZoomOut_disabled.png",
                                            "images/FindPrevious_disabled.png",
                                            "images/FindNext_disabled.png",
                                            "images/Cog_disabled.png",
                                            "css/desktop/imgs/dhxtoolbar_skyblue/dhxtoolbar_arrow.gif",
                                            "font-awesome-4.6.3/fonts/fontawesome-webfont.woff2",
                                            "font-awesome-4.6.3/fonts/fontawesome-webfont.woff",
                                            "font-face/Roboto-Regular.ttf",
                                            "font-face/Roboto-Light.ttf",
                                            "font-face/Roboto-Medium.ttf",
                                            "font-face/Roboto-Bold.ttf",
                                            "font-face/Roboto-Black.ttf",
                                            "font-face/Roboto-Italic.ttf",
                                            "js/orveltimeline_bundle.js",
                                            "css/orveltimeline.css",
                                            "orveltimeline.html"};
    // A file counts only if its resource can be loaded. For a skin the program lacks, such as
    // "custom", the four skin files drop out and just the folder "skins/custom/" remains.
    for (const std::string& file : files) {
        std::string bytes;
        if (LoadResourceString(file, bytes))
            names.insert(file);
    }
    return names;
}

TEST_F(ExportTest, WebExportWritesTheCopyWithForwardSlashes)
{
    WindowParts& parts = DocumentWindow();
    const std::string target = folder.Path() + "/web";
    fs::create_directory(target);
    parts.dialogs->replies.push_back({target, -1});
    parts.window->StartWebExport();
    ASSERT_EQ(parts.dialogs->shown.size(), 1u);
    EXPECT_EQ(parts.dialogs->shown[0].kind, "folder");
    const std::string skin = parts.window->GetDocument()->GetSkinName();
    // Comparing whole sets catches an extra file as well as a missing one.
    EXPECT_EQ(Listing(target), ExpectedListing(skin));
    EXPECT_TRUE(parts.prompts->shown.empty());

    // The page's copy loads the data script and is the resource byte for byte.
    std::ifstream page(target + "/orveltimeline.html", std::ios::binary);
    std::stringstream text;
    text << page.rdbuf();
    std::string resource;
    ASSERT_TRUE(LoadResourceString("orveltimeline.html", resource));
    EXPECT_EQ(text.str(), resource);
    EXPECT_NE(resource.find("<script src=\"orveltimeline_data.js\"></script>"), std::string::npos);
    std::ifstream data(target + "/orveltimeline_data.js", std::ios::binary);
    std::stringstream script;
    script << data.rdbuf();
    EXPECT_EQ(script.str(), parts.window->GetDocument()->GetExportDataScript());
}

TEST_F(ExportTest, WebExportCountsWhatCouldNotBeWritten)
{
    WindowParts& parts = DocumentWindow();
    const std::string target = folder.Path() + "/web";
    fs::create_directory(target);
    // Files where the folders "images" and "font-face" should be: nothing can go into them.
    std::ofstream(target + "/images") << "x";
    std::ofstream(target + "/font-face") << "x";
    parts.dialogs->replies.push_back({target, -1});
    parts.window->StartWebExport();
    size_t blocked = 0;
    // Counts the files expected under the two blocked names and leaves out the folder entries,
    // which end in "/": the message speaks of files only.
    for (const std::string& name : ExpectedListing(parts.window->GetDocument()->GetSkinName()))
        if ((name.rfind("images/", 0) == 0 || name.rfind("font-face/", 0) == 0) && name.back() != '/')
            ++blocked;
    // Makes sure that enough resources are present for the count in the message to mean something.
    ASSERT_GT(blocked, 10u);
    ASSERT_EQ(parts.prompts->shown.size(), 1u);
    EXPECT_EQ(parts.prompts->shown[0].caption, "Web Export Incomplete");
    EXPECT_EQ(parts.prompts->shown[0].text, std::to_string(blocked) + " files could not be written to " + target + ".");
    // The rest was still written.
    EXPECT_TRUE(fs::exists(target + "/orveltimeline.html"));
}

// Every address the text names (an HTML element's src or href, a style sheet's url()), resolved
// against the file's own place in the copy: the path within the copy, or why it is not one.
std::vector<std::string> AddressesIn(const std::string& root, const std::string& file)
{
    std::ifstream in(root + "/" + file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string content = text.str();
    std::vector<std::string> found;
    // Group 1 is a double-quoted src or href, group 2 the inside of a url() with or without
    // quotes. A match fills only one of them, and the other has a negative start.
    const Regex address(R"re((?:src|href)="([^"]*)"|url\(\s*["']?([^"')]*)["']?\s*\))re");
    const fs::path from = fs::path(file).parent_path();
    Regex::Match match;
    // Each search goes on from the end of the last match. A match always takes in some characters,
    // so the loop moves forward and ends.
    for (size_t at = 0; address.Search(content, match, at); at = match[0].start + match[0].length) {
        const std::string named(match[1].start >= 0 ? Regex::GroupText(content, match, 1)
                                                    : Regex::GroupText(content, match, 2));
        // A colon marks a scheme or a drive letter and a leading slash a root, neither of which
        // stays inside a copied folder. An empty address is reported in the same way.
        if (named.find(':') != std::string::npos || named.empty() || named[0] == '/') {
            found.push_back("not relative: " + named);
            continue;
        }
        // From "css/orveltimeline.css", "../images/a.png" becomes "images/a.png", while
        // "../../a.png" becomes "../a.png" and is outside, as normalising keeps a leading ".." it
        // cannot resolve.
        const fs::path within = (from / named).lexically_normal();
        found.push_back(within.empty() || *within.begin() == ".." ? "outside: " + named : within.generic_string());
    }
    return found;
}

// The skin's name comes from the document, which may hold any text there: a name that is not one
// plain step makes no folder outside the one chosen, and the copy holds the default skin's files,
// which its page then draws; the page's and the style sheet's addresses all stay in the copy. The
// rest of the copy is written as for any skin, and a plain name of a skin the program lacks still
// gets its (empty) folder.
TEST_F(ExportTest, WebExportMakesNoFolderOutsideTheChosenOneWhateverTheSkinIsCalled)
{
    WindowParts& parts = DocumentWindow();
    struct Case {
        const char* skin;
        const char* skinFolder;  // in the expected listing
    };
    // Names with steps up, a lone ".." and a drive-like prefix fall back to the "dark" folder. The
    // plain name "custom" is kept although no such skin exists.
    const Case cases[] = {
        {"../../escaped", "dark"}, {"../escaped", "dark"}, {"dark/../../../escaped", "dark"}, {"..", "dark"},
        {"C:escaped", "dark"},     {"custom", "custom"},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skin);
        // As a stored document or the page gives it (no name here needs escaping).
        parts.window->GetDocument()->UpdateDisplaySettings("{\"skin\": \"" + std::string(c.skin) + "\"}");
        // The document keeps the name exactly as given, so it is the export that has to deal with
        // it.
        ASSERT_EQ(parts.window->GetDocument()->GetSkinName(), c.skin);
        // A numbered folder for each case keeps one run's files out of the next one's listing.
        const std::string chosen = folder.Path() + "/run" + std::to_string(++run);
        // The target lies two levels down so that a step outside is still seen:
        // "skins/../../escaped" would land in "level/escaped", which the listing of the run's
        // folder includes.
        const std::string target = chosen + "/level/web";
        fs::create_directories(target);
        parts.dialogs->replies.push_back({target, -1});
        parts.window->StartWebExport();
        std::set<std::string> beside;
        // The target itself is listed as "level/web/" and is skipped with its contents, so only
        // its parent "level/" should be left.
        for (const std::string& name : Listing(chosen)) {
            if (name.rfind("level/web/", 0) != 0)
                beside.insert(name);
        }
        EXPECT_EQ(beside, std::set<std::string>{"level/"}) << "nothing outside the chosen folder";
        EXPECT_EQ(Listing(target), ExpectedListing(c.skinFolder));
        EXPECT_TRUE(parts.prompts->shown.empty());
        for (const char* file : {"orveltimeline.html", "css/orveltimeline.css"}) {
            const std::vector<std::string> addresses = AddressesIn(target, file);
            // Without this, a page in which no address was found would pass the loop below
            // unchecked.
            EXPECT_FALSE(addresses.empty()) << file;
            // AddressesIn puts a space into its reasons ("outside: ", "not relative: "), so an
            // address without a space is a path within the copy.
            for (const std::string& address : addresses)
                EXPECT_EQ(address.find(' '), std::string::npos) << file << ": " << address;
        }
    }
}

TEST_F(ExportTest, WebExportCancelledWritesNothing)
{
    WindowParts& parts = DocumentWindow();
    // No reply is queued, so the folder dialog counts as cancelled. It is still shown once, and
    // giving up brings no message.
    parts.window->StartWebExport();
    ASSERT_EQ(parts.dialogs->shown.size(), 1u);
    EXPECT_TRUE(parts.prompts->shown.empty());
}

}  // namespace
