#include "foundation/PlatformServices.h"

#include <cerrno>
#include <fstream>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "foundation/AtomicFile.h"
#include "foundation/TextUtils.h"

PlatformServices::~PlatformServices() = default;

bool PlatformServices::CopyDirectory(const std::vector<std::string>& paths, const std::string& target)
{
    if (!IsDirectory(target) && !CreateDirectories(target))
        return false;
    bool result = true;
    for (const std::string& path : paths) {
        std::string destination = target + "/" + GetFileName(path);
        bool copied = IsDirectory(path) ? Copy(path, destination) : CopyFile(path, destination);
        if (!copied)
            result = false;
    }
    return result;
}

std::string PlatformServices::GetExecutableDirectory()
{
    return GetDirectory(GetExecutablePath());
}

int64_t PlatformServices::GetFileSize(const std::string& path)
{
    std::ifstream file = OpenInputFile(path);
    if (!file)
        return 0;
    file.seekg(0, std::ios::end);
    std::streamoff end = file.tellg();
    return end > 0 ? static_cast<int64_t>(end) : 0;
}

std::string PlatformServices::ReadFile(const std::string& path, bool& ok)
{
    ok = false;
    std::ifstream file = OpenInputFile(path);
    if (!file)
        return {};
    file.seekg(0, std::ios::end);
    std::streamoff end = file.tellg();
    if (end < 0)
        return {};
    file.seekg(0, std::ios::beg);
    std::string content;
    try {
        content.resize(static_cast<size_t>(end));
    } catch (const std::length_error&) {
        return {};
    } catch (const std::bad_alloc&) {
        return {};
    }
    file.read(content.data(), static_cast<std::streamsize>(content.size()));
    // A file that shrank while being read gives what could be read.
    content.resize(static_cast<size_t>(file.gcount()));
    ok = true;
    return content;
}

bool PlatformServices::WriteFile(const std::string& path, const std::string& text)
{
    return WriteFileWith(path, [&text](AtomicFileSink& sink) { return sink.Write(text); });
}

bool PlatformServices::WriteFileWith(const std::string& path, const std::function<bool(AtomicFileSink&)>& produce)
{
    const AtomicWriteResult result = WriteFileAtomicallyWith(path, produce);
    // The temporary file's removal must not hide why the write failed.
    errno = result.errorNumber;
    return result.Ok();
}

bool PlatformServices::WriteScratchFileWith(const std::string& path,
                                            const std::function<bool(AtomicFileSink&)>& produce)
{
    const AtomicWriteResult result = ::WriteScratchFileWith(path, produce);
    errno = result.errorNumber;
    return result.Ok();
}

bool PlatformServices::BeginPathAccess(const std::string& path, std::string& accessPath)
{
    accessPath = path;
    return true;
}

bool PlatformServices::EndPathAccess(const std::string&)
{
    return true;
}

std::string PlatformServices::GetLocalFileBaseUrl()
{
    return {};
}

bool PlatformServices::IsWebUrl(const std::string& text)
{
    return StartsWithIgnoreCase(text, "http://") || StartsWithIgnoreCase(text, "https://");
}

namespace {

// Where the last, possibly unfinished, sequence of `text` begins when its lead byte announces more
// bytes than follow it; else the text's end. Validating up to there and carrying the rest into
// the next block gives the verdict of validating the whole text at once.
size_t UnfinishedSequenceStart(const std::string& text)
{
    const size_t n = text.size();
    for (size_t back = 1; back <= 4 && back <= n; ++back) {
        const auto c = static_cast<unsigned char>(text[n - back]);
        if (c >= 0x80 && c <= 0xBF)
            continue;
        const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? n - back : n;
    }
    return n;
}

}  // namespace

bool PlatformServices::IsUtf8File(const std::string& path)
{
    std::ifstream file = OpenInputFile(path);
    if (!file)
        return false;
    // Read a block at a time: the file is whatever the user picked, and may be far larger than
    // memory.
    constexpr size_t kBlock = size_t{1} << 20;
    std::string text;
    for (;;) {
        const size_t carried = text.size();
        text.resize(carried + kBlock);
        file.read(text.data() + carried, static_cast<std::streamsize>(kBlock));
        text.resize(carried + static_cast<size_t>(file.gcount()));
        // The check stops at a zero byte, which the text up to here now holds, or at the end.
        if (file.gcount() == 0 || text.find('\0', carried) != std::string::npos)
            return IsValidUtf8(text);
        const size_t start = UnfinishedSequenceStart(text);
        std::string rest = text.substr(start);
        text.resize(start);
        if (!IsValidUtf8(text))
            return false;
        text = std::move(rest);
    }
}

bool WideToMultiByte(std::string& out, const char16_t* text, unsigned int codePage)
{
    if (text == nullptr || codePage != kCodePageUtf8)
        return false;
    try {
        out = WideToUtf8(std::u16string(text));
    } catch (const std::range_error&) {
        return false;
    }
    return true;
}
