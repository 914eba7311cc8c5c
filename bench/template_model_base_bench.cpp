// One command that makes 1,000,000 recorded setter calls on template objects (half texts, half
// numbers, each notifying a listener), then the undo of all of them. Reports the time of both
// phases and the heap the history holds per recorded action.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/HeapCounter.h"
#include "foundation/ChangeNotifier.h"
#include "foundation/UndoManager.h"
#include "template/OVEntityType.h"

namespace {

// Measures what undo recording costs in time and heap. One group records a million setter calls
// spread over ten thousand objects, and a single Undo() then reverts them all. Heap figures are
// differences from a baseline taken once the objects and names exist, so they leave the setup out.
// At the end the fields and the number of notifications are checked, and a mismatch marks the run
// as failed.
constexpr int kObjects = 10'000;
constexpr int kCalls = 1'000'000;

// Stands in for the view model: counts what changed.
class DirtyMarker : public ChangeListener {
public:
    void DidChange(void*, int32_t) override { ++changes; }
    void ObjectDestroyed(void*) override {}
    int64_t changes = 0;
};

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_RecordedSettersAndUndo(benchmark::State& state)
{
    for (auto _ : state) {
        // Declared before the objects, as is the marker, so both are destroyed after the objects
        // that were given pointers to them.
        UndoManager manager;
        manager.EnableRecording();
        DirtyMarker marker;
        std::vector<std::unique_ptr<OVEntityType>> types;
        types.reserve(kObjects);
        for (int i = 0; i < kObjects; ++i) {
            // The name "Person" and the sort order i are the values the check after the undo
            // expects to find again.
            types.push_back(OVEntityType_Auto::Create(true, i, Guid::NewGuid(), "Person", "person", "iconRed", {}));
            types.back()->SetUndoManager(&manager);
            types.back()->AddListener(&marker, OVEntityType_Auto::kName);
            types.back()->AddListener(&marker, OVEntityType_Auto::kSortOrder);
        }
        // Texts of everyday length, made before the clock starts.
        std::vector<std::string> names;
        for (int i = 0; i < 16; ++i) {
            names.push_back("Character " + std::to_string(i));
        }
        const std::size_t baseBytes = gLiveBytes;
        // Restarts the peak from the current level, so that it covers only the recording and the
        // undo.
        gPeakBytes = gLiveBytes;

        auto start = std::chrono::steady_clock::now();
        manager.BeginGroup("Rename Everything");
        for (int i = 0; i < kCalls; ++i) {
            OVEntityType& type = *types[static_cast<std::size_t>(i % kObjects)];
            // kObjects is even, so i and its object's index have the same parity: objects at even
            // places get only names, those at odd places only sort orders, 100 calls each. As
            // 10,000 is a multiple of 16, an object receives the same name every time; the
            // notification count checked below therefore includes calls that set an equal value.
            if (i % 2 == 0) {
                type.SetName(names[static_cast<std::size_t>(i % 16)]);
            } else {
                type.SetSortOrder(i);
            }
        }
        manager.EndGroup();
        const double record = Seconds(start);
        // Read after the group is closed and before the undo, while the history still holds every
        // recorded action.
        const std::size_t historyBytes = gLiveBytes - baseBytes;

        start = std::chrono::steady_clock::now();
        manager.Undo();
        const double undo = Seconds(start);
        const std::size_t peakBytes = gPeakBytes - baseBytes;

        // The whole command has to be one undo step: after a single Undo() nothing is left to
        // undo, and a redo is available.
        bool restored = !manager.CanUndo() && manager.CanRedo();
        for (int i = 0; i < kObjects; ++i) {
            restored = restored && types[static_cast<std::size_t>(i)]->GetName() == "Person" &&
                       types[static_cast<std::size_t>(i)]->GetSortOrder() == i;
        }
        // Expects one notification per setter call and one more per reverted call, 2,000,000 in
        // all.
        if (!restored || marker.changes != 2LL * kCalls) {
            state.SkipWithError("undo did not restore every field");
        }

        state.counters["record_s"] = record;
        state.counters["undo_s"] = undo;
        // Seconds to nanoseconds per call: 0.5 s for the million calls gives 500 ns.
        state.counters["record_ns_per_action"] = record * 1e9 / kCalls;
        state.counters["undo_ns_per_action"] = undo * 1e9 / kCalls;
        state.counters["history_bytes_per_action"] = static_cast<double>(historyBytes) / kCalls;
        state.counters["peak_heap_bytes_per_action"] = static_cast<double>(peakBytes) / kCalls;
    }
}

BENCHMARK(BM_RecordedSettersAndUndo)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
