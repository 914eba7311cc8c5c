/*
 * Copies a template's view models into a tree of JSON values. TemplateViewModel::ToJson drives the
 * work: it walks its collections, gives each range property, property and entity type a fresh
 * object to fill through that type's own ToJson, and writes colors and type choices directly. The
 * writers set members on an object the caller supplies, and they change none of the view models.
 * Lists keep the order of their containers; sortOrder is written as data and does not reorder
 * anything here.
 */
#include "document/TemplateViewModel.h"

namespace {

Json::Value ChoiceList(const std::vector<TypeChoiceViewModel>& choices)
{
    // Created as an array from the start so that an empty list comes out as [] and not as null.
    // The other lists here do the same.
    Json::Value list(Json::arrayValue);
    for (const TypeChoiceViewModel& choice : choices) {
        Json::Value entry(Json::objectValue);
        entry["shortName"] = choice.shortName;
        entry["displayName"] = choice.displayName;
        // Moving avoids copying the members, and is harmless because each pass builds a new entry.
        list.append(std::move(entry));
    }
    return list;
}

}  // namespace

// The object must be a JSON object or null, as jsoncpp allows named members on nothing else.
// Members already there under other names are kept. The order of these assignments does not show
// in the result, since jsoncpp keeps members sorted by name.
void RangePropertyViewModel::ToJson(Json::Value& object) const
{
    object["rangePropertyId"] = id;
    object["name"] = name;
    object["type"] = type;
    object["sortOrder"] = sortOrder;
    object["minUnitScale"] = minUnitScale;
    object["maxUnitScale"] = maxUnitScale;
    // The calendar writes its members into an object of its own, which keeps them apart from the
    // range property's members.
    Json::Value calendarObject(Json::objectValue);
    calendar.ToJson(calendarObject);
    object["calendar"] = std::move(calendarObject);
    Json::Value levels(Json::arrayValue);
    for (const std::string& level : hierarchyLevels)
        levels.append(level);
    // The levels sit one step deeper than the other members: levels "a" and "b" give "hierarchy":
    // {"levels": ["a", "b"]}.
    Json::Value hierarchy(Json::objectValue);
    hierarchy["levels"] = std::move(levels);
    object["hierarchy"] = std::move(hierarchy);
}

void PropertyViewModel::ToJson(Json::Value& object) const
{
    object["propertyId"] = id;
    object["name"] = name;
    object["type"] = type;
    object["icon"] = icon;
    object["sortOrder"] = sortOrder;
    object["calcFromChildren"] = calcFromChildren;
    object["calculationMode"] = calculationMode;
    object["useForFadingEvents"] = useForFadingEvents;
    Json::Value optionList(Json::arrayValue);
    // Each option is a pair, and its two halves become named members, so a reader need not know
    // which half came first.
    for (const auto& [uuid, optionName] : options) {
        Json::Value entry(Json::objectValue);
        entry["uuid"] = uuid;
        entry["name"] = optionName;
        optionList.append(std::move(entry));
    }
    object["options"] = std::move(optionList);
}

void EntityTypeViewModel::ToJson(Json::Value& object) const
{
    object["typeId"] = id;
    object["name"] = name;
    object["icon"] = icon;
    object["color"] = color;
    object["persistent"] = persistent;
    object["sortOrder"] = sortOrder;
    Json::Value roleList(Json::arrayValue);
    // Roles are written in place, nested inside their entity type, so no entry has to name the
    // type it belongs to.
    for (const RoleViewModel& role : roles) {
        Json::Value entry(Json::objectValue);
        entry["roleId"] = role.id;
        entry["name"] = role.name;
        entry["icon"] = role.icon;
        entry["multiplePerEvent"] = role.multiplePerEvent;
        entry["percentAllocated"] = role.percentAllocated;
        entry["sortOrder"] = role.sortOrder;
        roleList.append(std::move(entry));
    }
    object["roles"] = std::move(roleList);
}

void TemplateViewModel::ToJson(Json::Value& object) const
{
    Json::Value rangeList(Json::arrayValue);
    for (const RangePropertyViewModel& rangeProperty : rangeProperties) {
        Json::Value entry(Json::objectValue);
        rangeProperty.ToJson(entry);
        rangeList.append(std::move(entry));
    }
    object["rangeProperties"] = std::move(rangeList);
    Json::Value propertyList(Json::arrayValue);
    for (const PropertyViewModel& property : properties) {
        Json::Value entry(Json::objectValue);
        property.ToJson(entry);
        propertyList.append(std::move(entry));
    }
    object["properties"] = std::move(propertyList);
    Json::Value typeList(Json::arrayValue);
    for (const EntityTypeViewModel& type : types) {
        Json::Value entry(Json::objectValue);
        type.ToJson(entry);
        typeList.append(std::move(entry));
    }
    object["types"] = std::move(typeList);
    Json::Value colorList(Json::arrayValue);
    for (const ColorViewModel& color : colors) {
        Json::Value entry(Json::objectValue);
        entry["colorId"] = color.id;
        entry["name"] = color.name;
        entry["color"] = color.color;
        entry["sortOrder"] = color.sortOrder;
        colorList.append(std::move(entry));
    }
    object["colors"] = std::move(colorList);
    // Both choice lists go through the same helper, so their entries have the same two members.
    object["validPropertyTypes"] = ChoiceList(validPropertyTypes);
    object["validRangeTypes"] = ChoiceList(validRangeTypes);
}
