// Frames taken from cairo's image surfaces: premultiplied native-endian ARGB becomes blue,
// green, red, alpha without premultiplication and without row padding.

#include "host/OVWKOffscreenView.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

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
    ASSERT_EQ(frame.bgra.size(), static_cast<size_t>(width * height * 4));
    for (int i = 0; i < width * height; ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i % 5];
        const uint8_t* p = &frame.bgra[static_cast<size_t>(i) * 4];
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

TEST(OffscreenViewFrameTests, NoSurfaceGivesAnEmptyFrame)
{
    const OffscreenView::Frame frame = OVWKOffscreenView::FrameFromSurface(nullptr);
    EXPECT_EQ(frame.width, 0);
    EXPECT_TRUE(frame.bgra.empty());
    cairo_surface_t* a8 = cairo_image_surface_create(CAIRO_FORMAT_A8, 2, 2);
    EXPECT_TRUE(OVWKOffscreenView::FrameFromSurface(a8).bgra.empty());
    cairo_surface_destroy(a8);
}

}  // namespace
