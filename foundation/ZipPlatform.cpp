/*
 * Wraps POSIX descriptor calls and converts the times, names and paths found in zip archives. The
 * read and write functions share one loop that carries on after short or interrupted calls. Local
 * calendar conversions go through localtime_r and mktime, so their results depend on the system's
 * time zone, while file times are plain arithmetic. An item path is first split into checked
 * components, which OpenFolderBelow can then open or create one at a time below a base folder.
 */
#include "foundation/ZipPlatform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <exception>

#include "foundation/TextUtils.h"

namespace {

// 134774 days lie between 1601-01-01 and 1970-01-01, which is 11644473600 seconds of 10000000
// units each.
constexpr int64_t kFileTimeUnixEpoch = 116444736000000000LL;  // 1970-01-01 in file-time units
constexpr int64_t kFileTimeUnitsPerSecond = 10000000LL;

// Calls `transfer(data, size, offset)` until all of `size` is done; a call that moves nothing
// means the file ended (or cannot take more), which counts as a failure.
template <typename Byte, typename Transfer>
bool TransferAll(Byte* data, size_t size, uint64_t offset, Transfer transfer)
{
    while (size > 0) {
        const ssize_t n = transfer(data, size, offset);
        // An interrupted call moved nothing, so the same range is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // After a short call the rest is asked for: if 4 of 10 bytes moved, the next call gets
        // data + 4, size 6 and offset + 4.
        data += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

bool LocalTime(int64_t unixSeconds, std::tm& out)
{
    const time_t t = static_cast<time_t>(unixSeconds);
    return localtime_r(&t, &out) != nullptr;
}

// mktime for a broken-down local time whose daylight-saving state the system decides.
int64_t FromLocal(std::tm tm)
{
    // The argument is a copy, so the fields mktime normalises do not reach the caller.
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}

// Code page 437, bytes 0x80 to 0xFF.
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Code page 1252, bytes 0x80 to 0x9F; the five unassigned bytes keep their C1 control value,
// as Windows' own conversion does. 0xA0 to 0xFF equal Latin-1.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

bool WriteAll(int fd, const unsigned char* data, size_t size)
{
    // The offset is ignored here: write continues from the descriptor's own file position, which
    // each call advances.
    return TransferAll(data, size, 0, [fd](const unsigned char* d, size_t n, uint64_t) { return write(fd, d, n); });
}

bool PWriteAll(int fd, const unsigned char* data, size_t size, uint64_t offset)
{
    return TransferAll(data, size, offset, [fd](const unsigned char* d, size_t n, uint64_t at) {
        return pwrite(fd, d, n, static_cast<off_t>(at));
    });
}

bool PReadAll(int fd, unsigned char* data, size_t size, uint64_t offset)
{
    return TransferAll(data, size, offset, [fd](unsigned char* d, size_t n, uint64_t at) {
        return pread(fd, d, n, static_cast<off_t>(at));
    });
}

void UnixTimeToDosDateTime(int64_t unixSeconds, uint16_t& dosDate, uint16_t& dosTime)
{
    std::tm tm{};
    // tm_year counts from 1900, so 80 is 1980, the earliest year the DOS date can hold.
    if (!LocalTime(unixSeconds, tm) || tm.tm_year < 80) {
        dosDate = (1 << 5) | 1;  // 1980-01-01
        dosTime = 0;
        return;
    }
    // The year field has 7 bits, so 1980 + 127 = 2107 is the last year that fits.
    if (tm.tm_year > 207) {
        dosDate = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
        // Seconds are stored halved, so 29 stands for 58, the largest even second.
        dosTime = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
        return;
    }
    // Year in bits 9 to 15, month in 5 to 8, day in 0 to 4: 2024-03-15 gives (44 << 9) | (3 << 5)
    // | 15 = 0x586F. tm_mon starts at 0, hence the + 1.
    dosDate = static_cast<uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    // A leap second (60) would overflow the 5-bit field.
    const int seconds = tm.tm_sec > 59 ? 59 : tm.tm_sec;
    // Halving drops odd seconds: 13:45:31 is stored with 15 and reads back as 13:45:30.
    dosTime = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (seconds / 2));
}

int64_t DosDateTimeToUnixTime(uint16_t dosDate, uint16_t dosTime)
{
    std::tm tm{};
    tm.tm_year = ((dosDate >> 9) & 0x7F) + 80;
    tm.tm_mon = ((dosDate >> 5) & 0x0F) - 1;
    tm.tm_mday = dosDate & 0x1F;
    tm.tm_hour = (dosTime >> 11) & 0x1F;
    tm.tm_min = (dosTime >> 5) & 0x3F;
    tm.tm_sec = (dosTime & 0x1F) * 2;
    // mktime normalises out-of-range fields (month 0, day 0) instead of failing.
    return FromLocal(tm);
}

int64_t ClampUnixTimeToZipRange(int64_t unixSeconds)
{
    std::tm tm{};
    // localtime_r fails when the year does not fit the tm field, so the time is far outside the
    // range and its sign tells which end to use.
    if (!LocalTime(unixSeconds, tm))
        return unixSeconds < 0 ? 0 : 0x7FFFFFFF;
    // Only the date is replaced; hour, minute and second stay in tm, and FromLocal works out
    // daylight saving afresh for the new date.
    if (tm.tm_year < 70) {
        tm.tm_year = 70;
        tm.tm_mon = 0;
        tm.tm_mday = 1;
    } else if (tm.tm_year > 137) {
        tm.tm_year = 137;
        tm.tm_mon = 11;
        tm.tm_mday = 31;
    } else {
        return unixSeconds;
    }
    int64_t clamped = FromLocal(tm);
    // West of Greenwich, 1970-01-01 local can still be before the epoch in UTC.
    if (clamped < 0)
        clamped = 0;
    if (clamped > 0x7FFFFFFF)
        clamped = 0x7FFFFFFF;
    return clamped;
}

int64_t UnixTimeToFileTime(int64_t unixSeconds)
{
    return unixSeconds * kFileTimeUnitsPerSecond + kFileTimeUnixEpoch;
}

int64_t FileTimeToUnixTime(int64_t fileTime)
{
    const int64_t units = fileTime - kFileTimeUnixEpoch;
    // Round toward minus infinity so times before 1970 keep their second.
    int64_t seconds = units / kFileTimeUnitsPerSecond;
    // Division truncates toward zero: -1 unit gives quotient 0 and remainder -1, which becomes
    // second -1. Exactly -10000000 units leaves no remainder and stays at -1.
    if (units % kFileTimeUnitsPerSecond < 0)
        --seconds;
    return seconds;
}

std::string Cp437ToUtf8(const std::string& bytes)
{
    std::string out;
    // Only a first guess at the capacity: characters from U+0800 up take three bytes in UTF-8, and
    // the string grows if needed.
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        if (c < 0x80)
            out += static_cast<char>(c);
        else
            AppendUtf8(out, kCp437High[c - 0x80]);
    }
    return out;
}

std::string Cp1252ToUtf8(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0xA0)
            AppendUtf8(out, kCp1252High[c - 0x80]);
        else
            AppendUtf8(out, c);
    }
    return out;
}

bool IsStrictUtf8(const std::string& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length;
        char32_t cp;
        // The lead byte gives the sequence length and the top bits of the code point. For E2 82 AC
        // the length is 3 and cp goes from 0x2 to 0x82 to 0x20AC.
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            cp = c & 0x07;
        } else {
            // A continuation byte with no lead before it, or a byte from 0xF8 up.
            return false;
        }
        // Checked before the continuation bytes are read, so a sequence cut off at the end of the
        // string fails without reading past it.
        if (i + length > n)
            return false;
        for (size_t k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Indexed by sequence length: the smallest code point that needs that many bytes. C0 80
        // decodes to 0, which is below 0x80, so it is refused as overlong.
        static constexpr char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

bool SplitSafeZipPath(const std::string& path, std::vector<std::string>& components, bool* leaves)
{
    components.clear();
    bool leaving = false;
    if (leaves == nullptr)
        leaves = &leaving;
    *leaves = !path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() >= 2 && path[1] == ':'));
    // A zero byte would end the name early once a component is passed on as a C string. It is
    // refused without setting leaves.
    if (path.empty() || *leaves || path.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    // Both slashes separate, so "a//./b\c" gives a, b and c. With a trailing slash, start equals
    // the size for one last round, whose empty part is dropped.
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "..") {
            *leaves = true;
            // Components found before the ".." stay in the vector, so its content counts only when
            // the result is true.
            return false;
        }
        if (!part.empty() && part != ".")
            components.push_back(std::move(part));
        start = end + 1;
    }
    return !components.empty();
}

int OpenFolderBelow(int baseFd, const std::vector<std::string>& components, bool create, mode_t mode,
                    const std::function<bool()>& mayMake)
{
    // Working on a duplicate lets the loop close each folder it steps out of without closing the
    // caller's baseFd.
    int fd = fcntl(baseFd, F_DUPFD_CLOEXEC, 0);
    for (const std::string& part : components) {
        // Catches a failed duplication as well as a step that could not be opened in the previous
        // round.
        if (fd < 0)
            return -1;
        // O_NOFOLLOW covers only the last name of a path. Opening one component per call therefore
        // applies it to every step, provided that no component contains a slash.
        constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int next = openat(fd, part.c_str(), kFlags);
        if (next < 0 && errno == ENOENT && create) {
            if (mayMake && !mayMake()) {
                // A refusal by mayMake is reported to the caller as a full disk.
                errno = ENOSPC;
            } else if (mkdirat(fd, part.c_str(), mode) == 0 || errno == EEXIST) {
                // EEXIST means something else created the name since the first openat. Opening it
                // with the same flags still rejects a link or a plain file.
                next = openat(fd, part.c_str(), kFlags);
            }
        }
        // Closing a folder read-only cannot fail in a way that matters; errno stays the one that
        // says why the next step could not be opened.
        const int number = errno;
        close(fd);
        errno = number;
        fd = next;
    }
    return fd;
}

bool ToUtf8(const std::u16string& text, std::string& out)
{
    // Exceptions end here as a plain false, and out keeps its old text because the assignment is
    // not reached when the conversion throws.
    try {
        out = WideToUtf8(text);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}
