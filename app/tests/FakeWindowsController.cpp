/*
 * Puts test doubles into the application controller at the two places where it creates things: the
 * window factory set in the constructor and the overridden CreateDocument. Each maker leaves a
 * trace in the controller's own fields, so a test drives the controller and then reads what was
 * made, asked to close, backed up or imported. Document windows go through the virtual
 * MakeTimelineWindow; the small windows are the real ones over fake views.
 */
#include "app/tests/FakeWindowsController.h"

#include <algorithm>

#include "app/OVWKAboutWindow.h"
#include "app/OVWKPreferencesWindow.h"
#include "app/OVWKTipsWindow.h"
#include "app/OVWKUpdateWindow.h"
#include "app/OVWindowFactory.h"
#include "document/tests/DocumentTestSupport.h"
#include "host/FakeTimer.h"

// Nested in the controller so that it may call the protected MakeTimelineWindow, which is virtual
// and may come from a subclass.
class FakeWindowsController::Factory : public OVWindowFactory {
public:
    explicit Factory(FakeWindowsController& controller) : controller(controller) {}

    std::shared_ptr<OVTimelineWindow> CreateTimelineWindow() override { return controller.MakeTimelineWindow(); }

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
        // A later update window replaces updateView, so this count is how a test sees that a
        // second window was made.
        ++controller.updateWindowsMade;
        return std::make_shared<OVWKUpdateWindow>(controller, std::make_unique<FakeTimer>(),
                                                  MakeView(controller.updateView));
    }

private:
    // The maker captures the controller's pointer field by reference, so the field names the
    // newest view whenever the window calls it. The window owns the view; the field is a bare
    // pointer that nothing here resets.
    static SmallBrowserViewMaker MakeView(FakeBrowserView*& made)
    {
        return [&made](BrowserViewClient& client) {
            auto view = std::make_unique<FakeBrowserView>(client);
            made = view.get();
            return view;
        };
    }

    FakeWindowsController& controller;
};

FakeWindowsController::FakeWindowsController(const std::string& updateKey, const std::string& feedUrl)
    : OVGTKApplicationController(feedUrl, updateKey)
{
    InstallTestPlatform();
    // The factory keeps a reference to this controller and writes to its members, so it is made in
    // the body, when they all exist.
    SetWindowFactory(std::make_unique<Factory>(*this));
}

FakeTimelineWindow& FakeWindowsController::NewFakeWindowWithBrowser()
{
    NewDocument();
    // NewDocument reaches MakeTimelineWindow, which appends, so the new window is the last one. A
    // subclass that makes other windows without adding to fakeWindows cannot use this method.
    FakeTimelineWindow& window = *fakeWindows.back();
    // View identifiers start at 1.
    window.browserId = static_cast<int>(fakeWindows.size());
    return window;
}

std::shared_ptr<OVTimelineWindow> FakeWindowsController::MakeTimelineWindow()
{
    fakeWindows.push_back(std::make_shared<FakeTimelineWindow>(*this));
    return fakeWindows.back();
}

std::unique_ptr<OVGTKDocument> FakeWindowsController::Record(std::unique_ptr<TestDocument> document)
{
    // Documents of one controller share these lists, so the ids stand in the order of the requests
    // across all of them.
    document->closeRequests = &closeRequests;
    document->backups = &backups;
    return document;
}

std::unique_ptr<OVGTKDocument> FakeWindowsController::CreateDocument(int32_t id,
                                                                     std::shared_ptr<OVTimelineWindow> window)
{
    return Record(std::make_unique<TestDocument>(id, std::move(window)));
}

std::unique_ptr<OVGTKDocument> FakeWindowsController::CreateDocument(int32_t id,
                                                                     std::shared_ptr<OVTimelineWindow> window,
                                                                     const std::string& path, OVDocumentError& error)
{
    return Record(std::make_unique<TestDocument>(id, std::move(window), path, error));
}

bool FakeWindowsController::IsMasterFileDocument(OVGTKDocument& document)
{
    // Matches the controller's integer id, so a test names a document only after it has been made.
    return std::find(masterFileDocuments.begin(), masterFileDocuments.end(), document.GetDocumentId()) !=
           masterFileDocuments.end();
}

void FakeWindowsController::ImportMasterFileInto(OVGTKDocument& document, const std::string& path)
{
    documentImports.emplace_back(document.GetDocumentId(), path);
}
