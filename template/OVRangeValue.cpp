#include "template/OVRangeValue.h"

#include "foundation/Guid.h"
#include "foundation/OVDocumentError.h"
#include "foundation/XmlElement.h"
#include "template/OVDateRangeValue.h"
#include "template/OVIntegerRangeValue.h"
#include "template/OVRangePropertyLookup.h"
#include "template/TemplateReading.h"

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

OVRangeProperty* OVRangeValue::JsonRangeProperty(const Json::Value& object,
                                                 const OVRangePropertyLookup* rangeProperties)
{
    if (!rangeProperties) {
        return nullptr;
    }
    if (TemplateReading::Has(object, "rangeProperty")) {
        if (OVRangeProperty* named =
                rangeProperties->GetRangeProperty(TemplateReading::GetGuid(object, "rangeProperty"))) {
            return named;
        }
    }
    return rangeProperties->GetDefaultRangeProperty();
}

double OVRangeValue::JsonMaxUnitScale(const Json::Value& object)
{
    if (!TemplateReading::Has(object, "minimumZoom") || !object["minimumZoom"].isNumeric()) {
        return -1.0;
    }
    return object["minimumZoom"].asDouble();
}

std::string OVRangeValue::JsonForm(const Json::Value& object, const OVRangePropertyLookup* rangeProperties,
                                   OVDocumentError& error)
{
    const OVRangeProperty* property = JsonRangeProperty(object, rangeProperties);
    if (!property) {
        // A template without range properties is refused by the template reader; a value read
        // against one must still not reach through a null property.
        TemplateReading::Fail(error, TemplateReading::kJsonError, kNoRangePropertyMessage);
        return std::string();
    }
    std::string type = property->GetType();
    if (type != "date" && type != "integer") {
        TemplateReading::Fail(error, TemplateReading::kJsonError,
                              "Range value contains invalid range property (not date or integer)");
        return std::string();
    }
    return type;
}

std::unique_ptr<OVRangeValue> OVRangeValue::FromJson(const Json::Value& object,
                                                     const OVRangePropertyLookup* rangeProperties, int32_t fileVersion,
                                                     OVDocumentError& error)
{
    const std::string type = JsonForm(object, rangeProperties, error);
    if (type == "date") {
        return OVDateRangeValue::FromJson(object, rangeProperties, fileVersion, error);
    }
    if (type == "integer") {
        return OVIntegerRangeValue::FromJson(object, rangeProperties, fileVersion, error);
    }
    return nullptr;
}

std::shared_ptr<OVRangeValue> OVRangeValue::SharedFromJson(const Json::Value& object,
                                                           const OVRangePropertyLookup* rangeProperties,
                                                           int32_t fileVersion, OVDocumentError& error)
{
    const std::string type = JsonForm(object, rangeProperties, error);
    if (type == "date") {
        return OVDateRangeValue::SharedFromJson(object, rangeProperties, fileVersion, error);
    }
    if (type == "integer") {
        return OVIntegerRangeValue::SharedFromJson(object, rangeProperties, fileVersion, error);
    }
    return nullptr;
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
    const OVRangeProperty* property =
        rangeProperties ? rangeProperties->GetRangePropertyByName(name->GetText()) : nullptr;
    if (!property) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVRangeValue contains invalid RangeProperty element");
        return nullptr;
    }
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
