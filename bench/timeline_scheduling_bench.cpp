// Scheduling at the scale of large timelines, each workload built through the model here:
//   C  move the head of a 10,000-event dependency chain one day (time, undo actions);
//   D  20 layers of 2 events, each following both events of the layer before: move the first
//      (time, Reschedule calls) and test new dependencies against the layers;
//   E  move a parent of 10,000 children one day;
//   H  one event placed before 100,000 top-level events, then RenumberDisplayIds (time, undo
//      actions, heap held afterwards);
//   I  remove a top-level parent with its 1,010 descendants from a Workload A built here
//      (101,100 events in three levels, 5 values each, 19,980 dependencies in chains of 10),
//      and the parent of 20,000 children of Workload B; undo and redo each, and compare the
//      JSON after undo with the JSON before.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <json/reader.h>
#include <json/writer.h>

#include "bench/HeapCounter.h"
#include "calendar/OVCalendar.h"
#include "foundation/OVDocumentError.h"
#include "foundation/UndoManager.h"
#include "model/OVEventDependency.h"
#include "template/OVDateRangeProperty.h"
#include "template/OVProperty.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeValue.h"
#include "timeline/OVTimeline.h"

namespace {

// Positions and spans are handed over as plain seconds, so one day is 86,400 in both.
constexpr int64_t kDay = 86400;
// Day 0 of every workload. Add counts days from here, and a negative day is valid: Add(-1, 1)
// starts at 63,799,913,600.
constexpr int64_t kOrigin = 63'800'000'000;
// One id ties the parts together: the constructor registers and looks up the date range under it,
// and dependencies are added and tested against it.
const Guid kWhen("10000000-0000-4000-8000-000000000001");

// AddValues relies on these properties: it needs a text for each of the five, and its list value
// is the guid of the "Draft" option below. Change the two together.
const char* const kTemplateJson = R"({
  "name": "Bench",
  "colors": [{"guid": "C0000000-0000-4000-8000-000000000001", "name": "Red", "swatchColor": "red", "sortOrder": 1}],
  "properties": [
    {"guid": "B0000000-0000-4000-8000-000000000001", "name": "Notes", "type": "text"},
    {"guid": "B0000000-0000-4000-8000-000000000002", "name": "Stage", "type": "list",
     "listOptions": [{"guid": "0A000000-0000-4000-8000-000000000001", "option": "Draft"}]},
    {"guid": "B0000000-0000-4000-8000-000000000003", "name": "Done", "type": "boolean"},
    {"guid": "B0000000-0000-4000-8000-000000000004", "name": "Count", "type": "number"},
    {"guid": "B0000000-0000-4000-8000-000000000005", "name": "Ratio", "type": "decimal"}
  ],
  "rangeProperties": [{"guid": "A0000000-0000-4000-8000-000000000001", "type": "integer", "name": "Chapter"}]
})";

// The steady clock cannot be set back, so a duration is never negative.
double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A loaded timeline whose default range property is the Gregorian date range "When".
struct Bench {
    Bench()
    {
        Json::Value object;
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        const std::string text = kTemplateJson;
        reader->parse(text.data(), text.data() + text.size(), &object, nullptr);
        OVDocumentError error;
        std::shared_ptr<OVTemplate> metaTemplate(OVTemplate::FromJson(object, nullptr, 1, error));
        metaTemplate->AddRangeProperty(OVDateRangeProperty_Auto::Create(true, 0, kWhen, "When", "second", "billion",
                                                                        "year", OVCalendar::CreateDefault().release())
                                           .release());
        // The undo manager is attached last, so installing the template does not reach it; what
        // the workloads do afterwards does.
        timeline.SetMetaTemplate(metaTemplate);
        timeline.SetRecordUndo(true);
        undo.EnableRecording();
        timeline.SetUndoManager(&undo);
        // A bare pointer into the template. The local shared_ptr ends with the constructor, so
        // from then on the timeline's hold on the template keeps this pointer valid.
        when = metaTemplate->GetRangeProperty(kWhen);
    }
    // Places an event by whole days: Add(4, 2) starts 345,600 seconds after kOrigin and spans
    // 172,800. Without a parent the event goes to the top level. "Red" is the colour named in the
    // template.
    OVEvent* Add(int64_t day, int64_t days, const Guid& parent = Guid())
    {
        return timeline.CreateEvent("Event", "Red", parent, false, when->PositionFromValue(kOrigin + day * kDay, 5),
                                    when->SpanFromValue(days * kDay), Json::Value(Json::objectValue), when, false);
    }
    // Takes the earlier event first, while AddDependency wants the successor first, so the two are
    // swapped here.
    void Depend(OVEvent* predecessor, OVEvent* successor)
    {
        timeline.AddDependency(successor->GetId(), kWhen, predecessor->GetId(), "0", false);
    }
    // Values are matched to properties by position only, so GetProperties must yield them in the
    // order of texts, and texts must be at least as long as the property list. Only the first
    // value differs between events, for example "note7" for i = 7.
    void AddValues(OVEvent* event, int i)
    {
        const OVTemplate* metaTemplate = timeline.GetMetaTemplate();
        const char* texts[] = {"note", "0A000000-0000-4000-8000-000000000001", "1", "12", "2.5"};
        int n = 0;
        for (const auto& [id, property] : metaTemplate->GetProperties()) {
            event->AddValueOwned(
                OVValue::Create(property, FLLibrary::FLData(n == 0 ? std::string(texts[0]) + std::to_string(i)
                                                                   : std::string(texts[n])))
                    .release());
            ++n;
        }
    }
    // Actions one call records: counted outside any group, one stack entry each.
    template <class Act>
    int32_t Actions(Act act)
    {
        const int32_t before = undo.GetChangesSinceSave();
        act();
        return undo.GetChangesSinceSave() - before;
    }
    // The empty indentation gives compact text, which is compared as a whole string. The method
    // may share its name with jsoncpp's namespace because the lookup of a name before :: ignores
    // functions.
    std::string Json() const
    {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        return Json::writeString(builder, timeline.ToJson(""));
    }

    OVTimeline timeline;
    UndoManager undo;
    OVRangeProperty* when = nullptr;
};

// Event i starts on day i and lasts one day, so each event ends exactly where its successor starts
// and the chain has no slack. The 10,000 events carry 9,999 dependencies.
void BM_C_MoveHeadOfChain(benchmark::State& state)
{
    for (auto _ : state) {
        Bench bench;
        std::vector<OVEvent*> chain;
        for (int i = 0; i < 10000; ++i) {
            chain.push_back(bench.Add(i, 1));
            if (i > 0) {
                bench.Depend(chain[i - 1], chain[i]);
            }
        }
        // Made before the clock starts, so turning the id into text is not timed.
        const std::string ids = chain[0]->GetId().ToString();
        auto started = std::chrono::steady_clock::now();
        bench.undo.BeginGroup("Move");
        bench.timeline.MoveEventsByValue(ids, kDay, bench.when);
        bench.undo.EndGroup();
        state.counters["move_s"] = Seconds(started);
        started = std::chrono::steady_clock::now();
        bench.undo.Undo();
        state.counters["undo_s"] = Seconds(started);
        // The same move again, possible because Undo has just put the chain back. It runs outside
        // a group, since a group would hide the number of actions behind one entry.
        state.counters["undo_actions"] =
            bench.Actions([&] { bench.timeline.MoveEventsByValue(ids, kDay, bench.when); });
    }
}

// Both events of layer n start on day 2n; the longer one ends on day 2n + 2, just as the next
// layer starts. Four links between neighbouring layers make 76 dependencies, yet 2^19 = 524,288
// paths lead from the first event to the last layer. The reschedules counter therefore shows
// whether the work follows the 40 events or the paths.
void BM_D_Layers(benchmark::State& state)
{
    for (auto _ : state) {
        Bench bench;
        std::vector<std::vector<OVEvent*>> layers;
        for (int layer = 0; layer < 20; ++layer) {
            layers.push_back({bench.Add(layer * 2, 1), bench.Add(layer * 2, 2)});
            if (layer > 0) {
                for (OVEvent* before : layers[layer - 1]) {
                    for (OVEvent* event : layers[layer]) {
                        bench.Depend(before, event);
                    }
                }
            }
        }
        // The count belongs to the class and not to this timeline, so only its difference across
        // the move is meaningful.
        const int64_t reschedules = OVEvent::GetRescheduleCount();
        auto started = std::chrono::steady_clock::now();
        bench.timeline.MoveEventsByValue(layers[0][0]->GetId().ToString(), 10 * kDay, bench.when);
        state.counters["move_s"] = Seconds(started);
        state.counters["reschedules"] = static_cast<double>(OVEvent::GetRescheduleCount() - reschedules);

        // Has no dependencies of its own, so each test below pairs it with one end of the layered
        // graph.
        OVEvent* fresh = bench.Add(100, 1);
        constexpr int kTests = 1000;
        started = std::chrono::steady_clock::now();
        bool any = false;
        for (int i = 0; i < kTests; ++i) {
            // The |= does not short-circuit as || would, so every call runs even once any is true.
            any |= bench.timeline.CanAddDependency(layers[19][0]->GetId(), fresh->GetId(), kWhen);
        }
        // Average per call: 0.2 s for the 1,000 tests gives 0.2 ms.
        state.counters["can_add_last_to_new_ms"] = Seconds(started) / kTests * 1000;
        started = std::chrono::steady_clock::now();
        for (int i = 0; i < kTests; ++i) {
            any |= bench.timeline.CanAddDependency(fresh->GetId(), layers[0][0]->GetId(), kWhen);
        }
        state.counters["can_add_new_to_first_ms"] = Seconds(started) / kTests * 1000;
        benchmark::DoNotOptimize(any);
    }
}

void BM_E_MoveParentOf10000(benchmark::State& state)
{
    for (auto _ : state) {
        Bench bench;
        OVEvent* parent = bench.Add(0, 1);
        {
            // The hold covers only the building. The inner block ends it before the clock starts,
            // so whatever its release does is not charged to the move.
            OVEvent::ChildReactionHold hold;
            for (int i = 0; i < 10000; ++i) {
                // Starts repeat after 365 days, so 27 or 28 children share each start day.
                bench.Add(i % 365, 1, parent->GetId());
            }
        }
        auto started = std::chrono::steady_clock::now();
        bench.undo.BeginGroup("Move");
        bench.timeline.MoveEventsByValue(parent->GetId().ToString(), kDay, bench.when);
        bench.undo.EndGroup();
        state.counters["move_s"] = Seconds(started);
    }
}

void BM_H_RenumberAfterOneEventBefore100000(benchmark::State& state)
{
    for (auto _ : state) {
        Bench bench;
        for (int i = 0; i < 100000; ++i) {
            bench.Add(i % 5000, 1);
        }
        // Numbers the 100,000 events first, so that the timed call below meets a settled timeline
        // with one newcomer. Day -1 puts that newcomer ahead of every other event.
        bench.timeline.RenumberDisplayIds();
        bench.Add(-1, 1);
        bench.undo.ResetSaveCounter();
        // Taken after the setup, so held_MB shows what the second renumbering leaves allocated,
        // undo records included.
        const size_t heldBefore = gLiveBytes;
        auto started = std::chrono::steady_clock::now();
        const int32_t actions = bench.Actions([&] { bench.timeline.RenumberDisplayIds(); });
        state.counters["renumber_s"] = Seconds(started);
        state.counters["undo_actions"] = actions;
        state.counters["held_MB"] = static_cast<double>(gLiveBytes - heldBefore) / (1024.0 * 1024.0);
    }
}

// Removes `root` with its subtree in one group, undoes and redoes it.
void RemoveUndoRedo(benchmark::State& state, Bench& bench, OVEvent* root, const char* prefix)
{
    const std::string before = bench.Json();
    // Copied while root is still in the timeline; the pointer is not used once the event has been
    // removed.
    const Guid id = root->GetId();
    auto started = std::chrono::steady_clock::now();
    bench.undo.BeginGroup("Delete");
    bench.timeline.RemoveEvent(id);
    bench.undo.EndGroup();
    state.counters[std::string(prefix) + "remove_s"] = Seconds(started);
    started = std::chrono::steady_clock::now();
    bench.undo.Undo();
    state.counters[std::string(prefix) + "undo_s"] = Seconds(started);
    // 1 when the texts match byte for byte, so a restored event in a different place in the output
    // also gives 0. The clock is restarted afterwards, which keeps this comparison out of the redo
    // time.
    state.counters[std::string(prefix) + "json_equal_after_undo"] = bench.Json() == before ? 1 : 0;
    started = std::chrono::steady_clock::now();
    bench.undo.Redo();
    state.counters[std::string(prefix) + "redo_s"] = Seconds(started);
}

void BM_I_RemoveSubtrees(benchmark::State& state)
{
    for (auto _ : state) {
        Bench a;
        std::vector<OVEvent*> tops;
        std::vector<std::vector<OVEvent*>> middleLeaves;
        {
            OVEvent::ChildReactionHold hold;
            int count = 0;
            // Each top spans ten days and its middles take one day each: top 3, middle 4 and all
            // its leaves start on day 34. The running count gives every event its own note, and
            // the leaves of middle m under top t land in middleLeaves[t * 10 + m].
            for (int t = 0; t < 100; ++t) {
                OVEvent* top = a.Add(t * 10, 10);
                a.AddValues(top, count++);
                tops.push_back(top);
                for (int m = 0; m < 10; ++m) {
                    OVEvent* middle = a.Add(t * 10 + m, 1, top->GetId());
                    a.AddValues(middle, count++);
                    middleLeaves.emplace_back();
                    for (int l = 0; l < 100; ++l) {
                        OVEvent* leaf = a.Add(t * 10 + m, 1, middle->GetId());
                        a.AddValues(leaf, count++);
                        middleLeaves.back().push_back(leaf);
                    }
                }
            }
        }
        // 222 middles x 10 chains of 10 leaves: 19,980 dependencies.
        for (size_t m = 0; m < 222; ++m) {
            for (int c = 0; c < 10; ++c) {
                for (int l = 1; l < 10; ++l) {
                    // Chain c uses leaves c * 10 to c * 10 + 9 of one middle, so chain 3 begins
                    // with leaf 30 to leaf 31. Ten leaves need nine links, and no link crosses
                    // from one chain to another.
                    a.Depend(middleLeaves[m][static_cast<size_t>(c * 10 + l - 1)],
                             middleLeaves[m][static_cast<size_t>(c * 10 + l)]);
                }
            }
        }
        state.counters["A_events"] = static_cast<double>(a.timeline.GetEvents().size());
        state.counters["A_dependencies"] = static_cast<double>(a.timeline.GetEventDependencies().size());
        // All ten middles of top 0 are among the 222 linked ones, so 900 dependencies lie inside
        // the removed subtree. The sizes are recorded first, while the timeline is whole.
        RemoveUndoRedo(state, a, tops[0], "A_");

        Bench b;
        OVEvent* parent = b.Add(0, 1);
        {
            OVEvent::ChildReactionHold hold;
            for (int i = 0; i < 20000; ++i) {
                OVEvent* child = b.Add(i % 365, 1, parent->GetId());
                b.AddValues(child, i);
            }
        }
        // The prefix keeps these counters from overwriting those of the first removal.
        RemoveUndoRedo(state, b, parent, "B_");
    }
}

}  // namespace

// The loops do not pause or replace the benchmark's own clock, so its time column includes
// building the workload; the counters hold the times of the steps. Counters are assigned and not
// summed, so with more iterations only the last one would show.
BENCHMARK(BM_C_MoveHeadOfChain)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_D_Layers)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_E_MoveParentOf10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_H_RenumberAfterOneEventBefore100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_I_RemoveSubtrees)->Iterations(1)->Unit(benchmark::kMillisecond);
