// The image writers on a frame the size of a large export (12,000 x 4,000), packed and as the
// snapshot's surface the program writes from, and printing A4 pages at 300 dpi into a PDF file:
// what one exported or printed page costs once the frame is captured.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "export/ImageWriters.h"
#include "export/OVGTKPrintBackend.h"
#include "export/OVGTKPrintManager.h"
#include "host/OffscreenView.h"

namespace {

// Mostly flat colour with lane stripes and event boxes, as a timeline frame looks.
std::vector<uint8_t> TimelineFrame(int width, int height)
{
    std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &frame[(static_cast<size_t>(y) * width + x) * 4];
            bool lane = (y / 40) % 2 == 0;
            bool box = (x % 300) < 180 && (y % 40) > 8 && (y % 40) < 32;
            p[0] = box ? static_cast<uint8_t>(60 + (x / 300) % 150) : (lane ? 245 : 235);
            p[1] = box ? 120 : (lane ? 245 : 235);
            p[2] = box ? static_cast<uint8_t>(200 - (y / 40) % 100) : (lane ? 245 : 235);
            p[3] = 255;
        }
    return frame;
}

std::string TempPath(const std::string& name)
{
    return (std::filesystem::temp_directory_path() / ("orvel-bench-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

void BM_WriteImage(benchmark::State& state, const char* extension)
{
    const int width = 12000;
    const int height = 4000;
    static const std::vector<uint8_t> frame = TimelineFrame(width, height);
    std::string path = TempPath(std::string("frame.") + extension);
    for (auto _ : state) {
        bool ok = SaveImageFile(path, frame.data(), width, height);
        if (!ok)
            state.SkipWithError("write failed");
    }
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    std::filesystem::remove(path);
}
BENCHMARK_CAPTURE(BM_WriteImage, png, "png")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_WriteImage, jpeg, "jpg")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_WriteImage, bmp, "bmp")->Unit(benchmark::kMillisecond)->Iterations(1);

// The same frame as the program hands it over: a snapshot's premultiplied pixels (opaque here, so
// the same bytes) with rows as cairo pads them, read a row at a time and converted on the way (no
// packed copy of the picture).
void BM_WriteSnapshot(benchmark::State& state, const char* extension)
{
    const int width = 12000;
    const int height = 4000;
    static const std::vector<uint8_t> frame = TimelineFrame(width, height);
    const size_t stride = static_cast<size_t>(cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width));
    auto pixels = std::make_shared<std::vector<uint8_t>>(stride * height);
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels->data() + static_cast<size_t>(y) * stride, frame.data() + static_cast<size_t>(y) * width * 4,
                    static_cast<size_t>(width) * 4);
    OffscreenView::Frame snapshot;
    snapshot.width = width;
    snapshot.height = height;
    snapshot.premultiplied = std::shared_ptr<const uint8_t>(pixels, pixels->data());
    snapshot.stride = stride;
    const ImageRows rows{width, height, [&](int y, uint8_t* scratch) { return snapshot.Row(y, scratch); }};
    std::string path = TempPath(std::string("snapshot.") + extension);
    for (auto _ : state) {
        bool ok = SaveImageFile(path, rows);
        if (!ok)
            state.SkipWithError("write failed");
    }
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    std::filesystem::remove(path);
}
BENCHMARK_CAPTURE(BM_WriteSnapshot, png, "png")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_WriteSnapshot, jpeg, "jpg")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_WriteSnapshot, bmp, "bmp")->Unit(benchmark::kMillisecond)->Iterations(1);

// A4 at 300 dpi without margins: 2480 x 3507 printer pixels a sheet; a document of 3 x 2 sheets.
void BM_PrintA4PagesToPdf(benchmark::State& state)
{
    GtkPrintSettings* settings = gtk_print_settings_new();
    std::string pdf = TempPath("print.pdf");
    char* uri = g_filename_to_uri(pdf.c_str(), nullptr, nullptr);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_free(uri);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set_resolution(settings, 300);
    GtkPageSetup* setup = gtk_page_setup_new();
    GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
    gtk_page_setup_set_paper_size(setup, a4);
    gtk_paper_size_free(a4);
    for (auto set : {gtk_page_setup_set_top_margin, gtk_page_setup_set_bottom_margin, gtk_page_setup_set_left_margin,
                     gtk_page_setup_set_right_margin})
        set(setup, 0, GTK_UNIT_INCH);
    int pages = 0;
    for (auto _ : state) {
        OVGTKPrintBackend backend(settings, setup);
        PrintDialogResult result = backend.GetDialogResult();
        static const std::vector<uint8_t> frame = TimelineFrame(result.printableWidth, result.printableHeight);
        bool finished = false;
        OVGTKPrintManager manager(backend, [&] { finished = true; });
        manager.BeginDocument(result, "bench", result.printableWidth * 3, result.printableHeight * 2);
        for (int i = 0; i < manager.GetPageCount(); ++i) {
            PrintBitmap bitmap{result.printableWidth, result.printableHeight, frame};
            manager.PrintPage(std::move(bitmap), 0, 0, result.printableWidth, result.printableHeight);
        }
        manager.EndDocument();
        pages = manager.GetPageCount();
        if (!finished)
            state.SkipWithError("the PDF job did not end");
    }
    state.counters["pages"] = pages;
    state.counters["s/page"] =
        benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    std::filesystem::remove(pdf);
    g_object_unref(settings);
    g_object_unref(setup);
}
BENCHMARK(BM_PrintA4PagesToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
