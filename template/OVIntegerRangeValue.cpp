/*
 * Fits the shared range value templates to the integer types and keeps a value's end in step with
 * its start and length. The readers, writers and replacing setters forward to those templates, and
 * a small struct tells them which types, names and end arithmetic to use. DidLoad makes the value
 * a listener to its own position and span changes; from then on such a change comes back through
 * DidChange, which computes the end again.
 */
#include "template/OVIntegerRangeValue.h"

#include "template/RangeValueForms.h"

namespace {

// The integer side of RangeValueForms: the templates take their types, their names and the end
// calculation from here, so a change in this struct reaches the JSON and XML forms together.
struct IntegerValueForm {
    using Value = OVIntegerRangeValue;
    using Property = OVIntegerRangeProperty;
    using Position = OVIntegerRangePosition;
    using Span = OVIntegerRangeSpan;
    static constexpr const char* kType = "integer";
    static constexpr const char* kClassName = "OVIntegerRangeValue";
    static constexpr const char* kElementName = "IntegerRangeValue";
    // The property decides which number a start and a length lead to, so the end depends on all
    // three.
    static int64_t EndAmount(const Property& property, const Position& start, const Span& length)
    {
        return property.NumberAfterSpan(start, length);
    }
};

using Forms = RangeValueForms<IntegerValueForm>;

}  // namespace

OVIntegerRangeValue::~OVIntegerRangeValue() = default;

std::unique_ptr<OVIntegerRangeValue> OVIntegerRangeValue::FromJson(const Json::Value& object,
                                                                   const OVRangePropertyLookup* rangeProperties,
                                                                   int32_t fileVersion, OVDocumentError& error)
{
    return Forms::FromJson(object, rangeProperties, fileVersion, error);
}

std::shared_ptr<OVIntegerRangeValue> OVIntegerRangeValue::SharedFromJson(const Json::Value& object,
                                                                         const OVRangePropertyLookup* rangeProperties,
                                                                         int32_t fileVersion, OVDocumentError& error)
{
    return Forms::SharedFromJson(object, rangeProperties, fileVersion, error);
}

// Here the caller supplies the property, as the general type, beside the lookup; FromJson has only
// the lookup to work with.
std::unique_ptr<OVIntegerRangeValue> OVIntegerRangeValue::FromJsonWith(const Json::Value& object,
                                                                       const OVRangePropertyLookup* rangeProperties,
                                                                       OVRangeProperty* property, int32_t fileVersion,
                                                                       OVDocumentError& error)
{
    return Forms::FromJsonWith(object, rangeProperties, property, fileVersion, error);
}

std::shared_ptr<OVIntegerRangeValue> OVIntegerRangeValue::SharedFromJsonWith(
    const Json::Value& object, const OVRangePropertyLookup* rangeProperties, OVRangeProperty* property,
    int32_t fileVersion, OVDocumentError& error)
{
    return Forms::SharedFromJsonWith(object, rangeProperties, property, fileVersion, error);
}

std::unique_ptr<OVIntegerRangeValue> OVIntegerRangeValue::FromXml(const XmlElement& element,
                                                                  const OVRangePropertyLookup* rangeProperties,
                                                                  int32_t fileVersion, OVDocumentError& error)
{
    return Forms::FromXml(element, rangeProperties, fileVersion, error);
}

std::unique_ptr<XmlElement> OVIntegerRangeValue::ToXml(const std::string& documentPath) const
{
    return Forms::ToXml(*this, documentPath);
}

Json::Value OVIntegerRangeValue::ToJson(const std::string& documentPath) const
{
    return Forms::ToJson(*this, documentPath);
}

void OVIntegerRangeValue::WriteStyledJson(StyledJsonWriter& writer, const std::string& documentPath) const
{
    Forms::WriteStyledJson(*this, writer, documentPath);
}

void OVIntegerRangeValue::SetPosition(std::unique_ptr<OVRangePosition> value)
{
    Forms::SetPosition(*this, std::move(value));
}

void OVIntegerRangeValue::SetSpan(std::unique_ptr<OVRangeSpan> value)
{
    Forms::SetSpan(*this, std::move(value));
}

void OVIntegerRangeValue::SetEndPosition(std::unique_ptr<OVRangePosition> value)
{
    Forms::SetEndPosition(*this, std::move(value));
}

// When Init calls this, the start, length and property are already in place and their
// notifications went out before these registrations. The end is therefore computed once here, from
// complete data, and not at each step of the filling.
void OVIntegerRangeValue::DidLoad()
{
    AddListener(this, kPosition);
    AddListener(this, kSpan);
    // The base constructor gives ChangeNotifier its own `this`, so the address to remember is that
    // of the base part. With several base classes another cast could give a different address, and
    // the comparison in ObjectDestroyed would then fail.
    observed = static_cast<OVIntegerRangeValue_Auto*>(this);
    Forms::RecomputeEnd(*this);
}

// Nothing to do beforehand: the end is computed from the new start and length, which are in place
// only after the change.
void OVIntegerRangeValue::WillChange(void* /*owner*/, int32_t /*kind*/) {}

// The kind needs no test, since DidLoad registers for the position and the span alone and either
// one moves the end.
void OVIntegerRangeValue::DidChange(void* /*owner*/, int32_t /*kind*/)
{
    Forms::RecomputeEnd(*this);
}

// `owner` is only compared, not used as an object, because it is on its way out.
void OVIntegerRangeValue::ObjectDestroyed(void* owner)
{
    if (owner == observed) {
        observed = nullptr;
    }
}
