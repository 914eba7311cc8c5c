#pragma once

// Writes a ZIP archive (single disk, 32-bit fields, no Zip64) from files on disk, one item per
// call, and finishes it with a central directory. Names are stored as UTF-8 (flag bit 11).
// Items are deflated (raw deflate, level 8) unless their name carries the extension of an
// archive format that is already compressed, which is stored.

#include <cstdint>
#include <string>

#include "foundation/ZipHandle.h"

// Creates (or replaces) the archive file. Null when it cannot be created (last result 0x200).
ZipHandle* CreateZipArchive(const std::u16string& path);

// Adds the file at sourcePath as the item `name` ("\" in the name is written as "/").
// 0 on success; 0x10000 for a null handle or a name that is empty, not valid UTF-16 or longer
// than 259 UTF-8 bytes; 0x80000 for a reading handle; 0x200 when the source cannot be opened or
// is not a file; 0x400 when writing fails or the item would not fit the 32-bit format (4 GiB,
// 65535 items). A failed addition leaves the items before it intact and the writer usable.
uint32_t AddToZipArchive(ZipHandle* handle, const std::u16string& name, const std::u16string& sourcePath);

// Writes the central directory and the end record, closes the file and frees the handle.
// 0 or 0x400; 0x10000 for a null handle; 0x80000 for a reading handle (left untouched).
uint32_t CloseZipWriter(ZipHandle* handle);
