// Zipping and unzipping a document's working folder: one 50 MB JSON-like text file and forty
// 5 MB files of incompressible data (attachments such as photos), beside Info-ZIP's `zip -8 -r`
// and `unzip` on the same folder. The folder is generated once into a temporary folder.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "foundation/TextUtils.h"
#include "foundation/ZipReader.h"
#include "foundation/ZipWriter.h"

namespace fs = std::filesystem;

namespace {

// Holds the generated input and the outputs of the benchmarks. The constructor fills files as it
// writes them, and the destructor removes the whole tree, archives and extracted copies included.
struct WorkFolder {
    fs::path root;  // holds work/, the archives and the extraction folders
    fs::path work;
    std::vector<std::string> files;  // names relative to work/

    WorkFolder()
    {
        // mkdtemp replaces the X characters in place, so it needs a writable buffer; afterwards
        // pattern holds the real path.
        std::string pattern = (fs::temp_directory_path() / "orvel-zip-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        root = pattern;
        work = root / "work";
        fs::create_directories(work / "attachments");
        // The fixed seed gives the same file contents on each run, which keeps archive sizes
        // comparable.
        std::mt19937_64 gen(42);

        std::string json;
        // The text overshoots 50 MiB by less than one record, so 51 MiB of reserve avoids
        // reallocation while it grows.
        json.reserve(51 * 1024 * 1024);
        const char* const words[] = {"meeting", "launch", "review", "draft", "court", "hearing", "chapter", "scene"};
        for (uint64_t i = 0; json.size() < 50u * 1024 * 1024; ++i) {
            // One draw feeds several fields: bits 0 to 2 pick the title word, bits 8 to 10 the
            // tag, and two higher groups the words of the notes.
            const uint64_t r = gen();
            json += "{\"guid\":\"" + std::to_string(r) + "\",\"title\":\"" + words[r % 8] + " " + std::to_string(i) +
                    "\",\"rangeValues\":[{\"start\":" + std::to_string(r % 100000000) +
                    ",\"precision\":5}],\"tags\":[\"" + words[(r >> 8) % 8] + "\"],\"notes\":\"" +
                    words[(r >> 16) % 8] + " with " + words[(r >> 24) % 8] + "\"},\n";
        }
        Write("timeline.json", json);
        std::string noise(5u * 1024 * 1024, '\0');
        for (int f = 0; f < 40; ++f) {
            // 5 MiB is a multiple of 8, so the last copy ends exactly at the end of the buffer. It
            // is refilled for each image, so the files differ.
            for (size_t i = 0; i < noise.size(); i += 8) {
                const uint64_t r = gen();
                std::memcpy(&noise[i], &r, 8);
            }
            Write("attachments/image" + std::to_string(f) + ".jpg", noise);
        }
    }
    ~WorkFolder()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // Opening the stream creates no directories, so the folder part of name must exist already.
    void Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream out(work / name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        files.push_back(name);
    }
};

// Generates the folder on the first call. The benchmarks call this before their timed loops, so
// that cost stays out of the measurements.
WorkFolder& Folder()
{
    static WorkFolder folder;
    return folder;
}

// Built by appending: GCC 12 warns falsely (-Wrestrict) on `"'" + std::string` at -O3.
std::string Quote(const fs::path& p)
{
    std::string quoted = "'";
    quoted += p.string();
    quoted += '\'';
    return quoted;
}

void ZipWithOurs(const fs::path& archive)
{
    WorkFolder& f = Folder();
    ZipHandle* handle = CreateZipArchive(Utf8ToWide(archive.string()));
    if (handle == nullptr)
        std::abort();
    // The "work/" prefix matches the entry names Info-ZIP gives when it zips work from root.
    for (const std::string& name : f.files)
        if (AddToZipArchive(handle, Utf8ToWide("work/" + name), Utf8ToWide((f.work / name).string())) != kZipOk)
            std::abort();
    if (CloseZipWriter(handle) != kZipOk)
        std::abort();
}

void BM_ZipFolder(benchmark::State& state)
{
    const fs::path archive = Folder().root / "ours.zip";
    for (auto _ : state)
        ZipWithOurs(archive);
    state.counters["archive_MB"] = static_cast<double>(fs::file_size(archive)) / 1e6;
}

void BM_InfoZipZip(benchmark::State& state)
{
    const fs::path archive = Folder().root / "infozip.zip";
    for (auto _ : state) {
        // zip updates an archive that already exists, so the previous one must go for each
        // iteration to do the full work.
        fs::remove(archive);
        if (std::system(("cd " + Quote(Folder().root) + " && zip -q -8 -r " + Quote(archive) + " work").c_str()) != 0)
            state.SkipWithError("zip failed");
    }
    state.counters["archive_MB"] = static_cast<double>(fs::file_size(archive)) / 1e6;
}

void BM_UnzipFolder(benchmark::State& state)
{
    const fs::path archive = Folder().root / "ours.zip";
    // BM_ZipFolder may have been filtered out of the run; the archive is then made here, before
    // timing starts.
    if (!fs::exists(archive))
        ZipWithOurs(archive);
    const fs::path dest = Folder().root / "out-ours";
    for (auto _ : state) {
        // Emptying the destination is not timed, and each iteration extracts into a fresh folder.
        state.PauseTiming();
        fs::remove_all(dest);
        fs::create_directories(dest);
        state.ResumeTiming();
        ZipHandle* handle = OpenZipArchive(Utf8ToWide(archive.string()), Utf8ToWide(dest.string()));
        if (handle == nullptr)
            std::abort();
        ZipArchiveItem count;
        // Index -1 asks for the archive as a whole: count.index then holds the number of entries,
        // which bounds the loop.
        GetZipArchiveItem(handle, -1, count);
        for (int32_t i = 0; i < count.index; ++i) {
            ZipArchiveItem item;
            if (GetZipArchiveItem(handle, i, item) != kZipOk || ExtractZipArchiveItem(handle, i, item.name) != kZipOk)
                std::abort();
        }
        CloseZipReader(handle);
    }
}

void BM_InfoZipUnzip(benchmark::State& state)
{
    // Unpacks the same archive as BM_UnzipFolder, so only the extractor differs.
    const fs::path archive = Folder().root / "ours.zip";
    if (!fs::exists(archive))
        ZipWithOurs(archive);
    const fs::path dest = Folder().root / "out-infozip";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(dest);
        fs::create_directories(dest);
        state.ResumeTiming();
        if (std::system(("unzip -q -o " + Quote(archive) + " -d " + Quote(dest)).c_str()) != 0)
            state.SkipWithError("unzip failed");
    }
}

}  // namespace

// Wall time is used because Info-ZIP runs in child processes, whose processor time would not show
// in this process's own.
BENCHMARK(BM_ZipFolder)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_InfoZipZip)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_UnzipFolder)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_InfoZipUnzip)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
