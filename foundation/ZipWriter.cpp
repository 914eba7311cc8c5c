#include "foundation/ZipWriter.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <vector>

#include "foundation/PrivateFolders.h"
#include "foundation/TextUtils.h"
#include "foundation/ZipPlatform.h"

namespace {

constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr uint32_t kEndRecordSignature = 0x06054B50;
constexpr uint16_t kVersionMadeBy = 0x0B17;
constexpr uint16_t kVersionNeeded = 20;
constexpr uint16_t kFlagMaximumCompression = 0x0002;
constexpr uint16_t kFlagSizesFollow = 0x0008;
constexpr uint16_t kFlagUtf8Name = 0x0800;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;
constexpr size_t kMaxNameBytes = 259;
constexpr uint16_t kLocalExtraLength = 17;
constexpr uint16_t kCentralExtraLength = 9;
constexpr uint64_t kMax32 = 0xFFFFFFFFull;
constexpr size_t kMaxEntries = 0xFFFF;  // the end record counts entries in 16 bits

// Large buffers: a document file is written in one pass and syscalls dominate small ones.
constexpr size_t kReadChunk = 512 * 1024;
constexpr size_t kOutputBuffer = 1024 * 1024;
// Each segment of the input is judged by deflating a sample of it quickly; data that does not
// shrink (images, archives, media) is then passed through as stored deflate blocks, because
// level 8 on such data costs ~20 ms per MB for nothing.
constexpr size_t kSegment = 64 * 1024;
constexpr size_t kProbeSample = 4 * 1024;
constexpr int kLevel = 8;

uint32_t Crc32(uint32_t crc, const unsigned char* data, size_t size)
{
    // Twice as fast as zlib's here, and a large file's bytes are checksummed twice when handed over.
    return libdeflate_crc32(crc, data, size);
}

}  // namespace

struct ZipWriterEntry {
    uint16_t versionMadeBy = kVersionMadeBy;
    uint16_t versionNeeded = kVersionNeeded;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint16_t nameLength = 0;
    uint16_t localExtraLength = kLocalExtraLength;
    uint16_t centralExtraLength = kCentralExtraLength;
    uint16_t commentLength = 0;
    uint16_t diskNumber = 0;
    uint16_t internalAttributes = 0;
    uint16_t localFlags = 0;
    uint32_t externalAttributes = 0;
    uint32_t localHeaderOffset = 0;
    std::string name;
    unsigned char centralExtra[kCentralExtraLength] = {};
};

struct ZipWriter {
    int fd = -1;
    dev_t archiveDevice = 0;
    ino_t archiveInode = 0;
    uint64_t bytesWritten = 0;
    std::vector<ZipWriterEntry> entries;

    // Per-item source state.
    uint32_t externalAttributes = 0;
    int64_t accessTime = 0;
    int64_t modificationTime = 0;
    int64_t creationTime = 0;
    uint16_t dosDate = 0;
    uint16_t dosTime = 0;
    int64_t expectedSize = -1;
    uint64_t bytesRead = 0;
    uint32_t crc = 0;
    int sourceFd = -1;
    bool ownsSource = false;
    uint64_t compressedSize = 0;
    std::vector<unsigned char> transfer;

    // Buffered archive output; bytesWritten counts what is buffered too.
    std::vector<unsigned char> output;
    size_t outputUsed = 0;
    bool outputFailed = false;

    z_stream deflater{};
    bool deflaterReady = false;
    z_stream probe{};
    bool probeReady = false;
    std::vector<unsigned char> probeOutput;
    // Compresses a whole mapped source in one call; one per writer, so writers on different
    // threads share nothing.
    libdeflate_compressor* wholeCompressor = nullptr;

    // The item being written, while one is open (an added file, or bytes handed over).
    ZipWriterEntry item;
    bool itemOpen = false;
    bool itemStored = false;
    bool itemFailed = false;
    uint64_t itemOffset = 0;
    uint64_t itemDataStart = 0;
    int itemLevel = kLevel;
    // The item's data went through the whole-input compressor: no zlib stream to finish.
    bool itemWhole = false;
    // Leading segments of the item already judged by the probe: the first `compressibleRun`
    // deflate well, and when `runEndsIncompressible` the one after them does not.
    uint64_t compressibleRun = 0;
    bool runEndsIncompressible = false;
    // What was handed over to the open item: its length and CRC-32, which its file must match.
    uint64_t handedBytes = 0;
    uint32_t handedCrc = 0;
};

namespace {

void Put16(unsigned char* p, uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void Put32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

ssize_t ReadSome(int fd, unsigned char* data, size_t size)
{
    size_t total = 0;
    while (total < size) {
        const ssize_t n = read(fd, data + total, size - total);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        total += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(total);
}

bool Flush(ZipWriter& w)
{
    if (w.outputUsed > 0 && !w.outputFailed) {
        if (!WriteAll(w.fd, w.output.data(), w.outputUsed))
            w.outputFailed = true;
    }
    w.outputUsed = 0;
    return !w.outputFailed;
}

bool Put(ZipWriter& w, const unsigned char* data, size_t size)
{
    w.bytesWritten += size;
    if (w.outputFailed)
        return false;
    if (w.outputUsed + size > w.output.size()) {
        if (!Flush(w))
            return false;
        if (size >= w.output.size()) {
            if (!WriteAll(w.fd, data, size))
                w.outputFailed = true;
            return !w.outputFailed;
        }
    }
    std::memcpy(w.output.data() + w.outputUsed, data, size);
    w.outputUsed += size;
    return true;
}

void LocalHeader(const ZipWriterEntry& e, const ZipWriter& w, std::vector<unsigned char>& out)
{
    out.assign(30 + e.name.size() + kLocalExtraLength, 0);
    unsigned char* p = out.data();
    Put32(p, kLocalHeaderSignature);
    Put16(p + 4, e.versionNeeded);
    Put16(p + 6, e.localFlags);
    Put16(p + 8, e.method);
    Put16(p + 10, e.dosTime);
    Put16(p + 12, e.dosDate);
    Put32(p + 14, e.crc);
    Put32(p + 18, e.compressedSize);
    Put32(p + 22, e.uncompressedSize);
    Put16(p + 26, e.nameLength);
    Put16(p + 28, e.localExtraLength);
    std::memcpy(p + 30, e.name.data(), e.name.size());
    unsigned char* x = p + 30 + e.name.size();
    Put16(x, 0x5455);
    Put16(x + 2, 13);
    x[4] = 7;  // modification, access and creation time follow
    Put32(x + 5, static_cast<uint32_t>(w.modificationTime));
    Put32(x + 9, static_cast<uint32_t>(w.accessTime));
    Put32(x + 13, static_cast<uint32_t>(w.creationTime));
}

void CentralHeader(const ZipWriterEntry& e, std::vector<unsigned char>& out)
{
    out.assign(46 + e.name.size() + kCentralExtraLength, 0);
    unsigned char* p = out.data();
    Put32(p, kCentralHeaderSignature);
    Put16(p + 4, e.versionMadeBy);
    Put16(p + 6, e.versionNeeded);
    Put16(p + 8, e.flags);
    Put16(p + 10, e.method);
    Put16(p + 12, e.dosTime);
    Put16(p + 14, e.dosDate);
    Put32(p + 16, e.crc);
    Put32(p + 20, e.compressedSize);
    Put32(p + 24, e.uncompressedSize);
    Put16(p + 28, e.nameLength);
    Put16(p + 30, e.centralExtraLength);
    Put16(p + 32, e.commentLength);
    Put16(p + 34, e.diskNumber);
    Put16(p + 36, e.internalAttributes);
    Put32(p + 38, e.externalAttributes);
    Put32(p + 42, e.localHeaderOffset);
    std::memcpy(p + 46, e.name.data(), e.name.size());
    std::memcpy(p + 46 + e.name.size(), e.centralExtra, kCentralExtraLength);
}

bool EqualsAsciiIgnoreCase(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        char d = b[i];
        if (d >= 'A' && d <= 'Z')
            d = static_cast<char>(d - 'A' + 'a');
        if (c != d)
            return false;
    }
    return true;
}

// Archives of these formats are already compressed; deflating them again only costs time.
bool IsStoredExtension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    const std::string extension = name.substr(dot);
    static const char* const kStored[] = {".Z", ".zip", ".zoo", ".arc", ".lzh", ".arj", ".gz", ".tgz"};
    for (const char* s : kStored)
        if (EqualsAsciiIgnoreCase(extension, s))
            return true;
    return false;
}

// Windows executables (MZ stub with a PE, NE or LE header) count as executable.
bool HasExecutableHeader(int fd, uint64_t fileSize)
{
    if (fileSize <= 40)
        return false;
    unsigned char head[64] = {};
    const ssize_t n = pread(fd, head, sizeof head, 0);
    if (n < 2 || head[0] != 'M' || head[1] != 'Z')
        return false;
    if (n < 64)
        return false;
    const uint64_t v = GetLE32(head + 60);
    if (v + 52 >= fileSize)
        return false;
    unsigned char sig[4];
    if (pread(fd, sig, 4, static_cast<off_t>(v)) != 4)
        return false;
    const uint32_t s = GetLE32(sig);
    return s == 0x00004550 || s == 0x0000454E || s == 0x0000454C || s == 0x00005A4D;
}

int64_t NowUnix()
{
    return static_cast<int64_t>(std::time(nullptr));
}

// The three times, attributes and size of a disk file: the POSIX counterparts of the Windows
// attributes are read-only (no owner write bit) and hidden (a name starting with ".");
// every regular file carries the archive attribute, as it does after a Windows write.
bool ReadSourceInfo(ZipWriter& w, const std::string& path, const struct stat& st)
{
    w.expectedSize = static_cast<int64_t>(st.st_size);
    w.modificationTime = static_cast<int64_t>(st.st_mtim.tv_sec);
    w.accessTime = static_cast<int64_t>(st.st_atim.tv_sec);
    w.creationTime = w.modificationTime;
    struct statx sx {};
    if (statx(w.sourceFd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
        w.creationTime = static_cast<int64_t>(sx.stx_btime.tv_sec);

    const bool readOnly = (st.st_mode & S_IWUSR) == 0;
    const size_t slash = path.find_last_of('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const bool hidden = !base.empty() && base[0] == '.';
    uint32_t windows = 0x20;
    if (readOnly)
        windows |= 0x01;
    if (hidden)
        windows |= 0x02;
    uint32_t unixMode = 0x8100;
    if (!readOnly)
        unixMode |= 0x0080;
    if ((st.st_mode & S_IXUSR) != 0 || HasExecutableHeader(w.sourceFd, static_cast<uint64_t>(st.st_size)))
        unixMode |= 0x0040;
    w.externalAttributes = (unixMode << 16) | (windows & 0x37);
    return true;
}

void CloseSource(ZipWriter& w)
{
    if (w.ownsSource && w.sourceFd >= 0)
        close(w.sourceFd);
    w.sourceFd = -1;
    w.ownsSource = false;
}

bool EnsureDeflater(ZipWriter& w)
{
    if (!w.deflaterReady) {
        if (deflateInit2(&w.deflater, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return false;
        w.deflaterReady = true;
    } else if (deflateReset(&w.deflater) != Z_OK || deflateParams(&w.deflater, kLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
        return false;
    }
    if (!w.probeReady) {
        if (deflateInit2(&w.probe, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return false;
        w.probeReady = true;
        w.probeOutput.resize(deflateBound(&w.probe, kProbeSample) + 64);
    }
    return true;
}

bool LooksIncompressible(ZipWriter& w, const unsigned char* data, size_t size)
{
    if (size < 1024)
        return false;
    const size_t sample = size < kProbeSample ? size : kProbeSample;
    if (deflateReset(&w.probe) != Z_OK)
        return false;
    w.probe.next_in = const_cast<unsigned char*>(data);
    w.probe.avail_in = static_cast<uInt>(sample);
    w.probe.next_out = w.probeOutput.data();
    w.probe.avail_out = static_cast<uInt>(w.probeOutput.size());
    if (deflate(&w.probe, Z_FINISH) != Z_STREAM_END)
        return false;
    return w.probe.total_out * 100 >= sample * 97;
}

// Runs the deflater over its pending input with the given flush, straight into the output
// buffer. False on a write failure or a compressor error.
bool Drain(ZipWriter& w, int flush, uint64_t itemStart)
{
    z_stream& z = w.deflater;
    for (;;) {
        if (w.outputUsed == w.output.size() && !Flush(w))
            return false;
        const size_t room = w.output.size() - w.outputUsed;
        z.next_out = w.output.data() + w.outputUsed;
        z.avail_out = static_cast<uInt>(room);
        const int r = deflate(&z, flush);
        const size_t produced = room - z.avail_out;
        w.outputUsed += produced;
        w.bytesWritten += produced;
        if (r == Z_STREAM_ERROR)
            return false;
        if (w.bytesWritten - itemStart > kMax32 || w.bytesWritten > kMax32)
            return false;
        if (flush == Z_FINISH) {
            if (r == Z_STREAM_END)
                return true;
            continue;
        }
        if (z.avail_in == 0 && z.avail_out != 0)
            return true;
    }
}

bool SetLevel(ZipWriter& w, int level, int& current, uint64_t itemStart)
{
    if (level == current)
        return true;
    // Everything given so far is finished with the old level first, so deflateParams has no
    // pending input and cannot fail for lack of output room.
    if (!Drain(w, Z_BLOCK, itemStart))
        return false;
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (w.outputUsed == w.output.size() && !Flush(w))
            return false;
        const size_t room = w.output.size() - w.outputUsed;
        w.deflater.next_out = w.output.data() + w.outputUsed;
        w.deflater.avail_out = static_cast<uInt>(room);
        const int r = deflateParams(&w.deflater, level, Z_DEFAULT_STRATEGY);
        const size_t produced = room - w.deflater.avail_out;
        w.outputUsed += produced;
        w.bytesWritten += produced;
        if (r == Z_OK) {
            current = level;
            return true;
        }
        if (r != Z_BUF_ERROR || !Flush(w))
            return false;
    }
    return false;
}

// Segment `index` of the item (kSegment bytes from the item's start; the last may be shorter),
// stored as it is or deflated at the level its sample asks for. False on a write or compressor
// failure and when the item would not fit the 32-bit format.
bool CompressSegment(ZipWriter& w, const unsigned char* data, size_t size, uint64_t index)
{
    if (w.itemStored)
        return Put(w, data, size) && w.bytesWritten <= kMax32;
    bool incompressible;
    if (index < w.compressibleRun)
        incompressible = false;
    else if (index == w.compressibleRun && w.runEndsIncompressible)
        incompressible = true;
    else
        incompressible = LooksIncompressible(w, data, size);
    if (!SetLevel(w, incompressible ? 0 : kLevel, w.itemLevel, w.itemDataStart))
        return false;
    w.deflater.next_in = const_cast<unsigned char*>(data);
    w.deflater.avail_in = static_cast<uInt>(size);
    return Drain(w, Z_NO_FLUSH, w.itemDataStart);
}

// One segment of bytes read from the source: counted into the CRC, then compressed.
bool AddSegment(ZipWriter& w, const unsigned char* data, size_t size)
{
    const uint64_t index = w.bytesRead / kSegment;
    w.crc = Crc32(w.crc, data, size);
    w.bytesRead += size;
    if (w.bytesRead > kMax32)
        return false;
    return CompressSegment(w, data, size, index);
}

// Deflates the whole input in one call. The output buffer is mapped rather than allocated: it
// must be as large as the input could grow to, but only the pages written are ever touched.
bool DeflateWhole(ZipWriter& w, const unsigned char* data, size_t size)
{
    if (w.wholeCompressor == nullptr)
        w.wholeCompressor = libdeflate_alloc_compressor(kLevel);
    if (w.wholeCompressor == nullptr)
        return false;
    const size_t bound = libdeflate_deflate_compress_bound(w.wholeCompressor, size);
    void* out = mmap(nullptr, bound, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (out == MAP_FAILED)
        return false;
    const size_t produced = libdeflate_deflate_compress(w.wholeCompressor, data, size, out, bound);
    const bool ok =
        produced > 0 && w.bytesWritten + produced <= kMax32 && Put(w, static_cast<const unsigned char*>(out), produced);
    munmap(out, bound);
    w.itemWhole = ok;
    return ok;
}

// A deflated item's data from all of its source's bytes at once (the leading segments that
// w.compressibleRun counts already judged). When every segment's sample deflates well, the
// whole input goes through the faster whole-input compressor (which also finds matches across
// segments); otherwise through zlib segment by segment, so the segments that do not shrink pass
// through as stored blocks at little cost.
bool AddWholeData(ZipWriter& w, const unsigned char* data, size_t size)
{
    if (size > kMax32)
        return false;
    w.crc = Crc32(0, data, size);
    w.bytesRead = size;
    const uint64_t segments = (size + kSegment - 1) / kSegment;
    for (; w.compressibleRun < segments; ++w.compressibleRun) {
        const size_t at = static_cast<size_t>(w.compressibleRun * kSegment);
        if (LooksIncompressible(w, data + at, std::min(kSegment, size - at))) {
            w.runEndsIncompressible = true;
            break;
        }
    }
    if (!w.runEndsIncompressible)
        return DeflateWhole(w, data, size);
    for (uint64_t index = 0; index < segments; ++index) {
        const size_t at = static_cast<size_t>(index * kSegment);
        if (!CompressSegment(w, data + at, std::min(kSegment, size - at), index))
            return false;
    }
    return true;
}

// Streams the open source file into the item; false on any read, write or compressor failure.
bool ReadItemData(ZipWriter& w)
{
    for (;;) {
        const ssize_t n = ReadSome(w.sourceFd, w.transfer.data(), w.transfer.size());
        if (n < 0)
            return false;
        const size_t got = static_cast<size_t>(n);
        for (size_t at = 0; at < got; at += kSegment) {
            if (!AddSegment(w, w.transfer.data() + at, got - at < kSegment ? got - at : kSegment))
                return false;
        }
        if (got < w.transfer.size())
            return true;
    }
}

// The item's data from the open source: a non-empty regular file whose first segment deflates
// well is mapped and taken whole; anything else is read as a stream: an empty file (which may
// still yield bytes), one that cannot be mapped, a pipe or a device, a stored item, and a file
// that starts with data that does not shrink (a photo, an archive), whose mapping would cost
// more than the copy for nothing. False on any read, write or compressor failure.
bool AddSourceData(ZipWriter& w, const struct stat& st)
{
    if (!w.itemStored && S_ISREG(st.st_mode) && st.st_size > 0 && static_cast<uint64_t>(st.st_size) <= kMax32) {
        const size_t size = static_cast<size_t>(st.st_size);
        const size_t first = std::min(kSegment, size);
        // A file shorter than it said is read as it is, never mapped past its end.
        if (!PReadAll(w.sourceFd, w.transfer.data(), first, 0))
            return ReadItemData(w);
        if (LooksIncompressible(w, w.transfer.data(), first)) {
            w.runEndsIncompressible = true;
            return ReadItemData(w);
        }
        w.compressibleRun = 1;
        // Every page is read: mapping them at once spares a fault per page.
        void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, w.sourceFd, 0);
        if (mapped != MAP_FAILED) {
            const bool ok = AddWholeData(w, static_cast<const unsigned char*>(mapped), size);
            munmap(mapped, size);
            return ok;
        }
    }
    return ReadItemData(w);
}

// Ends the item's compressed data.
bool FinishItemData(ZipWriter& w)
{
    if (!w.itemStored && !w.itemWhole) {
        w.deflater.next_in = nullptr;
        w.deflater.avail_in = 0;
        if (!Drain(w, Z_FINISH, w.itemDataStart))
            return false;
    }
    w.compressedSize = w.bytesWritten - w.itemDataStart;
    return !w.outputFailed;
}

// Drops a failed item's bytes, so later items and the central directory keep their offsets
// small and the archive holds nothing that no entry describes.
void RewindTo(ZipWriter& w, uint64_t offset)
{
    Flush(w);
    w.outputFailed = false;
    if (ftruncate(w.fd, static_cast<off_t>(offset)) == 0 && lseek(w.fd, static_cast<off_t>(offset), SEEK_SET) >= 0) {
        w.bytesWritten = offset;
    } else {
        // The file cannot be cut back; keep appending after what is there.
        const off_t end = lseek(w.fd, 0, SEEK_END);
        w.bytesWritten = end < 0 ? w.bytesWritten : static_cast<uint64_t>(end);
    }
}

// The item's name as stored: UTF-8 with "/" for "\". 0 or kZipBadArguments.
uint32_t ItemName(const std::u16string& name, std::string& itemName)
{
    if (!ToUtf8(name, itemName))
        return kZipBadArguments;
    for (char& c : itemName)
        if (c == '\\')
            c = '/';
    if (itemName.empty() || itemName.size() > kMaxNameBytes || itemName.find('\0') != std::string::npos)
        return kZipBadArguments;
    return kZipOk;
}

// The times and attributes the item takes from its source (open in w.sourceFd).
void TakeSourceInfo(ZipWriter& w, const std::string& source, const struct stat& st)
{
    if (S_ISREG(st.st_mode)) {
        ReadSourceInfo(w, source, st);
    } else {
        w.expectedSize = -1;
        w.modificationTime = w.accessTime = w.creationTime = NowUnix();
        w.externalAttributes = 0x80000000u;
    }
    UnixTimeToDosDateTime(w.modificationTime, w.dosDate, w.dosTime);
    w.modificationTime = ClampUnixTimeToZipRange(w.modificationTime);
    w.accessTime = ClampUnixTimeToZipRange(w.accessTime);
    w.creationTime = ClampUnixTimeToZipRange(w.creationTime);
    w.item.dosDate = w.dosDate;
    w.item.dosTime = w.dosTime;
    w.item.externalAttributes = w.externalAttributes;
}

// Starts an item at the end of the archive: its local header, with the sizes still to follow
// (rewritten in place when the item ends). False when the header cannot be written; the caller
// then rewinds.
bool OpenItem(ZipWriter& w, std::string itemName, uint32_t knownSize)
{
    w.itemStored = IsStoredExtension(itemName);
    w.itemOffset = w.bytesWritten;
    w.itemLevel = kLevel;
    w.itemOpen = true;
    w.itemWhole = false;
    w.compressibleRun = 0;
    w.runEndsIncompressible = false;
    w.handedBytes = 0;
    w.handedCrc = 0;
    w.bytesRead = 0;
    w.crc = 0;
    w.compressedSize = 0;
    ZipWriterEntry& e = w.item;
    e.method = w.itemStored ? kMethodStored : kMethodDeflated;
    e.flags = kFlagSizesFollow | kFlagUtf8Name;
    e.localFlags = e.flags;
    e.compressedSize = w.itemStored ? knownSize : 0;
    e.uncompressedSize = knownSize;
    e.nameLength = static_cast<uint16_t>(itemName.size());
    e.name = std::move(itemName);
    e.localHeaderOffset = static_cast<uint32_t>(w.itemOffset);

    std::vector<unsigned char> header;
    LocalHeader(e, w, header);
    if (w.itemOffset > kMax32 || !Put(w, header.data(), header.size()))
        return false;
    w.itemDataStart = w.bytesWritten;
    return w.itemStored || EnsureDeflater(w);
}

// Drops the open item: the archive is as it was before it began.
void AbandonItem(ZipWriter& w)
{
    CloseSource(w);
    RewindTo(w, w.itemOffset);
    w.item = ZipWriterEntry();
    w.itemOpen = false;
    w.itemFailed = false;
}

// Rewrites the open item's local header with its sizes and CRC and adds its entry.
uint32_t CloseItem(ZipWriter& w)
{
    ZipWriterEntry& e = w.item;
    if (!w.itemStored)
        e.flags |= kFlagMaximumCompression;
    e.flags &= static_cast<uint16_t>(~kFlagSizesFollow);
    e.localFlags = e.flags;
    e.crc = w.crc;
    e.compressedSize = static_cast<uint32_t>(w.compressedSize);
    e.uncompressedSize = static_cast<uint32_t>(w.bytesRead);
    std::vector<unsigned char> header;
    LocalHeader(e, w, header);
    if (!Flush(w) || !PWriteAll(w.fd, header.data(), header.size(), w.itemOffset)) {
        AbandonItem(w);
        return kZipWriteError;
    }
    Put16(e.centralExtra, 0x5455);
    Put16(e.centralExtra + 2, 5);
    e.centralExtra[4] = 7;  // the local flags byte, although only the modification time follows
    Put32(e.centralExtra + 5, static_cast<uint32_t>(w.modificationTime));
    w.entries.push_back(std::move(e));
    e = ZipWriterEntry();
    w.itemOpen = false;
    return kZipOk;
}

// Opens `source` for reading into w.sourceFd; kZipCannotOpen when it cannot be opened, is a
// folder or is the archive itself (which would be read while it grows, up to the 4 GiB limit).
uint32_t OpenSource(ZipWriter& w, const std::string& source, struct stat& st)
{
    if (source.empty() || source.find('\0') != std::string::npos)
        return kZipCannotOpen;
    w.sourceFd = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (w.sourceFd < 0)
        return kZipCannotOpen;
    w.ownsSource = true;
    if (fstat(w.sourceFd, &st) != 0 || S_ISDIR(st.st_mode) ||
        (st.st_dev == w.archiveDevice && st.st_ino == w.archiveInode)) {
        CloseSource(w);
        return kZipCannotOpen;
    }
    return kZipOk;
}

uint32_t AddItem(ZipWriter& w, const std::u16string& name, const std::u16string& sourcePath)
{
    if (w.itemOpen)
        return kZipBadArguments;
    std::string itemName;
    std::string source;
    if (ItemName(name, itemName) != kZipOk)
        return kZipBadArguments;
    if (!ToUtf8(sourcePath, source))
        return kZipBadArguments;
    struct stat st {};
    if (OpenSource(w, source, st) != kZipOk)
        return kZipCannotOpen;
    if (w.entries.size() >= kMaxEntries || (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > kMax32)) {
        CloseSource(w);
        return kZipWriteError;
    }
    TakeSourceInfo(w, source, st);
    const uint32_t knownSize = w.expectedSize < 0 ? 0 : static_cast<uint32_t>(w.expectedSize);
    if (!OpenItem(w, std::move(itemName), knownSize) || !AddSourceData(w, st) || !FinishItemData(w)) {
        AbandonItem(w);
        return kZipWriteError;
    }
    CloseSource(w);
    return CloseItem(w);
}

uint32_t BeginStreamedItem(ZipWriter& w, const std::u16string& name)
{
    std::string itemName;
    if (w.itemOpen || ItemName(name, itemName) != kZipOk)
        return kZipBadArguments;
    if (w.entries.size() >= kMaxEntries)
        return kZipWriteError;
    w.itemFailed = false;
    if (!OpenItem(w, std::move(itemName), 0)) {
        AbandonItem(w);
        return kZipWriteError;
    }
    return kZipOk;
}

// The bytes handed over are only counted and checksummed: the item's data is compressed from
// the finished file at its end, whole, which is faster than compressing it piece by piece.
uint32_t WriteStreamedItem(ZipWriter& w, const unsigned char* data, size_t size)
{
    if (!w.itemOpen)
        return kZipBadArguments;
    if (w.itemFailed)
        return kZipWriteError;
    w.handedCrc = Crc32(w.handedCrc, data, size);
    w.handedBytes += size;
    if (w.handedBytes > kMax32) {
        w.itemFailed = true;
        return kZipWriteError;
    }
    return kZipOk;
}

uint32_t EndStreamedItem(ZipWriter& w, const std::u16string& sourcePath)
{
    if (!w.itemOpen)
        return kZipBadArguments;
    std::string source;
    if (!ToUtf8(sourcePath, source)) {
        AbandonItem(w);
        return kZipBadArguments;
    }
    if (w.itemFailed) {
        AbandonItem(w);
        return kZipWriteError;
    }
    struct stat st {};
    if (OpenSource(w, source, st) != kZipOk || !S_ISREG(st.st_mode)) {
        AbandonItem(w);
        return kZipCannotOpen;
    }
    // The entry describes that file: it must hold exactly the bytes handed over, or the archive
    // would claim data its writer never gave.
    if (static_cast<uint64_t>(st.st_size) != w.handedBytes) {
        AbandonItem(w);
        return kZipWriteError;
    }
    TakeSourceInfo(w, source, st);
    const bool added = AddSourceData(w, st);
    CloseSource(w);
    if (!added || w.bytesRead != w.handedBytes || w.crc != w.handedCrc || !FinishItemData(w)) {
        AbandonItem(w);
        return kZipWriteError;
    }
    return CloseItem(w);
}

void FreeWriter(ZipWriter* w)
{
    if (w->deflaterReady)
        deflateEnd(&w->deflater);
    if (w->probeReady)
        deflateEnd(&w->probe);
    if (w->wholeCompressor != nullptr)
        libdeflate_free_compressor(w->wholeCompressor);
    delete w;
}

}  // namespace

ZipHandle* CreateZipArchive(const std::u16string& path)
{
    std::string target;
    if (!ToUtf8(path, target)) {
        SetZipWriterLastResult(kZipCannotOpen);
        return nullptr;
    }
    struct stat st {};
    if (target.empty() || target.find('\0') != std::string::npos ||
        (stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
        SetZipWriterLastResult(kZipCannotOpen);
        return nullptr;
    }
    // Replacing the last good file safely is the caller's part (it writes beside the target and
    // renames); here the file is simply created or emptied.
    const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, NewFileMode(target));
    if (fd < 0) {
        SetZipWriterLastResult(kZipCannotOpen);
        return nullptr;
    }
    auto* w = new ZipWriter;
    w->fd = fd;
    if (fstat(fd, &st) == 0) {
        w->archiveDevice = st.st_dev;
        w->archiveInode = st.st_ino;
    }
    w->transfer.resize(kReadChunk);
    w->output.resize(kOutputBuffer);
    auto* handle = new ZipHandle;
    handle->kind = kZipHandleWrite;
    handle->writer = w;
    SetZipWriterLastResult(kZipOk);
    return handle;
}

uint32_t AddToZipArchive(ZipHandle* handle, const std::u16string& name, const std::u16string& sourcePath)
{
    uint32_t result;
    if (handle == nullptr)
        result = kZipBadArguments;
    else if (handle->kind != kZipHandleWrite || handle->writer == nullptr)
        result = kZipMixedHandles;
    else
        result = AddItem(*handle->writer, name, sourcePath);
    SetZipWriterLastResult(result);
    return result;
}

namespace {

// The writer of a handle for the item calls: null (with the code) for a null or reading handle.
ZipWriter* WriterOf(ZipHandle* handle, uint32_t& code)
{
    code = kZipOk;
    if (handle == nullptr)
        code = kZipBadArguments;
    else if (handle->kind != kZipHandleWrite || handle->writer == nullptr)
        code = kZipMixedHandles;
    return code == kZipOk ? handle->writer : nullptr;
}

// One item call on the handle's writer, its result kept as the last one.
template <typename Step>
uint32_t OnWriter(ZipHandle* handle, Step step)
{
    uint32_t result;
    if (ZipWriter* w = WriterOf(handle, result))
        result = step(*w);
    SetZipWriterLastResult(result);
    return result;
}

}  // namespace

uint32_t BeginZipArchiveItem(ZipHandle* handle, const std::u16string& name)
{
    return OnWriter(handle, [&](ZipWriter& w) { return BeginStreamedItem(w, name); });
}

uint32_t WriteZipArchiveItem(ZipHandle* handle, std::string_view bytes)
{
    return OnWriter(handle, [&](ZipWriter& w) {
        return WriteStreamedItem(w, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    });
}

uint32_t EndZipArchiveItem(ZipHandle* handle, const std::u16string& sourcePath)
{
    return OnWriter(handle, [&](ZipWriter& w) { return EndStreamedItem(w, sourcePath); });
}

void AbandonZipArchiveItem(ZipHandle* handle)
{
    uint32_t result;
    ZipWriter* w = WriterOf(handle, result);
    if (w != nullptr && w->itemOpen)
        AbandonItem(*w);
}

uint32_t CloseZipWriter(ZipHandle* handle)
{
    if (handle == nullptr) {
        SetZipWriterLastResult(kZipBadArguments);
        return kZipBadArguments;
    }
    if (handle->kind != kZipHandleWrite || handle->writer == nullptr) {
        SetZipWriterLastResult(kZipMixedHandles);
        return kZipMixedHandles;
    }
    ZipWriter& w = *handle->writer;
    // An item still open has no entry: its bytes go.
    if (w.itemOpen)
        AbandonItem(w);
    bool ok = true;
    const uint64_t centralStart = w.bytesWritten;
    std::vector<unsigned char> header;
    for (const ZipWriterEntry& e : w.entries) {
        CentralHeader(e, header);
        if (!Put(w, header.data(), header.size())) {
            ok = false;
            break;
        }
    }
    if (ok) {
        const uint64_t centralSize = w.bytesWritten - centralStart;
        unsigned char end[22] = {};
        Put32(end, kEndRecordSignature);
        Put16(end + 8, static_cast<uint16_t>(w.entries.size()));
        Put16(end + 10, static_cast<uint16_t>(w.entries.size()));
        Put32(end + 12, static_cast<uint32_t>(centralSize));
        Put32(end + 16, static_cast<uint32_t>(centralStart));
        // Past 4 GiB the 32-bit offsets would point at the wrong bytes.
        ok = centralStart <= kMax32 && centralSize <= kMax32 && Put(w, end, sizeof end);
    }
    ok = Flush(w) && ok;
    ok = close(w.fd) == 0 && ok;
    w.fd = -1;
    FreeWriter(handle->writer);
    handle->writer = nullptr;
    handle->kind = 0;
    delete handle;
    const uint32_t result = ok ? kZipOk : kZipWriteError;
    SetZipWriterLastResult(result);
    return result;
}
