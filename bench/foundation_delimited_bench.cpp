// Reading a large comma-separated import: 50 MB, 100,000 rows of 12 columns, each row with a
// quoted notes field of several lines (line breaks, doubled quotes, delimiters inside). The aim
// is under half a second and under three times the file size in memory at the peak (the file's
// bytes and the rows both alive at the end of the parse).
//
// Memory is reported two ways: the heap's own peak (every operator new counted at its usable size
// plus the chunk header) and the growth of the process's peak resident size over the first read.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>
#include <string>

#include "foundation/DelimitedTextReader.h"

namespace {

std::atomic<int64_t> g_heapNow{0};
std::atomic<int64_t> g_heapPeak{0};

constexpr size_t kRows = 100000;
constexpr size_t kTargetBytes = 50u << 20;
constexpr size_t kChunkHeader = sizeof(size_t);

void NoteAllocation(void* pointer)
{
    const int64_t now = g_heapNow.fetch_add(static_cast<int64_t>(malloc_usable_size(pointer) + kChunkHeader)) +
                        static_cast<int64_t>(malloc_usable_size(pointer) + kChunkHeader);
    int64_t peak = g_heapPeak.load();
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now)) {
    }
}

// The file, written once per run in the temporary folder; removed at exit.
struct SampleFileOnDisk {
    SampleFileOnDisk();
    ~SampleFileOnDisk() { std::remove(path.c_str()); }
    std::string path;
};

const std::string& SampleFile()
{
    static const SampleFileOnDisk file;
    return file.path;
}

SampleFileOnDisk::SampleFileOnDisk()
{
    path =
        (std::filesystem::temp_directory_path() / ("delimited-bench-" + std::to_string(::getpid()) + ".csv")).string();
    std::ofstream out(path, std::ios::binary);
    std::mt19937 rng(117);
    static const char* const kWords[] = {"meeting", "Brücke", "witness", "draft",  "chapter", "日本", "deadline",
                                         "court",   "scene",  "arc",     "Zürich", "review",  "café", "plot"};
    auto word = [&] { return std::string(kWords[rng() % std::size(kWords)]); };
    const size_t perRow = kTargetBytes / kRows;
    out << "id,title,start,end,category,tags,location,people,color,progress,flag,notes\r\n";
    for (size_t i = 0; i < kRows; ++i) {
        std::string row = std::to_string(i) + "," + word() + " " + word() + ",2024-03-" + std::to_string(1 + i % 28) +
                          " 10:00,2024-04-" + std::to_string(1 + i % 28) + "," + word() + ",\"" + word() + ", " +
                          word() + "\"," + word() + "," + word() + " & " + word() + ",red200," +
                          std::to_string(i % 101) + "," + std::to_string(i % 2) + ",\"";
        // Notes: lines of words, a quotation now and then, up to the row's share of the file.
        std::string notes;
        while (row.size() + notes.size() + 3 < perRow) {
            notes += word();
            const unsigned r = rng() % 16;
            notes += r == 0 ? "\r\n" : r == 1 ? "\n" : r == 2 ? " \"\"quoted\"\" " : r == 3 ? ", " : " ";
        }
        // Cut to the row's share without splitting a character or leaving a lone quote.
        const size_t length = perRow - row.size() - 3;
        notes.resize(length);
        while (!notes.empty() && (static_cast<unsigned char>(notes.back()) >= 0x80 || notes.back() == '"'))
            notes.pop_back();
        notes.resize(length, '.');
        out << row << notes << "\"\n";
    }
}

long PeakResidentKilobytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long CurrentResidentKilobytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

void BM_ReadDelimitedFile(benchmark::State& state)
{
    const std::string& path = SampleFile();
    const double fileBytes = static_cast<double>(std::filesystem::file_size(path));
    malloc_trim(0);
    const long residentBefore = CurrentResidentKilobytes();
    const int64_t heapBefore = g_heapNow.load();
    g_heapPeak.store(heapBefore);

    DelimitedRows rows;
    size_t rowCount = 0;
    double peakHeapRatio = 0;
    double peakResidentRatio = 0;
    bool first = true;
    for (auto _ : state) {
        OVDocumentError error;
        if (!ReadDelimitedFile(path, ",", rows, error)) {
            state.SkipWithError(error.message.c_str());
            break;
        }
        rowCount = rows.size();
        state.PauseTiming();
        if (first) {
            peakHeapRatio = static_cast<double>(g_heapPeak.load() - heapBefore) / fileBytes;
            peakResidentRatio = static_cast<double>(PeakResidentKilobytes() - residentBefore) * 1024 / fileBytes;
            first = false;
        }
        DelimitedRows().swap(rows);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileBytes));
    state.counters["rows"] = static_cast<double>(rowCount);
    state.counters["file_MB"] = fileBytes / (1 << 20);
    state.counters["peak_heap_x_file"] = peakHeapRatio;
    state.counters["peak_rss_x_file"] = peakResidentRatio;
}
BENCHMARK(BM_ReadDelimitedFile)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

void* operator new(size_t size)
{
    void* pointer = std::malloc(size == 0 ? 1 : size);
    if (pointer == nullptr)
        throw std::bad_alloc();
    NoteAllocation(pointer);
    return pointer;
}

// GCC 12 takes the free() below for a mismatch with the replaced operator new, which is exactly
// what it pairs with here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* pointer) noexcept
{
    if (pointer == nullptr)
        return;
    g_heapNow.fetch_sub(static_cast<int64_t>(malloc_usable_size(pointer) + kChunkHeader));
    std::free(pointer);
}
#pragma GCC diagnostic pop

void operator delete(void* pointer, size_t) noexcept
{
    operator delete(pointer);
}
