/*
 * Builds links from three stored forms, JSON, XML elements and first-version dictionary entries,
 * and writes them as JSON or XML. Each reader finds the item and event references before it
 * allocates a link, so a caller gets null rather than a link lacking one of them. The JSON and XML
 * readers set aside what they do not recognise, in storedJson or otherXml, and the writer of the
 * same form puts it back; neither store crosses to the other form. Synced values are kept as text
 * under the outside field's id.
 */
#include "timeline/OVSyncLink.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "calendar/OVCalendar.h"
#include "foundation/DictionaryFile.h"
#include "foundation/OVDocumentError.h"
#include "foundation/TextUtils.h"
#include "foundation/XmlElement.h"
#include "template/OVDateRangeProperty.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "timeline/SyncRecordXml.h"

namespace {

constexpr int32_t kJsonError = 3;
constexpr int32_t kXmlError = 1;
const char* const kTrimmed = "\r\n\t ";

// The members FromJson reads itself and strips from the copy it keeps; a member newly read there
// belongs here too.
const char* const kJsonMembers[] = {
    "itemId", "eventId", "lastItemName", "lastItemFullPath", "lastItemQuicklookPath", "lastItemOpenPath", "syncValues"};

// First-version dictionary entries and the outside field ids their values were synced under.
const std::pair<const char*, const char*> kVersion1Values[] = {
    {"SCRIV_LAST_SYNC_LABEL", "orvellabel"},
    {"SCRIV_LAST_SYNC_TITLE", "orvelevent"},
    {"SCRIV_LAST_SYNC_ARC", "orvelarc"},
    {"SCRIV_LAST_SYNC_RELATIONSHIPS", "orvelrelationships"},
};
// Kept apart from the values above because these texts go through Version1Date, while those are
// copied as they stand.
const std::pair<const char*, const char*> kVersion1Dates[] = {
    {"SCRIV_LAST_SYNC_END_DATE", "orvelenddate"},
    {"SCRIV_LAST_SYNC_DATE", "orveldate"},
};

// Succeeds only when the whole text is one number that fits the type: "12" gives 12, while "",
// "12a", " 12" and "+12" fail, as from_chars skips no spaces and takes no plus sign. After a
// failure `value` may still have been written ("12a" leaves 12), so callers must test the result
// first.
template <typename Number>
bool ReadDecimal(std::string_view text, Number& value)
{
    const char* end = text.data() + text.size();
    auto [stop, fault] = std::from_chars(text.data(), end, value);
    return !text.empty() && fault == std::errc() && stop == end;
}

// Seven integers separated by single spaces (era, year, month, day, hour, minute, second),
// written again as a date of the default range's calendar at second precision; nothing when the
// text does not hold them or the timeline has no date range.
std::optional<std::string> Version1Date(const std::string& text, const OVTimeline& timeline)
{
    const std::vector<std::string> parts = SplitString(text, " ", false);
    if (parts.size() != 7) {
        return std::nullopt;
    }
    int32_t era = 0;
    int64_t year = 0;
    int32_t rest[5] = {};
    if (!ReadDecimal(parts[0], era) || !ReadDecimal(parts[1], year)) {
        return std::nullopt;
    }
    // The first two parts are era and year, hence the offset: "1 2014 3 9 14 5 0" gives era 1,
    // year 2014 and rest = {3, 9, 14, 5, 0}.
    for (size_t i = 0; i < 5; ++i) {
        if (!ReadDecimal(parts[i + 2], rest[i])) {
            return std::nullopt;
        }
    }
    const OVTemplate* metaTemplate = timeline.GetMetaTemplate();
    // A missing template, a missing range property and a default property of another type all end
    // as a null range, so the one test of `calendar` below covers them together.
    const auto* range =
        metaTemplate ? dynamic_cast<const OVDateRangeProperty*>(metaTemplate->GetDefaultRangeProperty()) : nullptr;
    const OVCalendar* calendar = range ? range->GetCalendar() : nullptr;
    if (!calendar) {
        return std::nullopt;
    }
    const OVDate date =
        calendar->DateFromComponents(era, year, rest[0], rest[1], rest[2], rest[3], rest[4], OVDatePrecisionSecond);
    return calendar->FormatDate(date);
}

}  // namespace

// Defined here because the header only declares XmlElement, and destroying otherXml needs the
// complete type.
OVSyncLink::~OVSyncLink() = default;

std::unique_ptr<OVSyncLink> OVSyncLink::Create(const std::string& itemId, const Guid& eventId)
{
    std::unique_ptr<OVSyncLink> made(new OVSyncLink());
    made->itemId = itemId;
    made->eventId = eventId;
    return made;
}

// A field that was never synced and one synced as blank text both give ""; a caller that must tell
// them apart looks in GetSyncValues.
std::string OVSyncLink::GetSyncValue(const std::string& fieldId) const
{
    auto found = syncValues.find(fieldId);
    return found == syncValues.end() ? std::string() : TrimCopy(found->second, kTrimmed);
}

void OVSyncLink::SetSyncValue(const std::string& fieldId, const std::string& value)
{
    syncValues[fieldId] = value;
}

std::unique_ptr<OVSyncLink> OVSyncLink::FromJson(const Json::Value& value, OVDocumentError& error)
{
    // The type is tested first because isMember throws on a value that is neither an object nor
    // null. Presence is all that is required: a null "itemId" passes and reads as "".
    if (!value.isObject() || !value.isMember("itemId")) {
        error.code = kJsonError;
        error.message = "Sync link missing itemId";
        return nullptr;
    }
    if (!value.isMember("eventId")) {
        error.code = kJsonError;
        error.message = "Sync link missing eventId";
        return nullptr;
    }
    std::unique_ptr<OVSyncLink> made(new OVSyncLink());
    made->itemId = value["itemId"].asString();
    made->eventId = SyncRecordXml::EventGuid(value["eventId"].asString());
    made->lastItemName = value.get("lastItemName", "").asString();
    made->lastItemFullPath = value.get("lastItemFullPath", "").asString();
    made->lastItemQuicklookPath = value.get("lastItemQuicklookPath", "").asString();
    made->lastItemOpenPath = value.get("lastItemOpenPath", "").asString();
    // Indexing a const value by an absent name gives null, so the object test covers both a
    // missing member and one of another type.
    const Json::Value& values = value["syncValues"];
    if (values.isObject()) {
        for (auto it = values.begin(); it != values.end(); ++it) {
            made->syncValues[it.name()] = it->asString();
        }
    }
    // Only what nobody reads is kept; ours is written fresh.
    made->storedJson = value;
    for (const char* member : kJsonMembers) {
        made->storedJson.removeMember(member);
    }
    return made;
}

Json::Value OVSyncLink::ToJson(const std::string& /*documentPath*/) const
{
    // Starts from a copy of the unread members, or from an empty object for a link that did not
    // come from JSON. The assignments below then add the current values without touching
    // storedJson.
    Json::Value out = storedJson.isObject() ? storedJson : Json::Value(Json::objectValue);
    out["itemId"] = itemId;
    out["eventId"] = eventId.ToString();
    out["lastItemName"] = lastItemName;
    out["lastItemFullPath"] = lastItemFullPath;
    out["lastItemQuicklookPath"] = lastItemQuicklookPath;
    out["lastItemOpenPath"] = lastItemOpenPath;
    Json::Value& values = out["syncValues"] = Json::Value(Json::objectValue);
    for (const auto& [fieldId, text] : syncValues) {
        values[fieldId] = text;
    }
    return out;
}

std::unique_ptr<OVSyncLink> OVSyncLink::FromXml(const XmlElement& element, const OVTimeline& timeline,
                                                OVDocumentError& error)
{
    const XmlElement* item = element.FindChild("SyncItemId");
    if (!item) {
        error.code = kXmlError;
        error.message = "OVSyncLink missing SyncItemId element";
        return nullptr;
    }
    Guid eventId;
    // The GUID wins when both forms are present, and the number is then ignored. A number is
    // translated at once through the timeline, because a link stores nothing but the GUID.
    if (const XmlElement* guid = element.FindChild("EventGuid")) {
        eventId = SyncRecordXml::EventGuid(guid->GetText());
    } else if (const XmlElement* number = element.FindChild("EventId")) {
        eventId = timeline.GetLegacyObjectGuid(number->GetInt());
    } else {
        error.code = kXmlError;
        error.message = "OVSyncLink missing EventId element";
        return nullptr;
    }
    std::unique_ptr<OVSyncLink> made(new OVSyncLink());
    made->itemId = item->GetText();
    made->eventId = eventId;
    // Pairs each optional element with the member it fills; an absent element leaves its string
    // empty.
    const std::pair<const char*, std::string*> texts[] = {
        {"LastSyncItemName", &made->lastItemName},
        {"LastSyncItemFullPath", &made->lastItemFullPath},
        {"LastSyncItemQuicklookPath", &made->lastItemQuicklookPath},
        {"LastSyncItemOpenPath", &made->lastItemOpenPath},
    };
    for (const auto& [name, target] : texts) {
        if (const XmlElement* child = element.FindChild(name)) {
            *target = child->GetText();
        }
    }
    if (const XmlElement* values = element.FindChild("SyncValues")) {
        for (const XmlElement* property : values->FindChildren("Property")) {
            const XmlAttribute* name = property->FindAttribute("Name");
            // A property without a "Name" attribute is stored under the empty id, and a repeated
            // name keeps the last text.
            made->syncValues[name ? name->GetValue() : std::string()] = property->GetText();
        }
    }
    // "EventId" is listed although ToXml does not write it: otherwise the old number would be
    // carried along beside the "EventGuid" that replaces it.
    made->otherXml = SyncRecordXml::CopyOthers(
        element, {"SyncItemId", "EventGuid", "EventId", "LastSyncItemName", "LastSyncItemFullPath",
                  "LastSyncItemQuicklookPath", "LastSyncItemOpenPath", "SyncValues"});
    return made;
}

std::unique_ptr<XmlElement> OVSyncLink::ToXml() const
{
    std::unique_ptr<XmlElement> element = XmlElement::Create("Link");
    element->AddChild("SyncItemId", itemId);
    element->AddChild(XmlElement::Create("EventGuid", eventId));
    element->AddChild("LastSyncItemName", lastItemName);
    element->AddChild("LastSyncItemFullPath", lastItemFullPath);
    element->AddChild("LastSyncItemQuicklookPath", lastItemQuicklookPath);
    element->AddChild("LastSyncItemOpenPath", lastItemOpenPath);
    XmlElement* values = element->AddChild("SyncValues");
    // The map is ordered by field id, so the same values are written in the same order each time.
    for (const auto& [fieldId, text] : syncValues) {
        values->AddChild("Property", text)->AddAttribute("Name", fieldId);
    }
    SyncRecordXml::AppendCopies(*element, otherXml);
    return element;
}

// Takes the item id from the export dictionary and the event from its import number, which the
// timeline must already be able to resolve. Unlike the other readers it has no error to fill, so
// null is the sole sign of failure.
std::unique_ptr<OVSyncLink> OVSyncLink::FromVersion1(const XmlElement& element, const OVTimeline& timeline)
{
    const XmlElement* dictionaryElement = element.FindChild("ExportDictionary");
    const XmlElement* event = element.FindChild("Event");
    if (!dictionaryElement || !event) {
        return nullptr;
    }
    const DictionaryFile dictionary(*dictionaryElement);
    const FLLibrary::FLData item = dictionary.Get("SCRIV_DOC_ID");
    if (!item.HasValue()) {
        return nullptr;
    }
    std::unique_ptr<OVSyncLink> made(new OVSyncLink());
    made->itemId = item.GetValue();
    made->eventId = timeline.GetLegacyImportGuid(event->GetInt());
    // Values move from their dictionary names to the field ids that CreateVersion1Defaults maps:
    // the text of "SCRIV_LAST_SYNC_LABEL" lands under "orvellabel". Absent entries add nothing, so
    // GetSyncValues lists just the fields that had a value.
    for (const auto& [entry, fieldId] : kVersion1Values) {
        const FLLibrary::FLData value = dictionary.Get(entry);
        if (value.HasValue()) {
            made->syncValues[fieldId] = value.GetValue();
        }
    }
    for (const auto& [entry, fieldId] : kVersion1Dates) {
        const FLLibrary::FLData value = dictionary.Get(entry);
        if (!value.HasValue()) {
            continue;
        }
        // A date that cannot be converted is left out, which makes the field look never synced
        // instead of failing the whole link.
        if (std::optional<std::string> date = Version1Date(value.GetValue(), timeline)) {
            made->syncValues[fieldId] = *date;
        }
    }
    return made;
}
