#include "template/OVDateRangeValue.h"

#include <cassert>

#include "foundation/OVDocumentError.h"
#include "foundation/XmlElement.h"
#include "template/OVRangePropertyLookup.h"
#include "template/TemplateReading.h"

using TemplateReading::Fail;
using TemplateReading::kJsonError;
using TemplateReading::kXmlError;

namespace {

constexpr int32_t kWrongTypeError = 11;

}  // namespace

OVDateRangeValue::~OVDateRangeValue() = default;

std::unique_ptr<OVDateRangeValue> OVDateRangeValue::FromJson(const Json::Value& object,
                                                             const OVRangePropertyLookup* rangeProperties,
                                                             int32_t fileVersion, OVDocumentError& error)
{
    OVRangeProperty* property = JsonRangeProperty(object, rangeProperties);
    if (!property) {
        Fail(error, kJsonError, kNoRangePropertyMessage);
        return nullptr;
    }
    if (property->GetType() != "date") {
        Fail(error, kWrongTypeError, "OVRangeProperty type not 'date' as expected");
        return nullptr;
    }
    auto* dateProperty = static_cast<OVDateRangeProperty*>(property);
    std::unique_ptr<OVDateRangePosition> start;
    if (TemplateReading::Has(object, "position")) {
        start = OVDateRangePosition::FromJson(object["position"], dateProperty, fileVersion, error);
    }
    if (!start) {
        Fail(error, kJsonError, "date range value has missing or invalid position");
        return nullptr;
    }
    std::unique_ptr<OVDateRangeSpan> length;
    if (TemplateReading::Has(object, "span")) {
        length = OVDateRangeSpan::FromJson(object["span"], rangeProperties, fileVersion, error);
    }
    if (!length) {
        Fail(error, kJsonError, "date range value has missing or invalid span");
        return nullptr;
    }
    std::unique_ptr<OVDateRangeValue> made(new OVDateRangeValue());
    made->storedJson = object;
    made->Init(dateProperty, JsonMaxUnitScale(object), std::move(start), std::move(length));
    return made;
}

std::unique_ptr<OVDateRangeValue> OVDateRangeValue::FromXml(const XmlElement& element,
                                                            const OVRangePropertyLookup* rangeProperties,
                                                            int32_t fileVersion, OVDocumentError& error)
{
    const XmlElement* name = element.FindChild("RangeProperty");
    if (!name) {
        Fail(error, kXmlError, "OVDateRangeValue missing RangeProperty element");
        return nullptr;
    }
    OVRangeProperty* property = rangeProperties ? rangeProperties->GetRangePropertyByName(name->GetText()) : nullptr;
    if (!property) {
        Fail(error, kXmlError, "OVRangeValue contains invalid RangeProperty element");
        return nullptr;
    }
    if (property->GetType() != "date") {
        Fail(error, kWrongTypeError, "OVRangeProperty type not 'date' as expected");
        return nullptr;
    }
    auto* dateProperty = static_cast<OVDateRangeProperty*>(property);
    const XmlElement* positionElement = element.FindChild("Position");
    if (!positionElement) {
        Fail(error, kXmlError, "OVDateRangeValue missing Position element");
        return nullptr;
    }
    std::unique_ptr<OVDateRangePosition> start =
        OVDateRangePosition::FromXml(*positionElement, dateProperty, fileVersion, error);
    if (!start) {
        Fail(error, kXmlError, "OVDateRangeValue contains invalid Position element");
        return nullptr;
    }
    const XmlElement* spanElement = element.FindChild("Span");
    if (!spanElement) {
        Fail(error, kXmlError, "OVDateRangeValue missing Span element");
        return nullptr;
    }
    std::unique_ptr<OVDateRangeSpan> length =
        OVDateRangeSpan::FromXml(*spanElement, rangeProperties, fileVersion, error);
    if (!length) {
        Fail(error, kXmlError, "OVDateRangeValue contains invalid Span element");
        return nullptr;
    }
    const XmlElement* zoom = element.FindChild("MinimumZoom");
    std::unique_ptr<OVDateRangeValue> made(new OVDateRangeValue());
    made->Init(dateProperty, zoom ? zoom->GetFloat() : -1.0, std::move(start), std::move(length));
    return made;
}

std::unique_ptr<XmlElement> OVDateRangeValue::ToXml(const std::string& documentPath) const
{
    std::unique_ptr<XmlElement> element = XmlElement::Create("DateRangeValue");
    if (position) {
        std::unique_ptr<XmlElement> start = position->ToXml(documentPath);
        start->SetName("Position");
        element->AddChild(std::move(start));
    }
    if (span) {
        std::unique_ptr<XmlElement> length = span->ToXml(documentPath);
        length->SetName("Span");
        element->AddChild(std::move(length));
    }
    if (rangeProperty) {
        element->AddChild(XmlElement::Create("RangeProperty", rangeProperty->GetName()));
    }
    element->AddChild(XmlElement::Create("MinimumZoom", maxUnitScale));
    return element;
}

Json::Value OVDateRangeValue::ToJson(const std::string& documentPath) const
{
    if (!storedJson.isObject()) {
        storedJson = Json::Value(Json::objectValue);
    }
    if (rangeProperty) {
        storedJson["rangeProperty"] = rangeProperty->GetId().ToString();
    }
    if (position) {
        storedJson["position"] = position->ToJson(documentPath);
    }
    if (span) {
        storedJson["span"] = span->ToJson(documentPath);
    }
    storedJson["minimumZoom"] = maxUnitScale;
    return storedJson;
}

void OVDateRangeValue::SetPosition(std::unique_ptr<OVRangePosition> value)
{
    assert(!value || dynamic_cast<OVDateRangePosition*>(value.get()));
    SetPositionOwned(static_cast<OVDateRangePosition*>(value.release()));
}

void OVDateRangeValue::SetSpan(std::unique_ptr<OVRangeSpan> value)
{
    assert(!value || dynamic_cast<OVDateRangeSpan*>(value.get()));
    SetSpanOwned(static_cast<OVDateRangeSpan*>(value.release()));
}

void OVDateRangeValue::SetEndPosition(std::unique_ptr<OVRangePosition> value)
{
    if (!value || !rangeProperty || !position) {
        return;
    }
    SetSpan(rangeProperty->SpanBetween(*position, *value));
}

void OVDateRangeValue::DidLoad()
{
    AddListener(this, kPosition);
    AddListener(this, kSpan);
    observed = static_cast<OVDateRangeValue_Auto*>(this);
    RecomputeEnd();
}

void OVDateRangeValue::WillChange(void* /*owner*/, int32_t /*kind*/) {}

void OVDateRangeValue::DidChange(void* /*owner*/, int32_t /*kind*/)
{
    RecomputeEnd();
}

void OVDateRangeValue::ObjectDestroyed(void* owner)
{
    if (owner == observed) {
        observed = nullptr;
    }
}

void OVDateRangeValue::RecomputeEnd()
{
    if (rangeProperty && position && span) {
        endPosition = rangeProperty->AddSpan(*position, *span);
    } else {
        endPosition.reset();
    }
}
