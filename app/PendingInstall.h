#pragma once

#include <string>

// An installer to start when the program exits: armed by the controller's update handlers while
// the program runs, read once at shutdown.
struct PendingInstall {
    bool installOnExit = false;
    // The installer starts the program again once it has finished.
    bool relaunch = false;
    // The downloaded package, "/" as separator.
    std::string installerPath;
};

inline PendingInstall gPendingInstall;
