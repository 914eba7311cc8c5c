/*
 * Drives the export browser through image, PDF and print exports without a real page, engine or
 * clock. The tests play the other side by hand: they report the view created, the page loaded and
 * its script ready, answer the setup request, fire the timers, report a settled frame and hand
 * back a snapshot or PDF result. A step given too early is ignored, so the order of these calls
 * matters. What comes out is read from the scripts the fake view recorded, the writes, the printed
 * tiles and the list of finish results, which should hold a single entry per export.
 */
#include "export/OVWKTimelineExportBrowser.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/FakePrintBackend.h"
#include "host/FakeOffscreenView.h"
#include "host/FakeTimer.h"

namespace {

// One call of the image writer. The pixels are packed: width * 4 bytes a row with no padding,
// whatever the stride of the frame they came from, so they compare directly with a packed frame.
struct Written {
    std::string path;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// One export browser over a fake view and fake timers, recording what it finished with and
// what it wrote.
struct Harness {
    // The browser is declared last and so destroyed first, while the timer and the lists its
    // callbacks write to still exist. The callbacks capture this, so a harness has to stay where
    // it was built.
    FakeTimer timer;
    // Not owned: the factory below hands the view to the browser and keeps only this pointer. It
    // is set by the time the constructor ends, since tests read the view's size straight away, and
    // must not be used once the browser is reset.
    FakeOffscreenView* view = nullptr;
    std::vector<bool> finishes;
    std::vector<Written> writes;
    bool writerSucceeds = true;
    std::unique_ptr<OVWKTimelineExportBrowser> browser;

    explicit Harness(int mode = kExportModeImage, double width = 40, double height = 30)
    {
        browser = std::make_unique<OVWKTimelineExportBrowser>(
            [this](bool ok) { finishes.push_back(ok); }, timer,
            [this](OffscreenViewClient& client) {
                auto made = std::make_unique<FakeOffscreenView>(client);
                view = made.get();
                return made;
            },
            [this](const std::string& path, const ImageRows& rows) {
                // Every row read through the source, as a writer does, into one packed copy.
                std::vector<uint8_t> pixels;
                // Room for one row, which the source may fill or leave alone. The bytes are
                // therefore read through the pointer that row() returns, and copied out before the
                // next call can reuse the scratch.
                std::vector<uint8_t> scratch(static_cast<size_t>(rows.width) * 4);
                for (int y = 0; y < rows.height; ++y) {
                    const uint8_t* row = rows.row(y, scratch.data());
                    pixels.insert(pixels.end(), row, row + scratch.size());
                }
                // Recorded before the result is returned, so a writer told to fail still counts as
                // one write.
                writes.push_back({path, rows.width, rows.height, std::move(pixels)});
                return writerSucceeds;
            });
        browser->SetOutputPath("/out/x.png");
        browser->SetDocumentRect(120, 5.5, width, height);
        browser->SetExportMode(mode);
    }

    // The unit scale travels as text and shows up unchanged in setUnitScale(0.25), unlike the
    // sizes and offsets, which are printed with six decimals.
    void Load(bool relationshipView = false, bool flatten = false, bool offsets = false, bool resizePass = false)
    {
        browser->LoadExportData("DATA", "0.25", "TPL", "ENT", relationshipView, flatten, offsets, resizePass);
    }
    void Created() { browser->OnCreated(*view); }
    void Loaded() { browser->OnLoadFinished(*view); }
    void Ready() { browser->OnMessage(*view, "JavascriptReady", ListValue()); }
    // Plays the page's answer to reportExportSetupCompletion(): a text at index 0 and the document
    // height at index 1. A resize pass takes its new height from index 1.
    void SetupComplete(double height)
    {
        ListValue arguments;
        arguments.SetString(0, "doc");
        arguments.SetDouble(1, height);
        browser->OnMessage(*view, "exportSetupComplete", arguments);
    }
    // The page has been quiet for the capture delay and has painted its last change.
    void Settled()
    {
        // The timer has to fire first, because that is what makes the browser ask for a settled
        // frame; a report that comes before the request is dropped. The two zeros are the scroll
        // offset the frame was painted at.
        timer.Fire(OVWKTimelineExportBrowser::kCaptureTimerId);
        browser->OnSettled(*view, 0, 0);
    }
    // Counts exact matches of the whole script text, from the start of the view or from the last
    // time a test cleared the list.
    size_t Count(const std::string& script) const
    {
        return static_cast<size_t>(std::count(view->scripts.begin(), view->scripts.end(), script));
    }
    void StartPage()
    {
        Load();
        Created();
        Loaded();
        Ready();
    }
};

// A packed frame whose byte i is i * 7 modulo 256, so byte 37 is 259 - 256 = 3. At 40 pixels wide
// a row is 160 bytes, and the second row starts with 1120 modulo 256 = 96 where the first starts
// with 0, so shifted or swapped rows show up in a comparison.
OffscreenView::Frame MakeFrame(int width, int height)
{
    OffscreenView::Frame frame;
    frame.width = width;
    frame.height = height;
    frame.bgra.resize(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < frame.bgra.size(); ++i)
        frame.bgra[i] = static_cast<uint8_t>(i * 7);
    return frame;
}

TEST(ExportBrowserTests, SetUpSequenceRunsOnceWhicheverOrderThePageBecomesReady)
{
    // Data given before or after the view exists; load end and script context in either order,
    // each possibly reported twice.
    enum Step { Load, Created, Loaded, Ready };
    const std::vector<std::vector<Step>> orders = {
        {Load, Created, Loaded, Ready, Loaded, Ready},
        {Load, Created, Ready, Loaded, Ready, Loaded},
        {Created, Loaded, Ready, Load, Loaded},
        {Created, Ready, Load, Loaded, Ready},
    };
    for (size_t i = 0; i < orders.size(); ++i) {
        SCOPED_TRACE(i);
        Harness h;
        size_t doneSteps = 0;
        for (Step step : orders[i]) {
            // Checked before the step runs, so it covers the state after none, one and two steps.
            // In the third order the page is ready after three steps with its data still to come,
            // so nothing is claimed from that point on.
            if (doneSteps < 3) {
                EXPECT_TRUE(h.view->scripts.empty()) << "nothing runs before the page is ready";
            }
            if (step == Load)
                h.Load();
            if (step == Created)
                h.Created();
            if (step == Loaded)
                h.Loaded();
            if (step == Ready)
                h.Ready();
            ++doneSteps;
        }
        // The repeated load and ready reports at the end of each order are what these counts guard
        // against: running the sequence again would give 2.
        EXPECT_EQ(h.Count("window.welcomeScreen = null; window.buildApp();"), 1u);
        EXPECT_EQ(h.Count("window.mainApp.loadNewData('DATA');"), 1u);
        EXPECT_EQ(h.Count("window.mainApp.reportExportSetupCompletion();"), 1u);
        ASSERT_EQ(h.view->loads.size(), 1u);
        EXPECT_EQ(h.view->loads[0], "orvel-app://app/template.html");
    }
}

TEST(ExportBrowserTests, SequenceTextsAndRelationshipFlags)
{
    struct Case {
        bool relationshipView, flatten, offsets;
        std::vector<std::string> relationshipScripts;
    };
    // The first case sets both flags without the relationship view and expects no script from
    // them. The other two set the flags to opposite values, so that mixing up flatten and offsets
    // could not pass.
    const Case cases[] = {
        {false, true, true, {}},
        {true,
         true,
         false,
         {"window.mainApp.switchToRelationshipView();", "window.mainApp.setRelationshipViewTreeFlattened(1);",
          "window.mainApp.setRelationshipViewShowOffsets(0);"}},
        {true,
         false,
         true,
         {"window.mainApp.switchToRelationshipView();", "window.mainApp.setRelationshipViewTreeFlattened(0);",
          "window.mainApp.setRelationshipViewShowOffsets(1);"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relationshipView);
        Harness h;
        h.Created();
        h.Loaded();
        h.Ready();
        // The data comes last here, with the page already ready, so this call completes the
        // conditions for the sequence.
        h.Load(c.relationshipView, c.flatten, c.offsets);
        std::vector<std::string> expected = {
            "window.welcomeScreen = null; window.buildApp();",
            "window.mainApp.holdRendering();",
            "window.mainApp.setForExport();",
            "window.mainApp.loadNewData('DATA');",
            "window.mainApp.setInspectorTemplate('TPL');",
            "window.mainApp.setInspectorEntities('ENT');",
            "window.mainApp.setUnitScale(0.25);",
        };
        expected.insert(expected.end(), c.relationshipScripts.begin(), c.relationshipScripts.end());
        // The scroll position is expected twice, before and after the document size. Comparing the
        // whole list pins the count and the order, including that rendering is held before the
        // data loads and released only after the relationship scripts.
        for (const char* tail :
             {"window.mainApp.releaseRendering();", "window.mainApp.setScrollPosition(120.000000,5.500000);",
              "window.mainApp.setDocumentSize(40.000000,30.000000);",
              "window.mainApp.setScrollPosition(120.000000,5.500000);",
              "window.mainApp.reportExportSetupCompletion();"})
            expected.push_back(tail);
        EXPECT_EQ(h.view->scripts, expected);
        // The three data texts went as arguments of their functions, not as script text.
        std::vector<std::string> calls;
        // The fake keeps these calls in two places: as quoted script text in the list above, and
        // here as a function name with its separate argument.
        for (const PageCall& call : h.view->calls)
            calls.push_back(call.function + " " + call.text);
        EXPECT_EQ(calls, (std::vector<std::string>{"window.mainApp.loadNewData DATA",
                                                   "window.mainApp.setInspectorTemplate TPL",
                                                   "window.mainApp.setInspectorEntities ENT"}));
    }
}

TEST(ExportBrowserTests, ResizePassChangesTheHeightAndAsksAgain)
{
    Harness h;
    h.Load(false, false, false, true);
    h.Created();
    h.Loaded();
    h.Ready();
    EXPECT_EQ(h.view->height, 30);
    h.view->scripts.clear();

    // The page gets the exact height, 812.500000, while the view, whose height is a whole number,
    // gets 812. The capture timer must stay idle, because the page has yet to lay itself out
    // again.
    h.SetupComplete(812.5);
    EXPECT_EQ(h.view->scripts, (std::vector<std::string>{"window.mainApp.setDocumentSize(40.000000,812.500000);",
                                                         "window.mainApp.reportExportSetupCompletion();"}));
    EXPECT_EQ(h.view->height, 812);
    EXPECT_FALSE(h.browser->IsReadyToCapture());
    EXPECT_FALSE(h.timer.IsRunning(OVWKTimelineExportBrowser::kCaptureTimerId));

    // The same answer a second time moves on to the capture. The resize happens once; if each
    // answer caused another, the export would never reach its picture.
    h.SetupComplete(812.5);
    EXPECT_TRUE(h.browser->IsReadyToCapture());
    EXPECT_TRUE(h.timer.IsRunning(OVWKTimelineExportBrowser::kCaptureTimerId));
}

TEST(ExportBrowserTests, CaptureWaitsForQuietAndSettledFramesThenWritesTheImage)
{
    Harness h;
    h.StartPage();
    h.SetupComplete(30);
    ASSERT_TRUE(h.timer.IsRunning(OVWKTimelineExportBrowser::kCaptureTimerId));
    // Milliseconds: two seconds of quiet before the first capture. No settled frame is requested
    // until they have passed.
    EXPECT_EQ(h.timer.Interval(OVWKTimelineExportBrowser::kCaptureTimerId), 2000u);
    EXPECT_EQ(h.view->settleRequests, 0);

    // A settle report nobody asked for captures nothing.
    h.browser->OnSettled(*h.view, 0, 0);
    EXPECT_FALSE(h.view->pendingSnapshot);

    h.timer.Fire(OVWKTimelineExportBrowser::kCaptureTimerId);
    EXPECT_FALSE(h.timer.IsRunning(OVWKTimelineExportBrowser::kCaptureTimerId));
    EXPECT_EQ(h.view->settleRequests, 1);
    EXPECT_FALSE(h.view->pendingSnapshot);

    // A frame still showing another scroll offset waits for the next one.
    h.browser->OnSettled(*h.view, 0, 40);
    EXPECT_FALSE(h.view->pendingSnapshot);
    EXPECT_EQ(h.view->settleRequests, 2);

    // Half a pixel away from the expected offset is close enough, while the 40 above was not.
    h.browser->OnSettled(*h.view, 0.5, 0);
    ASSERT_TRUE(h.view->pendingSnapshot);
    const OffscreenView::Frame frame = MakeFrame(40, 30);
    h.view->pendingSnapshot(true, frame);
    ASSERT_EQ(h.writes.size(), 1u);
    EXPECT_EQ(h.writes[0].path, "/out/x.png");
    EXPECT_EQ(h.writes[0].width, 40);
    EXPECT_EQ(h.writes[0].height, 30);
    EXPECT_EQ(h.writes[0].pixels, frame.bgra);
    // The snapshot is requested at the size of the document, and only once, although two settle
    // reports followed the timer.
    EXPECT_EQ(h.view->documentSnapshots, (std::vector<std::pair<int, int>>{{40, 30}}));
    EXPECT_EQ(h.finishes, std::vector<bool>{true});
    EXPECT_FALSE(h.timer.IsRunning(OVWKTimelineExportBrowser::kWatchdogTimerId));
}

TEST(ExportBrowserTests, FrameOfAnotherSizeOrAFailedWriteFailsTheExport)
{
    // The last field counts calls of the writer, not files that succeeded. A wrong size, even by
    // one pixel, or a missing snapshot ends the export before the writer is reached; a failing
    // writer is reached once, and the export still reports false.
    struct Case {
        const char* name;
        bool snapshotOk;
        int width, height;
        bool writerOk;
        size_t writes;
    };
    const Case cases[] = {
        {"smaller frame", true, 40, 29, true, 0},
        {"wider frame", true, 41, 30, true, 0},
        {"no snapshot", false, 40, 30, true, 0},
        {"writer fails", true, 40, 30, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.writerSucceeds = c.writerOk;
        h.StartPage();
        h.SetupComplete(30);
        h.timer.Fire(OVWKTimelineExportBrowser::kCaptureTimerId);
        h.browser->OnSettled(*h.view, 0, 0);
        ASSERT_TRUE(h.view->pendingSnapshot);
        h.view->pendingSnapshot(c.snapshotOk, MakeFrame(c.width, c.height));
        EXPECT_EQ(h.writes.size(), c.writes);
        EXPECT_EQ(h.finishes, std::vector<bool>{false});
    }
}

// A snapshot as the view hands it over: premultiplied native-endian ARGB in its own buffer, rows
// padded to 12 bytes. Half-transparent 0x80402010 is 0x40, 0x20, 0x10 over alpha 0x80: straight
// red 0x40 * 255 / 0x80 = 0x80 (rounded), green 0x40, blue 0x20; opaque pixels stay as they are.
OffscreenView::Frame SnapshotFrame(size_t stride)
{
    // Two pixels of 4 bytes make 8, and the third value fills the row up to 12. It is padding, and
    // would turn up in the output if the stride were taken for the width.
    const uint32_t pixels[] = {0x80402010u, 0xff102030u, 0xdeadbeefu};
    auto buffer = std::make_shared<std::vector<uint8_t>>(sizeof pixels);
    std::memcpy(buffer->data(), pixels, sizeof pixels);
    OffscreenView::Frame frame;
    frame.width = 2;
    frame.height = 1;
    // Points at the bytes but shares ownership of the vector, so the buffer outlives this function
    // for as long as the frame or a copy of it does.
    frame.premultiplied = std::shared_ptr<const uint8_t>(buffer, buffer->data());
    // Only the stated stride varies; the buffer holds 12 bytes in either case. A stride of 4 is
    // less than the 8 bytes that two pixels need.
    frame.stride = stride;
    return frame;
}
// Blue, green, red, alpha for each pixel. The first depends on rounding: 0x10 * 255 / 0x80 is
// 31.875, which gives 0x20, where cutting off the fraction would give 0x1f.
const std::vector<uint8_t> kStraight = {0x20, 0x40, 0x80, 0x80, 0x30, 0x20, 0x10, 0xff};

TEST(ExportBrowserTests, SnapshotPixelsReachTheWriterAndThePrinterStraight)
{
    Harness h(kExportModeImage, 2, 1);
    h.StartPage();
    h.SetupComplete(1);
    h.timer.Fire(OVWKTimelineExportBrowser::kCaptureTimerId);
    h.browser->OnSettled(*h.view, 0, 0);
    ASSERT_TRUE(h.view->pendingSnapshot);
    h.view->pendingSnapshot(true, SnapshotFrame(12));
    ASSERT_EQ(h.writes.size(), 1u);
    EXPECT_EQ(h.writes[0].pixels, kStraight);
    EXPECT_EQ(h.finishes, std::vector<bool>{true});

    // Rows narrower than the frame would be read past their end: the export fails unwritten.
    Harness narrow(kExportModeImage, 2, 1);
    narrow.StartPage();
    narrow.SetupComplete(1);
    narrow.timer.Fire(OVWKTimelineExportBrowser::kCaptureTimerId);
    narrow.browser->OnSettled(*narrow.view, 0, 0);
    ASSERT_TRUE(narrow.view->pendingSnapshot);
    narrow.view->pendingSnapshot(true, SnapshotFrame(4));
    EXPECT_TRUE(narrow.writes.empty());
    EXPECT_EQ(narrow.finishes, std::vector<bool>{false});

    Harness print(kExportModePrint, 2, 1);
    print.browser->SetPageRect(0, 0, 2, 1);
    auto backend = std::make_unique<FakePrintBackend>();
    // Taken before the backend is moved into the browser, and good only while the browser keeps
    // it.
    FakePrintBackend& printer = *backend;
    PrintDialogResult result;
    result.printableWidth = 2;
    result.printableHeight = 1;
    print.browser->SetPrintDialogResult(result);
    print.browser->SetPrintBackend(std::move(backend));
    // Replaces the harness's origin of 120, 5.5, so the only tile starts at 0, 0, the offset
    // reported as settled below.
    print.browser->SetDocumentRect(0, 0, 2, 1);
    print.StartPage();
    print.SetupComplete(1);
    // Printing takes three timers before a snapshot: the capture timer starts the job, the step
    // timer goes to the page, and the capture timer, started again, asks for a settled frame. Each
    // must be running when its turn comes, or the test stops there.
    ASSERT_TRUE(print.timer.Fire(OVWKTimelineExportBrowser::kCaptureTimerId));
    ASSERT_TRUE(print.timer.Fire(OVWKTimelineExportBrowser::kStepTimerId));
    ASSERT_TRUE(print.timer.Fire(OVWKTimelineExportBrowser::kCaptureTimerId));
    print.browser->OnSettled(*print.view, 0, 0);
    ASSERT_TRUE(print.view->pendingSnapshot);
    print.view->pendingSnapshot(true, SnapshotFrame(12));
    ASSERT_EQ(printer.printed.size(), 1u);
    EXPECT_EQ(printer.printed[0].bitmap.width, 2);
    EXPECT_EQ(printer.printed[0].bitmap.height, 1);
    EXPECT_EQ(printer.printed[0].bitmap.bgra, kStraight);
    FakeTimer::RunPosted();
}

TEST(ExportBrowserTests, LargeImageIsTakenFromTheDocumentThroughACappedView)
{
    // The page lays out at 3000 x 1200 (setDocumentSize) while the view paints only 1000 x 1000.
    Harness h(kExportModeImage, 3000, 1200);
    // Each side is limited by itself: 3000 and 1200 both become 1000, while the 500 in the PDF
    // test below stays 500.
    EXPECT_EQ(h.view->width, 1000);
    EXPECT_EQ(h.view->height, 1000);
    h.StartPage();
    EXPECT_EQ(h.Count("window.mainApp.setDocumentSize(3000.000000,1200.000000);"), 1u);
    h.SetupComplete(1200);
    h.timer.Fire(OVWKTimelineExportBrowser::kCaptureTimerId);
    h.browser->OnSettled(*h.view, 0, 0);
    ASSERT_TRUE(h.view->pendingSnapshot);
    // The request names the document's size, not that of the view. With the view's size the
    // picture would lose everything beyond 1000 pixels.
    EXPECT_EQ(h.view->documentSnapshots, (std::vector<std::pair<int, int>>{{3000, 1200}}));
    const OffscreenView::Frame frame = MakeFrame(3000, 1200);
    h.view->pendingSnapshot(true, frame);
    ASSERT_EQ(h.writes.size(), 1u);
    EXPECT_EQ(h.writes[0].width, 3000);
    EXPECT_EQ(h.writes[0].height, 1200);
    EXPECT_EQ(h.writes[0].pixels, frame.bgra);
    EXPECT_EQ(h.finishes, std::vector<bool>{true});
}

TEST(ExportBrowserTests, PdfPageSizeAndCappedView)
{
    Harness h(kExportModePdf, 3000, 500);
    EXPECT_EQ(h.view->width, 1000);
    EXPECT_EQ(h.view->height, 500);
    // The document set here, not the one the harness was built with, decides the page size below.
    // The upper-case extension in the next line must not stop the export.
    h.browser->SetDocumentRect(0, 0, 960, 600);
    h.browser->SetOutputPath("/out/x.PDF");
    h.StartPage();
    h.SetupComplete(600);
    // Printed at once, the page could still be drawing and the PDF come out blank: it waits for
    // the page to settle, as a picture does.
    EXPECT_TRUE(h.view->pdfPath.empty());
    EXPECT_FALSE(h.view->pendingPdf);
    EXPECT_TRUE(h.timer.IsRunning(OVWKTimelineExportBrowser::kCaptureTimerId));
    h.Settled();
    // The engine prints into a file of its own (see PdfReachesTheChosenFileOnlyWhole).
    EXPECT_NE(h.view->pdfPath, "/out/x.PDF");
    // Both sides use one scale: 250000 / 960 is about 260.42 for each document pixel, and 600 of
    // those make 156250. The expected height is 400 above that; the width has no such addition.
    EXPECT_EQ(h.view->pdfWidthUm, 250000);
    EXPECT_EQ(h.view->pdfHeightUm, 156650);
    ASSERT_TRUE(h.view->pendingPdf);
    EXPECT_TRUE(h.finishes.empty());
    h.view->pendingPdf(false);
    EXPECT_EQ(h.finishes, std::vector<bool>{false});
}

// A folder of its own for the files one test writes, removed with it.
class Folder {
public:
    Folder()
    {
        // mkdtemp writes the final name over the six X characters, so it needs a string it may
        // change rather than a literal.
        std::string pattern = (std::filesystem::temp_directory_path() / "orvel-export-test-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~Folder()
    {
        // The overload with an error code does not throw on a failed removal, which matters in a
        // destructor: an exception leaving it would end the whole test program.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    // A copy would remove the same folder a second time, possibly while the other object still
    // uses it.
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    std::string path;
};

// A file that is missing or cannot be opened reads as an empty string, so a comparison with
// non-empty text also shows that the file exists.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary, closed at the end of the statement, so the bytes can be read back
    // on the next line. Earlier content is dropped, which lets a test replace a half-written file
    // with a whole one.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Sorted because a directory is read in no particular order. Names starting with a dot are listed
// too, so a leftover hidden temporary file would make the comparison fail.
std::vector<std::string> Listing(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The engine writes its PDF a piece at a time and may report success for a file it left empty
// or cut short. The chosen file is replaced only by a whole PDF, and only once the engine has
// finished it; until then, and on any failure, it keeps what it held.
TEST(ExportBrowserTests, PdfReachesTheChosenFileOnlyWhole)
{
    const std::string whole = "%PDF-1.5\n1 0 obj\n<< /Type /Catalog >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
    struct Case {
        const char* name;
        bool engineSucceeds;
        std::optional<std::string> engineWrites;  // none: the engine's file is gone
        bool exported;
    };
    // Two cases each lack one end of a PDF. Cutting 7 bytes removes the 6 of the end marker line
    // and the line break before it, leaving the header intact; the HTML text has the end marker
    // but not the header. The engine reports success for both, so only the content can give them
    // away.
    const Case cases[] = {
        {"whole", true, whole, true},
        {"engine failed", false, whole, false},
        {"empty", true, std::string(), false},
        {"cut short", true, whole.substr(0, whole.size() - 7), false},
        {"not a PDF", true, "<html></html>\n%%EOF\n", false},
        {"no file", true, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        const std::string target = folder.path + "/x.pdf";
        WriteFile(target, "the last good file");
        Harness h(kExportModePdf, 960, 600);
        h.browser->SetOutputPath(target);
        h.StartPage();
        h.SetupComplete(600);
        h.Settled();
        const std::string engineFile = h.view->pdfPath;
        ASSERT_FALSE(engineFile.empty());
        ASSERT_TRUE(h.view->pendingPdf);
        // Half written: nothing of it shows at the chosen path.
        WriteFile(engineFile, whole.substr(0, 20));
        EXPECT_EQ(ReadFile(target), "the last good file");
        // The engine's file is not in the chosen folder either: someone watching that folder sees
        // only the old file.
        EXPECT_EQ(Listing(folder.path), std::vector<std::string>{"x.pdf"});

        if (c.engineWrites)
            WriteFile(engineFile, *c.engineWrites);
        else
            std::filesystem::remove(engineFile);
        h.view->pendingPdf(c.engineSucceeds);
        EXPECT_EQ(h.finishes, std::vector<bool>{c.exported});
        EXPECT_EQ(ReadFile(target), c.exported ? whole : "the last good file");
        EXPECT_EQ(Listing(folder.path), std::vector<std::string>{"x.pdf"});
        // The engine's file must be gone after a failure as well as after a success.
        EXPECT_FALSE(std::filesystem::exists(engineFile));
    }
}

// Cancelled while the engine prints: the chosen file stays as it was, the engine's file goes
// with the browser, and a late report writes nothing.
TEST(ExportBrowserTests, CancelledPdfLeavesTheChosenFileAlone)
{
    Folder folder;
    const std::string target = folder.path + "/x.pdf";
    Harness h(kExportModePdf, 960, 600);
    h.browser->SetOutputPath(target);
    h.StartPage();
    h.SetupComplete(600);
    h.Settled();
    const std::string engineFile = h.view->pdfPath;
    // Copied before the cancel, so that the engine's late answer can still be delivered whatever
    // the view does with its own copy.
    OffscreenView::PdfDone done = h.view->pendingPdf;
    h.browser->Cancel();
    EXPECT_EQ(h.finishes, std::vector<bool>{false});
    // Header and end marker are both present and success is reported, so this late result looks
    // like a good one; the cancel is what must keep it from the chosen path.
    WriteFile(engineFile, "%PDF-1.5\n%%EOF\n");
    done(true);
    EXPECT_EQ(h.finishes, std::vector<bool>{false});
    EXPECT_FALSE(std::filesystem::exists(target));
    h.browser->CloseBrowser();
    h.browser.reset();
    EXPECT_FALSE(std::filesystem::exists(engineFile));
}

TEST(ExportBrowserTests, ScreenScaleEntersThePdfPageSize)
{
    Harness h(kExportModePdf, 960, 600);
    h.browser->SetScreenDpi(192);
    h.StartPage();
    h.SetupComplete(600);
    h.Settled();
    // Twice the 96 dots that give the page size in the test above, so the scaled part halves:
    // 250000 to 125000 and 156250 to 78125. The extra 400 in the height does not shrink with it,
    // hence 78525.
    EXPECT_EQ(h.view->pdfWidthUm, 125000);
    EXPECT_EQ(h.view->pdfHeightUm, 78525);
}

TEST(ExportBrowserTests, WatchdogEndsAnExportWithoutProgressForAMinute)
{
    Harness h;
    // Already running before any data or page exists, so a view that never starts is caught too.
    ASSERT_TRUE(h.timer.IsRunning(OVWKTimelineExportBrowser::kWatchdogTimerId));
    EXPECT_EQ(h.timer.Interval(OVWKTimelineExportBrowser::kWatchdogTimerId), 60000u);
    h.Load();
    h.Created();
    h.Loaded();
    // Progress restarts the minute.
    const int starts = h.timer.startCount;
    h.Ready();
    EXPECT_GT(h.timer.startCount, starts);
    EXPECT_TRUE(h.finishes.empty());

    h.timer.Fire(OVWKTimelineExportBrowser::kWatchdogTimerId);
    EXPECT_EQ(h.finishes, std::vector<bool>{false});
    EXPECT_FALSE(h.timer.IsRunning(OVWKTimelineExportBrowser::kWatchdogTimerId));

    // A page that answers late writes nothing and finishes nothing twice.
    h.SetupComplete(30);
    EXPECT_FALSE(h.timer.IsRunning(OVWKTimelineExportBrowser::kCaptureTimerId));
    EXPECT_EQ(h.finishes.size(), 1u);
}

TEST(ExportBrowserTests, CancelAndCloseEndTheViewOnce)
{
    Harness h;
    h.StartPage();
    // The first cancel reports the failure; the second finds the export finished and adds nothing
    // to the list.
    h.browser->Cancel();
    h.browser->Cancel();
    EXPECT_EQ(h.finishes, std::vector<bool>{false});
    h.browser->CloseBrowser();
    EXPECT_TRUE(h.view->closed);
    EXPECT_EQ(h.browser->GetBrowserIdentifier(), 7);
}

TEST(ExportBrowserTests, PrintScrollsToEachTileAndPrintsItsPart)
{
    // 2500 x 3000 printer pixels on 1000 x 1400 pages: 3 columns, 3 rows.
    Harness h(kExportModePrint, 2500, 3000);
    h.browser->SetPageRect(0, 0, 1000, 1400);
    // The view takes the full height of the printer page here, 1400, and is not held to the 1000
    // that limits it in the image and PDF tests.
    EXPECT_EQ(h.view->width, 1000);
    EXPECT_EQ(h.view->height, 1400);
    auto backend = std::make_unique<FakePrintBackend>();
    FakePrintBackend& printer = *backend;
    PrintDialogResult result;
    result.printableWidth = 1000;
    result.printableHeight = 1400;
    h.browser->SetPrintDialogResult(result);
    h.browser->SetDocInfo("Orvel Timeline 2 - Plan");
    h.browser->SetPrintBackend(std::move(backend));
    std::vector<std::string> progress;
    h.browser->SetPageProgressCallback(
        [&](int page, int count) { progress.push_back(std::to_string(page) + "/" + std::to_string(count)); });
    h.browser->SetDocumentRect(0, 0, 2500, 3000);
    h.StartPage();
    h.SetupComplete(3000);
    // This first capture timer takes no picture. It opens the print job, which is why the name and
    // the page count, 3 * 3 = 9, are known before any tile is printed.
    ASSERT_TRUE(h.timer.Fire(OVWKTimelineExportBrowser::kCaptureTimerId));
    EXPECT_EQ(printer.jobName, "Orvel Timeline 2 - Plan");
    EXPECT_EQ(printer.jobPageCount, 9);

    for (int page = 0; page < 9; ++page) {
        SCOPED_TRACE(page);
        // Pages run along each row before going down: page 5 is column 2, row 1.
        const int column = page % 3;
        const int row = page / 3;
        // Where the page can scroll to: the tile's origin, stopped at the document's end.
        const double scrollX = std::min(column * 1000.0, 1500.0);
        // The last row asks for 2800, but a 3000 pixel document in a 1400 pixel view scrolls no
        // further than 1600. The settle report below carries this reachable offset, and the
        // browser has to accept it although the script asked for more.
        const double scrollY = std::min(row * 1400.0, 1600.0);
        h.view->scripts.clear();
        ASSERT_TRUE(h.timer.Fire(OVWKTimelineExportBrowser::kStepTimerId));
        if (page > 0) {
            EXPECT_EQ(
                h.view->scripts,
                std::vector<std::string>{"window.scrollTo(" + OVWKTimelineExportBrowser::FormatNumber(column * 1000.0) +
                                         "," + OVWKTimelineExportBrowser::FormatNumber(row * 1400.0) + ");"});
        }
        // Later pages wait only 10 milliseconds, as the page is already loaded and merely scrolls.
        EXPECT_EQ(h.timer.Interval(OVWKTimelineExportBrowser::kCaptureTimerId), 10u);
        ASSERT_TRUE(h.timer.Fire(OVWKTimelineExportBrowser::kCaptureTimerId));
        // Cleared so that the assertion below proves a new request for this page rather than
        // finding the callback of the previous one.
        h.view->pendingSnapshot = nullptr;
        h.browser->OnSettled(*h.view, scrollX, scrollY);
        ASSERT_TRUE(h.view->pendingSnapshot);
        h.view->pendingSnapshot(true, MakeFrame(1000, 1400));
        ASSERT_EQ(printer.printed.size(), static_cast<size_t>(page + 1));
        const PrintTile& tile = printer.printed.back();
        // What is left for the last column is 2500 - 2000 = 500 pixels, and for the last row 3000
        // - 2800 = 200. In the last row the view shows 1600 to 3000, so the tile starts 2800 -
        // 1600 = 1200 pixels down, which is 1400 - 200. Full tiles start at 0.
        const int width = column == 2 ? 500 : 1000;
        const int height = row == 2 ? 200 : 1400;
        EXPECT_EQ(tile.sourceX, 1000 - width);
        EXPECT_EQ(tile.sourceY, 1400 - height);
        EXPECT_EQ(tile.width, width);
        EXPECT_EQ(tile.height, height);
    }
    // Page 3 is the top right tile: scrolled to 1500, its 500 pixels taken from x 500.
    EXPECT_EQ(printer.printed[2].sourceX, 500);
    EXPECT_EQ(printer.printed[2].width, 500);
    // Printing the ninth tile does not finish the export. One more step finds no page left, ends
    // the job and only then reports success.
    EXPECT_TRUE(h.finishes.empty());
    ASSERT_TRUE(h.timer.Fire(OVWKTimelineExportBrowser::kStepTimerId));
    EXPECT_TRUE(printer.ended);
    EXPECT_EQ(progress, (std::vector<std::string>{"1/9", "2/9", "3/9", "4/9", "5/9", "6/9", "7/9", "8/9", "9/9"}));
    EXPECT_EQ(h.finishes, std::vector<bool>{true});
    FakeTimer::RunPosted();
}

}  // namespace
