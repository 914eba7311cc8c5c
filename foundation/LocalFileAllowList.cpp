#include "foundation/LocalFileAllowList.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>

namespace {

// realpath(3): the path with every link, "." and ".." resolved; empty when it does not exist.
std::string RealPath(const std::string& path)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

void Release(std::map<std::string, int>& counts, const std::string& key)
{
    auto it = counts.find(key);
    if (it != counts.end() && --it->second <= 0)
        counts.erase(it);
}

bool IsInsideFolder(const std::string& realPath, const std::string& realFolder)
{
    if (realFolder == "/")
        return realPath.size() > 1;
    return realPath.size() > realFolder.size() + 1 && realPath.compare(0, realFolder.size(), realFolder) == 0 &&
           realPath[realFolder.size()] == '/';
}

}  // namespace

void LocalFileAllowList::AddFolder(const std::string& folder)
{
    ++folders[folder];
}

void LocalFileAllowList::RemoveFolder(const std::string& folder)
{
    Release(folders, folder);
}

void LocalFileAllowList::AddFile(const std::string& path)
{
    ++files[path];
}

void LocalFileAllowList::RemoveFile(const std::string& path)
{
    Release(files, path);
}

void LocalFileAllowList::Clear()
{
    folders.clear();
    files.clear();
}

LocalFileAllowList::Decision LocalFileAllowList::Check(const std::string& path) const
{
    Decision decision;
    if (path.empty() || path[0] != '/') {
        decision.reason = "not an absolute path";
        return decision;
    }
    // The system would take a NUL as the path's end while the text after it (".png%00.html")
    // still chose the answer's type; the other control characters are refused alike.
    for (const char c : path) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            decision.reason = "a control character in the path";
            return decision;
        }
    }
    const std::string real = RealPath(path);
    struct stat info {};
    if (real.empty() || stat(real.c_str(), &info) != 0) {
        decision.reason = "no such file";
        return decision;
    }
    if (!S_ISREG(info.st_mode)) {
        decision.reason = "not a regular file";
        return decision;
    }
    // Entries are resolved at every check: a working folder may be created after it is listed,
    // and a published image may be replaced by a link later.
    for (const auto& entry : files) {
        if (RealPath(entry.first) == real) {
            decision.allowed = true;
            break;
        }
    }
    for (auto it = folders.begin(); !decision.allowed && it != folders.end(); ++it) {
        const std::string folder = RealPath(it->first);
        if (!folder.empty() && IsInsideFolder(real, folder))
            decision.allowed = true;
    }
    if (!decision.allowed) {
        decision.reason = "not a file of an open document";
        return decision;
    }
    decision.realPath = real;
    return decision;
}
