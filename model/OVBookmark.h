#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <json/value.h>

#include "foundation/JsonSerializable.h"
#include "model/OVBookmark_Auto.h"

struct OVDocumentError;
class OVTimelineLookup;
class XmlElement;

// A named place in the timeline view: a position on the range and the zoom it was saved at.
class OVBookmark : public OVBookmark_Auto, public JsonSerializable {
public:
    // A bookmark lacking a member is dropped with a line in the details ("Bookmark without
    // name has been deleted", the first missing member only); the code stays as it was, so the
    // load goes on without it.
    static std::unique_ptr<OVBookmark> FromJson(const Json::Value& object, OVTimelineLookup& timeline,
                                                int32_t fileVersion, OVDocumentError& error);
    // Null with a message ("OVBookmark missing Name element") when "Name", "Timestamp" or
    // "UnitScale" is missing; a missing "GUID" gives a new Guid. The caller fails the file.
    static std::unique_ptr<OVBookmark> FromXml(const XmlElement& element, OVTimelineLookup& timeline,
                                               int32_t fileVersion, OVDocumentError& error);

    Json::Value ToJson(const std::string& documentPath) const override;
    std::unique_ptr<XmlElement> ToXml(const std::string& documentPath) const override;

private:
    friend class OVBookmark_Auto;
    OVBookmark() = default;
};
