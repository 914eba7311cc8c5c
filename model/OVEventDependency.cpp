/*
 * Loads, saves and checks the links that make one event follow another on a range property. The
 * JSON and XML readers resolve the range property and both events through the timeline, so these
 * must be loaded first, and then hand the filled dependency to a shared registration step. That
 * step asks the timeline whether the link is allowed before it enters it in both events, with undo
 * recording off until it has succeeded. The loop test walks children, parents and existing
 * successors and changes nothing.
 */
#include "model/OVEventDependency.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "foundation/OVDocumentError.h"
#include "foundation/XmlElement.h"
#include "model/OVEvent.h"
#include "model/OVTimelineLookup.h"
#include "template/OVDateRangeSpan.h"
#include "template/OVIntegerRangeSpan.h"
#include "template/OVRangeProperty.h"
#include "template/OVTemplate.h"
#include "template/TemplateReading.h"

namespace {

const char* const kLoopLine = "Prevented dependency loop being loaded by timeline";

// A zero span of the range property's kind.
std::unique_ptr<OVRangeSpan> ZeroSpan(const OVRangeProperty& rangeProperty)
{
    // Every type other than "date" gets an integer span, the same split JsonOffset makes when it
    // picks a reader.
    if (rangeProperty.GetType() == "date") {
        return OVDateRangeSpan_Auto::Create(OVTimeSpan());
    }
    return OVIntegerRangeSpan_Auto::Create(0);
}

// A JSON offset read by the range property's type; a zero span when absent or unreadable (the
// span reader's failure does not fail the dependency, so its record is a private one).
std::unique_ptr<OVRangeSpan> JsonOffset(const Json::Value* member, const OVRangeProperty& rangeProperty,
                                        OVTimelineLookup& timeline, int32_t fileVersion)
{
    std::unique_ptr<OVRangeSpan> offset;
    if (member) {
        OVDocumentError spanError;
        const OVTemplate* metaTemplate = timeline.GetMetaTemplate();
        if (rangeProperty.GetType() == "date") {
            offset = OVDateRangeSpan::FromJson(*member, metaTemplate, fileVersion, spanError);
        } else {
            offset = OVIntegerRangeSpan::FromJson(*member, metaTemplate, fileVersion, spanError);
        }
    }
    // std::move is needed because `offset` is a named variable: the conditional would otherwise
    // try to copy the unique_ptr, which does not compile.
    return offset ? std::move(offset) : ZeroSpan(rangeProperty);
}

// The events one loop test has reached. Most tests reach a handful, which a short list holds
// without allocating (a file's load makes one test per dependency); a longer walk moves them into
// a table.
class ReachedEvents {
public:
    // True when `event` was not there yet.
    bool Insert(const OVEvent* event)
    {
        if (Contains(event)) {
            return false;
        }
        // The first 16 distinct events go into the array; the 17th is the first to need the table.
        if (count < listed.size()) {
            listed[count++] = event;
            return true;
        }
        if (table.empty()) {
            // All 16 listed events must move at once, because Contains looks at nothing but the
            // table as soon as it has an entry.
            table.insert(listed.begin(), listed.end());
        }
        table.insert(event);
        return true;
    }
    bool Contains(const OVEvent* event) const
    {
        // A non-empty table is the sign that the walk has outgrown the array. There is no separate
        // flag to keep in step.
        if (!table.empty()) {
            return table.count(event) != 0;
        }
        // The search stops at `count`, since the slots after it hold null and not events.
        return std::find(listed.begin(), listed.begin() + static_cast<std::ptrdiff_t>(count), event) !=
               listed.begin() + static_cast<std::ptrdiff_t>(count);
    }

private:
    std::array<const OVEvent*, 16> listed{};
    size_t count = 0;
    std::unordered_set<const OVEvent*> table;
};

}  // namespace

std::unique_ptr<OVEventDependency> OVEventDependency::FromJson(const Json::Value& object, OVTimelineLookup& timeline,
                                                               int32_t fileVersion, OVDocumentError& error)
{
    std::unique_ptr<OVEventDependency> made(new OVEventDependency());
    // Stays off while the setters below fill the new object. Register turns it on once the link is
    // accepted.
    made->recordUndo = false;
    // Only members this reader does not know are kept: the writer rewrites its own, and a copy
    // of the whole object would hold every dependency of a file twice. The members are taken
    // in one walk of the object, listed in their byte order.
    enum Member : size_t { kAddToEnd, kOffset, kPredecessor, kRangeProperty, kSuccessor, kMemberCount };
    // The Member values index this table and `members` alike, so a new name needs its enumerator
    // at the same place in both lists.
    static constexpr std::string_view kMembers[kMemberCount] = {"addToEnd", "offset", "predecessor", "rangeProperty",
                                                                "successor"};
    const Json::Value* members[kMemberCount];
    TemplateReading::SplitMembers(object, kMembers, kMemberCount, members, made->storedJson);
    // The other two members are optional: a missing offset becomes a zero span and a missing
    // addToEnd becomes true.
    for (Member required : {kPredecessor, kSuccessor, kRangeProperty}) {
        if (!members[required]) {
            TemplateReading::Fail(error, TemplateReading::kJsonError,
                                  "EventDependency does not have a " + std::string(kMembers[required]));
            return nullptr;
        }
    }
    const OVTemplate* metaTemplate = timeline.GetMetaTemplate();
    // Without a template the lookup gives null, so that case ends in the same error as an unknown
    // range property.
    OVRangeProperty* rangeProperty =
        metaTemplate ? metaTemplate->GetRangeProperty(timeline.TemplateGuidOf(members[kRangeProperty])) : nullptr;
    if (!rangeProperty) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "EventDependency has an invalid rangeProperty");
        return nullptr;
    }
    OVEvent* predecessor = timeline.GetEvent(TemplateReading::GuidOf(members[kPredecessor]));
    if (!predecessor) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "EventDependency has an invalid predecessor");
        return nullptr;
    }
    OVEvent* successor = timeline.GetEvent(TemplateReading::GuidOf(members[kSuccessor]));
    if (!successor) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "EventDependency has an invalid successor");
        return nullptr;
    }
    // The setters run only after all lookups have succeeded. A failure above thus discards `made`
    // alone, with neither event holding a pointer to it.
    made->SetOffsetOwned(JsonOffset(members[kOffset], *rangeProperty, timeline, fileVersion));
    made->SetPredecessor(predecessor);
    made->SetSuccessor(successor);
    made->SetRangeProperty(rangeProperty);
    made->SetAddToEnd(TemplateReading::BoolOf(members[kAddToEnd], true));
    return Register(std::move(made), timeline);
}

std::unique_ptr<OVEventDependency> OVEventDependency::FromXml(const XmlElement& element, OVTimelineLookup& timeline,
                                                              int32_t fileVersion, OVDocumentError& error)
{
    std::unique_ptr<OVEventDependency> made(new OVEventDependency());
    made->recordUndo = false;
    const OVTemplate* metaTemplate = timeline.GetMetaTemplate();

    const XmlElement* rangeElement = element.FindChild("RangeProperty");
    if (!rangeElement) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVEventDependency missing RangeProperty element");
        return nullptr;
    }
    // XML names the range property by its text, not by an id as in JSON, so a file whose name no
    // longer matches the template fails here.
    OVRangeProperty* rangeProperty =
        metaTemplate ? metaTemplate->GetRangePropertyByName(rangeElement->GetText()) : nullptr;
    if (!rangeProperty) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVEventDependency invalid RangeProperty element");
        return nullptr;
    }
    // Stricter than the JSON reader: AddToEnd and Offset must both be present, and no defaults
    // stand in for them.
    const XmlElement* addToEnd = element.FindChild("AddToEnd");
    if (!addToEnd) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVEventDependency missing AddToEnd element");
        return nullptr;
    }
    const XmlElement* offsetElement = element.FindChild("Offset");
    if (!offsetElement) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVEventDependency missing Offset element");
        return nullptr;
    }
    std::unique_ptr<OVRangeSpan> offset;
    // Collects the span reader's own message, which is not passed on; the caller gets the general
    // Offset error below.
    OVDocumentError spanError;
    const std::string type = rangeProperty->GetType();
    if (type == "date") {
        offset = OVDateRangeSpan::FromXml(*offsetElement, metaTemplate, fileVersion, spanError);
    } else if (type == "integer") {
        // A type that is neither "date" nor "integer" leaves `offset` null and is rejected below,
        // as is an offset that cannot be read. The JSON reader falls back to a zero span where
        // this one fails.
        offset = OVIntegerRangeSpan::FromXml(*offsetElement, metaTemplate, fileVersion, spanError);
    }
    if (!offset) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVEventDependency contains invalid Offset element");
        return nullptr;
    }
    // A GUID element names the event; an older file's integer id goes through the legacy map.
    auto eventId = [&](const char* guidName, const char* numberName, Guid& id) {
        // The GUID element wins when both forms are present. False means that neither exists and
        // `id` was left alone; whether the id belongs to an event is checked later, by GetEvent.
        if (const XmlElement* guid = element.FindChild(guidName)) {
            id = guid->GetGuid();
            return true;
        }
        if (const XmlElement* number = element.FindChild(numberName)) {
            id = timeline.GetLegacyObjectGuid(number->GetInt());
            return true;
        }
        return false;
    };
    Guid predecessorId;
    if (!eventId("PredecessorGUID", "Predecessor", predecessorId)) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVEventDependency missing Predecessor element");
        return nullptr;
    }
    Guid successorId;
    if (!eventId("SuccessorGUID", "Successor", successorId)) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVEventDependency missing Successor element");
        return nullptr;
    }
    OVEvent* predecessor = timeline.GetEvent(predecessorId);
    if (!predecessor) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "EventDependency has an invalid predecessor");
        return nullptr;
    }
    OVEvent* successor = timeline.GetEvent(successorId);
    if (!successor) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "EventDependency has an invalid successor");
        return nullptr;
    }
    made->SetOffsetOwned(std::move(offset));
    made->SetPredecessor(predecessor);
    made->SetSuccessor(successor);
    made->SetRangeProperty(rangeProperty);
    made->SetAddToEnd(addToEnd->GetBool());
    return Register(std::move(made), timeline);
}

// Expects both events and the range property to be set, as it dereferences them unchecked. A
// refused link also returns null, but without an entry in the reader's `error`: the dependency is
// dropped and only a line on standard output tells of it.
std::unique_ptr<OVEventDependency> OVEventDependency::Register(std::unique_ptr<OVEventDependency> made,
                                                               OVTimelineLookup& timeline)
{
    // Asked before the events list the new link, so the answer concerns the links already there,
    // and a refusal has nothing to undo.
    if (!timeline.CanAddDependency(made->predecessor->GetId(), made->successor->GetId(),
                                   made->rangeProperty->GetId())) {
        std::fputs(kLoopLine, stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        return nullptr;
    }
    // The events receive plain pointers while the returned unique_ptr keeps ownership. The caller
    // must keep the dependency alive for as long as either event lists it, since CanLink follows
    // these pointers.
    made->predecessor->AddSuccessor(made.get());
    made->successor->AddPredecessor(made.get());
    made->recordUndo = true;
    return made;
}

// Writes into storedJson although it is const, so the same dependency must not be saved from two
// threads at once. Members the reader did not know are still in there and go out again with the
// known ones.
Json::Value OVEventDependency::ToJson(const std::string& documentPath) const
{
    // Named members can only be set on an object, so any other kind of stored value is replaced by
    // an empty one.
    if (!storedJson.isObject()) {
        storedJson = Json::Value(Json::objectValue);
    }
    // A missing event is written as a default Guid, which keeps the member present; FromJson
    // rejects a record that lacks it.
    storedJson["predecessor"] = predecessor ? predecessor->GetId().ToString() : Guid().ToString();
    storedJson["successor"] = successor ? successor->GetId().ToString() : Guid().ToString();
    storedJson["rangeProperty"] = rangeProperty ? rangeProperty->GetId().ToString() : Guid().ToString();
    if (offset) {
        storedJson["offset"] = offset->ToJson(documentPath);
    }
    storedJson["addToEnd"] = addToEnd;
    return storedJson;
}

std::unique_ptr<XmlElement> OVEventDependency::ToXml(const std::string& documentPath) const
{
    std::unique_ptr<XmlElement> element = XmlElement::Create("EventDependency");
    if (offset) {
        std::unique_ptr<XmlElement> child = offset->ToXml(documentPath);
        // FromXml looks for the span under this name, whatever name the span gave its own element.
        child->SetName("Offset");
        element->AddChild(std::move(child));
    }
    element->AddChild(XmlElement::Create("PredecessorGUID", predecessor ? predecessor->GetId() : Guid()));
    element->AddChild(XmlElement::Create("SuccessorGUID", successor ? successor->GetId() : Guid()));
    // Written by name because FromXml finds the range property by name; an id here could not be
    // read back.
    element->AddChild(XmlElement::Create("RangeProperty", rangeProperty ? rangeProperty->GetName() : std::string()));
    element->AddChild(XmlElement::Create("AddToEnd", addToEnd));
    return element;
}

void OVEventDependency::ToUIJson(Json::Value& target) const
{
    // Joins display id and title, so id "3" and title "Design" give "3. Design". A missing event
    // leaves just the separator.
    auto title = [](const OVEvent* event) {
        return event ? event->GetDisplayId() + ". " + event->GetTitle() : std::string(". ");
    };
    target["predecessorId"] = predecessor ? predecessor->GetId().ToString() : Guid().ToString();
    target["successorId"] = successor ? successor->GetId().ToString() : Guid().ToString();
    target["predecessorTitle"] = title(predecessor);
    target["successorTitle"] = title(successor);
    target["rangePropertyId"] = rangeProperty ? rangeProperty->GetId().ToString() : Guid().ToString();
    // Stays an empty array when there is no offset, so the "offset" member is present either way.
    Json::Value spanArray(Json::arrayValue);
    if (offset) {
        offset->AppendUIJson(spanArray);
    }
    target["offset"] = spanArray;
    target["addToEnd"] = addToEnd;
}

// Tells whether successor may follow predecessor without a loop. extraParent and extraChild
// describe a parent-child pair to be treated as if already in the tree; without an extraChild the
// tree is taken as it stands. For extraChild the walk climbs to extraParent instead of its current
// parent, though the current parent's child list is still followed.
bool OVEventDependency::CanLink(const OVEvent& predecessor, const OVEvent& successor, const Guid& rangePropertyId,
                                const OVEvent* extraParent, const OVEvent* extraChild)
{
    // The predecessor's subtree: a successor that reaches any of it would move it, and a moved
    // child reschedules its parent.
    ReachedEvents subtree;
    std::vector<const OVEvent*> pending{&predecessor};
    while (!pending.empty()) {
        const OVEvent* event = pending.back();
        pending.pop_back();
        // An event can be pushed twice, through the tree and through the extra pair; the second
        // arrival stops here.
        if (!subtree.Insert(event)) {
            continue;
        }
        for (const auto& [childId, child] : event->GetChildren()) {
            pending.push_back(child);
        }
        if (event == extraParent && extraChild) {
            pending.push_back(extraChild);
        }
    }
    // Everything the successor moves: its successors on the range property and its children,
    // and the parents that refit around a moved child (which move their own successors and
    // parents, but not their other children). Each event is visited once for each way of being
    // reached (walking every path is exponential on dense graphs).
    auto parentOf = [&](const OVEvent* event) { return event == extraChild ? extraParent : event->GetParent(); };
    ReachedEvents moved;
    ReachedEvents refitted;
    // The flag tells how an event is reached: true when it moves as a whole and takes its children
    // along, false when it is only refitted around a moved child.
    std::vector<std::pair<const OVEvent*, bool>> reach{{&successor, true}};
    while (!reach.empty()) {
        const auto [event, carried] = reach.back();
        reach.pop_back();
        // A carried visit covers all that a refit does, so an event in `moved` is finished. One
        // only refitted so far may still come back as carried, because its children have not been
        // walked. Hence no event is expanded more than twice, which also ends the walk if the
        // links already contain a loop.
        if (moved.Contains(event) || !(carried ? moved : refitted).Insert(event)) {
            continue;
        }
        // If Design already leads to Build, a test of Build as predecessor and Design as successor
        // goes from Design to Build, finds it in the subtree and refuses. A successor that is the
        // predecessor itself or lies below it is refused on the first step.
        if (subtree.Contains(event)) {
            return false;
        }
        // Only links on the same range property are followed; a chain through another one does not
        // count as a loop.
        for (const OVEventDependency* dependency : event->SuccessorList(rangePropertyId)) {
            if (dependency->GetSuccessor()) {
                reach.emplace_back(dependency->GetSuccessor(), true);
            }
        }
        // A refitted parent does not lead down to its other children. If it did, linking two
        // siblings would always be refused: the successor would reach the shared parent and
        // through it the predecessor.
        if (carried) {
            for (const auto& [childId, child] : event->GetChildren()) {
                reach.emplace_back(child, true);
            }
            if (event == extraParent && extraChild) {
                reach.emplace_back(extraChild, true);
            }
        }
        // Climbing finds loops that pass through a parent. If Phase leads to Review, a link from
        // Review to a child of Phase is refused: the child refits Phase, and Phase moves Review. A
        // null parent ends the climb at the root.
        if (const OVEvent* parent = parentOf(event)) {
            reach.emplace_back(parent, false);
        }
    }
    return true;
}
