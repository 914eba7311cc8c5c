/*
 * Gives the shell's tests their disk and process helpers. A test keeps its files in a temporary
 * folder, reads and writes them as raw bytes, and runs outside programs through popen. The Python
 * helper builds on the command runner: it quotes the script and its argument, then parses the
 * captured output as JSON.
 */
#include "app/tests/ShellTestFiles.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include <gtest/gtest.h>
#include <json/reader.h>
#include <sys/wait.h>

namespace shell_test {

namespace {

// Single quotes for the shell, with any single quote inside closed and reopened.
std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            // Nothing can be escaped inside single quotes, so a quote closes the string, adds an
            // escaped quote and opens it again: it's becomes 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

}  // namespace

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "orvel-shell-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs a writable buffer; path
    // stays empty when it fails.
    if (::mkdtemp(pattern.data()) != nullptr) {
        path = pattern;
    }
    EXPECT_FALSE(path.empty());
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

int RunCommand(const std::string& command, std::string* output)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) {
        return -1;
    }
    char buffer[4096];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) {
        if (output != nullptr) {
            output->append(buffer, count);
        }
    }
    // release() gives up the handle first, so the deleter doesn't close it a second time. A
    // command ended by a signal has no exit status and also returns -1.
    const int status = ::pclose(pipe.release());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Json::Value RunPythonJson(const std::string& script, const std::string& argument)
{
    std::string output;
    RunCommand("/usr/bin/python3 -c " + Quote(script) + " " + Quote(argument), &output);
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    EXPECT_TRUE(reader->parse(output.data(), output.data() + output.size(), &value, &errors)) << output;
    return value;
}

}  // namespace shell_test
