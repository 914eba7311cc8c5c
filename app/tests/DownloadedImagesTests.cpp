/*
 * Runs the download of linked images from end to end against a small local HTTP server. The
 * document is given two events, one linked to an address that answers with an image and one to an
 * address that answers 404, and is then asked to attach its remote images. Server and client share
 * the test's main loop, so nothing arrives until RunUntil turns it.
 */
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/OVGTKHttpManager.h"
#include "app/tests/LoopbackServer.h"
#include "document/tests/DocumentTestSupport.h"
#include "foundation/Guid.h"
#include "foundation/PlatformServices.h"
#include "model/OVAttachment.h"
#include "model/OVEvent.h"
#include "model/OVExternalLink.h"
#include "timeline/OVTimeline.h"

namespace fs = std::filesystem;

namespace {

// The eight signature bytes and an image header chunk: enough to be told apart from an error page.
const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89", 33);
constexpr const char* kNoImagePage = "<html><body>No such image</body></html>";

// A server on 127.0.0.1 at a free port, on the test's main loop: "/picture.png" answers 200 with
// the image, anything else 404 with an error page.
class ImageServer {
public:
    ImageServer() { server = ListenOnLoopback(Handle, nullptr, port); }
    ~ImageServer()
    {
        // Disconnecting stops the listening before the reference taken at creation is given up.
        soup_server_disconnect(server);
        g_object_unref(server);
    }
    ImageServer(const ImageServer&) = delete;
    ImageServer& operator=(const ImageServer&) = delete;

    std::string Url(const std::string& path) const { return LoopbackUrl(port, path); }

private:
    static void Handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer)
    {
        if (std::string(path) == "/picture.png") {
            soup_server_message_set_status(message, 200, nullptr);
            // The length is passed explicitly because the image holds zero bytes, and libsoup
            // takes its own copy of the data.
            soup_server_message_set_response(message, "image/png", SOUP_MEMORY_COPY, kPng.data(), kPng.size());
        } else {
            soup_server_message_set_status(message, 404, nullptr);
            soup_server_message_set_response(message, "text/html", SOUP_MEMORY_COPY, kNoImagePage,
                                             strlen(kNoImagePage));
        }
    }

    SoupServer* server = nullptr;
    // Filled in by ListenOnLoopback in the constructor's body, after this initialiser has run; Url
    // depends on it.
    int port = 0;
};

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    // With an error code a folder that does not exist gives an empty list instead of an exception,
    // so the final check also holds if the folder was never made.
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored))
        names.push_back(entry.path().filename().string());
    return names;
}

}  // namespace

// Through the real HTTP manager: the image that arrives becomes the event's image and its link
// goes; the address answered with 404 keeps its link and leaves no file (nor a partial one) in
// the download folder.
TEST(DownloadedImagesTest, ArrivedImageIsEmbeddedAndA404KeepsItsLink)
{
    InstallTestPlatform();
    TestPreferences preferences;
    ImageServer server;
    auto manager = std::make_unique<OVGTKHttpManager>();
    // The global is a plain pointer and owns nothing; the manager has to outlive each use made
    // through it.
    gHttpManager = manager.get();
    {
        // The inner scope ends the document while the manager it downloads through still exists.
        RecordingDocument document;
        OVDocumentError error;
        ASSERT_TRUE(document.NewFromTemplate(StandardTemplateXml("Basic"), error)) << error.message;
        OVEvent* found = document.AddEvent("Found", "Blue", "", false, "1 Jan 2000", "1 day", "{}");
        OVEvent* missing = document.AddEvent("Missing", "Blue", "", false, "2 Jan 2000", "1 day", "{}");
        const Guid foundLink = Guid::NewGuid();
        const Guid missingLink = Guid::NewGuid();
        const std::string foundUrl = server.Url("/picture.png");
        const std::string missingUrl = server.Url("/gone.png");
        document.GetTimeline()->AddEventLink(found->GetId(), foundLink, foundUrl, foundUrl, "Picture");
        document.GetTimeline()->AddEventLink(missing->GetId(), missingLink, missingUrl, missingUrl, "Gone");
        const std::string downloads = gPlatformServices->GetCachePath("Downloads/");

        document.AttachRemoteImages();
        // Both are still pending because the main loop has not run since the requests were made,
        // so no answer can have come in.
        ASSERT_EQ(document.GetPendingDownloadIds().size(), 2u);
        ASSERT_TRUE(LoopbackTest::RunUntil([&] { return found->GetImage() != nullptr; }));
        // The condition is never true, so this simply keeps the loop turning for 100 ms. The wait
        // above ends with the good image, and the 404 may arrive after it.
        LoopbackTest::RunUntil([] { return false; }, std::chrono::milliseconds(100));

        std::ifstream copy(found->GetImage()->GetFilePath(), std::ios::binary);
        // Compares each byte, so a cut-off or altered copy fails.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), std::istreambuf_iterator<char>()), kPng);
        EXPECT_EQ(found->GetImage()->GetTitle(), "Picture");
        EXPECT_TRUE(found->GetExternalLinks().empty());
        EXPECT_EQ(missing->GetImage(), nullptr);
        ASSERT_EQ(missing->GetExternalLinks().size(), 1u);
        EXPECT_EQ(missing->GetExternalLinks()[0]->GetId(), missingLink);
        // Empty for both outcomes: the image read above lives outside the download folder, and the
        // failed download left nothing behind.
        EXPECT_TRUE(FolderEntries(downloads).empty());
    }
    // Cleared before the manager is destroyed, so the global does not dangle for later tests.
    gHttpManager = nullptr;
    manager.reset();
}
