/*
 * Builds small range properties and a lookup over them, so that range code can be tested without a
 * template document. The two makers return date or integer properties with fixed ids. A test moves
 * them into the fake lookup, which owns them from then on and hands out raw pointers that last
 * only as long as it does.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

#include "calendar/OVCalendar.h"
#include "foundation/Guid.h"
#include "foundation/OVDocumentError.h"
#include "template/OVDateRangeProperty.h"
#include "template/OVIntegerRangeProperty.h"
#include "template/OVRangePropertyLookup.h"

namespace RangeTest {

inline const Guid kDateId("DA7E0000-0000-4000-8000-000000000001");
inline const Guid kIntegerId("1A7E0000-0000-4000-8000-000000000002");

// The default calendar with its JSON form changed by `edit` and read back.
inline std::unique_ptr<OVCalendar> EditedCalendar(const std::function<void(Json::Value&)>& edit)
{
    Json::Value form = OVCalendar::CreateDefault()->ToJson("");
    edit(form);
    // The error stays local, so a caller has only the returned pointer to judge an edited form by.
    OVDocumentError error;
    return OVCalendar::FromJson(form, error);
}

inline std::unique_ptr<OVDateRangeProperty> MakeDateProperty(std::unique_ptr<OVCalendar> calendar = nullptr,
                                                             const std::string& name = "Date")
{
    // Passing no calendar means the default one.
    if (!calendar) {
        calendar = OVCalendar::CreateDefault();
    }
    // release() ends the ownership held here, so `calendar` is null after this call.
    return OVDateRangeProperty_Auto::Create(true, 0, kDateId, name, "second", "billion", "year", calendar.release());
}

inline std::unique_ptr<OVIntegerRangeProperty> MakeIntegerProperty(const std::string& name = "Chapter")
{
    return OVIntegerRangeProperty_Auto::Create(true, 1, kIntegerId, name, 0.025, 2500000, 2.5);
}

// Stands in for the template: its range properties in the order given, the first the default.
class FakeRangeTemplate : public OVRangePropertyLookup {
public:
    void Add(std::unique_ptr<OVRangeProperty> property) { properties.push_back(std::move(property)); }
    OVRangeProperty* GetRangeProperty(const Guid& id) const override
    {
        // The scan runs in insertion order, so of two properties with the same id the one added
        // first is found.
        for (const auto& property : properties) {
            if (property->GetId() == id) {
                return property.get();
            }
        }
        return nullptr;
    }
    OVRangeProperty* GetRangePropertyByName(const std::string& name) const override
    {
        for (const auto& property : properties) {
            if (property->GetName() == name) {
                return property.get();
            }
        }
        return nullptr;
    }
    OVRangeProperty* GetDefaultRangeProperty() const override
    {
        // front() on an empty vector is undefined, hence the check first.
        return properties.empty() ? nullptr : properties.front().get();
    }

    std::vector<std::unique_ptr<OVRangeProperty>> properties;
};

}  // namespace RangeTest
