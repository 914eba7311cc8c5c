/*
 * Takes one timeline through a whole upgrade: it is built and saved as a version-2 file in a
 * temporary folder, opened behind a window made of fakes, upgraded once the page has reported in,
 * saved again, and read back by a fresh document. The fakes let the test play the browser's part
 * by injecting its messages, and record the prompts the window puts up. The stages are joined by
 * the files on disk, whose path changes from Plan.orvel2 to Plan.orvelzip on the way.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/OVGTKApplicationController.h"
#include "app/OVGTKDocument.h"
#include "document/tests/DocumentTestSupport.h"
#include "foundation/Guid.h"
#include "foundation/OVDocumentError.h"
#include "host/FakeBrowserView.h"
#include "host/FakePrompts.h"
#include "host/FakeTimer.h"
#include "host/FakeWindowShell.h"
#include "host/ListValue.h"
#include "model/OVAttachment.h"
#include "model/OVEvent.h"
#include "timeline/OVTimeline.h"
#include "window/OVWKTimelineWindow.h"

namespace fs = std::filesystem;

namespace {

std::string ReadWholeFile(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, so a missing image shows up as a
    // failed comparison with "png bytes".
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The only event of the document, or null.
OVEvent* OnlyEvent(const OVDocument& document)
{
    const auto& events = document.GetTimeline()->GetEvents();
    return events.size() == 1 ? events.begin()->second : nullptr;
}

}  // namespace

// A version-2 file whose event links a local image is opened in a window; when the page is
// ready the window upgrades it, and OK to importing the linked images makes the image the
// event's own, which the next save carries in the package.
TEST(OVWKTimelineWindowUpgrade, OkAfterUpgradingAVersion2FileEmbedsItsLocalImage)
{
    InstallTestPlatform();
    TestPreferences preferences;
    OVGTKApplicationController controller;
    // mkdtemp replaces the six X characters in place, so it needs this writable string and not a
    // literal.
    std::string pattern = (fs::temp_directory_path() / "orvel-upgrade-XXXXXX").string();
    const std::string folder = ::mkdtemp(pattern.data());
    const std::string image = folder + "/pictures/harbour.png";
    fs::create_directories(folder + "/pictures");
    std::ofstream(image, std::ios::binary) << "png bytes";
    const std::string oldPath = folder + "/Plan.orvel2";
    {
        // The inner scope destroys the document that made the file before the window opens it, so
        // everything checked later comes from disk.
        RecordingDocument made;
        OVDocumentError error;
        ASSERT_TRUE(made.NewFromTemplate(StandardTemplateXml("Basic"), error)) << error.message;
        OVEvent* event = made.AddEvent("Harbour", "Blue", "", false, "1 Jan 2000", "1 day", "{}");
        ASSERT_NE(event, nullptr);
        // The link's address is the absolute path of the image written above, so the import has
        // real bytes to read.
        made.GetTimeline()->AddEventLink(event->GetId(), Guid::NewGuid(), "file://" + image, "pictures/harbour.png",
                                         "Harbour picture");
        made.SetFilePath(oldPath);
        ASSERT_EQ(made.Save(error), 0) << error.message;
    }

    // Both raw pointers are borrowed: view is filled in when the window calls the factory lambda,
    // and shown must be taken before prompts is moved away.
    FakeBrowserView* view = nullptr;
    auto prompts = std::make_unique<FakePrompts>();
    FakePrompts* shown = prompts.get();
    auto window = std::make_shared<OVWKTimelineWindow>(controller, std::make_unique<FakeWindowShell>(),
                                                       std::move(prompts), std::make_unique<FakeTimer>(),
                                                       [&view](BrowserViewClient& client, WindowShell&) {
                                                           auto made = std::make_unique<FakeBrowserView>(client);
                                                           view = made.get();
                                                           return made;
                                                       });
    OVDocumentError error;
    // The constructor loads the file and reports failure through error, which is why the code is
    // checked before the document is used.
    auto document = std::make_unique<OVGTKDocument>(1, window, oldPath, error);
    ASSERT_EQ(error.code, 0) << error.message;
    ASSERT_TRUE(document->WasOpenedFromOldFormat());
    OVEvent* event = OnlyEvent(*document);
    ASSERT_NE(event, nullptr);
    ASSERT_EQ(event->GetExternalLinks().size(), 1u);
    ASSERT_NE(view, nullptr);

    // No main loop runs between these calls and the checks, so the upgrade and its prompts have to
    // be finished by the time the last call returns.
    view->InjectCreated();
    view->InjectLoadFinished("orvel-app://app/template.html");
    view->InjectMessageText("readyForData", "[1]");
    view->InjectMessage("JavascriptReady", ListValue());

    ASSERT_GE(shown->shown.size(), 2u);
    EXPECT_EQ(shown->shown.back().caption,
              "Would you like to import locally linked image files into your timeline file?");
    const std::string newPath = folder + "/Plan.orvelzip";
    EXPECT_EQ(document->GetPath(), newPath);
    // The event pointer dates from before the upgrade, so these checks also need the upgrade to
    // change that event in place.
    ASSERT_NE(event->GetImage(), nullptr);
    EXPECT_TRUE(event->GetExternalLinks().empty());
    EXPECT_EQ(ReadWholeFile(event->GetImage()->GetFilePath()), "png bytes");
    // Copied into a string because the event is gone by the time the name is compared.
    const std::string storedName = event->GetImage()->GetFilename();

    ASSERT_EQ(document->Save(error), 0) << error.message;
    // From here on event, view and shown must be treated as dangling; the reopened document
    // depends only on the saved package.
    document.reset();
    window.reset();

    RecordingDocument reopened;
    OVDocumentError readError;
    ASSERT_TRUE(reopened.Open(newPath, readError)) << readError.message;
    OVEvent* read = OnlyEvent(reopened);
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->GetImage(), nullptr);
    EXPECT_EQ(read->GetImage()->GetFilename(), storedName);
    EXPECT_EQ(ReadWholeFile(read->GetImage()->GetFilePath()), "png bytes");
    fs::remove_all(folder);
}
