/*
 * Cuts a document measured in printer pixels into page-sized tiles, selects those the dialog asks
 * for and sends them to a print backend as one job. BeginDocument has to run first, because it
 * fills the page list that GetPageCount and GetPageTile read; PrintPage then takes one bitmap per
 * listed page and EndDocument closes the job. The two free functions do a tile's scroll and crop
 * arithmetic and share no state with the class.
 */
#include "export/OVGTKPrintManager.h"

#include <algorithm>
#include <cstdint>

#include "foundation/SystemInfo.h"

namespace {

void Log(const std::string& text)
{
    if (gSystemInfo != nullptr)
        gSystemInfo->Log(text);
}

// Rounds up so that a partly filled last column or row still gets a page: 2500 over 1000 gives 3.
// A zero or negative size gives 0 and so an empty grid.
int CeilDivide(int value, int divisor)
{
    if (value <= 0 || divisor <= 0)
        return 0;
    return static_cast<int>((static_cast<int64_t>(value) + divisor - 1) / divisor);
}

}  // namespace

OVGTKPrintManager::OVGTKPrintManager(PrintBackend& backend, std::function<void()> finishedCallback)
    : backend(backend), finishedCallback(std::move(finishedCallback))
{
}

void OVGTKPrintManager::BeginDocument(const PrintDialogResult& dialogResult, const std::string& name, int width,
                                      int height)
{
    dialog = dialogResult;
    jobName = name;
    documentWidth = width;
    documentHeight = height;
    pageWidth = dialog.printableWidth;
    pageHeight = dialog.printableHeight;
    columns = CeilDivide(documentWidth, pageWidth);
    rows = CeilDivide(documentHeight, pageHeight);
    // A grid of a few thousand pages is already far beyond a print job; the limit keeps a
    // degenerate page size from building an enormous list.
    int64_t total = static_cast<int64_t>(columns) * rows;
    // A total of 0 leaves the list empty in both branches below: a range's last page drops to 0 or
    // less while its first is at least 1.
    if (total > 1000000)
        total = 0;
    pages.clear();
    if (dialog.pageRanges.empty()) {
        for (int tile = 0; tile < total; ++tile)
            pages.push_back(tile);
    } else {
        for (const PrintPageRange& range : dialog.pageRanges) {
            // Ranges count from 1 and include both ends, tiles count from 0. With 6 tiles, a range
            // 5 to 9 is cut to 5 to 6 and adds tiles 4 and 5.
            int first = std::max(range.first, 1);
            int last = static_cast<int>(std::min<int64_t>(range.last, total));
            for (int page = first; page <= last; ++page)
                pages.push_back(page - 1);
        }
    }
    if (!backend.StartJob(jobName, GetPageCount()))
        Log("**** OVGTKPrintManager::BeginDocument(): Call to StartDoc() failed ****");
}

int OVGTKPrintManager::GetPageCount() const
{
    return static_cast<int>(pages.size());
}

std::pair<int, int> OVGTKPrintManager::GetPageTile(int index) const
{
    if (index < 0 || index >= GetPageCount() || columns <= 0)
        return {0, 0};
    int tile = pages[static_cast<size_t>(index)];
    // With 3 columns, tile 5 is column 2, row 1.
    return {tile % columns, tile / columns};
}

void OVGTKPrintManager::PrintPage(PrintBitmap bitmap, int sourceX, int sourceY, int width, int height)
{
    PrintTile tile;
    tile.bitmap = std::move(bitmap);
    tile.sourceX = sourceX;
    tile.sourceY = sourceY;
    tile.width = width;
    tile.height = height;
    if (!backend.PrintPage(std::move(tile)))
        Log("**** OVGTKPrintManager::PrintPage(): Call to EndPage() failed ****");
}

void OVGTKPrintManager::EndDocument()
{
    // The callback may destroy this manager: take it before the backend ends the job.
    std::function<void()> finished = finishedCallback;
    // The lambda holds a copy of the callback and not this, so it does not depend on the manager
    // still existing.
    backend.EndJob([finished](bool ok) {
        if (!ok)
            Log("**** OVGTKPrintManager::EndDocument(): Call to EndDoc() failed ****");
        if (finished)
            finished();
    });
}

TileScroll ComputeTileScroll(int column, int row, double pageWidth, double pageHeight, double documentWidth,
                             double documentHeight)
{
    TileScroll scroll;
    scroll.tileX = column * pageWidth;
    scroll.tileY = row * pageHeight;
    // A document 2500 wide with pages of 1000 puts column 2 at 2000, but the scroll stops at 1500.
    scroll.scrollTargetX = std::min(scroll.tileX, documentWidth - pageWidth);
    if (scroll.scrollTargetX <= 0)
        scroll.scrollTargetX = 0;
    scroll.scrollTargetY = std::min(scroll.tileY, documentHeight - pageHeight);
    if (scroll.scrollTargetY <= 0)
        scroll.scrollTargetY = 0;
    return scroll;
}

TileSource ComputeTileSource(int frameWidth, int frameHeight, double tileX, double tileY, double documentWidth,
                             double documentHeight)
{
    double width = frameWidth;
    double sourceX = 0;
    // Continuing that case, a frame of 1000 at tile 2000 passes the end at 2500: the tile is the
    // frame's last 500 pixels, from 500 on.
    if (frameWidth <= documentWidth && frameWidth + tileX > documentWidth) {
        width = documentWidth - tileX;
        sourceX = frameWidth - width;
    } else if (frameWidth > documentWidth) {
        // A document narrower than the view: only the document's part, from the left.
        width = std::max(documentWidth, 0.0);
    }
    double height = frameHeight;
    double sourceY = 0;
    if (frameHeight <= documentHeight && frameHeight + tileY > documentHeight) {
        height = documentHeight - tileY;
        sourceY = frameHeight - height;
    } else if (frameHeight > documentHeight) {
        height = std::max(documentHeight, 0.0);
    }
    TileSource source;
    source.sourceX = static_cast<int>(sourceX);
    source.sourceY = static_cast<int>(sourceY);
    source.width = static_cast<int>(width);
    source.height = static_cast<int>(height);
    return source;
}
