#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

#include "document/CalendarViewModel.h"

// The template as the page edits it: flat copies of the template's range properties,
// properties, entity types with their roles and named colours, each list in ascending sort
// order, and the two lists of type choices. Built fresh for every request; it points into
// nothing. The page sends the edited record back in the same JSON shape.

struct RangePropertyViewModel {
    std::string id;
    std::string name;
    // "date" or "integer".
    std::string type;
    int32_t sortOrder = 0;
    // Zoom words of a date range; six-decimal numbers of an integer range.
    std::string minUnitScale;
    std::string maxUnitScale;
    CalendarViewModel calendar;
    // No range property kind has levels; the page still expects the list.
    std::vector<std::string> hierarchyLevels;

    void ToJson(Json::Value& object) const;
};

struct PropertyViewModel {
    std::string id;
    std::string name;
    // The property type's key word ("text", "list", ...).
    std::string type;
    std::string icon;
    int32_t sortOrder = 0;
    bool calcFromChildren = false;
    std::string calculationMode;
    bool useForFadingEvents = false;
    // (uuid, name) in the property's own order.
    std::vector<std::pair<std::string, std::string>> options;

    void ToJson(Json::Value& object) const;
};

// The mandatory flags and the allows-multiple-for-entity flag stay out of the page's hands.
struct RoleViewModel {
    std::string id;
    std::string name;
    std::string icon;
    bool multiplePerEvent = false;
    bool percentAllocated = false;
    int32_t sortOrder = 0;
};

struct EntityTypeViewModel {
    std::string id;
    std::string name;
    std::string icon;
    std::string color;
    bool persistent = false;
    int32_t sortOrder = 0;
    std::vector<RoleViewModel> roles;

    void ToJson(Json::Value& object) const;
};

struct ColorViewModel {
    std::string id;
    std::string name;
    std::string color;
    int32_t sortOrder = 0;
};

struct TypeChoiceViewModel {
    std::string shortName;
    std::string displayName;
};

struct TemplateViewModel {
    std::vector<RangePropertyViewModel> rangeProperties;
    std::vector<PropertyViewModel> properties;
    std::vector<EntityTypeViewModel> types;
    std::vector<ColorViewModel> colors;
    std::vector<TypeChoiceViewModel> validPropertyTypes;
    std::vector<TypeChoiceViewModel> validRangeTypes;

    // Writes the six lists into the object under "rangeProperties", "properties", "types",
    // "colors", "validPropertyTypes" and "validRangeTypes".
    void ToJson(Json::Value& object) const;
};
