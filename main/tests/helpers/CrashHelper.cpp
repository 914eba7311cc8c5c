// Installs the program's crash reporter over the application-data folder the environment
// names, then crashes as its argument says: "segv" by a null dereference, "abort" by abort().
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include <glib.h>

#include "main/CrashReporter.h"

// A real null dereference: the undefined-behaviour sanitizer would stop the process before it.
__attribute__((no_sanitize("undefined"), noinline)) int ReadNowhere()
{
    volatile int* nowhere = nullptr;
    return *nowhere;
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    std::unique_ptr<CrashReporter> reporter = CrashReporter::Create();
    CrashReporter::InstallInfo info;
    info.applicationName = "Orvel Timeline 2";
    info.applicationVersion = "2.3.16";
    info.subject = "Orvel Timeline 2.0 Error Report";
    info.platformVersion = "OrvelTimeline2-Linux-2.3.16";
    info.dataFolder = std::string(g_get_user_data_dir()) + "/Fernwick Labs/Orvel Timeline 2";
    std::string error;
    if (!reporter->Install(info, error)) {
        std::cerr << error << std::endl;
        return 1;
    }
    reporter->SetCrashCallback(CrashReportCallback, nullptr);
    if (std::strcmp(argv[1], "abort") == 0)
        std::abort();
    return ReadNowhere();
}
