/*
 * Reads an integer position from JSON or XML and writes it as XML, JSON, styled JSON and UI JSON.
 * Both JSON readers go through RangePartForms and get their number from ReadJsonAmount, so they
 * accept the same input. The range property comes from the caller in every reader; its name is
 * written to XML but not read back here.
 */
#include "template/OVIntegerRangePosition.h"

#include <cmath>

#include "foundation/OVDocumentError.h"
#include "foundation/XmlElement.h"
#include "template/RangeValueForms.h"
#include "template/TemplateReading.h"

namespace {

constexpr int32_t kNotANumberError = 2;

}  // namespace

bool OVIntegerRangePosition::ReadJsonNumber(const Json::Value& value, int64_t& number)
{
    // Integers are taken directly because a double is exact only up to 2^53: 9007199254740993
    // would come back as 9007199254740992.
    if (value.isInt64()) {
        number = value.asInt64();
        return true;
    }
    if (value.isDouble()) {
        // Whole and inside [-2^63, 2^63): jsoncpp's own test also takes such doubles.
        const double real = value.asDouble();
        // 3.0 gives 3, while 3.5 fails the trunc test, as does NaN. The upper bound is exclusive
        // because 2^63 does not fit an int64_t, and casting a double that is out of range is
        // undefined behaviour.
        if (std::trunc(real) == real && real >= -9223372036854775808.0 && real < 9223372036854775808.0) {
            number = static_cast<int64_t>(real);
            return true;
        }
    }
    // `number` is left untouched on failure.
    return false;
}

std::optional<int64_t> OVIntegerRangePosition::ReadJsonAmount(const Json::Value& value,
                                                              OVIntegerRangeProperty* /*rangeProperty*/,
                                                              OVDocumentError& error)
{
    int64_t number = 0;
    // Only one level is opened: 5 and {"value": 5} both give 5. An object without "value" yields a
    // JSON null, which is not a number and so ends in the error below.
    const bool read = value.isObject() ? ReadJsonNumber(value["value"], number) : ReadJsonNumber(value, number);
    if (!read) {
        TemplateReading::Fail(error, kNotANumberError, "integer range position has invalid value");
        return std::nullopt;
    }
    return number;
}

std::unique_ptr<OVIntegerRangePosition> OVIntegerRangePosition::FromJson(const Json::Value& value,
                                                                         OVIntegerRangeProperty* rangeProperty,
                                                                         int32_t /*fileVersion*/,
                                                                         OVDocumentError& error)
{
    return RangePartForms<OVIntegerRangePosition>::FromJson(value, rangeProperty, error);
}

std::shared_ptr<OVIntegerRangePosition> OVIntegerRangePosition::SharedFromJson(const Json::Value& value,
                                                                               OVIntegerRangeProperty* rangeProperty,
                                                                               int32_t /*fileVersion*/,
                                                                               OVDocumentError& error)
{
    return RangePartForms<OVIntegerRangePosition>::SharedFromJson(value, rangeProperty, error);
}

std::unique_ptr<OVIntegerRangePosition> OVIntegerRangePosition::FromXml(const XmlElement& element,
                                                                        OVIntegerRangeProperty* rangeProperty,
                                                                        int32_t /*fileVersion*/, OVDocumentError& error)
{
    // Only the element's absence is checked here; its text is left to GetInt64.
    const XmlElement* child = element.FindChild("Value");
    if (!child) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVIntegerRangePosition missing Value element");
        return nullptr;
    }
    return RangePartForms<OVIntegerRangePosition>::Made<std::unique_ptr<OVIntegerRangePosition>>(child->GetInt64(),
                                                                                                 rangeProperty);
}

std::unique_ptr<XmlElement> OVIntegerRangePosition::ToXml(const std::string& /*documentPath*/) const
{
    std::unique_ptr<XmlElement> element = XmlElement::Create("IntegerRangePosition");
    element->AddChild(XmlElement::Create("Value", value));
    // A position without a property simply omits the element.
    if (rangeProperty) {
        element->AddChild(XmlElement::Create("RangeProperty", rangeProperty->GetName()));
    }
    return element;
}

Json::Value OVIntegerRangePosition::ToJson(const std::string& /*documentPath*/) const
{
    Json::Value object(Json::objectValue);
    // The cast names jsoncpp's own 64-bit type, so that the intended Value constructor is chosen.
    object["value"] = static_cast<Json::Int64>(value);
    return object;
}

// Writes the same shape as ToJson, member by member; a change to one must be made in the other.
void OVIntegerRangePosition::WriteStyledJson(StyledJsonWriter& writer) const
{
    writer.BeginObject();
    writer.Key("value");
    writer.Integer(value);
    writer.EndObject();
}

// Adds to the caller's object and leaves its other members alone. For 42 it sets precision 0, the
// number 42, and the text "42" twice, as an integer has no shorter main form.
void OVIntegerRangePosition::ToUIJson(Json::Value& object) const
{
    const std::string text = std::to_string(value);
    object["precision"] = 0;
    object["value"] = static_cast<Json::Int64>(value);
    object["string"] = text;
    object["mainString"] = text;
}
