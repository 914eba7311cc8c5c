#pragma once

// The document as the sync manager sees it, for the manager's own tests: a timeline made from a
// template, its undo history and its sync manager, and the commands the manager calls, each
// carried out on the timeline as the document's command of that name does (the events are
// placed on the template's "Date" axis, as a new document shows it). Every outermost event group
// is one undo step; at its end the manager refreshes the statuses it holds stale and runs its
// project's next task, as at the end of a document's group.

#include <memory>
#include <string>
#include <vector>

#include "foundation/UndoManager.h"
#include "sync/OVSyncDocument.h"

class OVSyncManager;
class OVTimeline;

class FakeSyncDocument : public OVSyncDocument {
public:
    // A template that does not read leaves no timeline and no manager; `error` says why.
    FakeSyncDocument(const std::string& templateXml, std::string& error);
    ~FakeSyncDocument() override;
    FakeSyncDocument(const FakeSyncDocument&) = delete;
    FakeSyncDocument& operator=(const FakeSyncDocument&) = delete;

    OVTimeline* GetTimeline() const { return timeline.get(); }
    OVSyncManager* GetSyncManager() const { return manager.get(); }

    // An event group for the scope, as the document's commands open one.
    class EventGroup {
    public:
        explicit EventGroup(FakeSyncDocument& document) : document(document) { document.BeginEventGroup(); }
        ~EventGroup() { document.EndEventGroup(); }
        EventGroup(const EventGroup&) = delete;
        EventGroup& operator=(const EventGroup&) = delete;

    private:
        FakeSyncDocument& document;
    };
    EventGroup MakeEventGroup() { return EventGroup(*this); }
    // What the end of an outermost group does, now.
    void FlushEventGroup() { EventGroup group(*this); }

    OVEvent* AddEvent(const std::string& title, const std::string& colorName, const std::string& parentId,
                      bool makeStartAndEndChildren, const std::string& start, const std::string& duration,
                      const std::string& relationships) override;
    void SetSelectedEventsTitle(const std::string& ids, const std::string& title) override;
    void SetSelectedEventsColor(const std::string& ids, const std::string& colorName) override;
    void SetSelectedEventsTags(const std::string& ids, const std::vector<std::string>& tags) override;
    void SetSelectedEventsPropertyValue(const std::string& ids, const std::string& value,
                                        const std::string& propertyId) override;
    void SetSelectedEventsRangeStart(const std::string& ids, const std::string& start,
                                     const std::string& rangePropertyId) override;
    void SetSelectedEventsRangeEnd(const std::string& ids, const std::string& end,
                                   const std::string& rangePropertyId) override;
    void AddRelationship(const std::string& ids, const std::string& entityId, const std::string& roleId,
                         double percent) override;
    void RemoveRelationship(const std::string& ids, const std::string& entityId) override;
    // The entity alone, unless one of that name exists: the manager asks for neither the selection
    // nor a place of creation.
    void AddEntity(const std::string& name, const std::string& entityTypeId, bool assignToSelection,
                   const std::string& roleId, const std::string& creationEventId, const std::string& offset,
                   bool offsetFromStart, const std::string& creationDate) override;
    std::string GetGroupByTypeGuid() override { return groupByTypeGuid; }
    void SetSyncBinderNeedsUpdate() override {}
    void SetSyncProjectUpdated() override {}
    void SetSyncItemToEdit(const std::string&) override {}
    void NotifySyncDataChanged() override {}
    void ShowSyncError(const std::string& message, bool flag) override;
    void BeginEventGroup() override;
    void EndEventGroup() override;
    UndoManager* GetUndoManager() const override { return &undoManager; }

    // The errors shown, each "<message> 1" while the project waits, else "<message> 0".
    std::vector<std::string> errors;
    // The entity type the lanes are grouped by, as Guid text; empty: not grouped.
    std::string groupByTypeGuid;

private:
    // Outlives the timeline, as the document's does: its actions hold ids, not the objects.
    mutable UndoManager undoManager;
    std::unique_ptr<OVTimeline> timeline;
    std::unique_ptr<OVSyncManager> manager;
    int groupDepth = 0;
};
