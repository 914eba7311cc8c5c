/*
 * Keeps the content of a timeline and changes it so that undo, observers and ownership stay in
 * step. Each collection pairs plain pointers for readers with shared owners, and both sides change
 * together. Most edits go through ModelKit templates, which are given the opposite operation as a
 * template argument; saved filters and positioned dependencies do the same work by hand. Event
 * edits also write to a change log, from which an observer can ask which Ids changed since a count
 * it remembers. Loaders fill the collections through the plural setters before undo recording is
 * switched on.
 */
#include "timeline/OVTimeline_Auto.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <utility>

namespace {

using SetEventShared = void (OVTimeline_Auto::*)(std::shared_ptr<OVEvent>);
using SetBookmarkShared = void (OVTimeline_Auto::*)(std::shared_ptr<OVBookmark>);
using SetEntityShared = void (OVTimeline_Auto::*)(std::shared_ptr<OVEntity>);

// Enough for any paste or import an observer follows change by change; past it the oldest half
// is let go (an observer that far behind compares whole collections instead).
constexpr size_t kEventChangeLogLimit = 1 << 16;

}  // namespace

std::shared_ptr<OVEvent> OVTimelineEvents::Put(const Guid& id, std::shared_ptr<OVEvent> event)
{
    // Kept because `event` is moved into `owners` below, while the map and the slot number still
    // need the object.
    OVEvent* plain = event.get();
    // A loader adds a file's events in the Guid order the writer gave them: each then goes
    // after the last one, placed without a search of the tree.
    const bool last = items.empty() || std::prev(items.end())->first < id;
    auto [at, added] =
        last ? std::pair(items.emplace_hint(items.end(), id, plain), true) : items.try_emplace(id, plain);
    if (added) {
        plain->ownerSlot = owners.size();
        owners.push_back(std::move(event));
        return nullptr;
    }
    // A replacement inherits the slot of the event it displaces, so the tree node and all other
    // slot numbers stay as they are. The swap leaves the old owner in `event`, and the caller
    // decides when that event is released.
    const size_t slot = at->second->ownerSlot;
    at->second = plain;
    plain->ownerSlot = slot;
    std::swap(owners[slot], event);
    return event;
}

std::shared_ptr<OVEvent> OVTimelineEvents::Take(const Guid& id)
{
    auto found = items.find(id);
    if (found == items.end()) {
        return nullptr;
    }
    // Read before the erase, which invalidates `found`.
    const size_t slot = found->second->ownerSlot;
    items.erase(found);
    std::shared_ptr<OVEvent> taken = std::move(owners[slot]);
    // Fills the gap with the last owner, so no other slot moves. With five owners and slot 1
    // taken, the owner in slot 4 moves to slot 1, its event's `ownerSlot` becomes 1, and four
    // remain. When the taken slot is the last one there is nothing to move, and the emptied
    // pointer is simply popped.
    if (slot + 1 != owners.size()) {
        owners[slot] = std::move(owners.back());
        owners[slot]->ownerSlot = slot;
    }
    owners.pop_back();
    return taken;
}

void OVTimelineEvents::Clear()
{
    items.clear();
    // Moved out first: an event that goes may be heard by code that looks the collection up.
    std::vector<std::shared_ptr<OVEvent>> released = std::move(owners);
    owners.clear();
    std::sort(released.begin(), released.end(),
              [](const std::shared_ptr<OVEvent>& a, const std::shared_ptr<OVEvent>& b) {
                  // `std::less` gives a total order even for pointers to unrelated objects, which
                  // the built-in `<` does not promise.
                  return std::less<const OVEvent*>()(a.get(), b.get());
              });
    // Released one by one, because the order in which a vector destroys its elements is not
    // specified.
    for (std::shared_ptr<OVEvent>& event : released) {
        event.reset();
    }
}

OVTimeline_Auto::OVTimeline_Auto() : ChangeNotifier(this) {}

void OVTimeline_Auto::SetMetaTemplate(const std::shared_ptr<OVTemplate>& value)
{
    ModelKit::Set<&OVTimeline_Auto::SetMetaTemplate>(this, recordUndo, metaTemplate, value, "Timeline MetaTemplate",
                                                     kMetaTemplate);
    // Tests the member rather than `value`, so the manager goes to the template actually in force
    // after the call; a cleared template needs none.
    if (metaTemplate) {
        metaTemplate->SetUndoManager(GetUndoManager());
    }
}

void OVTimeline_Auto::SetEvent(std::shared_ptr<OVEvent> event)
{
    // The Id has to be read here, before `event` is moved into the kit. A null event leaves the
    // log and the count untouched.
    if (event) {
        NoteEventChange(event->GetId());
    }
    // `SetEvent` is overloaded, so the cast is what selects the shared form as the template
    // argument.
    ModelKit::AddKeyed<static_cast<SetEventShared>(&OVTimeline_Auto::SetEvent), &OVTimeline_Auto::RemoveEventItem>(
        this, recordUndo, events, std::move(event), "Remove Event", "Change Event", kEvents);
}

// The pointer must come from `new` and have no other owner: a second shared owner made from the
// same raw pointer would delete the event twice. The plain forms for entities, bookmarks and saved
// filters have the same rule.
void OVTimeline_Auto::SetEvent(OVEvent* event)
{
    SetEvent(std::shared_ptr<OVEvent>(event));
}

void OVTimeline_Auto::RemoveEventEntry(const Guid& id)
{
    if (OVEvent* event = events.Find(id)) {
        RemoveEventItem(event);
    }
}

// `event` must not be null, since its Id is read at once. `RemoveEventEntry` meets this by looking
// the event up first.
void OVTimeline_Auto::RemoveEventItem(OVEvent* event)
{
    NoteEventChange(event->GetId());
    ModelKit::RemoveKeyed<static_cast<SetEventShared>(&OVTimeline_Auto::SetEvent)>(this, recordUndo, events, event,
                                                                                   "Remove Event", kEvents);
}

void OVTimeline_Auto::SetEntity(std::shared_ptr<OVEntity> entity)
{
    ModelKit::AddKeyed<static_cast<SetEntityShared>(&OVTimeline_Auto::SetEntity), &OVTimeline_Auto::RemoveEntityItem>(
        this, recordUndo, entities, std::move(entity), "Remove Entity", "Change Entity", kEntities);
}

void OVTimeline_Auto::SetEntity(OVEntity* entity)
{
    SetEntity(std::shared_ptr<OVEntity>(entity));
}

void OVTimeline_Auto::RemoveEntityEntry(const Guid& id)
{
    if (OVEntity* entity = entities.Find(id)) {
        RemoveEntityItem(entity);
    }
}

void OVTimeline_Auto::RemoveEntityItem(OVEntity* entity)
{
    ModelKit::RemoveKeyed<static_cast<SetEntityShared>(&OVTimeline_Auto::SetEntity)>(this, recordUndo, entities, entity,
                                                                                     "Remove Entity", kEntities);
}

// Entities have no change log, so the kit can replace them as a whole; `SetEvents` needs its own
// loop to keep the log and the count right.
void OVTimeline_Auto::SetEntities(std::vector<std::unique_ptr<OVEntity>> value)
{
    ModelKit::SetKeyed<static_cast<SetEntityShared>(&OVTimeline_Auto::SetEntity)>(this, entities, std::move(value));
}

void OVTimeline_Auto::AddTag(const std::string& tag)
{
    ModelKit::AddText<&OVTimeline_Auto::RemoveTagEntry>(this, recordUndo, tags, tag, "Remove Tag", kTags);
}

void OVTimeline_Auto::RemoveTagEntry(const std::string& tag)
{
    ModelKit::RemoveText<&OVTimeline_Auto::AddTag>(this, recordUndo, tags, tag, "Remove Tag", kTags);
}

void OVTimeline_Auto::SetEvents(std::vector<std::unique_ptr<OVEvent>> value)
{
    std::vector<std::shared_ptr<OVEvent>> shared;
    shared.reserve(value.size());
    for (auto& event : value) {
        // A null entry stays null here and is skipped by the shared overload.
        shared.emplace_back(std::move(event));
    }
    SetEvents(std::move(shared));
}

// Example: starting at count 0, a load of events A, B, A adds two. Clearing makes the count 1 and
// the adds make it 3, with the log start also at 3 and the log empty. An observer that remembers
// 0, 1 or 2 is then refused, and one that remembers 3 gets an empty list.
void OVTimeline_Auto::SetEvents(std::vector<std::shared_ptr<OVEvent>> value)
{
    events.Clear();
    events.Reserve(value.size());
    // Removed and added without being noted one by one: nobody can catch up across this, and a
    // log of every event read would only be thrown away. Each add still counts as a change, and
    // the empty log starts at each count an add's notification can be heard at.
    eventChangeLogStart = ++eventChangeCount;
    // Swapping with a temporary gives the log's memory back, where `clear()` would keep its
    // capacity.
    std::vector<Guid>().swap(eventChangeLog);
    for (auto& event : value) {
        // A skipped duplicate stays owned by `value` and goes when that does.
        if (!event || events.Find(event->GetId())) {
            continue;
        }
        eventChangeLogStart = ++eventChangeCount;
        // The full step is needed when the add must be undoable or the event has yet to receive
        // this timeline's manager.
        if (recordUndo || event->GetUndoManager() != GetUndoManager()) {
            ModelKit::AddKeyed<static_cast<SetEventShared>(&OVTimeline_Auto::SetEvent),
                               &OVTimeline_Auto::RemoveEventItem>(this, recordUndo, events, std::move(event),
                                                                  "Remove Event", "Change Event", kEvents);
            continue;
        }
        // A read event's parts have the event's manager, which is already the timeline's (none,
        // as a file opens): handing it over again would visit every part of every event.
        const Guid id = event->GetId();
        events.Put(id, std::move(event));
        // `Put` only changes the storage, so observers have to be told here.
        Notify(kEvents);
    }
}

void OVTimeline_Auto::SetTags(const std::vector<std::string>& value)
{
    tags = value;
}

// Keeps `eventChangeLogStart` plus the log's size equal to `eventChangeCount`, which the lookup by
// count depends on. At 65536 entries the oldest 32768 are erased and the start rises by 32768, so
// the entries left keep their change numbers.
void OVTimeline_Auto::NoteEventChange(const Guid& id)
{
    if (eventChangeLog.size() >= kEventChangeLogLimit) {
        const size_t dropped = eventChangeLog.size() / 2;
        eventChangeLog.erase(eventChangeLog.begin(), eventChangeLog.begin() + static_cast<std::ptrdiff_t>(dropped));
        eventChangeLogStart += dropped;
    }
    eventChangeLog.push_back(id);
    ++eventChangeCount;
}

// With the log start at 3, entry 0 is change 4. An observer that remembers 5 skips two entries and
// gets the Ids from change 6 on. A count equal to the start yields the whole log, and one equal to
// the current count yields an empty list and true. On false, `ids` is left empty.
bool OVTimeline_Auto::GetEventIdsChangedSince(uint64_t count, std::vector<Guid>& ids) const
{
    ids.clear();
    if (count < eventChangeLogStart || count > eventChangeCount) {
        return false;
    }
    ids.assign(eventChangeLog.begin() + static_cast<std::ptrdiff_t>(count - eventChangeLogStart), eventChangeLog.end());
    return true;
}

// Only has to reach what is held now: objects added later are given the manager as they are added.
void OVTimeline_Auto::SetUndoManager(UndoManager* manager)
{
    UndoHook::SetUndoManager(manager);
    if (metaTemplate) {
        metaTemplate->SetUndoManager(manager);
    }
    if (currentFilter) {
        currentFilter->SetUndoManager(manager);
    }
    ModelKit::HandOver(events.items, manager);
    ModelKit::HandOver(entities.items, manager);
    ModelKit::HandOver(bookmarks.items, manager);
    ModelKit::HandOver(savedFilters.items, manager);
    ModelKit::HandOver(eventDependencies.items, manager);
}

void OVTimeline_Auto::SetBookmark(std::shared_ptr<OVBookmark> bookmark)
{
    ModelKit::AddKeyed<static_cast<SetBookmarkShared>(&OVTimeline_Auto::SetBookmark),
                       &OVTimeline_Auto::RemoveBookmarkItem>(this, recordUndo, bookmarks, std::move(bookmark),
                                                             "Remove Bookmark", "Change Bookmark", kBookmarks);
}

void OVTimeline_Auto::SetBookmark(OVBookmark* bookmark)
{
    SetBookmark(std::shared_ptr<OVBookmark>(bookmark));
}

void OVTimeline_Auto::RemoveBookmarkEntry(const Guid& id)
{
    if (OVBookmark* bookmark = bookmarks.Find(id)) {
        RemoveBookmarkItem(bookmark);
    }
}

void OVTimeline_Auto::RemoveBookmarkItem(OVBookmark* bookmark)
{
    ModelKit::RemoveKeyed<static_cast<SetBookmarkShared>(&OVTimeline_Auto::SetBookmark)>(
        this, recordUndo, bookmarks, bookmark, "Remove Bookmark", kBookmarks);
}

void OVTimeline_Auto::SetBookmarks(std::vector<std::unique_ptr<OVBookmark>> value)
{
    ModelKit::SetKeyed<static_cast<SetBookmarkShared>(&OVTimeline_Auto::SetBookmark)>(this, bookmarks,
                                                                                      std::move(value));
}

OVFilter* OVTimeline_Auto::GetSavedFilter(const std::string& name) const
{
    auto found = savedFilters.owned.find(name);
    return found == savedFilters.owned.end() ? nullptr : found->second.get();
}

// The current filter has its own owner, apart from the saved ones, so removing a saved filter
// leaves it in force.
void OVTimeline_Auto::SetCurrentFilter(const std::shared_ptr<OVFilter>& value)
{
    ModelKit::Set<&OVTimeline_Auto::SetCurrentFilter>(this, recordUndo, currentFilter, value, "Timeline CurrentFilter",
                                                      kCurrentFilter);
    if (currentFilter) {
        currentFilter->SetUndoManager(GetUndoManager());
    }
}

// Keyed by name rather than Id, so the kit's keyed operations are spelled out here.
void OVTimeline_Auto::SetSavedFilter(std::shared_ptr<OVFilter> filter)
{
    if (!filter) {
        return;
    }
    const std::string name = filter->GetName();
    auto found = savedFilters.owned.find(name);
    // Recorded before the maps change, while `found->second` is still the old filter. The captured
    // owner keeps that filter alive for as long as the undo action exists.
    if (recordUndo) {
        if (found == savedFilters.owned.end()) {
            RecordUndo([this, name] { RemoveSavedFilterEntry(name); }, "Remove SavedFilter");
        } else {
            RecordUndo([this, replaced = found->second] { SetSavedFilter(replaced); }, "Change SavedFilter");
        }
    }
    OVFilter* plain = filter.get();
    savedFilters.owned[name] = std::move(filter);
    // Both maps are updated before the notification, so a listener finds them in agreement.
    savedFilters.items[name] = plain;
    plain->SetUndoManager(GetUndoManager());
    Notify(kSavedFilters);
}

void OVTimeline_Auto::SetSavedFilter(OVFilter* filter)
{
    SetSavedFilter(std::shared_ptr<OVFilter>(filter));
}

void OVTimeline_Auto::RemoveSavedFilterEntry(const std::string& name)
{
    auto found = savedFilters.owned.find(name);
    if (found == savedFilters.owned.end()) {
        return;
    }
    if (recordUndo) {
        RecordUndo([this, removed = found->second] { SetSavedFilter(removed); }, "Remove SavedFilter");
    }
    // Copied first: the erase below may destroy the filter that owns `name`.
    const std::string key = name;
    // The plain entry goes first, so `items` never holds a pointer to a filter already released.
    savedFilters.items.erase(key);
    savedFilters.owned.erase(key);
    Notify(kSavedFilters);
}

void OVTimeline_Auto::SetSavedFilters(std::vector<std::unique_ptr<OVFilter>> value)
{
    savedFilters.items.clear();
    savedFilters.owned.clear();
    for (auto& filter : value) {
        if (filter) {
            // A later filter with the same name replaces the earlier one, unlike in `SetEvents`,
            // where the first is kept.
            SetSavedFilter(std::shared_ptr<OVFilter>(std::move(filter)));
        }
    }
}

void OVTimeline_Auto::AddEventDependency(std::shared_ptr<OVEventDependency> dependency)
{
    ModelKit::AddOrdered<&OVTimeline_Auto::RemoveEventDependencyEntry>(
        this, recordUndo, eventDependencies, std::move(dependency), "Remove EventDependency", kEventDependencies);
}

void OVTimeline_Auto::AddEventDependency(std::unique_ptr<OVEventDependency> dependency)
{
    AddEventDependency(std::shared_ptr<OVEventDependency>(std::move(dependency)));
}

void OVTimeline_Auto::RemoveEventDependencyEntry(OVEventDependency* dependency)
{
    // Matched by address without dereferencing the argument, so a pointer that is no longer in the
    // list is harmless.
    auto found = std::find(eventDependencies.items.begin(), eventDependencies.items.end(), dependency);
    if (found == eventDependencies.items.end()) {
        return;
    }
    // `items` and `owned` run in parallel, so one position serves both. Removing B from A, B, C
    // records position 1, and undoing inserts it at 1 again, between A and C.
    const size_t position = static_cast<size_t>(found - eventDependencies.items.begin());
    // This extra owner keeps the dependency alive through both erases, even when no undo action is
    // recorded.
    std::shared_ptr<OVEventDependency> removed = eventDependencies.owned[position];
    // Undo puts it back where it was, so a file saved after undoing a removal is the file
    // saved before it.
    if (recordUndo) {
        RecordUndo([this, removed, position] { InsertEventDependency(removed, position); }, "Remove EventDependency");
    }
    eventDependencies.items.erase(found);
    eventDependencies.owned.erase(eventDependencies.owned.begin() + static_cast<std::ptrdiff_t>(position));
    Notify(kEventDependencies);
}

void OVTimeline_Auto::InsertEventDependency(std::shared_ptr<OVEventDependency> dependency, size_t position)
{
    // The list may be shorter than when the position was recorded, and inserting past the end is
    // undefined. Position 3 in a list of one becomes 1, which appends.
    position = std::min(position, eventDependencies.items.size());
    if (recordUndo) {
        // The action holds only a plain pointer, which is enough because the removal uses it just
        // to search the list.
        RecordUndo([this, added = dependency.get()] { RemoveEventDependencyEntry(added); }, "Remove EventDependency");
    }
    OVEventDependency* plain = dependency.get();
    eventDependencies.owned.insert(eventDependencies.owned.begin() + static_cast<std::ptrdiff_t>(position),
                                   std::move(dependency));
    eventDependencies.items.insert(eventDependencies.items.begin() + static_cast<std::ptrdiff_t>(position), plain);
    plain->SetUndoManager(GetUndoManager());
    Notify(kEventDependencies);
}

void OVTimeline_Auto::SetEventDependencies(std::vector<std::unique_ptr<OVEventDependency>> value)
{
    // The plain pointers are dropped before the owners that keep their targets alive.
    eventDependencies.items.clear();
    eventDependencies.owned.clear();
    for (auto& dependency : value) {
        if (dependency) {
            AddEventDependency(std::shared_ptr<OVEventDependency>(std::move(dependency)));
        }
    }
}
