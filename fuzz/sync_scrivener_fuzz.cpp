// Reads arbitrary bytes as the ".scrivx" of a project package and opens it. Nothing may crash or
// trip a sanitizer; a project that opens is walked, saved and closed, and every file the save
// writes must stay inside the package.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundation/OVDocumentError.h"
#include "foundation/OVGTKPlatformServices.h"
#include "sync/OVScrivenerProject.h"
#include "timeline/OVSyncItem.h"

namespace {

const char* const kName = "sync_scrivener_fuzz";
constexpr size_t kMaxBytes = 1 << 20;

// One folder per process; the package is its only entry.
const std::filesystem::path& Root()
{
    static const std::filesystem::path root = [] {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("orvel-scrivener-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(Root(), ignored);
        });
        return path;
    }();
    return root;
}

void Walk(const std::vector<OVSyncItem*>& items, int depth)
{
    for (OVSyncItem* item : items) {
        static_cast<void>(item->GetTitle().size() + item->GetType().size() + item->GetPath().size());
        if (depth < 64)
            Walk(item->GetChildren(), depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxBytes)
        return 0;
    // The program's own file services, as the connector finds them at run time.
    static OVGTKPlatformServices services;
    gPlatformServices = &services;
    const std::filesystem::path package = Root() / "Fuzz.scriv";
    std::error_code ignored;
    std::filesystem::remove_all(package, ignored);
    std::filesystem::create_directories(package / "Files");
    {
        std::ofstream out(package / "Fuzz.scrivx", std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    OVDocumentError error;
    std::unique_ptr<OVSyncProject> project = OVScrivenerProject::Create(nullptr, package.string(), error);
    if (project) {
        Walk(project->GetRootItems(), 0);
        project->Save();
        project->Close();
    }
    // Only the package's own folder may have been written to.
    for (const auto& entry : std::filesystem::directory_iterator(Root())) {
        if (entry.path() != package) {
            std::fprintf(stderr, "%s: wrote outside the package: %s\n", kName, entry.path().c_str());
            std::abort();
        }
    }
    return 0;
}
