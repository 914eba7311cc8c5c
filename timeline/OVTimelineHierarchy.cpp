// Putting events under a parent and taking them out again.

#include <unordered_set>
#include <utility>
#include <vector>

#include "foundation/TextUtils.h"
#include "model/OVEventDependency.h"
#include "template/OVRangeProperty.h"
#include "timeline/OVTimeline.h"

// Reparents events by id and drops the dependencies that the new place in the tree rules out. A
// batch, given as ids or as comma-separated text, ends in one move per event; a null parent id
// detaches the events instead, and an unknown one changes nothing. Each move takes the event from
// its old parent, prunes dependencies across its subtree and only then joins it to the new parent.
// After a batch the parent also loses its own predecessors on the default range property.
void OVTimeline::SetEventParent(const std::vector<Guid>& ids, const Guid& parentId, bool keepParentSpan)
{
    if (parentId.IsNull()) {
        for (const Guid& id : ids) {
            DetachEventFromParent(id);
        }
        return;
    }
    OVEvent* parent = GetEvent(parentId);
    if (!parent) {
        return;
    }
    if (keepParentSpan && parent->GetChildren().empty()) {
        // Has to come before the loop: once the first child joins, the parent is no longer
        // childless and its span follows its children.
        PreserveParentSpan(parentId, nullptr);
    }
    for (const Guid& id : ids) {
        // Skips the parent itself and its ancestors while the other ids still move. With ids X and
        // G, where G is the parent's grandparent, X moves and G stays.
        if (!parent->IsOrDescendsFrom(id)) {
            MoveEventUnderParent(id, parentId, nullptr);
        }
    }
    // A parent takes its place from its children.
    OVRangeProperty* rangeProperty = metaTemplate ? metaTemplate->GetDefaultRangeProperty() : nullptr;
    if (!rangeProperty) {
        return;
    }
    // Ids are gathered first so that no dependency is removed while the predecessor list is being
    // walked.
    std::vector<Guid> predecessorIds;
    for (const OVEventDependency* dependency : parent->PredecessorList(rangeProperty->GetId())) {
        predecessorIds.push_back(dependency->GetPredecessor()->GetId());
    }
    for (const Guid& id : predecessorIds) {
        RemovePredecessorDependency(parentId, rangeProperty->GetId(), id);
    }
}

void OVTimeline::MoveEventsToParent(const std::string& ids, const Guid& parentId, bool keepParentSpan)
{
    std::vector<Guid> parsed;
    for (const std::string& piece : SplitString(ids, ",")) {
        parsed.emplace_back(TrimCopy(piece, " \t\r\n"));
    }
    SetEventParent(parsed, parentId, keepParentSpan);
}

// A null range property means the template's default one. An unknown parent id detaches the event,
// whereas an unknown event id does nothing.
void OVTimeline::MoveEventUnderParent(const Guid& eventId, const Guid& parentId, OVRangeProperty* rangeProperty)
{
    if (!rangeProperty && metaTemplate) {
        rangeProperty = metaTemplate->GetDefaultRangeProperty();
    }
    if (eventId == parentId) {
        return;
    }
    OVEvent* parent = GetEvent(parentId);
    if (!parent) {
        DetachEventFromParent(eventId);
        return;
    }
    OVEvent* event = GetEvent(eventId);
    // Under itself or its own descendant the subtree would hang from nothing.
    if (!event || parent->IsOrDescendsFrom(eventId)) {
        return;
    }
    // Every refusal has to come before this step, because from here until AddChild the event is in
    // no parent's child list. An event already under this parent is taken out and added again.
    if (OVEvent* oldParent = event->GetParent()) {
        oldParent->RemoveChild(event);
    }
    if (rangeProperty) {
        PruneDependenciesForParent(event, parent, rangeProperty);
    }
    // Under the new parent a dependency of the subtree may close a loop through children on
    // any range property (a move carries children and reschedules parents). Those are dropped
    // before the subtree joins the parent, whose reaction would otherwise push without end.
    if (metaTemplate) {
        std::vector<OVEvent*> subtree;
        std::vector<OVEvent*> pending{event};
        std::unordered_set<const OVEvent*> seen;
        while (!pending.empty()) {
            OVEvent* next = pending.back();
            pending.pop_back();
            if (!seen.insert(next).second) {
                continue;
            }
            subtree.push_back(next);
            for (const auto& [childId, child] : next->GetChildren()) {
                pending.push_back(child);
            }
        }
        // The pruning above covers predecessors on one range property; this pass covers both
        // directions on all of them.
        for (const auto& [rangePropertyId, property] : metaTemplate->GetRangeProperties()) {
            for (OVEvent* member : subtree) {
                // Pairs are successor first, then predecessor, the order in which
                // RemovePredecessorDependency needs them.
                std::vector<std::pair<Guid, Guid>> failing;
                for (const OVEventDependency* dependency : member->PredecessorList(rangePropertyId)) {
                    if (!OVEventDependency::CanLink(*dependency->GetPredecessor(), *member, rangePropertyId, parent,
                                                    event)) {
                        failing.emplace_back(member->GetId(), dependency->GetPredecessor()->GetId());
                    }
                }
                for (const OVEventDependency* dependency : member->SuccessorList(rangePropertyId)) {
                    if (!OVEventDependency::CanLink(*member, *dependency->GetSuccessor(), rangePropertyId, parent,
                                                    event)) {
                        failing.emplace_back(dependency->GetSuccessor()->GetId(), member->GetId());
                    }
                }
                for (const auto& [successor, predecessor] : failing) {
                    RemovePredecessorDependency(successor, rangePropertyId, predecessor);
                }
            }
        }
    }
    parent->AddChild(event);
    event->SetParent(parent);
}

void OVTimeline::DetachEventFromParent(const Guid& eventId)
{
    OVEvent* event = GetEvent(eventId);
    if (!event || !event->GetParent()) {
        return;
    }
    // The child list is updated first, since SetParent(nullptr) clears the pointer that leads to
    // the old parent.
    event->GetParent()->RemoveChild(event);
    event->SetParent(nullptr);
}

// Removes a subtree member's predecessor when it is the new parent, an ancestor of it, or an event
// the new parent could not itself depend on. If E moves under P, a child of G, E loses P and G as
// predecessors.
void OVTimeline::PruneDependenciesForParent(OVEvent* event, OVEvent* newParent, OVRangeProperty* rangeProperty)
{
    if (!event || !newParent || !rangeProperty) {
        return;
    }
    const Guid rangePropertyId = rangeProperty->GetId();
    const Guid newParentId = newParent->GetId();
    // Children before their parent, each in children order, on a stack of its own.
    struct Frame {
        OVEvent* event;
        std::vector<OVEvent*> children;
        size_t next = 0;
    };
    auto frameOf = [](OVEvent* of) {
        Frame frame{of, {}, 0};
        for (const auto& [childId, child] : of->GetChildren()) {
            frame.children.push_back(child);
        }
        return frame;
    };
    // If A has children B and C, and B has child D, the order is D, B, C, A. The set keeps an
    // event from being entered twice.
    std::unordered_set<const OVEvent*> entered{event};
    std::vector<Frame> stack{frameOf(event)};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next < top.children.size()) {
            OVEvent* child = top.children[top.next++];
            if (entered.insert(child).second) {
                // Pushing may reallocate the stack and leave top dangling, so next is advanced
                // beforehand and the loop restarts straight after.
                stack.push_back(frameOf(child));
            }
            continue;
        }
        // Copied out before the pop destroys the frame that top refers to.
        OVEvent* current = top.event;
        stack.pop_back();
        std::vector<Guid> predecessorIds;
        for (const OVEventDependency* dependency : current->PredecessorList(rangePropertyId)) {
            predecessorIds.push_back(dependency->GetPredecessor()->GetId());
        }
        for (const Guid& predecessorId : predecessorIds) {
            if (predecessorId == newParentId || newParent->IsOrDescendsFrom(predecessorId) ||
                !CanAddDependency(predecessorId, newParentId, rangePropertyId)) {
                RemovePredecessorDependency(current->GetId(), rangePropertyId, predecessorId);
            }
        }
    }
}
