/*
 * Turns the collected changes of a timeline into JSON along two paths: ToJson fills a Json::Value
 * tree, and AppendJson writes the text straight into a string. Both apply the same flags, so a
 * field goes out only when its dirty or set flag is up, while ids and a few lists go out
 * regardless. A field added to a record therefore has to be added to both paths, to MarkAllDirty
 * where the record has one, and at the top level to Clear. Event records nest to any depth, so
 * writing and destroying them uses explicit stacks instead of recursion. Clear readies the
 * top-level object for the next round of changes.
 */
#include "viewmodel/OVTimelineUpdates.h"

#include <algorithm>
#include <functional>

#include "viewmodel/CompactJsonWriter.h"

namespace {

// Sets without an order of their own are written in ascending order, so one set of changes
// always gives the same bytes.
Json::Value SortedIdArray(const GuidHashSet& ids)
{
    std::vector<Guid> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    Json::Value array(Json::arrayValue);
    for (const Guid& id : sorted) {
        array.append(id.ToString());
    }
    return array;
}

// Each pair holds the title first and the path second. The order of the two assignments does not
// matter here, because a Json::Value object sorts its keys itself; the text writer
// AppendTitledPaths has to sort them by hand.
Json::Value TitledPaths(const std::vector<OVTitledPath>& entries)
{
    Json::Value array(Json::arrayValue);
    for (const auto& [title, path] : entries) {
        Json::Value entry(Json::objectValue);
        entry["title"] = title;
        entry["path"] = path;
        array.append(std::move(entry));
    }
    return array;
}

Json::Value LaneNodes(const std::vector<OVLaneNode>& nodes)
{
    Json::Value array(Json::arrayValue);
    for (const auto& [lane, node] : nodes) {
        Json::Value entry(Json::objectValue);
        entry["laneId"] = lane.ToString();
        entry["nodeId"] = node.ToString();
        array.append(std::move(entry));
    }
    return array;
}

// The cast names the one Json::Value constructor that is meant. Where int64_t and Json::Int64 are
// different types of the same width, passing the plain value would be ambiguous and would not
// compile.
Json::Value Int64Json(int64_t value)
{
    return Json::Value(static_cast<Json::Int64>(value));
}

}  // namespace

// A relationship has no dirty flags: it is written whole whenever its event's relationshipsDirty
// is up. The percent is converted to double here and in AppendJson alike, so both paths format the
// same number.
void OVRelationshipUpdates::ToJson(Json::Value& json) const
{
    json["_class"] = "OVRelationshipUpdates";
    json["entityId"] = entityId.ToString();
    json["entityName"] = entityName;
    json["role"] = role;
    json["icon"] = icon;
    json["color"] = color;
    json["age"] = age;
    json["shortAge"] = shortAge;
    json["percent"] = static_cast<double>(percent);
}

void OVBookmarkUpdates::ToJson(Json::Value& json) const
{
    json["_class"] = "OVBookmarkUpdates";
    json["id"] = id.ToString();
    json["name"] = name;
    json["timestamp"] = Int64Json(timestamp);
    json["scale"] = scale;
}

void OVFilterUpdates::ToJson(Json::Value& json) const
{
    json["_class"] = "OVFilterUpdates";
    json["logic"] = logic;
    json["negate"] = negate;
    // The separator is added on output and is not part of the stored scope: a scope of "Title" is
    // written as "Title: ", and an empty one as ": ". AppendJson adds the same suffix.
    json["scope"] = scope + ": ";
    json["value"] = value;
    json["uniqueId"] = uniqueId;
}

// Flattens the tree before it is destroyed, because the default destruction would recurse once per
// level and a deep chain could exhaust the call stack. For A holding B holding C, destroying A
// moves the map with B into `pending`; B's map with C is then moved there too, so B dies with no
// children and its own destructor returns at once.
OVEventUpdates::~OVEventUpdates()
{
    if (childUpdates.empty()) {
        return;
    }
    // Each batch is destroyed only after its records' own children were moved out, so no
    // destructor below this one ever has children left to destroy.
    std::vector<std::map<Guid, OVEventUpdates>> pending;
    pending.push_back(std::move(childUpdates));
    // A map that was moved from is valid but its content is unspecified, so it is emptied
    // explicitly. The same is done for each child below, whose destructor tests this very map.
    childUpdates.clear();
    while (!pending.empty()) {
        // The batch is moved out and its slot popped before the loop, since the push_back inside
        // may reallocate `pending` and would leave a reference to its last element dangling.
        std::map<Guid, OVEventUpdates> batch = std::move(pending.back());
        pending.pop_back();
        for (auto& [id, child] : batch) {
            if (!child.childUpdates.empty()) {
                pending.push_back(std::move(child.childUpdates));
                child.childUpdates.clear();
            }
        }
    }
}

OVValueUpdates::OVValueUpdates(std::initializer_list<Entry> list)
{
    *this = list;
}

// Replaces the whole content and sets up the rule the other members rely on: entries ascend by
// name and no name occurs twice. Of duplicate names in the list the first wins, so {"b","1"},
// {"a","2"}, {"b","3"} ends as a = "2", b = "1".
OVValueUpdates& OVValueUpdates::operator=(std::initializer_list<Entry> list)
{
    entries.clear();
    for (const Entry& entry : list) {
        const auto at = std::lower_bound(entries.begin(), entries.end(), entry.first,
                                         [](const Entry& held, const std::string& name) { return held.first < name; });
        if (at == entries.end() || at->first != entry.first) {
            entries.insert(at, entry);
        }
    }
    return *this;
}

// Returns the text kept for the name, adding an empty one when there is none, so a mere read also
// creates an entry. The reference points into `entries` and may not survive the next insertion;
// use it before asking for another new name.
std::string& OVValueUpdates::operator[](const std::string& name)
{
    // Names usually come in the order they are kept, so the end is looked at first.
    if (entries.empty() || entries.back().first < name) {
        return entries.emplace_back(name, std::string()).second;
    }
    // Here the list is not empty and its last name is not below the wanted one, so the search
    // lands on an existing entry. With "a" and "c" kept, "c" is found and returned, while "b"
    // lands on "c" and is inserted before it.
    const auto at = std::lower_bound(entries.begin(), entries.end(), name,
                                     [](const Entry& held, const std::string& wanted) { return held.first < wanted; });
    if (at != entries.end() && at->first == name) {
        return at->second;
    }
    return entries.emplace(at, name, std::string())->second;
}

// Makes the next write carry the full record. It reaches this record only: children in
// childUpdates keep their own flags and need their own call. A flag left out here would make a
// record meant to be complete go out without that field.
void OVEventUpdates::MarkAllDirty()
{
    titleDirty = displayIdDirty = startTSDirty = endTSDirty = maxScaleDirty = true;
    dateStringDirty = durationStringDirty = valueUpdatesDirty = colorDirty = priorityDirty = true;
    childrenDirty = filterResultDirty = isFadedDirty = imageDirty = attachmentsDirty = true;
    linksDirty = tagsDirty = dependenciesDirty = relationshipsDirty = true;
}

// Writes everything but the child records, which ToJson adds. A missing key means that no change
// was recorded, which differs from an empty value: a title changed to nothing is still written, as
// "".
void OVEventUpdates::WriteOwnFields(Json::Value& json) const
{
    json["_class"] = "OVEventUpdates";
    json["id"] = id.ToString();
    if (titleDirty) {
        json["title"] = title;
    }
    if (displayIdDirty) {
        json["displayId"] = displayId;
    }
    if (startTSDirty) {
        json["startTS"] = Int64Json(startTS);
    }
    if (endTSDirty) {
        json["endTS"] = Int64Json(endTS);
    }
    // The precision has no flag of its own and travels with either end. With only endTSDirty up,
    // the record carries endTS and precision but no startTS; a new precision is written only if
    // one of the two flags is raised with it.
    if (startTSDirty || endTSDirty) {
        json["precision"] = precision;
    }
    if (dateStringDirty) {
        json["dateString"] = dateString;
    }
    if (durationStringDirty) {
        json["durationString"] = durationString;
    }
    if (colorDirty) {
        json["color"] = color;
    }
    if (priorityDirty) {
        json["priority"] = priority;
    }
    if (maxScaleDirty) {
        json["maxScale"] = maxScale;
    }
    if (filterResultDirty) {
        json["filterResult"] = filterResult;
    }
    if (isFadedDirty) {
        json["isFaded"] = isFaded;
    }
    // One flag covers both paths, so whoever changes one of them sends the current value of the
    // other as well.
    if (imageDirty) {
        json["fullImagePath"] = fullImagePath;
        json["imagePath"] = imagePath;
    }
    if (valueUpdatesDirty) {
        Json::Value values(Json::objectValue);
        for (const auto& [name, text] : valueUpdates) {
            values[name] = text;
        }
        json["valueUpdates"] = std::move(values);
    }
    if (attachmentsDirty) {
        json["attachments"] = TitledPaths(attachments);
    }
    if (linksDirty) {
        json["links"] = TitledPaths(links);
    }
    if (tagsDirty) {
        Json::Value array(Json::arrayValue);
        for (const std::string& tag : tags) {
            array.append(tag);
        }
        json["tags"] = std::move(array);
    }
    // One flag covers both directions of the links between events: an object from each
    // predecessor's id to its addToEnd flag, and a plain list of successor ids in the order they
    // are held. Both keys are written even when empty, which is how the last link's removal is
    // reported.
    if (dependenciesDirty) {
        Json::Value predecessors(Json::objectValue);
        for (const auto& [predecessor, addToEnd] : dependencies) {
            predecessors[predecessor.ToString()] = addToEnd;
        }
        json["dependencies"] = std::move(predecessors);
        Json::Value array(Json::arrayValue);
        for (const Guid& successor : successors) {
            array.append(successor.ToString());
        }
        json["successors"] = std::move(array);
    }
    if (relationshipsDirty) {
        Json::Value array(Json::arrayValue);
        for (const OVRelationshipUpdates& relationship : relationships) {
            Json::Value entry(Json::objectValue);
            relationship.ToJson(entry);
            array.append(std::move(entry));
        }
        json["relationships"] = std::move(array);
    }
    if (childrenDirty) {
        json["childDeletes"] = SortedIdArray(childDeletes);
    }
}

void OVEventUpdates::ToJson(Json::Value& json) const
{
    // Depth first on an explicit stack: each record writes its own keys and opens one slot per
    // child in "childUpdates" (ascending Guid order), which the children then fill.
    std::vector<std::pair<const OVEventUpdates*, Json::Value*>> stack{{this, &json}};
    while (!stack.empty()) {
        auto [record, target] = stack.back();
        stack.pop_back();
        // A child's slot still holds null when its turn comes and becomes an object here. A root
        // that is already an object is left alone, so keys the caller put into it are kept.
        if (!target->isObject()) {
            *target = Json::Value(Json::objectValue);
        }
        record->WriteOwnFields(*target);
        // With childrenDirty down, the children are skipped whatever flags they carry themselves.
        // A change deep in the tree is written only if the flag is up on every record above it.
        if (!record->childrenDirty) {
            continue;
        }
        Json::Value& children = (*target)["childUpdates"];
        children = Json::Value(Json::arrayValue);
        // The array gets its final size before any slot address is taken. The stack holds pointers
        // into it, and they must stay valid until each child has been written.
        children.resize(static_cast<Json::ArrayIndex>(record->childUpdates.size()));
        Json::ArrayIndex index = 0;
        for (const auto& [id, child] : record->childUpdates) {
            // The last child pushed is the first one popped, yet the array keeps ascending order
            // because each child carries its own slot. With children A and B, B is written first,
            // into slot 1, and A afterwards into slot 0.
            stack.emplace_back(&child, &children[index++]);
        }
    }
}

void OVEntityUpdates::MarkAllDirty()
{
    nameDirty = colorDirty = iconDirty = relationshipsDirty = sortOrderDirty = startTSDirty = true;
    stopTSDirty = typeDirty = visibleAsColumnDirty = hasStartDirty = hasStopDirty = true;
}

void OVEntityUpdates::ToJson(Json::Value& json) const
{
    json["_class"] = "OVEntityUpdates";
    json["id"] = id;
    if (nameDirty) {
        json["name"] = name;
    }
    if (colorDirty) {
        json["color"] = color;
    }
    if (iconDirty) {
        json["icon"] = icon;
    }
    if (visibleAsColumnDirty) {
        json["visibleAsColumn"] = visibleAsColumn;
    }
    if (sortOrderDirty) {
        json["sortOrder"] = sortOrder;
    }
    // The timestamp and hasStart have separate flags, as do stopTS and hasStop. Raising one does
    // not send the other, so code that adds or removes a start has to raise both.
    if (startTSDirty) {
        json["startTS"] = Int64Json(startTS);
    }
    if (stopTSDirty) {
        json["stopTS"] = Int64Json(stopTS);
    }
    if (hasStartDirty) {
        json["hasStart"] = hasStart;
    }
    if (hasStopDirty) {
        json["hasStop"] = hasStop;
    }
    if (typeDirty) {
        json["type"] = type;
    }
    // Added or changed relations and removed ones share a flag, so both keys appear together,
    // either of them possibly empty. The removed ids come from a hash set and are sorted first.
    if (relationshipsDirty) {
        Json::Value related(Json::objectValue);
        for (const auto& [eventId, roleName] : relUpdates) {
            related[eventId.ToString()] = roleName;
        }
        json["relUpdates"] = std::move(related);
        json["relDeletes"] = SortedIdArray(relDeletes);
    }
}

// Adds its keys to the object it is given and sets no top-level "_class" itself, while WriteJson
// does write one. The record lists, the delete lists, the node lists and the selection are written
// even when empty; the other keys depend on a flag, or for lanes on there being any.
void OVTimelineUpdates::ToJson(Json::Value& json) const
{
    if (nameSet) {
        json["name"] = name;
    }

    Json::Value entities(Json::arrayValue);
    entities.resize(static_cast<Json::ArrayIndex>(entityUpdates.size()));
    Json::ArrayIndex index = 0;
    for (const auto& [id, record] : entityUpdates) {
        Json::Value& entry = entities[index++];
        entry = Json::Value(Json::objectValue);
        record.ToJson(entry);
    }
    json["entityUpdates"] = std::move(entities);

    Json::Value removedEntities(Json::arrayValue);
    for (const Guid& id : entityDeletes) {
        removedEntities.append(id.ToString());
    }
    json["entityDeletes"] = std::move(removedEntities);

    // The array is built in place inside `json`, and each record fills its slot directly. The
    // reference is not used after the loop, when further keys are added to `json`.
    Json::Value& events = json["eventUpdates"];
    events = Json::Value(Json::arrayValue);
    events.resize(static_cast<Json::ArrayIndex>(eventUpdates.size()));
    index = 0;
    for (const auto& [id, record] : eventUpdates) {
        record.ToJson(events[index++]);
    }

    Json::Value removedEvents(Json::arrayValue);
    for (const Guid& id : eventDeletes) {
        removedEvents.append(id.ToString());
    }
    json["eventDeletes"] = std::move(removedEvents);

    // Lanes have no set flag: their presence alone decides, so an empty map writes no key at all
    // and never an empty object.
    if (!lanes.empty()) {
        Json::Value laneStates(Json::objectValue);
        for (const auto& [lane, collapsed] : lanes) {
            laneStates[lane.ToString()] = collapsed;
        }
        json["lanes"] = std::move(laneStates);
    }
    json["showMoreNodes"] = LaneNodes(showMoreNodes);
    json["expandedParents"] = LaneNodes(expandedParents);

    // The flag is needed because an empty list is a message of its own. With bookmarksSet up and
    // no bookmarks, "bookmarks" is written as []; with it down, the key is absent. Filters work
    // the same way.
    if (bookmarksSet) {
        Json::Value array(Json::arrayValue);
        for (const OVBookmarkUpdates& bookmark : bookmarks) {
            Json::Value entry(Json::objectValue);
            bookmark.ToJson(entry);
            array.append(std::move(entry));
        }
        json["bookmarks"] = std::move(array);
    }
    if (filtersSet) {
        Json::Value array(Json::arrayValue);
        for (const OVFilterUpdates& filter : filters) {
            Json::Value entry(Json::objectValue);
            filter.ToJson(entry);
            array.append(std::move(entry));
        }
        json["filters"] = std::move(array);
    }
    if (startPixelSet) {
        json["startPixel"] = Int64Json(startPixel);
    }
    if (unitScaleSet) {
        json["unitScale"] = unitScale;
    }
    if (minUnitScaleSet) {
        json["minUnitScale"] = minUnitScale;
    }
    if (maxUnitScaleSet) {
        json["maxUnitScale"] = maxUnitScale;
    }
    if (positiveOnlySet) {
        json["positiveOnly"] = positiveOnly;
    }
    if (laneTypeNameSet) {
        json["laneTypeName"] = laneTypeName;
    }
    if (calendarSet) {
        json["calendar"] = calendar;
    }
    if (timelineTypeSet) {
        json["timelineType"] = timelineType;
    }

    Json::Value selected(Json::arrayValue);
    for (const Guid& id : selectedEvents) {
        selected.append(id.ToString());
    }
    json["selectedEvents"] = std::move(selected);
}

// Empties the collections and lowers the set flags, but leaves the single values such as name,
// unitScale and startPixel as they were last set. That matters for the name:
// OVDocumentViewModel::SetTimelineName compares against it and skips an unchanged one, so wiping
// it here would make the same name go out again.
void OVTimelineUpdates::Clear()
{
    entityUpdates.clear();
    eventUpdates.clear();
    entityDeletes.clear();
    eventDeletes.clear();
    lanes.clear();
    showMoreNodes.clear();
    expandedParents.clear();
    bookmarks.clear();
    filters.clear();
    selectedEvents.clear();
    // A new set flag has to be lowered here as well; one that stays up would repeat its old value
    // in each later update.
    nameSet = calendarSet = timelineTypeSet = bookmarksSet = filtersSet = startPixelSet = false;
    unitScaleSet = positiveOnlySet = minUnitScaleSet = maxUnitScaleSet = laneTypeNameSet = false;
}

// ---- The same objects written straight to text ----
//
// The first update of a large document holds a record for every event and entity; building a
// JSON value for each only to write it again cost most of the time and memory of an update.
// These writers lay out exactly the bytes the compact writer makes of ToJson's objects: keys are
// written in ascending byte order by hand (the order below), and the tests hold both paths to
// one text.

namespace {

using UpdatesText = CompactJsonWriter;

// Starts with the comma, so it is only right after an earlier member; each record here opens with
// "_class", whose underscore sorts before the lowercase keys. The key is copied without escaping
// and must therefore be a plain literal. For "id" it appends ,"id": to the text.
void AppendKey(std::string& out, const char* key)
{
    out += ",\"";
    out += key;
    out += "\":";
}

// Formats into a stack buffer to avoid a temporary string for each id. A returned length above 64
// means the text did not fit, and the slower ToString route is taken instead. The fast route only
// adds quotes, relying on the text of a Guid having nothing to escape.
void AppendGuid(std::string& out, const Guid& guid)
{
    char buffer[64];
    const size_t length = guid.WriteTo(buffer, sizeof buffer);
    if (length <= sizeof buffer) {
        out += '"';
        out.append(buffer, length);
        out += '"';
    } else {
        UpdatesText::AppendString(out, guid.ToString());
    }
}

void AppendBool(std::string& out, bool value)
{
    out += value ? "true" : "false";
}

template <class Ids>
void AppendIdArray(std::string& out, const Ids& ids)
{
    out += '[';
    bool first = true;
    for (const Guid& id : ids) {
        if (!first) {
            out += ',';
        }
        first = false;
        AppendGuid(out, id);
    }
    out += ']';
}

// Sorts as SortedIdArray does, which gives the set the same order on both paths. Lists with an
// order of their own go to AppendIdArray directly, since sorting would lose it.
void AppendSortedIds(std::string& out, const GuidHashSet& ids)
{
    std::vector<Guid> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    AppendIdArray(out, sorted);
}

// The path is written first although the pair holds it second, because "path" sorts before
// "title".
void AppendTitledPaths(std::string& out, const std::vector<OVTitledPath>& entries)
{
    out += '[';
    for (size_t i = 0; i < entries.size(); ++i) {
        out += i ? ",{\"path\":" : "{\"path\":";
        UpdatesText::AppendString(out, entries[i].second);
        out += ",\"title\":";
        UpdatesText::AppendString(out, entries[i].first);
        out += '}';
    }
    out += ']';
}

void AppendLaneNodes(std::string& out, const std::vector<OVLaneNode>& nodes)
{
    out += '[';
    for (size_t i = 0; i < nodes.size(); ++i) {
        out += i ? ",{\"laneId\":" : "{\"laneId\":";
        AppendGuid(out, nodes[i].first);
        out += ",\"nodeId\":";
        AppendGuid(out, nodes[i].second);
        out += '}';
    }
    out += ']';
}

template <class Record>
void AppendRecords(std::string& out, const std::vector<Record>& records)
{
    out += '[';
    for (size_t i = 0; i < records.size(); ++i) {
        if (i) {
            out += ',';
        }
        records[i].AppendJson(out);
    }
    out += ']';
}

}  // namespace

// The statements must stay in byte order of their keys, which is case sensitive: "entityId" comes
// before "entityName" because 'I' is below 'N'. A new field goes to its sorted place, not to the
// end.
void OVRelationshipUpdates::AppendJson(std::string& out) const
{
    out += "{\"_class\":\"OVRelationshipUpdates\"";
    AppendKey(out, "age");
    UpdatesText::AppendString(out, age);
    AppendKey(out, "color");
    UpdatesText::AppendString(out, color);
    AppendKey(out, "entityId");
    AppendGuid(out, entityId);
    AppendKey(out, "entityName");
    UpdatesText::AppendString(out, entityName);
    AppendKey(out, "icon");
    UpdatesText::AppendString(out, icon);
    AppendKey(out, "percent");
    UpdatesText::AppendDouble(out, static_cast<double>(percent));
    AppendKey(out, "role");
    UpdatesText::AppendString(out, role);
    AppendKey(out, "shortAge");
    UpdatesText::AppendString(out, shortAge);
    out += '}';
}

void OVBookmarkUpdates::AppendJson(std::string& out) const
{
    out += "{\"_class\":\"OVBookmarkUpdates\"";
    AppendKey(out, "id");
    AppendGuid(out, id);
    AppendKey(out, "name");
    UpdatesText::AppendString(out, name);
    AppendKey(out, "scale");
    UpdatesText::AppendDouble(out, scale);
    AppendKey(out, "timestamp");
    UpdatesText::AppendInteger(out, timestamp);
    out += '}';
}

void OVFilterUpdates::AppendJson(std::string& out) const
{
    out += "{\"_class\":\"OVFilterUpdates\"";
    AppendKey(out, "logic");
    UpdatesText::AppendString(out, logic);
    AppendKey(out, "negate");
    UpdatesText::AppendString(out, negate);
    AppendKey(out, "scope");
    UpdatesText::AppendString(out, scope + ": ");
    AppendKey(out, "uniqueId");
    UpdatesText::AppendString(out, uniqueId);
    AppendKey(out, "value");
    UpdatesText::AppendString(out, value);
    out += '}';
}

// Writes the keys that sort before "childUpdates" and leaves the object open. "childDeletes"
// belongs here because 'D' is below 'U'. AppendJson puts the children next, and AppendTail must
// follow to complete the record.
void OVEventUpdates::AppendHead(std::string& out) const
{
    out += "{\"_class\":\"OVEventUpdates\"";
    if (attachmentsDirty) {
        AppendKey(out, "attachments");
        AppendTitledPaths(out, attachments);
    }
    if (childrenDirty) {
        AppendKey(out, "childDeletes");
        AppendSortedIds(out, childDeletes);
    }
}

// Writes the keys that sort after "childUpdates", starting with "color", and closes the object
// that AppendHead opened. It must run exactly once per record, after the children if there are
// any.
void OVEventUpdates::AppendTail(std::string& out) const
{
    if (colorDirty) {
        AppendKey(out, "color");
        UpdatesText::AppendString(out, color);
    }
    if (dateStringDirty) {
        AppendKey(out, "dateString");
        UpdatesText::AppendString(out, dateString);
    }
    if (dependenciesDirty) {
        AppendKey(out, "dependencies");
        out += '{';
        bool first = true;
        for (const auto& [predecessor, addToEnd] : dependencies) {
            if (!first) {
                out += ',';
            }
            first = false;
            AppendGuid(out, predecessor);
            out += ':';
            AppendBool(out, addToEnd);
        }
        out += '}';
    }
    if (displayIdDirty) {
        AppendKey(out, "displayId");
        UpdatesText::AppendString(out, displayId);
    }
    if (durationStringDirty) {
        AppendKey(out, "durationString");
        UpdatesText::AppendString(out, durationString);
    }
    if (endTSDirty) {
        AppendKey(out, "endTS");
        UpdatesText::AppendInteger(out, endTS);
    }
    if (filterResultDirty) {
        AppendKey(out, "filterResult");
        UpdatesText::AppendInteger(out, filterResult);
    }
    // The two image keys share a flag but cannot be written together: "id" sorts between
    // "fullImagePath" and "imagePath", so the flag is tested twice.
    if (imageDirty) {
        AppendKey(out, "fullImagePath");
        UpdatesText::AppendString(out, fullImagePath);
    }
    AppendKey(out, "id");
    AppendGuid(out, id);
    if (imageDirty) {
        AppendKey(out, "imagePath");
        UpdatesText::AppendString(out, imagePath);
    }
    if (isFadedDirty) {
        AppendKey(out, "isFaded");
        AppendBool(out, isFaded);
    }
    if (linksDirty) {
        AppendKey(out, "links");
        AppendTitledPaths(out, links);
    }
    if (maxScaleDirty) {
        AppendKey(out, "maxScale");
        UpdatesText::AppendDouble(out, maxScale);
    }
    if (startTSDirty || endTSDirty) {
        AppendKey(out, "precision");
        UpdatesText::AppendInteger(out, precision);
    }
    if (priorityDirty) {
        AppendKey(out, "priority");
        UpdatesText::AppendInteger(out, priority);
    }
    if (relationshipsDirty) {
        AppendKey(out, "relationships");
        AppendRecords(out, relationships);
    }
    if (startTSDirty) {
        AppendKey(out, "startTS");
        UpdatesText::AppendInteger(out, startTS);
    }
    // Belongs with "dependencies" above and uses its flag, but has to wait until here because
    // "successors" sorts after "startTS".
    if (dependenciesDirty) {
        AppendKey(out, "successors");
        AppendIdArray(out, successors);
    }
    if (tagsDirty) {
        AppendKey(out, "tags");
        out += '[';
        for (size_t i = 0; i < tags.size(); ++i) {
            if (i) {
                out += ',';
            }
            UpdatesText::AppendString(out, tags[i]);
        }
        out += ']';
    }
    if (titleDirty) {
        AppendKey(out, "title");
        UpdatesText::AppendString(out, title);
    }
    // The names are data, so they are escaped, unlike the fixed keys. They need no sorting here
    // because OVValueUpdates keeps them ascending and unique, which is the order a JSON object
    // would give them.
    if (valueUpdatesDirty) {
        AppendKey(out, "valueUpdates");
        out += '{';
        bool first = true;
        for (const auto& [name, text] : valueUpdates) {
            if (!first) {
                out += ',';
            }
            first = false;
            UpdatesText::AppendString(out, name);
            out += ':';
            UpdatesText::AppendString(out, text);
        }
        out += '}';
    }
    out += '}';
}

void OVEventUpdates::AppendJson(std::string& out) const
{
    // A record whose child list is open: `next` is the child to write next, and `first` tells
    // whether a comma is still unneeded. For R with children A and B the text runs: head of R,
    // "[", A, comma, B, "]", tail of R. Each level costs one frame on the heap.
    struct Frame {
        const OVEventUpdates* record;
        std::map<Guid, OVEventUpdates>::const_iterator next;
        bool first;
    };
    std::vector<Frame> stack;
    // Writes a record up to its children (then waits for them on the stack) or whole.
    auto open = [&out, &stack](const OVEventUpdates& record) {
        record.AppendHead(out);
        if (record.childrenDirty) {
            AppendKey(out, "childUpdates");
            out += '[';
            // The frame is pushed even for a record without children. The loop then finds the list
            // at its end at once and closes it, giving an empty array as ToJson does.
            stack.push_back({&record, record.childUpdates.begin(), true});
        } else {
            record.AppendTail(out);
        }
    };
    open(*this);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.record->childUpdates.end()) {
            out += ']';
            // The record pointer is copied out first, since pop_back destroys the frame that `top`
            // refers to.
            const OVEventUpdates* finished = top.record;
            stack.pop_back();
            finished->AppendTail(out);
            continue;
        }
        const OVEventUpdates& child = top.next->second;
        ++top.next;
        if (!top.first) {
            out += ',';
        }
        top.first = false;
        // May push onto the stack: `top` is not used after this.
        open(child);
    }
}

void OVEntityUpdates::AppendJson(std::string& out) const
{
    out += "{\"_class\":\"OVEntityUpdates\"";
    if (colorDirty) {
        AppendKey(out, "color");
        UpdatesText::AppendString(out, color);
    }
    if (hasStartDirty) {
        AppendKey(out, "hasStart");
        AppendBool(out, hasStart);
    }
    if (hasStopDirty) {
        AppendKey(out, "hasStop");
        AppendBool(out, hasStop);
    }
    if (iconDirty) {
        AppendKey(out, "icon");
        UpdatesText::AppendString(out, icon);
    }
    // An entity's id is held as text rather than as a Guid, so it goes through the escaping
    // writer. It is written without a flag, because a record with nothing else in it must still
    // name its entity.
    AppendKey(out, "id");
    UpdatesText::AppendString(out, id);
    if (nameDirty) {
        AppendKey(out, "name");
        UpdatesText::AppendString(out, name);
    }
    if (relationshipsDirty) {
        AppendKey(out, "relDeletes");
        AppendSortedIds(out, relDeletes);
        AppendKey(out, "relUpdates");
        out += '{';
        bool first = true;
        for (const auto& [eventId, roleName] : relUpdates) {
            if (!first) {
                out += ',';
            }
            first = false;
            AppendGuid(out, eventId);
            out += ':';
            UpdatesText::AppendString(out, roleName);
        }
        out += '}';
    }
    if (sortOrderDirty) {
        AppendKey(out, "sortOrder");
        UpdatesText::AppendInteger(out, sortOrder);
    }
    if (startTSDirty) {
        AppendKey(out, "startTS");
        UpdatesText::AppendInteger(out, startTS);
    }
    if (stopTSDirty) {
        AppendKey(out, "stopTS");
        UpdatesText::AppendInteger(out, stopTS);
    }
    if (typeDirty) {
        AppendKey(out, "type");
        UpdatesText::AppendString(out, type);
    }
    if (visibleAsColumnDirty) {
        AppendKey(out, "visibleAsColumn");
        AppendBool(out, visibleAsColumn);
    }
    out += '}';
}

// Leaves the object unchanged, so the same changes can be written again; AppendJsonFreeingEvents
// uses up the event records instead.
void OVTimelineUpdates::AppendJson(std::string& out, const Json::Value& extras,
                                   const std::function<void(std::string&)>& drain) const
{
    WriteJson(out, extras, drain, nullptr);
}

// Gives up the event records while writing them, so that the records and their text are not both
// held in full. Afterwards eventUpdates is empty, but the other lists and the flags stand until
// Clear is called.
void OVTimelineUpdates::AppendJsonFreeingEvents(std::string& out, const Json::Value& extras,
                                                const std::function<void(std::string&)>& drain)
{
    WriteJson(out, extras, drain, &eventUpdates);
}

// Writes one complete object, with the members of `extras` merged into its own. `freeing` is
// either null or this object's own eventUpdates; passing it as a separate pointer is what lets a
// const method empty the map. An empty `drain` function leaves the whole text in `out`.
void OVTimelineUpdates::WriteJson(std::string& out, const Json::Value& extras,
                                  const std::function<void(std::string&)>& drain,
                                  std::map<Guid, OVEventUpdates>* freeing) const
{
    // A threshold of 1,048,576 bytes, not a limit: the size is checked only after a whole entity
    // or top-level event record, so a piece can be larger by one record with all its children.
    // `drain` is expected to take the text and empty `out`; otherwise it is called again after
    // each following record.
    constexpr size_t kChunkBytes = 1 << 20;
    auto drainFull = [&out, &drain] {
        if (drain && out.size() >= kChunkBytes) {
            drain(out);
        }
    };
    // The top level has few keys: they are gathered with their writers and written in order.
    using Writer = std::function<void()>;
    // Filling this list writes nothing; the writers run in the last loop, after sorting. They may
    // capture locals and parameters by reference because they do not outlive this call. Unlike in
    // the records, the order of the emplace_back calls need not follow the keys.
    std::vector<std::pair<std::string, Writer>> members;
    members.reserve(32 + extras.size());
    members.emplace_back("_class", [&out] { out += "\"OVTimelineUpdates\""; });
    if (nameSet) {
        members.emplace_back("name", [&] { UpdatesText::AppendString(out, name); });
    }
    members.emplace_back("entityUpdates", [&] {
        out += '[';
        bool first = true;
        for (const auto& [entityId, record] : entityUpdates) {
            if (!first) {
                out += ',';
            }
            first = false;
            record.AppendJson(out);
            drainFull();
        }
        out += ']';
    });
    members.emplace_back("entityDeletes", [&] { AppendIdArray(out, entityDeletes); });
    members.emplace_back("eventUpdates", [&] {
        out += '[';
        bool first = true;
        auto write = [&](const OVEventUpdates& record) {
            if (!first) {
                out += ',';
            }
            first = false;
            record.AppendJson(out);
        };
        if (freeing == nullptr) {
            for (const auto& [eventId, record] : eventUpdates) {
                write(record);
                drainFull();
            }
        } else {
            // Takes the lowest id each time, which gives the same order as the loop above. A
            // record is erased only after it has been written, because `write` reads it by
            // reference.
            while (!freeing->empty()) {
                write(freeing->begin()->second);
                freeing->erase(freeing->begin());
                drainFull();
            }
        }
        out += ']';
    });
    members.emplace_back("eventDeletes", [&] { AppendIdArray(out, eventDeletes); });
    if (!lanes.empty()) {
        members.emplace_back("lanes", [&] {
            out += '{';
            bool first = true;
            for (const auto& [lane, collapsed] : lanes) {
                if (!first) {
                    out += ',';
                }
                first = false;
                AppendGuid(out, lane);
                out += ':';
                AppendBool(out, collapsed);
            }
            out += '}';
        });
    }
    members.emplace_back("showMoreNodes", [&] { AppendLaneNodes(out, showMoreNodes); });
    members.emplace_back("expandedParents", [&] { AppendLaneNodes(out, expandedParents); });
    if (bookmarksSet) {
        members.emplace_back("bookmarks", [&] { AppendRecords(out, bookmarks); });
    }
    if (filtersSet) {
        members.emplace_back("filters", [&] { AppendRecords(out, filters); });
    }
    if (startPixelSet) {
        members.emplace_back("startPixel", [&] { UpdatesText::AppendInteger(out, startPixel); });
    }
    if (unitScaleSet) {
        members.emplace_back("unitScale", [&] { UpdatesText::AppendDouble(out, unitScale); });
    }
    if (minUnitScaleSet) {
        members.emplace_back("minUnitScale", [&] { UpdatesText::AppendDouble(out, minUnitScale); });
    }
    if (maxUnitScaleSet) {
        members.emplace_back("maxUnitScale", [&] { UpdatesText::AppendDouble(out, maxUnitScale); });
    }
    if (positiveOnlySet) {
        members.emplace_back("positiveOnly", [&] { AppendBool(out, positiveOnly); });
    }
    if (laneTypeNameSet) {
        members.emplace_back("laneTypeName", [&] { UpdatesText::AppendString(out, laneTypeName); });
    }
    if (calendarSet) {
        members.emplace_back("calendar", [&] { UpdatesText::AppendValue(out, calendar); });
    }
    if (timelineTypeSet) {
        members.emplace_back("timelineType", [&] { UpdatesText::AppendString(out, timelineType); });
    }
    members.emplace_back("selectedEvents", [&] { AppendIdArray(out, selectedEvents); });
    for (auto member = extras.begin(); member != extras.end(); ++member) {
        // The writer copies this pointer, as the loop variable is gone by the time it runs. The
        // pointer leads into `extras`, which must therefore stay unchanged until the last member
        // is written.
        const Json::Value* value = &*member;
        members.emplace_back(member.name(), [&out, value] { UpdatesText::AppendValue(out, *value); });
    }
    // A later member under the same key replaces an earlier one, as in a JSON object.
    std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    out += '{';
    bool first = true;
    for (size_t i = 0; i < members.size(); ++i) {
        // Equal keys are neighbours after sorting, and the stable sort keeps the extras behind the
        // object's own members. If `extras` holds "name", the own "name" is skipped and the extra
        // one written. A skipped writer never runs, so an extra "eventUpdates" would also leave
        // the map in `freeing` untouched.
        if (i + 1 < members.size() && members[i + 1].first == members[i].first) {
            continue;
        }
        if (!first) {
            out += ',';
        }
        first = false;
        UpdatesText::AppendString(out, members[i].first);
        out += ':';
        members[i].second();
    }
    // Written after the last possible drain, so `out` always holds at least these two characters
    // on return. The caller has to send what is left.
    out += "}\n";
}
