#include "foundation/OVGTKPlatformServices.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "foundation/Guid.h"
#include "foundation/OVHttpManager.h"
#include "foundation/PrivateFolders.h"
#include "foundation/Regex.h"
#include "foundation/TextUtils.h"
#include "foundation/ZipPlatform.h"
#include "foundation/ZipReader.h"
#include "foundation/ZipWriter.h"

namespace {

// ---- Small POSIX helpers ----

bool LStat(const std::string& path, struct stat& info)
{
    return ::lstat(path.c_str(), &info) == 0;
}

bool IsRealDirectory(const std::string& path)
{
    struct stat info;
    return LStat(path, info) && S_ISDIR(info.st_mode);
}

bool IsLink(const std::string& path)
{
    struct stat info;
    return LStat(path, info) && S_ISLNK(info.st_mode);
}

// Makes `steps` ("a/b") below the user's folder `base`, each step a folder of the owner's alone.
// Each must be a real folder: were one a link (to the home folder, say), what the program writes
// and removes in its folder would reach whatever the link points to. False, with the step that is
// not in `refused`, when one is not.
bool MakeOwnFolders(const std::string& base, const std::string& steps, std::string& refused)
{
    std::string folder = base;
    for (const std::string& step : SplitString(steps, "/")) {
        folder += "/" + step;
        ::mkdir(folder.c_str(), 0700);
        if (!IsRealDirectory(folder)) {
            refused = folder;
            return false;
        }
    }
    return true;
}

// A folder of the program's own that an earlier version made readable by others becomes the
// owner's alone, and with it everything below.
void KeepToOwner(const std::string& folder)
{
    struct stat info;
    if (LStat(folder, info) && S_ISDIR(info.st_mode) && (info.st_mode & 077) != 0 && info.st_uid == ::geteuid())
        ::chmod(folder.c_str(), info.st_mode & 0700);
}

// A new temporary folder of the owner's alone, named after `pattern` ("name-XXXXXX"), that the
// services keep private; empty when none could be made.
std::string MakeTemporaryFolder(const char* pattern)
{
    std::unique_ptr<char, decltype(&g_free)> made(g_dir_make_tmp(pattern, nullptr), &g_free);
    if (!made)
        return {};
    AddPrivateFolder(made.get());
    return made.get();
}

// Logs, the first time for `reported`, that `used` stands in for the folder `refused`. Once: the
// folder is asked for at every autosave tick.
void ReportRefusedFolder(const char* kind, const std::string& refused, const std::string& used, bool& reported)
{
    if (std::exchange(reported, true))
        return;
    std::cout << kind << " folder " << refused << " is not a folder of its own; using " << used << std::endl;
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    if (folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// The folder a new file beside `path` goes into.
std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A unique name beside `target`, for building a replacement that is renamed over it.
std::string TempPathBeside(const std::string& target)
{
    // Part of the name only, so that a long name still leaves room within the name limit.
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on `"." + std::string` at -O2.
    std::string name = ".";
    name.append(NameOf(target), 0, 64);
    name += '.';
    name += Guid::NewGuidString();
    name += ".tmp";
    return JoinPath(FolderOf(target), name);
}

// A rename needs only the folder's permission; a file its owner made read-only must still refuse
// to be replaced, as writing it in place would.
bool MayReplace(const std::string& target)
{
    struct stat info;
    return ::stat(target.c_str(), &info) != 0 || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
}

bool SyncPath(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Copies the regular file `source` into the new file `temp` (which must not exist), with the
// source's permissions and times, and syncs it to disk.
bool CopyIntoNewFile(const std::string& source, const std::string& temp)
{
    // Non-blocking, so that a pipe or device is refused at once instead of waiting for data.
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return false;
    struct stat info;
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(in);
        return false;
    }
    ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);
    int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    std::unique_ptr<char[]> buffer(new char[1 << 16]);
    for (;;) {
        ssize_t got = ::read(in, buffer.get(), 1 << 16);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (got == 0)
            break;
        if (!WriteAll(out, reinterpret_cast<const unsigned char*>(buffer.get()), static_cast<size_t>(got))) {
            ok = false;
            break;
        }
    }
    ::close(in);
    if (ok) {
        struct timespec times[2] = {info.st_atim, info.st_mtim};
        ::fchmod(out, KeptMode(temp, info.st_mode & 07777));
        ::futimens(out, times);
        ok = ::fsync(out) == 0;
    }
    ok = (::close(out) == 0) && ok;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

// Moves `from` (a complete replacement beside `target`) to `target`. An existing file or empty
// folder at the target is only set aside while the move happens and restored when it fails,
// so the target is never lost before its replacement is in place.
bool PutInPlace(const std::string& from, const std::string& target)
{
    if (::rename(from.c_str(), target.c_str()) == 0)
        return true;
    if (errno != EISDIR && errno != ENOTDIR && errno != ENOTEMPTY && errno != EEXIST)
        return false;
    struct stat info;
    if (!LStat(target, info))
        return false;
    if (S_ISDIR(info.st_mode)) {
        // Only an empty folder may be replaced.
        DIR* dir = ::opendir(target.c_str());
        if (dir == nullptr)
            return false;
        bool empty = true;
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") {
                empty = false;
                break;
            }
        }
        ::closedir(dir);
        if (!empty)
            return false;
    }
    std::string aside = TempPathBeside(target);
    if (::rename(target.c_str(), aside.c_str()) != 0)
        return false;
    if (::rename(from.c_str(), target.c_str()) != 0) {
        ::rename(aside.c_str(), target.c_str());
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        ::rmdir(aside.c_str());
    } else {
        ::unlink(aside.c_str());
    }
    return true;
}

// A save through a symbolic link replaces the file it points to, as WriteFile does, rather than
// turning the link into a plain file.
std::string LinkedTarget(const std::string& path)
{
    struct stat info;
    if (!LStat(path, info) || !S_ISLNK(info.st_mode))
        return path;
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : path;  // a dangling link: replace the link
}

// The name of a folder below one of the program's folders, with steps that could lead out of it
// made harmless: no root, no "." or empty steps, and ".." kept only as an ordinary name.
std::string StepsBelow(const std::string& name)
{
    std::vector<std::string> steps;
    for (std::string& step : SplitString(name, "/")) {
        if (step.empty() || step == ".")
            continue;
        steps.push_back(step == ".." ? "%2E%2E" : std::move(step));
    }
    std::string result = JoinStrings(steps, "/");
    if (!result.empty() && name.back() == '/')
        result += "/";
    return result;
}

// ---- Relative and absolute paths ----

// A path taken apart: an optional drive ("C:", from paths stored on Windows), whether it
// starts at a root, and its steps. Both "/" and "\" separate steps.
struct PathParts {
    std::string drive;
    bool rooted = false;
    std::vector<std::string> steps;
};

PathParts SplitPath(const std::string& path)
{
    PathParts parts;
    std::string text = path;
    std::replace(text.begin(), text.end(), '\\', '/');
    if (text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0]))) {
        parts.drive = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])))) + ":";
        text.erase(0, 2);
    }
    parts.rooted = !text.empty() && text[0] == '/';
    parts.steps = SplitString(text, "/");
    return parts;
}

// Removes "." steps and resolves ".." lexically; ".." above the root is dropped.
void Canonicalize(PathParts& parts)
{
    std::vector<std::string> steps;
    for (std::string& step : parts.steps) {
        if (step == ".")
            continue;
        if (step == "..") {
            if (!steps.empty() && steps.back() != "..") {
                steps.pop_back();
                continue;
            }
            if (parts.rooted)
                continue;
        }
        steps.push_back(std::move(step));
    }
    parts.steps = std::move(steps);
}

std::string JoinParts(const PathParts& parts)
{
    std::string text = parts.drive;
    if (parts.rooted)
        text += "/";
    text += JoinStrings(parts.steps, "/");
    return text;
}

// Steps of paths stored on Windows (with a drive) compare without regard to ASCII case, as
// their file system did; every other path compares byte for byte.
bool SameStep(const std::string& a, const std::string& b, bool ignoreCase)
{
    if (!ignoreCase)
        return a == b;
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// ---- Folder walks ----

// One folder's entries in enumeration order, without "." and "..".
struct Entry {
    std::string name;
    bool isFolder;  // a real folder, not a link to one
};

std::vector<Entry> ReadEntries(const std::string& folder)
{
    std::vector<Entry> entries;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return entries;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN)
            isFolder = IsRealDirectory(JoinPath(folder, name));
        entries.push_back({std::move(name), isFolder});
    }
    ::closedir(dir);
    return entries;
}

// Calls visit(folder path, entry) for every entry below `folder`, each folder before its
// contents. Links to folders are not descended into, so a link cannot make the walk leave the
// folder or loop; the pending folders are kept on an explicit stack, not the call stack.
template <typename Visit>
void WalkFolder(const std::string& folder, bool recursive, Visit visit)
{
    struct Level {
        std::string path;
        std::vector<Entry> entries;
        size_t next = 0;
    };
    std::vector<Level> stack;
    stack.push_back({folder, ReadEntries(folder), 0});
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.entries.size()) {
            stack.pop_back();
            continue;
        }
        const Entry& entry = level.entries[level.next++];
        std::string path = JoinPath(level.path, entry.name);
        visit(path, entry);
        if (recursive && entry.isFolder) {
            std::vector<Entry> children = ReadEntries(path);
            stack.push_back({std::move(path), std::move(children), 0});
        }
    }
}

// Every entry below a folder with its inode number: a file replaced since then has another.
std::map<std::string, ino_t> EntriesBelow(const std::string& folder)
{
    std::map<std::string, ino_t> entries;
    WalkFolder(folder, true, [&entries](const std::string& path, const Entry&) {
        struct stat info;
        if (LStat(path, info))
            entries.emplace(path, info.st_ino);
    });
    return entries;
}

// Removal counter of RemoveAll; nftw's callback takes no user data (single UI thread).
int gRemovedCount = 0;

int RemoveVisited(const char* path, const struct stat*, int type, struct FTW*)
{
    int result = (type == FTW_DP) ? ::rmdir(path) : ::unlink(path);
    if (result == 0)
        ++gRemovedCount;
    return 0;  // go on with the rest
}

// ---- Copying folders ----

bool CopyForMove(OVGTKPlatformServices& services, const std::string& source, const std::string& temp);

// Copies the folder's contents into `target`. With `keepLinks` (a move) symbolic links are
// made anew; otherwise a link to a file is copied as that file.
bool CopyTree(OVGTKPlatformServices& services, const std::string& source, const std::string& target, dev_t skipDevice,
              ino_t skipInode, bool keepLinks)
{
    if (!services.CreateDirectories(target))
        return false;
    bool result = true;
    for (const std::string& path : services.ListDirectory(source, {}, false)) {
        struct stat info;
        if (!LStat(path, info)) {
            result = false;
            continue;
        }
        // A copy made inside its own source is not copied into itself again.
        if (info.st_dev == skipDevice && info.st_ino == skipInode)
            continue;
        std::string destination = JoinPath(target, NameOf(path));
        bool copied = false;
        if (S_ISDIR(info.st_mode)) {
            copied = CopyTree(services, path, destination, skipDevice, skipInode, keepLinks);
        } else if (keepLinks && S_ISLNK(info.st_mode)) {
            copied = CopyForMove(services, path, destination);
        } else {
            copied = services.CopyFile(path, destination);
        }
        if (!copied)
            result = false;
    }
    return result;
}

// Copies a file, link or folder to `temp` (which must not exist), for a move across file
// systems.
bool CopyForMove(OVGTKPlatformServices& services, const std::string& source, const std::string& temp)
{
    struct stat info;
    if (!LStat(source, info))
        return false;
    if (S_ISLNK(info.st_mode)) {
        std::unique_ptr<char, decltype(&g_free)> link(g_file_read_link(source.c_str(), nullptr), &g_free);
        return link && ::symlink(link.get(), temp.c_str()) == 0;
    }
    if (S_ISDIR(info.st_mode)) {
        if (::mkdir(temp.c_str(), KeptMode(temp, info.st_mode & 07777)) != 0)
            return false;
        struct stat made;
        if (!LStat(temp, made) || !CopyTree(services, source, temp, made.st_dev, made.st_ino, true)) {
            services.RemoveAll(temp);
            return false;
        }
        return true;
    }
    return CopyIntoNewFile(source, temp);
}

void LogZipError(uint32_t code)
{
    char message[1000] = {};
    FormatZipResult(code, message, 999);
    std::cout << "Error message: " << message << std::endl;
}

// A folder would open for reading and report a size it does not have; opening a named pipe
// waits, with the UI thread, until something opens its other end.
bool IsOpenableAsFile(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) != 0 || !(S_ISDIR(info.st_mode) || S_ISFIFO(info.st_mode));
}

}  // namespace

OVGTKPlatformServices::~OVGTKPlatformServices()
{
    if (cacheLock >= 0)
        ::close(cacheLock);
    if (!privateCacheRoot.empty())
        RemoveAll(privateCacheRoot);
    if (!privateData.empty())
        RemoveAll(privateData);
}

const std::string& OVGTKPlatformServices::PrivateCacheDirectory()
{
    if (privateCacheRoot.empty()) {
        privateCacheRoot = MakeTemporaryFolder("OrvelTimeline2-cache-XXXXXX");
        if (!privateCacheRoot.empty())
            privateCache = privateCacheRoot + "/Cache";
    }
    CreateDirectories(privateCache);
    return privateCache;
}

const std::string& OVGTKPlatformServices::PrivateDataDirectory()
{
    if (privateData.empty())
        privateData = MakeTemporaryFolder("OrvelTimeline2-data-XXXXXX");
    return privateData;
}

std::vector<std::string> OVGTKPlatformServices::ListDirectory(const std::string& folder,
                                                              const std::vector<std::string>& extensions,
                                                              bool recursive)
{
    std::vector<std::string> result;
    WalkFolder(folder, recursive, [&](const std::string& path, const Entry& entry) {
        if (!extensions.empty()) {
            // The extension of the entry's own name: a "." in a folder above does not count.
            std::string extension = GetFileExtension(entry.name);
            bool listed = false;
            for (const std::string& wanted : extensions)
                listed = listed || wanted == extension;
            if (!listed)
                return;
        }
        result.push_back(path);
    });
    return result;
}

std::vector<std::string> OVGTKPlatformServices::ListDirectoryMatching(const std::string& folder,
                                                                      const std::string& pattern, bool recursive,
                                                                      bool relativePaths)
{
    std::string expression = pattern;
    ReplaceAll(expression, "+", "\\+");
    ReplaceAll(expression, ".", "\\.");
    ReplaceAll(expression, "*", ".*");
    // The whole name must match; names that are not valid UTF-8 are still matched.
    const Regex expressionRegex(expression, Regex::WholeText);
    std::vector<std::string> result;
    if (!expressionRegex.IsValid())
        return result;
    WalkFolder(folder, recursive, [&](const std::string& path, const Entry& entry) {
        if (!expressionRegex.Search(entry.name))
            return;
        if (!relativePaths) {
            result.push_back(entry.name);
            return;
        }
        // Every walked path begins with the folder as given and its separator.
        std::string relative = path.substr(std::min(folder.size(), path.size()));
        if (!relative.empty() && relative.front() == '/')
            relative.erase(0, 1);
        result.push_back(relative);
    });
    return result;
}

bool OVGTKPlatformServices::CopyFile(const std::string& source, const std::string& target)
{
    struct stat from;
    if (::stat(source.c_str(), &from) != 0 || !S_ISREG(from.st_mode))
        return false;
    struct stat to;
    if (::stat(target.c_str(), &to) == 0 && to.st_dev == from.st_dev && to.st_ino == from.st_ino) {
        return false;
    }
    // The copy is complete and on disk beside the target before it takes the target's place.
    std::string destination = LinkedTarget(target);
    if (!MayReplace(destination))
        return false;
    std::string temp = TempPathBeside(destination);
    if (!CopyIntoNewFile(source, temp))
        return false;
    if (::rename(temp.c_str(), destination.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    SyncPath(FolderOf(destination));
    return true;
}

bool OVGTKPlatformServices::Rename(const std::string& source, const std::string& target)
{
    struct stat from;
    if (!LStat(source, from))
        return false;
    struct stat to;
    if (LStat(target, to) && to.st_dev == from.st_dev && to.st_ino == from.st_ino)
        return true;
    if (::rename(source.c_str(), target.c_str()) == 0)
        return true;
    if (errno != EXDEV)
        return PutInPlace(source, target);
    // Another file system: build a complete copy beside the target, put it in place, and only
    // then let go of the source.
    std::string temp = TempPathBeside(target);
    if (!CopyForMove(*this, source, temp))
        return false;
    if (!PutInPlace(temp, target)) {
        RemoveAll(temp);
        return false;
    }
    SyncPath(FolderOf(target));
    RemoveAll(source);
    return true;
}

bool OVGTKPlatformServices::Copy(const std::string& source, const std::string& target)
{
    if (!IsRealDirectory(source))
        return CopyFile(source, target);
    if (!CreateDirectories(target))
        return false;
    struct stat made;
    if (::stat(target.c_str(), &made) != 0)
        return false;
    return CopyTree(*this, source, target, made.st_dev, made.st_ino, false);
}

bool OVGTKPlatformServices::Remove(const std::string& path)
{
    return ::remove(path.c_str()) == 0;
}

bool OVGTKPlatformServices::RemoveAll(const std::string& path)
{
    struct stat info;
    if (path.empty() || !LStat(path, info))
        return false;
    // Depth first, never following links, never entering another mounted file system.
    gRemovedCount = 0;
    ::nftw(path.c_str(), RemoveVisited, 32, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
    return gRemovedCount > 0;
}

bool OVGTKPlatformServices::Exists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

bool OVGTKPlatformServices::IsDirectory(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string OVGTKPlatformServices::GetExecutablePath()
{
    std::unique_ptr<char, decltype(&g_free)> path(g_file_read_link("/proc/self/exe", nullptr), &g_free);
    return path ? std::string(path.get()) : std::string();
}

std::string OVGTKPlatformServices::GetAppDataDirectory()
{
    // Never taken through a link, as the cache folder (below): a temporary folder stands in. A
    // folder that cannot be made is left as it is, for the shell to tell the user.
    const std::string user = g_get_user_data_dir();
    g_mkdir_with_parents(user.c_str(), 0700);
    const std::string folder = user + "/" + kProgramFolder;
    AddPrivateFolder(folder);
    std::string refused;
    if (!MakeOwnFolders(user, kProgramFolder, refused) && IsLink(refused)) {
        const std::string& fallback = PrivateDataDirectory();
        ReportRefusedFolder("Data", refused, fallback, dataRefusalReported);
        return fallback;
    }
    KeepToOwner(folder);
    return folder;
}

std::string OVGTKPlatformServices::GetAppDataPath(const std::string& name)
{
    std::string folder = GetAppDataDirectory() + "/" + StepsBelow(name);
    CreateDirectories(folder);
    return folder;
}

std::string OVGTKPlatformServices::GetCacheDirectory()
{
    if (cacheOfItsOwn)
        return PrivateCacheDirectory();
    // The shell removes this whole folder at start-up. Each step below the user's cache folder
    // is made here and must be a real folder: were one a link (to the home folder, say), that
    // removal would reach whatever it points to. Then a private folder is used instead.
    const std::string user = g_get_user_cache_dir();
    // Made as the XDG base directory rules ask of a folder it names that is missing.
    g_mkdir_with_parents(user.c_str(), 0700);
    const std::string own = user + "/" + kProgramFolder;
    AddPrivateFolder(own);
    std::string refused;
    if (!MakeOwnFolders(user, std::string(kProgramFolder) + "/Cache", refused)) {
        const std::string& fallback = PrivateCacheDirectory();
        ReportRefusedFolder("Cache", refused, fallback, cacheRefusalReported);
        return fallback;
    }
    KeepToOwner(own);
    return own + "/Cache";
}

bool OVGTKPlatformServices::LockCacheDirectory()
{
    if (cacheLock >= 0)
        return true;
    if (cacheOfItsOwn)
        return false;
    // flock belongs to the open file and ends with the process, however it ends; the file
    // itself stays, so a later instance locks the same file and never one beside it.
    const std::string folder = GetCacheDirectory();
    const std::string path = folder + "/" + kCacheLockName;
    const int file = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file >= 0 && ::flock(file, LOCK_EX | LOCK_NB) == 0) {
        cacheLock = file;
        return true;
    }
    if (file >= 0)
        ::close(file);
    cacheOfItsOwn = true;
    std::cout << "Cache folder " << folder << " is in use by another instance; using " << PrivateCacheDirectory()
              << std::endl;
    return false;
}

std::string OVGTKPlatformServices::GetCachePath(const std::string& name)
{
    // Whatever the name, the folder lies inside the cache, which the shell removes whole.
    std::string folder = GetCacheDirectory() + "/" + StepsBelow(name);
    CreateDirectories(folder);
    return folder;
}

bool OVGTKPlatformServices::CreateDirectories(const std::string& path)
{
    if (path.empty())
        return false;
    g_mkdir_with_parents(path.c_str(), NewFolderMode(path));
    return IsDirectory(path);
}

int64_t OVGTKPlatformServices::GetLastWriteTime(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return 0;
    int64_t seconds = info.st_mtim.tv_sec;
    // tv_sec rounds toward minus infinity; the count is truncated toward zero.
    if (seconds < 0 && info.st_mtim.tv_nsec > 0)
        seconds += 1;
    return seconds;
}

std::string OVGTKPlatformServices::GetExtension(const std::string& path)
{
    return GetFileExtension(path);
}

std::string OVGTKPlatformServices::GetFileName(const std::string& path)
{
    return ::GetFileName(path);
}

std::string OVGTKPlatformServices::GetDirectory(const std::string& path)
{
    return ::GetDirectory(path);
}

std::string OVGTKPlatformServices::GetFileStem(const std::string& path)
{
    return ::GetFileStem(path);
}

std::string OVGTKPlatformServices::MakeRelativePath(const std::string& base, const std::string& path)
{
    if (base.empty())
        return path;
    // Paths are UTF-8; anything else is refused as the conversion to the system's paths would be.
    if (!IsValidUtf8(base) || !IsValidUtf8(path))
        return path;
    PathParts from = SplitPath(base);
    PathParts to = SplitPath(path);
    Canonicalize(from);
    Canonicalize(to);
    // No relative path joins two different drives, or a rooted and an unrooted path.
    if (from.drive != to.drive || from.rooted != to.rooted)
        return {};
    bool ignoreCase = !from.drive.empty();
    size_t common = 0;
    while (common < from.steps.size() && common < to.steps.size() &&
           SameStep(from.steps[common], to.steps[common], ignoreCase)) {
        ++common;
    }
    // A relative base that climbs above its start ("../a" seen from "b") names a folder whose
    // name is unknown here, so no relative path leads back down from it.
    for (size_t i = common; i < from.steps.size(); ++i) {
        if (from.steps[i] == "..")
            return {};
    }
    std::vector<std::string> steps(from.steps.size() - common, "..");
    steps.insert(steps.end(), to.steps.begin() + static_cast<std::ptrdiff_t>(common), to.steps.end());
    if (steps.empty())
        return ".";
    return JoinStrings(steps, "/");
}

std::string OVGTKPlatformServices::ResolveRelativePath(const std::string& base, const std::string& relative)
{
    if (base.empty())
        return relative;
    if (!IsValidUtf8(base) || !IsValidUtf8(relative))
        return {};
    std::string text = relative;
    if (StartsWithIgnoreCase(text, "./"))
        text.erase(0, 2);
    PathParts from = SplitPath(base);
    PathParts rel = SplitPath(text);
    PathParts joined;
    if (!rel.drive.empty() && rel.rooted) {
        joined = rel;
    } else if (!rel.drive.empty()) {
        // "C:x": its own drive, the base's folders.
        joined.drive = rel.drive;
        joined.rooted = true;
        joined.steps = from.steps;
        joined.steps.insert(joined.steps.end(), rel.steps.begin(), rel.steps.end());
    } else if (rel.rooted) {
        joined.drive = from.drive;
        joined.rooted = true;
        joined.steps = rel.steps;
    } else {
        if (!from.rooted && from.drive.empty()) {
            std::unique_ptr<char, decltype(&g_free)> current(g_get_current_dir(), &g_free);
            PathParts absolute = SplitPath(current.get());
            absolute.steps.insert(absolute.steps.end(), from.steps.begin(), from.steps.end());
            from = std::move(absolute);
        }
        joined.drive = from.drive;
        joined.rooted = true;
        joined.steps = from.steps;
        joined.steps.insert(joined.steps.end(), rel.steps.begin(), rel.steps.end());
    }
    Canonicalize(joined);
    std::string result = JoinParts(joined);
    bool trailing = !text.empty() && (text.back() == '/' || text.back() == '\\');
    if (trailing && !joined.steps.empty())
        result += "/";
    return result;
}

std::ofstream OVGTKPlatformServices::OpenOutputFile(const std::string& path)
{
    std::ofstream file;
    if (!IsOpenableAsFile(path)) {
        file.setstate(std::ios::failbit);
        return file;
    }
    if (IsInPrivateFolder(path)) {
        // The stream would make a new file with the umask's permissions.
        const int made = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        struct stat info;
        if (made >= 0 && ::fstat(made, &info) == 0)
            ::fchmod(made, KeptMode(path, info.st_mode & 07777));
        if (made >= 0)
            ::close(made);
    }
    file.open(path, std::ios::binary | std::ios::out | std::ios::trunc);
    return file;
}

std::ifstream OVGTKPlatformServices::OpenInputFile(const std::string& path)
{
    std::ifstream file;
    if (!IsOpenableAsFile(path)) {
        file.setstate(std::ios::failbit);
        return file;
    }
    file.open(path, std::ios::binary | std::ios::in);
    return file;
}

bool OVGTKPlatformServices::ReservedQuery(const std::string&, const std::string&)
{
    return false;
}

bool OVGTKPlatformServices::ZipFiles(const std::vector<std::string>& paths, const std::string& archive)
{
    return ZipInto(paths, archive, nullptr, nullptr);
}

bool OVGTKPlatformServices::ZipFilesWritingLast(const std::vector<std::string>& paths, const std::string& archive,
                                                const std::string& lastPath,
                                                const std::function<bool(const LastFileWriter&)>& writeLast)
{
    return ZipInto(paths, archive, &lastPath, &writeLast);
}

namespace {

// Hands each piece to the file and to the archive's open item. A failed archive write does not
// stop the file's: the file is written either way, and the archive then fails.
class ZipTeeSink : public AtomicFileSink {
public:
    ZipTeeSink(AtomicFileSink& file, ZipHandle* handle) : file(file), handle(handle) {}
    bool Write(std::string_view bytes) override
    {
        if (zipped && WriteZipArchiveItem(handle, bytes) != kZipOk) {
            LogZipError(GetZipWriterLastResult());
            zipped = false;
        }
        return file.Write(bytes);
    }
    bool zipped = true;

private:
    AtomicFileSink& file;
    ZipHandle* handle;
};

}  // namespace

bool OVGTKPlatformServices::WriteLastItem(ZipHandle* handle, const std::string& lastPath,
                                          const std::function<bool(const LastFileWriter&)>& writeLast)
{
    std::u16string name;
    std::u16string source;
    try {
        name = Utf8ToWide(GetFileName(lastPath));
        source = Utf8ToWide(lastPath);
    } catch (const std::range_error&) {
        // A name that is not UTF-8 cannot be stored; the file is still written.
    }
    bool zipped = false;
    const bool written = writeLast([&](const std::function<bool(AtomicFileSink&)>& produce) {
        // Each attempt starts the item afresh: a writer may abandon a file and write it again.
        AbandonZipArchiveItem(handle);
        uint32_t code = name.empty() ? kZipBadArguments : BeginZipArchiveItem(handle, name);
        if (code != kZipOk)
            LogZipError(code);
        if (code != kZipOk)
            return WriteScratchFileWith(lastPath, produce);
        bool teed = true;
        const bool ok = WriteScratchFileWith(lastPath, [&](AtomicFileSink& file) {
            ZipTeeSink tee(file, handle);
            const bool produced = produce(tee);
            teed = tee.zipped;
            return produced;
        });
        const int number = errno;
        zipped = false;
        if (ok && teed) {
            code = EndZipArchiveItem(handle, source);
            zipped = code == kZipOk;
            if (!zipped)
                LogZipError(code);
        } else {
            AbandonZipArchiveItem(handle);
        }
        errno = number;
        return ok;
    });
    const int number = errno;
    AbandonZipArchiveItem(handle);
    errno = number;
    return written && zipped;
}

bool OVGTKPlatformServices::ZipInto(const std::vector<std::string>& paths, const std::string& archive,
                                    const std::string* lastPath,
                                    const std::function<bool(const LastFileWriter&)>* writeLast)
{
    // errno of the first call that failed, which the caller names to the user; each call is
    // started with errno cleared, so a number left over from an earlier call is never reported.
    int failure = 0;
    auto noteFailure = [&failure] {
        if (failure == 0)
            failure = errno;
    };
    // The last file is written whatever becomes of the archive, as a write before the archive
    // was begun would be.
    auto writeLastAlone = [&] {
        noteFailure();
        if (writeLast != nullptr)
            (*writeLast)([this, lastPath](const std::function<bool(AtomicFileSink&)>& produce) {
                return WriteScratchFileWith(*lastPath, produce);
            });
        errno = failure;
        return false;
    };
    // The archive is built beside its target and replaces it only when complete, so a failed
    // save leaves the previous archive as it was.
    const std::string target = LinkedTarget(archive);
    errno = 0;
    if (!MayReplace(target))
        return writeLastAlone();
    std::string temp = TempPathBeside(target);
    ZipHandle* handle = nullptr;
    try {
        errno = 0;
        handle = CreateZipArchive(Utf8ToWide(temp));
    } catch (const std::range_error&) {
        errno = EILSEQ;
        return writeLastAlone();
    }
    if (handle == nullptr)
        return writeLastAlone();
    // Only regular files and folders go in: a named pipe would block the save, a device has no
    // end, and a link could bring a file from outside the folder into the document. A path that
    // does not exist is kept, so that its failure is reported.
    auto isRegularOrMissing = [](const std::string& path) {
        struct stat info;
        return !LStat(path, info) || S_ISREG(info.st_mode);
    };
    std::vector<std::pair<std::string, std::string>> items;  // source file, item name
    for (const std::string& path : paths) {
        struct stat info;
        if (!LStat(path, info) || !S_ISDIR(info.st_mode)) {
            if (isRegularOrMissing(path))
                items.emplace_back(path, GetFileName(path));
            continue;
        }
        // Names begin with the folder's own name; a folder given with a trailing "/" adds its
        // contents without it.
        size_t slash = path.find_last_of("/\\");
        std::string prefix = slash == std::string::npos ? std::string() : path.substr(0, slash) + "/";
        for (const std::string& entry : ListDirectory(path, {}, true)) {
            struct stat entryInfo;
            if (!LStat(entry, entryInfo) || !S_ISREG(entryInfo.st_mode))
                continue;
            std::string name = entry;
            ErasePrefixLength(name, prefix);
            items.emplace_back(entry, name);
        }
    }

    bool result = true;
    for (const auto& [source, name] : items) {
        uint32_t code = kZipBadArguments;
        errno = 0;
        try {
            code = AddToZipArchive(handle, Utf8ToWide(name), Utf8ToWide(source));
        } catch (const std::range_error&) {
            // A name that is not UTF-8 cannot be stored.
            errno = EILSEQ;
        }
        if (code != kZipOk) {
            noteFailure();
            LogZipError(code);
            result = false;
        }
    }
    errno = 0;
    if (writeLast != nullptr && !WriteLastItem(handle, *lastPath, *writeLast)) {
        noteFailure();
        result = false;
    }
    errno = 0;
    uint32_t closed = IsZipReadHandle(handle) ? CloseZipReader(handle) : CloseZipWriter(handle);
    if (closed != kZipOk) {
        noteFailure();
        result = false;
    }
    errno = 0;
    // A document saved over another file keeps that file's permissions, as every save does.
    struct stat replaced;
    if (result && ::stat(target.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode) &&
        ::chmod(temp.c_str(), KeptMode(target, replaced.st_mode & 07777)) != 0) {
        noteFailure();
        result = false;
    }
    result = result && SyncPath(temp) && PutInPlace(temp, target);
    if (!result) {
        noteFailure();
        ::unlink(temp.c_str());
        errno = failure;
        return false;
    }
    SyncPath(FolderOf(target));
    return true;
}

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr uint64_t kGiB = uint64_t{1} << 30;

// "4 GiB", "55 MiB", "8 KiB": rounded down.
std::string SizeText(uint64_t bytes)
{
    if (bytes >= kGiB && bytes % kGiB == 0)
        return std::to_string(bytes / kGiB) + " GiB";
    if (bytes >= kMiB)
        return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes >> 10) + " KiB";
}

// What a folder's file system has free, and what it can spare for an expansion: the free bytes
// and inodes less the margins it keeps (all of them when it cannot be asked).
struct Room {
    uint64_t bytes = UINT64_MAX;
    uint64_t freeBytes = UINT64_MAX;
    uint64_t inodes = UINT64_MAX;
    uint64_t freeInodes = UINT64_MAX;
};

Room RoomIn(const std::string& folder, uint64_t byteMargin, uint64_t inodeMargin)
{
    Room room;
    struct statvfs space;
    if (::statvfs(folder.c_str(), &space) != 0)
        return room;
    if (__builtin_mul_overflow(uint64_t{space.f_bavail}, uint64_t{space.f_frsize}, &room.freeBytes))
        room.freeBytes = UINT64_MAX;
    room.bytes = room.freeBytes > byteMargin ? room.freeBytes - byteMargin : 0;
    // A file system that counts no inodes (f_files 0) makes them as it needs them.
    if (space.f_files != 0) {
        room.freeInodes = space.f_favail;
        room.inodes = room.freeInodes > inodeMargin ? room.freeInodes - inodeMargin : 0;
    }
    return room;
}

}  // namespace

bool OVGTKPlatformServices::UnzipToDirectory(const std::string& archive, const std::string& folder, std::string* reason)
{
    auto fail = [reason](std::string why) {
        if (reason != nullptr)
            *reason = std::move(why);
        return false;
    };
    ZipHandle* handle = nullptr;
    try {
        handle = OpenZipArchive(Utf8ToWide(archive), Utf8ToWide(folder));
    } catch (const std::range_error&) {
        return fail(std::strerror(EILSEQ));
    }
    if (handle == nullptr)
        return fail(GetZipReaderLastReason());
    ZipArchiveItem counter;
    GetZipArchiveItem(handle, -1, counter);
    const int32_t count = counter.index;
    if (count > static_cast<int32_t>(kMaxArchiveItems)) {
        CloseZipReader(handle);
        return fail("The archive holds " + std::to_string(count) + " items, more than the " +
                    std::to_string(kMaxArchiveItems) + " a document may hold");
    }
    // A small archive can expand without bound, in bytes or in files and folders: what the items
    // make is counted against limits that no real document reaches and that leave the file system
    // room to spare.
    const Room room = RoomIn(folder, kFreeSpaceMargin, kFreeInodeMargin);
    ZipExtractionLimits limits;
    limits.bytes = std::min(expansionLimit, room.bytes);
    limits.inodes = room.inodes;
    limits.folders = kMaxArchiveFolders;
    SetZipExtractionLimits(handle, limits);
    const std::map<std::string, ino_t> before = EntriesBelow(folder);
    int32_t extracted = 0;
    std::string firstFailure;
    ZipLimit limit = ZipLimit::kNone;
    for (int32_t index = 0; index < count && limit == ZipLimit::kNone; ++index) {
        ZipArchiveItem item;
        if (GetZipArchiveItem(handle, index, item) == kZipOk &&
            ExtractZipArchiveItem(handle, index, item.name) == kZipOk)
            ++extracted;
        else if (firstFailure.empty())
            firstFailure = GetZipReaderLastReason();
        limit = GetZipExtractionLimitReached(handle);
    }
    CloseZipReader(handle);
    if (limit != ZipLimit::kNone) {
        // Everything the extraction made or replaced goes; what was there before and untouched
        // stays. Entries are listed before their contents, so the deepest go first.
        const std::map<std::string, ino_t> after = EntriesBelow(folder);
        for (auto entry = after.rbegin(); entry != after.rend(); ++entry) {
            const auto found = before.find(entry->first);
            if (found == before.end() || found->second != entry->second)
                RemoveAll(entry->first);
        }
        switch (limit) {
            case ZipLimit::kBytes:
                if (room.bytes < expansionLimit)
                    return fail("Not enough free space in " + folder + ": " + SizeText(room.freeBytes) + " free, and " +
                                SizeText(kFreeSpaceMargin) + " must stay free");
                return fail("The archive unpacks to more than " + SizeText(expansionLimit));
            case ZipLimit::kInodes:
                return fail("Not enough free inodes in " + folder + ": " + std::to_string(room.freeInodes) +
                            " free, and " + std::to_string(kFreeInodeMargin) + " must stay free");
            case ZipLimit::kFolders:
            case ZipLimit::kNone:
                break;
        }
        return fail("The archive makes more than " + std::to_string(kMaxArchiveFolders) + " folders");
    }
    return extracted == count || fail(firstFailure);
}

bool OVGTKPlatformServices::ScaleImage(const std::string&, const std::string&, int, int)
{
    return false;
}

std::vector<std::string> OVGTKPlatformServices::DownloadFiles(std::vector<OVDownloadableLinkData> links,
                                                              std::function<void()> completion)
{
    std::vector<std::string> ids;
    if (links.empty() || gHttpManager == nullptr)
        return ids;
    // Shared by every request's finishing function; the last one to finish runs the completion.
    auto remaining = std::make_shared<size_t>(links.size());
    auto finished = std::make_shared<std::function<void()>>(std::move(completion));
    for (const OVDownloadableLinkData& link : links) {
        // Nothing to clean up on failure: the manager writes to a ".part" file beside the target
        // and puts it in place only when the download succeeded, so a file already at the
        // target stays as it was.
        auto onFinished = [remaining, finished](bool) {
            if (*remaining > 0 && --*remaining == 0 && *finished)
                (*finished)();
        };
        ids.push_back(gHttpManager->DownloadFile(link.url, link.localPath, onFinished, {}));
    }
    return ids;
}

void OVGTKPlatformServices::CancelDownloads(const std::vector<std::string>& ids)
{
    if (gHttpManager == nullptr)
        return;
    for (const std::string& id : ids)
        gHttpManager->Cancel(id);
}

std::string OVGTKPlatformServices::GetLocalFileBaseUrl()
{
    return std::string(kLocalFileScheme) + "://" + kLocalFileHost + "/";
}
