#include "viewmodel/OVTimelineUpdates.h"

#include <algorithm>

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
