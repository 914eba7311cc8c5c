// Opening and saving large timelines: the JSON document's reader and writer on generated
// timelines, against a bare parse of the same bytes.
//
// Workload A: 100 top events x 10 children x 100 grandchildren (101,100 events), 5 values per
// event, 1,000 distinct tags, 500 file links, 2,000 entities with 50 relationships each, 20,000
// dependencies in 2,000 chains of ten links; A_10k the same at a tenth (10 x 10 x 100, 50
// links, 200 entities, 200 chains). Workload B: one parent with 20,000 children against a flat
// file of 20,000 events. Peak resident memory of a load is measured in a process of its own:
// timeline-tool generate, then timeline-tool bench-load.

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

#include "bench/HeapCounter.h"
#include "bench/JsonWorkloads.h"
#include "foundation/OVDocumentError.h"
#include "timeline/OVTimeline.h"
#include "tools/TimelineGenerator.h"

namespace {

using Workload = bench::JsonWorkload;

const Workload kWorkloads[] = {
    {"A", {100, 10, 100}, 500, 2000, 2000},
    {"A_10k", {10, 10, 100}, 50, 200, 200},
    {"B_parent", {1, 20000}, 0, 0, 0},
    {"B_flat", {20000}, 0, 0, 0},
};

// The saved text of each workload, generated once.
const std::string& DocumentText(const Workload& workload)
{
    static std::map<std::string, std::string> texts;
    auto found = texts.find(workload.name);
    if (found != texts.end()) {
        return found->second;
    }
    std::unique_ptr<OVTimeline> timeline = bench::GenerateJsonWorkload(workload);
    std::string text = timeline ? TimelineGenerator::WriteJsonText(timeline->ToJson("")) : std::string();
    return texts[workload.name] = std::move(text);
}

Json::Value Parse(const std::string& text)
{
    Json::Value value;
    std::string message;
    TimelineGenerator::ParseJsonText(text, value, message);
    return value;
}

// Each timed step ends before its results are destroyed: opening a file does not include
// closing it.
void BM_BareParse(benchmark::State& state)
{
    const Workload& workload = kWorkloads[state.range(0)];
    const std::string& text = DocumentText(workload);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Json::Value value = Parse(text);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(value);
    }
    state.SetLabel(workload.name);
    state.counters["file_MB"] = static_cast<double>(text.size()) / (1 << 20);
}

// Parse and read, as opening the file does (the parsed tree handed over to the reader). model_MB is what the loaded
// timeline holds once the parsed tree is gone; peak_heap_MB the most the heap held on the way.
void BM_Load(benchmark::State& state)
{
    const Workload& workload = kWorkloads[state.range(0)];
    const std::string& text = DocumentText(workload);
    size_t events = 0;
    size_t peakBytes = 0;
    size_t modelBytes = 0;
    for (auto _ : state) {
        const size_t before = gLiveBytes;
        gPeakBytes = before;
        const auto start = std::chrono::steady_clock::now();
        OVDocumentError error;
        std::unique_ptr<OVTimeline> timeline;
        {
            Json::Value object = Parse(text);
            timeline = OVTimeline::FromJson(std::move(object), "", "", error);
            state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        if (!timeline || error.code != 0) {
            state.SkipWithError(("load failed: " + error.message).c_str());
            return;
        }
        events = timeline->GetEvents().size();
        peakBytes = gPeakBytes - before;
        modelBytes = gLiveBytes - before;
    }
    state.SetLabel(workload.name);
    state.counters["events"] = static_cast<double>(events);
    state.counters["peak_heap_MB"] = static_cast<double>(peakBytes) / (1 << 20);
    state.counters["model_MB"] = static_cast<double>(modelBytes) / (1 << 20);
    state.counters["peak_heap_x_file"] = static_cast<double>(peakBytes) / static_cast<double>(text.size());
}

// Two saves of one loaded timeline must give the same bytes.
void BM_Save(benchmark::State& state)
{
    const Workload& workload = kWorkloads[state.range(0)];
    OVDocumentError error;
    std::unique_ptr<OVTimeline> timeline = OVTimeline::FromJson(Parse(DocumentText(workload)), "", "", error);
    if (!timeline) {
        state.SkipWithError("load failed");
        return;
    }
    const std::string first = TimelineGenerator::WriteJsonText(timeline->ToJson(""));
    if (first != DocumentText(workload)) {
        state.SkipWithError("a loaded file saves differently");
        return;
    }
    for (auto _ : state) {
        std::string text = TimelineGenerator::WriteJsonText(timeline->ToJson(""));
        if (text != first) {
            state.SkipWithError("two saves differ");
            return;
        }
        benchmark::DoNotOptimize(text);
    }
    state.SetLabel(workload.name);
}

void Workloads(benchmark::internal::Benchmark* bench)
{
    for (int i = 0; i < static_cast<int>(std::size(kWorkloads)); ++i) {
        bench->Arg(i);
    }
    bench->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
}

BENCHMARK(BM_BareParse)->Apply(Workloads);
BENCHMARK(BM_Load)->Apply(Workloads);
BENCHMARK(BM_Save)->Apply([](benchmark::internal::Benchmark* bench) {
    for (int i = 0; i < static_cast<int>(std::size(kWorkloads)); ++i) {
        bench->Arg(i);
    }
    bench->Unit(benchmark::kMillisecond)->Iterations(3);
});

}  // namespace
