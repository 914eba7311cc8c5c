#pragma once

#include <memory>
#include <string>

#include <json/value.h>

#include "foundation/JsonSerializable.h"

struct OVDocumentError;
class OVTimeline;
class XmlElement;

// Stand-in for the sync record of one outside project until the sync engine brings the full
// record (links, ignored items, settings) behind this interface. It keeps what it was read from
// (the JSON object, or the version-2 "Project" element) verbatim and writes it back unchanged,
// so a timeline saved meanwhile loses nothing of its sync state.
class OVSyncData : public JsonSerializable {
public:
    ~OVSyncData() override;

    // A record with that id and nothing else.
    static std::unique_ptr<OVSyncData> Create(const std::string& uniqueId);

    // The text under which the timeline keeps the record.
    const std::string& GetUniqueId() const { return uniqueId; }

    // Null with code 3 "Sync Data missing uniqueId" when the object has no "uniqueId".
    static std::unique_ptr<OVSyncData> FromJson(const Json::Value& value, OVTimeline& timeline, OVDocumentError& error);
    // The object as read (or {"uniqueId"} for a created record), "uniqueId" refreshed.
    Json::Value ToJson(const std::string& documentPath) const override;

    // From a version-2 "Project" element: the id is the "Name" child's text, "ulysses" when it
    // is empty; null with code 1 "OVSyncData missing Name element" without it.
    static std::unique_ptr<OVSyncData> FromXml(const XmlElement& element, OVTimeline& timeline, OVDocumentError& error);
    // A copy of the element read, or a "Project" element with the "Name" of a created record.
    std::unique_ptr<XmlElement> ToXml() const;

    // From a version-1 "Narrative" element: only its "Name" attribute is kept; null without it.
    static std::unique_ptr<OVSyncData> FromVersion1(const XmlElement& narrative, OVTimeline& timeline);

private:
    OVSyncData() = default;

    std::string uniqueId;
    std::unique_ptr<XmlElement> storedXml;
};
