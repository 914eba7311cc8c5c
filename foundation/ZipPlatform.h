#pragma once

// The file services the zip writer and reader stand on, over POSIX: little-endian record
// fields, whole reads and writes, DOS date and time, file times, name code pages, and creating
// files strictly below a folder.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Little-endian 16- and 32-bit fields of zip records.
inline uint16_t GetLE16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t GetLE32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Whole reads and writes: each retries interrupted and short calls and is false on an error or
// when the file ends first. The p- forms work at `offset` and leave the file position alone.
bool WriteAll(int fd, const unsigned char* data, size_t size);
bool PWriteAll(int fd, const unsigned char* data, size_t size, uint64_t offset);
bool PReadAll(int fd, unsigned char* data, size_t size, uint64_t offset);

// DOS date and time (local time) of a Unix time. Dates before 1980 give 1980-01-01 00:00:00,
// dates after 2107 give 2107-12-31 23:59:58.
void UnixTimeToDosDateTime(int64_t unixSeconds, uint16_t& dosDate, uint16_t& dosTime);
// The Unix time of a DOS date and time read as local time.
int64_t DosDateTimeToUnixTime(uint16_t dosDate, uint16_t dosTime);
// A time whose local date lies before 1970 becomes the same time of day on 1970-01-01, one
// after 2037 the same time of day on 2037-12-31, so it fits the 32-bit extended timestamp.
int64_t ClampUnixTimeToZipRange(int64_t unixSeconds);

// Windows file times: 100-nanosecond units since 1601-01-01 UTC.
int64_t UnixTimeToFileTime(int64_t unixSeconds);
int64_t FileTimeToUnixTime(int64_t fileTime);

// The UTF-8 text of a name stored in code page 437.
std::string Cp437ToUtf8(const std::string& bytes);
// The UTF-8 text of a name stored in Windows code page 1252 (the ANSI code page of western
// Windows systems, in which Windows archivers of version 2.x wrote names).
std::string Cp1252ToUtf8(const std::string& bytes);
// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF).
bool IsStrictUtf8(const std::string& bytes);
// The UTF-8 text of a name or path given as UTF-16; false when it holds a lone surrogate.
bool ToUtf8(const std::u16string& text, std::string& out);

// Splits a relative item path ("/" separators) into its components. False when the path is
// absolute, starts with a drive letter ("C:"), contains a ".." step or a zero byte, or has no
// component left; empty and "." components are dropped. `leaves`, when given, tells the refusals
// apart: true for a path that would leave the folder (absolute, a drive, a ".." step).
bool SplitSafeZipPath(const std::string& path, std::vector<std::string>& components, bool* leaves = nullptr);

// Opens (creating the missing ones with `mode` when `create`) the folders `components` below the
// folder `baseFd`, one step at a time, never following a symbolic link. Returns a folder
// descriptor (the caller closes it; baseFd itself is duplicated for no components) or -1, with
// errno saying why. `mayMake`, when given, is asked before each folder is made and refuses it by
// returning false.
int OpenFolderBelow(int baseFd, const std::vector<std::string>& components, bool create, mode_t mode = 0777,
                    const std::function<bool()>& mayMake = {});
