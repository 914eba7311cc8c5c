#include "cmake/TestPaths.h"

#include <map>
#include <mutex>
#include <string>

// Made by the build in its own folder: the only compiled text that names the checkout.
extern const char kOrvelSourceDir[];

const char* OrvelTestPath(const char* relative)
{
    // Each text is kept once, so the pointer stays valid; a map's entries never move.
    static std::mutex mutex;
    static std::map<std::string, std::string> paths;
    const std::lock_guard<std::mutex> lock(mutex);
    auto [entry, added] = paths.try_emplace(relative);
    if (added)
        entry->second =
            *relative == '\0' ? std::string(kOrvelSourceDir) : std::string(kOrvelSourceDir) + "/" + relative;
    return entry->second.c_str();
}
