// The view model on large generated timelines: the first update after a document opens, the
// delta of one edit, find next, and dragging a parent that carries many children and heads a
// long chain of successors.
//
// Timelines (seed 26, Fiction template): 10,000 and 100,000 events, 90% of them top events and
// 10% below them over three levels; 60 entities of the three entity types, about three
// relationships an event; 20 tags, two an event; five property values an event; 2,000
// dependencies in 200 chains of ten links. The drag runs on the 10,000-event timeline with one
// more parent of 1,000 children whose end is followed by a chain of 1,000 events.
//
// Counters: base64_KB is the text handed to the page, json_KB the JSON text inside it.

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "foundation/Guid.h"
#include "foundation/OVDocumentError.h"
#include "foundation/XmlDocument.h"
#include "model/OVEvent.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeSpan.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "tools/TimelineGenerator.h"
#include "viewmodel/OVDocumentViewModel.h"

#include "bench/ViewModelWorkloads.h"

namespace {

constexpr int64_t kDay = 86400;

using bench::DefaultRange;
using bench::Generate;
using bench::kWorkloads;
using bench::TimelineOf;

// What the document does after opening a file: the view model, the view range (which fills
// every record) and the first update.
std::unique_ptr<OVDocumentViewModel> OpenViewModel(OVTimeline& timeline, std::string& update)
{
    auto viewModel = std::make_unique<OVDocumentViewModel>(&timeline);
    viewModel->RefreshScrollPosition(DefaultRange(timeline));
    update = viewModel->TakeUpdates();
    return viewModel;
}

// The document's flush: renumbering when asked for, the selection, then the update.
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
    // Standard base64 with padding: three bytes for every four characters, less the padding.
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

// Opening: construction, the view range with the full rebuild, and the first TakeUpdates.
void BM_FirstUpdate(benchmark::State& state)
{
    OVTimeline* timeline = TimelineOf(static_cast<int>(state.range(0)));
    if (!timeline) {
        state.SkipWithError("the timeline could not be generated");
        return;
    }
    std::string update;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<OVDocumentViewModel> viewModel = OpenViewModel(*timeline, update);
        state.SetIterationTime(Seconds(start));
        // Closing the document is not part of opening it.
        viewModel.reset();
    }
    state.SetLabel(kWorkloads[state.range(0)].name);
    state.counters["events"] = static_cast<double>(timeline->GetEvents().size());
    SizeCounters(state, update);
}

// One title change of a top event: the listener, renumbering and the delta.
void BM_TitleChangeDelta(benchmark::State& state)
{
    OVTimeline* timeline = TimelineOf(static_cast<int>(state.range(0)));
    if (!timeline) {
        state.SkipWithError("the timeline could not be generated");
        return;
    }
    std::string update;
    std::unique_ptr<OVDocumentViewModel> viewModel = OpenViewModel(*timeline, update);
    // The generated events come unnumbered; numbering them all is part of opening (a document
    // flushes once it is set up), not of the edit.
    Flush(*viewModel);
    OVEvent* event = timeline->GetEventsByStart()[timeline->GetEvents().size() / 2];
    while (event->GetParent()) {
        event = event->GetParent();
    }
    const std::string original = event->GetTitle();
    int64_t step = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        timeline->SetEventTitle(event->GetId(), original + " (" + std::to_string(++step) + ")");
        update = Flush(*viewModel);
        state.SetIterationTime(Seconds(start));
    }
    timeline->SetEventTitle(event->GetId(), original);
    Flush(*viewModel);
    state.SetLabel(kWorkloads[state.range(0)].name);
    SizeCounters(state, update);
}

// Find next with a text no title holds: both walks over every event, the slowest case.
void BM_FindNextEvent(benchmark::State& state)
{
    OVTimeline* timeline = TimelineOf(static_cast<int>(state.range(0)));
    if (!timeline) {
        state.SkipWithError("the timeline could not be generated");
        return;
    }
    std::string update;
    std::unique_ptr<OVDocumentViewModel> viewModel = OpenViewModel(*timeline, update);
    const std::vector<OVEvent*> ordered = timeline->GetAllEvents(true);
    viewModel->SetSelectedEvents({ordered[ordered.size() / 2]->GetId()});
    Flush(*viewModel);
    bool found = true;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        found = viewModel->FindNextEvent("no title holds this", true).found;
        state.SetIterationTime(Seconds(start));
    }
    if (found) {
        state.SkipWithError("a text no title holds was found");
    }
    state.SetLabel(kWorkloads[state.range(0)].name);
}

// The 10,000-event timeline with a parent of 1,000 children, its end followed by a chain of
// 1,000 events, each following the one before.
struct DragSetup {
    std::unique_ptr<OVTimeline> timeline;
    Guid parentId;
};

DragSetup& Drag()
{
    static DragSetup setup;
    if (setup.timeline) {
        return setup;
    }
    setup.timeline = Generate(kWorkloads[0]);
    if (!setup.timeline) {
        return setup;
    }
    OVTimeline& timeline = *setup.timeline;
    OVRangeProperty* range = DefaultRange(timeline);
    const Json::Value none(Json::arrayValue);
    OVEvent* parent = timeline.CreateEvent("Dragged parent", "", Guid(), false, range->PositionFromValue(0, 5),
                                           range->SpanFromValue(kDay), none, range, false);
    setup.parentId = parent->GetId();
    for (int k = 0; k < 1000; ++k) {
        timeline.CreateEvent("Child " + std::to_string(k + 1), "", setup.parentId, false,
                             range->PositionFromValue(k * kDay, 5), range->SpanFromValue(kDay), none, range, false);
    }
    Guid before = setup.parentId;
    for (int k = 0; k < 1000; ++k) {
        OVEvent* next =
            timeline.CreateEvent("Successor " + std::to_string(k + 1), "", Guid(), false,
                                 range->PositionFromValue(0, 5), range->SpanFromValue(kDay), none, range, false);
        timeline.AddDependency(next->GetId(), range->GetId(), before, "0", false);
        before = next->GetId();
    }
    return setup;
}

// One drag of the parent by a day (back and forth on alternate runs): the move of its subtree,
// the rescheduled chain, renumbering and the delta.
void BM_DragParentWithChain(benchmark::State& state)
{
    DragSetup& setup = Drag();
    if (!setup.timeline) {
        state.SkipWithError("the timeline could not be generated");
        return;
    }
    OVTimeline& timeline = *setup.timeline;
    std::string update;
    std::unique_ptr<OVDocumentViewModel> viewModel = OpenViewModel(timeline, update);
    const std::string id = setup.parentId.ToString();
    double direction = 1;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        timeline.MoveEventsByValue(id, direction * kDay, DefaultRange(timeline));
        update = Flush(*viewModel);
        state.SetIterationTime(Seconds(start));
        direction = -direction;
    }
    state.counters["events"] = static_cast<double>(timeline.GetEvents().size());
    SizeCounters(state, update);
}

void Sizes(benchmark::internal::Benchmark* bench)
{
    bench->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();
}

BENCHMARK(BM_FirstUpdate)->Apply(Sizes)->Iterations(3);
BENCHMARK(BM_TitleChangeDelta)->Apply(Sizes)->Iterations(20);
BENCHMARK(BM_FindNextEvent)->Apply(Sizes)->Iterations(20);
BENCHMARK(BM_DragParentWithChain)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace
