#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

typedef struct _GtkWindow GtkWindow;

// One page range as the print dialog lists it: one-based, inclusive.
struct PrintPageRange {
    int first = 1;
    int last = 1;
};

// What the print dialog (or the given settings) decided, in the terms the print manager and the
// export browser need.
struct PrintDialogResult {
    std::vector<PrintPageRange> pageRanges;  // empty: every page
    int copies = 1;                          // kept only; every listed page is printed once
    double dpiX = 300;                       // printer resolution
    double dpiY = 300;
    int printableWidth = 0;  // one sheet's printable area in printer pixels
    int printableHeight = 0;
};

// A captured frame handed to the printer: blue, green, red, alpha (not premultiplied), rows from
// the top, no padding.
struct PrintBitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgra;
};

// One page to print: the width x height block at (sourceX, sourceY) of the bitmap goes to the top
// left corner of the printable area at the same size in printer pixels.
struct PrintTile {
    PrintBitmap bitmap;
    int sourceX = 0;
    int sourceY = 0;
    int width = 0;
    int height = 0;
};

// The printer side of printing: the dialog, the job and its pages. The GTK form draws with cairo
// through a print operation; tests use FakePrintBackend.
class PrintBackend {
public:
    virtual ~PrintBackend() = default;

    // Shows the print dialog over parent (may be null) and waits for it; false when cancelled.
    virtual bool RunDialog(GtkWindow* parent) = 0;
    // The settings the dialog chose or that were given.
    virtual PrintDialogResult GetDialogResult() const = 0;
    // Opens the job with its name and number of pages; false when it cannot start.
    virtual bool StartJob(const std::string& jobName, int pageCount) = 0;
    // Prints the next page of the job; false when the page could not be started or ended.
    virtual bool PrintPage(PrintTile tile) = 0;
    // Ends the job; done(ok) is called once the job is finished (possibly at once).
    virtual void EndJob(std::function<void(bool ok)> done) = 0;
};
