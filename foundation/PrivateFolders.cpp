/*
 * Chooses permission bits for new and copied files by testing whether their path lies in a
 * registered folder; registration and lookup share one list under a mutex.
 */
#include "foundation/PrivateFolders.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// The autosave job asks from a worker thread while the UI thread may add a folder.
std::mutex gMutex;
std::vector<std::string> gFolders;

std::string WithoutTrailingSeparators(std::string path)
{
    // Stops at one character, so the root stays "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

}  // namespace

void AddPrivateFolder(const std::string& folder)
{
    const std::string path = WithoutTrailingSeparators(folder);
    if (path.empty())
        return;
    std::lock_guard<std::mutex> lock(gMutex);
    if (std::find(gFolders.begin(), gFolders.end(), path) == gFolders.end())
        gFolders.push_back(path);
}

bool IsInPrivateFolder(const std::string& path)
{
    std::lock_guard<std::mutex> lock(gMutex);
    for (const std::string& folder : gFolders) {
        if (path.compare(0, folder.size(), folder) != 0)
            continue;
        // The match must end at a path step: with "/a/cache" registered, "/a/cache/x" is inside
        // but "/a/cache2" is not. The root already ends in its separator, so its prefix match
        // suffices.
        if (path.size() == folder.size() || path[folder.size()] == '/' || folder == "/")
            return true;
    }
    return false;
}

mode_t NewFileMode(const std::string& path)
{
    return IsInPrivateFolder(path) ? 0600 : 0666;
}

mode_t NewFolderMode(const std::string& path)
{
    return IsInPrivateFolder(path) ? 0700 : 0777;
}

mode_t KeptMode(const std::string& path, mode_t mode)
{
    // In a private folder 0644 becomes 0600.
    return IsInPrivateFolder(path) ? (mode & 0700) : mode;
}
