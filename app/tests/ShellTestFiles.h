#pragma once

// Files for the shell's tests: private temporary folders, whole-file reads and
// writes, and outside programs (Python, xmllint) run over what the shell wrote.

#include <string>

#include <json/value.h>

namespace shell_test {

// A new empty folder under the system's temporary folder, removed with
// everything in it when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path; }
    std::string operator/(const std::string& name) const { return path + "/" + name; }

private:
    std::string path;
};

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

// Runs a shell command; its standard output goes to `output` (when given).
// Returns the command's exit status, -1 when it could not be run.
int RunCommand(const std::string& command, std::string* output = nullptr);

// Runs Debian's Python (which sees Debian's packages) with `script` and the
// arguments, each quoted for the shell, and parses what it prints as JSON.
// Fails the current test when the output is not JSON.
Json::Value RunPythonJson(const std::string& script, const std::string& argument);

}  // namespace shell_test
