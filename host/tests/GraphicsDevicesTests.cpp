/*
 * Checks how HasRenderingDevice judges a device folder, by building small imitation folders and
 * passing their root in place of the real one. Each case names the folders and files to create and
 * the answer expected, and gets a root of its own so that no entry carries over.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/GraphicsDevices.h"

namespace {

namespace fs = std::filesystem;

// Owns a unique folder for one scope; the destructor removes it with its contents.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "orvel-devices-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempFolder() { fs::remove_all(path); }
    fs::path path;
};

struct DeviceCase {
    const char* name;
    std::vector<std::string> folders;
    std::vector<std::string> files;
    bool expected;
};

// Device nodes stand in as plain files: only their names are looked at.
TEST(GraphicsDevices, ARenderNodeOrAnNvidiaDeviceCountsAndADisplayOnlyCardDoesNot)
{
    // Location counts as well as name: "renderD128" beside dri is ignored, and a plain file called
    // dri must give false rather than an error.
    const std::vector<DeviceCase> cases = {
        {"no device folder at all", {}, {}, false},
        {"an empty dri folder", {"dri"}, {}, false},
        {"a display-only framebuffer", {"dri"}, {"dri/card0"}, false},
        {"a card and its render node", {"dri", "dri/by-path"}, {"dri/card0", "dri/renderD128"}, true},
        {"a second card's render node only", {"dri"}, {"dri/card1", "dri/renderD129"}, true},
        {"a render-like name outside dri", {"dri"}, {"renderD128", "dri/card0"}, false},
        {"dri as a file", {}, {"dri"}, false},
        {"an NVIDIA control device without dri", {}, {"nvidiactl", "nvidia0"}, true},
        {"other devices only", {"input", "snd"}, {"null", "zero", "fb0", "input/event0"}, false},
    };
    for (const DeviceCase& c : cases) {
        TempFolder root;
        for (const std::string& folder : c.folders)
            fs::create_directories(root.path / folder);
        // Folders come first, because opening a file for writing does not create its parent
        // folder.
        for (const std::string& file : c.files)
            std::ofstream(root.path / file) << "";
        EXPECT_EQ(HasRenderingDevice(root.path), c.expected) << c.name;
    }
}

TEST(GraphicsDevices, AMissingDeviceFolderMeansNoDevice)
{
    EXPECT_FALSE(HasRenderingDevice("/nonexistent-orvel-devices"));
}

}  // namespace
