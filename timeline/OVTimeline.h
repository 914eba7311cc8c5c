#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <json/value.h>

#include "foundation/DictionaryFile.h"
#include "foundation/FLData.h"
#include "foundation/JsonSerializable.h"
#include "foundation/StyledJson.h"
#include "model/OVTimelineLookup.h"
#include "timeline/OVSyncData.h"
#include "timeline/OVTimeline_Auto.h"
#include "timeline/SuggestionItem.h"
#include "timeline/TodoItem.h"

struct OVDocumentError;
class OVRangePosition;
class OVRangeProperty;
class OVRangeSpan;
class OVRelationship;
class OVTimeSpan;
class XmlDocument;
class XmlElement;

// The root of one timeline: owns its template and every event, answers the readers' lookups
// and carries out event creation and removal. Constructed with recording off; a loader fills it
// and then switches recording on.
class OVTimeline : public OVTimeline_Auto, public OVTimelineLookup, public JsonSerializable {
public:
    OVTimeline() = default;

    // OVTimelineLookup.
    OVTemplate* GetMetaTemplate() const override { return OVTimeline_Auto::GetMetaTemplate(); }
    OVEvent* GetEvent(const Guid& id) const override
    {
        return loadingEventIndex.empty() ? OVTimeline_Auto::GetEvent(id) : FindLoadingEvent(id);
    }
    std::string GetCanonicalTag(const std::string& text) const override;
    Guid TemplateGuidOf(const Json::Value* member) override;
    void MapLegacyObjectId(int32_t id, const Guid& guid) override;
    Guid GetLegacyObjectGuid(int32_t id) const override;
    OVEntity* GetEntity(const Guid& id) const override
    {
        return loadingEntityIndex.empty() ? OVTimeline_Auto::GetEntity(id) : FindLoadingEntity(id);
    }
    const std::map<Guid, OVEntity*>& GetEntities() const override { return OVTimeline_Auto::GetEntities(); }
    OVEntity* FindEntityByName(const std::string& name) const override;
    bool CanAddDependency(const Guid& predecessorId, const Guid& successorId,
                          const Guid& rangePropertyId) const override;
    void MapLegacyTemplateId(int32_t id, const Guid& guid) override;
    // The null Guid when the number is unknown.
    Guid GetLegacyTemplateGuid(int32_t id) const;

    // The user-interface state saved with the document; the empty value when the key is absent.
    FLLibrary::FLData GetUIStateValue(const std::string& key) const { return uiState.Get(key); }

    // Readers: keeps the first event of each Id and drops later ones with a line in `error`,
    // before anything of theirs joins the timeline.
    static void DropDuplicateEvents(std::vector<std::unique_ptr<OVEvent>>& events, OVDocumentError& error);
    static void DropDuplicateEvents(std::vector<std::shared_ptr<OVEvent>>& events, OVDocumentError& error);

    // Parses the start (null, with nothing changed, when it does not parse) and the span (a
    // text naming no duration gives 0), then CreateEvent. A null range property means the
    // template's default.
    OVEvent* AddEvent(const std::string& title, const std::string& colorName, const Guid& parentId, bool keepParentSpan,
                      const std::string& start, const std::string& span, const Json::Value& relationships,
                      OVRangeProperty* rangeProperty, bool dropParentPredecessors);
    // A new event with one range value on the range property (the default one when null),
    // priority 500, the named colour or else the first colour in Guid order, under the parent
    // when it exists. Never null.
    OVEvent* CreateEvent(const std::string& title, const std::string& colorName, const Guid& parentId,
                         bool keepParentSpan, std::unique_ptr<OVRangePosition> start, std::unique_ptr<OVRangeSpan> span,
                         const Json::Value& relationships, OVRangeProperty* rangeProperty, bool dropParentPredecessors);
    // Before an event gets its first child: its start and end become two children "Start of"
    // and "End of" its title, so its span stays where it was.
    void PreserveParentSpan(const Guid& parentId, OVRangeProperty* rangeProperty);
    // Removes the event and its whole subtree, children first, without recursion.
    void RemoveEvent(const Guid& id);

    // Hierarchy. A parent that is the event or one of its descendants is refused. Moving a
    // subtree drops its dependencies that would close a loop under the new parent.
    void SetEventParent(const std::vector<Guid>& ids, const Guid& parentId, bool keepParentSpan);
    void MoveEventsToParent(const std::string& ids, const Guid& parentId, bool keepParentSpan);
    void MoveEventUnderParent(const Guid& eventId, const Guid& parentId, OVRangeProperty* rangeProperty);
    void DetachEventFromParent(const Guid& eventId);
    void PruneDependenciesForParent(OVEvent* event, OVEvent* newParent, OVRangeProperty* rangeProperty);

    // Placing events. Ids that name nothing, a missing range property, text that does not
    // parse or a number that is NaN leave the event alone; large numbers saturate.
    void SetEventPosition(const Guid& eventId, const Guid& rangePropertyId, double number, int32_t precision);
    void SetEventStartFromText(const Guid& eventId, const Guid& rangePropertyId, const std::string& text);
    void MoveEventToValue(const Guid& eventId, int64_t value, int32_t precision, OVRangeProperty* rangeProperty);
    void SetEventEndPosition(const Guid& eventId, const Guid& rangePropertyId, double number, int32_t precision);
    void SetEventEndFromText(const Guid& eventId, const Guid& rangePropertyId, const std::string& text);
    void ResizeEventToValue(const Guid& eventId, int64_t value, int32_t precision, OVRangeProperty* rangeProperty);
    void SetEventSpanFromText(const Guid& eventId, const Guid& rangePropertyId, const std::string& text);
    // Several events, ids separated by ",". The by-value forms keep each old start's (end's)
    // precision. An event that descends from another of the list moves with its ancestor only.
    void MoveEventsByValue(const std::string& ids, double amount, OVRangeProperty* rangeProperty);
    void MoveEventsBySpanText(const std::string& ids, const std::string& spanText, OVRangeProperty* rangeProperty);
    void MoveEventsByDuration(const std::string& ids, const OVTimeSpan& duration, OVRangeProperty* rangeProperty);
    void ResizeEventsByDuration(const std::string& ids, const OVTimeSpan& duration, OVRangeProperty* rangeProperty);
    void ResizeEventsByValue(const std::string& ids, double amount, OVRangeProperty* rangeProperty);

    // Dependencies. An existing one between the two events on the range property is updated;
    // a new one that would close a loop is not added.
    void AddDependency(const Guid& successorId, const Guid& rangePropertyId, const Guid& predecessorId,
                       const std::string& offsetText, bool fromStart);
    void AddSuccessorDependency(const Guid& predecessorId, const Guid& rangePropertyId, const Guid& successorId,
                                const std::string& offsetText, bool fromStart);
    void RemovePredecessorDependency(const Guid& successorId, const Guid& rangePropertyId, const Guid& predecessorId);
    void RemoveSuccessorDependency(const Guid& predecessorId, const Guid& rangePropertyId, const Guid& successorId);
    // Keeps the event where it was.
    void RemoveAllPredecessors(const Guid& eventId, const Guid& rangePropertyId);

    // Orders and numbers.
    std::vector<OVEvent*> GetEventsByStart() const;
    std::vector<OVEvent*> GetAllEvents(bool byDisplayId) const;
    void RenumberDisplayIds();
    // Shifts free events, entity positions and bookmarks after a calendar origin moved. Does
    // nothing on an integer range property.
    void ConvertRangePositions(OVRangeProperty* rangeProperty, int64_t seconds);

    // Entities.
    // A new entity of the type (by Id) with the next sort order of its type, the type's icon and
    // the next colour in turn; null, with nothing changed, when the name is taken or the type
    // unknown.
    OVEntity* CreateEntity(const std::string& name, const Guid& entityTypeId);
    std::map<Guid, OVEntity*> GetEntitiesOfType(const OVEntityType* entityType) const;
    // The related event that starts earliest on the range property (the first in the entity's
    // order on a tie); null without relationships.
    OVEvent* GetFirstEventOfEntity(const OVEntity* entity, const OVRangeProperty* rangeProperty) const;
    // Both sides: the entity's map, then the event, which takes ownership.
    void LinkRelationship(OVRelationship* relationship);
    // Entity side, then event side.
    void UnlinkRelationship(OVRelationship* relationship);
    // Post-load fix-ups: sort orders 1, 2, 3 ... per entity type and the ties resolved (a tie
    // whose event is missing is removed, with a line in `error`'s details); the events'
    // relationships join their entities and entities follow the events they are tied to.
    void RenumberEntitySortOrders(OVDocumentError* error = nullptr);
    void ObserveEntityEvents();

    // Event content, relationships and tags (ids that name nothing change nothing).
    void SetEventTitle(const Guid& eventId, const std::string& text);
    // A name no colour has changes nothing.
    void SetEventColor(const Guid& eventId, const std::string& colorName);
    // Through the property's text conversion (a new list option is added).
    void SetEventValueFromText(const Guid& eventId, const Guid& propertyId, const std::string& text);
    void SetEventTextValue(const Guid& eventId, const Guid& propertyId, const std::string& text);
    // The image and attachments keep only the plain file name of `filename`, as the readers do;
    // a name without one changes nothing.
    void SetEventImage(const Guid& eventId, const Guid& attachmentId, const std::string& filename,
                       const std::string& title, const std::string& attachmentsFolder);
    void RemoveEventImage(const Guid& eventId);
    void AddEventAttachment(const Guid& eventId, const Guid& attachmentId, const std::string& filename,
                            const std::string& title, const std::string& attachmentsFolder);
    void RemoveEventAttachment(const Guid& eventId, const Guid& attachmentId);
    void RenameEventAttachment(const Guid& eventId, const Guid& attachmentId, const std::string& text);
    void AddEventLink(const Guid& eventId, const Guid& linkId, const std::string& absolutePath,
                      const std::string& relativePath, const std::string& title);
    void RemoveEventLink(const Guid& eventId, const Guid& linkId);
    void AddRelationship(const Guid& eventId, const Guid& entityId, const Guid& roleId, double percent);
    void RemoveRelationship(const Guid& eventId, const Guid& entityId);
    // `ids` are comma-separated event ids.
    void MoveEventsToLane(const std::string& ids, const Guid& entityId);
    void CopyEventsToLane(const std::string& ids, const Guid& entityId);
    void RemoveEventsFromLaneType(const std::string& ids, const Guid& entityTypeId);
    void RemoveRoleFromEvents(const std::string& ids, const Guid& roleId);
    void AddEventTag(const Guid& eventId, const std::string& tag);
    void RemoveEventTag(const Guid& eventId, const std::string& tag);
    void RemoveTagFromAllEvents(const std::string& tag);
    void RenameTag(const std::string& newTag, const std::string& oldTag);
    void SetEventTags(const Guid& eventId, const std::vector<std::string>& newTags);

    // Entity edits, ordering and template edits.
    void SetEntityName(const Guid& entityId, const std::string& text);
    void SetEntityNotes(const Guid& entityId, const std::string& text);
    void SetEntityColor(const Guid& entityId, const std::string& text);
    // On the default range property; an empty text clears the position, one that does not parse
    // changes nothing.
    void SetEntityCreatePosition(const Guid& entityId, const std::string& text);
    void SetEntityDestroyPosition(const Guid& entityId, const std::string& text);
    // Ties creation (destruction) to the event on the default range property, offset by the
    // span text, from the event's start or end; the fixed position goes.
    void SetEntityCreateEvent(const Guid& entityId, const Guid& eventId, const std::string& offsetText, bool fromStart);
    void SetEntityDestroyEvent(const Guid& entityId, const Guid& eventId, const std::string& offsetText,
                               bool fromStart);
    // No tie and no fixed position.
    void ClearEntityCreateEvent(const Guid& entityId);
    void ClearEntityDestroyEvent(const Guid& entityId);
    // Unlinks every relationship, then removes the entity.
    void RemoveEntity(const Guid& entityId);
    void MoveEntityToPositionOfEntity(const Guid& entityId, const Guid& targetId);
    void MoveEntityTypeToPositionOfEntityType(const std::string& typeName, const std::string& targetName);
    // Mode "age", "firstAppearance", "frequency", else by name; sort orders from 0.
    void SortEntitiesOfType(const Guid& entityTypeId, const std::string& mode);
    void SortAllEntities(const std::string& mode);
    OVNamedColor* AddNamedColor(const std::string& name, const std::string& colorText);
    // The only colour is kept; another one's events take the first remaining colour.
    void RemoveNamedColor(OVNamedColor* color);
    void RemoveEntityType(OVEntityType* entityType);
    void RemoveRole(OVEntityType* entityType, OVRole* role);
    // Removes this property's values (by its Id), then the property.
    void RemoveProperty(OVProperty* property);
    // Removes every range value, dependency, entity position and tie on the axis, then the axis;
    // the last range property is kept.
    void RemoveRangeProperty(OVRangeProperty* rangeProperty);
    // After a property changed: every event's faded state, parents' calculated values, and
    // every event's value converted from the property's old type.
    void RefreshFadedStates(const OVProperty* property);
    void RecalculateParentValues(OVProperty* property);
    void ConvertPropertyValues(OVProperty* property, int32_t oldTypeCode);

    // The document JSON ("timeline.json"). Members this version does not write are kept from
    // the object read and go back out unchanged, in the JSON library's key order.
    Json::Value ToJson(const std::string& documentPath) const override;
    // The styled text of ToJson (WriteStyledJson), as "timeline.json" holds it, made one event
    // at a time: a save holds the model and its text, never the whole JSON value as well.
    std::string ToStyledJsonText(const std::string& documentPath) const;
    // The same text handed to `write` in pieces as it is made, so that a save never holds it
    // whole. NotExact (a text with a zero byte): the caller discards what it got and writes
    // ToStyledJsonText instead.
    StyledJsonStream WriteStyledJsonText(const std::string& documentPath,
                                         const std::function<bool(std::string_view)>& write) const;
    // Null with code 20 for a newer file version, code 3 without a usable "template". Objects
    // whose reader fails are left out with that reader's code in `error`. A member of the wrong
    // JSON type throws the JSON library's exception; nothing read so far outlives it.
    static std::unique_ptr<OVTimeline> FromJson(const Json::Value& object, const std::string& documentPath,
                                                const std::string& workingFolder, OVDocumentError& error);
    // The same reader for an object the caller hands over (an opened file's parsed text): each
    // event's member is released once its event is read, so the parsed file and the model it
    // becomes are never both held whole.
    static std::unique_ptr<OVTimeline> FromJson(Json::Value&& object, const std::string& documentPath,
                                                const std::string& workingFolder, OVDocumentError& error);
    // Where the reader takes the events' values from: the object's "events" member, or each
    // event's own text.
    class JsonEventSource;
    // The reader of an opened file's text, as parsing it (comments not kept) and handing the value
    // to the reader above would give, but without ever holding the whole text's value: where the
    // text's shape allows, each event is parsed on its own and read at once. A text that is not
    // JSON gives null with `isJson` false and `error` as it was, whatever part of it was read.
    static std::unique_ptr<OVTimeline> FromJsonText(std::string_view text, const std::string& documentPath,
                                                    const std::string& workingFolder, OVDocumentError& error,
                                                    bool& isJson);
    // An empty timeline on the template file's root element, with the first interface state
    // (inspector columns, skin, size, scrolling). Null, with the record the reader filled, when
    // the template is rejected or has no range property.
    static std::unique_ptr<OVTimeline> CreateFromTemplateXml(const XmlDocument& document, OVDocumentError& error);
    static std::unique_ptr<OVTimeline> CreateFromTemplate(const XmlElement& element, OVDocumentError& error);

    // The version-2 XML timeline (".orvel2"). It has no to-dos, suggestions, images,
    // attachments, captions or onboarding tasks: saving in it drops them.
    std::unique_ptr<XmlElement> ToXml(const std::string& documentPath) const;
    std::unique_ptr<XmlDocument> ToXmlDocument(const std::string& documentPath) const;
    // Null with code 20 for a newer file version, code 4 without "MetaTemplate", "Entities" or
    // "Events", or at the first rejected template, entity, event or bookmark. A template
    // without range property is rejected; one without colours gets "Red" with a details line.
    static std::unique_ptr<OVTimeline> FromXml(const XmlElement& element, const std::string& documentPath,
                                               const std::string& workingFolder, OVDocumentError& error);
    static std::unique_ptr<OVTimeline> FromXmlDocument(const XmlDocument& document, const std::string& documentPath,
                                                       const std::string& workingFolder, OVDocumentError& error);
    // A first-version timeline file, imported onto the fixed version-1 template. Null with code 4
    // and a message starting "Old timeline format" (or the calendar reader's record).
    static std::unique_ptr<OVTimeline> FromVersion1Xml(const XmlElement& element, const std::string& documentPath,
                                                       OVDocumentError& error);
    static std::unique_ptr<OVTimeline> FromVersion1Document(const XmlDocument& document,
                                                            const std::string& documentPath, OVDocumentError& error);

    // Fix-ups every loader runs before handing the timeline out (with the entity ones above).
    // Every event's faded state from the last property marked for fading.
    void UpdateFadedEvents();
    // Rebuilds the tag list from the events' tags in Guid order; of case variants the first
    // met stays, and tags no event carries are gone.
    void CollectTags();

    // Sync records by their unique id: a copy of the map; the records stay the timeline's.
    std::map<std::string, OVSyncData*> GetSyncDataByProject() const;

    // ---- Bookmarks, to-dos, suggestions, document files, sync data, legacy ids ----
    // None of these records an undo action except the bookmark's collection add, and none
    // notifies the timeline's observers.

    // A new bookmark with a new Guid, added through SetBookmark.
    OVBookmark* CreateBookmark(const std::string& name, int64_t timestamp, double unitScale);
    // "Remove Bookmark"; an id no bookmark has changes nothing.
    void RemoveBookmark(const Guid& bookmarkId);

    // To-dos by their id text (compared byte for byte); an id no to-do has changes nothing.
    void AddTodo(const std::string& text);
    void EditTodo(const std::string& id, const std::string& text);
    void MarkTodo(const std::string& id, bool complete);
    // Takes the first to-do with the id out and puts it at `index` of the list without it; an
    // index past the end puts it last, one below 0 first.
    void MoveTodo(const std::string& id, int32_t index);
    // Every to-do with the id.
    void DeleteTodo(const std::string& id);
    TodoItem* FindTodo(const std::string& id) const;
    const std::vector<std::unique_ptr<TodoItem>>& GetTodos() const { return todos; }
    Json::Value TodosToJson() const;

    // Suggestions by id; a second add keeps the one entry and its flag.
    void AddSuggestion(const std::string& id);
    bool HasSuggestion(const std::string& id) const;
    bool IsSuggestionComplete(const std::string& id) const;
    void SetSuggestionComplete(const std::string& id, bool complete);
    void RemoveSuggestion(const std::string& id);
    const std::vector<SuggestionItem>& GetSuggestions() const { return suggestions; }
    // `out` becomes an array of {"id", "complete"} in list order.
    void SuggestionsToJson(Json::Value& out) const;

    // The files the saved package holds: per event (Guid order) its image, the image's
    // thumbnail, then its attachments, each path once and only paths lying directly in the
    // attachment's working folder.
    std::vector<std::string> CollectDocumentFiles() const;
    // (event Id, link) pairs: every link that is not a web address; each event's first link to
    // an image file when that is not a web address; the same when it is.
    using LinkEntry = std::pair<Guid, OVExternalLink*>;
    std::vector<LinkEntry> CollectLocalLinks() const;
    std::vector<LinkEntry> CollectLocalImageLinks() const;
    std::vector<LinkEntry> CollectRemoteImageLinks() const;

    // The record of the project key; with `create`, a new one stored under it when there is
    // none. Null otherwise.
    OVSyncData* GetOrCreateSyncData(const std::string& projectKey, bool create);
    void ForgetSyncData(const std::string& projectKey);

    // The ids of the version-1 import; the null Guid when the number is unknown.
    void MapLegacyImportId(int32_t id, const Guid& guid);
    Guid GetLegacyImportGuid(int32_t id) const;

    void SetUIStateValue(const std::string& key, const FLLibrary::FLData& value);

    // The filter bar, saved filters and find and replace (OVTimelineFilters.cpp). The document
    // commands run each inside one event group, so each is one undo step.
    //
    // Adds one item to the current filter (made when there is none). A joiner holding "NOT" in
    // any case makes a negated item and loses its upper-case "NOT". The item goes into a new
    // current filter (the old one's records, ids kept, plus the item), set undoably. A current
    // filter whose text has parentheses keeps its meaning: '(' + its text + ') AND ' + the item.
    void AddFilterItem(const std::string& joiner, const std::string& key, const std::string& value);
    // A new current filter without the first item of that id; an unknown id changes nothing.
    void RemoveFilterItem(const Guid& itemId);
    // Saves the current filter's tree text under the name, replacing a filter of that name; an
    // empty current filter is not saved.
    void SaveFilterWithName(const std::string& name);
    // A copy of the saved filter, named "Current Filter", becomes the current filter.
    void LoadSavedFilter(const std::string& name);
    void DeleteSavedFilter(const std::string& name);
    // In byte order of the names.
    std::vector<std::string> GetSavedFilterNames() const;
    // Replaces every occurrence, case-sensitive, left to right without rescanning inserted text,
    // in titles and text values (eventProperties also renames list options), tags, entity names
    // and bookmark names.
    void FindAndReplace(const std::string& find, const std::string& replace, bool eventTitles, bool eventProperties,
                        bool tags, bool entityNames, bool bookmarks);

    // ToJson with "events" an empty array.
    Json::Value ToJsonWithoutEvents(const std::string& documentPath) const;

private:
    // All readers; the events come from `events`, not from the object.
    static std::unique_ptr<OVTimeline> ReadJson(const Json::Value& object, JsonEventSource& events,
                                                const std::string& documentPath, const std::string& workingFolder,
                                                OVDocumentError& error);

    // A template about to become a timeline's: false with code 4 when it has no range
    // property; without colours it first gets "Red" and `error` a details line.
    static bool PrepareTimelineTemplate(OVTemplate& metaTemplate, OVDocumentError& error);
    // The inspector columns of a "DefaultLayout" element, as a template file holds it.
    void ApplyDefaultLayout(const XmlElement& layout);
    // The skin, size and scrolling of a new timeline, from the preferences.
    void SetFirstDisplayState();
    // RemoveEvent's step for one event of the removed subtree.
    // `listOrder` maps dependencies to their places in the list when the removal began; it is
    // filled on first need.
    void RemoveDependenciesOf(const OVEvent& event, std::unordered_map<const OVEventDependency*, size_t>& listOrder);
    // The undo actions around a removal that hold the children reactions of its undo and redo.
    void BeginHeldReactions();
    void EndHeldReactions();
    void ReplaceInTags(const std::string& find, const std::string& replace);
    // MoveEventsByValue (the start, children along) or ResizeEventsByValue (the end).
    void ShiftEventsByValue(const std::string& ids, double amount, OVRangeProperty* rangeProperty, bool moveEnd);

    // ConvertRangePositions' step for entities: fixed positions on the axis move by `span`
    // (tied ones follow their events).
    void ShiftEntityPositions(const OVRangeProperty& rangeProperty, const OVRangeSpan& span);
    // Removes every relationship of `event` in `role`, asking again after each removal.
    void ClearRole(OVEvent* event, const OVRole* role);
    // The events named by comma-separated ids, in text order; unknown ids left out.
    std::vector<OVEvent*> EventsOfIds(const std::string& ids) const;
    // True when some event carries the tag (ignoring case).
    bool AnyEventHasTag(const std::string& tag) const;
    // After every event exists: each joins the parent its file named, in Guid order.
    void ResolveParents(OVDocumentError& error);

    std::map<std::string, std::unique_ptr<OVSyncData>> syncDataByProject;
    // While a reader fills the events: the tag list by its case-folded text, so each event tag
    // finds the timeline's spelling at once rather than by a walk over every tag.
    std::unordered_map<std::string, std::string> loadingTagIndex;
    // Alongside it: each tag text met on an event, with the spelling the index gave it.
    mutable std::unordered_map<std::string, std::string> loadingTagSpellings;
    // While a reader fills the events (empty otherwise): the last texts naming template objects,
    // each with its Guid, in slots chosen by the text's last characters. Every value names one
    // of the template's few properties; parsing that text again for each value cost more than
    // the rest of the value's reading, and a hash table's lookup nearly as much.
    struct TemplateGuidSlot {
        size_t length = 0;
        std::array<char, Guid::kTextLength> text{};
        Guid id;
    };
    static constexpr size_t kTemplateGuidSlots = 256;
    std::vector<TemplateGuidSlot> loadingTemplateGuids;
    // While a reader joins the events it read (parents, dependencies): every event by its Id in
    // Id order, in one block. A search of it stays in few cache lines, where a search of the
    // event map visits a node scattered over the heap at every level.
    std::vector<std::pair<Guid, OVEvent*>> loadingEventIndex;
    OVEvent* FindLoadingEvent(const Guid& id) const;
    // The same for the entities while a reader fills the events: every relationship read names
    // one, and the entity map's nodes lie scattered among the entities' own blocks.
    std::vector<std::pair<Guid, OVEntity*>> loadingEntityIndex;
    OVEntity* FindLoadingEntity(const Guid& id) const;
    // Every event in Id order: the loader's index while there is one, the map otherwise. The
    // loaders' passes over all events then walk one block rather than the map's nodes.
    template <class Visit>
    void ForEachEventInIdOrder(Visit visit) const
    {
        if (loadingEventIndex.empty()) {
            for (const auto& [id, event] : GetEvents()) {
                visit(event);
            }
        } else {
            for (const auto& [id, event] : loadingEventIndex) {
                visit(event);
            }
        }
    }
    DictionaryFile uiState;
    std::map<int32_t, Guid> legacyObjectIds;
    std::map<int32_t, Guid> legacyTemplateIds;
    std::map<int32_t, Guid> legacyImportIds;
    std::vector<std::unique_ptr<TodoItem>> todos;
    std::vector<SuggestionItem> suggestions;
    std::map<Guid, int32_t> entityCountByType;
    int32_t entityCount = 0;
};
