#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "foundation/FLData.h"
#include "foundation/JsonSerializable.h"
#include "model/OVEvent_Auto.h"

struct OVDocumentError;
class OVEntityType;
class OVEventDependency;
class OVProperty;
class OVRangePosition;
class OVRangeProperty;
class OVRangeSpan;
class OVRole;
class OVTimelineLookup;
class StyledJsonWriter;
class XmlElement;

// An event of a timeline: its JSON, version-2 XML and page forms, tags and lookups.
class OVEvent : public OVEvent_Auto, public JsonSerializable {
public:
    ~OVEvent() override;

    // Null with code 3 and a message when "guid" or "rangeValues" is missing or unusable.
    // Unreadable values are left out. Members this reader does not know stay in storedJson.
    // The document path and working folder are for the event's files (image, attachments,
    // links), read with those parts.
    static std::unique_ptr<OVEvent> FromJson(const Json::Value& object, OVTimelineLookup& timeline,
                                             const std::string& documentPath, const std::string& workingFolder,
                                             int32_t fileVersion, OVDocumentError& error);
    // The same, shared from the start: the event and its owners' count take one heap block, not
    // two (the timeline's reader hands every event to its shared collection).
    static std::shared_ptr<OVEvent> SharedFromJson(const Json::Value& object, OVTimelineLookup& timeline,
                                                   const std::string& documentPath, const std::string& workingFolder,
                                                   int32_t fileVersion, OVDocumentError& error);
    // Null with code 4 when "Title", "Color", the identity or "RangeValues" is missing, the
    // colour unknown, or a value or range value unreadable.
    static std::unique_ptr<OVEvent> FromXml(const XmlElement& element, OVTimelineLookup& timeline,
                                            const std::string& documentPath, const std::string& workingFolder,
                                            int32_t fileVersion, OVDocumentError& error);

    // An event without a colour writes no "color" (a reader then gives it the first colour).
    Json::Value ToJson(const std::string& documentPath) const override;
    // ToJson's object written straight to `writer`, without making the value.
    void WriteStyledJson(StyledJsonWriter& writer, const std::string& documentPath) const;
    // An event without a colour writes the name of its timeline's first colour, or an empty
    // "Color" when there is none, so the file stays readable.
    std::unique_ptr<XmlElement> ToXml(const std::string& documentPath) const override;
    // Fills `target` with the page form. Children are added, when asked for, without recursion
    // (a file may nest events thousands deep) and with their values unformatted.
    void ToUIJson(Json::Value& target, const OVRangeProperty* rangeProperty, bool byName, bool withChildren,
                  bool formatValues) const;

    // After every event of a file exists: joins the parent the file named. A parent that is
    // this event or one of its descendants would close a loop that later walks never leave;
    // the event then stays top-level and `error` gets a line.
    void ResolveParent(OVTimelineLookup& timeline, OVDocumentError& error);

    // Tags compare ignoring case.
    void AddTag(const std::string& text);
    void RemoveTag(const std::string& text);
    bool HasTag(const std::string& text) const;
    // The event itself or one of its ancestors has `id`.
    bool IsOrDescendsFrom(const Guid& id) const;
    // First in property (range property) Guid order whose property has exactly that name.
    OVValue* FindValueByPropertyName(const std::string& name) const;
    OVRangeValue* FindRangeValueByRangePropertyName(const std::string& name) const;
    // The first attachment (link) in list order with that Id, or null.
    OVAttachment* FindAttachment(const Guid& attachmentId) const;
    OVExternalLink* FindExternalLink(const Guid& linkId) const;

    // The relationships (entity Guid order) in that role, or whose entity is of that type.
    std::vector<OVRelationship*> GetRelationshipsWithRole(const OVRole* role) const;
    std::vector<OVRelationship*> GetRelationshipsWithEntityType(const OVEntityType* entityType) const;
    // Puts the relationships the readers gave this event into their entities' maps. The
    // timeline calls it once the event is kept, so a rejected event leaves its entities alone.
    void JoinEntities();

    // Watches the range values present now, so that their moves reach this event's observers
    // as a change of its range values.
    void DidLoad() override;

    // The timeline whose first colour stands in for a missing one in XML; readers and the
    // timeline's event creation set it.
    void SetTimeline(OVTimelineLookup* value) { timeline = value; }
    const Guid& GetParentGuid() const { return parentGuid; }
    int32_t GetLegacyParentId() const { return legacyParentId; }

    // Dependency lists, per range property in the order added; the timeline owns the
    // dependencies. AddPredecessor and RemovePredecessor reschedule this event ("Event
    // Dependency"); the successor side only records.
    void AddPredecessor(OVEventDependency* dependency);
    void AddSuccessor(OVEventDependency* dependency);
    // Nothing when no list exists for the dependency's range property.
    void RemovePredecessor(OVEventDependency* dependency);
    void RemoveSuccessor(OVEventDependency* dependency);
    std::vector<OVEventDependency*> GetPredecessorDependencies(const Guid& rangePropertyId) const;
    std::vector<OVEventDependency*> GetPredecessorDependenciesFor(const OVRangeProperty* rangeProperty) const;
    std::vector<OVEventDependency*> GetSuccessorDependencies(const Guid& rangePropertyId) const;
    std::vector<OVEventDependency*> GetSuccessorDependenciesFor(const OVRangeProperty* rangeProperty) const;
    // The list itself, without a copy; empty when none.
    const std::vector<OVEventDependency*>& PredecessorList(const Guid& rangePropertyId) const;
    const std::vector<OVEventDependency*>& SuccessorList(const Guid& rangePropertyId) const;
    // The first dependency whose other end is `event`; null when none.
    OVEventDependency* FindPredecessorDependency(const OVRangeProperty* rangeProperty, const OVEvent* event) const;
    OVEventDependency* FindSuccessorDependency(const OVRangeProperty* rangeProperty, const OVEvent* event) const;
    // Predecessors on the range property, or children: the position follows from them.
    bool HasCalculatedPosition(const Guid& rangePropertyId) const;

    // Scheduling on one range property. The calls cascade depth first through successors,
    // children and parents; they run on an explicit work stack, so chains of any length are
    // safe. Events without a range value on the property stay out of comparisons. While undo or
    // redo replays a command, Reschedule and the reactions to children and values do nothing:
    // the replayed actions put back every field those reactions changed, and reacting again
    // would undo what the user had set by hand (a typed start, a parent's own span).
    void Reschedule(OVRangeProperty* rangeProperty);
    void MoveStartTo(std::unique_ptr<OVRangePosition> newStart, OVRangeProperty* rangeProperty, bool moveChildren);
    void SetEndPosition(std::unique_ptr<OVRangePosition> newEnd, OVRangeProperty* rangeProperty);
    void SetSpan(std::unique_ptr<OVRangeSpan> span, OVRangeProperty* rangeProperty);
    void OnRangeValueChanged(OVRangeProperty* rangeProperty);
    // Reschedules run on this thread so far, nested ones included: what a move costs.
    static int64_t GetRescheduleCount();

    // Values calculated from children, the faded state and display ids. Children are read in
    // Guid order; children without a value (or a range value) count as each mode says.
    void RecalculateValue(OVProperty* property);
    FLLibrary::FLData CalculateSum(const OVProperty* property) const;
    FLLibrary::FLData CalculateAverage(const OVProperty* property) const;
    FLLibrary::FLData CalculateMaximum(const OVProperty* property) const;
    FLLibrary::FLData CalculateMinimum(const OVProperty* property) const;
    FLLibrary::FLData CalculateAll(const OVProperty* property) const;
    FLLibrary::FLData CalculateAny(const OVProperty* property) const;
    FLLibrary::FLData CalculateWeightedPercentage(const OVProperty* property) const;
    // Leaves: end minus start (1 for zero length, 0 without a range value on the property);
    // parents: the sum over their leaves.
    int64_t GetSpanWeight(const OVRangeProperty* rangeProperty) const;
    void UpdateFadedState(const OVProperty* property);
    // Start, then end, then title in byte order; an event without a range value on the
    // property comes after every event that has one.
    bool CompareByStart(const OVEvent& other, const Guid& rangePropertyId) const;
    // Children in CompareByStart order (ties in Guid order) get this id, ".", 1, 2 ...
    void RenumberChildDisplayIds(const Guid& rangePropertyId);
    void SetDisplayIdRecursive(const std::string& text, const Guid& rangePropertyId);
    void ConvertValueForPropertyType(OVProperty* property, int32_t oldTypeCode);

    // While a hold lives, a change of an event's children only notes the event; when the
    // outermost hold ends, each noted event reacts once, in the order first noted. Loaders that
    // attach many children hold, so a parent is rescheduled once, not once per child.
    class ChildReactionHold {
    public:
        ChildReactionHold();
        ~ChildReactionHold();
        ChildReactionHold(const ChildReactionHold&) = delete;
        ChildReactionHold& operator=(const ChildReactionHold&) = delete;
    };
    // The same for holds that span several calls (undo actions begin and end them).
    static void BeginChildReactionHold();
    static void EndChildReactionHold();

    // While a suspension lives, scheduling does nothing and the reactions to changes of
    // children, values and dependency lists do not run, nor are they noted for later: no event
    // moves and no value is recalculated. Readers suspend them, as a file holds the state its
    // last edit left, which opening it must not change.
    class ReactionSuspension {
    public:
        ReactionSuspension();
        ~ReactionSuspension();
        ReactionSuspension(const ReactionSuspension&) = delete;
        ReactionSuspension& operator=(const ReactionSuspension&) = delete;
    };

private:
    // Only this class can name the key: make_shared reaches the constructor through it.
    struct MadeHere {
        explicit MadeHere() = default;
    };

public:
    explicit OVEvent(MadeHere);

private:
    friend class OVEvent_Auto;
    // Keeps the place of the event's owner in the timeline's event collection here.
    friend struct OVTimelineEvents;
    OVEvent();
    // Fills a new event from `object`; false (with the error set) when it cannot be read.
    static bool ReadJson(OVEvent& made, const Json::Value& object, OVTimelineLookup& timeline,
                         const std::string& documentPath, const std::string& workingFolder, int32_t fileVersion,
                         OVDocumentError& error);

    // Hears position and span changes of the observed range values.
    class RangeValueWatch : public ChangeListener {
    public:
        explicit RangeValueWatch(OVEvent& owner) : owner(owner) {}
        void DidChange(void* changed, int32_t kind) override;
        void ObjectDestroyed(void* destroyed) override;
        OVEvent& owner;
    };

    // True when `candidate` is this event or one of its descendants.
    bool WouldCloseLoop(const OVEvent& candidate) const;
    void FillUIJson(Json::Value& target, const OVRangeProperty* rangeProperty, bool byName, bool formatValues) const;

    Guid parentGuid;
    // 0 for an event made by the factory; the readers set -1 when the file names no number.
    int32_t legacyParentId = 0;
    OVTimelineLookup* timeline = nullptr;
    RangeValueWatch watch;

    // Hears the event's own children and values.
    class SelfWatch : public ChangeListener {
    public:
        explicit SelfWatch(OVEvent& owner) : owner(owner) {}
        void DidChange(void* changed, int32_t kind) override;
        void ObjectDestroyed(void* destroyed) override;
        OVEvent& owner;
    };
    void OnChildrenChanged();
    void OnValuesChanged();
    // Undo or redo is executing a command's recorded actions.
    bool IsReplayingUndo() const;
    // A destroyed event leaves the held reactions.
    static void ForgetHeld(const OVEvent* event);
    // Undoing a removal from a dependency list: back at its old position.
    void InsertPredecessor(OVEventDependency* dependency, size_t position);
    void InsertSuccessor(OVEventDependency* dependency, size_t position);

    // Each range property's dependency lists. Most events have none: the lists take room only
    // once the first dependency comes, which keeps an event and its owners' count in a 640-byte
    // heap block rather than 768.
    struct DependencyLists {
        std::map<Guid, std::vector<OVEventDependency*>> predecessors;
        std::map<Guid, std::vector<OVEventDependency*>> successors;
    };
    DependencyLists& Dependencies();
    std::unique_ptr<DependencyLists> dependencies;
    SelfWatch selfWatch;
    // Where the timeline's event collection holds this event's owner.
    size_t ownerSlot = 0;
};
