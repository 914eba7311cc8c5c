// Saving a large timeline through the document window (the menu's Save) against the document's
// writer alone: the window adds the modified-state and title work around the same write, which
// replaces the file from a temporary one beside it.
//
// Timeline (seed 26, Fiction template, as the document files benchmark): 100,000 events, 90% of
// them top events, 60 entities, about three relationships an event, 20 tags, five property values
// an event, 2,000 dependencies. The window runs over the fake browser view, shell, prompts and
// timer; the document is the program's own.
//
// Goal: BM_WindowSave within 10% of BM_WriterSave. Measured (Release, a shared machine with a
// load near 15 on 8 cores): the second pair 6,443 ms writer alone, 6,473 ms through the window.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/OVGTKApplicationController.h"
#include "app/OVGTKDocument.h"
#include "app/OVWindowFactory.h"
#include "bench/BenchPlatform.h"
#include "bench/SinkDocument.h"
#include "foundation/OVGTKPlatformServices.h"
#include "foundation/XmlDocument.h"
#include "host/FakeBrowserView.h"
#include "host/FakePrompts.h"
#include "host/FakeTimer.h"
#include "host/FakeWindowShell.h"
#include "timeline/OVTimeline.h"
#include "tools/TimelineGenerator.h"
#include "window/OVWKTimelineWindow.h"

namespace fs = std::filesystem;

namespace {

std::string gRoot;

void InstallPlatform()
{
    gRoot = bench::InstallPlatform("orvel-window-save-bench");
}

// The 100,000-event package, generated once.
std::string Package()
{
    static std::string path;
    if (!path.empty())
        return path;
    InstallPlatform();
    OVDocumentError error;
    std::unique_ptr<XmlDocument> templateDocument =
        XmlDocument::ReadFile(std::string(ORVEL_SOURCE_DIR) + "/web/Fiction.xml", error);
    if (!templateDocument)
        return std::string();
    bench::SinkDocument made;
    TimelineGeneratorOptions options;
    options.seed = 26;
    options.shape = {90000, 10, 10};
    options.parentsPerLevel = {900, 100};
    options.valuesPerEvent = 5;
    options.distinctTags = 20;
    options.tagsPerEvent = 2;
    options.entities = 60;
    options.relationshipsPerEntity = 3 * 100000 / 60;
    options.dependencyChains = 200;
    options.chainLength = 11;
    if (!made.Adopt(TimelineGenerator::Generate(*templateDocument->GetRoot(), options, error)))
        return std::string();
    const std::string made100k = gRoot + "/100k.orvelzip";
    made.SetFilePath(made100k);
    if (made.Save(error) != 0)
        return std::string();
    path = made100k;
    return path;
}

// Document windows over fakes; no small windows.
class BenchWindowFactory : public OVWindowFactory {
public:
    explicit BenchWindowFactory(OVGTKApplicationController& controller) : controller(controller) {}

    std::shared_ptr<OVTimelineWindow> CreateTimelineWindow() override
    {
        return std::make_shared<OVWKTimelineWindow>(
            controller, std::make_unique<FakeWindowShell>(), std::make_unique<FakePrompts>(),
            std::make_unique<FakeTimer>(),
            [](BrowserViewClient& client, WindowShell&) { return std::make_unique<FakeBrowserView>(client); });
    }
    std::shared_ptr<OVAboutWindow> CreateAboutWindow() override { return nullptr; }
    std::shared_ptr<OVPreferencesWindow> CreatePreferencesWindow() override { return nullptr; }
    std::shared_ptr<OVTipsWindow> CreateTipsWindow() override { return nullptr; }
    std::shared_ptr<OVUpdateWindow> CreateUpdateWindow() override { return nullptr; }

private:
    OVGTKApplicationController& controller;
};

// One controller with the package open in a window, saving to a file of its own.
struct OpenWindow {
    OpenWindow()
    {
        const std::string path = Package();
        if (path.empty())
            return;
        controller = std::make_unique<OVGTKApplicationController>();
        controller->SetWindowFactory(std::make_unique<BenchWindowFactory>(*controller));
        OVDocumentError error;
        if (!controller->OpenDocument(path, error))
            return;
        document = controller->GetFirstDocument();
        window = static_cast<OVWKTimelineWindow*>(document->GetWindow());
        document->SetFilePath(gRoot + "/saved.orvelzip");
    }

    std::unique_ptr<OVGTKApplicationController> controller;
    OVGTKDocument* document = nullptr;
    OVWKTimelineWindow* window = nullptr;
};

OpenWindow& Shared()
{
    static OpenWindow open;
    return open;
}

void BM_WriterSave(benchmark::State& state)
{
    OpenWindow& open = Shared();
    if (open.document == nullptr) {
        state.SkipWithError("package not opened");
        return;
    }
    for (auto _ : state) {
        open.document->SetModified();
        OVDocumentError error;
        if (open.document->Save(error) != 0) {
            state.SkipWithError(error.message.c_str());
            return;
        }
    }
}

void BM_WindowSave(benchmark::State& state)
{
    OpenWindow& open = Shared();
    if (open.window == nullptr) {
        state.SkipWithError("package not opened");
        return;
    }
    for (auto _ : state) {
        open.document->SetModified();
        if (!open.window->Save()) {
            state.SkipWithError("the window's save failed");
            return;
        }
    }
}

// Alternating, so that neither gains from a warmer cache.
BENCHMARK(BM_WriterSave)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WindowSave)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WriterSave)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WindowSave)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
