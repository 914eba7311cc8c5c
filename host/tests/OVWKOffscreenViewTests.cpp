// Frames taken from cairo's image surfaces: read in place, premultiplied native-endian ARGB comes
// out a row at a time as blue, green, red, alpha without premultiplication or row padding.

#include "host/OVWKOffscreenView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "host/tests/HostTestSupport.h"

namespace {

// The frame's rows, one after another, read as a writer reads them.
std::vector<uint8_t> PackedRows(const OffscreenView::Frame& frame)
{
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> scratch(static_cast<size_t>(frame.width) * 4);
    for (int y = 0; y < frame.height; ++y) {
        const uint8_t* row = frame.Row(y, scratch.data());
        pixels.insert(pixels.end(), row, row + scratch.size());
    }
    return pixels;
}

TEST(OffscreenViewFrameTests, PixelsAreUnpremultipliedAndRowsPacked)
{
    struct Case {
        uint8_t alpha, red, green, blue;  // straight colour, as the frame must hold it
    };
    const Case cases[] = {
        {255, 10, 200, 30}, {128, 255, 0, 64}, {0, 0, 0, 0}, {1, 255, 255, 255}, {200, 100, 50, 25},
    };
    const int width = 3;  // 12 bytes a row: cairo pads rows to its stride
    const int height = 2;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_surface_flush(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    std::memset(data, 0, static_cast<size_t>(stride) * height);
    for (int i = 0; i < width * height; ++i) {
        const Case& c = cases[i % 5];
        // Premultiplied as cairo stores it, rounded to nearest.
        auto pre = [&](int v) { return static_cast<uint32_t>((v * c.alpha + 127) / 255); };
        const uint32_t pixel =
            (static_cast<uint32_t>(c.alpha) << 24) | (pre(c.red) << 16) | (pre(c.green) << 8) | pre(c.blue);
        std::memcpy(data + (i / width) * stride + (i % width) * 4, &pixel, 4);
    }
    cairo_surface_mark_dirty(surface);

    const OffscreenView::Frame frame = OVWKOffscreenView::FrameFromSurface(surface);
    cairo_surface_destroy(surface);
    ASSERT_EQ(frame.width, width);
    ASSERT_EQ(frame.height, height);
    ASSERT_TRUE(frame.HasPixels());
    const std::vector<uint8_t> pixels = PackedRows(frame);
    for (int i = 0; i < width * height; ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i % 5];
        const uint8_t* p = &pixels[static_cast<size_t>(i) * 4];
        EXPECT_EQ(p[3], c.alpha);
        // Premultiplying loses precision at low alpha; within what the stored byte allows.
        const int tolerance = c.alpha == 0 ? 0 : 255 / c.alpha + 1;
        if (c.alpha == 0) {
            EXPECT_EQ(p[0] + p[1] + p[2], 0);
            continue;
        }
        EXPECT_NEAR(p[0], c.blue, tolerance);
        EXPECT_NEAR(p[1], c.green, tolerance);
        EXPECT_NEAR(p[2], c.red, tolerance);
    }
}

TEST(OffscreenViewFrameTests, LimitsKeepTheTopLeftBlockWithRowsPacked)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 3, 3);
    cairo_surface_flush(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            // Opaque, blue byte = 10 * x + y: each pixel names its place.
            const uint32_t pixel = 0xff000000u | static_cast<uint32_t>(10 * x + y);
            std::memcpy(data + y * stride + x * 4, &pixel, 4);
        }
    }
    cairo_surface_mark_dirty(surface);
    struct Case {
        int maxWidth, maxHeight, width, height;
    };
    const Case cases[] = {{2, 1, 2, 1}, {0, 2, 3, 2}, {5, 0, 3, 3}, {1, 9, 1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.maxWidth) + " x " + std::to_string(c.maxHeight));
        const OffscreenView::Frame frame = OVWKOffscreenView::FrameFromSurface(surface, c.maxWidth, c.maxHeight);
        ASSERT_EQ(frame.width, c.width);
        ASSERT_EQ(frame.height, c.height);
        const std::vector<uint8_t> pixels = PackedRows(frame);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(c.width * c.height * 4));
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x)
                EXPECT_EQ(pixels[(static_cast<size_t>(y) * c.width + x) * 4], 10 * x + y);
        }
    }
    cairo_surface_destroy(surface);
}

TEST(OffscreenViewFrameTests, NoSurfaceGivesAnEmptyFrame)
{
    const OffscreenView::Frame frame = OVWKOffscreenView::FrameFromSurface(nullptr);
    EXPECT_EQ(frame.width, 0);
    EXPECT_FALSE(frame.HasPixels());
    EXPECT_FALSE(frame.premultiplied);
    cairo_surface_t* a8 = cairo_image_surface_create(CAIRO_FORMAT_A8, 2, 2);
    EXPECT_FALSE(OVWKOffscreenView::FrameFromSurface(a8).HasPixels());
    cairo_surface_destroy(a8);
}

// A full-size snapshot is not copied: the frame reads the surface's own buffer, keeps it alive
// after its creator lets go, and leaves it as it was. A surface without alpha reads as opaque
// whatever its unused byte holds.
TEST(OffscreenViewFrameTests, FrameReadsTheSurfacesOwnPixelsAndKeepsThemAlive)
{
    struct Case {
        cairo_format_t format;
        uint32_t stored;
        std::array<int, 4> bgra;  // worked out by hand: 0x40 * 255 / 0x80, rounded, is 0x80
    };
    const Case cases[] = {
        {CAIRO_FORMAT_ARGB32, 0x80402010u, {0x20, 0x40, 0x80, 0x80}},
        {CAIRO_FORMAT_ARGB32, 0x00000000u, {0, 0, 0, 0}},
        {CAIRO_FORMAT_RGB24, 0x00402010u, {0x10, 0x20, 0x40, 0xff}},
        {CAIRO_FORMAT_RGB24, 0x12402010u, {0x10, 0x20, 0x40, 0xff}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + " " + std::to_string(c.stored));
        cairo_surface_t* surface = cairo_image_surface_create(c.format, 5, 3);
        cairo_surface_flush(surface);
        unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                std::memcpy(data + y * stride + x * 4, &c.stored, 4);
        cairo_surface_mark_dirty(surface);
        const std::vector<uint8_t> before(data, data + static_cast<size_t>(stride) * 3);

        OffscreenView::Frame frame = OVWKOffscreenView::FrameFromSurface(surface, 4, 2);
        EXPECT_EQ(frame.premultiplied.get(), data);
        EXPECT_EQ(frame.stride, static_cast<size_t>(stride));
        EXPECT_TRUE(frame.bgra.empty());
        cairo_surface_destroy(
            surface);  // the frame's reference keeps the pixels (ASan sees a use after free otherwise)
        const std::vector<uint8_t> pixels = PackedRows(frame);
        ASSERT_EQ(pixels.size(), 4u * 2u * 4u);
        for (size_t i = 0; i < pixels.size(); i += 4)
            EXPECT_EQ((std::array<int, 4>{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]}), c.bgra);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), frame.premultiplied.get()));
    }
}

struct ViewClient : OffscreenViewClient {
    bool loaded = false;
    bool settled = false;
    void OnLoadFinished(OffscreenView&) override { loaded = true; }
    void OnSettled(OffscreenView&, double, double) override { settled = true; }
};

// A snapshot shows the page at the view's size (the test page's style sheet background and
// inline SVG); a document snapshot shows the whole document, however small the view.
TEST(OffscreenViewWindowTests, SnapshotsShowTheViewAndTheWholeDocument)
{
    if (!gtk_init_check(nullptr, nullptr))
        GTEST_SKIP() << "no display; these tests run under xvfb-run";
    UseTestPages();
    ViewClient client;
    OVWKOffscreenView view(client);
    view.SetSize(300, 200);
    view.LoadUrl("orvel-app://app/template.html?x=1");
    ASSERT_TRUE(RunMainLoopUntil([&] { return client.loaded; }, 20000));
    view.RequestSettled();
    ASSERT_TRUE(RunMainLoopUntil([&] { return client.settled; }, 20000));
    bool done = false;
    OffscreenView::Frame frame;
    view.Snapshot([&](bool succeeded, OffscreenView::Frame result) {
        done = true;
        EXPECT_TRUE(succeeded);
        frame = std::move(result);
    });
    ASSERT_TRUE(RunMainLoopUntil([&] { return done; }, 20000));
    ASSERT_EQ(frame.width, 300);
    ASSERT_EQ(frame.height, 200);
    std::vector<uint8_t> pixels = PackedRows(frame);
    const auto pixel = [&](int x, int y) {
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * 300 + x) * 4];
        return std::array<int, 4>{p[2], p[1], p[0], p[3]};
    };
    EXPECT_EQ(pixel(50, 50), (std::array<int, 4>{250, 20, 30, 255}));
    EXPECT_EQ(pixel(250, 50), (std::array<int, 4>{10, 120, 200, 255}));

    // A document larger than the view: its snapshot covers the document, not the view, and is
    // cut to the size asked for from the top-left corner (the block ends at 540 x 340).
    view.RunScript(
        "var block = document.createElement('div'); block.style.cssText = 'position: absolute; "
        "left: 500px; top: 300px; width: 40px; height: 40px; background: rgb(0, 200, 0)';"
        "document.body.appendChild(block);");
    client.settled = false;
    view.RequestSettled();
    ASSERT_TRUE(RunMainLoopUntil([&] { return client.settled; }, 20000));
    done = false;
    view.SnapshotDocument(520, 320, [&](bool succeeded, OffscreenView::Frame result) {
        done = true;
        EXPECT_TRUE(succeeded);
        frame = std::move(result);
    });
    ASSERT_TRUE(RunMainLoopUntil([&] { return done; }, 20000));
    ASSERT_EQ(frame.width, 520);
    ASSERT_EQ(frame.height, 320);
    // The snapshot's own buffer, read-only shared memory, is read where it lies.
    ASSERT_TRUE(frame.premultiplied);
    pixels = PackedRows(frame);
    ASSERT_EQ(pixels.size(), 520u * 320u * 4u);
    const auto at = [&](int x, int y) {
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * 520 + x) * 4];
        return std::array<int, 4>{p[2], p[1], p[0], p[3]};
    };
    EXPECT_EQ(at(50, 50), (std::array<int, 4>{250, 20, 30, 255}));
    EXPECT_EQ(at(400, 100), (std::array<int, 4>{10, 120, 200, 255}));
    EXPECT_EQ(at(519, 319), (std::array<int, 4>{0, 200, 0, 255}));
    EXPECT_EQ(at(499, 299), (std::array<int, 4>{10, 120, 200, 255}));
    view.Close();
}

}  // namespace
