#pragma once

#include "host/Shell.h"

// Launches with the desktop's default application for an address
// (`g_app_info_launch_default_for_uri`) and reveals through the session bus's
// "org.freedesktop.FileManager1" service.
class OVGTKShell : public Shell {
protected:
    bool LaunchUri(const std::string& uri) override;
    bool ShowItem(const std::string& uri) override;
};
