/*
 * Builds whole templates from JSON, from XML or from a built-in table, answers lookups over their
 * collections and writes them back. Both readers collect items in vectors, hand these to the
 * setters and then call NormalizeSortOrders, which needs the collections filled. JSON drops a
 * rejected item and goes on, but needs at least one colour and one range property; XML fails at
 * the first missing group or bad item. Collections are walked in Guid order, which settles ties
 * between equal names or sort orders and decides the default range property.
 */
#include "template/OVTemplate.h"

#include <algorithm>
#include <utility>

#include "calendar/OVCalendar.h"
#include "foundation/Color.h"
#include "foundation/OVDocumentError.h"
#include "foundation/XmlElement.h"
#include "template/OVDateRangeProperty.h"
#include "template/OVPropertyType.h"
#include "template/TemplateReading.h"

namespace {

// The same -1 that the role readers give an item without a sort order.
constexpr int32_t kUnsetSortOrder = -1;

// The match is exact and case-sensitive. Names need not be unique: of two items with the same
// name, the one with the lower Guid is returned. The mapped type must be a pointer, since no match
// gives null.
template <class Items>
auto FirstNamed(const Items& items, const std::string& name) -> typename Items::mapped_type
{
    for (const auto& [id, item] : items) {
        if (item->GetName() == name) {
            return item;
        }
    }
    return nullptr;
}

// Numbers the unset items of one collection after its largest sortOrder, in Guid order;
// `visited` runs right after each item (the roles of an entity type).
template <class Items, class Visit>
void NumberUnset(const Items& items, Visit visited)
{
    // Starting from -1 lets a collection with nothing numbered begin at 0: three unset items get
    // 0, 1 and 2.
    int32_t largest = kUnsetSortOrder;
    // This pass must finish before any number is given out; otherwise a new number could equal one
    // held by a later item.
    for (const auto& [id, item] : items) {
        largest = std::max(largest, item->GetSortOrder());
    }
    for (const auto& [id, item] : items) {
        if (item->GetSortOrder() == kUnsetSortOrder) {
            // Orders -1, 4, -1 become 5, 4, 6: numbers already set are kept, and gaps below the
            // largest are not filled. Items are keyed by Guid, so a new sort order does not move
            // them during the loop.
            item->SetSortOrder(++largest);
        }
        // Called for items that already had a number too, so the roles of a numbered type are not
        // skipped.
        visited(item);
    }
}

template <class Items>
void NumberUnset(const Items& items)
{
    NumberUnset(items, [](auto*) {});
}

// Reads every element of a JSON array member with `read`, leaving out what it rejects.
template <class Item, class Read>
std::vector<std::unique_ptr<Item>> ReadJsonItems(const Json::Value& object, const char* key, Read read)
{
    std::vector<std::unique_ptr<Item>> readItems;
    // A missing member and one that is not an array both give an empty result, which lets FromJson
    // catch either case with one empty() test.
    if (TemplateReading::Has(object, key) && object[key].isArray()) {
        for (const Json::Value& element : object[key]) {
            // A rejected element may leave its message in the error record although the read goes
            // on, so success shows in the returned template, not in the record.
            if (std::unique_ptr<Item> item = read(element)) {
                readItems.push_back(std::move(item));
            }
        }
    }
    return readItems;
}

// Reads every `childName` child of the group `groupName`. False, with the record set, when the
// group is missing or a child is rejected (the group's message replaces the item's).
template <class Item, class Read>
bool ReadXmlGroup(const XmlElement& element, const char* groupName, const char* childName, Read read,
                  std::vector<std::unique_ptr<Item>>& out, OVDocumentError& error)
{
    const XmlElement* group = element.FindChild(groupName);
    if (!group) {
        std::string lowered(groupName);
        // Lowers the first letter only, so "RangeProperties" is reported as "rangeProperties". The
        // sum works only for a group name that starts with a capital A to Z.
        lowered[0] = static_cast<char>(lowered[0] - 'A' + 'a');
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVTemplate missing " + lowered + " element");
        return false;
    }
    // A group that is present but has no children passes; only its absence is an error.
    for (const XmlElement* child : group->FindChildren(childName)) {
        std::unique_ptr<Item> item = read(*child);
        if (!item) {
            TemplateReading::Fail(error, TemplateReading::kXmlError,
                                  std::string("OVTemplate contains invalid ") + childName + " element");
            return false;
        }
        out.push_back(std::move(item));
    }
    return true;
}

// Writes each item's element under `group`, renamed to `childName`, in Guid order.
template <class Items>
void WriteXmlGroup(XmlElement& parent, const char* groupName, const char* childName, const Items& items,
                   const std::string& documentPath)
{
    XmlElement* group = parent.AddChild(groupName);
    for (const auto& [id, item] : items) {
        std::unique_ptr<XmlElement> child = item->ToXml(documentPath);
        // FindChildren looks items up by this name on reading, whatever name the item's own ToXml
        // chose.
        child->SetName(childName);
        group->AddChild(std::move(child));
    }
}

template <class Items>
Json::Value JsonArrayOf(const Items& items, const std::string& documentPath)
{
    // An empty collection is written as [] and not as null.
    Json::Value array(Json::arrayValue);
    for (const auto& [id, item] : items) {
        array.append(item->ToJson(documentPath));
    }
    return array;
}

}  // namespace

OVEntityType* OVTemplate::GetEntityTypeByName(const std::string& typeName) const
{
    return FirstNamed(types.items, typeName);
}

OVNamedColor* OVTemplate::GetColorByName(const std::string& colorName) const
{
    return FirstNamed(colors.items, colorName);
}

OVProperty* OVTemplate::GetPropertyByName(const std::string& propertyName) const
{
    return FirstNamed(properties.items, propertyName);
}

OVRangeProperty* OVTemplate::GetRangePropertyByName(const std::string& rangePropertyName) const
{
    return FirstNamed(rangeProperties.items, rangePropertyName);
}

// Roles live inside their entity types, so each type is asked in turn until one knows the Guid;
// null when none does.
OVRole* OVTemplate::GetRoleById(const Guid& roleId) const
{
    for (const auto& [typeId, type] : types.items) {
        if (OVRole* role = type->GetRole(roleId)) {
            return role;
        }
    }
    return nullptr;
}

// Types may share a role name; the type with the lowest Guid then wins. Use GetRoleById where the
// exact role matters.
OVRole* OVTemplate::GetRoleByName(const std::string& roleName) const
{
    for (const auto& [typeId, type] : types.items) {
        if (OVRole* role = type->GetRoleByName(roleName)) {
            return role;
        }
    }
    return nullptr;
}

// Null when there are no colours. With orders 3, 1, 1 in Guid order the second colour is returned.
OVNamedColor* OVTemplate::GetFirstColor() const
{
    OVNamedColor* first = nullptr;
    // Strictly smaller only, so an equal sortOrder keeps the colour met first in Guid order.
    for (const auto& [id, color] : colors.items) {
        if (!first || color->GetSortOrder() < first->GetSortOrder()) {
            first = color;
        }
    }
    return first;
}

// The first by Guid, not by sort order, so renumbering the range properties does not change the
// default.
OVRangeProperty* OVTemplate::GetDefaultRangeProperty() const
{
    return rangeProperties.items.empty() ? nullptr : rangeProperties.items.begin()->second;
}

std::unique_ptr<OVTemplate> OVTemplate::FromJson(const Json::Value& object, OVLoadingTimeline* timeline,
                                                 int32_t fileVersion, OVDocumentError& error)
{
    std::unique_ptr<OVTemplate> made(new OVTemplate());
    made->recordUndo = false;
    // Members that ToJson does not set itself, such as "onboarding", are carried from here into
    // the written object.
    made->storedJson = object;

    made->SetName(TemplateReading::Has(object, "name") ? TemplateReading::GetText(object, "name")
                                                       : std::string("Timeline Template"));

    // Types and properties may be absent or empty; colours and range properties, below, may not.
    if (TemplateReading::Has(object, "types")) {
        made->SetTypes(ReadJsonItems<OVEntityType>(object, "types", [&](const Json::Value& element) {
            return OVEntityType::FromJson(element, timeline, fileVersion, error);
        }));
    }

    std::vector<std::unique_ptr<OVNamedColor>> readColors = ReadJsonItems<OVNamedColor>(
        object, "colors", [&](const Json::Value& element) { return OVNamedColor::FromJson(element, error); });
    // Also true when "colors" had elements but each was rejected; this message then replaces that
    // of the last bad colour.
    if (readColors.empty()) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "Template does not have any colors");
        return nullptr;
    }
    made->SetColors(std::move(readColors));

    if (TemplateReading::Has(object, "properties")) {
        made->SetProperties(ReadJsonItems<OVProperty>(
            object, "properties", [&](const Json::Value& element) { return OVProperty::FromJson(element, error); }));
    }

    std::vector<std::unique_ptr<OVRangeProperty>> readRanges = ReadJsonItems<OVRangeProperty>(
        object, "rangeProperties",
        [&](const Json::Value& element) { return OVRangeProperty::FromJson(element, timeline, fileVersion, error); });
    if (readRanges.empty()) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "Template does not have any rangeProperties");
        return nullptr;
    }
    made->SetRangeProperties(std::move(readRanges));

    // Comes after all four collections are set, since it numbers what they hold, and before
    // recordUndo is raised.
    made->NormalizeSortOrders();

    if (TemplateReading::Has(object, "onboarding") && object["onboarding"].isArray()) {
        for (const Json::Value& task : object["onboarding"]) {
            // An entry that cannot become text is kept as an empty string, so later tasks keep
            // their index: "A", an object with members, "B" gives "A", "", "B".
            made->onboardingTasks.push_back(task.isConvertibleTo(Json::stringValue) ? task.asString() : std::string());
        }
    }
    made->recordUndo = true;
    return made;
}

std::unique_ptr<OVTemplate> OVTemplate::FromXml(const XmlElement& element, OVLoadingTimeline* timeline,
                                                int32_t fileVersion, OVDocumentError& error)
{
    std::unique_ptr<OVTemplate> made(new OVTemplate());
    made->recordUndo = false;

    const XmlElement* nameElement = element.FindChild("Name");
    if (!nameElement) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVTemplate missing Name element");
        return nullptr;
    }

    // Items are gathered outside the template, so a failure in a later group just drops them and
    // no half-filled template is returned.
    std::vector<std::unique_ptr<OVEntityType>> readTypes;
    std::vector<std::unique_ptr<OVNamedColor>> readColors;
    std::vector<std::unique_ptr<OVProperty>> readProperties;
    std::vector<std::unique_ptr<OVRangeProperty>> readRanges;
    // The && chain stops at the first group that fails, which leaves that group's message as the
    // one the caller sees.
    const bool read =
        ReadXmlGroup(
            element, "Types", "Type",
            [&](const XmlElement& child) { return OVEntityType::FromXml(child, timeline, fileVersion, error); },
            readTypes, error) &&
        ReadXmlGroup(
            element, "Colors", "Color",
            [&](const XmlElement& child) { return OVNamedColor::FromXml(child, timeline, error); }, readColors,
            error) &&
        ReadXmlGroup(
            element, "Properties", "Property",
            [&](const XmlElement& child) { return OVProperty::FromXml(child, timeline, error); }, readProperties,
            error) &&
        ReadXmlGroup(
            element, "RangeProperties", "RangeProperty",
            [&](const XmlElement& child) { return OVRangeProperty::FromXml(child, timeline, fileVersion, error); },
            readRanges, error);
    if (!read) {
        return nullptr;
    }

    made->SetName(nameElement->GetText());
    made->SetTypes(std::move(readTypes));
    made->SetColors(std::move(readColors));
    made->SetProperties(std::move(readProperties));
    made->SetRangeProperties(std::move(readRanges));
    made->NormalizeSortOrders();

    // Unlike the four groups, Onboarding is optional, and its absence leaves the task list empty.
    if (const XmlElement* onboarding = element.FindChild("Onboarding")) {
        for (const XmlElement* task : onboarding->FindChildren("Task")) {
            made->onboardingTasks.push_back(task->GetText());
        }
    }
    made->recordUndo = true;
    return made;
}

// The five members below are rebuilt from the current fields and overwrite the stored ones; the
// rest of storedJson goes out as it was read. The method is const but updates storedJson as it
// works.
Json::Value OVTemplate::ToJson(const std::string& documentPath) const
{
    if (!storedJson.isObject()) {
        storedJson = Json::Value(Json::objectValue);
    }
    storedJson["name"] = name;
    storedJson["types"] = JsonArrayOf(types.items, documentPath);
    storedJson["colors"] = JsonArrayOf(colors.items, documentPath);
    storedJson["properties"] = JsonArrayOf(properties.items, documentPath);
    storedJson["rangeProperties"] = JsonArrayOf(rangeProperties.items, documentPath);
    return storedJson;
}

std::unique_ptr<XmlElement> OVTemplate::ToXml(const std::string& documentPath) const
{
    std::unique_ptr<XmlElement> element = XmlElement::Create("Template");
    element->AddChild(XmlElement::Create("Name", name));
    // All four groups are written even when empty, because FromXml refuses a template that lacks
    // one.
    WriteXmlGroup(*element, "Types", "Type", types.items, documentPath);
    WriteXmlGroup(*element, "Colors", "Color", colors.items, documentPath);
    WriteXmlGroup(*element, "Properties", "Property", properties.items, documentPath);
    WriteXmlGroup(*element, "RangeProperties", "RangeProperty", rangeProperties.items, documentPath);
    return element;
}

// Each collection is numbered apart from the others, and each type's roles apart from those of
// other types, so the same number may occur once in each.
void OVTemplate::NormalizeSortOrders()
{
    // Runs only while the template is being made, before any undo manager is handed down, so
    // the items' setters record nothing.
    NumberUnset(types.items, [](OVEntityType* type) { NumberUnset(type->GetRoles()); });
    NumberUnset(colors.items);
    NumberUnset(properties.items);
    NumberUnset(rangeProperties.items);
}

// Builds the fixed template for version 1 content. Items with a literal Guid are the same at every
// call, while the rest get new Guids, so two results do not match item by item.
std::unique_ptr<OVTemplate> OVTemplate::CreateVersion1Template()
{
    struct TypeRow {
        const char* name;
        const char* icon;
        const char* color;
        const char* typeId;  // null: a new Guid at every call
        const char* roleId;
    };
    // Row order sets the types' order, from Arc at 0 to Time Span at 8. The null roleId of Person
    // is never used, since that type gets two roles with Guids of their own.
    static const TypeRow kTypes[] = {
        {"Arc", "book", "iconGreen", "CE37D960-077A-4CE4-BB64-5452417B8DB4", "EF87D9B5-F0B8-49D1-8E06-0241822F6E64"},
        {"Person", "person", "iconRed", "6C857017-8B69-43D5-BD6A-B4A9B0A4A2EF", nullptr},
        {"Object", "cube", "iconPurple", nullptr, nullptr},
        {"Organisation", "organisation", "iconYellow", nullptr, nullptr},
        {"Place", "map", "iconOrange", "3975A244-F199-4179-8361-DCF782167C1D", "AC7F1F36-1417-4010-BBC8-B2CD81AEC94B"},
        {"Project", "folder", "iconGreen", nullptr, nullptr},
        {"Technology", "bulb", "iconYellow", nullptr, nullptr},
        {"Theory", "bulb", "iconOrange", nullptr, nullptr},
        {"Time Span", "star", "iconYellow", nullptr, nullptr},
    };
    // Called once for each use, so two null entries in a row give two different Guids.
    auto idOf = [](const char* text) { return text ? Guid(text) : Guid::NewGuid(); };

    std::vector<std::unique_ptr<OVEntityType>> types;
    int32_t typeOrder = 0;
    for (const TypeRow& row : kTypes) {
        const std::string typeName = row.name;
        std::vector<std::unique_ptr<OVRole>> roles;
        if (typeName == "Arc") {
            // The type is null because the entity type is created after its roles, which are then
            // moved into it. The Arc role is the only one made mandatory for an event, and the
            // only one that does not allow multiple for an event.
            roles.push_back(OVRole_Auto::Create(nullptr, true, false, false, true, false, 0, idOf(row.roleId), "Arc",
                                                "circle filled"));
        } else if (typeName == "Person") {
            roles.push_back(OVRole_Auto::Create(nullptr, false, false, true, true, false, 0,
                                                Guid("CD053561-6E09-4A43-9D2C-A138F5719C9E"), "Participant",
                                                "circle filled"));
            roles.push_back(OVRole_Auto::Create(nullptr, false, false, true, true, false, 1,
                                                Guid("20CDEE90-ADF2-44DF-8CF7-9482B606A797"), "Observer", "circle"));
        } else {
            // The single role takes the name of its type, so type "Place" has a role "Place".
            roles.push_back(OVRole_Auto::Create(nullptr, false, false, true, true, false, 0, idOf(row.roleId), typeName,
                                                "circle filled"));
        }
        types.push_back(OVEntityType_Auto::Create(typeName == "Arc", typeOrder++, idOf(row.typeId), typeName, row.icon,
                                                  row.color, std::move(roles)));
    }

    std::vector<std::unique_ptr<OVNamedColor>> colors;
    int32_t colorOrder = 0;
    // The palette name is passed twice and the colour value itself is not used. Numbers follow
    // palette order, because the new Guids would otherwise leave the order to chance.
    for (const auto& [paletteName, value] : GetAppColorPalette()) {
        colors.push_back(OVNamedColor_Auto::Create(colorOrder++, Guid::NewGuid(), paletteName, paletteName));
    }

    std::vector<std::unique_ptr<OVProperty>> properties;
    // The result of Find is dereferenced at once, so "multitext" and "boolean" must both be known
    // property types.
    properties.push_back(OVProperty_Auto::Create(false, false, false, 0, Guid("47672450-D415-4E2A-B6B2-769C7F216A90"),
                                                 "Notes", *OVPropertyType::Find("multitext"), "default", "tag", {}));
    properties.push_back(OVProperty_Auto::Create(false, false, true, 1, Guid("B496E829-6C14-4E85-A506-76A442F19708"),
                                                 "Complete", *OVPropertyType::Find("boolean"), "default", "tag", {}));

    std::vector<std::unique_ptr<OVRangeProperty>> rangeProperties;
    // As the only range property it is also the default one. The call to release gives up
    // ownership of the calendar, so the property has to take it over.
    rangeProperties.push_back(OVDateRangeProperty_Auto::Create(true, 0, Guid("B327CAD3-1CE1-475E-8F7A-C709D294EF2E"),
                                                               "Date", "hour", "thousand", "year",
                                                               OVCalendar::CreateDefault().release()));

    std::unique_ptr<OVTemplate> made = Create(
        "Orvel Timeline 1.x Template", "A default template that mirrors the contents of an Orvel Timeline 1.0 file",
        std::move(types), std::move(colors), std::move(properties), std::move(rangeProperties));
    // Create has finished by now, so recording is switched off again around the numbering. The
    // roles, types, colours and properties above were given explicit numbers from 0, which leaves
    // nothing at -1 to fill in.
    made->recordUndo = false;
    made->NormalizeSortOrders();
    made->recordUndo = true;
    return made;
}
