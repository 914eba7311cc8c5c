#pragma once

// Platform services on Linux: POSIX files, XDG folders through GLib, the zip writer and reader
// of the foundation, and downloads through the global HTTP request manager.
//
// Application data lives in $XDG_DATA_HOME/Fernwick Labs/Orvel Timeline 2 and the cache in
// $XDG_CACHE_HOME/Fernwick Labs/Orvel Timeline 2/Cache.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/PlatformServices.h"
#include "foundation/ZipHandle.h"

class OVGTKPlatformServices : public PlatformServices {
public:
    // The folder of the program below the user's data and cache folders.
    static constexpr const char* kProgramFolder = "Fernwick Labs/Orvel Timeline 2";
    // The internal URI scheme of the embedded browser and its host that serves local files;
    // the page loads a local file from kLocalFileScheme + "://" + kLocalFileHost + "/" + path.
    static constexpr const char* kLocalFileScheme = "orvel-app";
    static constexpr const char* kLocalFileHost = "localfiles";
    // The most bytes one archive may expand to in UnzipToDirectory, each file and folder counted
    // in whole blocks of 4 KiB, at least one: no real document comes near it (the writer's
    // archives stay below 4 GiB, and their items too).
    static constexpr uint64_t kExpansionLimit = uint64_t{4} << 30;
    // What an expansion leaves free on the destination's file system, whatever the limit.
    static constexpr uint64_t kFreeSpaceMargin = uint64_t{64} << 20;
    // The free inodes an expansion leaves on the destination's file system.
    static constexpr uint64_t kFreeInodeMargin = 4096;
    // The most items one archive may hold, and folders it may make. A document's package holds
    // "timeline.json" and its files side by side, without folders: one item for each attachment,
    // event image and thumbnail. A document of 10,000 events, each with an image, its thumbnail
    // and two attachments, holds 40,001.
    static constexpr uint32_t kMaxArchiveItems = 50000;
    static constexpr uint64_t kMaxArchiveFolders = 256;

    OVGTKPlatformServices() = default;
    OVGTKPlatformServices(const OVGTKPlatformServices&) = delete;
    OVGTKPlatformServices& operator=(const OVGTKPlatformServices&) = delete;
    // Lets go of the cache lock and removes the temporary cache and data folders, if any was
    // taken.
    ~OVGTKPlatformServices() override;

    std::vector<std::string> ListDirectory(const std::string& folder, const std::vector<std::string>& extensions,
                                           bool recursive) override;
    std::vector<std::string> ListDirectoryMatching(const std::string& folder, const std::string& pattern,
                                                   bool recursive, bool relativePaths) override;
    bool CopyFile(const std::string& source, const std::string& target) override;
    bool Rename(const std::string& source, const std::string& target) override;
    bool Copy(const std::string& source, const std::string& target) override;
    bool Remove(const std::string& path) override;
    bool RemoveAll(const std::string& path) override;
    bool Exists(const std::string& path) override;
    bool IsDirectory(const std::string& path) override;
    std::string GetExecutablePath() override;
    // Never reached through a symbolic link below the user's data folder, as the cache folder.
    std::string GetAppDataDirectory() override;
    std::string GetAppDataPath(const std::string& name) override;
    // Never reached through a symbolic link below the user's cache folder, so that removing it
    // at start-up cannot reach anything else (see the source).
    std::string GetCacheDirectory() override;
    std::string GetCachePath(const std::string& name) override;
    bool LockCacheDirectory() override;
    bool CreateDirectories(const std::string& path) override;
    int64_t GetLastWriteTime(const std::string& path) override;
    std::string GetExtension(const std::string& path) override;
    std::string GetFileName(const std::string& path) override;
    std::string GetDirectory(const std::string& path) override;
    std::string GetFileStem(const std::string& path) override;
    std::string MakeRelativePath(const std::string& base, const std::string& path) override;
    std::string ResolveRelativePath(const std::string& base, const std::string& relative) override;
    std::ofstream OpenOutputFile(const std::string& path) override;
    std::ifstream OpenInputFile(const std::string& path) override;
    bool ReservedQuery(const std::string& first, const std::string& second) override;
    bool ZipFiles(const std::vector<std::string>& paths, const std::string& archive) override;
    bool ZipFilesWritingLast(const std::vector<std::string>& paths, const std::string& archive,
                             const std::string& lastPath,
                             const std::function<bool(const LastFileWriter&)>& writeLast) override;
    // Refuses an archive of more than kMaxArchiveItems items. Stops, removes what it made or
    // replaced and fails once what the items make passes the expansion limit or the free space of
    // the folder's file system less kFreeSpaceMargin, its free inodes less kFreeInodeMargin, or
    // kMaxArchiveFolders folders.
    bool UnzipToDirectory(const std::string& archive, const std::string& folder,
                          std::string* reason = nullptr) override;
    // Sets the expansion limit (kExpansionLimit until then).
    void SetExpansionLimit(uint64_t bytes) { expansionLimit = bytes; }
    bool ScaleImage(const std::string& source, const std::string& target, int width, int height) override;
    std::vector<std::string> DownloadFiles(std::vector<OVDownloadableLinkData> links,
                                           std::function<void()> completion) override;
    void CancelDownloads(const std::vector<std::string>& ids) override;
    std::string GetLocalFileBaseUrl() override;

private:
    // ZipFiles, with ZipFilesWritingLast's last file when `writeLast` is not null.
    bool ZipInto(const std::vector<std::string>& paths, const std::string& archive, const std::string* lastPath,
                 const std::function<bool(const LastFileWriter&)>* writeLast);
    // Writes that last file and compresses it into the archive at once; true when both were
    // written.
    bool WriteLastItem(ZipHandle* handle, const std::string& lastPath,
                       const std::function<bool(const LastFileWriter&)>& writeLast);

    // A temporary cache folder of this object's own, made on first use.
    const std::string& PrivateCacheDirectory();
    // A temporary data folder of this object's own, made on first use, while the usual one is
    // reached through a link.
    const std::string& PrivateDataDirectory();

    // The folder made by mkdtemp that holds the private cache folder; empty until made.
    std::string privateCacheRoot;
    std::string privateCache;
    // Set when another instance holds the lock: the private folder is the cache from then on.
    bool cacheOfItsOwn = false;
    // The temporary data folder; empty until made.
    std::string privateData;
    // Whether the log has said that a temporary folder stands in for the usual one.
    bool cacheRefusalReported = false;
    bool dataRefusalReported = false;
    // The open lock file while this object holds the lock.
    int cacheLock = -1;
    uint64_t expansionLimit = kExpansionLimit;
};
