#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <json/value.h>

#include "foundation/JsonSerializable.h"
#include "model/OVValue_Auto.h"

struct OVDocumentError;
class OVTimelineLookup;
class StyledJsonWriter;
class XmlElement;

// An event's value of one template property, held in the property's stored form (a list
// option's Guid text, "1" or "0" for yes/no, otherwise the text entered).
class OVValue : public OVValue_Auto, public JsonSerializable {
public:
    // Null with code 3 "Value missing valid property" when "property" names no property of the
    // timeline's template. A "value" that is an array or object has no text: it is read as
    // empty with a line in the record's details (jsoncpp would otherwise throw out of the open).
    static std::unique_ptr<OVValue> FromJson(const Json::Value& object, OVTimelineLookup& timeline, int32_t fileVersion,
                                             OVDocumentError& error);
    // The same, shared from the start: the value and its owners' count take one heap block, not
    // two (an event's reader hands every value to its shared collection at once).
    static std::shared_ptr<OVValue> SharedFromJson(const Json::Value& object, OVTimelineLookup& timeline,
                                                   int32_t fileVersion, OVDocumentError& error);
    // As Create makes it, with its owners' count in the same heap block: a property's type
    // change makes one for every event that has a value.
    static std::shared_ptr<OVValue> CreateShared(OVProperty* property, const FLLibrary::FLData& value);
    // Null with code 4 when "Value" or "Property" is missing; null without a message when
    // "Property" names no property (by name, then by Guid text).
    static std::unique_ptr<OVValue> FromXml(const XmlElement& element, OVTimelineLookup& timeline, int32_t fileVersion,
                                            OVDocumentError& error);

    Json::Value ToJson(const std::string& documentPath) const override;
    // ToJson's object written straight to `writer`, without making the value.
    void WriteStyledJson(StyledJsonWriter& writer, const std::string& documentPath) const;
    std::unique_ptr<XmlElement> ToXml(const std::string& documentPath) const override;
    // "propertyId" and "value": the shown form when `formatted`, else the stored value.
    void ToUIJson(Json::Value& object, bool formatted) const;
    // The shown form: a list option's text (empty when the option is gone), "Yes" or "No".
    FLLibrary::FLData GetDisplayValue() const;

private:
    // Only this class can name the key: make_shared reaches the constructor through it.
    struct MadeHere {
        explicit MadeHere() = default;
    };

public:
    explicit OVValue(MadeHere) {}

private:
    friend class OVValue_Auto;
    OVValue() = default;
    // Fills a new value from `object`; false (with the error set) when it cannot be read.
    static bool ReadJson(OVValue& made, const Json::Value& object, OVTimelineLookup& timeline, OVDocumentError& error);
};
