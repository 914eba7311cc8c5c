#pragma once

#include "foundation/SystemInfo.h"

// The Linux system information: the host name from the kernel, the program's
// fixed platform name and version, log lines on std::cout.
class OVGTKSystemInfo : public SystemInfo {
public:
    std::string GetComputerName() override;
    std::string GetPlatformName() override;
    std::string GetAppVersion() override;
    void Log(const std::string& text) override;
};
