#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <json/value.h>

#include "foundation/JsonSerializable.h"
#include "model/OVRelationship_Auto.h"

struct OVDocumentError;
class OVRangeProperty;
class OVTimelineLookup;
class StyledJsonWriter;
class XmlElement;

// An entity in a role at an event. Stored inside its event's forms; the page form carries the
// entity's age at the event.
class OVRelationship : public OVRelationship_Auto, public JsonSerializable {
public:
    // A relationship of `event`, or null: code 3 when "entity" is missing or names no entity;
    // null without a message when "role" is missing or no role of the entity's type. The
    // relationship is not yet in its entity's map: it joins there once its event is kept by the
    // timeline (OVEvent::JoinEntities), so an event the reader rejects leaves no dangling entry.
    static std::unique_ptr<OVRelationship> FromJson(const Json::Value& object, OVTimelineLookup& timeline,
                                                    OVEvent* event, int32_t fileVersion, OVDocumentError& error);
    // The same, made in one heap block with its owners' count (an event's reader).
    static std::shared_ptr<OVRelationship> SharedFromJson(const Json::Value& object, OVTimelineLookup& timeline,
                                                          OVEvent* event, int32_t fileVersion, OVDocumentError& error);
    // Entity and role by name (the first entity of that name in Guid order); every failure is
    // silent. Joins its entity as the JSON form does.
    static std::unique_ptr<OVRelationship> FromXml(const XmlElement& element, OVTimelineLookup& timeline,
                                                   OVEvent* event, int32_t fileVersion, OVDocumentError& error);

    Json::Value ToJson(const std::string& documentPath) const override;
    // ToJson's object written straight to `writer`, without making the value.
    void WriteStyledJson(StyledJsonWriter& writer, const std::string& documentPath) const;
    // "Relationship" with "Entity", "Role" (names) and "PercentAllocated".
    std::unique_ptr<XmlElement> ToXml(const std::string& documentPath) const override;
    // "entityId", "entityName", "percentAllocated" and, when the entity has a creation position
    // and the event a range value on `rangeProperty`, "entityAge".
    void ToUIJson(Json::Value& object, const OVRangeProperty* rangeProperty) const;
    // The age text of the entity at the event's start on `rangeProperty`; empty when there is
    // none to give.
    std::string EntityAge(const OVRangeProperty* rangeProperty) const;

    // Only this class's readers can make one for make_shared.
    struct MadeHere {
        explicit MadeHere() = default;
    };
    explicit OVRelationship(MadeHere) {}

private:
    friend class OVRelationship_Auto;
    OVRelationship() = default;
    // The reading steps both JSON readers share; false when the relationship is rejected.
    static bool ReadJson(OVRelationship& made, const Json::Value& object, OVTimelineLookup& timeline, OVEvent* event,
                         OVDocumentError& error);
};
