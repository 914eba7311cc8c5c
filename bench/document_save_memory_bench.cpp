// A whole package save (the document's SaveToPath to ".orvelzip": "timeline.json" written and
// compressed into the archive) set against the document's resident memory just before it: the
// opened package with its view model and first update. Each measurement runs in a process of its
// own that only opens the package, so the figures are not those of the process that generated
// it, nor of an earlier measurement. The high-water mark is reset (/proc/self/clear_refs) just
// before the save.
//
// Workload A of the JSON benchmark at 10k and 100k events (10 x 10 x 100 and 100 x 10 x 100,
// 5 values an event, file links, entities, dependency chains of ten links).
//
// Goals: peak_x_before within 1.3 and after_x_before within 1.2 (the first save after opening,
// and the second); the save's time no worse than before. Counters: before_MB (resident before
// the save), peak_MB, after_MB (resident once it returned), anon_MB and file_MB (what of after_MB
// is anonymous memory and mapped files), save_ms (wall) and cpu_ms (the thread's CPU time,
// kernel included), instructions_M (user-space instructions of the save, where the kernel lets
// the process count them), package_MB; the same with "again_" for the second save of the same
// document. Run with --benchmark_repetitions for more than one of each.
//
// Measured (Release, a shared machine with a load of 20 to 24 on 8 cores, old and new alternated,
// medians of 5 pairs at 10k and 3 at 100k), before -> after the save kept no texts of its own:
// 10k peak 1.57x -> 1.20x, after 1.37x -> 1.00x (93 MB before); 100k peak 1.73x -> 1.28x, after
// 1.48x -> 1.04x (773 MB before). The peak that is left is the text's compression: the archive
// deflates "timeline.json" whole from its mapped file (185 MB at 100k) in one call.

#include <benchmark/benchmark.h>

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "bench/BenchPlatform.h"
#include "bench/JsonWorkloads.h"
#include "bench/ProgramHeap.h"
#include "bench/SinkDocument.h"
#include "foundation/OVDocumentError.h"

namespace fs = std::filesystem;

namespace {

using bench::SinkDocument;

const bench::JsonWorkload kWorkloads[] = {
    {"10k", {10, 10, 100}, 50, 200, 200},
    {"100k", {100, 10, 100}, 500, 2000, 2000},
};

std::string gRoot;

void InstallPlatform()
{
    gRoot = bench::InstallPlatform("orvel-save-memory-bench");
}

// Runs `work` in a child process; its exit status 0 means it succeeded.
template <typename Work>
bool InChild(Work work)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0)
        ::_exit(work() ? 0 : 1);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The workload's package, generated and saved once, in a child process.
std::string PackageOf(int index)
{
    static std::map<int, std::string> packages;
    auto found = packages.find(index);
    if (found != packages.end())
        return found->second;
    InstallPlatform();
    const std::string path = gRoot + "/" + kWorkloads[index].name + ".orvelzip";
    const bool made = InChild([&] {
        SinkDocument document;
        if (!document.Adopt(bench::GenerateJsonWorkload(kWorkloads[index])))
            return false;
        document.SetFilePath(path);
        OVDocumentError error;
        return document.Save(error) == 0;
    });
    return packages[index] = made ? path : std::string();
}

// A field of /proc/self/status in MiB.
double StatusMB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::strtod(line.c_str() + length + 1, nullptr) / 1024.0;
    }
    return 0;
}

bool ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Counts this thread's user-space instructions; -1 where the kernel does not allow it.
class InstructionCounter {
public:
    InstructionCounter()
    {
        perf_event_attr attributes{};
        attributes.type = PERF_TYPE_HARDWARE;
        attributes.size = sizeof attributes;
        attributes.config = PERF_COUNT_HW_INSTRUCTIONS;
        attributes.disabled = 1;
        attributes.exclude_kernel = 1;
        attributes.exclude_hv = 1;
        fd = static_cast<int>(::syscall(SYS_perf_event_open, &attributes, 0, -1, -1, 0));
    }
    ~InstructionCounter()
    {
        if (fd >= 0)
            ::close(fd);
    }
    void Start()
    {
        if (fd >= 0) {
            ::ioctl(fd, PERF_EVENT_IOC_RESET, 0);
            ::ioctl(fd, PERF_EVENT_IOC_ENABLE, 0);
        }
    }
    double StopMillions()
    {
        if (fd < 0)
            return -1;
        ::ioctl(fd, PERF_EVENT_IOC_DISABLE, 0);
        long long count = 0;
        if (::read(fd, &count, sizeof count) != sizeof count)
            return -1;
        return static_cast<double>(count) / 1e6;
    }

private:
    int fd = -1;
};

struct SaveFigures {
    double beforeMB = 0;
    double peakMB = 0;
    double afterMB = 0;
    double anonMB = 0;
    double fileMB = 0;
    double saveMs = 0;
    double cpuMs = 0;
    double instructionsM = 0;
    double packageMB = 0;
};

// One save of the open document to `target`, measured from the resident memory just before it.
bool MeasureSave(SinkDocument& document, const std::string& target, SaveFigures& figures)
{
    InstructionCounter instructions;
    figures.beforeMB = StatusMB("VmRSS");
    if (!ResetPeak())
        return false;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadSeconds();
    instructions.Start();
    OVDocumentError error;
    const bool saved = document.SaveToPath(target, error) == 0;
    figures.instructionsM = instructions.StopMillions();
    figures.cpuMs = (ThreadSeconds() - cpuStart) * 1000;
    figures.saveMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    figures.peakMB = StatusMB("VmHWM");
    figures.afterMB = StatusMB("VmRSS");
    figures.anonMB = StatusMB("RssAnon");
    figures.fileMB = StatusMB("RssFile");
    std::error_code ignored;
    figures.packageMB = static_cast<double>(fs::file_size(target, ignored)) / (1 << 20);
    return saved;
}

// Opens the package and saves it twice, in a child process; the figures come back through a pipe.
bool MeasureInChild(const std::string& package, SaveFigures (&figures)[2])
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return false;
    const bool ok = InChild([&] {
        ::close(pipeEnds[0]);
        OVDocumentError error;
        SinkDocument document(package, error);
        // The first update, as the window's first flush sends it.
        document.FlushEventGroup();
        if (error.code != 0 || document.bytes == 0)
            return false;
        SaveFigures made[2];
        for (int index = 0; index < 2; ++index) {
            if (!MeasureSave(document, gRoot + "/saved.orvelzip", made[index]))
                return false;
        }
        return ::write(pipeEnds[1], made, sizeof made) == static_cast<ssize_t>(sizeof made);
    });
    ::close(pipeEnds[1]);
    const bool read = ::read(pipeEnds[0], figures, sizeof figures) == static_cast<ssize_t>(sizeof figures);
    ::close(pipeEnds[0]);
    return ok && read;
}

// The first save's figures under their names, the second's with "again_" before them.
void Report(benchmark::State& state, const SaveFigures (&figures)[2])
{
    for (int index = 0; index < 2; ++index) {
        const SaveFigures& f = figures[index];
        const std::string prefix = index == 0 ? "" : "again_";
        auto put = [&](const char* name, double value) { state.counters[prefix + name] = value; };
        put("before_MB", f.beforeMB);
        put("peak_MB", f.peakMB);
        put("after_MB", f.afterMB);
        put("anon_MB", f.anonMB);
        put("file_MB", f.fileMB);
        put("peak_x_before", f.peakMB / f.beforeMB);
        put("after_x_before", f.afterMB / f.beforeMB);
        put("save_ms", f.saveMs);
        put("cpu_ms", f.cpuMs);
        if (f.instructionsM >= 0)
            put("instructions_M", f.instructionsM);
    }
    state.counters["package_MB"] = figures[0].packageMB;
}

// range(0): the workload. The iteration's time is the first save's.
void BM_PackageSave(benchmark::State& state)
{
    const int index = static_cast<int>(state.range(0));
    const std::string package = PackageOf(index);
    if (package.empty()) {
        state.SkipWithError("package not made");
        return;
    }
    SaveFigures figures[2];
    for (auto _ : state) {
        if (!MeasureInChild(package, figures)) {
            state.SkipWithError("open or save failed");
            return;
        }
        state.SetIterationTime(figures[0].saveMs / 1000);
    }
    Report(state, figures);
    state.SetLabel(kWorkloads[index].name);
}

BENCHMARK(BM_PackageSave)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace
