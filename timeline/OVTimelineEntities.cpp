// The timeline's entity collection and lookups, relationship linking, the entity fix-ups of the
// loaders, entity edits and ordering, and the template edits that also touch the content.

#include <algorithm>
#include <iterator>
#include <utility>

#include "foundation/OVDocumentError.h"
#include "model/OVEntity.h"
#include "model/OVEntityEventDependency.h"
#include "model/OVEventDependency.h"
#include "model/OVRelationship.h"
#include "template/OVEntityType.h"
#include "template/OVNamedColor.h"
#include "template/OVProperty.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeSpan.h"
#include "template/OVRangeValue.h"
#include "template/OVRole.h"
#include "timeline/OVTimeline.h"

// Compares names exactly, case included. When several entities share a name, the one with the
// lowest Guid wins, since the map is walked in key order.
OVEntity* OVTimeline::FindEntityByName(const std::string& name) const
{
    for (const auto& [id, entity] : entities.items) {
        if (entity->GetName() == name) {
            return entity;
        }
    }
    return nullptr;
}

// Returns null, with no counter touched, when the name is taken, there is no template or the type
// is unknown. All checks therefore come before the first change to the counts.
OVEntity* OVTimeline::CreateEntity(const std::string& name, const Guid& entityTypeId)
{
    if (FindEntityByName(name) || !metaTemplate) {
        return nullptr;
    }
    OVEntityType* type = metaTemplate->GetType(entityTypeId);
    if (!type) {
        return nullptr;
    }
    // The new entity goes to the end of its type: after three counted entities it gets 4. A type
    // not counted yet starts from 0, so its first entity gets 1.
    const int32_t sortOrder = entityCountByType[type->GetId()] + 1;
    entityCountByType[type->GetId()] = sortOrder;
    const Guid id = Guid::NewGuid();
    entityCount += 1;
    std::string color = OVEntity::kFallbackColor;
    const auto& colors = metaTemplate->GetColors();
    if (!colors.empty()) {
        auto chosen = colors.begin();
        // Colors are dealt out in turn by the running total, which has already been raised. With
        // three colors the first entity takes index 1, the second index 2 and the third index 0.
        // The unsigned cast keeps the remainder from being negative.
        std::advance(chosen, static_cast<uint32_t>(entityCount) % colors.size());
        color = chosen->second->GetColor();
    }
    SetEntity(std::shared_ptr<OVEntity>(
        OVEntity_Auto::Create(type, sortOrder, id, name, std::string(), type->GetIcon(), color)));
    return GetEntity(id);
}

// Types are matched by pointer, so the argument must be the template's own object and not an equal
// copy. The result is a separate map, which lets callers change the entity collection while they
// walk it.
std::map<Guid, OVEntity*> OVTimeline::GetEntitiesOfType(const OVEntityType* entityType) const
{
    std::map<Guid, OVEntity*> found;
    for (const auto& [id, entity] : entities.items) {
        if (entity->GetEntityType() == entityType) {
            found.emplace(id, entity);
        }
    }
    return found;
}

// Finds the earliest start on the given axis. Relationships without an event, and events without a
// position on that axis, are passed over; null means that none was left.
OVEvent* OVTimeline::GetFirstEventOfEntity(const OVEntity* entity, const OVRangeProperty* rangeProperty) const
{
    if (!entity || !rangeProperty) {
        return nullptr;
    }
    OVEvent* first = nullptr;
    int64_t firstStart = 0;
    for (const auto& [eventId, relationship] : entity->GetRelationships()) {
        OVEvent* event = relationship->GetEvent();
        const OVRangeValue* value = event ? event->GetRangeValue(rangeProperty->GetId()) : nullptr;
        if (!value || !value->GetPosition()) {
            continue;
        }
        const int64_t start = value->GetPosition()->GetValue();
        // The strict comparison keeps the event met first when two start at the same value.
        // Testing for a null result, and not for a start of 0, lets negative starts work.
        if (!first || start < firstStart) {
            first = event;
            firstStart = start;
        }
    }
    return first;
}

// Both ends must be set on the relationship. The entity just gets an entry, while the event takes
// ownership.
void OVTimeline::LinkRelationship(OVRelationship* relationship)
{
    relationship->GetEntity()->AddRelationship(relationship);
    relationship->GetEvent()->AddRelationshipOwned(relationship);
}

void OVTimeline::UnlinkRelationship(OVRelationship* relationship)
{
    // Read up front, because the relationship may be gone by the time the event is done with it.
    // The entity's entry goes first for the same reason, as it would otherwise point at a released
    // object.
    OVEvent* event = relationship->GetEvent();
    relationship->GetEntity()->RemoveRelationship(relationship);
    // May release the relationship: nothing touches it afterwards.
    event->RemoveRelationship(relationship);
}

namespace {

const char* const kMissingTieDetail = "Entity tie to a missing event has been removed";

}  // namespace

// Rebuilds the counters that CreateEntity continues from and closes gaps in the sort orders:
// entities of one type with orders 2, 5 and 9 become 1, 2 and 3, and the count for the type
// becomes 3. It also resolves ties to events, so the events must already be in the timeline. The
// error may be null, in which case dropped ties go unreported.
void OVTimeline::RenumberEntitySortOrders(OVDocumentError* error)
{
    entityCount = 0;
    if (!metaTemplate) {
        return;
    }
    for (const auto& [typeId, type] : metaTemplate->GetTypes()) {
        std::vector<OVEntity*> ofType;
        // The query returns entities in Guid order, which is the order the stable sort below falls
        // back on.
        for (const auto& [id, entity] : GetEntitiesOfType(type)) {
            ofType.push_back(entity);
        }
        entityCount += static_cast<int32_t>(ofType.size());
        // Stable: equal sort orders keep Guid order, so a reload numbers them the same way.
        std::stable_sort(ofType.begin(), ofType.end(),
                         [](const OVEntity* a, const OVEntity* b) { return a->GetSortOrder() < b->GetSortOrder(); });
        int32_t next = 1;
        for (OVEntity* entity : ofType) {
            entity->SetSortOrder(next++);
        }
        entityCountByType[typeId] = static_cast<int32_t>(ofType.size());
        for (OVEntity* entity : ofType) {
            // A tie whose event is gone would leave the positions and writers an event to
            // dereference that is not there: it is dropped with a line.
            if (OVEntityEventDependency* tie = entity->GetCreateEvent(); tie && !tie->GetEvent()) {
                // The tie may simply not have looked up its event yet, so it gets one chance to do
                // so before it is dropped.
                tie->ResolveEvent(*this);
                if (!tie->GetEvent()) {
                    // Clearing the tie can destroy it, so the local pointer is not used after
                    // this.
                    entity->TieCreateToEvent(nullptr);
                    if (error) {
                        error->details.push_back(kMissingTieDetail);
                    }
                }
            }
            if (OVEntityEventDependency* tie = entity->GetDestroyEvent(); tie && !tie->GetEvent()) {
                tie->ResolveEvent(*this);
                if (!tie->GetEvent()) {
                    entity->TieDestroyToEvent(nullptr);
                    if (error) {
                        error->details.push_back(kMissingTieDetail);
                    }
                }
            }
        }
    }
}

// The two passes must stay in this order: entities can only observe events whose relationships
// have already joined them.
void OVTimeline::ObserveEntityEvents()
{
    // Every loader runs this once its events are final: only now do the relationships the
    // readers made join their entities, so an event a reader rejected, or a duplicate the
    // timeline dropped, leaves no entry behind in an entity.
    ForEachEventInIdOrder([](OVEvent* event) { event->JoinEntities(); });
    for (const auto& [id, entity] : entities.items) {
        entity->ObserveLinkedEvents();
    }
}

void OVTimeline::SetEntityName(const Guid& entityId, const std::string& text)
{
    if (OVEntity* entity = GetEntity(entityId)) {
        entity->SetName(text);
    }
}

void OVTimeline::SetEntityNotes(const Guid& entityId, const std::string& text)
{
    if (OVEntity* entity = GetEntity(entityId)) {
        entity->SetNotes(text);
    }
}

void OVTimeline::SetEntityColor(const Guid& entityId, const std::string& text)
{
    if (OVEntity* entity = GetEntity(entityId)) {
        entity->SetColor(text);
    }
}

namespace {

// The position a text names on the default range property: null for an empty text; false when
// there is no such property or the text does not parse (nothing is to change).
bool EntityPositionFromText(const OVTemplate* metaTemplate, const std::string& text,
                            std::unique_ptr<OVRangePosition>& position)
{
    OVRangeProperty* property = metaTemplate ? metaTemplate->GetDefaultRangeProperty() : nullptr;
    if (!property) {
        return false;
    }
    // An empty text leaves the position null and still counts as success, which is how callers
    // clear a position. A text that fails to parse also leaves it null, so the return value has to
    // tell the two apart.
    position = text.empty() ? nullptr : property->ParsePosition(text);
    return text.empty() || position != nullptr;
}

}  // namespace

// An empty text removes the position. An unknown entity, a missing default axis or an unreadable
// text leaves the old one in place.
void OVTimeline::SetEntityCreatePosition(const Guid& entityId, const std::string& text)
{
    OVEntity* entity = GetEntity(entityId);
    std::unique_ptr<OVRangePosition> position;
    if (entity && EntityPositionFromText(metaTemplate.get(), text, position)) {
        entity->SetCreateRangePositionOwned(std::move(position));
    }
}

// Follows the same rules as SetEntityCreatePosition, for the other end of the entity's span.
void OVTimeline::SetEntityDestroyPosition(const Guid& entityId, const std::string& text)
{
    OVEntity* entity = GetEntity(entityId);
    std::unique_ptr<OVRangePosition> position;
    if (entity && EntityPositionFromText(metaTemplate.get(), text, position)) {
        entity->SetDestroyRangePositionOwned(std::move(position));
    }
}

namespace {

std::unique_ptr<OVEntityEventDependency> MakeTie(OVEvent* event, OVRangeProperty* axis, const std::string& offsetText,
                                                 bool fromStart)
{
    // The flag is handed over inverted, as Create expects true for the event's end. The axis is
    // used to parse the offset and so must not be null; both callers check this.
    return OVEntityEventDependency_Auto::Create(event, axis, !fromStart, axis->ParseSpanText(offsetText));
}

}  // namespace

// Ties the start of the entity to an event on the template's default axis, at the given offset.
// Nothing changes unless entity, event and axis all exist.
void OVTimeline::SetEntityCreateEvent(const Guid& entityId, const Guid& eventId, const std::string& offsetText,
                                      bool fromStart)
{
    OVEntity* entity = GetEntity(entityId);
    OVEvent* event = GetEvent(eventId);
    OVRangeProperty* axis = metaTemplate ? metaTemplate->GetDefaultRangeProperty() : nullptr;
    if (entity && event && axis) {
        entity->TieCreateToEvent(MakeTie(event, axis, offsetText, fromStart));
    }
}

void OVTimeline::SetEntityDestroyEvent(const Guid& entityId, const Guid& eventId, const std::string& offsetText,
                                       bool fromStart)
{
    OVEntity* entity = GetEntity(entityId);
    OVEvent* event = GetEvent(eventId);
    OVRangeProperty* axis = metaTemplate ? metaTemplate->GetDefaultRangeProperty() : nullptr;
    if (entity && event && axis) {
        entity->TieDestroyToEvent(MakeTie(event, axis, offsetText, fromStart));
    }
}

void OVTimeline::ClearEntityCreateEvent(const Guid& entityId)
{
    if (OVEntity* entity = GetEntity(entityId)) {
        entity->TieCreateToEvent(nullptr);
    }
}

void OVTimeline::ClearEntityDestroyEvent(const Guid& entityId)
{
    if (OVEntity* entity = GetEntity(entityId)) {
        entity->TieDestroyToEvent(nullptr);
    }
}

void OVTimeline::RemoveEntity(const Guid& entityId)
{
    OVEntity* entity = GetEntity(entityId);
    if (!entity) {
        return;
    }
    // Unlinking takes the entry out of this very map, so the loop fetches the first entry anew
    // each time instead of holding an iterator. It ends only because UnlinkRelationship removes
    // the entity's side.
    while (!entity->GetRelationships().empty()) {
        UnlinkRelationship(entity->GetRelationships().begin()->second);
    }
    // Comes last, since the unlinking above still needs the entity.
    RemoveEntityEntry(entityId);
}

namespace {

// Moves `moving` to the place of `target` among `items` (anything with Get/SetSortOrder):
// moving up shifts the ones between down by one and puts the target right after; moving down
// shifts the ones between up by one.
template <class Item>
void MoveToPositionOf(const std::vector<Item*>& items, Item* moving, Item* target)
{
    // Both orders are read before anything is written, because the loops below change the values
    // they are compared with.
    const int32_t a = moving->GetSortOrder();
    const int32_t b = target->GetSortOrder();
    // Moving up, say from 4 to 2: the item at 3 goes to 4, the moving one takes 2 and the target
    // goes to 3. The strict bounds leave the moving item and the target out of the loop, and both
    // are set after it.
    if (b < a) {
        for (Item* item : items) {
            const int32_t order = item->GetSortOrder();
            if (order > b && order < a) {
                item->SetSortOrder(order + 1);
            }
        }
        moving->SetSortOrder(b);
        target->SetSortOrder(b + 1);
        return;
    }
    bool shifted = false;
    int32_t largest = 0;
    for (Item* item : items) {
        const int32_t order = item->GetSortOrder();
        // Moving down, say from 2 to 4: the items at 3 and 4 go to 2 and 3, and the moving one
        // takes 4. The upper bound includes the target, which has to make room as well.
        if (order > a && order <= b) {
            item->SetSortOrder(order - 1);
            // Remembers the highest order before its shift, which is the place that has become
            // free.
            largest = shifted ? std::max(largest, order) : order;
            shifted = true;
        }
    }
    // With equal orders, or when an item is moved onto itself, nothing was shifted and the moving
    // item keeps its order.
    if (shifted) {
        moving->SetSortOrder(largest);
    }
}

}  // namespace

void OVTimeline::MoveEntityToPositionOfEntity(const Guid& entityId, const Guid& targetId)
{
    OVEntity* moving = GetEntity(entityId);
    OVEntity* target = targetId.IsNull() ? nullptr : GetEntity(targetId);
    if (!moving || !target) {
        return;
    }
    std::vector<OVEntity*> items;
    // The items in between are taken from the moving entity's type alone, as sort orders are
    // counted separately for each type.
    for (const auto& [id, entity] : GetEntitiesOfType(moving->GetEntityType())) {
        items.push_back(entity);
    }
    MoveToPositionOf(items, moving, target);
}

// Both types are looked up by name, and an unknown name on either side leaves the order as it was.
void OVTimeline::MoveEntityTypeToPositionOfEntityType(const std::string& typeName, const std::string& targetName)
{
    if (!metaTemplate) {
        return;
    }
    OVEntityType* moving = metaTemplate->GetEntityTypeByName(typeName);
    OVEntityType* target = metaTemplate->GetEntityTypeByName(targetName);
    if (!moving || !target) {
        return;
    }
    std::vector<OVEntityType*> items;
    for (const auto& [id, type] : metaTemplate->GetTypes()) {
        items.push_back(type);
    }
    MoveToPositionOf(items, moving, target);
}

// Gives the entities of one type new sort orders by the chosen mode. A mode other than the three
// keyed ones sorts by name.
void OVTimeline::SortEntitiesOfType(const Guid& entityTypeId, const std::string& mode)
{
    OVEntityType* type = metaTemplate ? metaTemplate->GetType(entityTypeId) : nullptr;
    if (!type) {
        return;
    }
    const OVRangeProperty* axis = metaTemplate->GetDefaultRangeProperty();
    struct Keyed {
        OVEntity* entity;
        bool hasKey;
        int64_t key;
    };
    std::vector<Keyed> keyed;
    for (const auto& [id, entity] : GetEntitiesOfType(type)) {
        Keyed item{entity, false, 0};
        if (mode == "age") {
            if (std::unique_ptr<OVRangePosition> created = entity->GetCreatePosition()) {
                item = {entity, true, created->GetValue()};
            }
        } else if (mode == "firstAppearance") {
            if (const OVRangePosition* first = entity->GetFirstAppearance(axis)) {
                item = {entity, true, first->GetValue()};
            }
        } else if (mode == "frequency") {
            // Negated so that the ascending sort puts the most connected entity first: 5
            // relationships give -5, which comes before the -2 of an entity with 2.
            item = {entity, true, -static_cast<int64_t>(entity->GetRelationships().size())};
        }
        keyed.push_back(item);
    }
    // Stable over Guid order, so entities with equal keys keep one order from run to run.
    if (mode == "age" || mode == "firstAppearance" || mode == "frequency") {
        std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
            // Entities without a key go after all that have one. Without this test their
            // placeholder key of 0 would put them in the middle, between negative and positive
            // positions.
            if (a.hasKey != b.hasKey) {
                return a.hasKey;
            }
            return a.key < b.key;
        });
    } else {
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const Keyed& a, const Keyed& b) { return a.entity->GetName() < b.entity->GetName(); });
    }
    int32_t next = 0;
    for (const Keyed& item : keyed) {
        item.entity->SetSortOrder(next++);
    }
}

void OVTimeline::SortAllEntities(const std::string& mode)
{
    if (!metaTemplate) {
        return;
    }
    // Walks a copy of the ids, so the sorting does not run inside an iteration over the template's
    // own type map.
    std::vector<Guid> typeIds;
    for (const auto& [id, type] : metaTemplate->GetTypes()) {
        typeIds.push_back(id);
    }
    for (const Guid& id : typeIds) {
        SortEntitiesOfType(id, mode);
    }
}

OVNamedColor* OVTimeline::AddNamedColor(const std::string& name, const std::string& colorText)
{
    if (!metaTemplate) {
        return nullptr;
    }
    const Guid id = Guid::NewGuid();
    // The count before the addition puts the new color last: with three colors at 0 to 2 it gets
    // 3.
    const auto sortOrder = static_cast<int32_t>(metaTemplate->GetColors().size());
    metaTemplate->AddColor(std::shared_ptr<OVNamedColor>(OVNamedColor_Auto::Create(sortOrder, id, name, colorText)));
    return metaTemplate->GetColor(id);
}

// Events using the color are switched to another one before it goes, so none is left pointing at a
// removed color. The substitute is the first other color in the map's key order.
void OVTimeline::RemoveNamedColor(OVNamedColor* color)
{
    if (!metaTemplate || !color) {
        return;
    }
    OVNamedColor* replacement = nullptr;
    for (const auto& [id, candidate] : metaTemplate->GetColors()) {
        if (candidate != color) {
            replacement = candidate;
            break;
        }
    }
    // The last remaining color is kept, since its events would have nothing to change to.
    if (!replacement) {
        return;
    }
    for (const auto& [id, event] : events.items) {
        if (event->GetColor() == color) {
            event->SetColor(replacement);
        }
    }
    metaTemplate->RemoveColor(color);
}

void OVTimeline::RemoveEntityType(OVEntityType* entityType)
{
    if (!metaTemplate || !entityType) {
        return;
    }
    // The ids are gathered first, and each entity is then looked up again by RemoveEntity, which
    // also takes its relationships out of the events.
    std::vector<Guid> ids;
    for (const auto& [id, entity] : GetEntitiesOfType(entityType)) {
        ids.push_back(id);
    }
    for (const Guid& id : ids) {
        RemoveEntity(id);
    }
    // The type goes last, because its entities refer to it by pointer until they are removed.
    metaTemplate->RemoveType(entityType);
}

void OVTimeline::RemoveRole(OVEntityType* entityType, OVRole* role)
{
    if (!entityType || !role) {
        return;
    }
    // Events drop their use of the role while the object still exists; only then does the type let
    // go of it.
    for (const auto& [id, event] : events.items) {
        ClearRole(event, role);
    }
    entityType->RemoveRole(role);
}

void OVTimeline::RemoveProperty(OVProperty* property)
{
    if (!metaTemplate || !property) {
        return;
    }
    // By the property's own Id: going by name would take another property's value when two
    // properties share a name, and that property would lose its data.
    for (const auto& [id, event] : events.items) {
        if (OVValue* value = event->GetValue(property->GetId())) {
            event->RemoveValue(value);
        }
    }
    metaTemplate->RemoveProperty(property);
}

void OVTimeline::RemoveRangeProperty(OVRangeProperty* rangeProperty)
{
    // The last check turns away an axis that the template does not hold, before any event data is
    // touched.
    if (!metaTemplate || !rangeProperty || !metaTemplate->GetRangeProperty(rangeProperty->GetId())) {
        return;
    }
    // Every event needs a place on some axis, and loaders refuse an event without one.
    if (metaTemplate->GetRangeProperties().size() <= 1) {
        return;
    }
    const Guid axisId = rangeProperty->GetId();
    for (const auto& [id, event] : events.items) {
        if (OVRangeValue* value = event->GetRangeValue(axisId)) {
            event->RemoveRangeValue(value);
        }
    }
    // Dependencies, positions and ties on the removed axis would point at a dead object once
    // the history is trimmed.
    std::vector<OVEventDependency*> onRemovedAxis;
    // Collected first, because removing a dependency changes what this query walks over.
    for (OVEventDependency* dependency : GetEventDependencies()) {
        if (dependency->GetRangeProperty() == rangeProperty) {
            onRemovedAxis.push_back(dependency);
        }
    }
    for (OVEventDependency* dependency : onRemovedAxis) {
        // The removal identifies a dependency by the ids of its two events, so both ends are
        // needed.
        if (dependency->GetSuccessor() && dependency->GetPredecessor()) {
            RemovePredecessorDependency(dependency->GetSuccessor()->GetId(), axisId,
                                        dependency->GetPredecessor()->GetId());
        }
    }
    auto onAxis = [rangeProperty](const OVRangePosition* position) {
        return position && position->GetRangeProperty() == rangeProperty;
    };
    for (const auto& [id, entity] : entities.items) {
        // Start and end are handled separately: an entity may be tied on the removed axis at one
        // end and placed on another axis at the other, and that other end must stay.
        if (entity->GetCreateEvent() && entity->GetCreateEvent()->GetRangeProperty() == rangeProperty) {
            entity->TieCreateToEvent(nullptr);
        }
        if (entity->GetDestroyEvent() && entity->GetDestroyEvent()->GetRangeProperty() == rangeProperty) {
            entity->TieDestroyToEvent(nullptr);
        }
        if (onAxis(entity->GetCreateRangePosition())) {
            entity->SetCreateRangePositionOwned(nullptr);
        }
        if (onAxis(entity->GetDestroyRangePosition())) {
            entity->SetDestroyRangePositionOwned(nullptr);
        }
    }
    // Last, since all the tests above compare against this object's address.
    metaTemplate->RemoveRangeProperty(rangeProperty);
}

// Moves the entities' own positions by a span. Positions on another axis stay, and so does an end
// that is tied to an event, because a tie carries its own offset from that event.
void OVTimeline::ShiftEntityPositions(const OVRangeProperty& rangeProperty, const OVRangeSpan& span)
{
    auto shifted = [&](const OVRangePosition* position) -> std::unique_ptr<OVRangePosition> {
        if (!position || position->GetRangeProperty() != &rangeProperty) {
            return nullptr;
        }
        // The sum is a new position object; the one passed in is not altered, and the entity takes
        // over the new one below.
        return rangeProperty.AddSpan(*position, span);
    };
    for (const auto& [id, entity] : entities.items) {
        if (!entity->GetCreateEvent()) {
            if (auto moved = shifted(entity->GetCreateRangePosition())) {
                entity->SetCreateRangePositionOwned(std::move(moved));
            }
        }
        if (!entity->GetDestroyEvent()) {
            if (auto moved = shifted(entity->GetDestroyRangePosition())) {
                entity->SetDestroyRangePositionOwned(std::move(moved));
            }
        }
    }
}

void OVTimeline::RefreshFadedStates(const OVProperty* property)
{
    for (const auto& [id, event] : events.items) {
        event->UpdateFadedState(property);
    }
}

void OVTimeline::RecalculateParentValues(OVProperty* property)
{
    for (const auto& [id, event] : events.items) {
        // Events without children are left out, so values entered on them directly are not
        // recalculated.
        if (!event->GetChildren().empty()) {
            event->RecalculateValue(property);
        }
    }
}

// The caller has to supply the former type code; it is passed to each event along with the
// property and not worked out here.
void OVTimeline::ConvertPropertyValues(OVProperty* property, int32_t oldTypeCode)
{
    for (const auto& [id, event] : events.items) {
        event->ConvertValueForPropertyType(property, oldTypeCode);
    }
}
