// Document files on large generated timelines: opening a package up to the first update the
// window receives, saving, and the autosave tick with its background job.
//
// Timelines (seed 26, Fiction template, as the view model's benchmark): 10,000 and 100,000
// events, 90% of them top events; 60 entities, about three relationships an event, 20 tags, five
// property values an event, 2,000 dependencies. "media": 1,000 top events and 200 attachments of
// 250 KB of random (incompressible) bytes, named ".jpg".
//
// Goals: open under 1 s (10k) and 8 s (100k), aiming within 1.5x of UnzipAndParse (unpacking the
// same package and a bare parse of its "timeline.json", read in place); OpenSteps splits the
// open into its steps; save of 100k under 3 s;
// after one title edit the autosave tick holds the UI thread under 50 ms (10k, media) and 500 ms
// (100k), and the job reports back within 1 s (10k, media) and 8 s (100k). The tick's figure is
// the longest the UI thread was held at once from the tick to the job's report (the tick, any
// slice of values made ahead, the job's start and its report). Counters: first_ms and later_ms,
// the first save after opening (which makes every event's text) and the mean of the later ones;
// job_seconds, the tick's start to the job's report; first_tick_ms and first_job_seconds, the
// same for the first tick after opening, which writes every event; package_MB, the file's size.
// The heap has the program's settings (bench/ProgramHeap.h).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glib.h>
#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include "bench/BenchPlatform.h"
#include "bench/ProgramHeap.h"
#include "bench/SinkDocument.h"
#include "document/OVDocument.h"
#include "foundation/JsonText.h"
#include "foundation/MappedFile.h"
#include "foundation/OVDocumentError.h"
#include "foundation/OVGTKPlatformServices.h"
#include "foundation/PlatformServices.h"
#include "foundation/StyledJson.h"
#include "foundation/XmlDocument.h"
#include "timeline/OVTimeline.h"
#include "tools/TimelineGenerator.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

using bench::SinkDocument;

std::string gRoot;

void InstallPlatform()
{
    gRoot = bench::InstallPlatform("orvel-files-bench");
}

struct Workload {
    const char* name;
    int64_t events;
    std::vector<int32_t> shape;
    std::vector<int32_t> parentsPerLevel;
    int32_t attachments;
};

const Workload kWorkloads[] = {
    {"10k", 10000, {9000, 10, 10}, {90, 10}, 0},
    {"100k", 100000, {90000, 10, 10}, {900, 100}, 0},
    {"media", 1000, {1000}, {}, 200},
};

// The package of each workload, generated and saved once per process.
std::string PackageOf(int index)
{
    static std::map<int, std::string> packages;
    auto found = packages.find(index);
    if (found != packages.end())
        return found->second;
    InstallPlatform();
    const Workload& workload = kWorkloads[index];
    OVDocumentError error;
    std::unique_ptr<XmlDocument> templateDocument =
        XmlDocument::ReadFile(std::string(ORVEL_SOURCE_DIR) + "/web/Fiction.xml", error);
    if (!templateDocument)
        return std::string();
    SinkDocument made;
    TimelineGeneratorOptions options;
    options.seed = 26;
    options.shape = workload.shape;
    options.parentsPerLevel = workload.parentsPerLevel;
    options.valuesPerEvent = 5;
    options.distinctTags = 20;
    options.tagsPerEvent = 2;
    options.entities = 60;
    options.relationshipsPerEntity = static_cast<int32_t>(3 * workload.events / 60);
    options.dependencyChains = workload.attachments > 0 ? 0 : 200;
    options.chainLength = 11;
    options.attachments = workload.attachments;
    options.attachmentBytes = 250 * 1024;
    options.attachmentFolder = made.GetWorkingDirectory();
    if (!made.Adopt(TimelineGenerator::Generate(*templateDocument->GetRoot(), options, error)))
        return std::string();
    const std::string path = gRoot + "/" + workload.name + ".orvelzip";
    made.SetFilePath(path);
    if (made.Save(error) != 0)
        return std::string();
    packages[index] = path;
    return path;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
std::string LibraryStyledText(const Json::Value& value)
{
    Json::StyledWriter writer;
    return writer.write(value);
}
#pragma GCC diagnostic pop

double Megabytes(const std::string& path)
{
    std::error_code ignored;
    return static_cast<double>(fs::file_size(path, ignored)) / (1 << 20);
}

// Opening a package up to the first update the window receives.
void BM_Open(benchmark::State& state)
{
    const std::string path = PackageOf(static_cast<int>(state.range(0)));
    if (path.empty()) {
        state.SkipWithError("package not made");
        return;
    }
    for (auto _ : state) {
        OVDocumentError error;
        auto document = std::make_unique<SinkDocument>(path, error);
        document->FlushEventGroup();
        if (error.code != 0 || document->bytes == 0) {
            state.SkipWithError(error.message.c_str());
            return;
        }
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
    state.counters["package_MB"] = Megabytes(path);
    state.SetLabel(kWorkloads[state.range(0)].name);
}

// The floor under an open: unpacking the package and a bare parse of its "timeline.json".
void BM_UnzipAndParse(benchmark::State& state)
{
    const std::string path = PackageOf(static_cast<int>(state.range(0)));
    if (path.empty()) {
        state.SkipWithError("package not made");
        return;
    }
    const std::string folder = gRoot + "/unzipped";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(folder);
        fs::create_directories(folder);
        state.ResumeTiming();
        if (!gPlatformServices->UnzipToDirectory(path, folder)) {
            state.SkipWithError("unzip failed");
            return;
        }
        // Read in place, as the open reads it.
        MappedFile file;
        const bool ok = file.Map(folder + "/timeline.json");
        const std::string_view text = file.Text();
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        Json::Value value;
        std::string errors;
        if (!ok || !reader->parse(text.data(), text.data() + text.size(), &value, &errors)) {
            state.SkipWithError("parse failed");
            return;
        }
        benchmark::DoNotOptimize(value);
    }
    state.SetLabel(kWorkloads[state.range(0)].name);
}

// The open's steps one after another, each a counter in milliseconds: unpacking the package
// (unzip_ms), mapping "timeline.json" and reading it into the model (read_ms: the open parses
// each event as it reads it, so parsing and making the model are one step), and the document
// taking the timeline up to its first update (update_ms). The iteration's time is their sum;
// close_ms, freeing the document, is apart from it.
void BM_OpenSteps(benchmark::State& state)
{
    const std::string path = PackageOf(static_cast<int>(state.range(0)));
    if (path.empty()) {
        state.SkipWithError("package not made");
        return;
    }
    const std::string folder = gRoot + "/steps";
    double steps[4] = {};
    auto since = [](Clock::time_point& mark) {
        const Clock::time_point now = Clock::now();
        const double seconds = std::chrono::duration<double>(now - mark).count();
        mark = now;
        return seconds;
    };
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(folder);
        fs::create_directories(folder);
        state.ResumeTiming();
        Clock::time_point mark = Clock::now();
        if (!gPlatformServices->UnzipToDirectory(path, folder)) {
            state.SkipWithError("unzip failed");
            return;
        }
        steps[0] += since(mark);
        OVDocumentError error;
        std::unique_ptr<OVTimeline> timeline;
        {
            MappedFile file;
            bool isJson = false;
            if (file.Map(folder + "/timeline.json")) {
                timeline = OVTimeline::FromJsonText(file.Text(), path, folder, error, isJson);
            }
            if (!isJson) {
                state.SkipWithError("parse failed");
                return;
            }
        }
        if (!timeline || error.code != 0) {
            state.SkipWithError("model not made");
            return;
        }
        steps[1] += since(mark);
        auto document = std::make_unique<SinkDocument>();
        if (!document->Adopt(std::move(timeline)) || document->bytes == 0) {
            state.SkipWithError("no first update");
            return;
        }
        steps[2] += since(mark);
        state.PauseTiming();
        mark = Clock::now();
        document.reset();
        steps[3] += since(mark);
        state.ResumeTiming();
    }
    const char* names[4] = {"unzip_ms", "read_ms", "update_ms", "close_ms"};
    for (int index = 0; index < 4; ++index)
        state.counters[names[index]] = benchmark::Counter(steps[index] * 1000, benchmark::Counter::kAvgIterations);
    state.SetLabel(kWorkloads[state.range(0)].name);
}

void BM_Save(benchmark::State& state)
{
    const std::string path = PackageOf(static_cast<int>(state.range(0)));
    OVDocumentError error;
    SinkDocument document(path, error);
    if (path.empty() || error.code != 0) {
        state.SkipWithError("package not opened");
        return;
    }
    const std::string target = gRoot + "/saved.orvelzip";
    // The first save after opening makes every event's text; later ones reuse those kept.
    std::vector<double> seconds;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (document.SaveToPath(target, error) != 0) {
            state.SkipWithError(error.message.c_str());
            return;
        }
        seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    if (seconds.size() > 1) {
        double later = 0;
        for (size_t index = 1; index < seconds.size(); ++index)
            later += seconds[index];
        state.counters["first_ms"] = seconds[0] * 1000;
        state.counters["later_ms"] = later * 1000 / static_cast<double>(seconds.size() - 1);
    }
    state.counters["package_MB"] = Megabytes(target);
    state.SetLabel(kWorkloads[state.range(0)].name);
}

// The text of "timeline.json" alone, against the library's styled writer it reproduces.
void BM_StyledText(benchmark::State& state)
{
    const std::string path = PackageOf(static_cast<int>(state.range(0) / 2));
    OVDocumentError error;
    SinkDocument document(path, error);
    if (path.empty() || error.code != 0) {
        state.SkipWithError("package not opened");
        return;
    }
    const Json::Value value = document.GetTimeline()->ToJson(path);
    const bool library = state.range(0) % 2 == 1;
    size_t bytes = 0;
    for (auto _ : state)
        bytes = library ? LibraryStyledText(value).size() : WriteStyledJson(value).size();
    state.counters["text_MB"] = static_cast<double>(bytes) / (1 << 20);
    state.SetLabel(std::string(kWorkloads[state.range(0) / 2].name) + (library ? " library" : ""));
}

// One title edit, then the timer's tick: the time the tick holds the UI thread is the
// iteration's; the job's time to its report is a counter.
void BM_AutosaveTick(benchmark::State& state)
{
    const std::string path = PackageOf(static_cast<int>(state.range(0)));
    OVDocumentError error;
    SinkDocument document(path, error);
    if (path.empty() || error.code != 0 || document.GetTimeline()->GetEvents().empty()) {
        state.SkipWithError("package not opened");
        return;
    }
    document.FlushEventGroup();
    const std::string eventId = document.GetTimeline()->GetEvents().begin()->first.ToString();
    int64_t edit = 0;
    // One edit and tick; the seconds the tick held the UI thread and to the job's report. A tick
    // may leave the job to start after values made ahead in slices; the longest the UI thread
    // was held at once, by the tick or by any slice, start or report, is the tick's figure.
    auto tick = [&](double& tickSeconds, double& jobSeconds) {
        document.SetSelectedEventsTitle(eventId, "Title " + std::to_string(++edit));
        const Clock::time_point start = Clock::now();
        const int32_t result = document.AutosaveIfNeeded(error);
        const Clock::time_point ticked = Clock::now();
        if (result != 0 && !document.IsAutosaveRunning())
            return false;
        double longest = std::chrono::duration<double>(ticked - start).count();
        while (document.IsAutosaveRunning()) {
            // Waiting for the job's report is not holding the thread: only the dispatch is
            // timed.
            GMainContext* context = g_main_context_default();
            g_main_context_acquire(context);
            gint priority = 0;
            g_main_context_prepare(context, &priority);
            GPollFD fds[64];
            gint timeout = 0;
            const gint count = std::min<gint>(g_main_context_query(context, priority, &timeout, fds, 64), 64);
            g_poll(fds, static_cast<guint>(count), timeout);
            const Clock::time_point dispatched = Clock::now();
            if (g_main_context_check(context, priority, fds, count))
                g_main_context_dispatch(context);
            g_main_context_release(context);
            longest = std::max(longest, std::chrono::duration<double>(Clock::now() - dispatched).count());
        }
        tickSeconds = longest;
        jobSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        return true;
    };
    // The first tick after opening writes every event; the timed ones, each after one edit, only
    // the edited event (the others' texts are kept from the write before).
    double firstTick = 0;
    double firstJob = 0;
    if (!tick(firstTick, firstJob)) {
        state.SkipWithError("no autosave started");
        return;
    }
    double jobSeconds = 0;
    for (auto _ : state) {
        double tickSeconds = 0;
        double oneJob = 0;
        if (!tick(tickSeconds, oneJob)) {
            state.SkipWithError("no autosave started");
            return;
        }
        jobSeconds += oneJob;
        state.SetIterationTime(tickSeconds);
    }
    state.counters["first_tick_ms"] = firstTick * 1000;
    state.counters["first_job_seconds"] = firstJob;
    state.counters["job_seconds"] = benchmark::Counter(jobSeconds, benchmark::Counter::kAvgIterations);
    state.counters["package_MB"] =
        Megabytes(gPlatformServices->GetAppDataPath("Autosave") + "/" + document.GetDocumentId() + ".orvelzip");
    state.SetLabel(kWorkloads[state.range(0)].name);
}

}  // namespace

BENCHMARK(BM_Open)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenSteps)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UnzipAndParse)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Save)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StyledText)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AutosaveTick)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
