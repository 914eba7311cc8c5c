#pragma once

// What the zip writer and the zip reader share: the handle a caller holds, the result codes
// and their messages.

#include <cstddef>
#include <cstdint>

struct ZipReader;
struct ZipWriter;

// Result codes: 0 for success. Only the named ones are produced; FormatZipResult knows the
// whole table.
constexpr uint32_t kZipOk = 0;
constexpr uint32_t kZipCannotOpen = 0x200;      // "Couldn't create/open file"
constexpr uint32_t kZipWriteError = 0x400;      // "Error writing to file"
constexpr uint32_t kZipCorrupt = 0x700;         // "Zipfile is corrupt or not a zipfile"
constexpr uint32_t kZipReadError = 0x800;       // "Error reading file"
constexpr uint32_t kZipBadArguments = 0x10000;  // "Caller: faulty arguments"
constexpr uint32_t kZipMixedHandles = 0x80000;  // "Caller: mixing creation and opening of zip"

// Passed to FormatZipResult to get the message of the writer's last result.
constexpr uint32_t kZipWriterLastResult = 1;

constexpr int32_t kZipHandleRead = 1;
constexpr int32_t kZipHandleWrite = 2;

// Created by CreateZipArchive or OpenZipArchive and owned by the caller until it is passed to
// the matching close operation (CloseZipWriter / CloseZipReader), which frees it.
struct ZipHandle {
    int32_t kind = 0;  // kZipHandleRead or kZipHandleWrite
    ZipReader* reader = nullptr;
    ZipWriter* writer = nullptr;
};

// The message of a result code; code 1 stands for the writer's last result. Returns the
// message's length in bytes; when buffer is non-null and size non-zero, copies at most
// size - 1 bytes of it followed by a zero byte.
size_t FormatZipResult(uint32_t code, char* buffer, size_t size);

// The last results of the calling thread.
uint32_t GetZipWriterLastResult();
uint32_t GetZipReaderLastResult();
void SetZipWriterLastResult(uint32_t code);
void SetZipReaderLastResult(uint32_t code);
