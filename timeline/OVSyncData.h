#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <json/value.h>

#include "foundation/Guid.h"
#include "foundation/JsonSerializable.h"
#include "timeline/OVSyncLink.h"
#include "timeline/OVSyncSettings.h"

struct OVDocumentError;
class OVSyncItem;
class OVTimeline;
class XmlElement;

// What a timeline remembers of one outside project it was synchronised with: the links of events
// to items with their last synced values, what the user ignores, the binder's expanded items
// per tab and the project's settings. Owned by the timeline under the project's sync id; it owns
// its links and settings. Members and child elements it does not read are written back as read.
class OVSyncData : public JsonSerializable {
public:
    ~OVSyncData() override;

    // A record with that id and nothing else.
    static std::unique_ptr<OVSyncData> Create(const std::string& uniqueId);

    // The project's sync id, under which the timeline keeps the record.
    const std::string& GetUniqueId() const { return uniqueId; }
    const std::string& GetLastProjectPath() const { return lastProjectPath; }
    void SetLastProjectPath(const std::string& path) { lastProjectPath = path; }

    OVSyncSettings* GetSettings() const { return settings.get(); }
    void SetSettings(std::unique_ptr<OVSyncSettings> value);

    // Appends a link without looking for one of the same item.
    bool CreateLink(const std::string& itemId, const Guid& eventId);
    void AddLink(std::unique_ptr<OVSyncLink> link);
    // The first link of the item id (compared byte for byte), or null.
    OVSyncLink* FindLinkByItemId(const std::string& itemId) const;
    OVSyncLink* FindLinkByEventId(const Guid& eventId) const;
    // Removes the first link of the item id; false when there is none.
    bool RemoveLink(const std::string& itemId);
    std::vector<OVSyncLink*> GetLinks() const;

    // The outside application replaced an item's id: the first link, the ignore sets and the
    // expanded lists follow (an expanded item moves to the end of its list).
    void RenameItemId(const std::string& oldId, const std::string& newId);

    void SetItemIgnored(const std::string& id, bool ignored);
    void SetSubtreeIgnored(const std::string& id, bool ignored);
    void SetEventIgnored(const Guid& eventId, bool ignored);
    bool IsSubtreeIgnored(const std::string& id) const;
    bool IsEventIgnored(const Guid& eventId) const;
    // Ignored by id, by the settings' auto-ignore of items that are not documents, or because the
    // item or an ancestor heads an ignored subtree.
    bool IsItemIgnored(const OVSyncItem& item) const;
    const std::set<std::string>& GetIgnoredItems() const { return ignoredItems; }
    const std::set<std::string>& GetIgnoredSubtrees() const { return ignoredSubtrees; }
    const std::set<Guid>& GetIgnoredEvents() const { return ignoredEvents; }

    void SetExpandedItems(const std::vector<std::string>& ids, int32_t tab);
    std::map<int32_t, std::vector<std::string>> GetExpandedItemsPerTab() const { return expandedItemsPerTab; }

    // Null with code 3 "Sync Data missing uniqueId" when the object has no "uniqueId". A link
    // that does not read is left out, its error in `error`; so is an "expandedItemsPerTab"
    // member whose name is not a decimal 32-bit number. Members of another type than expected
    // throw the JSON library's exception, as everywhere in the document reader.
    static std::unique_ptr<OVSyncData> FromJson(const Json::Value& value, OVTimeline& timeline, OVDocumentError& error);
    Json::Value ToJson(const std::string& documentPath) const override;

    // From a version-2 record: the id is the "Name" child's text, "ulysses" when it is empty;
    // null with code 1 "OVSyncData missing Name element" without it. Links that do not read are
    // left out, their error in `error`.
    static std::unique_ptr<OVSyncData> FromXml(const XmlElement& element, OVTimeline& timeline, OVDocumentError& error);
    // A "SyncData" element; the timeline's writer names it as its file form wants.
    std::unique_ptr<XmlElement> ToXml() const;

    // From a first-version "Narrative" element, after its events were read; null when it lacks
    // its name, its date format or its elements.
    static std::unique_ptr<OVSyncData> FromVersion1(const XmlElement& narrative, OVTimeline& timeline);

private:
    OVSyncData() = default;

    std::string uniqueId;
    std::string lastProjectPath;
    std::vector<std::unique_ptr<OVSyncLink>> links;
    std::set<std::string> ignoredItems;
    std::set<std::string> ignoredSubtrees;
    std::set<Guid> ignoredEvents;
    std::map<int32_t, std::vector<std::string>> expandedItemsPerTab;
    std::unique_ptr<OVSyncSettings> settings;
    // Child elements read by nobody, written back after ours.
    std::vector<std::unique_ptr<XmlElement>> otherXml;
};
