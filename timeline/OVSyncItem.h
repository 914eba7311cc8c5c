#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

#include "timeline/OVSyncStatus.h"

class OVSyncProject;
class XmlElement;

// The comparison of one mapped field of an item with its linked event.
struct OVSyncFieldState {
    std::string displayName;
    OVSyncStatus status = OVSyncStatusUnchanged;
    OVSyncResolution resolution = OVSyncResolutionUnchanged;
    std::string itemVal;
    std::string eventVal;
    bool singleLine = true;

    // The page's field object: every member always written.
    Json::Value ToJson() const;
};

// The status block of an item, rebuilt at every status computation.
struct OVSyncItemState {
    OVSyncStatus status = OVSyncStatusUnknown;
    std::string itemId;
    // The item's path, root first.
    std::string itemName;
    // The linked event's display id, ". " and title; empty for an unlinked item.
    std::string eventName;
    std::string eventDisplayId;
    // By timeline key; the start and end of the default range share the range property's id.
    std::map<std::string, OVSyncFieldState> fields;

    // The page's item status object: every member always written.
    Json::Value ToJson() const;
};

// One item of an outside writing project: a document, a folder or a group. Each connector
// derives its items from this base; the project owns the roots and every item owns its children.
// The sync engine looks items up by id at each use: pointers do not outlive a re-read.
class OVSyncItem {
public:
    OVSyncItem() = default;
    OVSyncItem(const OVSyncItem&) = delete;
    OVSyncItem& operator=(const OVSyncItem&) = delete;
    virtual ~OVSyncItem();

    std::string GetId() const { return id; }
    std::string GetTitle() const { return title; }
    std::string GetType() const { return type; }
    void SetType(const std::string& value) { type = value; }
    OVSyncItem* GetParent() const { return parent; }
    int32_t GetNumericId() const { return numericId; }
    OVSyncItemState& GetState() { return state; }
    const OVSyncItemState& GetState() const { return state; }

    // The value without surrounding "\r\n\t "; "" when the item has no such property.
    std::string GetProperty(const std::string& name) const;
    // Every stored property as stored, "Title" among them.
    const std::map<std::string, std::string>& GetProperties() const { return properties; }
    // Sets the title and then the "Title" property through the connector's SetProperty.
    void SetTitle(const std::string& text);
    // Only the "Title" property (the title) stays.
    void ResetProperties();
    // The titles from the root down to this item, joined by " > ".
    std::string GetPath() const;
    std::vector<OVSyncItem*> GetChildren() const { return children; }
    // The owned children, handed to a connector that re-reads a container and reuses them; the
    // item is left without children.
    std::vector<std::unique_ptr<OVSyncItem>> TakeChildren();
    // Position of the first child with the same id as `item` (another object with that id
    // counts); -1 when none.
    int32_t IndexOfChild(const OVSyncItem& item) const;

    // Writes the item's values (and its subtree) back into the project's own storage.
    virtual void WriteToXml(OVSyncProject& project) = 0;
    // An item whose content is still being read has status loading.
    virtual bool IsLoaded() const { return true; }
    // Exactly "Title" also sets the title.
    virtual void SetProperty(const std::string& name, const std::string& value);
    virtual void SetParent(OVSyncItem* item) { parent = item; }
    virtual void AddChild(std::unique_ptr<OVSyncItem> child) = 0;
    // An index below 0 or not below the number of children appends.
    virtual void InsertChild(std::unique_ptr<OVSyncItem> child, std::unique_ptr<XmlElement> element, int32_t index) = 0;
    virtual void InsertChild(std::unique_ptr<OVSyncItem> child, int32_t index) = 0;
    // The child's outside element and the child itself; nothing when `child` is not a child of
    // this item.
    virtual std::pair<std::unique_ptr<XmlElement>, std::unique_ptr<OVSyncItem>> RemoveChild(OVSyncItem* child) = 0;
    // Whether the id is still the one the item was created with before the outside application
    // answered with its own.
    virtual void SetProvisional(bool provisional) { static_cast<void>(provisional); }

    // Deeper parent chains than this are taken as broken (a cycle a connector made by mistake):
    // GetPath stops there rather than loop.
    static constexpr int kMaxDepth = 1000;

protected:
    // The connectors fill these.
    int32_t numericId = 0;
    std::string title;
    std::string type = "item";
    std::map<std::string, std::string> properties;
    std::string id;
    OVSyncItemState state;
    OVSyncItem* parent = nullptr;
    // The same objects, owned and in display order.
    std::vector<std::unique_ptr<OVSyncItem>> ownedChildren;
    std::vector<OVSyncItem*> children;

    // Lets the project rename an item (ChangeItemId).
    friend class OVSyncProject;
};
