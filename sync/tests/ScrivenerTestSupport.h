#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/OVGTKPlatformServices.h"

// Header only: the test programs define ORVEL_SOURCE_DIR, which locates the tool and the script.

// A temporary folder with the platform services installed, for the Scrivener connector's tests.
// Packages come from the developer tool tools/scriv-gen; written files are judged by Python's
// own XML parser through tests/fixtures/scrivx_dump.py.
class ScrivenerTestFolder {
public:
    ScrivenerTestFolder();
    ~ScrivenerTestFolder();
    ScrivenerTestFolder(const ScrivenerTestFolder&) = delete;
    ScrivenerTestFolder& operator=(const ScrivenerTestFolder&) = delete;

    const std::string& Path() const { return folder; }
    // Writes a package at Path()/relative with scriv-gen's arguments; returns its path.
    std::string Generate(const std::string& relative, const std::string& arguments);

private:
    std::string folder;
    OVGTKPlatformServices services;
    PlatformServices* previous;
};

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
// Every path below the folder, sorted.
std::vector<std::string> ListTree(const std::string& folder);
// The standard output of scrivx_dump.py with the arguments, one entry per line.
std::vector<std::string> DumpScrivx(const std::string& arguments);
// The lines of the dump that begin with `prefix`.
std::vector<std::string> DumpLines(const std::string& scrivx, const std::string& prefix);

namespace scrivener_test_detail {

inline std::string RunCommand(const std::string& command)
{
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[4096];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, count);
    const int status = ::pclose(pipe);
    EXPECT_EQ(status, 0) << command << "\n" << output;
    return output;
}

inline std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace scrivener_test_detail

inline ScrivenerTestFolder::ScrivenerTestFolder() : previous(gPlatformServices)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "scrivener-test-XXXXXX").string();
    folder = ::mkdtemp(pattern.data()) ? pattern : std::string();
    gPlatformServices = &services;
}

inline ScrivenerTestFolder::~ScrivenerTestFolder()
{
    gPlatformServices = previous;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

inline std::string ScrivenerTestFolder::Generate(const std::string& relative, const std::string& arguments)
{
    const std::string target = folder + "/" + relative;
    scrivener_test_detail::RunCommand("/usr/bin/python3 " + std::string(ORVEL_SOURCE_DIR) + "/tools/scriv-gen " +
                                      scrivener_test_detail::Quote(target) + " " + arguments + " 2>&1");
    return target;
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::vector<std::string> ListTree(const std::string& folder)
{
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

inline std::vector<std::string> DumpScrivx(const std::string& arguments)
{
    const std::string output =
        scrivener_test_detail::RunCommand("/usr/bin/python3 " + std::string(ORVEL_SOURCE_DIR) +
                                          "/sync/tests/fixtures/scrivx_dump.py " + arguments + " 2>&1");
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

inline std::vector<std::string> DumpLines(const std::string& scrivx, const std::string& prefix)
{
    std::vector<std::string> lines;
    for (const std::string& line : DumpScrivx(scrivener_test_detail::Quote(scrivx))) {
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
    }
    return lines;
}
