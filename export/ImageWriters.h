#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Writers of a captured frame: width x height pixels, 4 bytes each in the order blue, green, red,
// alpha, rows from the top, no padding. Each opens exactly the UTF-8 path it is given, returns
// false on any failure and leaves nothing open or allocated behind.

// A picture handed to a writer a row at a time, so that it need not lie in one packed buffer:
// row(y, scratch) gives row y's width x 4 bytes (blue, green, red, alpha, not premultiplied),
// either where they lie or written into scratch (width * 4 bytes).
struct ImageRows {
    int width = 0;
    int height = 0;
    std::function<const uint8_t*(int y, uint8_t* scratch)> row;
};

// Picks the writer by the text after the last "." of outputPath (the whole path without one),
// compared without regard to case: "jpg"/"jpeg", "bmp", "png". Any other extension logs
// "File Extension Fail", writes nothing and returns false.
bool SaveImageFile(const std::string& outputPath, const uint8_t* buffer, int width, int height);
bool SaveImageFile(const std::string& outputPath, const ImageRows& rows);

// PNG through libpng; channels 1 (grey), 3 or 4 (blue-green-red[-alpha], stored as RGB[A]).
bool WritePng(const std::string& path, int channels, int width, int height, const uint8_t* data);
// PNG of blue-green-red-alpha rows.
bool WritePng(const std::string& path, const ImageRows& rows);

// Baseline JPEG at quality 100 through libjpeg; the alpha byte is ignored.
bool WriteJpeg(const std::string& path, int width, int height, const uint8_t* data);
bool WriteJpeg(const std::string& path, const ImageRows& rows);

// Uncompressed 32-bit BMP stored top-down (negative height), pixels as captured.
bool WriteBmp(const std::string& path, int width, int height, const uint8_t* data);
bool WriteBmp(const std::string& path, const ImageRows& rows);
