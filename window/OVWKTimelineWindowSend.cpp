// Sending the document into the page: the welcome screen for a window without content, else
// the main app with its saved view state and the update that waited, and the upgrade offered
// for a document read from an older format.

#include <string>
#include <utility>

#include "app/OVGTKApplicationController.h"
#include "app/OVGTKDocument.h"
#include "app/OVRecentFileList.h"
#include "foundation/OVDocumentError.h"
#include "foundation/PlatformServices.h"
#include "window/OVWKTimelineWindow.h"

namespace {

constexpr const char* kUpgradedCaption = "Your timeline file has been upgraded.";
constexpr const char* kUpgradedText =
    "To improve sharing between devices, Orvel Timeline now supports embedded images and file attachments.\n\n"
    "In the next prompt, you wll be asked if you want to automatically import local image links.\n\n"
    "You can download and embed remote images or choose to embed other linked file types via the Attachments "
    "sub - menu under the File menu.\n\n"
    "Note: Your new file will be saved with the same name and a .orvelzip file extension. A backup of your "
    "original file will be located alongside the new file.";
constexpr const char* kImportImagesCaption =
    "Would you like to import locally linked image files into your timeline file?";
constexpr const char* kImportImagesText =
    "By importing images, they will become part of your timeline file, making them available wherever you open "
    "the timeline (including iOS devices)";

// The first of base + suffix, base + " 2" + suffix, base + " 3" + suffix, ... that names nothing.
std::string FirstFreePath(const std::string& base, const std::string& suffix)
{
    std::string path = base + suffix;
    for (int number = 2; gPlatformServices->Exists(path); ++number)
        path = base + " " + std::to_string(number) + suffix;
    return path;
}

}  // namespace

void OVWKTimelineWindow::SendDocumentToPage()
{
    if (!document)
        return;
    const std::string id = std::to_string(GetDocumentId());
    pageContentSent = true;

    if (!document->IsLoaded()) {
        ExecuteJavaScript("window.setTimelineDocumentId(" + id + ");");
        ExecuteJavaScript("window.welcomeScreen = new OVWelcomeScreen();");
        RecreateToolbar();
        SetWelcomeLists();
        if (!pendingMasterFilePath.empty()) {
            const std::string path = std::move(pendingMasterFilePath);
            pendingMasterFilePath.clear();
            ImportMasterFile(path);
        }
    } else {
        // A page that held the document before and lost it gets the whole of it, in place of
        // the updates since.
        const bool sendWhole = pageNeedsWholeDocument;
        pageNeedsWholeDocument = false;
        if (sendWhole) {
            pendingUpdate.clear();
            document->RebuildViewModel();
        }
        ExecuteJavaScript("window.setTimelineDocumentId(" + id + ");");
        ExecuteJavaScript("window.welcomeScreen=null; window.buildApp();");
        appBuilt = true;
        if (showRequested && pageLoaded && pageReadyForData)
            ExecuteJavaScript("window.mainApp.setForWindows();");
        RecreateToolbar();
        CallSetRecentFiles();
        RefreshInspectorLists();

        if (showRequested) {
            if (IsGateOpen()) {
                const bool filterVisible = document->IsFilterVisible();
                if (filterVisible)
                    CallShowFilterBar(false);
                else
                    CallHideFilterBar(false);
                CallSetToolbarItemState("filter", filterVisible);
            }
            if (IsGateOpen()) {
                CallSetInspectorWidthWhenOpen(document->GetInspectorWidth());
                const bool inspectorOpen = document->GetInspectorOpen();
                if (inspectorOpen)
                    CallShowInspector(false);
                else
                    CallHideInspector(false);
                CallSetToolbarItemState("inspector", inspectorOpen);
            }
            if (IsGateOpen()) {
                if (document->GetRelationshipViewMode())
                    CallSwitchToRelationshipView();
                else
                    CallSwitchToTimelineView();
            }
            if (IsGateOpen()) {
                CallSetRelationshipViewTreeFlattened(document->GetRelationshipViewFlattenTree());
                CallSetRelationshipViewShowOffsets(document->GetRelationshipViewShowOffsets());
            }
        }

        if (!pendingUpdate.empty()) {
            // Taken out before it is passed on: while the page is not ready, the sender keeps it
            // again instead of losing it.
            const std::string update = std::move(pendingUpdate);
            pendingUpdate.clear();
            LoadNewData(update);
        }
        if (sendWhole)
            document->FlushEventGroup();
        if (openTemplateSettings)
            CallShowEditTemplateModal();
        if (!document->GetGroupByTypeGuid().empty())
            CallEnableToolbarItem("sortEntities");
        else
            CallDisableToolbarItem("sortEntities");
        if (document->WasOpenedFromOldFormat() && !document->GetPath().empty())
            UpgradeOldDocument(document->GetPath());
    }

    if (!placementRestored)
        RestoreWindowPlacement();
}

void OVWKTimelineWindow::UpgradeOldDocument(const std::string& path)
{
    PlatformServices& platform = *gPlatformServices;
    const std::string folder = platform.GetDirectory(path);
    const std::string stem = platform.GetFileStem(path);
    const std::string extension = platform.GetExtension(path);
    const std::string newPath = FirstFreePath(folder + "/" + stem, ".orvelzip");
    const std::string backupPath = FirstFreePath(folder + "/" + stem + " Backup", "." + extension);

    document->SetFilePath(newPath);
    OVDocumentError error;
    const int32_t result = document->Save(error);
    if (result != 0 || error.code != 0) {
        // Nothing was upgraded: the document stays with its old file, and saying otherwise
        // would send the user looking for a file that is not there.
        document->SetFilePath(path);
        ShowSaveFailure(error);
        return;
    }
    platform.Rename(path, backupPath);
    document->SetOpenedFromOldFormat(false);
    if (gRecentFileList) {
        gRecentFileList->AddPath(document->GetPath());
        gRecentFileList->RemovePath(path);
        gRecentFileList->Save();
    }
    ShowWarningMessage(kUpgradedCaption, kUpgradedText);
    if (ShowOkCancelMessage(kImportImagesCaption, kImportImagesText)) {
        document->AttachLocalImages();
    }
}
