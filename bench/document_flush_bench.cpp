// The end of an edit on large documents: one command and the flush that pushes its update to the
// window.
//
// AddAndFlush: 101,100 generated events (100 x 10 x 100), or 100,000 at the root; each iteration
// adds one event and flushes (renumbering, the update, the inspector data). Goal: under 30 ms.
// RetitleWithAllSelected: 10,000 generated events (10 x 10 x 100), all selected; each iteration
// retitles one event, so the flush rebuilds the inspector data of all 10,000. Aim: under 200 ms.
// AddParts: the two steps of an add that can cover the whole document, timed alone: a full
// renumbering (an add now renumbers only what it moved, or everything on the first flush) and
// an events rebuild with nothing changed since the last one.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/SinkDocument.h"
#include "document/OVDocument.h"
#include "foundation/Guid.h"
#include "foundation/OVDocumentError.h"
#include "foundation/OVGTKPlatformServices.h"
#include "foundation/PlatformServices.h"
#include "foundation/XmlDocument.h"
#include "model/OVEvent.h"
#include "timeline/OVTimeline.h"
#include "tools/TimelineGenerator.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace {

using bench::SinkDocument;

void InstallPlatform()
{
    static std::unique_ptr<OVGTKPlatformServices> platform;
    if (platform)
        return;
    std::string pattern = (std::filesystem::temp_directory_path() / "orvel-document-bench-XXXXXX").string();
    const std::string root = ::mkdtemp(pattern.data());
    ::setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    platform = std::make_unique<OVGTKPlatformServices>();
    gPlatformServices = platform.get();
}

std::unique_ptr<SinkDocument> MakeDocument(const std::vector<int32_t>& shape, benchmark::State& state)
{
    InstallPlatform();
    OVDocumentError error;
    std::unique_ptr<XmlDocument> templateDocument =
        XmlDocument::ReadFile(std::string(ORVEL_SOURCE_DIR) + "/web/Basic.xml", error);
    if (!templateDocument) {
        state.SkipWithError("template unreadable");
        return nullptr;
    }
    TimelineGeneratorOptions options;
    options.seed = 28;
    options.shape = shape;
    options.valuesPerEvent = 2;
    options.distinctTags = 100;
    options.entities = 50;
    options.relationshipsPerEntity = 20;
    auto document = std::make_unique<SinkDocument>();
    if (!document->Adopt(TimelineGenerator::Generate(*templateDocument->GetRoot(), options, error))) {
        state.SkipWithError(error.message.c_str());
        return nullptr;
    }
    document->bytes = 0;
    return document;
}

// Arg 0: 100 x 10 x 100 events; arg 1: 100,000 events at the root.
std::vector<int32_t> LargeShape(int64_t arg)
{
    return arg == 0 ? std::vector<int32_t>{100, 10, 100} : std::vector<int32_t>{100000};
}

void BM_AddAndFlush(benchmark::State& state)
{
    std::unique_ptr<SinkDocument> document = MakeDocument(LargeShape(state.range(0)), state);
    if (!document)
        return;
    int64_t day = 0;
    for (auto _ : state) {
        const std::string start = std::to_string(1 + day % 28) + " Feb 2001";
        ++day;
        OVEvent* event = document->AddEvent("Added", "Blue", "", false, start, "1 day", "{}");
        benchmark::DoNotOptimize(event);
    }
    state.counters["events"] = static_cast<double>(document->GetTimeline()->GetEvents().size());
    state.counters["pushedBytes"] =
        benchmark::Counter(static_cast<double>(document->bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AddAndFlush)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_RetitleWithAllSelected(benchmark::State& state)
{
    std::unique_ptr<SinkDocument> document = MakeDocument({10, 10, 100}, state);
    if (!document)
        return;
    std::vector<Guid> ids;
    for (const auto& entry : document->GetTimeline()->GetEvents())
        ids.push_back(entry.first);
    document->SelectionChanged(JoinGuidList(ids));
    const std::string edited = ids[ids.size() / 2].ToString();
    int64_t round = 0;
    for (auto _ : state) {
        document->SetSelectedEventsTitle(edited, "Title " + std::to_string(round++));
    }
    state.counters["selected"] = static_cast<double>(document->GetViewModel()->GetSelectedEventIds().size());
}
BENCHMARK(BM_RetitleWithAllSelected)->Unit(benchmark::kMillisecond)->Iterations(10);

// The two steps of an add that once covered the whole document: the full display-id
// renumbering and the view model's events rebuild (which now compares only what changed).
void BM_AddParts(benchmark::State& state)
{
    std::unique_ptr<SinkDocument> document = MakeDocument(LargeShape(state.range(1)), state);
    if (!document)
        return;
    for (auto _ : state) {
        if (state.range(0) == 0) {
            document->GetTimeline()->RenumberDisplayIds();
        } else {
            document->GetViewModel()->RebuildEvents();
        }
    }
    state.SetLabel(state.range(0) == 0 ? "renumber" : "events rebuild");
}
BENCHMARK(BM_AddParts)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
