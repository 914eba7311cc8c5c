// The timeline's edits of an event's image, attachments and links to files and web pages.

#include "model/OVAttachment.h"
#include "model/OVExternalLink.h"
#include "timeline/OVTimeline.h"

namespace {

// A new attachment in `folder` under the plain file name of `filename`, as the readers keep
// it; null for a name without a usable last step (a path or ".." would lead outside the
// document's working folder).
std::unique_ptr<OVAttachment> MakeAttachment(const Guid& attachmentId, const std::string& filename,
                                             const std::string& title, const std::string& folder)
{
    // The cleaned name, not the caller's filename, is what the attachment is created with, so the
    // test for an empty result has to come before Create.
    const std::string name = OVAttachment::SafeFileName(filename);
    if (name.empty()) {
        return nullptr;
    }
    std::unique_ptr<OVAttachment> attachment = OVAttachment_Auto::Create(attachmentId, name, title, std::string());
    attachment->SetAttachmentsFolder(folder);
    return attachment;
}

}  // namespace

// Puts a new image on the event. An unknown event id or an unusable file name ends the call before
// SetImageOwned, so the image the event already has stays in place.
void OVTimeline::SetEventImage(const Guid& eventId, const Guid& attachmentId, const std::string& filename,
                               const std::string& title, const std::string& attachmentsFolder)
{
    OVEvent* event = GetEvent(eventId);
    if (!event) {
        return;
    }
    if (std::unique_ptr<OVAttachment> image = MakeAttachment(attachmentId, filename, title, attachmentsFolder)) {
        // release() hands the object over to the event; the unique_ptr must not keep it, or it
        // would be deleted at the end of this block.
        event->SetImageOwned(image.release());
    }
}

void OVTimeline::RemoveEventImage(const Guid& eventId)
{
    if (OVEvent* event = GetEvent(eventId)) {
        // Passing null leaves the event without an image.
        event->SetImageOwned(nullptr);
    }
}

void OVTimeline::AddEventAttachment(const Guid& eventId, const Guid& attachmentId, const std::string& filename,
                                    const std::string& title, const std::string& attachmentsFolder)
{
    OVEvent* event = GetEvent(eventId);
    if (!event) {
        return;
    }
    if (std::unique_ptr<OVAttachment> attachment = MakeAttachment(attachmentId, filename, title, attachmentsFolder)) {
        event->AddAttachmentOwned(attachment.release());
    }
}

void OVTimeline::RemoveEventAttachment(const Guid& eventId, const Guid& attachmentId)
{
    OVEvent* event = GetEvent(eventId);
    // An unknown event and an id the event doesn't hold both end up as null here, so either one
    // makes the call a no-op. The lookup goes through the event, so another event's attachment is
    // not reached.
    if (OVAttachment* attachment = event ? event->FindAttachment(attachmentId) : nullptr) {
        event->RemoveAttachment(attachment);
    }
}

void OVTimeline::RenameEventAttachment(const Guid& eventId, const Guid& attachmentId, const std::string& text)
{
    OVEvent* event = GetEvent(eventId);
    if (OVAttachment* attachment = event ? event->FindAttachment(attachmentId) : nullptr) {
        // Changes only the title; the file name set at creation is not touched.
        attachment->SetTitle(text);
    }
}

void OVTimeline::AddEventLink(const Guid& eventId, const Guid& linkId, const std::string& absolutePath,
                              const std::string& relativePath, const std::string& title)
{
    if (OVEvent* event = GetEvent(eventId)) {
        // Unlike attachments, links skip MakeAttachment: both paths are passed on as given, and
        // the event takes ownership.
        event->AddExternalLinkOwned(
            OVExternalLink_Auto::Create(linkId, absolutePath, relativePath, title, std::string()).release());
    }
}

void OVTimeline::RemoveEventLink(const Guid& eventId, const Guid& linkId)
{
    OVEvent* event = GetEvent(eventId);
    if (OVExternalLink* link = event ? event->FindExternalLink(linkId) : nullptr) {
        event->RemoveExternalLink(link);
    }
}
