#include "main/GlobalObjects.h"

#include <iostream>

#include "app/OVGTKApplicationController.h"
#include "app/OVGTKHttpManager.h"
#include "app/OVGTKXCallbackUrlManager.h"
#include "app/OVPreferencesStore.h"
#include "app/OVRecentFileList.h"
#include "foundation/Clipboard.h"
#include "foundation/OVGTKClipboard.h"
#include "foundation/OVGTKDateFormatService.h"
#include "foundation/OVGTKPlatformServices.h"
#include "foundation/OVGTKSystemInfo.h"
#include "host/Prompts.h"
#include "sync/OVScrivenerProject.h"
#include "sync/OVSyncProjectFactories.h"
#include "sync/OVUlyssesProject.h"
#include "sync/XCallbackUrlManager.h"

namespace {

template <class Object>
void DeleteAndClear(Object*& pointer)
{
    delete pointer;
    pointer = nullptr;
}

}  // namespace

void CreateGlobalObjects()
{
    // The controller, the recent-files list and the preferences store ask the platform services
    // for the application-data folder while they are built.
    if (!gPlatformServices)
        gPlatformServices = new OVGTKPlatformServices();
    if (!gDateFormatService)
        gDateFormatService = new OVGTKDateFormatService();
    if (!gApplicationController)
        new OVGTKApplicationController();  // publishes itself through gApplicationController
    // Belongs with the controller's construction; made here when the controller has not made it.
    if (!gRecentFileList)
        gRecentFileList =
            new OVRecentFileList(gPlatformServices->GetAppDataDirectory() + "/RecentFiles.xml", "orvelzip");
    if (!gHttpManager)
        gHttpManager = new OVGTKHttpManager();
    if (!gSystemInfo)
        gSystemInfo = new OVGTKSystemInfo();
    if (!gClipboard)
        gClipboard = new OVGTKClipboard();
    // The sync engine opens Scrivener projects and the Ulysses library through these; it lies
    // below the connectors.
    if (!SyncProjectFactories().scrivener)
        SyncProjectFactories().scrivener = &OVScrivenerProject::Create;
    if (!SyncProjectFactories().ulysses)
        SyncProjectFactories().ulysses = [](OVSyncManager* manager, OVDocumentError& error) {
            return std::unique_ptr<OVSyncProject>(OVUlyssesProject::Create(manager, error));
        };
    // Last: it writes "preferences.xml" with the defaults, and the controller must not have
    // read a preference before.
    if (!gPreferences)
        gPreferences = new OVPreferencesStore(gPlatformServices->GetAppDataDirectory());
    // Never deleted: a reply may still arrive while the program shuts down.
    if (!gXCallbackUrlManager)
        gXCallbackUrlManager = new OVGTKXCallbackUrlManager();
}

void DestroyGlobalObjects()
{
    // The controller goes first, while the services its members may still use exist; the
    // platform services go last.
    DeleteAndClear(gApplicationController);
    DeleteAndClear(gHttpManager);
    DeleteAndClear(gRecentFileList);
    DeleteAndClear(gClipboard);
    DeleteAndClear(gDateFormatService);
    DeleteAndClear(gPreferences);
    DeleteAndClear(gPlatformServices);
}

bool ReportMissingDataFolder(Prompts& prompts)
{
    const std::string folder = gPlatformServices->GetAppDataDirectory();
    if (gPlatformServices->IsDirectory(folder))
        return false;
    const std::string text = "Orvel Timeline could not create its data folder \"" + folder +
                             "\". Preferences, recent files, backups and unsaved changes for recovery cannot be kept "
                             "until the folder can be created.";
    std::cout << text << std::endl;
    prompts.ShowWarning(kDataFolderCaption, text);
    return true;
}
