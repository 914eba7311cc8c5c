#include "window/OVWKTimelineWindow.h"

void OVWKTimelineWindow::SendDocumentToPage() {}

void OVWKTimelineWindow::SendDocumentIfReady() {}

void OVWKTimelineWindow::UpgradeOldDocument(const std::string&) {}
