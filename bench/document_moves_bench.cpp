// Arranging events on a large document: one command and the flush that pushes its update.
//
// MakeConsecutive: the view model's 10,000-event workload (Fiction template, dependency chains
// among the events); 1,000 top-level events spread over the document are selected and made
// consecutive on the default range property, one command and one flush. Goal: under 0.5 s.
// Each iteration's moves are undone, untimed, before the next.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/SinkDocument.h"
#include "bench/ViewModelWorkloads.h"
#include "document/OVDocument.h"
#include "foundation/Guid.h"
#include "foundation/OVGTKPlatformServices.h"
#include "foundation/PlatformServices.h"
#include "model/OVEvent.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace {

using bench::SinkDocument;

void InstallPlatform()
{
    static std::unique_ptr<OVGTKPlatformServices> platform;
    if (platform)
        return;
    std::string pattern = (std::filesystem::temp_directory_path() / "orvel-moves-bench-XXXXXX").string();
    const std::string root = ::mkdtemp(pattern.data());
    ::setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    platform = std::make_unique<OVGTKPlatformServices>();
    gPlatformServices = platform.get();
}

void BM_MakeConsecutive(benchmark::State& state)
{
    InstallPlatform();
    auto document = std::make_unique<SinkDocument>();
    // The workload's own copy is shared with other benchmarks; this one is changed, so it is made
    // afresh.
    if (!document->Adopt(bench::Generate(bench::kWorkloads[0]))) {
        state.SkipWithError("workload not generated");
        return;
    }
    std::vector<Guid> topLevel;
    for (const auto& [id, event] : document->GetTimeline()->GetEvents()) {
        if (event->GetParent() == nullptr)
            topLevel.push_back(id);
    }
    const size_t wanted = static_cast<size_t>(state.range(0));
    if (topLevel.size() < wanted) {
        state.SkipWithError("too few top-level events");
        return;
    }
    std::vector<Guid> selected;
    const size_t step = topLevel.size() / wanted;
    for (size_t i = 0; selected.size() < wanted; i += step)
        selected.push_back(topLevel[i]);
    document->SelectionChanged(JoinGuidList(selected));
    document->FlushEventGroup();
    for (auto _ : state) {
        document->MakeConsecutive();
        state.PauseTiming();
        document->Undo();
        state.ResumeTiming();
    }
    state.counters["events"] = static_cast<double>(document->GetTimeline()->GetEvents().size());
    state.counters["selected"] = static_cast<double>(document->GetViewModel()->GetSelectedEventIds().size());
}
BENCHMARK(BM_MakeConsecutive)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
