#include "foundation/ZipReader.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "foundation/PrivateFolders.h"
#include "foundation/TextUtils.h"
#include "foundation/ZipPlatform.h"

namespace {

constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr uint32_t kEndRecordSignature = 0x06054B50;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagSizesFollow = 0x0008;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;
constexpr size_t kMaxNameBytes = 259;
constexpr size_t kMaxBaseFolder = 258;
constexpr uint32_t kZip64Marker = 0xFFFFFFFFu;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kMaxCommentLength = 0xFFFF;
// Large buffers: a document file is read in one pass and syscalls dominate small ones.
constexpr size_t kInputBuffer = 256 * 1024;
constexpr size_t kOutputBuffer = 512 * 1024;
// A deflated item up to this size is inflated whole, in one call, from its data read at once,
// while both stay in the processor's cache: faster than streaming it. A larger item streams
// through the buffers above, as going through memory twice (inflating, then writing) costs more
// than streaming saves; a declared size never decides how much is allocated beyond this.
constexpr uint64_t kMaxWholeItem = 4u << 20;

struct CentralEntry {
    uint16_t versionMadeBy = 0;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint16_t nameLength = 0;
    uint16_t extraLength = 0;
    uint16_t commentLength = 0;
    uint32_t externalAttributes = 0;
    uint32_t localHeaderOffset = 0;
    std::string name;  // raw bytes as stored
};

}  // namespace

struct ZipReader {
    int fd = -1;
    bool canSeek = false;
    uint64_t fileSize = 0;
    uint64_t prefix = 0;  // bytes in front of the archive (a self-extracting stub)
    uint32_t count = 0;
    uint32_t centralSize = 0;
    uint32_t centralOffset = 0;

    int32_t currentIndex = -1;
    uint64_t currentPosition = 0;  // absolute position of the current central header
    CentralEntry current;
    bool currentValid = false;

    int32_t extractingIndex = -1;
    // What the extractions made, all items together (a failed item's too), counted as it takes
    // room on disk, and the most they may make.
    uint64_t counted = 0;
    uint64_t inodesMade = 0;
    uint64_t foldersMade = 0;
    ZipExtractionLimits limits;
    ZipLimit limitReached = ZipLimit::kNone;
    // Bytes of the item being extracted written so far.
    uint64_t itemWritten = 0;
    // Why the current operation failed, for the user; empty when the code says all there is.
    std::string failure;
    ZipArchiveItem cachedItem;
    int32_t cachedIndex = -1;
    std::string baseFolder;  // UTF-8, ends with "/"
    // What extracted files and folders are made with: the owner's alone in a private folder.
    mode_t fileMode = 0666;
    mode_t folderMode = 0777;

    // The open item's data: where it starts and whether all of it was consumed.
    uint64_t dataPosition = 0;
    std::vector<unsigned char> input;
    std::vector<unsigned char> output;
    z_stream inflater{};
    bool inflaterReady = false;
    libdeflate_decompressor* wholeInflater = nullptr;
};

namespace {

uint64_t CentralStart(const ZipReader& r)
{
    return r.prefix + r.centralOffset;
}
uint64_t CentralEnd(const ZipReader& r)
{
    return CentralStart(r) + r.centralSize;
}

void EndItem(ZipReader& r)
{
    r.extractingIndex = -1;
}

// The calling thread's last reason (GetZipReaderLastReason).
thread_local std::string tLastReason;

std::string SystemReason(int number)
{
    return number != 0 ? std::strerror(number) : "Unknown error";
}

// The blocks a file of `size` bytes takes: a file, however small, takes at least one.
uint64_t BlocksOf(uint64_t size)
{
    return size == 0 ? 1 : size / kZipBlockSize + (size % kZipBlockSize != 0 ? 1 : 0);
}

bool Reached(ZipReader& r, ZipLimit limit)
{
    r.limitReached = limit;
    r.failure = limit == ZipLimit::kBytes    ? "The archive unpacks to more than its limit"
                : limit == ZipLimit::kInodes ? "The archive makes more files and folders than its limit"
                                             : "The archive makes more folders than its limit";
    return false;
}

// True when `bytes` more stay within the byte limit; otherwise marks it reached.
bool Fits(ZipReader& r, uint64_t bytes)
{
    if (r.counted > r.limits.bytes || bytes > r.limits.bytes - r.counted)
        return Reached(r, ZipLimit::kBytes);
    return true;
}

bool CountBytes(ZipReader& r, uint64_t bytes)
{
    if (!Fits(r, bytes))
        return false;
    r.counted += bytes;
    return true;
}

// Counts a file or folder about to be made: its inode and its first block.
bool CountMade(ZipReader& r, bool folder)
{
    if (r.inodesMade >= r.limits.inodes)
        return Reached(r, ZipLimit::kInodes);
    if (folder && r.foldersMade >= r.limits.folders)
        return Reached(r, ZipLimit::kFolders);
    if (!CountBytes(r, kZipBlockSize))
        return false;
    ++r.inodesMade;
    if (folder)
        ++r.foldersMade;
    return true;
}

// Writes extracted bytes, counting each block they reach beyond the file's first as they are
// written; nothing beyond a limit reaches the file.
bool WriteExtracted(ZipReader& r, int fd, const unsigned char* data, size_t size)
{
    if (!CountBytes(r, (BlocksOf(r.itemWritten + size) - BlocksOf(r.itemWritten)) * kZipBlockSize))
        return false;
    r.itemWritten += size;
    errno = 0;
    if (!WriteAll(fd, data, size)) {
        r.failure = SystemReason(errno);
        return false;
    }
    return true;
}

// Reads the central header at position into `entry`; `next` receives the following header's
// position. The header must lie inside the central directory.
bool ReadCentralHeader(ZipReader& r, uint64_t position, CentralEntry& entry, uint64_t& next)
{
    if (position + 46 > CentralEnd(r))
        return false;
    unsigned char h[46];
    if (!PReadAll(r.fd, h, sizeof h, position) || GetLE32(h) != kCentralHeaderSignature)
        return false;
    entry.versionMadeBy = GetLE16(h + 4);
    entry.flags = GetLE16(h + 8);
    entry.method = GetLE16(h + 10);
    entry.dosTime = GetLE16(h + 12);
    entry.dosDate = GetLE16(h + 14);
    entry.crc = GetLE32(h + 16);
    entry.compressedSize = GetLE32(h + 20);
    entry.uncompressedSize = GetLE32(h + 24);
    entry.nameLength = GetLE16(h + 28);
    entry.extraLength = GetLE16(h + 30);
    entry.commentLength = GetLE16(h + 32);
    entry.externalAttributes = GetLE32(h + 38);
    entry.localHeaderOffset = GetLE32(h + 42);
    next = position + 46 + entry.nameLength + entry.extraLength + entry.commentLength;
    if (next > CentralEnd(r))
        return false;
    entry.name.clear();
    if (entry.nameLength <= kMaxNameBytes) {
        entry.name.resize(entry.nameLength);
        if (entry.nameLength > 0 &&
            !PReadAll(r.fd, reinterpret_cast<unsigned char*>(entry.name.data()), entry.nameLength, position + 46))
            return false;
    }
    return true;
}

// Walks the central directory to item `index`: forward from the current item, or from item 0
// when asked for an earlier one.
bool MakeCurrent(ZipReader& r, int32_t index)
{
    if (r.currentValid && r.currentIndex == index)
        return true;
    if (!r.currentValid || index < r.currentIndex) {
        r.currentValid = false;
        r.currentIndex = 0;
        r.currentPosition = CentralStart(r);
        uint64_t next = 0;
        if (!ReadCentralHeader(r, r.currentPosition, r.current, next))
            return false;
        r.currentValid = true;
    }
    while (r.currentIndex < index) {
        uint64_t position =
            r.currentPosition + 46 + r.current.nameLength + r.current.extraLength + r.current.commentLength;
        uint64_t next = 0;
        r.currentValid = false;
        if (!ReadCentralHeader(r, position, r.current, next))
            return false;
        r.currentPosition = position;
        ++r.currentIndex;
        r.currentValid = true;
    }
    return true;
}

// The item's name as UTF-16: UTF-8 when it is valid UTF-8 (flagged or not); else code page 1252
// for an item made on Windows NTFS by an archiver of version 2.x, which wrote the ANSI code page
// (the older documents of this program among them); else code page 437, the code page of names
// written without the UTF-8 flag. "\" becomes "/".
bool DecodeName(const std::string& raw, uint16_t versionMadeBy, std::u16string& out)
{
    if (raw.find('\0') != std::string::npos)
        return false;
    const bool windowsAnsi = (versionMadeBy >> 8) == 11 && (versionMadeBy & 0xFF) < 50;
    const std::string utf8 = IsStrictUtf8(raw) ? raw : windowsAnsi ? Cp1252ToUtf8(raw) : Cp437ToUtf8(raw);
    try {
        out = Utf8ToWide(utf8);
    } catch (const std::exception&) {
        return false;
    }
    for (char16_t& c : out)
        if (c == u'\\')
            c = u'/';
    return out.size() <= kMaxNameBytes;
}

// How the user is told which item: its name as stored when that is UTF-8 (control characters
// shown as "?"), else its place in the archive.
std::string EntryName(const CentralEntry& e, int32_t index)
{
    if (e.name.empty() || !IsStrictUtf8(e.name))
        return "number " + std::to_string(index + 1);
    std::string name = e.name;
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return name;
}

std::string EntryReason(const CentralEntry& e, int32_t index, const char* what)
{
    return "Entry " + EntryName(e, index) + " " + what;
}

constexpr const char* kDamaged = "is damaged";
constexpr const char* kUnreadable = "is of a kind this version cannot read";

int64_t FileTimeFromUnix(int64_t seconds)
{
    return UnixTimeToFileTime(seconds);
}

uint32_t ItemInfo(ZipReader& r, int32_t index, ZipArchiveItem& item)
{
    EndItem(r);
    if (index == r.cachedIndex) {
        item = r.cachedItem;
        return kZipOk;
    }
    if (!MakeCurrent(r, index)) {
        r.failure = "The archive's list of entries is damaged";
        return kZipCorrupt;
    }
    const CentralEntry& e = r.current;
    // Zip64 items and names that cannot be held whole are refused rather than misread.
    if (e.compressedSize == kZip64Marker || e.uncompressedSize == kZip64Marker || e.localHeaderOffset == kZip64Marker ||
        e.nameLength > kMaxNameBytes || (e.method != kMethodStored && e.method != kMethodDeflated)) {
        r.failure = EntryReason(e, index, kUnreadable);
        return kZipCorrupt;
    }

    r.failure = EntryReason(e, index, kDamaged);
    unsigned char h[30];
    const uint64_t localPosition = r.prefix + e.localHeaderOffset;
    if (!PReadAll(r.fd, h, sizeof h, localPosition) || GetLE32(h) != kLocalHeaderSignature)
        return kZipCorrupt;
    const uint16_t localFlags = GetLE16(h + 6);
    if (GetLE16(h + 8) != e.method)
        return kZipCorrupt;
    if ((localFlags & kFlagSizesFollow) == 0 &&
        (GetLE32(h + 14) != e.crc || GetLE32(h + 18) != e.compressedSize || GetLE32(h + 22) != e.uncompressedSize))
        return kZipCorrupt;
    if (GetLE16(h + 26) != e.nameLength)
        return kZipCorrupt;
    const uint16_t extraLength = GetLE16(h + 28);
    std::vector<unsigned char> extra(extraLength);
    if (extraLength > 0 && !PReadAll(r.fd, extra.data(), extraLength, localPosition + 30 + e.nameLength))
        return kZipReadError;

    ZipArchiveItem info;
    info.index = index;
    if (!DecodeName(e.name, e.versionMadeBy, info.name)) {
        r.failure = EntryReason(e, index, "has a name this version cannot read");
        return kZipCorrupt;
    }
    r.failure.clear();
    info.attributes = kZipAttributeNormal;
    if ((e.externalAttributes & 0x40000000u) || (e.externalAttributes & 0x10))
        info.attributes |= kZipAttributeFolder;
    if (e.externalAttributes & 0x20)
        info.attributes |= kZipAttributeArchive;
    if (e.externalAttributes & 0x02)
        info.attributes |= kZipAttributeHidden;
    if (e.externalAttributes & 0x04)
        info.attributes |= kZipAttributeSystem;
    info.compressedSize = e.compressedSize;
    info.uncompressedSize = e.uncompressedSize;
    const int64_t dosTime = FileTimeFromUnix(DosDateTimeToUnixTime(e.dosDate, e.dosTime));
    info.accessTime = info.creationTime = info.modificationTime = dosTime;

    // Extended timestamp: modification, access, creation time, each present when flagged.
    if (extraLength > 4) {
        size_t pos = 0;
        while (pos + 5 <= extraLength) {
            const uint16_t id = GetLE16(&extra[pos]);
            const uint16_t size = GetLE16(&extra[pos + 2]);
            if (id == 0x5455) {
                const size_t end = pos + 4 + static_cast<size_t>(size) < extraLength ? pos + 4 + size : extraLength;
                const unsigned char flags = extra[pos + 4];
                size_t at = pos + 5;
                int64_t* targets[3] = {&info.modificationTime, &info.accessTime, &info.creationTime};
                for (int bit = 0; bit < 3; ++bit) {
                    if ((flags & (1 << bit)) == 0)
                        continue;
                    if (at + 4 > end)
                        break;
                    const int32_t t = static_cast<int32_t>(GetLE32(&extra[at]));
                    *targets[bit] = FileTimeFromUnix(t < 0 ? static_cast<int64_t>(std::time(nullptr)) : t);
                    at += 4;
                }
                break;
            }
            pos += 4 + static_cast<size_t>(size);
        }
    }
    r.dataPosition = localPosition + 30 + e.nameLength + extraLength;
    r.cachedItem = info;
    r.cachedIndex = index;
    item = info;
    return kZipOk;
}

int OpenBaseFolder(const ZipReader& r)
{
    return open(r.baseFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Opens the folders below the base folder, making the missing ones, each counted against the
// limits; -1 with the reason in r.failure.
int OpenFoldersBelowBase(ZipReader& r, const std::vector<std::string>& folders)
{
    const int base = OpenBaseFolder(r);
    if (base < 0) {
        r.failure = SystemReason(errno);
        return -1;
    }
    const int folder = OpenFolderBelow(base, folders, true, r.folderMode, [&r] { return CountMade(r, true); });
    const int number = errno;
    close(base);
    if (folder < 0 && r.limitReached == ZipLimit::kNone)
        r.failure = SystemReason(number);
    return folder;
}

// Inflates the current deflated item in one call and writes it to fd. The data must inflate to
// exactly the recorded size, within the recorded compressed size: shorter, longer (a damaged
// item, or a bomb declaring a small size) or undecodable data fails, with nothing written.
// Compressed bytes after the end of the stream are ignored, as the streaming path does.
bool InflateWhole(ZipReader& r, int fd, uint32_t& crc)
{
    const CentralEntry& e = r.current;
    if (r.wholeInflater == nullptr) {
        r.wholeInflater = libdeflate_alloc_decompressor();
        if (r.wholeInflater == nullptr)
            return false;
    }
    // Left uninitialised: every byte used is read or inflated first.
    std::unique_ptr<unsigned char[]> input;
    std::unique_ptr<unsigned char[]> output;
    try {
        input.reset(new unsigned char[e.compressedSize > 0 ? e.compressedSize : 1]);
        output.reset(new unsigned char[e.uncompressedSize > 0 ? e.uncompressedSize : 1]);
    } catch (const std::bad_alloc&) {
        r.failure = SystemReason(ENOMEM);
        return false;
    }
    if (e.compressedSize > 0 && !PReadAll(r.fd, input.get(), e.compressedSize, r.dataPosition))
        return false;
    size_t produced = 0;
    const libdeflate_result result = libdeflate_deflate_decompress(r.wholeInflater, input.get(), e.compressedSize,
                                                                   output.get(), e.uncompressedSize, &produced);
    if (result != LIBDEFLATE_SUCCESS || produced != e.uncompressedSize)
        return false;
    crc = libdeflate_crc32(0, output.get(), produced);
    return WriteExtracted(r, fd, output.get(), produced);
}

// Streams the item's data into fd; false on a read, decompression or write failure, or when
// the data ends before the recorded size. `crc` receives the CRC-32 of what was written.
bool CopyItemData(ZipReader& r, int fd, uint32_t& crc)
{
    const CentralEntry& e = r.current;
    uint64_t inputLeft = e.compressedSize;
    uint64_t outputLeft = e.uncompressedSize;
    uint64_t position = r.dataPosition;
    if (position > r.fileSize || inputLeft > r.fileSize - position)
        return false;
    crc = 0;
    // An item whose recorded size already passes the limit is not inflated at all (its first
    // block was counted when it was made); the bytes written are counted as well, whatever the
    // headers say.
    if (!Fits(r, (BlocksOf(outputLeft) - 1) * kZipBlockSize))
        return false;
    if (e.method == kMethodDeflated && outputLeft <= kMaxWholeItem && inputLeft <= kMaxWholeItem)
        return InflateWhole(r, fd, crc);
    if (r.input.empty())
        r.input.resize(kInputBuffer);
    if (r.output.empty())
        r.output.resize(kOutputBuffer);

    if (e.method == kMethodStored) {
        if (inputLeft < outputLeft)
            return false;
        while (outputLeft > 0) {
            const size_t n = outputLeft < r.output.size() ? static_cast<size_t>(outputLeft) : r.output.size();
            if (!PReadAll(r.fd, r.output.data(), n, position))
                return false;
            crc = static_cast<uint32_t>(crc32_z(crc, r.output.data(), n));
            if (!WriteExtracted(r, fd, r.output.data(), n))
                return false;
            position += n;
            outputLeft -= n;
        }
        return true;
    }

    z_stream& z = r.inflater;
    if (!r.inflaterReady) {
        if (inflateInit2(&z, -15) != Z_OK)
            return false;
        r.inflaterReady = true;
    } else if (inflateReset(&z) != Z_OK) {
        return false;
    }
    z.avail_in = 0;
    bool ended = false;
    while (outputLeft > 0) {
        if (ended)
            return false;  // the stream ended before the recorded size
        if (z.avail_in == 0) {
            if (inputLeft == 0)
                return false;  // the data ends before the recorded size
            const size_t n = inputLeft < r.input.size() ? static_cast<size_t>(inputLeft) : r.input.size();
            if (!PReadAll(r.fd, r.input.data(), n, position))
                return false;
            position += n;
            inputLeft -= n;
            z.next_in = r.input.data();
            z.avail_in = static_cast<uInt>(n);
        }
        const size_t room = outputLeft < r.output.size() ? static_cast<size_t>(outputLeft) : r.output.size();
        z.next_out = r.output.data();
        z.avail_out = static_cast<uInt>(room);
        const int result = inflate(&z, Z_NO_FLUSH);
        const size_t produced = room - z.avail_out;
        if (result == Z_STREAM_END)
            ended = true;
        else if (result != Z_OK && result != Z_BUF_ERROR)
            return false;  // not deflate data (or damaged)
        if (produced > 0) {
            crc = static_cast<uint32_t>(crc32_z(crc, r.output.data(), produced));
            if (!WriteExtracted(r, fd, r.output.data(), produced))
                return false;
            outputLeft -= produced;
        }
    }
    // The recorded size is reached: the stream must end here. One that would go on (a damaged
    // item, or a bomb declaring a small size) fails, with nothing more written.
    while (!ended) {
        if (z.avail_in == 0) {
            if (inputLeft == 0)
                return false;
            const size_t n = inputLeft < r.input.size() ? static_cast<size_t>(inputLeft) : r.input.size();
            if (!PReadAll(r.fd, r.input.data(), n, position))
                return false;
            position += n;
            inputLeft -= n;
            z.next_in = r.input.data();
            z.avail_in = static_cast<uInt>(n);
        }
        unsigned char beyond;
        z.next_out = &beyond;
        z.avail_out = 1;
        const int result = inflate(&z, Z_NO_FLUSH);
        if (z.avail_out == 0)
            return false;  // more data than recorded
        if (result == Z_STREAM_END)
            ended = true;
        else if (result != Z_OK)
            return false;
    }
    return true;
}

// The file an item is written to: a fresh file beside the target, renamed over it only when
// the item was read whole and its CRC-32 matched, so a damaged item never leaves a partial
// file under the item's name and never destroys a file already there.
struct PendingTarget {
    int folder = -1;
    int fd = -1;
    std::string temp;
    std::string leaf;
};

void DiscardTarget(PendingTarget& t)
{
    if (t.fd >= 0)
        close(t.fd);
    if (t.folder >= 0) {
        if (!t.temp.empty())
            unlinkat(t.folder, t.temp.c_str(), 0);
        close(t.folder);
    }
    t = PendingTarget{};
}

// Opens base/target's folder (creating it) and a new file beside the target, without leaving
// the base folder or following a symbolic link. False when that is not possible or when the
// target is a folder.
bool OpenTarget(ZipReader& r, const std::vector<std::string>& components, PendingTarget& t)
{
    std::vector<std::string> folders(components.begin(), components.end() - 1);
    t.folder = OpenFoldersBelowBase(r, folders);
    if (t.folder < 0)
        return false;
    t.leaf = components.back();
    struct stat st {};
    if (fstatat(t.folder, t.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
        r.failure = SystemReason(EISDIR);
        DiscardTarget(t);
        return false;
    }
    if (!CountMade(r, false)) {
        DiscardTarget(t);
        return false;
    }
    static uint32_t serial = 0;
    for (int attempt = 0; attempt < 100 && t.fd < 0; ++attempt) {
        char name[48];
        std::snprintf(name, sizeof name, ".orvel-unzip-%ld-%u.tmp", static_cast<long>(getpid()), ++serial);
        t.fd = openat(t.folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, r.fileMode);
        if (t.fd >= 0)
            t.temp = name;
        else if (errno != EEXIST)
            break;
    }
    if (t.fd < 0) {
        r.failure = SystemReason(errno);
        DiscardTarget(t);
        return false;
    }
    return true;
}

// Puts the finished file in place of the target; a symbolic link there is replaced, never
// written through.
bool CommitTarget(PendingTarget& t)
{
    const bool ok = renameat(t.folder, t.temp.c_str(), t.folder, t.leaf.c_str()) == 0;
    const int number = errno;
    if (ok)
        t.temp.clear();
    DiscardTarget(t);
    errno = number;
    return ok;
}

// Splits `name` as SplitSafeZipPath does; a name it refuses fails the item, saying why.
bool SplitItemPath(ZipReader& r, const CentralEntry& e, int32_t index, const std::string& name,
                   std::vector<std::string>& components)
{
    bool leaves = false;
    if (SplitSafeZipPath(name, components, &leaves))
        return true;
    r.failure = EntryReason(e, index, leaves ? "leaves the folder" : "has no name");
    return false;
}

uint32_t Extract(ZipReader& r, int32_t index, const std::u16string& targetName)
{
    EndItem(r);
    r.failure.clear();
    r.itemWritten = 0;
    ZipArchiveItem item;
    const uint32_t info = ItemInfo(r, index, item);
    if (info != kZipOk)
        return info;
    // ItemInfo may have answered from the cache: the current header must be this item's.
    if (!MakeCurrent(r, index))
        return kZipCorrupt;
    const CentralEntry& e = r.current;
    r.dataPosition = r.prefix + e.localHeaderOffset + 30 + e.nameLength;
    {
        unsigned char h[30];
        if (!PReadAll(r.fd, h, sizeof h, r.prefix + e.localHeaderOffset)) {
            r.failure = EntryReason(e, index, kDamaged);
            return kZipReadError;
        }
        r.dataPosition += GetLE16(h + 28);
    }

    std::vector<std::string> components;
    if (item.attributes & kZipAttributeFolder) {
        std::string name;
        if (!ToUtf8(item.name, name) || !SplitItemPath(r, e, index, name, components))
            return kZipCorrupt;
        // A folder that cannot be made is left to the files that would go into it; one that
        // would pass a limit stops the extraction.
        const int folder = OpenFoldersBelowBase(r, components);
        if (folder >= 0)
            close(folder);
        if (r.limitReached != ZipLimit::kNone)
            return kZipWriteError;
        r.failure.clear();
        return kZipOk;
    }

    std::string target;
    if (!ToUtf8(targetName, target))
        return kZipBadArguments;
    for (char& c : target)
        if (c == '\\')
            c = '/';
    if (!SplitItemPath(r, e, index, target, components))
        return kZipCorrupt;
    const bool namesFolder = target.back() == '/';
    if (namesFolder) {
        // A name ending in "/" is a folder even without the folder attribute.
        if (e.uncompressedSize != 0) {
            r.failure = EntryReason(e, index, kDamaged);
            return kZipCannotOpen;
        }
        const int folder = OpenFoldersBelowBase(r, components);
        if (folder < 0)
            return r.limitReached != ZipLimit::kNone ? kZipWriteError : kZipCannotOpen;
        close(folder);
        return kZipOk;
    }
    // Encrypted data is not decrypted; refuse before creating anything.
    if (e.flags & kFlagEncrypted) {
        r.failure = EntryReason(e, index, "is encrypted");
        return kZipWriteError;
    }

    PendingTarget out;
    if (!OpenTarget(r, components, out))
        return r.limitReached != ZipLimit::kNone ? kZipWriteError : kZipCannotOpen;
    r.extractingIndex = index;
    uint32_t crc = 0;
    bool ok = CopyItemData(r, out.fd, crc);
    if (ok) {
        const struct timespec times[2] = {{static_cast<time_t>(FileTimeToUnixTime(item.accessTime)), 0},
                                          {static_cast<time_t>(FileTimeToUnixTime(item.modificationTime)), 0}};
        // Linux keeps no settable creation time; access and modification time are restored.
        futimens(out.fd, times);
    }
    if (close(out.fd) != 0 && ok) {
        r.failure = SystemReason(errno);
        ok = false;
    }
    out.fd = -1;
    ok = ok && crc == e.crc;
    EndItem(r);
    if (!ok) {
        // Data that does not inflate, ends early or goes on, or does not match its checksum.
        if (r.failure.empty())
            r.failure = EntryReason(e, index, kDamaged);
        DiscardTarget(out);
        return kZipWriteError;
    }
    if (!CommitTarget(out)) {
        r.failure = SystemReason(errno);
        return kZipWriteError;
    }
    return kZipOk;
}

// Finds the end record: the signature nearest the end of the file within the space a maximal
// comment allows. An archive refused here has no end record, several disks, counts that differ
// or a central directory that does not fit, or it needs Zip64.
uint32_t ReadEndRecord(ZipReader& r)
{
    r.failure = "Not a zip archive";
    if (r.fileSize < kEndRecordSize)
        return kZipCorrupt;
    const uint64_t span =
        r.fileSize < kMaxCommentLength + kEndRecordSize ? r.fileSize : kMaxCommentLength + kEndRecordSize;
    std::vector<unsigned char> tail(static_cast<size_t>(span));
    const uint64_t tailStart = r.fileSize - span;
    errno = 0;
    if (!PReadAll(r.fd, tail.data(), tail.size(), tailStart)) {
        r.failure = SystemReason(errno);
        return kZipReadError;
    }
    int64_t found = -1;
    for (int64_t i = static_cast<int64_t>(span - kEndRecordSize); i >= 0; --i) {
        if (tail[static_cast<size_t>(i)] == 'P' && GetLE32(&tail[static_cast<size_t>(i)]) == kEndRecordSignature) {
            found = i;
            break;
        }
    }
    if (found < 0)
        return kZipCorrupt;
    // At offset 0 there is nothing before the record: an archive without items.
    if (tailStart + static_cast<uint64_t>(found) == 0) {
        r.failure = "The archive holds no entries";
        return kZipCorrupt;
    }
    const unsigned char* e = &tail[static_cast<size_t>(found)];
    const uint64_t recordPosition = tailStart + static_cast<uint64_t>(found);
    const uint16_t thisDisk = GetLE16(e + 4);
    const uint16_t centralDisk = GetLE16(e + 6);
    const uint16_t entriesHere = GetLE16(e + 8);
    const uint16_t entriesTotal = GetLE16(e + 10);
    r.centralSize = GetLE32(e + 12);
    r.centralOffset = GetLE32(e + 16);
    if (thisDisk != 0 || centralDisk != 0 || entriesHere != entriesTotal) {
        r.failure = "The archive is split over several disks";
        return kZipCorrupt;
    }
    if (recordPosition >= 20) {
        unsigned char locator[4];
        if (PReadAll(r.fd, locator, 4, recordPosition - 20) && GetLE32(locator) == kZip64LocatorSignature) {
            r.failure = "The archive is of a kind this version cannot read (Zip64)";
            return kZipCorrupt;
        }
    }
    r.failure = "The archive's list of entries is damaged";
    const uint64_t centralEnd = static_cast<uint64_t>(r.centralOffset) + r.centralSize;
    if (centralEnd > recordPosition)
        return kZipCorrupt;
    r.prefix = recordPosition - centralEnd;
    r.count = entriesTotal;
    if (r.count == 0 || static_cast<uint64_t>(r.count) * 46 > r.centralSize)
        return kZipCorrupt;
    r.failure.clear();
    return kZipOk;
}

// Info-ZIP's guard against overlapping components: each item's local header and data must lie
// apart from every other item's and before the central directory. Entries that share one stream
// of data would otherwise let a small archive write without bound (each extraction inflates the
// same stream again). Zip64 items are refused one by one later and are left out here.
uint32_t CheckItemsApart(ZipReader& r)
{
    struct Span {
        uint64_t start;
        uint64_t end;
    };
    std::vector<Span> spans;
    spans.reserve(r.count);
    uint64_t position = CentralStart(r);
    CentralEntry entry;
    r.failure = "The archive's list of entries is damaged";
    for (uint32_t i = 0; i < r.count; ++i) {
        uint64_t next = 0;
        if (!ReadCentralHeader(r, position, entry, next))
            return kZipCorrupt;
        position = next;
        if (entry.compressedSize == kZip64Marker || entry.localHeaderOffset == kZip64Marker)
            continue;
        const uint64_t start = r.prefix + entry.localHeaderOffset;
        uint64_t header = 30 + uint64_t{entry.nameLength} + entry.extraLength;
        unsigned char local[30];
        if (PReadAll(r.fd, local, sizeof local, start) && GetLE32(local) == kLocalHeaderSignature)
            header = 30 + uint64_t{GetLE16(local + 26)} + GetLE16(local + 28);
        spans.push_back({start, start + header + entry.compressedSize});
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    r.failure = "The archive's entries overlap, as a zip bomb's do";
    uint64_t reached = 0;
    for (const Span& span : spans) {
        if (span.start < reached)
            return kZipCorrupt;
        reached = span.end;
    }
    if (reached > CentralStart(r))
        return kZipCorrupt;
    r.failure.clear();
    return kZipOk;
}

void FreeReader(ZipReader* r)
{
    if (r->inflaterReady)
        inflateEnd(&r->inflater);
    if (r->wholeInflater != nullptr)
        libdeflate_free_decompressor(r->wholeInflater);
    if (r->fd >= 0)
        close(r->fd);
    delete r;
}

}  // namespace

namespace {

// Sets the calling thread's last result and, for a failure, its reason (the code's own message
// when there is no better one).
uint32_t Finish(uint32_t code, const std::string& reason)
{
    SetZipReaderLastResult(code);
    if (code == kZipOk) {
        tLastReason.clear();
    } else if (!reason.empty()) {
        tLastReason = reason;
    } else {
        tLastReason.resize(FormatZipResult(code, nullptr, 0));
        FormatZipResult(code, tLastReason.data(), tLastReason.size() + 1);
    }
    return code;
}

}  // namespace

ZipHandle* OpenZipArchive(const std::u16string& archivePath, const std::u16string& baseFolder)
{
    std::string path;
    std::string base;
    if (baseFolder.empty() || baseFolder.size() > kMaxBaseFolder || !ToUtf8(baseFolder, base) ||
        base.find('\0') != std::string::npos) {
        Finish(kZipBadArguments, "");
        return nullptr;
    }
    if (!ToUtf8(archivePath, path) || path.empty() || path.find('\0') != std::string::npos) {
        Finish(kZipCannotOpen, SystemReason(ENOENT));
        return nullptr;
    }
    // Non-blocking, so that a named pipe given as the archive is refused below instead of
    // waiting for a writer; a regular file ignores the flag.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        Finish(kZipCannotOpen, SystemReason(errno));
        return nullptr;
    }
    auto* r = new ZipReader;
    r->fd = fd;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int number = errno;
        const bool folder = S_ISDIR(st.st_mode);
        FreeReader(r);
        Finish(kZipCannotOpen, folder ? SystemReason(EISDIR) : number != 0 ? SystemReason(number) : "Not a file");
        return nullptr;
    }
    r->canSeek = true;
    r->fileSize = static_cast<uint64_t>(st.st_size);
    for (char& c : base)
        if (c == '\\')
            c = '/';
    r->baseFolder = base + "/";
    r->fileMode = NewFileMode(base);
    r->folderMode = NewFolderMode(base);
    uint32_t result = ReadEndRecord(*r);
    if (result == kZipOk)
        result = CheckItemsApart(*r);
    if (result == kZipOk && !MakeCurrent(*r, 0)) {
        r->failure = "The archive's list of entries is damaged";
        result = kZipCorrupt;
    }
    if (result != kZipOk) {
        const std::string reason = r->failure;
        FreeReader(r);
        Finish(result, reason);
        return nullptr;
    }
    auto* handle = new ZipHandle;
    handle->kind = kZipHandleRead;
    handle->reader = r;
    Finish(kZipOk, "");
    return handle;
}

namespace {

// Null, writing handle and index checks shared by the item operations.
uint32_t CheckHandle(ZipHandle* handle)
{
    if (handle == nullptr)
        return kZipBadArguments;
    if (handle->kind != kZipHandleRead || handle->reader == nullptr)
        return kZipMixedHandles;
    return kZipOk;
}

}  // namespace

uint32_t GetZipArchiveItem(ZipHandle* handle, int32_t index, ZipArchiveItem& item)
{
    uint32_t result = CheckHandle(handle);
    std::string reason;
    if (result == kZipOk) {
        ZipReader& r = *handle->reader;
        r.failure.clear();
        if (index == -1) {
            EndItem(r);
            item = ZipArchiveItem{};
            item.index = static_cast<int32_t>(r.count);
        } else if (index < -1 || index >= static_cast<int32_t>(r.count)) {
            result = kZipBadArguments;
        } else {
            result = ItemInfo(r, index, item);
        }
        reason = r.failure;
    }
    return Finish(result, reason);
}

uint32_t ExtractZipArchiveItem(ZipHandle* handle, int32_t index, const std::u16string& targetName)
{
    uint32_t result = CheckHandle(handle);
    std::string reason;
    if (result == kZipOk) {
        ZipReader& r = *handle->reader;
        r.failure.clear();
        if (index < 0 || index >= static_cast<int32_t>(r.count))
            result = kZipBadArguments;
        else
            result = Extract(r, index, targetName);
        reason = r.failure;
    }
    return Finish(result, reason);
}

uint32_t SetZipExtractionLimits(ZipHandle* handle, const ZipExtractionLimits& limits)
{
    const uint32_t result = CheckHandle(handle);
    if (result == kZipOk)
        handle->reader->limits = limits;
    SetZipReaderLastResult(result);
    return result;
}

ZipLimit GetZipExtractionLimitReached(const ZipHandle* handle)
{
    if (handle == nullptr || handle->kind != kZipHandleRead || handle->reader == nullptr)
        return ZipLimit::kNone;
    return handle->reader->limitReached;
}

std::string GetZipReaderLastReason()
{
    return tLastReason;
}

uint32_t CloseZipReader(ZipHandle* handle)
{
    uint32_t result = CheckHandle(handle);
    if (result == kZipOk) {
        FreeReader(handle->reader);
        handle->reader = nullptr;
        handle->kind = 0;
        delete handle;
    }
    SetZipReaderLastResult(result);
    return result;
}

bool IsZipReadHandle(const ZipHandle* handle)
{
    return handle == nullptr || handle->kind == kZipHandleRead;
}

void EnsureZipFolder(const std::u16string& baseFolder, const std::u16string& folderPath)
{
    if (baseFolder.empty() || folderPath.empty())
        return;
    std::string base;
    std::string path;
    if (!ToUtf8(baseFolder, base) || !ToUtf8(folderPath, path))
        return;
    std::vector<std::string> components;
    if (!SplitSafeZipPath(path, components))
        return;
    const int baseFd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (baseFd < 0)
        return;
    const int folder = OpenFolderBelow(baseFd, components, true, NewFolderMode(base));
    if (folder >= 0)
        close(folder);
    close(baseFd);
}
