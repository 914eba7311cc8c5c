#pragma once

// The hidden export browser: renders the document's main page once more in an offscreen view,
// puts it into export form through a fixed sequence of script calls, and writes it as a PDF
// file or an image file (the print job continues from readyToCapture). The document window
// creates one per export, gives it the output settings and the data, and closes it one second
// after the finished callback. Nothing here reaches the window. A PDF reaches the chosen file
// whole or not at all: the engine prints into a temporary file, which replaces the chosen file
// once the engine has finished it and it ends as a PDF file ends.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "export/ImageWriters.h"
#include "export/OVGTKPrintManager.h"
#include "export/PrintBackend.h"
#include "host/OffscreenView.h"
#include "host/Timer.h"

enum OVExportMode { kExportModePrint = 0, kExportModePdf = 1, kExportModeImage = 2 };

class OVWKTimelineExportBrowser : public OffscreenViewClient {
public:
    // Called once when the export ends; false when it failed (no file, stuck, wrong frame).
    using FinishedCallback = std::function<void(bool succeeded)>;
    using ViewFactory = std::function<std::unique_ptr<OffscreenView>(OffscreenViewClient& client)>;
    // Writes the picture, read a row at a time; false on failure.
    using ImageWriter = std::function<bool(const std::string& path, const ImageRows& rows)>;

    static constexpr uint32_t kCaptureTimerId = 3;
    static constexpr uint32_t kStepTimerId = 4;
    // Ends an export that made no progress for a minute (a page that never answers).
    static constexpr uint32_t kWatchdogTimerId = 5;
    static constexpr uint32_t kWatchdogIntervalMs = 60000;

    // ownerTimer is the owner window's timers; the view is made at once and reports "created"
    // from the main loop.
    OVWKTimelineExportBrowser(FinishedCallback finishedCallback, Timer& ownerTimer, const ViewFactory& makeView,
                              ImageWriter writer);
    ~OVWKTimelineExportBrowser() override;
    OVWKTimelineExportBrowser(const OVWKTimelineExportBrowser&) = delete;
    OVWKTimelineExportBrowser& operator=(const OVWKTimelineExportBrowser&) = delete;

    void SetOutputPath(const std::string& path) { outputPath = path; }
    void SetDocumentRect(double x, double y, double width, double height);
    void SetExportMode(int mode);
    void SetPageRect(double x, double y, double width, double height);
    // Print mode: what the print dialog chose, the job's name and the printer that prints it.
    void SetPrintDialogResult(const PrintDialogResult& result) { printDialogResult = result; }
    void SetDocInfo(const std::string& jobName) { docInfo = jobName; }
    void SetPrintBackend(std::unique_ptr<PrintBackend> backend) { printBackend = std::move(backend); }
    // Told before each printed page: its number from 1 and the job's page count.
    void SetPageProgressCallback(std::function<void(int page, int count)> callback)
    {
        pageProgress = std::move(callback);
    }
    // Screen dots per inch for the PDF paper size (96 x the monitor's scale).
    void SetScreenDpi(double value) { screenDpi = value; }
    // The local files of the document it renders (its events' images), which its page may read.
    void SetLocalFiles(std::shared_ptr<const LocalFileAllowList> files);
    void LoadExportData(const std::string& data, const std::string& unitScale, const std::string& templateData,
                        const std::string& entities, bool relationshipView, bool flattenTree, bool showOffsets,
                        bool resizePass);

    void CloseBrowser();
    int GetBrowserIdentifier() const;
    // Ends the export now, as a failure when not already finished (the user's Cancel).
    void Cancel();

    bool IsReadyToCapture() const { return readyToCapture; }
    bool IsFinished() const { return finished; }
    int GetExportMode() const { return exportMode; }
    // The view's size by mode: print the page; PDF and image the document, capped at 1000 (the
    // image is then taken from the whole document, not from what the view shows).
    int GetViewWidth() const;
    int GetViewHeight() const;
    // Fixed notation, six decimals, a point under every locale.
    static std::string FormatNumber(double value);

    // OffscreenViewClient
    void OnCreated(OffscreenView& view) override;
    void OnLoadFinished(OffscreenView& view) override;
    void OnLoadFailed(OffscreenView& view, const std::string& url, const std::string& error) override;
    void OnMessage(OffscreenView& view, const std::string& name, const ListValue& arguments) override;
    void OnSettled(OffscreenView& view, double scrollX, double scrollY) override;

private:
    void LoadAppPage();
    void OnJavascriptReady();
    void ReplayPending();
    void OnExportSetupComplete(double height);
    void OnCaptureTimer();
    void OnSnapshot(bool succeeded, OffscreenView::Frame frame);
    void OnExportFinished(bool succeeded);
    void PrintPdf();
    void OnPdfPrinted(bool succeeded);
    void RemoveEngineFile();
    void BeginPrint();
    void OnPageStepTimer();
    void ScrollToPageTile(int column, int row);
    void OnPrintSnapshot(bool succeeded, OffscreenView::Frame frame);
    void ApplyViewSize();
    void Progress();
    void OnWatchdog();
    void Run(const std::string& script);

    FinishedCallback finishedCallback;
    Timer& timer;
    ImageWriter imageWriter;
    std::unique_ptr<OffscreenView> view;

    bool created = false;
    bool closing = false;
    bool scriptReady = false;
    bool pageRequested = false;
    bool pageLoaded = false;
    bool readyToCapture = false;
    bool finished = false;
    bool resizePassPending = false;
    bool captureRequested = false;
    std::string outputPath;
    // PDF mode: the file the engine prints into. It grows while the engine writes, so the chosen
    // file is replaced with it only once it is whole.
    std::string enginePdfPath;
    std::string pendingData, pendingUnitScale, pendingTemplate, pendingEntities;
    bool pendingRelationshipView = false, pendingFlattenTree = false, pendingShowOffsets = false;
    bool pendingResizePass = false;
    int exportMode = kExportModeImage;
    struct Rect {
        double x = 0, y = 0, width = 0, height = 0;
    };
    Rect documentRect;
    Rect pageRect;
    double screenDpi = 96;
    double scrollTargetX = 0, scrollTargetY = 0;
    double paintScrollX = 0, paintScrollY = 0;
    uint32_t captureDelay = 2000;
    uint32_t pageCaptureDelay = 10;
    uint32_t pageStepInterval = 10;
    PrintDialogResult printDialogResult;
    std::string docInfo;
    std::unique_ptr<PrintBackend> printBackend;
    std::unique_ptr<OVGTKPrintManager> printManager;
    int nextPageIndex = 0;
    std::function<void(int page, int count)> pageProgress;
    double tileX = 0, tileY = 0;
};
