/*
 * Moves the link between an event, an entity and a role into and out of JSON, XML and the form the
 * UI shows. The readers resolve ids or names through the timeline and reject a link whose entity
 * or role cannot be found. Undo recording is off while a reader fills the object and comes back on
 * once it is complete. Members the JSON reader does not know wait in storedJson and go out again
 * with both JSON writers, which must produce the same keys and values.
 */
#include "model/OVRelationship.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>

#include "foundation/OVDocumentError.h"
#include "foundation/StyledJson.h"
#include "foundation/XmlElement.h"
#include "model/OVEntity.h"
#include "model/OVEvent.h"
#include "model/OVTimelineLookup.h"
#include "template/OVEntityType.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeSpan.h"
#include "template/OVRangeValue.h"
#include "template/OVRole.h"
#include "template/TemplateReading.h"

namespace {

// The share used when the input gives no usable one. Shares are fractions, so 1 is the whole and
// 0.5 a half.
constexpr float kFullShare = 1.0f;

}  // namespace

std::unique_ptr<OVRelationship> OVRelationship::FromJson(const Json::Value& object, OVTimelineLookup& timeline,
                                                         OVEvent* event, int32_t /*fileVersion*/,
                                                         OVDocumentError& error)
{
    // The default constructor is private, so std::make_unique could not reach it.
    std::unique_ptr<OVRelationship> made(new OVRelationship());
    if (!ReadJson(*made, object, timeline, event, error)) {
        return nullptr;
    }
    return made;
}

std::shared_ptr<OVRelationship> OVRelationship::SharedFromJson(const Json::Value& object, OVTimelineLookup& timeline,
                                                               OVEvent* event, int32_t /*fileVersion*/,
                                                               OVDocumentError& error)
{
    std::shared_ptr<OVRelationship> made = std::make_shared<OVRelationship>(MadeHere());
    if (!ReadJson(*made, object, timeline, event, error)) {
        return nullptr;
    }
    return made;
}

bool OVRelationship::ReadJson(OVRelationship& made, const Json::Value& object, OVTimelineLookup& timeline,
                              OVEvent* event, OVDocumentError& error)
{
    // The setters pass this flag on to ModelKit::Set. A rejected read leaves it off, which does
    // not matter because both callers then drop the object.
    made.recordUndo = false;
    // Only members this reader does not know are kept; the writer rewrites its own.
    static constexpr std::string_view kMembers[] = {"entity", "percentAllocated", "role"};
    // Slots follow the order of kMembers: 0 entity, 1 percentAllocated, 2 role. A new name changes
    // the count here and in the call as well as the indices below.
    const Json::Value* members[3];
    TemplateReading::SplitMembers(object, kMembers, 3, members, made.storedJson);
    const Json::Value* entityMember = members[0];
    const Json::Value* percentMember = members[1];
    const Json::Value* roleMember = members[2];
    if (!entityMember) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "relationship is missing entity");
        return false;
    }
    OVEntity* entity = timeline.GetEntity(TemplateReading::GuidOf(entityMember));
    if (!entity) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "relationship has invalid entity");
        return false;
    }
    OVRole* role = nullptr;
    if (roleMember && entity->GetEntityType()) {
        // A role is a template object: a timeline being read parses each role's text once.
        role = entity->GetEntityType()->GetRole(timeline.TemplateGuidOf(roleMember));
    }
    // An entity without a type also ends here, since only its type can supply the role. The error
    // stays untouched, so a caller must test the result and not the error alone.
    if (!role) {
        return false;
    }
    float percent = kFullShare;
    // A share of another kind, such as the text "0.5", is ignored and the full share stays.
    if (percentMember && percentMember->isNumeric()) {
        // Narrowed with a clamp: a double beyond the float range has no float value.
        const double share = percentMember->asDouble();
        // NaN is tested first because std::clamp would hand it through unchanged. 1e300 becomes
        // the largest float, about 3.4e38, while -0.25 or 3 pass as they are: nothing limits a
        // share to 0 to 1.
        percent = std::isnan(share) ? kFullShare
                                    : static_cast<float>(std::clamp(share, -double(std::numeric_limits<float>::max()),
                                                                    double(std::numeric_limits<float>::max())));
    }
    // The setters run only after every check has passed, so a rejected object was never linked to
    // an event, entity or role.
    made.SetPercentAllocated(percent);
    made.SetEvent(event);
    made.SetEntity(entity);
    made.SetRole(role);
    made.recordUndo = true;
    return true;
}

std::unique_ptr<OVRelationship> OVRelationship::FromXml(const XmlElement& element, OVTimelineLookup& timeline,
                                                        OVEvent* event, int32_t /*fileVersion*/,
                                                        OVDocumentError& /*error*/)
{
    const XmlElement* entityName = element.FindChild("Entity");
    const XmlElement* roleName = element.FindChild("Role");
    if (!entityName || !roleName) {
        return nullptr;
    }
    OVEntity* entity = timeline.FindEntityByName(entityName->GetText());
    if (!entity || !entity->GetEntityType()) {
        return nullptr;
    }
    OVRole* role = entity->GetEntityType()->GetRoleByName(roleName->GetText());
    if (!role) {
        return nullptr;
    }
    const XmlElement* percent = element.FindChild("PercentAllocated");
    // Made only once both names are resolved, so the failures above have nothing to undo. A
    // missing share is no failure.
    std::unique_ptr<OVRelationship> made(new OVRelationship());
    made->recordUndo = false;
    made->SetEvent(event);
    made->SetEntity(entity);
    made->SetRole(role);
    // The XML layer reads the float without the locale, so "0.5" stays a half under any locale.
    made->SetPercentAllocated(percent ? percent->GetFloat() : kFullShare);
    made->recordUndo = true;
    return made;
}

Json::Value OVRelationship::ToJson(const std::string& /*documentPath*/) const
{
    // Written into a copy with literal keys: the stored object keeps only what the reader did not
    // take, so a save neither copies nor keeps a second object per relationship.
    Json::Value out = storedJson.isObject() ? storedJson : Json::Value(Json::objectValue);
    // A missing entity or role is written as the default Guid, so both keys are present in every
    // saved object.
    out[Json::StaticString("entity")] = entity ? entity->GetId().ToString() : Guid().ToString();
    out[Json::StaticString("role")] = role ? role->GetId().ToString() : Guid().ToString();
    out[Json::StaticString("percentAllocated")] = percentAllocated;
    return out;
}

void OVRelationship::WriteStyledJson(StyledJsonWriter& writer, const std::string& /*documentPath*/) const
{
    // The index given to the lambda is a position in this list, so the switch must follow its
    // order. The list must stay sorted: a key added before "role" moves the later cases.
    static constexpr std::array<std::string_view, 3> kKeys{"entity", "percentAllocated", "role"};
    static_assert(std::ranges::is_sorted(kKeys));
    writer.Object(storedJson, kKeys, 7, 0, [this, &writer](size_t index) {
        switch (index) {
            case 0:
                writer.GuidText(entity ? entity->GetId() : Guid());
                break;
            case 1:
                writer.Real(percentAllocated);
                break;
            default:
                writer.GuidText(role ? role->GetId() : Guid());
                break;
        }
    });
}

std::unique_ptr<XmlElement> OVRelationship::ToXml(const std::string& /*documentPath*/) const
{
    std::unique_ptr<XmlElement> element = XmlElement::Create("Relationship");
    // Names are written, not ids, because FromXml looks both up by name. Members kept in
    // storedJson do not go into this form.
    element->AddChild(XmlElement::Create("Entity", entity ? entity->GetName() : std::string()));
    element->AddChild(XmlElement::Create("Role", role ? role->GetName() : std::string()));
    element->AddChild(XmlElement::Create("PercentAllocated", percentAllocated));
    return element;
}

void OVRelationship::ToUIJson(Json::Value& object, const OVRangeProperty* rangeProperty) const
{
    object["entityId"] = entity ? entity->GetId().ToString() : Guid().ToString();
    object["entityName"] = entity ? entity->GetName() : std::string();
    const std::string age = EntityAge(rangeProperty);
    // Without an age the key is left out, not set to an empty text.
    if (!age.empty()) {
        object["entityAge"] = age;
    }
    object["percentAllocated"] = percentAllocated;
}

std::string OVRelationship::EntityAge(const OVRangeProperty* rangeProperty) const
{
    if (!entity || !event || !rangeProperty) {
        return std::string();
    }
    // A creation position is required even when only the time since death would be shown.
    const std::unique_ptr<OVRangePosition> birth = entity->GetCreatePosition();
    if (!birth) {
        return std::string();
    }
    const OVRangeValue* value = event->GetRangeValue(rangeProperty->GetId());
    const OVRangePosition* start = value ? value->GetPosition() : nullptr;
    if (!start) {
        return std::string();
    }
    // Each call below passes the earlier position first, so the direction is told by the suffix
    // alone.
    auto spanText = [rangeProperty](const OVRangePosition& from, const OVRangePosition& to) {
        const std::unique_ptr<OVRangeSpan> span = rangeProperty->SpanBetweenAtPrecision(from, to);
        return span ? rangeProperty->FormatSpanShort(*span) : std::string();
    };
    const std::unique_ptr<OVRangePosition> death = entity->GetDestroyPosition();
    // Tested before birth, since an event after death normally lies after birth too. With birth
    // 1900 and death 1950, an event in 1960 gives the span from 1950 "after death", while one
    // exactly at the death position is still "old".
    if (death && start->GetValue() > death->GetValue()) {
        return spanText(*death, *start) + " after death";
    }
    // An event exactly at the birth position counts as "old"; in the example above, 1890 falls
    // through to "before birth".
    if (start->GetValue() >= birth->GetValue()) {
        return spanText(*birth, *start) + " old";
    }
    return spanText(*start, *birth) + " before birth";
}
