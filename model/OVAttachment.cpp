/*
 * Reads an attachment from JSON, writes it back as JSON or XML, and works out where its file and
 * thumbnail lie. FromJson fills the fields first and calls SetAttachmentsFolder last, because both
 * paths are built from the filename. SafeFileName cuts the name on reading and again when the
 * paths are built, so a filename set in between is cut too. ToJson writes over the object FromJson
 * kept, and ToUIJson hands the page the derived paths.
 */
#include "model/OVAttachment.h"

#include <array>

#include "foundation/OVDocumentError.h"
#include "foundation/PlatformServices.h"
#include "foundation/TextUtils.h"
#include "foundation/XmlElement.h"
#include "model/ModelPlatform.h"
#include "template/TemplateReading.h"

namespace {

constexpr int32_t kMissingPathError = 3;
constexpr int kThumbnailWidth = 663;
constexpr int kThumbnailHeight = 519;
const char* const kThumbnailPrefix = "thumb_";

}  // namespace

std::string OVAttachment::SafeFileName(const std::string& name)
{
    std::string last = GetFileName(name);
    // The dot names mean the folder itself and its parent, so neither can name a file in it.
    if (last.empty() || last == "." || last == "..") {
        return {};
    }
    return last;
}

std::unique_ptr<OVAttachment> OVAttachment::FromJson(const Json::Value& object, OVTimelineLookup& /*timeline*/,
                                                     const std::string& /*documentPath*/,
                                                     const std::string& workingFolder, int32_t /*fileVersion*/,
                                                     OVDocumentError& error, bool makeThumbnail)
{
    std::unique_ptr<OVAttachment> made(new OVAttachment());
    // The setters pass this flag on with each change; it stays false until the fields are filled,
    // so loading is not recorded as undo steps.
    made->recordUndo = false;
    // Must be set before SetAttachmentsFolder runs below, which reads it.
    made->makeThumbnail = makeThumbnail;
    made->storedJson = object;
    made->SetId(TemplateReading::Has(object, "guid") ? Guid(TemplateReading::GetText(object, "guid"))
                                                     : Guid::NewGuid());
    if (TemplateReading::Has(object, "caption")) {
        made->SetCaption(TemplateReading::GetText(object, "caption"));
    }
    std::string stored;
    // "filename" wins when both keys are present. Either may hold a whole path: "/home/a/b.png" is
    // cut to "b.png" below.
    if (TemplateReading::Has(object, "filename")) {
        stored = TemplateReading::GetText(object, "filename");
    } else if (TemplateReading::Has(object, "absolutePath")) {
        stored = TemplateReading::GetText(object, "absolutePath");
    } else {
        TemplateReading::Fail(error, kMissingPathError, "Imported file missing path");
        return nullptr;
    }
    const std::string name = SafeFileName(stored);
    if (name.empty()) {
        error.details.push_back(kInvalidNameDetail);
        return nullptr;
    }
    made->SetFilename(name);
    // Without a stored title the cut name is shown, not the path it came from.
    made->SetTitle(TemplateReading::Has(object, "title") ? TemplateReading::GetText(object, "title") : name);
    made->SetAttachmentsFolder(workingFolder);
    made->recordUndo = true;
    return made;
}

Json::Value OVAttachment::ToJson(const std::string& /*documentPath*/) const
{
    // An attachment that was not read from JSON may hold no object yet, and jsoncpp sets members
    // by key only on an object or null.
    if (!storedJson.isObject()) {
        storedJson = Json::Value(Json::objectValue);
    }
    storedJson["guid"] = id.ToString();
    // On the next read this key takes precedence over an "absolutePath" carried along.
    storedJson["filename"] = filename;
    storedJson["title"] = title;
    storedJson["caption"] = caption;
    return storedJson;
}

std::unique_ptr<XmlElement> OVAttachment::ToXml(const std::string& /*documentPath*/) const
{
    std::unique_ptr<XmlElement> element = XmlElement::Create("Attachment");
    element->AddChild(XmlElement::Create("GUID", id));
    element->AddChild(XmlElement::Create("Filename", filename));
    element->AddChild(XmlElement::Create("Title", title));
    element->AddChild(XmlElement::Create("Caption", caption));
    return element;
}

bool OVAttachment::IsImage() const
{
    return IsImageFileName(filename);
}

bool OVAttachment::IsImageFileName(const std::string& name)
{
    // The entries have no dot, so they match an extension given without one.
    static constexpr std::array<const char*, 7> kImageExtensions{"jpg", "jpeg", "bmp", "png", "gif", "tiff", "svg"};
    const std::string extension = GetFileExtension(name);
    for (const char* image : kImageExtensions) {
        if (EqualsIgnoreCase(extension, image)) {
            return true;
        }
    }
    return false;
}

void OVAttachment::SetAttachmentsFolder(const std::string& folder)
{
    // Kept even when the name turns out unusable, since IsInWorkingFolder compares against it.
    workingFolder = folder;
    const std::string name = SafeFileName(filename);
    if (name.empty()) {
        filePath.clear();
        thumbnailPath.clear();
        return;
    }
    filePath = folder + "/" + name;
    if (IsImage()) {
        PlatformServices& platform = ModelPlatform();
        // For folder "/w" and name "a.png" the file is "/w/a.png" and the thumbnail
        // "/w/thumb_a.png".
        const std::string candidate = folder + "/" + kThumbnailPrefix + name;
        if (makeThumbnail && !platform.Exists(candidate)) {
            platform.ScaleImage(filePath, candidate, kThumbnailWidth, kThumbnailHeight);
        }
        // Asked again after scaling: the file's presence, not a result of ScaleImage, decides
        // whether the thumbnail is used. One left by an earlier run also serves when makeThumbnail
        // is false.
        if (platform.Exists(candidate)) {
            thumbnailPath = candidate;
            return;
        }
    }
    // Other files, and images without a thumbnail, stand in for their own.
    thumbnailPath = filePath;
}

bool OVAttachment::IsInWorkingFolder(const std::string& path) const
{
    std::string normalized = NormalizePathSeparators(path);
    ReplaceAll(normalized, "file://", "");
    // Without the first test, a bare name with an empty directory would match before a folder is
    // set. The directories are compared whole, so a file in a subfolder does not count.
    return !workingFolder.empty() && !SafeFileName(normalized).empty() &&
           GetDirectory(normalized) == NormalizePathSeparators(workingFolder);
}

void OVAttachment::ToUIJson(Json::Value& target) const
{
    // The page's keys differ from the stored ones: the id goes out as "linkId" and the title as
    // "description".
    target["linkId"] = id.ToString();
    target["filename"] = filename;
    // The local-file host reads a percent-encoded absolute path: a name holding "#", "?" or "%"
    // would otherwise reach it cut short or decoded into another name.
    target["thumbnailPath"] = ModelPlatform().GetLocalFileBaseUrl() + UrlEncode(thumbnailPath);
    target["filepath"] = filePath;
    target["description"] = title;
    target["caption"] = caption;
}
