#pragma once

// Writes a ZIP archive (single disk, 32-bit fields, no Zip64) from files on disk, one item per
// call (or from bytes handed over as a file is written, see BeginZipArchiveItem), and finishes it
// with a central directory. Names are stored as UTF-8 (flag bit 11).
// Items are deflated (raw deflate, level 8) unless their name carries the extension of an
// archive format that is already compressed, which is stored.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/ZipHandle.h"

// Creates (or replaces) the archive file, the owner's alone in a private folder (PrivateFolders.h).
// Null when it cannot be created (last result 0x200).
ZipHandle* CreateZipArchive(const std::u16string& path);

// Adds the file at sourcePath as the item `name` ("\" in the name is written as "/").
// 0 on success; 0x10000 for a null handle or a name that is empty, not valid UTF-16 or longer
// than 259 UTF-8 bytes; 0x80000 for a reading handle; 0x200 when the source cannot be opened or
// is not a file; 0x400 when writing fails or the item would not fit the 32-bit format (4 GiB,
// 65535 items). A failed addition leaves the items before it intact and the writer usable.
uint32_t AddToZipArchive(ZipHandle* handle, const std::u16string& name, const std::u16string& sourcePath);

// An item whose bytes are handed over as they are made, for a file being written at the same
// time: the bytes are counted and checksummed, and once that file is complete EndZipArchiveItem
// compresses it whole, takes its times and attributes, and the archive holds the same bytes
// AddToZipArchive would have written for it. One item is open at a time; AddToZipArchive and
// another Begin are refused (0x10000) until it ends or is abandoned.
// Begin: 0; 0x10000 for a null handle or a bad name (as AddToZipArchive), 0x80000 for a reading
// handle; 0x400 when the item cannot be started (nothing is left of it).
uint32_t BeginZipArchiveItem(ZipHandle* handle, const std::u16string& name);
// Appends bytes to the open item: 0; 0x10000 when no item is open; 0x400 once the item would
// pass the 32-bit format's 4 GiB (it can then only be ended, which fails, or abandoned).
uint32_t WriteZipArchiveItem(ZipHandle* handle, std::string_view bytes);
// Ends the open item with the data, times and attributes of the regular file at sourcePath,
// which must hold exactly the bytes handed over: 0; 0x200 when it cannot be opened or is not a
// regular file; 0x400 when its length or CRC-32 differs from theirs or writing fails; 0x10000
// when no item is open. On failure the item's bytes are dropped and the writer stays usable.
uint32_t EndZipArchiveItem(ZipHandle* handle, const std::u16string& sourcePath);
// Drops the open item's bytes, if an item is open; the writer stays usable.
void AbandonZipArchiveItem(ZipHandle* handle);

// Writes the central directory and the end record, closes the file and frees the handle.
// 0 or 0x400; 0x10000 for a null handle; 0x80000 for a reading handle (left untouched).
uint32_t CloseZipWriter(ZipHandle* handle);
