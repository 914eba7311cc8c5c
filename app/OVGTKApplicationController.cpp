/*
 * Keeps the open documents in a map by id and drives what happens around them: start-up recovery,
 * command-line opens and imports, the reopen list, the small windows and the update dialogue.
 * Opening runs from a window made by the factory, through CreateDocument, to AddDocument, which
 * stores the document and notifies listeners; closing ends in RemoveDocument. The window factory
 * must be set before anything here makes a document. Update events arrive through one callback,
 * OnUpdateStateChanged, which reads the update manager's state and the two flags for a silent
 * check and for installing on exit, then fills, shows or closes the one update window.
 */
#include "app/OVGTKApplicationController.h"

#include <algorithm>
#include <utility>

#include <glib.h>

#include "app/OVRecentFileList.h"

#include "app/OVTimelineWindow.h"
#include "app/PendingInstall.h"
#include "foundation/OVDocumentError.h"
#include "foundation/OVPreferences.h"
#include "foundation/PlatformServices.h"
#include "foundation/SystemInfo.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"

namespace {

constexpr const char* kOpenErrorCaption = "Error Opening File: ";

}  // namespace

OVGTKApplicationController::OVGTKApplicationController()
    : OVGTKApplicationController(OVGTKUpdateManager::kAppcastUrl, OVGTKUpdateManager::kPublicKey)
{
}

OVGTKApplicationController::OVGTKApplicationController(const std::string& appcastUrl, const std::string& publicKey)
    : updateManager(appcastUrl, publicKey)
{
    gApplicationController = this;
}

OVGTKApplicationController::~OVGTKApplicationController()
{
    // Documents and windows go before the factory that made them. A window still closing goes
    // too: its handlers would call this object. Moved out first, so nothing a window does while
    // it goes can touch the list.
    documents.clear();
    std::vector<std::shared_ptr<OVTimelineWindow>> closing = std::move(closingWindows);
    closing.clear();
    aboutWindow.reset();
    preferencesWindow.reset();
    tipsWindow.reset();
    updateWindow.reset();
    // A controller made after this one has already taken the pointer, and it must stay published.
    if (gApplicationController == this)
        gApplicationController = nullptr;
}

void OVGTKApplicationController::NewDocument()
{
    // The factory is used unchecked here and in the other document-making methods, so
    // SetWindowFactory has to come first.
    std::shared_ptr<OVTimelineWindow> window = windowFactory->CreateTimelineWindow();
    const int32_t id = nextDocumentId++;
    AddDocument(CreateDocument(id, std::move(window)));
}

void OVGTKApplicationController::AddDocument(std::unique_ptr<OVGTKDocument> document)
{
    // A file named on the start-up command line fails before any window exists; the user is
    // told over the first window, which opens whether or not anything else does.
    if (OVTimelineWindow* window = document->GetWindow()) {
        // The exchange empties the list before the first message is handed over, so each failure
        // is shown once, over one window. A document without a window leaves the list waiting for
        // the next one.
        for (const std::string& message : std::exchange(unshownOpenFailures, {}))
            window->ShowWarningMessageWhenShown(kOpenErrorCaption, message);
    }
    // std::move is only a cast here, so the id can still be read on the left; ownership passes in
    // the assignment itself. A document already stored under the same id would be destroyed by it.
    documents[document->GetDocumentId()] = std::move(document);
    // Sent after the map has changed, so a listener that counts or looks up documents sees the new
    // set.
    Notify(kDocumentsChanged);
}

std::unique_ptr<OVGTKDocument> OVGTKApplicationController::CreateDocument(int32_t id,
                                                                          std::shared_ptr<OVTimelineWindow> window)
{
    return std::make_unique<OVGTKDocument>(id, std::move(window));
}

std::unique_ptr<OVGTKDocument> OVGTKApplicationController::CreateDocument(int32_t id,
                                                                          std::shared_ptr<OVTimelineWindow> window,
                                                                          const std::string& path,
                                                                          OVDocumentError& error)
{
    return std::make_unique<OVGTKDocument>(id, std::move(window), path, error);
}

bool OVGTKApplicationController::OpenDocument(const std::string& path, OVDocumentError& error)
{
    std::shared_ptr<OVTimelineWindow> window = windowFactory->CreateTimelineWindow();
    const int32_t id = nextDocumentId++;
    // The window is passed as a copy of the shared pointer, because the failure branch below still
    // needs it to close it.
    std::unique_ptr<OVGTKDocument> document = CreateDocument(id, window, path, error);
    // The record is the only sign of failure: CreateDocument returns an object either way, and
    // code 0 means the file was opened.
    if (error.code != 0) {
        // The document never took the window, so closing it asks nothing.
        window->Close();
        return false;
    }
    // Only a file that opened gets this far, so failed paths stay out of the recent files. The
    // list is saved before AddDocument notifies, so listeners already find the path in it.
    if (gRecentFileList) {
        gRecentFileList->AddPath(path);
        gRecentFileList->Save();
    }
    AddDocument(std::move(document));
    return true;
}

void OVGTKApplicationController::RemoveDocument(OVGTKDocument* document)
{
    if (!document)
        return;
    auto found = documents.find(document->GetDocumentId());
    // The id alone is not enough: the entry must hold this very object. A second call for a
    // document that has left the map, while its pointer is still valid, changes nothing.
    if (found == documents.end() || found->second.get() != document)
        return;
    // This destroys the document, so the caller's pointer is dead from here on; the listeners are
    // told only afterwards.
    documents.erase(found);
    Notify(kDocumentsChanged);
}

void OVGTKApplicationController::KeepClosingWindow(std::shared_ptr<OVTimelineWindow> window)
{
    // A null window is ignored, and one already kept is not added twice, so a single
    // ForgetClosingWindow is enough to let it go.
    if (window && std::find(closingWindows.begin(), closingWindows.end(), window) == closingWindows.end())
        closingWindows.push_back(std::move(window));
}

void OVGTKApplicationController::ForgetClosingWindow(const OVTimelineWindow* window)
{
    auto found = std::find_if(closingWindows.begin(), closingWindows.end(),
                              [window](const std::shared_ptr<OVTimelineWindow>& kept) { return kept.get() == window; });
    if (found == closingWindows.end())
        return;
    // Out of the list before it may go: its destruction must not find itself listed.
    std::shared_ptr<OVTimelineWindow> last = std::move(*found);
    closingWindows.erase(found);
}

bool OVGTKApplicationController::CloseAllDocuments(std::vector<std::string>* paths)
{
    if (paths)
        paths->clear();
    // Ids first: a window that closes at once removes its document from the map while we walk.
    std::vector<int32_t> ids;
    for (const auto& entry : documents)
        ids.push_back(entry.first);
    // Documents are asked one at a time and the first refusal stops the round. With ids 1, 2 and 3
    // where 2 refuses, 1 has already been asked, 3 never is, and `paths` holds at most the path of
    // 1.
    for (int32_t id : ids) {
        auto found = documents.find(id);
        if (found == documents.end())
            continue;
        OVGTKDocument* document = found->second.get();
        // Copied before the request, because a window that closes at once destroys the document
        // and its path with it.
        const std::string path = document->GetPath();
        if (!document->RequestClose())
            return false;
        if (paths && !path.empty())
            paths->push_back(path);
    }
    // A document that agreed but whose window has not finished closing is still in the map, so
    // false does not always mean a refusal.
    return documents.empty();
}

OVGTKDocument* OVGTKApplicationController::GetFirstDocument() const
{
    return documents.empty() ? nullptr : documents.begin()->second.get();
}

OVGTKDocument* OVGTKApplicationController::GetLastDocument() const
{
    // The map is ordered by id and ids are handed out in rising order, so the last entry is the
    // newest document.
    return documents.empty() ? nullptr : documents.rbegin()->second.get();
}

OVGTKDocument* OVGTKApplicationController::FindEmptyDocument() const
{
    // With several empty documents the lowest id wins. The result stays owned by the map.
    for (const auto& [id, document] : documents) {
        if (!document->IsLoaded())
            return document.get();
    }
    return nullptr;
}

OVGTKDocument* OVGTKApplicationController::FindDocumentByWindowHandle(GtkWidget* handle) const
{
    for (const auto& [id, document] : documents) {
        // A document may be without a window; it is passed over rather than treated as a match.
        if (document->GetWindow() && document->GetWindow()->GetWindowHandle() == handle)
            return document.get();
    }
    return nullptr;
}

OVGTKDocument* OVGTKApplicationController::FindDocumentByBrowserId(int identifier) const
{
    for (const auto& [id, document] : documents) {
        if (document->GetWindow() && document->GetWindow()->GetBrowserIdentifier() == identifier)
            return document.get();
    }
    return nullptr;
}

OVGTKDocument* OVGTKApplicationController::FindDocumentByPath(const std::string& path) const
{
    // If the same file is open twice, the document with the lower id is returned.
    for (const auto& [id, document] : documents) {
        if (document->GetPath() == path)
            return document.get();
    }
    return nullptr;
}

void OVGTKApplicationController::SetWindowFactory(std::unique_ptr<OVWindowFactory> factory)
{
    windowFactory = std::move(factory);
}

void OVGTKApplicationController::ClearCacheFolder()
{
    // Another running instance (one started without a session bus, say) keeps its documents'
    // working folders there; this one then works in a cache folder of its own.
    if (!gPlatformServices->LockCacheDirectory())
        return;
    // The lock file stays: removed, it would leave this lock on a file no other instance sees.
    const std::string cache = gPlatformServices->GetCacheDirectory();
    for (const std::string& path : gPlatformServices->ListDirectory(cache, {}, false)) {
        if (gPlatformServices->GetFileName(path) != PlatformServices::kCacheLockName)
            gPlatformServices->RemoveAll(path);
    }
}

std::string OVGTKApplicationController::GetReopenListPath()
{
    return gPlatformServices->GetAppDataDirectory() + "/ReopenDocuments.xml";
}

void OVGTKApplicationController::SaveReopenList()
{
    auto root = XmlElement::Create("FilesToReopen");
    // Walking the map gives id order, which is also the order in which ReopenDocuments opens the
    // files again.
    for (const auto& [id, document] : documents) {
        const std::string path = document->GetPath();
        if (!path.empty())
            root->AddChild(XmlElement::Create("File", path));
    }
    // A failed write keeps the last list (the document writes beside it and renames).
    OVDocumentError error;
    XmlDocument(std::move(root)).WriteFile(GetReopenListPath(), error);
}

// ---- Start-up: recovery, command line, reopen list ----

namespace {

constexpr const char* kAutosaveFolder = "Autosave";
constexpr const char* kMasterFileSwitch = "-mf";
constexpr const char* kImportCaption = "Import into Timeline";
constexpr const char* kImportText =
    "Do you want to automatically update this timeline with exported MasterFile data?\n\n"
    "Click YES to add to this timeline.\n"
    "Click NO to skip to the next open timeline.\n"
    "Click CANCEL to abort.";
constexpr const char* kCreateCaption = "Create new timeline instead?";
constexpr const char* kCreateText = "Do you want to create a new timeline with the exported MasterFile data?";

// The autosave files that have their ".path" companion, as listed.
std::vector<std::pair<std::string, std::string>> AutosavePairs()
{
    std::vector<std::pair<std::string, std::string>> pairs;
    const std::string folder = gPlatformServices->GetAppDataPath(kAutosaveFolder);
    for (const std::string& file : gPlatformServices->ListDirectory(folder, {"orvelzip"}, false)) {
        // The two halves share a stem: "a.orvelzip" counts only if "a.path" lies in the same
        // folder. The companion holds the path of the user's own file.
        const std::string companion = folder + "/" + gPlatformServices->GetFileStem(file) + ".path";
        if (gPlatformServices->Exists(companion))
            pairs.emplace_back(file, companion);
    }
    return pairs;
}

std::string RemoveQuotes(std::string text)
{
    // Removes every double quote, not just an enclosing pair: "/a/b" in quotes becomes /a/b, and a
    // quote in the middle of the text goes as well.
    text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
    return text;
}

}  // namespace

bool OVGTKApplicationController::HasAutosavedDocuments()
{
    // This question has a side effect: when no complete pair exists, the leftovers are deleted.
    // One complete pair is enough to leave the whole folder untouched.
    if (!AutosavePairs().empty())
        return true;
    // Halves only: nothing to offer, and nothing a later start should find.
    DeleteAutosavedDocuments();
    return false;
}

int32_t OVGTKApplicationController::RecoverAutosavedDocuments()
{
    int32_t count = 0;
    // The pairs are collected in full before the first one is opened, so files that appear in the
    // folder during recovery do not join the round.
    for (const auto& [file, companion] : AutosavePairs()) {
        bool ok = false;
        std::string realPath = gPlatformServices->ReadFile(companion, ok);
        // An unreadable companion does not cost the user the document; it is recovered without a
        // path, as an untitled one.
        if (!ok)
            realPath.clear();
        // The result is ignored on purpose of the count, which is of attempts: three pairs with
        // one damaged file still return 3.
        OpenAutosavedDocument(file, realPath);
        ++count;
    }
    return count;
}

bool OVGTKApplicationController::OpenAutosavedDocument(const std::string& autosavePath, const std::string& realPath)
{
    std::shared_ptr<OVTimelineWindow> window = windowFactory->CreateTimelineWindow();
    const int32_t id = nextDocumentId++;
    OVDocumentError error;
    // Opened directly rather than through OpenDocument, which would put the autosave file in the
    // recent files list.
    std::unique_ptr<OVGTKDocument> document = CreateDocument(id, window, autosavePath, error);
    if (error.code != 0) {
        // An empty window with nothing in it would only puzzle the user.
        window->Close();
        return false;
    }
    // It keeps writing the same pair, so a second crash offers it again.
    document->SetDocumentId(gPlatformServices->GetFileStem(autosavePath));
    // Opening used the autosave file's path; the user's own path replaces it before the document
    // joins the map, so FindDocumentByPath and SaveReopenList see the real one.
    document->SetPath(realPath);
    document->SetModified();
    document->DidBecomeModified();
    AddDocument(std::move(document));
    return true;
}

void OVGTKApplicationController::DeleteAutosavedDocuments()
{
    const std::string folder = gPlatformServices->GetAppDataPath(kAutosaveFolder);
    for (const std::string& path : gPlatformServices->ListDirectory(folder, {"orvelzip", "path"}, false))
        gPlatformServices->Remove(path);
}

void OVGTKApplicationController::ProcessStartupCommandLine()
{
    if (!startupCommandLine.empty())
        HandleCommandLine(startupCommandLine);
}

OVTimelineWindow* OVGTKApplicationController::MessageWindow() const
{
    // An empty document's window is preferred, then that of the lowest id. The result is null when
    // no document is open or the chosen one has no window.
    OVGTKDocument* owner = FindEmptyDocument();
    if (!owner)
        owner = GetFirstDocument();
    return owner ? owner->GetWindow() : nullptr;
}

void OVGTKApplicationController::HandleCommandLine(const std::string& text)
{
    // The length is checked first, then only three characters are compared, ignoring ASCII case:
    // "-MF /x.xml" is an import. No blank is needed after the switch.
    if (text.size() >= 3 && g_ascii_strncasecmp(text.c_str(), kMasterFileSwitch, 3) == 0) {
        ImportMasterFileCommandLine(text);
        return;
    }
    // A Linux name may hold '"': a text that names a file as it stands is that file.
    const std::string path = gPlatformServices->Exists(text) ? text : RemoveQuotes(text);
    // Null here means nothing can show a message yet, so a failure is queued for AddDocument to
    // hand to the next window.
    OVTimelineWindow* owner = MessageWindow();
    OVDocumentError error;
    if (OpenDocument(path, error))
        return;
    // The message stays as every version shows it; the file and the reason follow it.
    if (owner)
        owner->ShowWarningMessage(kOpenErrorCaption, MessageWithDetails(error));
    else
        unshownOpenFailures.push_back(MessageWithDetails(error));
}

OVGTKDocument* OVGTKApplicationController::EnsureEmptyDocument()
{
    if (OVGTKDocument* empty = FindEmptyDocument())
        return empty;
    NewDocument();
    // NewDocument returns nothing, so the new document is found by searching again. Callers still
    // check for null.
    return FindEmptyDocument();
}

bool OVGTKApplicationController::IsMasterFileDocument(OVGTKDocument& document)
{
    return document.IsMasterFileTemplate();
}

void OVGTKApplicationController::ImportMasterFileInto(OVGTKDocument& document, const std::string& path)
{
    document.ImportMasterFile(path);
}

void OVGTKApplicationController::ImportMasterFileCommandLine(const std::string& text)
{
    // The caller has matched the three-character switch, so the text is long enough for this cut.
    std::string path = text.substr(3);
    const size_t first = path.find_first_not_of(" \t");
    const size_t last = path.find_last_not_of(" \t");
    // Trims spaces and tabs at both ends. For a space, a tab, "/a.xml" and a space, first is 2 and
    // last is 7, which gives 6 characters, "/a.xml". Text of blanks only has no first position and
    // becomes an empty path.
    path = first == std::string::npos ? std::string() : path.substr(first, last - first + 1);
    // Quotes go after the trimming, so blanks inside the quotes remain part of the name.
    path = RemoveQuotes(path);

    // Only loaded timelines made for such imports qualify. None means importing through an empty
    // document's window, one is used without asking, and several lead to the questions below.
    std::vector<OVGTKDocument*> targets;
    for (const auto& [id, document] : documents) {
        if (document->IsLoaded() && IsMasterFileDocument(*document))
            targets.push_back(document.get());
    }
    if (targets.empty()) {
        OVGTKDocument* empty = EnsureEmptyDocument();
        if (empty && empty->GetWindow())
            empty->GetWindow()->ImportMasterFile(path);
        return;
    }
    if (targets.size() == 1) {
        ImportMasterFileInto(*targets.front(), path);
        return;
    }
    // Round the timelines until one is chosen or the user gives up.
    for (size_t i = 0;; i = (i + 1) % targets.size()) {
        OVTimelineWindow* window = targets[i]->GetWindow();
        // A timeline without a window cannot ask, and counts as CANCEL so that the loop cannot
        // spin on it.
        const std::string answer = window ? window->ShowYesNoCancelMessage(kImportCaption, kImportText) : "CANCEL";
        if (answer == "YES") {
            ImportMasterFileInto(*targets[i], path);
            return;
        }
        // CANCEL, or any answer other than YES and NO, ends the round but not the import: the user
        // is next offered a new timeline.
        if (answer != "NO")
            break;
    }
    OVTimelineWindow* owner = MessageWindow();
    if (!owner || !owner->ShowOkCancelMessage(kCreateCaption, kCreateText))
        return;
    OVGTKDocument* empty = EnsureEmptyDocument();
    if (empty && empty->GetWindow())
        empty->GetWindow()->ImportMasterFile(path);
}

int32_t OVGTKApplicationController::ReopenDocuments()
{
    // Missing preferences count as the option being off. The list file is then left where it is.
    if (!gPreferences || !gPreferences->Get("OpenLastUsedFileOnStartup").GetBool())
        return 0;
    const std::string listPath = GetReopenListPath();
    OVDocumentError readError;
    std::unique_ptr<XmlDocument> list = XmlDocument::ReadFile(listPath, readError);
    // Removed before any file is opened, so a list is used for one start only: if opening one of
    // its files brings the program down, the next start does not run into it again.
    gPlatformServices->Remove(listPath);
    if (!list || !list->GetRoot())
        return 0;
    int32_t count = 0;
    for (const XmlElement* file : std::as_const(*list->GetRoot()).FindChildren("File")) {
        OVDocumentError error;
        // A file that no longer opens is skipped without a message and not counted: three entries
        // with one gone return 2.
        if (OpenDocument(file->GetText(), error))
            ++count;
    }
    return count;
}

OVUpdateWindow* OVGTKApplicationController::GetUpdateWindow()
{
    return updateWindow.get();
}

// ---- Small windows ----

void OVGTKApplicationController::EnsureAboutWindow()
{
    if (!aboutWindow)
        aboutWindow = windowFactory->CreateAboutWindow();
}

void OVGTKApplicationController::EnsurePreferencesWindow()
{
    if (!preferencesWindow)
        preferencesWindow = windowFactory->CreatePreferencesWindow();
}

void OVGTKApplicationController::EnsureTipsWindow()
{
    if (!tipsWindow)
        tipsWindow = windowFactory->CreateTipsWindow();
}

void OVGTKApplicationController::CloseAboutWindow()
{
    // Moved out first: the window's Close may report back here.
    if (auto window = std::move(aboutWindow))
        window->Close();
}

// As with the About window, a nested call finds the member already empty and does nothing, while
// the local pointer keeps the window alive until Close returns.
void OVGTKApplicationController::ClosePreferencesWindow()
{
    if (auto window = std::move(preferencesWindow))
        window->Close();
}

void OVGTKApplicationController::CloseTipsWindow()
{
    if (auto window = std::move(tipsWindow))
        window->Close();
}

void OVGTKApplicationController::UpdateAboutWindowVersion()
{
    if (aboutWindow && gSystemInfo)
        aboutWindow->SetCurrentVersion(gSystemInfo->GetAppVersion());
}

// ---- Updates ----

namespace {

constexpr const char* kUpdateCaption = "Automatic Update";
constexpr const char* kUpToDateText = "Orvel Timeline 2 is up to date!";
constexpr const char* kCheckFailedText =
    "Orvel Timeline 2 is unable to check for updates at this time. Please try again later.";
constexpr const char* kDownloadFailedText =
    "Orvel Timeline 2 was unable to download the update. Please try again later.";

}  // namespace

void OVGTKApplicationController::SetPrompts(std::unique_ptr<Prompts> value)
{
    prompts = std::move(value);
}

void OVGTKApplicationController::ShowUpdateMessage(bool warning, const char* text)
{
    // Without prompts the message is dropped; the update itself carries on.
    if (!prompts)
        return;
    if (warning)
        prompts->ShowWarning(kUpdateCaption, text);
    else
        prompts->ShowInformation(kUpdateCaption, text);
}

void OVGTKApplicationController::ShowUpdateWindow()
{
    // Does nothing when a window exists, so repeated state changes keep using the same one.
    // Callers must test updateWindow afterwards, since a missing factory or a failed creation
    // leaves it null.
    if (updateWindow || !windowFactory)
        return;
    updateWindow = windowFactory->CreateUpdateWindow();
    if (!updateWindow)
        return;
    // The handlers hold a bare pointer to this controller, so the window must not call them after
    // the controller has gone.
    updateWindow->SetInstallNowHandler([this] { OnUpdateInstallNow(); });
    updateWindow->SetInstallOnExitHandler([this] { OnUpdateInstallOnExit(); });
    updateWindow->SetRemindLaterHandler([this] { OnUpdateRemindLater(); });
    updateWindow->SetCancelHandler([this] { OnUpdateCancel(); });
}

void OVGTKApplicationController::CloseUpdateWindow()
{
    if (auto window = std::move(updateWindow))
        window->Close();
    // Sent even when there was no window to close.
    Notify(kUpdateWindowForgotten);
}

void OVGTKApplicationController::FillUpdateWindow()
{
    // The window is used unchecked; callers have made sure that it exists.
    updateWindow->SetReleaseNotes(updateManager.GetReleaseNotes());
    if (gSystemInfo)
        updateWindow->SetCurrentVersion(gSystemInfo->GetAppVersion());
    updateWindow->SetUpgradeVersion(updateManager.GetUpgradeVersion());
}

void OVGTKApplicationController::CheckForUpdates(bool silent)
{
    silentUpdateCheck = silent;
    const OVUpdateState state = updateManager.GetState();
    // This relies on the order of the enumeration: every state from UpdateAvailable upwards is
    // taken as an update already known, so a new state has to be placed with that in mind.
    if (!silent && state >= OVUpdateState::UpdateAvailable) {
        ShowUpdateWindow();
        if (!updateWindow)
            return;
        if (state == OVUpdateState::UpdateAvailable) {
            updateWindow->SetStatePrompt();
            FillUpdateWindow();
        }
        updateWindow->Show(true);
        return;
    }
    const bool autoDownload = gPreferences && gPreferences->Get("AutoUpdateDownload").GetBool();
    // The preference is read at each check, so a change takes effect with the next one. Without
    // preferences, nothing is downloaded automatically.
    updateManager.CheckForUpdate(autoDownload, [this] { OnUpdateStateChanged(); });
}

void OVGTKApplicationController::OnUpdateStateChanged()
{
    switch (updateManager.GetState()) {
        case OVUpdateState::UpToDate:
            // After a silent check this outcome and the failures below pass without a word; the
            // flag is the one set by the latest CheckForUpdates.
            if (!silentUpdateCheck)
                ShowUpdateMessage(false, kUpToDateText);
            break;
        case OVUpdateState::CheckFailed:
        case OVUpdateState::FeedInvalid:
            if (!silentUpdateCheck)
                ShowUpdateMessage(false, kCheckFailedText);
            break;
        case OVUpdateState::UpdateAvailable: {
            ShowUpdateWindow();
            if (!updateWindow)
                break;
            updateWindow->SetStatePrompt();
            FillUpdateWindow();
            const bool autoDownload = gPreferences && gPreferences->Get("AutoUpdateDownload").GetBool();
            // Only a silent check with automatic download leaves the window hidden, though it is
            // made and filled. A user's check shows the offer in either case, as does a silent one
            // without automatic download.
            if (!(silentUpdateCheck && autoDownload))
                updateWindow->Show(true);
            break;
        }
        case OVUpdateState::Downloading:
            // Makes and fills the window but does not show it, so a download that started by
            // itself stays out of sight.
            ShowUpdateWindow();
            if (!updateWindow)
                break;
            updateWindow->SetStateDownloading();
            FillUpdateWindow();
            updateWindow->SetDownloadProgress(updateManager.GetDownloadProgress());
            break;
        case OVUpdateState::DownloadFailed:
            // Reported even after a silent check, unlike a failed check.
            ShowUpdateMessage(true, kDownloadFailedText);
            if (updateWindow)
                updateWindow->Close();
            break;
        case OVUpdateState::ReadyToInstall:
            // The user has already decided, so the installer is armed at once and no window asks
            // again.
            if (installOnExitChosen) {
                OnUpdateInstallOnExit();
                break;
            }
            ShowUpdateWindow();
            if (!updateWindow)
                break;
            updateWindow->SetStateReady();
            updateWindow->Show(true);
            break;
        case OVUpdateState::Idle:
        case OVUpdateState::Checking:
            break;
    }
}

// Records the installer in the program-wide gPendingInstall and starts nothing. Both callers do
// this only in ReadyToInstall, when the installer path is of use.
void OVGTKApplicationController::ArmInstaller(bool relaunch)
{
    gPendingInstall.installOnExit = true;
    gPendingInstall.relaunch = relaunch;
    gPendingInstall.installerPath = updateManager.GetInstallerPath();
}

void OVGTKApplicationController::OnUpdateInstallNow()
{
    const OVUpdateState state = updateManager.GetState();
    // Before the download this button only starts it; once the update is ready, the window is
    // shown again and a second press installs. In other states the press does nothing.
    if (state == OVUpdateState::UpdateAvailable) {
        updateManager.StartDownload();
    } else if (state == OVUpdateState::ReadyToInstall) {
        // Armed before any window closes, because closing the last one ends the program. True asks
        // for a relaunch afterwards.
        ArmInstaller(true);
        if (updateWindow)
            updateWindow->Close();
        // The program quits once the last window has gone; a refused save keeps it running, armed.
        std::vector<std::string> paths;
        CloseAllDocuments(&paths);
    }
}

void OVGTKApplicationController::OnUpdateInstallOnExit()
{
    // Remembered because the choice may come before the download. In UpdateAvailable this call
    // starts the download; when ReadyToInstall arrives, OnUpdateStateChanged sees the flag and
    // calls this method again, which then arms the installer.
    installOnExitChosen = true;
    const OVUpdateState state = updateManager.GetState();
    if (state == OVUpdateState::UpdateAvailable) {
        updateManager.StartDownload();
        // Hidden rather than closed, so the progress updates that follow find this window instead
        // of making another.
        if (updateWindow)
            updateWindow->Hide();
    } else if (state == OVUpdateState::ReadyToInstall) {
        // The user is leaving the program anyway, so it is not started again after the
        // installation.
        ArmInstaller(false);
        if (updateWindow)
            updateWindow->Close();
    }
}

void OVGTKApplicationController::OnUpdateRemindLater()
{
    // The update manager keeps its state, so a later check by the user shows the same update
    // without asking the feed again.
    if (updateWindow)
        updateWindow->Close();
}

void OVGTKApplicationController::OnUpdateCancel()
{
    // The download is stopped explicitly, because closing the window alone lets it go on.
    updateManager.CancelDownload();
    if (updateWindow)
        updateWindow->Close();
}
