#pragma once

// Helpers shared by the zip writer and reader tests: temporary folders, whole-file reads and
// writes, and running Python or Info-ZIP as outside oracles.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "foundation/TextUtils.h"

namespace ziptest {

namespace fs = std::filesystem;

// DOS dates are local time; the tests' expectations are computed in UTC.
inline const bool kUtc = [] {
    setenv("TZ", "UTC", 1);
    tzset();
    return true;
}();

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "orvel-zip-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        folder = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        // Read-only files and folders made by a test must not stop the clean-up.
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(folder, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return folder; }
    std::string operator/(const std::string& name) const { return (folder / name).string(); }

private:
    fs::path folder;
};

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string RandomBytes(size_t size, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string s(size, '\0');
    for (char& c : s)
        c = static_cast<char>(gen());
    return s;
}

// Sets a file's access and modification times, in whole seconds.
inline void SetTimes(const std::string& path, int64_t access, int64_t modification)
{
    const struct timespec times[2] = {{static_cast<time_t>(access), 0}, {static_cast<time_t>(modification), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

inline std::u16string U(const std::string& utf8)
{
    return Utf8ToWide(utf8);
}

// Runs a shell command; returns its exit status and puts its output (stdout and stderr) in
// `output`.
inline int RunCommand(const std::string& command, std::string* output = nullptr)
{
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return -1;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, n);
    const int status = pclose(pipe);
    if (output != nullptr)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a Python script (written to a file in `dir`) with the given arguments.
inline int RunPython(const TempDir& dir, const std::string& script, const std::string& args, std::string* output)
{
    const std::string path = dir / "check.py";
    WriteBytes(path, script);
    return RunCommand("/usr/bin/python3 '" + path + "' " + args, output);
}

}  // namespace ziptest
