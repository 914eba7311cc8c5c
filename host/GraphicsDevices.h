#pragma once

#include <filesystem>

// Whether the machine offers a graphics device that renders on its own: a DRM render node
// ("dri/renderD*") or an NVIDIA control device under the given device folder. A display-only
// framebuffer ("dri/card*" with no render node) counts as none, since everything drawn through
// it is drawn by the processor.
bool HasRenderingDevice(const std::filesystem::path& devices = "/dev");
