#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <json/value.h>

#include "foundation/JsonSerializable.h"
#include "model/OVExternalLink_Auto.h"

struct OVDocumentError;
class OVTimelineLookup;
class XmlElement;

// A link from an event to a file or folder on disk, a web page or another address. A file is
// kept twice, as an absolute "file://" address and relative to the document's folder, and the
// two are brought into agreement on every read and write, so that a document moved together
// with its files still finds them (also one made on Windows: "\" and drive letters are read).
class OVExternalLink : public OVExternalLink_Auto, public JsonSerializable {
public:
    // Null with code 3 when "relativePath" (tested first) or "absolutePath" is missing.
    static std::unique_ptr<OVExternalLink> FromJson(const Json::Value& object, OVTimelineLookup& timeline,
                                                    const std::string& documentPath, const std::string& workingFolder,
                                                    int32_t fileVersion, OVDocumentError& error);
    // Null with code 1 when "RelativePath" or "AbsolutePath" is missing. This form has no caption.
    static std::unique_ptr<OVExternalLink> FromXml(const XmlElement& element, OVTimelineLookup& timeline,
                                                   const std::string& documentPath, const std::string& workingFolder,
                                                   int32_t fileVersion, OVDocumentError& error);

    // Both writers first bring the paths up to date for `documentPath` (UpdatePaths, writing).
    Json::Value ToJson(const std::string& documentPath) const override;
    std::unique_ptr<XmlElement> ToXml(const std::string& documentPath) const override;

    // Reading: a relative path that leads to an existing file wins and moves the absolute path
    // there. Writing: an existing absolute target wins and the relative path is made again from
    // the document's folder. A web address changes nothing; another scheme copies the absolute
    // path into the relative one. Records no undo action and notifies nobody.
    void UpdatePaths(const std::string& documentPath, bool writing) const;
    // The absolute path begins with "http://" or "https://" in any case.
    bool IsWebLink() const;
    void ToUIJson(Json::Value& target) const;

    // A path without a scheme becomes a "file://" address.
    void DidLoad() override;

private:
    friend class OVExternalLink_Auto;
    OVExternalLink() = default;
};
