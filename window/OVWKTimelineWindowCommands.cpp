#include "window/OVWKTimelineWindow.h"

void OVWKTimelineWindow::DispatchCommand(const std::string&, bool) {}

void OVWKTimelineWindow::UpdateWindowTitle() {}

void OVWKTimelineWindow::UpdateUndoRedoItems() {}

void OVWKTimelineWindow::ChooseTemplate(int32_t, const std::string&, bool) {}

void OVWKTimelineWindow::SetWelcomeLists() {}

bool OVWKTimelineWindow::Save()
{
    return false;
}

bool OVWKTimelineWindow::SaveAs()
{
    return false;
}
