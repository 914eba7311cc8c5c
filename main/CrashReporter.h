#pragma once

// The crash reporter the start-up installs first: on a fatal signal it leaves a report on disk
// and nothing is sent anywhere. The record names what the report says of the program.

#include <memory>
#include <string>

class CrashReporter {
public:
    struct InstallInfo {
        std::string applicationName;
        std::string applicationVersion;
        std::string subject;
        // The platform version string, as 'OrvelTimeline2-Linux-2.3.16'.
        std::string platformVersion;
        // Where reports would be sent; empty, so none is.
        std::string reportAddress;
        // The application-data folder; reports go to "CrashReports" in it.
        std::string dataFolder;
    };
    // Told of a crash once the report is written; the information is the signal number.
    using Callback = int (*)(int signalNumber, void* userData);

    virtual ~CrashReporter() = default;
    // False, with the reason in `error`, when a handler cannot be set.
    virtual bool Install(const InstallInfo& info, std::string& error) = 0;
    virtual void SetCrashCallback(Callback callback, void* userData) = 0;

    // The reporter of this platform.
    static std::unique_ptr<CrashReporter> Create();
};

// The program's crash callback: it does nothing and lets the crash go on.
int CrashReportCallback(int signalNumber, void* userData);
