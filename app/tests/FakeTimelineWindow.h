#pragma once

// A document window for the application controller's tests: it records what the controller asks
// of it (its closes, case-management imports and message boxes, these answered by FakePrompts)
// and shows nothing. A close lets the document go at once, as a window whose page has closed,
// unless `keepOpen` stands for a user who cancels the question about unsaved changes.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/OVTimelineWindow.h"
#include "host/FakePrompts.h"

class OVGTKApplicationController;

class FakeTimelineWindow : public OVTimelineWindow {
public:
    explicit FakeTimelineWindow(OVGTKApplicationController& controller);

    void RestoreWindowPlacement() override {}
    bool ImportMasterFile(const std::string& path) override;
    void LoadAppPage() override {}
    void ReloadDocument() override {}
    void LoadNewData(const std::string&) override {}
    void SetInspectorTemplate(const std::string&) override {}
    void SetInspectorEntities(const std::string&) override {}
    void SetInspectorTags(const std::string&) override {}
    void SetInspectorData(const std::string&) override {}
    void UpdateSyncData(const std::string&) override {}
    void UpdateSyncErrorMessage(const std::string&, bool) override {}
    void SetSyncBinderIsLoading() override {}
    void EditSyncItemInBinder(const std::string&) override {}
    void SetWelcomeLists() override {}
    void DocumentBecameModified() override {}
    void DocumentBecameUnmodified() override {}
    int GetBrowserIdentifier() const override { return browserId; }
    // Its own address: a handle no other window has, never shown.
    GtkWidget* GetWindowHandle() const override;
    void CloseExportBrowser() override {}
    void ShowDocument() override {}
    bool Close() override;
    void ShowWarningMessage(const std::string& caption, const std::string& text) override;
    void ShowWarningMessageWhenShown(const std::string& caption, const std::string& text) override;
    bool ShowOkCancelMessage(const std::string& caption, const std::string& text) override;
    std::string ShowYesNoCancelMessage(const std::string& caption, const std::string& text) override;
    void BringToFront() override {}

    // 0 until the test gives the window a browser.
    int browserId = 0;
    bool keepOpen = false;
    int closes = 0;
    std::vector<std::string> imports;
    FakePrompts prompts;
    // The warnings asked for once the window is on the screen: caption and text.
    std::vector<std::pair<std::string, std::string>> whenShown;

private:
    OVGTKApplicationController& controller;
};
