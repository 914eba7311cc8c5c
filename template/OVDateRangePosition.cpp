/*
 * Reads a date position from JSON or XML and writes it back to both, and to the richer object the
 * UI gets. The stored forms hold the date itself, so reading needs the range property's calendar
 * to work out the date's parts and fails without one. The JSON readers leave the building to
 * RangePartForms, while the XML reader finds its element first and then builds through the same
 * helper. The writers pass the work on to the date.
 */
#include "template/OVDateRangePosition.h"

#include "foundation/OVDocumentError.h"
#include "foundation/XmlElement.h"
#include "template/RangeValueForms.h"
#include "template/TemplateReading.h"

// A null property, a property without a calendar and a value that is no JSON object all end in the
// same error. When the date reader itself fails, its own code and message are passed on unchanged.
std::optional<OVDate> OVDateRangePosition::ReadJsonAmount(const Json::Value& value, OVDateRangeProperty* rangeProperty,
                                                          OVDocumentError& error)
{
    const OVCalendar* calendar = rangeProperty ? rangeProperty->GetCalendar() : nullptr;
    if (!calendar || !value.isObject()) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "Date without timestamp");
        return std::nullopt;
    }
    OVDocumentError dateError;
    const OVDate date = OVDate::FromJson(value, *calendar, dateError);
    if (dateError.code != 0) {
        TemplateReading::Fail(error, dateError.code, dateError.message);
        return std::nullopt;
    }
    return date;
}

std::unique_ptr<OVDateRangePosition> OVDateRangePosition::FromJson(const Json::Value& value,
                                                                   OVDateRangeProperty* rangeProperty,
                                                                   int32_t /*fileVersion*/, OVDocumentError& error)
{
    return RangePartForms<OVDateRangePosition>::FromJson(value, rangeProperty, error);
}

std::shared_ptr<OVDateRangePosition> OVDateRangePosition::SharedFromJson(const Json::Value& value,
                                                                         OVDateRangeProperty* rangeProperty,
                                                                         int32_t /*fileVersion*/,
                                                                         OVDocumentError& error)
{
    return RangePartForms<OVDateRangePosition>::SharedFromJson(value, rangeProperty, error);
}

std::unique_ptr<OVDateRangePosition> OVDateRangePosition::FromXml(const XmlElement& element,
                                                                  OVDateRangeProperty* rangeProperty,
                                                                  int32_t /*fileVersion*/, OVDocumentError& error)
{
    const XmlElement* child = element.FindChild("Value");
    if (!child) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVDateRangePosition missing Value element");
        return nullptr;
    }
    OVDocumentError dateError;
    const OVCalendar* calendar = rangeProperty ? rangeProperty->GetCalendar() : nullptr;
    OVDate date;
    if (calendar) {
        date = OVDate::FromXml(*child, *calendar, dateError);
    }
    // The date reader's own code is dropped here: a missing calendar and an unreadable date both
    // become the XML error, unlike the JSON path.
    if (!calendar || dateError.code != 0) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVDateRangePosition contains invalid Value element");
        return nullptr;
    }
    return RangePartForms<OVDateRangePosition>::Made<std::unique_ptr<OVDateRangePosition>>(date, rangeProperty);
}

std::unique_ptr<XmlElement> OVDateRangePosition::ToXml(const std::string& /*documentPath*/) const
{
    std::unique_ptr<XmlElement> element = XmlElement::Create("DateRangePosition");
    std::unique_ptr<XmlElement> date = value.ToXml();
    // FromXml looks the child up as "Value", so the date's own element name has to be replaced.
    date->SetName("Value");
    element->AddChild(std::move(date));
    // The name is written only for a known property, and FromXml does not read it back: its caller
    // passes the property in.
    if (rangeProperty) {
        element->AddChild(XmlElement::Create("RangeProperty", rangeProperty->GetName()));
    }
    return element;
}

Json::Value OVDateRangePosition::ToJson(const std::string& /*documentPath*/) const
{
    return value.ToJson();
}

void OVDateRangePosition::WriteStyledJson(StyledJsonWriter& writer) const
{
    value.WriteStyledJson(writer);
}

void OVDateRangePosition::ToUIJson(Json::Value& object) const
{
    object["precision"] = static_cast<int32_t>(value.precision);
    object["value"] = static_cast<Json::Int64>(value.timestamp);
    const OVCalendar* calendar = rangeProperty ? rangeProperty->GetCalendar() : nullptr;
    // Without a calendar the UI still gets the two numbers above, but no texts.
    if (!calendar) {
        return;
    }
    const std::string text = calendar->FormatDate(value);
    object["string"] = text;
    if (value.precision > OVDatePrecisionDay) {
        object["timeString"] = calendar->FormatWithPattern(value, "%H:%M:%S");
    }
    // The main text leaves out the time of day by formatting a copy cut to day precision. A
    // minute-precision date thus gives its day here and its time in "timeString", while a
    // zero-hour calendar keeps the full text.
    if (calendar->GetCalendarType() == OVCalendarTypeZeroHour || value.precision <= OVDatePrecisionDay) {
        object["mainString"] = text;
    } else {
        OVDate day = value;
        day.precision = OVDatePrecisionDay;
        object["mainString"] = calendar->FormatDate(day);
    }
}
