/*
 * Turns a frame into a PNG, JPEG or BMP file, taking one row at a time from an ImageRows. Packed
 * buffers are wrapped as rows first, so both kinds of input meet in the same encoders. Input is
 * checked before the file is begun; then WriteFileAtomicallyWith runs the encoder against an
 * AtomicFileSink. The two C libraries report errors by longjmp, so their encoders hold plain data
 * only, free it by hand on both ways out, and turn a failed sink write into a library error.
 */
#include "export/ImageWriters.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "foundation/AtomicFile.h"
#include "foundation/SystemInfo.h"

namespace {

// Prints a message only when the file could not be opened; a failure at a later stage shows up
// just in the caller's false.
void ReportOpenFailure(const std::string& path, const AtomicWriteResult& result)
{
    if (result.stage == AtomicWriteResult::Stage::Open)
        std::fprintf(stderr, "can't open %s\n", path.c_str());
}

// Without a dot the whole path counts, so "png" alone yields "png", while "a.b/file" yields
// "b/file" and matches no writer. Only ASCII letters are lowered, which keeps the result
// independent of the locale.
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
    // The pointer is the sink that WritePngTo registered with png_set_write_fn.
    auto* sink = static_cast<AtomicFileSink*>(png_get_io_ptr(png));
    if (!sink->Write(std::string_view(reinterpret_cast<const char*>(bytes), length)))
        png_error(png, "write failed");
}

// Deliberately empty, but it must be passed: given a null flush function, libpng falls back to its
// own, which treats the I/O pointer as a FILE*.
void PngFlush(png_structp) {}

// Row y of a packed buffer of the given bytes per row.
std::function<const uint8_t*(int, uint8_t*)> PackedRows(const uint8_t* data, size_t rowBytes)
{
    // The lambda borrows data, which must outlive the write, and ignores the scratch row because
    // the pixels already lie packed. With 40 bytes per row, row 3 starts at byte 120.
    return [data, rowBytes](int y, uint8_t*) { return data + rowBytes * static_cast<size_t>(y); };
}

// Also refuses an empty row function, which is how SaveImageFile passes on a null buffer.
bool ValidRows(const ImageRows& rows)
{
    return rows.width > 0 && rows.height > 0 && rows.row;
}

// Everything here is plain data: a longjmp out of libpng skips no destructor. Rows are taken one
// at a time (into a scratch row where the source converts them), so no second picture is built.
bool WritePngTo(AtomicFileSink& sink, int channels, const ImageRows& rows)
{
    // Volatile: it lives across setjmp, and GCC's optimiser warns it could be clobbered otherwise.
    volatile int colorType = 0;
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
    // With null error handlers libpng uses its defaults: print the message, then longjmp to the
    // buffer set below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Changed after setjmp, so without volatile its value would be indeterminate after the jump.
    // It is null until the malloc, and free accepts null.
    png_bytep volatile scratch = nullptr;
    // Returns 0 when first called and non-zero when libpng jumps back. It has to come before the
    // writing calls below, since their errors land here.
    if (setjmp(png_jmpbuf(png))) {
        std::free(scratch);
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, PngWrite, PngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(rows.width), static_cast<png_uint_32>(rows.height), 8, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The rows hold blue first while PNG stores red first; libpng swaps them as it writes. Grey
    // has a single channel and nothing to swap.
    if (channels > 1)
        png_set_bgr(png);
    scratch = static_cast<png_bytep>(std::malloc(static_cast<size_t>(channels) * static_cast<size_t>(rows.width)));
    // png_error does not return, so the cleanup above also serves this case.
    if (scratch == nullptr)
        png_error(png, "out of memory");
    for (int y = 0; y < rows.height; ++y)
        png_write_row(png, rows.row(y, scratch));
    png_write_end(png, nullptr);
    std::free(scratch);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The manager must stay the first member: libjpeg hands back only a pointer to it, and
// JpegErrorExit casts that to the whole struct.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Replaces libjpeg's default handler, which ends the process. An error_exit must not return, hence
// the jump to WriteJpegTo.
void JpegErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// libjpeg's output goes straight to the file through a small buffer, so the encoded picture is
// never held whole in memory. A failed write becomes a libjpeg error and takes its way out.
struct JpegSink {
    // First member for the same reason as in JpegError: cinfo->dest is cast back to JpegSink.
    jpeg_destination_mgr manager;
    AtomicFileSink* sink;
    JOCTET buffer[64 * 1024];
};

void JpegSinkStart(j_compress_ptr cinfo)
{
    auto* sink = reinterpret_cast<JpegSink*>(cinfo->dest);
    sink->manager.next_output_byte = sink->buffer;
    sink->manager.free_in_buffer = sizeof sink->buffer;
}

// libjpeg calls this when the buffer is full. The whole buffer is written, whatever free_in_buffer
// says, because libjpeg does not keep its counters up to date for this call. TRUE means the data
// was taken; FALSE would suspend compression.
boolean JpegSinkFull(j_compress_ptr cinfo)
{
    auto* sink = reinterpret_cast<JpegSink*>(cinfo->dest);
    if (!sink->sink->Write(std::string_view(reinterpret_cast<const char*>(sink->buffer), sizeof sink->buffer)))
        cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
    sink->manager.next_output_byte = sink->buffer;
    sink->manager.free_in_buffer = sizeof sink->buffer;
    return TRUE;
}

// Runs from jpeg_finish_compress and writes the partly filled remainder: with 60000 of 65536 bytes
// free, 5536 are written.
void JpegSinkEnd(j_compress_ptr cinfo)
{
    auto* sink = reinterpret_cast<JpegSink*>(cinfo->dest);
    const size_t used = sizeof sink->buffer - sink->manager.free_in_buffer;
    if (!sink->sink->Write(std::string_view(reinterpret_cast<const char*>(sink->buffer), used)))
        cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
}

// Everything here is plain data: a longjmp out of libjpeg skips no destructor.
bool WriteJpegTo(AtomicFileSink& sink, const ImageRows& rows)
{
    jpeg_compress_struct cinfo;
    JpegError error;
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegErrorExit;
    // On the heap because of its 64 KB buffer. The pointer is not changed after setjmp, so it
    // needs no volatile, unlike scratch.
    auto* destination = static_cast<JpegSink*>(std::malloc(sizeof(JpegSink)));
    if (destination == nullptr)
        return false;
    destination->manager.init_destination = JpegSinkStart;
    destination->manager.empty_output_buffer = JpegSinkFull;
    destination->manager.term_destination = JpegSinkEnd;
    destination->sink = &sink;
    uint8_t* volatile scratch = nullptr;
    if (setjmp(error.jump)) {
        std::free(scratch);
        jpeg_destroy_compress(&cinfo);
        std::free(destination);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // Has to follow jpeg_create_compress, which clears the struct apart from its error manager.
    cinfo.dest = &destination->manager;
    cinfo.image_width = static_cast<JDIMENSION>(rows.width);
    cinfo.image_height = static_cast<JDIMENSION>(rows.height);
    cinfo.input_components = 4;
    // A libjpeg-turbo extension that reads the captured byte order directly, so rows need no
    // conversion here. It must be set before jpeg_set_defaults, which derives the file's colour
    // space from it.
    cinfo.in_color_space = JCS_EXT_BGRA;
    jpeg_set_defaults(&cinfo);
    // Comes after jpeg_set_defaults, which would otherwise reset the quality. TRUE limits the
    // tables to baseline values.
    jpeg_set_quality(&cinfo, 100, TRUE);
    scratch = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(rows.width) * 4));
    if (scratch == nullptr) {
        jpeg_destroy_compress(&cinfo);
        std::free(destination);
        return false;
    }
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline, which drives the loop. The cast only satisfies
    // libjpeg's signature; it reads the row.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rows.row(static_cast<int>(cinfo.next_scanline), scratch));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Still writes through JpegSinkEnd and can fail by longjmp, so both allocations must stay
    // alive until it returns.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::free(scratch);
    std::free(destination);
    return true;
}

// Lowest byte first, whatever the host's byte order: 54 in 4 bytes gives 36 00 00 00 in hex. bytes
// may be at most 4, as a larger shift of a 32-bit value is undefined.
void PutLittleEndian(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

bool SaveImageFile(const std::string& outputPath, const uint8_t* buffer, int width, int height)
{
    if (buffer == nullptr)
        return SaveImageFile(outputPath, ImageRows{width, height, nullptr});
    return SaveImageFile(outputPath, ImageRows{width, height, PackedRows(buffer, static_cast<size_t>(width) * 4)});
}

bool SaveImageFile(const std::string& outputPath, const ImageRows& rows)
{
    std::string extension = LowerExtension(outputPath);
    if (extension == "jpg" || extension == "jpeg")
        return WriteJpeg(outputPath, rows);
    if (extension == "bmp")
        return WriteBmp(outputPath, rows);
    if (extension == "png")
        return WritePng(outputPath, rows);
    if (gSystemInfo != nullptr)
        gSystemInfo->Log("File Extension Fail");
    return false;
}

bool WritePng(const std::string& path, int channels, int width, int height, const uint8_t* data)
{
    if (!ValidFrame(width, height, data))
        return false;
    // Repeats the check in WritePngTo so that a wrong channel count is refused before the file is
    // begun.
    if (channels != 1 && channels != 3 && channels != 4) {
        std::fprintf(stderr, "channel error\n");
        return false;
    }
    const ImageRows rows{width, height, PackedRows(data, static_cast<size_t>(channels) * static_cast<size_t>(width))};
    AtomicWriteResult result =
        WriteFileAtomicallyWith(path, [&](AtomicFileSink& sink) { return WritePngTo(sink, channels, rows); });
    ReportOpenFailure(path, result);
    return result.Ok();
}

bool WritePng(const std::string& path, const ImageRows& rows)
{
    if (!ValidRows(rows))
        return false;
    AtomicWriteResult result =
        WriteFileAtomicallyWith(path, [&](AtomicFileSink& sink) { return WritePngTo(sink, 4, rows); });
    ReportOpenFailure(path, result);
    return result.Ok();
}

bool WriteJpeg(const std::string& path, int width, int height, const uint8_t* data)
{
    if (!ValidFrame(width, height, data))
        return false;
    return WriteJpeg(path, ImageRows{width, height, PackedRows(data, static_cast<size_t>(width) * 4)});
}

bool WriteJpeg(const std::string& path, const ImageRows& rows)
{
    if (!ValidRows(rows))
        return false;
    AtomicWriteResult result =
        WriteFileAtomicallyWith(path, [&](AtomicFileSink& sink) { return WriteJpegTo(sink, rows); });
    ReportOpenFailure(path, result);
    return result.Ok();
}

bool WriteBmp(const std::string& path, int width, int height, const uint8_t* data)
{
    if (!ValidFrame(width, height, data))
        return false;
    return WriteBmp(path, ImageRows{width, height, PackedRows(data, static_cast<size_t>(width) * 4)});
}

bool WriteBmp(const std::string& path, const ImageRows& rows)
{
    if (!ValidRows(rows))
        return false;
    const int width = rows.width;
    const int height = rows.height;
    // Computed in 64 bits, so that a large frame is caught by the limit below instead of wrapping.
    uint64_t pixelBytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
    if (pixelBytes > 0xffffffffull - 54)
        return false;  // the size fields hold 32 bits
    std::string header;
    header += "BM";
    // Whole file size: the 14-byte file header, the 40-byte info header and the pixels. A 2 x 2
    // frame gives 54 + 16 = 70.
    PutLittleEndian(header, static_cast<uint32_t>(54 + pixelBytes), 4);
    PutLittleEndian(header, 0, 4);  // two reserved 16-bit fields
    // Offset of the first pixel, directly after both headers.
    PutLittleEndian(header, 54, 4);
    PutLittleEndian(header, 40, 4);
    PutLittleEndian(header, static_cast<uint32_t>(width), 4);
    // A height of 480 is stored as the two's complement of -480, bytes 20 fe ff ff.
    PutLittleEndian(header, static_cast<uint32_t>(-height), 4);  // negative: rows stored top-down
    PutLittleEndian(header, 1, 2);
    PutLittleEndian(header, 32, 2);
    PutLittleEndian(header, 0, 4);  // uncompressed
    PutLittleEndian(header, 0, 4);  // image size
    PutLittleEndian(header, 1, 4);  // pixels per metre, horizontal and vertical
    PutLittleEndian(header, 1, 4);
    PutLittleEndian(header, 0, 4);  // colours used
    PutLittleEndian(header, 0, 4);  // important colours
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> scratch(rowBytes);
    AtomicWriteResult result = WriteFileAtomicallyWith(path, [&](AtomicFileSink& sink) {
        if (!sink.Write(header))
            return false;
        // BMP rows must fill a multiple of 4 bytes; at 4 bytes per pixel they do so without
        // padding.
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = rows.row(y, scratch.data());
            if (!sink.Write(std::string_view(reinterpret_cast<const char*>(row), rowBytes)))
                return false;
        }
        return true;
    });
    return result.Ok();
}
