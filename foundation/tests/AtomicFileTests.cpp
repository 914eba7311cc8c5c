/*
 * Exercises whole-file saves against a real file system: content, permissions, symbolic links,
 * failures and long names. Each test works in its own TempFolder, and counting that folder's
 * entries after a save shows whether a temporary file stayed behind. Failure tests check the
 * reported stage and then read the old bytes back. Some tests change process-wide state (umask,
 * file size limit, working folder) and put it back before going on, while the one that changes
 * user does so in a forked child.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/AtomicFile.h"
#include "foundation/OVDocumentError.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened also reads as "", so an empty result alone does not prove that the
// file exists.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // string.
        std::string pattern = (fs::temp_directory_path() / "orvel-atomic-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempFolder()
    {
        // The error_code overload keeps a failed clean-up from throwing out of the destructor.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    // Counts direct entries only: a folder counts as one, whatever it holds.
    size_t EntryCount() const
    {
        size_t n = 0;
        for (const auto& entry : fs::directory_iterator(path)) {
            (void)entry;
            ++n;
        }
        return n;
    }

private:
    std::string path;
};

mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
    return info.st_mode & 07777;
}

}  // namespace

TEST(AtomicFile, CreatesAndReplaces)
{
    TempFolder folder;
    const std::string path = folder / "data.xml";
    // umask can only be read by setting it, so the next line restores the old value at once.
    const mode_t mask = ::umask(022);
    ::umask(mask);

    ASSERT_TRUE(WriteFileAtomically(path, "first"));
    EXPECT_EQ(ReadBytes(path), "first");
    // With a mask of 022, for example, a new file gets 0644.
    EXPECT_EQ(ModeOf(path), 0666 & ~mask);

    ::chmod(path.c_str(), 0640);
    // The explicit length carries the zero byte through; a plain literal would stop after "sec".
    ASSERT_TRUE(WriteFileAtomically(path, std::string("sec\0ond", 7)));
    EXPECT_EQ(ReadBytes(path), std::string("sec\0ond", 7));
    EXPECT_EQ(ModeOf(path), 0640u);  // an existing file keeps its permissions

    ASSERT_TRUE(WriteFileAtomically(path, ""));
    EXPECT_EQ(ReadBytes(path), "");
    // Also proves that the empty save left a file, which ReadBytes could not tell from a missing
    // one.
    EXPECT_EQ(folder.EntryCount(), 1u);
}

TEST(AtomicFile, FailuresLeaveTheTargetUntouched)
{
    TempFolder folder;
    const std::string path = folder / "keep.txt";
    WriteBytes(path, "precious");

    struct Case {
        const char* what;
        std::string path;
        AtomicWriteResult::Stage stage;
    };
    fs::create_directory(folder / "dir");
    // Gives the folder content, so the check at the end can show that a refused save left it
    // alone.
    WriteBytes(folder / "dir/inside", "x");
    const Case cases[] = {
        {"missing folder", folder / "nope/keep.txt", AtomicWriteResult::Stage::Open},
        {"empty path", "", AtomicWriteResult::Stage::Open},
        {"target is a folder", folder / "dir", AtomicWriteResult::Stage::Open},
        {"folder path with trailing slash", folder / "dir/", AtomicWriteResult::Stage::Open},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AtomicWriteResult result = WriteFileAtomically(c.path, "new");
        EXPECT_FALSE(result);
        EXPECT_EQ(result.stage, c.stage);
        EXPECT_FALSE(result.Describe().empty());
    }

    // A producer that gives up.
    const AtomicWriteResult abandoned = WriteFileAtomicallyWith(path, [](AtomicFileSink& sink) {
        sink.Write("partial");
        return false;
    });
    EXPECT_EQ(abandoned.stage, AtomicWriteResult::Stage::Write);

    // A write that fails half-way, as on a full disk.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Passing the size limit raises SIGXFSZ, which ends the process by default; once ignored, the
    // write fails with EFBIG instead.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit drops, so it can be raised again without privileges. The 5000 bytes
    // written below cross it part-way.
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const AtomicWriteResult tooBig = WriteFileAtomically(path, std::string(5000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(tooBig.stage, AtomicWriteResult::Stage::Write);
    EXPECT_EQ(tooBig.errorNumber, EFBIG);

    EXPECT_EQ(ReadBytes(path), "precious");
    EXPECT_EQ(ReadBytes(folder / "dir/inside"), "x");
    EXPECT_EQ(folder.EntryCount(), 2u);  // keep.txt and dir: no temporary files left
}

TEST(AtomicFile, StreamsPiecesAndKeepsSymlinks)
{
    TempFolder folder;
    const std::string real = folder / "real.txt";
    const std::string link = folder / "link.txt";
    WriteBytes(real, "old");
    // The relative target resolves against the link's own folder, not the working folder.
    ASSERT_EQ(::symlink("real.txt", link.c_str()), 0);

    const AtomicWriteResult result =
        WriteFileAtomicallyWith(link, [](AtomicFileSink& sink) { return sink.Write("one,") && sink.Write("two"); });
    ASSERT_TRUE(result) << result.Describe();
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadBytes(real), "one,two");

    // A bare file name lands in the working folder.
    const fs::path previous = fs::current_path();
    // The working folder belongs to the whole process, so the check before it is restored must not
    // be one that leaves the test.
    fs::current_path(folder / "");
    EXPECT_TRUE(WriteFileAtomically("bare.txt", "b"));
    fs::current_path(previous);
    EXPECT_EQ(ReadBytes(folder / "bare.txt"), "b");
}

// A file its owner made read-only is not replaced: the save fails at opening, as a plain write
// would, and the file stays. Root may write anything, so the check runs as another user.
TEST(AtomicFile, ReadOnlyTargetIsNotReplaced)
{
    TempFolder folder;
    const std::string path = folder / "locked.xml";
    // mkdtemp makes the folder for its owner only; the child's other user must be able to create
    // files here.
    ASSERT_EQ(::chmod((folder / "").c_str(), 0777), 0);
    // Dropping root cannot be undone, hence a child process. It leaves through _exit, so it
    // neither runs the TempFolder destructor, which would delete the folder under the parent, nor
    // returns into the test runner.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because after setuid the process may no longer change it.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(10);
        // Written after the switch, so the child owns the file and may chmod it.
        WriteBytes(path, "old");
        if (::chmod(path.c_str(), 0444) != 0)
            ::_exit(11);
        const AtomicWriteResult result = WriteFileAtomically(path, "new");
        if (result.Ok())
            ::_exit(12);
        if (result.stage != AtomicWriteResult::Stage::Open || result.errorNumber != EACCES)
            ::_exit(13);
        // The same refusal must reach a caller saving through XmlDocument as an error record
        // naming the path.
        OVDocumentError error;
        XmlDocument document(XmlElement::Create("Root"));
        if (document.WriteFile(path, error) || error.code != 7 ||
            error.message != "Could not open file for writing: " + path)
            ::_exit(14);
        ::_exit(ReadBytes(path) == "old" ? 0 : 15);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // 12: replaced; 13: refused for another reason; 14: wrong record; 15: changed.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadBytes(path), "old");
    EXPECT_EQ(folder.EntryCount(), 1u);
}

// The temporary name is longer than the target's; a target name near the folder's limit must
// still be saved.
TEST(AtomicFile, LongestFileNamesCanBeSaved)
{
    TempFolder folder;
    for (size_t length : {241u, 242u, 250u, 255u}) {
        SCOPED_TRACE(length);
        // The four characters of ".xml" count towards the length: 255 means 251 times "n" plus the
        // extension.
        const std::string path = folder / std::string(length - 4, 'n') + ".xml";
        ASSERT_TRUE(WriteFileAtomically(path, "first").Ok());
        // The second save covers replacing an existing file, the first creating one.
        const AtomicWriteResult result = WriteFileAtomically(path, "second");
        EXPECT_TRUE(result.Ok()) << result.Describe();
        EXPECT_EQ(ReadBytes(path), "second");
        std::error_code ignored;
        fs::remove(path, ignored);
        // The target is gone by now, so anything still counted would be a leftover temporary file.
        EXPECT_EQ(folder.EntryCount(), 0u);
    }
}
