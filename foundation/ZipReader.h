#pragma once

// Reads a ZIP archive (single disk, 32-bit fields, stored or deflated items; data in front of
// the archive, such as a self-extracting stub, is allowed): lists its items by index and
// extracts one item at a time into a file below a base folder chosen at opening.
// Nothing is ever written outside the base folder: names that are absolute, carry a drive
// letter or contain a ".." step are refused with 0x700, and symbolic links found below the base
// folder are not followed. Below a private folder (PrivateFolders.h) what it makes is the
// owner's alone.

#include <cstdint>
#include <string>

#include "foundation/ZipHandle.h"

struct ZipArchiveItem {
    // The item's index; for the request with index -1, the number of items.
    int32_t index = 0;
    // UTF-16, at most 259 units, "/" as separator. Stored names flagged as UTF-8 are read as
    // UTF-8; others as UTF-8 when valid, else as code page 1252 when a Windows archiver of
    // version 2.x made them, else as code page 437.
    std::u16string name;
    // Windows-style attributes: 0x80 always, 0x10 folder, 0x20 archive, 0x02 hidden, 0x04 system.
    uint32_t attributes = 0;
    // File times: 100-nanosecond units since 1601-01-01 UTC.
    int64_t accessTime = 0;
    int64_t creationTime = 0;
    int64_t modificationTime = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
};

constexpr uint32_t kZipAttributeHidden = 0x02;
constexpr uint32_t kZipAttributeSystem = 0x04;
constexpr uint32_t kZipAttributeFolder = 0x10;
constexpr uint32_t kZipAttributeArchive = 0x20;
constexpr uint32_t kZipAttributeNormal = 0x80;

// Opens the archive for extraction below baseFolder, which must exist, be non-empty and at most
// 258 characters long (else 0x10000). Null when the file cannot be opened (0x200) or is not a
// readable archive (an archive without items included, and one whose items' data overlap, as a
// zip bomb's do: 0x700); the last result holds the reason.
ZipHandle* OpenZipArchive(const std::u16string& archivePath, const std::u16string& baseFolder);

// Index -1: item.index receives the item count. Otherwise the item's information: 0, or
// 0x10000 (bad index), 0x700 (local header disagrees with the central directory, unsupported
// method, Zip64 item, name too long), 0x800 (local extra field unreadable).
uint32_t GetZipArchiveItem(ZipHandle* handle, int32_t index, ZipArchiveItem& item);

// Extracts item `index` into baseFolder/targetName (a folder item creates baseFolder/its name).
// 0, a code of GetZipArchiveItem, 0x700 for a name that would leave the base folder, 0x200 when
// the target cannot be created, 0x400 when reading, decompressing, checking the CRC-32 or
// writing fails (also for encrypted items). An empty item creates an empty file, so that an
// empty file of a document comes back. A failed item leaves no file under its name and keeps
// any file that was already there.
uint32_t ExtractZipArchiveItem(ZipHandle* handle, int32_t index, const std::u16string& targetName);

// What the extractions through one handle may make, all items together, failed ones included: a
// small archive can inflate to more than any disk holds, or make more files and folders than it
// has inodes. What is made counts as it takes room on disk, however small: each file its size
// rounded up to whole blocks of kZipBlockSize, at least one block, and each folder one block.
struct ZipExtractionLimits {
    uint64_t bytes = UINT64_MAX;
    uint64_t inodes = UINT64_MAX;   // files and folders made
    uint64_t folders = UINT64_MAX;  // folders made
};
constexpr uint64_t kZipBlockSize = 4096;
// Which limit an extraction stopped at.
enum class ZipLimit { kNone, kBytes, kInodes, kFolders };

// Bounds what the extractions through this handle make. An item that would pass a limit fails
// with 0x400 before it passes it (at once when its recorded size already would), leaving no file
// under its name, and GetZipExtractionLimitReached then names the limit. Without a call nothing
// is bounded. 0, 0x10000 for null, 0x80000 for a writing handle.
uint32_t SetZipExtractionLimits(ZipHandle* handle, const ZipExtractionLimits& limits);
// kNone for null, a writing handle, or while no limit was reached.
ZipLimit GetZipExtractionLimitReached(const ZipHandle* handle);

// Why the calling thread's last opening, item information or extraction failed, in words a user
// can act on: "Not a zip archive", "Entry ../a leaves the folder", the system's own text for a
// file that could not be opened, made or written ("No such file or directory", "No space left on
// device"). Empty after one that succeeded; setting limits and closing leave it as it was.
std::string GetZipReaderLastReason();

// Closes the archive and frees the handle: 0; 0x10000 for null; 0x80000 for a writing handle.
uint32_t CloseZipReader(ZipHandle* handle);

// True for a null handle and for a reading handle: the holder of a handle closes it with
// CloseZipReader when this is true, else with CloseZipWriter.
bool IsZipReadHandle(const ZipHandle* handle);

// Creates baseFolder/folderPath with its parents, staying inside baseFolder; errors (an
// existing folder included) are ignored.
void EnsureZipFolder(const std::u16string& baseFolder, const std::u16string& folderPath);
