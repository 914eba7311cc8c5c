/*
 * Hands out a captured picture row by row as straight-alpha BGRA, whichever buffer holds it; a set
 * premultiplied pointer selects the snapshot form in both functions.
 */
#include "host/OffscreenView.h"

#include <cstring>

bool OffscreenView::Frame::HasPixels() const
{
    if (width <= 0 || height <= 0)
        return false;
    // Widened to size_t before multiplying, so a large picture does not overflow int.
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    if (premultiplied)
        return stride >= rowBytes;
    return bgra.size() == rowBytes * static_cast<size_t>(height);
}

const uint8_t* OffscreenView::Frame::Row(int y, uint8_t* scratch) const
{
    if (!premultiplied)
        return bgra.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
    const uint8_t* in = premultiplied.get() + static_cast<size_t>(y) * stride;
    uint8_t* out = scratch;
    for (int column = 0; column < width; ++column) {
        // Native-endian 32-bit pixels, as the snapshot's image surface stores them.
        uint32_t pixel = 0;
        std::memcpy(&pixel, in + static_cast<size_t>(column) * 4, 4);
        const uint32_t alpha = opaque ? 255 : (pixel >> 24) & 0xff;
        uint32_t red = (pixel >> 16) & 0xff;
        uint32_t green = (pixel >> 8) & 0xff;
        uint32_t blue = pixel & 0xff;
        // Divides the alpha back out, rounding to nearest: alpha 128 with red 64 gives (16320 +
        // 64) / 128 = 128. Alpha 0 would divide by zero. A channel above its alpha passes 255,
        // hence the caps below.
        if (alpha != 255 && alpha != 0) {
            red = (red * 255 + alpha / 2) / alpha;
            green = (green * 255 + alpha / 2) / alpha;
            blue = (blue * 255 + alpha / 2) / alpha;
        }
        *out++ = static_cast<uint8_t>(blue > 255 ? 255 : blue);
        *out++ = static_cast<uint8_t>(green > 255 ? 255 : green);
        *out++ = static_cast<uint8_t>(red > 255 ? 255 : red);
        *out++ = static_cast<uint8_t>(alpha);
    }
    return scratch;
}
