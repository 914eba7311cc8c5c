#include "foundation/OVGTKPlatformServices.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <sstream>
#include <string_view>
#include <utility>

#include "foundation/OVHttpManager.h"
#include "foundation/ZipReader.h"
#include "foundation/tests/PeakAllocation.h"

namespace {

namespace fs = std::filesystem;

// GLib reads XDG_DATA_HOME, XDG_CACHE_HOME and TMPDIR once, on first use, so they point into a private
// folder before anything can ask for them.
struct IsolatedUserFolders {
    std::string root;
    IsolatedUserFolders()
    {
        std::string pattern = (fs::temp_directory_path() / "orvel-platform-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
        ::setenv("TMPDIR", root.c_str(), 1);  // where a fallback cache folder goes
    }
};
const IsolatedUserFolders gFolders;

class RemoveTestRoot : public ::testing::Environment {
public:
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(gFolders.root, ignored);
    }
};
const auto* const gCleanup = ::testing::AddGlobalTestEnvironment(new RemoveTestRoot);

void WriteText(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

std::string Quote(const std::string& text)
{
    return "'" + text + "'";
}

// Runs a shell command; returns its exit status and what it printed.
int Shell(const std::string& command, std::string* output = nullptr)
{
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char buffer[4096];
    std::string text;
    while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
        text.append(buffer, got);
    int status = ::pclose(pipe);
    if (output != nullptr)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> Sorted(std::vector<std::string> items)
{
    std::sort(items.begin(), items.end());
    return items;
}

class PlatformServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = gFolders.root + "/work-XXXXXX";
        dir = ::mkdtemp(pattern.data());
    }
    std::string Path(const std::string& relative) const { return dir + "/" + relative; }
    // Runs the Python script with files of the test's folder as its arguments; its exit status.
    int RunPython(const std::string& script, const std::vector<std::string>& files) const
    {
        WriteText(Path("make.py"), script);
        std::string command = "/usr/bin/python3 " + Quote(Path("make.py"));
        for (const std::string& file : files)
            command += " " + Quote(Path(file));
        return Shell(command);
    }

    OVGTKPlatformServices services;
    std::string dir;
};

// ---- Folders of the program ----

TEST_F(PlatformServicesTest, ProgramFoldersLieInTheUserFoldersAndAreCreated)
{
    std::string appData = services.GetAppDataDirectory();
    EXPECT_EQ(appData, gFolders.root + "/data/Fernwick Labs/Orvel Timeline 2");
    EXPECT_TRUE(fs::is_directory(appData));

    std::string autosave = services.GetAppDataPath("Autosave");
    EXPECT_EQ(autosave, appData + "/Autosave");
    EXPECT_TRUE(fs::is_directory(autosave));

    std::string cache = services.GetCacheDirectory();
    EXPECT_EQ(cache, gFolders.root + "/cache/Fernwick Labs/Orvel Timeline 2/Cache");
    EXPECT_TRUE(fs::is_directory(cache));

    std::string downloads = services.GetCachePath("Downloads/");
    EXPECT_EQ(downloads, cache + "/Downloads/");
    EXPECT_TRUE(fs::is_directory(downloads));

    // The program's own folder, wherever the test was started from.
    EXPECT_EQ(services.GetExecutableDirectory(), fs::canonical("/proc/self/exe").parent_path().string());
    EXPECT_EQ(services.GetFileName(services.GetExecutablePath()), "foundation_PlatformServicesTests");
}

TEST_F(PlatformServicesTest, RemovingTheCacheNeverReachesOutsideIt)
{
    std::string sentinel = Path("sentinel");
    WriteText(sentinel + "/keep.txt", "precious");

    // A link inside the cache to a folder outside: the link goes, the folder stays.
    std::string cache = services.GetCacheDirectory();
    WriteText(services.GetCachePath("OpenDocuments/doc") + "/timeline.json", "{}");
    fs::create_directory_symlink(sentinel, cache + "/OpenDocuments/doc/outside");
    fs::create_symlink(sentinel + "/keep.txt", cache + "/file-link");
    EXPECT_TRUE(services.RemoveAll(cache));
    EXPECT_FALSE(fs::exists(fs::symlink_status(cache)));
    EXPECT_EQ(ReadText(sentinel + "/keep.txt"), "precious");

    // The program's folder in the user's cache folder replaced by a link to the sentinel: the
    // cache is not taken through it, so removing the cache leaves the sentinel whole.
    std::string programFolder = gFolders.root + "/cache/Fernwick Labs";
    fs::remove_all(programFolder);
    fs::create_directory_symlink(sentinel, programFolder);
    std::string guarded = services.GetCacheDirectory();
    EXPECT_EQ(guarded.find(gFolders.root + "/cache/"), std::string::npos) << guarded;
    EXPECT_EQ(guarded.rfind(gFolders.root + "/OrvelTimeline2-cache-", 0), 0u) << guarded;
    EXPECT_TRUE(fs::is_directory(guarded));
    WriteText(guarded + "/x.txt", "cache");
    EXPECT_TRUE(services.RemoveAll(guarded));
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(sentinel)) {
        left.push_back(entry.path().lexically_relative(sentinel).string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"keep.txt"});
    EXPECT_EQ(ReadText(sentinel + "/keep.txt"), "precious");
    fs::remove(programFolder);
    EXPECT_EQ(services.GetCacheDirectory(), cache);
}

// What two running instances do with the one cache folder: the first holds it, the second works
// in a temporary folder of its own, which goes when its services go.
TEST_F(PlatformServicesTest, OneInstanceHoldsTheCacheFolderAndAnotherWorksBesideIt)
{
    std::string shared;
    {
        OVGTKPlatformServices first;
        shared = first.GetCacheDirectory();
        ASSERT_TRUE(first.LockCacheDirectory());
        EXPECT_TRUE(first.LockCacheDirectory()) << "asking again keeps the lock";
        EXPECT_TRUE(fs::is_regular_file(shared + "/Instance.lock"));
        const std::string working = first.GetCachePath("OpenDocuments/first");
        WriteText(working + "/timeline.json", "first");

        std::string own;
        {
            OVGTKPlatformServices second;
            EXPECT_FALSE(second.LockCacheDirectory());
            EXPECT_FALSE(second.LockCacheDirectory()) << "the second never takes over the shared folder";
            own = second.GetCacheDirectory();
            EXPECT_EQ(own.rfind(gFolders.root + "/OrvelTimeline2-cache-", 0), 0u) << own;
            EXPECT_EQ(second.GetCachePath("OpenDocuments/second"), own + "/OpenDocuments/second");
            WriteText(own + "/OpenDocuments/second/timeline.json", "second");
            EXPECT_TRUE(fs::is_directory(own));
        }
        EXPECT_FALSE(fs::exists(fs::path(own).parent_path())) << "the temporary folder stays after its instance";
        EXPECT_EQ(ReadText(working + "/timeline.json"), "first");
    }
    // The holder has ended: the next instance gets the same folder.
    OVGTKPlatformServices third;
    EXPECT_TRUE(third.LockCacheDirectory());
    EXPECT_EQ(third.GetCacheDirectory(), shared);
}

// The temporary cache folder taken when the usual one is reached through a link is removed with
// the services, as at the program's exit.
TEST_F(PlatformServicesTest, TheTemporaryCacheFolderGoesWithTheServices)
{
    const std::string programFolder = gFolders.root + "/cache/Fernwick Labs";
    const std::string sentinel = Path("sentinel");
    WriteText(sentinel + "/keep.txt", "precious");
    fs::remove_all(programFolder);
    fs::create_directories(fs::path(programFolder).parent_path());
    fs::create_directory_symlink(sentinel, programFolder);
    std::string temporary;
    {
        OVGTKPlatformServices instance;
        temporary = instance.GetCacheDirectory();
        ASSERT_EQ(temporary.rfind(gFolders.root + "/OrvelTimeline2-cache-", 0), 0u) << temporary;
        WriteText(instance.GetCachePath("OpenDocuments/doc") + "/timeline.json", "{}");
    }
    fs::remove(programFolder);
    EXPECT_FALSE(fs::exists(fs::path(temporary).parent_path()));
    EXPECT_EQ(ReadText(sentinel + "/keep.txt"), "precious");
}

// The program's data folder is taken as its cache folder is: a step of it below the user's
// folder that is a symbolic link (to another folder of the user's) is refused, and a temporary
// folder of the services' own is used instead, named in the log and removed with the services.
// Nothing the program writes reaches the folder the link points to.
TEST_F(PlatformServicesTest, DataAndCacheFoldersReachedThroughALinkAreRefusedAlike)
{
    struct Case {
        const char* kind;
        const char* userFolder;  // below the test's root
        const char* linkedStep;  // below the user folder: the step that is a link
        std::function<std::string(OVGTKPlatformServices&)> folder;
    };
    const Case cases[] = {
        {"Data", "data", "Fernwick Labs", [](OVGTKPlatformServices& s) { return s.GetAppDataDirectory(); }},
        {"Data", "data", "Fernwick Labs/Orvel Timeline 2",
         [](OVGTKPlatformServices& s) { return s.GetAppDataDirectory(); }},
        {"Cache", "cache", "Fernwick Labs", [](OVGTKPlatformServices& s) { return s.GetCacheDirectory(); }},
        {"Cache", "cache", "Fernwick Labs/Orvel Timeline 2/Cache",
         [](OVGTKPlatformServices& s) { return s.GetCacheDirectory(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + ": " + c.linkedStep);
        const std::string user = gFolders.root + "/" + c.userFolder;
        const std::string usual = c.folder(services);
        const std::string link = user + "/" + c.linkedStep;
        const std::string sentinel = Path(std::string("sentinel-") + c.userFolder);
        fs::remove_all(sentinel);
        WriteText(sentinel + "/keep.txt", "precious");
        fs::remove_all(user + "/Fernwick Labs");
        fs::create_directories(fs::path(link).parent_path());
        fs::create_directory_symlink(sentinel, link);

        std::string temporary;
        {
            OVGTKPlatformServices instance;
            testing::internal::CaptureStdout();
            temporary = c.folder(instance);
            EXPECT_EQ(c.folder(instance), temporary) << "the same folder for as long as the link is there";
            const std::string log = testing::internal::GetCapturedStdout();
            EXPECT_EQ(
                log, std::string(c.kind) + " folder " + link + " is not a folder of its own; using " + temporary + "\n")
                << "said once";
            EXPECT_EQ(temporary.rfind(gFolders.root + "/OrvelTimeline2-", 0), 0u) << temporary;
            // What the program keeps there goes into the temporary folder.
            EXPECT_TRUE(instance.WriteFile(temporary + "/preferences.xml", "<dict/>"));
            EXPECT_TRUE(instance.WriteFile(instance.GetAppDataPath("Autosave") + "/a.path", ""));
            EXPECT_TRUE(instance.WriteFile(instance.GetCachePath("OpenDocuments/doc") + "/timeline.json", "{}"));
            EXPECT_TRUE(fs::is_regular_file(temporary + "/preferences.xml"));
        }
        std::vector<std::string> left;
        for (const auto& entry : fs::recursive_directory_iterator(sentinel))
            left.push_back(entry.path().lexically_relative(sentinel).string());
        EXPECT_EQ(left, std::vector<std::string>{"keep.txt"}) << "nothing was written through the link";
        EXPECT_FALSE(fs::exists(temporary)) << "the temporary folder goes with the services";
        // Without the link the usual folder is taken again.
        fs::remove(link);
        OVGTKPlatformServices again;
        EXPECT_EQ(c.folder(again), usual);
    }
}

TEST_F(PlatformServicesTest, NamedCacheFoldersStayInsideTheCache)
{
    std::string sentinel = Path("sentinel");
    WriteText(sentinel + "/keep.txt", "precious");
    std::string cache = services.GetCacheDirectory();
    std::string appData = services.GetAppDataDirectory();
    struct Case {
        std::string name;
        std::string below;  // what follows the cache folder and "/"
    };
    const Case cases[] = {
        {"OpenDocuments/0F8FAD5B-D9CB-469F-A165-70867728950E", "OpenDocuments/0F8FAD5B-D9CB-469F-A165-70867728950E"},
        {"Downloads/", "Downloads/"},
        {"..", "%2E%2E"},
        {"../../..", "%2E%2E/%2E%2E/%2E%2E"},
        {"OpenDocuments/../../x", "OpenDocuments/%2E%2E/%2E%2E/x"},
        {sentinel, sentinel.substr(1)},
        {"./a//b/./", "a/b/"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = services.GetCachePath(c.name);
        EXPECT_EQ(path, cache + "/" + c.below);
        EXPECT_TRUE(fs::is_directory(path));
        EXPECT_EQ(services.GetAppDataPath(c.name), appData + "/" + c.below);
        // What a caller removes through the name is inside the cache, never what lies above it.
        if (!c.below.empty()) {
            EXPECT_TRUE(services.RemoveAll(path));
        }
        EXPECT_EQ(ReadText(sentinel + "/keep.txt"), "precious");
        EXPECT_TRUE(fs::is_directory(cache));
    }
}

// ---- Listing ----

TEST_F(PlatformServicesTest, ListDirectoryFiltersByExactExtension)
{
    for (const char* name : {"a.xml", "b.XML", "c.xml.bak", "sub/d.xml", "sub/e.txt"}) {
        WriteText(Path(name), "x");
    }
    fs::create_directory(Path("e.xml"));  // a folder whose name matches is listed too
    struct Case {
        std::vector<std::string> extensions;
        bool recursive;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{"xml"}, false, {"a.xml", "e.xml"}},
        {{"xml"}, true, {"a.xml", "e.xml", "sub/d.xml"}},
        {{"bak", "txt"}, true, {"c.xml.bak", "sub/e.txt"}},
        {{}, false, {"a.xml", "b.XML", "c.xml.bak", "e.xml", "sub"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> expected;
        for (const std::string& name : c.expected)
            expected.push_back(Path(name));
        EXPECT_EQ(Sorted(services.ListDirectory(dir, c.extensions, c.recursive)), expected);
    }
    EXPECT_TRUE(services.ListDirectory(Path("missing"), {}, true).empty());
}

TEST_F(PlatformServicesTest, RecursiveListingPutsFoldersFirstAndDoesNotFollowLinks)
{
    WriteText(Path("a/b/c/deep.txt"), "x");
    fs::create_directory_symlink(dir, Path("a/loop"));  // would never end if followed
    std::vector<std::string> listed = services.ListDirectory(dir, {}, true);
    auto position = [&](const std::string& name) {
        return std::find(listed.begin(), listed.end(), Path(name)) - listed.begin();
    };
    ASSERT_EQ(listed.size(), 5u);
    EXPECT_LT(position("a"), position("a/b"));
    EXPECT_LT(position("a/b"), position("a/b/c"));
    EXPECT_LT(position("a/b/c"), position("a/b/c/deep.txt"));
    EXPECT_LT(position("a/loop"), static_cast<std::ptrdiff_t>(listed.size()));
}

TEST_F(PlatformServicesTest, ListDirectoryMatchingTakesWildcardsAndLiteralDots)
{
    for (const char* name : {"Novel.scrivx", "Novel.scrivx.bak", "NovelXscrivx", "a+b.txt", "aab.txt",
                             "sub/Other.scrivx", "Grüße.scrivx"}) {
        WriteText(Path(name), "x");
    }
    struct Case {
        const char* pattern;
        bool recursive;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"*.scrivx", false, {"Grüße.scrivx", "Novel.scrivx"}},
        {"*.scrivx", true, {"Grüße.scrivx", "Novel.scrivx", "Other.scrivx"}},
        {"a+b.txt", false, {"a+b.txt"}},
        {"Gr??e.scrivx", false, {}},  // "?" keeps its regular-expression meaning
        {"Gr.*e.scrivx", false, {}},  // "." is literal, so ".*" is a dot and anything
        {"(Novel|aab).*", false, {"Novel.scrivx", "Novel.scrivx.bak", "aab.txt"}},
        {"[", false, {}},  // not a valid expression: nothing, no failure
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(Sorted(services.ListDirectoryMatching(dir, c.pattern, c.recursive, false)), c.expected);
    }
}

TEST_F(PlatformServicesTest, ListDirectoryMatchingGivesPathsBelowTheFolder)
{
    for (const char* name : {"Novel.scrivx", "sub/deeper/Other.scrivx", "sub/notes.txt"})
        WriteText(Path(name), "x");
    const std::vector<std::string> expected = {"Novel.scrivx", "sub/deeper/Other.scrivx"};
    EXPECT_EQ(Sorted(services.ListDirectoryMatching(dir, "*.scrivx", true, true)), expected);
    EXPECT_EQ(Sorted(services.ListDirectoryMatching(dir + "/", "*.scrivx", true, true)), expected);
    for (const std::string& relative : expected)
        EXPECT_TRUE(services.Exists(dir + "/" + relative)) << relative;
}

// ---- Copying, renaming, removing ----

TEST_F(PlatformServicesTest, CopyFileReplacesTheTargetAndRefusesTheSameFile)
{
    WriteText(Path("source.txt"), "new content");
    WriteText(Path("target.txt"), "old");
    struct timespec times[2] = {{1000000000, 0}, {1234567890, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path("source.txt").c_str(), times, 0), 0);

    EXPECT_TRUE(services.CopyFile(Path("source.txt"), Path("target.txt")));
    EXPECT_EQ(ReadText(Path("target.txt")), "new content");
    EXPECT_EQ(services.GetLastWriteTime(Path("target.txt")), 1234567890);

    // A name near the file system's limit still leaves room for the temporary copy.
    std::string longName(250, 'n');
    EXPECT_TRUE(services.CopyFile(Path("source.txt"), Path(longName)));
    EXPECT_EQ(ReadText(Path(longName)), "new content");
    fs::remove(Path(longName));

    fs::create_hard_link(Path("source.txt"), Path("hardlink.txt"));
    EXPECT_FALSE(services.CopyFile(Path("source.txt"), Path("source.txt")));
    EXPECT_FALSE(services.CopyFile(Path("source.txt"), Path("hardlink.txt")));
    EXPECT_EQ(ReadText(Path("source.txt")), "new content");
    EXPECT_FALSE(services.CopyFile(Path("missing.txt"), Path("target.txt")));
    EXPECT_FALSE(services.CopyFile(Path("source.txt"), Path("no/such/folder/x.txt")));
    // No temporary file is left behind by any of these.
    EXPECT_EQ(Sorted(services.ListDirectory(dir, {}, false)),
              Sorted({Path("hardlink.txt"), Path("source.txt"), Path("target.txt")}));
}

TEST_F(PlatformServicesTest, SavesThroughALinkReplaceTheFileItPointsTo)
{
    WriteText(Path("source.txt"), "copied");
    WriteText(Path("member.txt"), "zipped");
    struct Case {
        const char* what;
        std::function<bool(const std::string&)> save;
    };
    const Case cases[] = {
        {"CopyFile", [&](const std::string& target) { return services.CopyFile(Path("source.txt"), target); }},
        {"WriteFile", [&](const std::string& target) { return services.WriteFile(target, "written"); }},
        {"WriteFileWith",
         [&](const std::string& target) {
             return services.WriteFileWith(target, [](AtomicFileSink& sink) { return sink.Write("written"); });
         }},
        {"WriteScratchFileWith",
         [&](const std::string& target) {
             return services.WriteScratchFileWith(target, [](AtomicFileSink& sink) { return sink.Write("written"); });
         }},
        {"ZipFiles", [&](const std::string& target) { return services.ZipFiles({Path("member.txt")}, target); }},
        {"ZipFilesWritingLast",
         [&](const std::string& target) {
             return services.ZipFilesWritingLast({}, target, Path("written.txt"), [](const auto& write) {
                 return write([](AtomicFileSink& sink) { return sink.Write("written"); });
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(Path("real/file"), "old");
        fs::create_symlink(Path("real/file"), Path("link"));
        ASSERT_TRUE(c.save(Path("link")));
        EXPECT_TRUE(fs::is_symlink(Path("link")));
        EXPECT_NE(ReadText(Path("real/file")), "old");
        EXPECT_EQ(services.ListDirectory(Path("real"), {}, false), std::vector<std::string>{Path("real/file")});
        fs::remove(Path("link"));
    }
}

TEST_F(PlatformServicesTest, CopyCopiesATreeAndStopsAtItsOwnCopy)
{
    WriteText(Path("tree/a.txt"), "a");
    WriteText(Path("tree/sub/b.bin"), std::string("b\0b", 3));
    WriteText(Path("tree/Ünïcode name/c.txt"), "c");
    EXPECT_TRUE(services.Copy(Path("tree"), Path("copy")));
    EXPECT_EQ(Shell("diff -r " + Quote(Path("tree")) + " " + Quote(Path("copy"))), 0);

    // Copying a folder into itself copies what was there, once.
    EXPECT_TRUE(services.Copy(Path("tree"), Path("tree/inner")));
    EXPECT_TRUE(fs::exists(Path("tree/inner/sub/b.bin")));
    EXPECT_FALSE(fs::exists(Path("tree/inner/inner")));

    WriteText(Path("single.txt"), "s");
    EXPECT_TRUE(services.CopyDirectory({Path("single.txt"), Path("copy")}, Path("dest/new")));
    EXPECT_EQ(ReadText(Path("dest/new/single.txt")), "s");
    EXPECT_EQ(ReadText(Path("dest/new/copy/sub/b.bin")), std::string("b\0b", 3));
    EXPECT_FALSE(services.CopyDirectory({Path("missing.txt"), Path("single.txt")}, Path("dest2")));
    EXPECT_EQ(ReadText(Path("dest2/single.txt")), "s");
}

TEST_F(PlatformServicesTest, RenameReplacesFilesAndEmptyFoldersOnly)
{
    WriteText(Path("a.txt"), "A");
    WriteText(Path("b.txt"), "B");
    EXPECT_TRUE(services.Rename(Path("a.txt"), Path("b.txt")));
    EXPECT_FALSE(fs::exists(Path("a.txt")));
    EXPECT_EQ(ReadText(Path("b.txt")), "A");

    fs::create_directory(Path("empty"));
    EXPECT_TRUE(services.Rename(Path("b.txt"), Path("empty")));
    EXPECT_EQ(ReadText(Path("empty")), "A");

    WriteText(Path("full/keep.txt"), "K");
    WriteText(Path("c.txt"), "C");
    EXPECT_FALSE(services.Rename(Path("c.txt"), Path("full")));
    EXPECT_EQ(ReadText(Path("c.txt")), "C");
    EXPECT_EQ(ReadText(Path("full/keep.txt")), "K");

    // A folder over a file: the file makes way only once the folder is in place.
    EXPECT_TRUE(services.Rename(Path("full"), Path("c.txt")));
    EXPECT_EQ(ReadText(Path("c.txt/keep.txt")), "K");

    EXPECT_TRUE(services.Rename(Path("empty"), Path("empty")));  // the same file: nothing
    EXPECT_EQ(ReadText(Path("empty")), "A");
    EXPECT_FALSE(services.Rename(Path("missing"), Path("x")));
    EXPECT_EQ(Sorted(services.ListDirectory(dir, {}, true)),
              Sorted({Path("c.txt"), Path("c.txt/keep.txt"), Path("empty")}));
}

// A folder on another file system than the test folder, when the machine has one.
std::string OtherFileSystemFolder(const std::string& near)
{
    struct stat here;
    struct stat there;
    if (::stat(near.c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0)
        return {};
    if (here.st_dev == there.st_dev || ::access("/dev/shm", W_OK) != 0)
        return {};
    std::string pattern = "/dev/shm/orvel-platform-XXXXXX";
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

TEST_F(PlatformServicesTest, RenameMovesAcrossFileSystems)
{
    std::string other = OtherFileSystemFolder(dir);
    if (other.empty())
        GTEST_SKIP() << "no second file system to move across";
    struct RemoveAtEnd {
        std::string path;
        ~RemoveAtEnd()
        {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } cleanup{other};
    WriteText(other + "/doc.orvel", "saved document");
    WriteText(Path("doc.orvel"), "previous");
    EXPECT_TRUE(services.Rename(other + "/doc.orvel", Path("doc.orvel")));
    EXPECT_EQ(ReadText(Path("doc.orvel")), "saved document");
    EXPECT_FALSE(fs::exists(other + "/doc.orvel"));

    WriteText(other + "/folder/sub/x.txt", "x");
    fs::create_symlink("sub/x.txt", other + "/folder/link");
    EXPECT_TRUE(services.Rename(other + "/folder", Path("folder")));
    EXPECT_EQ(ReadText(Path("folder/sub/x.txt")), "x");
    EXPECT_EQ(fs::read_symlink(Path("folder/link")), "sub/x.txt");
    EXPECT_FALSE(fs::exists(other + "/folder"));

    // A source that cannot be copied leaves the target as it was, and no temporary file.
    ASSERT_EQ(::mkfifo((other + "/pipe").c_str(), 0600), 0);
    EXPECT_FALSE(services.Rename(other + "/pipe", Path("doc.orvel")));
    EXPECT_EQ(ReadText(Path("doc.orvel")), "saved document");
    EXPECT_EQ(Sorted(services.ListDirectory(dir, {}, false)), Sorted({Path("doc.orvel"), Path("folder")}));
}

TEST_F(PlatformServicesTest, RemoveAndRemoveAll)
{
    WriteText(Path("file.txt"), "x");
    fs::create_directory(Path("empty"));
    WriteText(Path("full/a/b.txt"), "x");
    EXPECT_TRUE(services.Remove(Path("file.txt")));
    EXPECT_TRUE(services.Remove(Path("empty")));
    EXPECT_FALSE(services.Remove(Path("full")));
    EXPECT_FALSE(services.Remove(Path("missing")));
    EXPECT_TRUE(fs::exists(Path("full/a/b.txt")));

    WriteText(Path("outside/keep.txt"), "keep");
    fs::create_directory_symlink(Path("outside"), Path("full/a/link"));
    EXPECT_TRUE(services.RemoveAll(Path("full")));
    EXPECT_FALSE(fs::exists(Path("full")));
    EXPECT_EQ(ReadText(Path("outside/keep.txt")), "keep");
    EXPECT_FALSE(services.RemoveAll(Path("full")));

    // A link given itself is removed as a link.
    fs::create_directory_symlink(Path("outside"), Path("link"));
    EXPECT_TRUE(services.RemoveAll(Path("link")));
    EXPECT_EQ(ReadText(Path("outside/keep.txt")), "keep");
    EXPECT_FALSE(services.RemoveAll(""));
}

TEST_F(PlatformServicesTest, ExistenceFoldersAndTimes)
{
    WriteText(Path("f.txt"), "x");
    EXPECT_TRUE(services.Exists(Path("f.txt")));
    EXPECT_TRUE(services.Exists(dir));
    EXPECT_FALSE(services.Exists(Path("missing")));
    EXPECT_TRUE(services.IsDirectory(dir));
    EXPECT_FALSE(services.IsDirectory(Path("f.txt")));
    EXPECT_TRUE(services.CreateDirectories(Path("x/y/z")));
    EXPECT_TRUE(services.CreateDirectories(Path("x/y/z")));
    EXPECT_FALSE(services.CreateDirectories(Path("f.txt/sub")));

    struct Case {
        struct timespec time;
        int64_t expected;
    };
    const Case cases[] = {
        {{1234567890, 999999999}, 1234567890}, {{0, 0}, 0}, {{-2, 500000000}, -1},  // -1.5 s truncates toward zero
    };
    for (const Case& c : cases) {
        struct timespec times[2] = {c.time, c.time};
        ASSERT_EQ(::utimensat(AT_FDCWD, Path("f.txt").c_str(), times, 0), 0);
        EXPECT_EQ(services.GetLastWriteTime(Path("f.txt")), c.expected);
    }
    EXPECT_EQ(services.GetLastWriteTime(Path("missing")), 0);
}

// ---- Paths ----

TEST(PlatformServicesPaths, MakeRelativePath)
{
    OVGTKPlatformServices services;
    struct Case {
        const char* base;
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"C:/docs", "C:/docs/img/a.png", "img/a.png"},
        {"C:/docs", "D:/docs/img/a.png", ""},
        {"", "C:/docs/img/a.png", "C:/docs/img/a.png"},
        {"C:\\Docs\\", "c:/docs/Img/a.png", "Img/a.png"},  // stored on Windows: case is ignored
        {"/home/u/docs", "/home/u/docs/img/a.png", "img/a.png"},
        {"/home/u/docs", "/home/u/x.png", "../x.png"},
        {"/home/u/docs/", "/srv/x.png", "../../../srv/x.png"},
        {"/home/u/docs", "/home/u/Docs/x.png", "../Docs/x.png"},
        {"/home/u/docs", "/home/u/docs/./img/../a.png", "a.png"},
        {"/home/u/docs", "/home/u/docs", "."},
        {"/home/u/docs", "relative/a.png", ""},
        {"../a", "../b", "../b"},
        {"a", "../b", "../../b"},
        {"../a", "b", ""},                                         // the name of the folder above is unknown
        {"/home/u/docs", "/home/u/\xff.png", "/home/u/\xff.png"},  // not UTF-8: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " | " + c.path);
        EXPECT_EQ(services.MakeRelativePath(c.base, c.path), c.expected);
    }
}

TEST(PlatformServicesPaths, ResolveRelativePath)
{
    OVGTKPlatformServices services;
    std::string cwd = fs::current_path().string();
    struct Case {
        std::string base;
        std::string relative;
        std::string expected;
    };
    const Case cases[] = {
        {"C:/docs", "./img/a.png", "C:/docs/img/a.png"},
        {"C:/docs", "../x.png", "C:/x.png"},
        {"", "./img/a.png", "./img/a.png"},
        {"C:\\docs", "img\\a.png", "C:/docs/img/a.png"},
        {"C:/docs", "D:\\x\\y.png", "D:/x/y.png"},
        {"C:/docs", "\\x.png", "C:/x.png"},
        {"C:/docs", "D:img.png", "D:/docs/img.png"},
        {"/home/u/docs", "img/a.png", "/home/u/docs/img/a.png"},
        {"/home/u/docs", "../../../../../x", "/x"},
        {"/home/u/docs", "/etc/x", "/etc/x"},
        {"/home/u/docs/", "a/./b/../c/", "/home/u/docs/a/c/"},
        {"rel", "a.png", cwd + "/rel/a.png"},
        {"/home/u/docs", "\xff.png", ""},  // not UTF-8
        {"/home/\xff", "a.png", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base + " | " + c.relative);
        EXPECT_EQ(services.ResolveRelativePath(c.base, c.relative), c.expected);
    }
}

TEST(PlatformServicesPaths, PathPartsAndWebUrls)
{
    OVGTKPlatformServices services;
    EXPECT_EQ(services.GetExtension("C:\\docs\\My.Timeline.zip"), "zip");
    EXPECT_EQ(services.GetFileName("C:\\docs\\My.Timeline.zip"), "My.Timeline.zip");
    EXPECT_EQ(services.GetDirectory("/home/u/docs/a.png"), "/home/u/docs");
    EXPECT_EQ(services.GetFileStem("C:/docs/My.Timeline.zip"), "My.Timeline");

    struct Case {
        const char* text;
        bool web;
    };
    const Case cases[] = {
        {"http://example.org/a.png", true}, {"HTTP://EXAMPLE.ORG", true},    {"https://x", true}, {"ftp://x", false},
        {"example.org/a.png", false},       {"file:///home/u/a.png", false}, {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(services.IsWebUrl(c.text), c.web);
    }
    EXPECT_EQ(services.GetLocalFileBaseUrl(), "orvel-app://localfiles/");
}

TEST(PlatformServicesPaths, WideToMultiByteConvertsUtf8Only)
{
    std::string out = "unchanged";
    EXPECT_TRUE(WideToMultiByte(out, u"Grüße/日本.txt", kCodePageUtf8));
    EXPECT_EQ(out, "Grüße/日本.txt");
    out = "unchanged";
    EXPECT_FALSE(WideToMultiByte(out, u"abc", 1252));
    EXPECT_EQ(out, "unchanged");
    const char16_t loneSurrogate[] = {u'a', 0xD800, u'b', 0};
    EXPECT_FALSE(WideToMultiByte(out, loneSurrogate, kCodePageUtf8));
    EXPECT_EQ(out, "unchanged");
    EXPECT_TRUE(WideToMultiByte(out, u"", kCodePageUtf8));
    EXPECT_EQ(out, "");
}

// ---- Whole files and streams ----

TEST_F(PlatformServicesTest, ReadFileAndFileSize)
{
    WriteText(Path("empty"), "");
    std::string binary("a\0b\r\n\xff", 6);
    WriteText(Path("binary"), binary);
    ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);  // opening it would wait for a writer
    struct Case {
        std::string path;
        bool ok;
        std::string content;
    };
    const Case cases[] = {
        {Path("empty"), true, ""}, {Path("binary"), true, binary}, {Path("missing"), false, ""},
        {dir, false, ""},          {Path("pipe"), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        bool ok = !c.ok;
        EXPECT_EQ(services.ReadFile(c.path, ok), c.content);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(services.GetFileSize(c.path), static_cast<int64_t>(c.content.size()));
    }
}

TEST_F(PlatformServicesTest, WriteFileReplacesWholeFilesOrNothing)
{
    EXPECT_TRUE(services.WriteFile(Path("prefs.xml"), "first"));
    ::chmod(Path("prefs.xml").c_str(), 0640);
    EXPECT_TRUE(services.WriteFile(Path("prefs.xml"), "second"));
    EXPECT_EQ(ReadText(Path("prefs.xml")), "second");
    EXPECT_EQ(fs::status(Path("prefs.xml")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_FALSE(services.WriteFile(Path("missing/prefs.xml"), "x"));
    EXPECT_FALSE(services.WriteFile(dir, "x"));
    EXPECT_EQ(services.ListDirectory(dir, {}, false), std::vector<std::string>{Path("prefs.xml")});
}

// A file written in pieces holds them in order; abandoned or failed, the old file stays whole,
// no temporary file is left, and errno tells why (0 when abandoned). The same for a working
// copy, which is not synced.
TEST_F(PlatformServicesTest, WriteFileWithWritesPiecesOrLeavesTheOldFile)
{
    WriteText(Path("timeline.json"), "old");
    struct Case {
        const char* what;
        std::string path;
        std::vector<std::string> pieces;
        bool produced;  // what `produce` returns
        bool ok;
        int errorNumber;
        std::string content;  // of timeline.json afterwards
    };
    const std::string big(3 << 20, 'x');
    const Case cases[] = {
        {"pieces", Path("timeline.json"), {"{", big, "}\n"}, true, true, 0, "{" + big + "}\n"},
        {"no piece", Path("timeline.json"), {}, true, true, 0, ""},
        {"abandoned", Path("timeline.json"), {"{", "half"}, false, false, 0, "old"},
        {"missing folder", Path("missing/timeline.json"), {"x"}, true, false, ENOENT, "old"},
        {"a folder", dir, {"x"}, true, false, EISDIR, "old"},
    };
    using Writer = bool (PlatformServices::*)(const std::string&, const std::function<bool(AtomicFileSink&)>&);
    const std::pair<const char*, Writer> writers[] = {
        {"WriteFileWith", &PlatformServices::WriteFileWith},
        {"WriteScratchFileWith", &PlatformServices::WriteScratchFileWith},
    };
    for (const auto& [name, writer] : writers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + ": " + c.what);
            WriteText(Path("timeline.json"), "old");
            errno = -1;
            const bool ok = (services.*writer)(c.path, [&c](AtomicFileSink& sink) {
                for (const std::string& piece : c.pieces) {
                    if (!sink.Write(piece))
                        return false;
                }
                return c.produced;
            });
            const int number = errno;
            EXPECT_EQ(ok, c.ok);
            if (!c.ok) {
                EXPECT_EQ(number, c.errorNumber);
            }
            EXPECT_EQ(ReadText(Path("timeline.json")), c.content);
            EXPECT_EQ(services.ListDirectory(dir, {}, false), std::vector<std::string>{Path("timeline.json")});
        }
    }
}

TEST_F(PlatformServicesTest, StreamsAndSmallOperations)
{
    {
        std::ofstream out = services.OpenOutputFile(Path("out.bin"));
        ASSERT_TRUE(out);
        out << "line\n" << std::string(1, '\0');
    }
    std::ifstream in = services.OpenInputFile(Path("out.bin"));
    ASSERT_TRUE(in);
    EXPECT_EQ(ReadText(Path("out.bin")), std::string("line\n\0", 6));
    EXPECT_FALSE(services.OpenOutputFile(Path("missing/out.bin")));
    EXPECT_FALSE(services.OpenInputFile(Path("missing.bin")));
    EXPECT_FALSE(services.OpenInputFile(dir));
    ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
    EXPECT_FALSE(services.OpenOutputFile(Path("pipe")));  // would wait for a reader

    WriteText(Path("utf8.txt"), "Grüße");
    WriteText(Path("latin1.txt"),
              "Gr\xfc\xdf"
              "e");
    EXPECT_TRUE(services.IsUtf8File(Path("utf8.txt")));
    EXPECT_FALSE(services.IsUtf8File(Path("latin1.txt")));
    EXPECT_FALSE(services.IsUtf8File(Path("missing.txt")));

    std::string access;
    EXPECT_TRUE(services.BeginPathAccess(Path("doc"), access));
    EXPECT_EQ(access, Path("doc"));
    EXPECT_TRUE(services.EndPathAccess(Path("doc")));
    EXPECT_FALSE(services.ReservedQuery("a", "b"));
    EXPECT_FALSE(services.ScaleImage(Path("utf8.txt"), Path("thumb.png"), 663, 519));
    EXPECT_FALSE(fs::exists(Path("thumb.png")));
}

// ---- Zip archives ----

std::vector<std::string> ZipNames(const std::string& archive)
{
    std::string output;
    // The names print as UTF-8 whatever the locale's character set.
    int status = Shell(
        "PYTHONIOENCODING=utf-8 /usr/bin/python3 -c 'import sys, zipfile\n"
        "for n in zipfile.ZipFile(sys.argv[1]).namelist(): print(n)' " +
            Quote(archive),
        &output);
    EXPECT_EQ(status, 0) << output;
    std::vector<std::string> names;
    std::stringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        names.push_back(line);
    return Sorted(names);
}

// The archive's bytes with every local header's access time set to zero. An item keeps its file's
// access time, which the archiver's own first read of a newly written file moves (relatime), so two
// archives of the same files made a second apart may differ there and nowhere else.
std::string WithoutAccessTimes(std::string archive)
{
    // The extended-timestamp field of a local header: id 0x5455, 13 bytes, all three times.
    static const std::string field("\x55\x54\x0d\x00\x07", 5);
    for (size_t at = archive.find(field); at != std::string::npos; at = archive.find(field, at + 1))
        if (at + 13 <= archive.size())
            archive.replace(at + 9, 4, 4, '\0');
    return archive;
}

// A file the user picks may be far larger than memory: the check reads it a block at a time and
// still gives the verdict of the whole text, with sequences cut by a block's end (1 MiB).
TEST_F(PlatformServicesTest, IsUtf8FileReadsInBlocksWithTheWholeFilesVerdict)
{
    constexpr size_t kBlock = size_t{1} << 20;
    struct Case {
        const char* name;
        std::string tail;  // written from `before` bytes ahead of the first block's end
        size_t before;
        bool valid;
    };
    const std::string euro = "\xE2\x82\xAC";
    const std::string face = "\xF0\x9F\x98\x80";
    const Case kCases[] = {
        {"two-byte letter cut after its lead", "\xC3\xA9 after", 1, true},
        {"three-byte sign cut after one byte", euro + "x", 1, true},
        {"three-byte sign cut after two bytes", euro + "x", 2, true},
        {"four-byte sign cut after one byte", face, 1, true},
        {"four-byte sign cut after two bytes", face, 2, true},
        {"four-byte sign cut after three bytes", face, 3, true},
        {"four-byte sign ending the block", face, 4, true},
        {"lead byte at the block's end, then plain text",
         "\xE2"
         "abc",
         1, false},
        {"two bytes of three, then plain text",
         "\xE2\x82"
         "abc",
         2, false},
        {"file ending inside a sequence", "\xE2\x82", 2, false},
        {"surrogate cut by the block's end", "\xED\xA0\x80", 1, false},
        {"continuation byte opening the next block", "\x80", 0, false},
        {"invalid byte only after a zero byte", std::string("\0\xFF", 2), 0, true},
        {"invalid byte before a zero byte", std::string("\xFF\0", 2), 0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        WriteText(Path("blocks.txt"), std::string(kBlock - c.before, 'a') + c.tail);
        EXPECT_EQ(services.IsUtf8File(Path("blocks.txt")), c.valid);
    }

    // Checking a large file holds a block of it, not the whole.
    constexpr size_t kLarge = size_t{16} << 20;
    WriteText(Path("large.txt"), std::string(kLarge, 'a') + "\xC3\xA9");
    PeakAllocation peak;
    EXPECT_TRUE(services.IsUtf8File(Path("large.txt")));
    if (peak.Counted()) {
        EXPECT_LT(peak.Bytes(), 4 * kBlock);
    }
}

TEST_F(PlatformServicesTest, ZipFilesNamesItemsAfterTheFolder)
{
    WriteText(Path("work/doc/timeline.json"), "{\"events\": []}");
    WriteText(Path("work/doc/img/a.png"), std::string(5000, 'p'));
    fs::create_directory(Path("work/doc/empty"));
    WriteText(Path("work/loose.txt"), "loose");

    EXPECT_TRUE(services.ZipFiles({Path("work/doc"), Path("work/loose.txt")}, Path("a.zip")));
    EXPECT_EQ(ZipNames(Path("a.zip")), (std::vector<std::string>{"doc/img/a.png", "doc/timeline.json", "loose.txt"}));

    EXPECT_TRUE(services.ZipFiles({Path("work/doc/")}, Path("b.zip")));
    EXPECT_EQ(ZipNames(Path("b.zip")), (std::vector<std::string>{"img/a.png", "timeline.json"}));
}

// Only regular files and folders go into an archive: a named pipe would block the save, and a
// link would store a file from outside the folder in the document.
TEST_F(PlatformServicesTest, ZipFilesLeavesOutLinksAndSpecialFiles)
{
    WriteText(Path("secret.txt"), "outside the document");
    WriteText(Path("elsewhere/other.txt"), "outside too");
    WriteText(Path("work/doc/timeline.json"), "{}");
    fs::create_symlink(Path("secret.txt"), Path("work/doc/link.txt"));
    fs::create_directory_symlink(Path("elsewhere"), Path("work/doc/linked"));
    ASSERT_EQ(::mkfifo(Path("work/doc/pipe").c_str(), 0600), 0);

    auto zipped = std::async(std::launch::async, [&] { return services.ZipFiles({Path("work/doc")}, Path("a.zip")); });
    if (zipped.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "zipping waits on the named pipe";
        const int fd = ::open(Path("work/doc/pipe").c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    EXPECT_TRUE(zipped.get());
    EXPECT_EQ(ZipNames(Path("a.zip")), (std::vector<std::string>{"doc/timeline.json"}));
}

TEST_F(PlatformServicesTest, ZipAndUnzipRoundTripNonAsciiNames)
{
    WriteText(Path("src/doc/timeline.json"), "{}");
    WriteText(Path("src/doc/Bilder/Grüße – naïve.png"), std::string(70000, '\x89'));
    WriteText(Path("src/doc/日本語/メモ.txt"), "テキスト");
    WriteText(Path("src/doc/archive.zip"), "stored, not deflated");
    WriteText(Path("src/doc/zero"), "");
    ASSERT_TRUE(services.ZipFiles({Path("src/doc")}, Path("doc.orvelzip")));
    EXPECT_EQ(ZipNames(Path("doc.orvelzip")),
              (std::vector<std::string>{"doc/Bilder/Grüße – naïve.png", "doc/archive.zip", "doc/timeline.json",
                                        "doc/zero", "doc/日本語/メモ.txt"}));
    // Info-ZIP agrees the archive is sound.
    std::string output;
    EXPECT_EQ(Shell("unzip -tq " + Quote(Path("doc.orvelzip")), &output), 0) << output;

    fs::create_directory(Path("out"));
    ASSERT_TRUE(services.UnzipToDirectory(Path("doc.orvelzip"), Path("out")));
    EXPECT_EQ(Shell("diff -r " + Quote(Path("src/doc")) + " " + Quote(Path("out/doc")), &output), 0) << output;
}

TEST_F(PlatformServicesTest, ZipFailuresAreReportedAndKeepThePreviousArchive)
{
    WriteText(Path("a.txt"), "a");
    ASSERT_TRUE(services.ZipFiles({Path("a.txt")}, Path("doc.zip")));
    std::string before = ReadText(Path("doc.zip"));

    testing::internal::CaptureStdout();
    EXPECT_FALSE(services.ZipFiles({Path("a.txt"), Path("missing.txt")}, Path("doc.zip")));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error message: Couldn't create/open file\n");
    EXPECT_EQ(ReadText(Path("doc.zip")), before);
    EXPECT_FALSE(services.ZipFiles({Path("a.txt")}, Path("missing/doc.zip")));
    EXPECT_EQ(Sorted(services.ListDirectory(dir, {}, false)), Sorted({Path("a.txt"), Path("doc.zip")}));

    fs::create_directory(Path("out"));
    EXPECT_FALSE(services.UnzipToDirectory(Path("missing.zip"), Path("out")));
    ASSERT_TRUE(services.ZipFiles({}, Path("empty.zip")));
    EXPECT_EQ(fs::file_size(Path("empty.zip")), 22u);
    EXPECT_FALSE(services.UnzipToDirectory(Path("empty.zip"), Path("out")));
    EXPECT_FALSE(services.UnzipToDirectory(Path("a.txt"), Path("out")));
    EXPECT_TRUE(services.UnzipToDirectory(Path("doc.zip"), Path("out")));
    EXPECT_EQ(ReadText(Path("out/a.txt")), "a");
}

// The last file compressed as it is written makes the archive that writing it and then zipping
// it makes; a writer that abandons its file and writes it again leaves the second write; a file
// that cannot be written fails the archive, which stays as it was; an archive that cannot be made
// still leaves the file written.
TEST_F(PlatformServicesTest, ZipFilesWritingLastIsTheFileWrittenThenZipped)
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "   {\n      \"title\" : \"Event " + std::to_string(i) + "\"\n   },\n";
    std::string noise(90000, '\0');
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    WriteText(Path("work/a.png"), noise);
    WriteText(Path("work/notes.txt"), "notes");
    const std::vector<std::string> files = {Path("work/a.png"), Path("work/notes.txt")};
    const std::string last = Path("work/timeline.json");
    // Writes `text` in pieces of 1000 bytes; the first `abandoned` writes give up half-way.
    auto writer = [&](int abandoned, const std::string& content, int& calls) {
        return [&, abandoned](const PlatformServices::LastFileWriter& write) {
            bool written = false;
            for (int attempt = 0; attempt <= abandoned; ++attempt) {
                ++calls;
                written = write([&](AtomicFileSink& sink) {
                    for (size_t at = 0; at < content.size(); at += 1000) {
                        if (attempt < abandoned && at >= content.size() / 2)
                            return false;
                        if (!sink.Write(std::string_view(content).substr(at, 1000)))
                            return false;
                    }
                    return true;
                });
            }
            return written;
        };
    };
    for (int abandoned : {0, 1, 2}) {
        SCOPED_TRACE(abandoned);
        const std::string content = text + std::to_string(abandoned);
        int calls = 0;
        ASSERT_TRUE(services.ZipFilesWritingLast(files, Path("one.zip"), last, writer(abandoned, content, calls)));
        EXPECT_EQ(calls, abandoned + 1);
        EXPECT_EQ(ReadText(last), content);
        std::vector<std::string> all = files;
        all.push_back(last);
        ASSERT_TRUE(services.ZipFiles(all, Path("two.zip")));
        EXPECT_TRUE(WithoutAccessTimes(ReadText(Path("one.zip"))) == WithoutAccessTimes(ReadText(Path("two.zip"))));
    }
    std::string output;
    EXPECT_EQ(Shell("unzip -tq " + Quote(Path("one.zip")), &output), 0) << output;
    EXPECT_EQ(ZipNames(Path("one.zip")), (std::vector<std::string>{"a.png", "notes.txt", "timeline.json"}));

    // The file is not written: the archive is not replaced, and nothing is left beside it.
    const std::string before = ReadText(Path("one.zip"));
    int calls = 0;
    EXPECT_FALSE(services.ZipFilesWritingLast(files, Path("one.zip"), last, [&](const auto& write) {
        ++calls;
        return write([](AtomicFileSink& sink) { return sink.Write("half") && false; });
    }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ReadText(Path("one.zip")), before);
    EXPECT_EQ(ReadText(last), text + "2");
    EXPECT_EQ(Sorted(services.ListDirectory(dir, {}, false)), Sorted({Path("one.zip"), Path("two.zip"), Path("work")}));

    // No archive can be made there: the file is written all the same.
    calls = 0;
    EXPECT_FALSE(services.ZipFilesWritingLast(files, Path("missing/doc.zip"), last, writer(0, text, calls)));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ReadText(last), text);
    EXPECT_FALSE(fs::exists(Path("missing")));
}

// A document or copy its owner made read-only is not replaced. Root may write anything, so the
// saves run as another user.
TEST_F(PlatformServicesTest, ReadOnlyTargetsAreNotReplaced)
{
    WriteText(Path("a.txt"), "new content");
    ASSERT_EQ(::chmod(gFolders.root.c_str(), 0711), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(Path("a.txt").c_str(), 0644), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(10);
        WriteText(Path("doc.zip"), "old archive");
        WriteText(Path("copy.txt"), "old copy");
        if (::chmod(Path("doc.zip").c_str(), 0444) != 0 || ::chmod(Path("copy.txt").c_str(), 0444) != 0)
            ::_exit(11);
        if (services.ZipFiles({Path("a.txt")}, Path("doc.zip")))
            ::_exit(12);
        if (services.CopyFile(Path("a.txt"), Path("copy.txt")))
            ::_exit(13);
        // A file of its own that may be written is still replaced.
        WriteText(Path("open.txt"), "old");
        if (!services.CopyFile(Path("a.txt"), Path("open.txt")))
            ::_exit(14);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(dir.c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    // 12: the archive was replaced; 13: the copy was; 14: a writable file was refused.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadText(Path("doc.zip")), "old archive");
    EXPECT_EQ(ReadText(Path("copy.txt")), "old copy");
    EXPECT_EQ(ReadText(Path("open.txt")), "new content");
}

TEST_F(PlatformServicesTest, UnzipKeepsHostileNamesInsideTheFolder)
{
    // Python writes the names a hostile archive could carry.
    std::string script =
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1], \"w\")\n"
        "z.writestr(\"../escaped.txt\", \"x\")\n"
        "z.writestr(\"/abs.txt\", \"x\")\n"
        "z.writestr(\"fine.txt\", \"fine\")\n"
        "z.close()\n";
    ASSERT_EQ(RunPython(script, {"bad.zip"}), 0);
    fs::create_directory(Path("out"));
    EXPECT_FALSE(services.UnzipToDirectory(Path("bad.zip"), Path("out")));
    EXPECT_EQ(ReadText(Path("out/fine.txt")), "fine");
    EXPECT_FALSE(fs::exists(Path("escaped.txt")));
    EXPECT_FALSE(fs::exists("/abs.txt"));
}

// Listing of a folder below it, folders marked with a trailing "/".
std::vector<std::string> Tree(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).string() + (entry.is_directory() ? "/" : ""));
    return Sorted(names);
}

// An archive that does not unpack says why, in the words of the call that failed (the C library's
// text for its error number), of the zip reader, or of the limit it reached. Python's zipfile
// writes the archives.
TEST_F(PlatformServicesTest, AnArchiveThatDoesNotUnpackSaysWhy)
{
    const std::string script = R"PY(
import sys, zipfile
folder = sys.argv[1]
with zipfile.ZipFile(folder + '/evil.zip', 'w') as z:
    z.writestr('../evil.txt', b'x')
    z.writestr('fine.txt', b'fine')
with zipfile.ZipFile(folder + '/damaged.zip', 'w') as z:
    z.writestr('a.txt', b'hello, world')
data = open(folder + '/damaged.zip', 'rb').read().replace(b'hello, world', b'jello, world')
open(folder + '/damaged.zip', 'wb').write(data)
with zipfile.ZipFile(folder + '/empty.zip', 'w') as z:
    pass
with zipfile.ZipFile(folder + '/many.zip', 'w') as z:
    for i in range(50001):
        z.writestr('%d.txt' % i, b'')
with zipfile.ZipFile(folder + '/folders.zip', 'w') as z:
    for i in range(300):
        z.writestr('f%d/' % i, b'')
with zipfile.ZipFile(folder + '/large.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('zeros.bin', bytes(10000))
)PY";
    WriteText(Path("make.py"), script);
    std::string output;
    ASSERT_EQ(Shell("/usr/bin/python3 " + Quote(Path("make.py")) + " " + Quote(dir), &output), 0) << output;
    WriteText(Path("notes.orvelzip"), "plain text, not an archive");
    fs::create_directory(Path("folder.orvelzip"));
    struct Case {
        const char* archive;
        uint64_t limit;
        std::string reason;
        std::vector<std::string> left;  // what stays in the folder
    };
    const Case cases[] = {
        {"missing.orvelzip", OVGTKPlatformServices::kExpansionLimit, std::strerror(ENOENT), {}},
        {"folder.orvelzip", OVGTKPlatformServices::kExpansionLimit, std::strerror(EISDIR), {}},
        {"notes.orvelzip", OVGTKPlatformServices::kExpansionLimit, "Not a zip archive", {}},
        {"empty.zip", OVGTKPlatformServices::kExpansionLimit, "The archive holds no entries", {}},
        {"evil.zip", OVGTKPlatformServices::kExpansionLimit, "Entry ../evil.txt leaves the folder", {"fine.txt"}},
        {"damaged.zip", OVGTKPlatformServices::kExpansionLimit, "Entry a.txt is damaged", {}},
        {"many.zip",
         OVGTKPlatformServices::kExpansionLimit,
         "The archive holds 50001 items, more than the 50000 a document may hold",
         {}},
        {"folders.zip", OVGTKPlatformServices::kExpansionLimit, "The archive makes more than 256 folders", {}},
        {"large.zip", 8192, "The archive unpacks to more than 8 KiB", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        fs::remove_all(Path("out"));
        fs::create_directory(Path("out"));
        services.SetExpansionLimit(c.limit);
        std::string reason = "not set";
        EXPECT_FALSE(services.UnzipToDirectory(Path(c.archive), Path("out"), &reason));
        services.SetExpansionLimit(OVGTKPlatformServices::kExpansionLimit);
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(Tree(Path("out")), c.left);
    }
}

// An archive that would expand past the limit is refused partway, and what it made or replaced
// goes; what was there before and untouched stays.
TEST_F(PlatformServicesTest, UnzipStopsAtTheExpansionLimitAndRemovesWhatItWrote)
{
    // Python writes the bomb: zeros deflate about a thousand to one.
    std::string script =
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    z.writestr('replaced.txt', b'from the archive')\n"
        "    z.writestr('doc/timeline.json', b'{}')\n"
        "    z.writestr('doc/sub/', b'')\n"
        "    z.writestr('doc/sub/a.bin', bytes(2 << 20))\n"
        "    z.writestr('z.bin', bytes(3 << 20))\n";
    ASSERT_EQ(RunPython(script, {"bomb.zip"}), 0);
    struct Case {
        const char* name;
        uint64_t limit;
        bool unzipped;
        std::vector<std::string> tree;
    };
    const std::vector<Case> cases = {
        // 5 MiB of zeros, and a block each for the two small files and the folder "doc/sub".
        {"within the limit",
         (5 << 20) + 3 * kZipBlockSize,
         true,
         {"doc/", "doc/mine.txt", "doc/sub/", "doc/sub/a.bin", "doc/timeline.json", "old.txt", "replaced.txt",
          "z.bin"}},
        {"past the limit", 4 << 20, false, {"doc/", "doc/mine.txt", "old.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Path("out"));
        WriteText(Path("out/old.txt"), "mine");
        WriteText(Path("out/doc/mine.txt"), "mine");
        WriteText(Path("out/replaced.txt"), "mine");
        services.SetExpansionLimit(c.limit);
        EXPECT_EQ(services.UnzipToDirectory(Path("bomb.zip"), Path("out")), c.unzipped);
        EXPECT_EQ(Tree(Path("out")), c.tree);
        EXPECT_EQ(ReadText(Path("out/old.txt")), "mine");
        EXPECT_EQ(ReadText(Path("out/doc/mine.txt")), "mine");
    }
}

// The free space of the folder's file system bounds an expansion too. In a file system of 96 MiB,
// of which 64 MiB stay free, a small archive unpacks and one of 48 MiB is refused and removed.
TEST_F(PlatformServicesTest, UnzipLeavesTheFileSystemRoomToSpare)
{
    std::string script =
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    z.writestr('timeline.json', b'{}' * 500)\n"
        "with zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    for i in range(6):\n"
        "        z.writestr('part%d.bin' % i, bytes(8 << 20))\n";
    ASSERT_EQ(RunPython(script, {"small.zip", "big.zip"}), 0);
    fs::create_directory(Path("disk"));
    constexpr int kNoMount = 77;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A small file system of its own, seen by this process alone and gone with it.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", Path("disk").c_str(), "tmpfs", 0, "size=96m") != 0)
            ::_exit(kNoMount);
        ::mkdir(Path("disk/small").c_str(), 0700);
        ::mkdir(Path("disk/big").c_str(), 0700);
        OVGTKPlatformServices own;
        int failures = 0;
        if (!own.UnzipToDirectory(Path("small.zip"), Path("disk/small")))
            failures |= 1;
        if (own.UnzipToDirectory(Path("big.zip"), Path("disk/big")))
            failures |= 2;
        if (!fs::is_empty(Path("disk/big")))
            failures |= 4;
        ::_exit(failures);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoMount)
        GTEST_SKIP() << "no file system of its own can be mounted here";
    // 1: the small archive failed; 2: the large one unpacked; 4: it left files.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The process's umask for as long as it lives.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous;
};

mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Under the usual umask, what the services make in the program's folders is the user's alone.
// In a folder of the user's it gets the umask's permissions, and a file replaced keeps its own.
TEST_F(PlatformServicesTest, WhatGoesIntoTheProgramsFoldersIsTheUsersAlone)
{
    const ScopedUmask usual(022);
    WriteText(Path("picture.png"), "picture");
    WriteText(Path("src/doc/timeline.json"), "{}");
    WriteText(Path("src/doc/img/a.png"), "png");
    ASSERT_TRUE(services.ZipFiles({Path("src/doc")}, Path("packed.zip")));
    // Files of these names are there before, readable by the group.
    const std::vector<std::string> replaced = {"old.xml", "old.orvelzip"};
    struct Case {
        const char* name;
        std::function<bool(const std::string& folder)> make;
    };
    const std::vector<Case> cases = {
        {"a file written whole", [&](const std::string& f) { return services.WriteFile(f + "/prefs.xml", "<p/>"); }},
        {"a file written in pieces",
         [&](const std::string& f) {
             return services.WriteScratchFileWith(f + "/timeline.json",
                                                  [](AtomicFileSink& sink) { return sink.Write("{}"); });
         }},
        {"a file copied in",
         [&](const std::string& f) { return services.CopyFile(Path("picture.png"), f + "/a.png"); }},
        {"an archive", [&](const std::string& f) { return services.ZipFiles({Path("src/doc")}, f + "/a.orvelzip"); }},
        {"an archive unpacked", [&](const std::string& f) { return services.UnzipToDirectory(Path("packed.zip"), f); }},
        {"folders", [&](const std::string& f) { return services.CreateDirectories(f + "/a/b"); }},
        {"a stream",
         [&](const std::string& f) {
             std::ofstream out = services.OpenOutputFile(f + "/download.part");
             return static_cast<bool>(out << "bytes");
         }},
        {"files replaced",
         [&](const std::string& f) {
             for (const std::string& name : replaced) {
                 WriteText(f + "/" + name, "old");
                 ::chmod((f + "/" + name).c_str(), 0640);
             }
             return services.WriteFile(f + "/old.xml", "<p/>") &&
                    services.ZipFiles({Path("src/doc")}, f + "/old.orvelzip");
         }},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        for (const bool own : {true, false}) {
            SCOPED_TRACE(own ? "in the program's folder" : "in a folder of the user's");
            const std::string folder =
                own ? services.GetCachePath("Kept/" + std::to_string(i)) : Path("user/" + std::to_string(i));
            fs::create_directories(folder);
            ASSERT_TRUE(c.make(folder));
            std::vector<std::string> paths = {folder};
            for (const auto& entry : fs::recursive_directory_iterator(folder))
                paths.push_back(entry.path().string());
            ASSERT_GT(paths.size(), 1u);
            for (const std::string& path : paths) {
                SCOPED_TRACE(path);
                const bool isFolder = fs::is_directory(path);
                const bool wasThere =
                    std::count(replaced.begin(), replaced.end(), fs::path(path).filename().string()) > 0;
                const mode_t expected = own ? (isFolder ? 0700 : 0600) : (isFolder ? 0755 : wasThere ? 0640 : 0644);
                EXPECT_EQ(ModeOf(path), expected);
            }
        }
    }
    // The program's own folders, and one an earlier version left open to others.
    const std::string appData = services.GetAppDataDirectory();
    ::chmod(appData.c_str(), 0755);
    for (const std::string& folder :
         {services.GetAppDataDirectory(), fs::path(services.GetCacheDirectory()).parent_path().string(),
          services.GetCacheDirectory()}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(ModeOf(folder), 0700);
    }
}

// ---- Downloads ----

// Records requests; the test decides when and how each one ends. The bookkeeping of ids and
// callbacks is the manager's own.
class FakeHttpManager : public OVHttpManager {
public:
    struct Request {
        std::string url;
        std::string path;
    };
    void Cancel(const std::string& id) override
    {
        cancelled.push_back(id);
        if (requests.count(id) != 0)
            cancelledIds.push_back(id);
    }

    // Ends a request as the real manager does: the body goes to a ".part" file beside the target,
    // which replaces the target only with status 200 and is removed otherwise; then the callback.
    void Finish(const std::string& id, int status, const std::string& body)
    {
        const std::string target = requests[id].path;
        const std::string part = target + ".part";
        std::ofstream(part, std::ios::binary) << body;
        if (status == 200)
            fs::rename(part, target);
        else
            fs::remove(part);
        DispatchCompletion(id, status, "image/png", {}, "");
    }

    std::map<std::string, Request> requests;
    std::vector<std::string> order;
    std::vector<std::string> cancelled;

protected:
    void StartRequest(const std::string& id, const OVHttpRequest& request) override
    {
        requests[id] = {request.url, ""};
        order.push_back(id);
    }
    void StartDownload(const std::string& id, const OVHttpRequest& request, const std::string& filePath) override
    {
        EXPECT_EQ(request.method, "GET");
        requests[id] = {request.url, filePath};
        order.push_back(id);
    }
};

class PlatformServicesDownloadTest : public PlatformServicesTest {
protected:
    void SetUp() override
    {
        PlatformServicesTest::SetUp();
        gHttpManager = &http;
    }
    void TearDown() override { gHttpManager = nullptr; }
    FakeHttpManager http;
};

TEST_F(PlatformServicesDownloadTest, CompletionRunsOnceAfterTheLastDownloadEvenWhenOneFailed)
{
    int completions = 0;
    std::vector<std::string> ids = services.DownloadFiles(
        {{"https://example.org/a.png", Path("a.png")}, {"https://example.org/b.png", Path("b.png")}},
        [&] { ++completions; });
    EXPECT_EQ(ids, http.order);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(http.requests[ids[0]].url, "https://example.org/a.png");
    EXPECT_EQ(http.requests[ids[1]].path, Path("b.png"));

    http.Finish(ids[0], 404, "<html>404 Not Found</html>");
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(fs::exists(Path("a.png")));  // the error page does not pass for the image
    http.Finish(ids[1], 200, "PNG");
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(ReadText(Path("b.png")), "PNG");
}

// A failed download leaves a file already at the target as it was.
TEST_F(PlatformServicesDownloadTest, AFailedDownloadKeepsTheFileAlreadyThere)
{
    WriteText(Path("a.png"), "OLD");
    WriteText(Path("b.png"), "OLD");
    int completions = 0;
    std::vector<std::string> ids = services.DownloadFiles(
        {{"https://example.org/a.png", Path("a.png")}, {"https://example.org/b.png", Path("b.png")}},
        [&] { ++completions; });
    ASSERT_EQ(ids.size(), 2u);
    http.Finish(ids[0], 500, "<html>Server Error</html>");
    http.Finish(ids[1], 200, "NEW");
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(ReadText(Path("a.png")), "OLD");
    EXPECT_EQ(ReadText(Path("b.png")), "NEW");
}

TEST_F(PlatformServicesDownloadTest, EmptyListsAndCancelling)
{
    bool called = false;
    EXPECT_TRUE(services.DownloadFiles({}, [&] { called = true; }).empty());
    EXPECT_TRUE(http.order.empty());
    EXPECT_FALSE(called);

    services.CancelDownloads({"id7", "id3", "never-issued"});
    EXPECT_EQ(http.cancelled, (std::vector<std::string>{"id7", "id3", "never-issued"}));

    gHttpManager = nullptr;  // no manager installed: nothing starts, nothing breaks
    EXPECT_TRUE(services.DownloadFiles({{"https://x/a.png", Path("a.png")}}, [&] { called = true; }).empty());
    services.CancelDownloads({"id0"});
    EXPECT_FALSE(called);
}

}  // namespace
