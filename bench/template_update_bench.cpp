// The template as the page edits it, on the view model's 100,000-event timeline (seed 26,
// Fiction template) and on the largest standard template.
//
// UnchangedTemplate (100k): the view model sent back as it came (its sort orders already
// renumbered once) is applied, with the flush that pushes the refreshed events. Goal: under 50 ms.
// PropertyTypeChange (100k): the property with the most values becomes a yes/no property, which
// converts every one of them; undone outside the timing. Goal: under 1 s. Each apply's CPU time
// is taken on its own ("cpu median ms", "cpu min ms"), so one run of the program gives a figure
// steadier than the mean on a loaded machine. The label is a hash of the update the page
// receives, from one more apply outside the timing: two builds that differ in it send different
// bytes. "allocations" and "frees" are the heap blocks one apply takes and gives back, a figure
// the machine's load does not move.
// ViewModelJson: GetTemplateViewModelJson of the largest standard template file. Goal: under 1 ms.
//
// Measured (release build, shared eight-core machine at load 11 to 20): UnchangedTemplate
// 4.6 ms (2.0 s before unchanged parts skipped the events' refresh); ViewModelJson 71 to 136 us
// (Historical.xml, 7,116 base64 bytes). PropertyTypeChange, CPU time, the earlier code run in
// turn with the current one five times at load 12 to 17: 1.62 to 1.95 s before, 1.16 to 1.65 s
// after (0.64 to 0.84 of the earlier run beside it), with ids compared inline, update records
// found beside the last one instead of searched for, and the 37 MB update written into huge
// pages (its 4 KB page faults alone took 0.1 to 0.5 s here). Still over the goal: converting the
// values (a new value, its undo step and the refresh of that event) takes about 0.5 s, writing
// and encoding the 100,000 changed records about 0.4 s, freeing them 0.1 s. Later, records
// taking each shown text by reference, no copy of a long text lowered for yes/no and one
// property list for all value reactions: five runs in turn with the code before, load 22 to 25,
// 1.04 to 1.77 s CPU against 1.08 to 1.89 s, within this machine's noise. A profile still puts
// about half in the conversion (a third of it finding and allocating each event's record and
// its value entry), a third in writing and freeing the records. Later still, value entries in
// one sorted array per record and one record lookup per changed value: 1,022,800 heap blocks
// taken and given back per apply become 622,802 (the update's hash unchanged); CPU time, eight
// runs in turn with the code before at load 19 to 26, medians 0.98 to 1.46 s against 1.01 to
// 1.63 s (least 0.79 to 1.17 s against 0.83 to 1.34 s), again within the noise. The profile:
// converting 47% (filling the records 21%), writing and encoding 24%, freeing the records 8%,
// faded states 7%, recolouring 7%, freeing the redo step of the apply before 5%. Later, each
// event record freed as soon as it is written (freed in a pass of their own they cost 8%) and
// the update written into the memory of the last large one sent (a fresh 45 MB, cleared by the
// kernel, cost 6%): eight runs in turn with the code before, load 16 to 19, the least of seven
// 0.72 to 1.06 s against 0.80 to 1.34 s (better in seven of the eight pairs), medians 0.78 to
// 1.23 s against 0.98 to 1.56 s (better in six); three more at load 10 to 15, medians 0.77 to
// 0.87 s against 0.88 to 0.99 s, least 0.73 to 0.77 s against 0.80 to 0.94 s (better in all).
// Heap blocks and the update's hash unchanged. Later, the faded states refreshed only when the
// fading property itself changed (the conversion's own reactions already fade each changed
// event), each converted value made with its owners' count in one block, and the colours applied
// first so that their refresh of every event rides on the conversion's walk instead of a walk of
// its own: heap blocks per apply 622,801 -> 522,342, the same update hash; seven runs in turn
// with the code before, load 11 to 38, medians 0.66 to 1.05 s against 0.90 to 1.57 s (better in
// six), least 0.62 to 0.88 s against 0.85 to 1.28 s (better in all).
// "pushed MB" is the base64 update the page receives. The heap has the program's settings
// (bench/ProgramHeap.h).

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "bench/BenchPlatform.h"
#include "bench/HeapCounter.h"
#include "bench/ProgramHeap.h"
#include "bench/SinkDocument.h"
#include "bench/ViewModelWorkloads.h"
#include "document/OVDocument.h"
#include "foundation/Guid.h"
#include "foundation/PlatformServices.h"
#include "foundation/TextUtils.h"
#include "model/OVEvent.h"
#include "template/OVProperty.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/CompactJsonWriter.h"

namespace fs = std::filesystem;

namespace {

using bench::SinkDocument;

// Also hashes the updates it is sent while asked to (FNV-1a, 64 bits).
class HashingDocument : public SinkDocument {
public:
    void SendUpdates(const std::string& updates) override
    {
        SinkDocument::SendUpdates(updates);
        if (!hashing)
            return;
        for (const char c : updates) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 0x100000001b3u;
        }
    }

    bool hashing = false;
    uint64_t hash = 0xcbf29ce484222325u;
};

double ProcessCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::unique_ptr<HashingDocument> LargeDocument(benchmark::State& state)
{
    bench::InstallPlatform("orvel-template-bench");
    auto document = std::make_unique<HashingDocument>();
    if (!document->Adopt(bench::Generate(bench::kWorkloads[1]))) {
        state.SkipWithError("workload not generated");
        return nullptr;
    }
    return document;
}

// The view model as the page would send it back.
std::string PageText(SinkDocument& document)
{
    return CompactJsonWriter().Write(document.GetTemplateViewModel());
}

void BM_UnchangedTemplate(benchmark::State& state)
{
    std::unique_ptr<HashingDocument> document = LargeDocument(state);
    if (!document)
        return;
    // The first apply renumbers the sort orders; after it the text changes nothing.
    document->UpdateTemplate(PageText(*document));
    const std::string text = PageText(*document);
    for (auto _ : state)
        document->UpdateTemplate(text);
    state.counters["events"] = static_cast<double>(document->GetTimeline()->GetEvents().size());
    state.counters["undo"] = document->CanUndo() ? 1 : 0;
}
BENCHMARK(BM_UnchangedTemplate)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PropertyTypeChange(benchmark::State& state)
{
    std::unique_ptr<HashingDocument> document = LargeDocument(state);
    if (!document)
        return;
    OVTimeline& timeline = *document->GetTimeline();
    std::map<Guid, int64_t> counts;
    for (const auto& [id, event] : timeline.GetEvents()) {
        for (const auto& [propertyId, property] : timeline.GetMetaTemplate()->GetProperties()) {
            if (event->GetValue(propertyId) != nullptr)
                ++counts[propertyId];
        }
    }
    Guid chosen;
    int64_t most = -1;
    for (const auto& [id, count] : counts) {
        if (count > most) {
            most = count;
            chosen = id;
        }
    }
    Json::Value edited = document->GetTemplateViewModel();
    for (Json::Value& property : edited["properties"]) {
        if (Guid(property["propertyId"].asString()) == chosen)
            property["type"] = "boolean";
    }
    const std::string text = CompactJsonWriter().Write(edited);
    size_t pushed = 0;
    size_t allocations = 0;
    size_t frees = 0;
    std::vector<double> cpu;
    for (auto _ : state) {
        const size_t before = document->bytes;
        const size_t allocationsBefore = gAllocations;
        const size_t freesBefore = gFrees;
        const double start = ProcessCpuSeconds();
        document->UpdateTemplate(text);
        const double end = ProcessCpuSeconds();
        state.PauseTiming();
        allocations = gAllocations - allocationsBefore;
        frees = gFrees - freesBefore;
        cpu.push_back(end - start);
        pushed = document->bytes - before;
        document->Undo();
        document->FlushEventGroup();
        state.ResumeTiming();
    }
    document->hashing = true;
    document->UpdateTemplate(text);
    document->hashing = false;
    document->Undo();
    document->FlushEventGroup();
    std::sort(cpu.begin(), cpu.end());
    char label[64];
    std::snprintf(label, sizeof label, "update fnv %016" PRIx64, document->hash);
    state.SetLabel(label);
    state.counters["values"] = static_cast<double>(most);
    state.counters["pushed MB"] = static_cast<double>(pushed) / 1e6;
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["frees"] = static_cast<double>(frees);
    state.counters["cpu median ms"] = cpu.empty() ? 0 : cpu[cpu.size() / 2] * 1e3;
    state.counters["cpu min ms"] = cpu.empty() ? 0 : cpu.front() * 1e3;
}
BENCHMARK(BM_PropertyTypeChange)->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_ViewModelJson(benchmark::State& state)
{
    bench::InstallPlatform("orvel-template-bench");
    std::string largest;
    uintmax_t size = 0;
    for (const auto& entry : fs::directory_iterator(std::string(ORVEL_SOURCE_DIR) + "/web")) {
        if (entry.path().extension() == ".xml" && entry.is_regular_file() && entry.file_size() > size) {
            size = entry.file_size();
            largest = entry.path().string();
        }
    }
    bool ok = false;
    const std::string xml = gPlatformServices->ReadFile(largest, ok);
    SinkDocument document;
    OVDocumentError error;
    if (!ok || !document.NewFromTemplate(xml, error)) {
        state.SkipWithError("standard template not read");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = document.GetTemplateViewModelJson();
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetLabel(fs::path(largest).filename().string());
    state.counters["base64 bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ViewModelJson)->Unit(benchmark::kMicrosecond);

}  // namespace
