/*
 * Holds which outside field is paired with which timeline key, together with the date format and
 * the auto-ignore flag, and converts them from and to JSON and XML. A key is plain text: a word
 * such as "title", a GUID, or a GUID behind "Start_" or "End_" for one end of a date range.
 * FindSyncName goes from a key back to the field id and relies on SameTimelineKey, so GUIDs that
 * differ only in letter case still match. The readers return no errors and leave absent settings
 * at their defaults.
 */
#include "timeline/OVSyncSettings.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "foundation/Guid.h"
#include "foundation/TextUtils.h"
#include "foundation/XmlElement.h"
#include "timeline/OVTimeline.h"

namespace {

const char* const kStartPrefix = "Start_";
const char* const kEndPrefix = "End_";

// The range property, properties and roles of the fixed first-version template.
const std::pair<const char*, const char*> kVersion1Fields[] = {
    {"orveldate", "Start_B327CAD3-1CE1-475E-8F7A-C709D294EF2E"},
    {"orvelenddate", "End_B327CAD3-1CE1-475E-8F7A-C709D294EF2E"},
    {"orvellabel", "color"},
    {"orvelarc", "EF87D9B5-F0B8-49D1-8E06-0241822F6E64"},
    {"orvelrelationships", "CD053561-6E09-4A43-9D2C-A138F5719C9E"},
    {"orvelnotes", "47672450-D415-4E2A-B6B2-769C7F216A90"},
    {"orvelevent", "title"},
};

// Plain range tests also reject bytes that are negative where char is signed, which std::isxdigit
// must not be given.
bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Only the full 8-4-4-4-12 form counts: Guid's own reader takes any text.
std::optional<Guid> StrictGuid(std::string_view text)
{
    if (text.size() != Guid::kTextLength) {
        return std::nullopt;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        // The dashes follow from the group lengths: 8, then 8 + 1 + 4 = 13, 18 and 23.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !IsHexDigit(text[i])) {
            return std::nullopt;
        }
    }
    return Guid(text);
}

// The prefix ("Start_", "End_" or none) and the rest of a timeline key.
std::pair<std::string_view, std::string_view> SplitKey(std::string_view key)
{
    // The comparison is exact in letter case. A key shorter than the prefix is compared whole and
    // simply does not match. The returned rest points into the caller's text, which must outlive
    // it.
    for (std::string_view prefix : {std::string_view(kStartPrefix), std::string_view(kEndPrefix)}) {
        if (key.substr(0, prefix.size()) == prefix) {
            return {prefix, key.substr(prefix.size())};
        }
    }
    return {std::string_view(), key};
}

// The whole text must be a number in 32-bit range: "007" gives 7, while "", "7x" and "3000000000"
// give nothing.
std::optional<int32_t> DecimalInt(std::string_view text)
{
    int32_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, fault] = std::from_chars(text.data(), end, value);
    if (fault != std::errc() || stop != end || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// A first-version field reference: "Start_<n>", "End_<n>" or "<n>", n the index of the object
// in the first-version template. Unknown indexes and texts that are not numbers stay as they are.
std::string TranslateVersion1Name(const std::string& name, const OVTimeline& timeline)
{
    std::string prefix;
    std::string_view number = name;
    for (const char* candidate : {kStartPrefix, kEndPrefix}) {
        // Matched in any letter case but stored in the standard spelling, since SplitKey later
        // compares exactly: "start_12" becomes "Start_" followed by the GUID of object 12.
        if (StartsWithIgnoreCase(name, candidate)) {
            prefix = candidate;
            number = std::string_view(name).substr(prefix.size());
            break;
        }
    }
    const std::optional<int32_t> index = DecimalInt(number);
    if (!index) {
        return name;
    }
    const Guid id = timeline.GetLegacyTemplateGuid(*index);
    return id.IsNull() ? name : prefix + id.ToString();
}

}  // namespace

// Two keys match when they are identical, or when their prefixes are equal and the rests are the
// same GUID in any letter case. "Start_" and "End_" of one property differ, and so do "title" and
// "Title", as neither is a GUID.
bool SameTimelineKey(const std::string& a, const std::string& b)
{
    if (a == b) {
        return true;
    }
    auto [prefixA, restA] = SplitKey(a);
    auto [prefixB, restB] = SplitKey(b);
    if (prefixA != prefixB) {
        return false;
    }
    const std::optional<Guid> idA = StrictGuid(restA);
    const std::optional<Guid> idB = StrictGuid(restB);
    // Both must have parsed before they are compared; unequal texts that are not GUIDs end here as
    // different.
    return idA && idB && *idA == *idB;
}

std::unique_ptr<OVSyncSettings> OVSyncSettings::Create(const Mapping& mappedProperties, const std::string& dateFormat,
                                                       bool autoIgnoreNonText)
{
    std::unique_ptr<OVSyncSettings> made(new OVSyncSettings());
    made->mappedProperties = mappedProperties;
    made->dateFormat = dateFormat;
    made->autoIgnoreNonText = autoIgnoreNonText;
    return made;
}

std::unique_ptr<OVSyncSettings> OVSyncSettings::CreateVersion1Defaults(const std::string& dateFormat)
{
    Mapping mapping;
    // "orveldate" and "orvelenddate" carry the same property GUID, and only the prefix tells the
    // two ends apart.
    for (const auto& [fieldId, key] : kVersion1Fields) {
        mapping.emplace(fieldId, key);
    }
    return Create(mapping, dateFormat, false);
}

std::unique_ptr<OVSyncSettings> OVSyncSettings::FromJson(const Json::Value& value)
{
    std::unique_ptr<OVSyncSettings> made(new OVSyncSettings());
    // Kept whole, known members included, because ToJson overwrites those and passes the others
    // through. A value that is not an object yields default settings.
    made->storedJson = value;
    if (!value.isObject()) {
        return made;
    }
    if (value.isMember("dateFormat")) {
        made->dateFormat = value["dateFormat"].asString();
    }
    if (value.isMember("autoIgnoreNonText")) {
        made->autoIgnoreNonText = value["autoIgnoreNonText"].asBool();
    }
    const Json::Value& mapping = value["mappedProperties"];
    if (mapping.isObject()) {
        for (auto it = mapping.begin(); it != mapping.end(); ++it) {
            made->mappedProperties[it.name()] = it->asString();
        }
    }
    return made;
}

// Updates storedJson in place and returns a copy of it, so this const call does change the object,
// and two calls on one object must not run at the same time.
Json::Value OVSyncSettings::ToJson(const std::string& /*documentPath*/) const
{
    if (!storedJson.isObject()) {
        storedJson = Json::Value(Json::objectValue);
    }
    storedJson["dateFormat"] = dateFormat;
    storedJson["autoIgnoreNonText"] = autoIgnoreNonText;
    // Replaced rather than merged, so that a field dropped from the mapping does not come back
    // from the JSON read earlier.
    Json::Value& mapping = storedJson["mappedProperties"] = Json::Value(Json::objectValue);
    for (const auto& [fieldId, key] : mappedProperties) {
        mapping[fieldId] = key;
    }
    return storedJson;
}

std::unique_ptr<OVSyncSettings> OVSyncSettings::FromXml(const XmlElement& element, const OVTimeline& timeline)
{
    std::unique_ptr<OVSyncSettings> made(new OVSyncSettings());
    if (const XmlElement* format = element.FindChild("DateFormat")) {
        made->dateFormat = format->GetText();
    }
    if (const XmlElement* flag = element.FindChild("AutoIgnoreNonText")) {
        made->autoIgnoreNonText = flag->GetBool();
    }
    const XmlElement* mapping = element.FindChild("MappedProperties");
    if (!mapping) {
        return made;
    }
    for (const XmlElement* property : mapping->FindChildren("Property")) {
        const XmlElement* syncName = property->FindChild("SyncName");
        if (!syncName) {
            continue;
        }
        // "OrvelGuid" holds a finished key and is taken as it stands; "OrvelName" may hold a
        // template index and is translated first. A property with neither is skipped, like one
        // without "SyncName".
        if (const XmlElement* key = property->FindChild("OrvelGuid")) {
            made->mappedProperties[syncName->GetText()] = key->GetText();
        } else if (const XmlElement* name = property->FindChild("OrvelName")) {
            made->mappedProperties[syncName->GetText()] = TranslateVersion1Name(name->GetText(), timeline);
        }
    }
    return made;
}

std::unique_ptr<XmlElement> OVSyncSettings::ToXml() const
{
    std::unique_ptr<XmlElement> element = XmlElement::Create("Settings");
    element->AddChild("DateFormat", dateFormat);
    element->AddChild(XmlElement::Create("AutoIgnoreNonText", autoIgnoreNonText));
    XmlElement* mapping = element->AddChild("MappedProperties");
    for (const auto& [fieldId, key] : mappedProperties) {
        XmlElement* property = mapping->AddChild("Property");
        property->AddChild("SyncName", fieldId);
        // Written as "OrvelGuid" even for keys such as "title", so FromXml reads each key back
        // without translating it.
        property->AddChild("OrvelGuid", key);
    }
    return element;
}

std::string OVSyncSettings::FindSyncName(const std::string& timelineKey) const
{
    // The mapping is keyed by field id, so finding a key means walking it. When two fields share a
    // key, the one whose id sorts first is returned; "" means no field is mapped to it.
    for (const auto& [fieldId, key] : mappedProperties) {
        if (SameTimelineKey(key, timelineKey)) {
            return fieldId;
        }
    }
    return std::string();
}
