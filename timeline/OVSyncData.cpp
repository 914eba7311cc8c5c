/*
 * Holds what one sync project has recorded about a timeline: links between items and events,
 * ignored ids, expanded items per tab and optional settings. A record comes from Create or from
 * one of three loaders (JSON, XML, version 1), is changed through the setters, and goes out
 * through ToJson or ToXml. Each of those two formats carries its own leftovers: members or
 * elements this code does not read are stored at load and put back when the same format is
 * written, but do not cross to the other one. Links are owned here, and the lookups hand out plain
 * pointers into that ownership.
 */
#include "timeline/OVSyncData.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>

#include "foundation/DictionaryFile.h"
#include "foundation/OVDocumentError.h"
#include "foundation/TextUtils.h"
#include "foundation/XmlElement.h"
#include "timeline/OVSyncItem.h"
#include "timeline/OVTimeline.h"
#include "timeline/SyncRecordXml.h"

namespace {

constexpr int32_t kJsonError = 3;
constexpr int32_t kXmlError = 1;
// Records written by the Ulysses connector before it had an id of its own.
const char* const kDefaultProjectId = "ulysses";

// The members FromJson strips from the stored leftovers because ToJson writes them itself. It
// matters most for "settings", which is written only when there are settings: left in the
// leftovers, an old value would come back after SetSettings(nullptr). A member newly read and
// written here belongs in this list too.
const char* const kJsonMembers[] = {"uniqueId",    "lastProjectPath", "ignoreEvents",        "ignoreSubtrees",
                                    "ignoreItems", "links",           "expandedItemsPerTab", "settings"};

// A tab number as the JSON form names it: decimal, a "-" for negative numbers, nothing else.
bool ReadTab(std::string_view text, int32_t& tab)
{
    const char* end = text.data() + text.size();
    auto [stop, fault] = std::from_chars(text.data(), end, tab);
    // The whole text must be used up: "12a" parses as 12 but stops at the "a" and is refused. "+3"
    // and " 3" fail to parse, and "3000000000" is out of range for 32 bits.
    return !text.empty() && fault == std::errc() && stop == end;
}

// Guids go in as their text form, other values as they are. An empty set gives an empty array, not
// null.
template <typename Set>
Json::Value ArrayOf(const Set& items)
{
    Json::Value out(Json::arrayValue);
    for (const auto& item : items) {
        if constexpr (std::is_same_v<typename Set::value_type, Guid>) {
            out.append(item.ToString());
        } else {
            out.append(item);
        }
    }
    return out;
}

void ReadStrings(const Json::Value& array, std::set<std::string>& into)
{
    // A missing member arrives here as a null value, which iterates as empty, so callers need not
    // test for it. Duplicates collapse in the set.
    for (const Json::Value& element : array) {
        into.insert(element.asString());
    }
}

void SetMembership(std::set<std::string>& set, const std::string& id, bool member)
{
    if (member) {
        set.insert(id);
    } else {
        set.erase(id);
    }
}

void Rename(std::set<std::string>& set, const std::string& oldId, const std::string& newId)
{
    // The new id goes in only if the old one was there, so renaming an item that was not in the
    // set does not add it. If both ids were members, they merge into one.
    if (set.erase(oldId) > 0) {
        set.insert(newId);
    }
}

}  // namespace

OVSyncData::~OVSyncData() = default;

std::unique_ptr<OVSyncData> OVSyncData::Create(const std::string& uniqueId)
{
    std::unique_ptr<OVSyncData> made(new OVSyncData());
    made->uniqueId = uniqueId;
    return made;
}

// Frees the settings held before. Null is allowed: IsItemIgnored then skips its test of the item
// type, and both writers leave the settings out.
void OVSyncData::SetSettings(std::unique_ptr<OVSyncSettings> value)
{
    settings = std::move(value);
}

bool OVSyncData::CreateLink(const std::string& itemId, const Guid& eventId)
{
    // No check for an existing link of the same item or event is made; with duplicates, the
    // lookups return the one added first.
    links.push_back(OVSyncLink::Create(itemId, eventId));
    return true;
}

void OVSyncData::AddLink(std::unique_ptr<OVSyncLink> link)
{
    // Null is dropped here so that the loaders can pass on the result of reading a link directly;
    // the loops over the links call through them without a test.
    if (link) {
        links.push_back(std::move(link));
    }
}

// The pointer stays owned by this object and is good until its link is removed. Null when no link
// has the id.
OVSyncLink* OVSyncData::FindLinkByItemId(const std::string& itemId) const
{
    for (const auto& link : links) {
        if (link->GetItemId() == itemId) {
            return link.get();
        }
    }
    return nullptr;
}

OVSyncLink* OVSyncData::FindLinkByEventId(const Guid& eventId) const
{
    for (const auto& link : links) {
        if (link->GetEventId() == eventId) {
            return link.get();
        }
    }
    return nullptr;
}

bool OVSyncData::RemoveLink(const std::string& itemId)
{
    auto found =
        std::find_if(links.begin(), links.end(), [&](const auto& link) { return link->GetItemId() == itemId; });
    if (found == links.end()) {
        return false;
    }
    // Destroys the link, so pointers to it from the lookups or GetLinks must not be used
    // afterwards. Only the first match goes.
    links.erase(found);
    return true;
}

std::vector<OVSyncLink*> OVSyncData::GetLinks() const
{
    // A separate list, so a caller can add or remove links while walking it, as long as it does
    // not touch a link already removed.
    std::vector<OVSyncLink*> copy;
    copy.reserve(links.size());
    for (const auto& link : links) {
        copy.push_back(link.get());
    }
    return copy;
}

// Carries an item's new id into every place that refers to it: its link, both ignore sets and the
// expanded lists.
void OVSyncData::RenameItemId(const std::string& oldId, const std::string& newId)
{
    if (OVSyncLink* link = FindLinkByItemId(oldId)) {
        link->SetItemId(newId);
    }
    Rename(ignoredItems, oldId, newId);
    Rename(ignoredSubtrees, oldId, newId);
    for (auto& [tab, ids] : expandedItemsPerTab) {
        // The renamed id moves to the end of its list, and repeats of it become one: renaming "a"
        // to "x" in [a, b, a, c] gives [b, c, x]. A list without the old id keeps its order and
        // contents.
        const auto end = std::remove(ids.begin(), ids.end(), oldId);
        if (end != ids.end()) {
            ids.erase(end, ids.end());
            ids.push_back(newId);
        }
    }
}

void OVSyncData::SetItemIgnored(const std::string& id, bool ignored)
{
    SetMembership(ignoredItems, id, ignored);
}

void OVSyncData::SetSubtreeIgnored(const std::string& id, bool ignored)
{
    SetMembership(ignoredSubtrees, id, ignored);
}

void OVSyncData::SetEventIgnored(const Guid& eventId, bool ignored)
{
    if (ignored) {
        ignoredEvents.insert(eventId);
    } else {
        ignoredEvents.erase(eventId);
    }
}

bool OVSyncData::IsSubtreeIgnored(const std::string& id) const
{
    return ignoredSubtrees.count(id) > 0;
}

bool OVSyncData::IsEventIgnored(const Guid& eventId) const
{
    return ignoredEvents.count(eventId) > 0;
}

bool OVSyncData::IsItemIgnored(const OVSyncItem& item) const
{
    if (ignoredItems.count(item.GetId()) > 0) {
        return true;
    }
    // With this setting on, an item whose type is not "document", in any letter case, counts as
    // ignored without being in a set.
    if (settings && settings->GetAutoIgnoreNonText() && !EqualsIgnoreCase(item.GetType(), "document")) {
        return true;
    }
    // The walk starts at the item itself, so the root of an ignored subtree is ignored along with
    // what lies below it. The depth limit ends the walk even if the parents form a loop.
    int depth = 0;
    for (const OVSyncItem* at = &item; at && depth < OVSyncItem::kMaxDepth; at = at->GetParent(), ++depth) {
        if (ignoredSubtrees.count(at->GetId()) > 0) {
            return true;
        }
    }
    return false;
}

void OVSyncData::SetExpandedItems(const std::vector<std::string>& ids, int32_t tab)
{
    // Replaces the tab's whole list. An empty list still leaves an entry for the tab, which both
    // writers put out.
    expandedItemsPerTab[tab] = ids;
}

std::unique_ptr<OVSyncData> OVSyncData::FromJson(const Json::Value& value, OVTimeline& /*timeline*/,
                                                 OVDocumentError& error)
{
    // The object test has to come first, since isMember may not be asked of an array or a plain
    // value. A missing "uniqueId" is the one condition here that refuses the record; other absent
    // members leave their part empty.
    if (!value.isObject() || !value.isMember("uniqueId")) {
        error.code = kJsonError;
        error.message = "Sync Data missing uniqueId";
        return nullptr;
    }
    std::unique_ptr<OVSyncData> made(new OVSyncData());
    made->uniqueId = value["uniqueId"].asString();
    made->lastProjectPath = value.get("lastProjectPath", "").asString();
    for (const Json::Value& element : value["ignoreEvents"]) {
        made->ignoredEvents.insert(SyncRecordXml::EventGuid(element.asString()));
    }
    ReadStrings(value["ignoreItems"], made->ignoredItems);
    ReadStrings(value["ignoreSubtrees"], made->ignoredSubtrees);
    for (const Json::Value& element : value["links"]) {
        // A link that comes back null is skipped and the rest of the record still loads.
        made->AddLink(OVSyncLink::FromJson(element, error));
    }
    if (value.isMember("settings")) {
        made->settings = OVSyncSettings::FromJson(value["settings"]);
    }
    const Json::Value& expanded = value["expandedItemsPerTab"];
    if (expanded.isObject()) {
        for (auto it = expanded.begin(); it != expanded.end(); ++it) {
            int32_t tab = 0;
            // A foreign file's name that is no tab number is left out rather than guessed at.
            if (!ReadTab(it.name(), tab)) {
                continue;
            }
            // Names that parse to the same number, such as "1" and "01", add to one list.
            std::vector<std::string>& ids = made->expandedItemsPerTab[tab];
            for (const Json::Value& id : *it) {
                ids.push_back(id.asString());
            }
        }
    }
    // Only what nobody reads is kept; ours is written fresh.
    made->storedJson = value;
    for (const char* member : kJsonMembers) {
        made->storedJson.removeMember(member);
    }
    return made;
}

Json::Value OVSyncData::ToJson(const std::string& documentPath) const
{
    // Starts from the leftovers of a JSON load, so the members set below replace or join them. A
    // record made another way has none and starts from an empty object.
    Json::Value out = storedJson.isObject() ? storedJson : Json::Value(Json::objectValue);
    out["uniqueId"] = uniqueId;
    out["lastProjectPath"] = lastProjectPath;
    out["ignoreEvents"] = ArrayOf(ignoredEvents);
    out["ignoreSubtrees"] = ArrayOf(ignoredSubtrees);
    out["ignoreItems"] = ArrayOf(ignoredItems);
    Json::Value& linkArray = out["links"] = Json::Value(Json::arrayValue);
    for (const auto& link : links) {
        linkArray.append(link->ToJson(documentPath));
    }
    Json::Value& expanded = out["expandedItemsPerTab"] = Json::Value(Json::objectValue);
    for (const auto& [tab, ids] : expandedItemsPerTab) {
        Json::Value& list = expanded[std::to_string(tab)] = Json::Value(Json::arrayValue);
        for (const std::string& id : ids) {
            list.append(id);
        }
    }
    if (settings) {
        out["settings"] = settings->ToJson(documentPath);
    }
    return out;
}

std::unique_ptr<OVSyncData> OVSyncData::FromXml(const XmlElement& element, OVTimeline& timeline, OVDocumentError& error)
{
    const XmlElement* name = element.FindChild("Name");
    if (!name) {
        error.code = kXmlError;
        error.message = "OVSyncData missing Name element";
        return nullptr;
    }
    std::unique_ptr<OVSyncData> made(new OVSyncData());
    // An empty Name element is accepted and takes the default id, which is then written on the
    // next save; only a missing element is an error.
    made->uniqueId = name->GetText().empty() ? std::string(kDefaultProjectId) : name->GetText();
    if (const XmlElement* path = element.FindChild("LastProjectPath")) {
        made->lastProjectPath = path->GetText();
    }
    if (const XmlElement* events = element.FindChild("IgnoreEvents")) {
        for (const XmlElement* id : events->FindChildren("EventGUID")) {
            made->ignoredEvents.insert(SyncRecordXml::EventGuid(id->GetText()));
        }
        // Events may also be named by an older number, which the timeline turns into a Guid. ToXml
        // writes only the EventGUID form.
        for (const XmlElement* number : events->FindChildren("EventID")) {
            made->ignoredEvents.insert(timeline.GetLegacyObjectGuid(number->GetInt()));
        }
    }
    if (const XmlElement* subtrees = element.FindChild("IgnoreSyncItemSubtrees")) {
        for (const XmlElement* id : subtrees->FindChildren("ItemID")) {
            made->ignoredSubtrees.insert(id->GetText());
        }
    }
    if (const XmlElement* items = element.FindChild("IgnoreSyncItems")) {
        for (const XmlElement* id : items->FindChildren("ItemID")) {
            made->ignoredItems.insert(id->GetText());
        }
    }
    if (const XmlElement* linkGroup = element.FindChild("EventItemLinks")) {
        for (const XmlElement* link : linkGroup->FindChildren("Link")) {
            made->AddLink(OVSyncLink::FromXml(*link, timeline, error));
        }
    }
    if (const XmlElement* settings = element.FindChild("Settings")) {
        made->settings = OVSyncSettings::FromXml(*settings, timeline);
    }
    if (const XmlElement* expanded = element.FindChild("ExpandedItemsPerTab")) {
        for (const XmlElement* tab : expanded->FindChildren("Tab")) {
            const XmlAttribute* index = tab->FindAttribute("Index");
            // A tab without an Index counts as tab 0, and several elements for one tab add to the
            // same list.
            std::vector<std::string>& ids = made->expandedItemsPerTab[index ? index->GetInt() : 0];
            for (const XmlElement* item : tab->FindChildren("Item")) {
                ids.push_back(item->GetText());
            }
        }
    }
    // These names must match the elements read above and written by ToXml. One left out would be
    // written twice, once fresh and once as a copy; one listed but not read would be lost on
    // saving.
    made->otherXml =
        SyncRecordXml::CopyOthers(element, {"Name", "LastProjectPath", "IgnoreEvents", "IgnoreSyncItemSubtrees",
                                            "IgnoreSyncItems", "EventItemLinks", "Settings", "ExpandedItemsPerTab"});
    return made;
}

std::unique_ptr<XmlElement> OVSyncData::ToXml() const
{
    std::unique_ptr<XmlElement> element = XmlElement::Create("SyncData");
    element->AddChild("Name", uniqueId);
    element->AddChild("LastProjectPath", lastProjectPath);
    XmlElement* events = element->AddChild("IgnoreEvents");
    for (const Guid& id : ignoredEvents) {
        events->AddChild(XmlElement::Create("EventGUID", id));
    }
    XmlElement* subtrees = element->AddChild("IgnoreSyncItemSubtrees");
    for (const std::string& id : ignoredSubtrees) {
        subtrees->AddChild("ItemID", id);
    }
    XmlElement* items = element->AddChild("IgnoreSyncItems");
    for (const std::string& id : ignoredItems) {
        items->AddChild("ItemID", id);
    }
    XmlElement* linkGroup = element->AddChild("EventItemLinks");
    for (const auto& link : links) {
        linkGroup->AddChild(link->ToXml());
    }
    // Unlike the groups around it, which are written even when empty, this element appears only
    // when there are settings.
    if (settings) {
        element->AddChild(settings->ToXml());
    }
    XmlElement* expanded = element->AddChild("ExpandedItemsPerTab");
    for (const auto& [tab, ids] : expandedItemsPerTab) {
        XmlElement* tabElement = expanded->AddChild("Tab");
        tabElement->AddAttribute("Index", std::to_string(tab));
        for (const std::string& id : ids) {
            tabElement->AddChild("Item", id);
        }
    }
    SyncRecordXml::AppendCopies(*element, otherXml);
    return element;
}

// Builds a record from a version 1 narrative, or returns null, with no error reported, when the
// name, the dictionary, the elements or the last date format is absent. Ignored ids and expanded
// items start empty.
std::unique_ptr<OVSyncData> OVSyncData::FromVersion1(const XmlElement& narrative, OVTimeline& timeline)
{
    const XmlAttribute* name = narrative.FindAttribute("Name");
    const XmlElement* dictionaryElement = narrative.FindChild("ExportDictionary");
    const XmlElement* elements = narrative.FindChild("NarrativeElements");
    if (!name || !dictionaryElement || !elements) {
        return nullptr;
    }
    const FLLibrary::FLData dateFormat = DictionaryFile(*dictionaryElement).Get("LAST_DATE_FORMAT");
    if (!dateFormat.HasValue()) {
        return nullptr;
    }
    std::unique_ptr<OVSyncData> made = Create(name->GetValue());
    made->settings = OVSyncSettings::CreateVersion1Defaults(dateFormat.GetValue());
    for (const XmlElement* element : elements->FindChildren("NarrativeElement")) {
        made->AddLink(OVSyncLink::FromVersion1(*element, timeline));
    }
    return made;
}
