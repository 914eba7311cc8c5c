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
#include "model/OVEvent.h"
#include "model/OVEventDependency.h"
#include "template/ModelKit.h"
#include "template/OVTemplate.h"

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
    // No undo action, no notification.
    void SetTags(const std::vector<std::string>& value);

    // Bookmarks in Guid order; add or replace under the bookmark's Id ("Remove Bookmark" or
    // "Change Bookmark"), the plain form taking ownership.
    const std::map<Guid, OVBookmark*>& GetBookmarks() const { return bookmarks.items; }
    OVBookmark* GetBookmark(const Guid& id) const { return bookmarks.Find(id); }
    void SetBookmark(std::shared_ptr<OVBookmark> bookmark);
    void SetBookmark(OVBookmark* bookmark);
    // Nothing when no bookmark has the id.
    void RemoveBookmarkEntry(const Guid& id);
    void SetBookmarks(std::vector<std::unique_ptr<OVBookmark>> value);

    // Dependencies between events, in insertion order. Adding and removing both record
    // "Remove EventDependency"; undoing a removal puts the dependency back at its position.
    const std::vector<OVEventDependency*>& GetEventDependencies() const { return eventDependencies.items; }
    void AddEventDependency(std::shared_ptr<OVEventDependency> dependency);
    void AddEventDependency(std::unique_ptr<OVEventDependency> dependency);
    // Nothing when the dependency is not in the list.
    void RemoveEventDependencyEntry(OVEventDependency* dependency);
    // Loaders: replaces the list without recording the clearing.
    void SetEventDependencies(std::vector<std::unique_ptr<OVEventDependency>> value);

    // Stores the manager and hands it to the template, then every event, every bookmark and
    // every event dependency.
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

    std::shared_ptr<OVTemplate> metaTemplate;
    ModelKit::KeyedCollection<OVEvent> events;
    ModelKit::KeyedCollection<OVBookmark> bookmarks;
    std::vector<std::string> tags;
    ModelKit::OrderedCollection<OVEventDependency> eventDependencies;
    bool recordUndo = false;
};
