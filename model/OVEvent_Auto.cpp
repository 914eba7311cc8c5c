/*
 * Carries out edits on an event's fields and collections, with their undo records and change
 * notices. Single fields go through ModelKit::Set, keyed collections through AddKeyed and
 * RemoveKeyed, links and attachments through the ordered helpers, while children are handled by
 * hand. Adders and removers are named as each other's inverse, so an undo runs back through the
 * same methods. They share the recordUndo flag, which starts out false; Create turns it on once a
 * new event is filled. SetUndoManager passes the manager on to the objects the event holds, apart
 * from its children.
 */
#include "model/OVEvent_Auto.h"

#include "model/OVEntity.h"
#include "model/OVEvent.h"
#include "template/OVProperty.h"
#include "template/OVRangeProperty.h"

namespace {

// Values and range values are keyed by the Id of the property they belong to.
struct PropertyIdOf {
    // A value without a property gets the default Guid as its key, so two such values compete for
    // one place in the collection.
    Guid operator()(const OVValue& value) const { return value.GetProperty() ? value.GetProperty()->GetId() : Guid(); }
    Guid operator()(const OVRangeValue& value) const
    {
        return value.GetRangeProperty() ? value.GetRangeProperty()->GetId() : Guid();
    }
};

// Gives the key for relationships. One without an entity falls under the default Guid instead of
// dereferencing null.
struct EntityIdOf {
    Guid operator()(const OVRelationship& relationship) const
    {
        return relationship.GetEntity() ? relationship.GetEntity()->GetId() : Guid();
    }
};

using AddRelationshipShared = void (OVEvent_Auto::*)(std::shared_ptr<OVRelationship>);

}  // namespace

OVEvent_Auto::OVEvent_Auto() : ChangeNotifier(this) {}

// Fills a new event through its ordinary setters with undo recording off, so that building it
// leaves nothing to undo. Values and range values are taken over by the event; the color, the
// parent and the children stay owned elsewhere and must live as long as the event points to them.
// Image, links, attachments and relationships have no parameter here, so a caller adds them
// afterwards.
std::unique_ptr<OVEvent> OVEvent_Auto::Create(OVNamedColor* color, bool lockedInPlace, OVEvent* parent, bool isFaded,
                                              int32_t priority, const Guid& id, const std::string& title,
                                              const std::string& displayId, const std::vector<OVEvent*>& children,
                                              std::vector<std::unique_ptr<OVValue>> values,
                                              std::vector<std::unique_ptr<OVRangeValue>> rangeValues,
                                              const std::vector<std::string>& tags)
{
    std::unique_ptr<OVEvent> made(new OVEvent());
    made->recordUndo = false;
    made->SetId(id);
    made->SetTitle(title);
    made->SetDisplayId(displayId);
    made->SetColor(color);
    made->SetLockedInPlace(lockedInPlace);
    // Sets this event's pointer only. SetParent does not enter the event in the parent's children,
    // and AddChild does not set the child's parent, so both sides have to be kept in step by the
    // caller.
    made->SetParent(parent);
    made->SetIsFaded(isFaded);
    made->SetPriority(priority);
    for (OVEvent* child : children) {
        // AddChild reads the Id through the pointer, so null entries must be dropped here.
        if (child) {
            made->AddChild(child);
        }
    }
    made->SetValues(std::move(values));
    made->SetRangeValues(std::move(rangeValues));
    made->SetTags(tags);
    // Comes after the fields are in place and before recording starts, so that changes made
    // through the setters while loading leave no undo step.
    made->DidLoad();
    made->recordUndo = true;
    return made;
}

// The pattern for the single-field setters: each passes itself as the template argument, which
// gives ModelKit a method for putting an earlier value back, along with the field, the undo label
// and the ChangeKind. A new setter needs its own label and kind.
void OVEvent_Auto::SetId(const Guid& value)
{
    ModelKit::Set<&OVEvent_Auto::SetId>(this, recordUndo, id, value, "Event Id", kId);
}

void OVEvent_Auto::SetTitle(const std::string& value)
{
    ModelKit::Set<&OVEvent_Auto::SetTitle>(this, recordUndo, title, value, "Event Title", kTitle);
}

void OVEvent_Auto::SetDisplayId(const std::string& value)
{
    ModelKit::Set<&OVEvent_Auto::SetDisplayId>(this, recordUndo, displayId, value, "Event DisplayId", kDisplayId);
}

void OVEvent_Auto::SetColor(OVNamedColor* value)
{
    ModelKit::Set<&OVEvent_Auto::SetColor>(this, recordUndo, color, value, "Event Color", kColor);
}

void OVEvent_Auto::SetLockedInPlace(bool value)
{
    ModelKit::Set<&OVEvent_Auto::SetLockedInPlace>(this, recordUndo, lockedInPlace, value, "Event LockedInPlace",
                                                   kLockedInPlace);
}

void OVEvent_Auto::SetParent(OVEvent* value)
{
    ModelKit::Set<&OVEvent_Auto::SetParent>(this, recordUndo, parent, value, "Event Parent", kParent);
}

void OVEvent_Auto::SetIsFaded(bool value)
{
    ModelKit::Set<&OVEvent_Auto::SetIsFaded>(this, recordUndo, isFaded, value, "Event IsFaded", kIsFaded);
}

void OVEvent_Auto::SetPriority(int32_t value)
{
    ModelKit::Set<&OVEvent_Auto::SetPriority>(this, recordUndo, priority, value, "Event Priority", kPriority);
}

// Returns the stored pointer without giving ownership; an unknown Id gives null.
OVEvent* OVEvent_Auto::GetChild(const Guid& childId) const
{
    auto found = children.find(childId);
    return found == children.end() ? nullptr : found->second;
}

// Stores the child under the Id it has now. That Id must not change while the child is held,
// because RemoveChild looks it up by the child's current Id. The child must not be null.
void OVEvent_Auto::AddChild(OVEvent* child)
{
    const Guid key = child->GetId();
    auto found = children.find(key);
    // The undo step depends on whether the Id was already taken. If it was free, undo removes the
    // child; if child A held it and B comes in, undo adds A again, which replaces B. The actions
    // capture plain pointers, so the event and the children must outlive the recorded step.
    if (recordUndo) {
        if (found == children.end()) {
            RecordUndo([this, child] { RemoveChild(child); }, "Remove Child");
        } else {
            // Copies the old pointer into the action before Put overwrites the entry that found
            // refers to.
            RecordUndo([this, replaced = found->second] { AddChild(replaced); }, "Change Child");
        }
    }
    children.Put(key, child);
    Notify(kChildren);
}

// Removes whatever child is stored under the given child's Id. If there is none, it returns
// without an undo step or a notice.
void OVEvent_Auto::RemoveChild(OVEvent* child)
{
    auto found = children.find(child->GetId());
    if (found == children.end()) {
        return;
    }
    if (recordUndo) {
        // Must run before Erase, which ends the use of the iterator. It keeps the stored pointer,
        // not the argument, so undo restores the object that was really held.
        RecordUndo([this, removed = found->second] { AddChild(removed); }, "Remove Child");
    }
    children.Erase(found);
    Notify(kChildren);
}

// Names both AddValue and RemoveValue because undo has the same two cases as in AddChild: remove a
// value whose key was new, or add back the one it replaced.
void OVEvent_Auto::AddValue(std::shared_ptr<OVValue> value)
{
    ModelKit::AddKeyed<static_cast<void (OVEvent_Auto::*)(std::shared_ptr<OVValue>)>(&OVEvent_Auto::AddValue),
                       &OVEvent_Auto::RemoveValue, OVEvent_Auto, OVValue, PropertyIdOf>(
        this, recordUndo, values, std::move(value), "Remove Value", "Change Value", kValues);
}

// Takes ownership of a plain pointer. It must come from new and have no other owner, or the object
// would be deleted twice.
void OVEvent_Auto::AddValueOwned(OVValue* value)
{
    AddValue(std::shared_ptr<OVValue>(value));
}

// Names AddValue as the inverse, so undoing a removal goes through the keyed add again.
void OVEvent_Auto::RemoveValue(OVValue* value)
{
    ModelKit::RemoveKeyed<static_cast<void (OVEvent_Auto::*)(std::shared_ptr<OVValue>)>(&OVEvent_Auto::AddValue),
                          OVEvent_Auto, OVValue, PropertyIdOf>(this, recordUndo, values, value, "Remove Value",
                                                               kValues);
}

// Works as AddValue does, but PropertyIdOf picks its range value overload, so the key is the range
// property's Id.
void OVEvent_Auto::AddRangeValue(std::shared_ptr<OVRangeValue> value)
{
    ModelKit::AddKeyed<static_cast<void (OVEvent_Auto::*)(std::shared_ptr<OVRangeValue>)>(&OVEvent_Auto::AddRangeValue),
                       &OVEvent_Auto::RemoveRangeValue, OVEvent_Auto, OVRangeValue, PropertyIdOf>(
        this, recordUndo, rangeValues, std::move(value), "Remove RangeValue", "Change RangeValue", kRangeValues);
}

void OVEvent_Auto::RemoveRangeValue(OVRangeValue* value)
{
    ModelKit::RemoveKeyed<static_cast<void (OVEvent_Auto::*)(std::shared_ptr<OVRangeValue>)>(
                              &OVEvent_Auto::AddRangeValue),
                          OVEvent_Auto, OVRangeValue, PropertyIdOf>(this, recordUndo, rangeValues, value,
                                                                    "Remove RangeValue", kRangeValues);
}

// Uses EntityIdOf for the key, so replacing depends on the related entity and not on which
// relationship object is passed.
void OVEvent_Auto::AddRelationship(std::shared_ptr<OVRelationship> relationship)
{
    ModelKit::AddKeyed<static_cast<AddRelationshipShared>(&OVEvent_Auto::AddRelationship),
                       &OVEvent_Auto::RemoveRelationship, OVEvent_Auto, OVRelationship, EntityIdOf>(
        this, recordUndo, relationships, std::move(relationship), "Remove Relationship", "Change Relationship",
        kRelationships);
}

// The same ownership rule as AddValueOwned: the caller must not delete the pointer afterwards.
void OVEvent_Auto::AddRelationshipOwned(OVRelationship* relationship)
{
    AddRelationship(std::shared_ptr<OVRelationship>(relationship));
}

void OVEvent_Auto::RemoveRelationship(OVRelationship* relationship)
{
    ModelKit::RemoveKeyed<static_cast<AddRelationshipShared>(&OVEvent_Auto::AddRelationship), OVEvent_Auto,
                          OVRelationship, EntityIdOf>(this, recordUndo, relationships, relationship,
                                                      "Remove Relationship", kRelationships);
}

// Puts the new entries in through AddRelationship, so they get the same keys as relationships
// added singly. This overload takes the objects over; the shared_ptr one leaves the caller as a
// joint owner.
void OVEvent_Auto::SetRelationships(std::vector<std::unique_ptr<OVRelationship>> value)
{
    ModelKit::SetKeyed<static_cast<AddRelationshipShared>(&OVEvent_Auto::AddRelationship)>(this, relationships,
                                                                                           std::move(value));
}

void OVEvent_Auto::SetRelationships(std::vector<std::shared_ptr<OVRelationship>> value)
{
    ModelKit::SetKeyed<static_cast<AddRelationshipShared>(&OVEvent_Auto::AddRelationship)>(this, relationships,
                                                                                           std::move(value));
}

// Names RemoveTag as the inverse, which identifies a tag by its text alone.
void OVEvent_Auto::AddTag(const std::string& tag)
{
    ModelKit::AddText<&OVEvent_Auto::RemoveTag>(this, recordUndo, tags, tag, "Remove Tag", kTags);
}

// The inverse is AddTag, which knows no position, so an undone removal puts the tag at the end:
// from a, b, removing a and undoing gives b, a.
void OVEvent_Auto::RemoveTag(const std::string& tag)
{
    ModelKit::RemoveText<&OVEvent_Auto::AddTag>(this, recordUndo, tags, tag, "Remove Tag", kTags);
}

// Entries go in through AddValue, so if two of them belong to the same property, they meet under
// one key.
void OVEvent_Auto::SetValues(std::vector<std::unique_ptr<OVValue>> value)
{
    ModelKit::SetKeyed<static_cast<void (OVEvent_Auto::*)(std::shared_ptr<OVValue>)>(&OVEvent_Auto::AddValue)>(
        this, values, std::move(value));
}

void OVEvent_Auto::SetValues(std::vector<std::shared_ptr<OVValue>> value)
{
    ModelKit::SetKeyed<static_cast<void (OVEvent_Auto::*)(std::shared_ptr<OVValue>)>(&OVEvent_Auto::AddValue)>(
        this, values, std::move(value));
}

void OVEvent_Auto::SetRangeValues(std::vector<std::unique_ptr<OVRangeValue>> value)
{
    ModelKit::SetKeyed<static_cast<void (OVEvent_Auto::*)(std::shared_ptr<OVRangeValue>)>(
        &OVEvent_Auto::AddRangeValue)>(this, rangeValues, std::move(value));
}

void OVEvent_Auto::SetRangeValues(std::vector<std::shared_ptr<OVRangeValue>> value)
{
    ModelKit::SetKeyed<static_cast<void (OVEvent_Auto::*)(std::shared_ptr<OVRangeValue>)>(
        &OVEvent_Auto::AddRangeValue)>(this, rangeValues, std::move(value));
}

// Assigns the whole list directly, without an undo step or a kTags notice, and keeps the given
// order and duplicates.
void OVEvent_Auto::SetTags(const std::vector<std::string>& value)
{
    tags = value;
}

// Stores the manager in the base, then passes it to the held objects so that their own edits reach
// the same undo history. Null is passed on in the same way. A new owned collection has to be added
// to this list.
void OVEvent_Auto::SetUndoManager(UndoManager* manager)
{
    UndoHook::SetUndoManager(manager);
    if (image) {
        image->SetUndoManager(manager);
    }
    ModelKit::HandOver(values.items, manager);
    ModelKit::HandOver(rangeValues.items, manager);
    ModelKit::HandOver(relationships.items, manager);
    ModelKit::HandOver(externalLinks.items, manager);
    ModelKit::HandOver(attachments.items, manager);
}

void OVEvent_Auto::SetImage(std::shared_ptr<OVAttachment> value)
{
    // An image set after SetUndoManager has run would otherwise have no manager. Null skips this
    // and clears the image.
    if (value) {
        value->SetUndoManager(GetUndoManager());
    }
    ModelKit::Set<static_cast<void (OVEvent_Auto::*)(std::shared_ptr<OVAttachment>)>(&OVEvent_Auto::SetImage)>(
        this, recordUndo, image, value, "Event Image", kImage);
}

// Null is allowed: a shared_ptr made from a null pointer tests false, so SetImage clears the
// image.
void OVEvent_Auto::SetImageOwned(OVAttachment* value)
{
    SetImage(std::shared_ptr<OVAttachment>(value));
}

void OVEvent_Auto::AddExternalLink(std::shared_ptr<OVExternalLink> link)
{
    ModelKit::AddOrdered<&OVEvent_Auto::RemoveExternalLink>(this, recordUndo, externalLinks, std::move(link),
                                                            "Remove ExternalLink", kExternalLinks);
}

void OVEvent_Auto::AddExternalLinkOwned(OVExternalLink* link)
{
    AddExternalLink(std::shared_ptr<OVExternalLink>(link));
}

// Its inverse is InsertExternalLink, not AddExternalLink, so that undo keeps the order: from a, b,
// c, removing b records position 1, and undo gives a, b, c again.
void OVEvent_Auto::RemoveExternalLink(OVExternalLink* link)
{
    ModelKit::RemoveOrderedInPlace<&OVEvent_Auto::InsertExternalLink>(this, recordUndo, externalLinks, link,
                                                                      "Remove ExternalLink", kExternalLinks);
}

// Names RemoveExternalLink as its own inverse, so an undone removal can be redone.
void OVEvent_Auto::InsertExternalLink(std::shared_ptr<OVExternalLink> link, size_t position)
{
    ModelKit::InsertOrdered<&OVEvent_Auto::RemoveExternalLink>(this, recordUndo, externalLinks, std::move(link),
                                                               position, "Remove ExternalLink", kExternalLinks);
}

void OVEvent_Auto::AddAttachment(std::shared_ptr<OVAttachment> attachment)
{
    ModelKit::AddOrdered<&OVEvent_Auto::RemoveAttachment>(this, recordUndo, attachments, std::move(attachment),
                                                          "Remove Attachment", kAttachments);
}

void OVEvent_Auto::AddAttachmentOwned(OVAttachment* attachment)
{
    AddAttachment(std::shared_ptr<OVAttachment>(attachment));
}

// Undo goes through InsertAttachment with the old position, as for links.
void OVEvent_Auto::RemoveAttachment(OVAttachment* attachment)
{
    ModelKit::RemoveOrderedInPlace<&OVEvent_Auto::InsertAttachment>(this, recordUndo, attachments, attachment,
                                                                    "Remove Attachment", kAttachments);
}

void OVEvent_Auto::InsertAttachment(std::shared_ptr<OVAttachment> attachment, size_t position)
{
    ModelKit::InsertOrdered<&OVEvent_Auto::RemoveAttachment>(this, recordUndo, attachments, std::move(attachment),
                                                             position, "Remove Attachment", kAttachments);
}

// Replaces the links in the given order and skips null entries. The clearing is not recorded, but
// each new link passes through AddExternalLink and so follows the current recordUndo.
void OVEvent_Auto::SetExternalLinks(std::vector<std::unique_ptr<OVExternalLink>> value)
{
    // The plain pointers in items refer to objects kept by owned, so both lists must be emptied
    // together or items would be left dangling.
    externalLinks.items.clear();
    externalLinks.owned.clear();
    for (auto& link : value) {
        if (link) {
            AddExternalLink(std::shared_ptr<OVExternalLink>(std::move(link)));
        }
    }
}

// Follows the same steps as SetExternalLinks, including the unrecorded clearing of both lists.
void OVEvent_Auto::SetAttachments(std::vector<std::unique_ptr<OVAttachment>> value)
{
    attachments.items.clear();
    attachments.owned.clear();
    for (auto& attachment : value) {
        if (attachment) {
            AddAttachment(std::shared_ptr<OVAttachment>(std::move(attachment)));
        }
    }
}
