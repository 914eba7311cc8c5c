#include "foundation/OVGTKSystemInfo.h"

#include <climits>
#include <cstring>
#include <iostream>

#include <unistd.h>

SystemInfo* gSystemInfo = new OVGTKSystemInfo();

std::string OVGTKSystemInfo::GetComputerName()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "UNKNOWN";
    return std::string(name, strnlen(name, sizeof name));
}

std::string OVGTKSystemInfo::GetPlatformName()
{
    return "OrvelTimeline2-Linux";
}

std::string OVGTKSystemInfo::GetAppVersion()
{
    return "2.3.16";
}

void OVGTKSystemInfo::Log(const std::string& text)
{
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    std::cout << '\n';
    std::cout.flush();
}
