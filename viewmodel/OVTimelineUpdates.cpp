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

Json::Value Int64(int64_t value)
{
    return Json::Value(static_cast<Json::Int64>(value));
}

}  // namespace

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
    json["timestamp"] = Int64(timestamp);
    json["scale"] = scale;
}

void OVFilterUpdates::ToJson(Json::Value& json) const
{
    json["_class"] = "OVFilterUpdates";
    json["logic"] = logic;
    json["negate"] = negate;
    json["scope"] = scope + ": ";
    json["value"] = value;
    json["uniqueId"] = uniqueId;
}

OVEventUpdates::~OVEventUpdates()
{
    if (childUpdates.empty()) {
        return;
    }
    // Each batch is destroyed only after its records' own children were moved out, so no
    // destructor below this one ever has children left to destroy.
    std::vector<std::map<Guid, OVEventUpdates>> pending;
    pending.push_back(std::move(childUpdates));
    childUpdates.clear();
    while (!pending.empty()) {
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

std::string& OVValueUpdates::operator[](const std::string& name)
{
    // Names usually come in the order they are kept, so the end is looked at first.
    if (entries.empty() || entries.back().first < name) {
        return entries.emplace_back(name, std::string()).second;
    }
    const auto at = std::lower_bound(entries.begin(), entries.end(), name,
                                     [](const Entry& held, const std::string& wanted) { return held.first < wanted; });
    if (at != entries.end() && at->first == name) {
        return at->second;
    }
    return entries.emplace(at, name, std::string())->second;
}

void OVEventUpdates::MarkAllDirty()
{
    titleDirty = displayIdDirty = startTSDirty = endTSDirty = maxScaleDirty = true;
    dateStringDirty = durationStringDirty = valueUpdatesDirty = colorDirty = priorityDirty = true;
    childrenDirty = filterResultDirty = isFadedDirty = imageDirty = attachmentsDirty = true;
    linksDirty = tagsDirty = dependenciesDirty = relationshipsDirty = true;
}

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
        json["startTS"] = Int64(startTS);
    }
    if (endTSDirty) {
        json["endTS"] = Int64(endTS);
    }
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
        if (!target->isObject()) {
            *target = Json::Value(Json::objectValue);
        }
        record->WriteOwnFields(*target);
        if (!record->childrenDirty) {
            continue;
        }
        Json::Value& children = (*target)["childUpdates"];
        children = Json::Value(Json::arrayValue);
        children.resize(static_cast<Json::ArrayIndex>(record->childUpdates.size()));
        Json::ArrayIndex index = 0;
        for (const auto& [id, child] : record->childUpdates) {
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
    if (startTSDirty) {
        json["startTS"] = Int64(startTS);
    }
    if (stopTSDirty) {
        json["stopTS"] = Int64(stopTS);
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
    if (relationshipsDirty) {
        Json::Value related(Json::objectValue);
        for (const auto& [eventId, roleName] : relUpdates) {
            related[eventId.ToString()] = roleName;
        }
        json["relUpdates"] = std::move(related);
        json["relDeletes"] = SortedIdArray(relDeletes);
    }
}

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

    if (!lanes.empty()) {
        Json::Value laneStates(Json::objectValue);
        for (const auto& [lane, collapsed] : lanes) {
            laneStates[lane.ToString()] = collapsed;
        }
        json["lanes"] = std::move(laneStates);
    }
    json["showMoreNodes"] = LaneNodes(showMoreNodes);
    json["expandedParents"] = LaneNodes(expandedParents);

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
        json["startPixel"] = Int64(startPixel);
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

using Text = CompactJsonWriter;

void Key(std::string& out, const char* key)
{
    out += ",\"";
    out += key;
    out += "\":";
}

void AppendGuid(std::string& out, const Guid& guid)
{
    char buffer[64];
    const size_t length = guid.WriteTo(buffer, sizeof buffer);
    if (length <= sizeof buffer) {
        out += '"';
        out.append(buffer, length);
        out += '"';
    } else {
        Text::AppendString(out, guid.ToString());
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

void AppendSortedIds(std::string& out, const GuidHashSet& ids)
{
    std::vector<Guid> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    AppendIdArray(out, sorted);
}

void AppendTitledPaths(std::string& out, const std::vector<OVTitledPath>& entries)
{
    out += '[';
    for (size_t i = 0; i < entries.size(); ++i) {
        out += i ? ",{\"path\":" : "{\"path\":";
        Text::AppendString(out, entries[i].second);
        out += ",\"title\":";
        Text::AppendString(out, entries[i].first);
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

void OVRelationshipUpdates::AppendJson(std::string& out) const
{
    out += "{\"_class\":\"OVRelationshipUpdates\"";
    Key(out, "age");
    Text::AppendString(out, age);
    Key(out, "color");
    Text::AppendString(out, color);
    Key(out, "entityId");
    AppendGuid(out, entityId);
    Key(out, "entityName");
    Text::AppendString(out, entityName);
    Key(out, "icon");
    Text::AppendString(out, icon);
    Key(out, "percent");
    Text::AppendDouble(out, static_cast<double>(percent));
    Key(out, "role");
    Text::AppendString(out, role);
    Key(out, "shortAge");
    Text::AppendString(out, shortAge);
    out += '}';
}

void OVBookmarkUpdates::AppendJson(std::string& out) const
{
    out += "{\"_class\":\"OVBookmarkUpdates\"";
    Key(out, "id");
    AppendGuid(out, id);
    Key(out, "name");
    Text::AppendString(out, name);
    Key(out, "scale");
    Text::AppendDouble(out, scale);
    Key(out, "timestamp");
    Text::AppendInteger(out, timestamp);
    out += '}';
}

void OVFilterUpdates::AppendJson(std::string& out) const
{
    out += "{\"_class\":\"OVFilterUpdates\"";
    Key(out, "logic");
    Text::AppendString(out, logic);
    Key(out, "negate");
    Text::AppendString(out, negate);
    Key(out, "scope");
    Text::AppendString(out, scope + ": ");
    Key(out, "uniqueId");
    Text::AppendString(out, uniqueId);
    Key(out, "value");
    Text::AppendString(out, value);
    out += '}';
}

void OVEventUpdates::AppendHead(std::string& out) const
{
    out += "{\"_class\":\"OVEventUpdates\"";
    if (attachmentsDirty) {
        Key(out, "attachments");
        AppendTitledPaths(out, attachments);
    }
    if (childrenDirty) {
        Key(out, "childDeletes");
        AppendSortedIds(out, childDeletes);
    }
}

void OVEventUpdates::AppendTail(std::string& out) const
{
    if (colorDirty) {
        Key(out, "color");
        Text::AppendString(out, color);
    }
    if (dateStringDirty) {
        Key(out, "dateString");
        Text::AppendString(out, dateString);
    }
    if (dependenciesDirty) {
        Key(out, "dependencies");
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
        Key(out, "displayId");
        Text::AppendString(out, displayId);
    }
    if (durationStringDirty) {
        Key(out, "durationString");
        Text::AppendString(out, durationString);
    }
    if (endTSDirty) {
        Key(out, "endTS");
        Text::AppendInteger(out, endTS);
    }
    if (filterResultDirty) {
        Key(out, "filterResult");
        Text::AppendInteger(out, filterResult);
    }
    if (imageDirty) {
        Key(out, "fullImagePath");
        Text::AppendString(out, fullImagePath);
    }
    Key(out, "id");
    AppendGuid(out, id);
    if (imageDirty) {
        Key(out, "imagePath");
        Text::AppendString(out, imagePath);
    }
    if (isFadedDirty) {
        Key(out, "isFaded");
        AppendBool(out, isFaded);
    }
    if (linksDirty) {
        Key(out, "links");
        AppendTitledPaths(out, links);
    }
    if (maxScaleDirty) {
        Key(out, "maxScale");
        Text::AppendDouble(out, maxScale);
    }
    if (startTSDirty || endTSDirty) {
        Key(out, "precision");
        Text::AppendInteger(out, precision);
    }
    if (priorityDirty) {
        Key(out, "priority");
        Text::AppendInteger(out, priority);
    }
    if (relationshipsDirty) {
        Key(out, "relationships");
        AppendRecords(out, relationships);
    }
    if (startTSDirty) {
        Key(out, "startTS");
        Text::AppendInteger(out, startTS);
    }
    if (dependenciesDirty) {
        Key(out, "successors");
        AppendIdArray(out, successors);
    }
    if (tagsDirty) {
        Key(out, "tags");
        out += '[';
        for (size_t i = 0; i < tags.size(); ++i) {
            if (i) {
                out += ',';
            }
            Text::AppendString(out, tags[i]);
        }
        out += ']';
    }
    if (titleDirty) {
        Key(out, "title");
        Text::AppendString(out, title);
    }
    if (valueUpdatesDirty) {
        Key(out, "valueUpdates");
        out += '{';
        bool first = true;
        for (const auto& [name, text] : valueUpdates) {
            if (!first) {
                out += ',';
            }
            first = false;
            Text::AppendString(out, name);
            out += ':';
            Text::AppendString(out, text);
        }
        out += '}';
    }
    out += '}';
}

void OVEventUpdates::AppendJson(std::string& out) const
{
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
            Key(out, "childUpdates");
            out += '[';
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
        Key(out, "color");
        Text::AppendString(out, color);
    }
    if (hasStartDirty) {
        Key(out, "hasStart");
        AppendBool(out, hasStart);
    }
    if (hasStopDirty) {
        Key(out, "hasStop");
        AppendBool(out, hasStop);
    }
    if (iconDirty) {
        Key(out, "icon");
        Text::AppendString(out, icon);
    }
    Key(out, "id");
    Text::AppendString(out, id);
    if (nameDirty) {
        Key(out, "name");
        Text::AppendString(out, name);
    }
    if (relationshipsDirty) {
        Key(out, "relDeletes");
        AppendSortedIds(out, relDeletes);
        Key(out, "relUpdates");
        out += '{';
        bool first = true;
        for (const auto& [eventId, roleName] : relUpdates) {
            if (!first) {
                out += ',';
            }
            first = false;
            AppendGuid(out, eventId);
            out += ':';
            Text::AppendString(out, roleName);
        }
        out += '}';
    }
    if (sortOrderDirty) {
        Key(out, "sortOrder");
        Text::AppendInteger(out, sortOrder);
    }
    if (startTSDirty) {
        Key(out, "startTS");
        Text::AppendInteger(out, startTS);
    }
    if (stopTSDirty) {
        Key(out, "stopTS");
        Text::AppendInteger(out, stopTS);
    }
    if (typeDirty) {
        Key(out, "type");
        Text::AppendString(out, type);
    }
    if (visibleAsColumnDirty) {
        Key(out, "visibleAsColumn");
        AppendBool(out, visibleAsColumn);
    }
    out += '}';
}

void OVTimelineUpdates::AppendJson(std::string& out, const Json::Value& extras,
                                   const std::function<void(std::string&)>& drain) const
{
    WriteJson(out, extras, drain, nullptr);
}

void OVTimelineUpdates::AppendJsonFreeingEvents(std::string& out, const Json::Value& extras,
                                                const std::function<void(std::string&)>& drain)
{
    WriteJson(out, extras, drain, &eventUpdates);
}

void OVTimelineUpdates::WriteJson(std::string& out, const Json::Value& extras,
                                  const std::function<void(std::string&)>& drain,
                                  std::map<Guid, OVEventUpdates>* freeing) const
{
    constexpr size_t kChunkBytes = 1 << 20;
    auto drainFull = [&out, &drain] {
        if (drain && out.size() >= kChunkBytes) {
            drain(out);
        }
    };
    // The top level has few keys: they are gathered with their writers and written in order.
    using Writer = std::function<void()>;
    std::vector<std::pair<std::string, Writer>> members;
    members.reserve(32 + extras.size());
    members.emplace_back("_class", [&out] { out += "\"OVTimelineUpdates\""; });
    if (nameSet) {
        members.emplace_back("name", [&] { Text::AppendString(out, name); });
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
        members.emplace_back("startPixel", [&] { Text::AppendInteger(out, startPixel); });
    }
    if (unitScaleSet) {
        members.emplace_back("unitScale", [&] { Text::AppendDouble(out, unitScale); });
    }
    if (minUnitScaleSet) {
        members.emplace_back("minUnitScale", [&] { Text::AppendDouble(out, minUnitScale); });
    }
    if (maxUnitScaleSet) {
        members.emplace_back("maxUnitScale", [&] { Text::AppendDouble(out, maxUnitScale); });
    }
    if (positiveOnlySet) {
        members.emplace_back("positiveOnly", [&] { AppendBool(out, positiveOnly); });
    }
    if (laneTypeNameSet) {
        members.emplace_back("laneTypeName", [&] { Text::AppendString(out, laneTypeName); });
    }
    if (calendarSet) {
        members.emplace_back("calendar", [&] { Text::AppendValue(out, calendar); });
    }
    if (timelineTypeSet) {
        members.emplace_back("timelineType", [&] { Text::AppendString(out, timelineType); });
    }
    members.emplace_back("selectedEvents", [&] { AppendIdArray(out, selectedEvents); });
    for (auto member = extras.begin(); member != extras.end(); ++member) {
        const Json::Value* value = &*member;
        members.emplace_back(member.name(), [&out, value] { Text::AppendValue(out, *value); });
    }
    // A later member under the same key replaces an earlier one, as in a JSON object.
    std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    out += '{';
    bool first = true;
    for (size_t i = 0; i < members.size(); ++i) {
        if (i + 1 < members.size() && members[i + 1].first == members[i].first) {
            continue;
        }
        if (!first) {
            out += ',';
        }
        first = false;
        Text::AppendString(out, members[i].first);
        out += ':';
        members[i].second();
    }
    out += "}\n";
}
