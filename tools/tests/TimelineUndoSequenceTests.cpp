/*
 * Drives a timeline through a random run of edits for each listed template and checks undo and
 * redo against JSON snapshots. CheckSequence generates the timeline, reloads it from its own JSON,
 * attaches an UndoManager and then lets Sequence make the edits, one undo group per step. Sequence
 * keeps the random engine and the memory of which objects it has met, so its choices depend on the
 * order of all earlier draws. Recorded steps and snapshots are kept in two parallel lists, which
 * the undo pass walks backwards and the redo pass forwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/OVDocumentError.h"
#include "foundation/UndoManager.h"
#include "foundation/XmlDocument.h"
#include "model/OVBookmark.h"
#include "model/OVEntity.h"
#include "model/OVEventDependency.h"
#include "model/OVExternalLink.h"
#include "model/OVFilter.h"
#include "template/OVEntityType.h"
#include "template/OVNamedColor.h"
#include "template/OVProperty.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeValue.h"
#include "template/OVRole.h"
#include "timeline/OVTimeline.h"
#include "tools/TimelineGenerator.h"

// Random edit sequences on generated timelines: after every step the saved JSON is kept; then
// every step is undone, one at a time, and must give the saved timeline before it, and redone,
// one at a time, and must give the one after it. The order of tag lists is left out of the
// comparison: undoing a tag's removal appends the tag at the end. Every edit the timeline offers
// the document's commands is drawn, in families; a step that records no undo action must leave
// the saved timeline as it was.

namespace {

// The number of edits tried, not of undo steps: a try that records nothing is dropped from the
// lists, so a run may end with fewer.
constexpr int kSteps = 40;

// The timeline's tag list and each event's, sorted.
void SortTagLists(Json::Value& saved)
{
    // Sorted texts are written back over the same slots, so the list keeps its length and its
    // duplicates; only the order is lost to the comparison. Anything that is not an array is left
    // as it is.
    auto sort = [](Json::Value& list) {
        if (!list.isArray()) {
            return;
        }
        std::vector<std::string> texts;
        for (const Json::Value& tag : list) {
            texts.push_back(tag.asString());
        }
        std::sort(texts.begin(), texts.end());
        for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
            list[i] = texts[i];
        }
    };
    // Indexing a non-const Json::Value adds a null member when the key is absent. That does not
    // upset the comparison, because each state compared has been through this same function.
    sort(saved["tags"]);
    for (Json::Value& event : saved["events"]) {
        sort(event["tags"]);
    }
}

// The returned value is a snapshot of its own, so later edits to the timeline cannot change a
// state already kept.
Json::Value Saved(const OVTimeline& timeline)
{
    Json::Value value = timeline.ToJson("");
    SortTagLists(value);
    return value;
}

// The first differing line with a few lines around it on both sides: enough to see which
// member of which event differs without printing two whole timelines.
std::string FirstDifference(const Json::Value& expectedValue, const Json::Value& actualValue)
{
    const std::string expected = TimelineGenerator::WriteJsonText(expectedValue);
    const std::string actual = TimelineGenerator::WriteJsonText(actualValue);
    auto lines = [](const std::string& text) {
        std::vector<std::string> result;
        std::istringstream stream(text);
        for (std::string line; std::getline(stream, line);) {
            result.push_back(line);
        }
        return result;
    };
    const std::vector<std::string> a = lines(expected);
    const std::vector<std::string> b = lines(actual);
    // Ends at the first index where the texts differ, or at the end of the shorter text when one
    // is a prefix of the other; the bounds tests come first so that neither vector is read past
    // its end.
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) {
        ++at;
    }
    std::ostringstream out;
    // Up to 12 equal lines come before the difference and 3 lines follow it. With at = 20 the
    // loops print indices 8 to 23, and with at = 5 they start at 0; the test keeps the unsigned
    // subtraction from wrapping.
    const size_t from = at > 12 ? at - 12 : 0;
    out << "first difference at line " << at + 1 << "\nexpected:\n";
    for (size_t i = from; i < std::min(a.size(), at + 4); ++i) {
        out << a[i] << "\n";
    }
    out << "actual:\n";
    for (size_t i = from; i < std::min(b.size(), at + 4); ++i) {
        out << b[i] << "\n";
    }
    return out.str();
}

// Copies the mapped values in the map's own order into a vector, since Pick needs to index them.
// The copy also lets a map returned by value be passed in directly.
template <class Map>
auto ValuesOf(const Map& map)
{
    std::vector<typename Map::mapped_type> result;
    for (const auto& [key, value] : map) {
        result.push_back(value);
    }
    return result;
}

// One sequence on one timeline: the random choices and the edits they drive.
class Sequence {
public:
    // Keeps a reference, so the timeline must outlive the sequence.
    Sequence(OVTimeline& timeline, uint64_t seed) : timeline(timeline), random(seed) {}

    // One edit of a family drawn at random; its description in `said`.
    void Edit(std::string& said)
    {
        using Family = void (Sequence::*)(std::string&);
        // The edits that place events, tie them and nest them come up more often: their
        // scheduling is what undo and redo must not run again.
        static const Family families[] = {
            &Sequence::Events,       &Sequence::Content,      &Sequence::Values,        &Sequence::Moves,
            &Sequence::Moves,        &Sequence::Moves,        &Sequence::Moves,         &Sequence::Dependencies,
            &Sequence::Dependencies, &Sequence::Dependencies, &Sequence::Nesting,       &Sequence::Nesting,
            &Sequence::Nesting,      &Sequence::Entities,     &Sequence::Relationships, &Sequence::Tags,
            &Sequence::Filters,      &Sequence::Bookmarks,    &Sequence::Sorting,       &Sequence::FindAndReplace,
            &Sequence::Links,        &Sequence::TemplateEdits};
        (this->*families[Draw(std::size(families))])(said);
    }

private:
    // Gives an index from 0 to count - 1. A count of 0 has to be caught, as count - 1 would wrap
    // to the largest size_t; it returns 0 without using up a random number. Edit draws from 22
    // table entries this way, so Moves, listed four times, comes up 4 times in 22, and
    // Dependencies and Nesting 3 times each.
    size_t Draw(size_t count) { return count == 0 ? 0 : std::uniform_int_distribution<size_t>(0, count - 1)(random); }
    // Both ends are included: Between(1, 3) can give 1, 2 or 3.
    int64_t Between(int64_t low, int64_t high) { return std::uniform_int_distribution<int64_t>(low, high)(random); }
    bool Coin() { return Draw(2) == 0; }
    // An empty list gives T(), which is a null pointer for the object lists and an empty string
    // for texts, so a caller that follows the pointer has to test it first. Returning by value
    // lets temporaries be passed.
    template <class T>
    T Pick(const std::vector<T>& items)
    {
        return items.empty() ? T() : items[Draw(items.size())];
    }

    // Objects in the order first met, the new ones of a step by name: new objects get random
    // Guids, and picking in Guid order would make a seed's choices differ from run to run.
    struct Order {
        // Ids are appended and never taken out, so removing one object does not shift the relative
        // order of the others.
        std::vector<Guid> ids;
        // Holds the same ids as the vector, for a quick test of whether an object is new.
        std::set<Guid> seen;
    };
    // Lists the map's objects in a lasting order in three passes: collect those not met before,
    // sort them by name and append their ids, then return the objects still present. If ids holds
    // A, B and the map now holds B, C named "gamma" and D named "alpha", ids becomes A, B, D, C
    // and the result is B, D, C.
    template <class T, class Name>
    static std::vector<T*> InOrder(const std::map<Guid, T*>& items, Order& order, Name name)
    {
        std::vector<T*> fresh;
        for (const auto& [id, item] : items) {
            // The insertion both tests and records: second is true only the first time this id is
            // seen.
            if (order.seen.insert(id).second) {
                fresh.push_back(item);
            }
        }
        // Only the newcomers are sorted. Sorting the whole list would move older objects whenever
        // an edit renames one.
        std::stable_sort(fresh.begin(), fresh.end(), [&](T* a, T* b) { return name(a) < name(b); });
        for (T* item : fresh) {
            order.ids.push_back(item->GetId());
        }
        std::vector<T*> result;
        for (const Guid& id : order.ids) {
            // Ids of objects removed since they were met find nothing here and are skipped.
            auto found = items.find(id);
            if (found != items.end()) {
                result.push_back(found->second);
            }
        }
        return result;
    }
    std::vector<OVEvent*> AllEvents()
    {
        // Calling this also registers new events under the title they have at that moment; a later
        // change of title does not move them.
        return InOrder(timeline.GetEvents(), eventOrder, [](const OVEvent* event) { return event->GetTitle(); });
    }
    std::vector<OVEntity*> AllEntities()
    {
        return InOrder(timeline.GetEntities(), entityOrder, [](const OVEntity* entity) { return entity->GetName(); });
    }

    OVTemplate& Template() const { return *timeline.GetMetaTemplate(); }
    // Draws afresh on each call, so two calls may give different axes; null when the template has
    // no range property.
    OVRangeProperty* Axis() { return Pick(ValuesOf(Template().GetRangeProperties())); }
    OVEvent* AnyEvent() { return Pick(AllEvents()); }
    // With no events left it gives a default Guid instead of failing, so edits that take only an
    // id need no test of their own.
    Guid EventId()
    {
        OVEvent* event = AnyEvent();
        return event ? event->GetId() : Guid();
    }
    OVEntity* AnyEntity() { return Pick(AllEntities()); }
    Guid EntityId()
    {
        OVEntity* entity = AnyEntity();
        return entity ? entity->GetId() : Guid();
    }
    std::string Ids()
    {
        // The draws are independent, so the comma-separated list may name the same event twice.
        std::string ids;
        for (int i = Between(1, 3); i > 0; --i) {
            ids += (ids.empty() ? "" : ",") + EventId().ToString();
        }
        return ids;
    }
    // A value near the event's start on the axis (the axis's unit: seconds or plain numbers).
    int64_t Near(const OVEvent* event, const OVRangeProperty* axis)
    {
        // A missing event, axis, value or position each lead to a base of 0, so callers may pass
        // what they have without testing it.
        const OVRangeValue* value = event && axis ? event->GetRangeValue(axis->GetId()) : nullptr;
        const int64_t base = value && value->GetPosition() ? value->GetPosition()->GetValue() : 0;
        // On a date axis with a base of 864000, a draw of -2 gives 864000 - 2 * 86400 = 691200,
        // two days earlier; on a number axis with a base of 10, a draw of 3 gives 13. A draw of 0
        // gives the base itself.
        return base + Between(-5, 5) * Unit(axis);
    }
    // A day in seconds for dates. A null axis is treated as plain numbers.
    static int64_t Unit(const OVRangeProperty* axis) { return axis && axis->GetType() == "date" ? 86400 : 1; }
    // The spans are texts because the edits that use them take text; each list has a zero span
    // among its choices.
    std::string SpanText(const OVRangeProperty* axis)
    {
        static const std::vector<std::string> dates = {"0", "1 day", "3 days", "2 weeks"};
        static const std::vector<std::string> numbers = {"0", "1", "4", "10"};
        return Pick(axis && axis->GetType() == "date" ? dates : numbers);
    }
    // The pool is small, so names, tags and titles soon repeat and edits meet values that are
    // already in use.
    std::string Word()
    {
        static const std::vector<std::string> words = {"alpha", "Beta", "gamma", "e", "an", "Delta", "end", "x y"};
        return Pick(words);
    }
    std::string Tag()
    {
        // Works on a copy, so adding the extra word does not touch the timeline. With six tags in
        // use, the word is picked one time in seven; it also makes sure there is something to pick
        // when there are no tags.
        std::vector<std::string> tags = timeline.GetTags();
        tags.push_back(Word());
        return Pick(tags);
    }

    void Events(std::string& said)
    {
        OVEvent* other = AnyEvent();
        // With no event to remove, creation is the only choice.
        if (Coin() || !other) {
            // Half the time CreateEvent is given a null axis. The position and span still need an
            // axis to be built on, so on falls back to the template's default range property while
            // axis itself is passed on as null.
            OVRangeProperty* axis = Coin() ? nullptr : Axis();
            OVRangeProperty* on = axis ? axis : Template().GetDefaultRangeProperty();
            // The same event serves as the parent here and as the base of the start position
            // below, so a nested event starts within five units of its parent's start on that
            // axis, when the parent has a position there.
            const Guid parent = Coin() && other ? other->GetId() : Guid();
            said = "CreateEvent";
            timeline.CreateEvent("New " + Word(), Pick(ValuesOf(Template().GetColors()))->GetName(), parent, Coin(),
                                 on->PositionFromValue(Near(other, on), 0), on->SpanFromValue(Between(0, 6) * Unit(on)),
                                 Json::Value(Json::objectValue), axis, Coin());
        } else {
            said = "RemoveEvent";
            timeline.RemoveEvent(other->GetId());
        }
    }

    void Content(std::string& said)
    {
        if (Coin()) {
            said = "SetEventTitle";
            timeline.SetEventTitle(EventId(), Word() + " " + Word());
        } else {
            said = "SetEventColor";
            timeline.SetEventColor(EventId(), Pick(ValuesOf(Template().GetColors()))->GetName());
        }
    }

    void Values(std::string& said)
    {
        // When nothing can be drawn the method returns with said untouched, and the step is
        // checked as one that must have changed nothing.
        OVProperty* property = Pick(ValuesOf(Template().GetProperties()));
        if (!property) {
            return;
        }
        // Texts are drawn without regard to the property's type, so a text may not suit the
        // property. CheckSequence accepts either outcome: a recorded step or an unchanged
        // timeline.
        static const std::vector<std::string> texts = {"", "0", "1", "42", "100", "50%", "yes", "no", "alpha"};
        if (Coin()) {
            said = "SetEventValueFromText " + property->GetName();
            timeline.SetEventValueFromText(EventId(), property->GetId(), Pick(texts));
        } else {
            said = "SetEventTextValue " + property->GetName();
            timeline.SetEventTextValue(EventId(), property->GetId(), Pick(texts));
        }
    }

    void Moves(std::string& said)
    {
        OVRangeProperty* axis = Axis();
        if (!axis) {
            return;
        }
        // Half the time an event whose place follows from its predecessors or children: placed
        // by hand, it is where a later undo must not reschedule it from.
        std::vector<OVEvent*> calculated;
        for (OVEvent* event : AllEvents()) {
            if (event->HasCalculatedPosition(axis->GetId())) {
                calculated.push_back(event);
            }
        }
        // Falls back to any event when the coin says so or when no position on this axis is
        // calculated.
        OVEvent* event = Coin() && !calculated.empty() ? Pick(calculated) : AnyEvent();
        if (!event) {
            return;
        }
        // Remembered for Dependencies and Nesting, which prefer such events. The set only steers
        // choices and is never cleaned: the id of an event removed later just matches nothing.
        placed.insert(event->GetId());
        switch (Draw(6)) {
            case 0:
                said = "MoveEventToValue";
                timeline.MoveEventToValue(event->GetId(), Near(event, axis), 0, axis);
                break;
            case 1:
                said = "ResizeEventToValue";
                // The value is drawn around the event's start, so the requested end may lie before
                // the start, on it or after it.
                timeline.ResizeEventToValue(event->GetId(), Near(event, axis), 0, axis);
                break;
            case 2:
                said = "SetEventSpanFromText";
                timeline.SetEventSpanFromText(event->GetId(), axis->GetId(), SpanText(axis));
                break;
            case 3:
                said = "MoveEventsByValue";
                // The shift is -3 to 3 units, for example -172800 for a draw of -2 on a date axis.
                // A draw of 0 asks for no shift at all.
                timeline.MoveEventsByValue(Ids(), static_cast<double>(Between(-3, 3) * Unit(axis)), axis);
                break;
            case 4:
                said = "ResizeEventsByValue";
                timeline.ResizeEventsByValue(Ids(), static_cast<double>(Between(-3, 3) * Unit(axis)), axis);
                break;
            default:
                said = "SetEventPosition";
                timeline.SetEventPosition(event->GetId(), axis->GetId(), static_cast<double>(Near(event, axis)), 0);
                break;
        }
    }

    void Dependencies(std::string& said)
    {
        OVRangeProperty* axis = Axis();
        if (!axis) {
            return;
        }
        std::vector<OVEventDependency*> onAxis;
        // Keeps only dependencies on the drawn axis, compared by pointer, because the edits below
        // pass that axis's id along with the dependency's events.
        for (OVEventDependency* dependency : timeline.GetEventDependencies()) {
            if (dependency->GetRangeProperty() == axis) {
                onAxis.push_back(dependency);
            }
        }
        // Most often one whose successor was placed by hand.
        std::vector<OVEventDependency*> ofPlaced;
        for (OVEventDependency* dependency : onAxis) {
            if (placed.count(dependency->GetSuccessor()->GetId())) {
                ofPlaced.push_back(dependency);
            }
        }
        // Three times in four a dependency with a successor in placed is taken if there is one;
        // otherwise any on the axis. If the axis has none, Pick gives null and the switch below
        // can only add one, as the other cases read existing.
        OVEventDependency* existing = Draw(4) != 0 && !ofPlaced.empty() ? Pick(ofPlaced) : Pick(onAxis);
        switch (existing ? Draw(4) : 0) {
            case 0:
                said = "AddDependency";
                // Both events are drawn independently, so the call may name the same event twice,
                // a pair already tied or a pair that closes a loop.
                timeline.AddDependency(EventId(), axis->GetId(), EventId(), SpanText(axis), Coin());
                break;
            case 1:
                said = "RemovePredecessorDependency";
                timeline.RemovePredecessorDependency(existing->GetSuccessor()->GetId(), axis->GetId(),
                                                     existing->GetPredecessor()->GetId());
                break;
            case 2:
                said = "RemoveAllPredecessors";
                timeline.RemoveAllPredecessors(existing->GetSuccessor()->GetId(), axis->GetId());
                break;
            default:
                said = "AddSuccessorDependency (update)";
                // Names a pair that is already tied, with a newly drawn span, so the call meets an
                // existing dependency instead of a new pair.
                timeline.AddSuccessorDependency(existing->GetPredecessor()->GetId(), axis->GetId(),
                                                existing->GetSuccessor()->GetId(), SpanText(axis), Coin());
                break;
        }
    }

    void Nesting(std::string& said)
    {
        // Half the time a child leaves its parent, one placed by hand when there is one: the
        // parent refits, which undo must not do again.
        std::vector<OVEvent*> children;
        // What counts here is that the parent is in placed, not the child: moving such a child
        // away is what changes the parent's contents.
        for (OVEvent* candidate : AllEvents()) {
            if (candidate->GetParent() && placed.count(candidate->GetParent()->GetId())) {
                children.push_back(candidate);
            }
        }
        // Runs to effect only when the first loop found nothing, and then adds a single event, the
        // first nested one in the lasting order, because children is no longer empty after that.
        for (OVEvent* candidate : AllEvents()) {
            if (candidate->GetParent() && children.empty()) {
                children.push_back(candidate);
            }
        }
        // Three times in four the event is one that has a parent. The new parent is drawn without
        // regard to it, so it may be the event itself or one of its descendants.
        const Guid event = Draw(4) != 0 && !children.empty() ? Pick(children)->GetId() : EventId();
        const Guid parent = EventId();
        switch (Draw(4)) {
            case 0:
                said = "MoveEventUnderParent";
                timeline.MoveEventUnderParent(event, parent, Axis());
                break;
            case 1:
                said = "SetEventParent";
                timeline.SetEventParent({event}, parent, Coin());
                break;
            case 2:
                said = "MoveEventsToParent";
                // A default Guid in place of the parent is also tried, half of the time.
                timeline.MoveEventsToParent(Ids(), Coin() ? parent : Guid(), Coin());
                break;
            default:
                said = "DetachEventFromParent";
                timeline.DetachEventFromParent(event);
                break;
        }
    }

    void Entities(std::string& said)
    {
        OVEntity* entity = AnyEntity();
        // Without an entity only creation is possible; the other cases follow the pointer.
        switch (entity ? Draw(9) : 0) {
            // The braces give type its own scope; without them the jump to a later case label
            // would cross its initialisation, which C++ does not allow.
            case 0: {
                OVEntityType* type = Pick(ValuesOf(Template().GetTypes()));
                if (type) {
                    said = "CreateEntity";
                    // The number makes repeated names rarer here than Word alone would, which
                    // helps InOrder tell new entities apart by name.
                    timeline.CreateEntity(Word() + " " + std::to_string(Between(0, 999)), type->GetId());
                }
                break;
            }
            case 1:
                said = "SetEntityName";
                timeline.SetEntityName(entity->GetId(), Word());
                break;
            case 2:
                said = "SetEntityCreateEvent";
                timeline.SetEntityCreateEvent(entity->GetId(), EventId(),
                                              SpanText(Template().GetDefaultRangeProperty()), Coin());
                break;
            case 3:
                said = "SetEntityDestroyEvent";
                timeline.SetEntityDestroyEvent(entity->GetId(), EventId(),
                                               SpanText(Template().GetDefaultRangeProperty()), Coin());
                break;
            case 4:
                said = "ClearEntityCreateEvent";
                timeline.ClearEntityCreateEvent(entity->GetId());
                break;
            case 5:
                said = "RemoveEntity";
                timeline.RemoveEntity(entity->GetId());
                break;
            case 6:
                said = "MoveEntityToPositionOfEntity";
                // The second entity is drawn separately and may be the same one.
                timeline.MoveEntityToPositionOfEntity(entity->GetId(), EntityId());
                break;
            case 7:
                said = "SetEntityNotes";
                timeline.SetEntityNotes(entity->GetId(), Word());
                break;
            default:
                said = "SetEntityColor";
                timeline.SetEntityColor(entity->GetId(), Pick(ValuesOf(Template().GetColors()))->GetName());
                break;
        }
    }

    void Relationships(std::string& said)
    {
        OVEntity* entity = AnyEntity();
        if (!entity || !entity->GetEntityType()) {
            return;
        }
        // Null when the entity's type has no roles, hence the tests in the two cases that use it;
        // the others do not need a role.
        OVRole* role = Pick(ValuesOf(entity->GetEntityType()->GetRoles()));
        switch (Draw(6)) {
            case 0:
                if (role) {
                    said = "AddRelationship";
                    timeline.AddRelationship(EventId(), entity->GetId(), role->GetId(),
                                             static_cast<double>(Between(0, 100)));
                }
                break;
            case 1: {
                // Gathers events that are related to this entity, so that the removal usually has
                // something to remove. If there are none, the call is still made with any event.
                std::vector<OVEvent*> related;
                for (OVEvent* event : AllEvents()) {
                    if (entity->GetRelationship(event->GetId())) {
                        related.push_back(event);
                    }
                }
                OVEvent* event = Pick(related);
                said = "RemoveRelationship";
                timeline.RemoveRelationship(event ? event->GetId() : EventId(), entity->GetId());
                break;
            }
            case 2:
                said = "MoveEventsToLane";
                timeline.MoveEventsToLane(Ids(), entity->GetId());
                break;
            case 3:
                said = "CopyEventsToLane";
                timeline.CopyEventsToLane(Ids(), entity->GetId());
                break;
            case 4:
                if (role) {
                    said = "RemoveRoleFromEvents";
                    timeline.RemoveRoleFromEvents(Ids(), role->GetId());
                }
                break;
            default:
                said = "RemoveEventsFromLaneType";
                timeline.RemoveEventsFromLaneType(Ids(), entity->GetEntityType()->GetId());
                break;
        }
    }

    void Tags(std::string& said)
    {
        switch (Draw(5)) {
            case 0:
                said = "AddEventTag";
                timeline.AddEventTag(EventId(), Tag());
                break;
            case 1: {
                OVEvent* event = AnyEvent();
                if (event) {
                    said = "RemoveEventTag";
                    // An event without tags still gets the call, with the empty string that Pick
                    // gives.
                    timeline.RemoveEventTag(event->GetId(), Pick(event->GetTags()));
                }
                break;
            }
            case 2:
                said = "RemoveTagFromAllEvents";
                timeline.RemoveTagFromAllEvents(Tag());
                break;
            case 3:
                said = "RenameTag";
                // The added letter makes a text outside Word's pool, such as "alphas", while Tag
                // mostly gives a tag in use.
                timeline.RenameTag(Word() + "s", Tag());
                break;
            default:
                said = "SetEventTags";
                // The two tags are drawn separately, so the list may hold the same tag twice.
                timeline.SetEventTags(EventId(), {Tag(), Tag()});
                break;
        }
    }

    void Filters(std::string& said)
    {
        const std::vector<std::string> saved = timeline.GetSavedFilterNames();
        const OVFilter* current = timeline.GetCurrentFilter();
        // A missing filter and one without items both count as 0. Beyond that, the cases that load
        // or delete a saved filter are drawn only when there is a saved name to pick, which is why
        // the range is 3 or 5.
        const size_t items = current ? current->GetConditionItems().size() : 0;
        // Without a current filter only adding an item can change anything.
        switch (items == 0 ? 0 : Draw(saved.empty() ? 3 : 5)) {
            case 0:
                said = "AddFilterItem";
                timeline.AddFilterItem(Pick(std::vector<std::string>{"", "AND", "OR", "AND NOT"}), "Tag", Tag());
                break;
            case 1:
                said = "RemoveFilterItem";
                // The index is in range because this case is reached only with at least one item.
                timeline.RemoveFilterItem(current->GetConditionItems()[Draw(items)].id);
                break;
            case 2:
                said = "SaveFilterWithName";
                timeline.SaveFilterWithName(Word());
                break;
            case 3:
                said = "LoadSavedFilter";
                timeline.LoadSavedFilter(Pick(saved));
                break;
            default:
                said = "DeleteSavedFilter";
                timeline.DeleteSavedFilter(Pick(saved));
                break;
        }
    }

    void Bookmarks(std::string& said)
    {
        // Bookmarks go through InOrder with an order of their own, for the same reason as events
        // and entities.
        OVBookmark* bookmark = Pick(InOrder(timeline.GetBookmarks(), bookmarkOrder,
                                            [](const OVBookmark* bookmark) { return bookmark->GetName(); }));
        if (bookmark && Coin()) {
            said = "RemoveBookmark";
            timeline.RemoveBookmark(bookmark->GetId());
        } else {
            said = "CreateBookmark";
            timeline.CreateBookmark(Word(), Between(-1000000, 1000000), 1.5);
        }
    }

    void Sorting(std::string& said)
    {
        static const std::vector<std::string> modes = {"age", "firstAppearance", "frequency", "name"};
        OVEntityType* type = Pick(ValuesOf(Template().GetTypes()));
        // With a type at hand the odds are 1/4 for renumbering and 3/8 for each kind of sorting;
        // without one, sorting covers all entities.
        if (Draw(4) == 0) {
            said = "RenumberDisplayIds";
            timeline.RenumberDisplayIds();
        } else if (type && Coin()) {
            said = "SortEntitiesOfType";
            timeline.SortEntitiesOfType(type->GetId(), Pick(modes));
        } else {
            said = "SortAllEntities";
            timeline.SortAllEntities(Pick(modes));
        }
    }

    void Links(std::string& said)
    {
        std::vector<OVEvent*> linked;
        for (OVEvent* event : AllEvents()) {
            if (!event->GetExternalLinks().empty()) {
                linked.push_back(event);
            }
        }
        // Events with links are favoured because a random event may have none, and then only
        // adding is possible.
        OVEvent* event = Coin() && !linked.empty() ? Pick(linked) : AnyEvent();
        if (!event) {
            return;
        }
        const std::vector<OVExternalLink*>& links = event->GetExternalLinks();
        if (!links.empty() && Coin()) {
            said = "RemoveEventLink";
            // The link is picked by its place in the event's list, so the random Guids given to
            // new links do not affect which one a seed chooses. Its id is read before the call
            // starts to change the list.
            timeline.RemoveEventLink(event->GetId(), links[Draw(links.size())]->GetId());
        } else {
            said = "AddEventLink";
            timeline.AddEventLink(event->GetId(), Guid::NewGuid(), "https://example.invalid/" + Word(), "", Word());
        }
    }

    void TemplateEdits(std::string& said)
    {
        // These edits can shrink the template for the rest of the run, so later steps may find
        // fewer types, roles, properties and axes to draw from.
        OVEntityType* type = Pick(ValuesOf(Template().GetTypes()));
        switch (Draw(7)) {
            case 0:
                said = "AddNamedColor";
                timeline.AddNamedColor(Word(), "#336699");
                break;
            case 1:
                said = "RemoveNamedColor";
                timeline.RemoveNamedColor(Pick(ValuesOf(Template().GetColors())));
                break;
            case 2:
                said = "RemoveProperty";
                timeline.RemoveProperty(Pick(ValuesOf(Template().GetProperties())));
                break;
            case 3:
                if (type) {
                    said = "RemoveRole";
                    timeline.RemoveRole(type, Pick(ValuesOf(type->GetRoles())));
                }
                break;
            case 4:
                said = "RemoveEntityType";
                timeline.RemoveEntityType(type);
                break;
            case 5: {
                // Drawn separately from type, so a type may be asked to move to its own position.
                OVEntityType* other = Pick(ValuesOf(Template().GetTypes()));
                if (type && other) {
                    said = "MoveEntityTypeToPositionOfEntityType";
                    timeline.MoveEntityTypeToPositionOfEntityType(type->GetName(), other->GetName());
                }
                break;
            }
            default:
                said = "RemoveRangeProperty";
                timeline.RemoveRangeProperty(Axis());
                break;
        }
    }

    void FindAndReplace(std::string& said)
    {
        said = "FindAndReplace";
        // The short search texts occur in many of Word's texts: "a" is in "alpha", "gamma" and
        // "Delta". The replacement may itself contain the search text, as when "e" becomes "Beta".
        // The five flags are drawn independently, giving 32 combinations.
        timeline.FindAndReplace(Pick(std::vector<std::string>{"e", "a", "an", "Beta", "x"}), Word(), Coin(), Coin(),
                                Coin(), Coin(), Coin());
    }

    OVTimeline& timeline;
    // One engine feeds every choice, so adding, removing or reordering a draw anywhere changes all
    // the later edits of a given seed.
    std::mt19937_64 random;
    // The three orders last as long as the sequence, because what was met in earlier steps decides
    // the order in later ones.
    Order eventOrder;
    Order entityOrder;
    Order bookmarkOrder;
    // Events placed or resized by hand.
    std::set<Guid> placed;
};

struct SequenceRun {
    const char* templateFile;
    // Seeds both the generated timeline and the edits made on it.
    uint64_t seed;
};

// Returns void because the ASSERT macros leave the function with a plain return.
void CheckSequence(const SequenceRun& run)
{
    OVDocumentError error;
    std::unique_ptr<XmlDocument> document =
        XmlDocument::ReadFile(std::string(ORVEL_SOURCE_DIR) + "/web/" + run.templateFile, error);
    ASSERT_TRUE(document) << error.message;
    TimelineGeneratorOptions options;
    // The options ask for nested events, values, tags, entities, relationships and dependencies
    // from the start, so that the edit families have something to work on in the first steps.
    options.seed = run.seed;
    options.shape = {3, 2, 2};
    options.valuesPerEvent = 3;
    options.distinctTags = 6;
    options.entities = 5;
    options.relationshipsPerEntity = 3;
    options.dependencyChains = 2;
    options.chainLength = 3;
    options.dependencyLadders = 1;
    std::unique_ptr<OVTimeline> generated = TimelineGenerator::Generate(*document->GetRoot(), options, error);
    ASSERT_TRUE(generated) << error.message;
    // Opened as the document opens its file, then edited as the document edits it.
    std::unique_ptr<OVTimeline> timeline = OVTimeline::FromJson(generated->ToJson(""), "", "", error);
    ASSERT_TRUE(timeline) << error.message;
    UndoManager undo;
    undo.EnableRecording();
    // Attached only after loading, so building the timeline leaves no undo steps. The check at the
    // end that nothing is left to undo depends on this.
    timeline->SetUndoManager(&undo);

    Sequence sequence(*timeline, run.seed);
    // Always one entry longer than steps: states[i] is the timeline before steps[i] and states[i +
    // 1] the one after it.
    std::vector<Json::Value> states = {Saved(*timeline)};
    std::vector<std::string> steps;
    for (int i = 0; i < kSteps; ++i) {
        std::string said = "nothing";
        // Compared after the edit to tell whether the group was recorded as an undo step.
        const int32_t before = undo.GetChangesSinceSave();
        // The group joins whatever actions one edit records into a single step, so one Undo call
        // takes back the whole edit.
        undo.BeginGroup("Edit");
        sequence.Edit(said);
        undo.EndGroup();
        const Json::Value state = Saved(*timeline);
        if (undo.GetChangesSinceSave() == before) {
            // No undo step: then nothing may have changed either.
            ASSERT_TRUE(state == states.back())
                << "step " << i << " " << said << " changed the timeline without an undo step\n"
                << FirstDifference(states.back(), state);
            // Leaves both lists alone so that they stay in line with the undo stack. If 3 of the
            // 40 tries record nothing, there are 37 steps and 38 states. The step numbers in the
            // undo and redo messages therefore count recorded steps only, while the message above
            // counts tries.
            continue;
        }
        states.push_back(state);
        steps.push_back(said);
    }
    // Counts down from the size to 1 and uses i - 1, since an unsigned index could never fall
    // below 0 to end the loop.
    for (size_t i = steps.size(); i > 0; --i) {
        ASSERT_TRUE(undo.CanUndo());
        undo.Undo();
        const Json::Value state = Saved(*timeline);
        // Compared inside ASSERT_TRUE, as ASSERT_EQ would print both whole values when it fails.
        ASSERT_TRUE(state == states[i - 1]) << "undoing step " << i - 1 << " " << steps[i - 1] << "\n"
                                            << FirstDifference(states[i - 1], state);
    }
    // Anything left here would be an undo step that the loop above did not count as an edit.
    EXPECT_FALSE(undo.CanUndo());
    // Starts from states[0], where the undo pass ended, so redoing step i - 1 must arrive at
    // states[i].
    for (size_t i = 1; i <= steps.size(); ++i) {
        ASSERT_TRUE(undo.CanRedo());
        undo.Redo();
        const Json::Value state = Saved(*timeline);
        ASSERT_TRUE(state == states[i]) << "redoing step " << i - 1 << " " << steps[i - 1] << "\n"
                                        << FirstDifference(states[i], state);
    }
    EXPECT_FALSE(undo.CanRedo());
}

TEST(TimelineUndoSequence, UndoAndRedoGiveTheSavedTimelineOfEveryStep)
{
    const SequenceRun runs[] = {
        {"Fiction.xml", 1}, {"Project Management.xml", 2}, {"Number Line.xml", 3}, {"Screenplay.xml", 6}};
    for (const SequenceRun& run : runs) {
        // Adds the template and seed to failures reported from inside CheckSequence, whose own
        // messages do not name them.
        SCOPED_TRACE(std::string(run.templateFile) + " seed " + std::to_string(run.seed));
        // A failed ASSERT leaves only CheckSequence, so the remaining templates are still run.
        CheckSequence(run);
    }
}

}  // namespace
