/*
 * Hands a preference-gated check to the controller, and turns an armed PendingInstall into an
 * argument vector that is spawned as a process. No shell comes between, so paths with spaces reach
 * the launcher whole. A false from the launch means that nothing was armed or that the spawn
 * failed; only the failure can leave a log line.
 */
#include "main/Updates.h"

#include <glib.h>

#include "app/OVGTKApplicationController.h"
#include "foundation/OVPreferences.h"
#include "foundation/ProgramFiles.h"
#include "foundation/SystemInfo.h"

bool StartAutomaticUpdateCheck(OVGTKApplicationController& controller)
{
    // Without a preferences store the check is skipped, as if the preference were off.
    if (!gPreferences || !gPreferences->Get("AutoUpdateCheck").GetBool())
        return false;
    controller.CheckForUpdates(true);
    return true;
}

std::vector<std::string> InstallLauncherArguments(const PendingInstall& install, const std::string& programPath,
                                                  const std::string& programFolder)
{
    std::vector<std::string> arguments = {ProgramHelperPath(programFolder, kInstallLauncherName),
                                          "-install",
                                          install.installerPath,
                                          "--mode",
                                          "unattended",
                                          "--unattendedmodeui",
                                          "minimal",
                                          "--prefix",
                                          programFolder};
    // A relaunch grows the vector from nine entries to eleven, with the program's own path last.
    if (install.relaunch) {
        arguments.push_back("-relaunch");
        arguments.push_back(programPath);
    }
    return arguments;
}

bool LaunchPendingInstaller(const PendingInstall& install, const std::string& programPath,
                            const std::string& programFolder)
{
    if (!install.installOnExit)
        return false;
    const std::vector<std::string> arguments = InstallLauncherArguments(install, programPath, programFolder);
    // These pointers borrow the strings' buffers, so arguments must stay alive and unchanged until
    // the spawn call returns.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // Without G_SPAWN_DO_NOT_REAP_CHILD GLib detaches the launcher, so it outlives the program.
    GError* error = nullptr;
    const gboolean started =
        g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error);
    // GLib sets error only on failure, so it is read and freed only here.
    if (!started) {
        if (gSystemInfo)
            gSystemInfo->Log(std::string("The installer could not be started: ") + error->message);
        g_error_free(error);
    }
    return started;
}
