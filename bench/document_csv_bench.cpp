// Comma-separated files on large documents.
//
// ImportCsv: rows of 12 columns (unique id, title, start, duration, parent, colour, tags, links,
// summary and three role columns over 200 entity names; every tenth row names an earlier row as
// its parent) imported into a new Fiction timeline, both steps and the flush that pushes the
// update. Goals: 10,000 rows under 2 s; 100,000 rows under 25 s, with the heap's peak reported.
// ReimportLegalCase: a 10,000-row legal case export imported again into the 10,000 events of
// its first import, and the flush. Goal: under 2 s.
// ExportCsv: the view model's 100,000-event workload written out. Goal: under 2 s.
// ImportMemory: the import's memory, each file imported in a child process of its own (the
// first step, then the mapping and the flush, as the page drives them), so that its peak is the
// import's alone; a child whose resident memory passes ORVEL_BENCH_CSV_CAP_MB (default 6000) is
// killed. Files: the 100,000 rows of ImportCsv; one row whose title is a single 100 MB field,
// and the same field as a column name of the header row (which the first step would send the
// page); the 1,000,000 rows of ImportCsv; the most rows an import takes (the header and 199,999
// rows of ImportCsv). Counters (MB, resident memory grown over the step):
// first_MB, the first step; preview_MB, the text it gives the page; peak_MB, both steps and the
// flush; update_MB, what the flush gives the page; capped, 1 when the child was killed (peak_MB
// is then the cap). For a file imported also document_MB, what the imported document holds once
// saved and opened again in a fresh process, and peak_ratio, peak_MB over document_MB. Goal:
// peak_ratio under 3; the refused files under 200 MB.
// The heap has the program's settings (bench/ProgramHeap.h).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/BenchPlatform.h"
#include "bench/CsvRows.h"
#include "bench/HeapCounter.h"
#include "bench/ProgramHeap.h"
#include "bench/SinkDocument.h"
#include "bench/ViewModelWorkloads.h"
#include "document/OVDocument.h"
#include "foundation/HeapSettings.h"
#include "foundation/PlatformServices.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace {

using bench::SinkDocument;

std::string gRoot;

// The benchmarks' folder, removed at exit: the memory benchmark's files come to hundreds of
// megabytes.
void InstallPlatform()
{
    gRoot = bench::InstallPlatform("orvel-csv-bench");
}

// The pages the process holds in memory, in MB.
double ResidentMB()
{
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6;
}

std::string WriteFile(const std::string& name, const std::string& text)
{
    const std::string path = gRoot + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

using bench::DayText;
using bench::ImportRows;
using bench::kImportMapping;
using bench::NewDocument;
using bench::ReadSource;

void BM_ImportCsv(benchmark::State& state)
{
    InstallPlatform();
    const std::string templateText = ReadSource("web/Fiction.xml");
    const std::string path = WriteFile("import.csv", ImportRows(state.range(0)));
    size_t events = 0;
    size_t peak = 0;
    double residentPeak = 0;
    double residentClosed = 0;
    double heapGrown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<SinkDocument> document = NewDocument(templateText);
        if (!document) {
            state.SkipWithError("template not read");
            return;
        }
        const size_t base = gLiveBytes;
        gPeakBytes = gLiveBytes;
        const size_t heapBefore = mallinfo2().arena;
        state.ResumeTiming();
        document->ImportCsvFirstModal(path, true, true);
        document->ImportCsvSecondModal(kImportMapping, false, true);
        document->FlushEventGroup();
        state.PauseTiming();
        peak = gPeakBytes - base;
        heapGrown = (static_cast<double>(mallinfo2().arena) - static_cast<double>(heapBefore)) / 1e6;
        events = document->GetTimeline()->GetEvents().size();
        residentPeak = ResidentMB();
        document.reset();
        residentClosed = ResidentMB();
        state.ResumeTiming();
    }
    state.counters["events"] = static_cast<double>(events);
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    // What the process holds in memory with the imported document open, and once it is closed.
    state.counters["rss_open_MB"] = residentPeak;
    state.counters["rss_closed_MB"] = residentClosed;
    state.counters["heap_hinted_MB"] = bench::HintedHeapMB();
    // How far the main heap grew during the import and its flush (room offered for it included).
    state.counters["heap_grown_MB"] = heapGrown;
}
BENCHMARK(BM_ImportCsv)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportCsv)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

std::string LegalRows(int64_t rows)
{
    std::string text =
        "MF_LINK,AF_DESCRIPTION_T,AF_FROM_DATE_D,AF_FROM_TIME_D,AF_TO_DATE_D,AF_TO_TIME_D,AF_COLOUR_T,"
        "AF_DISPUTED_BY_K,AF_COMPLETENESS_OF_ARGUMENT_N,AF_CHRONO_DATES_EXACT_K,AF_ISSUES_K,AF_RELEVANCE_K,"
        "AF_IMPACT_ASSESSMENT_K,AF_STATUS_K,AF_IMPACTED_PARTY_K\r\n";
    for (int64_t i = 0; i < rows; ++i) {
        text += "mf://case/" + std::to_string(i) + ",Fact " + std::to_string(i) + "," + DayText(i) + ",10:00," +
                DayText(i + 1) + ",12:00,Blue,A;B,0." + std::to_string(i % 10) + ",Exact,Issue " +
                std::to_string(i % 40) + ";Issue " + std::to_string((i + 1) % 40) + ",Rel " + std::to_string(i % 5) +
                ",Impact " + std::to_string(i % 3) + ",Status " + std::to_string(i % 4) + ",Party " +
                std::to_string(i % 30) + "\r\n";
    }
    return text;
}

void BM_ReimportLegalCase(benchmark::State& state)
{
    InstallPlatform();
    std::unique_ptr<SinkDocument> document = NewDocument(ReadSource("document/tests/fixtures/legal_template.xml"));
    if (!document || !document->IsMasterFileTemplate()) {
        state.SkipWithError("legal template not read");
        return;
    }
    const std::string path = WriteFile("case.csv", LegalRows(state.range(0)));
    document->ImportMasterFile(path);
    document->FlushEventGroup();
    for (auto _ : state) {
        document->ImportMasterFile(path);
        document->FlushEventGroup();
    }
    state.counters["events"] = static_cast<double>(document->GetTimeline()->GetEvents().size());
}
BENCHMARK(BM_ReimportLegalCase)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportCsv(benchmark::State& state)
{
    InstallPlatform();
    auto document = std::make_unique<SinkDocument>();
    if (!document->Adopt(bench::Generate(bench::kWorkloads[1]))) {
        state.SkipWithError("workload not generated");
        return;
    }
    const std::string path = gRoot + "/export.csv";
    for (auto _ : state) {
        if (!document->ExportCsv(path, 0, true, true)) {
            state.SkipWithError("export failed");
            return;
        }
    }
    state.counters["events"] = static_cast<double>(document->GetTimeline()->GetEvents().size());
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond)->Iterations(3);

// A line of /proc/<pid>/status ("VmRSS", "VmHWM") in MB; 0 when the process is gone.
double StatusMB(pid_t pid, const char* key)
{
    std::ifstream status(pid == 0 ? std::string("/proc/self/status") : "/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::strtod(line.c_str() + prefix.size(), nullptr) * 1024.0 / 1e6;
    }
    return 0;
}

// Starts the process's high-water mark again from its present resident memory.
void ResetHighWater()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double CapMB()
{
    const char* value = std::getenv("ORVEL_BENCH_CSV_CAP_MB");
    return value != nullptr ? std::strtod(value, nullptr) : 6000.0;
}

// Runs `work` in a child process and returns the figures it gave `put` up to its end, or up to
// the moment it was killed for passing the cap. The parent watches the child's resident memory.
// `ok` is false when the child was killed or failed.
using Put = std::function<void(double)>;
std::vector<double> InChild(const std::function<bool(const Put&)>& work, bool& capped, bool& ok)
{
    capped = false;
    ok = false;
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        bool written = true;
        const bool done = work([&](double value) {
            written = written && ::write(pipeEnds[1], &value, sizeof value) == static_cast<ssize_t>(sizeof value);
        });
        ::_exit(done && written ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    const double cap = CapMB();
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (!capped && StatusMB(child, "VmRSS") > cap) {
            capped = true;
            ::kill(child, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::vector<double> figures;
    double value = 0;
    while (::read(pipeEnds[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value))
        figures.push_back(value);
    ::close(pipeEnds[0]);
    ok = !capped && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return figures;
}

struct MemoryCase {
    const char* name;
    std::function<void(std::ofstream&)> write;
    const char* mapping;
};

const char* const kTitleStartMapping = R"([{"header":"Title","option":"Title"},{"header":"Start","option":"Start"}])";

std::string HundredMegabytes()
{
    return std::string(size_t{100} << 20, 'x');
}

const MemoryCase kMemoryCases[] = {
    {"100,000 rows", [](std::ofstream& out) { out << ImportRows(100000); }, kImportMapping},
    {"100 MB title",
     [](std::ofstream& out) { out << "Title,Start\r\n\"" << HundredMegabytes() << "\",2000-01-01\r\n"; },
     kTitleStartMapping},
    {"100 MB column name",
     [](std::ofstream& out) { out << "Title,Start," << HundredMegabytes() << "\r\nE,2000-01-01,x\r\n"; },
     kTitleStartMapping},
    {"1,000,000 rows", [](std::ofstream& out) { out << ImportRows(1000000); }, kImportMapping},
    {"the header and 199,999 rows", [](std::ofstream& out) { out << ImportRows(199999); }, kImportMapping},
};

void BM_ImportMemory(benchmark::State& state)
{
    InstallPlatform();
    const MemoryCase& c = kMemoryCases[state.range(0)];
    const std::string templateText = ReadSource("web/Fiction.xml");
    const std::string path = gRoot + "/memory.csv";
    {
        std::ofstream out(path, std::ios::binary);
        c.write(out);
    }
    ReturnFreedMemory();
    const std::string saved = gRoot + "/memory.orvelzip";
    std::filesystem::remove(saved);
    bool capped = false;
    bool ok = false;
    std::vector<double> figures;
    for (auto _ : state) {
        figures = InChild(
            [&](const Put& put) {
                std::unique_ptr<SinkDocument> document = NewDocument(templateText);
                if (!document)
                    return false;
                ReturnFreedMemory();
                ResetHighWater();
                const double base = StatusMB(0, "VmRSS");
                const std::string preview = document->ImportCsvFirstModal(path, true, true);
                put(StatusMB(0, "VmHWM") - base);
                put(static_cast<double>(preview.size()) / 1e6);
                const size_t before = document->bytes;
                if (!preview.empty()) {
                    document->ImportCsvSecondModal(c.mapping, false, true);
                    document->FlushEventGroup();
                }
                put(StatusMB(0, "VmHWM") - base);
                put(static_cast<double>(document->bytes - before) / 1e6);
                const size_t events = document->GetTimeline()->GetEvents().size();
                put(static_cast<double>(events));
                OVDocumentError error;
                document->SetFilePath(saved);
                return events == 0 || document->Save(error) == 0;
            },
            capped, ok);
    }
    state.SetLabel(c.name);
    static const char* const kNames[] = {"first_MB", "preview_MB", "peak_MB", "update_MB", "events"};
    for (size_t i = 0; i < figures.size() && i < std::size(kNames); ++i)
        state.counters[kNames[i]] = figures[i];
    if (capped) {
        state.counters["capped"] = 1;
        state.counters["peak_MB"] = CapMB();
        return;
    }
    if (!ok || figures.size() != std::size(kNames)) {
        state.SkipWithError("the import's child failed");
        return;
    }
    if (figures[4] == 0 || !std::filesystem::exists(saved))
        return;
    // The document alone: the saved import opened in a fresh process, up to its first update.
    const std::vector<double> held = InChild(
        [&](const Put& put) {
            ReturnFreedMemory();
            const double base = StatusMB(0, "VmRSS");
            OVDocumentError error;
            auto document = std::make_unique<SinkDocument>(saved, error);
            document->FlushEventGroup();
            ReturnFreedMemory();
            put(StatusMB(0, "VmRSS") - base);
            return error.code == 0;
        },
        capped, ok);
    if (ok && held.size() == 1) {
        state.counters["document_MB"] = held[0];
        state.counters["peak_ratio"] = figures[2] / held[0];
    }
}
BENCHMARK(BM_ImportMemory)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
