/*
 * Saves a document to a temporary folder, opens it again through the constructor that takes a
 * window, then tries a file that is not there. Window and document point at each other after a
 * successful read; a failed one is reported in the error argument and leaves an unloaded document
 * without window or timeline.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/OVGTKApplicationController.h"
#include "app/OVGTKDocument.h"
#include "document/tests/DocumentTestSupport.h"
#include "foundation/OVDocumentError.h"
#include "host/FakeBrowserView.h"
#include "host/FakePrompts.h"
#include "host/FakeTimer.h"
#include "host/FakeWindowShell.h"
#include "window/OVWKTimelineWindow.h"

namespace fs = std::filesystem;

namespace {

// The last argument is a factory, so the browser is made for the client that is handed to it.
std::shared_ptr<OVWKTimelineWindow> MakeWindow(OVGTKApplicationController& controller)
{
    return std::make_shared<OVWKTimelineWindow>(
        controller, std::make_unique<FakeWindowShell>(), std::make_unique<FakePrompts>(), std::make_unique<FakeTimer>(),
        [](BrowserViewClient& client, WindowShell&) { return std::make_unique<FakeBrowserView>(client); });
}

// A document read from a file is shown in its window; one that could not be read gets none.
TEST(OVGTKDocument, TheOpenConstructorAttachesOnlyADocumentThatWasRead)
{
    InstallTestPlatform();
    TestPreferences preferences;
    OVGTKApplicationController controller;
    std::string pattern = (fs::temp_directory_path() / "orvel-open-XXXXXX").string();
    // mkdtemp replaces the six X in place, which is why the pattern is a modifiable string.
    const std::string folder = ::mkdtemp(pattern.data());
    const std::string path = folder + "/Plot.orvelzip";
    {
        // The block destroys the writing document before the file is opened, so what is read below
        // comes from disk.
        RecordingDocument made;
        OVDocumentError error;
        ASSERT_TRUE(made.NewFromTemplate(StandardTemplateXml("Basic"), error)) << error.message;
        made.SetFilePath(path);
        ASSERT_EQ(made.Save(error), 0) << error.message;
    }

    std::shared_ptr<OVWKTimelineWindow> window = MakeWindow(controller);
    OVDocumentError error;
    auto opened = std::make_unique<OVGTKDocument>(7, window, path, error);
    EXPECT_EQ(error.code, 0) << error.message;
    EXPECT_TRUE(opened->IsLoaded());
    EXPECT_EQ(opened->GetWindow(), window.get());
    EXPECT_EQ(opened->GetDocumentId(), 7);
    EXPECT_EQ(window->GetDocument(), opened.get());
    // The document is released while its window and controller still exist.
    opened.reset();

    std::shared_ptr<OVWKTimelineWindow> other = MakeWindow(controller);
    OVDocumentError failed;
    auto missing = std::make_unique<OVGTKDocument>(8, other, folder + "/Missing.orvelzip", failed);
    EXPECT_EQ(failed.code, 9);
    EXPECT_FALSE(missing->IsLoaded());
    EXPECT_EQ(missing->GetWindow(), nullptr);
    EXPECT_EQ(other->GetDocument(), nullptr);
    EXPECT_EQ(missing->GetTimeline(), nullptr);
    missing.reset();
    fs::remove_all(folder);
}

}  // namespace
