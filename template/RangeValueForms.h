#pragma once

// The steps the date and the integer range values share: their readers, writers, the replacing
// setters and the end they keep current. The two differ only in their classes and the words of
// their messages, given by a form such as
//
//   struct DateValueForm {
//       using Value = OVDateRangeValue;  using Property = OVDateRangeProperty;
//       using Position = OVDateRangePosition;  using Span = OVDateRangeSpan;
//       static constexpr const char* kType = "date";               // the property's type word
//       static constexpr const char* kClassName = "OVDateRangeValue";  // XML messages
//       static constexpr const char* kElementName = "DateRangeValue";
//       // The end: start plus span, as the property's AddSpan gives it.
//       static OVDate EndAmount(const Property&, const Position& start, const Span& length);
//   };
//
// Each value class names `RangeValueForms<its form>` a friend. `RangePartForms` below does the
// same for their positions and spans.

#include <json/value.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "foundation/OVDocumentError.h"
#include "foundation/StyledJson.h"
#include "foundation/XmlElement.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangePropertyLookup.h"
#include "template/TemplateReading.h"

// The readers' steps a position or a span (Part) shares with the other three: each JSON reader
// comes as a unique and as a shared pointer, the shared one made with make_shared (one heap
// block with its owners' count, for a range value's reader), and every reader sets the part's
// amount, and a position's property, without recording. Part::ReadJsonAmount reads the date,
// time span or number, or fails with the part's own code and message; Context is a position's
// property or a span's (unused) property lookup. Each part names `RangePartForms<Part>` a friend.
template <class Part>
struct RangePartForms {
    template <class Context>
    static std::unique_ptr<Part> FromJson(const Json::Value& json, Context context, OVDocumentError& error)
    {
        return ReadJson<std::unique_ptr<Part>>(json, context, error);
    }

    template <class Context>
    static std::shared_ptr<Part> SharedFromJson(const Json::Value& json, Context context, OVDocumentError& error)
    {
        return ReadJson<std::shared_ptr<Part>>(json, context, error);
    }

    // Sets a position's amount and property in place, without recording or notifying.
    template <class Amount, class Property>
    static void Assign(Part& part, const Amount& amount, Property* property)
    {
        part.value = amount;
        part.rangeProperty = property;
    }

    // A new part holding `amount`; a position is also put on `property`.
    template <class Pointer, class Amount, class... Property>
    static Pointer Made(const Amount& amount, Property*... property)
    {
        Pointer made;
        if constexpr (std::is_same_v<Pointer, std::shared_ptr<Part>>) {
            made = std::make_shared<Part>(typename Part::MadeHere());
        } else {
            made.reset(new Part(typename Part::MadeHere()));
        }
        made->recordUndo = false;
        made->SetValue(amount);
        (made->SetRangeProperty(property), ...);
        made->recordUndo = true;
        return made;
    }

private:
    template <class Pointer, class Context>
    static Pointer ReadJson(const Json::Value& json, Context context, OVDocumentError& error)
    {
        const auto amount = Part::ReadJsonAmount(json, context, error);
        if (!amount) {
            return nullptr;
        }
        if constexpr (std::is_base_of_v<OVRangePosition, Part>) {
            return Made<Pointer>(*amount, context);
        } else {
            return Made<Pointer>(*amount);
        }
    }
};

template <class Form>
struct RangeValueForms {
    using Value = typename Form::Value;
    using Property = typename Form::Property;
    using Position = typename Form::Position;
    using Span = typename Form::Span;

    static constexpr int32_t kWrongTypeError = 11;

    static std::unique_ptr<Value> FromJson(const Json::Value& object, const OVRangePropertyLookup* rangeProperties,
                                           int32_t fileVersion, OVDocumentError& error)
    {
        return ReadJson<std::unique_ptr<Value>>(object, rangeProperties, nullptr, fileVersion, error);
    }

    // The value, its position and its span each in one heap block with their owners' count.
    static std::shared_ptr<Value> SharedFromJson(const Json::Value& object,
                                                 const OVRangePropertyLookup* rangeProperties, int32_t fileVersion,
                                                 OVDocumentError& error)
    {
        return ReadJson<std::shared_ptr<Value>>(object, rangeProperties, nullptr, fileVersion, error);
    }

    // The same readers against a property the caller has already found ("rangeProperty" is then
    // not read again).
    static std::unique_ptr<Value> FromJsonWith(const Json::Value& object, const OVRangePropertyLookup* rangeProperties,
                                               OVRangeProperty* property, int32_t fileVersion, OVDocumentError& error)
    {
        return ReadJson<std::unique_ptr<Value>>(object, rangeProperties, property, fileVersion, error);
    }

    static std::shared_ptr<Value> SharedFromJsonWith(const Json::Value& object,
                                                     const OVRangePropertyLookup* rangeProperties,
                                                     OVRangeProperty* property, int32_t fileVersion,
                                                     OVDocumentError& error)
    {
        return ReadJson<std::shared_ptr<Value>>(object, rangeProperties, property, fileVersion, error);
    }

    // `chosen`, when not null, is the property "rangeProperty" gives.
    template <class Pointer>
    static Pointer ReadJson(const Json::Value& object, const OVRangePropertyLookup* rangeProperties,
                            OVRangeProperty* chosen, int32_t fileVersion, OVDocumentError& error)
    {
        constexpr bool kShared = std::is_same_v<Pointer, std::shared_ptr<Value>>;
        // One pass over the object finds the members and keeps the others: every save rewrites
        // these four, and a file's range values are not held twice. Listed in the byte order in
        // which a file's objects hold them.
        enum Member : size_t { kMinimumZoom, kPosition, kRangeProperty, kSpan, kMemberCount };
        static constexpr std::string_view kMembers[kMemberCount] = {"minimumZoom", "position", "rangeProperty", "span"};
        const Json::Value* members[kMemberCount];
        Json::Value rest;
        TemplateReading::SplitMembers(object, kMembers, kMemberCount, members, rest);
        OVRangeProperty* found = chosen ? chosen : Value::JsonRangeProperty(members[kRangeProperty], rangeProperties);
        if (!found) {
            return Fail(error, TemplateReading::kJsonError, Value::kNoRangePropertyMessage);
        }
        Property* property = OfItsType(found, error);
        if (!property) {
            return nullptr;
        }
        std::shared_ptr<Position> start;
        if (const Json::Value* member = members[kPosition]) {
            if constexpr (kShared) {
                start = Position::SharedFromJson(*member, property, fileVersion, error);
            } else {
                start = Position::FromJson(*member, property, fileVersion, error);
            }
        }
        if (!start) {
            return Fail(error, TemplateReading::kJsonError,
                        std::string(Form::kType) + " range value has missing or invalid position");
        }
        std::shared_ptr<Span> length;
        if (const Json::Value* member = members[kSpan]) {
            if constexpr (kShared) {
                length = Span::SharedFromJson(*member, rangeProperties, fileVersion, error);
            } else {
                length = Span::FromJson(*member, rangeProperties, fileVersion, error);
            }
        }
        if (!length) {
            return Fail(error, TemplateReading::kJsonError,
                        std::string(Form::kType) + " range value has missing or invalid span");
        }
        Pointer made;
        if constexpr (kShared) {
            made = std::make_shared<Value>(typename Value::MadeHere());
        } else {
            made.reset(new Value());
        }
        made->storedJson = std::move(rest);
        made->Init(property, Value::JsonMaxUnitScale(members[kMinimumZoom]), std::move(start), std::move(length));
        return made;
    }

    static std::unique_ptr<Value> FromXml(const XmlElement& element, const OVRangePropertyLookup* rangeProperties,
                                          int32_t fileVersion, OVDocumentError& error)
    {
        const std::string className = Form::kClassName;
        const XmlElement* name = element.FindChild("RangeProperty");
        if (!name) {
            return Fail(error, TemplateReading::kXmlError, className + " missing RangeProperty element");
        }
        OVRangeProperty* found = rangeProperties ? rangeProperties->GetRangePropertyByName(name->GetText()) : nullptr;
        if (!found) {
            return Fail(error, TemplateReading::kXmlError, "OVRangeValue contains invalid RangeProperty element");
        }
        Property* property = OfItsType(found, error);
        if (!property) {
            return nullptr;
        }
        const XmlElement* positionElement = element.FindChild("Position");
        if (!positionElement) {
            return Fail(error, TemplateReading::kXmlError, className + " missing Position element");
        }
        std::unique_ptr<Position> start = Position::FromXml(*positionElement, property, fileVersion, error);
        if (!start) {
            return Fail(error, TemplateReading::kXmlError, className + " contains invalid Position element");
        }
        const XmlElement* spanElement = element.FindChild("Span");
        if (!spanElement) {
            return Fail(error, TemplateReading::kXmlError, className + " missing Span element");
        }
        std::unique_ptr<Span> length = Span::FromXml(*spanElement, rangeProperties, fileVersion, error);
        if (!length) {
            return Fail(error, TemplateReading::kXmlError, className + " contains invalid Span element");
        }
        const XmlElement* zoom = element.FindChild("MinimumZoom");
        std::unique_ptr<Value> made(new Value());
        made->Init(property, zoom ? zoom->GetFloat() : -1.0, std::move(start), std::move(length));
        return made;
    }

    static std::unique_ptr<XmlElement> ToXml(const Value& value, const std::string& documentPath)
    {
        std::unique_ptr<XmlElement> element = XmlElement::Create(Form::kElementName);
        if (value.position) {
            std::unique_ptr<XmlElement> start = value.position->ToXml(documentPath);
            start->SetName("Position");
            element->AddChild(std::move(start));
        }
        if (value.span) {
            std::unique_ptr<XmlElement> length = value.span->ToXml(documentPath);
            length->SetName("Span");
            element->AddChild(std::move(length));
        }
        if (value.rangeProperty) {
            element->AddChild(XmlElement::Create("RangeProperty", value.rangeProperty->GetName()));
        }
        element->AddChild(XmlElement::Create("MinimumZoom", value.maxUnitScale));
        return element;
    }

    static Json::Value ToJson(const Value& value, const std::string& documentPath)
    {
        // Written into a copy: the stored object keeps only what the reader did not take.
        Json::Value stored = value.storedJson.isObject() ? value.storedJson : Json::Value(Json::objectValue);
        if (value.rangeProperty) {
            stored[Json::StaticString("rangeProperty")] = value.rangeProperty->GetId().ToString();
        }
        if (value.position) {
            stored[Json::StaticString("position")] = value.position->ToJson(documentPath);
        }
        if (value.span) {
            stored[Json::StaticString("span")] = value.span->ToJson(documentPath);
        }
        stored[Json::StaticString("minimumZoom")] = value.maxUnitScale;
        return stored;
    }

    // ToJson's object written straight to `writer`, its members in key order.
    static void WriteStyledJson(const Value& value, StyledJsonWriter& writer, const std::string& /*documentPath*/)
    {
        static constexpr std::array<std::string_view, 4> kKeys{"minimumZoom", "position", "rangeProperty", "span"};
        static_assert(std::ranges::is_sorted(kKeys));
        // A part the value lacks keeps what the stored object holds under its key.
        const uint32_t written =
            1U | (value.position ? 2U : 0U) | (value.rangeProperty ? 4U : 0U) | (value.span ? 8U : 0U);
        writer.Object(value.storedJson, kKeys, written, 0, [&value, &writer](size_t index) {
            switch (index) {
                case 0:
                    writer.Real(value.maxUnitScale);
                    break;
                case 1:
                    value.position->WriteStyledJson(writer);
                    break;
                case 2:
                    writer.GuidText(value.rangeProperty->GetId());
                    break;
                default:
                    value.span->WriteStyledJson(writer);
                    break;
            }
        });
    }

    // The interface's setters take any position or span; a value of the other kind is a
    // caller's error.
    static void SetPosition(Value& value, std::unique_ptr<OVRangePosition> position)
    {
        assert(!position || dynamic_cast<Position*>(position.get()));
        value.SetPositionOwned(static_cast<Position*>(position.release()));
    }

    static void SetSpan(Value& value, std::unique_ptr<OVRangeSpan> span)
    {
        assert(!span || dynamic_cast<Span*>(span.get()));
        value.SetSpanOwned(static_cast<Span*>(span.release()));
    }

    // A new end is stored as the span from the start to it.
    static void SetEndPosition(Value& value, std::unique_ptr<OVRangePosition> end)
    {
        if (!end || !value.rangeProperty || !value.position) {
            return;
        }
        SetSpan(value, value.rangeProperty->SpanBetween(*value.position, *end));
    }

    static void RecomputeEnd(Value& value)
    {
        value.hasEnd = value.rangeProperty && value.position && value.span;
        if (value.hasEnd) {
            RangePartForms<Position>::Assign(
                value.end, Form::EndAmount(*value.rangeProperty, *value.position, *value.span), value.rangeProperty);
        }
    }

private:
    static std::nullptr_t Fail(OVDocumentError& error, int32_t code, const std::string& message)
    {
        TemplateReading::Fail(error, code, message);
        return nullptr;
    }

    static Property* OfItsType(OVRangeProperty* property, OVDocumentError& error)
    {
        if (property->GetType() != Form::kType) {
            Fail(error, kWrongTypeError, std::string("OVRangeProperty type not '") + Form::kType + "' as expected");
            return nullptr;
        }
        return static_cast<Property*>(property);
    }
};
