#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "foundation/PackageFolder.h"

namespace {

namespace fs = std::filesystem;
using Kind = PackageFolder::EntryKind;

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A package "pkg" with files, a folder, a named pipe, and links to a file and a folder in
// "outside", a dangling link and a link to the package itself; removed with the test.
class LinkedPackage {
public:
    LinkedPackage()
    {
        std::string pattern = (fs::temp_directory_path() / "orvel-package-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        package = root + "/pkg";
        WriteBytes(package + "/a.txt", "inside");
        WriteBytes(package + "/sub/b.txt", "below");
        WriteBytes(root + "/outside/o.txt", "outside text");
        WriteBytes(root + "/outside/dir/o.txt", "outside text");
        ::mkfifo((package + "/pipe").c_str(), 0600);
        fs::create_symlink(root + "/outside/o.txt", package + "/linkfile");
        fs::create_symlink(root + "/outside/dir", package + "/linkdir");
        fs::create_symlink(root + "/nowhere", package + "/dangling");
        fs::create_symlink(package, root + "/chosen");
        outsideBefore = Outside();
    }
    ~LinkedPackage()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // Every path below "outside" with its bytes.
    std::map<std::string, std::string> Outside() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(root + "/outside"))
            files[entry.path().string()] = entry.is_directory() ? "(folder)" : ReadBytes(entry.path().string());
        return files;
    }

    std::string root;
    std::string package;
    std::map<std::string, std::string> outsideBefore;
};

// Runs the check again in a child process in which openat2 answers ENOSYS, as on a kernel
// without it or in a sandbox that refuses it: the folder then opens each step itself.
void WithoutOpenat2(const std::function<void()>& check)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            ::_exit(10);
        if (::syscall(SYS_openat2, AT_FDCWD, ".", nullptr, 0) != -1 || errno != ENOSYS)
            ::_exit(11);
        check();
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // 1: a check failed (printed above); 10 and 11: the filter did not take.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "without openat2";
}

// What each path names, and what reading it gives: a link, or a folder on the way that is one,
// reads as nothing; a path that steps out of the folder names nothing.
void FindsAndReadsOnlyWhatNoLinkLeadsTo()
{
    LinkedPackage fixture;
    struct Case {
        const char* relative;
        Kind kind;
        bool read;
        const char* bytes;
    };
    const Case cases[] = {
        {"a.txt", Kind::File, true, "inside"},
        {"sub/b.txt", Kind::File, true, "below"},
        {"sub", Kind::Folder, false, ""},
        {"pipe", Kind::Other, false, ""},
        {"linkfile", Kind::Linked, false, ""},
        {"linkdir", Kind::Linked, false, ""},
        {"linkdir/o.txt", Kind::Linked, false, ""},
        {"dangling", Kind::Linked, false, ""},
        {"missing", Kind::None, false, ""},
        {"missing/a.txt", Kind::None, false, ""},
        {"a.txt/x", Kind::None, false, ""},
        {"sub/../a.txt", Kind::None, false, ""},
        {"./a.txt", Kind::None, false, ""},
        {"sub//b.txt", Kind::None, false, ""},
        {"../outside/o.txt", Kind::None, false, ""},
        {"", Kind::None, false, ""},
    };
    const PackageFolder package(fixture.package);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        EXPECT_EQ(package.Find(c.relative), c.kind);
        EXPECT_EQ(package.IsFile(c.relative), c.kind == Kind::File);
        std::string bytes = "stale";
        EXPECT_EQ(package.ReadFile(c.relative, 1000, bytes), c.read);
        EXPECT_EQ(bytes, c.bytes);
    }
    // The cap is the largest size read.
    std::string bytes;
    EXPECT_TRUE(package.ReadFile("a.txt", 6, bytes));
    EXPECT_FALSE(package.ReadFile("a.txt", 5, bytes));
    EXPECT_EQ(bytes, "");
    // The folder itself is taken as its path resolves.
    EXPECT_EQ(PackageFolder(fixture.root + "/chosen").Find("sub/b.txt"), Kind::File);
    EXPECT_EQ(PackageFolder(fixture.root + "/missing").Find("a.txt"), Kind::None);
}

TEST(PackageFolder, FindsAndReadsOnlyWhatNoLinkLeadsTo)
{
    FindsAndReadsOnlyWhatNoLinkLeadsTo();
    WithoutOpenat2(FindsAndReadsOnlyWhatNoLinkLeadsTo);
}

// Writes land in the package: a link in a file's or folder's place is replaced, a write below a
// linked folder fails, and nothing outside changes.
void WritesReplaceLinksAndNeverReachOutside()
{
    LinkedPackage fixture;
    const PackageFolder package(fixture.package);
    const std::string& inside = fixture.package;

    EXPECT_TRUE(package.WriteFile("linkfile", "new"));
    EXPECT_FALSE(fs::is_symlink(inside + "/linkfile"));
    EXPECT_EQ(ReadBytes(inside + "/linkfile"), "new");
    EXPECT_FALSE(package.WriteFile("linkdir/o.txt", "new"));
    EXPECT_FALSE(package.WriteFile("missing/x.txt", "new"));
    EXPECT_FALSE(package.WriteFile("sub", "new"));
    ASSERT_EQ(::chmod((inside + "/a.txt").c_str(), 0640), 0);
    EXPECT_TRUE(package.WriteFile("a.txt", "again"));
    EXPECT_EQ(ReadBytes(inside + "/a.txt"), "again");
    struct stat info {};
    ASSERT_EQ(::stat((inside + "/a.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    EXPECT_TRUE(package.CreateFolders("linkdir/deeper/deepest"));
    EXPECT_FALSE(fs::is_symlink(inside + "/linkdir"));
    EXPECT_TRUE(fs::is_directory(inside + "/linkdir/deeper/deepest"));
    EXPECT_TRUE(package.CreateFolders("sub"));
    EXPECT_FALSE(package.CreateFolders("a.txt/x"));
    EXPECT_TRUE(fs::is_regular_file(inside + "/a.txt"));

    // Made only where nothing has the name, a dangling link included.
    EXPECT_FALSE(package.CreateNewFile("dangling", "lock"));
    EXPECT_FALSE(fs::exists(fixture.root + "/nowhere"));
    EXPECT_TRUE(package.CreateNewFile("sub/lock", "lock"));
    EXPECT_FALSE(package.CreateNewFile("sub/lock", "other"));
    EXPECT_EQ(ReadBytes(inside + "/sub/lock"), "lock");

    EXPECT_TRUE(package.Remove("dangling"));
    EXPECT_FALSE(fs::is_symlink(inside + "/dangling"));
    EXPECT_TRUE(package.Remove("sub/lock"));
    EXPECT_FALSE(package.Remove("sub"));
    EXPECT_FALSE(package.Remove("sub/lock"));

    EXPECT_EQ(fixture.Outside(), fixture.outsideBefore);
}

TEST(PackageFolder, WritesReplaceLinksAndNeverReachOutside)
{
    WritesReplaceLinksAndNeverReachOutside();
    WithoutOpenat2(WritesReplaceLinksAndNeverReachOutside);
}

}  // namespace
