// Filters on a large timeline. F: the match result of every event of Workload A's hierarchy
// (100 x 10 x 100 events, 5 values each, 1,000 distinct tags) under a filter of every kind of
// condition, target under 150 ms, then the same on a 12-level hierarchy of as many events.
// G: compiling a 50 KB filter text, target under 50 ms.

#include <benchmark/benchmark.h>

#include <json/reader.h>
#include <json/value.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "calendar/OVCalendar.h"
#include "foundation/FLData.h"
#include "foundation/OVDocumentError.h"
#include "model/OVEntity.h"
#include "model/OVEvent.h"
#include "model/OVFilter.h"
#include "model/OVRelationship.h"
#include "model/OVTimelineLookup.h"
#include "model/OVValue.h"
#include "template/OVDateRangeProperty.h"
#include "template/OVEntityType.h"
#include "template/OVProperty.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeSpan.h"
#include "template/OVRangeValue.h"
#include "template/OVRole.h"
#include "template/OVTemplate.h"

namespace {

// The conditions name data that Make generates. In Workload A's 101,100 events, 102 carry the
// urgent tag (every 997th), about 50 are linked to Anna (one entity in 2,000), and every fourth is
// complete.
const char* const kFilterF = "Tag: urgent OR (Person: Anna AND Date: after 1914) AND NOT Complete: Yes";

// Make and the constructor look up "Red", "Person" and the five properties by name, and Make
// stores the guid of the "Open" option, so these must stay in step with that code. The "Date"
// range property is added in the constructor.
const char* const kTemplate = R"({
  "name": "Bench",
  "colors": [{"guid": "C0000000-0000-4000-8000-000000000001", "name": "Red", "swatchColor": "red"}],
  "types": [{"guid": "E0000000-0000-4000-8000-000000000001", "name": "Person"}],
  "properties": [
    {"guid": "B0000000-0000-4000-8000-000000000001", "name": "Notes", "type": "text"},
    {"guid": "B0000000-0000-4000-8000-000000000002", "name": "Status", "type": "list",
     "listOptions": [{"guid": "0A000000-0000-4000-8000-000000000001", "option": "Open"}]},
    {"guid": "B0000000-0000-4000-8000-000000000003", "name": "Complete", "type": "boolean"},
    {"guid": "B0000000-0000-4000-8000-000000000004", "name": "Progress", "type": "percentage"},
    {"guid": "B0000000-0000-4000-8000-000000000005", "name": "Priority", "type": "number"}
  ],
  "rangeProperties": [{"guid": "F0000000-0000-4000-8000-000000000001", "type": "integer", "name": "Chapter"}]
})";

// The timeline as the filter sees it, holding a generated hierarchy.
class BenchTimeline : public OVTimelineLookup {
public:
    // Order matters here: the template is parsed first, then gets its Date property, and only then
    // can date, origin and role be looked up from it.
    BenchTimeline()
    {
        Json::Value object;
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        reader->parse(kTemplate, kTemplate + std::char_traits<char>::length(kTemplate), &object, &errors);
        OVDocumentError error;
        metaTemplate = OVTemplate::FromJson(object, nullptr, 1, error);
        metaTemplate->AddRangeProperty(
            OVDateRangeProperty_Auto::Create(true, 0, Guid("DA7E0000-0000-4000-8000-000000000001"), "Date", "second",
                                             "billion", "year", OVCalendar::CreateDefault().release())
                .release());
        date = metaTemplate->GetRangePropertyByName("Date");
        // Start of the generated dates, on the calendar's scale of seconds; Make adds its offsets
        // to this value.
        origin = date->ParsePosition("1 January 1800")->GetValue();
        OVEntityType* person = metaTemplate->GetEntityTypeByName("Person");
        role = person->GetRoles().begin()->second;
        // Entity 0 is "Anna", the name the filter asks for; the others are "Person 1" to "Person
        // 1999".
        for (int i = 0; i < kEntities; ++i) {
            auto entity = OVEntity_Auto::Create(person, i + 1, Guid::NewGuid(),
                                                i == 0 ? "Anna" : "Person " + std::to_string(i), "", "", "red");
            // The raw pointer is indexed before the move. It stays valid because moving a
            // unique_ptr leaves the entity where it is.
            entityItems[entity->GetId()] = entity.get();
            entities.push_back(std::move(entity));
        }
    }
    // Events go first: their relationships point at the entities.
    ~BenchTimeline() override { events.clear(); }

    const std::map<Guid, OVEntity*>& GetEntities() const override { return entityItems; }
    OVEntity* GetEntity(const Guid& id) const override
    {
        auto found = entityItems.find(id);
        return found == entityItems.end() ? nullptr : found->second;
    }

    OVTemplate* GetMetaTemplate() const override { return metaTemplate.get(); }
    OVEvent* GetEvent(const Guid& id) const override
    {
        auto found = events.find(id);
        return found == events.end() ? nullptr : found->second.get();
    }
    // Tags are their own canonical form here, so matching pays for no tag lookup in the timeline.
    std::string GetCanonicalTag(const std::string& text) const override { return text; }
    void MapLegacyObjectId(int32_t, const Guid&) override {}
    Guid GetLegacyObjectGuid(int32_t) const override { return Guid(); }
    void MapLegacyTemplateId(int32_t, const Guid&) override {}
    bool CanAddDependency(const Guid&, const Guid&, const Guid&) const override { return true; }

    // Levels of fan-outs below a number of tops: {100, 10, 100} is Workload A.
    void Generate(const std::vector<int>& fanOuts)
    {
        // Builds breadth first, so each parent exists before its children. {100, 10, 100} makes
        // 100, then 1,000, then 100,000 events: 101,100 in all. fanOuts must have at least one
        // entry.
        std::vector<OVEvent*> level;
        for (int i = 0; i < fanOuts[0]; ++i) {
            level.push_back(Make(nullptr));
        }
        for (size_t depth = 1; depth < fanOuts.size(); ++depth) {
            std::vector<OVEvent*> next;
            for (OVEvent* parent : level) {
                for (int i = 0; i < fanOuts[depth]; ++i) {
                    next.push_back(Make(parent));
                }
            }
            level = std::move(next);
        }
    }

    // Owns the events, sorted by guid and not by place in the hierarchy. Members are destroyed in
    // reverse order of declaration, so without the clear() in the destructor this map would
    // outlive the entities and the template.
    std::map<Guid, std::unique_ptr<OVEvent>> events;

private:
    // Creates one event, hands it to the events map and links it to its parent. The returned
    // pointer is borrowed from the map.
    OVEvent* Make(OVEvent* parent)
    {
        // The running number decides the plain values, so they repeat from run to run. Event 12
        // gets no status (12 % 3 is 0), Complete "1" (12 % 4 is 0), Progress "12" and Priority
        // "5".
        const int n = counter++;
        std::vector<std::unique_ptr<OVValue>> values;
        auto add = [&](const char* name, const std::string& text) {
            values.push_back(OVValue_Auto::Create(metaTemplate->GetPropertyByName(name), FLLibrary::FLData(text)));
        };
        add("Notes", "Notes of event " + std::to_string(n));
        // A list value is stored as the guid of its option, not as the option's text; every third
        // event has none.
        add("Status", n % 3 ? "0A000000-0000-4000-8000-000000000001" : "");
        add("Complete", n % 4 ? "0" : "1");
        add("Progress", std::to_string(n % 101));
        add("Priority", std::to_string(n % 7));
        std::vector<std::unique_ptr<OVRangeValue>> ranges;
        // The first value lies 0 to 199 years of 365.25 days after 1800, so the dates fall on both
        // sides of the filter's 1914. The second is 0 to 399 days in seconds.
        ranges.push_back(date->CreateRangeValueFromValues(origin + static_cast<int64_t>(random() % 200) * 31'557'600,
                                                          86'400 * static_cast<int64_t>(random() % 400)));
        std::vector<std::string> tags = {"tag" + std::to_string(random() % 1000)};
        if (n % 997 == 0) {
            tags.push_back("urgent");
        }
        auto event =
            OVEvent_Auto::Create(metaTemplate->GetColorByName("Red"), false, parent, false, 500, Guid::NewGuid(),
                                 "Event " + std::to_string(n), "", {}, std::move(values), std::move(ranges), tags);
        // Taken before event is moved into the map, since event is null after that.
        OVEvent* plain = event.get();
        // One person per event, Anna among them.
        plain->AddRelationshipOwned(
            OVRelationship_Auto::Create(plain, entities[random() % entities.size()].get(), role, 0).release());
        events[plain->GetId()] = std::move(event);
        if (parent) {
            parent->AddChild(plain);
        }
        return plain;
    }

    static constexpr int kEntities = 2000;
    std::unique_ptr<OVTemplate> metaTemplate;
    std::vector<std::unique_ptr<OVEntity>> entities;
    std::map<Guid, OVEntity*> entityItems;
    // Borrowed from the template, as is date; both are valid only while metaTemplate lives.
    OVRole* role = nullptr;
    OVRangeProperty* date = nullptr;
    int64_t origin = 0;
    int counter = 0;
    // The fixed seed repeats the draws for tags, dates and people. The guids are new each time, so
    // the order of the events map is not repeated.
    std::mt19937 random{42};
};

// Every event asked alone (MatchEvent walks each subtree again for each ancestor), or in one
// pass that remembers each event's result.
void MatchEveryEvent(benchmark::State& state, const std::vector<int>& fanOuts, bool onePass)
{
    BenchTimeline timeline;
    timeline.Generate(fanOuts);
    // The filter is given the timeline's address, so the timeline is declared first and destroyed
    // last.
    const auto filter = OVFilter::Create("Current Filter", kFilterF, &timeline);
    int64_t shown = 0;
    for (auto _ : state) {
        // Reset for each iteration, so the counter reports one pass and not the sum of them.
        shown = 0;
        // Created inside the timed loop, so each iteration starts with no remembered results and
        // pays for filling them.
        OVFilter::MatchPass pass(*filter);
        for (const auto& [id, event] : timeline.events) {
            // The comparison adds 1 for a positive match result and 0 otherwise.
            shown += (onePass ? pass.MatchEvent(*event) : filter->MatchEvent(*event)) > 0;
        }
        benchmark::DoNotOptimize(shown);
    }
    state.counters["events"] = static_cast<double>(timeline.events.size());
    state.counters["shown"] = static_cast<double>(shown);
}

const std::vector<int> kWorkloadA = {100, 10, 100};
// 25 binary trees of 12 levels: 102,375 events.
const std::vector<int> kTwelveLevels = {25, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};

// With three levels, asking each event alone costs up to 302,100 visits (100 x 1 + 1,000 x 2 +
// 100,000 x 3), about three per event.
void BM_F_WorkloadA(benchmark::State& state)
{
    MatchEveryEvent(state, kWorkloadA, false);
}

void BM_F_WorkloadA_OnePass(benchmark::State& state)
{
    MatchEveryEvent(state, kWorkloadA, true);
}

// Depth is what hurts here: an event on level 12 can be visited once for itself and once for each
// of 11 ancestors, up to 1,126,425 visits for 102,375 events.
void BM_F_TwelveLevels(benchmark::State& state)
{
    MatchEveryEvent(state, kTwelveLevels, false);
}

// Remembering results removes the repeated walks, so the gap to BM_F_TwelveLevels shows what depth
// costs.
void BM_F_TwelveLevels_OnePass(benchmark::State& state)
{
    MatchEveryEvent(state, kTwelveLevels, true);
}

// The floor under F: the root condition once per event, without descendants.
void BM_F_RootOnlyTwelveLevels(benchmark::State& state)
{
    BenchTimeline timeline;
    timeline.Generate(kTwelveLevels);
    const auto filter = OVFilter::Create("Current Filter", kFilterF, &timeline);
    int64_t shown = 0;
    for (auto _ : state) {
        shown = 0;
        for (const auto& [id, event] : timeline.events) {
            shown += filter->GetRoot().Evaluate(*event, &timeline);
        }
        benchmark::DoNotOptimize(shown);
    }
    state.counters["shown"] = static_cast<double>(shown);
}

void BM_G_Compile50KB(benchmark::State& state)
{
    // No events are generated: compiling gets only the template and the entities to resolve names
    // against.
    BenchTimeline timeline;
    const std::vector<std::string> lines = {"Tag: urgent",      "Title: report",   "Complete: Yes",
                                            "Date: after 1914", "Progress: >= 50", "Notes: draft",
                                            "Status: Open",     "Person: Anna",    "Duration: < 3 days"};
    // Nine conditions against five joiners share no common factor, so the pairing repeats only
    // after 45 conditions.
    const std::vector<std::string> joiners = {" AND ", " OR ", " AND NOT ", " OR (", ") AND "};
    std::string text;
    int open = 0;
    for (int i = 0; text.size() < 50 * 1024; ++i) {
        const std::string& joiner = joiners[static_cast<size_t>(i) % joiners.size()];
        if (i > 0) {
            // A closing joiner is written only while a parenthesis is open, otherwise a plain AND
            // takes its place. With this list, condition 3 opens a group and condition 4 closes
            // it.
            if (joiner == ") AND " && open == 0) {
                text += " AND ";
            } else {
                text += joiner;
                open += joiner == " OR (" ? 1 : joiner == ") AND " ? -1 : 0;
            }
        }
        text += lines[static_cast<size_t>(i) % lines.size()];
    }
    // The size limit can stop the loop inside a group, so whatever is still open is closed here;
    // with none open this appends nothing.
    text += std::string(static_cast<size_t>(open), ')');
    size_t records = 0;
    for (auto _ : state) {
        // The filter is also destroyed within the iteration, so the time covers building and
        // freeing it.
        const auto filter = OVFilter::Create("Current Filter", text, &timeline);
        records = filter->GetConditionItems().size();
        benchmark::DoNotOptimize(records);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["records"] = static_cast<double>(records);
}

}  // namespace

BENCHMARK(BM_F_WorkloadA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_F_WorkloadA_OnePass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_F_TwelveLevels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_F_TwelveLevels_OnePass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_F_RootOnlyTwelveLevels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_G_Compile50KB)->Unit(benchmark::kMillisecond);
