// The inspector's data for the selected events: the first event's page form, cut down to what
// every selected event shares, with the edit permissions of the whole selection.

#include "viewmodel/InspectorData.h"

#include <string>
#include <vector>

#include <json/value.h>

#include "foundation/Guid.h"
#include "foundation/TextUtils.h"
#include "model/OVAttachment.h"
#include "model/OVEntity.h"
#include "model/OVEvent.h"
#include "model/OVEventDependency.h"
#include "model/OVExternalLink.h"
#include "model/OVRelationship.h"
#include "model/OVValue.h"
#include "template/OVDateRangeSpan.h"
#include "template/OVIntegerRangeSpan.h"
#include "template/OVProperty.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeValue.h"
#include "template/OVTemplate.h"
#include "timeline/OVSyncData.h"
#include "timeline/OVSyncLink.h"
#include "timeline/OVTimeline.h"

namespace {

// Replaces only the shown name; SyncProjectName still gets the empty stored name, so no
// placeholder text enters the path.
constexpr const char* kUnsyncedItemName = "<Sync needed to read name>";
// Shown in place of an entity's age when the selected events give it different ages.
constexpr const char* kMultipleValues = "[Multiple Values]";
// Both joins the parts and recognises the tail to cut off, so the two uses must share this one
// constant.
constexpr const char* kPathSeparator = " > ";

// A text member of an object; "" when the member is missing or not a text, so a damaged record
// cannot make the JSON library throw.
std::string TextMember(const Json::Value& object, const char* key)
{
    // Looking up a key in a value that is neither an object nor null raises an error in the JSON
    // library. A missing key is harmless on a const value: it yields null, which fails the text
    // test below.
    if (!object.isObject()) {
        return std::string();
    }
    const Json::Value& member = object[key];
    return member.isString() ? member.asString() : std::string();
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    // The size test must come first: with a suffix longer than the text, the unsigned subtraction
    // would wrap to a huge offset and compare would throw.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The project's file name followed by the path of the item's parents. The full path ends with
// " > " and the item's own name, which is cut off again; a full path stored before the item was
// renamed does not end so, and is shown whole: cutting bytes by the new name's length would
// leave a wrong path, or half a character that the page cannot decode.
std::string SyncProjectName(const std::string& projectPath, const std::string& itemName, const std::string& fullPath)
{
    std::string name = GetFileName(projectPath);
    // A full path equal to the item's name, as for an item without parents, adds nothing, so the
    // file name stands alone.
    if (itemName.size() < fullPath.size()) {
        name += kPathSeparator + fullPath;
        if (EndsWith(fullPath, kPathSeparator + itemName)) {
            // With file name "Plan", item "Item" and full path "A > B > Item", the joined text has
            // 19 bytes; cutting 4 for the name and 3 for the separator leaves the 12 of "Plan > A
            // > B". The tail was just checked, so the size cannot go below zero.
            name.resize(name.size() - itemName.size() - std::char_traits<char>::length(kPathSeparator));
        }
    }
    return name;
}

// Gives one entry for each project that has sync data, a last known path and a link to this event,
// in the order the timeline keeps its projects. Other projects are passed over without a trace.
Json::Value BuildSyncItems(const OVTimeline& timeline, const OVEvent& event, const std::string& currentProjectSyncId)
{
    Json::Value items(Json::arrayValue);
    for (const auto& [projectKey, syncData] : timeline.GetSyncDataByProject()) {
        if (!syncData) {
            continue;
        }
        const std::string& projectPath = syncData->GetLastProjectPath();
        // An empty project path is folded into the "no link" case, so one test below skips both.
        const OVSyncLink* link = projectPath.empty() ? nullptr : syncData->FindLinkByEventId(event.GetId());
        if (!link) {
            continue;
        }
        const std::string& itemName = link->GetLastItemName();
        Json::Value item(Json::objectValue);
        item["projectName"] = SyncProjectName(projectPath, itemName, link->GetLastItemFullPath());
        item["itemName"] = itemName.empty() ? std::string(kUnsyncedItemName) : itemName;
        item["openPath"] = link->GetLastItemOpenPath();
        item["quicklookPath"] = link->GetLastItemQuicklookPath();
        item["projectSyncId"] = projectKey;
        // Removing is open only for the project the caller names as the current one; the ids are
        // compared without regard to case.
        item["removeDisabled"] = !EqualsIgnoreCase(projectKey, currentProjectSyncId);
        items.append(item);
    }
    return items;
}

// Tags match by their exact bytes, so "Draft" and "draft" are two different tags here.
bool EventCarriesTag(const OVEvent& event, const std::string& tag)
{
    for (const std::string& own : event.GetTags()) {
        if (own == tag) {
            return true;
        }
    }
    return false;
}

// Compares ids rather than addresses, so separate objects with the same id count as one shared
// item. Null entries are passed over.
template <class Item>
bool HasItemWithId(const std::vector<Item*>& items, const Guid& id)
{
    for (const Item* item : items) {
        if (item && item->GetId() == id) {
            return true;
        }
    }
    return false;
}

// Keeps the entries of `common` for which `keep` holds, in their order.
template <class Item, class Keep>
void KeepWhere(std::vector<Item>& common, Keep keep)
{
    // Filtering into a second list and swapping keeps the first event's order. Since items are
    // only dropped, running this once per further event leaves what all of them share.
    std::vector<Item> kept;
    kept.reserve(common.size());
    for (const Item& item : common) {
        if (keep(item)) {
            kept.push_back(item);
        }
    }
    common.swap(kept);
}

// "values": a member stays while every selected event holds the same value text for that
// property. The texts are compared as the model holds them: the page form of a typed value
// (a number written by the JSON library) would not read back as the same text.
struct CommonValue {
    // The id finds the property's value in the other events; the key is the member name as the
    // page form wrote it, and Build uses it again to copy that form into the result.
    Guid propertyId;
    std::string key;
    std::string text;
};

std::string ValueText(const OVValue* value)
{
    // A missing value and an empty one give the same text, so a caller that must tell them apart
    // has to test the pointer itself.
    return value ? value->GetValue().GetValue() : std::string();
}

// An entity's age in one of the selected events, as the event's page form writes it.
std::string EntityAgeIn(const OVEvent& event, const OVEntity& entity, const OVRangeProperty* rangeProperty)
{
    const OVRelationship* relationship = event.GetRelationship(entity.GetId());
    return relationship ? relationship->EntityAge(rangeProperty) : std::string();
}

// Narrows the first event's relationships by one further event: entities the other event is not
// related to go, and those with another age get the placeholder. The placeholder then stays: with
// ages 30, 31 and 30, the second event sets it, and the third, comparing "30" with the
// placeholder, sets it again.
void CutRelationships(Json::Value& perRole, const OVTimeline& timeline, const OVEvent& other,
                      const OVRangeProperty* rangeProperty)
{
    for (const std::string& roleKey : perRole.getMemberNames()) {
        Json::Value& entries = perRole[roleKey];
        if (!entries.isArray()) {
            continue;
        }
        // Walks from the back because removing an entry moves the later ones down. The test reads
        // the unsigned index before lowering it, so an empty array ends at once and index 0 is
        // still visited.
        for (Json::ArrayIndex i = entries.size(); i-- > 0;) {
            Json::Value& entry = entries[i];
            const OVEntity* entity = timeline.GetEntity(Guid(TextMember(entry, "entityId")));
            if (!entity || !entity->GetRelationship(other.GetId())) {
                Json::Value removed;
                entries.removeIndex(i, &removed);
                continue;
            }
            const std::string age = EntityAgeIn(other, *entity, rangeProperty);
            if (age != TextMember(entry, "entityAge")) {
                entry["entityAge"] = kMultipleValues;
            }
        }
    }
}

// A missing position becomes JSON null, which equals the null read for an absent member, so two
// events that both lack the position are not taken to differ.
Json::Value PositionValue(const OVRangeValue* value, bool end)
{
    const OVRangePosition* position = value ? (end ? value->GetEndPosition() : value->GetPosition()) : nullptr;
    return position ? Json::Value(static_cast<Json::Int64>(position->GetValue())) : Json::Value();
}

// The value turns into an empty text rather than null. Neither a number nor null equals it, so
// once blanked, a position compares as different for each later event and stays blank.
void BlankPosition(Json::Value& position)
{
    for (const char* key : {"value", "precision", "mainString", "string"}) {
        position[key] = "";
    }
}

bool SameSpan(const OVRangeSpan* a, const OVRangeSpan* b, const std::string& type)
{
    // Two missing spans are the same; one missing span differs from one that is there.
    if (!a || !b) {
        return a == b;
    }
    if (type == "date") {
        const auto* dateA = dynamic_cast<const OVDateRangeSpan*>(a);
        const auto* dateB = dynamic_cast<const OVDateRangeSpan*>(b);
        // A span of another class than the type asks for fails its cast and counts as different,
        // even when both sides are that same class.
        return dateA && dateB && dateA->GetValue() == dateB->GetValue();
    }
    const auto* integerA = dynamic_cast<const OVIntegerRangeSpan*>(a);
    const auto* integerB = dynamic_cast<const OVIntegerRangeSpan*>(b);
    return integerA && integerB && integerA->GetValue() == integerB->GetValue();
}

// A dependency without an offset gives empty text, so it matches another without one.
std::string OffsetText(const OVRangeProperty& rangeProperty, const OVEventDependency& dependency)
{
    const OVRangeSpan* offset = dependency.GetOffset();
    return offset ? rangeProperty.FormatSpan(*offset) : std::string();
}

// One side of the dependency lists: an entry stays while the other event depends on (or is
// depended on by) the same event with the same offset text, counted from the same end.
void CutDependencies(Json::Value& entries, const char* idKey, bool predecessors, const OVTimeline& timeline,
                     const OVEvent& first, const OVEvent& other, const OVRangeProperty* rangeProperty)
{
    if (!entries.isArray()) {
        return;
    }
    // Goes backwards so that a removal does not shift entries still to be looked at.
    for (Json::ArrayIndex i = entries.size(); i-- > 0;) {
        const OVEvent* linked = timeline.GetEvent(Guid(TextMember(entries[i], idKey)));
        const OVEventDependency* own = nullptr;
        // When the linked event is gone or the range property is unknown, `own` stays null and the
        // entry is dropped below, since there is nothing to compare the other event with.
        if (linked && rangeProperty) {
            own = predecessors ? first.FindPredecessorDependency(rangeProperty, linked)
                               : first.FindSuccessorDependency(rangeProperty, linked);
        }
        bool shared = false;
        if (own) {
            // The offset comes from the first event's dependency in the model, not from the page
            // entry, so both sides pass through the same formatting.
            const std::string offset = OffsetText(*rangeProperty, *own);
            const std::vector<OVEventDependency*> candidates =
                predecessors ? other.GetPredecessorDependencies(rangeProperty->GetId())
                             : other.GetSuccessorDependencies(rangeProperty->GetId());
            for (const OVEventDependency* candidate : candidates) {
                const OVEvent* end = predecessors ? candidate->GetPredecessor() : candidate->GetSuccessor();
                // The far end is matched by id. An equal offset is not enough: the same two days
                // counted from the other end are another dependency.
                if (end && end->GetId() == linked->GetId() && candidate->GetAddToEnd() == own->GetAddToEnd() &&
                    OffsetText(*rangeProperty, *candidate) == offset) {
                    shared = true;
                    break;
                }
            }
        }
        if (!shared) {
            Json::Value removed;
            entries.removeIndex(i, &removed);
        }
    }
}

// Narrows each range property's entry by one further event. Positions are compared with the page
// form, which may already be blanked, while spans and dependencies are compared with the first
// event in the model.
void CutRangeValues(Json::Value& rangeValues, const OVTemplate* metaTemplate, const OVTimeline& timeline,
                    const OVEvent& first, const OVEvent& other)
{
    for (const std::string& key : rangeValues.getMemberNames()) {
        Json::Value& shown = rangeValues[key];
        const Guid rangePropertyId(key);
        const OVRangeProperty* rangeProperty = metaTemplate ? metaTemplate->GetRangeProperty(rangePropertyId) : nullptr;
        const OVRangeValue* own = first.GetRangeValue(rangePropertyId);
        const OVRangeValue* theirs = other.GetRangeValue(rangePropertyId);
        // A const view of the same entry: reading an absent member through it yields null, where
        // the non-const operator would add that member to the page data.
        const Json::Value& read = shown;
        // With starts 100, 120 and 100, the second event blanks the position; the third compares
        // 100 with the empty text and blanks it again, so the result does not depend on the order
        // of the events.
        if (PositionValue(theirs, false) != read["position"]["value"]) {
            BlankPosition(shown["position"]);
        }
        if (PositionValue(theirs, true) != read["endPosition"]["value"]) {
            BlankPosition(shown["endPosition"]);
        }
        const std::string type = rangeProperty ? rangeProperty->GetType() : std::string();
        // Without a known range property the type is empty, and the span stays as the first event
        // has it; the same holds for types other than these two.
        if ((type == "date" || type == "integer") &&
            !SameSpan(own ? own->GetSpan() : nullptr, theirs ? theirs->GetSpan() : nullptr, type)) {
            shown["span"] = Json::Value(Json::arrayValue);
        }
        // Asking first keeps the lookup from adding a null list to an entry that had none.
        if (shown.isMember("predecessors")) {
            CutDependencies(shown["predecessors"], "predecessorId", true, timeline, first, other, rangeProperty);
        }
        if (shown.isMember("successors")) {
            CutDependencies(shown["successors"], "successorId", false, timeline, first, other, rangeProperty);
        }
    }
}

}  // namespace

// The first selected event is the starting point, and each further event can only take shared
// content away. Tags, links, attachments, the image and values are narrowed as model objects and
// written at the end; relationships and range values are cut directly in the page form.
// Permissions are gathered over the whole selection, the first event included.
Json::Value InspectorData::Build(const OVTimeline* timeline, const std::vector<Guid>& selection,
                                 const OVRangeProperty* rangeProperty, const std::string& currentProjectSyncId)
{
    Json::Value data(Json::objectValue);
    // Only the first id decides whether there is data at all; a later id that finds no event is
    // skipped in the loop.
    const OVEvent* first = (timeline && !selection.empty()) ? timeline->GetEvent(selection.front()) : nullptr;
    if (!first) {
        data["enabled"] = false;
        return data;
    }

    const OVTemplate* metaTemplate = timeline->GetMetaTemplate();
    const OVRangeProperty* defaultRangeProperty = metaTemplate ? metaTemplate->GetDefaultRangeProperty() : nullptr;
    std::vector<std::string> commonTags = first->GetTags();
    std::vector<const OVExternalLink*> commonLinks(first->GetExternalLinks().begin(), first->GetExternalLinks().end());
    std::vector<const OVAttachment*> commonAttachments(first->GetAttachments().begin(), first->GetAttachments().end());
    const OVAttachment* commonImage = first->GetImage();

    // Must come before the cuts and the collecting of values, which work on the members it writes.
    first->ToUIJson(data, rangeProperty, false, false, false);

    // Counts the selected ids, not the events found, so two ids give an empty list even if one
    // event is gone.
    data["syncItems"] =
        selection.size() == 1 ? BuildSyncItems(*timeline, *first, currentProjectSyncId) : Json::Value(Json::arrayValue);

    data["enabled"] = true;
    data["allowEditStart"] = true;
    data["allowEditDuration"] = true;
    data["allowAddPredecessor"] = true;
    // The references taken here stay valid while further members are added, because a JSON object
    // keeps its members in a map whose nodes do not move.
    Json::Value& allowEditProperty = data["allowEditProperty"] = Json::Value(Json::objectValue);
    if (metaTemplate) {
        for (const auto& [propertyId, property] : metaTemplate->GetProperties()) {
            // An entry without a property object counts as editable.
            allowEditProperty[propertyId.ToString()] = !(property && property->GetCalculateFromChildren());
        }
    }
    Json::Value& eventIds = data["eventIds"] = Json::Value(Json::arrayValue);
    Json::Value& displayEventIds = data["displayEventIds"] = Json::Value(Json::arrayValue);

    std::vector<CommonValue> commonValues;
    for (const std::string& key : data["values"].getMemberNames()) {
        const Guid propertyId(key);
        commonValues.push_back({propertyId, key, ValueText(first->GetValue(propertyId))});
    }

    bool anyWithoutChildren = false;
    for (const Guid& id : selection) {
        const OVEvent* event = timeline->GetEvent(id);
        if (!event) {
            continue;
        }
        eventIds.append(event->GetId().ToString());
        displayEventIds.append(event->GetDisplayId());
        // One event with a predecessor on the default range property is enough to lock the start
        // for the whole selection; nothing turns it back on. The property the view is drawn on
        // plays no part here.
        if (defaultRangeProperty && !event->GetPredecessorDependenciesFor(defaultRangeProperty).empty()) {
            data["allowEditStart"] = false;
        }
        // One event with children locks the duration and the adding of predecessors for all,
        // whereas one without children is what unlocks calculated properties after the loop.
        if (!event->GetChildren().empty()) {
            data["allowEditDuration"] = false;
            data["allowAddPredecessor"] = false;
        } else {
            anyWithoutChildren = true;
        }
        // The first event has been counted for ids and permissions by now; comparing it with
        // itself would be wasted work.
        if (event == first) {
            continue;
        }

        // Compared with the first event in the model, not with the page data, which may already
        // have been blanked by an earlier event.
        if (event->GetTitle() != first->GetTitle()) {
            data["title"] = "";
        }
        if (event->GetColor() != first->GetColor()) {
            data["color"] = "";
        }
        if (event->GetPriority() != first->GetPriority()) {
            data["priority"] = "";
        }
        if (event->GetParent() != first->GetParent()) {
            data["parentId"] = Guid().ToString();
        }
        KeepWhere(commonTags, [event](const std::string& tag) { return EventCarriesTag(*event, tag); });
        KeepWhere(commonLinks, [event](const OVExternalLink* link) {
            return HasItemWithId(event->GetExternalLinks(), link->GetId());
        });
        KeepWhere(commonAttachments, [event](const OVAttachment* attachment) {
            return HasItemWithId(event->GetAttachments(), attachment->GetId());
        });
        // Once dropped, the image stays dropped, as the null pointer skips this test for the
        // remaining events.
        if (commonImage && (!event->GetImage() || event->GetImage()->GetId() != commonImage->GetId())) {
            commonImage = nullptr;
        }
        KeepWhere(commonValues, [event](const CommonValue& value) {
            const OVValue* theirs = event->GetValue(value.propertyId);
            // The pointer test matters when the first event's text is empty: without it, an event
            // lacking the value would seem to share it.
            return theirs && ValueText(theirs) == value.text;
        });
        CutRelationships(data["relationshipsPerRole"], *timeline, *event, rangeProperty);
        CutRangeValues(data["rangeValues"], metaTemplate, *timeline, *first, *event);
    }

    // A property calculated from children stays editable while one selected event has no
    // children to calculate it from.
    if (anyWithoutChildren) {
        // With a parent and a childless event selected, a calculated property goes from false to
        // true here; with parents only, it stays false.
        for (const std::string& key : allowEditProperty.getMemberNames()) {
            allowEditProperty[key] = true;
        }
    }
    // Built apart and assigned afterwards, because the page forms are still read from the old
    // "values" while copying.
    Json::Value values(Json::objectValue);
    for (const CommonValue& value : commonValues) {
        values[value.key] = data["values"][value.key];
    }
    data["values"] = values;
    Json::Value& tags = data["tags"] = Json::Value(Json::arrayValue);
    for (const std::string& tag : commonTags) {
        tags.append(tag);
    }
    Json::Value& links = data["externalLinks"] = Json::Value(Json::arrayValue);
    for (const OVExternalLink* link : commonLinks) {
        // The appended empty object is filled in place through the reference that append returns.
        link->ToUIJson(links.append(Json::Value(Json::objectValue)));
    }
    Json::Value& attachments = data["attachments"] = Json::Value(Json::arrayValue);
    for (const OVAttachment* attachment : commonAttachments) {
        attachment->ToUIJson(attachments.append(Json::Value(Json::objectValue)));
    }
    if (commonImage) {
        Json::Value image(Json::objectValue);
        commonImage->ToUIJson(image);
        data["image"] = image;
    } else {
        // The page form may still carry the first event's image, which must not be shown for a
        // selection that does not share it.
        data.removeMember("image");
    }
    return data;
}
