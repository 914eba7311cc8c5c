/*
 * Builds links and changes their fields: each setter hands its field, the new value, a label and a
 * change kind to ModelKit::Set together with the undo flag. Create goes through the same setters
 * with that flag off and turns it on last, so that filling a new link does not count as an edit to
 * undo.
 */
#include "model/OVExternalLink_Auto.h"

#include "model/OVExternalLink.h"
#include "template/ModelKit.h"

OVExternalLink_Auto::OVExternalLink_Auto() : ChangeNotifier(this) {}

std::unique_ptr<OVExternalLink> OVExternalLink_Auto::Create(const Guid& id, const std::string& absolutePath,
                                                            const std::string& relativePath, const std::string& title,
                                                            const std::string& caption)
{
    // Plain new, because the constructor is private and open to this class only as a friend;
    // std::make_unique could not call it.
    std::unique_ptr<OVExternalLink> made(new OVExternalLink());
    made->recordUndo = false;
    made->SetId(id);
    made->SetAbsolutePath(absolutePath);
    made->SetRelativePath(relativePath);
    made->SetTitle(title);
    made->SetCaption(caption);
    made->DidLoad();
    made->recordUndo = true;
    return made;
}

void OVExternalLink_Auto::SetId(const Guid& value)
{
    ModelKit::Set<&OVExternalLink_Auto::SetId>(this, recordUndo, id, value, "ExternalLink Id", kId);
}

void OVExternalLink_Auto::SetAbsolutePath(const std::string& value)
{
    ModelKit::Set<&OVExternalLink_Auto::SetAbsolutePath>(this, recordUndo, absolutePath, value,
                                                         "ExternalLink AbsolutePath", kAbsolutePath);
}

void OVExternalLink_Auto::SetRelativePath(const std::string& value)
{
    ModelKit::Set<&OVExternalLink_Auto::SetRelativePath>(this, recordUndo, relativePath, value,
                                                         "ExternalLink RelativePath", kRelativePath);
}

void OVExternalLink_Auto::SetTitle(const std::string& value)
{
    ModelKit::Set<&OVExternalLink_Auto::SetTitle>(this, recordUndo, title, value, "ExternalLink Title", kTitle);
}

void OVExternalLink_Auto::SetCaption(const std::string& value)
{
    ModelKit::Set<&OVExternalLink_Auto::SetCaption>(this, recordUndo, caption, value, "ExternalLink Caption", kCaption);
}
