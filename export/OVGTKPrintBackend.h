#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include "export/PrintBackend.h"

// Printing on GTK: GtkPrintUnixDialog chooses printer and pages (or settings are given, for a
// print without a dialog), a GtkPrintOperation prints the job, and each page is drawn when its
// tile arrives (deferred drawing), painted through cairo scaled to the print context. GTK's own
// page ranges are cleared and one copy is printed: the print manager already lists the pages.
class OVGTKPrintBackend : public PrintBackend {
public:
    OVGTKPrintBackend();
    // Prints with these settings and page set-up, without a dialog (RunDialog then returns true).
    OVGTKPrintBackend(GtkPrintSettings* settings, GtkPageSetup* pageSetup);
    // Prints without a dialog with the settings and page set-up of a GTK key file (as
    // gtk_print_settings_to_file and gtk_page_setup_to_file write them; the page set-up may be
    // missing). A path that is empty or holds no print settings stands for a cancelled dialog.
    static std::unique_ptr<OVGTKPrintBackend> FromSettingsFile(const std::string& path);
    ~OVGTKPrintBackend() override;
    OVGTKPrintBackend(const OVGTKPrintBackend&) = delete;
    OVGTKPrintBackend& operator=(const OVGTKPrintBackend&) = delete;

    bool RunDialog(GtkWindow* parent) override;
    PrintDialogResult GetDialogResult() const override;
    bool StartJob(const std::string& jobName, int pageCount) override;
    bool PrintPage(PrintTile tile) override;
    void EndJob(std::function<void(bool ok)> done) override;

private:
    static void OnDrawPage(GtkPrintOperation* operation, GtkPrintContext* context, int pageNumber, gpointer self);
    static void OnDone(GtkPrintOperation* operation, GtkPrintOperationResult result, gpointer self);
    void DrawPendingPage();
    void Finish(bool ok);

    GtkPrintSettings* settings = nullptr;
    GtkPageSetup* pageSetup = nullptr;
    bool givenSettings = false;
    bool cancelled = false;
    GtkPrintOperation* operation = nullptr;
    // A print to a PDF file: the file's surface and the printable area on its pages, in points.
    std::string pdfPath;
    cairo_surface_t* pdfSurface = nullptr;
    double pdfLeft = 0;
    double pdfTop = 0;
    double pdfWidth = 0;
    double pdfHeight = 0;
    GtkPrintContext* waitingContext = nullptr;  // a page GTK asked for and that has no tile yet
    std::deque<PrintTile> tiles;                // tiles that arrived before GTK asked for them
    int printableWidth = 0;                     // the printer pixels the tiles are cut in
    int printableHeight = 0;
    bool jobFailed = false;
    bool jobDone = false;
    std::function<void(bool)> doneCallback;
};
