// The timeline's operations on event positions, moves and dependencies, and its orders of
// events.

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <unordered_set>
#include <utility>

#include "calendar/SaturatingMath.h"
#include "foundation/TextUtils.h"
#include "model/OVDisplayIdNumbering.h"
#include "model/OVEventDependency.h"
#include "template/OVDateRangeSpan.h"
#include "template/OVProperty.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeSpan.h"
#include "template/OVRangeValue.h"
#include "timeline/OVTimeline.h"

namespace {

// trunc(number) held within 64 bits; false for NaN, which places nothing.
bool Truncate(double number, int64_t& result)
{
    // NaN fails both limit comparisons below, so without this test it would reach the cast, where
    // converting it to an integer is undefined.
    if (std::isnan(number)) {
        return false;
    }
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    // The double 2^63 is one more than the largest int64_t, so it has to be clamped too, hence >=.
    // The lower limit -2^63 fits exactly, hence the strict <. 1e300 gives the maximum, -2.7 gives
    // -2.
    if (number >= kLimit) {
        result = std::numeric_limits<int64_t>::max();
    } else if (number < -kLimit) {
        result = std::numeric_limits<int64_t>::min();
    } else {
        result = static_cast<int64_t>(std::trunc(number));
    }
    return true;
}

// Blanks around a piece are trimmed before it becomes a Guid. Order and repeats are kept, so an id
// listed twice is visited twice by the loops over the result.
std::vector<Guid> SplitIds(const std::string& ids)
{
    std::vector<Guid> result;
    for (const std::string& piece : SplitString(ids, ",")) {
        result.emplace_back(TrimCopy(piece, " \t\r\n"));
    }
    return result;
}

// The result is null unless the event has both a start and an end on the property, so callers may
// dereference either position without another test. The value still belongs to the event.
const OVRangeValue* PlacedValue(const OVEvent& event, const OVRangeProperty& rangeProperty)
{
    const OVRangeValue* value = event.GetRangeValue(rangeProperty.GetId());
    return value && value->GetPosition() && value->GetEndPosition() ? value : nullptr;
}

}  // namespace

// Changes nothing. An event cannot depend on itself and both ids must name events of this
// timeline; the remaining rules are left to OVEventDependency::CanLink. AddDependency asks here
// before it makes a link, but not when it updates one that exists.
bool OVTimeline::CanAddDependency(const Guid& predecessorId, const Guid& successorId, const Guid& rangePropertyId) const
{
    if (predecessorId == successorId) {
        return false;
    }
    const OVEvent* successor = GetEvent(successorId);
    const OVEvent* predecessor = GetEvent(predecessorId);
    if (!successor || !predecessor) {
        return false;
    }
    return OVEventDependency::CanLink(*predecessor, *successor, rangePropertyId);
}

// The number is cut towards zero and held within 64 bits, so 12.9 places the event at 12. An
// unknown event or property, a missing template or NaN leaves the event as it is.
void OVTimeline::SetEventPosition(const Guid& eventId, const Guid& rangePropertyId, double number, int32_t precision)
{
    OVEvent* event = GetEvent(eventId);
    OVRangeProperty* rangeProperty = metaTemplate ? metaTemplate->GetRangeProperty(rangePropertyId) : nullptr;
    int64_t value = 0;
    if (event && rangeProperty && Truncate(number, value)) {
        event->MoveStartTo(rangeProperty->PositionFromValue(value, precision), rangeProperty, true);
    }
}

void OVTimeline::SetEventStartFromText(const Guid& eventId, const Guid& rangePropertyId, const std::string& text)
{
    OVEvent* event = GetEvent(eventId);
    OVRangeProperty* rangeProperty = metaTemplate ? metaTemplate->GetRangeProperty(rangePropertyId) : nullptr;
    if (!event || !rangeProperty) {
        return;
    }
    // The text is parsed before the event is touched: when the property can make no position of
    // it, the event keeps its old start.
    if (std::unique_ptr<OVRangePosition> start = rangeProperty->ParsePosition(text)) {
        event->MoveStartTo(std::move(start), rangeProperty, true);
    }
}

// Takes the value as an integer, so it avoids the rounding of the double version: a double cannot
// hold every integer above 2^53. The property comes from the caller and is not looked up in the
// template.
void OVTimeline::MoveEventToValue(const Guid& eventId, int64_t value, int32_t precision, OVRangeProperty* rangeProperty)
{
    OVEvent* event = GetEvent(eventId);
    if (event && rangeProperty) {
        event->MoveStartTo(rangeProperty->PositionFromValue(value, precision), rangeProperty, true);
    }
}

// Reads its number just as SetEventPosition does, but hands the position to SetEndPosition, so the
// start is not what is being set.
void OVTimeline::SetEventEndPosition(const Guid& eventId, const Guid& rangePropertyId, double number, int32_t precision)
{
    OVEvent* event = GetEvent(eventId);
    OVRangeProperty* rangeProperty = metaTemplate ? metaTemplate->GetRangeProperty(rangePropertyId) : nullptr;
    int64_t value = 0;
    if (event && rangeProperty && Truncate(number, value)) {
        event->SetEndPosition(rangeProperty->PositionFromValue(value, precision), rangeProperty);
    }
}

void OVTimeline::SetEventEndFromText(const Guid& eventId, const Guid& rangePropertyId, const std::string& text)
{
    OVEvent* event = GetEvent(eventId);
    OVRangeProperty* rangeProperty = metaTemplate ? metaTemplate->GetRangeProperty(rangePropertyId) : nullptr;
    if (!event || !rangeProperty) {
        return;
    }
    // Ends have a parser of their own, so a property can read the same text differently as an end
    // than as a start. Text that gives no position leaves the old end.
    if (std::unique_ptr<OVRangePosition> end = rangeProperty->ParseEndPosition(text)) {
        event->SetEndPosition(std::move(end), rangeProperty);
    }
}

// The integer counterpart of SetEventEndPosition, with the property handed in. A null property or
// an unknown id does nothing.
void OVTimeline::ResizeEventToValue(const Guid& eventId, int64_t value, int32_t precision,
                                    OVRangeProperty* rangeProperty)
{
    OVEvent* event = GetEvent(eventId);
    if (event && rangeProperty) {
        event->SetEndPosition(rangeProperty->PositionFromValue(value, precision), rangeProperty);
    }
}

void OVTimeline::SetEventSpanFromText(const Guid& eventId, const Guid& rangePropertyId, const std::string& text)
{
    OVEvent* event = GetEvent(eventId);
    OVRangeProperty* rangeProperty = metaTemplate ? metaTemplate->GetRangeProperty(rangePropertyId) : nullptr;
    if (event && rangeProperty) {
        event->SetSpan(rangeProperty->ParseSpanText(text), rangeProperty);
    }
}

// The shared body of MoveEventsByValue and ResizeEventsByValue; moveEnd chooses which end of the
// event takes the shift. Each listed id is handled by itself, without the weeding out of
// descendants that OutermostEvents does for moves by span or duration.
void OVTimeline::ShiftEventsByValue(const std::string& ids, double amount, OVRangeProperty* rangeProperty, bool moveEnd)
{
    // The amount is truncated once, before the loop, so all listed events get the same whole
    // shift: 2.9 shifts each by 2. NaN returns before any event is touched.
    int64_t delta = 0;
    if (!rangeProperty || !Truncate(amount, delta)) {
        return;
    }
    for (const Guid& id : SplitIds(ids)) {
        OVEvent* event = GetEvent(id);
        const OVRangeValue* value = event ? PlacedValue(*event, *rangeProperty) : nullptr;
        // An unknown id, or an event without both a start and an end, is passed over and the rest
        // of the list still moves.
        if (!value) {
            continue;
        }
        // The old start's or end's precision: precision 0 would show a moved date to the second.
        const OVRangePosition& old = moveEnd ? *value->GetEndPosition() : *value->GetPosition();
        // The saturating sum keeps an event near a limit of the 64-bit range at that limit instead
        // of wrapping. The reference named old points into the event's own value, so the new
        // position is complete before a setter changes the event.
        std::unique_ptr<OVRangePosition> moved =
            rangeProperty->PositionFromValue(SaturatingMath::Add(old.GetValue(), delta), old.GetPrecision());
        if (moveEnd) {
            event->SetEndPosition(std::move(moved), rangeProperty);
        } else {
            event->MoveStartTo(std::move(moved), rangeProperty, true);
        }
    }
}

void OVTimeline::MoveEventsByValue(const std::string& ids, double amount, OVRangeProperty* rangeProperty)
{
    ShiftEventsByValue(ids, amount, rangeProperty, false);
}

void OVTimeline::ResizeEventsByValue(const std::string& ids, double amount, OVRangeProperty* rangeProperty)
{
    ShiftEventsByValue(ids, amount, rangeProperty, true);
}

namespace {

// The listed events that no other listed event is an ancestor of (those move with it). Each
// event's ancestors are looked up among the listed ids, so thousands of selected events cost
// their depth each, not the length of the list; a parent chain that loops (a damaged file) is
// walked no further than there are events.
std::vector<OVEvent*> OutermostEvents(const OVTimeline& timeline, const std::vector<Guid>& ids)
{
    const std::set<Guid> listed(ids.begin(), ids.end());
    // The number of events caps the climb below: a chain without a loop cannot have more ancestors
    // than that.
    const size_t bound = timeline.GetEvents().size();
    std::vector<OVEvent*> kept;
    for (const Guid& id : ids) {
        OVEvent* event = timeline.GetEvent(id);
        if (!event) {
            continue;
        }
        bool carried = false;
        size_t steps = 0;
        // The climb starts at the parent, so an event's own id in the list does not count against
        // it. Coming back to the event ends a loop through it; the step bound ends one that misses
        // it, such as A under B, B under C and C under B.
        for (const OVEvent* up = event->GetParent(); up && up != event && steps <= bound && !carried;
             up = up->GetParent(), ++steps) {
            carried = listed.count(up->GetId()) != 0;
        }
        // The kept events stay in the order of the ids, and an id that was listed twice is kept
        // twice.
        if (!carried) {
            kept.push_back(event);
        }
    }
    return kept;
}

// The property adds the span to each event's own start, so a span with months or years is worked
// out from that start and not as one fixed number. With skipTied, events that have a predecessor
// on this property stay where they are.
void MoveBySpan(const std::vector<OVEvent*>& events, const OVRangeSpan& span, OVRangeProperty& rangeProperty,
                bool skipTied)
{
    for (OVEvent* event : events) {
        if (skipTied && !event->PredecessorList(rangeProperty.GetId()).empty()) {
            continue;
        }
        // Events without both a start and an end have nothing to add the span to and are passed
        // over.
        if (const OVRangeValue* value = PlacedValue(*event, rangeProperty)) {
            event->MoveStartTo(rangeProperty.AddSpan(*value->GetPosition(), span), &rangeProperty, true);
        }
    }
}

}  // namespace

void OVTimeline::MoveEventsBySpanText(const std::string& ids, const std::string& spanText,
                                      OVRangeProperty* rangeProperty)
{
    if (!rangeProperty) {
        return;
    }
    // The span is parsed once for the whole list, and text that gives no span moves nothing.
    // Passing true below leaves out events that have predecessors.
    const std::unique_ptr<OVRangeSpan> span = rangeProperty->ParseSpanText(spanText);
    if (span) {
        MoveBySpan(OutermostEvents(*this, SplitIds(ids)), *span, *rangeProperty, true);
    }
}

void OVTimeline::MoveEventsByDuration(const std::string& ids, const OVTimeSpan& duration,
                                      OVRangeProperty* rangeProperty)
{
    // An OVTimeSpan counts calendar units from years to seconds, which has meaning for date
    // properties alone; a call with another type does nothing.
    if (!rangeProperty || rangeProperty->GetType() != "date") {
        return;
    }
    const std::unique_ptr<OVRangeSpan> span = OVDateRangeSpan_Auto::Create(duration);
    // Passing false moves events with predecessors as well, unlike MoveEventsBySpanText.
    MoveBySpan(OutermostEvents(*this, SplitIds(ids)), *span, *rangeProperty, false);
}

void OVTimeline::ResizeEventsByDuration(const std::string& ids, const OVTimeSpan& duration,
                                        OVRangeProperty* rangeProperty)
{
    if (!rangeProperty || rangeProperty->GetType() != "date") {
        return;
    }
    const std::unique_ptr<OVRangeSpan> span = OVDateRangeSpan_Auto::Create(duration);
    // A listed event below another listed one is not resized itself, just as in the moves. Events
    // with predecessors are not skipped, and the duration is added to the old end while the start
    // is not set here.
    for (OVEvent* event : OutermostEvents(*this, SplitIds(ids))) {
        if (const OVRangeValue* value = PlacedValue(*event, *rangeProperty)) {
            event->SetEndPosition(rangeProperty->AddSpan(*value->GetEndPosition(), *span), rangeProperty);
        }
    }
}

// The successor comes first here, but the predecessor comes first in CanAddDependency and
// AddSuccessorDependency. All of them are Guids, so the compiler does not catch a swap.
void OVTimeline::AddDependency(const Guid& successorId, const Guid& rangePropertyId, const Guid& predecessorId,
                               const std::string& offsetText, bool fromStart)
{
    OVEvent* successor = GetEvent(successorId);
    OVEvent* predecessor = GetEvent(predecessorId);
    OVRangeProperty* rangeProperty = metaTemplate ? metaTemplate->GetRangeProperty(rangePropertyId) : nullptr;
    if (!successor || !predecessor || !rangeProperty) {
        return;
    }
    // A pair of events has one link per range property: a second request changes the link that
    // exists and then reschedules the successor to fit it. As this comes before CanAddDependency,
    // editing a link does not test again whether it may be made.
    if (OVEventDependency* existing = successor->FindPredecessorDependency(rangeProperty, predecessor)) {
        existing->SetAddToEnd(!fromStart);
        existing->SetOffsetOwned(rangeProperty->ParseSpanText(offsetText));
        successor->Reschedule(rangeProperty);
        return;
    }
    if (!CanAddDependency(predecessorId, successorId, rangePropertyId)) {
        return;
    }
    // The flag is turned round: fromStart asks for an offset from the predecessor's start, while
    // the dependency stores whether it is added to the end.
    std::shared_ptr<OVEventDependency> made = OVEventDependency_Auto::Create(
        predecessor, successor, rangeProperty, !fromStart, rangeProperty->ParseSpanText(offsetText));
    made->SetUndoManager(GetUndoManager());
    // Both events are given the plain pointer, and the local shared pointer keeps the dependency
    // alive until the timeline's list receives it in the last step.
    successor->AddPredecessor(made.get());
    predecessor->AddSuccessor(made.get());
    AddEventDependency(made);
}

void OVTimeline::AddSuccessorDependency(const Guid& predecessorId, const Guid& rangePropertyId, const Guid& successorId,
                                        const std::string& offsetText, bool fromStart)
{
    OVEvent* successor = GetEvent(successorId);
    OVEvent* predecessor = GetEvent(predecessorId);
    OVRangeProperty* rangeProperty = metaTemplate ? metaTemplate->GetRangeProperty(rangePropertyId) : nullptr;
    if (!successor || !predecessor || !rangeProperty) {
        return;
    }
    // Looks for the same link from the predecessor's side. If there is none, the call to
    // AddDependency below makes it, with the two event ids in swapped order.
    if (OVEventDependency* existing = predecessor->FindSuccessorDependency(rangeProperty, successor)) {
        existing->SetAddToEnd(!fromStart);
        existing->SetOffsetOwned(rangeProperty->ParseSpanText(offsetText));
        successor->Reschedule(rangeProperty);
        return;
    }
    AddDependency(successorId, rangePropertyId, predecessorId, offsetText, fromStart);
}

namespace {

// Takes the dependency out of both events and then out of the timeline. Both of its ends must be
// set, and callers should not use the pointer after the call.
void Unlink(OVTimeline& timeline, OVEventDependency* dependency)
{
    // The list entry goes last: its undo action keeps the dependency alive for the events'.
    OVEvent* predecessor = dependency->GetPredecessor();
    OVEvent* successor = dependency->GetSuccessor();
    predecessor->RemoveSuccessor(dependency);
    successor->RemovePredecessor(dependency);
    timeline.RemoveEventDependencyEntry(dependency);
}

}  // namespace

void OVTimeline::RemovePredecessorDependency(const Guid& successorId, const Guid& rangePropertyId,
                                             const Guid& predecessorId)
{
    OVEvent* successor = GetEvent(successorId);
    OVEvent* predecessor = GetEvent(predecessorId);
    OVRangeProperty* rangeProperty = metaTemplate ? metaTemplate->GetRangeProperty(rangePropertyId) : nullptr;
    if (!successor || !predecessor || !rangeProperty) {
        return;
    }
    // Searches from the successor's side. When the two events have no link on this property,
    // nothing changes.
    if (OVEventDependency* dependency = successor->FindPredecessorDependency(rangeProperty, predecessor)) {
        Unlink(*this, dependency);
    }
}

void OVTimeline::RemoveSuccessorDependency(const Guid& predecessorId, const Guid& rangePropertyId,
                                           const Guid& successorId)
{
    OVEvent* successor = GetEvent(successorId);
    OVEvent* predecessor = GetEvent(predecessorId);
    OVRangeProperty* rangeProperty = metaTemplate ? metaTemplate->GetRangeProperty(rangePropertyId) : nullptr;
    if (!successor || !predecessor || !rangeProperty) {
        return;
    }
    // Searches from the predecessor's side; as Unlink clears both events, the result is the same
    // as that of RemovePredecessorDependency.
    if (OVEventDependency* dependency = predecessor->FindSuccessorDependency(rangeProperty, successor)) {
        Unlink(*this, dependency);
    }
}

// Frees the event from its predecessors on one property while keeping its start. An event without
// both a start and an end returns early and keeps its links.
void OVTimeline::RemoveAllPredecessors(const Guid& eventId, const Guid& rangePropertyId)
{
    OVEvent* event = GetEvent(eventId);
    OVRangeProperty* rangeProperty = metaTemplate ? metaTemplate->GetRangeProperty(rangePropertyId) : nullptr;
    const OVRangeValue* value = event && rangeProperty ? PlacedValue(*event, *rangeProperty) : nullptr;
    if (!value) {
        return;
    }
    // A separate copy of the start, made before the links go: value points into the event, and
    // whatever the removals do to the event must not change the start put back at the end.
    std::unique_ptr<OVRangePosition> kept =
        rangeProperty->PositionFromValue(value->GetPosition()->GetValue(), value->GetPosition()->GetPrecision());
    // The ids are gathered before anything is removed, so no link goes while the event's list of
    // predecessors is being walked.
    std::vector<Guid> predecessorIds;
    for (const OVEventDependency* dependency : event->PredecessorList(rangePropertyId)) {
        if (dependency->GetPredecessor()) {
            predecessorIds.push_back(dependency->GetPredecessor()->GetId());
        }
    }
    for (const Guid& id : predecessorIds) {
        RemovePredecessorDependency(eventId, rangePropertyId, id);
    }
    event->MoveStartTo(std::move(kept), rangeProperty, true);
}

std::vector<OVEvent*> OVTimeline::GetEventsByStart() const
{
    std::vector<OVEvent*> ordered;
    for (const auto& [id, event] : events.items) {
        ordered.push_back(event);
    }
    const OVRangeProperty* rangeProperty = metaTemplate ? metaTemplate->GetDefaultRangeProperty() : nullptr;
    if (rangeProperty) {
        const Guid rangePropertyId = rangeProperty->GetId();
        // The sort is stable, so events that CompareByStart does not tell apart keep their order
        // in the timeline's own collection. Without a default range property that order is the
        // whole result.
        std::stable_sort(ordered.begin(), ordered.end(),
                         [&](const OVEvent* a, const OVEvent* b) { return a->CompareByStart(*b, rangePropertyId); });
    }
    return ordered;
}

// With byDisplayId, display ids alone decide the order. Otherwise the start on the default range
// property comes first, and display ids settle equal starts.
std::vector<OVEvent*> OVTimeline::GetAllEvents(bool byDisplayId) const
{
    std::vector<OVEvent*> ordered;
    for (const auto& [id, event] : events.items) {
        ordered.push_back(event);
    }
    const OVRangeProperty* rangeProperty = metaTemplate ? metaTemplate->GetDefaultRangeProperty() : nullptr;
    const Guid rangePropertyId = rangeProperty ? rangeProperty->GetId() : Guid();
    // Events without a range value on the default property come last.
    auto start = [&](const OVEvent* event, int64_t& value) {
        const OVRangeValue* range = event->GetRangeValue(rangePropertyId);
        if (!range || !range->GetPosition()) {
            return false;
        }
        value = range->GetPosition()->GetValue();
        return true;
    };
    std::stable_sort(ordered.begin(), ordered.end(), [&](const OVEvent* a, const OVEvent* b) {
        if (!byDisplayId) {
            int64_t startA = 0;
            int64_t startB = 0;
            const bool hasA = start(a, startA);
            const bool hasB = start(b, startB);
            // When just one event has a start, that one goes first. When neither has, both numbers
            // are still 0, so the comparison falls through to the display ids.
            if (hasA != hasB) {
                return hasA;
            }
            if (startA != startB) {
                return startA < startB;
            }
        }
        return CompareOutlineNumbers(a->GetDisplayId(), b->GetDisplayId()) < 0;
    });
    return ordered;
}

void OVTimeline::RenumberDisplayIds()
{
    const OVRangeProperty* rangeProperty = metaTemplate ? metaTemplate->GetDefaultRangeProperty() : nullptr;
    // Numbering goes by the default range property; without one, the events keep the display ids
    // they have.
    if (!rangeProperty) {
        return;
    }
    OVDisplayIdNumbering(rangeProperty->GetId()).NumberTops(events.items);
}

// Shifts what is placed on a date property by the same number of seconds: events, entity positions
// and bookmarks. Properties of other types are left alone.
void OVTimeline::ConvertRangePositions(OVRangeProperty* rangeProperty, int64_t seconds)
{
    if (!rangeProperty || rangeProperty->GetType() != "date") {
        return;
    }
    const std::unique_ptr<OVRangeSpan> span = rangeProperty->SpanFromValue(seconds);
    const Guid rangePropertyId = rangeProperty->GetId();
    // The events are chosen before the first one moves, so a move cannot change which others count
    // as calculated. Those with a calculated position are not moved here.
    std::vector<OVEvent*> free;
    for (const auto& [id, event] : events.items) {
        if (!event->HasCalculatedPosition(rangePropertyId)) {
            free.push_back(event);
        }
    }
    for (OVEvent* event : free) {
        if (const OVRangeValue* value = PlacedValue(*event, *rangeProperty)) {
            event->MoveStartTo(rangeProperty->AddSpan(*value->GetPosition(), *span), rangeProperty, true);
        }
    }
    ShiftEntityPositions(*rangeProperty, *span);
    // Bookmarks keep their distance to the content; one at either end of the 64-bit range stays
    // there rather than wrapping round to the other end.
    for (const auto& [id, bookmark] : bookmarks.items) {
        bookmark->SetTimestamp(SaturatingMath::Add(bookmark->GetTimestamp(), seconds));
    }
}
