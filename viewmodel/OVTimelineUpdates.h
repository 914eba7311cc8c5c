#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

#include "foundation/Guid.h"
#include "viewmodel/GuidTextHash.h"

// The update object the page applies: the whole document in the first update after a load, a
// delta after every flush. Each record marks per field (dirty flags) or per section ("set"
// flags) what the next write carries. Writers put Guid texts in upper case and every id list
// that has no order of its own in ascending order, so the same changes give the same bytes.

// A (lane, node) pair of the lane and node view states.
using OVLaneNode = std::pair<Guid, Guid>;
// A (title, path) pair of an event's links and attachments.
using OVTitledPath = std::pair<std::string, std::string>;

// One relationship of an event, always written whole.
class OVRelationshipUpdates {
public:
    void ToJson(Json::Value& json) const;
    // The same object as ToJson writes, as compact text.
    void AppendJson(std::string& out) const;

    Guid entityId;
    std::string entityName;
    std::string role;
    std::string icon;
    std::string color;
    std::string age;
    std::string shortAge;
    float percent = 0.0f;
};

class OVBookmarkUpdates {
public:
    void ToJson(Json::Value& json) const;
    // The same object as ToJson writes, as compact text.
    void AppendJson(std::string& out) const;

    Guid id;
    std::string name;
    int64_t timestamp = 0;
    double scale = 0.0;
};

// One condition of the current filter.
class OVFilterUpdates {
public:
    void ToJson(Json::Value& json) const;
    // The same object as ToJson writes, as compact text.
    void AppendJson(std::string& out) const;

    std::string scope;
    std::string negate;
    std::string value;
    std::string logic;
    std::string uniqueId;
};

// An event record's "valueUpdates": property name to shown text, in the names' byte order as
// a map keeps them, held in one array. A record holds a handful, and a node of its own for each
// cost two allocations and two frees per value on a timeline whose every event is refreshed.
class OVValueUpdates {
public:
    using Entry = std::pair<std::string, std::string>;
    using const_iterator = std::vector<Entry>::const_iterator;

    OVValueUpdates() = default;
    // As a map is made from a list: the first of two equal names holds.
    OVValueUpdates(std::initializer_list<Entry> list);
    OVValueUpdates& operator=(std::initializer_list<Entry> list);

    // The text under `name`, added empty in its place when absent.
    std::string& operator[](const std::string& name);
    const_iterator begin() const { return entries.begin(); }
    const_iterator end() const { return entries.end(); }
    size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }
    void reserve(size_t count) { entries.reserve(count); }
    void clear() { entries.clear(); }

private:
    std::vector<Entry> entries;
};

// The changed fields of one event; changed children nest under it.
class OVEventUpdates {
public:
    OVEventUpdates() = default;
    OVEventUpdates(const OVEventUpdates&) = default;
    OVEventUpdates(OVEventUpdates&&) = default;
    OVEventUpdates& operator=(const OVEventUpdates&) = default;
    OVEventUpdates& operator=(OVEventUpdates&&) = default;
    // Takes nested records apart without recursion: events may nest thousands deep.
    ~OVEventUpdates();

    // Writes this record and its nested children into `json` (an object), without recursion.
    void ToJson(Json::Value& json) const;
    // The same object as ToJson writes, as compact text appended to `out`, also without
    // recursion; the update writes its many records this way.
    void AppendJson(std::string& out) const;

    Guid id;
    std::string displayId;
    std::string title;
    int64_t startTS = 0;
    int64_t endTS = 0;
    int32_t precision = 0;
    double maxScale = 0.0;
    std::string dateString;
    std::string durationString;
    OVValueUpdates valueUpdates;
    std::string color;
    int32_t priority = 0;
    int32_t filterResult = 0;
    bool isFaded = false;
    std::string imagePath;
    std::string fullImagePath;
    std::vector<OVTitledPath> attachments;
    std::vector<OVTitledPath> links;
    std::vector<std::string> tags;
    std::map<Guid, bool> dependencies;
    std::vector<Guid> successors;
    std::vector<OVRelationshipUpdates> relationships;
    std::map<Guid, OVEventUpdates> childUpdates;
    GuidHashSet childDeletes;

    bool titleDirty = false;
    bool displayIdDirty = false;
    bool startTSDirty = false;
    bool endTSDirty = false;
    bool maxScaleDirty = false;
    bool dateStringDirty = false;
    bool durationStringDirty = false;
    bool valueUpdatesDirty = false;
    bool colorDirty = false;
    bool priorityDirty = false;
    // Covers childUpdates and childDeletes.
    bool childrenDirty = false;
    bool filterResultDirty = false;
    bool isFadedDirty = false;
    // Covers imagePath and fullImagePath.
    bool imageDirty = false;
    bool attachmentsDirty = false;
    bool linksDirty = false;
    bool tagsDirty = false;
    // Covers dependencies and successors.
    bool dependenciesDirty = false;
    bool relationshipsDirty = false;

    // Sets all 19 dirty flags (a whole record).
    void MarkAllDirty();

private:
    // This record's own keys, children left out.
    void WriteOwnFields(Json::Value& json) const;
    // Its keys as text before "childUpdates" (from the opening brace) and after it (to the
    // closing brace); each piece writes the comma it needs before its first key.
    void AppendHead(std::string& out) const;
    void AppendTail(std::string& out) const;
};

// The changed fields of one entity.
class OVEntityUpdates {
public:
    void ToJson(Json::Value& json) const;
    void AppendJson(std::string& out) const;
    // Sets all 11 dirty flags (a whole record).
    void MarkAllDirty();

    std::string id;
    int32_t sortOrder = 0;
    std::string name;
    std::string color;
    std::string icon;
    std::string type;
    bool visibleAsColumn = false;
    bool hasStart = false;
    bool hasStop = false;
    int64_t startTS = 0;
    int64_t stopTS = 0;
    std::map<Guid, std::string> relUpdates;
    GuidHashSet relDeletes;

    bool nameDirty = false;
    bool colorDirty = false;
    bool iconDirty = false;
    // Covers relUpdates and relDeletes.
    bool relationshipsDirty = false;
    bool sortOrderDirty = false;
    bool startTSDirty = false;
    bool stopTSDirty = false;
    bool typeDirty = false;
    bool visibleAsColumnDirty = false;
    bool hasStartDirty = false;
    bool hasStopDirty = false;
};

// The update record the view model collects between two flushes.
class OVTimelineUpdates {
public:
    // Writes the record's keys into `json` (an object); "_class" and the keys the view model
    // adds itself ("displayTemplate", "suggestions", "todos") are the caller's.
    void ToJson(Json::Value& json) const;
    // The whole update as compact text with its final line feed: "_class", the record's keys
    // and the members of `extras` (the view model's own keys), all in key order; the same bytes
    // as writing ToJson's object, without building it. Between records, once `out` holds more
    // than a chunk, `drain` (when given) may take text from its front, so a caller that encodes
    // as it goes never holds the whole text.
    void AppendJson(std::string& out, const Json::Value& extras,
                    const std::function<void(std::string&)>& drain = {}) const;
    // The same text, each event record freed as soon as it is written, while its memory is still
    // at hand: freed in a pass of their own, 100,000 records cost as much again as reading them.
    // The event records are empty afterwards; the rest is as it was.
    void AppendJsonFreeingEvents(std::string& out, const Json::Value& extras,
                                 const std::function<void(std::string&)>& drain = {});
    // Empties the collections and clears every set flag. The values behind the set flags stay
    // but are no longer written.
    void Clear();

    std::string name;
    bool nameSet = false;
    std::map<Guid, OVEntityUpdates> entityUpdates;
    std::set<Guid> entityDeletes;
    std::map<Guid, OVEventUpdates> eventUpdates;
    std::set<Guid> eventDeletes;
    // Lane entity to collapsed.
    std::map<Guid, bool> lanes;
    std::vector<OVLaneNode> showMoreNodes;
    std::vector<OVLaneNode> expandedParents;
    std::vector<Guid> selectedEvents;
    std::vector<OVBookmarkUpdates> bookmarks;
    std::vector<OVFilterUpdates> filters;
    bool calendarSet = false;
    Json::Value calendar;
    bool timelineTypeSet = false;
    std::string timelineType;
    bool bookmarksSet = false;
    bool filtersSet = false;
    bool startPixelSet = false;
    int64_t startPixel = 0;
    bool unitScaleSet = false;
    double unitScale = 0.0;
    bool positiveOnlySet = false;
    bool positiveOnly = false;
    bool minUnitScaleSet = false;
    double minUnitScale = 0.0;
    bool maxUnitScaleSet = false;
    double maxUnitScale = 0.0;
    bool laneTypeNameSet = false;
    std::string laneTypeName;

private:
    // AppendJson, freeing the event records it writes when `freeing` is `eventUpdates` itself.
    void WriteJson(std::string& out, const Json::Value& extras, const std::function<void(std::string&)>& drain,
                   std::map<Guid, OVEventUpdates>* freeing) const;
};
