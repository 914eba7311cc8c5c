#pragma once

// The one interface through which the program reaches the file system and the few
// operating-system services it needs: folder listings, copying, renaming and removing, the
// program's own folders, path arithmetic, file streams, whole-file reads and writes, zip
// archives of a document's working folder, background downloads and the base URL under which
// the page sees local files.
//
// Paths crossing the interface are UTF-8; paths it builds or returns use "/" as separator.
// Stored paths written on Windows ("\" separators, drive letters) are accepted where paths are
// taken apart or joined.

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "foundation/AtomicFile.h"

// One file to download: where from, and where to put it.
struct OVDownloadableLinkData {
    std::string url;        // remote URL (UTF-8)
    std::string localPath;  // local file path (UTF-8, "/" separators)
};

class PlatformServices {
public:
    virtual ~PlatformServices();

    // Full paths of the folder's entries (files and folders alike), with `recursive` also of
    // everything below, each folder before its contents, in enumeration order. An entry is
    // listed when its extension (after the last ".") equals one of `extensions` byte for byte;
    // an empty list lists every entry. A folder that cannot be opened gives an empty list.
    virtual std::vector<std::string> ListDirectory(const std::string& folder,
                                                   const std::vector<std::string>& extensions, bool recursive) = 0;
    // Entries whose whole name matches the wildcard pattern: "*" matches any text, "+" and "."
    // only themselves; every other character keeps its meaning in a regular expression. Each is
    // given by its name alone, or with `relativePaths` by its path below `folder` ("sub/a.txt"),
    // which a caller can join to the folder again.
    virtual std::vector<std::string> ListDirectoryMatching(const std::string& folder, const std::string& pattern,
                                                           bool recursive, bool relativePaths) = 0;
    // Copies one file, replacing an existing target only once the copy is complete and on disk
    // (a target that is a symbolic link keeps the link; the file it points to is replaced).
    // False when the source does not exist, source and target are the same file, or the copy
    // fails.
    virtual bool CopyFile(const std::string& source, const std::string& target) = 0;
    // Moves or renames a file or folder, also onto another file system. An existing target
    // (a file or an empty folder) is replaced; the target is never removed before the new one
    // is complete. True when the source now lives at the target.
    virtual bool Rename(const std::string& source, const std::string& target) = 0;
    // A file goes to CopyFile; a folder is copied with everything below it. False when any
    // entry failed (the others are still copied).
    virtual bool Copy(const std::string& source, const std::string& target) = 0;
    // Copies each listed path into the target folder (created when missing) under its own name.
    virtual bool CopyDirectory(const std::vector<std::string>& paths, const std::string& target);
    // Removes a file or an empty folder. True when something was removed.
    virtual bool Remove(const std::string& path) = 0;
    // Removes a file, or a folder with everything below it, never following symbolic links
    // (a link is removed, not what it points to). True when at least one item was removed.
    virtual bool RemoveAll(const std::string& path) = 0;
    virtual bool Exists(const std::string& path) = 0;
    virtual bool IsDirectory(const std::string& path) = 0;
    // Full path of the running program.
    virtual std::string GetExecutablePath() = 0;
    virtual std::string GetExecutableDirectory();
    // The program's application-data folder, created with its parents on every call. It and the
    // cache folder are private (PrivateFolders.h): what the services make in them is the user's
    // alone.
    virtual std::string GetAppDataDirectory() = 0;
    // GetAppDataDirectory() + "/" + name, created on every call. The name's steps stay below
    // the folder: a leading "/" and "." steps are dropped and a ".." step is an ordinary name.
    virtual std::string GetAppDataPath(const std::string& name) = 0;
    // The program's own cache folder, created on every call.
    virtual std::string GetCacheDirectory() = 0;
    // GetCacheDirectory() + "/" + name, created on every call; a name ending in "/" gives a
    // path ending in "/". Whatever the name, the path lies inside the cache folder (its steps
    // are kept below it as GetAppDataPath keeps them).
    virtual std::string GetCachePath(const std::string& name) = 0;
    // Takes this process's lock on the cache folder (a file named kCacheLockName in it), held
    // until the services are destroyed; true when the process holds it, now or from before.
    // While another running instance holds it, that instance's documents keep their working
    // folders there: this process then leaves the folder alone, takes a temporary cache folder
    // of its own from now on (removed with the services) and gets false.
    virtual bool LockCacheDirectory() = 0;
    static constexpr const char* kCacheLockName = "Instance.lock";
    // Creates the folder and its missing parents. True when the folder exists afterwards.
    virtual bool CreateDirectories(const std::string& path) = 0;
    // Last-write time in seconds since 1970-01-01 UTC (truncated toward zero); 0 when the
    // file's time cannot be read.
    virtual int64_t GetLastWriteTime(const std::string& path) = 0;
    virtual std::string GetExtension(const std::string& path) = 0;
    virtual std::string GetFileName(const std::string& path) = 0;
    virtual std::string GetDirectory(const std::string& path) = 0;
    virtual std::string GetFileStem(const std::string& path) = 0;
    // Relative form of `path` seen from the folder `base` ("img/a.png", "../x.png"); empty
    // when the two have no common root (another drive); `path` unchanged for an empty base or
    // invalid input.
    virtual std::string MakeRelativePath(const std::string& base, const std::string& path) = 0;
    // Absolute form of `relative` joined to the folder `base`, with "." and ".." steps removed;
    // `relative` unchanged for an empty base; empty for invalid input.
    virtual std::string ResolveRelativePath(const std::string& base, const std::string& relative) = 0;
    // Opens the file for binary writing, replacing its content; creates no folder. The caller
    // tests the stream's state.
    virtual std::ofstream OpenOutputFile(const std::string& path) = 0;
    // Opens the file for binary reading; a folder or a missing file gives a failed stream.
    virtual std::ifstream OpenInputFile(const std::string& path) = 0;
    // Size in bytes; 0 when the file cannot be opened.
    virtual int64_t GetFileSize(const std::string& path);
    // The whole file; ok is false (and the result empty) when it cannot be opened or read.
    virtual std::string ReadFile(const std::string& path, bool& ok);
    // Replaces the file's content with `text` through a temporary file in the same folder,
    // so a failure leaves the old file as it was. True only when the new content is on disk.
    // Goes through WriteFileWith.
    virtual bool WriteFile(const std::string& path, const std::string& text);
    // The same for a text made piece by piece, so that it is never held whole: `produce` hands
    // the pieces to the sink in order and returns false to abandon the file. On false errno
    // holds the failing call's number (0 when `produce` abandoned the file).
    virtual bool WriteFileWith(const std::string& path, const std::function<bool(AtomicFileSink&)>& produce);
    // WriteFileWith for the program's own copy of a file in a document's working folder, which
    // start-up removes, so no crash can cost the user anything it holds: the old file stays whole
    // until the new one is complete, but the new one is not synced to disk.
    virtual bool WriteScratchFileWith(const std::string& path, const std::function<bool(AtomicFileSink&)>& produce);
    // Callers bracket their reads and writes of documents and projects with these two and use
    // the access path for the file operations.
    virtual bool BeginPathAccess(const std::string& path, std::string& accessPath);
    virtual bool EndPathAccess(const std::string& path);
    // Has no caller; always false.
    virtual bool ReservedQuery(const std::string& first, const std::string& second) = 0;
    // Writes a zip archive: a folder contributes its files under names beginning with the
    // folder's own name (without it when the folder is given with a trailing "/"), any other
    // path itself under its file name. True when every item was added and the archive closed; on
    // false errno holds the number of the first call that failed (0 when none said why).
    virtual bool ZipFiles(const std::vector<std::string>& paths, const std::string& archive) = 0;
    // Writes the file of a ZipFilesWritingLast call, with WriteScratchFileWith's `produce`,
    // result and errno.
    using LastFileWriter = std::function<bool(const std::function<bool(AtomicFileSink&)>& produce)>;
    // ZipFiles of `paths` and, as the last item, the file at `lastPath` under its file name,
    // a working copy which `writeLast` writes through the writer it is given (any number of
    // times; the last write counts). Its bytes are checked as they are written and the finished
    // file is compressed from its cached pages, and the archive holds the bytes
    // WriteScratchFileWith and then ZipFiles would have given it (a file that then differs from
    // what was written is not archived); the archive is synced before it replaces its target.
    // The file is written even when the archive cannot be. True when the file and the archive
    // were both written; on false errno is as ZipFiles leaves it.
    virtual bool ZipFilesWritingLast(const std::vector<std::string>& paths, const std::string& archive,
                                     const std::string& lastPath,
                                     const std::function<bool(const LastFileWriter&)>& writeLast) = 0;
    // Extracts every item of the archive below the (existing) folder. True when every item was
    // extracted; false for a missing archive or one without items. An archive that would expand
    // past what any real document holds, or past the room its folder's disk can spare (bytes or
    // inodes), is given up partway: false, with everything the call made or replaced removed
    // again. On false `reason`, when given, says why in the user's terms: the system's text for
    // the call that failed, the zip reader's for a damaged archive, or the limit that was reached
    // and, for free space, where.
    virtual bool UnzipToDirectory(const std::string& archive, const std::string& folder,
                                  std::string* reason = nullptr) = 0;
    // No image scaler on this platform: does nothing and returns false.
    virtual bool ScaleImage(const std::string& source, const std::string& target, int width, int height) = 0;
    // Starts one background download per link through the HTTP request manager and returns
    // the request ids. `completion` runs once on the UI thread after the last download has
    // ended, successful or not; a failed download leaves the target as it was (no file, or the
    // one already there). An empty list starts nothing and never calls `completion`.
    virtual std::vector<std::string> DownloadFiles(std::vector<OVDownloadableLinkData> links,
                                                   std::function<void()> completion) = 0;
    // Cancels the given downloads; ids no longer running are ignored.
    virtual void CancelDownloads(const std::vector<std::string>& ids) = 0;
    // The prefix under which the page loads a local file: append the absolute path.
    virtual std::string GetLocalFileBaseUrl();

    // The text begins, ignoring case, with "http://" or "https://".
    bool IsWebUrl(const std::string& text);
    // The file can be read and holds valid UTF-8.
    bool IsUtf8File(const std::string& path);
};

// Code page of UTF-8, the only one this platform converts to.
constexpr unsigned int kCodePageUtf8 = 65001;

// Converts zero-terminated UTF-16 text to the code page (UTF-8 only) into `out`. False, with
// `out` unchanged, when the code page is not UTF-8 or the text is not valid UTF-16.
bool WideToMultiByte(std::string& out, const char16_t* text, unsigned int codePage);

// The one platform services object; null until the shell (or a test) installs one.
inline PlatformServices* gPlatformServices = nullptr;
