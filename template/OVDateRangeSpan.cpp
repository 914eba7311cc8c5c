/*
 * Reads, writes and converts a duration held as seven separate parts, from years to seconds.
 * Document JSON and XML come in through readers that report failure through the error object,
 * while the page's array is read leniently and always yields a span. The writers mirror the
 * readers, so the element and key names on both sides must change together. PartOf ties the page's
 * precision codes to the fields of the time span and serves both directions of that conversion.
 */
#include "template/OVDateRangeSpan.h"

#include "foundation/OVDocumentError.h"
#include "foundation/XmlElement.h"
#include "template/RangeValueForms.h"
#include "template/TemplateReading.h"

// The pointer leads into the caller's span, so one function serves reading and writing, and it is
// valid only while that span lives.
int64_t* OVDateRangeSpan::PartOf(OVTimeSpan& span, int32_t precision)
{
    switch (precision) {
        case OVDatePrecisionYear:
            return &span.years;
        case OVDatePrecisionMonth:
            return &span.months;
        case OVDatePrecisionWeek:
            return &span.weeks;
        case OVDatePrecisionDay:
            return &span.days;
        case OVDatePrecisionHour:
            return &span.hours;
        case OVDatePrecisionMinute:
            return &span.minutes;
        case OVDatePrecisionSecond:
            return &span.seconds;
        default:
            return nullptr;
    }
}

std::optional<OVTimeSpan> OVDateRangeSpan::ReadJsonAmount(const Json::Value& value,
                                                          const OVRangePropertyLookup* /*rangeProperties*/,
                                                          OVDocumentError& error)
{
    if (!value.isObject()) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "date range span is not an object");
        return std::nullopt;
    }
    // A unit too large for 64 bits (1e300) fails the span here rather than throwing out of
    // every reader above it.
    OVTimeSpan span;
    if (!OVTimeSpan::FromJson(value, span, error)) {
        return std::nullopt;
    }
    return span;
}

std::unique_ptr<OVDateRangeSpan> OVDateRangeSpan::FromJson(const Json::Value& value,
                                                           const OVRangePropertyLookup* rangeProperties,
                                                           int32_t /*fileVersion*/, OVDocumentError& error)
{
    return RangePartForms<OVDateRangeSpan>::FromJson(value, rangeProperties, error);
}

std::shared_ptr<OVDateRangeSpan> OVDateRangeSpan::SharedFromJson(const Json::Value& value,
                                                                 const OVRangePropertyLookup* rangeProperties,
                                                                 int32_t /*fileVersion*/, OVDocumentError& error)
{
    return RangePartForms<OVDateRangeSpan>::SharedFromJson(value, rangeProperties, error);
}

std::unique_ptr<OVDateRangeSpan> OVDateRangeSpan::FromXml(const XmlElement& element,
                                                          const OVRangePropertyLookup* /*rangeProperties*/,
                                                          int32_t /*fileVersion*/, OVDocumentError& error)
{
    const XmlElement* child = element.FindChild("Value");
    if (!child) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVDateRangeSpan missing Value element");
        return nullptr;
    }
    // OVTimeSpan::FromXml returns its span by value, so only the error code tells a failure from a
    // real zero duration. A fresh error object keeps a code already present in the caller's from
    // being mistaken for a failure here.
    OVDocumentError spanError;
    const OVTimeSpan span = OVTimeSpan::FromXml(*child, spanError);
    if (spanError.code != 0) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVDateRangeSpan contains invalid Value element");
        return nullptr;
    }
    return RangePartForms<OVDateRangeSpan>::Made<std::unique_ptr<OVDateRangeSpan>>(span);
}

std::unique_ptr<OVDateRangeSpan> OVDateRangeSpan::FromUIJson(const Json::Value& array)
{
    OVTimeSpan span;
    // Anything but an array leaves the span at its default, and the caller still gets an object.
    if (array.isArray()) {
        for (const Json::Value& entry : array) {
            // The object test must come first, because JsonCpp allows lookup by key only on
            // objects and null. A missing key reads as null, fails the integer test and skips the
            // entry.
            if (!entry.isObject() || !entry["precision"].isInt() || !entry["value"].isInt64()) {
                continue;
            }
            // Parts are assigned, not added up: entries (2, 3), (8, 10), (2, 4) give 4 years and
            // 10 seconds, not 7 years.
            if (int64_t* part = PartOf(span, entry["precision"].asInt())) {
                *part = entry["value"].asInt64();
            }
        }
    }
    return Create(span);
}

std::unique_ptr<XmlElement> OVDateRangeSpan::ToXml(const std::string& /*documentPath*/) const
{
    std::unique_ptr<XmlElement> element = XmlElement::Create("DateRangeSpan");
    std::unique_ptr<XmlElement> span = value.ToXml();
    // The time span is renamed to the child name that FromXml looks up; under another name the
    // saved span could not be read back.
    span->SetName("Value");
    element->AddChild(std::move(span));
    return element;
}

Json::Value OVDateRangeSpan::ToJson(const std::string& /*documentPath*/) const
{
    return value.ToJson();
}

void OVDateRangeSpan::WriteStyledJson(StyledJsonWriter& writer) const
{
    value.WriteStyledJson(writer);
}

void OVDateRangeSpan::AppendUIJson(Json::Value& array) const
{
    // Without this case a zero span would append nothing, since the loop below skips zero parts.
    if (IsZero()) {
        Json::Value entry(Json::objectValue);
        entry["precision"] = static_cast<int32_t>(OVDatePrecisionYear);
        entry["value"] = 0;
        array.append(entry);
        return;
    }
    // PartOf needs a span it may modify, and this method is const, so it works on a copy.
    OVTimeSpan copy = value;
    for (int32_t precision = OVDatePrecisionYear; precision <= OVDatePrecisionSecond; ++precision) {
        // The result is dereferenced unchecked because the loop stays within the codes PartOf
        // knows. A precision added inside this range needs a case there as well. One year and 30
        // seconds give (2, 1) and (8, 30).
        const int64_t amount = *PartOf(copy, precision);
        if (amount != 0) {
            Json::Value entry(Json::objectValue);
            entry["precision"] = precision;
            // Json::Int64 and int64_t can be different 64-bit types on some platforms, and the
            // cast picks the matching JsonCpp constructor.
            entry["value"] = static_cast<Json::Int64>(amount);
            array.append(entry);
        }
    }
}
