#include "timeline/OVTimeline.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "foundation/OVDocumentError.h"
#include "foundation/TextUtils.h"
#include "model/OVEventDependency.h"
#include "model/OVRelationship.h"
#include "template/OVEntityType.h"
#include "template/OVNamedColor.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeSpan.h"
#include "template/OVRangeValue.h"

namespace {

constexpr int32_t kNewEventPriority = 500;
const char* const kHeldReactionsLabel = "Event Children";
const char* const kDuplicateDetail = "Event with a duplicate guid has been deleted";

Guid Lookup(const std::map<int32_t, Guid>& ids, int32_t id)
{
    auto found = ids.find(id);
    return found == ids.end() ? Guid() : found->second;
}

// The item of `id` in a loader's index sorted by Guid, or null.
template <class Item>
Item* FindInLoadingIndex(const std::vector<std::pair<Guid, Item*>>& index, const Guid& id)
{
    auto found =
        std::lower_bound(index.begin(), index.end(), id,
                         [](const std::pair<Guid, Item*>& entry, const Guid& key) { return entry.first < key; });
    return found != index.end() && found->first == id ? found->second : nullptr;
}

}  // namespace

std::string OVTimeline::GetCanonicalTag(const std::string& text) const
{
    if (!loadingTagIndex.empty()) {
        // A file names its few tags on many events: each spelling is folded once a load.
        auto [spelling, added] = loadingTagSpellings.try_emplace(text);
        if (added) {
            auto found = loadingTagIndex.find(ToLowerLocale(text));
            spelling->second = found == loadingTagIndex.end() ? text : found->second;
        }
        return spelling->second;
    }
    for (const std::string& tag : tags) {
        if (EqualsIgnoreCase(tag, text)) {
            return tag;
        }
    }
    return text;
}

Guid OVTimeline::TemplateGuidOf(const Json::Value* member)
{
    const char* begin = nullptr;
    const char* end = nullptr;
    if (loadingTemplateGuids.empty() || !member || !member->isString() || !member->getString(&begin, &end)) {
        return TemplateReading::GuidOf(member);
    }
    const size_t length = static_cast<size_t>(end - begin);
    uint64_t tail = 0;
    if (length < sizeof tail || length > Guid::kTextLength) {
        return TemplateReading::GuidOf(member);
    }
    // The last eight characters are random digits in every made id: a multiplicative hash of
    // them spreads a template's ids over the slots.
    std::memcpy(&tail, end - sizeof tail, sizeof tail);
    static_assert(kTemplateGuidSlots == 256);
    TemplateGuidSlot& slot = loadingTemplateGuids[(tail * 0x9E3779B97F4A7C15ULL) >> 56];
    if (slot.length == length && std::memcmp(slot.text.data(), begin, length) == 0) {
        return slot.id;
    }
    slot.id = Guid(std::string_view(begin, length));
    slot.length = length;
    std::memcpy(slot.text.data(), begin, length);
    return slot.id;
}

OVEvent* OVTimeline::FindLoadingEvent(const Guid& id) const
{
    return FindInLoadingIndex(loadingEventIndex, id);
}

OVEntity* OVTimeline::FindLoadingEntity(const Guid& id) const
{
    return FindInLoadingIndex(loadingEntityIndex, id);
}

void OVTimeline::MapLegacyObjectId(int32_t id, const Guid& guid)
{
    legacyObjectIds[id] = guid;
}

Guid OVTimeline::GetLegacyObjectGuid(int32_t id) const
{
    return Lookup(legacyObjectIds, id);
}

void OVTimeline::MapLegacyTemplateId(int32_t id, const Guid& guid)
{
    legacyTemplateIds[id] = guid;
}

Guid OVTimeline::GetLegacyTemplateGuid(int32_t id) const
{
    return Lookup(legacyTemplateIds, id);
}

namespace {

template <class Pointer>
void DropDuplicates(std::vector<Pointer>& events, OVDocumentError& error)
{
    // Events listed in ascending Guid order, as every save writes them, cannot repeat an id:
    // the set of ids seen, a heap block an event, is only for the other files.
    auto ascendingEnd = std::adjacent_find(events.begin(), events.end(), [](const Pointer& a, const Pointer& b) {
        return !a || !b || !(a->GetId() < b->GetId());
    });
    if (ascendingEnd == events.end() && (events.empty() || events.front())) {
        return;
    }
    std::set<Guid> seen;
    std::vector<Pointer> kept;
    kept.reserve(events.size());
    for (auto& event : events) {
        if (!event) {
            continue;
        }
        if (seen.insert(event->GetId()).second) {
            kept.push_back(std::move(event));
        } else {
            error.details.push_back(kDuplicateDetail);
        }
    }
    events = std::move(kept);
}

}  // namespace

void OVTimeline::DropDuplicateEvents(std::vector<std::unique_ptr<OVEvent>>& events, OVDocumentError& error)
{
    DropDuplicates(events, error);
}

void OVTimeline::DropDuplicateEvents(std::vector<std::shared_ptr<OVEvent>>& events, OVDocumentError& error)
{
    DropDuplicates(events, error);
}

OVEvent* OVTimeline::AddEvent(const std::string& title, const std::string& colorName, const Guid& parentId,
                              bool keepParentSpan, const std::string& start, const std::string& span,
                              const Json::Value& relationships, OVRangeProperty* rangeProperty,
                              bool dropParentPredecessors)
{
    if (!rangeProperty && metaTemplate) {
        rangeProperty = metaTemplate->GetDefaultRangeProperty();
    }
    if (!rangeProperty) {
        return nullptr;
    }
    std::unique_ptr<OVRangePosition> position = rangeProperty->ParsePosition(start);
    if (!position) {
        return nullptr;
    }
    return CreateEvent(title, colorName, parentId, keepParentSpan, std::move(position),
                       rangeProperty->ParseSpanText(span), relationships, rangeProperty, dropParentPredecessors);
}

OVEvent* OVTimeline::CreateEvent(const std::string& title, const std::string& colorName, const Guid& parentId,
                                 bool keepParentSpan, std::unique_ptr<OVRangePosition> start,
                                 std::unique_ptr<OVRangeSpan> span, const Json::Value& relationships,
                                 OVRangeProperty* rangeProperty, bool dropParentPredecessors)
{
    if (!rangeProperty && metaTemplate) {
        rangeProperty = metaTemplate->GetDefaultRangeProperty();
    }
    std::vector<std::unique_ptr<OVRangeValue>> rangeValues;
    if (rangeProperty && start && span) {
        rangeValues.push_back(rangeProperty->CreateRangeValue(std::move(start), std::move(span), -1.0));
    }
    if (keepParentSpan) {
        PreserveParentSpan(parentId, nullptr);
    }
    const Guid id = Guid::NewGuid();
    OVEvent* parent = parentId.IsNull() ? nullptr : GetEvent(parentId);

    OVNamedColor* color = nullptr;
    if (metaTemplate) {
        color = metaTemplate->GetColorByName(colorName);
        // Unlike the readers (lowest sort order), a new event takes the first colour by Guid.
        if (!color && !metaTemplate->GetColors().empty()) {
            color = metaTemplate->GetColors().begin()->second;
        }
    }
    std::unique_ptr<OVEvent> made = OVEvent_Auto::Create(color, false, parent, false, kNewEventPriority, id, title,
                                                         std::string(), {}, {}, std::move(rangeValues), {});
    made->SetTimeline(this);
    SetEvent(std::shared_ptr<OVEvent>(std::move(made)));
    OVEvent* event = GetEvent(id);
    if (parent) {
        if (dropParentPredecessors && rangeProperty) {
            std::vector<Guid> predecessorIds;
            for (const OVEventDependency* dependency : parent->PredecessorList(rangeProperty->GetId())) {
                predecessorIds.push_back(dependency->GetPredecessor()->GetId());
            }
            for (const Guid& predecessorId : predecessorIds) {
                RemovePredecessorDependency(parentId, rangeProperty->GetId(), predecessorId);
            }
        }
        parent->AddChild(event);
    }
    if (relationships.isObject() && metaTemplate) {
        // Members in ascending name order; each names a role, or an entity type whose first
        // role is meant, and lists entity ids.
        for (const std::string& name : relationships.getMemberNames()) {
            const Guid key(name);
            OVRole* role = metaTemplate->GetRoleById(key);
            if (!role) {
                const OVEntityType* type = metaTemplate->GetType(key);
                role = type && !type->GetRoles().empty() ? type->GetRoles().begin()->second : nullptr;
            }
            const Json::Value& entityIds = relationships[name];
            if (!role || !entityIds.isArray()) {
                continue;
            }
            for (const Json::Value& entityId : entityIds) {
                if (!entityId.isString()) {
                    break;
                }
                if (OVEntity* entity = GetEntity(Guid(entityId.asString()))) {
                    LinkRelationship(OVRelationship_Auto::Create(event, entity, role, 1.0f).release());
                }
            }
        }
    }
    return event;
}

void OVTimeline::PreserveParentSpan(const Guid& parentId, OVRangeProperty* rangeProperty)
{
    OVEvent* parent = GetEvent(parentId);
    if (!parent || !parent->GetChildren().empty()) {
        return;
    }
    if (!rangeProperty && metaTemplate) {
        rangeProperty = metaTemplate->GetDefaultRangeProperty();
    }
    if (!rangeProperty) {
        return;
    }
    const OVRangeValue* value = parent->GetRangeValue(rangeProperty->GetId());
    if (!value || !value->GetPosition() || !value->GetEndPosition()) {
        return;
    }
    const std::string title = parent->GetTitle();
    const std::string colorName = parent->GetColor() ? parent->GetColor()->GetName() : std::string();
    // The children are made from copies of the parent's positions: formatting them as text
    // and parsing that back loses hidden time, depends on the date order and fails on some
    // calendars.
    const bool sameEnds = value->GetPosition()->GetValue() == value->GetEndPosition()->GetValue();
    std::unique_ptr<OVRangePosition> startCopy = rangeProperty->CopyPosition(*value->GetPosition());
    std::unique_ptr<OVRangePosition> endCopy = rangeProperty->CopyPosition(*value->GetEndPosition());
    const Json::Value none(Json::objectValue);
    OVEvent* startChild = CreateEvent("Start of " + title, colorName, parentId, false, std::move(startCopy),
                                      rangeProperty->ParseSpanText("0"), none, rangeProperty, false);
    OVEvent* endChild = nullptr;
    if (!sameEnds) {
        endChild = CreateEvent("End of " + title, colorName, parentId, false, std::move(endCopy),
                               rangeProperty->ParseSpanText("0"), none, rangeProperty, false);
    }
    // The start child takes the parent's predecessors; the parent keeps its own here.
    for (const OVEventDependency* dependency : parent->GetPredecessorDependenciesFor(rangeProperty)) {
        AddDependency(startChild->GetId(), rangeProperty->GetId(), dependency->GetPredecessor()->GetId(),
                      rangeProperty->FormatSpan(*dependency->GetOffset()), !dependency->GetAddToEnd());
    }
    // Both children carry the parent's relationships, each at a full share.
    std::vector<std::pair<Guid, Guid>> related;
    for (const auto& [entityId, relationship] : parent->GetRelationships()) {
        related.emplace_back(entityId, relationship->GetRole() ? relationship->GetRole()->GetId() : Guid());
    }
    for (const auto& [entityId, roleId] : related) {
        for (OVEvent* child : {startChild, endChild}) {
            if (child) {
                AddRelationship(child->GetId(), entityId, roleId, 1.0);
            }
        }
    }
}

void OVTimeline::RemoveEvent(const Guid& id)
{
    OVEvent* root = GetEvent(id);
    if (!root) {
        return;
    }
    // Children before their parent, each subtree in child Guid order, on an explicit stack:
    // a file can nest events far deeper than the call stack reaches.
    struct Frame {
        OVEvent* event;
        std::vector<Guid> children;
        size_t next = 0;
    };
    auto frameOf = [](OVEvent* event) {
        Frame frame{event, {}, 0};
        for (const auto& [childId, child] : event->GetChildren()) {
            frame.children.push_back(childId);
        }
        return frame;
    };
    // Each removed child would make its parent react (reschedule over all its children): the
    // reactions are held while the subtree goes and run once per parent, and so are those of
    // undoing and redoing it, through the two actions recorded first and last.
    if (recordUndo) {
        RecordUndo([this] { EndHeldReactions(); }, kHeldReactionsLabel);
    }
    OVEvent::ChildReactionHold hold;
    std::unordered_map<const OVEventDependency*, size_t> listOrder;
    // The entities tied to an event, gathered once: looking through every entity for each
    // removed event would make removing a large subtree quadratic.
    std::unordered_multimap<const OVEvent*, OVEntity*> tiedEntities;
    for (const auto& [entityId, entity] : entities.items) {
        for (const OVEntityEventDependency* tie : {entity->GetCreateEvent(), entity->GetDestroyEvent()}) {
            if (tie && tie->GetEvent()) {
                tiedEntities.emplace(tie->GetEvent(), entity);
            }
        }
    }
    std::unordered_set<const OVEvent*> entered{root};
    std::vector<Frame> stack;
    stack.push_back(frameOf(root));
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next < top.children.size()) {
            OVEvent* child = GetEvent(top.children[top.next++]);
            if (child && entered.insert(child).second) {
                stack.push_back(frameOf(child));
            }
            continue;
        }
        OVEvent* event = top.event;
        stack.pop_back();
        if (OVEvent* parent = event->GetParent()) {
            parent->RemoveChild(event);
        }
        std::vector<Guid> relatedEntities;
        for (const auto& [entityId, relationship] : event->GetRelationships()) {
            relatedEntities.push_back(entityId);
        }
        for (const Guid& entityId : relatedEntities) {
            RemoveRelationship(event->GetId(), entityId);
        }
        RemoveDependenciesOf(*event, listOrder);
        auto [tiedFirst, tiedLast] = tiedEntities.equal_range(event);
        for (auto tied = tiedFirst; tied != tiedLast; ++tied) {
            OVEntity* entity = tied->second;
            const OVEntityEventDependency* createTie = entity->GetCreateEvent();
            if (createTie && createTie->GetEvent() == event) {
                entity->TieCreateToEvent(nullptr);
            }
            const OVEntityEventDependency* destroyTie = entity->GetDestroyEvent();
            if (destroyTie && destroyTie->GetEvent() == event) {
                entity->TieDestroyToEvent(nullptr);
            }
        }
        RemoveEventEntry(event->GetId());
    }
    if (recordUndo) {
        RecordUndo([this] { BeginHeldReactions(); }, kHeldReactionsLabel);
    }
}

void OVTimeline::BeginHeldReactions()
{
    OVEvent::BeginChildReactionHold();
    RecordUndo([this] { EndHeldReactions(); }, kHeldReactionsLabel);
}

void OVTimeline::EndHeldReactions()
{
    OVEvent::EndChildReactionHold();
    RecordUndo([this] { BeginHeldReactions(); }, kHeldReactionsLabel);
}

void OVTimeline::RemoveDependenciesOf(const OVEvent& event,
                                      std::unordered_map<const OVEventDependency*, size_t>& listOrder)
{
    // Every dependency with the event at either end, in the order of the timeline's list (as a
    // walk over a copy of the list gives them), found through the event's own lists and put in
    // order by their places in the list when the removal began: removals keep the order of the
    // rest, so a subtree's removal does not walk the whole list once per event.
    std::vector<const OVEventDependency*> touching;
    if (metaTemplate) {
        for (const auto& [rangePropertyId, property] : metaTemplate->GetRangeProperties()) {
            for (const OVEventDependency* dependency : event.PredecessorList(rangePropertyId)) {
                touching.push_back(dependency);
            }
            for (const OVEventDependency* dependency : event.SuccessorList(rangePropertyId)) {
                touching.push_back(dependency);
            }
        }
    }
    if (touching.empty()) {
        return;
    }
    if (listOrder.empty()) {
        for (size_t i = 0; i < eventDependencies.items.size(); ++i) {
            listOrder.emplace(eventDependencies.items[i], i);
        }
    }
    std::sort(touching.begin(), touching.end());
    touching.erase(std::unique(touching.begin(), touching.end()), touching.end());
    std::sort(touching.begin(), touching.end(),
              [&](const OVEventDependency* x, const OVEventDependency* y) { return listOrder[x] < listOrder[y]; });
    for (const OVEventDependency* dependency : touching) {
        RemovePredecessorDependency(dependency->GetSuccessor()->GetId(), dependency->GetRangeProperty()->GetId(),
                                    dependency->GetPredecessor()->GetId());
    }
}
