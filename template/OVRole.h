#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <json/value.h>

#include "foundation/JsonSerializable.h"
#include "template/OVRole_Auto.h"

struct OVDocumentError;
class OVLoadingTimeline;
class XmlElement;

// A way in which an entity of the owning type takes part in an event, with its rules on how
// many entities and events it may join.
class OVRole : public OVRole_Auto, public JsonSerializable {
public:
    // The eight icons a role may show; the XML reader maps anything else onto them.
    static bool IsRoleIcon(const std::string& icon);

    // Null with code 3 when "guid" or "name" is missing or the guid is null. `owner` becomes
    // the role's type.
    static std::unique_ptr<OVRole> FromJson(const Json::Value& object, OVLoadingTimeline* timeline, OVEntityType* owner,
                                            int32_t fileVersion, OVDocumentError& error);
    // Null with code 4 when the identity, "Name" or one of the five flags is missing.
    static std::unique_ptr<OVRole> FromXml(const XmlElement& element, OVLoadingTimeline* timeline, OVEntityType* owner,
                                           int32_t fileVersion, OVDocumentError& error);

    // The owner is not written: it follows from the nesting.
    Json::Value ToJson(const std::string& documentPath) const override;
    std::unique_ptr<XmlElement> ToXml(const std::string& documentPath) const override;

private:
    friend class OVRole_Auto;
    OVRole() = default;
};
