#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/OVAboutWindow.h"
#include "app/OVGTKDocument.h"
#include "app/OVGTKUpdateManager.h"
#include "app/OVPreferencesWindow.h"
#include "app/OVTipsWindow.h"
#include "app/OVWindowFactory.h"
#include "host/ApplicationController.h"
#include "host/OVUpdateWindow.h"
#include "host/Prompts.h"

typedef struct _GtkWidget GtkWidget;

// The one object that owns the open documents: each with its window, in a map by id, found
// again by window, browser or path; listeners hear kind 0 whenever the set changes. Also keeps
// the reopen list, clears the cache folder at start-up, and answers the application object's
// start-up questions (autosaved documents, command line, reopen list). Owns the update manager
// and turns its states into messages, the update window and the installer armed for the exit.
class OVGTKApplicationController : public ApplicationController {
public:
    // Publishes itself through gApplicationController (the last one made), and clears it again.
    // The update manager asks the program's feed and checks with the maker's key.
    OVGTKApplicationController();
    // The update manager asks this feed and checks signatures with this key (tests).
    OVGTKApplicationController(const std::string& appcastUrl, const std::string& publicKey);
    ~OVGTKApplicationController() override;
    OVGTKApplicationController(const OVGTKApplicationController&) = delete;
    OVGTKApplicationController& operator=(const OVGTKApplicationController&) = delete;

    // A new window with a new untitled document under the next id.
    void NewDocument() override;
    // The file in a new window under the next id (used up also when opening fails). A failure
    // closes that window and leaves the record filled; a success puts the path first in the
    // recent files list.
    bool OpenDocument(const std::string& path, OVDocumentError& error);
    // Deletes the document (its window was closed).
    void RemoveDocument(OVGTKDocument* document);
    // A window whose document has gone lives on until its close has finished, and never past
    // the controller its handlers call: the controller keeps it until the window lets go, and
    // ends it with itself otherwise.
    void KeepClosingWindow(std::shared_ptr<OVTimelineWindow> window);
    void ForgetClosingWindow(const OVTimelineWindow* window);
    // Asks every document to close, in id order; false at once when one refuses, else whether
    // the map is empty now. With `paths`, collects the paths of the documents asked.
    bool CloseAllDocuments(std::vector<std::string>* paths) override;
    int32_t GetDocumentCount() const override { return static_cast<int32_t>(documents.size()); }
    OVGTKDocument* GetFirstDocument() const;
    // The document made last (the highest id), or null.
    OVGTKDocument* GetLastDocument() const;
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

    // Whether an ".orvelzip" of the "Autosave" folder has its ".path" companion; when none has,
    // the folder's pairs and halves are removed.
    bool HasAutosavedDocuments() override;
    // Opens every autosave file that has its companion; how many were tried.
    int32_t RecoverAutosavedDocuments() override;
    // The autosave file in a new window, modified, still autosaving under the file's stem, with
    // `realPath` as its path (empty: untitled). A file that cannot be opened closes that window.
    bool OpenAutosavedDocument(const std::string& autosavePath, const std::string& realPath);
    // Removes every ".orvelzip" and ".path" file of the "Autosave" folder; failures are ignored.
    void DeleteAutosavedDocuments() override;
    // The command line the program was started with (UTF-8), for ProcessStartupCommandLine.
    void SetStartupCommandLine(const std::string& text) { startupCommandLine = text; }
    void ProcessStartupCommandLine() override;
    // A command line: "-mf" (any case) and a file imports a case-management export; any other
    // text is a document path (double quotes removed, unless the text names an existing file as
    // it stands). A failed open is shown over the empty or the first window; with no window yet
    // (the start-up command line), over the next window that opens, once it is on the screen.
    void HandleCommandLine(const std::string& text);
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

    // ---- Updates ----

    // The message boxes without an owner window ("Automatic Update").
    void SetPrompts(std::unique_ptr<Prompts> value);
    // Makes the update window unless it exists and binds its four handlers; does not show it.
    void ShowUpdateWindow();
    // Close the update window, forget it, and tell the listeners (kind 1); the window calls this
    // once it has gone.
    void CloseUpdateWindow();
    // A user's check (`silent` false) reports its outcome and shows an update already known
    // without asking the feed again; a silent one speaks only of a failed download and, unless
    // the update downloads by itself, of an offer.
    void CheckForUpdates(bool silent);
    void OnUpdateStateChanged();
    void OnUpdateInstallNow();
    void OnUpdateInstallOnExit();
    void OnUpdateRemindLater();
    void OnUpdateCancel();
    // Never true: closing the update window always closes it. A download goes on without it,
    // and its end opens a new one.
    bool IsUpdateDownloading() const { return false; }
    OVGTKUpdateManager& GetUpdateManager() { return updateManager; }

protected:
    // The new-document constructor; tests put documents of their own in the map through it.
    virtual std::unique_ptr<OVGTKDocument> CreateDocument(int32_t id, std::shared_ptr<OVTimelineWindow> window);
    // The opening constructor, likewise.
    virtual std::unique_ptr<OVGTKDocument> CreateDocument(int32_t id, std::shared_ptr<OVTimelineWindow> window,
                                                          const std::string& path, OVDocumentError& error);
    // Whether the document's timeline was made for case-management imports, and the import
    // into it: the document's own checks and import.
    virtual bool IsMasterFileDocument(OVGTKDocument& document);
    virtual void ImportMasterFileInto(OVGTKDocument& document, const std::string& path);

private:
    std::map<int32_t, std::unique_ptr<OVGTKDocument>> documents;
    std::vector<std::shared_ptr<OVTimelineWindow>> closingWindows;
    int32_t nextDocumentId = 1;
    std::unique_ptr<OVWindowFactory> windowFactory;
    std::string startupCommandLine;
    // Texts (message and details) of command-line opens that failed while there was no window to
    // show them over.
    std::vector<std::string> unshownOpenFailures;
    // Shared with the windows themselves, which keep themselves until they have gone.
    std::shared_ptr<OVAboutWindow> aboutWindow;
    std::shared_ptr<OVPreferencesWindow> preferencesWindow;
    std::shared_ptr<OVTipsWindow> tipsWindow;
    std::shared_ptr<OVUpdateWindow> updateWindow;
    std::unique_ptr<Prompts> prompts;
    OVGTKUpdateManager updateManager;
    bool silentUpdateCheck = false;
    bool installOnExitChosen = false;

    // Stores the document under its id, gives its window the failures no window could show yet,
    // and tells the listeners.
    void AddDocument(std::unique_ptr<OVGTKDocument> document);
    void ImportMasterFileCommandLine(const std::string& text);
    // The empty document, made first when there is none.
    OVGTKDocument* EnsureEmptyDocument();
    OVTimelineWindow* MessageWindow() const;

    void FillUpdateWindow();
    void ShowUpdateMessage(bool warning, const char* text);
    void ArmInstaller(bool relaunch);
};

// The program's application controller; the document windows' timers find their documents
// through it.
inline OVGTKApplicationController* gApplicationController = nullptr;
