#include "window/tests/WindowTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "app/OVWKAboutWindow.h"
#include "app/OVWKPreferencesWindow.h"
#include "app/OVWKTipsWindow.h"
#include "app/OVWKUpdateWindow.h"
#include "document/tests/DocumentTestSupport.h"
#include "foundation/PlatformServices.h"

namespace fs = std::filesystem;

int32_t TestDocument::SaveToPathImpl(const std::string& path, OVDocumentError& error)
{
    ++saveCount;
    if (failSave || !gPlatformServices->WriteFile(path, "saved")) {
        error.code = 5;
        error.message = "Could not write " + path;
        error.details = saveFailureDetails;
        return error.code;
    }
    return 0;
}

int32_t TestDocument::AutosaveImpl(OVDocumentError&)
{
    ++autosaveCount;
    return 0;
}

int32_t TestDocument::AutomaticBackup(OVDocumentError&)
{
    if (backups)
        backups->push_back(GetDocumentId());
    return 0;
}

bool TestDocument::RequestClose()
{
    if (closeRequests)
        closeRequests->push_back(GetDocumentId());
    if (refuseClose)
        return false;
    return OVGTKDocument::RequestClose();
}

void TestDocument::RemoveAutosaveFiles()
{
    if (autosaveRemovals)
        ++*autosaveRemovals;
    OVGTKDocument::RemoveAutosaveFiles();
}

namespace {

// A document window that records the case-management imports it is asked for, then does what
// the window does.
class RecordingTimelineWindow : public OVWKTimelineWindow {
public:
    RecordingTimelineWindow(TestController& controller, size_t index, std::unique_ptr<WindowShell> shell,
                            std::unique_ptr<Prompts> prompts, std::unique_ptr<Timer> timer,
                            const BrowserFactory& makeBrowser)
        : OVWKTimelineWindow(controller, std::move(shell), std::move(prompts), std::move(timer), makeBrowser),
          controller(controller),
          index(index)
    {
    }

    bool ImportMasterFile(const std::string& path) override
    {
        controller.windowImports.emplace_back(index, path);
        return OVWKTimelineWindow::ImportMasterFile(path);
    }

    bool Close() override
    {
        controller.windowCloses.push_back(index);
        return OVWKTimelineWindow::Close();
    }

private:
    TestController& controller;
    size_t index;
};

class TestWindowFactory : public OVWindowFactory {
public:
    explicit TestWindowFactory(TestController& controller) : controller(controller) {}

    std::shared_ptr<OVTimelineWindow> CreateTimelineWindow() override
    {
        WindowParts parts;
        auto shell = std::make_unique<FakeWindowShell>();
        auto prompts = std::make_unique<FakePrompts>();
        auto timer = std::make_unique<FakeTimer>();
        parts.shell = shell.get();
        parts.prompts = prompts.get();
        parts.timer = timer.get();
        FakeBrowserView* view = nullptr;
        auto window = std::make_shared<RecordingTimelineWindow>(
            controller, controller.windows.size(), std::move(shell), std::move(prompts), std::move(timer),
            [&view](BrowserViewClient& client, WindowShell&) {
                auto made = std::make_unique<FakeBrowserView>(client);
                view = made.get();
                return made;
            });
        parts.view = view;
        parts.window = window.get();
        auto dialogs = std::make_unique<FakeFileDialogs>();
        auto desktop = std::make_unique<FakeShell>();
        parts.dialogs = dialogs.get();
        parts.desktop = desktop.get();
        window->SetFileDialogs(std::move(dialogs));
        window->SetDesktopShell(std::move(desktop));
        controller.windows.push_back(parts);
        return window;
    }

    std::shared_ptr<OVAboutWindow> CreateAboutWindow() override
    {
        return std::make_shared<OVWKAboutWindow>(controller, std::make_unique<FakeTimer>(),
                                                 MakeView(controller.aboutView));
    }

    std::shared_ptr<OVPreferencesWindow> CreatePreferencesWindow() override
    {
        return std::make_shared<OVWKPreferencesWindow>(controller, std::make_unique<FakeTimer>(),
                                                       MakeView(controller.preferencesView), nullptr, nullptr);
    }

    std::shared_ptr<OVTipsWindow> CreateTipsWindow() override
    {
        return std::make_shared<OVWKTipsWindow>(controller, std::make_unique<FakeTimer>(),
                                                MakeView(controller.tipsView));
    }

    std::shared_ptr<OVUpdateWindow> CreateUpdateWindow() override
    {
        ++controller.updateWindowsMade;
        return std::make_shared<OVWKUpdateWindow>(controller, std::make_unique<FakeTimer>(),
                                                  MakeView(controller.updateView));
    }

private:
    static SmallBrowserViewMaker MakeView(FakeBrowserView*& made)
    {
        return [&made](BrowserViewClient& client) {
            auto view = std::make_unique<FakeBrowserView>(client);
            made = view.get();
            return view;
        };
    }

    TestController& controller;
};

}  // namespace

TestController::TestController(const std::string& updateKey, const std::string& feedUrl)
    : OVGTKApplicationController(feedUrl, updateKey)
{
    InstallTestPlatform();
    SetWindowFactory(std::make_unique<TestWindowFactory>(*this));
}

std::unique_ptr<OVGTKDocument> TestController::CreateDocument(int32_t id, std::shared_ptr<OVTimelineWindow> window)
{
    auto document = std::make_unique<TestDocument>(id, std::move(window));
    document->closeRequests = &closeRequests;
    document->backups = &backups;
    return document;
}

std::unique_ptr<OVGTKDocument> TestController::CreateDocument(int32_t id, std::shared_ptr<OVTimelineWindow> window,
                                                              const std::string& path, OVDocumentError& error)
{
    auto document = std::make_unique<TestDocument>(id, std::move(window), path, error);
    document->closeRequests = &closeRequests;
    document->backups = &backups;
    return document;
}

bool TestController::IsMasterFileDocument(OVGTKDocument& document)
{
    return std::find(masterFileDocuments.begin(), masterFileDocuments.end(), document.GetDocumentId()) !=
           masterFileDocuments.end();
}

void TestController::ImportMasterFileInto(OVGTKDocument& document, const std::string& path)
{
    documentImports.emplace_back(document.GetDocumentId(), path);
}

TestDocument* TestController::Document(size_t index)
{
    return static_cast<TestDocument*>(Parts(index).window->GetDocument());
}

WindowParts& TestController::NewWindowWithBrowser()
{
    NewDocument();
    WindowParts& parts = windows.back();
    parts.view->InjectCreated();
    return parts;
}

void Send(WindowParts& parts, PageEvent event)
{
    switch (event) {
        case PageEvent::LoadEnd:
            parts.view->InjectLoadFinished("orvel-app://app/template.html");
            break;
        case PageEvent::ReadyForData:
            parts.view->InjectMessageText("readyForData", "[1]");
            break;
        case PageEvent::JavascriptReady:
            parts.view->InjectMessage("JavascriptReady", ListValue());
            break;
    }
}

void SendAll(WindowParts& parts)
{
    Send(parts, PageEvent::LoadEnd);
    Send(parts, PageEvent::ReadyForData);
    Send(parts, PageEvent::JavascriptReady);
}

int FindScript(const FakeBrowserView& view, const std::string& text, size_t from)
{
    for (size_t i = from; i < view.scripts.size(); ++i) {
        if (view.scripts[i].find(text) != std::string::npos)
            return static_cast<int>(i);
    }
    return -1;
}

int CountScripts(const FakeBrowserView& view, const std::string& text)
{
    int count = 0;
    for (const std::string& script : view.scripts)
        count += script.find(text) != std::string::npos ? 1 : 0;
    return count;
}

TemporaryFolder::TemporaryFolder()
{
    std::string pattern = (fs::temp_directory_path() / "orvel-window-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    fs::remove_all(path, ignored);
}
