/*
 * Drives a web page that never appears on screen: it lays the page out at a given size, scrolls
 * it, takes pictures of it and prints it to PDF. Results arrive later, in static callbacks that
 * find the view through their self pointer and hand the outcome to the client or to a stored
 * callback. Scrolling reports nothing itself, so a caller asks for the settled answer after it and
 * before a snapshot. Settle requests and snapshots share one cancellable, which closing or
 * destroying the view cancels; printing is cut off by disconnecting its signals instead.
 */
#include "host/OVWKOffscreenView.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace {

// Writes a number as script text with six decimals, 12.5 as 12.500000. std::to_chars ignores the
// locale; a decimal comma would split one scrollTo argument in two.
std::string ScriptNumber(double value)
{
    // Fixed notation writes out each digit: the largest double has 309 before the point, so with
    // sign, point and six decimals it takes 317 characters.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0");
}

// Resolves after the page has run two animation frames: the first one lays out and paints what
// the scripts before it changed, the second shows that paint has reached the view.
constexpr const char* kSettledScript =
    "return await new Promise(function (resolve) {"
    " requestAnimationFrame(function () { requestAnimationFrame(function () {"
    " resolve([window.scrollX, window.scrollY]); }); }); });";

}  // namespace

// The inner browser takes this object as its client while it is still being built. That works
// because the browser announces itself from an idle callback, after this constructor has returned.
OVWKOffscreenView::OVWKOffscreenView(OffscreenViewClient& client) : client(client)
{
    cancellable = g_cancellable_new();
    window = gtk_offscreen_window_new();
    g_object_ref_sink(window);
    browser = std::make_unique<OVWKBrowserView>(*this, GTK_CONTAINER(window));
    WebKitSettings* settings = webkit_web_view_get_settings(browser->GetWebView());
    webkit_settings_set_print_backgrounds(settings, TRUE);
    gtk_widget_show_all(window);
}

OVWKOffscreenView::~OVWKOffscreenView()
{
    // Callbacks still pending then end as cancelled and return without using self, which is gone
    // by that time.
    g_cancellable_cancel(cancellable);
    if (printOperation) {
        g_signal_handlers_disconnect_by_data(printOperation, this);
        g_object_unref(printOperation);
    }
    // The browser goes before the window: its destructor disconnects its handlers first.
    // Destroying the window with the web view still inside would report the view as closed to this
    // half-destroyed object.
    browser.reset();
    gtk_widget_destroy(window);
    g_object_unref(window);
    g_object_unref(cancellable);
}

void OVWKOffscreenView::SetSize(int width, int height)
{
    if (width < 1 || height < 1)
        return;
    // The size request acts as a minimum, so both calls are needed: with an old request of 1000
    // pixels the window could not shrink to 600.
    gtk_widget_set_size_request(GTK_WIDGET(browser->GetWebView()), width, height);
    gtk_window_resize(GTK_WINDOW(window), width, height);
}

void OVWKOffscreenView::ScrollTo(double x, double y)
{
    browser->RunScript("window.scrollTo(" + ScriptNumber(x) + "," + ScriptNumber(y) + ");");
}

// The request queues behind scripts sent earlier, so the position it returns already includes a
// preceding ScrollTo. The length -1 marks the body as zero-terminated.
void OVWKOffscreenView::RequestSettled()
{
    webkit_web_view_call_async_javascript_function(browser->GetWebView(), kSettledScript, -1, nullptr, nullptr, nullptr,
                                                   cancellable, SettledDone, this);
}

void OVWKOffscreenView::SettledDone(GObject* source, GAsyncResult* result, gpointer self)
{
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (!value) {
        // No answer (cancelled, or the page is reloading): the caller's watchdog ends a wait
        // that never settles.
        g_error_free(error);
        return;
    }
    auto* view = static_cast<OVWKOffscreenView*>(self);
    double x = 0;
    double y = 0;
    // The script resolves to an array of scrollX and scrollY; an answer of another shape reports
    // 0, 0.
    if (jsc_value_is_array(value)) {
        JSCValue* first = jsc_value_object_get_property_at_index(value, 0);
        JSCValue* second = jsc_value_object_get_property_at_index(value, 1);
        x = jsc_value_to_double(first);
        y = jsc_value_to_double(second);
        g_object_unref(first);
        g_object_unref(second);
    }
    g_object_unref(value);
    view->client.OnSettled(*view, x, y);
}

// Returns an empty frame, width 0, for a null surface, one that is not an image, or a pixel format
// other than the two with four bytes per pixel. SnapshotReady takes that width as failure.
OffscreenView::Frame OVWKOffscreenView::FrameFromSurface(cairo_surface_t* surface, int maxWidth, int maxHeight)
{
    Frame frame;
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return frame;
    // Pending drawing must reach the pixels before they are read directly.
    cairo_surface_flush(surface);
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)
        return frame;
    int width = cairo_image_surface_get_width(surface);
    int height = cairo_image_surface_get_height(surface);
    if (maxWidth > 0)
        width = std::min(width, maxWidth);
    if (maxHeight > 0)
        height = std::min(height, maxHeight);
    // Cropping changes only width and height. A picture 1000 pixels wide limited to 800 keeps its
    // stride of at least 4000 bytes, so rows are still found by stride, not by width times 4.
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data || width <= 0 || height <= 0 || stride < width * 4)
        return frame;
    // The frame reads the surface's own pixels and holds a reference to it: a snapshot's buffer
    // is read-only shared memory, and a converted copy would double a full-size picture.
    cairo_surface_reference(surface);
    // The deleter frees no pixels; it drops the surface reference taken above once the last copy
    // of the pointer is gone.
    frame.premultiplied =
        std::shared_ptr<const uint8_t>(data, [surface](const uint8_t*) { cairo_surface_destroy(surface); });
    frame.stride = static_cast<size_t>(stride);
    // The fourth byte of an RGB24 pixel is unused, so it must not be read as alpha.
    frame.opaque = format == CAIRO_FORMAT_RGB24;
    frame.width = width;
    frame.height = height;
    return frame;
}

void OVWKOffscreenView::Snapshot(SnapshotDone done)
{
    StartSnapshot(WEBKIT_SNAPSHOT_REGION_VISIBLE, 0, 0, std::move(done));
}

void OVWKOffscreenView::SnapshotDocument(int width, int height, SnapshotDone done)
{
    // The lower bound of 1 matters because a limit of 0 means no limit in FrameFromSurface.
    StartSnapshot(WEBKIT_SNAPSHOT_REGION_FULL_DOCUMENT, std::max(width, 1), std::max(height, 1), std::move(done));
}

void OVWKOffscreenView::StartSnapshot(WebKitSnapshotRegion region, int maxWidth, int maxHeight, SnapshotDone done)
{
    // The callback and limits sit in single members until SnapshotReady reads them, so a caller
    // waits for one snapshot to finish before starting the next.
    snapshotDone = std::move(done);
    snapshotMaxWidth = maxWidth;
    snapshotMaxHeight = maxHeight;
    webkit_web_view_get_snapshot(browser->GetWebView(), region, WEBKIT_SNAPSHOT_OPTIONS_NONE, cancellable,
                                 SnapshotReady, this);
}

void OVWKOffscreenView::SnapshotReady(GObject* source, GAsyncResult* result, gpointer self)
{
    GError* error = nullptr;
    cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
    // Cancellation leaves before self is touched, as the view may be destroyed. Other errors go on
    // and reach the caller as a failed snapshot.
    if (!surface && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        g_error_free(error);
        return;
    }
    if (error)
        g_error_free(error);
    auto* view = static_cast<OVWKOffscreenView*>(self);
    Frame frame = FrameFromSurface(surface, view->snapshotMaxWidth, view->snapshotMaxHeight);
    if (surface)
        cairo_surface_destroy(surface);
    // The member is emptied before the call, so the callback can start another snapshot without
    // its new callback being wiped afterwards.
    SnapshotDone done = std::move(view->snapshotDone);
    view->snapshotDone = nullptr;
    if (done)
        done(frame.width > 0, std::move(frame));
}

void OVWKOffscreenView::PrintToPdf(const std::string& path, double widthUm, double heightUm, PdfDone done)
{
    pdfDone = std::move(done);
    pdfFailed = false;
    GtkPrintSettings* settings = gtk_print_settings_new();
    // GTK names its file printer in the user's language ("In Datei drucken" under German): ask
    // for it by that name, or no printer matches and nothing is written.
    gtk_print_settings_set_printer(settings, g_dgettext("gtk30", "Print to File"));
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri ? uri : "");
    g_free(uri);
    gtk_print_settings_set_n_copies(settings, 1);

    // Sizes come in micrometres and GTK takes millimetres: 210000 becomes 210.0. With the zero
    // margins below, the page fills the whole sheet.
    GtkPaperSize* paper =
        gtk_paper_size_new_custom("orvel-export", "Export", widthUm / 1000.0, heightUm / 1000.0, GTK_UNIT_MM);
    GtkPageSetup* page = gtk_page_setup_new();
    gtk_page_setup_set_paper_size(page, paper);
    gtk_page_setup_set_orientation(page, GTK_PAGE_ORIENTATION_PORTRAIT);
    for (auto setMargin : {gtk_page_setup_set_top_margin, gtk_page_setup_set_bottom_margin,
                           gtk_page_setup_set_left_margin, gtk_page_setup_set_right_margin})
        setMargin(page, 0, GTK_UNIT_MM);
    gtk_paper_size_free(paper);

    // An earlier operation is disconnected first, so its late signals cannot complete the new
    // request. The operation is kept until the next print or the destructor, not released inside
    // its own signal handler.
    if (printOperation) {
        g_signal_handlers_disconnect_by_data(printOperation, this);
        g_object_unref(printOperation);
    }
    printOperation = webkit_print_operation_new(browser->GetWebView());
    webkit_print_operation_set_print_settings(printOperation, settings);
    webkit_print_operation_set_page_setup(printOperation, page);
    g_signal_connect(printOperation, "finished", G_CALLBACK(PrintFinished), this);
    g_signal_connect(printOperation, "failed", G_CALLBACK(PrintFailed), this);
    g_object_unref(settings);
    g_object_unref(page);
    webkit_print_operation_print(printOperation);
}

void OVWKOffscreenView::PrintFailed(WebKitPrintOperation*, GError*, gpointer self)
{
    // Only notes the failure: WebKit emits "finished" after "failed" too, and PrintFinished
    // reports the result once for both.
    static_cast<OVWKOffscreenView*>(self)->pdfFailed = true;
}

void OVWKOffscreenView::PrintFinished(WebKitPrintOperation*, gpointer self)
{
    auto* view = static_cast<OVWKOffscreenView*>(self);
    PdfDone done = std::move(view->pdfDone);
    view->pdfDone = nullptr;
    if (done)
        done(!view->pdfFailed);
}

// Stops pending settle requests and snapshots, whose callbacks then stay silent. The cancellable
// is not reset, so later requests of these kinds end as cancelled as well. The page and window
// live on until the destructor.
void OVWKOffscreenView::Close()
{
    g_cancellable_cancel(cancellable);
    gtk_widget_hide(window);
}
