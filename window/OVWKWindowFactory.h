#pragma once

#include <string>

#include "app/OVWindowFactory.h"

class OVGTKApplicationController;

// Makes the program's windows: document windows (a GtkWindow shell, message boxes over it, GLib
// timers and a WebKit view inside it) and the small windows (a WebKit view in its own window).
class OVWKWindowFactory : public OVWindowFactory {
public:
    explicit OVWKWindowFactory(OVGTKApplicationController& controller) : controller(controller) {}
    // Under the WebDriver the document windows' file and print dialogs answer from this file (see
    // ScriptedFileDialogs and OVGTKPrintBackend::FromSettingsFile); "" shows the desktop's dialogs.
    void SetDialogScript(const std::string& path) { dialogScript = path; }
    std::shared_ptr<OVTimelineWindow> CreateTimelineWindow() override;
    std::shared_ptr<OVAboutWindow> CreateAboutWindow() override;
    std::shared_ptr<OVPreferencesWindow> CreatePreferencesWindow() override;
    std::shared_ptr<OVTipsWindow> CreateTipsWindow() override;
    std::shared_ptr<OVUpdateWindow> CreateUpdateWindow() override;

private:
    OVGTKApplicationController& controller;
    std::string dialogScript;
};
