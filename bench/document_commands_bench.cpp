// Editing commands over many events on large generated timelines, each timed with the flush that
// pushes its update to the window.
//
// Timelines (seed 26, Fiction template, as the view model's benchmark): 10,000 and 100,000
// events, 90% of them top events and 10% below them over three levels.
//
// Paste (10k): the 90 top events that have children and 910 others are copied (2,000 events with
// their descendants) and pasted back. Goal: under 1 s, one events rebuild.
// FindAndReplace (100k): every title ("Event 1" ...) is rewritten, "Event" to "Item" and back in
// turn. Goal: under 1 s.
// DeleteParent (100k): one more top event with 100 children is deleted. Goal: under 0.5 s, one
// events rebuild.
// Each iteration is undone outside the timing. Counter: rebuilds, the view model's events
// rebuilds an iteration ran.
//
// Measured (release build, cores 2-7 of a shared eight-core machine, load about 11): Paste
// 644 ms, one rebuild (5.0 s before the view model read held relationship changes once);
// FindAndReplace 728 ms (1.35 s at load 16); DeleteParent 4 ms, one rebuild (without the hold
// 101 rebuilds, each now comparing only the changed ids, in 3.4 ms).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "bench/BenchPlatform.h"
#include "bench/SinkDocument.h"
#include "bench/ViewModelWorkloads.h"
#include "document/OVDocument.h"
#include "foundation/Guid.h"
#include "foundation/PlatformServices.h"
#include "foundation/TextUtils.h"
#include "model/OVEvent.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace {

using bench::SinkDocument;

std::unique_ptr<SinkDocument> MakeDocument(int workload, benchmark::State& state)
{
    bench::InstallPlatform("orvel-commands-bench");
    auto document = std::make_unique<SinkDocument>();
    if (!document->Adopt(bench::Generate(bench::kWorkloads[workload]))) {
        state.SkipWithError("workload not generated");
        return nullptr;
    }
    return document;
}

uint64_t Rebuilds(const OVDocument& document)
{
    return document.GetViewModel()->GetEventsRebuildCount();
}

void Select(OVDocument& document, const std::vector<Guid>& ids)
{
    document.SelectionChanged(JoinGuidList(ids));
    document.FlushEventGroup();
}

void BM_Paste(benchmark::State& state)
{
    std::unique_ptr<SinkDocument> document = MakeDocument(0, state);
    if (!document)
        return;
    std::vector<Guid> parents;
    std::vector<Guid> others;
    for (const auto& [id, event] : document->GetTimeline()->GetEvents()) {
        if (event->GetParent() != nullptr)
            continue;
        (event->GetChildren().empty() ? others : parents).push_back(id);
    }
    std::vector<Guid> copied = parents;
    copied.insert(copied.end(), others.begin(), others.begin() + static_cast<ptrdiff_t>(1000 - parents.size()));
    Select(*document, copied);
    const std::string text = document->GetSelectedEventsClipboardJson();
    const size_t before = document->GetTimeline()->GetEvents().size();
    uint64_t rebuilds = 0;
    for (auto _ : state) {
        const uint64_t start = Rebuilds(*document);
        document->AddEventsFromClipboardJson(text);
        rebuilds += Rebuilds(*document) - start;
        state.PauseTiming();
        state.counters["pasted"] = static_cast<double>(document->GetTimeline()->GetEvents().size() - before);
        document->Undo();
        document->FlushEventGroup();
        state.ResumeTiming();
    }
    state.counters["rebuilds"] = benchmark::Counter(static_cast<double>(rebuilds), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Paste)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FindAndReplace(benchmark::State& state)
{
    std::unique_ptr<SinkDocument> document = MakeDocument(1, state);
    if (!document)
        return;
    bool forward = true;
    for (auto _ : state) {
        document->FindAndReplace(forward ? "Event" : "Item", forward ? "Item" : "Event", true, false, false, false,
                                 false);
        forward = !forward;
    }
    state.counters["events"] = static_cast<double>(document->GetTimeline()->GetEvents().size());
}
BENCHMARK(BM_FindAndReplace)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_DeleteParent(benchmark::State& state)
{
    std::unique_ptr<SinkDocument> document = MakeDocument(1, state);
    if (!document)
        return;
    OVTimeline& timeline = *document->GetTimeline();
    Guid parent;
    {
        auto group = document->MakeEventGroup();
        OVRangeProperty* range = bench::DefaultRange(timeline);
        parent = timeline
                     .AddEvent("Parent", "", Guid(), false, "1 Jan 2000", "1 year", Json::Value(Json::objectValue),
                               range, false)
                     ->GetId();
        for (int i = 0; i < 100; ++i)
            timeline.AddEvent("Child", "", parent, false, "1 Feb 2000", "1 day", Json::Value(Json::objectValue), range,
                              false);
    }
    document->FlushEventGroup();
    uint64_t rebuilds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Select(*document, {parent});
        const uint64_t start = Rebuilds(*document);
        state.ResumeTiming();
        document->DeleteSelectedEvents();
        state.PauseTiming();
        rebuilds += Rebuilds(*document) - start;
        document->Undo();
        document->FlushEventGroup();
        state.ResumeTiming();
    }
    state.counters["rebuilds"] = benchmark::Counter(static_cast<double>(rebuilds), benchmark::Counter::kAvgIterations);
    state.counters["events"] = static_cast<double>(timeline.GetEvents().size());
}
BENCHMARK(BM_DeleteParent)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
