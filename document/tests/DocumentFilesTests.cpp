#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>
#include <json/writer.h>

#include "document/OVDocument.h"
#include "document/tests/DocumentTestSupport.h"
#include "foundation/OVGTKPlatformServices.h"
#include "foundation/PlatformServices.h"
#include "model/OVEvent.h"
#include "timeline/OVTimeline.h"

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
}

// Runs a shell command; its exit status, with what it printed in `output`.
int Run(const std::string& command, std::string* output = nullptr)
{
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return -1;
    std::string text;
    char buffer[4096];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        text.append(buffer, count);
    const int status = ::pclose(pipe);
    if (output != nullptr)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// Runs a Python script (Debian's interpreter) with the given arguments.
int RunPython(const std::string& script, const std::vector<std::string>& arguments, std::string* output = nullptr)
{
    std::string command = "/usr/bin/python3 -c " + Quote(script);
    for (const std::string& argument : arguments)
        command += " " + Quote(argument);
    return Run(command, output);
}

// A zip archive written by Python's zipfile, each item under exactly the given name (no
// clean-up of "../" or a leading "/"), from (name, bytes) pairs.
void WriteZip(const std::string& archive, const std::vector<std::pair<std::string, std::string>>& items)
{
    std::vector<std::string> arguments = {archive};
    int index = 0;
    for (const auto& [name, bytes] : items) {
        const std::string source = archive + ".item" + std::to_string(index++);
        WriteBytes(source, bytes);
        arguments.push_back(name);
        arguments.push_back(source);
    }
    std::string said;
    ASSERT_EQ(RunPython("import sys, zipfile\n"
                        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                        "    for name, source in zip(sys.argv[2::2], sys.argv[3::2]):\n"
                        "        z.writestr(zipfile.ZipInfo(name), open(source, 'rb').read())\n",
                        arguments, &said),
              0)
        << said;
    for (int i = 0; i < index; ++i)
        fs::remove(archive + ".item" + std::to_string(i));
}

std::string JsonText(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    return Json::writeString(builder, value);
}

// A fresh folder for one test, removed at its end.
class Folder {
public:
    Folder()
    {
        std::string pattern = (fs::temp_directory_path() / "orvel-files-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~Folder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string File(const std::string& name) const { return path + "/" + name; }

    std::string path;
};

class DocumentFilesTest : public ::testing::Test {
protected:
    void SetUp() override { InstallTestPlatform(); }

    // The "timeline.json" of a Basic timeline with one event titled "Alpha".
    Json::Value BasicTimelineJson()
    {
        RecordingDocument made;
        OVDocumentError error;
        EXPECT_TRUE(made.NewFromTemplate(StandardTemplateXml("Basic"), error)) << error.message;
        made.FlushEventGroup();
        EXPECT_NE(made.AddEvent("Alpha", "Blue", "", false, "1 Jan 2000", "1 day", "{}"), nullptr);
        return made.GetTimeline()->ToJson("");
    }

    static std::string Fixture(const std::string& folder, const std::string& name)
    {
        return std::string(ORVEL_SOURCE_DIR) + "/" + folder + "/tests/fixtures/" + name;
    }

    static std::vector<std::string> Titles(const OVTimeline& timeline)
    {
        std::vector<std::string> titles;
        for (const auto& entry : timeline.GetEvents())
            titles.push_back(entry.second->GetTitle());
        return titles;
    }

    TestPreferences preferences;
};

// Each kind of file the document is asked to open, good and bad, and what the open reports.
TEST_F(DocumentFilesTest, OpenReadsEachFileTypeAndReportsEachFailure)
{
    Folder folder;
    const Json::Value good = BasicTimelineJson();
    Json::Value newer = good;
    newer["fileVersion"] = 3;
    Json::Value wrongType = good;
    wrongType["fileVersion"] = "two";
    const std::string v2Xml = ReadBytes(Fixture("timeline", "golden.orvel2"));

    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        bool result;
        int32_t code;
        const char* message;  // null: not checked
        bool oldFormat;
        const char* title;  // an event the timeline must hold; null: none checked
    };
    const Case cases[] = {
        {"A.ORVELZIP",
         [&](const std::string& p) {
             WriteZip(p, {{"timeline.json", JsonText(good)}});
         },
         true, 0, "", false, "Alpha"},
        {"plain.zip", [](const std::string& p) { WriteBytes(p, "not an archive"); }, false, 9,
         "Could not decompress file to temporary directory", false, nullptr},
        {"noextension", [](const std::string& p) { WriteBytes(p, "not an archive"); }, false, 9,
         "Could not decompress file to temporary directory", false, nullptr},
        {"nojson.orvelzip",
         [](const std::string& p) {
             WriteZip(p, {{"other.txt", "x"}});
         },
         false, 7, "Could not read contents of file", false, nullptr},
        {"notjson.orvelzip",
         [](const std::string& p) {
             WriteZip(p, {{"timeline.json", "{ not json"}});
         },
         false, 2, "Json file not valid", false, nullptr},
        {"wrongtype.orvelzip",
         [&](const std::string& p) {
             WriteZip(p, {{"timeline.json", JsonText(wrongType)}});
         },
         false, 11, "Could not interpret Json file correctly", false, nullptr},
        {"newer.orvelzip",
         [&](const std::string& p) {
             WriteZip(p, {{"timeline.json", JsonText(newer)}});
         },
         false, 20, nullptr, false, nullptr},
        {"v2.orvelxml", [&](const std::string& p) { WriteBytes(p, v2Xml); }, true, 0, "", true, nullptr},
        {"v1.orvelxml",
         [&](const std::string& p) { WriteBytes(p, ReadBytes(Fixture("timeline", "version1.orvelxml"))); }, true, 0, "",
         true, nullptr},
        {"golden.orvel2", [&](const std::string& p) { WriteBytes(p, v2Xml); }, true, 0, "", true, nullptr},
        {"hostile.orvelzip",
         [&](const std::string& p) {
             WriteZip(p,
                      {{"timeline.json", JsonText(good)}, {"../escaped.txt", "x"}, {folder.File("absolute.txt"), "x"}});
         },
         false, 9, "Could not decompress file to temporary directory", false, nullptr},
        {"pipe.orvelzip", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, false, 9,
         "Could not decompress file to temporary directory", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File(c.name);
        c.make(path);
        OVDocumentError error;
        std::string workingFolder;
        {
            RecordingDocument document(path, error);
            workingFolder = document.GetWorkingDirectory();
            EXPECT_EQ(document.GetTimeline() != nullptr, c.result);
            EXPECT_EQ(error.code, c.code) << error.message;
            if (c.message != nullptr) {
                EXPECT_EQ(error.message, c.message);
            }
            if (c.code == 20) {
                EXPECT_FALSE(error.message.empty());
            }
            EXPECT_EQ(document.WasOpenedFromOldFormat(), c.oldFormat);
            if (c.result) {
                EXPECT_EQ(document.GetPath(), path);
                EXPECT_NE(document.GetViewModel(), nullptr);
            }
            if (c.title != nullptr && document.GetTimeline() != nullptr) {
                EXPECT_EQ(Titles(*document.GetTimeline()), std::vector<std::string>{c.title});
            }
            // A second open on the same document gives the same answer.
            OVDocumentError again;
            EXPECT_EQ(document.Open(path, again), c.result);
            EXPECT_EQ(again.code, c.code);
        }
        EXPECT_FALSE(fs::exists(workingFolder)) << workingFolder;
        // Nothing of a hostile archive lands outside the working folder.
        EXPECT_FALSE(fs::exists(fs::path(workingFolder).parent_path() / "escaped.txt"));
        EXPECT_FALSE(fs::exists(folder.File("absolute.txt")));
    }
}

// An attachment whose stored name climbs out of the folder is read as the file of that name in
// the working folder.
TEST_F(DocumentFilesTest, OpenReadsAClimbingAttachmentNameAsItsFileName)
{
    Folder folder;
    Json::Value json = BasicTimelineJson();
    Json::Value attachment;
    attachment["guid"] = "A1000000-0000-4000-8000-000000000001";
    attachment["filename"] = "../../x.txt";
    for (Json::Value& event : json["events"])
        event["attachments"].append(attachment);
    const std::string path = folder.File("climb.orvelzip");
    WriteZip(path, {{"timeline.json", JsonText(json)}, {"x.txt", "attached"}});

    OVDocumentError error;
    RecordingDocument document(path, error);
    ASSERT_EQ(error.code, 0) << error.message;
    const std::vector<std::string> files = document.GetTimeline()->CollectDocumentFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], document.GetWorkingDirectory() + "/x.txt");
    EXPECT_EQ(ReadBytes(files[0]), "attached");
}

}  // namespace
