// Files copied into the document: attachments, event images, and the commands that turn links
// to local or web images into embedded images. Copies lie directly in the working folder under a
// new Guid name; the model keeps only that name.

#include <cstdint>
#include <string>
#include <vector>

#include "document/OVDocument.h"
#include "foundation/Guid.h"
#include "foundation/PlatformServices.h"
#include "foundation/SystemInfo.h"
#include "foundation/TextUtils.h"
#include "model/OVEvent.h"
#include "model/OVExternalLink.h"
#include "timeline/OVTimeline.h"

namespace {

constexpr const char* kThumbnailPrefix = "thumb_";
constexpr const char* kDownloadFolderName = "Downloads/";
constexpr int kThumbnailWidth = 663;
constexpr int kThumbnailHeight = 519;
constexpr int64_t kBytesPerMegabyte = 1048576;
constexpr size_t kLongestExtension = 10;

bool IsAsciiLetterOrDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The extension a stored copy keeps, or empty. Only the last path step counts ("my.docs/README"
// has none), an address loses its query and fragment first, and only a short run of ASCII
// letters and digits is kept, so a stored name never carries a separator, a space or a text
// the local-file host or the zip writer would have to treat specially.
std::string KeptExtension(const std::string& source)
{
    std::string path = source;
    if (HasUrlScheme(path)) {
        const size_t end = path.find_first_of("?#");
        if (end != std::string::npos) {
            path.erase(end);
        }
    }
    const size_t separator = path.find_last_of("/\\");
    const std::string step = separator == std::string::npos ? path : path.substr(separator + 1);
    const size_t dot = step.rfind('.');
    if (dot == std::string::npos) {
        return {};
    }
    const std::string extension = step.substr(dot + 1);
    if (extension.empty() || extension.size() > kLongestExtension) {
        return {};
    }
    for (char c : extension) {
        if (!IsAsciiLetterOrDigit(c)) {
            return {};
        }
    }
    return extension;
}

}  // namespace

std::string OVDocument::StoredFileName(const Guid& id, const std::string& source)
{
    const std::string extension = KeptExtension(source);
    return extension.empty() ? id.ToString() : id.ToString() + "." + extension;
}

bool OVDocument::AddAttachment(const std::string& ids, const std::string& source, const std::string& title)
{
    auto group = MakeEventGroup();
    if (!timeline) {
        return false;
    }
    PlatformServices& platform = *gPlatformServices;
    const int64_t size = platform.GetFileSize(source);
    if (size > maximumAttachmentSize) {
        LogTimestamped("Could not attach file: " + source + "... file too big (" +
                       std::to_string(size / kBytesPerMegabyte) + "MB)");
        return false;
    }
    const Guid attachmentId = Guid::NewGuid();
    const std::string folder = GetWorkingDirectory();
    const std::string storedName = StoredFileName(attachmentId, source);
    const std::string target = folder + "/" + storedName;
    if (!platform.CopyFile(source, target)) {
        LogTimestamped("Could not copy attachment file: " + source + " to path: " + target);
        return false;
    }
    for (const Guid& eventId : ParseGuidList(ids, ",")) {
        timeline->AddEventAttachment(eventId, attachmentId, storedName, title, folder);
    }
    return true;
}

bool OVDocument::SetEventImage(const std::string& ids, const std::string& source, const std::string& title)
{
    auto group = MakeEventGroup();
    if (!timeline) {
        return false;
    }
    PlatformServices& platform = *gPlatformServices;
    const Guid imageId = Guid::NewGuid();
    const std::string folder = GetWorkingDirectory();
    const std::string storedName = StoredFileName(imageId, source);
    const std::string target = folder + "/" + storedName;
    if (!platform.CopyFile(source, target)) {
        LogTimestamped("Could not copy image file: " + source + " to path: " + target);
        return false;
    }
    // The platform has no scaler; the image then stands for its own thumbnail.
    platform.ScaleImage(target, folder + "/" + kThumbnailPrefix + storedName, kThumbnailWidth, kThumbnailHeight);
    for (const Guid& eventId : ParseGuidList(ids, ",")) {
        timeline->SetEventImage(eventId, imageId, storedName, title, folder);
    }
    return true;
}

bool OVDocument::AttachLocalImages()
{
    auto group = MakeEventGroup();
    if (!timeline) {
        return true;
    }
    for (const auto& [eventId, link] : timeline->CollectLocalImageLinks()) {
        // Taken before the link can go.
        const std::string path = StripUrlScheme(link->GetAbsolutePath());
        const std::string title = link->GetTitle();
        const std::string linkId = link->GetId().ToString();
        const std::string eventText = eventId.ToString();
        if (SetEventImage(eventText, path, title)) {
            RemoveExternalLink(eventText, linkId);
        }
    }
    return true;
}

void OVDocument::AttachRemoteImages()
{
    if (!timeline) {
        return;
    }
    PlatformServices& platform = *gPlatformServices;
    const std::string folder = platform.GetCachePath(kDownloadFolderName);
    std::vector<OVDownloadableLinkData> links;
    for (const auto& [eventId, link] : timeline->CollectRemoteImageLinks()) {
        const std::string& url = link->GetAbsolutePath();
        links.push_back({url, folder + StoredFileName(Guid::NewGuid(), url)});
    }
    // The completion works on its own copy of the requests; the document's destruction cancels
    // the downloads, so it never runs for a document that is gone.
    std::vector<std::string> ids = platform.DownloadFiles(links, [this, links] { AttachDownloadedLinks(links); });
    pendingDownloadIds.insert(pendingDownloadIds.end(), ids.begin(), ids.end());
}

void OVDocument::AttachDownloadedLinks(const std::vector<OVDownloadableLinkData>& requested)
{
    auto group = MakeEventGroup();
    if (!timeline) {
        return;
    }
    PlatformServices& platform = *gPlatformServices;
    // Removed only after every pair had its turn: two events linking one address both take the
    // one download.
    std::vector<std::string> used;
    for (const auto& [eventId, link] : timeline->CollectRemoteImageLinks()) {
        const OVDownloadableLinkData* match = nullptr;
        for (const OVDownloadableLinkData& entry : requested) {
            if (entry.url == link->GetAbsolutePath()) {
                match = &entry;
                break;
            }
        }
        // A failed download leaves no file.
        if (match == nullptr || !platform.Exists(match->localPath)) {
            continue;
        }
        const std::string title = link->GetTitle();
        const std::string linkId = link->GetId().ToString();
        const std::string eventText = eventId.ToString();
        const OVEvent* event = timeline->GetEvent(eventId);
        const bool ok = event && event->GetImage() ? AddAttachment(eventText, match->localPath, title)
                                                   : SetEventImage(eventText, match->localPath, title);
        if (ok) {
            RemoveExternalLink(eventText, linkId);
        }
        used.push_back(match->localPath);
    }
    for (const std::string& path : used) {
        platform.Remove(path);
    }
}

std::vector<std::string> OVDocument::GetAttachmentFiles() const
{
    return timeline ? timeline->CollectDocumentFiles() : std::vector<std::string>();
}

void OVDocument::RemoveExternalLink(const std::string& ids, const std::string& linkId)
{
    auto group = MakeEventGroup();
    if (!timeline) {
        return;
    }
    const Guid link(linkId);
    for (const Guid& eventId : ParseGuidList(ids, ",")) {
        timeline->RemoveEventLink(eventId, link);
    }
}
