#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <json/value.h>

#include "foundation/JsonSerializable.h"
#include "model/OVEventDependency_Auto.h"

struct OVDocumentError;
class Guid;
class OVTimelineLookup;
class XmlElement;

// A successor event that starts at its predecessor's start (or end, with AddToEnd) plus an
// offset, on one range property. Held by the timeline's dependency list and listed by both
// events; scheduling lives with the events.
class OVEventDependency : public OVEventDependency_Auto, public JsonSerializable {
public:
    // Null with code 3 and a message when a key is missing or names nothing. A dependency that
    // would close a loop is dropped with a line on the standard output and no code. Otherwise it
    // is registered with both events (the successor is rescheduled) and returned.
    static std::unique_ptr<OVEventDependency> FromJson(const Json::Value& object, OVTimelineLookup& timeline,
                                                       int32_t fileVersion, OVDocumentError& error);
    // The same for the version-2 XML element; element failures give code 4.
    static std::unique_ptr<OVEventDependency> FromXml(const XmlElement& element, OVTimelineLookup& timeline,
                                                      int32_t fileVersion, OVDocumentError& error);

    Json::Value ToJson(const std::string& documentPath) const override;
    std::unique_ptr<XmlElement> ToXml(const std::string& documentPath) const override;
    // The page form of an event's "predecessors" and "successors" lists.
    void ToUIJson(Json::Value& target) const;

    // The loop test behind the timeline's CanAddDependency, on events: false when the successor
    // reaches the predecessor or one of its descendants through successor links on the range
    // property, through children (a move carries children along) or through parents (a moved
    // child makes its parent refit, which moves the parent's successors); any of them closes a
    // loop. Walks each event at most twice.
    // `extraParent` and `extraChild`, when given, count as parent and child already (a move
    // under a new parent is checked before the child joins it).
    static bool CanLink(const OVEvent& predecessor, const OVEvent& successor, const Guid& rangePropertyId,
                        const OVEvent* extraParent = nullptr, const OVEvent* extraChild = nullptr);

private:
    friend class OVEventDependency_Auto;
    OVEventDependency() = default;

    // Loop test and registration, shared by both readers.
    static std::unique_ptr<OVEventDependency> Register(std::unique_ptr<OVEventDependency> made,
                                                       OVTimelineLookup& timeline);
};
