#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ChangeNotifier.h"
#include "foundation/Guid.h"
#include "foundation/UndoHook.h"
#include "foundation/XmlSerializable.h"
#include "model/OVAttachment.h"
#include "model/OVEventChildren.h"
#include "model/OVExternalLink.h"
#include "model/OVRelationship.h"
#include "model/OVValue.h"
#include "template/ModelKit.h"
#include "template/OVRangeValue.h"

class OVEvent;
class OVNamedColor;

// Base of an event: fields, factory and undoable operations (ModelKit rules). Children are
// plain pointers (the timeline owns every event); values and range values are owned and keyed
// by their property's and range property's Id, so an event holds one of each per property.
class OVEvent_Auto : public XmlSerializable, public ChangeNotifier, public UndoHook {
public:
    enum ChangeKind : int32_t {
        kId = 0,
        kTitle = 1,
        kDisplayId = 2,
        kColor = 3,
        kLockedInPlace = 4,
        kParent = 5,
        kIsFaded = 6,
        kPriority = 7,
        kImage = 8,
        kChildren = 9,
        kValues = 10,
        kRangeValues = 11,
        kRelationships = 12,
        kTags = 13,
        kExternalLinks = 14,
        kAttachments = 15,
    };

    static std::unique_ptr<OVEvent> Create(OVNamedColor* color, bool lockedInPlace, OVEvent* parent, bool isFaded,
                                           int32_t priority, const Guid& id, const std::string& title,
                                           const std::string& displayId, const std::vector<OVEvent*>& children,
                                           std::vector<std::unique_ptr<OVValue>> values,
                                           std::vector<std::unique_ptr<OVRangeValue>> rangeValues,
                                           const std::vector<std::string>& tags);

    const Guid& GetId() const { return id; }
    const std::string& GetTitle() const { return title; }
    const std::string& GetDisplayId() const { return displayId; }
    // Not owned; null for an event without a colour.
    OVNamedColor* GetColor() const { return color; }
    bool GetLockedInPlace() const { return lockedInPlace; }
    OVEvent* GetParent() const { return parent; }
    bool GetIsFaded() const { return isFaded; }
    int32_t GetPriority() const { return priority; }

    void SetId(const Guid& value);
    void SetTitle(const std::string& value);
    void SetDisplayId(const std::string& value);
    void SetColor(OVNamedColor* value);
    void SetLockedInPlace(bool value);
    void SetParent(OVEvent* value);
    void SetIsFaded(bool value);
    void SetPriority(int32_t value);

    // The event's image; null when it has none. The Owned form takes the pointer.
    OVAttachment* GetImage() const { return image.get(); }
    void SetImage(std::shared_ptr<OVAttachment> value);
    void SetImageOwned(OVAttachment* value);

    // In Guid order of the child, the property and the range property.
    const OVEventChildren& GetChildren() const { return children; }
    const ModelKit::FlatKeyedItems<OVValue>& GetValues() const { return values.items; }
    const ModelKit::FlatKeyedItems<OVRangeValue>& GetRangeValues() const { return rangeValues.items; }
    const std::vector<std::string>& GetTags() const { return tags; }
    OVEvent* GetChild(const Guid& childId) const;
    OVValue* GetValue(const Guid& propertyId) const { return values.Find(propertyId); }
    OVRangeValue* GetRangeValue(const Guid& rangePropertyId) const { return rangeValues.Find(rangePropertyId); }

    // Add or replace under the child's Id; the child is not owned and gets no undo manager.
    void AddChild(OVEvent* child);
    void RemoveChild(OVEvent* child);
    // Add or replace under the property's (range property's) Id; the Owned form takes the pointer.
    void AddValue(std::shared_ptr<OVValue> value);
    void AddValueOwned(OVValue* value);
    void RemoveValue(OVValue* value);
    void AddRangeValue(std::shared_ptr<OVRangeValue> value);
    void RemoveRangeValue(OVRangeValue* value);
    // Appends without a duplicate test (`OVEvent::AddTag` tests); removes the first equal byte
    // for byte.
    void AddTag(const std::string& tag);
    void RemoveTag(const std::string& tag);

    // Links and attachments in list order. Adding appends without a duplicate test; removing
    // takes the first position holding the object, and its undo appends it again.
    const std::vector<OVExternalLink*>& GetExternalLinks() const { return externalLinks.items; }
    const std::vector<OVAttachment*>& GetAttachments() const { return attachments.items; }
    void AddExternalLink(std::shared_ptr<OVExternalLink> link);
    void AddExternalLinkOwned(OVExternalLink* link);
    void RemoveExternalLink(OVExternalLink* link);
    void AddAttachment(std::shared_ptr<OVAttachment> attachment);
    void AddAttachmentOwned(OVAttachment* attachment);
    void RemoveAttachment(OVAttachment* attachment);
    // Undoing a removal: back at its old position.
    void InsertExternalLink(std::shared_ptr<OVExternalLink> link, size_t position);
    void InsertAttachment(std::shared_ptr<OVAttachment> attachment, size_t position);
    void SetExternalLinks(std::vector<std::unique_ptr<OVExternalLink>> value);
    void SetAttachments(std::vector<std::unique_ptr<OVAttachment>> value);

    // Relationships, keyed by their entity's Id: an event relates to an entity at most once, and
    // a second relationship with the same entity replaces the first ("Change Relationship").
    const ModelKit::FlatKeyedItems<OVRelationship>& GetRelationships() const { return relationships.items; }
    OVRelationship* GetRelationship(const Guid& entityId) const { return relationships.Find(entityId); }
    void AddRelationship(std::shared_ptr<OVRelationship> relationship);
    void AddRelationshipOwned(OVRelationship* relationship);
    void RemoveRelationship(OVRelationship* relationship);
    void SetRelationships(std::vector<std::unique_ptr<OVRelationship>> value);
    void SetRelationships(std::vector<std::shared_ptr<OVRelationship>> value);

    // Bulk replacement without recording the clearing; readers and the factory use them.
    void SetValues(std::vector<std::unique_ptr<OVValue>> value);
    void SetValues(std::vector<std::shared_ptr<OVValue>> value);
    void SetRangeValues(std::vector<std::unique_ptr<OVRangeValue>> value);
    void SetRangeValues(std::vector<std::shared_ptr<OVRangeValue>> value);
    void SetTags(const std::vector<std::string>& value);

    // Stores the manager and hands it to the image, the values, the range values, the links and
    // the attachments (children are the timeline's to reach).
    void SetUndoManager(UndoManager* manager) override;

    bool GetRecordUndo() const { return recordUndo; }

protected:
    OVEvent_Auto();

    Guid id;
    std::string title;
    std::string displayId;
    OVNamedColor* color = nullptr;
    bool lockedInPlace = false;
    OVEvent* parent = nullptr;
    bool isFaded = false;
    int32_t priority = 0;
    OVEventChildren children;
    ModelKit::FlatKeyedCollection<OVValue> values;
    ModelKit::FlatKeyedCollection<OVRangeValue> rangeValues;
    ModelKit::FlatKeyedCollection<OVRelationship> relationships;
    std::vector<std::string> tags;
    std::shared_ptr<OVAttachment> image;
    ModelKit::OrderedCollection<OVExternalLink> externalLinks;
    ModelKit::OrderedCollection<OVAttachment> attachments;
    bool recordUndo = false;
};
