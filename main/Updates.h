#pragma once

// The program's update duties at its start and at its exit: the silent check the user asked for
// in the preferences, and the installer armed by the update window, started as the program ends.

#include <string>
#include <vector>

#include "app/PendingInstall.h"

class OVGTKApplicationController;

// The launcher: beside the program in a build folder, among the installed program's helpers
// (foundation/ProgramFiles.h).
inline constexpr const char* kInstallLauncherName = "OrvelTimelineInstallLauncher";

// Starts a silent update check when the preference "AutoUpdateCheck" is on. True when it did.
bool StartAutomaticUpdateCheck(OVGTKApplicationController& controller);

// The launcher's argument vector, the launcher's path first: every value one argument of its
// own, as given ("/" separators, no quoting).
std::vector<std::string> InstallLauncherArguments(const PendingInstall& install, const std::string& programPath,
                                                  const std::string& programFolder);

// Starts the launcher when an installer is armed, and does not wait for it. True when it was
// started.
bool LaunchPendingInstaller(const PendingInstall& install, const std::string& programPath,
                            const std::string& programFolder);
