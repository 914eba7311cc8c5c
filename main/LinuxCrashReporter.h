#pragma once

// Handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT on a stack of their own. In a crash
// only async-signal-safe calls run: everything the report needs (its folder, its header text,
// the unwinder behind backtrace) is made at install. The report is
// "CrashReports/crash-<UTC date>T<time>Z-<pid>.txt", or standard error when the folder could not
// be made; then the callback runs, the previous action comes back and the signal is raised again,
// so the exit status, a core dump and a sanitizer's own report still happen. Reports and their
// folder are the user's alone (0600, 0700), as all the program keeps in its data folder.

#include <csignal>
#include <string>

#include "main/CrashReporter.h"

class LinuxCrashReporter : public CrashReporter {
public:
    static constexpr const char* kFolderName = "CrashReports";

    LinuxCrashReporter() = default;
    ~LinuxCrashReporter() override = default;
    LinuxCrashReporter(const LinuxCrashReporter&) = delete;
    LinuxCrashReporter& operator=(const LinuxCrashReporter&) = delete;

    bool Install(const InstallInfo& info, std::string& error) override;
    void SetCrashCallback(Callback callback, void* userData) override;
};
