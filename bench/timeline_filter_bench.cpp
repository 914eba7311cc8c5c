// J: find and replace a word that occurs in 10% of the titles and tags of Workload A's hierarchy
// (100 x 10 x 100 events, 5 values each, 1,000 distinct tags), as one recorded command; target
// under 1 s.

#include <benchmark/benchmark.h>

#include <json/reader.h>
#include <json/value.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "calendar/OVCalendar.h"
#include "foundation/FLData.h"
#include "foundation/OVDocumentError.h"
#include "foundation/UndoManager.h"
#include "model/OVValue.h"
#include "template/OVDateRangeProperty.h"
#include "template/OVProperty.h"
#include "template/OVRangeValue.h"
#include "timeline/OVTimeline.h"

namespace {

// The ids written here are repeated by hand further down: the Status value in WorkloadA names the
// "Open" option by its guid, and the sorting benchmark names the "Person" type and the "Witness"
// role by theirs. Properties and the colour are looked up by name instead, so renaming one here
// means changing its lookup too.
const char* const kTemplate = R"({
  "name": "Bench",
  "colors": [{"guid": "C0000000-0000-4000-8000-000000000001", "name": "Red", "swatchColor": "red"}],
  "types": [{"guid": "E0000000-0000-4000-8000-000000000001", "name": "Person",
             "roles": [{"guid": "E1000000-0000-4000-8000-000000000001", "name": "Witness"}]}],
  "properties": [
    {"guid": "B0000000-0000-4000-8000-000000000001", "name": "Notes", "type": "text"},
    {"guid": "B0000000-0000-4000-8000-000000000002", "name": "Status", "type": "list",
     "listOptions": [{"guid": "0A000000-0000-4000-8000-000000000001", "option": "Open"}]},
    {"guid": "B0000000-0000-4000-8000-000000000003", "name": "Complete", "type": "boolean"},
    {"guid": "B0000000-0000-4000-8000-000000000004", "name": "Progress", "type": "percentage"},
    {"guid": "B0000000-0000-4000-8000-000000000005", "name": "Summary", "type": "multitext"}
  ],
  "rangeProperties": [{"guid": "F0000000-0000-4000-8000-000000000001", "type": "integer", "name": "Chapter"}]
})";

// Workload A's hierarchy on a loaded timeline recording into `undo`.
struct WorkloadA {
    // Builds 100 + 100 x 10 + 100 x 10 x 100 = 101,100 events and attaches `undo` only at the end,
    // so that it receives no steps from the build.
    WorkloadA()
    {
        Json::Value object;
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        reader->parse(kTemplate, kTemplate + std::char_traits<char>::length(kTemplate), &object, &errors);
        OVDocumentError error;
        std::shared_ptr<OVTemplate> metaTemplate(OVTemplate::FromJson(object, &timeline, 1, error));
        timeline.SetMetaTemplate(metaTemplate);
        OVRangeProperty* chapter = metaTemplate->GetDefaultRangeProperty();
        // The fixed seed, and a plain remainder further down instead of a library distribution,
        // give each event number the same tag in every run.
        std::mt19937 random(5);
        std::vector<std::string> tags;
        // i = 0, 10, ..., 990 give the 100 tags that hold the word, so an event's random tag holds
        // it about one time in ten.
        for (int i = 0; i < 1000; ++i) {
            tags.push_back(i % 10 == 0 ? "word " + std::to_string(i) : "tag " + std::to_string(i));
        }
        timeline.SetTags(tags);
        int counter = 0;
        // Numbers the events in creation order, parent before children: the first top event is 0,
        // its first child 1, that child's leaves 2 to 101, the next child 102. A top event with
        // everything below it takes 1 + 10 x 101 = 1,011 numbers.
        auto make = [&](OVEvent* parent) {
            const int n = counter++;
            std::vector<std::unique_ptr<OVValue>> values;
            auto add = [&](const char* name, const std::string& text) {
                values.push_back(OVValue_Auto::Create(metaTemplate->GetPropertyByName(name), FLLibrary::FLData(text)));
            };
            add("Notes", "Notes of event " + std::to_string(n));
            add("Status", "0A000000-0000-4000-8000-000000000001");
            add("Complete", n % 2 ? "1" : "0");
            // Stays within 0 to 100: event 100 gets 100, event 101 starts again at 0.
            add("Progress", std::to_string(n % 101));
            add("Summary", "Summary " + std::to_string(n));
            std::vector<std::unique_ptr<OVRangeValue>> ranges;
            ranges.push_back(chapter->CreateRangeValueFromValues(n, 1));
            // Numbers divisible by ten get the word, 10,110 titles in all; the notes and summary
            // texts do not contain it.
            const std::string title = (n % 10 == 0 ? "A word in event " : "Event ") + std::to_string(n);
            auto event = OVEvent_Auto::Create(metaTemplate->GetColorByName("Red"), false, parent, false, 500,
                                              Guid::NewGuid(), title, "", {}, std::move(values), std::move(ranges),
                                              {tags[random() % tags.size()]});
            // release() on the next line empties `event`, so the plain pointer is taken first; it
            // is still needed for the parent's child link and as the parent of the next level.
            OVEvent* plain = event.get();
            timeline.SetEvent(event.release());
            if (parent) {
                parent->AddChild(plain);
            }
            return plain;
        };
        for (int top = 0; top < 100; ++top) {
            OVEvent* topEvent = make(nullptr);
            for (int middle = 0; middle < 10; ++middle) {
                OVEvent* middleEvent = make(topEvent);
                for (int leaf = 0; leaf < 100; ++leaf) {
                    make(middleEvent);
                }
            }
        }
        timeline.SetRecordUndo(true);
        undo.EnableRecording();
        timeline.SetUndoManager(&undo);
    }
    OVTimeline timeline;
    UndoManager undo;
};

void BM_J_FindAndReplaceWorkloadA(benchmark::State& state)
{
    // A pass replaces the word, so a second pass over the same timeline would have nothing left to
    // find; each one gets a fresh workload, built while the clock is paused.
    for (auto _ : state) {
        state.PauseTiming();
        auto workload = std::make_unique<WorkloadA>();
        state.ResumeTiming();
        workload->undo.BeginGroup("Find and Replace");
        workload->timeline.FindAndReplace("word", "term", true, true, true, true, true);
        workload->undo.EndGroup();
        state.PauseTiming();
        state.counters["events"] = static_cast<double>(workload->timeline.GetEvents().size());
        // Destroyed by hand while the clock is paused; left to the end of the loop body, it would
        // be destroyed with the clock running.
        workload.reset();
        state.ResumeTiming();
    }
}

// Sorting 2,000 entities by first appearance when they hold 200,000 relationships (two per leaf
// of Workload A).
void BM_J_SortEntitiesByFirstAppearance(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // The constructor has already turned recording on, so the entities and relationships below
        // are added with it on, but before the timed group opens.
        auto workload = std::make_unique<WorkloadA>();
        const Guid person("E0000000-0000-4000-8000-000000000001");
        const Guid witness("E1000000-0000-4000-8000-000000000001");
        std::vector<Guid> people;
        for (int i = 0; i < 2000; ++i) {
            people.push_back(workload->timeline.CreateEntity("Person " + std::to_string(i), person)->GetId());
        }
        size_t next = 0;
        for (const auto& [id, event] : workload->timeline.GetEvents()) {
            // Leaves are the events without children. The k-th leaf met, from 0, takes entities 2k
            // and 2k + 1 modulo 2,000, so 1,000 leaves go once round the list and each entity ends
            // with 100 relationships.
            if (event->GetChildren().empty()) {
                workload->timeline.AddRelationship(id, people[next++ % people.size()], witness, 0);
                workload->timeline.AddRelationship(id, people[next++ % people.size()], witness, 0);
            }
        }
        state.counters["relationships"] = static_cast<double>(next);
        state.ResumeTiming();
        workload->undo.BeginGroup("Sort Entities");
        workload->timeline.SortAllEntities("firstAppearance");
        workload->undo.EndGroup();
        state.PauseTiming();
        workload.reset();
        state.ResumeTiming();
    }
}

}  // namespace

// The pass count is fixed because the library would otherwise choose it from the timed part alone,
// while each pass also builds a whole workload outside the timing.
BENCHMARK(BM_J_FindAndReplaceWorkloadA)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_J_SortEntitiesByFirstAppearance)->Unit(benchmark::kMillisecond)->Iterations(2);
