/*
 * Prints tiles by one of two routes chosen in StartJob: straight into a cairo PDF surface when the
 * settings name a PDF file, otherwise through an asynchronous GtkPrintOperation. On the PDF route
 * PrintPage draws at once and EndJob closes the file. On the GTK route tiles and draw requests
 * arrive independently, so whichever comes first waits in tiles or waitingContext for the other.
 * The calls run RunDialog, GetDialogResult, StartJob, PrintPage per page in page order, then
 * EndJob, whose callback reports the outcome, possibly later from GTK's "done" signal.
 */
#include "export/OVGTKPrintBackend.h"

#include <algorithm>
#include <cstring>

#include <cairo-pdf.h>
#include <utility>

#include "host/WorkArea.h"

namespace {

// The block of the tile as a cairo image surface: cairo wants premultiplied alpha, the capture
// is straight.
cairo_surface_t* TileSurface(const PrintTile& tile)
{
    const PrintBitmap& bitmap = tile.bitmap;
    // The block is cut to what lies inside the bitmap: for a 1000-pixel-wide bitmap, sourceX 900
    // and width 300 leave 100 columns. A block wholly outside, or a buffer smaller than its stated
    // size, gives null.
    int x0 = std::clamp(tile.sourceX, 0, bitmap.width);
    int y0 = std::clamp(tile.sourceY, 0, bitmap.height);
    int width = std::clamp(tile.width, 0, bitmap.width - x0);
    int height = std::clamp(tile.height, 0, bitmap.height - y0);
    if (width <= 0 || height <= 0 ||
        bitmap.bgra.size() < static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height) * 4)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    // cairo chooses the stride, which may exceed width * 4, so output rows are stepped by it and
    // not by the width. ARGB32 is a native-endian 32-bit value; on a little-endian machine its
    // bytes lie blue, green, red, alpha like the input.
    unsigned char* out = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = bitmap.bgra.data() + (static_cast<size_t>(y0 + y) * bitmap.width + x0) * 4;
        unsigned char* row = out + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            unsigned alpha = in[x * 4 + 3];
            // Adding 127 before the division rounds to nearest: colour 200 at alpha 128 gives
            // (25600 + 127) / 255 = 100.
            for (int c = 0; c < 3; ++c)
                row[x * 4 + c] = static_cast<unsigned char>((in[x * 4 + c] * alpha + 127) / 255);
            row[x * 4 + 3] = static_cast<unsigned char>(alpha);
        }
    }
    // cairo must be told that the pixels were changed behind its back, as it must be flushed
    // before direct access.
    cairo_surface_mark_dirty(surface);
    return surface;
}

// Paints the tile at the top left of the printable area, one printer pixel per pixel: the
// context's units (contextWidth x contextHeight for the printable area) are scaled to the printer
// pixels the tiles were cut in.
void DrawTile(cairo_t* cr, double contextWidth, double contextHeight, const PrintTile& tile, int printableWidth,
              int printableHeight)
{
    cairo_surface_t* surface = TileSurface(tile);
    if (surface == nullptr)
        return;  // the page comes out blank
    cairo_save(cr);
    // For a printable width of 576 points cut at 2400 printer pixels the scale is 0.24, so a
    // full-width tile exactly fills the area.
    if (printableWidth > 0 && printableHeight > 0)
        cairo_scale(cr, contextWidth / printableWidth, contextHeight / printableHeight);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(surface);
}

void DrawTile(GtkPrintContext* context, const PrintTile& tile, int printableWidth, int printableHeight)
{
    DrawTile(gtk_print_context_get_cairo_context(context), gtk_print_context_get_width(context),
             gtk_print_context_get_height(context), tile, printableWidth, printableHeight);
}

// The file a print to a PDF file writes, "" for any other printer. Such a job is drawn straight
// into a cairo PDF surface page by page: GTK's print operation draws a PDF file only inside a
// nested main loop of its own, which would run the whole print loop re-entrantly.
std::string PdfFileOf(GtkPrintSettings* settings)
{
    if (settings == nullptr)
        return "";
    const char* uri = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI);
    const char* format = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT);
    // A missing format counts as PDF; another named format leaves the job to GTK.
    if (uri == nullptr || (format != nullptr && std::strcmp(format, "pdf") != 0))
        return "";
    // Yields null for a URI that is not a local file, which becomes "" and so selects the GTK
    // route too.
    char* path = g_filename_from_uri(uri, nullptr, nullptr);
    std::string result = path != nullptr ? path : "";
    g_free(path);
    return result;
}

}  // namespace

OVGTKPrintBackend::OVGTKPrintBackend() = default;

// Copies both objects, so the caller keeps its own references and later changes to them do not
// reach this job. Either may be null.
OVGTKPrintBackend::OVGTKPrintBackend(GtkPrintSettings* givenPrintSettings, GtkPageSetup* givenPageSetup)
    : settings(givenPrintSettings != nullptr ? gtk_print_settings_copy(givenPrintSettings) : nullptr),
      pageSetup(givenPageSetup != nullptr ? gtk_page_setup_copy(givenPageSetup) : nullptr),
      givenSettings(true)
{
}

std::unique_ptr<OVGTKPrintBackend> OVGTKPrintBackend::FromSettingsFile(const std::string& path)
{
    GtkPrintSettings* fileSettings = nullptr;
    GtkPageSetup* fileSetup = nullptr;
    if (!path.empty()) {
        fileSettings = gtk_print_settings_new_from_file(path.c_str(), nullptr);
        // The page set-up is read from the same file, and only if print settings were found there.
        if (fileSettings != nullptr)
            fileSetup = gtk_page_setup_new_from_file(path.c_str(), nullptr);
    }
    auto backend = std::make_unique<OVGTKPrintBackend>(fileSettings, fileSetup);
    // RunDialog returns the opposite of this, so a file without settings acts like a dialog the
    // user dismissed.
    backend->cancelled = fileSettings == nullptr;
    // The constructor took copies, so the loaded objects are released here.
    if (fileSettings != nullptr)
        g_object_unref(fileSettings);
    if (fileSetup != nullptr)
        g_object_unref(fileSetup);
    return backend;
}

OVGTKPrintBackend::~OVGTKPrintBackend()
{
    if (pdfSurface != nullptr)
        cairo_surface_destroy(pdfSurface);
    if (operation != nullptr) {
        // Disconnected before the cancel, so that OnDone cannot run on an object being destroyed.
        // A callback still stored by EndJob is then dropped without being called.
        g_signal_handlers_disconnect_by_data(operation, this);
        if (!jobDone)
            gtk_print_operation_cancel(operation);
        g_object_unref(operation);
    }
    if (settings != nullptr)
        g_object_unref(settings);
    if (pageSetup != nullptr)
        g_object_unref(pageSetup);
}

bool OVGTKPrintBackend::RunDialog(GtkWindow* parent)
{
    if (givenSettings)
        return !cancelled;
    GtkWidget* dialog = gtk_print_unix_dialog_new("Print", parent);
    GtkPrintUnixDialog* printDialog = GTK_PRINT_UNIX_DIALOG(dialog);
    // An earlier accepted choice is kept in settings and pageSetup and fills in the dialog when it
    // is shown again.
    if (settings != nullptr)
        gtk_print_unix_dialog_set_settings(printDialog, settings);
    if (pageSetup != nullptr)
        gtk_print_unix_dialog_set_page_setup(printDialog, pageSetup);
    gtk_print_unix_dialog_set_embed_page_setup(printDialog, TRUE);
    gtk_print_unix_dialog_set_manual_capabilities(
        printDialog,
        static_cast<GtkPrintCapabilities>(GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_GENERATE_PDF));
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    KeepInWorkArea(GTK_WINDOW(dialog));
    // Runs a nested main loop until the dialog is answered. Any response other than OK leaves the
    // earlier settings untouched.
    int response = gtk_dialog_run(GTK_DIALOG(dialog));
    bool accepted = response == GTK_RESPONSE_OK;
    if (accepted) {
        if (settings != nullptr)
            g_object_unref(settings);
        if (pageSetup != nullptr)
            g_object_unref(pageSetup);
        // This getter hands over a reference of our own, while the page set-up below remains the
        // dialog's and is therefore copied. Both must be read before the dialog is destroyed.
        settings = gtk_print_unix_dialog_get_settings(printDialog);
        GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(printDialog);
        if (printer != nullptr)
            gtk_print_settings_set_printer(settings, gtk_printer_get_name(printer));
        pageSetup = gtk_page_setup_copy(gtk_print_unix_dialog_get_page_setup(printDialog));
    }
    gtk_widget_destroy(dialog);
    return accepted;
}

PrintDialogResult OVGTKPrintBackend::GetDialogResult() const
{
    PrintDialogResult result;
    // Takes an extra reference or makes a default set-up, so the single unref at the end suits
    // both cases.
    GtkPageSetup* setup = pageSetup != nullptr ? GTK_PAGE_SETUP(g_object_ref(pageSetup)) : gtk_page_setup_new();
    if (settings != nullptr) {
        if (gtk_print_settings_get_print_pages(settings) == GTK_PRINT_PAGES_RANGES) {
            int count = 0;
            GtkPageRange* ranges = gtk_print_settings_get_page_ranges(settings, &count);
            // GTK counts pages from 0 and the result from 1, both ends included: GTK's 0 to 2
            // becomes 1 to 3.
            for (int i = 0; i < count; ++i)
                result.pageRanges.push_back({ranges[i].start + 1, ranges[i].end + 1});
            g_free(ranges);
        } else if (gtk_print_settings_get_print_pages(settings) == GTK_PRINT_PAGES_CURRENT) {
            result.pageRanges.push_back({1, 1});
        }
        result.copies = gtk_print_settings_get_n_copies(settings);
        result.dpiX = gtk_print_settings_get_resolution_x(settings);
        result.dpiY = gtk_print_settings_get_resolution_y(settings);
    }
    // Covers missing settings as well as a resolution that is not positive, so the sizes below are
    // computed from a usable value.
    if (result.dpiX <= 0)
        result.dpiX = 300;
    if (result.dpiY <= 0)
        result.dpiY = 300;
    // The page size here excludes the margins. 8 inches at 300 dpi give 2400 pixels; a fraction of
    // a pixel is cut off.
    result.printableWidth = static_cast<int>(gtk_page_setup_get_page_width(setup, GTK_UNIT_INCH) * result.dpiX);
    result.printableHeight = static_cast<int>(gtk_page_setup_get_page_height(setup, GTK_UNIT_INCH) * result.dpiY);
    g_object_unref(setup);
    return result;
}

bool OVGTKPrintBackend::StartJob(const std::string& jobName, int pageCount)
{
    if (operation != nullptr || pdfSurface != nullptr || pageCount <= 0) {
        // When no job is open, a page count of zero or less counts as a finished, failed job, so a
        // following EndJob answers false at once instead of waiting for a signal.
        jobDone = operation == nullptr && pdfSurface == nullptr;
        jobFailed = true;
        return false;
    }
    PrintDialogResult result = GetDialogResult();
    // Kept for the whole job: tiles are cut in these pixels and DrawTile scales by them.
    printableWidth = result.printableWidth;
    printableHeight = result.printableHeight;
    pdfPath = PdfFileOf(settings);
    if (!pdfPath.empty()) {
        GtkPageSetup* setup = pageSetup != nullptr ? pageSetup : nullptr;
        // The surface covers the whole paper; margins and printable size are kept apart so that
        // PrintPage can place the tile inside them. Without a page set-up the margins are 0 and
        // the whole sheet is printable.
        double widthPoints = setup != nullptr ? gtk_page_setup_get_paper_width(setup, GTK_UNIT_POINTS) : 595;
        double heightPoints = setup != nullptr ? gtk_page_setup_get_paper_height(setup, GTK_UNIT_POINTS) : 842;
        pdfLeft = setup != nullptr ? gtk_page_setup_get_left_margin(setup, GTK_UNIT_POINTS) : 0;
        pdfTop = setup != nullptr ? gtk_page_setup_get_top_margin(setup, GTK_UNIT_POINTS) : 0;
        pdfWidth = setup != nullptr ? gtk_page_setup_get_page_width(setup, GTK_UNIT_POINTS) : widthPoints;
        pdfHeight = setup != nullptr ? gtk_page_setup_get_page_height(setup, GTK_UNIT_POINTS) : heightPoints;
        pdfSurface = cairo_pdf_surface_create(pdfPath.c_str(), widthPoints, heightPoints);
        // cairo returns a surface in an error state, not null, so the status must be checked.
        // Clearing the pointer keeps PrintPage and EndJob off the PDF route.
        if (cairo_surface_status(pdfSurface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(pdfSurface);
            pdfSurface = nullptr;
            jobFailed = true;
            jobDone = true;
            return false;
        }
        return true;
    }
    // A copy, so that the overrides below do not alter the settings GetDialogResult reads.
    GtkPrintSettings* jobSettings = settings != nullptr ? gtk_print_settings_copy(settings) : gtk_print_settings_new();
    // The pages are the print manager's list already; GTK must print each of them once.
    gtk_print_settings_set_print_pages(jobSettings, GTK_PRINT_PAGES_ALL);
    gtk_print_settings_set_page_ranges(jobSettings, nullptr, 0);
    gtk_print_settings_set_n_copies(jobSettings, 1);
    operation = gtk_print_operation_new();
    gtk_print_operation_set_print_settings(operation, jobSettings);
    g_object_unref(jobSettings);
    if (pageSetup != nullptr)
        gtk_print_operation_set_default_page_setup(operation, pageSetup);
    gtk_print_operation_set_job_name(operation, jobName.c_str());
    gtk_print_operation_set_n_pages(operation, pageCount);
    // Lets the run return while printing goes on where the platform supports it; the end is then
    // reported by OnDone.
    gtk_print_operation_set_allow_async(operation, TRUE);
    // Both handlers are connected before the run, which may already emit these signals.
    g_signal_connect(operation, "draw-page", G_CALLBACK(OnDrawPage), this);
    g_signal_connect(operation, "done", G_CALLBACK(OnDone), this);
    GError* error = nullptr;
    GtkPrintOperationResult started =
        gtk_print_operation_run(operation, GTK_PRINT_OPERATION_ACTION_PRINT, nullptr, &error);
    if (error != nullptr)
        g_error_free(error);
    if (started == GTK_PRINT_OPERATION_RESULT_ERROR || started == GTK_PRINT_OPERATION_RESULT_CANCEL) {
        jobFailed = true;
        jobDone = true;
        return false;
    }
    if (started == GTK_PRINT_OPERATION_RESULT_APPLY)
        jobDone = true;  // a synchronous run has already finished
    return true;
}

bool OVGTKPrintBackend::PrintPage(PrintTile tile)
{
    if (pdfSurface != nullptr) {
        cairo_t* cr = cairo_create(pdfSurface);
        // Moves the origin from the paper's corner to the printable area's corner.
        cairo_translate(cr, pdfLeft, pdfTop);
        DrawTile(cr, pdfWidth, pdfHeight, tile, printableWidth, printableHeight);
        cairo_destroy(cr);
        // Emits the page and leaves a blank one for the next call; each new cairo context starts
        // again without the translation.
        cairo_surface_show_page(pdfSurface);
        return cairo_surface_status(pdfSurface) == CAIRO_STATUS_SUCCESS;
    }
    if (operation == nullptr || jobDone)
        return false;
    // Queued first even if GTK is already waiting, so that DrawPendingPage has one source for
    // tiles and their order is kept.
    tiles.push_back(std::move(tile));
    DrawPendingPage();
    return true;
}

void OVGTKPrintBackend::EndJob(std::function<void(bool ok)> done)
{
    if (pdfSurface != nullptr) {
        // Finishing writes out the rest of the file, so only the status read after it tells
        // whether the PDF was completed.
        cairo_surface_finish(pdfSurface);
        bool ok = cairo_surface_status(pdfSurface) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(pdfSurface);
        pdfSurface = nullptr;
        jobDone = true;
        jobFailed = !ok;
        done(ok);
        return;
    }
    // The job ended before this call, or never started, so no further signal will come and the
    // stored outcome is reported now.
    if (operation == nullptr || jobDone) {
        done(!jobFailed);
        return;
    }
    // GTK is still printing; OnDone calls this through Finish.
    doneCallback = std::move(done);
}

// Pages are matched to tiles by arrival alone, since the page number is ignored: PrintPage must
// deliver tiles in the order GTK asks for pages.
void OVGTKPrintBackend::OnDrawPage(GtkPrintOperation* operation, GtkPrintContext* context, int, gpointer data)
{
    auto* self = static_cast<OVGTKPrintBackend*>(data);
    if (!self->tiles.empty()) {
        DrawTile(context, self->tiles.front(), self->printableWidth, self->printableHeight);
        self->tiles.pop_front();
        return;
    }
    // The tile is still being painted: GTK waits until DrawPendingPage finishes the page.
    gtk_print_operation_set_defer_drawing(operation);
    self->waitingContext = context;
}

// Completes a page that OnDrawPage deferred. It does nothing unless both a waiting page and a tile
// exist, so a tile that arrives early stays queued.
void OVGTKPrintBackend::DrawPendingPage()
{
    if (waitingContext == nullptr || tiles.empty())
        return;
    GtkPrintContext* context = waitingContext;
    // Cleared, and the tile removed below, before GTK is told the page is finished, so a new draw
    // request finds the state ready for the next page.
    waitingContext = nullptr;
    DrawTile(context, tiles.front(), printableWidth, printableHeight);
    tiles.pop_front();
    gtk_print_operation_draw_page_finish(operation);
}

void OVGTKPrintBackend::OnDone(GtkPrintOperation*, GtkPrintOperationResult result, gpointer data)
{
    auto* self = static_cast<OVGTKPrintBackend*>(data);
    self->jobDone = true;
    self->jobFailed = result == GTK_PRINT_OPERATION_RESULT_ERROR || result == GTK_PRINT_OPERATION_RESULT_CANCEL;
    // The context belongs to GTK and must not be drawn on once the operation is over.
    self->waitingContext = nullptr;
    self->Finish(!self->jobFailed);
}

// Reports the outcome at most once. If the job ends before EndJob has stored a callback, nothing
// happens here and EndJob answers from jobFailed instead.
void OVGTKPrintBackend::Finish(bool ok)
{
    if (!doneCallback)
        return;
    // Moved to a local and cleared before the call, so the callback is not overwritten or
    // destroyed while it runs, and no member is touched after it.
    std::function<void(bool)> done = std::move(doneCallback);
    doneCallback = nullptr;
    done(ok);
}
