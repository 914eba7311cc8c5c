/*
 * Builds attachments from given values and sends every field change through ModelKit::Set,
 * together with the undo flag, a label and the change kind. Create keeps recording off until the
 * object is filled.
 */
#include "model/OVAttachment_Auto.h"

#include "model/OVAttachment.h"
#include "template/ModelKit.h"

OVAttachment_Auto::OVAttachment_Auto() : ChangeNotifier(this) {}

std::unique_ptr<OVAttachment> OVAttachment_Auto::Create(const Guid& id, const std::string& filename,
                                                        const std::string& title, const std::string& caption)
{
    // The constructor is private and open to this class as a friend, which std::make_unique is
    // not.
    std::unique_ptr<OVAttachment> made(new OVAttachment());
    made->recordUndo = false;
    made->SetId(id);
    made->SetFilename(filename);
    made->SetTitle(title);
    made->SetCaption(caption);
    // Runs once all four fields are set and before recording starts. Create itself sets no folder;
    // the paths come from SetAttachmentsFolder.
    made->DidLoad();
    made->recordUndo = true;
    return made;
}

void OVAttachment_Auto::SetId(const Guid& value)
{
    ModelKit::Set<&OVAttachment_Auto::SetId>(this, recordUndo, id, value, "Attachment Id", kId);
}

void OVAttachment_Auto::SetFilename(const std::string& value)
{
    ModelKit::Set<&OVAttachment_Auto::SetFilename>(this, recordUndo, filename, value, "Attachment Filename", kFilename);
}

void OVAttachment_Auto::SetTitle(const std::string& value)
{
    ModelKit::Set<&OVAttachment_Auto::SetTitle>(this, recordUndo, title, value, "Attachment Title", kTitle);
}

void OVAttachment_Auto::SetCaption(const std::string& value)
{
    ModelKit::Set<&OVAttachment_Auto::SetCaption>(this, recordUndo, caption, value, "Attachment Caption", kCaption);
}
