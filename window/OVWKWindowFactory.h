#pragma once

#include "app/OVWindowFactory.h"

class OVGTKApplicationController;

// Makes the program's windows: document windows (a GtkWindow shell, message boxes over it, GLib
// timers and a WebKit view inside it) and the small windows (a WebKit view in its own window).
class OVWKWindowFactory : public OVWindowFactory {
public:
    explicit OVWKWindowFactory(OVGTKApplicationController& controller) : controller(controller) {}
    std::shared_ptr<OVTimelineWindow> CreateTimelineWindow() override;
    std::shared_ptr<OVAboutWindow> CreateAboutWindow() override;
    std::shared_ptr<OVPreferencesWindow> CreatePreferencesWindow() override;
    std::shared_ptr<OVTipsWindow> CreateTipsWindow() override;
    std::shared_ptr<OVUpdateWindow> CreateUpdateWindow() override;

private:
    OVGTKApplicationController& controller;
};
