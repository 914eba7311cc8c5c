/*
 * Reads an event's property value from JSON or XML and writes it out again as JSON, styled JSON
 * text, XML or the UI's JSON. Both JSON readers go through ReadJson, which finds the property in
 * the timeline's template and leaves the members it does not take in storedJson. ToJson and
 * WriteStyledJson start from that remainder, so such members survive a load and a save. Each
 * reader switches undo recording off while it fills a value and on again before handing it out.
 */
#include "model/OVValue.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "foundation/OVDocumentError.h"
#include "foundation/StyledJson.h"
#include "foundation/XmlElement.h"
#include "model/OVTimelineLookup.h"
#include "template/OVProperty.h"
#include "template/OVTemplate.h"
#include "template/TemplateReading.h"

std::unique_ptr<OVValue> OVValue::FromJson(const Json::Value& object, OVTimelineLookup& timeline,
                                           int32_t /*fileVersion*/, OVDocumentError& error)
{
    // A plain new, because make_unique could not reach the private default constructor.
    std::unique_ptr<OVValue> made(new OVValue());
    if (!ReadJson(*made, object, timeline, error)) {
        return nullptr;
    }
    return made;
}

std::shared_ptr<OVValue> OVValue::SharedFromJson(const Json::Value& object, OVTimelineLookup& timeline,
                                                 int32_t /*fileVersion*/, OVDocumentError& error)
{
    std::shared_ptr<OVValue> made = std::make_shared<OVValue>(MadeHere());
    if (!ReadJson(*made, object, timeline, error)) {
        return nullptr;
    }
    return made;
}

std::shared_ptr<OVValue> OVValue::CreateShared(OVProperty* property, const FLLibrary::FLData& value)
{
    std::shared_ptr<OVValue> made = std::make_shared<OVValue>(MadeHere());
    Fill(*made, property, value);
    return made;
}

bool OVValue::ReadJson(OVValue& made, const Json::Value& object, OVTimelineLookup& timeline, OVDocumentError& error)
{
    // SetProperty hands this flag to ModelKit::Set, so it must be off first or loading would count
    // as an undoable change. It stays off on failure, when both callers drop the value.
    made.recordUndo = false;
    // Both members are rewritten by every save; a file's values are not held twice.
    static constexpr std::string_view kMembers[] = {"property", "value"};
    // Filled in the order of kMembers: slot 0 is the property, slot 1 the value. A slot can be
    // null, so both are tested before use.
    const Json::Value* members[2];
    TemplateReading::SplitMembers(object, kMembers, 2, members, made.storedJson);

    OVTemplate* metaTemplate = timeline.GetMetaTemplate();
    OVProperty* property = nullptr;
    // No template, no "property" member and an id the template does not know all leave the
    // property null and end in the same error.
    if (metaTemplate && members[0]) {
        property = metaTemplate->GetProperty(timeline.TemplateGuidOf(members[0]));
    }
    if (!property) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "Value missing valid property");
        return false;
    }
    made.SetProperty(property);

    if (const Json::Value* value = members[1]) {
        // Neither an array nor a missing "value" makes the read fail. With "value": [1] the value
        // keeps its default data and one line is added to the details; with no "value" it does the
        // same without the line.
        if (value->isArray() || value->isObject()) {
            error.details.push_back("Value that is not text has been emptied");
        } else {
            // Set in place on a value nobody observes yet: the setter would copy the text again.
            made.value = FLLibrary::FLData(TemplateReading::TextOf(value));
        }
    }
    made.recordUndo = true;
    return true;
}

std::unique_ptr<OVValue> OVValue::FromXml(const XmlElement& element, OVTimelineLookup& timeline,
                                          int32_t /*fileVersion*/, OVDocumentError& error)
{
    const XmlElement* value = element.FindChild("Value");
    if (!value) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVValue missing Value element");
        return nullptr;
    }
    const XmlElement* propertyElement = element.FindChild("Property");
    if (!propertyElement) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVValue missing Property element");
        return nullptr;
    }
    OVTemplate* metaTemplate = timeline.GetMetaTemplate();
    if (!metaTemplate) {
        return nullptr;
    }
    const std::string propertyText = propertyElement->GetText();
    // ToXml writes the property's name, so the name is tried first; the text is taken as a Guid
    // only when no property has that name.
    OVProperty* property = metaTemplate->GetPropertyByName(propertyText);
    if (!property) {
        property = metaTemplate->GetProperty(Guid(propertyText));
    }
    if (!property) {
        return nullptr;
    }
    std::unique_ptr<OVValue> made(new OVValue());
    made->recordUndo = false;
    made->SetValue(FLLibrary::FLData(value->GetData().GetValue()));
    made->SetProperty(property);
    made->recordUndo = true;
    return made;
}

Json::Value OVValue::ToJson(const std::string& /*documentPath*/) const
{
    // Written into a copy: the stored object keeps only what the reader did not take.
    Json::Value out = storedJson.isObject() ? storedJson : Json::Value(Json::objectValue);
    // Literal keys, not copies: every event writes several values.
    out[Json::StaticString("property")] = property ? property->GetId().ToString() : Guid().ToString();
    out[Json::StaticString("value")] = value.GetValue();
    return out;
}

void OVValue::WriteStyledJson(StyledJsonWriter& writer, const std::string& /*documentPath*/) const
{
    // The callback's index is a position in this array, so a new key needs its sorted place here
    // and a matching branch below.
    static constexpr std::array<std::string_view, 2> kKeys{"property", "value"};
    static_assert(std::ranges::is_sorted(kKeys));
    writer.Object(storedJson, kKeys, 3, 0, [this, &writer](size_t index) {
        if (index == 0) {
            writer.GuidText(property ? property->GetId() : Guid());
        } else {
            writer.String(value.ValueRef());
        }
    });
}

std::unique_ptr<XmlElement> OVValue::ToXml(const std::string& /*documentPath*/) const
{
    // The outer and inner elements share a name: a value "abc" of property "Notes" becomes a Value
    // holding a Value "abc" and a Property "Notes". FromXml expects the outer one and looks for
    // the other two among its children.
    std::unique_ptr<XmlElement> element = XmlElement::Create("Value");
    element->AddChild(XmlElement::Create("Value", value));
    element->AddChild(XmlElement::Create("Property", property ? property->GetName() : std::string()));
    return element;
}

void OVValue::ToUIJson(Json::Value& object, bool formatted) const
{
    // Only these two members are set; whatever else the caller put in the object stays.
    object["propertyId"] = property ? property->GetId().ToString() : Guid().ToString();
    object["value"] = (formatted ? GetDisplayValue() : value).ToJsonScalar();
}

FLLibrary::FLData OVValue::GetDisplayValue() const
{
    return property ? property->DisplayValue(value) : value;
}
