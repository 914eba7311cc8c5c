#include "foundation/AtomicFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "foundation/PrivateFolders.h"

namespace {

using Stage = AtomicWriteResult::Stage;

AtomicWriteResult Failure(Stage stage, int errorNumber)
{
    AtomicWriteResult result;
    result.stage = stage;
    result.errorNumber = errorNumber;
    return result;
}

// The folder part of a path ("." for a bare file name) and the file name.
void SplitPath(const std::string& path, std::string& folder, std::string& name)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        folder = ".";
        name = path;
    } else {
        folder = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

// When the target is a symbolic link, the file it points to is the one to replace; renaming
// over the link itself would turn it into a plain file.
std::string ResolveTarget(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return path;  // a dangling link: replace the link
    std::string target = resolved;
    std::free(resolved);
    return target;
}

std::string RandomSuffix()
{
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    unsigned char bytes[8] = {};
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // Extremely early in boot getrandom may refuse; the pid and a counter still avoid
        // collisions within this process, and O_EXCL catches any other.
        static unsigned counter = 0;
        const unsigned mix = static_cast<unsigned>(::getpid()) * 2654435761u + ++counter;
        std::memcpy(bytes, &mix, sizeof mix);
    }
    std::string suffix;
    for (unsigned char b : bytes)
        suffix += kDigits[b % 36];
    return suffix;
}

// The longest file name the folder takes (255 on the usual file systems).
size_t NameLimit(int folderFd)
{
    const long limit = ::fpathconf(folderFd, _PC_NAME_MAX);
    return limit > 0 ? static_cast<size_t>(limit) : 255;
}

// ".<name>.<random>.tmp", with the name shortened as far as needed to fit the folder's limit,
// so that a target whose own name is near the limit can still be saved.
std::string TemporaryName(const std::string& name, size_t limit)
{
    const std::string suffix = "." + RandomSuffix() + ".tmp";
    const size_t room = limit > suffix.size() + 1 ? limit - suffix.size() - 1 : 0;
    return "." + name.substr(0, room) + suffix;
}

class FdSink : public AtomicFileSink {
public:
    explicit FdSink(int fd) : fd(fd) {}
    bool Write(std::string_view bytes) override
    {
        if (errorNumber != 0)
            return false;
        const char* p = bytes.data();
        size_t left = bytes.size();
        while (left > 0) {
            const ssize_t n = ::write(fd, p, left);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                errorNumber = errno;
                return false;
            }
            p += n;
            left -= static_cast<size_t>(n);
        }
        return true;
    }
    int ErrorNumber() const { return errorNumber; }

private:
    int fd;
    int errorNumber = 0;
};

}  // namespace

std::string AtomicWriteResult::Describe() const
{
    if (Ok())
        return std::string();
    if (errorNumber == 0)
        return "write abandoned";
    return std::strerror(errorNumber);
}

AtomicWriteResult WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    return WriteFileAtomicallyWith(path, [bytes](AtomicFileSink& sink) { return sink.Write(bytes); });
}

namespace {

// Replaces the entry `name` of the open folder; a symbolic link there is replaced, not followed.
// `path` names the entry as the program knows it, which decides whether it is kept private (empty
// for an entry reached only through its folder).
AtomicWriteResult ReplaceAt(int folderFd, const std::string& name, const std::string& path,
                            const std::function<bool(AtomicFileSink&)>& produce, bool durable)
{
    if (name.empty() || name.find('/') != std::string::npos)
        return Failure(Stage::Open, EINVAL);
    if (name == "." || name == "..")
        return Failure(Stage::Open, EISDIR);

    // An existing file keeps its permission bits; a new one gets 0666 less the umask, which
    // open() applies by itself. In the program's private folders both are the owner's alone.
    struct stat existing {};
    const bool exists = ::fstatat(folderFd, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    const bool keepsMode = exists && !S_ISLNK(existing.st_mode);
    if (exists && S_ISDIR(existing.st_mode))
        return Failure(Stage::Open, EISDIR);
    // The rename needs only the folder's permission; a file its owner made read-only must still
    // refuse the save, as writing it in place would.
    if (keepsMode && ::faccessat(folderFd, name.c_str(), W_OK, AT_EACCESS) != 0)
        return Failure(Stage::Open, errno);

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = TemporaryName(name, NameLimit(folderFd));
        fd = ::openat(folderFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, NewFileMode(path));
        if (fd < 0 && errno != EEXIST)
            return Failure(Stage::Open, errno);
    }
    if (fd < 0)
        return Failure(Stage::Open, EEXIST);

    auto abandon = [&](Stage stage, int errorNumber) {
        if (fd >= 0)
            ::close(fd);
        ::unlinkat(folderFd, temporary.c_str(), 0);
        return Failure(stage, errorNumber);
    };

    if (keepsMode && ::fchmod(fd, KeptMode(path, existing.st_mode & 07777)) != 0)
        return abandon(Stage::Write, errno);

    FdSink sink(fd);
    const bool produced = produce(sink);
    if (sink.ErrorNumber() != 0)
        return abandon(Stage::Write, sink.ErrorNumber());
    if (!produced)
        return abandon(Stage::Write, 0);
    // The data must be on disk before the rename makes it the file, or a crash could leave an
    // empty target in place of the old one.
    if (durable && ::fsync(fd) != 0)
        return abandon(Stage::Write, errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        return abandon(Stage::Write, errno);

    // A file renamed over another is written out at once by the usual file systems, as a sync
    // would; one renamed to a free name waits for the system's own writing.
    if (!durable && exists && ::unlinkat(folderFd, name.c_str(), 0) != 0 && errno != ENOENT)
        return abandon(Stage::Rename, errno);
    if (::renameat(folderFd, temporary.c_str(), folderFd, name.c_str()) != 0)
        return abandon(Stage::Rename, errno);
    if (!durable)
        return AtomicWriteResult();

    // Make the rename itself durable. Some file systems cannot sync a folder; the new file is
    // in place either way, so that is not a failure.
    const int folderSync = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderSync >= 0) {
        ::fsync(folderSync);
        ::close(folderSync);
    }
    return AtomicWriteResult();
}

AtomicWriteResult Replace(const std::string& path, const std::function<bool(AtomicFileSink&)>& produce, bool durable)
{
    if (path.empty())
        return Failure(Stage::Open, ENOENT);
    const std::string target = ResolveTarget(path);
    std::string folder, name;
    SplitPath(target, folder, name);
    if (name.empty())
        return Failure(Stage::Open, EISDIR);
    // A descriptor for the folder alone needs no permission to read it, as the path did not.
    const int folderFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return Failure(Stage::Open, errno);
    const AtomicWriteResult result = ReplaceAt(folderFd, name, path, produce, durable);
    ::close(folderFd);
    return result;
}

}  // namespace

AtomicWriteResult WriteFileAtomicallyWith(const std::string& path, const std::function<bool(AtomicFileSink&)>& produce)
{
    return Replace(path, produce, true);
}

AtomicWriteResult WriteScratchFileWith(const std::string& path, const std::function<bool(AtomicFileSink&)>& produce)
{
    return Replace(path, produce, false);
}

AtomicWriteResult WriteFileAtomicallyAt(int folderFd, const std::string& name, std::string_view bytes)
{
    return ReplaceAt(
        folderFd, name, std::string(), [bytes](AtomicFileSink& sink) { return sink.Write(bytes); }, true);
}
