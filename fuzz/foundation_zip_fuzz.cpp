// Feeds arbitrary bytes to the zip reader as an archive and extracts every item: nothing may
// crash, and nothing may appear outside the destination folder.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/TextUtils.h"
#include "foundation/ZipReader.h"

namespace fs = std::filesystem;

namespace {

struct Sandbox {
    fs::path root;  // holds input.zip and dest/ only
    fs::path archive;
    fs::path dest;
    Sandbox()
    {
        std::string pattern = (fs::temp_directory_path() / "orvel-zip-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            abort();
        root = pattern;
        archive = root / "input.zip";
        dest = root / "dest";
        fs::create_directories(dest);
    }
    ~Sandbox()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Sandbox box;
    {
        std::ofstream out(box.archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ZipHandle* handle = OpenZipArchive(Utf8ToWide(box.archive.string()), Utf8ToWide(box.dest.string()));
    if (handle != nullptr) {
        // As the program bounds an expansion; a run never makes more than this.
        SetZipExtractionLimits(handle, {.bytes = 16 << 20, .inodes = 1024, .folders = 256});
        ZipArchiveItem count;
        GetZipArchiveItem(handle, -1, count);
        // Bounded so that an archive claiming 65535 items still runs quickly.
        for (int32_t i = 0; i < count.index && i < 64; ++i) {
            ZipArchiveItem item;
            if (GetZipArchiveItem(handle, i, item) == kZipOk)
                ExtractZipArchiveItem(handle, i, item.name);
        }
        if (count.index > 0)
            ExtractZipArchiveItem(handle, count.index - 1, u"fixed-name");
        CloseZipReader(handle);
    }
    for (const auto& entry : fs::directory_iterator(box.root)) {
        const fs::path name = entry.path().filename();
        if (name != "input.zip" && name != "dest")
            abort();  // an item escaped the destination
    }
    std::error_code ec;
    fs::remove_all(box.dest, ec);
    fs::create_directories(box.dest);
    return 0;
}
