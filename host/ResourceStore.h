#pragma once

// The program's resources: every page, script, style sheet, font, image, standard template and
// example document, compiled into the program as a GResource bundle from web/ (and the page
// build's output). The resource table names each file by a relative path and a numeric id; the
// internal application host serves by path, and native code reads resources into strings or
// copies them into files. Bytes are stored uncompressed, so serving reads them in place.

#include <gio/gio.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>

// One row of the resource table: a relative path ("/" separators, no leading "/") and its id.
struct OVResourcePathEntry {
    const char* path;
    int resourceId;
};

inline constexpr size_t kResourceTableSize = 306;
// The table in lookup order (from web/resources.list); the first equal path wins.
const std::array<OVResourcePathEntry, kResourceTableSize>& ResourcePathTable();

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using InputStreamPtr = std::unique_ptr<GInputStream, GObjectUnref>;

// Leading "?" characters dropped, the rest cut at its first "?", then compared byte for byte
// with the table's paths; 0 when no row matches or the path is empty.
int FindResourceIdForPath(std::string_view path);
// The bytes of a resource, in place and valid for the life of the program. False when the id
// names no row, the bundle has no file for it, or the file is empty.
bool LoadResourceData(int resourceId, const void*& data, size_t& size);
// A stream over a resource's bytes (not copied), or null. `size` receives the length.
InputStreamPtr CreateStreamForResource(std::string_view path, size_t* size = nullptr);
// An exact copy of the resource's bytes.
bool LoadResourceString(std::string_view path, std::string& text);
// Writes the resource's bytes into the file, atomically: false on any failure, and then a file
// that was there before is left as it was.
bool SaveResourceToFile(std::string_view path, const std::string& destination);

// For tests: a bundle looked up ahead of the program's own, keyed by the table's paths, so a
// test can serve pages of its own under the program's paths. Never used by the program.
void AddResourceOverlay(GResource* bundle);
