#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <json/value.h>

#include "foundation/Guid.h"
#include "foundation/JsonSerializable.h"
#include "model/OVEntityEventDependency_Auto.h"

struct OVDocumentError;
class OVRangePosition;
class OVTimelineLookup;
class XmlElement;

// Ties an entity's creation or destruction to an event: the event's start (or end, with
// AddToEnd) plus an offset, always on the template's default range property. The entity owns
// it and writes it under "createEvent"/"destroyEvent" ("CreateEvent"/"DestroyEvent" in XML).
// A file names the event by Guid (or an older file's integer id); the Event is set by
// ResolveEvent once every event exists.
class OVEntityEventDependency : public OVEntityEventDependency_Auto, public JsonSerializable {
public:
    // Null with code 3 "EntityEventDependency does not have eventGuid" when the key is missing.
    static std::unique_ptr<OVEntityEventDependency> FromJson(const Json::Value& object, OVTimelineLookup& timeline,
                                                             int32_t fileVersion, OVDocumentError& error);
    // Null with code 4 when "AddToEnd", "Offset" or the event's id is missing or the offset is
    // unreadable; the entity reader puts its own message in place of this one.
    static std::unique_ptr<OVEntityEventDependency> FromXml(const XmlElement& element, OVTimelineLookup& timeline,
                                                            int32_t fileVersion, OVDocumentError& error);

    // A tie without an event writes the Guid it was read with (the null Guid when none), so a
    // save never crashes; the entity decides whether to keep such a tie.
    Json::Value ToJson(const std::string& documentPath) const override;
    std::unique_ptr<XmlElement> ToXml(const std::string& documentPath) const override;

    // Sets the Event from the pending Guid, else the legacy id. A tie whose id names no event
    // keeps no Event.
    void ResolveEvent(OVTimelineLookup& timeline);
    // The point the tie stands for, owned by the caller; null without an event or without a
    // range value of the event on the range property.
    std::unique_ptr<OVRangePosition> GetPosition() const;

    const Guid& GetPendingEventGuid() const { return pendingEventGuid; }
    int32_t GetLegacyEventId() const { return legacyEventId; }

private:
    friend class OVEntityEventDependency_Auto;
    OVEntityEventDependency() = default;

    Guid pendingEventGuid;
    int32_t legacyEventId = -1;
};
