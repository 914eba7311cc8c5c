#include "foundation/OVGTKSystemInfo.h"

#include <climits>
#include <cstring>
#include <iostream>

#include <unistd.h>

#include "foundation/TextUtils.h"

SystemInfo* gSystemInfo = nullptr;

std::string OVGTKSystemInfo::GetComputerName()
{
    // Room for the longest name the kernel allows and its terminating zero;
    // a smaller size makes a 64-character name fail as too long.
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name) != 0 || name[0] == '\0')
        return "UNKNOWN";
    // The kernel takes any bytes as a name; callers write it into UTF-8 files.
    return SanitizeUtf8(std::string(name, strnlen(name, sizeof name)));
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
    const std::string line = EscapeLogText(text);
    std::cout.write(line.data(), static_cast<std::streamsize>(line.size()));
    std::cout << '\n';
    std::cout.flush();
}
