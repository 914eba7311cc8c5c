/*
 * Drives one export in a hidden view, through a chain of callbacks, to a PDF file, an image file
 * or a print job. Data that arrives before the page has loaded and its script has reported ready
 * is parked and replayed later. Script calls then set up the document, the page reports back, and
 * a quiet delay followed by a settled paint leads to the capture for the chosen mode. Print mode
 * repeats scroll, settle and snapshot for each page. OnExportFinished is the common end, and a
 * watchdog reaches it when the steps stall.
 */
#include "export/OVWKTimelineExportBrowser.h"

#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "export/PdfPageSize.h"
#include "foundation/AtomicFile.h"
#include "foundation/SystemInfo.h"

namespace {

// The main page, as the document window loads it.
constexpr const char* kAppPage = "orvel-app://app/template.html";
// The view's size limit for PDF and image output: the page lays out at the document's size
// either way (setDocumentSize), and a smaller view paints far less on every frame.
constexpr int kViewLimit = 1000;

void LogLine(const std::string& text)
{
    if (gSystemInfo)
        gSystemInfo->Log(text);
}

std::string Flag10(bool value)
{
    return value ? "1" : "0";
}

// A file the engine may print into, private to this user; empty when none could be made.
std::string MakeEngineFile()
{
    gchar* name = nullptr;
    GError* error = nullptr;
    // GLib creates the file and replaces the XXXXXX with a unique part. Only the name is needed,
    // so the descriptor is closed again, and the name is copied before g_free releases it.
    const int fd = g_file_open_tmp("orvel-export-XXXXXX.pdf", &name, &error);
    if (fd < 0) {
        LogLine(std::string("Export could not make a temporary file: ") + (error ? error->message : ""));
        if (error)
            g_error_free(error);
        return std::string();
    }
    ::close(fd);
    std::string path = name;
    g_free(name);
    return path;
}

// A PDF file starts with "%PDF-" and its last lines hold "%%EOF": an empty or cut-off file has
// no end marker.
bool IsWholePdf(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char head[5] = {};
    const bool started = std::fread(head, 1, sizeof head, file) == sizeof head && std::memcmp(head, "%PDF-", 5) == 0;
    std::string tail;
    if (started && std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        // Only the last 1024 bytes are searched: a file of 5000 bytes is read from 3976 on, a
        // shorter one than 1024 from its start. When ftell fails, size is -1, the tail stays empty
        // and the file counts as incomplete.
        const long from = std::max(0L, size - 1024);
        if (size > 0 && std::fseek(file, from, SEEK_SET) == 0) {
            tail.resize(static_cast<size_t>(size - from));
            // A short read shrinks the tail to the bytes that really arrived.
            tail.resize(std::fread(tail.data(), 1, tail.size(), file));
        }
    }
    std::fclose(file);
    return started && tail.find("%%EOF") != std::string::npos;
}

// Replaces the chosen file with the engine's, as every file of the program is replaced.
bool CopyIntoPlace(const std::string& from, const std::string& to)
{
    FILE* file = std::fopen(from.c_str(), "rb");
    if (!file)
        return false;
    const AtomicWriteResult result = WriteFileAtomicallyWith(to, [file](AtomicFileSink& sink) {
        char buffer[65536];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
            if (!sink.Write(std::string_view(buffer, n)))
                return false;
        }
        // fread returns 0 both at the end of the file and on a read error; only the first may
        // count as a full copy.
        return std::ferror(file) == 0;
    });
    std::fclose(file);
    if (!result)
        LogLine("Export could not write " + to + ": " + result.Describe());
    return result.Ok();
}

}  // namespace

OVWKTimelineExportBrowser::OVWKTimelineExportBrowser(FinishedCallback finishedCallback, Timer& ownerTimer,
                                                     const ViewFactory& makeView, ImageWriter writer)
    : finishedCallback(std::move(finishedCallback)), timer(ownerTimer), imageWriter(std::move(writer))
{
    // The view gets this object as its client, which is possible here because all members are
    // initialised by now. The watchdog starts at once, so a view that never reports its creation
    // also ends as a failed export.
    view = makeView(*this);
    Progress();
}

// The timers belong to the owner and their callbacks capture this, so they must stop before the
// object goes. The engine file is removed here too, because an export cancelled during PDF
// printing leaves it behind.
OVWKTimelineExportBrowser::~OVWKTimelineExportBrowser()
{
    timer.Stop(kCaptureTimerId);
    timer.Stop(kStepTimerId);
    timer.Stop(kWatchdogTimerId);
    if (view && !closing)
        view->Close();
    RemoveEngineFile();
}

std::string OVWKTimelineExportBrowser::FormatNumber(double value)
{
    // The longest fixed double has 309 digits before the point; with sign, point and six decimals
    // that is 317 characters, so 400 are enough.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0.000000");
}

void OVWKTimelineExportBrowser::SetDocumentRect(double x, double y, double width, double height)
{
    documentRect = {x, y, width, height};
    ApplyViewSize();
}

void OVWKTimelineExportBrowser::SetExportMode(int mode)
{
    exportMode = mode;
    ApplyViewSize();
}

void OVWKTimelineExportBrowser::SetPageRect(double x, double y, double width, double height)
{
    pageRect = {x, y, width, height};
    ApplyViewSize();
}

// In print mode the view is exactly one page, since each page is a snapshot of the view. Otherwise
// a document of 2500 x 800 gets a view of 1000 x 800.
int OVWKTimelineExportBrowser::GetViewWidth() const
{
    if (exportMode == kExportModePrint)
        return static_cast<int>(pageRect.width);
    return static_cast<int>(std::min<double>(documentRect.width, kViewLimit));
}

int OVWKTimelineExportBrowser::GetViewHeight() const
{
    if (exportMode == kExportModePrint)
        return static_cast<int>(pageRect.height);
    return static_cast<int>(std::min<double>(documentRect.height, kViewLimit));
}

// Called by each setter that feeds the size, so the owner may set mode, document and page in any
// order.
void OVWKTimelineExportBrowser::ApplyViewSize()
{
    if (view)
        view->SetSize(GetViewWidth(), GetViewHeight());
}

void OVWKTimelineExportBrowser::Progress()
{
    // A late event must not arm the watchdog again once the export has ended.
    if (finished)
        return;
    timer.Start(kWatchdogTimerId, kWatchdogIntervalMs, [this] { OnWatchdog(); });
}

void OVWKTimelineExportBrowser::OnWatchdog()
{
    LogLine("Export stopped: no progress for " + std::to_string(kWatchdogIntervalMs / 1000) + " s");
    OnExportFinished(false);
}

void OVWKTimelineExportBrowser::Cancel()
{
    if (!finished)
        OnExportFinished(false);
}

void OVWKTimelineExportBrowser::OnCreated(OffscreenView&)
{
    created = true;
    Progress();
    LoadAppPage();
}

// Both flags are cleared before the load, so that only signals that come after this request open
// the way for the data.
void OVWKTimelineExportBrowser::LoadAppPage()
{
    pageRequested = true;
    pageLoaded = false;
    scriptReady = false;
    view->LoadUrl(kAppPage);
}

void OVWKTimelineExportBrowser::OnLoadFinished(OffscreenView&)
{
    pageLoaded = true;
    Progress();
    // Load end and script readiness can come in either order. Each handler sets its own flag and
    // checks the other's, so whichever comes second replays the parked data.
    if (scriptReady && pageRequested)
        ReplayPending();
}

void OVWKTimelineExportBrowser::OnLoadFailed(OffscreenView&, const std::string& url, const std::string& error)
{
    // The set-up never completes; the watchdog ends the export.
    LogLine("Export page failed to load: " + url + " (" + error + ")");
}

// The value is read from index 1 of the arguments. Messages with other names are ignored.
void OVWKTimelineExportBrowser::OnMessage(OffscreenView&, const std::string& name, const ListValue& arguments)
{
    if (name == "JavascriptReady")
        OnJavascriptReady();
    else if (name == "exportSetupComplete")
        OnExportSetupComplete(arguments.GetDouble(1));
    else if (name == "consoleLog")
        LogLine("Export Javascript Log: " + arguments.GetString(1));
}

void OVWKTimelineExportBrowser::OnJavascriptReady()
{
    scriptReady = true;
    Progress();
    if (pageLoaded && pageRequested)
        ReplayPending();
}

void OVWKTimelineExportBrowser::ReplayPending()
{
    if (pendingData.empty())
        return;
    // An empty pendingData means that nothing waits, so taking the text out makes the replay
    // happen once. A moved-from string has no guaranteed content, hence the explicit clear.
    const std::string data = std::move(pendingData);
    pendingData.clear();
    LoadExportData(data, pendingUnitScale, pendingTemplate, pendingEntities, pendingRelationshipView,
                   pendingFlattenTree, pendingShowOffsets, pendingResizePass);
}

void OVWKTimelineExportBrowser::Run(const std::string& script)
{
    view->RunScript(script);
}

void OVWKTimelineExportBrowser::LoadExportData(const std::string& data, const std::string& unitScale,
                                               const std::string& templateData, const std::string& entities,
                                               bool relationshipView, bool flattenTree, bool showOffsets,
                                               bool resizePass)
{
    // Until the page can take calls, the arguments are only stored; a second early call overwrites
    // the first. ReplayPending comes back here with the same values once the three flags are set.
    if (!(scriptReady && pageLoaded && pageRequested)) {
        pendingData = data;
        pendingUnitScale = unitScale;
        pendingTemplate = templateData;
        pendingEntities = entities;
        pendingRelationshipView = relationshipView;
        pendingFlattenTree = flattenTree;
        pendingShowOffsets = showOffsets;
        pendingResizePass = resizePass;
        return;
    }
    // Set before the page is asked for its report, because OnExportSetupComplete uses it to choose
    // between another layout pass and the capture.
    resizePassPending = resizePass;
    const std::string position =
        "window.mainApp.setScrollPosition(" + FormatNumber(documentRect.x) + "," + FormatNumber(documentRect.y) + ");";
    Run("window.welcomeScreen = null; window.buildApp();");
    Run("window.mainApp.holdRendering();");
    Run("window.mainApp.setForExport();");
    // The data texts go as arguments, never parsed as script (see BrowserView::CallFunction).
    view->CallFunction({"window.mainApp.loadNewData", data});
    view->CallFunction({"window.mainApp.setInspectorTemplate", templateData});
    view->CallFunction({"window.mainApp.setInspectorEntities", entities});
    Run("window.mainApp.setUnitScale(" + unitScale + ");");
    if (relationshipView) {
        Run("window.mainApp.switchToRelationshipView();");
        Run("window.mainApp.setRelationshipViewTreeFlattened(" + Flag10(flattenTree) + ");");
        Run("window.mainApp.setRelationshipViewShowOffsets(" + Flag10(showOffsets) + ");");
    }
    Run("window.mainApp.releaseRendering();");
    // The position is sent on both sides of setDocumentSize, so the document's origin is the last
    // position the page receives, whatever the new size did to the scroll.
    Run(position);
    Run("window.mainApp.setDocumentSize(" + FormatNumber(documentRect.width) + "," + FormatNumber(documentRect.height) +
        ");");
    Run(position);
    // The page answers with the exportSetupComplete message, which carries the export on in
    // OnExportSetupComplete.
    Run("window.mainApp.reportExportSetupCompletion();");
}

// Runs once per setup report. With a resize pass, the first report supplies the real height: a
// document set to 3000 that reports 4200 is laid out again at 4200, and only the second report
// leads to the capture. The height in that second report is not used.
void OVWKTimelineExportBrowser::OnExportSetupComplete(double height)
{
    if (finished)
        return;
    Progress();
    if (resizePassPending) {
        documentRect.height = height;
        Run("window.mainApp.setDocumentSize(" + FormatNumber(documentRect.width) + "," + FormatNumber(height) + ");");
        ApplyViewSize();
        // Without this reset the next report would start yet another resize pass and the capture
        // would never come.
        resizePassPending = false;
        Run("window.mainApp.reportExportSetupCompletion();");
        return;
    }
    readyToCapture = true;
    // The page may still be laying out, drawing or animating: a picture, or a PDF (which printed
    // at once could come out blank), is taken once the page has been quiet this long and has
    // painted the last change.
    timer.Start(kCaptureTimerId, captureDelay, [this] { OnCaptureTimer(); });
}

// Starts the engine's printing with a paper size computed from the whole document; OnPdfPrinted
// continues when it is done. An earlier engine file is removed first, because its path is
// overwritten here and the file could not be found again.
void OVWKTimelineExportBrowser::PrintPdf()
{
    const PdfPageSize page = ComputePdfPageSize(documentRect.width, documentRect.height, screenDpi, screenDpi);
    RemoveEngineFile();
    enginePdfPath = MakeEngineFile();
    if (enginePdfPath.empty()) {
        OnExportFinished(false);
        return;
    }
    view->PrintToPdf(enginePdfPath, page.widthMicrometres, page.heightMicrometres,
                     [this](bool succeeded) { OnPdfPrinted(succeeded); });
}

// Serves two moments. After the setup in print mode there is no manager yet, so the job is
// started. In the other modes, and later for each printed page, it asks the view to report when
// its painting has settled.
void OVWKTimelineExportBrowser::OnCaptureTimer()
{
    timer.Stop(kCaptureTimerId);
    if (finished)
        return;
    if (exportMode == kExportModePrint && readyToCapture && !printManager) {
        BeginPrint();
        return;
    }
    // OnSettled captures only while this flag is set; settled reports that come without it just
    // update the known scroll position.
    captureRequested = true;
    view->RequestSettled();
}

void OVWKTimelineExportBrowser::BeginPrint()
{
    if (!printBackend) {
        OnExportFinished(false);
        return;
    }
    // OnPageStepTimer returns early while readyToCapture is set, so the flag left over from the
    // setup must be cleared or no page would ever be stepped to.
    readyToCapture = false;
    nextPageIndex = 0;
    // The manager calls back at the end of the job, which makes EndDocument the normal way for a
    // print export to finish.
    printManager = std::make_unique<OVGTKPrintManager>(*printBackend, [this] { OnExportFinished(true); });
    printManager->BeginDocument(printDialogResult, docInfo, static_cast<int>(documentRect.width),
                                static_cast<int>(documentRect.height));
    Progress();
    timer.Start(kStepTimerId, pageStepInterval, [this] { OnPageStepTimer(); });
}

// One round of the page loop: it picks the next tile, scrolls to it and lets the capture timer
// take over. OnPrintSnapshot starts this timer again after the page is printed, so one page at a
// time is under way.
void OVWKTimelineExportBrowser::OnPageStepTimer()
{
    timer.Stop(kStepTimerId);
    if (finished || !printManager || readyToCapture)
        return;
    // Also true on the first round when the ranges select no page: the job is then ended without
    // printing.
    if (nextPageIndex >= printManager->GetPageCount()) {
        // Ends the job and calls OnExportFinished, which releases the manager.
        printManager->EndDocument();
        return;
    }
    const auto [column, row] = printManager->GetPageTile(nextPageIndex);
    // Advanced before the progress call, so that the page with index 0 is reported as page 1.
    ++nextPageIndex;
    if (pageProgress)
        pageProgress(nextPageIndex, printManager->GetPageCount());
    // Must be set before the scroll, since OnSettled ignores a paint that arrives without it.
    readyToCapture = true;
    ScrollToPageTile(column, row);
}

// Keeps two positions per axis: the tile's own corner and the point where the scroll really stops.
// With a document 3400 high and pages of 1500, row 2 has tileY 3000 but a target of 1900.
// OnSettled waits for the target, and OnPrintSnapshot uses tileY for the crop.
void OVWKTimelineExportBrowser::ScrollToPageTile(int column, int row)
{
    if (!(pageLoaded && scriptReady))
        return;
    tileX = column * pageRect.width;
    tileY = row * pageRect.height;
    scrollTargetX = std::min(tileX, documentRect.width - pageRect.width);
    if (scrollTargetX <= 0)
        scrollTargetX = 0;
    scrollTargetY = std::min(tileY, documentRect.height - pageRect.height);
    if (scrollTargetY <= 0)
        scrollTargetY = 0;
    // No script is sent when the last reported paint is already within a pixel of the target, as
    // for a first tile at 0,0. The script gets the tile's corner, and the browser itself stops at
    // the end of the document.
    if (std::fabs(paintScrollX - scrollTargetX) > 1 || std::fabs(paintScrollY - scrollTargetY) > 1)
        Run("window.scrollTo(" + FormatNumber(tileX) + "," + FormatNumber(tileY) + ");");
    // The capture asks whether the view has painted the tile and waits until it has.
    timer.Start(kCaptureTimerId, pageCaptureDelay, [this] { OnCaptureTimer(); });
}

// A failed snapshot leaves an empty bitmap of 0 x 0, which still goes to PrintPage, so the loop
// moves on to the next page.
void OVWKTimelineExportBrowser::OnPrintSnapshot(bool succeeded, OffscreenView::Frame frame)
{
    if (finished || !printManager)
        return;
    PrintBitmap bitmap;
    if (succeeded && frame.HasPixels()) {
        bitmap.width = frame.width;
        bitmap.height = frame.height;
        if (frame.premultiplied) {
            // A page-sized frame: the printer takes its pixels packed and straight.
            const size_t rowBytes = static_cast<size_t>(frame.width) * 4;
            bitmap.bgra.resize(rowBytes * static_cast<size_t>(frame.height));
            for (int y = 0; y < frame.height; ++y) {
                uint8_t* out = bitmap.bgra.data() + rowBytes * static_cast<size_t>(y);
                // Row may fill the given buffer or return a pointer to pixels elsewhere; only the
                // second case needs the copy.
                const uint8_t* row = frame.Row(y, out);
                if (row != out)
                    std::memcpy(out, row, rowBytes);
            }
        } else {
            bitmap.bgra = std::move(frame.bgra);
        }
    }
    const double frameWidth = bitmap.width;
    const double frameHeight = bitmap.height;
    double width = frameWidth;
    double sourceX = 0;
    // The last column or row: the scroll stopped at the document's end, so the tile's part lies
    // at the right or bottom of the frame.
    if (frameWidth <= documentRect.width && frameWidth + tileX > documentRect.width) {
        width = documentRect.width - tileX;
        sourceX = frameWidth - width;
    }
    double height = frameHeight;
    double sourceY = 0;
    // With a frame of 1500, a document of 3400 and tileY 3000, the sum 4500 passes the end: height
    // becomes 400 and sourceY 1100. The frame starts at 1900, so its row 1100 is document row
    // 3000. A tile that ends exactly at the document's end keeps the whole frame.
    if (frameHeight <= documentRect.height && frameHeight + tileY > documentRect.height) {
        height = documentRect.height - tileY;
        sourceY = frameHeight - height;
    }
    // Each page starts the minute anew, so the watchdog limits a single page and not the whole
    // job.
    Progress();
    printManager->PrintPage(std::move(bitmap), static_cast<int>(sourceX), static_cast<int>(sourceY),
                            static_cast<int>(width), static_cast<int>(height));
    // Cleared before the step timer can fire, otherwise OnPageStepTimer would return and the job
    // would stand still.
    readyToCapture = false;
    timer.Start(kStepTimerId, pageStepInterval, [this] { OnPageStepTimer(); });
}

// The scroll position is recorded even when no capture is due, because ScrollToPageTile compares
// with it. In PDF and image mode the targets stay 0, so the capture waits until the view stands at
// the top left.
void OVWKTimelineExportBrowser::OnSettled(OffscreenView&, double scrollX, double scrollY)
{
    paintScrollX = scrollX;
    paintScrollY = scrollY;
    if (finished || !readyToCapture || !captureRequested)
        return;
    // The frame does not yet show the requested scroll position: wait for the next paint.
    if (std::fabs(paintScrollX - scrollTargetX) > 1 || std::fabs(paintScrollY - scrollTargetY) > 1) {
        // captureRequested stays set, so the next settled report is checked in the same way.
        view->RequestSettled();
        return;
    }
    Progress();
    // Cleared before the capture starts, so that another settled report cannot start a second one
    // while the first is running.
    captureRequested = false;
    if (exportMode == kExportModePdf)
        PrintPdf();
    // The image is the document painted from its top-left corner: the view itself stays small.
    else if (exportMode == kExportModeImage)
        view->SnapshotDocument(
            static_cast<int>(documentRect.width), static_cast<int>(documentRect.height),
            [this](bool succeeded, OffscreenView::Frame frame) { OnSnapshot(succeeded, std::move(frame)); });
    else if (exportMode == kExportModePrint && printManager)
        view->Snapshot(
            [this](bool succeeded, OffscreenView::Frame frame) { OnPrintSnapshot(succeeded, std::move(frame)); });
}

void OVWKTimelineExportBrowser::OnSnapshot(bool succeeded, OffscreenView::Frame frame)
{
    if (finished)
        return;
    // Truncated in the same way as the size requested in OnSettled, so a width of 1200.7 is 1200
    // in both places and the comparison holds.
    const int width = static_cast<int>(documentRect.width);
    const int height = static_cast<int>(documentRect.height);
    // The writer reads width x height pixels from the frame: a frame of any other size would be
    // read past its end or written skewed.
    const bool sized = succeeded && frame.width == width && frame.height == height && frame.HasPixels();
    if (!sized) {
        LogLine(!succeeded ? std::string("Export snapshot failed")
                           : "Export frame is " + std::to_string(frame.width) + " x " + std::to_string(frame.height) +
                                 ", expected " + std::to_string(width) + " x " + std::to_string(height));
        OnExportFinished(false);
        return;
    }
    // The writer reads the frame a row at a time where it lies: no second full-size picture.
    const ImageRows rows{width, height, [&frame](int y, uint8_t* scratch) { return frame.Row(y, scratch); }};
    const bool written = imageWriter && imageWriter(outputPath, rows);
    OnExportFinished(written);
}

void OVWKTimelineExportBrowser::OnPdfPrinted(bool succeeded)
{
    if (finished)
        return;
    // The engine may report success for a file it left empty or cut short: that is no export.
    const bool whole = succeeded && IsWholePdf(enginePdfPath);
    if (succeeded && !whole)
        LogLine("Export PDF is incomplete");
    // The chosen file is touched only when the engine's file is whole; the temporary file goes in
    // either case, before the result is reported.
    const bool written = whole && CopyIntoPlace(enginePdfPath, outputPath);
    RemoveEngineFile();
    OnExportFinished(written);
}

// Clearing the path makes a repeated call do nothing, so the destructor can call this at any
// stage.
void OVWKTimelineExportBrowser::RemoveEngineFile()
{
    if (enginePdfPath.empty())
        return;
    ::unlink(enginePdfPath.c_str());
    enginePdfPath.clear();
}

// Reached on success, failure, cancel and timeout, but only the first call counts: finished is set
// before anything else, so a call from within the callback returns at once. Moving the manager out
// leaves printManager null, which the page steps check. The shared_ptr keeps the posted lambda
// copyable, which a unique_ptr would not.
void OVWKTimelineExportBrowser::OnExportFinished(bool succeeded)
{
    if (finished)
        return;
    finished = true;
    readyToCapture = false;
    timer.Stop(kCaptureTimerId);
    timer.Stop(kStepTimerId);
    timer.Stop(kWatchdogTimerId);
    // The manager may be the caller (its EndDocument): it goes from the main loop.
    if (printManager)
        timer.Post([manager = std::shared_ptr<OVGTKPrintManager>(std::move(printManager))] {});
    if (finishedCallback)
        finishedCallback(succeeded);
}

void OVWKTimelineExportBrowser::SetLocalFiles(std::shared_ptr<const LocalFileAllowList> files)
{
    if (view)
        view->SetLocalFiles(std::move(files));
}

// Stops the timers and closes the view without calling finishedCallback. The closing flag keeps a
// second call, or the destructor, from closing the view again.
void OVWKTimelineExportBrowser::CloseBrowser()
{
    timer.Stop(kCaptureTimerId);
    timer.Stop(kStepTimerId);
    timer.Stop(kWatchdogTimerId);
    if (view && !closing) {
        closing = true;
        view->Close();
    }
}

int OVWKTimelineExportBrowser::GetBrowserIdentifier() const
{
    return view ? view->GetIdentifier() : 0;
}
