#include "app/OVRecentFileList.h"

#include <algorithm>
#include <memory>

#include "foundation/OVDocumentError.h"
#include "foundation/TextUtils.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"

namespace {

// Paths from Windows, or typed by hand, may hold "\"; the list keeps one form
// so the same file is not listed twice.
std::string WithSlashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

}  // namespace

OVRecentFileList::OVRecentFileList(const std::string& filePath, const std::string& extension) : extension(extension)
{
    maximumCount = 10;
    Load(filePath);
}

void OVRecentFileList::Load(const std::string& filePath)
{
    OVDocumentError error;
    std::unique_ptr<XmlDocument> document = XmlDocument::ReadFile(filePath, error);
    if (document != nullptr && document->GetRoot() != nullptr) {
        paths.clear();
        for (const XmlElement* child : document->GetRoot()->FindChildren("RecentFile")) {
            paths.push_back(WithSlashes(child->GetText()));
        }
    }
    TrimToMaximum();
    this->filePath = filePath;
}

void OVRecentFileList::AddPath(const std::string& path)
{
    // Extensions are ASCII; a locale's own case rules (Turkish dotless i) must
    // not turn ".ORVELZIP" away.
    if (!extension.empty() && ToUpperAscii(GetFileExtension(path)) != ToUpperAscii(extension)) {
        return;
    }
    std::string normalized = WithSlashes(path);
    auto found = std::find(paths.begin(), paths.end(), normalized);
    if (found != paths.end()) {
        paths.erase(found);
    }
    paths.insert(paths.begin(), std::move(normalized));
    TrimToMaximum();
}

void OVRecentFileList::RemovePath(const std::string& path)
{
    auto found = std::find(paths.begin(), paths.end(), WithSlashes(path));
    if (found != paths.end()) {
        paths.erase(found);
    }
    TrimToMaximum();
}

void OVRecentFileList::TrimToMaximum()
{
    if (maximumCount >= 0 && paths.size() > static_cast<size_t>(maximumCount)) {
        paths.resize(static_cast<size_t>(maximumCount));
    }
}
