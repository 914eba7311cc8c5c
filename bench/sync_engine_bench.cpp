// The sync engine on a generated 2,000-event timeline linked to an in-memory project of 2,000
// documents with five mapped fields: recomputing every status, building the binder data the
// page receives, and one command that refreshes and synchronises every changed pair.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/SinkDocument.h"
#include "document/OVDocument.h"
#include "foundation/OVDocumentError.h"
#include "foundation/OVGTKPlatformServices.h"
#include "foundation/PlatformServices.h"
#include "foundation/XmlDocument.h"
#include "model/OVEvent.h"
#include "sync/OVSyncManager.h"
#include "sync/OVSyncProjectFactories.h"
#include "sync/tests/FakeSyncProject.h"
#include "template/OVProperty.h"
#include "template/OVRangeProperty.h"
#include "template/OVTemplate.h"
#include "timeline/OVSyncData.h"
#include "timeline/OVSyncLink.h"
#include "timeline/OVSyncSettings.h"
#include "timeline/OVTimeline.h"
#include "tools/TimelineGenerator.h"

namespace {

// Measures the sync manager through a real document whose outside project is a fake held in
// memory. MakeWorkload() generates the timeline, stores the field mapping and installs a temporary
// project factory; opening the project runs that factory, which adds one item and one link per
// event. The first two benchmarks reuse one workload for all their passes, since they start from
// matching values. The last one changes the data it measures and therefore builds a new workload
// for each pass, with the clock stopped.
constexpr int32_t kEvents = 2000;
// Also the key of the sync data: MakeWorkload() stores the settings under this path, and the
// factory looks the same record up again to add the links.
const char* const kProjectPath = "/bench/Linked.scriv";

// Counts the update pushes besides their size.
class CountingDocument : public bench::SinkDocument {
public:
    using SinkDocument::SinkDocument;
    void SendUpdates(const std::string& updates) override
    {
        ++updateCount;
        SinkDocument::SendUpdates(updates);
    }
    int updateCount = 0;
};

void InstallPlatform()
{
    // Static, so the services outlive every workload and later calls return at once, keeping the
    // first folder.
    static std::unique_ptr<OVGTKPlatformServices> platform;
    if (platform)
        return;
    std::string pattern = (std::filesystem::temp_directory_path() / "orvel-sync-bench-XXXXXX").string();
    // mkdtemp() writes the final name over the X characters, so it needs the string's own writable
    // buffer. The cache and data variables are set before the services are constructed, which
    // points them at this folder.
    const std::string root = ::mkdtemp(pattern.data());
    ::setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    platform = std::make_unique<OVGTKPlatformServices>();
    gPlatformServices = platform.get();
}

struct Workload {
    std::unique_ptr<CountingDocument> document;
    // Borrowed: the factory hands ownership over when it returns. It stays null when setup ends
    // before the factory has run, and the benchmarks test it before they start.
    FakeSyncProject* project = nullptr;
};

// Every event linked to one document whose values and the link's synced values equal the
// event's; with `changed` every item title differs, so each pair compares two changed texts.
Workload MakeWorkload(bool changed, benchmark::State& state)
{
    InstallPlatform();
    Workload workload;
    OVDocumentError error;
    std::unique_ptr<XmlDocument> templateDocument =
        XmlDocument::ReadFile(std::string(ORVEL_SOURCE_DIR) + "/web/Basic.xml", error);
    if (!templateDocument) {
        state.SkipWithError("template unreadable");
        return workload;
    }
    TimelineGeneratorOptions options;
    options.seed = 54;
    options.shape = {kEvents};
    options.valuesPerEvent = 2;
    options.distinctTags = 100;
    workload.document = std::make_unique<CountingDocument>();
    if (!workload.document->Adopt(TimelineGenerator::Generate(*templateDocument->GetRoot(), options, error))) {
        state.SkipWithError(error.message.c_str());
        return workload;
    }
    OVTimeline& timeline = *workload.document->GetTimeline();
    OVTemplate& metaTemplate = *timeline.GetMetaTemplate();
    const std::string rangeId = metaTemplate.GetDefaultRangeProperty()->GetId().ToString();
    std::string propertyId;
    // The first property whose type code is 7 or 5 serves the "Notes" field; without one the
    // mapping below falls back to "color".
    for (const auto& [id, property] : metaTemplate.GetProperties()) {
        if (property->GetType().code == 7 || property->GetType().code == 5) {
            propertyId = id.ToString();
            break;
        }
    }
    // Pairs a project field with the key of an event value. The range keys carry the id of the
    // template's default range property, so they are built at run time.
    const OVSyncSettings::Mapping mapping = {{"Title", "title"},
                                             {"Keywords", "tags"},
                                             {"Start", "Start_" + rangeId},
                                             {"End", "End_" + rangeId},
                                             {"Notes", propertyId.empty() ? "color" : propertyId}};
    OVSyncData* data = timeline.GetOrCreateSyncData(kProjectPath, true);
    data->SetSettings(OVSyncSettings::Create(mapping, "", false));

    // Runs inside SetSyncProject() below, which is why it may hold references to the workload and
    // the timeline. The mapping and the flag are copied.
    SyncProjectFactories().scrivener = [&workload, &timeline, mapping, changed](
                                           OVSyncManager* manager, const std::string& path,
                                           OVDocumentError& result) -> std::unique_ptr<OVSyncProject> {
        auto project = std::make_unique<FakeSyncProject>(manager);
        // The types must be set before the items are filled, because FieldType() is passed to
        // GetEventValueText() for each value.
        for (const auto& [fieldId, key] : mapping)
            project->fieldTypes[fieldId] = fieldId == "Start" || fieldId == "End" ? 1 : (fieldId == "Keywords" ? 3 : 0);
        project->Open(path, result);
        OVSyncData* links = timeline.GetOrCreateSyncData(kProjectPath, false);
        int number = 0;
        for (const auto& [eventId, event] : timeline.GetEvents()) {
            // Items are numbered from 1 in the order of the event map, so the ids run from "item1"
            // to "item2000" for 2,000 events.
            const std::string itemId = "item" + std::to_string(++number);
            FakeSyncItem* item = project->AddItem("", itemId, event->GetTitle());
            links->CreateLink(itemId, eventId);
            OVSyncLink* link = links->FindLinkByItemId(itemId);
            for (const auto& [fieldId, key] : mapping) {
                // The same text goes into the item and the link, so both sides agree with the
                // event's value to begin with.
                const std::string value =
                    manager->GetEventValueText(event, key, project->FieldType(fieldId), false, -1);
                item->SetProperty(fieldId, value);
                link->SetSyncValue(fieldId, value);
            }
            // Done after the link has stored its value, so only the item moves away: an event
            // titled "Storm" keeps "Storm" in its link, while the item reads "Storm rewritten in
            // the outside project".
            if (changed)
                item->SetProperty("Title", event->GetTitle() + " rewritten in the outside project");
        }
        // Taken before the return, which moves the owning pointer out of this function.
        workload.project = project.get();
        return project;
    };
    if (!workload.document->SetSyncProject(kProjectPath, error))
        state.SkipWithError(("project did not open: " + error.message).c_str());
    // The factory refers to this call's locals.
    SyncProjectFactories() = OVSyncProjectFactories();
    // Flushes what the setup has left pending before the counter is cleared, so that updateCount
    // starts at zero for the measured command.
    workload.document->FlushEventGroup();
    workload.document->updateCount = 0;
    return workload;
}

void BM_RefreshAllStatuses(benchmark::State& state)
{
    Workload workload = MakeWorkload(false, state);
    if (!workload.project)
        return;
    OVSyncManager& manager = *workload.document->GetSyncManager();
    for (auto _ : state)
        manager.RefreshAllStatuses();
    state.counters["items"] = static_cast<double>(workload.project->GetItemsById().size());
}
BENCHMARK(BM_RefreshAllStatuses)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_BinderData(benchmark::State& state)
{
    Workload workload = MakeWorkload(false, state);
    if (!workload.project)
        return;
    // Holds the size from the last pass; it is reported as a counter after the loop.
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string data = workload.document->GetSyncBinderData();
        bytes = data.size();
        benchmark::DoNotOptimize(data.data());
    }
    state.counters["base64Bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BinderData)->Unit(benchmark::kMillisecond)->Iterations(10);

// Every item title changed outside: the refresh diffs both sides of every title (4,000 diffs),
// then Sync All copies each one into its event, all in one event group that pushes one update.
void BM_RefreshAndSyncAllChanged(benchmark::State& state)
{
    int updates = 0;
    for (auto _ : state) {
        // Synchronising copies the changed titles into the events, so a second pass over the same
        // workload would find nothing left to copy. Building a new one is kept out of the time.
        state.PauseTiming();
        Workload workload = MakeWorkload(true, state);
        if (!workload.project)
            return;
        state.ResumeTiming();
        {
            // The group ends at the closing brace, before the clock stops, so the work done on
            // ending it is timed and its push is in updateCount when that is read.
            auto group = workload.document->MakeEventGroup();
            workload.document->GetSyncManager()->RefreshAllStatuses();
            workload.document->SyncUpdateAll();
        }
        state.PauseTiming();
        updates = workload.document->updateCount;
        // Destroys the document and its project while the clock is stopped.
        workload = Workload();
        state.ResumeTiming();
    }
    state.counters["updatesPerCommand"] = updates;
}
BENCHMARK(BM_RefreshAndSyncAllChanged)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
