#include "model/OVExternalLink.h"

#include "foundation/OVDocumentError.h"
#include "foundation/PathExistenceScope.h"
#include "foundation/PlatformServices.h"
#include "foundation/Regex.h"
#include "foundation/TextUtils.h"
#include "foundation/XmlElement.h"
#include "model/ModelPlatform.h"
#include "template/TemplateReading.h"

namespace {

// Codes passed to TemplateReading::Fail, one for each input format.
constexpr int32_t kJsonLinkError = 3;
constexpr int32_t kXmlLinkError = 1;
const char* const kFilePrefix = "file://";

// A scheme: word characters or hyphens, a colon, then two characters each "/" or "\". "C:\a"
// has one separator after the colon and so is a path, not a scheme.
const Regex& SchemePattern()
{
    // Built once, on first use. Group 1 is the scheme without its colon, which UpdatePaths
    // compares with "file".
    static const Regex pattern(R"(^([\w-]+):[/\\]{2})");
    return pattern;
}

// The query at the end of a path: "?" and one or more characters other than "?".
std::string QueryOf(const std::string& text)
{
    // Only the last "?" counts: "/a?b?c" gives "?c", and "/a?" gives nothing, since at least one
    // character must follow.
    static const Regex pattern(R"(\?[^\?]+$)");
    Regex::Match match;
    if (!pattern.Search(text, match)) {
        return {};
    }
    return std::string(Regex::GroupText(text, match, 0));
}

std::string WithoutFilePrefix(std::string text)
{
    ReplaceAll(text, kFilePrefix, "");
    return text;
}

// Only an absolute path names a file here: a stored Windows path ("C:/docs/a.txt") or a bare
// name would otherwise be looked up in whatever folder the program was started from.
bool ExistsOnDisk(PlatformServices& platform, const std::string& path)
{
    return !path.empty() && path[0] == '/' && PathExistenceScope::Exists(platform, path);
}

// The relative path to `target`, keeping a folder's closing "/": a query follows it ("/a/?q"),
// and "../a?q" would name another file when the link is next resolved.
std::string RelativeTo(PlatformServices& platform, const std::string& baseFolder, const std::string& target)
{
    std::string relative = platform.MakeRelativePath(baseFolder, target);
    // An empty result stays empty, because adding "/" to it would name the root folder.
    if (!target.empty() && target.back() == '/' && !relative.empty() && relative.back() != '/') {
        relative += '/';
    }
    return relative;
}

}  // namespace

// Returns null and fills error if either path is missing; a missing guid, caption or title is
// tolerated. The relative path must be set before the title, whose default is taken from it.
std::unique_ptr<OVExternalLink> OVExternalLink::FromJson(const Json::Value& object, OVTimelineLookup& /*timeline*/,
                                                         const std::string& documentPath,
                                                         const std::string& /*workingFolder*/, int32_t /*fileVersion*/,
                                                         OVDocumentError& error)
{
    std::unique_ptr<OVExternalLink> made(new OVExternalLink());
    made->recordUndo = false;
    // Keeps the whole object, so that keys this class does not know are written back by ToJson.
    made->storedJson = object;
    made->SetId(TemplateReading::Has(object, "guid") ? Guid(TemplateReading::GetText(object, "guid"))
                                                     : Guid::NewGuid());
    if (TemplateReading::Has(object, "caption")) {
        made->SetCaption(TemplateReading::GetText(object, "caption"));
    }
    if (!TemplateReading::Has(object, "relativePath")) {
        TemplateReading::Fail(error, kJsonLinkError, "External link missing relative path");
        return nullptr;
    }
    made->SetRelativePath(TemplateReading::GetText(object, "relativePath"));
    if (!TemplateReading::Has(object, "absolutePath")) {
        TemplateReading::Fail(error, kJsonLinkError, "External link missing absolute path");
        return nullptr;
    }
    made->SetAbsolutePath(TemplateReading::GetText(object, "absolutePath"));
    std::string title = TemplateReading::Has(object, "title") ? TemplateReading::GetText(object, "title")
                                                              : GetFileName(made->relativePath);
    PlatformServices& platform = ModelPlatform();
    if (!platform.IsWebUrl(made->absolutePath) && title == made->absolutePath) {
        title = GetFileName(made->absolutePath);
    }
    made->SetTitle(title);
    made->UpdatePaths(documentPath, false);
    made->recordUndo = true;
    return made;
}

// Checks both required elements before filling the link. The title is stored in Description, and
// its default comes from the absolute path, where FromJson uses the relative one. The caption is
// not part of the XML form.
std::unique_ptr<OVExternalLink> OVExternalLink::FromXml(const XmlElement& element, OVTimelineLookup& /*timeline*/,
                                                        const std::string& documentPath,
                                                        const std::string& /*workingFolder*/, int32_t /*fileVersion*/,
                                                        OVDocumentError& error)
{
    std::unique_ptr<OVExternalLink> made(new OVExternalLink());
    made->recordUndo = false;
    const XmlElement* guid = element.FindChild("GUID");
    const Guid id = guid ? guid->GetGuid() : Guid::NewGuid();
    const XmlElement* relative = element.FindChild("RelativePath");
    if (!relative) {
        TemplateReading::Fail(error, kXmlLinkError, "OVExternalLink missing RelativePath element");
        return nullptr;
    }
    const XmlElement* absolute = element.FindChild("AbsolutePath");
    if (!absolute) {
        TemplateReading::Fail(error, kXmlLinkError, "OVExternalLink missing AbsolutePath element");
        return nullptr;
    }
    const XmlElement* description = element.FindChild("Description");
    std::string title = description ? description->GetText() : GetFileName(absolute->GetText());
    made->SetId(id);
    made->SetAbsolutePath(absolute->GetText());
    made->SetRelativePath(relative->GetText());
    if (!ModelPlatform().IsWebUrl(made->absolutePath) && title == made->absolutePath) {
        title = GetFileName(made->absolutePath);
    }
    made->SetTitle(title);
    made->UpdatePaths(documentPath, false);
    made->recordUndo = true;
    return made;
}

Json::Value OVExternalLink::ToJson(const std::string& documentPath) const
{
    UpdatePaths(documentPath, true);
    // JsonCpp accepts text keys only on an object or a null value, so anything else is replaced by
    // an empty object first.
    if (!storedJson.isObject()) {
        storedJson = Json::Value(Json::objectValue);
    }
    storedJson["guid"] = id.ToString();
    storedJson["absolutePath"] = absolutePath;
    storedJson["relativePath"] = relativePath;
    storedJson["title"] = title;
    storedJson["caption"] = caption;
    return storedJson;
}

std::unique_ptr<XmlElement> OVExternalLink::ToXml(const std::string& documentPath) const
{
    UpdatePaths(documentPath, true);
    std::unique_ptr<XmlElement> element = XmlElement::Create("ExternalLink");
    element->AddChild(XmlElement::Create("GUID", id));
    element->AddChild(XmlElement::Create("AbsolutePath", absolutePath));
    element->AddChild(XmlElement::Create("RelativePath", relativePath));
    element->AddChild(XmlElement::Create("Description", title));
    return element;
}

void OVExternalLink::UpdatePaths(const std::string& documentPath, bool writing) const
{
    PlatformServices& platform = ModelPlatform();
    std::string document = documentPath;
    ReplaceAll(document, "\\", "/");
    ReplaceAll(document, kFilePrefix, "");
    const std::string baseFolder = platform.GetDirectory(document);

    if (platform.IsWebUrl(absolutePath)) {
        return;
    }
    Regex::Match scheme;
    if (!SchemePattern().Search(absolutePath, scheme)) {
        absolutePath = kFilePrefix + absolutePath;
    } else if (!EqualsIgnoreCase(std::string(Regex::GroupText(absolutePath, scheme, 1)), "file")) {
        relativePath = absolutePath;
        return;
    }

    std::string target = WithoutFilePrefix(absolutePath);
    // The query is no part of the file name, so it is set aside for the disk check and put back
    // afterwards: "/a/b.html?x=1" is looked up as "/a/b.html".
    const std::string query = QueryOf(target);
    if (!query.empty()) {
        ReplaceAll(target, query, "");
    }
    if (writing && ExistsOnDisk(platform, target)) {
        relativePath = RelativeTo(platform, baseFolder, target) + query;
        return;
    }
    if (!relativePath.empty()) {
        const std::string relativeQuery = QueryOf(relativePath);
        std::string relative = relativePath;
        if (!relativeQuery.empty()) {
            ReplaceAll(relative, relativeQuery, "");
        }
        const std::string resolved = WithoutFilePrefix(platform.ResolveRelativePath(baseFolder, relative));
        if (ExistsOnDisk(platform, resolved)) {
            // Uses the relative path's own query, since the resolved file came from that path.
            absolutePath = kFilePrefix + resolved + relativeQuery;
            return;
        }
    }
    // Reached with an existing target only when reading, after the relative path has led nowhere;
    // writing has already tested it above.
    if (ExistsOnDisk(platform, target)) {
        relativePath = RelativeTo(platform, baseFolder, target) + query;
        return;
    }
    if (writing) {
        // A link found nowhere keeps its paths, written with "/" (Windows reads them too).
        ReplaceAll(absolutePath, "\\", "/");
        ReplaceAll(relativePath, "\\", "/");
    }
}

bool OVExternalLink::IsWebLink() const
{
    return ModelPlatform().IsWebUrl(absolutePath);
}

// Fills the given object with the link's display data. A web link is not looked up and so never
// counts as broken; a file link does unless an absolute path starting with "/" exists.
void OVExternalLink::ToUIJson(Json::Value& target) const
{
    PlatformServices& platform = ModelPlatform();
    const bool webLink = IsWebLink();
    target["linkId"] = id.ToString();
    target["filename"] = platform.GetFileName(absolutePath);
    target["filepath"] = absolutePath;
    target["description"] = title;
    target["caption"] = caption;
    target["isWebLink"] = webLink;
    target["isBrokenLink"] = !webLink && !ExistsOnDisk(platform, WithoutFilePrefix(absolutePath));
}

void OVExternalLink::DidLoad()
{
    if (!SchemePattern().Search(absolutePath)) {
        absolutePath = kFilePrefix + absolutePath;
    }
}
