#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "foundation/Guid.h"
#include "foundation/JsonSerializable.h"

struct OVDocumentError;
class OVTimeline;
class XmlElement;

// The link of one timeline event to one outside item, with each mapped field's value at the
// last synchronisation. Members and child elements it does not read are written back as read.
class OVSyncLink : public JsonSerializable {
public:
    ~OVSyncLink() override;

    static std::unique_ptr<OVSyncLink> Create(const std::string& itemId, const Guid& eventId);

    const std::string& GetItemId() const { return itemId; }
    void SetItemId(const std::string& value) { itemId = value; }
    const Guid& GetEventId() const { return eventId; }

    // The value without surrounding "\r\n\t "; "" when none is stored.
    std::string GetSyncValue(const std::string& fieldId) const;
    void SetSyncValue(const std::string& fieldId, const std::string& value);
    // Forgets the field's value, as if none had been stored.
    void RemoveSyncValue(const std::string& fieldId) { syncValues.erase(fieldId); }
    const std::map<std::string, std::string>& GetSyncValues() const { return syncValues; }

    const std::string& GetLastItemName() const { return lastItemName; }
    void SetLastItemName(const std::string& value) { lastItemName = value; }
    const std::string& GetLastItemFullPath() const { return lastItemFullPath; }
    void SetLastItemFullPath(const std::string& value) { lastItemFullPath = value; }
    const std::string& GetLastItemQuicklookPath() const { return lastItemQuicklookPath; }
    void SetLastItemQuicklookPath(const std::string& value) { lastItemQuicklookPath = value; }
    const std::string& GetLastItemOpenPath() const { return lastItemOpenPath; }
    void SetLastItemOpenPath(const std::string& value) { lastItemOpenPath = value; }

    // Null with code 3 "Sync link missing itemId" or "Sync link missing eventId".
    static std::unique_ptr<OVSyncLink> FromJson(const Json::Value& value, OVDocumentError& error);
    Json::Value ToJson(const std::string& documentPath) const override;

    // Null with code 1 "OVSyncLink missing SyncItemId element" or "OVSyncLink missing EventId
    // element". A numeric "EventId" names an event of a version-2 file through the timeline.
    static std::unique_ptr<OVSyncLink> FromXml(const XmlElement& element, const OVTimeline& timeline,
                                               OVDocumentError& error);
    std::unique_ptr<XmlElement> ToXml() const;

    // From a first-version "NarrativeElement"; null when it lacks the item or the event.
    static std::unique_ptr<OVSyncLink> FromVersion1(const XmlElement& element, const OVTimeline& timeline);

private:
    OVSyncLink() = default;

    std::string itemId;
    Guid eventId;
    std::map<std::string, std::string> syncValues;
    std::string lastItemName;
    std::string lastItemFullPath;
    std::string lastItemQuicklookPath;
    std::string lastItemOpenPath;
    // Child elements read by nobody, written back after ours.
    std::vector<std::unique_ptr<XmlElement>> otherXml;
};
