#pragma once

// Document windows on fakes: a controller whose factory makes real OVWKTimelineWindows over a
// FakeBrowserView, FakeWindowShell, FakePrompts and FakeTimer, its documents TestDocuments.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/tests/FakeWindowsController.h"
#include "app/tests/TestDocument.h"
#include "host/FakeBrowserView.h"
#include "host/FakeFileDialogs.h"
#include "host/FakePrompts.h"
#include "host/FakeShell.h"
#include "host/FakeTimer.h"
#include "host/FakeWindowShell.h"
#include "window/OVWKTimelineWindow.h"

// The fakes of one window, owned by the window; valid while it lives.
struct WindowParts {
    OVWKTimelineWindow* window = nullptr;
    FakeWindowShell* shell = nullptr;
    FakePrompts* prompts = nullptr;
    FakeTimer* timer = nullptr;
    FakeBrowserView* view = nullptr;
    FakeFileDialogs* dialogs = nullptr;
    FakeShell* desktop = nullptr;
};

class TestController : public FakeWindowsController {
public:
    using FakeWindowsController::FakeWindowsController;

    // The parts of the window of the n-th document made (from 0).
    WindowParts& Parts(size_t index) { return windows.at(index); }
    OVTimelineWindow& Window(size_t index) override { return *Parts(index).window; }
    // A new document whose browser has been created and whose page has not loaded yet.
    WindowParts& NewWindowWithBrowser();

    // A deque, so a test may hold on to one window's parts while it opens more.
    std::deque<WindowParts> windows;
    // The windows asked to import a case-management export: the window's index in `windows` and
    // the path, in order.
    std::vector<std::pair<size_t, std::string>> windowImports;
    // The indexes of the windows asked to close, in order.
    std::vector<size_t> windowCloses;

protected:
    std::shared_ptr<OVTimelineWindow> MakeTimelineWindow() override;
};

// The page's three readiness events, as the fake page sends them.
enum class PageEvent { LoadEnd, ReadyForData, JavascriptReady };
void Send(WindowParts& parts, PageEvent event);
void SendAll(WindowParts& parts);

// Index of the first recorded script that contains `text`, or -1.
int FindScript(const FakeBrowserView& view, const std::string& text, size_t from = 0);
int CountScripts(const FakeBrowserView& view, const std::string& text);

// A new temporary folder, removed with the object.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    const std::string& Path() const { return path; }

private:
    std::string path;
};
