#include "app/OVTimelineWindow.h"

#include "app/OVGTKDocument.h"
#include "foundation/OVDocumentError.h"
#include "host/Prompts.h"

OVTimelineWindow::OVTimelineWindow(std::unique_ptr<Timer> timer) : timer(std::move(timer)) {}

OVTimelineWindow::~OVTimelineWindow() = default;

void OVTimelineWindow::SetLaneTypes(const std::vector<OVDocument::LaneType>&) {}

void OVTimelineWindow::StartAutosaveTimer()
{
    autosaveTimerId = kAutosaveTimerId;
    timer->Start(kAutosaveTimerId, kAutosaveIntervalMs, [this] { Autosave(); });
    autosaveTimerActive = true;
}

void OVTimelineWindow::StopAutosaveTimer()
{
    // The active flag stays set, as it always has: it only says the timer was ever started.
    if (autosaveTimerActive)
        timer->Stop(autosaveTimerId);
}

void OVTimelineWindow::Autosave()
{
    // A message box runs its own loop; saving underneath a "save before closing?" question
    // would write a document the user is still deciding about.
    if (!document || Prompts::OpenCount() > 0)
        return;
    if (document->NeedsAutosave()) {
        OVDocumentError error;
        document->FLDocument::Autosave(error);
    }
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
