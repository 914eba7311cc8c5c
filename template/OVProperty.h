#pragma once

#include <memory>
#include <string>

#include <json/value.h>

#include "foundation/FLData.h"
#include "foundation/JsonSerializable.h"
#include "template/OVProperty_Auto.h"

struct OVDocumentError;
class OVLoadingTimeline;
class XmlElement;

// A typed field that the template defines for events. A list value is stored as its option's
// id and shown as the option's text; a yes/no value is stored as 1 or 0 and shown as Yes/No.
class OVProperty : public OVProperty_Auto, public JsonSerializable {
public:
    // Stored value to the value shown: a list option's text (the empty value when the option
    // is gone), "Yes" or "No", otherwise the value itself.
    FLLibrary::FLData DisplayValue(const FLLibrary::FLData& value) const;
    // DisplayValue's text without copying it: the reference lives as long as `value` and this
    // property's options. Filling a record for each of 100,000 events copied every value twice.
    const std::string& DisplayText(const FLLibrary::FLData& value) const;
    // Text entered or imported to the value stored. A list text that is no option's gives the
    // empty value, unless `addMissingOption` appends it as a new option (one undoable
    // "Property OptionsList" step) and returns the new id. Numbers are not parsed here.
    FLLibrary::FLData ValueFromText(const FLLibrary::FLData& text, bool addMissingOption);

    // Null with code 3 when "guid" or "name" is missing or the guid is null. A missing or
    // unknown "type" reads as Yes/No.
    static std::unique_ptr<OVProperty> FromJson(const Json::Value& object, OVDocumentError& error);
    // Null with code 4 when the identity, "Name", "Type" or "IsMandatory" is missing.
    // `timeline` learns the new Guids of numbered properties; it may be null.
    static std::unique_ptr<OVProperty> FromXml(const XmlElement& element, OVLoadingTimeline* timeline,
                                               OVDocumentError& error);

    // "listOptions" is written only for a list property and dropped otherwise.
    Json::Value ToJson(const std::string& documentPath) const override;
    std::unique_ptr<XmlElement> ToXml(const std::string& documentPath) const override;

private:
    friend class OVProperty_Auto;
    OVProperty() = default;
};
