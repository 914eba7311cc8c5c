/*
 * Looks for the NVIDIA control device first, then scans the DRM folder for a render node.
 */
#include "host/GraphicsDevices.h"

#include <system_error>

bool HasRenderingDevice(const std::filesystem::path& devices)
{
    std::error_code error;
    if (std::filesystem::exists(devices / "nvidiactl", error))
        return true;
    // The error_code form makes a missing or unreadable folder answer false instead of throwing.
    std::filesystem::directory_iterator entry(devices / "dri", error);
    if (error)
        return false;
    for (; entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        if (error)
            return false;
        if (entry->path().filename().string().starts_with("renderD"))
            return true;
    }
    return false;
}
