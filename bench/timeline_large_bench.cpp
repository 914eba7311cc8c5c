// Large timelines against their floors, each pair timed back to back in one iteration: opening
// (parse and read, as the document opens "timeline.json") against the bare parse of the same
// bytes; closing (destroying the loaded timeline); saving (the styled text of the timeline
// written to disk in pieces as it is made, as the document saves "timeline.json") against the
// same writer's text of the parsed value and its write. The save's peak heap is set against the
// loaded timeline's. The heap has the program's settings (bench/ProgramHeap.h).
//
// Workload A of the JSON benchmark at 10k and 100k events (10 x 10 x 100 and 100 x 10 x 100,
// 5 values an event, 1,000 tags, file links, entities with 50 relationships each, dependency
// chains of ten links). ORVEL_BENCH_1M=1 adds the same at 1M (1000 x 10 x 100), run by hand: it
// needs about 15 GB.

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <json/value.h>

#include "bench/HeapCounter.h"
#include "bench/JsonWorkloads.h"
#include "bench/ProgramHeap.h"
#include "foundation/AtomicFile.h"
#include "foundation/JsonText.h"
#include "foundation/OVDocumentError.h"
#include "foundation/StyledJson.h"
#include "timeline/OVTimeline.h"
#include "tools/TimelineGenerator.h"

namespace {

using Workload = bench::JsonWorkload;

const Workload kWorkloads[] = {
    {"10k", {10, 10, 100}, 50, 200, 200},
    {"100k", {100, 10, 100}, 500, 2000, 2000},
    {"1M", {1000, 10, 100}, 5000, 20000, 20000},
};

bool HandMode()
{
    const char* value = std::getenv("ORVEL_BENCH_1M");
    return value && std::string(value) == "1";
}

// The calling thread's CPU time, kernel time included (page faults, writes): on a machine
// shared with other work, wall time would measure the other work as well.
double Now()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double Seconds(double start)
{
    return Now() - start;
}

// The saved text of each workload (as the document writes it), generated once.
const std::string& DocumentText(const Workload& workload)
{
    static std::map<std::string, std::string> texts;
    auto found = texts.find(workload.name);
    if (found != texts.end()) {
        return found->second;
    }
    std::unique_ptr<OVTimeline> timeline = bench::GenerateJsonWorkload(workload);
    std::string text = timeline ? WriteStyledJson(timeline->ToJson("")) : std::string();
    return texts[workload.name] = std::move(text);
}

// As the document reads "timeline.json": comments are not kept.
bool Parse(const std::string& text, Json::Value& value)
{
    JsonTextReader::Options options;
    options.collectComments = false;
    JsonTextReader reader(options);
    return reader.Parse(text, value);
}

// As the document opens "timeline.json": each event is parsed as it is read.
std::unique_ptr<OVTimeline> Load(const std::string& text, OVDocumentError& error)
{
    bool isJson = true;
    std::unique_ptr<OVTimeline> timeline = OVTimeline::FromJsonText(text, "", "", error, isJson);
    if (!isJson) {
        error.code = 2;
    }
    return timeline;
}

std::string SavePath()
{
    return "/tmp/orvel-timeline-large-bench-" + std::to_string(getpid()) + ".json";
}

bool WriteText(const std::string& path, const std::string& text)
{
    return WriteFileAtomically(path, text).Ok();
}

double Events(const Workload& workload)
{
    double events = 1;
    for (int32_t count : workload.shape) {
        events *= count;
    }
    return events;
}

bool Skip(benchmark::State& state, const Workload& workload)
{
    if (&workload == &kWorkloads[2] && !HandMode()) {
        state.SkipWithError("the 1M workload runs with ORVEL_BENCH_1M=1");
        return true;
    }
    if (DocumentText(workload).empty()) {
        state.SkipWithError("the workload could not be generated");
        return true;
    }
    return false;
}

// Parse, then load (parse and read) of the same bytes. The timeline is destroyed outside the
// timed part: opening a file does not include closing it.
void BM_LoadVsParse(benchmark::State& state)
{
    const Workload& workload = kWorkloads[state.range(0)];
    if (Skip(state, workload)) {
        return;
    }
    const std::string& text = DocumentText(workload);
    double parseSeconds = 0;
    double loadSeconds = 0;
    size_t loadPeak = 0;
    size_t model = 0;
    size_t allocations = 0;
    size_t parseAllocations = 0;
    // The memory and allocation figures from one counted parse and load, before the timed ones.
    {
        const size_t allocationsBefore = gAllocations;
        Json::Value value;
        Parse(text, value);
        parseAllocations = gAllocations - allocationsBefore;
    }
    {
        const size_t before = gLiveBytes;
        gPeakBytes = before;
        const size_t allocationsBefore = gAllocations;
        OVDocumentError error;
        std::unique_ptr<OVTimeline> timeline = Load(text, error);
        if (!timeline || error.code != 0) {
            state.SkipWithError("load failed");
            return;
        }
        allocations = gAllocations - allocationsBefore;
        loadPeak = gPeakBytes - before;
        model = gLiveBytes - before;
    }
    // Timed as the program runs: without the counter, which would charge the load (and not the
    // parse, whose tree is freed after its timing) for every block freed.
    gCountingHeap = false;
    for (auto _ : state) {
        {
            const double start = Now();
            Json::Value value;
            Parse(text, value);
            parseSeconds += Seconds(start);
            benchmark::DoNotOptimize(value);
        }
        const double start = Now();
        OVDocumentError error;
        std::unique_ptr<OVTimeline> timeline = Load(text, error);
        const double seconds = Seconds(start);
        loadSeconds += seconds;
        state.SetIterationTime(seconds);
        if (!timeline || error.code != 0) {
            gCountingHeap = true;
            state.SkipWithError("load failed");
            return;
        }
    }
    gCountingHeap = true;
    const double n = static_cast<double>(state.iterations());
    state.SetLabel(workload.name);
    state.counters["file_MB"] = static_cast<double>(text.size()) / (1 << 20);
    state.counters["parse_ms"] = parseSeconds / n * 1000;
    state.counters["load_ms"] = loadSeconds / n * 1000;
    state.counters["load_x_parse"] = loadSeconds / parseSeconds;
    state.counters["model_MB"] = static_cast<double>(model) / (1 << 20);
    state.counters["load_peak_MB"] = static_cast<double>(loadPeak) / (1 << 20);
    // The parse's allocations included; the close frees the model's.
    state.counters["load_allocs_per_event"] = static_cast<double>(allocations) / Events(workload);
    state.counters["parse_allocs_per_event"] = static_cast<double>(parseAllocations) / Events(workload);
}

// Destroying a loaded timeline, as closing its document does.
void BM_Close(benchmark::State& state)
{
    const Workload& workload = kWorkloads[state.range(0)];
    if (Skip(state, workload)) {
        return;
    }
    size_t frees = 0;
    for (auto _ : state) {
        OVDocumentError error;
        std::unique_ptr<OVTimeline> timeline = Load(DocumentText(workload), error);
        if (!timeline) {
            state.SkipWithError("load failed");
            return;
        }
        const size_t freesBefore = gFrees;
        const double start = Now();
        timeline.reset();
        state.SetIterationTime(Seconds(start));
        frees = gFrees - freesBefore;
    }
    state.SetLabel(workload.name);
    state.counters["close_frees_per_event"] = static_cast<double>(frees) / Events(workload);
}

// The bare write (the styled text of the parsed value, written to disk), then the save of the
// loaded timeline. Both must give the bytes the workload was read from. save_peak_x_model is
// the most the heap held during the save, the loaded timeline included, over what the loaded
// timeline holds.
void BM_SaveVsWrite(benchmark::State& state)
{
    const Workload& workload = kWorkloads[state.range(0)];
    if (Skip(state, workload)) {
        return;
    }
    const std::string& text = DocumentText(workload);
    const std::string path = SavePath();
    double writeSeconds = 0;
    double saveSeconds = 0;
    size_t savePeak = 0;
    size_t model = 0;
    for (auto _ : state) {
        {
            Json::Value value;
            Parse(text, value);
            const double start = Now();
            const bool written = WriteText(path, WriteStyledJson(value));
            writeSeconds += Seconds(start);
            if (!written) {
                state.SkipWithError("write failed");
                return;
            }
        }
        const size_t before = gLiveBytes;
        OVDocumentError error;
        std::unique_ptr<OVTimeline> timeline = Load(text, error);
        if (!timeline) {
            state.SkipWithError("load failed");
            return;
        }
        model = gLiveBytes - before;
        gPeakBytes = gLiveBytes;
        const double start = Now();
        // As the document saves "timeline.json": the text goes to the file as it is made.
        const bool saved = WriteFileAtomicallyWith(path, [&timeline](AtomicFileSink& sink) {
                               return timeline->WriteStyledJsonText("", [&sink](std::string_view piece) {
                                   return sink.Write(piece);
                               }) == StyledJsonStream::Written;
                           }).Ok();
        const double seconds = Seconds(start);
        saveSeconds += seconds;
        savePeak = gPeakBytes - before;
        state.SetIterationTime(seconds);
        if (!saved) {
            state.SkipWithError("save failed");
            return;
        }
        std::string reread;
        if (!TimelineGenerator::ReadFileText(path, reread) || reread != text) {
            state.SkipWithError("the save differs from the file it was read from");
            return;
        }
    }
    std::remove(path.c_str());
    const double n = static_cast<double>(state.iterations());
    state.SetLabel(workload.name);
    state.counters["write_ms"] = writeSeconds / n * 1000;
    state.counters["save_ms"] = saveSeconds / n * 1000;
    state.counters["save_x_write"] = saveSeconds / writeSeconds;
    state.counters["model_MB"] = static_cast<double>(model) / (1 << 20);
    state.counters["save_peak_MB"] = static_cast<double>(savePeak) / (1 << 20);
    state.counters["save_peak_x_model"] = static_cast<double>(savePeak) / static_cast<double>(model);
}

void Workloads(benchmark::internal::Benchmark* bench)
{
    for (int i = 0; i < static_cast<int>(std::size(kWorkloads)); ++i) {
        bench->Arg(i);
    }
    bench->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();
}

BENCHMARK(BM_LoadVsParse)->Apply(Workloads);
BENCHMARK(BM_Close)->Apply(Workloads);
BENCHMARK(BM_SaveVsWrite)->Apply(Workloads);

}  // namespace
