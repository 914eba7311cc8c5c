#pragma once

// Helpers of the tests of links and attachments: temporary folders, a platform that counts its
// file questions and records thumbnail requests, and Python's os.path.relpath as an outside
// oracle for relative paths.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "foundation/OVGTKPlatformServices.h"

namespace FileTest {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with everything in it. The path
// has no symbolic link in it, so it can be compared with what the readers make.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "orvel-links-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        folder = fs::canonical(pattern).string();
    }
    ~TempFolder()
    {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return folder; }
    std::string operator/(const std::string& name) const { return folder + "/" + name; }

private:
    std::string folder;
};

inline void WriteText(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The Linux services, installed as the program's for the test's lifetime, counting every
// Exists per path and recording the thumbnails asked for (and never making one, as on Linux).
class RecordingPlatform : public OVGTKPlatformServices {
public:
    struct ScaleRequest {
        std::string source;
        std::string target;
        int width;
        int height;
    };

    RecordingPlatform() : previous(gPlatformServices) { gPlatformServices = this; }
    ~RecordingPlatform() override { gPlatformServices = previous; }

    bool Exists(const std::string& path) override
    {
        ++existsCalls[path];
        return OVGTKPlatformServices::Exists(path);
    }
    bool ScaleImage(const std::string& source, const std::string& target, int width, int height) override
    {
        scaled.push_back({source, target, width, height});
        return OVGTKPlatformServices::ScaleImage(source, target, width, height);
    }
    int TotalExistsCalls() const
    {
        int total = 0;
        for (const auto& [path, count] : existsCalls) {
            total += count;
        }
        return total;
    }

    std::map<std::string, int> existsCalls;
    std::vector<ScaleRequest> scaled;

private:
    PlatformServices* previous;
};

// os.path.relpath(target, base) of Debian's Python.
inline std::string PythonRelativePath(const std::string& target, const std::string& base)
{
    const std::string command =
        "/usr/bin/python3 -c 'import os.path,sys; print(os.path.relpath(sys.argv[1], "
        "sys.argv[2]))' '" +
        target + "' '" + base + "'";
    std::string said;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[1024];
        while (std::fgets(buffer, sizeof buffer, pipe)) {
            said += buffer;
        }
        EXPECT_EQ(pclose(pipe), 0) << command;
    }
    while (!said.empty() && said.back() == '\n') {
        said.pop_back();
    }
    return said;
}

}  // namespace FileTest
