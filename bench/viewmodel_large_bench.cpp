// The view model on large timelines, each step beside what it cannot beat: the first update after
// a document opens against a compact jsoncpp write and base64 of the same update text; one title
// change with its renumbering and delta, and adding one event (at the top level and under a
// parent), which should cost the same whatever the number of events.
//
// Timelines: bench/ViewModelWorkloads.h, 10,000 and 100,000 events.
//
// Counters: median_ms is the middle iteration of a short step; floor_ms is the compact write
// and base64 of the same text, timed right after the view model in the same iteration, and
// ratio the view model's time over it; cpu_ms, floor_cpu_ms and cpu_ratio the same in the time
// the thread ran; json_KB is the update's JSON text.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>
#include <json/writer.h>

#include "foundation/Guid.h"
#include "foundation/TextUtils.h"
#include "model/OVEvent.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeSpan.h"
#include "template/OVRangeValue.h"
#include "timeline/OVTimeline.h"
#include "tools/TimelineGenerator.h"
#include "viewmodel/OVDocumentViewModel.h"

#include "bench/ViewModelWorkloads.h"

namespace {

constexpr int64_t kDay = 86400;

using bench::DefaultRange;
using bench::kWorkloads;
using bench::TimelineOf;

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The time this thread ran, page faults included: on a machine shared with other work it
// tells the two halves of a pair apart better than the clock on the wall.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The middle of the iterations' times: the machines running these are shared, and one run
// preempted for a time slice would otherwise weigh on the mean of so short a step.
double MedianMilliseconds(std::vector<double> seconds)
{
    if (seconds.empty()) {
        return 0.0;
    }
    std::nth_element(seconds.begin(), seconds.begin() + static_cast<std::ptrdiff_t>(seconds.size() / 2), seconds.end());
    return seconds[seconds.size() / 2] * 1000.0;
}

// Standard base64 with padding, as the view model writes it.
std::string DecodeBase64(const std::string& text)
{
    auto digit = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        return c == '+' ? 62 : c == '/' ? 63 : -1;
    };
    std::string out;
    out.reserve(text.size() / 4 * 3);
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const int value = digit(c);
        if (value < 0) {
            break;
        }
        bits = (bits << 6) | static_cast<uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    return out;
}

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

// The view model after opening and its first flush (the generated events come unnumbered).
std::unique_ptr<OVDocumentViewModel> SettledViewModel(OVTimeline& timeline)
{
    std::string update;
    std::unique_ptr<OVDocumentViewModel> viewModel = OpenViewModel(timeline, update);
    Flush(*viewModel);
    return viewModel;
}

// Opening against its floor, back to back in each iteration.
void BM_FirstUpdateVsFloor(benchmark::State& state)
{
    OVTimeline* timeline = TimelineOf(static_cast<int>(state.range(0)));
    if (!timeline) {
        state.SkipWithError("the timeline could not be generated");
        return;
    }
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    double viewModelSeconds = 0;
    double floorSeconds = 0;
    double viewModelCpu = 0;
    double floorCpu = 0;
    size_t jsonBytes = 0;
    for (auto _ : state) {
        std::string update;
        auto start = std::chrono::steady_clock::now();
        double cpuStart = ThreadSeconds();
        std::unique_ptr<OVDocumentViewModel> viewModel = OpenViewModel(*timeline, update);
        viewModelCpu += ThreadSeconds() - cpuStart;
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        viewModelSeconds += seconds;
        // Closing the document is not part of opening it.
        viewModel.reset();

        Json::Value value;
        std::string message;
        const std::string text = DecodeBase64(update);
        jsonBytes = text.size();
        update.clear();
        const bool parsed = TimelineGenerator::ParseJsonText(text, value, message);
        if (!parsed) {
            state.SkipWithError("the update is not JSON");
            return;
        }
        start = std::chrono::steady_clock::now();
        cpuStart = ThreadSeconds();
        const std::string encoded = Base64Encode(Json::writeString(builder, value));
        floorCpu += ThreadSeconds() - cpuStart;
        floorSeconds += Seconds(start);
        benchmark::DoNotOptimize(encoded.data());
    }
    state.SetLabel(kWorkloads[state.range(0)].name);
    const double iterations = static_cast<double>(state.iterations());
    state.counters["floor_ms"] = floorSeconds * 1000.0 / iterations;
    state.counters["ratio"] = floorSeconds > 0 ? viewModelSeconds / floorSeconds : 0.0;
    state.counters["cpu_ms"] = viewModelCpu * 1000.0 / iterations;
    state.counters["floor_cpu_ms"] = floorCpu * 1000.0 / iterations;
    state.counters["cpu_ratio"] = floorCpu > 0 ? viewModelCpu / floorCpu : 0.0;
    state.counters["json_KB"] = static_cast<double>(jsonBytes) / 1024.0;
}

// One title change of a top event, its renumbering and the delta.
void BM_TitleChange(benchmark::State& state)
{
    OVTimeline* timeline = TimelineOf(static_cast<int>(state.range(0)));
    if (!timeline) {
        state.SkipWithError("the timeline could not be generated");
        return;
    }
    std::unique_ptr<OVDocumentViewModel> viewModel = SettledViewModel(*timeline);
    OVEvent* event = timeline->GetEventsByStart()[timeline->GetEvents().size() / 2];
    while (event->GetParent()) {
        event = event->GetParent();
    }
    const std::string original = event->GetTitle();
    int64_t step = 0;
    std::string update;
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        timeline->SetEventTitle(event->GetId(), original + " (" + std::to_string(++step) + ")");
        update = Flush(*viewModel);
        times.push_back(Seconds(start));
        state.SetIterationTime(times.back());
    }
    timeline->SetEventTitle(event->GetId(), original);
    Flush(*viewModel);
    state.SetLabel(kWorkloads[state.range(0)].name);
    state.counters["median_ms"] = MedianMilliseconds(times);
    state.counters["json_KB"] = static_cast<double>(update.size()) * 3.0 / 4.0 / 1024.0;
}

// Adding one event, at the top level after every other (range(1) 0) or under a top event that
// has children (range(1) 1), with its renumbering and delta; each added event is removed again untimed.
void BM_AddEvent(benchmark::State& state)
{
    OVTimeline* timeline = TimelineOf(static_cast<int>(state.range(0)));
    if (!timeline) {
        state.SkipWithError("the timeline could not be generated");
        return;
    }
    const bool nested = state.range(1) != 0;
    std::unique_ptr<OVDocumentViewModel> viewModel = SettledViewModel(*timeline);
    OVRangeProperty* range = DefaultRange(*timeline);
    // Flat, after the last start, so no display id moves (a top event placed among the others
    // renumbers every later one, and the delta carries each of them).
    const std::vector<OVEvent*> ordered = timeline->GetEventsByStart();
    int64_t after = 0;
    for (const OVEvent* event : ordered) {
        if (const OVRangeValue* value = event->GetRangeValue(range->GetId())) {
            after = std::max(after, value->GetEndPosition()->GetValue());
        }
    }
    Guid parentId;
    if (nested) {
        for (OVEvent* event : ordered) {
            if (!event->GetParent() && !event->GetChildren().empty()) {
                parentId = event->GetId();
                break;
            }
        }
    }
    const Json::Value none(Json::arrayValue);
    int64_t step = 0;
    std::string update;
    std::vector<double> times;
    for (auto _ : state) {
        ++step;
        const auto start = std::chrono::steady_clock::now();
        OVEvent* added = timeline->CreateEvent("Added " + std::to_string(step), "", parentId, false,
                                               range->PositionFromValue(after + step * kDay, 5),
                                               range->SpanFromValue(kDay), none, range, false);
        update = Flush(*viewModel);
        times.push_back(Seconds(start));
        state.SetIterationTime(times.back());
        timeline->RemoveEvent(added->GetId());
        Flush(*viewModel);
    }
    state.SetLabel(std::string(kWorkloads[state.range(0)].name) + (nested ? " nested" : " flat"));
    state.counters["median_ms"] = MedianMilliseconds(times);
    state.counters["json_KB"] = static_cast<double>(update.size()) * 3.0 / 4.0 / 1024.0;
}

BENCHMARK(BM_FirstUpdateVsFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_TitleChange)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);
BENCHMARK(BM_AddEvent)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(50);

}  // namespace
