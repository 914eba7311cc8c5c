/*
 * Hands scripts to Node as a JSON array in a temporary file, writes a small recording program
 * beside it, runs both through a shell pipe and parses what comes back. JSON is the only link
 * between the two programs: script i of the input gives call list i of the output. Both files are
 * removed before the output is parsed.
 */
#include "window/tests/PageScriptNode.h"

#include <json/reader.h>
#include <json/writer.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The Proxy answers whatever property a script asks for with a function that logs its call, so no
// list of page functions is needed. An eval that throws ends the run before anything is written.
const char* const kRecorder = R"(
const fs = require('fs');
const scripts = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const out = [];
for (const script of scripts) {
  const calls = [];
  const recorder = (object) => new Proxy({}, {
    get: (target, name) => (...args) => { calls.push([object, String(name), ...args]); }
  });
  globalThis.window = { mainApp: recorder('mainApp'), welcomeScreen: recorder('welcomeScreen') };
  eval(script);
  out.push(calls);
}
process.stdout.write(JSON.stringify(out));
)";

}  // namespace

Json::Value RunScriptsInNode(const std::vector<std::string>& scripts)
{
    Json::Value input(Json::arrayValue);
    for (const std::string& script : scripts)
        input.append(script);
    std::string pattern = (fs::temp_directory_path() / "orvel-scripts-XXXXXX").string();
    const int descriptor = ::mkstemp(pattern.data());
    if (descriptor < 0)
        return Json::Value();
    ::close(descriptor);
    Json::StreamWriterBuilder writer;
    writer["emitUTF8"] = true;
    std::ofstream(pattern, std::ios::binary) << Json::writeString(writer, input);
    const std::string scriptPath = pattern + ".js";
    std::ofstream(scriptPath, std::ios::binary) << kRecorder;
    std::string output;
    const std::string command = "node '" + scriptPath + "' '" + pattern + "'";
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t count = 0;
        while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, count);
        ::pclose(pipe);
    }
    std::error_code ignored;
    fs::remove(pattern, ignored);
    fs::remove(scriptPath, ignored);
    Json::Value result;
    std::istringstream stream(output);
    std::string errors;
    // When node is missing or a script throws, the output is empty; that does not parse, so the
    // caller gets null.
    if (!Json::parseFromStream(Json::CharReaderBuilder(), stream, &result, &errors))
        return Json::Value();
    return result;
}
