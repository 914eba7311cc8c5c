/*
 * Keeps the last zip result of the calling thread, one for writing and one for reading, and turns
 * result codes into text. The setters overwrite the thread's value and the getters read it back,
 * so a result must be fetched on the thread that stored it. FormatZipResult looks codes up in a
 * fixed table and reads the stored writer result only when asked for it by its special code.
 */
#include "foundation/ZipHandle.h"

#include <cstring>
#include <string_view>

namespace {

// Per thread, like errno: the background autosave writes an archive while the UI thread may be
// reading or writing another.
thread_local uint32_t g_writerLastResult = kZipOk;
thread_local uint32_t g_readerLastResult = kZipOk;

struct ZipMessage {
    uint32_t code;
    const char* text;
};

// Codes that no operation produces are kept so that a code from anywhere still reads well.
constexpr ZipMessage kZipMessages[] = {
    {0x0, "Success"},
    {0x100, "Culdn't duplicate handle"},
    {0x200, "Couldn't create/open file"},
    {0x300, "Failed to allocate memory"},
    {0x400, "Error writing to file"},
    {0x500, "File not found in the zipfile"},
    {0x600, "Still more data to unzip"},
    {0x700, "Zipfile is corrupt or not a zipfile"},
    {0x800, "Error reading file"},
    {0x10000, "Caller: faulty arguments"},
    {0x20000, "Caller: can only get memory of a memory zipfile"},
    {0x30000, "Caller: not enough space allocated for memory zipfile"},
    {0x40000, "Caller: there was a previous error"},
    {0x50000, "Caller: additions to the zip have already been ended"},
    {0x60000, "Zip-bug: the anticipated size turned out wrong"},
    {0x70000, "Caller: the file had already been partially unzipped"},
    {0x80000, "Caller: mixing creation and opening of zip"},
    {0x1000000, "Zip-bug: internal initialisation not completed"},
    {0x2000000, "Zip-bug: trying to seek the unseekable"},
    {0x4000000, "Zip-bug: tried to change mind, but not allowed"},
    {0x5000000, "Zip-bug: an internal error during flation"},
};

}  // namespace

size_t FormatZipResult(uint32_t code, char* buffer, size_t size)
{
    if (code == kZipWriterLastResult)
        code = g_writerLastResult;
    std::string_view message = "unknown zip result code";
    for (const ZipMessage& m : kZipMessages) {
        if (m.code == code) {
            message = m.text;
            break;
        }
    }
    if (buffer != nullptr && size != 0) {
        // Leaves room for the zero byte: with size 4, "Success" is stored as "Suc" plus the
        // terminator.
        const size_t n = message.size() < size - 1 ? message.size() : size - 1;
        std::memcpy(buffer, message.data(), n);
        buffer[n] = '\0';
    }
    // The full length even when the copy was cut short, so a result of size or more means
    // truncation.
    return message.size();
}

uint32_t GetZipWriterLastResult()
{
    return g_writerLastResult;
}
uint32_t GetZipReaderLastResult()
{
    return g_readerLastResult;
}
void SetZipWriterLastResult(uint32_t code)
{
    g_writerLastResult = code;
}
void SetZipReaderLastResult(uint32_t code)
{
    g_readerLastResult = code;
}
