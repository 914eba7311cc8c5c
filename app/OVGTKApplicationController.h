#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/OVAboutWindow.h"
#include "app/OVGTKDocument.h"
#include "app/OVPreferencesWindow.h"
#include "app/OVTipsWindow.h"
#include "app/OVWindowFactory.h"
#include "host/ApplicationController.h"

typedef struct _GtkWidget GtkWidget;

// The one object that owns the open documents: each with its window, in a map by id, found
// again by window, browser or path; listeners hear kind 0 whenever the set changes. Also keeps
// the reopen list, clears the cache folder at start-up, and answers the application object's
// start-up questions (autosaved documents, command line, reopen list).
class OVGTKApplicationController : public ApplicationController {
public:
    // Publishes itself through gApplicationController (the last one made), and clears it again.
    OVGTKApplicationController();
    ~OVGTKApplicationController() override;
    OVGTKApplicationController(const OVGTKApplicationController&) = delete;
    OVGTKApplicationController& operator=(const OVGTKApplicationController&) = delete;

    // A new window with a new untitled document under the next id.
    void NewDocument() override;
    // Deletes the document (its window was closed).
    void RemoveDocument(OVGTKDocument* document);
    // Asks every document to close, in id order; false at once when one refuses, else whether
    // the map is empty now. With `paths`, collects the paths of the documents asked.
    bool CloseAllDocuments(std::vector<std::string>* paths) override;
    int32_t GetDocumentCount() const override { return static_cast<int32_t>(documents.size()); }
    OVGTKDocument* GetFirstDocument() const;
    OVGTKDocument* FindEmptyDocument() const;
    OVGTKDocument* FindDocumentByWindowHandle(GtkWidget* handle) const;
    OVGTKDocument* FindDocumentByBrowserId(int identifier) const;
    // Byte for byte, no separator folding.
    OVGTKDocument* FindDocumentByPath(const std::string& path) const;
    void SetWindowFactory(std::unique_ptr<OVWindowFactory> factory);

    // Takes the cache folder's lock, then removes everything in it (the documents' working
    // folders) but the lock file. Without the lock (another instance runs) nothing is removed.
    void ClearCacheFolder();

    // ---- Start-up: recovery, command line, reopen list ----

    bool HasAutosavedDocuments() override;
    void RecoverAutosavedDocuments() override;
    // Removes every ".orvelzip" and ".path" file of the "Autosave" folder; failures are ignored.
    void DeleteAutosavedDocuments() override;
    // The command line the program was started with (UTF-8), for ProcessStartupCommandLine.
    void SetStartupCommandLine(const std::string& text) { startupCommandLine = text; }
    void ProcessStartupCommandLine() override;
    int32_t ReopenDocuments() override;
    OVUpdateWindow* GetUpdateWindow() override;
    // "ReopenDocuments.xml": the paths of the open documents, in id order, untitled ones left out.
    void SaveReopenList();
    static std::string GetReopenListPath();

    // ---- Small windows: at most one of each, made on demand, forgotten once gone ----

    // Make the window through the factory unless it exists.
    void EnsureAboutWindow();
    void EnsurePreferencesWindow();
    void EnsureTipsWindow();
    OVAboutWindow* GetAboutWindow() const { return aboutWindow.get(); }
    OVPreferencesWindow* GetPreferencesWindow() const { return preferencesWindow.get(); }
    OVTipsWindow* GetTipsWindow() const { return tipsWindow.get(); }
    // Close the window and forget it; each window calls its own once it has gone.
    void CloseAboutWindow();
    void ClosePreferencesWindow();
    void CloseTipsWindow();
    // Gives the About window, when there is one, the program's version.
    void UpdateAboutWindowVersion();

protected:
    // The new-document constructor; tests put documents of their own in the map through it.
    virtual std::unique_ptr<OVGTKDocument> CreateDocument(int32_t id, std::shared_ptr<OVTimelineWindow> window);

private:
    std::map<int32_t, std::unique_ptr<OVGTKDocument>> documents;
    int32_t nextDocumentId = 1;
    std::unique_ptr<OVWindowFactory> windowFactory;
    std::string startupCommandLine;
    // Shared with the windows themselves, which keep themselves until they have gone.
    std::shared_ptr<OVAboutWindow> aboutWindow;
    std::shared_ptr<OVPreferencesWindow> preferencesWindow;
    std::shared_ptr<OVTipsWindow> tipsWindow;
};

// The program's application controller; the document windows' timers find their documents
// through it.
inline OVGTKApplicationController* gApplicationController = nullptr;
