#include "app/OVGTKApplicationController.h"

#include <utility>

#include "app/OVTimelineWindow.h"
#include "app/PendingInstall.h"
#include "foundation/OVDocumentError.h"
#include "foundation/OVPreferences.h"
#include "foundation/PlatformServices.h"
#include "foundation/SystemInfo.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"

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
    // Documents and windows go before the factory that made them.
    documents.clear();
    aboutWindow.reset();
    preferencesWindow.reset();
    tipsWindow.reset();
    updateWindow.reset();
    if (gApplicationController == this)
        gApplicationController = nullptr;
}

void OVGTKApplicationController::NewDocument()
{
    std::shared_ptr<OVTimelineWindow> window = windowFactory->CreateTimelineWindow();
    const int32_t id = nextDocumentId++;
    std::unique_ptr<OVGTKDocument> document = CreateDocument(id, std::move(window));
    documents[document->GetDocumentId()] = std::move(document);
    Notify(kDocumentsChanged);
}

std::unique_ptr<OVGTKDocument> OVGTKApplicationController::CreateDocument(int32_t id,
                                                                          std::shared_ptr<OVTimelineWindow> window)
{
    return std::make_unique<OVGTKDocument>(id, std::move(window));
}

void OVGTKApplicationController::RemoveDocument(OVGTKDocument* document)
{
    if (!document)
        return;
    auto found = documents.find(document->GetDocumentId());
    if (found == documents.end() || found->second.get() != document)
        return;
    documents.erase(found);
    Notify(kDocumentsChanged);
}

bool OVGTKApplicationController::CloseAllDocuments(std::vector<std::string>* paths)
{
    if (paths)
        paths->clear();
    // Ids first: a window that closes at once removes its document from the map while we walk.
    std::vector<int32_t> ids;
    for (const auto& entry : documents)
        ids.push_back(entry.first);
    for (int32_t id : ids) {
        auto found = documents.find(id);
        if (found == documents.end())
            continue;
        OVGTKDocument* document = found->second.get();
        const std::string path = document->GetPath();
        if (!document->RequestClose())
            return false;
        if (paths && !path.empty())
            paths->push_back(path);
    }
    return documents.empty();
}

OVGTKDocument* OVGTKApplicationController::GetFirstDocument() const
{
    return documents.empty() ? nullptr : documents.begin()->second.get();
}

OVGTKDocument* OVGTKApplicationController::FindEmptyDocument() const
{
    for (const auto& [id, document] : documents) {
        if (!document->IsLoaded())
            return document.get();
    }
    return nullptr;
}

OVGTKDocument* OVGTKApplicationController::FindDocumentByWindowHandle(GtkWidget* handle) const
{
    for (const auto& [id, document] : documents) {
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

// STAND-IN until the application controller's recovery arrives: no autosaved document is offered
// (the document can open its autosave file; nothing here asks it to yet).
bool OVGTKApplicationController::HasAutosavedDocuments()
{
    return false;
}

// STAND-IN until the application controller's recovery arrives; never asked meanwhile, since
// HasAutosavedDocuments offers nothing.
void OVGTKApplicationController::RecoverAutosavedDocuments() {}

void OVGTKApplicationController::DeleteAutosavedDocuments()
{
    const std::string folder = gPlatformServices->GetAppDataPath("Autosave");
    for (const std::string& path : gPlatformServices->ListDirectory(folder, {"orvelzip", "path"}, false))
        gPlatformServices->Remove(path);
}

// STAND-IN: the start-up command line is stored but not acted on until the command line's
// handling (opening a document file, the case-management import) arrives.
void OVGTKApplicationController::ProcessStartupCommandLine() {}

// STAND-IN until the application controller's reopen list arrives: opens nothing; the list file
// stays for then.
int32_t OVGTKApplicationController::ReopenDocuments()
{
    return 0;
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
    if (!prompts)
        return;
    if (warning)
        prompts->ShowWarning(kUpdateCaption, text);
    else
        prompts->ShowInformation(kUpdateCaption, text);
}

void OVGTKApplicationController::ShowUpdateWindow()
{
    if (updateWindow || !windowFactory)
        return;
    updateWindow = windowFactory->CreateUpdateWindow();
    if (!updateWindow)
        return;
    updateWindow->SetInstallNowHandler([this] { OnUpdateInstallNow(); });
    updateWindow->SetInstallOnExitHandler([this] { OnUpdateInstallOnExit(); });
    updateWindow->SetRemindLaterHandler([this] { OnUpdateRemindLater(); });
    updateWindow->SetCancelHandler([this] { OnUpdateCancel(); });
}

void OVGTKApplicationController::CloseUpdateWindow()
{
    if (auto window = std::move(updateWindow))
        window->Close();
    Notify(kUpdateWindowForgotten);
}

void OVGTKApplicationController::FillUpdateWindow()
{
    updateWindow->SetReleaseNotes(updateManager.GetReleaseNotes());
    if (gSystemInfo)
        updateWindow->SetCurrentVersion(gSystemInfo->GetAppVersion());
    updateWindow->SetUpgradeVersion(updateManager.GetUpgradeVersion());
}

void OVGTKApplicationController::CheckForUpdates(bool silent)
{
    silentUpdateCheck = silent;
    const OVUpdateState state = updateManager.GetState();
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
    updateManager.CheckForUpdate(autoDownload, [this] { OnUpdateStateChanged(); });
}

void OVGTKApplicationController::OnUpdateStateChanged()
{
    switch (updateManager.GetState()) {
        case OVUpdateState::UpToDate:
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
            if (!(silentUpdateCheck && autoDownload))
                updateWindow->Show(true);
            break;
        }
        case OVUpdateState::Downloading:
            ShowUpdateWindow();
            if (!updateWindow)
                break;
            updateWindow->SetStateDownloading();
            FillUpdateWindow();
            updateWindow->SetDownloadProgress(updateManager.GetDownloadProgress());
            break;
        case OVUpdateState::DownloadFailed:
            ShowUpdateMessage(true, kDownloadFailedText);
            if (updateWindow)
                updateWindow->Close();
            break;
        case OVUpdateState::ReadyToInstall:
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

void OVGTKApplicationController::ArmInstaller(bool relaunch)
{
    gPendingInstall.installOnExit = true;
    gPendingInstall.relaunch = relaunch;
    gPendingInstall.installerPath = updateManager.GetInstallerPath();
}

void OVGTKApplicationController::OnUpdateInstallNow()
{
    const OVUpdateState state = updateManager.GetState();
    if (state == OVUpdateState::UpdateAvailable) {
        updateManager.StartDownload();
    } else if (state == OVUpdateState::ReadyToInstall) {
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
    installOnExitChosen = true;
    const OVUpdateState state = updateManager.GetState();
    if (state == OVUpdateState::UpdateAvailable) {
        updateManager.StartDownload();
        if (updateWindow)
            updateWindow->Hide();
    } else if (state == OVUpdateState::ReadyToInstall) {
        ArmInstaller(false);
        if (updateWindow)
            updateWindow->Close();
    }
}

void OVGTKApplicationController::OnUpdateRemindLater()
{
    if (updateWindow)
        updateWindow->Close();
}

void OVGTKApplicationController::OnUpdateCancel()
{
    updateManager.CancelDownload();
    if (updateWindow)
        updateWindow->Close();
}
