#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/OVDocumentError.h"
#include "model/OVEvent.h"
#include "template/OVProperty.h"
#include "template/OVPropertyType.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/CompactJsonWriter.h"
#include "viewmodel/tests/FixtureSupport.h"
#include "viewmodel/tests/PageCopy.h"
#include "viewmodel/tests/ViewModelTestSupport.h"

// The table of update deltas the page's replay test applies to its copy of the model: for each
// edit, the first full update of a fresh view model on the fixture ("before"), the delta the
// edit produced ("delta") and the first full update of a fresh view model on the edited timeline
// ("after"). This test rebuilds every case and compares it with the checked-in table;
// ORVEL_REGENERATE_GOLDEN=1 rewrites the table instead (check the deltas by eye before keeping).

namespace {

const std::string kChapterRange = "A0000000-0000-4000-8000-000000000001";
const std::string kBlue = "C0000000-0000-4000-8000-000000000002";

const char kTableName[] = "golden_deltas.json";

// tests/fixtures/deltas_values.json: a property of each of the nine kinds; Storm holds no value,
// Calm one of each, and Calm's child Lull only Notes.
namespace ValuesTest {
const std::string kStorm = "E1000000-0000-4000-8000-000000000001";
const std::string kCalm = "E2000000-0000-4000-8000-000000000002";
const std::string kLull = "E2100000-0000-4000-8000-000000000003";
const std::string kNotes = "B0000000-0000-4000-8000-000000000001";
const std::string kSummary = "B0000000-0000-4000-8000-000000000002";
const std::string kTension = "B0000000-0000-4000-8000-000000000007";
const std::string kOutline = "0A000000-0000-4000-8000-000000000001";
// Stored texts by property name: a yes/no value is stored as 1, a list value as its option's id.
const std::map<std::string, std::string> kStored = {{"Notes", "Rain all day."}, {"Summary", "Rain, then sun."},
                                                    {"Draft", "<i>Rain</i>"},   {"Count", "7"},
                                                    {"Cost", "3.20"},           {"Weight", "1.5"},
                                                    {"Tension", "80"},          {"Complete", "1"},
                                                    {"Stage", kOutline}};
}  // namespace ValuesTest

// A root event with a fixed id, added as a paste adds one, so the table stays the same from run
// to run.
void AddFixedEvent(OVTimeline& timeline, int number)
{
    char id[40];
    std::snprintf(id, sizeof id, "E5000000-0000-4000-8000-%012d", number);
    Json::Value object(Json::objectValue);
    object["guid"] = id;
    object["title"] = "Added " + std::to_string(number);
    object["color"] = kBlue;
    object["priority"] = 500;
    Json::Value rangeValue(Json::objectValue);
    rangeValue["rangeProperty"] = kChapterRange;
    rangeValue["position"]["value"] = 100 + number;
    rangeValue["span"] = 1;
    object["rangeValues"].append(rangeValue);
    OVDocumentError error;
    std::unique_ptr<OVEvent> event = OVEvent::FromJson(object, timeline, "", "/tmp", 2, error);
    ASSERT_TRUE(event) << error.message;
    timeline.SetEvent(std::shared_ptr<OVEvent>(std::move(event)));
}

struct DeltaCase {
    const char* name;
    const char* fixture;
    const char* edit;
    // Runs before the first update (a selection the page already holds).
    std::function<void(ViewModelTest::Harness&)> prepare;
    std::function<void(ViewModelTest::Harness&)> change;
};

std::vector<DeltaCase> Cases()
{
    auto none = [](ViewModelTest::Harness&) {};
    return {
        {"a child's title changes", "deltas_harbour.json", "retitle Rope (a grandchild of Landfall) to Line", none,
         [](ViewModelTest::Harness& h) { h.timeline->SetEventTitle(Guid(HarbourTest::kA11), "Line"); }},
        {"a root event is given a parent", "deltas_harbour.json", "move Gale under Town", none,
         [](ViewModelTest::Harness& h) {
             h.timeline->SetEventParent({Guid(HarbourTest::kC)}, Guid(HarbourTest::kB), false);
         }},
        {"two changes to one field", "deltas_harbour.json", "retitle Departure to Leaving, then to Left", none,
         [](ViewModelTest::Harness& h) {
             h.timeline->SetEventTitle(Guid(HarbourTest::kD), "Leaving");
             h.timeline->SetEventTitle(Guid(HarbourTest::kD), "Left");
         }},
        {"filtering on, a grandchild changes", "deltas_harbour_filtered.json",
         "with the filter Tag: sea on, retitle Rope to Line", none,
         [](ViewModelTest::Harness& h) { h.timeline->SetEventTitle(Guid(HarbourTest::kA11), "Line"); }},
        {"a child is removed after its title changed", "deltas_harbour.json",
         "retitle Mooring (a child of Landfall) to Berth, then remove it", none,
         [](ViewModelTest::Harness& h) {
             h.timeline->SetEventTitle(Guid(HarbourTest::kA2), "Berth");
             h.timeline->RemoveEvent(Guid(HarbourTest::kA2));
         }},
        {"the only relationship of an entity is removed", "deltas_harbour.json",
         "remove Mary from Departure (her only event)", none,
         [](ViewModelTest::Harness& h) {
             h.timeline->RemoveRelationship(Guid(HarbourTest::kD), Guid(HarbourTest::kMary));
         }},
        {"hold, 100 adds, release", "deltas_harbour.json",
         "hold the view model, add 100 root events at 100 to 199, release", none,
         [](ViewModelTest::Harness& h) {
             h.viewModel->Hold();
             for (int number = 0; number < 100; ++number) {
                 AddFixedEvent(*h.timeline, number);
             }
             h.viewModel->Release();
         }},
        {"a selected event is deleted", "deltas_harbour.json", "with Landfall and Departure selected, remove Departure",
         [](ViewModelTest::Harness& h) {
             h.viewModel->SetSelectedEvents({Guid(HarbourTest::kA), Guid(HarbourTest::kD)});
         },
         [](ViewModelTest::Harness& h) { h.timeline->RemoveEvent(Guid(HarbourTest::kD)); }},
        {"first values are undone", "deltas_values.json",
         "give Storm a first value of each kind and Lull a first Summary in one step, then undo it",
         [](ViewModelTest::Harness& h) {
             h.undo.BeginGroup("Values");
             for (const auto& [id, property] : h.timeline->GetMetaTemplate()->GetProperties()) {
                 h.timeline->SetEventTextValue(Guid(ValuesTest::kStorm), id,
                                               ValuesTest::kStored.at(property->GetName()));
             }
             h.timeline->SetEventTextValue(Guid(ValuesTest::kLull), Guid(ValuesTest::kSummary), "Gusts.");
             h.undo.EndGroup();
         },
         [](ViewModelTest::Harness& h) { h.undo.Undo(); }},
        {"a property is removed from the template", "deltas_values.json", "remove Tension, which Calm has a value for",
         none,
         [](ViewModelTest::Harness& h) {
             h.timeline->RemoveProperty(h.timeline->GetMetaTemplate()->GetProperty(Guid(ValuesTest::kTension)));
         }},
        {"a new property takes a renamed one's name", "deltas_values.json",
         "rename Notes to Remarks and add a text property Notes, as the template editor does", none,
         [](ViewModelTest::Harness& h) {
             OVTemplate* metaTemplate = h.timeline->GetMetaTemplate();
             metaTemplate->GetProperty(Guid(ValuesTest::kNotes))->SetName("Remarks");
             metaTemplate->AddProperty(std::shared_ptr<OVProperty>(
                 OVProperty_Auto::Create(false, false, false, 9, Guid("B0000000-0000-4000-8000-00000000000A"), "Notes",
                                         *OVPropertyType::Find("text"), "default", "tag", {})));
             // The document's template update refreshes every event's values after such an edit.
             h.viewModel->RefreshAllEventValues();
             h.viewModel->SetNeedsUpdate();
         }},
    };
}

struct Built {
    Json::Value before;
    Json::Value delta;
    Json::Value after;
};

// A filter condition gets a new random id each time a filter is read; in the table each
// condition's id is its place in the list, so the table is the same from run to run.
void FixFilterIds(Json::Value& update)
{
    if (!update.isMember("filters")) {
        return;
    }
    Json::ArrayIndex index = 0;
    for (Json::Value& condition : update["filters"]) {
        char id[40];
        std::snprintf(id, sizeof id, "F0000000-0000-4000-8000-%012u", ++index);
        condition["uniqueId"] = id;
    }
}

Built BuildDeltaCase(const DeltaCase& c)
{
    Built built;
    ViewModelTest::Harness harness(ViewModelTest::Fixture(c.fixture), "Harbour");
    if (!harness.timeline) {
        return built;
    }
    c.prepare(harness);
    built.before = harness.FlushDecoded();
    built.delta = harness.Edit([&] { c.change(harness); });

    // The edited timeline as saved and opened again, with the selection the page now holds.
    OVDocumentError error;
    std::unique_ptr<OVTimeline> reopened =
        OVTimeline::FromJson(harness.timeline->ToJson(""), ViewModelTest::Fixture(c.fixture), "/tmp", error);
    EXPECT_TRUE(reopened) << error.message;
    if (!reopened) {
        return built;
    }
    ViewModelTest::Harness fresh(std::move(reopened), "Harbour");
    fresh.viewModel->SetSelectedEvents(harness.viewModel->GetSelectedEventIds());
    built.after = fresh.FlushDecoded();
    for (Json::Value* update : {&built.before, &built.delta, &built.after}) {
        FixFilterIds(*update);
    }
    return built;
}

std::string Compact(const Json::Value& value)
{
    std::string text = CompactJsonWriter().Write(value);
    text.pop_back();
    return text;
}

// One case per block, each update on one line.
std::string TableText(const std::vector<DeltaCase>& cases, const std::vector<Built>& built)
{
    std::string text = "{\"cases\": [\n";
    for (size_t i = 0; i < cases.size(); ++i) {
        text += "{\n \"name\": " + Compact(Json::Value(cases[i].name)) + ",\n";
        text += " \"fixture\": " + Compact(Json::Value(cases[i].fixture)) + ",\n";
        text += " \"edit\": " + Compact(Json::Value(cases[i].edit)) + ",\n";
        text += " \"before\": " + Compact(built[i].before) + ",\n";
        text += " \"delta\": " + Compact(built[i].delta) + ",\n";
        text += " \"after\": " + Compact(built[i].after) + "\n}";
        text += i + 1 < cases.size() ? ",\n" : "\n";
    }
    text += "]}\n";
    return text;
}

// Every delta takes a copy built from "before" to what a copy built from "after" shows.
TEST(GoldenDeltas, DeltaTakesBeforeToAfter)
{
    for (const DeltaCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const Built built = BuildDeltaCase(c);
        ViewModelTest::PageCopy replayed;
        replayed.Apply(built.before);
        replayed.Apply(built.delta);
        ViewModelTest::PageCopy fresh;
        fresh.Apply(built.after);
        EXPECT_EQ(Compact(replayed.Snapshot()), Compact(fresh.Snapshot()));
    }
}

// What the undo sends, against what a fresh view model sends for the undone timeline: each value
// taken away goes as the empty text, every value kept as it was; a whole record carries only the
// values an event holds, so a first update is no larger than before.
TEST(GoldenDeltas, AnUndoneValueGoesAsTheEmptyTextAndWholeRecordsOnlyHoldValues)
{
    const std::vector<DeltaCase> cases = Cases();
    const auto undone = std::find_if(cases.begin(), cases.end(), [](const DeltaCase& c) {
        return c.name == std::string("first values are undone");
    });
    ASSERT_NE(undone, cases.end());
    const Built built = BuildDeltaCase(*undone);
    auto values = [](const Json::Value& update, const std::string& id) {
        for (const Json::Value& root : update["eventUpdates"]) {
            if (root["id"].asString() == id) {
                return root["valueUpdates"];
            }
            for (const Json::Value& child : root["childUpdates"]) {
                if (child["id"].asString() == id) {
                    return child["valueUpdates"];
                }
            }
        }
        ADD_FAILURE() << "no record of " << id;
        return Json::Value();
    };
    const std::string storm = ValuesTest::kStorm;
    const std::string lull = ValuesTest::kLull;
    // Before the undo, as shown: the list option's text, the yes/no word.
    EXPECT_EQ(values(built.before, storm)["Stage"].asString(), "Outline");
    EXPECT_EQ(values(built.before, storm)["Complete"].asString(), "Yes");
    EXPECT_EQ(values(built.before, storm)["Notes"].asString(), "Rain all day.");
    EXPECT_EQ(values(built.before, lull)["Summary"].asString(), "Gusts.");

    // A fresh view model on the undone timeline sends Storm no value and Lull its Notes alone.
    EXPECT_EQ(Compact(values(built.after, storm)), "{}");
    Json::Value lullKept(Json::objectValue);
    lullKept["Notes"] = "Wind drops";
    EXPECT_EQ(Compact(values(built.after, lull)), Compact(lullKept));

    // The undo: all nine of Storm's properties as the empty text; Lull's Notes kept, every other
    // property of Lull as the empty text.
    Json::Value stormGone(Json::objectValue);
    Json::Value lullGone(Json::objectValue);
    for (const auto& [name, stored] : ValuesTest::kStored) {
        stormGone[name] = "";
        lullGone[name] = "";
    }
    lullGone["Notes"] = "Wind drops";
    EXPECT_EQ(Compact(values(built.delta, storm)), Compact(stormGone));
    EXPECT_EQ(Compact(values(built.delta, lull)), Compact(lullGone));
}

// Of two properties with one name, the one the event holds a value for is what the page gets.
TEST(GoldenDeltas, AValueWinsOverAnEmptyPropertyOfTheSameName)
{
    ViewModelTest::Harness harness(ViewModelTest::Fixture("deltas_values.json"), "Weather");
    ASSERT_TRUE(harness.timeline);
    harness.FlushDecoded();
    const Json::Value delta = harness.Edit([&] {
        harness.timeline->GetMetaTemplate()->GetProperty(Guid(ValuesTest::kSummary))->SetName("Notes");
        harness.viewModel->RefreshAllEventValues();
        harness.viewModel->SetNeedsUpdate();
    });
    for (const Json::Value& root : delta["eventUpdates"]) {
        for (const Json::Value& child : root["childUpdates"]) {
            if (child["id"].asString() == ValuesTest::kLull) {
                EXPECT_EQ(child["valueUpdates"]["Notes"].asString(), "Wind drops");
                return;
            }
        }
    }
    ADD_FAILURE() << "no record of Lull";
}

TEST(GoldenDeltas, TableMatchesTheViewModel)
{
    const std::vector<DeltaCase> cases = Cases();
    std::vector<Built> built;
    for (const DeltaCase& c : cases) {
        SCOPED_TRACE(c.name);
        built.push_back(BuildDeltaCase(c));
        ASSERT_TRUE(built.back().delta.isObject());
    }
    const std::string path = ViewModelTest::Fixture(kTableName);
    const char* regenerate = std::getenv("ORVEL_REGENERATE_GOLDEN");
    if (regenerate && std::string(regenerate) == "1") {
        std::ofstream(path, std::ios::binary) << TableText(cases, built);
        GTEST_SKIP() << "rewrote " << path;
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << "missing " << path << " (ORVEL_REGENERATE_GOLDEN=1 writes it)";
    std::stringstream stored;
    stored << file.rdbuf();
    const Json::Value table = ViewModelTest::ParseJson(stored.str());
    ASSERT_EQ(table["cases"].size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Json::Value& entry = table["cases"][static_cast<Json::ArrayIndex>(i)];
        EXPECT_EQ(entry["name"].asString(), cases[i].name);
        EXPECT_EQ(entry["fixture"].asString(), cases[i].fixture);
        EXPECT_EQ(Compact(entry["before"]), Compact(built[i].before));
        EXPECT_EQ(Compact(entry["delta"]), Compact(built[i].delta));
        EXPECT_EQ(Compact(entry["after"]), Compact(built[i].after));
    }
}

}  // namespace
