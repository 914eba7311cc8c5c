#include "cmake/TestPaths.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

// Made by the build in its own folder: the only compiled text that names the checkout and the
// build folder.
extern const char kOrvelSourceDir[];
extern const char kOrvelBuildDir[];

namespace {

const char* Joined(const char* root, const char* relative)
{
    // Each text is kept once, so the pointer stays valid; a map's entries never move.
    static std::mutex mutex;
    static std::map<std::pair<const char*, std::string>, std::string> paths;
    const std::lock_guard<std::mutex> lock(mutex);
    auto [entry, added] = paths.try_emplace({root, relative});
    if (added)
        entry->second = *relative == '\0' ? std::string(root) : std::string(root) + "/" + relative;
    return entry->second.c_str();
}

}  // namespace

const char* OrvelTestPath(const char* relative)
{
    return Joined(kOrvelSourceDir, relative);
}

const char* OrvelBuildPath(const char* relative)
{
    return Joined(kOrvelBuildDir, relative);
}
