#pragma once

// An application controller for tests: its documents are TestDocuments, its small windows the
// program's own over FakeBrowserViews, and its document windows FakeTimelineWindows unless a
// subclass makes windows of its own (MakeTimelineWindow). Case-management imports go to the
// documents the test names instead of to the documents' templates.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/OVGTKApplicationController.h"
#include "app/tests/FakeTimelineWindow.h"
#include "app/tests/TestDocument.h"
#include "host/FakeBrowserView.h"

class FakeWindowsController : public OVGTKApplicationController {
public:
    // The update manager checks downloads with `updateKey` (base64 of an Ed25519 public key).
    // The update manager asks `feedUrl`.
    explicit FakeWindowsController(const std::string& updateKey = OVGTKUpdateManager::kPublicKey,
                                   const std::string& feedUrl = OVGTKUpdateManager::kAppcastUrl);

    // The document window made for the nth document (from 0), and its document.
    virtual OVTimelineWindow& Window(size_t index) { return *fakeWindows.at(index); }
    TestDocument* Document(size_t index) { return static_cast<TestDocument*>(Window(index).GetDocument()); }
    // The nth fake window made; kept for the controller's life, so a closed one can be asked too.
    FakeTimelineWindow& Fake(size_t index) { return *fakeWindows.at(index); }
    // A new document whose window has a browser, as once the page's view exists.
    FakeTimelineWindow& NewFakeWindowWithBrowser();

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
    std::vector<std::shared_ptr<FakeTimelineWindow>> fakeWindows;

protected:
    // A new document's window, made whenever the controller asks for one.
    virtual std::shared_ptr<OVTimelineWindow> MakeTimelineWindow();
    std::unique_ptr<OVGTKDocument> CreateDocument(int32_t id, std::shared_ptr<OVTimelineWindow> window) override;
    std::unique_ptr<OVGTKDocument> CreateDocument(int32_t id, std::shared_ptr<OVTimelineWindow> window,
                                                  const std::string& path, OVDocumentError& error) override;
    bool IsMasterFileDocument(OVGTKDocument& document) override;
    void ImportMasterFileInto(OVGTKDocument& document, const std::string& path) override;

private:
    class Factory;
    std::unique_ptr<OVGTKDocument> Record(std::unique_ptr<TestDocument> document);
};
