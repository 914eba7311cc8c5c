// The timeline's JSON document: its writer, its reader and the fix-ups every loader runs.

#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "foundation/JsonText.h"
#include "foundation/OVDocumentError.h"
#include "foundation/PathExistenceScope.h"
#include "foundation/StyledJson.h"
#include "foundation/TextUtils.h"
#include "model/OVEvent.h"
#include "model/OVEventDependency.h"
#include "template/OVProperty.h"
#include "template/TemplateReading.h"
#include "timeline/EventElementWriter.h"
#include "timeline/OVTimeline.h"

namespace {

constexpr int32_t kFileVersion = 2;
constexpr int32_t kNewerVersionCode = 20;
const char* const kNewerVersionMessage =
    "This file was created with a newer version of Orvel Timeline. Please update to the latest version.";
const char* const kMissingTemplate = "timeline is missing template";
const char* const kInvalidTemplate = "timeline has invalid template";
const char* const kInvalidCollection = "timeline has invalid ";

// The elements of an array member; an absent or null member has none (the reader refuses any
// other type first).
const Json::Value& ArrayMember(const Json::Value& object, const char* key)
{
    static const Json::Value kNone(Json::arrayValue);
    const Json::Value* member = object.find(key, key + std::char_traits<char>::length(key));
    return member && member->isArray() ? *member : kNone;
}

// The top-level collections and the JSON type each must have. A collection of another type would
// otherwise read as empty and the next save would write it so: the open fails instead. A null
// member holds nothing and reads as an absent one.
struct Collection {
    const char* key;
    Json::ValueType type;
};
constexpr Collection kCollections[] = {
    {"entities", Json::arrayValue},     {"tags", Json::arrayValue},      {"events", Json::arrayValue},
    {"dependencies", Json::arrayValue}, {"bookmarks", Json::arrayValue}, {"savedFilters", Json::arrayValue},
    {"syncData", Json::arrayValue},     {"todos", Json::arrayValue},     {"suggestions", Json::arrayValue},
    {"uiState", Json::objectValue},
};

// The first collection of the wrong type, or null.
const char* CollectionOfWrongType(const Json::Value& object)
{
    for (const Collection& collection : kCollections) {
        const char* key = collection.key;
        const Json::Value* member = object.find(key, key + std::char_traits<char>::length(key));
        if (member && !member->isNull() && member->type() != collection.type) {
            return key;
        }
    }
    return nullptr;
}

}  // namespace

class OVTimeline::JsonEventSource {
public:
    virtual ~JsonEventSource() = default;
    // The number of events, to reserve room for them.
    virtual size_t Count() const = 0;
    // The next event's value, null after the last or when it could not be had.
    virtual const Json::Value* Next() = 0;
    // False when an event's value could not be had: what was read is to be dropped.
    virtual bool Failed() const { return false; }
};

namespace {

// The "events" member of a value the reader has whole, looked up where the reader first asks
// for it.
class WholeEvents : public OVTimeline::JsonEventSource {
public:
    WholeEvents(const Json::Value& object, bool release) : object(object), release(release) {}
    size_t Count() const override { return Array().size(); }
    const Json::Value* Next() override
    {
        const Json::Value& array = Array();
        if (release && index > 0) {
            // The object is the caller's hand-over, not a constant: the heap its event held is
            // reused at once by the next events' model objects.
            const_cast<Json::Value&>(array[index - 1]) = Json::Value();
        }
        if (index >= array.size())
            return nullptr;
        return &array[index++];
    }

private:
    const Json::Value& Array() const
    {
        if (!array)
            array = &ArrayMember(object, "events");
        return *array;
    }

    const Json::Value& object;
    const bool release;
    mutable const Json::Value* array = nullptr;
    Json::ArrayIndex index = 0;
};

// Each event parsed from its own text as it is wanted, into the same value: the tree it makes is
// still in the cache when the event is read, and its heap is the next one's.
class SlicedEvents : public OVTimeline::JsonEventSource {
public:
    SlicedEvents(std::string_view text, const JsonArrayElements& found, JsonTextReader& reader)
        : text(text), found(found), reader(reader)
    {
    }
    size_t Count() const override { return found.elements.size(); }
    const Json::Value* Next() override
    {
        // Freed before the next parse, which would otherwise free it only once its own tree is
        // made: the next event's tree then takes the blocks just given back.
        value = Json::Value();
        if (failed || index >= found.elements.size())
            return nullptr;
        if (!ParseAt(index++, value)) {
            failed = true;
            return nullptr;
        }
        return &value;
    }
    bool Failed() const override { return failed; }
    // Whether every event not yet read parses too, as the whole text must have for its reading
    // to count.
    bool RestParses()
    {
        Json::Value scratch;
        while (!failed && index < found.elements.size()) {
            failed = !ParseAt(index++, scratch);
        }
        return !failed;
    }

private:
    bool ParseAt(size_t at, Json::Value& out)
    {
        const auto [begin, end] = found.elements[at];
        return reader.Parse(text.substr(begin, end - begin), out);
    }

    std::string_view text;
    const JsonArrayElements& found;
    JsonTextReader& reader;
    Json::Value value;
    size_t index = 0;
    bool failed = false;
};

// The events' texts for the array of a save, in order, each written straight from its event.
class EventElementTexts {
public:
    EventElementTexts(const std::map<Guid, OVEvent*>& events, const std::string& documentPath)
        : next(events.begin()), writer(documentPath)
    {
    }

    std::string_view Next() { return writer.Write(*(next++)->second); }

private:
    std::map<Guid, OVEvent*>::const_iterator next;
    EventElementWriter writer;
};

}  // namespace

Json::Value OVTimeline::ToJsonWithoutEvents(const std::string& documentPath) const
{
    if (!storedJson.isObject()) {
        storedJson = Json::Value(Json::objectValue);
    }
    storedJson["fileVersion"] = kFileVersion;
    // Every link asks whether its file exists: once per distinct file for the whole save.
    PathExistenceScope existence;
    // Every member below is set on `out`, the copy handed out, never on storedJson: the stored
    // object then stays as small as the reader left it, and members no part writes yet come
    // from it unchanged.
    Json::Value out = storedJson;
    if (metaTemplate) {
        out["template"] = metaTemplate->ToJson(documentPath);
    }

    out["events"] = Json::Value(Json::arrayValue);
    Json::Value& entityArray = out["entities"] = Json::Value(Json::arrayValue);
    for (const auto& [id, entity] : entities.items) {
        entityArray.append(entity->ToJson(documentPath));
    }
    Json::Value& dependencyArray = out["dependencies"] = Json::Value(Json::arrayValue);
    for (const OVEventDependency* dependency : eventDependencies.items) {
        dependencyArray.append(dependency->ToJson(documentPath));
    }
    Json::Value& tagArray = out["tags"] = Json::Value(Json::arrayValue);
    for (const std::string& tag : tags) {
        tagArray.append(tag);
    }
    Json::Value& bookmarkArray = out["bookmarks"] = Json::Value(Json::arrayValue);
    for (const auto& [id, bookmark] : bookmarks.items) {
        bookmarkArray.append(bookmark->ToJson(documentPath));
    }
    if (currentFilter) {
        out["currentFilter"] = currentFilter->ToJson(documentPath);
    } else {
        out.removeMember("currentFilter");
    }
    Json::Value& filterArray = out["savedFilters"] = Json::Value(Json::arrayValue);
    for (const auto& [name, filter] : savedFilters.items) {
        filterArray.append(filter->ToJson(documentPath));
    }

    Json::Value& syncArray = out["syncData"] = Json::Value(Json::arrayValue);
    for (const auto& [key, syncData] : syncDataByProject) {
        syncArray.append(syncData->ToJson(documentPath));
    }
    Json::Value& todoArray = out["todos"] = Json::Value(Json::arrayValue);
    for (const auto& todo : todos) {
        todoArray.append(todo->ToJson(documentPath));
    }
    SuggestionsToJson(out["suggestions"]);
    out["uiState"] = uiState.ToJson();
    return out;
}

Json::Value OVTimeline::ToJson(const std::string& documentPath) const
{
    PathExistenceScope existence;
    Json::Value out = ToJsonWithoutEvents(documentPath);
    Json::Value& eventArray = out["events"];
    for (const auto& [id, event] : events.items) {
        eventArray.append(event->ToJson(documentPath));
    }
    return out;
}

std::string OVTimeline::ToStyledJsonText(const std::string& documentPath) const
{
    PathExistenceScope existence;
    const Json::Value out = ToJsonWithoutEvents(documentPath);
    EventElementTexts texts(events.items, documentPath);
    const StyledJsonArrayMember eventArray{"events", events.items.size(), nullptr, [&texts] { return texts.Next(); }};
    std::string text;
    if (WriteStyledJsonWithArray(out, eventArray, text)) {
        return text;
    }
    // A text with a zero byte: the library writes the whole value.
    std::string().swap(text);
    return WriteStyledJson(ToJson(documentPath));
}

StyledJsonStream OVTimeline::WriteStyledJsonText(const std::string& documentPath,
                                                 const std::function<bool(std::string_view)>& write) const
{
    PathExistenceScope existence;
    const Json::Value out = ToJsonWithoutEvents(documentPath);
    EventElementTexts texts(events.items, documentPath);
    const StyledJsonArrayMember eventArray{"events", events.items.size(), nullptr, [&texts] { return texts.Next(); }};
    return StreamStyledJsonWithArray(out, eventArray, write);
}

std::unique_ptr<OVTimeline> OVTimeline::FromJson(const Json::Value& object, const std::string& documentPath,
                                                 const std::string& workingFolder, OVDocumentError& error)
{
    WholeEvents events(object, false);
    return ReadJson(object, events, documentPath, workingFolder, error);
}

std::unique_ptr<OVTimeline> OVTimeline::FromJson(Json::Value&& object, const std::string& documentPath,
                                                 const std::string& workingFolder, OVDocumentError& error)
{
    WholeEvents events(object, true);
    return ReadJson(object, events, documentPath, workingFolder, error);
}

std::unique_ptr<OVTimeline> OVTimeline::FromJsonText(std::string_view text, const std::string& documentPath,
                                                     const std::string& workingFolder, OVDocumentError& error,
                                                     bool& isJson)
{
    isJson = true;
    // Comments are not kept: the writer would put them back into the save.
    JsonTextReader::Options options;
    options.collectComments = false;
    JsonTextReader reader(options);
    JsonArrayElements found;
    if (!FindJsonArrayElements(text, "events", options.depthLimit, found)) {
        Json::Value object;
        if (!reader.Parse(text, object)) {
            isJson = false;
            return nullptr;
        }
        return FromJson(std::move(object), documentPath, workingFolder, error);
    }
    Json::Value object;
    {
        std::string rest;
        rest.reserve(found.open + 1 + text.size() - found.close);
        rest.append(text.substr(0, found.open + 1)).append(text.substr(found.close));
        if (!reader.Parse(rest, object)) {
            isJson = false;
            return nullptr;
        }
    }
    // The whole text parses only if every event does: until then, nothing read counts, and a
    // text that does not parse leaves the record as the whole text's parse would.
    const OVDocumentError before = error;
    SlicedEvents events(text, found, reader);
    try {
        std::unique_ptr<OVTimeline> timeline = ReadJson(object, events, documentPath, workingFolder, error);
        if (events.RestParses())
            return timeline;
    } catch (const Json::Exception&) {
        if (events.RestParses())
            throw;
    }
    error = before;
    isJson = false;
    return nullptr;
}

std::unique_ptr<OVTimeline> OVTimeline::ReadJson(const Json::Value& object, JsonEventSource& events,
                                                 const std::string& documentPath, const std::string& workingFolder,
                                                 OVDocumentError& error)
{
    // Links look their files up as they are read: once per distinct file for the whole load.
    PathExistenceScope existence;
    // Parents, dependencies and values are joined as the file names them; the places and
    // calculated values it holds are what the last edit left, and reacting to the joins would
    // move events (again at every open).
    OVEvent::ReactionSuspension suspension;
    auto timeline = std::make_unique<OVTimeline>();
    timeline->recordUndo = false;
    // Members the writer always rewrites are read below and not kept a second time; a part that
    // reads its member adds the member's name here.
    timeline->storedJson = TemplateReading::CopyWithout(
        object, {"template", "entities", "events", "tags", "uiState", "syncData", "currentFilter", "savedFilters",
                 "bookmarks", "todos", "suggestions", "dependencies"});

    int32_t fileVersion = 0;
    if (object.isMember("fileVersion")) {
        fileVersion = object["fileVersion"].asInt();
        if (fileVersion > kFileVersion) {
            TemplateReading::Fail(error, kNewerVersionCode, kNewerVersionMessage);
            return nullptr;
        }
    }

    if (const char* member = CollectionOfWrongType(object)) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, kInvalidCollection + std::string(member));
        return nullptr;
    }

    if (!object.isMember("template")) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, kMissingTemplate);
        return nullptr;
    }
    std::unique_ptr<OVTemplate> metaTemplate =
        OVTemplate::FromJson(object["template"], timeline.get(), fileVersion, error);
    if (!metaTemplate) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, kInvalidTemplate);
        return nullptr;
    }
    timeline->SetMetaTemplate(std::shared_ptr<OVTemplate>(std::move(metaTemplate)));

    std::vector<std::unique_ptr<OVEntity>> readEntities;
    for (const Json::Value& element : ArrayMember(object, "entities")) {
        if (std::unique_ptr<OVEntity> entity = OVEntity::FromJson(element, *timeline, fileVersion, error)) {
            readEntities.push_back(std::move(entity));
        }
    }
    timeline->SetEntities(std::move(readEntities));

    std::vector<std::string> tagList;
    for (const Json::Value& tag : ArrayMember(object, "tags")) {
        tagList.push_back(tag.asString());
    }
    timeline->SetTags(tagList);

    for (const std::string& tag : tagList) {
        timeline->loadingTagIndex.emplace(ToLowerLocale(tag), tag);
    }
    std::vector<std::shared_ptr<OVEvent>> readEvents;
    readEvents.reserve(events.Count());
    // The memo of template names lives as long as the event loop.
    struct TemplateGuidMemo {
        explicit TemplateGuidMemo(OVTimeline& timeline) : timeline(timeline)
        {
            timeline.loadingTemplateGuids.resize(kTemplateGuidSlots);
        }
        ~TemplateGuidMemo() { std::vector<TemplateGuidSlot>().swap(timeline.loadingTemplateGuids); }
        OVTimeline& timeline;
    };
    // The entities do not change while the events are read.
    struct EntityIndex {
        explicit EntityIndex(OVTimeline& timeline) : timeline(timeline)
        {
            timeline.loadingEntityIndex.assign(timeline.GetEntities().begin(), timeline.GetEntities().end());
        }
        ~EntityIndex() { std::vector<std::pair<Guid, OVEntity*>>().swap(timeline.loadingEntityIndex); }
        OVTimeline& timeline;
    };
    {
        TemplateGuidMemo memo(*timeline);
        EntityIndex entityIndex(*timeline);
        while (const Json::Value* element = events.Next()) {
            if (std::shared_ptr<OVEvent> event =
                    OVEvent::SharedFromJson(*element, *timeline, documentPath, workingFolder, fileVersion, error)) {
                readEvents.push_back(std::move(event));
            }
        }
    }
    if (events.Failed()) {
        return nullptr;
    }
    // Swapped out rather than cleared, which would keep its buckets.
    std::unordered_map<std::string, std::string>().swap(timeline->loadingTagIndex);
    std::unordered_map<std::string, std::string>().swap(timeline->loadingTagSpellings);
    DropDuplicateEvents(readEvents, error);
    timeline->SetEvents(std::move(readEvents));
    // Ends with the reader, before anything can add or remove an event.
    struct EventIndex {
        explicit EventIndex(OVTimeline& timeline) : timeline(timeline)
        {
            timeline.loadingEventIndex.assign(timeline.GetEvents().begin(), timeline.GetEvents().end());
        }
        ~EventIndex() { std::vector<std::pair<Guid, OVEvent*>>().swap(timeline.loadingEventIndex); }
        OVTimeline& timeline;
    } eventIndex(*timeline);
    timeline->ResolveParents(error);

    // A dependency registers with its events as it is read; one that would close a loop is
    // dropped with its line and the rest load.
    std::vector<std::unique_ptr<OVEventDependency>> readDependencies;
    for (const Json::Value& element : ArrayMember(object, "dependencies")) {
        if (std::unique_ptr<OVEventDependency> dependency =
                OVEventDependency::FromJson(element, *timeline, fileVersion, error)) {
            readDependencies.push_back(std::move(dependency));
        }
    }
    timeline->SetEventDependencies(std::move(readDependencies));
    std::vector<std::unique_ptr<OVBookmark>> readBookmarks;
    for (const Json::Value& element : ArrayMember(object, "bookmarks")) {
        if (std::unique_ptr<OVBookmark> bookmark = OVBookmark::FromJson(element, *timeline, fileVersion, error)) {
            readBookmarks.push_back(std::move(bookmark));
        }
    }
    timeline->SetBookmarks(std::move(readBookmarks));

    if (object.isMember("uiState")) {
        timeline->uiState.FromJson(object["uiState"]);
    }

    // A current filter that does not read leaves none, as a file without one.
    if (object.isMember("currentFilter")) {
        timeline->currentFilter =
            std::shared_ptr<OVFilter>(OVFilter::FromJson(object["currentFilter"], timeline.get(), fileVersion, error));
    }
    std::vector<std::unique_ptr<OVFilter>> readFilters;
    for (const Json::Value& element : ArrayMember(object, "savedFilters")) {
        if (std::unique_ptr<OVFilter> filter = OVFilter::FromJson(element, timeline.get(), fileVersion, error)) {
            readFilters.push_back(std::move(filter));
        }
    }
    timeline->SetSavedFilters(std::move(readFilters));

    for (const Json::Value& element : ArrayMember(object, "syncData")) {
        if (std::unique_ptr<OVSyncData> syncData = OVSyncData::FromJson(element, *timeline, error)) {
            const std::string key = syncData->GetUniqueId();
            timeline->syncDataByProject[key] = std::move(syncData);
        }
    }

    for (const Json::Value& element : ArrayMember(object, "todos")) {
        if (std::unique_ptr<TodoItem> todo = TodoItem::FromJson(element, *timeline, fileVersion, error)) {
            timeline->todos.push_back(std::move(todo));
        }
    }
    // Duplicates stay as the file has them; an entry without "id" is skipped.
    for (const Json::Value& element : ArrayMember(object, "suggestions")) {
        if (TemplateReading::Has(element, "id")) {
            timeline->suggestions.push_back(
                {TemplateReading::GetText(element, "id"), TemplateReading::GetBool(element, "complete", false)});
        }
    }

    timeline->UpdateFadedEvents();
    timeline->RenumberEntitySortOrders(&error);
    timeline->CollectTags();
    timeline->ObserveEntityEvents();
    timeline->recordUndo = true;
    return timeline;
}

void OVTimeline::ResolveParents(OVDocumentError& error)
{
    // Parents are joined only once every event exists, so a child may come before its parent.
    // A parent does not react to the children it gets here (scheduling, calculated values): the
    // file already holds the places and values they gave it.
    OVEvent::ReactionSuspension suspension;
    ForEachEventInIdOrder([this, &error](OVEvent* event) { event->ResolveParent(*this, error); });
}

void OVTimeline::UpdateFadedEvents()
{
    // The last property marked for fading; none unfades every event.
    const OVProperty* fading = nullptr;
    if (metaTemplate) {
        for (const auto& [id, property] : metaTemplate->GetProperties()) {
            if (property->GetUseForFadingEvents()) {
                fading = property;
            }
        }
    }
    ForEachEventInIdOrder([fading](OVEvent* event) { event->UpdateFadedState(fading); });
}

void OVTimeline::CollectTags()
{
    // Through a case-folded set: comparing every event tag with every tag collected would be
    // quadratic in a timeline with many distinct tags.
    std::unordered_set<std::string> seen;
    // The texts met so far, as the events hold them (they do not change during the walk): a
    // text met again was folded the first time, and a timeline repeats its tags on many events.
    std::unordered_set<std::string_view> spellings;
    std::vector<std::string> collected;
    ForEachEventInIdOrder([&seen, &spellings, &collected](const OVEvent* event) {
        for (const std::string& tag : event->GetTags()) {
            if (spellings.insert(tag).second && seen.insert(ToLowerLocale(tag)).second) {
                collected.push_back(tag);
            }
        }
    });
    // Moved in rather than copied, so the list read from the file leaves no spare capacity.
    tags = std::move(collected);
}
