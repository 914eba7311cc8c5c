#pragma once

#include <string>

class Guid;
class OVRangeProperty;

// The range properties of a template, as the range-value and position readers look them up.
// The template (`OVTemplate`, built on these axes) provides it; the readers take it in the place
// of the timeline being loaded, whose template it is.
class OVRangePropertyLookup {
public:
    virtual ~OVRangePropertyLookup() = default;

    // Null when no range property has the id.
    virtual OVRangeProperty* GetRangeProperty(const Guid& id) const = 0;
    // The first with exactly that name in Guid order; null when none.
    virtual OVRangeProperty* GetRangePropertyByName(const std::string& name) const = 0;
    // The first range property of the template; null only for a template without any.
    virtual OVRangeProperty* GetDefaultRangeProperty() const = 0;

protected:
    OVRangePropertyLookup() = default;
    OVRangePropertyLookup(const OVRangePropertyLookup&) = default;
    OVRangePropertyLookup& operator=(const OVRangePropertyLookup&) = default;
};
