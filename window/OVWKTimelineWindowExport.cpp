// Image and PDF export through the hidden export browser, its clean-up, and the web export.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "app/OVGTKDocument.h"
#include "export/ImageWriters.h"
#include "export/OVGTKPrintBackend.h"
#include "foundation/AtomicFile.h"
#include "foundation/PlatformServices.h"
#include "foundation/TextUtils.h"
#include "host/OVWKOffscreenView.h"
#include "host/ResourceStore.h"
#include "host/WorkArea.h"
#include "viewmodel/OVDisplaySettings.h"
#include "window/OVWKTimelineWindow.h"

namespace {

// What the web export copies after the icon and the skin's images, each under its own path.
constexpr const char* kWebExportResources[] = {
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
    "orveltimeline.html",
};

// Compares only what follows the last dot, ignoring ASCII case, so "/out/Plan.PDF" gives "pdf" and
// true. A path without a dot, or with its last dot in a folder's name, has no extension.
bool HasPdfExtension(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // In "/out.pdf/plan" the last dot is at 4 and the last slash at 8, so the dot belongs to the
    // folder and the answer is false.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    std::string extension = path.substr(dot + 1);
    // Lowering by hand keeps the result independent of the locale: 'P' is 80 and becomes 112, 'p',
    // while bytes outside A to Z stay as they are.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return extension == "pdf";
}

// Splits at either kind of separator, so "a/b\c.txt" gives "c.txt"; a path without one comes back
// whole, and one that ends in a separator gives an empty name.
std::string FileName(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Replaces the parts an export is built from. An empty argument means the default:
// CreateExportBrowser fills in the view and the image writer, StartPrint the print backend. A
// browser that already exists is not rebuilt, so the new parts count from the next export on.
void OVWKTimelineWindow::SetExportServices(OVWKTimelineExportBrowser::ViewFactory makeView,
                                           OVWKTimelineExportBrowser::ImageWriter writeImage,
                                           PrintBackendFactory makePrintBackend)
{
    exportViewFactory = std::move(makeView);
    exportImageWriter = std::move(writeImage);
    printBackendFactory = std::move(makePrintBackend);
}

// Makes a fresh browser for one export and drops the one held before, which is why both callers
// check IsExportRunning first. The default factories are stored in the members, so later exports
// reuse them.
void OVWKTimelineWindow::CreateExportBrowser()
{
    if (!exportViewFactory)
        exportViewFactory = [](OffscreenViewClient& client) { return std::make_unique<OVWKOffscreenView>(client); };
    if (!exportImageWriter)
        exportImageWriter = [](const std::string& path, const ImageRows& rows) { return SaveImageFile(path, rows); };
    // The callback holds a bare pointer to this window, so the browser must not outlive it.
    exportBrowser = std::make_unique<OVWKTimelineExportBrowser>([this](bool succeeded) { OnExportFinished(succeeded); },
                                                                GetTimer(), exportViewFactory, exportImageWriter);
    // It renders this document, whose images only this document's views may read.
    exportBrowser->SetLocalFiles(document ? document->GetLocalFiles() : nullptr);
}

double OVWKTimelineWindow::GetScreenDpi() const
{
    // Screen pixels per inch: 96 at the monitor's scale.
    GtkWidget* handle = GetWindowHandle();
    // GTK's scale factor is a whole number, so the result is 96, 192 and so on; without a usable
    // window it is 96. It is never zero, which StartPrint relies on when it divides by it.
    return 96.0 * (handle && GTK_IS_WIDGET(handle) ? gtk_widget_get_scale_factor(handle) : 1);
}

// Prints in three stages: the browser is made, the print dialog runs, then sizes are converted
// from screen to printer pixels and the page data is loaded. It returns once loading has been
// requested; progress and the outcome arrive later through callbacks. Leaving after the browser
// exists must start the clean-up timer, or that browser would stay behind.
void OVWKTimelineWindow::StartPrint(double left, double top, double width, double height, const std::string& unitScale,
                                    const std::string& skin, double size, bool omitCollapsedLanes, bool wholeRange)
{
    if (IsExportRunning()) {
        ShowWarningMessage(kExportBusyCaption, kExportBusyText);
        return;
    }
    OVGTKDocument* doc = GetDocument();
    if (!doc)
        return;
    // Made before the dialog, so its page may be ready when the user has chosen.
    CreateExportBrowser();
    const std::string name = doc->GetDisplayName();
    const std::string jobName =
        name.empty() ? std::string("Orvel Timeline 2 - Untitled") : "Orvel Timeline 2 - " + name;

    // Held here while the dialog runs and handed to the browser only after the user accepts; on
    // the early returns it is destroyed with this function.
    std::unique_ptr<PrintBackend> backend =
        printBackendFactory ? printBackendFactory() : std::make_unique<OVGTKPrintBackend>();
    GtkWidget* handle = GetWindowHandle();
    bool accepted = false;
    {
        // The inner block ends the guard as soon as the dialog returns, before a warning can be
        // shown.
        Prompts::OpenGuard open;
        accepted = backend->RunDialog(handle && GTK_IS_WINDOW(handle) ? GTK_WINDOW(handle) : nullptr);
    }
    if (!accepted) {
        // The browser made for this print goes with the clean-up.
        StartExportCleanupTimer();
        return;
    }
    // Copied out while the backend is still owned here, since the sizes below need it and the
    // backend is moved away later.
    const PrintDialogResult result = backend->GetDialogResult();
    const double screenDpi = GetScreenDpi();
    const int sx = static_cast<int>(screenDpi);
    const int px = static_cast<int>(result.dpiX);
    const int py = static_cast<int>(result.dpiY);
    // Both values are divisors below, so a printer that reports no resolution ends the print here
    // instead of dividing by zero.
    if (px <= 0 || py <= 0) {
        ShowWarningMessage("Print Failed", "The document could not be sent to the printer. Please try again later.");
        StartExportCleanupTimer();
        return;
    }
    // Printer pixels for each screen pixel: at 600 and 96 dots per inch this is 6.25, so a
    // document 1000 wide is laid out 6250 wide.
    const float scale = static_cast<float>(px) / static_cast<float>(sx);
    // The printable area in screen pixels. Multiplying before the integer division keeps part
    // inches: 5100 * 96 / 600 is 816, while 5100 / 600 first would drop to 8 and give 768.
    const int pageWidth = (result.printableWidth * sx) / px;
    const int pageHeight = (result.printableHeight * sx) / py;

    exportBrowser->SetScreenDpi(screenDpi);
    exportBrowser->SetDocumentRect(left, top, width * scale, height * scale);
    // Scaling the page back up returns it to printer pixels, 816 * 6.25 = 5100 in the example
    // above, so document and page are measured in the same unit.
    exportBrowser->SetPageRect(0, 0, static_cast<int>(pageWidth * scale), static_cast<int>(pageHeight * scale));
    exportBrowser->SetExportMode(kExportModePrint);
    exportBrowser->SetPrintDialogResult(result);
    exportBrowser->SetDocInfo(jobName);
    // Ownership passes to the browser; the local pointer is empty from here on.
    exportBrowser->SetPrintBackend(std::move(backend));
    exportBrowser->SetPageProgressCallback([this](int page, int count) {
        ShowExportProgress("Printing page " + std::to_string(page) + " of " + std::to_string(count) + "...");
    });
    // The size grows by the same factor as the document rectangle, so the proportions on paper
    // match those on screen.
    const std::string update = doc->GetExportUpdateData(skin, size * scale, omitCollapsedLanes);
    const std::string templateData = doc->GetTemplateViewModelJson();
    const std::string entities = doc->GetEntityDetailsJson();
    const bool relationshipView = doc->GetRelationshipViewMode();
    const bool flattenTree = doc->GetRelationshipViewFlattenTree();
    const bool showOffsets = doc->GetRelationshipViewShowOffsets();
    // Comes after all the setters, so the browser knows its mode, sizes and backend before it
    // receives data.
    exportBrowser->LoadExportData(update, unitScale, templateData, entities, relationshipView, flattenTree, showOffsets,
                                  wholeRange);
    ShowExportProgress("Preparing the pages...");
}

// Asks for a file, then starts a PDF or image export into it. True means only that the export was
// started; its outcome reaches OnExportFinished. False covers a running export, no document and no
// chosen path.
bool OVWKTimelineWindow::StartImageExport(double left, double top, double width, double height,
                                          const std::string& unitScale)
{
    if (IsExportRunning()) {
        ShowWarningMessage(kExportBusyCaption, kExportBusyText);
        return false;
    }
    OVGTKDocument* doc = GetDocument();
    if (!doc)
        return false;
    FileTypeList types = {{"PDF (*.pdf)", "*.pdf"}};
    // PDF is offered at any size, the bitmap formats only when both sides are below the limit; a
    // side exactly at the limit already rules them out.
    if (width < kImageSizeLimit && height < kImageSizeLimit) {
        types.push_back({"PNG (*.png)", "*.png"});
        types.push_back({"JPEG (*.jpg)", "*.jpg"});
        types.push_back({"BMP (*.bmp)", "*.bmp"});
    }
    const std::string path = ShowExportFileDialog(types, types.front().label);
    // No browser has been made yet, so unlike in StartPrint, leaving here needs no clean-up.
    if (path.empty())
        return false;

    CreateExportBrowser();
    exportBrowser->SetOutputPath(path);
    exportBrowser->SetDocumentRect(left, top, width, height);
    exportBrowser->SetScreenDpi(GetScreenDpi());
    // The path decides, not the type picked in the dialog: "plan.pdf" is written as PDF, any other
    // extension or none goes to the image writer.
    exportBrowser->SetExportMode(HasPdfExtension(path) ? kExportModePdf : kExportModeImage);

    const std::string entities = doc->GetEntityDetailsJson();
    const std::string templateData = doc->GetTemplateViewModelJson();
    const std::string update = doc->GetExportUpdateData(std::string(), 0, false);
    const bool relationshipView = doc->GetRelationshipViewMode();
    const bool flattenTree = doc->GetRelationshipViewFlattenTree();
    const bool showOffsets = doc->GetRelationshipViewShowOffsets();
    exportBrowser->LoadExportData(update, unitScale, templateData, entities, relationshipView, flattenTree, showOffsets,
                                  false);
    ShowExportProgress("Exporting the timeline...");
    return true;
}

// Builds the dialog on the first call and only changes its text on later ones, so a print's page
// counter runs in one window. Without a top-level window to belong to, nothing is shown.
void OVWKTimelineWindow::ShowExportProgress(const std::string& text)
{
    GtkWidget* handle = GetWindowHandle();
    if (!handle || !GTK_IS_WINDOW(handle))
        return;
    if (!exportProgressDialog) {
        exportProgressDialog =
            gtk_dialog_new_with_buttons("Orvel Timeline 2", GTK_WINDOW(handle), GTK_DIALOG_DESTROY_WITH_PARENT,
                                        "Cancel", GTK_RESPONSE_CANCEL, nullptr);
        gtk_window_set_resizable(GTK_WINDOW(exportProgressDialog), FALSE);
        KeepInWorkArea(GTK_WINDOW(exportProgressDialog));
        GtkWidget* label = gtk_label_new(nullptr);
        gtk_widget_set_margin_start(label, 24);
        gtk_widget_set_margin_end(label, 24);
        gtk_widget_set_margin_top(label, 16);
        gtk_widget_set_margin_bottom(label, 8);
        gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(exportProgressDialog))), label);
        // The dialog's content area owns the label; this entry is just a way for later calls to
        // find it again.
        g_object_set_data(G_OBJECT(exportProgressDialog), "label", label);
        // The plus turns the lambda into a plain function pointer, as a GTK callback requires.
        // Closing the dialog from its title bar also sends a response, so it cancels just as the
        // button does.
        g_signal_connect(exportProgressDialog, "response", G_CALLBACK(+[](GtkDialog*, gint, gpointer self) {
                             static_cast<OVWKTimelineWindow*>(self)->CancelExport();
                         }),
                         this);
        // Sets the member to null whenever the dialog is destroyed, also when it goes together
        // with its parent, so no later call touches a dead widget and the next one builds a new
        // dialog.
        g_signal_connect(exportProgressDialog, "destroy", G_CALLBACK(gtk_widget_destroyed), &exportProgressDialog);
    }
    gtk_label_set_text(GTK_LABEL(g_object_get_data(G_OBJECT(exportProgressDialog), "label")), text.c_str());
    gtk_widget_show_all(exportProgressDialog);
}

// Can be called at any time and repeatedly: destroying the dialog clears the member through the
// "destroy" handler, so a second call finds nothing to do.
void OVWKTimelineWindow::HideExportProgress()
{
    if (exportProgressDialog)
        gtk_widget_destroy(exportProgressDialog);
}

// Runs from the dialog's response. The browser is told to cancel but is not destroyed here.
void OVWKTimelineWindow::CancelExport()
{
    HideExportProgress();
    if (exportBrowser)
        exportBrowser->Cancel();
}

// Called by the browser when an export ends. A success is silent; a failure is reported after the
// dialog is gone and the clean-up is scheduled.
void OVWKTimelineWindow::OnExportFinished(bool succeeded)
{
    HideExportProgress();
    // The browser goes from the clean-up timer, never from inside its own callback.
    StartExportCleanupTimer();
    if (!succeeded)
        ShowWarningMessage(kExportFailedCaption, kExportFailedText);
}

// Ends the export's leftovers: the dialog, the browser if an export is active, the active flag and
// the clean-up timer.
void OVWKTimelineWindow::CloseExportBrowser()
{
    HideExportProgress();
    if (exportActive && exportBrowser) {
        // The browser is closed while the object still exists, then released.
        exportBrowser->CloseBrowser();
        exportBrowser.reset();
    }
    exportActive = false;
    // Stopped in every case, so a pending clean-up does not fire after the work is already done.
    GetTimer().Stop(exportTimerId);
}

// Writes the timeline as a web page into a chosen folder: first the folders, then the program's
// resources, the document's data script and the attachments. A failed write is counted and the
// rest goes on, so one bad file does not cost the whole export.
void OVWKTimelineWindow::StartWebExport()
{
    OVGTKDocument* doc = GetDocument();
    if (!doc || !fileDialogs || !gPlatformServices)
        return;
    const std::string folder = fileDialogs->ShowFolder();
    if (folder.empty())
        return;
    // The skin's name comes from the document: a name that is not one plain step ("../x") would
    // make folders outside the one chosen, and no skin of the program has such a name. The copy's
    // page draws the default skin for it, so the default skin's files are the ones copied.
    const std::string named = doc->GetSkinName();
    const std::string skin = IsPlainName(named) ? named : OVDisplaySettings().skin;
    PlatformServices& platform = *gPlatformServices;
    const std::vector<std::string> folders = {"/css",
                                              "/images",
                                              "/font-face",
                                              "/font-awesome-4.6.3/fonts",
                                              "/js",
                                              "/js/lib",
                                              "/css/desktop/imgs/dhxtoolbar_skyblue",
                                              "/skins",
                                              "/skins/" + skin};
    // Created before any file is written, since the resources below go into these folders under
    // their relative paths.
    for (const std::string& sub : folders)
        platform.CreateDirectories(folder + sub);

    // Each resource lands under its own path in the folder, in the order of the export's table.
    std::vector<std::string> resources = {"images/orvelIcon.png"};
    for (const char* file : {"lens-left-arrow.png", "lens-right-arrow.png", "lens-middle.png", "background.jpg"})
        resources.push_back("skins/" + skin + "/" + file);
    resources.insert(resources.end(), std::begin(kWebExportResources), std::end(kWebExportResources));
    int failures = 0;
    for (const std::string& resource : resources) {
        // A skin without a background image (or any row without a file) simply has no such file.
        const void* data = nullptr;
        size_t size = 0;
        // The loaded bytes are not used here; the call only tells whether the resource exists. A
        // missing one is skipped and does not count as a failure, unlike one that exists but
        // cannot be written.
        if (!LoadResourceData(FindResourceIdForPath(resource), data, size))
            continue;
        if (!SaveResourceToFile(resource, folder + "/" + resource))
            ++failures;
    }
    // Generated from the document rather than copied from the resources, so it is written
    // separately and counted like the other files.
    if (!WriteFileAtomically(folder + "/orveltimeline_data.js", doc->GetExportDataScript()))
        ++failures;

    const std::string attachments = folder + "/attachments";
    platform.CreateDirectories(attachments);
    for (const std::string& file : doc->GetAttachmentFiles()) {
        // Only the last part of the source path is kept, so "/data/a/scan.pdf" lands as
        // "attachments/scan.pdf".
        if (!platform.CopyFile(file, attachments + "/" + FileName(file)))
            ++failures;
    }
    // One message sums up resources, data script and attachments together; with no failures
    // nothing is shown.
    if (failures > 0)
        ShowWarningMessage(kWebExportIncompleteCaption,
                           std::to_string(failures) + " files could not be written to " + folder + ".");
}
