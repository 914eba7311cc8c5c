/*
 * Reads a role from JSON or XML and writes it back in either form. Both readers fill the fields
 * through the inherited setters while recordUndo is false and switch it on as the last step, so
 * loading is not recorded as edits. The JSON reader is lenient: besides identity and name it has a
 * default for each member, and it keeps the source object so that ToJson can write over it. The
 * XML reader demands all five flags and forces the icon into the known set.
 */
#include "template/OVRole.h"

#include "foundation/OVDocumentError.h"
#include "foundation/TextUtils.h"
#include "foundation/XmlElement.h"
#include "template/TemplateReading.h"

namespace {

// Observers and witnesses are drawn hollow, every other role filled.
std::string IconForName(const std::string& name)
{
    // The case of the name does not matter, so "observer" gives "circle", while "Participant"
    // gives "circle filled".
    return EqualsIgnoreCase(name, "Observer") || EqualsIgnoreCase(name, "Witness") ? "circle" : "circle filled";
}

}  // namespace

bool OVRole::IsRoleIcon(const std::string& icon)
{
    for (const char* known : {"circle", "circle filled", "circle text", "circle filled text", "square", "square filled",
                              "square text", "square filled text"}) {
        // Compares the text, not the pointers, and is case-sensitive: "Circle" is not a role icon.
        if (icon == known) {
            return true;
        }
    }
    return false;
}

std::unique_ptr<OVRole> OVRole::FromJson(const Json::Value& object, OVLoadingTimeline* /*timeline*/,
                                         OVEntityType* owner, int32_t /*fileVersion*/, OVDocumentError& error)
{
    std::unique_ptr<OVRole> made(new OVRole());
    made->recordUndo = false;
    // The whole source object is kept, so members this reader does not know survive into ToJson.
    made->storedJson = object;

    if (!TemplateReading::Has(object, "guid")) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "Role does not have guid");
        return nullptr;
    }
    const Guid id(TemplateReading::GetText(object, "guid"));
    // A "guid" member can be present and still give a null Guid, which gets its own message.
    if (id.IsNull()) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "Role does not have valid guid");
        return nullptr;
    }
    if (!TemplateReading::Has(object, "name")) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "Role does not have name");
        return nullptr;
    }
    made->SetId(id);
    made->SetName(TemplateReading::GetText(object, "name"));
    // Only an absent icon is derived; an empty one is the user's choice.
    made->SetIcon(TemplateReading::Has(object, "icon") ? TemplateReading::GetText(object, "icon")
                                                       : IconForName(made->name));
    // An absent sortOrder becomes -1, the value OVTemplate::NormalizeSortOrders later replaces
    // with the next free number of the owning type's roles.
    made->SetSortOrder(TemplateReading::GetInt(object, "sortOrder", -1));
    made->SetMandatoryForEvent(TemplateReading::GetBool(object, "mandatoryForEvent", false));
    made->SetMandatoryForEntity(TemplateReading::GetBool(object, "mandatoryForEntity", false));
    // Absent "allowsMultiple" members count as true, unlike the fields' own initial false.
    made->SetAllowsMultipleForEvent(TemplateReading::GetBool(object, "allowsMultipleForEvent", true));
    made->SetAllowsMultipleForEntity(TemplateReading::GetBool(object, "allowsMultipleForEntity", true));
    made->SetAllowsPercentAllocated(TemplateReading::GetBool(object, "allowsPercentAllocated", false));
    made->SetType(owner);
    made->recordUndo = true;
    return made;
}

std::unique_ptr<OVRole> OVRole::FromXml(const XmlElement& element, OVLoadingTimeline* timeline, OVEntityType* owner,
                                        int32_t /*fileVersion*/, OVDocumentError& error)
{
    // Everything that can fail is read into locals first; the role is made only once the element
    // is known to be complete.
    Guid id;
    if (!TemplateReading::ReadXmlId(element, timeline, id)) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVRole missing ID element");
        return nullptr;
    }
    const XmlElement* nameElement = element.FindChild("Name");
    if (!nameElement) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVRole missing Name element");
        return nullptr;
    }
    const std::string name = nameElement->GetText();

    const XmlElement* iconElement = element.FindChild("Icon");
    std::string icon = iconElement ? iconElement->GetText() : std::string();
    // Unlike in JSON, an empty icon counts as absent here and is derived from the name. The two
    // "-o" names must be translated before the IsRoleIcon test, which would otherwise turn them
    // into "circle text". For example, "square-o" becomes "square", "square text" is kept and
    // "star" becomes "circle text".
    if (icon.empty()) {
        icon = IconForName(name);
    } else if (icon == "circle-o") {
        icon = "circle";
    } else if (icon == "square-o") {
        icon = "square";
    } else if (!IsRoleIcon(icon)) {
        icon = "circle text";
    }

    // The order of the names fixes the meaning of flags[0] to flags[4] in the setter calls below;
    // change both together.
    const char* const flagNames[] = {"MandatoryForEvent", "MandatoryForEntity", "AllowsMultipleForEvent",
                                     "AllowsMultipleForEntity", "AllowsPercentAllocated"};
    bool flags[5] = {};
    for (size_t i = 0; i < 5; ++i) {
        const XmlElement* flag = element.FindChild(flagNames[i]);
        if (!flag) {
            TemplateReading::Fail(error, TemplateReading::kXmlError,
                                  std::string("OVRole missing ") + flagNames[i] + " element");
            return nullptr;
        }
        flags[i] = flag->GetBool();
    }
    // SortOrder is the one element that may be missing without failing the read; the role then
    // gets -1 like a JSON one.
    const XmlElement* sortOrder = element.FindChild("SortOrder");

    std::unique_ptr<OVRole> made(new OVRole());
    made->recordUndo = false;
    made->SetId(id);
    made->SetName(name);
    made->SetType(owner);
    made->SetIcon(icon);
    made->SetMandatoryForEvent(flags[0]);
    made->SetMandatoryForEntity(flags[1]);
    made->SetAllowsMultipleForEvent(flags[2]);
    made->SetAllowsMultipleForEntity(flags[3]);
    made->SetAllowsPercentAllocated(flags[4]);
    made->SetSortOrder(sortOrder ? sortOrder->GetInt() : -1);
    made->recordUndo = true;
    return made;
}

Json::Value OVRole::ToJson(const std::string& /*documentPath*/) const
{
    // Holds for a role that was not read from JSON. Though the method is const, it updates
    // storedJson and returns a copy of it.
    if (!storedJson.isObject()) {
        storedJson = Json::Value(Json::objectValue);
    }
    storedJson["guid"] = id.ToString();
    storedJson["name"] = name;
    storedJson["icon"] = icon;
    storedJson["mandatoryForEvent"] = mandatoryForEvent;
    storedJson["mandatoryForEntity"] = mandatoryForEntity;
    storedJson["allowsMultipleForEvent"] = allowsMultipleForEvent;
    storedJson["allowsMultipleForEntity"] = allowsMultipleForEntity;
    storedJson["allowsPercentAllocated"] = allowsPercentAllocated;
    storedJson["sortOrder"] = sortOrder;
    return storedJson;
}

std::unique_ptr<XmlElement> OVRole::ToXml(const std::string& /*documentPath*/) const
{
    std::unique_ptr<XmlElement> element = XmlElement::Create("Role");
    element->AddChild(XmlElement::Create("GUID", id));
    element->AddChild(XmlElement::Create("Name", name));
    element->AddChild(XmlElement::Create("Icon", icon));
    // All five flags are written even when false, because FromXml refuses a role that lacks one.
    element->AddChild(XmlElement::Create("MandatoryForEvent", mandatoryForEvent));
    element->AddChild(XmlElement::Create("MandatoryForEntity", mandatoryForEntity));
    element->AddChild(XmlElement::Create("AllowsMultipleForEvent", allowsMultipleForEvent));
    element->AddChild(XmlElement::Create("AllowsMultipleForEntity", allowsMultipleForEntity));
    element->AddChild(XmlElement::Create("AllowsPercentAllocated", allowsPercentAllocated));
    element->AddChild(XmlElement::Create("SortOrder", sortOrder));
    return element;
}
