#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <json/value.h>

#include "foundation/JsonSerializable.h"
#include "model/OVAttachment_Auto.h"

struct OVDocumentError;
class OVTimelineLookup;
class XmlElement;

// A file copied into the document: it lies directly in the working folder, next to
// "timeline.json", under its Filename. An image also has a thumbnail there ("thumb_" + name).
//
// A file name read from a document is only ever a name: its last step is kept, so "../../x"
// names "x" in the working folder and never a file outside it, which the package would
// otherwise collect, a removal delete, or the page load.
class OVAttachment : public OVAttachment_Auto, public JsonSerializable {
public:
    // Written to the details when a name has no usable last step ("", "." or "..").
    static constexpr const char* kInvalidNameDetail = "Attachment without a valid file name has been deleted";

    // Null with code 3 "Imported file missing path" when neither "filename" nor "absolutePath"
    // is present; null with a details line (the code unchanged) when the name is unusable.
    // `makeThumbnail` is true for an event's image.
    static std::unique_ptr<OVAttachment> FromJson(const Json::Value& object, OVTimelineLookup& timeline,
                                                  const std::string& documentPath, const std::string& workingFolder,
                                                  int32_t fileVersion, OVDocumentError& error, bool makeThumbnail);

    // Keys the reader did not write, such as "absolutePath", are carried along unchanged.
    Json::Value ToJson(const std::string& documentPath) const override;
    std::unique_ptr<XmlElement> ToXml(const std::string& documentPath) const override;

    // By the extension of the file name (jpg, jpeg, bmp, png, gif, tiff, svg in any case).
    bool IsImage() const;
    // The same test on any file name or address.
    static bool IsImageFileName(const std::string& name);
    // The paths inside `folder`; for an event's image the platform is asked for a thumbnail
    // (at most 663 by 519) when there is none yet. A name without a usable last step leaves
    // both paths empty.
    void SetAttachmentsFolder(const std::string& folder);
    std::string GetFilePath() const { return filePath; }
    std::string GetThumbnailPath() const { return thumbnailPath; }
    // The path lies directly in the folder given to SetAttachmentsFolder.
    bool IsInWorkingFolder(const std::string& path) const;
    void ToUIJson(Json::Value& target) const;

    // The usable last step of a stored name, or empty.
    static std::string SafeFileName(const std::string& name);

private:
    friend class OVAttachment_Auto;
    OVAttachment() = default;

    std::string filePath;
    std::string thumbnailPath;
    bool makeThumbnail = false;
    std::string workingFolder;
};
