#include "app/OVTimelineWindow.h"

#include "app/OVGTKApplicationController.h"
#include "app/OVGTKDocument.h"
#include "foundation/OVDocumentError.h"
#include "host/Prompts.h"

OVTimelineWindow::OVTimelineWindow(std::unique_ptr<Timer> timer) : timer(std::move(timer)) {}

OVTimelineWindow::~OVTimelineWindow() = default;

void OVTimelineWindow::SetLaneTypes(const std::vector<OVDocument::LaneType>&) {}

void OVTimelineWindow::StartAutosaveTimer()
{
    autosaveTimerId = kAutosaveTimerId;
    timer->Start(kAutosaveTimerId, kAutosaveIntervalMs, [this] { AutosaveTimerProc(GetWindowHandle()); });
    autosaveTimerActive = true;
}

void OVTimelineWindow::StopAutosaveTimer()
{
    // The active flag stays set, as it always has: it only says the timer was ever started.
    if (autosaveTimerActive)
        timer->Stop(autosaveTimerId);
}

void OVTimelineWindow::AutosaveTimerProc(GtkWidget* handle)
{
    // A message box runs its own loop; saving underneath a "save before closing?" question
    // would write a document the user is still deciding about.
    if (!gApplicationController || Prompts::OpenCount() > 0)
        return;
    OVGTKDocument* shown = gApplicationController->FindDocumentByWindowHandle(handle);
    if (!shown)
        return;
    // Autosave failures show nothing; the next tick tries again.
    OVDocumentError error;
    shown->AutosaveIfNeeded(error);
}

void OVTimelineWindow::ExportCleanupTimerProc(GtkWidget* handle)
{
    if (!gApplicationController)
        return;
    OVGTKDocument* shown = gApplicationController->FindDocumentByWindowHandle(handle);
    if (shown && shown->GetWindow())
        shown->GetWindow()->CloseExportBrowser();
}

int32_t OVTimelineWindow::GetDocumentId() const
{
    return document ? document->GetDocumentId() : 0;
}

void OVTimelineWindow::RefreshInspectorLists()
{
    if (document)
        document->SendInspectorLists();
}
