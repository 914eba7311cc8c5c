#pragma once

#include <memory>
#include <string>

#include <json/value.h>

#include "foundation/JsonSerializable.h"
#include "template/OVNamedColor_Auto.h"

struct OVDocumentError;
class OVLoadingTimeline;
class XmlElement;

// One entry of a template's event colours: a name the user chose and a palette swatch.
class OVNamedColor : public OVNamedColor_Auto, public JsonSerializable {
public:
    // Null with code 3 and a message in `error` when "guid", "name" or a colour is missing or
    // the guid is null. An old "color" value is stored as the nearest palette swatch's name.
    static std::unique_ptr<OVNamedColor> FromJson(const Json::Value& object, OVDocumentError& error);
    // Null with code 4 when the identity, "Name" or a colour is missing. The element may have
    // any name. `timeline` learns the new Guids of numbered colours; it may be null.
    static std::unique_ptr<OVNamedColor> FromXml(const XmlElement& element, OVLoadingTimeline* timeline,
                                                 OVDocumentError& error);

    Json::Value ToJson(const std::string& documentPath) const override;
    // Element "NamedColor"; a template renames it "Color".
    std::unique_ptr<XmlElement> ToXml(const std::string& documentPath) const override;

private:
    friend class OVNamedColor_Auto;
    OVNamedColor() = default;
};
