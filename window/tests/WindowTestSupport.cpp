/*
 * Builds real timeline windows on top of fakes and gives tests a handle on each fake. The
 * controller's factory hands ownership of the fakes to the window and keeps plain pointers in
 * `windows`, where a window's position is also the index recorded with its imports and closes.
 * Free functions then play the page's events into the fake browser and search the scripts it
 * collected.
 */
#include "window/tests/WindowTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A document window that records the case-management imports it is asked for, then does what
// the window does.
class RecordingTimelineWindow : public OVWKTimelineWindow {
public:
    // The base is built before `controller` and `index` are set, so the overrides below can rely
    // on both only once construction is over.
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
        // Recorded before the base call, so an import that fails still counts as asked for.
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

}  // namespace

std::shared_ptr<OVTimelineWindow> TestController::MakeTimelineWindow()
{
    WindowParts parts;
    auto shell = std::make_unique<FakeWindowShell>();
    auto prompts = std::make_unique<FakePrompts>();
    auto timer = std::make_unique<FakeTimer>();
    // The plain pointers are taken before the moves below, which leave the local unique_ptrs null.
    parts.shell = shell.get();
    parts.prompts = prompts.get();
    parts.timer = timer.get();
    FakeBrowserView* view = nullptr;
    // The lambda fills a local through a reference, so the window has to make its browser inside
    // its constructor: `parts.view` is read straight afterwards.
    auto window =
        std::make_shared<RecordingTimelineWindow>(*this, windows.size(), std::move(shell), std::move(prompts),
                                                  std::move(timer), [&view](BrowserViewClient& client, WindowShell&) {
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
    windows.push_back(parts);
    return window;
}

WindowParts& TestController::NewWindowWithBrowser()
{
    NewDocument();
    // MakeTimelineWindow appends, so the last entry belongs to the document just made.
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

// The index counts from the start of `scripts` whatever `from` is; a `from` at or past the end
// gives -1.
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
    // mkdtemp replaces the six X's in the buffer itself, so it needs a writable string.
    path = ::mkdtemp(pattern.data());
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path, ignored);
}
