#include "window/OVWKTimelineWindow.h"

#include <iostream>
#include <utility>

#include "app/OVGTKApplicationController.h"
#include "app/OVGTKDocument.h"
#include "foundation/FLData.h"
#include "foundation/HeapSettings.h"
#include "foundation/OVDocumentError.h"
#include "foundation/OVPreferences.h"
#include "host/OVWKApplication.h"
#include "host/SchemeRouter.h"

namespace {

// The placement keys, in the order a close writes them.
constexpr const char* kRestoreState = "WindowRestoreState";
constexpr const char* kRestoreTop = "WindowRestoreTop";
constexpr const char* kRestoreLeft = "WindowRestoreLeft";
constexpr const char* kRestoreBottom = "WindowRestoreBottom";
constexpr const char* kRestoreRight = "WindowRestoreRight";

// WebKit reports a load that a newer navigation replaced as this error; it is no failure.
constexpr const char* kCancelledLoad = "Load request cancelled";

bool StartsWithIgnoringCase(const std::string& text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        const auto a = static_cast<unsigned char>(text[i]);
        const auto b = static_cast<unsigned char>(prefix[i]);
        if (std::tolower(a) != std::tolower(b))
            return false;
    }
    return true;
}

}  // namespace

OVWKTimelineWindow::OVWKTimelineWindow(OVGTKApplicationController& controller, std::unique_ptr<WindowShell> shell,
                                       std::unique_ptr<Prompts> prompts, std::unique_ptr<Timer> timer,
                                       const BrowserFactory& makeBrowser)
    : OVTimelineWindow(std::move(timer)), controller(controller), shell(std::move(shell)), prompts(std::move(prompts))
{
    this->shell->SetCloseHandler([this] { OnWindowClose(); });
    this->shell->SetFocusHandler([this] { OnWindowFocus(); });
    // Ctrl+W closes as the File menu's Close (Ctrl+F4) does, from the main loop as the page's
    // shortcut does: the question about unsaved changes must not hold the key's delivery.
    this->shell->SetCloseKeyHandler([this] {
        GetTimer().Post([this, alive = weak_from_this()] {
            if (const std::shared_ptr<OVTimelineWindow> keep = alive.lock(); keep && !closing)
                DispatchCommand("closeDoc", false);
        });
    });
    browserView = makeBrowser(*this, *this->shell);
}

OVWKTimelineWindow::~OVWKTimelineWindow()
{
    HideExportProgress();
    // The view calls back into this object; it goes first.
    browserView.reset();
}

// ---- The window interface ----

void OVWKTimelineWindow::RestoreWindowPlacement()
{
    if (placementRestored) {
        shell->Show();
        return;
    }
    placementRestored = true;
    shell->Show();
    if (!messagesWhenShown.empty()) {
        // From the main loop: this runs while the page's content is sent, and a box holds the
        // loop until it is answered.
        GetTimer().Post([this, alive = weak_from_this()] {
            const std::shared_ptr<OVTimelineWindow> keep = alive.lock();
            if (!keep)
                return;
            for (const auto& [caption, text] : std::exchange(messagesWhenShown, {}))
                ShowWarningMessage(caption, text);
        });
    }
    if (!gPreferences)
        return;
    const FLLibrary::FLData state = gPreferences->Get(kRestoreState);
    const FLLibrary::FLData left = gPreferences->Get(kRestoreLeft);
    const FLLibrary::FLData top = gPreferences->Get(kRestoreTop);
    const FLLibrary::FLData right = gPreferences->Get(kRestoreRight);
    const FLLibrary::FLData bottom = gPreferences->Get(kRestoreBottom);
    if (!state.HasValue() || !left.HasValue() || !top.HasValue() || !right.HasValue() || !bottom.HasValue())
        return;
    WindowShell::Placement placement;
    placement.state = static_cast<uint32_t>(state.GetInt64());
    placement.left = left.GetInt();
    placement.top = top.GetInt();
    placement.right = right.GetInt();
    placement.bottom = bottom.GetInt();
    shell->SetPlacement(placement);
}

void OVWKTimelineWindow::LoadAppPage()
{
    if (pageLoaded)
        return;
    showRequested = false;
    pageReadyForData = false;
    pageLoaded = false;
    scriptContextReady = false;
    pageContentSent = false;
    pendingUpdate.clear();
    if (!browser) {
        loadPagePending = true;
        return;
    }
    // The page reads the local files of this window's document, and of no other.
    browser->SetLocalFiles(document ? document->GetLocalFiles() : nullptr);
    browser->LoadUrl(std::string(SchemeRouter::kAppOrigin) + "template.html");
    StartAutosaveTimer();
    loadPagePending = false;
}

void OVWKTimelineWindow::DocumentBecameModified()
{
    UpdateUndoRedoItems();
}

void OVWKTimelineWindow::DocumentBecameUnmodified()
{
    UpdateUndoRedoItems();
}

int OVWKTimelineWindow::GetBrowserIdentifier() const
{
    // View identifiers start at 1, so 0 names no browser.
    return browser ? browser->GetIdentifier() : 0;
}

GtkWidget* OVWKTimelineWindow::GetWindowHandle() const
{
    return shell->GetHandle();
}

void OVWKTimelineWindow::ShowDocument()
{
    showRequested = true;
    if (pageLoaded && pageReadyForData)
        SendDocumentToPage();
}

bool OVWKTimelineWindow::Close()
{
    // Asked for by "closeDoc" on the last window; taken now so that a cancelled close leaves no
    // request behind.
    const bool newWindow = std::exchange(newWindowWhenClosed, false);
    backupOnClose = true;
    if (!browser) {
        closePending = true;
        if (newWindow)
            controller.NewDocument();
        return true;
    }
    if (document && document->IsModified()) {
        const std::string answer = prompts->ShowYesNoCancel("Unsaved Changes", "Do you wish to save before closing?");
        if (answer == "CANCEL")
            return false;
        if (answer == "YES") {
            // A save that fails keeps the window: closing would lose the edits.
            if (document->GetPath().empty()) {
                if (!SaveAs())
                    return false;
            }
            if (!Save())
                return false;
        } else {
            backupOnClose = false;
        }
    }
    // The browser may let the window go at once, and the program ends with its last document,
    // so the new window comes first.
    if (newWindow)
        controller.NewDocument();
    browser->TryClose();
    return true;
}

void OVWKTimelineWindow::ShowWarningMessage(const std::string& caption, const std::string& text)
{
    prompts->ShowWarning(caption, text);
}

void OVWKTimelineWindow::ShowWarningMessageWhenShown(const std::string& caption, const std::string& text)
{
    if (placementRestored)
        ShowWarningMessage(caption, text);
    else
        messagesWhenShown.emplace_back(caption, text);
}

bool OVWKTimelineWindow::ShowOkCancelMessage(const std::string& caption, const std::string& text)
{
    return prompts->ShowOkCancel(caption, text);
}

std::string OVWKTimelineWindow::ShowYesNoCancelMessage(const std::string& caption, const std::string& text)
{
    return prompts->ShowYesNoCancel(caption, text);
}

void OVWKTimelineWindow::BringToFront()
{
    shell->BringToFront();
}

// ---- Browser view events ----

void OVWKTimelineWindow::OnCreated(BrowserView& view)
{
    OnAfterCreated(view);
}

void OVWKTimelineWindow::OnLoadFinished(BrowserView&, const std::string&)
{
    OnLoadEnd();
}

void OVWKTimelineWindow::OnLoadFailed(BrowserView&, const std::string&, const std::string& error)
{
    OnLoadError(error);
}

void OVWKTimelineWindow::OnMessage(BrowserView&, const std::string& name, const ListValue& arguments)
{
    // A message box runs the main loop, so the page's calls keep arriving while it is open. One
    // handled there would change the document under the question being asked, or ask a second
    // one; it waits, behind any that already wait, until every box is closed.
    if (Prompts::OpenCount() > 0 || !deferredMessages.empty()) {
        deferredMessages.push_back({name, arguments});
        if (!GetTimer().IsRunning(kDeferredMessageTimerId))
            GetTimer().Start(kDeferredMessageTimerId, kDeferredMessageIntervalMs, [this] { RunDeferredMessages(); });
        return;
    }
    OnProcessMessageReceived(name, arguments);
}

void OVWKTimelineWindow::RunDeferredMessages()
{
    if (Prompts::OpenCount() > 0)
        return;
    GetTimer().Stop(kDeferredMessageTimerId);
    while (!deferredMessages.empty()) {
        if (Prompts::OpenCount() > 0) {
            GetTimer().Start(kDeferredMessageTimerId, kDeferredMessageIntervalMs, [this] { RunDeferredMessages(); });
            return;
        }
        DeferredMessage message = std::move(deferredMessages.front());
        deferredMessages.pop_front();
        OnProcessMessageReceived(message.name, message.arguments);
    }
}

bool OVWKTimelineWindow::DoClose(BrowserView&)
{
    return DoClose();
}

void OVWKTimelineWindow::OnClosed(BrowserView&)
{
    OnBeforeClose();
}

void OVWKTimelineWindow::OnWebProcessTerminated(BrowserView&)
{
    if (closing || !browser)
        return;
    PageStartedAgain();
    pageLoaded = false;
    scriptContextReady = false;
    browser->LoadUrl(std::string(SchemeRouter::kAppOrigin) + "template.html");
}

// ---- The object, the gate, closing and placement ----

void OVWKTimelineWindow::OnAfterCreated(BrowserView& view)
{
    browser = &view;
    if (closePending) {
        Close();
        return;
    }
    UpdateWindowTitle();
    if (loadPagePending)
        LoadAppPage();
}

void OVWKTimelineWindow::OnLoadEnd()
{
    pageLoaded = true;
    // Sent already: a second main app would be an empty one.
    if (showRequested && pageReadyForData && !pageContentSent)
        SendDocumentToPage();
}

void OVWKTimelineWindow::PageStartedAgain()
{
    pageReadyForData = false;
    appBuilt = false;
    pageContentSent = false;
    // The updates sent so far went to the page that is gone; the whole document replaces them.
    pendingUpdate.clear();
    if (document && document->IsLoaded())
        pageNeedsWholeDocument = true;
}

void OVWKTimelineWindow::OnLoadError(const std::string& error)
{
    if (error != kCancelledLoad)
        std::cout << "Load Error" << std::endl;
}

bool OVWKTimelineWindow::DoClose()
{
    if (backupOnClose && document && !document->GetDisplayName().empty()) {
        // A failed backup must not stop the close; the document file itself is untouched.
        OVDocumentError error;
        document->AutomaticBackup(error);
    }
    if (document && controller.GetDocumentCount() == 1)
        controller.SaveReopenList();
    if (gPreferences) {
        const WindowShell::Placement placement = shell->GetPlacement();
        gPreferences->Set(kRestoreState, FLLibrary::FLData(placement.state));
        gPreferences->Set(kRestoreTop, FLLibrary::FLData(placement.top));
        gPreferences->Set(kRestoreLeft, FLLibrary::FLData(placement.left));
        gPreferences->Set(kRestoreBottom, FLLibrary::FLData(placement.bottom));
        gPreferences->Set(kRestoreRight, FLLibrary::FLData(placement.right));
    }
    closing = true;
    StopAutosaveTimer();
    return false;
}

void OVWKTimelineWindow::OnBeforeClose()
{
    // Removing the document drops its reference to this window; the controller's lasts until
    // the view, which is still inside this call, has returned. The controller may go first (the
    // program ends with its last document): it then ends this window, and the task finds
    // nothing left.
    controller.KeepClosingWindow(shared_from_this());
    if (document)
        controller.RemoveDocument(document);
    browser = nullptr;
    document = nullptr;
    GetTimer().Post([this, alive = weak_from_this()] {
        const std::shared_ptr<OVTimelineWindow> keep = alive.lock();
        if (!keep)
            return;
        shell->Destroy();
        controller.ForgetClosingWindow(this);
        // The closed document's memory goes back to the system now, with no window left waiting
        // on it; the allocator would otherwise keep much of it for the next large document.
        ReturnFreedMemory();
    });
}

bool OVWKTimelineWindow::OnDragEnter(const DragData& drag)
{
    if (drag.isFile || drag.isLink || !drag.fileNames.empty())
        return true;
    if (drag.fragmentBaseUrl.empty())
        return false;
    // The page's own origin exactly, so a host that merely begins with the same letters is
    // another page.
    const std::string_view origin = SchemeRouter::kAppOriginHeader;
    if (StartsWithIgnoringCase(drag.fragmentBaseUrl, origin)) {
        const std::string rest = drag.fragmentBaseUrl.substr(origin.size());
        if (rest.empty() || rest[0] == '/')
            return false;
    }
    return true;
}

void OVWKTimelineWindow::SetBrowserFocus()
{
    if (browser)
        browser->Focus();
}

void OVWKTimelineWindow::StartExportCleanupTimer()
{
    // The export browser stays until the clean-up, and no new export starts before it.
    exportActive = true;
    GtkWidget* handle = GetWindowHandle();
    GetTimer().Start(exportTimerId, kExportCleanupIntervalMs, [handle] { ExportCleanupTimerProc(handle); });
}

void OVWKTimelineWindow::OnWindowClose()
{
    // The close button asks about unsaved changes; once the browser has agreed to close, or
    // when the window shows no document of the controller, the window goes.
    const bool shown = controller.FindDocumentByWindowHandle(shell->GetHandle()) != nullptr;
    if (shown && !closing)
        Close();
    else
        shell->Destroy();
}

void OVWKTimelineWindow::OnWindowFocus()
{
    if (controller.FindDocumentByWindowHandle(shell->GetHandle()))
        SetBrowserFocus();
}

void OVWKTimelineWindow::RequestQuit()
{
    // Everything runs on the main loop's thread here, so there is nothing to re-post. Without
    // an application object (tests of the window alone) the documents are asked to close, and
    // the last window's going ends the program.
    if (gApplication)
        gApplication->RequestQuit();
    else
        controller.CloseAllDocuments(nullptr);
}

void OVWKTimelineWindow::ShowTips(const std::string& folder, int pageCount, const std::string& title)
{
    controller.EnsureTipsWindow();
    if (OVTipsWindow* tips = controller.GetTipsWindow()) {
        tips->Show(true);
        tips->ShowTips(folder, pageCount, title);
    }
}

void OVWKTimelineWindow::RecreateToolbar()
{
    if (showRequested && pageLoaded && pageReadyForData)
        ExecuteJavaScript("window.createToolbar();");
}
