#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "foundation/JsonSerializable.h"
#include "template/OVRangePropertyLookup.h"
#include "template/OVTemplate_Auto.h"

struct OVDocumentError;
class OVLoadingTimeline;
class XmlElement;

// The shape of one timeline: its entity types with their roles, named colours, event
// properties and range axes. Read and written as a timeline's "template" member, as a version-2
// timeline's "MetaTemplate" element and as a template file's root "Template". Lookups by name
// compare byte for byte and take the first hit in Guid order.
class OVTemplate : public OVTemplate_Auto, public JsonSerializable, public OVRangePropertyLookup {
public:
    OVEntityType* GetEntityTypeByName(const std::string& typeName) const;
    OVNamedColor* GetColorByName(const std::string& colorName) const;
    OVProperty* GetPropertyByName(const std::string& propertyName) const;
    OVRangeProperty* GetRangePropertyByName(const std::string& rangePropertyName) const override;
    // Entity types asked in Guid order; the first hit.
    OVRole* GetRoleById(const Guid& roleId) const;
    OVRole* GetRoleByName(const std::string& roleName) const;
    // Smallest sortOrder, ties to the smaller Guid; null without colours (an XML template may
    // have none, so callers check).
    OVNamedColor* GetFirstColor() const;
    // The range property whose Guid sorts first, whatever the sort orders; null without any.
    OVRangeProperty* GetDefaultRangeProperty() const override;
    OVRangeProperty* GetRangeProperty(const Guid& id) const override { return OVTemplate_Auto::GetRangeProperty(id); }

    // Suggestion ids of the template's "onboarding" list, in file order.
    const std::vector<std::string>& GetOnboardingTasks() const { return onboardingTasks; }

    // Null with code 3 when no colour or no range property could be read. An entity type,
    // colour, property or range property that fails is left out, its code and message staying
    // in `error`, so the record can hold a code although a template is returned.
    static std::unique_ptr<OVTemplate> FromJson(const Json::Value& object, OVLoadingTimeline* timeline,
                                                int32_t fileVersion, OVDocumentError& error);
    // Null with code 4 at the first missing group or rejected item. Empty "Colors" and
    // "RangeProperties" are accepted. The element's own name is not looked at.
    static std::unique_ptr<OVTemplate> FromXml(const XmlElement& element, OVLoadingTimeline* timeline,
                                               int32_t fileVersion, OVDocumentError& error);

    // Notes and the onboarding tasks are not written; a read "onboarding" member stays in the
    // stored object and goes back out unchanged.
    Json::Value ToJson(const std::string& documentPath) const override;
    // Element "Template"; the version-2 timeline writer renames it.
    std::unique_ptr<XmlElement> ToXml(const std::string& documentPath) const override;

    // Gives every item whose sortOrder is -1 (not set) the next number after its collection's
    // largest, in Guid order; roles are numbered per entity type. Records nothing.
    void NormalizeSortOrders();

    // The fixed template the import of version-1 files builds on.
    static std::unique_ptr<OVTemplate> CreateVersion1Template();

private:
    friend class OVTemplate_Auto;
    OVTemplate() = default;

    std::vector<std::string> onboardingTasks;
};
