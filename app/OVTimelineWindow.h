#pragma once

// The window interface through which a document drives its window (the document window in
// window/ implements it). The interface itself keeps the document pointer and the autosave
// timer, and forwards the document id and the inspector lists.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/OVDocument.h"
#include "host/Timer.h"

class OVGTKDocument;
typedef struct _GtkWidget GtkWidget;

// Shared ownership stands for the window's reference count: the document holds one reference,
// and the window takes one of its own while its close is still under way.
class OVTimelineWindow : public std::enable_shared_from_this<OVTimelineWindow> {
public:
    static constexpr uint32_t kAutosaveTimerId = 1;
    static constexpr uint32_t kAutosaveIntervalMs = 5000;
    static constexpr uint32_t kExportCleanupIntervalMs = 1000;

    explicit OVTimelineWindow(std::unique_ptr<Timer> timer);
    OVTimelineWindow(const OVTimelineWindow&) = delete;
    OVTimelineWindow& operator=(const OVTimelineWindow&) = delete;
    virtual ~OVTimelineWindow();

    virtual void RestoreWindowPlacement() = 0;
    virtual bool ImportMasterFile(const std::string& path) = 0;
    virtual void LoadAppPage() = 0;
    virtual void ReloadDocument() = 0;
    virtual void LoadNewData(const std::string& data) = 0;
    virtual void SetInspectorTemplate(const std::string& data) = 0;
    virtual void SetInspectorEntities(const std::string& data) = 0;
    virtual void SetInspectorTags(const std::string& data) = 0;
    virtual void SetInspectorData(const std::string& data) = 0;
    virtual void UpdateSyncData(const std::string& data) = 0;
    virtual void UpdateSyncErrorMessage(const std::string& message, bool loading) = 0;
    virtual void SetSyncBinderIsLoading() = 0;
    virtual void EditSyncItemInBinder(const std::string& itemId) = 0;
    // Lanes are grouped in the page's own toolbar here, so the list has no use.
    virtual void SetLaneTypes(const std::vector<OVDocument::LaneType>& laneTypes);
    virtual void SetWelcomeLists() = 0;
    virtual void DocumentBecameModified() = 0;
    virtual void DocumentBecameUnmodified() = 0;
    virtual int GetBrowserIdentifier() const = 0;
    virtual GtkWidget* GetWindowHandle() const = 0;
    virtual void CloseExportBrowser() = 0;
    // Timer 1 every 5000 ms: the document's autosave when it needs one.
    void StartAutosaveTimer();
    virtual void ShowDocument() = 0;
    virtual bool Close() = 0;
    void StopAutosaveTimer();

    // The message boxes the controller shows over a window.
    virtual void ShowWarningMessage(const std::string& caption, const std::string& text) = 0;
    // The same once the window is on the screen (at once when it is already).
    virtual void ShowWarningMessageWhenShown(const std::string& caption, const std::string& text) = 0;
    virtual bool ShowOkCancelMessage(const std::string& caption, const std::string& text) = 0;
    virtual std::string ShowYesNoCancelMessage(const std::string& caption, const std::string& text) = 0;
    virtual void BringToFront() = 0;

    // The timers' procedures, for the window `handle`: each finds the window's document through
    // the application controller and does nothing when there is none (the document was removed
    // while its window still exists). Autosave writes the document when it needs it; clean-up
    // closes the hidden export browser.
    static void AutosaveTimerProc(GtkWidget* handle);
    static void ExportCleanupTimerProc(GtkWidget* handle);

    // The id under which the controller keeps the document; 0 without one.
    int32_t GetDocumentId() const;
    // The document sends template, entity details, inspector data and tags again.
    void RefreshInspectorLists();

    OVGTKDocument* GetDocument() const { return document; }
    void SetDocument(OVGTKDocument* value) { document = value; }
    uint32_t GetAutosaveTimerId() const { return autosaveTimerId; }
    bool IsAutosaveTimerActive() const { return autosaveTimerActive; }

protected:
    Timer& GetTimer() const { return *timer; }

    OVGTKDocument* document = nullptr;
    uint32_t autosaveTimerId = 0;
    bool autosaveTimerActive = false;

private:
    std::unique_ptr<Timer> timer;
};
