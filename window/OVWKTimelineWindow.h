#pragma once

// The window of one open document: a top-level window holding one browser view that shows the
// program's main page. It keeps the page-state gate (nothing is sent into the page until the
// page has loaded, its script context exists, it asked for data and the main app was built),
// sends the document into the page when the gate opens, turns the page's calls into document
// commands and window actions, and the document's changes into script calls.
//
// Files: the object, the gate and closing here (OVWKTimelineWindow.cpp); sending the document
// (OVWKTimelineWindowSend.cpp); the page-call dispatcher (OVWKTimelineWindowDispatch.cpp); the
// script senders (OVWKTimelineWindowScripts.cpp); menu commands and templates
// (OVWKTimelineWindowCommands.cpp); file commands and dialogs (OVWKTimelineWindowFiles.cpp);
// welcome lists, examples and opening by path (OVWKTimelineWindowWelcome.cpp); the sync binder's
// selection, context menu and Sync menu (OVWKTimelineWindowSync.cpp).

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/OVTimelineWindow.h"
#include "export/OVWKTimelineExportBrowser.h"
#include "foundation/OVDocumentError.h"
#include "host/BrowserView.h"
#include "host/FileDialogs.h"
#include "host/Prompts.h"
#include "host/Shell.h"
#include "host/WindowShell.h"

class OVGTKApplicationController;
template <class Window>
class PageCallDispatcher;

class OVWKTimelineWindow : public OVTimelineWindow, public BrowserViewClient {
public:
    // Makes the window's browser view inside the shell's container; the view reports
    // OnCreated later, from the main loop.
    using BrowserFactory = std::function<std::unique_ptr<BrowserView>(BrowserViewClient& client, WindowShell& shell)>;

    // What a drag over the window carries.
    struct DragData {
        bool isFile = false;
        bool isLink = false;
        std::vector<std::string> fileNames;
        std::string fragmentBaseUrl;
    };

    static constexpr const char* kWindowTitle = "Orvel Timeline 2";
    static constexpr uint32_t kExportTimerId = 2;
    // Retries page calls that arrived while a message box was open (ids 3 and 4 are the export
    // browser's).
    static constexpr uint32_t kDeferredMessageTimerId = 5;
    static constexpr uint32_t kDeferredMessageIntervalMs = 50;
    // The refusal of a print or image export while one still runs.
    static constexpr const char* kExportBusyCaption = "Operation in Progress";
    static constexpr const char* kExportBusyText =
        "A current print or export operation is still in progress. Please wait and try again later.";

    OVWKTimelineWindow(OVGTKApplicationController& controller, std::unique_ptr<WindowShell> shell,
                       std::unique_ptr<Prompts> prompts, std::unique_ptr<Timer> timer,
                       const BrowserFactory& makeBrowser);
    ~OVWKTimelineWindow() override;

    // ---- The window interface ----

    void RestoreWindowPlacement() override;
    bool ImportMasterFile(const std::string& path) override;
    void LoadAppPage() override;
    void ReloadDocument() override;
    void LoadNewData(const std::string& data) override;
    void SetInspectorTemplate(const std::string& data) override;
    void SetInspectorEntities(const std::string& data) override;
    void SetInspectorTags(const std::string& data) override;
    void SetInspectorData(const std::string& data) override;
    void UpdateSyncData(const std::string& data) override;
    void UpdateSyncErrorMessage(const std::string& message, bool loading) override;
    void SetSyncBinderIsLoading() override;
    void EditSyncItemInBinder(const std::string& itemId) override;
    void SetWelcomeLists() override;
    void DocumentBecameModified() override;
    void DocumentBecameUnmodified() override;
    int GetBrowserIdentifier() const override;
    GtkWidget* GetWindowHandle() const override;
    void CloseExportBrowser() override;
    void ShowDocument() override;
    bool Close() override;
    void ShowWarningMessage(const std::string& caption, const std::string& text) override;
    void ShowWarningMessageWhenShown(const std::string& caption, const std::string& text) override;
    bool ShowOkCancelMessage(const std::string& caption, const std::string& text) override;
    std::string ShowYesNoCancelMessage(const std::string& caption, const std::string& text) override;
    void BringToFront() override;

    // ---- Browser view events ----

    void OnCreated(BrowserView& view) override;
    void OnLoadFinished(BrowserView& view, const std::string& url) override;
    void OnLoadFailed(BrowserView& view, const std::string& url, const std::string& error) override;
    void OnMessage(BrowserView& view, const std::string& name, const ListValue& arguments) override;
    bool DoClose(BrowserView& view) override;
    void OnClosed(BrowserView& view) override;
    // The page went with its process, the document did not: the page is loaded again and gets
    // the whole document.
    void OnWebProcessTerminated(BrowserView& view) override;

    // ---- The object, the gate, closing and placement ----

    void OnAfterCreated(BrowserView& view);
    // The load end of a page that already got its content sends nothing again.
    void OnLoadEnd();
    void OnLoadError(const std::string& error);
    // The browser is about to close: backup, reopen list, placement; false lets it close.
    bool DoClose();
    void OnBeforeClose();
    // True refuses the drag: files, links and fragments from other pages.
    static bool OnDragEnter(const DragData& drag);
    void SetBrowserFocus();
    // Timer 2 every 1000 ms, after a print or export began: closes the hidden export browser.
    void StartExportCleanupTimer();

    // ---- Image and PDF export (OVWKTimelineWindowExport.cpp) ----

    static constexpr const char* kExportFailedCaption = "Export Failed";
    static constexpr const char* kExportFailedText = "The timeline could not be exported. Please try again.";
    static constexpr const char* kWebExportIncompleteCaption = "Web Export Incomplete";
    // Areas this wide or high are offered only as PDF.
    static constexpr double kImageSizeLimit = 16384;

    // The page's "exportImage": asks for a file (PDF always, images only below the limit) and
    // starts the export browser on it. False when nothing started.
    bool StartImageExport(double left, double top, double width, double height, const std::string& unitScale);
    // The page's "printWithSettings": the print dialog, then the export browser prints the range
    // at the printer's resolution, tile by tile.
    void StartPrint(double left, double top, double width, double height, const std::string& unitScale,
                    const std::string& skin, double size, bool omitCollapsedLanes, bool wholeRange);
    // How export browsers render, write images and reach the printer; the program's own until a
    // test replaces them.
    using PrintBackendFactory = std::function<std::unique_ptr<PrintBackend>()>;
    void SetExportServices(OVWKTimelineExportBrowser::ViewFactory makeView,
                           OVWKTimelineExportBrowser::ImageWriter writeImage,
                           PrintBackendFactory makePrintBackend = nullptr);
    OVWKTimelineExportBrowser* GetExportBrowser() const { return exportBrowser.get(); }
    // The export browser's end: a failure is shown, and the browser goes a second later.
    void OnExportFinished(bool succeeded);
    // The progress dialog's Cancel: ends the running export as a failure.
    void CancelExport();
    // The top-level window's events, as the window procedure handles them. The close button
    // runs Close while the window shows a document of the controller and its browser has not
    // yet agreed to close; otherwise the window goes. The focus goes on to the page.
    void OnWindowClose();
    void OnWindowFocus();
    // The exit command: the application object closes every document and quits.
    void RequestQuit();
    void ShowTips(const std::string& folder, int pageCount, const std::string& title);
    void RecreateToolbar();
    BrowserView* GetBrowser() const { return browser; }
    WindowShell& GetShell() const { return *shell; }

    // ---- Page calls (OVWKTimelineWindowDispatch.cpp) ----

    // True when the message was handled.
    bool OnProcessMessageReceived(const std::string& name, const ListValue& arguments);

    // ---- Sending the document into the page (OVWKTimelineWindowSend.cpp) ----

    void SendDocumentToPage();

    // ---- Script calls into the page (OVWKTimelineWindowScripts.cpp) ----

    void ExecuteJavaScript(const std::string& script);
    // A page function with its data text as the argument, in order with the scripts.
    void CallPageFunction(const PageCall& call);
    void CallApplySearchResult(const std::string& result, bool noMatch);
    void CallBulkSetToolbarItemsEnabledState(const std::string& statesJson);
    void CallCollapseAllLanes();
    void CallCollapseSelectedParentEvents();
    void CallCollapseSyncItemInBinder(const std::string& ids);
    void CallDisableToolbarItem(const std::string& identifier);
    void CallEditSyncItemInBinder(const std::string& itemId);
    void CallEnableToolbarItem(const std::string& identifier);
    void CallExpandAllLanes();
    void CallExpandSelectedParentEvents();
    void CallExpandSyncItemInBinder(const std::string& ids);
    void CallFocusToolbarSearch();
    void CallHideAllEventDetails();
    void CallHideSelectedEventDetails();
    void CallHideFilterBar(bool animated);
    void CallHideInspector(bool animated);
    void CallHideSyncBinder(bool animated);
    void CallRevealInTimeline();
    void CallSelectAll();
    void CallSelectAllAfter();
    void CallSelectAllBefore();
    void CallSelectAndScrollToEvents(const std::string& ids);
    void CallSelectNextEvent();
    void CallSelectPreviousEvent();
    void CallSetCustomTemplates();
    void CallSetExampleFiles();
    void CallSetInspectorWidthWhenOpen(double width);
    void CallSetRelationshipViewShowOffsets(bool flag);
    void CallSetRelationshipViewTreeFlattened(bool flag);
    void CallSetRecentFiles();
    void CallSetToolbarItemState(const std::string& identifier, bool state);
    void CallShowAddBookmarkModal();
    void CallShowAddEntityModal(const std::string& entityTypeId);
    void CallRenderSyncContextMenu(const std::string& items);
    void CallRenderDefaultContextMenu(const std::string& itemsJson);
    void CallShowDisplaySettingsModal();
    void CallShowEditTemplateModal();
    void CallShowEmbedInNewParentModal();
    void CallShowSelectedEventDetails();
    void CallShowFilterBar(bool animated);
    void CallShowFindReplaceModal();
    void CallShowImportCsvSecondModal(const std::string& data);
    void CallShowInspector(bool animated);
    void CallShowManageEntitiesModal();
    void CallShowNotifications();
    void CallShowPrint();
    void CallShowShiftEventsModal();
    void CallShowSyncBinder(bool animated, double width, const std::string& data, const std::string& message,
                            bool loading);
    void CallShowSyncItemStatusModal(const std::string& data);
    void CallShowSyncLinkPopover(const std::string& itemId);
    void CallShowSyncManagerModal(const std::string& data);
    void CallShowSyncSettingsModal(const std::string& data);
    void CallShowTagManagerModal(const std::string& data);
    void CallSwitchToRelationshipView();
    void CallSwitchToTimelineView();
    void CallUpdateSyncErrorMessage(const std::string& message);
    void CallUpdateSyncData(const std::string& data);
    void CallUpdateSyncManagerModal(const std::string& data);
    void CallZoomIn();
    void CallZoomOut();
    void CallZoomToFit();

    // ---- Menu and toolbar commands, templates (OVWKTimelineWindowCommands.cpp) ----

    void DispatchCommand(const std::string& identifier, bool formFieldHasFocus);
    // A two-state toolbar button changed ("inspector", "filter", the two view buttons).
    void HandleToolbarStateChange(const std::string& identifier, bool state);
    // A toolbar text field reported its text: the search field searches as the user types.
    void HandleToolbarTextInput(const std::string& identifier, const std::string& text);
    void UpdateWindowTitle();
    void UpdateUndoRedoItems();
    // Mode 0 a standard template (a resource), 1 a user template (a file); `customise` opens
    // the template settings once the new timeline is shown. Ignored (and logged) once the
    // document has a timeline: a new one would throw the user's away.
    void ChooseTemplate(int32_t mode, const std::string& name, bool customise);

    // A browsable copy of the timeline in a folder the user picks: the page's files, the data
    // script and the attachments. Files that could not be written are counted and reported once.
    void StartWebExport();

    // ---- File commands and dialogs (OVWKTimelineWindowFiles.cpp) ----

    // The window's file dialogs and desktop shell; until set, every dialog counts as cancelled
    // and nothing is opened.
    void SetFileDialogs(std::unique_ptr<FileDialogs> value) { fileDialogs = std::move(value); }
    void SetDesktopShell(std::unique_ptr<Shell> value) { desktopShell = std::move(value); }
    // The chosen path ("/" separators), or "" when cancelled.
    std::string ShowOpenFileDialog(const FileTypeList& types, const std::string& label);
    std::string ShowSaveFileDialog(const FileTypeList& types, const std::string& label);
    // The save dialog titled for an export.
    std::string ShowExportFileDialog(const FileTypeList& types, const std::string& label);
    void OpenDocumentDialog();
    // The document written in place through its writer (a temporary file beside the target,
    // renamed over it only when complete); an untitled one goes through SaveAs. False, with the
    // document still modified and the failure shown, when nothing was saved.
    bool Save();
    // False when cancelled or when the save failed (the document keeps the new path).
    bool SaveAs();
    // "Error Saving File: " with the writer's message and, below it, its details (the file and
    // the system's reason), one to a line.
    void ShowSaveFailure(const OVDocumentError& error);
    void ImportCsvDialog();
    // True when a file was chosen. `use24HourTime` is the page's time flag.
    bool ExportCsvDialog(bool commaDelimited, int32_t dateFormat, bool use24HourTime);
    // Each takes the page's list of event ids.
    void BrowseForExternalLink(const std::string& ids);
    void BrowseForAttachment(const std::string& ids);
    void BrowseForImage(const std::string& ids);
    void OpenExternalLink(const std::string& link);
    // The "filepath" of the entry at `index` of the page's links JSON.
    void PreviewLinkGroup(const std::string& linksJson, int32_t index);
    void RevealExternalLink(const std::string& link);

    // ---- The sync binder's commands (OVWKTimelineWindowSync.cpp) ----

    // The page's sync selection: comma-joined ids, which tab is shown and the selection's status
    // class. The context menu request also brings the range new events are placed at.
    void ShowSyncContextMenu(const std::string& ids, bool binderTab, bool eventsTab, const std::string& status,
                             const std::string& defaultRange);
    void ChangeSyncSelection(const std::string& ids, bool binderTab, bool eventsTab, const std::string& status);
    // The text of the context menu item the user chose; an unknown text does nothing.
    void HandleSyncContextMenuItem(const std::string& item);
    // Sends the enabled state of the sixteen Sync menu items.
    void UpdateSyncCommandStates();
    // Asks for a project and opens it, unless one is open already.
    void ChooseSyncProject();
    // The binder's "try again": opens the remembered project again.
    void ReloadSyncBinder();
    void CloseSyncBinder();
    void ShowSyncManager();

    // ---- Welcome lists, examples and opening files (OVWKTimelineWindowWelcome.cpp) ----

    // Only the urls that "Examples.json" lists.
    void OpenExample(const std::string& url);
    void OpenDocumentAtPath(const std::string& path);
    void DeleteCustomTemplate(const std::string& name);

    // The page-state flags, for tests and the dispatcher.
    bool IsGateOpen() const { return showRequested && pageReadyForData && pageLoaded && appBuilt; }

private:
    struct DeferredMessage {
        std::string name;
        ListValue arguments;
    };
    // Handles the page calls that waited for the message boxes to close, in arrival order.
    void RunDeferredMessages();
    // The page started again (a reload, its bundle announcing itself a second time) and holds
    // nothing: the gate closes until its "readyForData", which sends the content again, the
    // whole document for a loaded one.
    void PageStartedAgain();
    // The upgrade offered for a document read from an older format.
    void UpgradeOldDocument(const std::string& path);
    // The recent files as the page's JSON list; fills recentFilePaths.
    std::string RecentFilesListJson();
    // The box for a path that did not open: "Error Opening File" or "File Not Found".
    void ShowOpenFailure(const std::string& path, const OVDocumentError& error);
    // Asks before a link starts a program.
    bool ConfirmOpen(const std::string& caption, const std::string& text);
    // A print or image export has not finished yet (its browser is still there).
    bool IsExportRunning() const;
    // The Sync menu's identifiers (OVWKTimelineWindowSync.cpp); false for any other.
    bool DispatchSyncCommand(const std::string& identifier);
    // The binder shown after opening a project, with the failure's message when it failed.
    void ShowOpenedSyncBinder(bool opened, const OVDocumentError& error);
    // The events of the selected outside items, created one item at a time.
    void CreateEventsFromSelectedSyncItems();
    void RevealLinkedEvents();
    // The menu commands' common steps (OVWKTimelineWindowCommands.cpp).
    template <class Owner, class Result>
    void WithDocument(Result (Owner::*command)());
    void EditFieldOrDocument(bool formFieldHasFocus, BrowserView::EditingCommand fieldCommand,
                             void (OVDocument::*documentCommand)());
    void FindStep(std::string (OVDocument::*step)(const std::string& text));
    void SetInspectorShown(bool shown);
    void SetFilterBarShown(bool shown);

    OVGTKApplicationController& controller;
    std::unique_ptr<WindowShell> shell;
    std::unique_ptr<Prompts> prompts;
    std::unique_ptr<FileDialogs> fileDialogs;
    std::unique_ptr<Shell> desktopShell;
    std::unique_ptr<BrowserView> browserView;  // owned from construction
    BrowserView* browser = nullptr;            // set once the view reports it was created
    std::unique_ptr<OVWKTimelineExportBrowser> exportBrowser;
    OVWKTimelineExportBrowser::ViewFactory exportViewFactory;
    OVWKTimelineExportBrowser::ImageWriter exportImageWriter;
    PrintBackendFactory printBackendFactory;
    // Makes the export browser with the window's services.
    void CreateExportBrowser();
    // A small dialog over the window while an export or print runs; only over a real window.
    void ShowExportProgress(const std::string& text);
    void HideExportProgress();
    GtkWidget* exportProgressDialog = nullptr;
    double GetScreenDpi() const;
    bool exportActive = false;
    // Set when the browser has agreed to close; the close button then removes the window.
    bool closing = false;
    bool placementRestored = false;
    bool showRequested = true;
    bool pageReadyForData = false;
    bool pageLoaded = false;
    bool appBuilt = false;
    // The page announced its script context ("JavascriptReady"); a second announcement is a new
    // page.
    bool scriptContextReady = false;
    // The page got its content (welcome screen or main app) from SendDocumentToPage.
    bool pageContentSent = false;
    // The page lost the document's content; the next main app gets the whole document.
    bool pageNeedsWholeDocument = false;
    bool closePending = false;
    // The next Close that goes ahead opens a new empty window just before the browser closes.
    bool newWindowWhenClosed = false;
    bool openTemplateSettings = false;
    bool backupOnClose = false;
    std::string csvImportPath;
    std::string pendingUpdate;
    std::string searchText;
    bool loadPagePending = false;
    std::vector<std::string> selectedSyncItemIds;
    std::string syncSelectionStatus;
    std::string defaultRangeString;
    bool binderTabActive = false;
    bool eventsTabActive = false;
    std::vector<std::string> recentFilePaths;
    std::string pendingMasterFilePath;
    uint32_t exportTimerId = kExportTimerId;
    std::deque<DeferredMessage> deferredMessages;
    // Message boxes (caption, text) that wait for the window to come on the screen.
    std::vector<std::pair<std::string, std::string>> messagesWhenShown;

    // ---- Page-call dispatcher (OVWKTimelineWindowDispatch.cpp, PageCallDispatcher.h) ----
public:
    // Sends the saved filter names to the page's filter menu while the page is ready.
    void ConfigureManageFilterMenu();
    void ShowDefaultContextMenu(int32_t selectedCount);
    void DefaultContextMenuItemClicked(const std::string& item);

private:
    // The table reads and sets the page-state flags and the CSV import path.
    template <class Window>
    friend class PageCallDispatcher;
};
