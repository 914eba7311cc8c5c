/*
 * Joins a start position and a span into an event's extent and keeps the resulting end up to date.
 * Reading, writing and the setters that take base-class pointers are forwarded to the
 * RangeValueForms template, which DateValueForm adapts to the date types. After loading, the value
 * listens to its own notifier: a setter replaces the field, the notification arrives in DidChange,
 * and the end is computed again. Undoing a position or span runs the same setter, so the end
 * follows without an undo step of its own.
 */
#include "template/OVDateRangeValue.h"

#include "template/RangeValueForms.h"

namespace {

struct DateValueForm {
    using Value = OVDateRangeValue;
    using Property = OVDateRangeProperty;
    using Position = OVDateRangePosition;
    using Span = OVDateRangeSpan;
    static constexpr const char* kType = "date";
    static constexpr const char* kClassName = "OVDateRangeValue";
    static constexpr const char* kElementName = "DateRangeValue";
    // The end is left to the property because adding months or years depends on its calendar and
    // on the start: the same span can cover a different number of days from another date.
    static OVDate EndAmount(const Property& property, const Position& start, const Span& length)
    {
        return property.DateAfterSpan(start, length);
    }
};

using Forms = RangeValueForms<DateValueForm>;

}  // namespace

OVDateRangeValue::~OVDateRangeValue() = default;

std::unique_ptr<OVDateRangeValue> OVDateRangeValue::FromJson(const Json::Value& object,
                                                             const OVRangePropertyLookup* rangeProperties,
                                                             int32_t fileVersion, OVDocumentError& error)
{
    return Forms::FromJson(object, rangeProperties, fileVersion, error);
}

std::shared_ptr<OVDateRangeValue> OVDateRangeValue::SharedFromJson(const Json::Value& object,
                                                                   const OVRangePropertyLookup* rangeProperties,
                                                                   int32_t fileVersion, OVDocumentError& error)
{
    return Forms::SharedFromJson(object, rangeProperties, fileVersion, error);
}

std::unique_ptr<OVDateRangeValue> OVDateRangeValue::FromJsonWith(const Json::Value& object,
                                                                 const OVRangePropertyLookup* rangeProperties,
                                                                 OVRangeProperty* property, int32_t fileVersion,
                                                                 OVDocumentError& error)
{
    return Forms::FromJsonWith(object, rangeProperties, property, fileVersion, error);
}

std::shared_ptr<OVDateRangeValue> OVDateRangeValue::SharedFromJsonWith(const Json::Value& object,
                                                                       const OVRangePropertyLookup* rangeProperties,
                                                                       OVRangeProperty* property, int32_t fileVersion,
                                                                       OVDocumentError& error)
{
    return Forms::SharedFromJsonWith(object, rangeProperties, property, fileVersion, error);
}

std::unique_ptr<OVDateRangeValue> OVDateRangeValue::FromXml(const XmlElement& element,
                                                            const OVRangePropertyLookup* rangeProperties,
                                                            int32_t fileVersion, OVDocumentError& error)
{
    return Forms::FromXml(element, rangeProperties, fileVersion, error);
}

std::unique_ptr<XmlElement> OVDateRangeValue::ToXml(const std::string& documentPath) const
{
    return Forms::ToXml(*this, documentPath);
}

Json::Value OVDateRangeValue::ToJson(const std::string& documentPath) const
{
    return Forms::ToJson(*this, documentPath);
}

void OVDateRangeValue::WriteStyledJson(StyledJsonWriter& writer, const std::string& documentPath) const
{
    Forms::WriteStyledJson(*this, writer, documentPath);
}

void OVDateRangeValue::SetPosition(std::unique_ptr<OVRangePosition> value)
{
    Forms::SetPosition(*this, std::move(value));
}

// Takes the base type, beside the inherited overload for a shared date span. A unique_ptr to
// OVDateRangeSpan converts equally well to both parameters, so a caller must convert it to one of
// them first or the call is ambiguous.
void OVDateRangeValue::SetSpan(std::unique_ptr<OVRangeSpan> value)
{
    Forms::SetSpan(*this, std::move(value));
}

void OVDateRangeValue::SetEndPosition(std::unique_ptr<OVRangePosition> value)
{
    Forms::SetEndPosition(*this, std::move(value));
}

void OVDateRangeValue::DidLoad()
{
    // Only these two kinds are listened for, so setting the zoom scale does not compute the end
    // again.
    AddListener(this, kPosition);
    AddListener(this, kSpan);
    // The cast matters because the class has several bases, whose addresses within the object can
    // differ. The notifier was constructed with an OVDateRangeValue_Auto pointer, and
    // ObjectDestroyed compares raw addresses, so the same base must be stored here.
    observed = static_cast<OVDateRangeValue_Auto*>(this);
    // Position and span were set before the listeners were added, so the first end has to be
    // computed explicitly.
    Forms::RecomputeEnd(*this);
}

// Nothing to prepare: the end is worked out from the new fields once they are in place.
void OVDateRangeValue::WillChange(void* /*owner*/, int32_t /*kind*/) {}

void OVDateRangeValue::DidChange(void* /*owner*/, int32_t /*kind*/)
{
    // Owner and kind can be ignored, since a new position and a new span call for the same full
    // computation.
    Forms::RecomputeEnd(*this);
}

void OVDateRangeValue::ObjectDestroyed(void* owner)
{
    if (owner == observed) {
        observed = nullptr;
    }
}
