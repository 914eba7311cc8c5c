#pragma once

#include <string>
#include <vector>

class OVEvent;
class UndoManager;

// What the sync manager asks of the document that owns it. The document lies on the floor above,
// so the manager reaches its commands through this interface, which the document implements
// with its own commands of the same names. Event ids are passed as comma-separated Guid texts,
// as the document's commands take them.
class OVSyncDocument {
public:
    virtual ~OVSyncDocument() = default;

    // Null when the event could not be made.
    virtual OVEvent* AddEvent(const std::string& title, const std::string& colorName, const std::string& parentId,
                              bool makeStartAndEndChildren, const std::string& start, const std::string& duration,
                              const std::string& relationships) = 0;
    virtual void SetSelectedEventsTitle(const std::string& ids, const std::string& title) = 0;
    virtual void SetSelectedEventsColor(const std::string& ids, const std::string& colorName) = 0;
    virtual void SetSelectedEventsTags(const std::string& ids, const std::vector<std::string>& tags) = 0;
    virtual void SetSelectedEventsPropertyValue(const std::string& ids, const std::string& value,
                                                const std::string& propertyId) = 0;
    virtual void SetSelectedEventsRangeStart(const std::string& ids, const std::string& start,
                                             const std::string& rangePropertyId) = 0;
    virtual void SetSelectedEventsRangeEnd(const std::string& ids, const std::string& end,
                                           const std::string& rangePropertyId) = 0;
    virtual void AddRelationship(const std::string& ids, const std::string& entityId, const std::string& roleId,
                                 double percent) = 0;
    // Removes each listed event's relationships with the entity.
    virtual void RemoveRelationship(const std::string& ids, const std::string& entityId) = 0;
    virtual void AddEntity(const std::string& name, const std::string& entityTypeId, bool assignToSelection,
                           const std::string& roleId, const std::string& creationEventId, const std::string& offset,
                           bool offsetFromStart, const std::string& creationDate) = 0;
    // The entity type the lanes are grouped by, as Guid text.
    virtual std::string GetGroupByTypeGuid() = 0;

    // The marks the document's end-of-group flush reads.
    virtual void SetSyncBinderNeedsUpdate() = 0;
    virtual void SetSyncProjectUpdated() = 0;
    virtual void SetSyncItemToEdit(const std::string& itemId) = 0;
    virtual void NotifySyncDataChanged() = 0;
    // `flag` is true while the project waits for authorisation or data.
    virtual void ShowSyncError(const std::string& message, bool flag) = 0;

    virtual void BeginEventGroup() = 0;
    virtual void EndEventGroup() = 0;
    virtual UndoManager* GetUndoManager() const = 0;
};
