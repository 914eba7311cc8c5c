#pragma once

#include <map>
#include <memory>
#include <string>

#include <json/value.h>

#include "foundation/JsonSerializable.h"

class OVTimeline;
class XmlElement;

// The user's choices for synchronising a timeline with one outside project: which outside field
// goes with which timeline field, the format of dates written as text, and whether items that
// are not text documents are ignored. Owned by the project's sync record.
class OVSyncSettings : public JsonSerializable {
public:
    // Outside field id to timeline key, in ascending order of the id.
    using Mapping = std::map<std::string, std::string>;

    static std::unique_ptr<OVSyncSettings> Create(const Mapping& mappedProperties, const std::string& dateFormat,
                                                  bool autoIgnoreNonText);
    // The fields of timelines converted from first-version files, onto their fixed template.
    static std::unique_ptr<OVSyncSettings> CreateVersion1Defaults(const std::string& dateFormat);

    // Members of another type than expected throw the JSON library's exception, as everywhere in
    // the document reader. The whole object is kept, so members read by nobody are written back.
    static std::unique_ptr<OVSyncSettings> FromJson(const Json::Value& value);
    Json::Value ToJson(const std::string& documentPath) const override;
    Json::Value ToJson() const { return ToJson(std::string()); }

    // The version-2 "Settings" element; the timeline turns first-version field references
    // ("OrvelName") into today's keys. A "Property" without "SyncName" is skipped.
    static std::unique_ptr<OVSyncSettings> FromXml(const XmlElement& element, const OVTimeline& timeline);
    std::unique_ptr<XmlElement> ToXml() const;

    const Mapping& GetMappedProperties() const { return mappedProperties; }
    const std::string& GetDateFormat() const { return dateFormat; }
    bool GetAutoIgnoreNonText() const { return autoIgnoreNonText; }

    // The smallest outside field id mapped to the timeline key; "" when none. Keys that hold a
    // Guid match whatever the case of its letters.
    std::string FindSyncName(const std::string& timelineKey) const;

private:
    OVSyncSettings() = default;

    Mapping mappedProperties;
    std::string dateFormat;
    bool autoIgnoreNonText = false;
};

// Whether two timeline keys name the same field: equal texts, or the same "Start_"/"End_" prefix
// (or none) before two texts of one Guid, whatever the case of its hexadecimal letters.
bool SameTimelineKey(const std::string& a, const std::string& b);
