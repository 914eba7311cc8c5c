#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <json/value.h>

#include "foundation/JsonSerializable.h"
#include "template/OVEntityType_Auto.h"

struct OVDocumentError;
class OVLoadingTimeline;
class XmlElement;

// A kind of entity a timeline tracks (Person, Place, Arc ...): a name, an icon with its colour,
// and the roles its entities take in events. Older files name icons and colours differently;
// the readers turn them into the current vocabulary.
class OVEntityType : public OVEntityType_Auto, public JsonSerializable {
public:
    // The first role in Guid order named exactly `roleName`, or null.
    OVRole* GetRoleByName(const std::string& roleName) const;

    // Null with code 3 when "guid" or "name" is missing or the guid is null. A role that fails
    // is left out (its code and message stay in `error`); without any role the default role
    // named like the type is added.
    static std::unique_ptr<OVEntityType> FromJson(const Json::Value& object, OVLoadingTimeline* timeline,
                                                  int32_t fileVersion, OVDocumentError& error);
    // Null with code 4 when the identity, "Name" or "Roles" is missing or a role fails.
    // `timeline` learns the new Guids of numbered types and roles; it may be null.
    static std::unique_ptr<OVEntityType> FromXml(const XmlElement& element, OVLoadingTimeline* timeline,
                                                 int32_t fileVersion, OVDocumentError& error);

    Json::Value ToJson(const std::string& documentPath) const override;
    // Element "EntityType"; a template renames it "Type".
    std::unique_ptr<XmlElement> ToXml(const std::string& documentPath) const override;

private:
    friend class OVEntityType_Auto;
    OVEntityType() = default;

    // The role every type has when its file names none.
    std::unique_ptr<OVRole> MakeDefaultRole();
};
