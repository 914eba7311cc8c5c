/*
 * Holds what date and integer axes have in common: the current zoom, the conversion between pixels
 * and values, and the choice of the concrete reader. SetUnitScale stores the zoom and refreshes
 * the labels, while both pixel conversions go through EffectiveUnitScale and SaturatingTrunc.
 */
#include "template/OVRangeProperty.h"

#include <cmath>
#include <limits>

#include "foundation/OVDocumentError.h"
#include "foundation/XmlElement.h"
#include "template/OVDateRangeProperty.h"
#include "template/OVIntegerRangeProperty.h"
#include "template/OVRangePosition.h"
#include "template/TemplateReading.h"

OVRangeProperty::~OVRangeProperty() = default;

void OVRangeProperty::SetUnitScale(double value)
{
    unitScale = value;
    // Rebuilding releases the old steps, so pointers taken from GetTickFormats earlier must not be
    // used afterwards. The value is passed as given, without the fallback that the pixel
    // conversions apply.
    UpdateTickFormats(value, 200, tickFormats);
}

int64_t OVRangeProperty::SaturatingTrunc(double value)
{
    // Has to come first: NaN fails both comparisons below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(value)) {
        return 0;
    }
    // 2^63 is exactly representable; every double below it truncates into range.
    constexpr double kLimit = 9223372036854775808.0;
    // The largest int64_t, 2^63 - 1, has no exact double, so the test is against 2^63 and includes
    // equality.
    if (value >= kLimit) {
        return std::numeric_limits<int64_t>::max();
    }
    if (value <= -kLimit) {
        return std::numeric_limits<int64_t>::min();
    }
    // Truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int64_t>(value);
}

double OVRangeProperty::EffectiveUnitScale() const
{
    // The version-1 import can store 0, and nothing has been set before the first zoom: a
    // division by it would be undefined.
    if (unitScale > 0) {
        return unitScale;
    }
    const double fallback = GetDefaultUnitScale();
    if (fallback > 0) {
        return fallback;
    }
    // An integer property made in memory has no default zoom yet: one unit per pixel.
    return 1.0;
}

int64_t OVRangeProperty::ValueAtPixel(int64_t pixel) const
{
    // At 0.5 units per pixel, pixel 3 gives 1.5 and so value 1. PixelOfPosition turns 1 back into
    // pixel 2, so a round trip may move a position.
    return SaturatingTrunc(static_cast<double>(pixel) * EffectiveUnitScale());
}

int64_t OVRangeProperty::PixelOfPosition(const OVRangePosition& position) const
{
    // Values beyond 2^53 may lose their lowest digits in the conversion to double.
    return SaturatingTrunc(static_cast<double>(position.GetValue()) / EffectiveUnitScale());
}

std::unique_ptr<OVRangeProperty> OVRangeProperty::FromJson(const Json::Value& object, OVLoadingTimeline* timeline,
                                                           int32_t fileVersion, OVDocumentError& error)
{
    // A missing key gets its own message, apart from an unknown word; both report the same code,
    // although the input is JSON.
    if (!TemplateReading::Has(object, "type")) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "range property type is missing");
        return nullptr;
    }
    const std::string type = TemplateReading::GetText(object, "type");
    if (type == "date") {
        return OVDateRangeProperty::FromJson(object, timeline, fileVersion, error);
    }
    if (type == "integer") {
        return OVIntegerRangeProperty::FromJson(object, timeline, fileVersion, error);
    }
    TemplateReading::Fail(error, TemplateReading::kXmlError, "range property type is unknown (expect date or integer)");
    return nullptr;
}

std::unique_ptr<OVRangeProperty> OVRangeProperty::FromXml(const XmlElement& element, OVLoadingTimeline* timeline,
                                                          int32_t fileVersion, OVDocumentError& error)
{
    const XmlElement* type = element.FindChild("Type");
    if (!type) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVRangeProperty missing Type element");
        return nullptr;
    }
    // The word only selects the reader, which then receives the whole range property element.
    const std::string word = type->GetText();
    if (word == "date") {
        return OVDateRangeProperty::FromXml(element, timeline, fileVersion, error);
    }
    if (word == "integer") {
        return OVIntegerRangeProperty::FromXml(element, timeline, fileVersion, error);
    }
    TemplateReading::Fail(error, TemplateReading::kXmlError,
                          "OVRangeProperty contains invalid type element (not date or integer)");
    return nullptr;
}
