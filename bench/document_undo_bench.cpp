// Undo and redo of large commands, each against the command's own time.
//
// UndoImport: a comma-separated import of N rows (the rows and mapping of the CSV benchmark: 12
// columns, tags, links, a summary, three role columns over 200 entity names, every tenth row the
// child of an earlier one) into a new Fiction timeline; the command is the import's second step
// with its flush, as the page's "Import" button runs it.
// UndoDelete: 10,000 selected events deleted from a generated timeline of N events (seed 26,
// Fiction template: 90% top events, 10% below them over three levels, entities, relationships,
// values, tags and 200 dependency chains); every N/10,000-th event in id order is selected, at
// any depth, so parents, children and both ends of dependencies go.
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

std::string ReadSource(const std::string& relative)
{
    std::ifstream in(std::string(ORVEL_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A day of the 20th century as "1900-01-01".
std::string DayText(int64_t row)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(1900 + (row / 336) % 100),
                  static_cast<int>(1 + (row / 28) % 12), static_cast<int>(1 + row % 28));
    return text;
}

std::string ImportRows(int64_t rows)
{
    static const char* const kColors[] = {"Red", "Blue", "Green", "Teal"};
    std::string text = "ID,Title,Start,Duration,Parent,Color,Tags,Links,Summary,Participant,Observer,Location\r\n";
    for (int64_t i = 0; i < rows; ++i) {
        const std::string id = "u" + std::to_string(i);
        text += id + ",Event " + std::to_string(i) + "," + DayText(i) + "," + std::to_string(1 + i % 5) + " days,";
        text += (i % 10 == 0 && i >= 7) ? "u" + std::to_string(i - 7) : "";
        text += std::string(",") + kColors[i % 4] + ",tag" + std::to_string(i % 20) + "|tag" +
                std::to_string((i + 3) % 20) + ",https://example.org/" + id + ",\"Summary of " + id + "\",P" +
                std::to_string(i % 100) + "|P" + std::to_string((i + 31) % 100) + ",O" + std::to_string(i % 50) + ",L" +
                std::to_string((i * 7) % 50) + "\r\n";
    }
    return text;
}

const char* const kImportMapping =
    R"([{"header":"ID","option":"Unique ID"},{"header":"Title","option":"Title"},)"
    R"({"header":"Start","option":"Start"},{"header":"Duration","option":"Duration"},)"
    R"({"header":"Parent","option":"Parent"},{"header":"Color","option":"Color"},)"
    R"({"header":"Tags","option":"Tags"},{"header":"Links","option":"Links"},)"
    R"({"header":"Summary","option":"Summary"},{"header":"Participant","option":"Participant"},)"
    R"({"header":"Observer","option":"Observer"},{"header":"Location","option":"Location"}])";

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
    const std::string templateText = ReadSource("web/Fiction.xml");
    const std::string path = root + "/import.csv";
    std::ofstream(path, std::ios::binary) << ImportRows(state.range(0));
    Figures figures;
    for (auto _ : state) {
        auto document = std::make_unique<SinkDocument>();
        OVDocumentError error;
        if (!document->NewFromTemplate(templateText, error)) {
            state.SkipWithError("template not read");
            return;
        }
        document->FlushEventGroup();
        document->ImportCsvFirstModal(path, true, true);
        figures.Run(state, *document, [&] { document->ImportCsvSecondModal(kImportMapping, false, true); });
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

// A document on the generated timeline of `workload` with every (events / 10,000)-th event
// selected, in id order.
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

void BM_UndoDelete(benchmark::State& state)
{
    std::unique_ptr<SinkDocument> document = SelectedDocument(static_cast<int>(state.range(0)), state);
    if (!document)
        return;
    Figures figures;
    for (auto _ : state) {
        Select(*document);
        figures.Run(state, *document, [&] { document->DeleteSelectedEvents(); });
        document->Undo();
        document->FlushEventGroup();
    }
    figures.Report(state);
    state.SetLabel(kTimelines[state.range(0)].name);
}
BENCHMARK(BM_UndoDelete)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_UndoShift(benchmark::State& state)
{
    std::unique_ptr<SinkDocument> document = SelectedDocument(static_cast<int>(state.range(0)), state);
    if (!document)
        return;
    Figures figures;
    for (auto _ : state) {
        Select(*document);
        figures.Run(state, *document, [&] { document->MoveSelectedEventsByDuration("1 day"); });
        document->Undo();
        document->FlushEventGroup();
    }
    figures.Report(state);
    state.SetLabel(kTimelines[state.range(0)].name);
}
BENCHMARK(BM_UndoShift)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
