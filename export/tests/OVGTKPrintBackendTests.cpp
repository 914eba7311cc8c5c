/*
 * Prints documents through OVGTKPrintBackend into PDF files and reads them back with pdfinfo and
 * pdftoppm, so page count, sheet size and pixels are checked in the output itself. GivenSettings
 * takes the place of a choice in the dialog. PrintDocument drives OVGTKPrintManager over the
 * backend tile by tile, then turns the GLib main loop until the job reports its end; the PDF is
 * examined only after that. The tests need a display for GTK and are skipped without one.
 */
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "export/OVGTKPrintBackend.h"
#include "export/OVGTKPrintManager.h"

namespace {

namespace fs = std::filesystem;

// Returns what the command writes to standard output. The exit status is not looked at, so a
// caller that wants error text in the result adds 2>&1.
std::string RunCommand(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

// The value of one "Name:   value" line of pdfinfo's output.
std::string InfoField(const std::string& info, const std::string& name)
{
    // The newline in front ties the name to the start of a line. For a line "Pages:   9" the
    // search then skips the spaces after the colon and the result is "9".
    size_t at = info.find("\n" + name);
    if (at == std::string::npos)
        return "";
    size_t start = info.find_first_not_of(' ', at + 1 + name.size());
    size_t end = info.find('\n', start);
    // If the last line has no newline, end is npos and substr takes the rest of the text.
    return info.substr(start, end - start);
}

// Owns a fresh folder for one test's files and removes it with its contents at the end of the
// scope.
class PrintFolder {
public:
    PrintFolder()
    {
        // mkdtemp replaces the X's in the buffer it is given, so the pattern must be a writable
        // string.
        std::string pattern = (fs::temp_directory_path() / "orvel-print-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~PrintFolder()
    {
        // With an error code a failed removal does not throw, which would end the program when it
        // happens in a destructor.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string path;
};

// Settings as a print-to-file choice would give them: a PDF at 100 dpi on a 10 x 14 inch sheet
// without margins, so one sheet is 1000 x 1400 printer pixels.
struct GivenSettings {
    // This struct holds one reference to each of the two objects and drops it in the destructor.
    GtkPrintSettings* settings = nullptr;
    GtkPageSetup* pageSetup = nullptr;

    GivenSettings(const std::string& pdfPath, int pageRangeCount = 0, const GtkPageRange* ranges = nullptr)
    {
        settings = gtk_print_settings_new();
        gtk_print_settings_set_printer(settings, "Print to File");
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
        // GTK wants the output as a URI, and the conversion needs an absolute path. The settings
        // keep their own copy of the string, so it is freed here.
        char* uri = g_filename_to_uri(pdfPath.c_str(), nullptr, nullptr);
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
        g_free(uri);
        gtk_print_settings_set_resolution(settings, 100);
        // Three copies are asked for to show that the number is reported in the dialog result
        // while the PDF still holds each page once.
        gtk_print_settings_set_n_copies(settings, 3);
        if (pageRangeCount > 0) {
            // The ranges count only when the print-pages setting is RANGES; without them the
            // setting is left alone and the whole document is printed.
            gtk_print_settings_set_print_pages(settings, GTK_PRINT_PAGES_RANGES);
            gtk_print_settings_set_page_ranges(settings, const_cast<GtkPageRange*>(ranges), pageRangeCount);
        }
        pageSetup = gtk_page_setup_new();
        GtkPaperSize* paper = gtk_paper_size_new_custom("orvel-test", "Test", 10, 14, GTK_UNIT_INCH);
        gtk_page_setup_set_paper_size(pageSetup, paper);
        gtk_paper_size_free(paper);
        // The four setters have the same signature, so one loop can call them. With zero margins
        // the printable area is the full sheet: 10 inches at 100 dpi are 1000 pixels.
        for (auto set : {gtk_page_setup_set_top_margin, gtk_page_setup_set_bottom_margin,
                         gtk_page_setup_set_left_margin, gtk_page_setup_set_right_margin})
            set(pageSetup, 0, GTK_UNIT_INCH);
    }
    ~GivenSettings()
    {
        g_object_unref(settings);
        g_object_unref(pageSetup);
    }
};

// A page-sized frame: red in the left half, blue in the right half (blue, green, red, alpha).
PrintBitmap HalvesFrame(int width, int height)
{
    PrintBitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.bgra.resize(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Pixels lie row after row without padding, four bytes each. At width 1000, columns 0
            // to 499 are red and 500 to 999 blue.
            uint8_t* p = &bitmap.bgra[(static_cast<size_t>(y) * width + x) * 4];
            bool left = x < width / 2;
            p[0] = left ? 0 : 255;
            p[1] = 0;
            p[2] = left ? 255 : 0;
            p[3] = 255;
        }
    return bitmap;
}

// Runs the print loop as the export browser does, a page at a time with the main loop turning
// in between; returns once the finished callback came.
bool PrintDocument(PrintBackend& backend, int documentWidth, int documentHeight, int& pagesPrinted)
{
    // Declared before the manager because the callback writes to it through a reference.
    bool finished = false;
    OVGTKPrintManager manager(backend, [&] { finished = true; });
    manager.BeginDocument(backend.GetDialogResult(), "Orvel Timeline 2 - Untitled", documentWidth, documentHeight);
    // This is the number of pages planned from the grid and the ranges, known before the first one
    // is printed.
    pagesPrinted = manager.GetPageCount();
    for (int i = 0; i < manager.GetPageCount(); ++i) {
        auto [column, row] = manager.GetPageTile(i);
        // The scroll step gives the tile's place in the document, and the source step turns that
        // into the block of the frame to print. In the last column of a 2500 pixel wide document
        // that block starts at 500 and is 500 wide.
        TileScroll scroll = ComputeTileScroll(column, row, manager.GetPageWidth(), manager.GetPageHeight(),
                                              documentWidth, documentHeight);
        TileSource source = ComputeTileSource(manager.GetPageWidth(), manager.GetPageHeight(), scroll.tileX,
                                              scroll.tileY, documentWidth, documentHeight);
        // FALSE makes each turn return at once when nothing is pending, so a quiet loop does not
        // hold up the next page.
        for (int turn = 0; turn < 5; ++turn)
            g_main_context_iteration(nullptr, FALSE);
        manager.PrintPage(HalvesFrame(manager.GetPageWidth(), manager.GetPageHeight()), source.sourceX, source.sourceY,
                          source.width, source.height);
    }
    // The job may finish later than this call, from the main loop, so the function must keep
    // turning the loop before it can report the result.
    manager.EndDocument();
    // No timing here: the loop turns until the job reports its end, bounded only by a count.
    for (int turn = 0; turn < 200000 && !finished; ++turn)
        g_main_context_iteration(nullptr, TRUE);
    return finished;
}

// A skip in SetUp keeps the test body from running, so no test touches GTK after a failed
// initialisation.
class OVGTKPrintBackendTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!gtk_init_check(nullptr, nullptr))
            GTEST_SKIP() << "no display";
    }
};

TEST_F(OVGTKPrintBackendTest, GivenSettingsGiveTheSheetInPrinterPixels)
{
    // GTK counts pages from zero and PrintPageRange from one: 1-2 must come back as 2-3, and 8-11
    // as 9-12.
    GtkPageRange ranges[] = {{1, 2}, {8, 11}};
    GivenSettings given("/tmp/unused.pdf", 2, ranges);
    OVGTKPrintBackend backend(given.settings, given.pageSetup);
    EXPECT_TRUE(backend.RunDialog(nullptr));  // no dialog with given settings
    PrintDialogResult result = backend.GetDialogResult();
    EXPECT_EQ(result.printableWidth, 1000);
    EXPECT_EQ(result.printableHeight, 1400);
    EXPECT_EQ(result.dpiX, 100);
    EXPECT_EQ(result.copies, 3);
    ASSERT_EQ(result.pageRanges.size(), 2u);
    EXPECT_EQ(result.pageRanges[0].first, 2);
    EXPECT_EQ(result.pageRanges[0].last, 3);
    EXPECT_EQ(result.pageRanges[1].first, 9);
    EXPECT_EQ(result.pageRanges[1].last, 12);
}

// Writes three key files, with both parts, settings alone and page set-up alone, and checks which
// of them the backend accepts.
TEST_F(OVGTKPrintBackendTest, SettingsFileIsPrintedWithAndAnUnreadableOneCancels)
{
    PrintFolder folder;
    GtkPageRange ranges[] = {{1, 2}};
    GivenSettings given(folder.path + "/out.pdf", 1, ranges);
    // GTK's own key-file form, written by GTK.
    const std::string both = folder.path + "/both.ini";
    const std::string settingsOnly = folder.path + "/settings.ini";
    const std::string noSettings = folder.path + "/setup.ini";
    GKeyFile* keys = g_key_file_new();
    // The order matters: the settings are saved on their own before the page set-up is added to
    // the same key file.
    gtk_print_settings_to_key_file(given.settings, keys, nullptr);
    ASSERT_TRUE(g_key_file_save_to_file(keys, settingsOnly.c_str(), nullptr));
    gtk_page_setup_to_key_file(given.pageSetup, keys, nullptr);
    ASSERT_TRUE(g_key_file_save_to_file(keys, both.c_str(), nullptr));
    g_key_file_free(keys);
    // A new key file is needed here, as the old one still held the settings group.
    keys = g_key_file_new();
    gtk_page_setup_to_key_file(given.pageSetup, keys, nullptr);
    ASSERT_TRUE(g_key_file_save_to_file(keys, noSettings.c_str(), nullptr));
    g_key_file_free(keys);

    struct Case {
        std::string path;
        bool accepted;
        int printableWidth;  // at 100 dpi
        int printableHeight;
    };
    // Without a page set-up the sheet is GTK's default: A4 less 6.35 mm margins, 14.224 mm at the
    // bottom (197.3 x 276.426 mm).
    const Case cases[] = {
        {both, true, 1000, 1400},
        {settingsOnly, true, static_cast<int>(197.3 / 25.4 * 100), static_cast<int>(276.426 / 25.4 * 100)},
        {noSettings, false, 0, 0},
        {folder.path + "/missing.ini", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::unique_ptr<OVGTKPrintBackend> backend = OVGTKPrintBackend::FromSettingsFile(c.path);
        // Even a missing file or an empty path gives a backend object; the failure shows only when
        // RunDialog returns false, as for a cancelled dialog.
        ASSERT_NE(backend, nullptr);
        EXPECT_EQ(backend->RunDialog(nullptr), c.accepted);
        if (!c.accepted)
            continue;
        PrintDialogResult result = backend->GetDialogResult();
        EXPECT_EQ(result.dpiX, 100);
        EXPECT_EQ(result.printableWidth, c.printableWidth);
        EXPECT_EQ(result.printableHeight, c.printableHeight);
        ASSERT_EQ(result.pageRanges.size(), 1u);
        EXPECT_EQ(result.pageRanges[0].first, 2);
        EXPECT_EQ(result.pageRanges[0].last, 3);
    }
}

TEST_F(OVGTKPrintBackendTest, PrintsTheTilesToAPdfOncePerPage)
{
    struct Case {
        const char* name;
        int rangeCount;
        GtkPageRange ranges[2];
        int documentWidth, documentHeight;
        int pages;
    };
    // A 2500 x 3000 document on 1000 x 1400 sheets needs 3 columns and 3 rows. Of the ranges 2-3
    // and 9-12 only pages 2, 3 and 9 exist, which leaves three.
    const Case kCases[] = {
        {"nine tiles", 0, {}, 2500, 3000, 9},
        {"ranges 2-3 and 9-12 of nine", 2, {{1, 2}, {8, 11}}, 2500, 3000, 3},
        {"smaller than a page", 0, {}, 600, 800, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The folder is declared first so that it is removed last, after the backend and the
        // settings that point into it are gone.
        PrintFolder folder;
        std::string pdf = folder.path + "/out.pdf";
        GivenSettings given(pdf, c.rangeCount, c.ranges);
        OVGTKPrintBackend backend(given.settings, given.pageSetup);
        int pages = 0;
        ASSERT_TRUE(PrintDocument(backend, c.documentWidth, c.documentHeight, pages));
        EXPECT_EQ(pages, c.pages);
        std::string info = RunCommand("pdfinfo '" + pdf + "' 2>&1");
        EXPECT_EQ(InfoField(info, "Pages:"), std::to_string(c.pages)) << info;
        // PDF sizes are in points, 72 to the inch, so 10 x 14 inches are 720 x 1008.
        EXPECT_EQ(InfoField(info, "Page size:"), "720 x 1008 pts") << info;
    }
}

// One pixel of a page rendered back at the printer's resolution, as "r g b".
std::string PixelAt(const std::string& pdf, int page, int x, int y)
{
    // Rendering at 100 dpi makes one image pixel equal one printer pixel, and the crop to 1 x 1
    // leaves just the wanted one. od prints the bytes as unsigned decimal numbers.
    std::string command = "pdftoppm -r 100 -f " + std::to_string(page) + " -l " + std::to_string(page) + " -x " +
                          std::to_string(x) + " -y " + std::to_string(y) + " -W 1 -H 1 '" + pdf + "' | od -An -tu1";
    std::string out = RunCommand(command);
    // od prints the header bytes too; the last three numbers are the pixel.
    std::vector<std::string> numbers;
    std::string current;
    for (char ch : out) {
        if (ch >= '0' && ch <= '9') {
            current.push_back(ch);
        } else if (!current.empty()) {
            numbers.push_back(current);
            current.clear();
        }
    }
    // A number at the very end of the output has no separator after it and is stored here.
    if (!current.empty())
        numbers.push_back(current);
    // With too few numbers the raw output is returned, so that the failed comparison shows it.
    if (numbers.size() < 3)
        return out;
    return numbers[numbers.size() - 3] + " " + numbers[numbers.size() - 2] + " " + numbers[numbers.size() - 1];
}

TEST_F(OVGTKPrintBackendTest, LastColumnPrintsTheRightOfTheFrameAtTheLeftOfThePage)
{
    PrintFolder folder;
    std::string pdf = folder.path + "/out.pdf";
    GivenSettings given(pdf);
    OVGTKPrintBackend backend(given.settings, given.pageSetup);
    int pages = 0;
    ASSERT_TRUE(PrintDocument(backend, 2500, 3000, pages));
    // Page 1 is the whole frame: red then blue. Page 3 is the frame's right 500 pixels (blue),
    // then nothing.
    EXPECT_EQ(PixelAt(pdf, 1, 100, 700), "255 0 0");
    EXPECT_EQ(PixelAt(pdf, 1, 900, 700), "0 0 255");
    // Page 3 starts at frame column 500, so x 100 shows column 600, which is blue. Only 500
    // columns are printed there, and x 900 stays white paper.
    EXPECT_EQ(PixelAt(pdf, 3, 100, 700), "0 0 255");
    EXPECT_EQ(PixelAt(pdf, 3, 900, 700), "255 255 255");
}

}  // namespace
