// Undo and redo of large commands, each against the command's own time.
//
// UndoImport: a comma-separated import of 20,000, 50,000 and 100,000 rows (bench/CsvRows.h, as
// the CSV benchmark imports them: 12 columns, tags, links, a summary, three role columns over 200
// entity names, every tenth row the child of an earlier one) into a new Fiction timeline; the
// command is the import's second step with its flush, as the page's "Import" button runs it.
// UndoDelete: 10,000 selected events deleted from a generated timeline of about 20,000 or
// 100,000 events (seed 26, Fiction template: 90% top events, 10% below them over three levels,
// entities, relationships, values, tags and 200 dependency chains); every N/10,000-th event in id
// order is selected, at any depth, so parents, children and both ends of dependencies go.
// UndoShift: the same 10,000 events shifted by "1 day" (the "Shift Events By..." command).
// Each iteration runs the command, Edit > Undo and Edit > Redo, each with the flush that pushes
// its update to the window, then undoes again untimed so the next starts from the same timeline.
// The benchmark's time is the command's; counters: undo_ms and redo_ms, undo_ratio and
// redo_ratio (each over the command's time in the same iteration), undo_rebuilds and
// redo_rebuilds (the view model's events rebuilds each ran), events (the timeline's events after
// the command). Goal: both ratios under 1.5, one rebuild at most.
//
// Run with repetitions and read the medians:
//   build/release/bench/document_undo_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchPlatform.h"
#include "bench/CsvRows.h"
#include "bench/SinkDocument.h"
#include "bench/ViewModelWorkloads.h"
#include "document/OVDocument.h"
#include "foundation/Guid.h"
#include "foundation/TextUtils.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace {

using bench::SinkDocument;
using Clock = std::chrono::steady_clock;

constexpr int64_t kSelected = 10000;

const bench::Workload kTimelines[] = {
    {"20k", 20000, {18000, 10, 10}, {180, 10}},
    {"100k", 100000, {90000, 10, 10}, {900, 100}},
};

double Milliseconds(Clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

uint64_t Rebuilds(const OVDocument& document)
{
    return document.GetViewModel()->GetEventsRebuildCount();
}

// The figures of one iteration, summed over the iterations and reported as their means.
struct Figures {
    double command = 0;
    double undo = 0;
    double redo = 0;
    double undoRatio = 0;
    double redoRatio = 0;
    double undoRebuilds = 0;
    double redoRebuilds = 0;
    double events = 0;

    // Times `run`, then the document's undo and redo, each with its flush.
    template <typename Command>
    void Run(benchmark::State& state, OVDocument& document, Command&& run)
    {
        Clock::time_point start = Clock::now();
        run();
        document.FlushEventGroup();
        const double commandMs = Milliseconds(start);
        const double count = static_cast<double>(document.GetTimeline()->GetEvents().size());

        uint64_t rebuilds = Rebuilds(document);
        start = Clock::now();
        document.Undo();
        document.FlushEventGroup();
        const double undoMs = Milliseconds(start);
        const uint64_t undone = Rebuilds(document) - rebuilds;

        rebuilds = Rebuilds(document);
        start = Clock::now();
        document.Redo();
        document.FlushEventGroup();
        const double redoMs = Milliseconds(start);
        const uint64_t redone = Rebuilds(document) - rebuilds;

        state.SetIterationTime(commandMs / 1000.0);
        command += commandMs;
        undo += undoMs;
        redo += redoMs;
        undoRatio += undoMs / commandMs;
        redoRatio += redoMs / commandMs;
        undoRebuilds += static_cast<double>(undone);
        redoRebuilds += static_cast<double>(redone);
        events = count;
    }

    void Report(benchmark::State& state) const
    {
        auto mean = [](double value) { return benchmark::Counter(value, benchmark::Counter::kAvgIterations); };
        state.counters["undo_ms"] = mean(undo);
        state.counters["redo_ms"] = mean(redo);
        state.counters["undo_ratio"] = mean(undoRatio);
        state.counters["redo_ratio"] = mean(redoRatio);
        state.counters["undo_rebuilds"] = mean(undoRebuilds);
        state.counters["redo_rebuilds"] = mean(redoRebuilds);
        state.counters["events"] = events;
    }
};

void BM_UndoImport(benchmark::State& state)
{
    const std::string root = bench::InstallPlatform("orvel-undo-bench");
    const std::string templateText = bench::ReadSource("web/Fiction.xml");
    const std::string path = root + "/import.csv";
    std::ofstream(path, std::ios::binary) << bench::ImportRows(state.range(0));
    Figures figures;
    for (auto _ : state) {
        std::unique_ptr<SinkDocument> document = bench::NewDocument(templateText);
        if (!document) {
            state.SkipWithError("template not read");
            return;
        }
        document->ImportCsvFirstModal(path, true, true);
        figures.Run(state, *document, [&] { document->ImportCsvSecondModal(bench::kImportMapping, false, true); });
    }
    figures.Report(state);
}
BENCHMARK(BM_UndoImport)
    ->Arg(20000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// A document on the generated timeline of `workload`.
std::unique_ptr<SinkDocument> SelectedDocument(int workload, benchmark::State& state)
{
    bench::InstallPlatform("orvel-undo-bench");
    auto document = std::make_unique<SinkDocument>();
    if (!document->Adopt(bench::Generate(kTimelines[workload]))) {
        state.SkipWithError("workload not generated");
        return nullptr;
    }
    return document;
}

// Every (events / 10,000)-th event selected, in id order.
void Select(OVDocument& document)
{
    const auto& events = document.GetTimeline()->GetEvents();
    const size_t step = events.size() / kSelected;
    std::vector<Guid> ids;
    size_t index = 0;
    for (const auto& [id, event] : events) {
        if (index++ % step == 0 && static_cast<int64_t>(ids.size()) < kSelected)
            ids.push_back(id);
    }
    document.SelectionChanged(JoinGuidList(ids));
    document.FlushEventGroup();
}

// Runs `command` on the selection of the timeline `state.range(0)` names, with its undo and redo,
// and undoes it again before the next iteration.
template <typename Command>
void OnSelection(benchmark::State& state, Command command)
{
    std::unique_ptr<SinkDocument> document = SelectedDocument(static_cast<int>(state.range(0)), state);
    if (!document)
        return;
    Figures figures;
    for (auto _ : state) {
        Select(*document);
        figures.Run(state, *document, [&] { command(*document); });
        document->Undo();
        document->FlushEventGroup();
    }
    figures.Report(state);
    state.SetLabel(kTimelines[state.range(0)].name);
}

void BM_UndoDelete(benchmark::State& state)
{
    OnSelection(state, [](OVDocument& document) { document.DeleteSelectedEvents(); });
}
BENCHMARK(BM_UndoDelete)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_UndoShift(benchmark::State& state)
{
    OnSelection(state, [](OVDocument& document) { document.MoveSelectedEventsByDuration("1 day"); });
}
BENCHMARK(BM_UndoShift)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
