/*
 * Translates a template property's values between stored and displayed form, and reads and writes
 * the property as JSON and XML. For a list the stored value is an option's id and the displayed
 * one its text; yes/no values are reduced to two forms, and other types pass through unchanged.
 * The type therefore steers both the translation and whether options are written. FromJson keeps
 * its source object and ToJson updates it, so unknown keys survive, while the XML side works from
 * the fields alone.
 */
#include "template/OVProperty.h"

#include "foundation/OVDocumentError.h"
#include "foundation/TextUtils.h"
#include "foundation/XmlElement.h"
#include "template/TemplateReading.h"

namespace {

// The texts a yes/no value counts as yes, compared without regard to case.
bool IsYesText(const std::string& text)
{
    // The whole text must match: "TRUE" and "On" count as yes, while "y", "2" and an empty text
    // count as no.
    for (const char* yes : {"yes", "true", "on", "1"}) {
        if (EqualsIgnoreCase(text, yes)) {
            return true;
        }
    }
    return false;
}

// An unknown type word does not stop loading: the property becomes the first type, and a later
// save writes that type's own word in place of the unknown one.
const OVPropertyType& TypeOrFirst(const std::string& keyWord)
{
    const OVPropertyType* type = OVPropertyType::Find(keyWord);
    return type ? *type : OVPropertyType::First();
}

}  // namespace

// Turns a stored value into what the user sees. A list value whose id matches no option, for
// instance because the option was removed, gives an empty value and not the bare id.
FLLibrary::FLData OVProperty::DisplayValue(const FLLibrary::FLData& value) const
{
    switch (type.code) {
        case OVPropertyType::kList:
            for (const auto& [optionId, optionText] : optionsList) {
                if (optionId == value.ValueRef()) {
                    return FLLibrary::FLData(optionText);
                }
            }
            return FLLibrary::FLData();
        case OVPropertyType::kBoolean:
            return FLLibrary::FLData(IsYesText(value.ValueRef()) ? "Yes" : "No");
        default:
            return value;
    }
}

// The same translation as DisplayValue without making a new value. The result refers to an
// option's text, to a fixed string or to `value` itself, so use it before the options change and
// while `value` lives; do not pass a temporary and keep the reference.
const std::string& OVProperty::DisplayText(const FLLibrary::FLData& value) const
{
    // Static because the function returns references, which must outlast the call.
    static const std::string kEmpty;
    static const std::string kYes = "Yes";
    static const std::string kNo = "No";
    switch (type.code) {
        case OVPropertyType::kList:
            for (const auto& [optionId, optionText] : optionsList) {
                if (optionId == value.ValueRef()) {
                    return optionText;
                }
            }
            return kEmpty;
        case OVPropertyType::kBoolean:
            return IsYesText(value.ValueRef()) ? kYes : kNo;
        default:
            return value.ValueRef();
    }
}

// The way back from DisplayValue: displayed or typed text becomes the stored value. It can change
// the property: with the single option "Low", the text "High" and `addMissingOption` set, the list
// grows to two options and the new one's id is returned.
FLLibrary::FLData OVProperty::ValueFromText(const FLLibrary::FLData& text, bool addMissingOption)
{
    switch (type.code) {
        case OVPropertyType::kList: {
            const std::string& wanted = text.ValueRef();
            // Empty text means no choice. Testing it before the search keeps it from adding a
            // blank option.
            if (wanted.empty()) {
                return FLLibrary::FLData();
            }
            for (const auto& [optionId, optionText] : optionsList) {
                // The comparison is exact, so "high" does not find "High" and may be added as a
                // second option. Of options with equal text the first one wins.
                if (optionText == wanted) {
                    return FLLibrary::FLData(optionId);
                }
            }
            if (!addMissingOption) {
                return FLLibrary::FLData();
            }
            const std::string newId = Guid::NewGuidString();
            // Extends a copy and hands it to the setter, so that the change takes the same path as
            // other edits of the list.
            OptionList extended = optionsList;
            extended.emplace_back(newId, wanted);
            SetOptionsList(extended);
            return FLLibrary::FLData(newId);
        }
        case OVPropertyType::kBoolean:
            // Stored as the number 1 or 0; "1" is among the texts IsYesText accepts. Text it does
            // not know, such as "maybe", becomes 0.
            return FLLibrary::FLData(IsYesText(text.ValueRef()) ? 1 : 0);
        default:
            return text;
    }
}

// Only the guid and the name are required here; FromXml also insists on the type and the mandatory
// flag. The other keys fall back to the defaults both readers share, such as the icon "tag" and
// the sort order -1.
std::unique_ptr<OVProperty> OVProperty::FromJson(const Json::Value& object, OVDocumentError& error)
{
    std::unique_ptr<OVProperty> made(new OVProperty());
    made->recordUndo = false;
    // Kept whole so that ToJson can give back keys this class does not read.
    made->storedJson = object;

    if (!TemplateReading::Has(object, "guid")) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "Property does not have guid");
        return nullptr;
    }
    const Guid id(TemplateReading::GetText(object, "guid"));
    if (id.IsNull()) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "Property does not have valid guid");
        return nullptr;
    }
    if (!TemplateReading::Has(object, "name")) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "Property does not have name");
        return nullptr;
    }

    made->SetId(id);
    made->SetName(TemplateReading::GetText(object, "name"));
    made->SetIcon(TemplateReading::GetText(object, "icon", "tag"));
    made->SetType(TypeOrFirst(TemplateReading::GetText(object, "type")));
    made->SetSortOrder(TemplateReading::GetInt(object, "sortOrder", -1));
    made->SetCalculateFromChildren(TemplateReading::GetBool(object, "calculate", false));
    made->SetCalculationMode(TemplateReading::GetText(object, "calcMode", "default"));
    made->SetUseForFadingEvents(TemplateReading::GetBool(object, "fadeEvents", false));
    made->SetIsMandatory(TemplateReading::GetBool(object, "isMandatory", false));

    // Kept whatever the type, so that switching a property back to a list finds its options.
    OptionList options;
    // A "listOptions" that is not an array is treated like a missing one and leaves the list
    // empty.
    if (TemplateReading::Has(object, "listOptions") && object["listOptions"].isArray()) {
        for (const Json::Value& option : object["listOptions"]) {
            options.emplace_back(TemplateReading::GetText(option, "guid"), TemplateReading::GetText(option, "option"));
        }
    }
    made->SetOptionsList(options);

    made->DidLoad();
    made->recordUndo = true;
    return made;
}

std::unique_ptr<OVProperty> OVProperty::FromXml(const XmlElement& element, OVLoadingTimeline* timeline,
                                                OVDocumentError& error)
{
    Guid id;
    if (!TemplateReading::ReadXmlId(element, timeline, id)) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVProperty missing ID element");
        return nullptr;
    }
    const XmlElement* name = element.FindChild("Name");
    if (!name) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVProperty missing Name element");
        return nullptr;
    }
    const XmlElement* typeElement = element.FindChild("Type");
    if (!typeElement) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVProperty missing Type element");
        return nullptr;
    }
    // Resolved before the options, because only a list reads them below.
    const OVPropertyType& type = TypeOrFirst(typeElement->GetText());
    const XmlElement* icon = element.FindChild("Icon");
    const XmlElement* isMandatory = element.FindChild("IsMandatory");
    if (!isMandatory) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVProperty missing IsMandatory element");
        return nullptr;
    }
    const XmlElement* calculate = element.FindChild("CalculateFromChildren");
    const XmlElement* calculationMode = element.FindChild("CalculationMode");
    const XmlElement* fade = element.FindChild("UseForFadingEvents");
    const XmlElement* sortOrder = element.FindChild("SortOrder");

    OptionList options;
    // Unlike FromJson, this reader leaves the options empty for any other type, even if the
    // element has them.
    if (type.code == OVPropertyType::kList) {
        if (const XmlElement* list = element.FindChild("ListOptions")) {
            for (const XmlElement* option : list->FindChildren("Option")) {
                const XmlAttribute* uuid = option->FindAttribute("UUID");
                // An option without a UUID gets a new id, since list values refer to options by
                // id. ToXml then writes that id, so later loads find the same one.
                options.emplace_back(uuid ? uuid->GetValue() : Guid::NewGuidString(), option->GetText());
            }
        }
    }

    // The required elements have been found by now, so nothing below can end in a null result.
    std::unique_ptr<OVProperty> made(new OVProperty());
    made->recordUndo = false;
    made->SetId(id);
    made->SetName(name->GetText());
    made->SetIcon(icon ? icon->GetText() : "tag");
    made->SetType(type);
    made->SetOptionsList(options);
    made->SetIsMandatory(isMandatory->GetBool());
    made->SetSortOrder(sortOrder ? sortOrder->GetInt() : -1);
    made->SetCalculateFromChildren(calculate ? calculate->GetBool() : false);
    made->SetCalculationMode(calculationMode ? calculationMode->GetText() : "default");
    made->SetUseForFadingEvents(fade ? fade->GetBool() : false);
    made->DidLoad();
    made->recordUndo = true;
    return made;
}

Json::Value OVProperty::ToJson(const std::string& /*documentPath*/) const
{
    // A property that was not read from JSON starts with an empty object; one that was keeps its
    // unknown keys.
    if (!storedJson.isObject()) {
        storedJson = Json::Value(Json::objectValue);
    }
    storedJson["guid"] = id.ToString();
    storedJson["name"] = name;
    storedJson["icon"] = icon;
    storedJson["type"] = type.keyWord;
    storedJson["sortOrder"] = sortOrder;
    storedJson["calculate"] = calculateFromChildren;
    storedJson["calcMode"] = calculationMode;
    storedJson["fadeEvents"] = useForFadingEvents;
    storedJson["isMandatory"] = isMandatory;
    if (type.code == OVPropertyType::kList) {
        // The array is built afresh from the current options, so removed ones vanish, and so do
        // extra keys inside a single option, unlike those of the property itself.
        Json::Value options(Json::arrayValue);
        for (const auto& [optionId, optionText] : optionsList) {
            Json::Value option(Json::objectValue);
            option["guid"] = optionId;
            option["option"] = optionText;
            options.append(option);
        }
        storedJson["listOptions"] = options;
    } else {
        // The stored object may still hold the options it was read with, so leaving the key alone
        // would write them for a type that has none. The options in memory stay, ready for a
        // switch back to a list.
        storedJson.removeMember("listOptions");
    }
    return storedJson;
}

std::unique_ptr<XmlElement> OVProperty::ToXml(const std::string& /*documentPath*/) const
{
    std::unique_ptr<XmlElement> element = XmlElement::Create("Property");
    element->AddChild(XmlElement::Create("GUID", id));
    element->AddChild(XmlElement::Create("Name", name));
    element->AddChild(XmlElement::Create("Icon", icon));
    element->AddChild(XmlElement::Create("Type", type.keyWord));
    element->AddChild(XmlElement::Create("SortOrder", sortOrder));
    element->AddChild(XmlElement::Create("CalculateFromChildren", calculateFromChildren));
    element->AddChild(XmlElement::Create("CalculationMode", calculationMode));
    element->AddChild(XmlElement::Create("UseForFadingEvents", useForFadingEvents));
    if (type.code == OVPropertyType::kList) {
        // A list gets this element even when it has no options.
        XmlElement* list = element->AddChild("ListOptions");
        for (const auto& [optionId, optionText] : optionsList) {
            XmlElement* option = list->AddChild("Option", optionText);
            // Id as attribute and text as content is the pairing FromXml reads, so stored list
            // values still find their option after a reload.
            option->AddAttribute("UUID", optionId);
        }
    }
    element->AddChild(XmlElement::Create("IsMandatory", isMandatory));
    return element;
}
