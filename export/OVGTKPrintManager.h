#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "export/PrintBackend.h"

// The printer side of tiled printing: the document, in printer pixels, is cut into a grid of
// page-sized tiles numbered row by row; the pages to print come from the dialog's ranges.
class OVGTKPrintManager {
public:
    OVGTKPrintManager(PrintBackend& backend, std::function<void()> finishedCallback);

    // Builds the grid and the page list and opens the job named jobName.
    void BeginDocument(const PrintDialogResult& dialog, const std::string& jobName, int documentWidth,
                       int documentHeight);
    int GetPageCount() const;
    // Column and row of the tile printed as page `index` (zero-based, in printing order).
    std::pair<int, int> GetPageTile(int index) const;
    // Prints one page from the block of the bitmap at (sourceX, sourceY); takes the bitmap.
    void PrintPage(PrintBitmap bitmap, int sourceX, int sourceY, int width, int height);
    // Ends the job, then calls finishedCallback (which may destroy this manager).
    void EndDocument();

    int GetColumns() const { return columns; }
    int GetRows() const { return rows; }
    int GetPageWidth() const { return pageWidth; }
    int GetPageHeight() const { return pageHeight; }
    const std::vector<int>& GetPages() const { return pages; }

private:
    PrintBackend& backend;
    std::function<void()> finishedCallback;
    PrintDialogResult dialog;
    std::string jobName;
    int documentWidth = 0;
    int documentHeight = 0;
    int pageWidth = 0;
    int pageHeight = 0;
    int columns = 0;
    int rows = 0;
    std::vector<int> pages;
};

// Where the export browser scrolls for a tile and which block of the painted frame is the tile.
// The scroll stops at the document's end, so the last column's and row's part lies at the right
// and bottom of the frame.
struct TileScroll {
    double tileX = 0;
    double tileY = 0;
    double scrollTargetX = 0;
    double scrollTargetY = 0;
};
TileScroll ComputeTileScroll(int column, int row, double pageWidth, double pageHeight, double documentWidth,
                             double documentHeight);

struct TileSource {
    int sourceX = 0;
    int sourceY = 0;
    int width = 0;
    int height = 0;
};
TileSource ComputeTileSource(int frameWidth, int frameHeight, double tileX, double tileY, double documentWidth,
                             double documentHeight);
