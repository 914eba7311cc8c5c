#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "export/ImageWriters.h"

namespace {

namespace fs = std::filesystem;

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "orvel-images-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    size_t EntryCount() const
    {
        return static_cast<size_t>(std::distance(fs::directory_iterator(path), fs::directory_iterator()));
    }

private:
    std::string path;
};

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
    int status = ::pclose(pipe);
    if (status != 0)
        out = "exit " + std::to_string(status) + ": " + out;
    return out;
}

std::string ReadImage(const std::string& kind, const std::string& path)
{
    return RunCommand("/usr/bin/python3 " + std::string(ORVEL_FIXTURES) + "/read_image.py " + kind + " '" + path + "'");
}

std::string Hex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

// 3 x 2 pixels, blue-green-red-alpha, with a half-transparent and a fully transparent pixel so a
// lost or swapped channel shows.
const std::vector<uint8_t> kFrame = {
    0x10, 0x20, 0x30, 0xff, 0xff, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x80,  // top row
    0x00, 0x00, 0xff, 0x00, 0x80, 0x81, 0x82, 0xff, 0xfe, 0xfd, 0xfc, 0x01,  // bottom row
};

// The frame as RGBA: each pixel's first and third bytes exchanged.
std::vector<uint8_t> AsRgba(const std::vector<uint8_t>& bgra)
{
    std::vector<uint8_t> out = bgra;
    for (size_t i = 0; i + 3 < out.size(); i += 4)
        std::swap(out[i], out[i + 2]);
    return out;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ImageWriters, PngHoldsTheFramesPixelsAsRgba)
{
    TempFolder folder;
    std::string path = folder / "frame.png";
    ASSERT_TRUE(WritePng(path, 4, 3, 2, kFrame.data()));
    std::string check = RunCommand("pngcheck -q '" + path + "' 2>&1");
    EXPECT_EQ(check, "") << check;
    EXPECT_EQ(ReadImage("png", path), "3 2 6\n" + Hex(AsRgba(kFrame)) + "\n");
}

TEST(ImageWriters, BmpStoresTopDownPixelsAsCaptured)
{
    TempFolder folder;
    std::string path = folder / "frame.bmp";
    ASSERT_TRUE(WriteBmp(path, 3, 2, kFrame.data()));
    // magic, file size, reserved, offset, actual length; header size, width, height, planes, bits,
    // compression, image size, resolution x and y, colours used, important colours.
    EXPECT_EQ(ReadImage("bmp", path), "BM 78 0 54 78 40 3 -2 1 32 0 0 1 1 0 0\n" + Hex(kFrame) + "\n");
}

TEST(ImageWriters, TwoByTwoBmpIsSeventyBytes)
{
    TempFolder folder;
    std::vector<uint8_t> frame(2 * 2 * 4, 0x7f);
    ASSERT_TRUE(WriteBmp(folder / "small.bmp", 2, 2, frame.data()));
    EXPECT_EQ(fs::file_size(folder / "small.bmp"), 70u);
}

// Decodes a binary PPM (what djpeg writes) into RGB bytes.
std::vector<uint8_t> ParsePpm(const std::string& bytes, int& width, int& height)
{
    std::istringstream in(bytes);
    std::string magic;
    int maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    in.get();
    std::vector<uint8_t> rgb;
    if (magic != "P6")
        return rgb;
    rgb.resize(static_cast<size_t>(width) * height * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    return rgb;
}

TEST(ImageWriters, JpegDecodesCloseToTheFrame)
{
    TempFolder folder;
    std::string path = folder / "frame.jpg";
    // Chroma is subsampled by the library's defaults: gentle colours keep the tolerance meaningful;
    // the alpha byte must be ignored, not read as a colour.
    const std::vector<uint8_t> frame = {
        0x40, 0x60, 0x80, 0x00, 0x44, 0x62, 0x84, 0xff, 0x48, 0x66, 0x88, 0x10,  //
        0x30, 0x50, 0x70, 0xff, 0x34, 0x54, 0x74, 0x80, 0x38, 0x58, 0x78, 0xff,  //
    };
    ASSERT_TRUE(WriteJpeg(path, 3, 2, frame.data()));
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb = ParsePpm(RunCommand("djpeg -pnm '" + path + "'"), width, height);
    ASSERT_EQ(width, 3);
    ASSERT_EQ(height, 2);
    ASSERT_EQ(rgb.size(), 18u);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(rgb[i * 3 + 0], frame[i * 4 + 2], 6);  // red
        EXPECT_NEAR(rgb[i * 3 + 1], frame[i * 4 + 1], 6);  // green
        EXPECT_NEAR(rgb[i * 3 + 2], frame[i * 4 + 0], 6);  // blue
    }
}

// A frame read a row at a time, as a snapshot's is: the rows lie padded in a larger buffer and
// each one is handed over in the writer's scratch row. Every format must write the same file as
// from the packed frame, and the PNG must read back as the frame.
TEST(ImageWriters, RowsGivenOneAtATimeWriteTheSameFiles)
{
    const size_t rowBytes = 3 * 4;
    const size_t stride = rowBytes + 8;
    std::vector<uint8_t> padded(stride * 2, 0xee);
    for (size_t y = 0; y < 2; ++y)
        std::copy(kFrame.begin() + static_cast<std::ptrdiff_t>(y * rowBytes),
                  kFrame.begin() + static_cast<std::ptrdiff_t>((y + 1) * rowBytes),
                  padded.begin() + static_cast<std::ptrdiff_t>(y * stride));
    std::vector<int> asked;
    const ImageRows rows{3, 2, [&](int y, uint8_t* scratch) {
                             asked.push_back(y);
                             std::copy_n(padded.data() + stride * static_cast<size_t>(y), rowBytes, scratch);
                             return static_cast<const uint8_t*>(scratch);
                         }};
    for (const char* extension : {"png", "jpg", "bmp"}) {
        SCOPED_TRACE(extension);
        TempFolder folder;
        asked.clear();
        ASSERT_TRUE(SaveImageFile(folder / (std::string("rows.") + extension), rows));
        EXPECT_EQ(asked, (std::vector<int>{0, 1}));
        ASSERT_TRUE(SaveImageFile(folder / (std::string("packed.") + extension), kFrame.data(), 3, 2));
        const std::string written = ReadFile(folder / (std::string("rows.") + extension));
        EXPECT_FALSE(written.empty());
        EXPECT_EQ(written, ReadFile(folder / (std::string("packed.") + extension)));
    }
    TempFolder folder;
    ASSERT_TRUE(WritePng(folder / "rows.png", rows));
    EXPECT_EQ(ReadImage("png", folder / "rows.png"), "3 2 6\n" + Hex(AsRgba(kFrame)) + "\n");
    EXPECT_FALSE(WritePng(folder / "none.png", ImageRows{3, 2, nullptr}));
    EXPECT_FALSE(WriteBmp(folder / "empty.bmp", ImageRows{0, 2, rows.row}));
}

TEST(ImageWriters, ExtensionPicksTheWriter)
{
    struct Case {
        const char* name;
        const char* magic;  // the file's first bytes, "" when nothing may be written
    };
    const Case kCases[] = {
        {"a.PNG", "\x89PNG"},
        {"b.png", "\x89PNG"},
        {"c.jpeg", "\xff\xd8\xff"},
        {"d.JPG", "\xff\xd8\xff"},
        {"e.Bmp", "BM"},
        {"Zeitleiste ä Ω.bmp", "BM"},
        {"f.gif", ""},
        {"nodot", ""},
        {"g.png.txt", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        std::string path = folder / c.name;
        testing::internal::CaptureStdout();
        bool written = SaveImageFile(path, kFrame.data(), 3, 2);
        std::string logged = testing::internal::GetCapturedStdout();
        if (*c.magic == '\0') {
            EXPECT_FALSE(written);
            EXPECT_EQ(folder.EntryCount(), 0u);
            EXPECT_NE(logged.find("File Extension Fail"), std::string::npos) << logged;
        } else {
            EXPECT_TRUE(written);
            EXPECT_EQ(ReadFile(path).rfind(c.magic, 0), 0u);
            EXPECT_EQ(logged.find("File Extension Fail"), std::string::npos);
        }
    }
}

TEST(ImageWriters, UnwritablePathReturnsFalseAndKeepsTheOldFile)
{
    TempFolder folder;
    // A file where a folder should be: nothing can be created below it, even as root.
    std::ofstream(folder / "plain") << "x";
    const char* kNames[] = {"plain/out.png", "plain/out.jpg", "plain/out.bmp", "missing/out.png"};
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(SaveImageFile(folder / name, kFrame.data(), 3, 2));
        std::string errors = testing::internal::GetCapturedStderr();
        if (std::string(name).find(".bmp") == std::string::npos) {
            EXPECT_NE(errors.find("can't open " + (folder / name)), std::string::npos) << errors;
        }
    }
    EXPECT_EQ(ReadFile(folder / "plain"), "x");
}

TEST(ImageWriters, PngRefusesOtherChannelCounts)
{
    TempFolder folder;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(WritePng(folder / "two.png", 2, 3, 2, kFrame.data()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "channel error\n");
    EXPECT_EQ(folder.EntryCount(), 0u);
}

TEST(ImageWriters, PngOfOtherChannelCountsReadsBack)
{
    TempFolder folder;
    const std::vector<uint8_t> grey = {0, 50, 100, 150, 200, 255};
    ASSERT_TRUE(WritePng(folder / "grey.png", 1, 3, 2, grey.data()));
    EXPECT_EQ(ReadImage("png", folder / "grey.png"), "3 2 0\n" + Hex(grey) + "\n");
    const std::vector<uint8_t> bgr = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    ASSERT_TRUE(WritePng(folder / "rgb.png", 3, 3, 2, bgr.data()));
    std::vector<uint8_t> rgb = bgr;
    for (size_t i = 0; i < rgb.size(); i += 3)
        std::swap(rgb[i], rgb[i + 2]);
    EXPECT_EQ(ReadImage("png", folder / "rgb.png"), "3 2 2\n" + Hex(rgb) + "\n");
}

TEST(ImageWriters, LargerFrameReadsBackExactly)
{
    // Wide enough for libpng to choose every row filter and to write several data chunks.
    TempFolder folder;
    const int width = 301;
    const int height = 97;
    std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 4);
    uint32_t state = 12345;
    for (size_t i = 0; i < frame.size(); ++i) {
        state = state * 1103515245u + 12345u;
        frame[i] = static_cast<uint8_t>((i % 7 == 0) ? (state >> 24) : (i / 4 % width));
    }
    ASSERT_TRUE(WritePng(folder / "big.png", 4, width, height, frame.data()));
    EXPECT_EQ(ReadImage("png", folder / "big.png"),
              std::to_string(width) + " " + std::to_string(height) + " 6\n" + Hex(AsRgba(frame)) + "\n");
    ASSERT_TRUE(WriteBmp(folder / "big.bmp", width, height, frame.data()));
    EXPECT_EQ(fs::file_size(folder / "big.bmp"), 54u + frame.size());
}

// The encoder's output goes to the file a buffer at a time: a file of several buffers must come
// out whole, every buffer and the last part one in order (djpeg warns of a cut or damaged file).
TEST(ImageWriters, JpegOfManyWriteBuffersIsWhole)
{
    TempFolder folder;
    const int width = 400;
    const int height = 300;
    std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 4);
    uint32_t state = 7;
    for (uint8_t& b : frame) {
        state = state * 1103515245u + 12345u;
        b = static_cast<uint8_t>(state >> 24);
    }
    const std::string path = folder / "noise.jpg";
    ASSERT_TRUE(WriteJpeg(path, width, height, frame.data()));
    EXPECT_GT(fs::file_size(path), 3u * 64u * 1024u);
    const std::string decoded = RunCommand("djpeg -pnm '" + path + "' 2>&1 >/dev/null; echo end");
    EXPECT_EQ(decoded, "end\n");
    int decodedWidth = 0;
    int decodedHeight = 0;
    EXPECT_EQ(ParsePpm(RunCommand("djpeg -pnm '" + path + "'"), decodedWidth, decodedHeight).size(),
              static_cast<size_t>(width) * height * 3);
    EXPECT_EQ(decodedWidth, width);
    EXPECT_EQ(decodedHeight, height);
}

TEST(ImageWriters, WriteFailingHalfWayReturnsFalseAndKeepsTheOldFile)
{
    // A frame of noise, so that every format's file is far larger than the limit below.
    const int width = 200;
    const int height = 100;
    std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 4);
    uint32_t state = 99;
    for (uint8_t& b : frame) {
        state = state * 1103515245u + 12345u;
        b = static_cast<uint8_t>(state >> 24);
    }
    for (const char* name : {"out.png", "out.jpg", "out.bmp"}) {
        SCOPED_TRACE(name);
        TempFolder folder;
        std::ofstream(folder / name) << "precious";
        // As on a full disk: writes past 1000 bytes fail (EFBIG, the signal ignored).
        struct rlimit saved {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = 1000;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        bool written = SaveImageFile(folder / name, frame.data(), width, height);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        EXPECT_FALSE(written);
        EXPECT_EQ(ReadFile(folder / name), "precious");
        EXPECT_EQ(folder.EntryCount(), 1u);  // no temporary file left
    }
}

}  // namespace
