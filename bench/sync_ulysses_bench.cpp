// The Ulysses library loaded from the stand-in application at zero latency: 2,000 sheets in 50
// groups, from selecting the library to every sheet read. Counted besides the time: the requests
// sent and the refreshes of every status the loading caused.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "sync/OVUlyssesProject.h"
#include "sync/tests/FakeUlyssesApp.h"
#include "sync/tests/UlyssesTestSupport.h"

namespace {

// Times loading a whole library through the test harness, from Select() until the fake application
// has delivered everything. The library is built once, and each pass gives a copy of it to a new
// harness, so no sheet is loaded at the start. Harness setup, checking and teardown happen with
// the clock stopped. A pass counts only if the project is open and all 2,000 sheets are loaded.
constexpr int kGroups = 50;
constexpr int kSheetsPerGroup = 40;

std::vector<FakeUlyssesApp::Group> Library()
{
    FakeUlyssesApp::Group root{"ROOT", "iCloud", true, {}, {}};
    for (int g = 0; g < kGroups; ++g) {
        FakeUlyssesApp::Group group{"G" + std::to_string(g), "Group " + std::to_string(g), true, {}, {}};
        for (int s = 0; s < kSheetsPerGroup; ++s) {
            FakeUlyssesApp::Sheet sheet;
            // The group's identifier is part of the sheet's, so ids stay unique, from "G0-S0" to
            // "G49-S39", although titles such as "Sheet 0" recur in every group.
            sheet.identifier = group.identifier + "-S" + std::to_string(s);
            sheet.title = "Sheet " + std::to_string(s);
            // Three shapes of note: a name and value on one line, plain text without a colon, and
            // a name followed by a value of two lines.
            sheet.notes = {"Place: Harbour " + std::to_string(s), "A note without a field",
                           "Mood:\nquiet\nthen stormy"};
            sheet.keywords = {"draft", "act " + std::to_string(g % 3)};
            group.sheets.push_back(std::move(sheet));
        }
        root.groups.push_back(std::move(group));
    }
    return {root};
}

void BM_UlyssesOpenAndLoadAllSheets(benchmark::State& state)
{
    const std::vector<FakeUlyssesApp::Group> library = Library();
    int statusRefreshes = 0;
    size_t requests = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto harness = std::make_unique<UlyssesHarness>();
        harness->preferences.Set("UlyssesAuthorizationToken", FLLibrary::FLData(std::string("TOKEN-1")));
        harness->app.library = library;
        state.ResumeTiming();

        harness->Select();
        harness->app.DeliverAll();

        state.PauseTiming();
        OVUlyssesProject* project = harness->Project();
        int loaded = 0;
        // Groups may be among the items too, so only loaded items of type "document" are counted.
        for (const auto& [id, item] : project->GetItemsById())
            loaded += item->GetType() == "document" && item->IsLoaded() ? 1 : 0;
        if (!project->IsOpen() || loaded != kGroups * kSheetsPerGroup) {
            state.SkipWithError("the library did not load whole");
            break;
        }
        // Both counts are read before the harness that owns them is destroyed; the counters show
        // those of the last pass.
        statusRefreshes = harness->document.statusRefreshes;
        requests = harness->app.requests.size();
        harness.reset();
        state.ResumeTiming();
    }
    state.counters["sheets"] = kGroups * kSheetsPerGroup;
    state.counters["requests"] = static_cast<double>(requests);
    state.counters["RefreshAllStatuses"] = statusRefreshes;
}
BENCHMARK(BM_UlyssesOpenAndLoadAllSheets)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
