#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <glib.h>
#include <json/value.h>
#include <json/writer.h>

#include "document/OVDocument.h"
#include "document/tests/DocumentTestSupport.h"
#include "foundation/OVGTKPlatformServices.h"
#include "foundation/PlatformServices.h"
#include "foundation/StyledJson.h"
#include "model/OVEvent.h"
#include "template/OVDateRangeValue.h"
#include "timeline/OVTimeline.h"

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
int RunCommand(const std::string& command, std::string* output = nullptr)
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

std::string ShellQuote(const std::string& text)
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
    std::string command = "/usr/bin/python3 -c " + ShellQuote(script);
    for (const std::string& argument : arguments)
        command += " " + ShellQuote(argument);
    return RunCommand(command, output);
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
        std::filesystem::remove(archive + ".item" + std::to_string(i));
}

std::string JsonText(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    return Json::writeString(builder, value);
}

// A fresh folder for one test, removed at its end.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvel-files-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string File(const std::string& name) const { return path + "/" + name; }

    std::string path;
};

class DocumentFilesTest : public ::testing::Test {
protected:
    void SetUp() override { InstallTestPlatform(); }

public:
    Json::Value BasicTimelineJsonForSave() { return BasicTimelineJson(); }

protected:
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
    ScratchFolder folder;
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
        EXPECT_FALSE(std::filesystem::exists(workingFolder)) << workingFolder;
        // Nothing of a hostile archive lands outside the working folder.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(workingFolder).parent_path() / "escaped.txt"));
        EXPECT_FALSE(std::filesystem::exists(folder.File("absolute.txt")));
    }
}

// An attachment whose stored name climbs out of the folder is read as the file of that name in
// the working folder.
TEST_F(DocumentFilesTest, OpenReadsAClimbingAttachmentNameAsItsFileName)
{
    ScratchFolder folder;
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

// What Python's zipfile and Info-ZIP make of a saved package: its item names (sorted, repeated
// ones kept), whether "timeline.json" is indented by three spaces, and the event titles in it.
std::string InspectPackage(const std::string& path)
{
    std::string said;
    const int status = RunPython(
        "import sys, json, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "assert z.testzip() is None\n"
        "names = sorted(i.filename for i in z.infolist())\n"
        "text = z.read('timeline.json').decode('utf-8')\n"
        "lines = text.split('\\n')\n"
        "depths = {len(l) - len(l.lstrip(' ')) for l in lines if l.strip()}\n"
        "three = text.endswith('}\\n') and lines[1].startswith('   \"') and "
        "all(d % 3 == 0 for d in depths)\n"
        "titles = sorted(e['title'] for e in json.loads(text)['events'])\n"
        "print(','.join(names), three, ','.join(titles))\n",
        {path}, &said);
    std::string tested;
    const int unzip = RunCommand("unzip -t " + ShellQuote(path), &tested);
    return std::to_string(status) + " " + std::to_string(unzip) + " " + said;
}

std::string PackageTimelineJson(const std::string& path)
{
    std::string said;
    RunPython("import sys, zipfile\nsys.stdout.write(zipfile.ZipFile(sys.argv[1]).read('timeline.json').decode())\n",
              {path}, &said);
    return said;
}

// A package whose event carries the attachment "a.txt" and one named "timeline.json".
std::string WriteAttachedPackage(DocumentFilesTest& test, const std::string& path)
{
    Json::Value json = test.BasicTimelineJsonForSave();
    Json::Value first;
    first["guid"] = "A1000000-0000-4000-8000-000000000001";
    first["filename"] = "a.txt";
    Json::Value second;
    second["guid"] = "A1000000-0000-4000-8000-000000000002";
    second["filename"] = "timeline.json";
    for (Json::Value& event : json["events"]) {
        event["attachments"].append(first);
        event["attachments"].append(second);
    }
    WriteZip(path, {{"timeline.json", JsonText(json)}, {"a.txt", "attached"}});
    return path;
}

// A file whose display ids are stale (a tool wrote it without numbering) opens unmodified: its
// view's first update numbers the events without recording an edit, so closing asks nothing.
TEST_F(DocumentFilesTest, OpeningAFileWithStaleDisplayIdsLeavesItUnmodified)
{
    ScratchFolder folder;
    RecordingDocument made;
    OVDocumentError madeError;
    ASSERT_TRUE(made.NewFromTemplate(StandardTemplateXml("Basic"), madeError)) << madeError.message;
    made.FlushEventGroup();
    ASSERT_NE(made.AddEvent("Later", "Blue", "", false, "5 Jan 2000", "1 day", "{}"), nullptr);
    ASSERT_NE(made.AddEvent("Early", "Blue", "", false, "1 Jan 2000", "1 day", "{}"), nullptr);
    Json::Value json = made.GetTimeline()->ToJson("");
    ASSERT_EQ(json["events"].size(), 2u);
    // Ids no numbering would give: one empty, one out of range.
    json["events"][0]["displayId"] = "";
    json["events"][1]["displayId"] = "9";
    const std::string path = folder.File("stale.orvelzip");
    WriteZip(path, {{"timeline.json", JsonText(json)}});

    OVDocumentError error;
    RecordingDocument document(path, error);
    ASSERT_EQ(error.code, 0) << error.message;
    document.FlushEventGroup();
    EXPECT_FALSE(document.IsModified());
    EXPECT_FALSE(document.NeedsAutosave());
    EXPECT_EQ(document.GetUndoManager()->GetUndoName(), "");
    std::vector<std::string> ids;
    for (const auto& entry : document.GetTimeline()->GetEvents())
        ids.push_back(entry.second->GetTitle() + "=" + entry.second->GetDisplayId());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"Early=1", "Later=2"}));

    // A real edit still counts.
    ASSERT_NE(document.AddEvent("Beta", "Blue", "", false, "3 Jan 2000", "1 day", "{}"), nullptr);
    EXPECT_TRUE(document.IsModified());
}

// Every target type, written by the document and read back by independent readers.
TEST_F(DocumentFilesTest, SaveWritesTheFormatTheTargetNameAsksFor)
{
    ScratchFolder folder;
    const std::string source = WriteAttachedPackage(*this, folder.File("source.orvelzip"));
    OVDocumentError error;
    RecordingDocument document(source, error);
    ASSERT_EQ(error.code, 0) << error.message;

    struct Case {
        const char* name;
        bool package;
    };
    const Case cases[] = {
        {"saved.orvelzip", true}, {"SAVED.ORVELZIP", true},  {"saved.zip", true},
        {"saved.orvel2", false},  {"saved.orvelxml", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = folder.File(c.name);
        OVDocumentError saved;
        ASSERT_EQ(document.SaveToPath(target, saved), 0) << saved.message;
        EXPECT_EQ(saved.code, 0);
        if (c.package) {
            // One "timeline.json" only, though an attachment carries that name.
            EXPECT_EQ(InspectPackage(target), "0 0 a.txt,timeline.json True Alpha\n");
        } else {
            std::string said;
            EXPECT_EQ(RunCommand("xmllint --noout " + ShellQuote(target), &said), 0) << said;
            EXPECT_EQ(RunCommand("xmllint --xpath 'string(/Timeline/@FileVersion)' " + ShellQuote(target), &said), 0);
            EXPECT_EQ(said, "2\n");
        }
    }
}

// A document read from the older XML extension is written back under it as version-2 XML, and
// a package saved, reopened and saved again holds the same "timeline.json".
TEST_F(DocumentFilesTest, SaveKeepsTheOlderExtensionAndAPackageSavesTheSameTwice)
{
    ScratchFolder folder;
    const std::string older = folder.File("older.orvelxml");
    WriteBytes(older, ReadBytes(Fixture("timeline", "version1.orvelxml")));
    {
        OVDocumentError error;
        RecordingDocument document(older, error);
        ASSERT_EQ(error.code, 0) << error.message;
        ASSERT_EQ(document.Save(error), 0) << error.message;
        std::string said;
        EXPECT_EQ(RunCommand("xmllint --xpath 'string(/Timeline/@FileVersion)' " + ShellQuote(older), &said), 0);
        EXPECT_EQ(said, "2\n");
        const size_t events = document.GetTimeline()->GetEvents().size();
        RecordingDocument reopened(older, error);
        ASSERT_EQ(error.code, 0) << error.message;
        EXPECT_EQ(reopened.GetTimeline()->GetEvents().size(), events);
    }

    const std::string first = folder.File("first.orvelzip");
    const std::string second = folder.File("second.orvelzip");
    OVDocumentError error;
    RecordingDocument original(WriteAttachedPackage(*this, folder.File("source.orvelzip")), error);
    ASSERT_EQ(original.SaveToPath(first, error), 0) << error.message;
    RecordingDocument reopened(first, error);
    ASSERT_EQ(error.code, 0) << error.message;
    ASSERT_EQ(reopened.Save(error), 0) << error.message;
    ASSERT_EQ(reopened.SaveToPath(second, error), 0) << error.message;
    const std::string text = PackageTimelineJson(first);
    EXPECT_NE(text.find("\"Alpha\""), std::string::npos);
    EXPECT_EQ(PackageTimelineJson(second), text);
}

// Platform services whose writes of "timeline.json", whole or in pieces, fail as on a full disk.
class FullDiskPlatform : public OVGTKPlatformServices {
public:
    static bool IsTimelineJson(const std::string& path)
    {
        return path.size() >= 14 && path.compare(path.size() - 14, 14, "/timeline.json") == 0;
    }
    bool WriteFile(const std::string& path, const std::string& text) override
    {
        if (IsTimelineJson(path)) {
            errno = ENOSPC;
            return false;
        }
        return OVGTKPlatformServices::WriteFile(path, text);
    }
    bool WriteFileWith(const std::string& path, const std::function<bool(AtomicFileSink&)>& produce) override
    {
        if (IsTimelineJson(path)) {
            errno = ENOSPC;
            return false;
        }
        return OVGTKPlatformServices::WriteFileWith(path, produce);
    }
    bool WriteScratchFileWith(const std::string& path, const std::function<bool(AtomicFileSink&)>& produce) override
    {
        if (IsTimelineJson(path)) {
            errno = ENOSPC;
            return false;
        }
        return OVGTKPlatformServices::WriteScratchFileWith(path, produce);
    }
};

// A "timeline.json" that cannot be written fails the save; the package on disk and the
// document's modified state stay as they were.
TEST_F(DocumentFilesTest, SaveFailsWhenTimelineJsonCannotBeWritten)
{
    ScratchFolder folder;
    const std::string path = WriteAttachedPackage(*this, folder.File("plot.orvelzip"));
    OVDocumentError error;
    RecordingDocument document(path, error);
    ASSERT_EQ(error.code, 0) << error.message;
    ASSERT_NE(document.AddEvent("Beta", "Blue", "", false, "2 Jan 2000", "1 day", "{}"), nullptr);
    ASSERT_TRUE(document.IsModified());
    const std::string before = ReadBytes(path);

    FullDiskPlatform full;
    PlatformServices* installed = gPlatformServices;
    gPlatformServices = &full;
    OVDocumentError failed;
    const int32_t result = document.Save(failed);
    gPlatformServices = installed;

    EXPECT_EQ(result, 2);
    EXPECT_EQ(failed.code, 8);
    EXPECT_EQ(failed.message, "Could not compress temporary directory");
    EXPECT_EQ(failed.details, (std::vector<std::string>{document.GetTimelineJsonPath(), std::strerror(ENOSPC)}));
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_TRUE(document.IsModified());
    EXPECT_TRUE(document.NeedsAutosave());
}

// A package that cannot be written where the user chose keeps the message every version shows and
// names the file and the system's reason in the details; nothing is left behind, and the document
// stays modified.
TEST_F(DocumentFilesTest, AnUnwritableFolderIsNamedWithTheSystemsReason)
{
    struct Case {
        const char* what;
        std::string folder;  // under the scratch folder
        int number;          // what the system says of it
    };
    const Case cases[] = {
        {"a file where the folder should be", "notes.txt", ENOTDIR},
        {"a folder that has gone", "gone", ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        std::ofstream(folder.File("notes.txt")) << "not a folder";
        RecordingDocument document;
        OVDocumentError made;
        ASSERT_TRUE(document.NewFromTemplate(StandardTemplateXml("Basic"), made)) << made.message;
        ASSERT_NE(document.AddEvent("Alpha", "Blue", "", false, "1 Jan 2000", "1 day", "{}"), nullptr);
        const std::string path = folder.File(c.folder) + "/Plan.orvelzip";
        document.SetFilePath(path);

        OVDocumentError error;
        EXPECT_EQ(document.Save(error), 2);
        EXPECT_EQ(error.code, 8);
        EXPECT_EQ(error.message, "Could not compress temporary directory");
        EXPECT_EQ(error.details, (std::vector<std::string>{path, std::strerror(c.number)}));
        EXPECT_TRUE(document.IsModified());
        EXPECT_EQ(
            std::distance(std::filesystem::directory_iterator(folder.path), std::filesystem::directory_iterator()), 1);
    }
}

// Where the next numbered backup goes and which old one makes room, by the files already in
// the backup folder.
TEST_F(DocumentFilesTest, BackupPathNumbersEachNameAndExtensionApart)
{
    auto numbered = [](const std::string& stem, int from, int to, const std::string& extension) {
        std::vector<std::string> names;
        for (int n = from; n <= to; ++n)
            names.push_back(stem + "_AutoBackup" + std::to_string(n) + extension);
        return names;
    };
    auto plus = [](std::vector<std::string> names, const std::vector<std::string>& more) {
        names.insert(names.end(), more.begin(), more.end());
        return names;
    };
    struct Case {
        const char* document;
        std::vector<std::string> present;  // "sub/..." lies in a sub-folder
        std::string expected;
        std::vector<std::string> removed;
    };
    const std::vector<Case> cases = {
        {"Plot.orvelzip", {}, "Plot_AutoBackup1.orvelzip", {}},
        {"Plot.orvelzip",
         numbered("Plot", 1, 10, ".orvelzip"),
         "Plot_AutoBackup11.orvelzip",
         {"Plot_AutoBackup1.orvelzip"}},
        {"Plot.orvel2", numbered("Plot", 1, 10, ".orvelzip"), "Plot_AutoBackup1.orvel2", {}},
        {"Plot.orvelzip", numbered("Plot", 3, 4, ".orvel2"), "Plot_AutoBackup1.orvelzip", {}},
        {"Notes (old).orvelzip",
         plus(numbered("Notes (old)", 1, 10, ".orvelzip"), {"Notes old_AutoBackup0.orvelzip"}),
         "Notes (old)_AutoBackup11.orvelzip",
         {"Notes (old)_AutoBackup1.orvelzip"}},
        {"Notes old.orvelzip", numbered("Notes (old)", 1, 3, ".orvelzip"), "Notes old_AutoBackup1.orvelzip", {}},
        {"Plot [v2.orvelzip", numbered("Plot [v2", 1, 2, ".orvelzip"), "Plot [v2_AutoBackup3.orvelzip", {}},
        {"Plot (draft.orvelzip", numbered("Plot (draft", 1, 1, ".orvelzip"), "Plot (draft_AutoBackup2.orvelzip", {}},
        {"a+b.orvelzip", numbered("a+b", 1, 2, ".orvelzip"), "a+b_AutoBackup3.orvelzip", {}},
        {"Plot.orvelzip",
         plus(numbered("Plot", 1, 10, ".orvelzip"), {"Plot_AutoBackup copy.orvelzip", "Plot.orvelzip"}),
         "Plot_AutoBackup11.orvelzip",
         {"Plot_AutoBackup1.orvelzip"}},
        {"Plot.orvelzip", {"Plot_AutoBackup copy.orvelzip"}, "Plot_AutoBackup1.orvelzip", {}},
        {"Plot.orvelzip",
         plus(numbered("Plot", 1, 9, ".orvelzip"), {"sub/Plot_AutoBackup0.orvelzip"}),
         "Plot_AutoBackup10.orvelzip",
         {}},
        {"Plot.orvelzip",
         {"Plot_AutoBackup99999999999999999999.orvelzip"},
         "Plot_AutoBackup9223372036854775807.orvelzip",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.document) + " with " + std::to_string(c.present.size()) + " files");
        ScratchFolder backups;
        preferences.values["BackupDirectory"] = FLLibrary::FLData(backups.path);
        std::filesystem::create_directory(backups.File("sub"));
        for (const std::string& name : c.present)
            WriteBytes(backups.File(name), "x");
        RecordingDocument document;
        document.SetFilePath("/documents/" + std::string(c.document));
        EXPECT_EQ(document.GetAutoBackupPath(), backups.File(c.expected));
        for (const std::string& name : c.present) {
            const bool gone = std::find(c.removed.begin(), c.removed.end(), name) != c.removed.end();
            EXPECT_EQ(std::filesystem::exists(backups.File(name)), !gone) << name;
        }
    }
}

// A backup is written only when something changed since the last one, as a package read by
// zipfile; the folder of the preference is used when set, else the application's own.
TEST_F(DocumentFilesTest, AutomaticBackupWritesOnlyAfterChanges)
{
    ScratchFolder folder;
    const std::string path = WriteAttachedPackage(*this, folder.File("Plot.orvelzip"));
    OVDocumentError error;
    RecordingDocument document(path, error);
    ASSERT_EQ(error.code, 0) << error.message;
    const std::string ownFolder = gPlatformServices->GetAppDataPath("Backup");
    preferences.values.erase("BackupDirectory");
    EXPECT_EQ(document.GetAutoBackupPath(), ownFolder + "/Plot_AutoBackup1.orvelzip");

    ScratchFolder backups;
    preferences.values["BackupDirectory"] = FLLibrary::FLData(backups.path);
    EXPECT_EQ(document.AutomaticBackup(error), 1);
    ASSERT_NE(document.AddEvent("Beta", "Blue", "", false, "2 Jan 2000", "1 day", "{}"), nullptr);
    document.Undo();
    EXPECT_EQ(document.AutomaticBackup(error), 1);
    EXPECT_TRUE(std::filesystem::is_empty(backups.path));

    ASSERT_NE(document.AddEvent("Gamma", "Blue", "", false, "2 Jan 2000", "1 day", "{}"), nullptr);
    ASSERT_EQ(document.AutomaticBackup(error), 0) << error.message;
    EXPECT_EQ(InspectPackage(backups.File("Plot_AutoBackup1.orvelzip")), "0 0 a.txt,timeline.json True Alpha,Gamma\n");
    ASSERT_EQ(document.AutomaticBackup(error), 0) << error.message;
    EXPECT_TRUE(std::filesystem::exists(backups.File("Plot_AutoBackup2.orvelzip")));
    EXPECT_FALSE(std::filesystem::exists(ownFolder + "/Plot_AutoBackup1.orvelzip"));
}

// ---- Autosave ----

void WaitForAutosave(OVDocument& document)
{
    while (document.IsAutosaveRunning())
        g_main_context_iteration(nullptr, TRUE);
}

// Runs whatever reports are still queued, so a job that outlived its document reports into
// nothing.
void DrainReports()
{
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

std::string AutosaveFile(const OVDocument& document, const std::string& extension)
{
    return gPlatformServices->GetAppDataPath("Autosave") + "/" + document.GetDocumentId() + extension;
}

// The titles of the events in an autosave copy, as Python's zipfile and json read them.
std::string AutosavedTitles(const OVDocument& document)
{
    std::string said;
    RunPython(
        "import sys, json, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "assert z.testzip() is None\n"
        "print(','.join(sorted(e['title'] for e in json.loads(z.read('timeline.json'))['events'])))\n",
        {AutosaveFile(document, ".orvelzip")}, &said);
    return said;
}

// An untitled document's copy: written in the background, one job at a time, with an empty
// ".path"; the working folder's "timeline.json" is not touched.
TEST_F(DocumentFilesTest, AutosaveWritesThePairInTheBackground)
{
    RecordingDocument document;
    OVDocumentError error;
    ASSERT_TRUE(document.NewFromTemplate(StandardTemplateXml("Basic"), error)) << error.message;
    document.FlushEventGroup();
    WriteBytes(document.GetTimelineJsonPath(), "left alone");
    EXPECT_EQ(document.AutosaveIfNeeded(error), 1);

    ASSERT_NE(document.AddEvent("Alpha", "Blue", "", false, "1 Jan 2000", "1 day", "{}"), nullptr);
    ASSERT_EQ(document.AutosaveIfNeeded(error), 0) << error.message;
    EXPECT_TRUE(document.IsAutosaveRunning());
    EXPECT_FALSE(document.NeedsAutosave());
    // A tick while the job runs starts none, and an edit meanwhile waits for the next tick.
    ASSERT_NE(document.AddEvent("Late", "Blue", "", false, "1 Jan 2000", "1 day", "{}"), nullptr);
    EXPECT_EQ(document.AutosaveIfNeeded(error), 1);
    WaitForAutosave(document);
    EXPECT_EQ(AutosavedTitles(document), "Alpha\n");
    EXPECT_TRUE(std::filesystem::exists(AutosaveFile(document, ".path")));
    EXPECT_EQ(ReadBytes(AutosaveFile(document, ".path")), "");

    EXPECT_TRUE(document.NeedsAutosave());
    ASSERT_EQ(document.AutosaveIfNeeded(error), 0);
    WaitForAutosave(document);
    EXPECT_EQ(AutosavedTitles(document), "Alpha,Late\n");
    EXPECT_FALSE(document.NeedsAutosave());
    EXPECT_EQ(document.AutosaveIfNeeded(error), 1);
    EXPECT_EQ(ReadBytes(document.GetTimelineJsonPath()), "left alone");

    document.RemoveAutosaveFiles();
    EXPECT_FALSE(std::filesystem::exists(AutosaveFile(document, ".orvelzip")));
    EXPECT_FALSE(std::filesystem::exists(AutosaveFile(document, ".path")));
}

// A job that cannot write marks the document for another try, and the next tick writes it. A job
// ended before it reports (removing the pair ends it) marks it too, as its report then goes
// nowhere; whether it had failed, was still writing or had not started, it wrote nothing.
TEST_F(DocumentFilesTest, AFailedAutosaveIsRetried)
{
    ScratchFolder folder;
    const std::string path = WriteAttachedPackage(*this, folder.File("Plot.orvelzip"));
    OVDocumentError error;
    RecordingDocument document(path, error);
    ASSERT_EQ(error.code, 0) << error.message;
    ASSERT_NE(document.AddEvent("Beta", "Blue", "", false, "2 Jan 2000", "1 day", "{}"), nullptr);

    // A file where the autosave folder should be.
    const std::string autosaveFolder = gPlatformServices->GetAppDataPath("Autosave");
    std::filesystem::rename(autosaveFolder, autosaveFolder + ".aside");
    WriteBytes(autosaveFolder, "not a folder");
    for (const bool ended : {false, true}) {
        SCOPED_TRACE(ended ? "ended before its report" : "reported");
        ASSERT_EQ(document.AutosaveIfNeeded(error), 0);
        if (ended) {
            document.RemoveAutosaveFiles();
            DrainReports();
        } else {
            WaitForAutosave(document);
        }
        EXPECT_TRUE(document.NeedsAutosave());
        EXPECT_TRUE(document.IsModified());
    }
    std::filesystem::remove(autosaveFolder);
    std::filesystem::rename(autosaveFolder + ".aside", autosaveFolder);

    ASSERT_EQ(document.AutosaveIfNeeded(error), 0);
    WaitForAutosave(document);
    EXPECT_FALSE(document.NeedsAutosave());
    EXPECT_EQ(AutosavedTitles(document), "Alpha,Beta\n");
    EXPECT_EQ(ReadBytes(AutosaveFile(document, ".path")), path);
    // The copy carries the document's files.
    std::string said;
    RunPython("import sys, zipfile\nprint(sorted(zipfile.ZipFile(sys.argv[1]).namelist()))\n",
              {AutosaveFile(document, ".orvelzip")}, &said);
    EXPECT_EQ(said, "['a.txt', 'timeline.json']\n");
}

// Closing or removing the pair while a job runs ends the job first: no pair is left behind,
// whatever the job had reached. (Whether the document then still needs an autosave depends on
// whether the job had written the pair before it was ended; AFailedAutosaveIsRetried ends one
// that cannot have.)
TEST_F(DocumentFilesTest, EndingADocumentDuringAnAutosaveLeavesNoPair)
{
    ScratchFolder folder;
    const std::string path = WriteAttachedPackage(*this, folder.File("Plot.orvelzip"));
    for (bool destroy : {true, false}) {
        SCOPED_TRACE(destroy ? "destroyed" : "pair removed");
        OVDocumentError error;
        auto document = std::make_unique<RecordingDocument>(path, error);
        ASSERT_EQ(error.code, 0) << error.message;
        ASSERT_NE(document->AddEvent("Beta", "Blue", "", false, "2 Jan 2000", "1 day", "{}"), nullptr);
        const std::string archive = AutosaveFile(*document, ".orvelzip");
        const std::string pathFile = AutosaveFile(*document, ".path");
        ASSERT_EQ(document->AutosaveIfNeeded(error), 0);
        if (destroy) {
            document.reset();
        } else {
            document->RemoveAutosaveFiles();
            EXPECT_FALSE(document->IsAutosaveRunning());
        }
        DrainReports();
        EXPECT_FALSE(std::filesystem::exists(archive));
        EXPECT_FALSE(std::filesystem::exists(pathFile));
        // No temporary output either.
        for (const auto& entry : std::filesystem::directory_iterator(gPlatformServices->GetAppDataPath("Autosave")))
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

// Two windows on one file are two documents, each with its own pair.
TEST_F(DocumentFilesTest, TwoDocumentsOnOneFileKeepTwoPairs)
{
    ScratchFolder folder;
    const std::string path = WriteAttachedPackage(*this, folder.File("Plot.orvelzip"));
    OVDocumentError error;
    RecordingDocument first(path, error);
    RecordingDocument second(path, error);
    ASSERT_EQ(error.code, 0) << error.message;
    ASSERT_NE(first.AddEvent("First", "Blue", "", false, "2 Jan 2000", "1 day", "{}"), nullptr);
    ASSERT_NE(second.AddEvent("Second", "Blue", "", false, "2 Jan 2000", "1 day", "{}"), nullptr);
    ASSERT_EQ(first.AutosaveIfNeeded(error), 0);
    ASSERT_EQ(second.AutosaveIfNeeded(error), 0);
    WaitForAutosave(first);
    WaitForAutosave(second);
    EXPECT_NE(first.GetDocumentId(), second.GetDocumentId());
    EXPECT_EQ(AutosavedTitles(first), "Alpha,First\n");
    EXPECT_EQ(AutosavedTitles(second), "Alpha,Second\n");
    EXPECT_EQ(ReadBytes(AutosaveFile(first, ".path")), path);
    EXPECT_EQ(ReadBytes(AutosaveFile(second, ".path")), path);
}

}  // namespace

// ---- Texts kept between writes ----

// What a whole fresh write of the document's timeline gives.
std::string FreshText(OVDocument& document)
{
    return WriteStyledJson(document.GetTimeline()->ToJson(document.GetPath()));
}

// A write after an edit reuses the texts an autosave kept for the events it did not touch: after
// every kind of edit, made by a command or on the model itself, undone and redone, the save's
// "timeline.json" and the next autosave copy are byte for byte what a whole fresh write gives. A
// change that did not drop its event's kept text would write the event as it was before.
TEST_F(DocumentFilesTest, WritesAfterEditsUndoAndRedoEqualAWholeFreshWrite)
{
    ScratchFolder folder;
    RecordingDocument document;
    OVDocumentError error;
    ASSERT_TRUE(document.NewFromTemplate(StandardTemplateXml("Fiction"), error)) << error.message;
    document.FlushEventGroup();
    auto add = [&document](const char* title, const char* start) {
        OVEvent* event = document.AddEvent(title, "Blue", "", false, start, "2 days", "{}");
        EXPECT_NE(event, nullptr);
        return event ? event->GetId().ToString() : std::string();
    };
    const std::string a = add("Alpha", "1 Jan 2000");
    const std::string b = add("Beta", "1 Feb 2000");
    const std::string c = add("Gamma", "1 Mar 2000");
    const std::string d = add("Delta", "1 Apr 2000");
    ASSERT_TRUE(!a.empty() && !b.empty() && !c.empty() && !d.empty());
    const std::string attached = folder.File("notes.txt");
    WriteBytes(attached, "notes");
    ASSERT_TRUE(document.AddAttachment(d, attached, "Notes"));
    document.SetFilePath(folder.File("plot.orvelzip"));

    OVTimeline& timeline = *document.GetTimeline();
    const OVTemplate& metaTemplate = *timeline.GetMetaTemplate();
    ASSERT_FALSE(metaTemplate.GetProperties().empty());
    ASSERT_FALSE(metaTemplate.GetRangeProperties().empty());
    ASSERT_FALSE(metaTemplate.GetTypes().empty());
    ASSERT_FALSE(metaTemplate.GetTypes().begin()->second->GetRoles().empty());
    OVProperty* property = nullptr;
    for (const auto& [id, candidate] : metaTemplate.GetProperties()) {
        if (candidate->GetType().code == OVPropertyType::kMultiText)
            property = candidate;
    }
    ASSERT_NE(property, nullptr);
    const std::string propertyId = property->GetId().ToString();
    const std::string rangeId = metaTemplate.GetRangeProperties().begin()->first.ToString();
    const std::string roleId = metaTemplate.GetTypes().begin()->second->GetRoles().begin()->first.ToString();
    auto event = [&timeline](const std::string& id) { return timeline.GetEvent(Guid(id)); };

    struct Step {
        const char* name;
        std::function<void()> edit;
    };
    const Step steps[] = {
        {"title", [&] { document.SetSelectedEventsTitle(a, "Alpha two"); }},
        {"colour", [&] { document.SetSelectedEventsColor(b, "Red"); }},
        {"value", [&] { document.SetSelectedEventsPropertyValue(a + "," + b, "said", propertyId); }},
        {"value on the model", [&] { event(a)->GetValue(property->GetId())->SetValue(FLLibrary::FLData("unsaid")); }},
        {"start", [&] { document.SetSelectedEventsRangeStart(b, "5 Mar 2001", rangeId); }},
        {"end", [&] { document.SetSelectedEventsRangeEnd(c, "9 Mar 2000", rangeId); }},
        {"range value's zoom on the model",
         [&] {
             auto* value = dynamic_cast<OVDateRangeValue*>(event(d)->GetRangeValue(Guid(rangeId)));
             ASSERT_NE(value, nullptr);
             value->SetMaxUnitScale(2.5);
         }},
        {"tags", [&] { document.AddTags(c, "red,blue"); }},
        {"relationship", [&] { document.AddRelationshipToNewEntity(a + "," + c, "Mara", roleId, 100); }},
        {"parent", [&] { document.SetSelectedEventsParent(c, a, false); }},
        {"attachment renamed",
         [&] { document.RenameAttachment(d, event(d)->GetAttachments().at(0)->GetId().ToString(), "Renamed"); }},
        {"property's id", [&] { property->SetId(Guid::NewGuid()); }},
        {"range property's id", [&] { metaTemplate.GetRangeProperties().begin()->second->SetId(Guid::NewGuid()); }},
        {"undo", [&] { document.Undo(); }},
        {"undo again", [&] { document.Undo(); }},
        {"undo a third time", [&] { document.Undo(); }},
        {"redo", [&] { document.Redo(); }},
        {"deleted",
         [&] {
             document.SelectionChanged(b);
             document.DeleteSelectedEvents();
         }},
        {"undo the deletion", [&] { document.Undo(); }},
        {"new event", [&] { add("Epsilon", "1 May 2000"); }},
        // Only the library writes a text with a zero byte: the whole value is written by it.
        {"zero byte", [&] { document.SetSelectedEventsTitle(c, std::string("Gam\0ma", 6)); }},
        {"zero byte undone", [&] { document.Undo(); }},
        {"zero byte outside the events",
         [&] { document.AddRelationshipToNewEntity(b, std::string("Or\0in", 5), roleId, 100); }},
        {"zero byte outside the events undone", [&] { document.Undo(); }},
    };
    ASSERT_EQ(document.Save(error), 0) << error.message;
    // Every event's text is kept by the autosave; each one after an edit keeps what it made.
    auto autosave = [&document, &error] {
        ASSERT_EQ(document.Autosave(error), 0) << error.message;
        WaitForAutosave(document);
    };
    autosave();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.edit();
        document.FlushEventGroup();
        ASSERT_EQ(document.Save(error), 0) << error.message;
        EXPECT_EQ(ReadBytes(document.GetTimelineJsonPath()), FreshText(document));
        autosave();
    }

    // The autosave job makes the texts of the edited events; one edited while it runs is
    // written again by the next tick.
    document.SetSelectedEventsTitle(a, "Alpha three");
    ASSERT_EQ(document.AutosaveIfNeeded(error), 0) << error.message;
    document.SetSelectedEventsTitle(a, "Alpha four");
    WaitForAutosave(document);
    ASSERT_EQ(document.AutosaveIfNeeded(error), 0) << error.message;
    WaitForAutosave(document);
    EXPECT_EQ(PackageTimelineJson(AutosaveFile(document, ".orvelzip")), FreshText(document));
    EXPECT_NE(FreshText(document).find("Alpha four"), std::string::npos);
    // The job, too, writes a text with a zero byte outside the events whole.
    document.AddRelationshipToNewEntity(b, std::string("Or\0in", 5), roleId, 100);
    ASSERT_EQ(document.AutosaveIfNeeded(error), 0) << error.message;
    WaitForAutosave(document);
    EXPECT_EQ(PackageTimelineJson(AutosaveFile(document, ".orvelzip")), FreshText(document));
    document.RemoveAutosaveFiles();
}

// A document whose autosave makes at most two event values at once, one value a slice, so that a
// few events take the way a large timeline's first autosave takes.
class SlicedAutosaveDocument : public RecordingDocument {
public:
    using RecordingDocument::RecordingDocument;
    void MakeValuesInSlices()
    {
        autosaveValuesAtOnce = 2;
        autosaveSliceTime = std::chrono::microseconds(0);
    }
};

// A save makes each event's text as it writes it; an event whose text only the library writes
// (a zero byte in its title) makes the whole file the library's, whether it comes first, in the
// middle or last in the file's (Guid) order, when the texts before it went to the file already:
// every event is in it, and the package holds the same text.
TEST_F(DocumentFilesTest, ASaveWithAZeroByteStillWritesEveryEvent)
{
    for (const size_t place : {size_t{0}, size_t{2}, size_t{4}}) {
        SCOPED_TRACE(place);
        ScratchFolder folder;
        RecordingDocument document;
        OVDocumentError error;
        ASSERT_TRUE(document.NewFromTemplate(StandardTemplateXml("Fiction"), error)) << error.message;
        document.FlushEventGroup();
        std::vector<Guid> ids;
        for (const char* title : {"Alpha", "Beta", "Gamma", "Delta", "Epsilon"}) {
            OVEvent* event = document.AddEvent(title, "Blue", "", false, "1 Jan 2000", "2 days", "{}");
            ASSERT_NE(event, nullptr);
            ids.push_back(event->GetId());
        }
        std::sort(ids.begin(), ids.end());
        document.SetSelectedEventsTitle(ids[place].ToString(), std::string("Ze\0ro", 5));
        document.FlushEventGroup();
        document.SetFilePath(folder.File("plot.orvelzip"));
        ASSERT_EQ(document.Save(error), 0) << error.message;

        const std::string written = ReadBytes(document.GetTimelineJsonPath());
        EXPECT_EQ(written, FreshText(document));
        for (const Guid& id : ids) {
            EXPECT_NE(written.find("\"guid\" : \"" + id.ToString() + "\""), std::string::npos) << id.ToString();
        }
        EXPECT_NE(written.find("Ze\\u0000ro"), std::string::npos);
        EXPECT_EQ(PackageTimelineJson(folder.File("plot.orvelzip")), written);
    }
}

// A save keeps no event's text of its own (they would all be held at once by a large timeline's
// save and stay after it): the first autosave after it makes the texts ahead in slices, as after
// opening, while one after an autosave, which keeps its texts, starts its job at once.
TEST_F(DocumentFilesTest, ASaveLeavesTheKeptTextsToTheAutosave)
{
    ScratchFolder folder;
    SlicedAutosaveDocument document;
    OVDocumentError error;
    ASSERT_TRUE(document.NewFromTemplate(StandardTemplateXml("Fiction"), error)) << error.message;
    document.FlushEventGroup();
    std::vector<std::string> ids;
    for (const char* title : {"Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta"}) {
        OVEvent* event = document.AddEvent(title, "Blue", "", false, "1 Jan 2000", "2 days", "{}");
        ASSERT_NE(event, nullptr);
        ids.push_back(event->GetId().ToString());
    }
    document.MakeValuesInSlices();
    document.SetFilePath(folder.File("plot.orvelzip"));
    ASSERT_EQ(document.Save(error), 0) << error.message;
    document.SetSelectedEventsTitle(ids[0], "Edited after the save");
    document.FlushEventGroup();
    // Slices first: the job has not started.
    EXPECT_EQ(document.AutosaveIfNeeded(error), 1);
    EXPECT_TRUE(document.IsAutosaveRunning());
    EXPECT_FALSE(std::filesystem::exists(AutosaveFile(document, ".orvelzip")));
    WaitForAutosave(document);
    EXPECT_EQ(PackageTimelineJson(AutosaveFile(document, ".orvelzip")), FreshText(document));

    // The autosave kept every text: a save uses them, and the next autosave after an edit is one
    // value, its job started at the tick.
    document.SetSelectedEventsTitle(ids[1], "Edited after the autosave");
    document.FlushEventGroup();
    ASSERT_EQ(document.Save(error), 0) << error.message;
    EXPECT_EQ(ReadBytes(document.GetTimelineJsonPath()), FreshText(document));
    document.SetSelectedEventsTitle(ids[2], "Edited after the second save");
    document.FlushEventGroup();
    ASSERT_EQ(document.AutosaveIfNeeded(error), 0) << error.message;
    WaitForAutosave(document);
    EXPECT_EQ(PackageTimelineJson(AutosaveFile(document, ".orvelzip")), FreshText(document));
    document.RemoveAutosaveFiles();
}

// A save between the slices of a first autosave uses the texts the slices made and keeps none of
// the others it made: the slices go on, one text each, for the events they had not reached, and
// the job starts only after them. (Kept, the save's texts would leave the slices nothing to make
// and the job would start at the next slice.)
TEST_F(DocumentFilesTest, ASaveBetweenAutosaveSlicesKeepsNoTextsOfItsOwn)
{
    ScratchFolder folder;
    SlicedAutosaveDocument document;
    OVDocumentError error;
    ASSERT_TRUE(document.NewFromTemplate(StandardTemplateXml("Fiction"), error)) << error.message;
    document.FlushEventGroup();
    for (const char* title : {"Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta"})
        ASSERT_NE(document.AddEvent(title, "Blue", "", false, "1 Jan 2000", "2 days", "{}"), nullptr);
    document.FlushEventGroup();
    document.MakeValuesInSlices();
    document.SetFilePath(folder.File("plot.orvelzip"));

    EXPECT_EQ(document.AutosaveIfNeeded(error), 1);
    for (int slice = 0; slice < 2; ++slice)
        ASSERT_TRUE(g_main_context_iteration(nullptr, FALSE));
    ASSERT_EQ(document.Save(error), 0) << error.message;
    EXPECT_EQ(ReadBytes(document.GetTimelineJsonPath()), FreshText(document));

    // Four events are left to the slices: after two more the job has not started, and the
    // changes still wait for it.
    for (int slice = 0; slice < 2; ++slice)
        ASSERT_TRUE(g_main_context_iteration(nullptr, FALSE));
    EXPECT_TRUE(document.IsAutosaveRunning());
    EXPECT_TRUE(document.NeedsAutosave()) << "the job started: the save kept its texts";
    WaitForAutosave(document);
    EXPECT_FALSE(document.NeedsAutosave());
    EXPECT_EQ(PackageTimelineJson(AutosaveFile(document, ".orvelzip")), FreshText(document));
    document.RemoveAutosaveFiles();
}

// A first autosave with many values to make makes them while the window is idle, one slice at a
// time, and only then starts its job; edits between the slices are in the copy, which is byte for
// byte a whole fresh write. Ending the document between slices leaves nothing to run.
TEST_F(DocumentFilesTest, AFirstAutosaveOfManyEventsMakesTheirValuesInSlicesFirst)
{
    auto document = std::make_unique<SlicedAutosaveDocument>();
    OVDocumentError error;
    ASSERT_TRUE(document->NewFromTemplate(StandardTemplateXml("Fiction"), error)) << error.message;
    document->FlushEventGroup();
    for (const char* title : {"Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta"})
        ASSERT_NE(document->AddEvent(title, "Blue", "", false, "1 Jan 2000", "2 days", "{}"), nullptr);
    document->MakeValuesInSlices();
    const std::map<Guid, OVEvent*>& events = document->GetTimeline()->GetEvents();
    const std::string archive = AutosaveFile(*document, ".orvelzip");
    // The last event's text only the library writes: made after the edits below, its value
    // waits for the job.
    document->SetSelectedEventsTitle(std::prev(events.end())->first.ToString(), std::string("Ze\0ro", 5));
    document->FlushEventGroup();

    // The tick starts no job: the values come first, and the changes still count as unsaved.
    EXPECT_EQ(document->AutosaveIfNeeded(error), 1);
    EXPECT_TRUE(document->IsAutosaveRunning());
    EXPECT_TRUE(document->NeedsAutosave());
    EXPECT_EQ(document->AutosaveIfNeeded(error), 1);
    // Three slices make the values of the first three events in the file's order; the first is
    // then edited, the second removed, and one is added.
    for (int slice = 0; slice < 3; ++slice)
        ASSERT_TRUE(g_main_context_iteration(nullptr, FALSE));
    EXPECT_TRUE(document->IsAutosaveRunning());
    EXPECT_FALSE(std::filesystem::exists(archive));
    const std::string first = events.begin()->first.ToString();
    const std::string second = std::next(events.begin())->first.ToString();
    document->SetSelectedEventsTitle(first, "Edited between slices");
    document->SelectionChanged(second);
    document->DeleteSelectedEvents();
    ASSERT_NE(document->AddEvent("Eta", "Blue", "", false, "1 Feb 2000", "2 days", "{}"), nullptr);
    document->FlushEventGroup();
    WaitForAutosave(*document);
    EXPECT_FALSE(document->NeedsAutosave());
    const std::string copy = PackageTimelineJson(archive);
    EXPECT_EQ(copy, FreshText(*document));
    EXPECT_NE(copy.find("Edited between slices"), std::string::npos);
    EXPECT_NE(copy.find("Ze\\u0000ro"), std::string::npos);
    EXPECT_EQ(copy.find("\"guid\" : \"" + second + "\""), std::string::npos);
    // Its texts are kept: an edit after it is one value, written at the tick.
    document->SetSelectedEventsTitle(first, "Edited again");
    ASSERT_EQ(document->AutosaveIfNeeded(error), 0) << error.message;
    WaitForAutosave(*document);
    EXPECT_EQ(PackageTimelineJson(archive), FreshText(*document));

    // A document replaced by another timeline or destroyed between slices leaves no slice to run
    // on it, and no pair.
    document->RemoveAutosaveFiles();
    ASSERT_TRUE(document->NewFromTemplate(StandardTemplateXml("Fiction"), error)) << error.message;
    for (const char* title : {"One", "Two", "Three", "Four"})
        ASSERT_NE(document->AddEvent(title, "Blue", "", false, "1 Jan 2000", "2 days", "{}"), nullptr);
    document->FlushEventGroup();
    EXPECT_EQ(document->AutosaveIfNeeded(error), 1);
    ASSERT_TRUE(g_main_context_iteration(nullptr, FALSE));
    ASSERT_TRUE(document->NewFromTemplate(StandardTemplateXml("Fiction"), error)) << error.message;
    EXPECT_FALSE(document->IsAutosaveRunning());
    for (const char* title : {"Five", "Six", "Seven", "Eight"})
        ASSERT_NE(document->AddEvent(title, "Blue", "", false, "1 Jan 2000", "2 days", "{}"), nullptr);
    document->FlushEventGroup();
    EXPECT_EQ(document->AutosaveIfNeeded(error), 1);
    ASSERT_TRUE(g_main_context_iteration(nullptr, FALSE));
    document.reset();
    DrainReports();
    EXPECT_FALSE(std::filesystem::exists(archive));
}
