#pragma once

// Document windows on fakes: a controller whose factory makes real OVWKTimelineWindows over a
// FakeBrowserView, FakeWindowShell, FakePrompts and FakeTimer, and whose documents save to
// their path as a plain file (or fail on request) so closing and upgrading can be watched.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/OVGTKApplicationController.h"
#include "app/OVGTKDocument.h"
#include "host/FakeBrowserView.h"
#include "host/FakeFileDialogs.h"
#include "host/FakePrompts.h"
#include "host/FakeShell.h"
#include "host/FakeTimer.h"
#include "host/FakeWindowShell.h"
#include "window/OVWKTimelineWindow.h"

class TestDocument : public OVGTKDocument {
public:
    using OVGTKDocument::OVGTKDocument;

    int32_t SaveToPathImpl(const std::string& path, OVDocumentError& error) override;
    int32_t AutosaveImpl(OVDocumentError& error) override;
    int32_t AutomaticBackup(OVDocumentError& error) override;
    bool RequestClose() override;
    void RemoveAutosaveFiles() override;

    bool failSave = false;
    // What a failing save puts in the record's details.
    std::vector<std::string> saveFailureDetails;
    bool refuseClose = false;
    int saveCount = 0;
    int autosaveCount = 0;
    // Filled with the controller's id by RequestClose, in the order the documents were asked,
    // and by each backup (the document is gone once its window has closed).
    std::vector<int32_t>* closeRequests = nullptr;
    std::vector<int32_t>* backups = nullptr;
    // Counts the removals of the autosave pair asked of a living document; outlives it.
    int* autosaveRemovals = nullptr;
};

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

class TestController : public OVGTKApplicationController {
public:
    // The update manager checks downloads with `updateKey` (base64 of an Ed25519 public key).
    // The update manager asks `feedUrl`.
    explicit TestController(const std::string& updateKey = OVGTKUpdateManager::kPublicKey,
                            const std::string& feedUrl = OVGTKUpdateManager::kAppcastUrl);

    // The parts of the window of the n-th document made (from 0).
    WindowParts& Parts(size_t index) { return windows.at(index); }
    TestDocument* Document(size_t index);
    // A new document whose browser has been created and whose page has not loaded yet.
    WindowParts& NewWindowWithBrowser();

    // A deque, so a test may hold on to one window's parts while it opens more.
    std::deque<WindowParts> windows;
    // The windows asked to import a case-management export: the window's index in `windows` and
    // the path, in order.
    std::vector<std::pair<size_t, std::string>> windowImports;
    // The indexes of the windows asked to close, in order.
    std::vector<size_t> windowCloses;
    // The documents (by controller id) whose timelines count as made for case-management imports,
    // and the imports made directly into documents: id and path.
    std::vector<int32_t> masterFileDocuments;
    std::vector<std::pair<int32_t, std::string>> documentImports;
    std::vector<int32_t> closeRequests;
    std::vector<int32_t> backups;
    // The view of the small window made last, of each kind.
    FakeBrowserView* aboutView = nullptr;
    FakeBrowserView* preferencesView = nullptr;
    FakeBrowserView* tipsView = nullptr;
    FakeBrowserView* updateView = nullptr;
    int updateWindowsMade = 0;

protected:
    std::unique_ptr<OVGTKDocument> CreateDocument(int32_t id, std::shared_ptr<OVTimelineWindow> window) override;
    std::unique_ptr<OVGTKDocument> CreateDocument(int32_t id, std::shared_ptr<OVTimelineWindow> window,
                                                  const std::string& path, OVDocumentError& error) override;
    bool IsMasterFileDocument(OVGTKDocument& document) override;
    void ImportMasterFileInto(OVGTKDocument& document, const std::string& path) override;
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
