/*
 * Lets document code run in a test program with no window around it. InstallTestPlatform has to
 * run before documents are made, because it points the user folders at a temporary root and sets
 * gPlatformServices. TestPreferences puts itself behind gPreferences and notifies listeners from
 * Set, while RecordingDocument overrides the window pushes and appends each to its calls vector,
 * which tests compare or clear. The free functions supply template text and decode, parse or run
 * scripts over what was pushed.
 */
#include "document/tests/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <unistd.h>

#include <json/reader.h>

#include "foundation/OVGTKPlatformServices.h"
#include "foundation/PlatformServices.h"

namespace fs = std::filesystem;

// Keeps the store that was installed before, so nested instances must be destroyed in reverse
// order of creation for gPreferences to end where it began.
TestPreferences::TestPreferences() : previous(gPreferences)
{
    gPreferences = this;
}

TestPreferences::~TestPreferences()
{
    gPreferences = previous;
}

FLLibrary::FLData TestPreferences::Get(const std::string& key)
{
    // Uses find rather than operator[], so asking for an unset key gives a default FLData without
    // adding an entry.
    auto found = values.find(key);
    return found == values.end() ? FLLibrary::FLData() : found->second;
}

void TestPreferences::Set(const std::string& key, const FLLibrary::FLData& value)
{
    values[key] = value;
    Notify(key);
}

namespace {

// Removes the private user folders when the test program ends.
class RemoveUserFolders : public ::testing::Environment {
public:
    explicit RemoveUserFolders(std::string root) : root(std::move(root)) {}
    void TearDown() override
    {
        // With an error_code, remove_all reports failure instead of throwing, so a folder that
        // cannot be deleted does not disturb the end of the run.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

private:
    std::string root;
};

}  // namespace

void InstallTestPlatform(const std::string& cacheFolderName)
{
    // Both the guard against a second installation and the owner of the services;
    // gPlatformServices only borrows the pointer.
    static std::unique_ptr<OVGTKPlatformServices> platform;
    if (platform)
        return;
    // GLib reads these once, on first use, so they are set before anything asks.
    std::string pattern = (fs::temp_directory_path() / "orvel-document-XXXXXX").string();
    // mkdtemp creates the folder and overwrites the X characters in place, which is why pattern is
    // a mutable string.
    const std::string root = ::mkdtemp(pattern.data());
    ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root + "/" + cacheFolderName).c_str(), 1);
    ::testing::AddGlobalTestEnvironment(new RemoveUserFolders(root));
    platform = std::make_unique<OVGTKPlatformServices>();
    gPlatformServices = platform.get();
}

std::string StandardTemplateXml(const std::string& name)
{
    std::ifstream file(std::string(ORVEL_SOURCE_DIR) + "/web/" + name + ".xml", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void RecordingDocument::ShowSyncError(const std::string& message, bool flag)
{
    // The flag becomes a suffix: "Offline" with true is recorded as "Offline 1".
    calls.push_back({"ShowSyncError", message + (flag ? " 1" : " 0")});
}

void RecordingDocument::SendUpdates(const std::string& updates)
{
    calls.push_back({"SendUpdates", updates});
}

void RecordingDocument::EntitiesDidChange()
{
    // Leaves no entry under its own name, so expected lists must name SendEntityDetails instead.
    SendEntityDetails();
}

void RecordingDocument::SendLaneTypes()
{
    calls.push_back({"SendLaneTypes", ""});
}

void RecordingDocument::SendTags()
{
    calls.push_back({"SendTags", GetTagsJson()});
}

void RecordingDocument::SendTemplate()
{
    calls.push_back({"SendTemplate", GetTemplateViewModelJson()});
}

void RecordingDocument::SendInspectorData()
{
    calls.push_back({"SendInspectorData", GetInspectorDataJson()});
}

void RecordingDocument::SendEntityDetails()
{
    calls.push_back({"SendEntityDetails", GetEntityDetailsJson()});
}

void RecordingDocument::TemplateDidChange()
{
    calls.push_back({"TemplateDidChange", ""});
}

void RecordingDocument::SendSyncBinderData()
{
    calls.push_back({"SendSyncBinderData", ""});
}

void RecordingDocument::SyncProjectDidUpdate()
{
    calls.push_back({"SyncProjectDidUpdate", ""});
}

void RecordingDocument::ShowSyncBinderLoading()
{
    calls.push_back({"ShowSyncBinderLoading", ""});
}

void RecordingDocument::EditSyncItemInBinder(const std::string& itemId)
{
    calls.push_back({"EditSyncItemInBinder", itemId});
}

std::vector<std::string> RecordingDocument::Names() const
{
    std::vector<std::string> names;
    for (const Call& call : calls)
        names.push_back(call.name);
    return names;
}

std::vector<RecordingDocument::Call> RecordingDocument::TakeCalls()
{
    std::vector<Call> taken;
    taken.swap(calls);
    return taken;
}

// Collects six bits per character and emits a byte once eight are waiting. For "TWFu", T (19) and
// W (22) give 1238 in twelve bits; shifting right by 4 yields 77, "M", and four bits stay for the
// next byte.
std::string DecodeBase64(const std::string& text)
{
    static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=')
            break;
        const size_t value = kAlphabet.find(c);
        // Characters outside the alphabet, such as line breaks, are skipped without disturbing the
        // pending bits.
        if (value == std::string::npos)
            continue;
        buffer = (buffer << 6) | static_cast<uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return out;
}

bool ParseJson(const std::string& text, Json::Value& out)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    return reader->parse(text.data(), text.data() + text.size(), &out, &errors);
}

std::string RunNode(const std::string& script, const std::string& input)
{
    const fs::path folder = fs::temp_directory_path();
    std::string pattern = (folder / "orvel-node-XXXXXX").string();
    const int descriptor = ::mkstemp(pattern.data());
    if (descriptor < 0)
        return std::string();
    ::close(descriptor);
    // The temporary stream closes at the end of the statement, so the input is on disk before Node
    // starts; the script below relies on the same.
    std::ofstream(pattern, std::ios::binary) << input;
    const std::string scriptPath = pattern + ".js";
    std::ofstream(scriptPath, std::ios::binary) << script;
    std::string output;
    // The script finds the input path in process.argv[2].
    const std::string command = "node '" + scriptPath + "' '" + pattern + "'";
    // Only standard output is captured, and the exit status is not passed on. If the pipe cannot
    // be opened the result is empty.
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
    return output;
}
