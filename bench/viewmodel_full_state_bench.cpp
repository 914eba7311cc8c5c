// The whole state for printing and exports on large generated timelines: the full update of
// 100,000 events, the flush of the document's own page that follows it (which resends every
// record), and the web export's data script of 10,000 events of which 200 carry a copied file
// (100 event images and 100 attachments), whose paths are rewritten into "attachments/".
//
// Timelines (seed 26, Fiction template) as in viewmodel_update_bench: 90% top events and 10%
// below them over three levels, 60 entities, about three relationships and two tags an event.
//
// Counters: base64_KB is the text handed over, json_KB the JSON text inside it, cpu_ms the time
// the thread ran. The heap has the program's settings (bench/ProgramHeap.h).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>

#include "foundation/Guid.h"
#include "foundation/OVDocumentError.h"
#include "foundation/OVGTKPlatformServices.h"
#include "foundation/PlatformServices.h"
#include "foundation/XmlDocument.h"
#include "model/OVEvent.h"
#include "template/OVRangeProperty.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "tools/TimelineGenerator.h"
#include "viewmodel/OVDocumentViewModel.h"

#include "bench/ProgramHeap.h"
#include "bench/ViewModelWorkloads.h"

namespace {

using bench::DefaultRange;
using bench::TimelineOf;

// The document after opening: the view range filled every record and the first update went.
std::unique_ptr<OVDocumentViewModel> OpenViewModel(OVTimeline& timeline)
{
    auto viewModel = std::make_unique<OVDocumentViewModel>(&timeline);
    viewModel->RefreshScrollPosition(DefaultRange(timeline));
    viewModel->RenumberEvents();
    viewModel->TakeUpdates();
    return viewModel;
}

std::string Flush(OVDocumentViewModel& viewModel)
{
    if (viewModel.NeedsRenumber()) {
        viewModel.RenumberEvents();
    }
    viewModel.CommitSelection();
    return viewModel.HasPendingUpdates() ? viewModel.TakeUpdates() : std::string();
}

void SizeCounters(benchmark::State& state, const std::string& base64)
{
    size_t bytes = base64.size() / 4 * 3;
    for (size_t i = base64.size(); i > 0 && base64[i - 1] == '='; --i) {
        --bytes;
    }
    state.counters["base64_KB"] = static_cast<double>(base64.size()) / 1024.0;
    state.counters["json_KB"] = static_cast<double>(bytes) / 1024.0;
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The time this thread ran, page faults included, which other work on a shared machine
// stretches less than the clock on the wall.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The print and image export's call: no overrides, no path rewrite.
void BM_BuildFullUpdate100k(benchmark::State& state)
{
    OVTimeline* timeline = TimelineOf(1);
    if (!timeline) {
        state.SkipWithError("the timeline could not be generated");
        return;
    }
    std::unique_ptr<OVDocumentViewModel> viewModel = OpenViewModel(*timeline);
    std::string update;
    double cpu = 0;
    const double heapBefore = static_cast<double>(mallinfo2().arena);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadSeconds();
        update = viewModel->BuildFullUpdate(std::string(), 0.0, false, false, std::string(), std::string());
        cpu += ThreadSeconds() - cpuStart;
        state.SetIterationTime(Seconds(start));
        // The flush belongs to the next benchmark.
        Flush(*viewModel);
    }
    state.counters["cpu_ms"] = cpu * 1000.0 / static_cast<double>(state.iterations());
    state.counters["events"] = static_cast<double>(timeline->GetEvents().size());
    // How far the main heap grew over the runs, and how much of it is offered for huge pages.
    state.counters["heap_grown_MB"] = (static_cast<double>(mallinfo2().arena) - heapBefore) / 1e6;
    state.counters["heap_hinted_MB"] = bench::HintedHeapMB();
    SizeCounters(state, update);
}

// The document's next flush after a full state: renumbering afresh and every record resent.
void BM_FlushAfterFullUpdate100k(benchmark::State& state)
{
    OVTimeline* timeline = TimelineOf(1);
    if (!timeline) {
        state.SkipWithError("the timeline could not be generated");
        return;
    }
    std::unique_ptr<OVDocumentViewModel> viewModel = OpenViewModel(*timeline);
    std::string update;
    double cpu = 0;
    for (auto _ : state) {
        viewModel->BuildFullUpdate(std::string(), 0.0, false, false, std::string(), std::string());
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadSeconds();
        update = Flush(*viewModel);
        cpu += ThreadSeconds() - cpuStart;
        state.SetIterationTime(Seconds(start));
    }
    state.counters["cpu_ms"] = cpu * 1000.0 / static_cast<double>(state.iterations());
    SizeCounters(state, update);
}

// The web export's data script with 200 copied files in a working folder.
void BM_WebExportScript10k(benchmark::State& state)
{
    OVGTKPlatformServices platform;
    PlatformServices* previous = gPlatformServices;
    gPlatformServices = &platform;
    OVTimeline* timeline = TimelineOf(0);
    if (!timeline) {
        gPlatformServices = previous;
        state.SkipWithError("the timeline could not be generated");
        return;
    }
    const std::string folder = platform.GetCachePath("OpenDocuments/" + Guid::NewGuidString());
    const std::vector<OVEvent*> ordered = timeline->GetEventsByStart();
    for (size_t i = 0; i < 200; ++i) {
        const Guid eventId = ordered[i * ordered.size() / 200]->GetId();
        const Guid fileId = Guid::NewGuid();
        if (i % 2 == 0) {
            timeline->SetEventImage(eventId, fileId, fileId.ToString() + ".png", "Picture", folder);
        } else {
            timeline->AddEventAttachment(eventId, fileId, fileId.ToString() + ".pdf", "Notes", folder);
        }
    }
    std::unique_ptr<OVDocumentViewModel> viewModel = OpenViewModel(*timeline);
    std::string script;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        script = viewModel->BuildWebExportScript("e30=", true, false, true, folder);
        state.SetIterationTime(Seconds(start));
        Flush(*viewModel);
    }
    state.counters["events"] = static_cast<double>(timeline->GetEvents().size());
    state.counters["script_KB"] = static_cast<double>(script.size()) / 1024.0;
    viewModel.reset();
    platform.RemoveAll(folder);
    gPlatformServices = previous;
}

BENCHMARK(BM_BuildFullUpdate100k)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_FlushAfterFullUpdate100k)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_WebExportScript10k)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
