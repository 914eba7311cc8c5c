/*
 * Keeps an outside item's title, properties and tree consistent, and turns its comparison state
 * into JSON. The title is held both as a member and as the "Title" property, and the base
 * SetProperty updates the two together. Children are held in an owning list and a list of plain
 * pointers, so code that empties one must empty the other.
 */
#include "timeline/OVSyncItem.h"

#include "foundation/TextUtils.h"
#include "foundation/XmlElement.h"

namespace {

const char* const kTrimmed = "\r\n\t ";
const char* const kPathSeparator = " > ";

}  // namespace

Json::Value OVSyncFieldState::ToJson() const
{
    Json::Value out(Json::objectValue);
    out["displayName"] = displayName;
    out["status"] = StatusKey(status);
    out["resolution"] = ResolutionName(resolution);
    out["itemVal"] = itemVal;
    out["eventVal"] = eventVal;
    out["singleLine"] = singleLine;
    return out;
}

Json::Value OVSyncItemState::ToJson() const
{
    Json::Value out(Json::objectValue);
    out["itemId"] = itemId;
    out["itemName"] = itemName;
    out["eventName"] = eventName;
    out["eventDisplayId"] = eventDisplayId;
    out["status"] = StatusKey(status);
    out["displayStatus"] = StatusText(status);
    // Assigning an object first makes "fields" an empty object rather than null when no field was
    // compared.
    Json::Value& fieldObject = out["fields"] = Json::Value(Json::objectValue);
    for (const auto& [key, field] : fields) {
        fieldObject[key] = field.ToJson();
    }
    return out;
}

OVSyncItem::~OVSyncItem()
{
    // Children first, without recursion: a project's tree may be as deep as its file.
    std::vector<std::unique_ptr<OVSyncItem>> pending = std::move(ownedChildren);
    children.clear();
    while (!pending.empty()) {
        std::unique_ptr<OVSyncItem> item = std::move(pending.back());
        pending.pop_back();
        // Handing the grandchildren over before `item` dies leaves its own destructor nothing to
        // walk. With A > B > C, destroying A takes B, moves C to the list, frees B childless, then
        // frees C.
        for (auto& child : item->ownedChildren) {
            pending.push_back(std::move(child));
        }
        item->ownedChildren.clear();
        item->children.clear();
    }
}

std::string OVSyncItem::GetProperty(const std::string& name) const
{
    auto found = properties.find(name);
    return found == properties.end() ? std::string() : TrimCopy(found->second, kTrimmed);
}

void OVSyncItem::SetTitle(const std::string& text)
{
    // Set directly as well, because SetProperty is virtual and an override need not reach the base
    // version.
    title = text;
    SetProperty("Title", text);
}

void OVSyncItem::ResetProperties()
{
    properties.clear();
    properties["Title"] = title;
}

std::string OVSyncItem::GetPath() const
{
    std::vector<const OVSyncItem*> chain;
    // Collects from this item upwards, so a cycle yields the 1000 nearest entries and the path
    // then starts at the last one collected.
    for (const OVSyncItem* item = this; item && static_cast<int>(chain.size()) < kMaxDepth; item = item->parent) {
        chain.push_back(item);
    }
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (it != chain.rbegin()) {
            path += kPathSeparator;
        }
        path += (*it)->title;
    }
    return path;
}

std::vector<std::unique_ptr<OVSyncItem>> OVSyncItem::TakeChildren()
{
    // The taken children still point to this item as their parent until the caller gives them
    // another.
    children.clear();
    std::vector<std::unique_ptr<OVSyncItem>> taken = std::move(ownedChildren);
    ownedChildren.clear();
    return taken;
}

int32_t OVSyncItem::IndexOfChild(const OVSyncItem& item) const
{
    for (size_t i = 0; i < children.size(); ++i) {
        if (children[i]->id == item.id) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

void OVSyncItem::SetProperty(const std::string& name, const std::string& value)
{
    properties[name] = value;
    if (name == "Title") {
        title = value;
    }
}
