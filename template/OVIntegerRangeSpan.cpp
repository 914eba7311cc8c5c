/*
 * Reads and writes the length of an integer range, a single signed 64-bit number, in its document
 * JSON, XML and user interface forms. The document readers report bad input through
 * OVDocumentError, while FromUIJson quietly falls back to zero. Both document JSON readers
 * delegate to RangePartForms and differ in the kind of pointer they return.
 */
#include "template/OVIntegerRangeSpan.h"

#include "foundation/OVDocumentError.h"
#include "foundation/XmlElement.h"
#include "template/OVIntegerRangePosition.h"
#include "template/RangeValueForms.h"
#include "template/TemplateReading.h"

// An empty optional marks failure, so that an amount of 0 remains a valid result. Spans accept the
// same number forms as positions, because the reading is left to OVIntegerRangePosition.
std::optional<int64_t> OVIntegerRangeSpan::ReadJsonAmount(const Json::Value& value,
                                                          const OVRangePropertyLookup* /*rangeProperties*/,
                                                          OVDocumentError& error)
{
    int64_t number = 0;
    if (!OVIntegerRangePosition::ReadJsonNumber(value, number)) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "integer range position has invalid value");
        return std::nullopt;
    }
    return number;
}

std::unique_ptr<OVIntegerRangeSpan> OVIntegerRangeSpan::FromJson(const Json::Value& value,
                                                                 const OVRangePropertyLookup* rangeProperties,
                                                                 int32_t /*fileVersion*/, OVDocumentError& error)
{
    return RangePartForms<OVIntegerRangeSpan>::FromJson(value, rangeProperties, error);
}

std::shared_ptr<OVIntegerRangeSpan> OVIntegerRangeSpan::SharedFromJson(const Json::Value& value,
                                                                       const OVRangePropertyLookup* rangeProperties,
                                                                       int32_t /*fileVersion*/, OVDocumentError& error)
{
    return RangePartForms<OVIntegerRangeSpan>::SharedFromJson(value, rangeProperties, error);
}

std::unique_ptr<OVIntegerRangeSpan> OVIntegerRangeSpan::FromXml(const XmlElement& element,
                                                                const OVRangePropertyLookup* /*rangeProperties*/,
                                                                int32_t /*fileVersion*/, OVDocumentError& error)
{
    const XmlElement* child = element.FindChild("Value");
    // A missing Value element is an error and not a zero span, unlike in FromUIJson.
    if (!child) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVIntegerRangeSpan missing Value element");
        return nullptr;
    }
    return RangePartForms<OVIntegerRangeSpan>::Made<std::unique_ptr<OVIntegerRangeSpan>>(child->GetInt64());
}

std::unique_ptr<OVIntegerRangeSpan> OVIntegerRangeSpan::FromUIJson(const Json::Value& array)
{
    int64_t number = 0;
    // The order of tests matters: the value must be a non-empty array before its first entry is
    // read, and that entry an object before its key is. A list holding value 7 gives 7, while an
    // empty list or a value of 2.5 gives 0. Only the first entry counts, and its precision is
    // ignored.
    if (array.isArray() && !array.empty() && array[0].isObject() && array[0]["value"].isInt64()) {
        number = array[0]["value"].asInt64();
    }
    return Create(number);
}

std::unique_ptr<XmlElement> OVIntegerRangeSpan::ToXml(const std::string& /*documentPath*/) const
{
    std::unique_ptr<XmlElement> element = XmlElement::Create("IntegerRangeSpan");
    element->AddChild(XmlElement::Create("Value", value));
    return element;
}

Json::Value OVIntegerRangeSpan::ToJson(const std::string& /*documentPath*/) const
{
    // The document form is the bare number, not an object. The cast selects the 64-bit constructor
    // of Json::Value explicitly.
    return Json::Value(static_cast<Json::Int64>(value));
}

void OVIntegerRangeSpan::WriteStyledJson(StyledJsonWriter& writer) const
{
    writer.Integer(value);
}

// Adds one entry and keeps those already present. FromUIJson reads the first entry, so the span
// comes back only if the array was empty before: 7 then gives one entry with precision 0 and value
// 7.
void OVIntegerRangeSpan::AppendUIJson(Json::Value& array) const
{
    Json::Value entry(Json::objectValue);
    entry["precision"] = 0;
    entry["value"] = static_cast<Json::Int64>(value);
    array.append(entry);
}
