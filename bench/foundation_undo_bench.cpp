// Undo history at scale: one command that changes 2,000,000 fields of 100,000 observed objects
// (each change records an undo action and notifies a listener), then undo and redo of it.
// Reports the time per action of each phase and the memory the history takes per action.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/HeapCounter.h"
#include "foundation/ChangeNotifier.h"
#include "foundation/UndoManager.h"

namespace {

constexpr int kObjects = 100'000;
constexpr int kActions = 2'000'000;

// Shaped like a generated model base: notifier, undo hook, a field with an undoable setter.
class Observed : public ChangeNotifier, public UndoHook {
public:
    Observed() : ChangeNotifier(this) {}
    int64_t GetValue() const { return value_; }
    void SetValue(int64_t value)
    {
        RecordUndo([this, old = value_] { SetValue(old); }, "Event Start");
        value_ = value;
        Notify(1);
    }

private:
    int64_t value_ = 0;
};

// Stands in for the view model: remembers which objects changed.
class DirtyMarker : public ChangeListener {
public:
    void DidChange(void* owner, int32_t) override
    {
        ++changes;
        last = owner;
    }
    void ObjectDestroyed(void*) override {}
    int64_t changes = 0;
    void* last = nullptr;
};

long ReadStatusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    }
    return -1;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

struct Round {
    double record = 0, undo = 0, redo = 0;  // seconds
    std::size_t historyBytes = 0;           // heap held by the recorded group
    std::size_t peakBytes = 0;              // heap peak above the objects, over all three phases
    long baseRssKb = 0;
    bool ok = true;
};

Round RunRound()
{
    Round round;
    UndoManager manager;
    manager.EnableRecording();
    DirtyMarker marker;
    std::vector<std::unique_ptr<Observed>> objects;
    objects.reserve(kObjects);
    for (int i = 0; i < kObjects; ++i) {
        objects.push_back(std::make_unique<Observed>());
        objects.back()->SetUndoManager(&manager);
        objects.back()->AddListener(&marker, 1);
    }
    const std::size_t baseBytes = gLiveBytes;
    gPeakBytes = gLiveBytes;
    round.baseRssKb = ReadStatusKb("VmRSS");

    auto start = std::chrono::steady_clock::now();
    manager.BeginGroup("Group");
    for (int i = 0; i < kActions; ++i)
        objects[static_cast<std::size_t>(i % kObjects)]->SetValue(i + 1);
    manager.EndGroup();
    round.record = Seconds(start);
    round.historyBytes = gLiveBytes - baseBytes;

    start = std::chrono::steady_clock::now();
    manager.Undo();
    round.undo = Seconds(start);
    round.ok = round.ok && objects[0]->GetValue() == 0 && manager.CanRedo() && !manager.CanUndo();

    start = std::chrono::steady_clock::now();
    manager.Redo();
    round.redo = Seconds(start);
    round.ok = round.ok && objects[kObjects - 1]->GetValue() == kActions && manager.CanUndo();
    round.ok = round.ok && marker.changes == 3LL * kActions;
    round.peakBytes = gPeakBytes - baseBytes;
    return round;
}

// The first round runs on memory fresh from the kernel, so its record phase pays one page fault
// per 4 KiB of history; the second reuses the heap the first one released, as a long editing
// session does.
void BM_UndoHistory(benchmark::State& state)
{
    mallopt(M_TRIM_THRESHOLD, 1 << 30);  // keep the first round's heap for the second
    for (auto _ : state) {
        const Round cold = RunRound();
        const long hwmKb = ReadStatusKb("VmHWM");
        const Round warm = RunRound();
        if (!cold.ok || !warm.ok)
            state.SkipWithError("undo or redo did not restore every value");

        state.counters["record_ns_per_action"] = cold.record * 1e9 / kActions;
        state.counters["undo_ns_per_action"] = cold.undo * 1e9 / kActions;
        state.counters["redo_ns_per_action"] = cold.redo * 1e9 / kActions;
        state.counters["record_s"] = cold.record;
        state.counters["undo_s"] = cold.undo;
        state.counters["redo_s"] = cold.redo;
        state.counters["warm_record_s"] = warm.record;
        state.counters["warm_undo_s"] = warm.undo;
        state.counters["warm_redo_s"] = warm.redo;
        state.counters["history_bytes_per_action"] = static_cast<double>(cold.historyBytes) / kActions;
        state.counters["peak_heap_bytes_per_action"] = static_cast<double>(cold.peakBytes) / kActions;
        state.counters["peak_rss_bytes_per_action"] = (hwmKb - cold.baseRssKb) * 1024.0 / kActions;
        state.counters["VmHWM_MB"] = hwmKb / 1024.0;
    }
}

BENCHMARK(BM_UndoHistory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
