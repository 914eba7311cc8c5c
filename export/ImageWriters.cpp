#include "export/ImageWriters.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <jpeglib.h>
#include <png.h>

#include "foundation/AtomicFile.h"
#include "foundation/SystemInfo.h"

namespace {

void ReportOpenFailure(const std::string& path, const AtomicWriteResult& result)
{
    if (result.stage == AtomicWriteResult::Stage::Open)
        std::fprintf(stderr, "can't open %s\n", path.c_str());
}

std::string LowerExtension(const std::string& path)
{
    size_t dot = path.rfind('.');
    std::string extension = dot == std::string::npos ? path : path.substr(dot + 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

bool ValidFrame(int width, int height, const uint8_t* data)
{
    return data != nullptr && width > 0 && height > 0;
}

// libpng reports errors by longjmp to the setjmp in WritePngTo; the sink's failures become
// libpng errors so they take the same way out.
void PngWrite(png_structp png, png_bytep bytes, png_size_t length)
{
    auto* sink = static_cast<AtomicFileSink*>(png_get_io_ptr(png));
    if (!sink->Write(std::string_view(reinterpret_cast<const char*>(bytes), length)))
        png_error(png, "write failed");
}

void PngFlush(png_structp) {}

// Everything here is plain data: a longjmp out of libpng skips no destructor.
bool WritePngTo(AtomicFileSink& sink, int channels, int width, int height, const uint8_t* data)
{
    int colorType = 0;
    switch (channels) {
        case 1:
            colorType = PNG_COLOR_TYPE_GRAY;
            break;
        case 3:
            colorType = PNG_COLOR_TYPE_RGB;
            break;
        case 4:
            colorType = PNG_COLOR_TYPE_RGB_ALPHA;
            break;
        default:
            std::fprintf(stderr, "channel error\n");
            return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        std::free(rows);
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, PngWrite, PngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    if (channels > 1)
        png_set_bgr(png);
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * static_cast<size_t>(height)));
    if (rows == nullptr)
        png_error(png, "out of memory");
    size_t stride = static_cast<size_t>(channels) * static_cast<size_t>(width);
    for (int i = 0; i < height; ++i)
        rows[i] = const_cast<png_bytep>(data) + stride * static_cast<size_t>(i);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    std::free(rows);
    png_destroy_write_struct(&png, &info);
    return true;
}

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void JpegErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Encodes into memory that libjpeg allocates; *out is freed by the caller whatever the result.
bool EncodeJpeg(int width, int height, const uint8_t* data, unsigned char** out, unsigned long* size)
{
    jpeg_compress_struct cinfo;
    JpegError error;
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegErrorExit;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, out, size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRA;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    size_t stride = static_cast<size_t>(width) * 4;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(data + stride * cinfo.next_scanline);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

void PutLittleEndian(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

bool SaveImageFile(const std::string& outputPath, const uint8_t* buffer, int width, int height)
{
    std::string extension = LowerExtension(outputPath);
    if (extension == "jpg" || extension == "jpeg")
        return WriteJpeg(outputPath, width, height, buffer);
    if (extension == "bmp")
        return WriteBmp(outputPath, width, height, buffer);
    if (extension == "png")
        return WritePng(outputPath, 4, width, height, buffer);
    if (gSystemInfo != nullptr)
        gSystemInfo->Log("File Extension Fail");
    return false;
}

bool WritePng(const std::string& path, int channels, int width, int height, const uint8_t* data)
{
    if (!ValidFrame(width, height, data))
        return false;
    if (channels != 1 && channels != 3 && channels != 4) {
        std::fprintf(stderr, "channel error\n");
        return false;
    }
    AtomicWriteResult result = WriteFileAtomicallyWith(
        path, [&](AtomicFileSink& sink) { return WritePngTo(sink, channels, width, height, data); });
    ReportOpenFailure(path, result);
    return result.Ok();
}

bool WriteJpeg(const std::string& path, int width, int height, const uint8_t* data)
{
    if (!ValidFrame(width, height, data))
        return false;
    unsigned char* encoded = nullptr;
    unsigned long size = 0;
    bool encodedOk = EncodeJpeg(width, height, data, &encoded, &size);
    AtomicWriteResult result;
    if (encodedOk)
        result = WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(encoded), size));
    std::free(encoded);
    if (!encodedOk)
        return false;
    ReportOpenFailure(path, result);
    return result.Ok();
}

bool WriteBmp(const std::string& path, int width, int height, const uint8_t* data)
{
    if (!ValidFrame(width, height, data))
        return false;
    uint64_t pixelBytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
    if (pixelBytes > 0xffffffffull - 54)
        return false;  // the size fields hold 32 bits
    std::string header;
    header += "BM";
    PutLittleEndian(header, static_cast<uint32_t>(54 + pixelBytes), 4);
    PutLittleEndian(header, 0, 4);  // two reserved 16-bit fields
    PutLittleEndian(header, 54, 4);
    PutLittleEndian(header, 40, 4);
    PutLittleEndian(header, static_cast<uint32_t>(width), 4);
    PutLittleEndian(header, static_cast<uint32_t>(-height), 4);  // negative: rows stored top-down
    PutLittleEndian(header, 1, 2);
    PutLittleEndian(header, 32, 2);
    PutLittleEndian(header, 0, 4);  // uncompressed
    PutLittleEndian(header, 0, 4);  // image size
    PutLittleEndian(header, 1, 4);  // pixels per metre, horizontal and vertical
    PutLittleEndian(header, 1, 4);
    PutLittleEndian(header, 0, 4);  // colours used
    PutLittleEndian(header, 0, 4);  // important colours
    AtomicWriteResult result = WriteFileAtomicallyWith(path, [&](AtomicFileSink& sink) {
        return sink.Write(header) &&
               sink.Write(std::string_view(reinterpret_cast<const char*>(data), static_cast<size_t>(pixelBytes)));
    });
    return result.Ok();
}
