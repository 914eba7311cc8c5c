#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ChangeNotifier.h"
#include "foundation/Guid.h"
#include "foundation/UndoHook.h"
#include "model/OVBookmark.h"
#include "model/OVEntity.h"
#include "model/OVEvent.h"
#include "model/OVEventDependency.h"
#include "model/OVFilter.h"
#include "template/ModelKit.h"
#include "template/OVTemplate.h"

// A timeline's events by Id (the map readers walk, in Guid order) and their owners, in one block
// rather than a second map: each event knows where its owner is. A loaded timeline then makes and
// frees one tree node an event fewer, and closing it releases the events in address order, which
// is about the order they were made, instead of in Guid order scattered over the whole heap. The
// operations the kit's keyed steps use, as `ModelKit::KeyedCollection` has them.
struct OVTimelineEvents {
    using ItemType = OVEvent;
    std::map<Guid, OVEvent*> items;

    OVTimelineEvents() = default;
    OVTimelineEvents(const OVTimelineEvents&) = delete;
    OVTimelineEvents& operator=(const OVTimelineEvents&) = delete;
    ~OVTimelineEvents() { Clear(); }

    // Null when absent; never inserts.
    OVEvent* Find(const Guid& id) const
    {
        // A loader asks for each event before adding it, in Guid order: past the last key
        // nothing is stored, and the tree need not be searched.
        if (items.empty() || items.rbegin()->first < id) {
            return nullptr;
        }
        auto found = items.find(id);
        return found == items.end() ? nullptr : found->second;
    }
    const std::shared_ptr<OVEvent>* FindOwner(const Guid& id) const
    {
        const OVEvent* event = Find(id);
        return event ? &owners[event->ownerSlot] : nullptr;
    }
    // Stores `event` under `id`; gives back the owner it replaced (null when the Id was new).
    std::shared_ptr<OVEvent> Put(const Guid& id, std::shared_ptr<OVEvent> event);
    // Takes the event stored under `id` out; null when absent.
    std::shared_ptr<OVEvent> Take(const Guid& id);
    // The plain map first, then the events in address order.
    void Clear();
    void Reserve(size_t count) { owners.reserve(count); }

private:
    std::vector<std::shared_ptr<OVEvent>> owners;
};

// Base of a timeline: its template, every event at any depth keyed by Id, and its tag list,
// with the undoable collection operations (ModelKit rules). Parent and children live inside
// the events.
class OVTimeline_Auto : public ChangeNotifier, public UndoHook {
public:
    enum ChangeKind : int32_t {
        kMetaTemplate = 0,
        kCurrentFilter = 1,
        kEvents = 2,
        kEntities = 3,
        kBookmarks = 4,
        kSavedFilters = 5,
        kTags = 6,
        kEventDependencies = 7,
    };

    OVTemplate* GetMetaTemplate() const { return metaTemplate.get(); }
    // In Guid order.
    const std::map<Guid, OVEvent*>& GetEvents() const { return events.items; }
    const std::vector<std::string>& GetTags() const { return tags; }
    // Null when absent; never inserts.
    OVEvent* GetEvent(const Guid& id) const { return events.Find(id); }

    void SetMetaTemplate(const std::shared_ptr<OVTemplate>& value);
    // Add or replace under the event's Id ("Remove Event" or "Change Event"); the plain form
    // takes ownership.
    void SetEvent(std::shared_ptr<OVEvent> event);
    void SetEvent(OVEvent* event);
    // Nothing when no event has the id.
    void RemoveEventEntry(const Guid& id);
    void AddTag(const std::string& tag);
    // The first tag equal byte for byte; nothing when none.
    void RemoveTagEntry(const std::string& tag);

    // Loaders: replace the collection without recording the clearing. Of two events with one
    // Id the first is kept; a later one would replace an event whose parts already joined
    // other objects.
    void SetEvents(std::vector<std::unique_ptr<OVEvent>> value);
    void SetEvents(std::vector<std::shared_ptr<OVEvent>> value);
    // No undo action, no notification.
    void SetTags(const std::vector<std::string>& value);

    // How many times the event collection changed. An observer that remembers the count can
    // learn which Ids changed since, without comparing the whole collection with its own copy.
    uint64_t GetEventChangeCount() const { return eventChangeCount; }
    // Fills `ids` with the Ids the collection changed under since it counted `count` changes
    // (in change order, repeats possible). False when those changes are no longer all known:
    // too many, or the collection was replaced whole.
    bool GetEventIdsChangedSince(uint64_t count, std::vector<Guid>& ids) const;

    // Bookmarks in Guid order; add or replace under the bookmark's Id ("Remove Bookmark" or
    // "Change Bookmark"), the plain form taking ownership.
    const std::map<Guid, OVBookmark*>& GetBookmarks() const { return bookmarks.items; }
    OVBookmark* GetBookmark(const Guid& id) const { return bookmarks.Find(id); }
    void SetBookmark(std::shared_ptr<OVBookmark> bookmark);
    void SetBookmark(OVBookmark* bookmark);
    // Nothing when no bookmark has the id.
    void RemoveBookmarkEntry(const Guid& id);
    void SetBookmarks(std::vector<std::unique_ptr<OVBookmark>> value);

    // The filter in force (null when none) and the saved filters, keyed by their names in byte
    // order.
    OVFilter* GetCurrentFilter() const { return currentFilter.get(); }
    const std::map<std::string, OVFilter*>& GetSavedFilters() const { return savedFilters.items; }
    // Null when absent; never inserts.
    OVFilter* GetSavedFilter(const std::string& name) const;
    // "Timeline CurrentFilter"; null allowed.
    void SetCurrentFilter(const std::shared_ptr<OVFilter>& value);
    // Add or replace under the filter's name ("Remove SavedFilter" or "Change SavedFilter"); the
    // plain form takes ownership.
    void SetSavedFilter(std::shared_ptr<OVFilter> filter);
    void SetSavedFilter(OVFilter* filter);
    // Nothing when no saved filter has the name.
    void RemoveSavedFilterEntry(const std::string& name);
    // Loaders: replace the saved filters without recording the clearing.
    void SetSavedFilters(std::vector<std::unique_ptr<OVFilter>> value);

    // Entities, keyed by Id ("Remove Entity" or "Change Entity"); the plain form takes ownership.
    const std::map<Guid, OVEntity*>& GetEntities() const { return entities.items; }
    OVEntity* GetEntity(const Guid& id) const { return entities.Find(id); }
    void SetEntity(std::shared_ptr<OVEntity> entity);
    void SetEntity(OVEntity* entity);
    // Nothing when no entity has the id.
    void RemoveEntityEntry(const Guid& id);
    // Loaders: replaces the collection without recording the clearing.
    void SetEntities(std::vector<std::unique_ptr<OVEntity>> value);

    // Dependencies between events, in insertion order. Adding and removing both record
    // "Remove EventDependency"; undoing a removal puts the dependency back at its position.
    const std::vector<OVEventDependency*>& GetEventDependencies() const { return eventDependencies.items; }
    void AddEventDependency(std::shared_ptr<OVEventDependency> dependency);
    void AddEventDependency(std::unique_ptr<OVEventDependency> dependency);
    // Nothing when the dependency is not in the list.
    void RemoveEventDependencyEntry(OVEventDependency* dependency);
    // Loaders: replaces the list without recording the clearing.
    void SetEventDependencies(std::vector<std::unique_ptr<OVEventDependency>> value);

    // Stores the manager and hands it to the template, the current filter, every event, every
    // entity, every bookmark, every saved filter and every dependency.
    void SetUndoManager(UndoManager* manager) override;

    bool GetRecordUndo() const { return recordUndo; }
    // Loaders switch recording on once the timeline is filled.
    void SetRecordUndo(bool value) { recordUndo = value; }

protected:
    OVTimeline_Auto();

    // The removal the kit records for an added event.
    void RemoveEventItem(OVEvent* event);
    void RemoveBookmarkItem(OVBookmark* bookmark);
    // What undoing a dependency's removal does: back at its old position.
    void InsertEventDependency(std::shared_ptr<OVEventDependency> dependency, size_t position);
    void RemoveEntityItem(OVEntity* entity);

    std::shared_ptr<OVTemplate> metaTemplate;
    std::shared_ptr<OVFilter> currentFilter;
    OVTimelineEvents events;
    // Declared after the events, so released before them: entities refer to the relationships
    // that events own.
    ModelKit::KeyedCollection<OVEntity> entities;
    ModelKit::KeyedCollection<OVBookmark> bookmarks;
    struct NamedFilters {
        std::map<std::string, std::shared_ptr<OVFilter>> owned;
        std::map<std::string, OVFilter*> items;
    };
    NamedFilters savedFilters;
    std::vector<std::string> tags;
    ModelKit::OrderedCollection<OVEventDependency> eventDependencies;
    bool recordUndo = false;

private:
    // Noted before the change, so that observers told of it find it already noted.
    void NoteEventChange(const Guid& id);
    // The Ids of the latest changes; eventChangeLog[0] is change number eventChangeLogStart + 1.
    std::vector<Guid> eventChangeLog;
    uint64_t eventChangeLogStart = 0;
    uint64_t eventChangeCount = 0;
};
