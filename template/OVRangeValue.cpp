/*
 * Turns stored range values into their date or integer form and writes the page form both share. A
 * JSON read goes from the "rangeProperty" member through JsonRangeProperty, which may fall back to
 * the default property, to JsonFormProperty, which checks the type; the chosen form's reader then
 * gets the property itself. The XML read looks the property up by name, has no fallback and hands
 * on only the lookup. A refused value comes back null with the error record filled.
 */
#include "template/OVRangeValue.h"

#include "foundation/Guid.h"
#include "foundation/OVDocumentError.h"
#include "foundation/XmlElement.h"
#include "template/OVDateRangeValue.h"
#include "template/OVIntegerRangeValue.h"
#include "template/OVRangePropertyLookup.h"
#include "template/TemplateReading.h"

// Position, span and end may each be missing, yet all three keys are written: a missing position
// or end gives {} and a missing span gives []. The passed value must be a JSON object or null,
// since its members are set by name.
void OVRangeValue::ToUIJson(Json::Value& object) const
{
    Json::Value start(Json::objectValue);
    if (const OVRangePosition* position = GetPosition()) {
        position->ToUIJson(start);
    }
    object["position"] = start;
    Json::Value length(Json::arrayValue);
    if (const OVRangeSpan* span = GetSpan()) {
        span->AppendUIJson(length);
    }
    object["span"] = length;
    Json::Value end(Json::objectValue);
    if (const OVRangePosition* endPosition = GetEndPosition()) {
        endPosition->ToUIJson(end);
    }
    object["endPosition"] = end;
}

OVRangeProperty* OVRangeValue::JsonRangeProperty(const Json::Value* member,
                                                 const OVRangePropertyLookup* rangeProperties)
{
    if (!rangeProperties) {
        return nullptr;
    }
    if (member) {
        // A Guid that names no property is not an error: the read falls through to the default
        // property, just as it does for an absent member.
        if (OVRangeProperty* named = rangeProperties->GetRangeProperty(TemplateReading::GuidOf(member))) {
            return named;
        }
    }
    return rangeProperties->GetDefaultRangeProperty();
}

double OVRangeValue::JsonMaxUnitScale(const Json::Value* member)
{
    // A numeric string such as "2.5" gives -1, while a stored 0 stays 0.
    return member && member->isNumeric() ? member->asDouble() : -1.0;
}

OVRangeProperty* OVRangeValue::JsonFormProperty(const Json::Value& object, const OVRangePropertyLookup* rangeProperties,
                                                OVDocumentError& error)
{
    OVRangeProperty* property = JsonRangeProperty(TemplateReading::Present(object, "rangeProperty"), rangeProperties);
    if (!property) {
        // A template without range properties is refused by the template reader; a value read
        // against one must still not reach through a null property.
        TemplateReading::Fail(error, TemplateReading::kJsonError, kNoRangePropertyMessage);
        return nullptr;
    }
    const std::string type = property->GetType();
    // The test covers the default property too, so a fallback onto a property of another type
    // fails here.
    if (type != "date" && type != "integer") {
        TemplateReading::Fail(error, TemplateReading::kJsonError,
                              "Range value contains invalid range property (not date or integer)");
        return nullptr;
    }
    return property;
}

// The form's reader is handed the property found here: finding it costs a Guid read and a lookup
// for every range value of a file.
std::unique_ptr<OVRangeValue> OVRangeValue::FromJson(const Json::Value& object,
                                                     const OVRangePropertyLookup* rangeProperties, int32_t fileVersion,
                                                     OVDocumentError& error)
{
    OVRangeProperty* property = JsonFormProperty(object, rangeProperties, error);
    if (!property) {
        return nullptr;
    }
    if (property->GetType() == "date") {
        return OVDateRangeValue::FromJsonWith(object, rangeProperties, property, fileVersion, error);
    }
    // JsonFormProperty lets through only "date" and "integer", so no second test is needed. A
    // third type admitted there would land in the integer reader unless a branch were added both
    // here and in SharedFromJson.
    return OVIntegerRangeValue::FromJsonWith(object, rangeProperties, property, fileVersion, error);
}

std::shared_ptr<OVRangeValue> OVRangeValue::SharedFromJson(const Json::Value& object,
                                                           const OVRangePropertyLookup* rangeProperties,
                                                           int32_t fileVersion, OVDocumentError& error)
{
    OVRangeProperty* property = JsonFormProperty(object, rangeProperties, error);
    if (!property) {
        return nullptr;
    }
    if (property->GetType() == "date") {
        return OVDateRangeValue::SharedFromJsonWith(object, rangeProperties, property, fileVersion, error);
    }
    return OVIntegerRangeValue::SharedFromJsonWith(object, rangeProperties, property, fileVersion, error);
}

std::unique_ptr<OVRangeValue> OVRangeValue::FromXml(const XmlElement& element,
                                                    const OVRangePropertyLookup* rangeProperties, int32_t fileVersion,
                                                    OVDocumentError& error)
{
    const XmlElement* name = element.FindChild("RangeProperty");
    if (!name) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVRangeValue missing RangeProperty element");
        return nullptr;
    }
    // A null lookup is treated like an unknown name; both end in the same message.
    const OVRangeProperty* property =
        rangeProperties ? rangeProperties->GetRangePropertyByName(name->GetText()) : nullptr;
    if (!property) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVRangeValue contains invalid RangeProperty element");
        return nullptr;
    }
    // This path does not go through JsonFormProperty, so it tests the type itself; any other type
    // reaches the failure at the end.
    const std::string type = property->GetType();
    if (type == "date") {
        return OVDateRangeValue::FromXml(element, rangeProperties, fileVersion, error);
    }
    if (type == "integer") {
        return OVIntegerRangeValue::FromXml(element, rangeProperties, fileVersion, error);
    }
    TemplateReading::Fail(error, TemplateReading::kXmlError,
                          "OVRangeValue contains invalid RangeProperty element (not date or integer)");
    return nullptr;
}
