#include "foundation/RecentFileList.h"

#include <memory>

#include "foundation/OVDocumentError.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"

void RecentFileList::SaveToFile(const std::string& path) const
{
    std::unique_ptr<XmlElement> root = XmlElement::Create("RecentFileList");
    for (const std::string& file : paths)
        root->AddChild("RecentFile", file);
    const XmlDocument document(std::move(root));
    // The record is dropped: a list that cannot be written is not worth interrupting the user.
    OVDocumentError ignored;
    document.WriteFile(path, ignored);
}
