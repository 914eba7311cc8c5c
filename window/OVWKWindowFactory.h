#pragma once

#include "app/OVWindowFactory.h"

class OVGTKApplicationController;

// Makes document windows for the program: a GtkWindow shell, message boxes over it, GLib timers
// and a WebKit view inside it.
class OVWKWindowFactory : public OVWindowFactory {
public:
    explicit OVWKWindowFactory(OVGTKApplicationController& controller) : controller(controller) {}
    std::shared_ptr<OVTimelineWindow> CreateTimelineWindow() override;

private:
    OVGTKApplicationController& controller;
};
