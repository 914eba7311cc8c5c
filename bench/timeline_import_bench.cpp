// Opening older timeline files. Workload K: a first-version file of 10,000 events, 1,000
// entities and 3 relationships per event, from the seeded generator, imported whole (must stay
// under 2 s). Workload A (101,100 events, as in timeline_json_bench) read and written as a
// version-2 XML timeline, beside that program's JSON figures.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "foundation/OVDocumentError.h"
#include "foundation/XmlDocument.h"
#include "timeline/OVTimeline.h"
#include "tools/TimelineGenerator.h"

namespace {

// Puts the calendar of a test fixture into a generated file. Only the seed is set here, so the
// size of the workload follows the defaults of Version1Options.
std::string Version1Text()
{
    std::string calendar;
    TimelineGenerator::ReadFileText(std::string(ORVEL_SOURCE_DIR) + "/calendar/tests/fixtures/version1/western.xml",
                                    calendar);
    // Drops what stands before the element and keeps everything after it. The tag has to be
    // present: with no match, substr throws std::out_of_range.
    calendar = calendar.substr(calendar.find("<Calendar>"));
    Version1Options options;
    options.seed = 11;
    return TimelineGenerator::WriteVersion1Text(options, calendar);
}

// Gives an empty string when the template cannot be read or the generation fails; the benchmarks
// find out only from their own checks after parsing.
std::string WorkloadAXml()
{
    OVDocumentError error;
    std::unique_ptr<XmlDocument> document =
        XmlDocument::ReadFile(std::string(ORVEL_SOURCE_DIR) + "/web/Fiction.xml", error);
    TimelineGeneratorOptions options;
    options.seed = 19;
    options.shape = {100, 10, 100};
    options.fileLinks = 500;
    std::unique_ptr<OVTimeline> timeline =
        document ? TimelineGenerator::Generate(*document->GetRoot(), options, error) : nullptr;
    return timeline ? timeline->ToXmlDocument("")->ToString() : std::string();
}

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Parse and import, as opening the file does.
void BM_Version1Import_K(benchmark::State& state)
{
    // Static, so the text is generated on the first call, outside the timed part, and reused if
    // the library calls the function again.
    static const std::string text = Version1Text();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        OVDocumentError error;
        std::unique_ptr<XmlDocument> document = XmlDocument::Parse(text, error);
        std::unique_ptr<OVTimeline> timeline =
            document ? OVTimeline::FromVersion1Document(*document, "/tmp/k.orvelxml", error) : nullptr;
        // The time is taken here, before the counters are read and before the document and the
        // timeline are destroyed at the end of the pass.
        state.SetIterationTime(Since(start));
        // A failed parse leaves `timeline` null without trying the import; a timeline returned
        // together with an error code counts as a failure too.
        if (!timeline || error.code != 0) {
            state.SkipWithError(error.message.c_str());
            // SkipWithError does not leave the loop by itself.
            break;
        }
        state.counters["events"] = static_cast<double>(timeline->GetEvents().size());
        state.counters["entities"] = static_cast<double>(timeline->GetEntities().size());
    }
}
// UseManualTime makes the library report the values given to SetIterationTime instead of its own
// clock, which would include the destruction.
BENCHMARK(BM_Version1Import_K)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Version2Load_A(benchmark::State& state)
{
    static const std::string text = WorkloadAXml();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        OVDocumentError error;
        std::unique_ptr<XmlDocument> document = XmlDocument::Parse(text, error);
        std::unique_ptr<OVTimeline> timeline =
            document ? OVTimeline::FromXmlDocument(*document, "/tmp/a.orvel2", "", error) : nullptr;
        state.SetIterationTime(Since(start));
        if (!timeline || error.code != 0) {
            state.SkipWithError(error.message.c_str());
            break;
        }
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_Version2Load_A)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Loads once, outside the timing, and writes that same timeline in each pass. Its static text is
// separate from the one in the load benchmark, so running both generates the workload twice.
void BM_Version2Save_A(benchmark::State& state)
{
    static const std::string text = WorkloadAXml();
    OVDocumentError error;
    std::unique_ptr<XmlDocument> document = XmlDocument::Parse(text, error);
    std::unique_ptr<OVTimeline> timeline =
        document ? OVTimeline::FromXmlDocument(*document, "/tmp/a.orvel2", "", error) : nullptr;
    if (!timeline) {
        state.SkipWithError(error.message.c_str());
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The temporary XML document is destroyed at the end of this statement, so the time covers
        // building it, writing it as text and freeing it, but not freeing `saved`.
        std::string saved = timeline->ToXmlDocument("/tmp/a.orvel2")->ToString();
        state.SetIterationTime(Since(start));
        benchmark::DoNotOptimize(saved);
    }
}
BENCHMARK(BM_Version2Save_A)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
