#include "template/OVIntegerRangeValue.h"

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

OVIntegerRangeValue::~OVIntegerRangeValue() = default;

std::unique_ptr<OVIntegerRangeValue> OVIntegerRangeValue::FromJson(const Json::Value& object,
                                                                   const OVRangePropertyLookup* rangeProperties,
                                                                   int32_t fileVersion, OVDocumentError& error)
{
    OVRangeProperty* property = JsonRangeProperty(object, rangeProperties);
    if (!property) {
        Fail(error, kJsonError, kNoRangePropertyMessage);
        return nullptr;
    }
    if (property->GetType() != "integer") {
        Fail(error, kWrongTypeError, "OVRangeProperty type not 'integer' as expected");
        return nullptr;
    }
    auto* integerProperty = static_cast<OVIntegerRangeProperty*>(property);
    std::unique_ptr<OVIntegerRangePosition> start;
    if (TemplateReading::Has(object, "position")) {
        start = OVIntegerRangePosition::FromJson(object["position"], integerProperty, fileVersion, error);
    }
    if (!start) {
        Fail(error, kJsonError, "integer range value has missing or invalid position");
        return nullptr;
    }
    std::unique_ptr<OVIntegerRangeSpan> length;
    if (TemplateReading::Has(object, "span")) {
        length = OVIntegerRangeSpan::FromJson(object["span"], rangeProperties, fileVersion, error);
    }
    if (!length) {
        Fail(error, kJsonError, "integer range value has missing or invalid span");
        return nullptr;
    }
    std::unique_ptr<OVIntegerRangeValue> made(new OVIntegerRangeValue());
    made->storedJson = object;
    made->Init(integerProperty, JsonMaxUnitScale(object), std::move(start), std::move(length));
    return made;
}

std::unique_ptr<OVIntegerRangeValue> OVIntegerRangeValue::FromXml(const XmlElement& element,
                                                                  const OVRangePropertyLookup* rangeProperties,
                                                                  int32_t fileVersion, OVDocumentError& error)
{
    const XmlElement* name = element.FindChild("RangeProperty");
    if (!name) {
        Fail(error, kXmlError, "OVIntegerRangeValue missing RangeProperty element");
        return nullptr;
    }
    OVRangeProperty* property = rangeProperties ? rangeProperties->GetRangePropertyByName(name->GetText()) : nullptr;
    if (!property) {
        Fail(error, kXmlError, "OVRangeValue contains invalid RangeProperty element");
        return nullptr;
    }
    if (property->GetType() != "integer") {
        Fail(error, kWrongTypeError, "OVRangeProperty type not 'integer' as expected");
        return nullptr;
    }
    auto* integerProperty = static_cast<OVIntegerRangeProperty*>(property);
    const XmlElement* positionElement = element.FindChild("Position");
    if (!positionElement) {
        Fail(error, kXmlError, "OVIntegerRangeValue missing Position element");
        return nullptr;
    }
    std::unique_ptr<OVIntegerRangePosition> start =
        OVIntegerRangePosition::FromXml(*positionElement, integerProperty, fileVersion, error);
    if (!start) {
        Fail(error, kXmlError, "OVIntegerRangeValue contains invalid Position element");
        return nullptr;
    }
    const XmlElement* spanElement = element.FindChild("Span");
    if (!spanElement) {
        Fail(error, kXmlError, "OVIntegerRangeValue missing Span element");
        return nullptr;
    }
    std::unique_ptr<OVIntegerRangeSpan> length =
        OVIntegerRangeSpan::FromXml(*spanElement, rangeProperties, fileVersion, error);
    if (!length) {
        Fail(error, kXmlError, "OVIntegerRangeValue contains invalid Span element");
        return nullptr;
    }
    const XmlElement* zoom = element.FindChild("MinimumZoom");
    std::unique_ptr<OVIntegerRangeValue> made(new OVIntegerRangeValue());
    made->Init(integerProperty, zoom ? zoom->GetFloat() : -1.0, std::move(start), std::move(length));
    return made;
}

std::unique_ptr<XmlElement> OVIntegerRangeValue::ToXml(const std::string& documentPath) const
{
    std::unique_ptr<XmlElement> element = XmlElement::Create("IntegerRangeValue");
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

Json::Value OVIntegerRangeValue::ToJson(const std::string& documentPath) const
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

void OVIntegerRangeValue::SetPosition(std::unique_ptr<OVRangePosition> value)
{
    assert(!value || dynamic_cast<OVIntegerRangePosition*>(value.get()));
    SetPositionOwned(static_cast<OVIntegerRangePosition*>(value.release()));
}

void OVIntegerRangeValue::SetSpan(std::unique_ptr<OVRangeSpan> value)
{
    assert(!value || dynamic_cast<OVIntegerRangeSpan*>(value.get()));
    SetSpanOwned(static_cast<OVIntegerRangeSpan*>(value.release()));
}

void OVIntegerRangeValue::SetEndPosition(std::unique_ptr<OVRangePosition> value)
{
    if (!value || !rangeProperty || !position) {
        return;
    }
    SetSpan(rangeProperty->SpanBetween(*position, *value));
}

void OVIntegerRangeValue::DidLoad()
{
    AddListener(this, kPosition);
    AddListener(this, kSpan);
    observed = static_cast<OVIntegerRangeValue_Auto*>(this);
    RecomputeEnd();
}

void OVIntegerRangeValue::WillChange(void* /*owner*/, int32_t /*kind*/) {}

void OVIntegerRangeValue::DidChange(void* /*owner*/, int32_t /*kind*/)
{
    RecomputeEnd();
}

void OVIntegerRangeValue::ObjectDestroyed(void* owner)
{
    if (owner == observed) {
        observed = nullptr;
    }
}

void OVIntegerRangeValue::RecomputeEnd()
{
    if (rangeProperty && position && span) {
        endPosition = rangeProperty->AddSpan(*position, *span);
    } else {
        endPosition.reset();
    }
}
