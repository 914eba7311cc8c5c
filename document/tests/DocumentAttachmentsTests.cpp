#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/OVDocument.h"
#include "document/tests/DocumentTestSupport.h"
#include "foundation/Guid.h"
#include "foundation/OVGTKPlatformServices.h"
#include "foundation/SystemInfo.h"
#include "foundation/TextUtils.h"
#include "model/OVAttachment.h"
#include "model/OVEvent.h"
#include "model/OVExternalLink.h"
#include "timeline/OVTimeline.h"

namespace {

// The cache folder (and so every working folder) has a non-ASCII letter and a space in its
// name, as a user's home folder may.
constexpr const char* kCacheFolderName = "Zo\xC3\xAB cache";

// Keeps the log lines, without the time prefix.
class RecordingSystemInfo : public SystemInfo {
public:
    RecordingSystemInfo() : previous(gSystemInfo) { gSystemInfo = this; }
    ~RecordingSystemInfo() override { gSystemInfo = previous; }
    std::string GetComputerName() override { return "test"; }
    std::string GetPlatformName() override { return "OrvelTimeline2-Linux"; }
    std::string GetAppVersion() override { return "2.3.16"; }
    void Log(const std::string& text) override { lines.push_back(text.substr(text.find(": ") + 2)); }

    std::vector<std::string> lines;

private:
    SystemInfo* previous;
};

// The real platform, except that downloads are only recorded; a test finishes them by hand.
class FakeDownloadPlatform : public OVGTKPlatformServices {
public:
    struct Request {
        std::vector<OVDownloadableLinkData> links;
        std::function<void()> completion;
    };

    std::vector<std::string> DownloadFiles(std::vector<OVDownloadableLinkData> links,
                                           std::function<void()> completion) override
    {
        std::vector<std::string> ids;
        for (size_t i = 0; i < links.size(); ++i)
            ids.push_back(Guid::NewGuidString());
        requests.push_back({std::move(links), std::move(completion)});
        return ids;
    }
    void CancelDownloads(const std::vector<std::string>& ids) override
    {
        cancelled.insert(cancelled.end(), ids.begin(), ids.end());
    }

    std::vector<Request> requests;
    std::vector<std::string> cancelled;
};

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A file of that many bytes without writing them (a hole reads as zeros).
void MakeFileOfSize(const std::string& path, int64_t size)
{
    WriteWholeFile(path, "");
    std::filesystem::resize_file(path, static_cast<uintmax_t>(size));
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class DocumentAttachmentsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallTestPlatform(kCacheFolderName);
        sources = gPlatformServices->GetCachePath("sources-" + Guid::NewGuidString());
        document = std::make_unique<RecordingDocument>();
        OVDocumentError error;
        ASSERT_TRUE(document->NewFromTemplate(StandardTemplateXml("Basic"), error)) << error.message;
        for (const char* title : {"One", "Two", "Three"})
            events.push_back(document->AddEvent(title, "Blue", "", false, "1 Jan 2000", "1 day", "{}"));
        document->FlushEventGroup();
        document->calls.clear();
        folder = document->GetWorkingDirectory();
    }

    void TearDown() override
    {
        document.reset();
        std::error_code ignored;
        std::filesystem::remove_all(sources, ignored);
    }

    std::string Source(const std::string& name, const std::string& bytes)
    {
        const std::string path = sources + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        WriteWholeFile(path, bytes);
        return path;
    }

    std::string Id(int index) const { return events[index]->GetId().ToString(); }

    Guid AddLink(int index, const std::string& address)
    {
        const Guid id = Guid::NewGuid();
        document->GetTimeline()->AddEventLink(events[index]->GetId(), id, address, address, "Link " + address);
        return id;
    }

    bool HasLink(int index, const Guid& id) const
    {
        for (const OVExternalLink* link : events[index]->GetExternalLinks()) {
            if (link->GetId() == id)
                return true;
        }
        return false;
    }

    RecordingSystemInfo log;
    TestPreferences preferences;
    std::unique_ptr<RecordingDocument> document;
    std::vector<OVEvent*> events;
    std::string folder;
    std::string sources;
};

}  // namespace

// The size limit is inclusive; what cannot be copied (nothing there, a folder, a pipe) is refused
// with its log line, and nothing is attached or left in the working folder.
TEST_F(DocumentAttachmentsTest, SizeLimitAndSourcesThatCannotBeCopied)
{
    const std::string exact = sources + "/exact.bin";
    const std::string over = sources + "/over.bin";
    std::filesystem::create_directories(sources);
    MakeFileOfSize(exact, 52428800);
    MakeFileOfSize(over, 52428801);
    const std::string missing = sources + "/missing.png";
    const std::string directory = sources + "/folder.png";
    std::filesystem::create_directories(directory);
    const std::string pipe = sources + "/pipe.png";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    ASSERT_TRUE(document->AddAttachment(Id(0), exact, "exact"));
    ASSERT_EQ(events[0]->GetAttachments().size(), 1u);
    EXPECT_EQ(std::filesystem::file_size(folder + "/" + events[0]->GetAttachments()[0]->GetFilename()), 52428800u);
    EXPECT_TRUE(log.lines.empty());
    const std::vector<std::string> before = FolderEntries(folder);

    EXPECT_FALSE(document->AddAttachment(Id(1), over, "over"));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Could not attach file: " + over + "... file too big (50MB)");

    struct Case {
        const char* what;
        std::string source;
    };
    const Case cases[] = {{"missing", missing}, {"folder", directory}, {"pipe", pipe}, {"device", "/dev/zero"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.lines.clear();
        EXPECT_FALSE(document->AddAttachment(Id(1), c.source, "title"));
        EXPECT_FALSE(document->SetEventImage(Id(1), c.source, "title"));
        ASSERT_EQ(log.lines.size(), 2u);
        const std::string attachmentStart = "Could not copy attachment file: " + c.source + " to path: " + folder + "/";
        const std::string imageStart = "Could not copy image file: " + c.source + " to path: " + folder + "/";
        EXPECT_EQ(log.lines[0].substr(0, attachmentStart.size()), attachmentStart);
        EXPECT_EQ(log.lines[1].substr(0, imageStart.size()), imageStart);
        // The target named is a Guid name with the source's extension.
        EXPECT_EQ(log.lines[0].size(),
                  attachmentStart.size() + Guid::kTextLength + (c.source.ends_with(".png") ? 4 : 0));
    }
    EXPECT_TRUE(events[1]->GetAttachments().empty());
    EXPECT_EQ(events[1]->GetImage(), nullptr);
    EXPECT_EQ(FolderEntries(folder), before);

    // Images have no size limit.
    log.lines.clear();
    ASSERT_TRUE(document->SetEventImage(Id(2), over, "over"));
    EXPECT_EQ(std::filesystem::file_size(events[2]->GetImage()->GetFilePath()), 52428801u);
    EXPECT_TRUE(log.lines.empty());
}

// One file attached to three events is one copy; each event has its own attachment of it, all
// with one id and one stored name. An id naming nothing is passed over.
TEST_F(DocumentAttachmentsTest, OneFileAttachedToThreeEventsIsOneCopy)
{
    const std::vector<std::string> before = FolderEntries(folder);
    const std::string source = Source("Notes.txt", "the notes");
    ASSERT_TRUE(
        document->AddAttachment(Id(0) + "," + Guid::NewGuidString() + "," + Id(1) + ",," + Id(2), source, "Notes.txt"));

    std::vector<std::string> added;
    for (const std::string& name : FolderEntries(folder)) {
        if (std::find(before.begin(), before.end(), name) == before.end())
            added.push_back(name);
    }
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(ReadWholeFile(folder + "/" + added[0]), "the notes");
    for (const OVEvent* event : events) {
        ASSERT_EQ(event->GetAttachments().size(), 1u);
        const OVAttachment* attachment = event->GetAttachments()[0];
        EXPECT_EQ(attachment->GetFilename(), added[0]);
        EXPECT_EQ(attachment->GetId(), events[0]->GetAttachments()[0]->GetId());
        EXPECT_EQ(attachment->GetTitle(), "Notes.txt");
        EXPECT_EQ(attachment->GetFilePath(), folder + "/" + added[0]);
    }
    EXPECT_NE(events[0]->GetAttachments()[0], events[1]->GetAttachments()[0]);
    EXPECT_EQ(document->GetAttachmentFiles(), std::vector<std::string>{folder + "/" + added[0]});
}

// The stored name keeps only a short extension of the last path step (of an address, without
// query and fragment); anything else leaves the bare Guid text.
TEST_F(DocumentAttachmentsTest, StoredNamesKeepOnlyAShortExtensionOfTheLastStep)
{
    struct Case {
        const char* source;
        const char* extension;  // "" for none
    };
    const Case cases[] = {
        {"/home/u/Photo.JPG", "JPG"},
        {"/home/u/archive.tar.gz", "gz"},
        {"/home/u/my.docs/README", ""},
        {"C:\\Users\\u\\my.docs\\README", ""},
        {"https://example.invalid/img.png?w=1", "png"},
        {"https://example.invalid/img.png#top", "png"},
        {"https://example.invalid/a.b/img?x=y.png", ""},
        {"/home/u/x.", ""},
        {"/home/u/a.verylongextension", ""},
        {"/home/u/a.abcdefghij", "abcdefghij"},
        {"/home/u/a.b c", ""},
        {"/home/u/a.p\xC3\xA9g", ""},
        {"/home/u/a.png/", ""},
    };
    const Guid id = Guid::NewGuid();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const std::string expected =
            std::string(c.extension).empty() ? id.ToString() : id.ToString() + "." + c.extension;
        EXPECT_EQ(OVDocument::StoredFileName(id, c.source), expected);
    }

    // A file without an extension in a folder with a dot is copied under the bare Guid name.
    const std::string readme = Source("my.docs/README", "read me");
    ASSERT_TRUE(document->AddAttachment(Id(0), readme, "README"));
    const OVAttachment* attachment = events[0]->GetAttachments().at(0);
    EXPECT_EQ(attachment->GetFilename(), attachment->GetId().ToString());
    EXPECT_EQ(ReadWholeFile(folder + "/" + attachment->GetFilename()), "read me");

    ASSERT_TRUE(document->SetEventImage(Id(1), Source("Photo.JPG", "jpeg"), "Photo.JPG"));
    EXPECT_EQ(events[1]->GetImage()->GetFilename(), events[1]->GetImage()->GetId().ToString() + ".JPG");
}

// A "file://" link to an image is copied from the path without the scheme and goes; a link to a
// file that is not there stays, and the command still answers true.
TEST_F(DocumentAttachmentsTest, LocalImageLinksBecomeImages)
{
    const std::string image = Source("pics/a.png", "png bytes");
    const Guid copied = AddLink(0, "file://" + image);
    const Guid missing = AddLink(1, sources + "/pics/gone.png");
    const Guid notImage = AddLink(2, "file://" + Source("notes.txt", "text"));

    EXPECT_TRUE(document->AttachLocalImages());

    ASSERT_NE(events[0]->GetImage(), nullptr);
    EXPECT_EQ(ReadWholeFile(events[0]->GetImage()->GetFilePath()), "png bytes");
    EXPECT_EQ(events[0]->GetImage()->GetTitle(), "Link file://" + image);
    EXPECT_FALSE(HasLink(0, copied));
    EXPECT_EQ(events[1]->GetImage(), nullptr);
    EXPECT_TRUE(HasLink(1, missing));
    EXPECT_EQ(events[2]->GetImage(), nullptr);
    EXPECT_TRUE(HasLink(2, notImage));
    EXPECT_TRUE(ReadWholeFile(image) == "png bytes") << "the source stays where it was";
}

class DocumentDownloadTest : public DocumentAttachmentsTest {
protected:
    void SetUp() override
    {
        DocumentAttachmentsTest::SetUp();
        previous = gPlatformServices;
        gPlatformServices = &platform;
    }
    void TearDown() override
    {
        DocumentAttachmentsTest::TearDown();
        gPlatformServices = previous;
    }

    // Puts the bytes where the request's download of this address would have written them.
    static std::string Arrive(const FakeDownloadPlatform::Request& request, const std::string& url,
                              const std::string& bytes)
    {
        for (const OVDownloadableLinkData& link : request.links) {
            if (link.url == url) {
                WriteWholeFile(link.localPath, bytes);
                return link.localPath;
            }
        }
        ADD_FAILURE() << "no request for " << url;
        return {};
    }

    FakeDownloadPlatform platform;
    PlatformServices* previous = nullptr;
};

// The completion works on the links present when it runs: an event with an image gains an
// attachment, one without gains its image, a download that failed keeps its link, and a link
// removed meanwhile matches nothing. Two events linking one address both take the download.
TEST_F(DocumentDownloadTest, CompletionEmbedsWhatArrivedIntoTheLinksStillThere)
{
    ASSERT_TRUE(document->SetEventImage(Id(0), Source("own.png", "own"), "own"));
    const std::string a = "https://images.invalid/a.png";
    const std::string b = "https://images.invalid/b.jpg";
    const std::string failed = "https://images.invalid/failed.png";
    const std::string removed = "https://images.invalid/removed.png";
    const Guid linkA0 = AddLink(0, a);
    const Guid linkB1 = AddLink(1, b);
    const Guid linkFailed = AddLink(2, failed);

    document->AttachRemoteImages();
    ASSERT_EQ(platform.requests.size(), 1u);
    const FakeDownloadPlatform::Request request = platform.requests[0];
    ASSERT_EQ(request.links.size(), 3u);
    const std::string downloads = platform.GetCachePath("Downloads/");
    for (const OVDownloadableLinkData& link : request.links) {
        EXPECT_EQ(link.localPath.substr(0, downloads.size()), downloads);
        EXPECT_EQ(link.localPath.size(), downloads.size() + Guid::kTextLength + 4) << link.localPath;
    }
    EXPECT_EQ(document->GetPendingDownloadIds().size(), 3u);

    const std::string fileA = Arrive(request, a, "A");
    const std::string fileB = Arrive(request, b, "B");
    // A second event links the same address after the request: it shares the one download.
    const Guid linkA2Later = AddLink(2, a);
    request.completion();

    ASSERT_EQ(events[0]->GetAttachments().size(), 1u);
    EXPECT_EQ(ReadWholeFile(events[0]->GetAttachments()[0]->GetFilePath()), "A");
    EXPECT_EQ(ReadWholeFile(events[0]->GetImage()->GetFilePath()), "own");
    EXPECT_FALSE(HasLink(0, linkA0));
    ASSERT_NE(events[1]->GetImage(), nullptr);
    EXPECT_EQ(ReadWholeFile(events[1]->GetImage()->GetFilePath()), "B");
    EXPECT_EQ(events[1]->GetImage()->GetTitle(), "Link " + b);
    EXPECT_FALSE(HasLink(1, linkB1));
    // The failed download's link is event 2's first image link, so it is the one tried: kept.
    EXPECT_TRUE(HasLink(2, linkFailed));
    EXPECT_TRUE(HasLink(2, linkA2Later));
    EXPECT_EQ(events[2]->GetImage(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(fileA));
    EXPECT_FALSE(std::filesystem::exists(fileB));

    // Event 2's remaining link is the shared address once the failed one is gone.
    document->RemoveExternalLink(Id(2), linkFailed.ToString());
    const Guid linkRemoved = AddLink(1, removed);
    document->AttachRemoteImages();
    ASSERT_EQ(platform.requests.size(), 2u);
    const FakeDownloadPlatform::Request second = platform.requests[1];
    const std::string fileShared = Arrive(second, a, "shared");
    const std::string fileRemoved = Arrive(second, removed, "R");
    const OVEvent* three = events[2];
    const Guid sharedOwner = Guid::NewGuid();
    // Another event takes the same address, so two pairs match one download.
    document->GetTimeline()->AddEventLink(events[0]->GetId(), sharedOwner, a, a, "again");
    document->RemoveExternalLink(Id(1), linkRemoved.ToString());
    second.completion();
    ASSERT_NE(three->GetImage(), nullptr);
    EXPECT_EQ(ReadWholeFile(three->GetImage()->GetFilePath()), "shared");
    ASSERT_EQ(events[0]->GetAttachments().size(), 2u);
    EXPECT_EQ(ReadWholeFile(events[0]->GetAttachments()[1]->GetFilePath()), "shared");
    EXPECT_FALSE(std::filesystem::exists(fileShared));
    EXPECT_TRUE(std::filesystem::exists(fileRemoved)) << "a download no link matched stays";
}

// Two runs before the first completes: the first completion embeds and removes the link, the
// second finds no link. Destroying the document cancels every id it was given.
TEST_F(DocumentDownloadTest, SecondCompletionFindsNoLinkAndDestructionCancels)
{
    const std::string url = "https://images.invalid/twice.png";
    const Guid link = AddLink(1, url);
    document->AttachRemoteImages();
    document->AttachRemoteImages();
    ASSERT_EQ(platform.requests.size(), 2u);
    const std::string first = Arrive(platform.requests[0], url, "first");
    const std::string second = Arrive(platform.requests[1], url, "second");
    EXPECT_NE(first, second);

    platform.requests[0].completion();
    ASSERT_NE(events[1]->GetImage(), nullptr);
    const std::string imageName = events[1]->GetImage()->GetFilename();
    EXPECT_FALSE(HasLink(1, link));
    platform.requests[1].completion();
    EXPECT_EQ(events[1]->GetImage()->GetFilename(), imageName);
    EXPECT_EQ(ReadWholeFile(events[1]->GetImage()->GetFilePath()), "first");
    EXPECT_TRUE(std::filesystem::exists(second));

    // An empty list is still handed to the downloader.
    document->AttachRemoteImages();
    ASSERT_EQ(platform.requests.size(), 3u);
    EXPECT_TRUE(platform.requests[2].links.empty());

    const std::vector<std::string> pending = document->GetPendingDownloadIds();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_TRUE(platform.cancelled.empty());
    document.reset();
    EXPECT_EQ(platform.cancelled, pending);
    std::filesystem::remove(second);
}
