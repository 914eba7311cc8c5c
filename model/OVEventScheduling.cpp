// The dependency lists of an event, its scheduling on one range property and its reactions to
// changes of its own children and values.

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "foundation/UndoManager.h"
#include "model/OVEvent.h"
#include "model/OVEventDependency.h"
#include "template/OVProperty.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeSpan.h"
#include "template/OVRangeValue.h"

namespace {

const char* const kDependencyLabel = "Event Dependency";
// Lookups return a reference, so a missing list needs an object that outlives the call. With this
// one callers can loop or test for empty without a null check.
const std::vector<OVEventDependency*> kNoDependencies;

using DependencyMap = std::map<Guid, std::vector<OVEventDependency*>>;

// The reference leads into the map and shows later edits of the list. Code that makes scheduling
// calls between entries must copy what it needs first, as StepChanged does.
const std::vector<OVEventDependency*>& ListOf(const DependencyMap& lists, const Guid& rangePropertyId)
{
    auto found = lists.find(rangePropertyId);
    return found == lists.end() ? kNoDependencies : found->second;
}

// An event without lists has no dependency on any range property.
template <class Lists>
const std::vector<OVEventDependency*>& ListOf(const std::unique_ptr<Lists>& lists, DependencyMap Lists::*side,
                                              const Guid& rangePropertyId)
{
    return lists ? ListOf((*lists).*side, rangePropertyId) : kNoDependencies;
}

// Scheduling and the reactions are dropped while a suspension lives.
thread_local int suspensionDepth = 0;

// The scheduling operations call each other depth first: a move reschedules successors and the
// parent, which move their own children and successors before the caller goes on. Chains of
// dependencies or parents can be as long as a file makes them, so the calls are frames on a
// work stack instead of the call stack. A frame keeps the step it resumes at and the locals it
// needs across the calls it makes; a step either finishes its frame or hands back one call,
// which runs to its end before the frame resumes. That is exactly the order of the nested calls.
class Scheduler {
public:
    // Goes up when a Reschedule frame takes its first step, so a frame that resumes is not counted
    // again and a request dropped by a suspension is not counted at all.
    static inline thread_local int64_t rescheduleCount = 0;
    // Events whose move is carrying their children along, and those of them whose reschedule a
    // carried child asked for: it runs once, after the last child moved. Rescheduled after each
    // child, a parent would scan all its children per child and swing back to the children not
    // yet moved, and its successors with it; the end state is the same.
    static inline thread_local std::unordered_map<const OVEvent*, int> carrying;
    static inline thread_local std::unordered_set<const OVEvent*> owed;

    // MoveStartTo, SetEndPosition and SetSpan write the event's value and then call Changed.
    // Changed calls Reschedule on the successors and the parent, and Reschedule calls MoveStartTo
    // and Changed in turn. The recursion ends where a step finds that nothing would move, which is
    // why those tests must stay.
    enum class Op { Reschedule, MoveStartTo, SetEndPosition, SetSpan, Changed };

    // The fields change meaning with the operation. `position` is the wanted start for
    // MoveStartTo, the wanted end for SetEndPosition and the latest child end for Reschedule.
    // `span` is the new length for SetSpan, but the distance of the shift for MoveStartTo. `items`
    // and `next` walk the children in MoveStartTo and the successors in Changed.
    struct Frame {
        Op op;
        OVEvent* event;
        OVRangeProperty* rangeProperty;
        int step = 0;
        std::unique_ptr<OVRangePosition> position;
        std::unique_ptr<OVRangeSpan> span;
        bool moveChildren = false;
        bool hadChildren = false;
        bool hadPredecessors = false;
        std::vector<OVEvent*> items;
        size_t next = 0;
    };

    static Frame Make(Op op, OVEvent* event, OVRangeProperty* rangeProperty)
    {
        Frame frame;
        frame.op = op;
        frame.event = event;
        frame.rangeProperty = rangeProperty;
        return frame;
    }

    static void Run(Frame first)
    {
        // The steps use both pointers without testing them. That holds for later frames too, as
        // calls pass the same range property on and callers test a successor or parent before
        // calling. The suspension is tested here and not between steps, so a cascade that has
        // begun runs to its end.
        if (!first.event || !first.rangeProperty || suspensionDepth > 0) {
            return;
        }
        std::vector<Frame> stack;
        stack.push_back(std::move(first));
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.step == kDone) {
                stack.pop_back();
                continue;
            }
            std::optional<Frame> call = Step(top);
            // Pushing can move the whole vector, so `top` must not be used after it. A step
            // therefore stores the step to resume at in its frame before it returns a call.
            if (call) {
                stack.push_back(std::move(*call));
            }
        }
    }

private:
    static constexpr int kDone = -1;

    static std::optional<Frame> Step(Frame& frame)
    {
        switch (frame.op) {
            case Op::Reschedule:
                return StepReschedule(frame);
            case Op::MoveStartTo:
                return StepMoveStartTo(frame);
            case Op::SetEndPosition:
                return StepSetEndPosition(frame);
            case Op::SetSpan:
                return StepSetSpan(frame);
            case Op::Changed:
                return StepChanged(frame);
        }
        frame.step = kDone;
        return std::nullopt;
    }

    static Frame Call(Op op, OVEvent* event, OVRangeProperty* rangeProperty) { return Make(op, event, rangeProperty); }

    static Frame CallMove(OVEvent* event, OVRangeProperty* rangeProperty, std::unique_ptr<OVRangePosition> start,
                          bool moveChildren)
    {
        Frame frame = Make(Op::MoveStartTo, event, rangeProperty);
        frame.position = std::move(start);
        frame.moveChildren = moveChildren;
        return frame;
    }

    // Gives a value only when it has both a start and an end, so callers can use the two without a
    // test. An event without them neither places its successors nor counts towards its parent's
    // extent.
    static OVRangeValue* ValueOf(const OVEvent* event, const OVRangeProperty& rangeProperty)
    {
        OVRangeValue* value = event ? event->GetRangeValue(rangeProperty.GetId()) : nullptr;
        return value && value->GetPosition() && value->GetEndPosition() ? value : nullptr;
    }

    // Step 0 places the start from the predecessors, step 1 takes the extent of the children, step
    // 2 fits the span to it and step 3 notifies. Predecessors outrank children: with them the
    // children decide just the end, without them the start as well. An event with neither stays
    // where it is.
    static std::optional<Frame> StepReschedule(Frame& frame)
    {
        if (frame.step == 0) {
            ++rescheduleCount;
        }
        OVEvent* event = frame.event;
        OVRangeProperty& property = *frame.rangeProperty;
        const Guid propertyId = property.GetId();
        switch (frame.step) {
            case 0: {
                // Both flags are taken before the move, which can run a long cascade, and later
                // steps go by them instead of looking again.
                frame.hadChildren = !event->GetChildren().empty();
                const std::vector<OVEventDependency*>& list = event->PredecessorList(propertyId);
                frame.hadPredecessors = !list.empty();
                frame.step = 1;
                if (!frame.hadPredecessors) {
                    return std::nullopt;
                }
                std::unique_ptr<OVRangePosition> best;
                for (const OVEventDependency* dependency : list) {
                    const OVRangeValue* value = ValueOf(dependency->GetPredecessor(), property);
                    if (!value || !dependency->GetOffset()) {
                        continue;
                    }
                    const OVRangePosition& anchor =
                        dependency->GetAddToEnd() ? *value->GetEndPosition() : *value->GetPosition();
                    std::unique_ptr<OVRangePosition> candidate = property.AddSpan(anchor, *dependency->GetOffset());
                    // The latest candidate wins, so the event waits for its slowest predecessor.
                    // With candidates 12, 15 and 15 the second is kept: the strict comparison lets
                    // the earlier entry win a tie, and its precision goes with it.
                    if (!best || candidate->GetValue() > best->GetValue()) {
                        best = std::move(candidate);
                    }
                }
                // When no predecessor has a usable value and offset, the start is left alone. The
                // event still counts as having predecessors, so its children do not pull the start
                // in step 1.
                if (best) {
                    return CallMove(event, frame.rangeProperty, std::move(best), true);
                }
                return std::nullopt;
            }
            case 1: {
                if (!frame.hadChildren) {
                    frame.step = kDone;
                    return std::nullopt;
                }
                const OVRangePosition* earliest = nullptr;
                const OVRangePosition* latest = nullptr;
                for (const auto& [childId, child] : event->GetChildren()) {
                    const OVRangeValue* value = ValueOf(child, property);
                    if (!value) {
                        continue;
                    }
                    if (!earliest || value->GetPosition()->GetValue() < earliest->GetValue()) {
                        earliest = value->GetPosition();
                    }
                    if (!latest || value->GetEndPosition()->GetValue() > latest->GetValue()) {
                        latest = value->GetEndPosition();
                    }
                }
                // None of the children has a position on this range property, so there is no
                // extent to fit and the event keeps its span.
                if (!earliest) {
                    frame.step = kDone;
                    return std::nullopt;
                }
                // Copied now: the move below may move the children before the span is fitted.
                frame.position = property.CopyPosition(*latest);
                frame.step = 2;
                // The children are already in place, so the start moves without carrying them;
                // carrying would shift them a second time. Children at 5 to 8 and 7 to 12 put the
                // start at 5, and step 2 then fits a span that ends at 12. If a predecessor holds
                // the start at 3, the start stays there and the span runs from 3 to 12.
                if (!frame.hadPredecessors) {
                    return CallMove(event, frame.rangeProperty, property.CopyPosition(*earliest), false);
                }
                return std::nullopt;
            }
            case 2: {
                OVRangeValue* value = ValueOf(event, property);
                frame.step = kDone;
                if (!value) {
                    return std::nullopt;
                }
                std::unique_ptr<OVRangeSpan> span = property.SpanBetween(*value->GetPosition(), *frame.position);
                // Read from the event's start as it is after the move of step 1, not from the
                // earliest child. With the start held at 10 by a predecessor and the latest child
                // ending at 8, the test below keeps the old end.
                const int64_t end = property.AddSpan(*value->GetPosition(), *span)->GetValue();
                // A negative span is refused. An end that stays where it is ends the cascade, as an
                // unchanged start does: otherwise every change under a deep parent chain would
                // reschedule every ancestor again even when none of them moves.
                if (end < value->GetPosition()->GetValue() || end == value->GetEndPosition()->GetValue()) {
                    return std::nullopt;
                }
                value->SetSpan(std::move(span));
                frame.step = 3;
                return Call(Op::Changed, event, frame.rangeProperty);
            }
            default:
                // Observers are told after Changed has run to its end, when successors and parents
                // have already reacted to the new span.
                event->Notify(OVEvent::kRangeValues);
                frame.step = kDone;
                return std::nullopt;
        }
    }

    // Step 0 writes the new start, step 1 carries the children by the same distance, step 2 runs
    // the reactions and step 3 notifies. The children move before the successors and the parent
    // react, so those see the whole group in its new place.
    static std::optional<Frame> StepMoveStartTo(Frame& frame)
    {
        OVEvent* event = frame.event;
        OVRangeProperty& property = *frame.rangeProperty;
        const Guid propertyId = property.GetId();
        switch (frame.step) {
            case 0: {
                // Set first so that each early return below ends the frame with no reaction and no
                // notification. The step is raised again once the start has really changed.
                frame.step = kDone;
                OVRangeValue* value = ValueOf(event, property);
                if (!frame.position || !value) {
                    return std::nullopt;
                }
                // A child of a parent tied by dependencies never starts before that parent.
                const OVEvent* parent = event->GetParent();
                // Only the direct parent counts, and only when it has predecessors on this range
                // property; any other parent refits itself around the child instead. With such a
                // parent starting at 10, a child asked to start at 7 is put at 10. A parent that
                // carries its children has its new start written already, so they are held to the
                // new one.
                if (parent && !parent->PredecessorList(propertyId).empty()) {
                    const OVRangeValue* parentValue = ValueOf(parent, property);
                    if (parentValue && frame.position->GetValue() < parentValue->GetPosition()->GetValue()) {
                        frame.position = property.CopyPosition(*parentValue->GetPosition());
                    }
                }
                const OVRangePosition& current = *value->GetPosition();
                // This test stops a cascade that has nothing left to move. A start with the same
                // value but another precision still goes through, since the stored position
                // differs.
                if (current.GetValue() == frame.position->GetValue() &&
                    current.GetPrecision() == frame.position->GetPrecision()) {
                    return std::nullopt;
                }
                // Must come before SetPosition: `current` refers to the start that is about to be
                // replaced, and the wanted position is moved away there.
                frame.span = property.SpanBetween(current, *frame.position);
                value->SetPosition(std::move(frame.position));
                frame.step = 2;
                if (frame.moveChildren && !event->GetChildren().empty()) {
                    // Copied because the frame pauses at each child while other frames run, and an
                    // iterator into the map would have to survive whatever they do.
                    for (const auto& [childId, child] : event->GetChildren()) {
                        frame.items.push_back(child);
                    }
                    // A count and not a flag, because the same event can be carrying in more than
                    // one frame. The inner frame's end must not release the mark the outer one
                    // still needs.
                    ++carrying[event];
                    frame.step = 1;
                }
                return std::nullopt;
            }
            case 1:
                while (frame.next < frame.items.size()) {
                    OVEvent* child = frame.items[frame.next++];
                    // A child with predecessors takes its place from them, so it is not carried.
                    // When the parent moves from 10 to 14, a free child at 11 goes to 15, while
                    // one tied to a predecessor at 20 stays until that predecessor moves.
                    if (!child->PredecessorList(propertyId).empty()) {
                        continue;
                    }
                    // The start is read when the child's turn comes, as the moves of its siblings
                    // may have changed it since the list was made.
                    const OVRangeValue* value = ValueOf(child, property);
                    if (!value) {
                        continue;
                    }
                    return CallMove(child, frame.rangeProperty, property.AddSpan(*value->GetPosition(), *frame.span),
                                    true);
                }
                frame.step = 2;
                // Only the last carrying frame of the event settles the debt. The owed reschedule
                // runs before step 2, so the event's end already fits the moved children when its
                // own reactions go out.
                if (--carrying[event] == 0) {
                    carrying.erase(event);
                    if (owed.erase(event)) {
                        return Call(Op::Reschedule, event, frame.rangeProperty);
                    }
                }
                return std::nullopt;
            case 2:
                frame.step = 3;
                return Call(Op::Changed, event, frame.rangeProperty);
            default:
                event->Notify(OVEvent::kRangeValues);
                frame.step = kDone;
                return std::nullopt;
        }
    }

    static std::optional<Frame> StepSetEndPosition(Frame& frame)
    {
        if (frame.step != 0) {
            frame.event->Notify(OVEvent::kRangeValues);
            frame.step = kDone;
            return std::nullopt;
        }
        frame.step = kDone;
        // ValueOf is not used because it would turn away a value that has a start but no end yet,
        // and such a value can get its end here. StepSetSpan does the same.
        OVRangeValue* value = frame.event->GetRangeValue(frame.rangeProperty->GetId());
        if (!value || !frame.position || !value->GetPosition()) {
            return std::nullopt;
        }
        // An end before the start is raised to the start: with a start of 10, a wanted end of 7
        // gives 10 and an extent of zero. StepSetSpan refuses such input instead.
        if (frame.position->GetValue() < value->GetPosition()->GetValue()) {
            frame.position = frame.rangeProperty->CopyPosition(*value->GetPosition());
        }
        value->SetEndPosition(std::move(frame.position));
        frame.step = 1;
        return Call(Op::Changed, frame.event, frame.rangeProperty);
    }

    static std::optional<Frame> StepSetSpan(Frame& frame)
    {
        if (frame.step != 0) {
            frame.event->Notify(OVEvent::kRangeValues);
            frame.step = kDone;
            return std::nullopt;
        }
        frame.step = kDone;
        OVRangeValue* value = frame.event->GetRangeValue(frame.rangeProperty->GetId());
        if (!value || !frame.span || !value->GetPosition()) {
            return std::nullopt;
        }
        const OVRangePosition& start = *value->GetPosition();
        // The sign of a span is judged by where it leads from this start. From 10, a span that
        // leads to 7 is dropped, with the old span kept and no reaction; one that leads back to 10
        // is accepted.
        if (frame.rangeProperty->AddSpan(start, *frame.span)->GetValue() < start.GetValue()) {
            return std::nullopt;
        }
        value->SetSpan(std::move(frame.span));
        frame.step = 1;
        return Call(Op::Changed, frame.event, frame.rangeProperty);
    }

    // Runs the reactions to a changed start or extent: first the successors, one after another,
    // then the parent, then the parent's percentages. The percentages come last so that they are
    // worked out from the positions the cascade has settled on.
    static std::optional<Frame> StepChanged(Frame& frame)
    {
        OVEvent* event = frame.event;
        switch (frame.step) {
            case 0:
                // The successors are copied before the first call, since the dependency lists
                // could be edited while a reschedule runs.
                for (const OVEventDependency* dependency : event->SuccessorList(frame.rangeProperty->GetId())) {
                    if (dependency->GetSuccessor()) {
                        frame.items.push_back(dependency->GetSuccessor());
                    }
                }
                frame.step = 1;
                return std::nullopt;
            case 1:
                if (frame.next < frame.items.size()) {
                    return Call(Op::Reschedule, frame.items[frame.next++], frame.rangeProperty);
                }
                frame.step = 2;
                return std::nullopt;
            case 2:
                frame.step = 3;
                if (OVEvent* parent = event->GetParent()) {
                    // Noted instead of called. When a parent carries three children, each of their
                    // moves ends up here, the set keeps one entry, and StepMoveStartTo pays it
                    // with a single reschedule after the third child.
                    if (carrying.count(parent)) {
                        owed.insert(parent);
                        return std::nullopt;
                    }
                    return Call(Op::Reschedule, parent, frame.rangeProperty);
                }
                return std::nullopt;
            default: {
                frame.step = kDone;
                // Weighted percentages weigh children by extent, so every percentage mode hears it.
                std::vector<OVProperty*> percentages;
                // Gathered before the recalculation starts, so the walk over this event's values
                // is finished if a recalculation leads back to them. The values recalculated are
                // the parent's; an event without a parent has none to update.
                for (const auto& [propertyId, value] : event->GetValues()) {
                    OVProperty* property = value->GetProperty();
                    if (property && property->GetType().code == OVPropertyType::kPercentage &&
                        property->GetCalculateFromChildren()) {
                        percentages.push_back(property);
                    }
                }
                for (OVProperty* property : percentages) {
                    if (OVEvent* parent = event->GetParent()) {
                        parent->RecalculateValue(property);
                    }
                }
                return std::nullopt;
            }
        }
    }
};

// Children reactions noted while a hold lives.
thread_local int holdDepth = 0;
// The vector and `heldSet` hold the same events and must be changed together. The vector keeps the
// order for the later reactions, and the set tells quickly whether an event is already noted.
thread_local std::vector<OVEvent*> heldEvents;
thread_local std::unordered_set<const OVEvent*> heldSet;

// Value reactions climb a parent chain (a parent's recalculated value makes its own parent
// recalculate); they are drained from a work list so a deep chain cannot exhaust the stack.
thread_local bool drainingValues = false;
// Used as a stack, so the event queued last is handled first. An event can be in it more than
// once, unlike in `heldEvents`.
thread_local std::vector<OVEvent*> pendingValueReactions;
// The drained event's properties, kept between drains: a type change drains once for each of
// 100,000 events. Only the outermost drain fills it; calls made while it is read only queue.
thread_local std::vector<OVProperty*> drainedProperties;

}  // namespace

// Creates the lists on first use, so it is for code that is about to store an entry. Removal and
// the lookups test the pointer instead and leave an event without dependencies as it is.
OVEvent::DependencyLists& OVEvent::Dependencies()
{
    if (!dependencies) {
        dependencies = std::make_unique<DependencyLists>();
    }
    return *dependencies;
}

// There is no test for duplicates: a dependency added twice is listed twice, and RemovePredecessor
// takes out one entry.
void OVEvent::AddPredecessor(OVEventDependency* dependency)
{
    if (!dependency || !dependency->GetRangeProperty()) {
        return;
    }
    // The inverse is recorded before the reschedule, ahead of anything the moves record. It holds
    // plain pointers, so the event and the dependency must outlive the undo entry.
    // RemovePredecessor records its own inverse when it runs.
    if (recordUndo) {
        RecordUndo([this, dependency] { RemovePredecessor(dependency); }, kDependencyLabel);
    }
    Dependencies().predecessors[dependency->GetRangeProperty()->GetId()].push_back(dependency);
    Reschedule(dependency->GetRangeProperty());
    Notify(kRangeValues);
}

// Neither reschedules nor notifies, because gaining a successor does not move this event. The
// successor is placed when the dependency is added to its own predecessor list.
void OVEvent::AddSuccessor(OVEventDependency* dependency)
{
    if (!dependency || !dependency->GetRangeProperty()) {
        return;
    }
    if (recordUndo) {
        RecordUndo([this, dependency] { RemoveSuccessor(dependency); }, kDependencyLabel);
    }
    Dependencies().successors[dependency->GetRangeProperty()->GetId()].push_back(dependency);
}

// The list is found through the range property the dependency has now, so that property must not
// change while the dependency is registered. Otherwise the entry stays behind in the old list.
void OVEvent::RemovePredecessor(OVEventDependency* dependency)
{
    if (!dependency || !dependency->GetRangeProperty()) {
        return;
    }
    if (!dependencies) {
        return;
    }
    auto found = dependencies->predecessors.find(dependency->GetRangeProperty()->GetId());
    if (found == dependencies->predecessors.end()) {
        return;
    }
    std::vector<OVEventDependency*>& list = found->second;
    auto entry = std::find(list.begin(), list.end(), dependency);
    const size_t position = static_cast<size_t>(entry - list.begin());
    // Undo puts it back at its place: the first of equally late predecessors places the event.
    if (recordUndo) {
        RecordUndo([this, dependency, position] { InsertPredecessor(dependency, position); }, kDependencyLabel);
    }
    if (entry != list.end()) {
        list.erase(entry);
    }
    // The remaining predecessors now decide: after losing the one that asked for 15, an event with
    // another at 12 moves to 12. When none is left, the children place the event, and without
    // children it keeps its last position. The emptied list may stay in the map, as an empty list
    // counts as no predecessors.
    Reschedule(dependency->GetRangeProperty());
    Notify(kRangeValues);
}

void OVEvent::RemoveSuccessor(OVEventDependency* dependency)
{
    if (!dependency || !dependency->GetRangeProperty()) {
        return;
    }
    if (!dependencies) {
        return;
    }
    auto found = dependencies->successors.find(dependency->GetRangeProperty()->GetId());
    if (found == dependencies->successors.end()) {
        return;
    }
    std::vector<OVEventDependency*>& list = found->second;
    auto entry = std::find(list.begin(), list.end(), dependency);
    const size_t position = static_cast<size_t>(entry - list.begin());
    if (recordUndo) {
        RecordUndo([this, dependency, position] { InsertSuccessor(dependency, position); }, kDependencyLabel);
    }
    if (entry != list.end()) {
        list.erase(entry);
    }
}

// Runs from an undo entry of RemovePredecessor, which has already tested the dependency and its
// range property, so neither is tested again.
void OVEvent::InsertPredecessor(OVEventDependency* dependency, size_t position)
{
    if (recordUndo) {
        RecordUndo([this, dependency] { RemovePredecessor(dependency); }, kDependencyLabel);
    }
    std::vector<OVEventDependency*>& list = Dependencies().predecessors[dependency->GetRangeProperty()->GetId()];
    // The list may have become shorter since the removal. A remembered place of 3 in a list of two
    // entries is cut to 2, which appends.
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(position, list.size())), dependency);
    Reschedule(dependency->GetRangeProperty());
    Notify(kRangeValues);
}

// The place matters here as well, since StepChanged reschedules successors in list order.
void OVEvent::InsertSuccessor(OVEventDependency* dependency, size_t position)
{
    if (recordUndo) {
        RecordUndo([this, dependency] { RemoveSuccessor(dependency); }, kDependencyLabel);
    }
    std::vector<OVEventDependency*>& list = Dependencies().successors[dependency->GetRangeProperty()->GetId()];
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(position, list.size())), dependency);
}

// Returns a copy, so a caller can add or remove dependencies while walking the result.
// PredecessorList gives the live list without that protection.
std::vector<OVEventDependency*> OVEvent::GetPredecessorDependencies(const Guid& rangePropertyId) const
{
    return ListOf(dependencies, &DependencyLists::predecessors, rangePropertyId);
}

std::vector<OVEventDependency*> OVEvent::GetPredecessorDependenciesFor(const OVRangeProperty* rangeProperty) const
{
    return rangeProperty ? ListOf(dependencies, &DependencyLists::predecessors, rangeProperty->GetId())
                         : kNoDependencies;
}

std::vector<OVEventDependency*> OVEvent::GetSuccessorDependencies(const Guid& rangePropertyId) const
{
    return ListOf(dependencies, &DependencyLists::successors, rangePropertyId);
}

std::vector<OVEventDependency*> OVEvent::GetSuccessorDependenciesFor(const OVRangeProperty* rangeProperty) const
{
    return rangeProperty ? ListOf(dependencies, &DependencyLists::successors, rangeProperty->GetId()) : kNoDependencies;
}

const std::vector<OVEventDependency*>& OVEvent::PredecessorList(const Guid& rangePropertyId) const
{
    return ListOf(dependencies, &DependencyLists::predecessors, rangePropertyId);
}

const std::vector<OVEventDependency*>& OVEvent::SuccessorList(const Guid& rangePropertyId) const
{
    return ListOf(dependencies, &DependencyLists::successors, rangePropertyId);
}

// Compares by identity and returns the first match in list order, even if the same pair is linked
// more than once.
OVEventDependency* OVEvent::FindPredecessorDependency(const OVRangeProperty* rangeProperty, const OVEvent* event) const
{
    if (!rangeProperty) {
        return nullptr;
    }
    for (OVEventDependency* dependency : ListOf(dependencies, &DependencyLists::predecessors, rangeProperty->GetId())) {
        if (dependency->GetPredecessor() == event) {
            return dependency;
        }
    }
    return nullptr;
}

OVEventDependency* OVEvent::FindSuccessorDependency(const OVRangeProperty* rangeProperty, const OVEvent* event) const
{
    if (!rangeProperty) {
        return nullptr;
    }
    for (OVEventDependency* dependency : ListOf(dependencies, &DependencyLists::successors, rangeProperty->GetId())) {
        if (dependency->GetSuccessor() == event) {
            return dependency;
        }
    }
    return nullptr;
}

// Children count for whatever range property is asked about, even when none of them has a value on
// it. Predecessors count just for their own.
bool OVEvent::HasCalculatedPosition(const Guid& rangePropertyId) const
{
    return !ListOf(dependencies, &DependencyLists::predecessors, rangePropertyId).empty() || !children.empty();
}

int64_t OVEvent::GetRescheduleCount()
{
    return Scheduler::rescheduleCount;
}

bool OVEvent::IsReplayingUndo() const
{
    const UndoManager* manager = GetUndoManager();
    return manager && (manager->IsUndoing() || manager->IsRedoing());
}

void OVEvent::Reschedule(OVRangeProperty* rangeProperty)
{
    // While undo or redo replays, the lists are put back without new positions being derived from
    // them. The test sits at this entry alone; Reschedule frames called inside a running cascade
    // do not pass through it.
    if (IsReplayingUndo()) {
        return;
    }
    Scheduler::Run(Scheduler::Make(Scheduler::Op::Reschedule, this, rangeProperty));
}

// The frame owns the position, so it is released with the frame when a suspension or a missing
// range property drops the operation.
void OVEvent::MoveStartTo(std::unique_ptr<OVRangePosition> newStart, OVRangeProperty* rangeProperty, bool moveChildren)
{
    Scheduler::Frame frame = Scheduler::Make(Scheduler::Op::MoveStartTo, this, rangeProperty);
    frame.position = std::move(newStart);
    frame.moveChildren = moveChildren;
    Scheduler::Run(std::move(frame));
}

void OVEvent::SetEndPosition(std::unique_ptr<OVRangePosition> newEnd, OVRangeProperty* rangeProperty)
{
    Scheduler::Frame frame = Scheduler::Make(Scheduler::Op::SetEndPosition, this, rangeProperty);
    frame.position = std::move(newEnd);
    Scheduler::Run(std::move(frame));
}

void OVEvent::SetSpan(std::unique_ptr<OVRangeSpan> span, OVRangeProperty* rangeProperty)
{
    Scheduler::Frame frame = Scheduler::Make(Scheduler::Op::SetSpan, this, rangeProperty);
    frame.span = std::move(span);
    Scheduler::Run(std::move(frame));
}

// For a value that was already changed elsewhere: it runs the successor, parent and percentage
// reactions without writing the value or notifying about it.
void OVEvent::OnRangeValueChanged(OVRangeProperty* rangeProperty)
{
    Scheduler::Run(Scheduler::Make(Scheduler::Op::Changed, this, rangeProperty));
}

OVEvent::ChildReactionHold::ChildReactionHold()
{
    BeginChildReactionHold();
}

OVEvent::ChildReactionHold::~ChildReactionHold()
{
    EndChildReactionHold();
}

void OVEvent::BeginChildReactionHold()
{
    ++holdDepth;
}

void OVEvent::EndChildReactionHold()
{
    // An end without a begin is ignored, which keeps the depth from going below zero. With nested
    // holds, only the outermost end lets the reactions run.
    if (holdDepth == 0 || --holdDepth > 0) {
        return;
    }
    // The notes are taken out before the first reaction runs, so a hold opened by a reaction
    // starts from an empty list and set. Clearing after the move is needed because a moved-from
    // vector has no guaranteed content.
    std::vector<OVEvent*> noted = std::move(heldEvents);
    heldEvents.clear();
    heldSet.clear();
    for (OVEvent* event : noted) {
        event->OnChildrenChanged();
    }
}

OVEvent::ReactionSuspension::ReactionSuspension()
{
    // Unlike a hold, a suspension notes nothing: reactions that fall into it are lost. Whoever
    // opens one has to bring positions and calculated values up to date afterwards.
    ++suspensionDepth;
}

OVEvent::ReactionSuspension::~ReactionSuspension()
{
    --suspensionDepth;
}

void OVEvent::ForgetHeld(const OVEvent* event)
{
    // The hold keeps plain pointers and calls through them at its end, so an event that goes away
    // must be taken out first. The set is asked first, which spares events that were not noted the
    // search through the vector; for the others the search is sure to find an entry.
    if (heldSet.erase(event)) {
        heldEvents.erase(std::find(heldEvents.begin(), heldEvents.end(), event));
    }
}

// Other kinds are ignored, kRangeValues among them. The notifications that end a scheduling step
// therefore do not set off a new reaction here.
void OVEvent::SelfWatch::DidChange(void* /*changed*/, int32_t kind)
{
    if (kind == kChildren) {
        owner.OnChildrenChanged();
    } else if (kind == kValues) {
        owner.OnValuesChanged();
    }
}

void OVEvent::SelfWatch::ObjectDestroyed(void* /*destroyed*/) {}

void OVEvent::OnChildrenChanged()
{
    if (suspensionDepth > 0 || IsReplayingUndo()) {
        return;
    }
    // However many children change during a hold, the event is noted once and reacts once at the
    // end.
    if (holdDepth > 0) {
        if (heldSet.insert(this).second) {
            heldEvents.push_back(this);
        }
        return;
    }
    // Properties are copied out before each of the three passes, because the calls made for them
    // can change the maps they come from. Positions go first, as weighted percentages depend on
    // the extents of the children.
    std::vector<OVRangeProperty*> rangeProperties;
    for (const auto& [rangePropertyId, value] : rangeValues.items) {
        rangeProperties.push_back(value->GetRangeProperty());
    }
    for (OVRangeProperty* rangeProperty : rangeProperties) {
        Reschedule(rangeProperty);
    }
    std::vector<OVProperty*> own;
    for (const auto& [propertyId, value] : values.items) {
        own.push_back(value->GetProperty());
    }
    for (OVProperty* property : own) {
        RecalculateValue(property);
    }
    // Children can have properties for which this event has no value, and the pass over its own
    // values misses those. That earlier pass is still needed for a property whose last child has
    // just left.
    std::vector<OVProperty*> ofChildren;
    for (const auto& [childId, child] : children) {
        for (const auto& [propertyId, value] : child->GetValues()) {
            ofChildren.push_back(value->GetProperty());
        }
    }
    for (OVProperty* property : ofChildren) {
        RecalculateValue(property);
    }
}

void OVEvent::OnValuesChanged()
{
    if (suspensionDepth > 0 || IsReplayingUndo()) {
        return;
    }
    // Queued before the test, so a call made during a drain leaves its event for the running loop
    // and returns. If a change in a child recalculates its parent, the parent is queued here and
    // the grandparent follows on a later turn, at the same stack depth.
    pendingValueReactions.push_back(this);
    if (drainingValues) {
        return;
    }
    drainingValues = true;
    std::vector<OVProperty*>& properties = drainedProperties;
    while (!pendingValueReactions.empty()) {
        OVEvent* event = pendingValueReactions.back();
        pendingValueReactions.pop_back();
        properties.clear();
        for (const auto& [propertyId, value] : event->values.items) {
            properties.push_back(value->GetProperty());
        }
        for (OVProperty* property : properties) {
            if (!property) {
                continue;
            }
            // The calculation goes up to the parent, while the fading below concerns the changed
            // event itself. A property can ask for both.
            if (property->GetCalculateFromChildren() && event->parent) {
                event->parent->RecalculateValue(property);
            }
            if (property->GetUseForFadingEvents()) {
                event->UpdateFadedState(property);
            }
        }
    }
    drainingValues = false;
}
