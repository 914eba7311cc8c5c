// The Scrivener connector on a generated package of 2,000 documents (tools/scriv-gen, new layout),
// every document linked to one event of a generated 2,000-event timeline with five mapped fields:
// opening the package, recomputing every status, building the binder data the page receives, and
// saving the package.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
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
#include "sync/OVScrivenerProject.h"
#include "sync/OVSyncManager.h"
#include "sync/OVSyncProjectFactories.h"
#include "template/OVProperty.h"
#include "template/OVRangeProperty.h"
#include "template/OVTemplate.h"
#include "timeline/OVSyncData.h"
#include "timeline/OVSyncLink.h"
#include "timeline/OVSyncSettings.h"
#include "timeline/OVTimeline.h"
#include "tools/TimelineGenerator.h"

namespace {

constexpr int32_t kDocuments = 2000;

std::string& BenchFolder()
{
    static std::string folder;
    return folder;
}

void InstallPlatform()
{
    static std::unique_ptr<OVGTKPlatformServices> platform;
    if (platform)
        return;
    std::string pattern = (std::filesystem::temp_directory_path() / "orvel-scrivener-bench-XXXXXX").string();
    BenchFolder() = ::mkdtemp(pattern.data());
    ::setenv("XDG_CACHE_HOME", (BenchFolder() + "/cache").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (BenchFolder() + "/data").c_str(), 1);
    platform = std::make_unique<OVGTKPlatformServices>();
    gPlatformServices = platform.get();
    // Runs after the shared workload has closed its project into the folder.
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(BenchFolder(), ignored);
    });
}

// A package of 2,000 documents below the bench folder; "" when the generator failed.
std::string GeneratePackage(const std::string& name)
{
    InstallPlatform();
    const std::string package = BenchFolder() + "/" + name + ".scriv";
    const std::string command = "/usr/bin/python3 '" + std::string(ORVEL_SOURCE_DIR) + "/tools/scriv-gen' '" + package +
                                "' --layout new --seed 55 --docs " + std::to_string(kDocuments);
    return std::system(command.c_str()) == 0 ? package : std::string();
}

struct Workload {
    std::unique_ptr<bench::SinkDocument> document;
    OVScrivenerProject* project = nullptr;
    size_t linked = 0;
};

// Built once for the benchmarks after the first: the package open in the document, every scene
// linked to an event, and each link's synced values equal to the scene's.
Workload& SharedWorkload(benchmark::State& state)
{
    static Workload workload;
    static bool built = false;
    if (built)
        return workload;
    built = true;
    const std::string package = GeneratePackage("Linked");
    if (package.empty()) {
        state.SkipWithError("scriv-gen failed");
        return workload;
    }
    // The scenes' ids and values as the connector reads them.
    std::string syncId;
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> scenes;
    {
        OVScrivenerProject reader(nullptr);
        OVDocumentError error;
        if (!reader.Open(package, error)) {
            state.SkipWithError(error.message.c_str());
            return workload;
        }
        syncId = reader.GetSyncId();
        for (const auto& [id, item] : reader.GetItemsById()) {
            if (item->GetTitle().rfind("Scene ", 0) == 0)
                scenes.emplace_back(id, item->GetProperties());
        }
        reader.Close();
    }

    OVDocumentError error;
    std::unique_ptr<XmlDocument> templateDocument =
        XmlDocument::ReadFile(std::string(ORVEL_SOURCE_DIR) + "/web/Basic.xml", error);
    if (!templateDocument) {
        state.SkipWithError("template unreadable");
        return workload;
    }
    TimelineGeneratorOptions options;
    options.seed = 55;
    options.shape = {kDocuments};
    options.valuesPerEvent = 2;
    options.distinctTags = 100;
    workload.document = std::make_unique<bench::SinkDocument>();
    if (!workload.document->Adopt(TimelineGenerator::Generate(*templateDocument->GetRoot(), options, error))) {
        state.SkipWithError(error.message.c_str());
        return workload;
    }
    OVTimeline& timeline = *workload.document->GetTimeline();
    OVTemplate& metaTemplate = *timeline.GetMetaTemplate();
    const std::string rangeId = metaTemplate.GetDefaultRangeProperty()->GetId().ToString();
    std::string propertyId;
    for (const auto& [id, property] : metaTemplate.GetProperties()) {
        if (property->GetType().code == 7 || property->GetType().code == 5) {
            propertyId = id.ToString();
            break;
        }
    }
    // Five fields: the title, the keywords, a date field with a time, the label and a text field.
    const OVSyncSettings::Mapping mapping = {{"Title", "title"},
                                             {"Keywords", "tags"},
                                             {"when", "Start_" + rangeId},
                                             {"Label", "color"},
                                             {"place", propertyId.empty() ? "notes" : propertyId}};
    OVSyncData* data = timeline.GetOrCreateSyncData(syncId, true);
    data->SetSettings(OVSyncSettings::Create(mapping, "", false));
    size_t next = 0;
    for (const auto& [eventId, event] : timeline.GetEvents()) {
        if (next == scenes.size())
            break;
        const auto& [itemId, values] = scenes[next++];
        data->CreateLink(itemId, eventId);
        OVSyncLink* link = data->FindLinkByItemId(itemId);
        for (const auto& [fieldId, key] : mapping) {
            const auto value = values.find(fieldId);
            link->SetSyncValue(fieldId, value == values.end() ? std::string() : value->second);
        }
    }
    workload.linked = next;

    SyncProjectFactories().scrivener = &OVScrivenerProject::Create;
    if (!workload.document->SetSyncProject(package, error))
        state.SkipWithError(("project did not open: " + error.message).c_str());
    workload.document->FlushEventGroup();
    workload.project = dynamic_cast<OVScrivenerProject*>(workload.document->GetSyncManager()->GetProject());
    return workload;
}

// Reading the ".scrivx", the vocabularies, every binder item and its synopsis file.
void BM_Open(benchmark::State& state)
{
    const std::string package = GeneratePackage("Opened");
    if (package.empty()) {
        state.SkipWithError("scriv-gen failed");
        return;
    }
    size_t items = 0;
    for (auto _ : state) {
        auto project = std::make_unique<OVScrivenerProject>(nullptr);
        OVDocumentError error;
        if (!project->Open(package, error)) {
            state.SkipWithError(error.message.c_str());
            return;
        }
        state.PauseTiming();
        items = project->GetItemsById().size();
        // Destroyed without closing: no save, and the lock is removed by hand for the next run.
        project.reset();
        std::filesystem::remove(package + "/Files/user.lock");
        state.ResumeTiming();
    }
    state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RefreshAllStatuses(benchmark::State& state)
{
    Workload& workload = SharedWorkload(state);
    if (!workload.project)
        return;
    OVSyncManager& manager = *workload.document->GetSyncManager();
    for (auto _ : state)
        manager.RefreshAllStatuses();
    state.counters["linked"] = static_cast<double>(workload.linked);
}
BENCHMARK(BM_RefreshAllStatuses)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_BinderData(benchmark::State& state)
{
    Workload& workload = SharedWorkload(state);
    if (!workload.project)
        return;
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string data = workload.document->GetSyncBinderData();
        bytes = data.size();
        benchmark::DoNotOptimize(data.data());
    }
    state.counters["base64Bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BinderData)->Unit(benchmark::kMillisecond)->Iterations(10);

// Writing every item back, the backup copy, every synopsis file and the ".scrivx".
void BM_Save(benchmark::State& state)
{
    Workload& workload = SharedWorkload(state);
    if (!workload.project)
        return;
    for (auto _ : state) {
        if (!workload.project->Save()) {
            state.SkipWithError("save failed");
            return;
        }
    }
    state.counters["items"] = static_cast<double>(workload.project->GetItemsById().size());
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
