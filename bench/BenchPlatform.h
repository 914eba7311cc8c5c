#pragma once

// The program's platform services for the document benchmarks, installed once per process, with
// the cache and data folders in a temporary folder of their own that is removed at exit, and the
// source tree's files they read.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "foundation/OVGTKPlatformServices.h"
#include "foundation/PlatformServices.h"

namespace bench {

// The temporary folder (made the first time, named after `name`).
inline const std::string& InstallPlatform(const char* name)
{
    static std::string root;
    static std::unique_ptr<OVGTKPlatformServices> platform;
    if (platform)
        return root;
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    root = ::mkdtemp(pattern.data());
    ::setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    platform = std::make_unique<OVGTKPlatformServices>();
    gPlatformServices = platform.get();
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    });
    return root;
}

// The text of a file of the source tree, `relative` to its root ("web/Fiction.xml").
inline std::string ReadSource(const std::string& relative)
{
    std::ifstream in(std::string(ORVEL_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace bench
