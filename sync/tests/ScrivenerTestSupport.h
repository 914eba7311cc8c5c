#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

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
// own XML parser through tests/fixtures/scrivx_dump.py. Both run in one Python process per test
// program (tests/fixtures/script_server.py).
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

// The test program's one Python process that runs the tool and the dump script
// (tests/fixtures/script_server.py), started at the first call and again after it died.
class ScriptServer {
public:
    static ScriptServer& Shared()
    {
        static ScriptServer server;
        return server;
    }
    ScriptServer() = default;
    ScriptServer(const ScriptServer&) = delete;
    ScriptServer& operator=(const ScriptServer&) = delete;
    ~ScriptServer() { Stop(); }

    // Runs `script` with `arguments` (shell quoting) as its command line: what it wrote to its
    // standard output and error; a status other than 0 fails the test.
    std::string Run(const std::string& script, const std::string& arguments)
    {
        std::string output;
        const int status = Exchange(script + '\0' + arguments, output);
        EXPECT_EQ(status, 0) << script << " " << arguments << "\n" << output;
        return output;
    }

private:
    // The script's exit status; -1 when the server could not be started or ended mid-answer.
    int Exchange(const std::string& request, std::string& output)
    {
        if (socket < 0 && !Start())
            return -1;
        const std::string message = std::to_string(request.size()) + "\n" + request;
        for (size_t sent = 0; sent < message.size();) {
            const ssize_t count = ::send(socket, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
            if (count <= 0) {
                Stop();
                return -1;
            }
            sent += static_cast<size_t>(count);
        }
        std::string header;
        char c = 0;
        while (Receive(&c, 1) && c != '\n')
            header += c;
        int status = -1;
        size_t size = 0;
        if (c != '\n' || std::sscanf(header.c_str(), "%d %zu", &status, &size) != 2) {
            Stop();
            return -1;
        }
        output.resize(size);
        if (!Receive(output.data(), size)) {
            Stop();
            return -1;
        }
        return status;
    }

    bool Receive(char* data, size_t size)
    {
        for (size_t got = 0; got < size;) {
            const ssize_t count = ::recv(socket, data + got, size - got, 0);
            if (count <= 0)
                return false;
            got += static_cast<size_t>(count);
        }
        return true;
    }

    bool Start()
    {
        // A socket rather than pipes: writing to a server that died fails instead of raising SIGPIPE.
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        std::string python = "/usr/bin/python3";
        std::string server = std::string(ORVEL_SOURCE_DIR) + "/sync/tests/fixtures/script_server.py";
        char* argv[] = {python.data(), server.data(), nullptr};
        const int failed = ::posix_spawn(&pid, python.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        if (failed != 0) {
            ::close(ends[0]);
            pid = -1;
            return false;
        }
        socket = ends[0];
        return true;
    }

    void Stop()
    {
        if (socket >= 0)
            ::close(socket);
        socket = -1;
        if (pid > 0) {
            // The server ends at the end of its input.
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
        pid = -1;
    }

    int socket = -1;
    pid_t pid = -1;
};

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
    scrivener_test_detail::ScriptServer::Shared().Run(std::string(ORVEL_SOURCE_DIR) + "/tools/scriv-gen",
                                                      scrivener_test_detail::Quote(target) + " " + arguments);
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
    const std::string output = scrivener_test_detail::ScriptServer::Shared().Run(
        std::string(ORVEL_SOURCE_DIR) + "/sync/tests/fixtures/scrivx_dump.py", arguments);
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
