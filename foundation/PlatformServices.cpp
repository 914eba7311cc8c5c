#include "foundation/PlatformServices.h"

#include <cerrno>
#include <new>
#include <stdexcept>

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

bool PlatformServices::IsUtf8File(const std::string& path)
{
    bool ok = false;
    std::string content = ReadFile(path, ok);
    return ok && IsValidUtf8(content);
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
