#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include "document/OVDocument.h"
#include "document/tests/DocumentTestSupport.h"
#include "foundation/PlatformServices.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kDecompressMessage = "Could not decompress file to temporary directory";

class Scratch {
public:
    Scratch()
    {
        std::string pattern = (fs::temp_directory_path() / "orvel-open-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~Scratch()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::string File(const std::string& name) const { return path + "/" + name; }

    std::string path;
};

std::string ShellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs a Python script (Debian's interpreter) with the arguments; its exit status, and what it
// printed in `output`.
int RunPython(const Scratch& scratch, const std::string& script, const std::vector<std::string>& arguments,
              std::string& output)
{
    const std::string file = scratch.File("make.py");
    std::ofstream(file) << script;
    std::string command = "/usr/bin/python3 " + ShellQuote(file);
    for (const std::string& argument : arguments)
        command += " " + ShellQuote(argument);
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char buffer[4096];
    output.clear();
    while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, got);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A real package: a Basic timeline saved by the document.
std::string SavePackage(const std::string& path)
{
    RecordingDocument document;
    OVDocumentError error;
    if (!document.NewFromTemplate(StandardTemplateXml("Basic"), error))
        return error.message;
    document.AddEvent("Alpha", "Blue", "", false, "1 Jan 2000", "1 day", "{}");
    document.SetFilePath(path);
    return document.Save(error) == 0 ? "" : error.message;
}

// Entries below a folder, relative, folders marked with a trailing "/".
std::vector<std::string> Tree(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ignored))
        names.push_back(fs::relative(entry.path(), folder).string() + (entry.is_directory() ? "/" : ""));
    std::sort(names.begin(), names.end());
    return names;
}

class DocumentOpenFailuresTest : public ::testing::Test {
protected:
    void SetUp() override { InstallTestPlatform(); }
};

}  // namespace

// A package that cannot be unpacked keeps the code and message every version shows, and names the
// file and the reason in the details: the C library's text for a file that is not there, the zip
// reader's for one that is no archive or holds an entry that would leave the folder.
TEST_F(DocumentOpenFailuresTest, APackageThatDoesNotUnpackNamesTheFileAndTheReason)
{
    Scratch scratch;
    const std::string real = scratch.File("real.orvelzip");
    ASSERT_EQ(SavePackage(real), "");
    const std::string escaping = scratch.File("escaping.orvelzip");
    std::string output;
    ASSERT_EQ(RunPython(scratch, R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[2], 'w') as z:
    z.writestr('timeline.json', zipfile.ZipFile(sys.argv[1]).read('timeline.json'))
    z.writestr('../outside.txt', b'x')
)PY",
                        {real, escaping}, output),
              0)
        << output;
    const std::string text = scratch.File("notes.orvelzip");
    std::ofstream(text) << "A text file, not a document.\n";
    struct Case {
        const char* name;
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {"a missing file", scratch.File("missing.orvelzip"), std::strerror(ENOENT)},
        {"a text file", text, "Not a zip archive"},
        {"an entry that would leave the folder", escaping, "Entry ../outside.txt leaves the folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OVDocumentError error;
        RecordingDocument document(c.path, error);
        EXPECT_EQ(error.code, 9);
        EXPECT_EQ(error.message, kDecompressMessage);
        EXPECT_EQ(error.details, (std::vector<std::string>{c.path, c.reason}));
        EXPECT_EQ(document.GetTimeline(), nullptr);
    }
    EXPECT_FALSE(fs::exists(scratch.File("outside.txt")));
}

// Hostile packages opened through the document with the cache folder on a small file system of its
// own (a tmpfs of the given size and inodes, mounted in a child process's own mount namespace over
// the cache folder): each is refused with the reason, and nothing of it stays in the cache, not
// even while the document that failed to open still exists. Each package begins with a real
// "timeline.json", so one that unpacked would open. A real package opens on the same file system,
// and one of 5 KB is refused while less than 64 MiB is free.
TEST_F(DocumentOpenFailuresTest, HostilePackagesOnASmallCacheAreRefusedAndLeaveNothing)
{
    Scratch scratch;
    const std::string real = scratch.File("real.orvelzip");
    ASSERT_EQ(SavePackage(real), "");
    std::string output;
    // The folder package: 2,000 folder entries, each a chain of 120 one-letter folders. The
    // small-files packages: one-byte files side by side.
    ASSERT_EQ(RunPython(scratch, R"PY(
import sys, zipfile
timeline = zipfile.ZipFile(sys.argv[1]).read('timeline.json')
def package(path, names, data):
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('timeline.json', timeline)
        for name in names:
            z.writestr(name, data)
package(sys.argv[2], ('%04d/' % i + 'a/' * 119 for i in range(2000)), b'')
package(sys.argv[3], ('%05d.txt' % i for i in range(65000)), b'x')
package(sys.argv[4], ('%05d.txt' % i for i in range(20000)), b'x')
package(sys.argv[5], ('%05d.txt' % i for i in range(6000)), b'x')
)PY",
                        {real, scratch.File("folders.orvelzip"), scratch.File("files65000.orvelzip"),
                         scratch.File("files20000.orvelzip"), scratch.File("files6000.orvelzip")},
                        output),
              0)
        << output;
    ASSERT_LT(fs::file_size(scratch.File("folders.orvelzip")), 2u << 20);

    const std::string cache = gPlatformServices->GetCacheDirectory();
    const std::string documents = cache + "/OpenDocuments/";
    struct Case {
        const char* name;
        std::string package;
        const char* mountOptions;
        uint64_t ballast;       // bytes written into the cache before the open
        std::string reason;     // "" for a package that opens
        std::string reasonEnd;  // the reason's end when its start is `reason` and its middle varies
    };
    const Case cases[] = {
        {"2,000 chains of 120 folders", "folders.orvelzip", "size=128m,nr_inodes=20000", 0,
         "The archive makes more than 256 folders", ""},
        {"65,000 one-byte files", "files65000.orvelzip", "size=128m,nr_inodes=20000", 0,
         "The archive holds 65001 items, more than the 50000 a document may hold", ""},
        {"20,000 one-byte files on 128 MiB", "files20000.orvelzip", "size=128m,nr_inodes=100000", 0,
         "Not enough free space in " + documents, " MiB free, and 64 MiB must stay free"},
        {"6,000 one-byte files with 8,000 inodes", "files6000.orvelzip", "size=512m,nr_inodes=8000", 0,
         "Not enough free inodes in " + documents, " free, and 4096 must stay free"},
        {"a document of a few KiB with 55 MiB free", "real.orvelzip", "size=100m,nr_inodes=20000", 45 << 20,
         "Not enough free space in " + documents, ": 55 MiB free, and 64 MiB must stay free"},
        {"a document of a few KiB with room", "real.orvelzip", "size=128m,nr_inodes=20000", 0, "", ""},
    };
    constexpr int kNoMount = 77;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch.File(c.package);
        const std::string results = scratch.File("results.json");
        fs::remove(results);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A file system of its own over the cache folder, seen by this process alone.
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", cache.c_str(), "tmpfs", 0, c.mountOptions) != 0)
                ::_exit(kNoMount);
            gPlatformServices->GetCachePath("OpenDocuments");
            if (c.ballast > 0) {
                std::ofstream ballast(cache + "/ballast", std::ios::binary);
                const std::string block(1 << 20, 'b');
                for (uint64_t written = 0; written < c.ballast; written += block.size())
                    ballast << block;
            }
            struct statvfs before {};
            ::statvfs(cache.c_str(), &before);
            Json::Value result;
            {
                OVDocumentError error;
                RecordingDocument document(path, error);
                result["code"] = error.code;
                result["message"] = error.message;
                for (const std::string& detail : error.details)
                    result["details"].append(detail);
                // The working folder is the one thing below the documents' folder.
                result["working"] = document.GetWorkingDirectory().substr(documents.size());
                for (const std::string& name : Tree(documents))
                    result["left"].append(name);
            }
            for (const std::string& name : Tree(documents))
                result["leftAfter"].append(name);
            struct statvfs after {};
            ::statvfs(cache.c_str(), &after);
            result["inodesBack"] = after.f_ffree == before.f_ffree;
            result["blocksBack"] = after.f_bfree == before.f_bfree;
            std::ofstream(results) << Json::writeString(Json::StreamWriterBuilder(), result);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == kNoMount)
            GTEST_SKIP() << "no file system of its own can be mounted here";
        ASSERT_EQ(WEXITSTATUS(status), 0);
        std::stringstream text;
        text << std::ifstream(results).rdbuf();
        Json::Value result;
        ASSERT_TRUE(ParseJson(text.str(), result)) << text.str();
        if (c.reason.empty()) {
            EXPECT_EQ(result["code"].asInt(), 0) << result["message"].asString();
        } else {
            EXPECT_EQ(result["code"].asInt(), 9);
            EXPECT_EQ(result["message"].asString(), kDecompressMessage);
            EXPECT_EQ(result["details"].size(), 2u) << text.str();
            EXPECT_EQ(result["details"][0].asString(), path);
            const std::string reason = result["details"][1].asString();
            if (c.reasonEnd.empty()) {
                EXPECT_EQ(reason, c.reason);
            } else {
                // The folder is the document's working folder.
                EXPECT_EQ(reason.rfind(c.reason + result["working"].asString() + ":", 0), 0u) << reason;
                EXPECT_TRUE(reason.size() > c.reasonEnd.size() &&
                            reason.compare(reason.size() - c.reasonEnd.size(), c.reasonEnd.size(), c.reasonEnd) == 0)
                    << reason;
            }
            // Only the empty working folder, while the document lives.
            EXPECT_EQ(result["left"].size(), 1u) << text.str();
            EXPECT_EQ(result["left"][0].asString(), result["working"].asString() + "/");
        }
        EXPECT_EQ(result["leftAfter"].size(), 0u) << text.str();
        EXPECT_TRUE(result["inodesBack"].asBool());
        EXPECT_TRUE(result["blocksBack"].asBool());
    }
}
