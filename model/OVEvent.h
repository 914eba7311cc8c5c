#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "foundation/JsonSerializable.h"
#include "model/OVEvent_Auto.h"

struct OVDocumentError;
class OVEntityType;
class OVRangeProperty;
class OVRole;
class OVTimelineLookup;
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
    // Null with code 4 when "Title", "Color", the identity or "RangeValues" is missing, the
    // colour unknown, or a value or range value unreadable.
    static std::unique_ptr<OVEvent> FromXml(const XmlElement& element, OVTimelineLookup& timeline,
                                            const std::string& documentPath, const std::string& workingFolder,
                                            int32_t fileVersion, OVDocumentError& error);

    // An event without a colour writes no "color" (a reader then gives it the first colour).
    Json::Value ToJson(const std::string& documentPath) const override;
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

private:
    friend class OVEvent_Auto;
    OVEvent();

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
    struct ObservedValue {
        OVRangeValue* value;
        void* object;
        void* notifier;
    };
    std::vector<ObservedValue> observedDateValues;
    std::vector<ObservedValue> observedIntegerValues;
    RangeValueWatch watch;
};
