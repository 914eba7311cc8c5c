/*
 * Checks the page arithmetic of OVGTKPrintManager and ComputePdfPageSize without a printer or a
 * display. A FakePrintBackend records the job name, page count and tiles that the manager passes
 * on, and can be told to fail. BeginDocument lays the grid and picks the pages, PrintPage and
 * EndDocument follow, and the finished callback marks the end. The tile functions are tested on
 * their own with fixed numbers.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "export/FakePrintBackend.h"
#include "export/OVGTKPrintManager.h"
#include "export/PdfPageSize.h"

namespace {

// Fields not set here keep their defaults, such as 300 dpi and one copy.
PrintDialogResult Sheet(int width, int height, std::vector<PrintPageRange> ranges = {})
{
    PrintDialogResult result;
    result.printableWidth = width;
    result.printableHeight = height;
    result.pageRanges = std::move(ranges);
    return result;
}

// Pages in printing order as zero-based tiles, computed apart from the manager: every page number
// of every range, in the dialog's order, kept when it lies on the grid.
std::vector<int> ModelPages(int total, const std::vector<PrintPageRange>& ranges)
{
    std::vector<int> pages;
    // No ranges means the whole grid in order, not an empty job.
    if (ranges.empty()) {
        for (int i = 0; i < total; ++i)
            pages.push_back(i);
        return pages;
    }
    // A reversed range such as 4-3 adds nothing because its loop never starts. A page named by two
    // ranges is added twice.
    for (const PrintPageRange& r : ranges)
        for (int p = r.first; p <= r.last; ++p)
            if (p >= 1 && p <= total)
                pages.push_back(p - 1);
    return pages;
}

// Each case is checked against both a written-out page list and ModelPages, so a slip in one of
// them does not pass unseen.
TEST(OVGTKPrintManager, GridAndPageList)
{
    struct Case {
        const char* name;
        int documentWidth, documentHeight, pageWidth, pageHeight;
        std::vector<PrintPageRange> ranges;
        int columns, rows;
        std::vector<int> pages;
    };
    // Columns and rows round up, but an exact fit adds no empty page: 2000 / 1000 gives 2. In the
    // case with 5 x 2 tiles, 9-12 is cut to pages 9 and 10, tiles 8 and 9.
    const std::vector<Case> kCases = {
        {"three by three", 2500, 3000, 1000, 1400, {}, 3, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"smaller than a page", 600, 800, 1000, 1400, {}, 1, 1, {0}},
        {"exactly two pages wide", 2000, 1400, 1000, 1400, {}, 2, 1, {0, 1}},
        {"ranges past the end", 5000, 2800, 1000, 1400, {{2, 3}, {9, 12}}, 5, 2, {1, 2, 8, 9}},
        {"a page twice, a reversed range", 2000, 2800, 1000, 1400, {{2, 2}, {4, 3}, {1, 2}}, 2, 2, {1, 0, 1}},
        {"zero and negative pages", 2000, 1400, 1000, 1400, {{-1, 1}}, 2, 1, {0}},
        {"empty document", 0, 0, 1000, 1400, {}, 0, 0, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FakePrintBackend backend;
        OVGTKPrintManager manager(backend, [] {});
        manager.BeginDocument(Sheet(c.pageWidth, c.pageHeight, c.ranges), "Orvel Timeline 2 - Plan", c.documentWidth,
                              c.documentHeight);
        EXPECT_EQ(manager.GetColumns(), c.columns);
        EXPECT_EQ(manager.GetRows(), c.rows);
        EXPECT_EQ(manager.GetPages(), c.pages);
        EXPECT_EQ(manager.GetPages(), ModelPages(c.columns * c.rows, c.ranges));
        EXPECT_EQ(manager.GetPageCount(), static_cast<int>(c.pages.size()));
        // BeginDocument has already started the job by now, with the name unchanged and the number
        // of chosen pages, not of tiles in the grid.
        EXPECT_EQ(backend.jobName, "Orvel Timeline 2 - Plan");
        EXPECT_EQ(backend.jobPageCount, static_cast<int>(c.pages.size()));
    }
}

TEST(OVGTKPrintManager, TilesAreNumberedRowByRow)
{
    FakePrintBackend backend;
    OVGTKPrintManager manager(backend, [] {});
    manager.BeginDocument(Sheet(1000, 1400), "job", 2500, 3000);
    // Each pair is column, then row: in three columns, index 5 is column 2 of row 1.
    const std::pair<int, int> kTiles[] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(manager.GetPageTile(i), kTiles[i]);
    }
}

TEST(OVGTKPrintManager, ScrollTargetAndBlockOfEachTile)
{
    struct Case {
        const char* name;
        int column, row;
        double documentWidth, documentHeight;
        // The tile position is the unclamped origin of the page in the document; the scroll target
        // stops where the last full page of the document begins.
        TileScroll scroll;
        TileSource source;  // the frame is one page, 1000 x 1400
    };
    // For the last tile the origin is 2000, 2800, but scrolling ends at 2500 - 1000 = 1500 and
    // 3000 - 1400 = 1600. The block therefore starts 500, 1200 into the frame, and 500 x 200
    // pixels of the document remain. A document smaller than a page has a target of 0, never a
    // negative one.
    const Case kCases[] = {
        {"first tile", 0, 0, 2500, 3000, {0, 0, 0, 0}, {0, 0, 1000, 1400}},
        {"page 3: last column clamps the scroll", 2, 0, 2500, 3000, {2000, 0, 1500, 0}, {500, 0, 500, 1400}},
        {"middle tile", 1, 1, 2500, 3000, {1000, 1400, 1000, 1400}, {0, 0, 1000, 1400}},
        {"last row and column", 2, 2, 2500, 3000, {2000, 2800, 1500, 1600}, {500, 1200, 500, 200}},
        {"smaller than a page", 0, 0, 600, 800, {0, 0, 0, 0}, {0, 0, 600, 800}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TileScroll scroll = ComputeTileScroll(c.column, c.row, 1000, 1400, c.documentWidth, c.documentHeight);
        EXPECT_EQ(scroll.tileX, c.scroll.tileX);
        EXPECT_EQ(scroll.tileY, c.scroll.tileY);
        EXPECT_EQ(scroll.scrollTargetX, c.scroll.scrollTargetX);
        EXPECT_EQ(scroll.scrollTargetY, c.scroll.scrollTargetY);
        // Takes the tile position from the first function, not the clamped target, as the print
        // loop does.
        TileSource source =
            ComputeTileSource(1000, 1400, scroll.tileX, scroll.tileY, c.documentWidth, c.documentHeight);
        EXPECT_EQ(source.sourceX, c.source.sourceX);
        EXPECT_EQ(source.sourceY, c.source.sourceY);
        EXPECT_EQ(source.width, c.source.width);
        EXPECT_EQ(source.height, c.source.height);
    }
}

TEST(OVGTKPrintManager, PagesReachThePrinterAndTheEndCallsBack)
{
    FakePrintBackend backend;
    int finished = 0;
    auto manager = std::make_unique<OVGTKPrintManager>(backend, [&] { ++finished; });
    manager->BeginDocument(Sheet(1000, 1400), "job", 2500, 3000);
    PrintBitmap bitmap;
    bitmap.width = 1000;
    bitmap.height = 1400;
    bitmap.bgra.assign(1000u * 1400u * 4u, 0x55);
    // The bitmap is moved to the printer whole; the block is only described by its position and
    // size, which is why the full byte count is expected below.
    manager->PrintPage(std::move(bitmap), 500, 0, 500, 1400);
    ASSERT_EQ(backend.printed.size(), 1u);
    EXPECT_EQ(backend.printed[0].sourceX, 500);
    EXPECT_EQ(backend.printed[0].width, 500);
    EXPECT_EQ(backend.printed[0].height, 1400);
    EXPECT_EQ(backend.printed[0].bitmap.bgra.size(), 1000u * 1400u * 4u);
    // Printing a page must not report the end; only EndDocument leads to the callback.
    EXPECT_EQ(finished, 0);
    // The callback destroys the manager, as the export browser's does.
    OVGTKPrintManager* raw = manager.get();
    // A second manager on the same backend. Its callback counts the end and frees the first
    // manager, whose own callback never runs, so the count ends at 1.
    OVGTKPrintManager replacement(backend, [&] {
        ++finished;
        manager.reset();
    });
    (void)raw;
    replacement.BeginDocument(Sheet(1000, 1400), "job", 10, 10);
    replacement.EndDocument();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(manager, nullptr);
    EXPECT_TRUE(backend.ended);
}

TEST(OVGTKPrintManager, FailuresAreLoggedAndPrintingGoesOn)
{
    FakePrintBackend backend;
    backend.failPage = true;
    backend.failEnd = true;
    int finished = 0;
    OVGTKPrintManager manager(backend, [&] { ++finished; });
    // 150 x 50 on a 100 x 100 sheet makes two pages, one for each PrintPage call below.
    manager.BeginDocument(Sheet(100, 100), "job", 150, 50);
    testing::internal::CaptureStdout();
    manager.PrintPage(PrintBitmap{}, 0, 0, 100, 100);
    manager.PrintPage(PrintBitmap{}, 0, 0, 100, 100);
    manager.EndDocument();
    std::string logged = testing::internal::GetCapturedStdout();
    // Both pages reach the backend: the failure of the first does not stop the second.
    EXPECT_EQ(backend.printed.size(), 2u);
    EXPECT_NE(logged.find("**** OVGTKPrintManager::PrintPage(): Call to EndPage() failed ****"), std::string::npos);
    EXPECT_NE(logged.find("**** OVGTKPrintManager::EndDocument(): Call to EndDoc() failed ****"), std::string::npos);
    // The callback still comes exactly once after a failed end, so a caller waiting for it is not
    // left hanging.
    EXPECT_EQ(finished, 1);
}

TEST(PdfPageSize, MicrometresFromScreenPixels)
{
    struct Case {
        double width, height, dpiX, dpiY;
        int expectedWidth, expectedHeight;
    };
    // 600 pixels at 96 dpi are 156250 micrometres, and the 400 added make 156650. An empty range
    // still has a height of 400, whereas a resolution of 0 gives 0 for both sides.
    const Case kCases[] = {
        {960, 600, 96, 96, 250000, 156650},
        {960, 600, 192, 192, 125000, 78525},
        {1, 1, 96, 96, 261, 661},               // 260.41... rounds up
        {1000, 1000, 144, 96, 173612, 260817},  // 173611.1 and 260416.7 round up
        {0, 0, 96, 96, 0, 400},
        {960, 600, 0, 96, 0, 0},  // no screen resolution
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.width);
        PdfPageSize size = ComputePdfPageSize(c.width, c.height, c.dpiX, c.dpiY);
        EXPECT_EQ(size.widthMicrometres, c.expectedWidth);
        EXPECT_EQ(size.heightMicrometres, c.expectedHeight);
    }
}

}  // namespace
