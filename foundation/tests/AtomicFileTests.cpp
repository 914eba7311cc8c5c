#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/AtomicFile.h"

namespace {

namespace fs = std::filesystem;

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
        std::string pattern = (fs::temp_directory_path() / "orvel-atomic-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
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
    return info.st_mode & 07777;
}

}  // namespace

TEST(AtomicFile, CreatesAndReplaces)
{
    TempFolder folder;
    const std::string path = folder / "data.xml";
    const mode_t mask = ::umask(022);
    ::umask(mask);

    ASSERT_TRUE(WriteFileAtomically(path, "first"));
    EXPECT_EQ(ReadBytes(path), "first");
    EXPECT_EQ(ModeOf(path), 0666 & ~mask);

    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(WriteFileAtomically(path, std::string("sec\0ond", 7)));
    EXPECT_EQ(ReadBytes(path), std::string("sec\0ond", 7));
    EXPECT_EQ(ModeOf(path), 0640u);  // an existing file keeps its permissions

    ASSERT_TRUE(WriteFileAtomically(path, ""));
    EXPECT_EQ(ReadBytes(path), "");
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
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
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
    ASSERT_EQ(::symlink("real.txt", link.c_str()), 0);

    const AtomicWriteResult result =
        WriteFileAtomicallyWith(link, [](AtomicFileSink& sink) { return sink.Write("one,") && sink.Write("two"); });
    ASSERT_TRUE(result) << result.Describe();
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadBytes(real), "one,two");

    // A bare file name lands in the working folder.
    const fs::path previous = fs::current_path();
    fs::current_path(folder / "");
    EXPECT_TRUE(WriteFileAtomically("bare.txt", "b"));
    fs::current_path(previous);
    EXPECT_EQ(ReadBytes(folder / "bare.txt"), "b");
}
