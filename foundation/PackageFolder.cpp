#include "foundation/PackageFolder.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "foundation/AtomicFile.h"
#include "foundation/TextUtils.h"

namespace {

// Closes its descriptor when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd(fd) {}
    ~Descriptor() { Reset(-1); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return fd; }
    void Reset(int other)
    {
        if (fd >= 0)
            ::close(fd);
        fd = other;
    }

private:
    int fd;
};

// The path's steps; none when one of them is empty, "." or "..".
std::vector<std::string> Steps(const std::string& relative)
{
    std::vector<std::string> steps = SplitString(relative, "/", false);
    for (const std::string& step : steps) {
        if (step.empty() || step == "." || step == "..")
            return {};
    }
    return steps;
}

// The folder `name` of the open folder; a link there does not open.
int OpenFolderAt(int folderFd, const std::string& name)
{
    return ::openat(folderFd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool IsLinkAt(int folderFd, const std::string& name)
{
    struct stat info {};
    return ::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

// Makes the folder `name`, first removing a link that stands there; -1 when a file does.
int MakeFolderAt(int folderFd, const std::string& name)
{
    if (IsLinkAt(folderFd, name) && ::unlinkat(folderFd, name.c_str(), 0) != 0)
        return -1;
    if (::mkdirat(folderFd, name.c_str(), 0777) != 0 && errno != EEXIST)
        return -1;
    return OpenFolderAt(folderFd, name);
}

// The steps opened one by one from the folder, for a kernel (or a sandbox) without openat2;
// the same answers, errno included.
int OpenStepwise(int folderFd, const std::vector<std::string>& steps, int flags)
{
    Descriptor folder(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    for (size_t i = 0; folder.Get() >= 0 && i + 1 < steps.size(); ++i) {
        const int next = OpenFolderAt(folder.Get(), steps[i]);
        if (next < 0) {
            const int reason = IsLinkAt(folder.Get(), steps[i]) ? ELOOP : ENOENT;
            errno = reason;
            return -1;
        }
        folder.Reset(next);
    }
    if (folder.Get() < 0)
        return -1;
    return ::openat(folder.Get(), steps.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
}

// Makes each step a folder where it is missing, replacing a link that stands there.
bool MakeFoldersAt(int folderFd, const std::vector<std::string>& steps)
{
    Descriptor folder(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    for (const std::string& step : steps) {
        if (folder.Get() < 0)
            return false;
        int next = OpenFolderAt(folder.Get(), step);
        if (next < 0)
            next = MakeFolderAt(folder.Get(), step);
        folder.Reset(next);
    }
    return folder.Get() >= 0;
}

}  // namespace

PackageFolder::PackageFolder(std::string path) : path(std::move(path))
{
    if (!this->path.empty())
        folderFd = ::open(this->path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

PackageFolder::~PackageFolder()
{
    if (folderFd >= 0)
        ::close(folderFd);
}

PackageFolder::PackageFolder(PackageFolder&& other) noexcept
    : path(std::move(other.path)), folderFd(std::exchange(other.folderFd, -1))
{
}

PackageFolder& PackageFolder::operator=(PackageFolder&& other) noexcept
{
    if (this != &other) {
        if (folderFd >= 0)
            ::close(folderFd);
        path = std::move(other.path);
        folderFd = std::exchange(other.folderFd, -1);
    }
    return *this;
}

int PackageFolder::OpenBelow(const std::string& relative, int flags) const
{
    const std::vector<std::string> steps = Steps(relative);
    if (steps.empty() || folderFd < 0) {
        errno = ENOENT;
        return -1;
    }
    // One call when the kernel can: any link on the way fails it (ELOOP), and nothing resolves
    // outside the folder. O_NOFOLLOW with O_PATH opens a link at the end as itself.
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_NOFOLLOW | O_CLOEXEC);
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH;
    const long fd = ::syscall(SYS_openat2, folderFd, relative.c_str(), &how, sizeof how);
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM))
        return static_cast<int>(fd);
    return OpenStepwise(folderFd, steps, flags);
}

int PackageFolder::OpenParent(const std::string& relative, std::string& name) const
{
    const size_t slash = relative.rfind('/');
    name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    if (Steps(relative).empty() || folderFd < 0)
        return -1;
    if (slash == std::string::npos)
        return ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    return OpenBelow(relative.substr(0, slash), O_PATH | O_DIRECTORY);
}

PackageFolder::EntryKind PackageFolder::Find(const std::string& relative) const
{
    Descriptor entry(OpenBelow(relative, O_PATH));
    if (entry.Get() < 0)
        return errno == ELOOP ? EntryKind::Linked : EntryKind::None;
    struct stat info {};
    if (::fstat(entry.Get(), &info) != 0)
        return EntryKind::None;
    if (S_ISLNK(info.st_mode))
        return EntryKind::Linked;
    if (S_ISDIR(info.st_mode))
        return EntryKind::Folder;
    return S_ISREG(info.st_mode) ? EntryKind::File : EntryKind::Other;
}

bool PackageFolder::ReadFile(const std::string& relative, uint64_t maxBytes, std::string& bytes) const
{
    bytes.clear();
    // Non-blocking, so that a named pipe is refused below instead of waiting for a writer.
    Descriptor file(OpenBelow(relative, O_RDONLY | O_NONBLOCK));
    struct stat info {};
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<uint64_t>(info.st_size) > maxBytes)
        return false;
    std::string content;
    content.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(file.Get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        if (count == 0)
            break;
        content.append(buffer, static_cast<size_t>(count));
        // The file may have grown since it was measured.
        if (content.size() > maxBytes)
            return false;
    }
    bytes = std::move(content);
    return true;
}

bool PackageFolder::WriteFile(const std::string& relative, std::string_view bytes) const
{
    std::string name;
    Descriptor folder(OpenParent(relative, name));
    return folder.Get() >= 0 && WriteFileAtomicallyAt(folder.Get(), name, bytes).Ok();
}

bool PackageFolder::CreateNewFile(const std::string& relative, std::string_view bytes) const
{
    std::string name;
    Descriptor folder(OpenParent(relative, name));
    if (folder.Get() < 0)
        return false;
    // O_EXCL also refuses a link of that name, dangling or not.
    const int file = ::openat(folder.Get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file < 0)
        return false;
    bool written = true;
    for (size_t done = 0; written && done < bytes.size();) {
        const ssize_t count = ::write(file, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        written = count > 0;
        done += written ? static_cast<size_t>(count) : 0;
    }
    if (::close(file) != 0)
        written = false;
    if (!written)
        ::unlinkat(folder.Get(), name.c_str(), 0);
    return written;
}

bool PackageFolder::CreateFolders(const std::string& relative) const
{
    // Usually the folder is there already.
    Descriptor folder(OpenBelow(relative, O_PATH | O_DIRECTORY));
    const std::vector<std::string> steps = Steps(relative);
    return folder.Get() >= 0 || (!steps.empty() && folderFd >= 0 && MakeFoldersAt(folderFd, steps));
}

bool PackageFolder::Remove(const std::string& relative) const
{
    std::string name;
    Descriptor folder(OpenParent(relative, name));
    return folder.Get() >= 0 && ::unlinkat(folder.Get(), name.c_str(), 0) == 0;
}
