/*
 * Answers the leaf questions of an event filter: text, tag, colour, entity, yes/no, list, number,
 * date and duration. Where a typed value must be read or looked up, a static Create does it, the
 * numeric and range kinds splitting operator from operand with the patterns below; the other
 * conditions take their text straight in the constructor. Ids are resolved through the timeline on
 * each call by the helpers at the top or by the entity condition itself. Evaluate then tests one
 * event, while GetFieldName and GetValueText supply the two halves of the written condition line.
 */
#include "model/OVFilterValueConditions.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>

#include "foundation/FLData.h"
#include "foundation/Regex.h"
#include "foundation/TextUtils.h"
#include "model/OVEntity.h"
#include "model/OVEvent.h"
#include "model/OVFilterLogicConditions.h"
#include "model/OVRelationship.h"
#include "model/OVTimelineLookup.h"
#include "model/OVValue.h"
#include "template/OVEntityType.h"
#include "template/OVNamedColor.h"
#include "template/OVProperty.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeSpan.h"
#include "template/OVRangeValue.h"
#include "template/OVRole.h"
#include "template/OVTemplate.h"

namespace {

constexpr double kTolerance = 0.000001;

// Shared, compiled on first use. A minus sign directly before the digits belongs to the number:
// without it 'Balance: < -4' compared with 4.
const Regex& NumberPattern()
{
    // Group 1 is the operator, possibly empty, and group 2 the number. The lazy '.*?' lets other
    // text stand between them but gives way at the first digits, so '> about 12' yields '>' and
    // '12'. Text without a digit does not match.
    static const Regex pattern("^([!><=]*).*?(-?\\d+.?\\d*)");
    return pattern;
}

const Regex& DatePattern()
{
    // Groups 2 and 3 tell which word was typed, group 4 holds an operator and group 5 the date
    // text, including any space before it. The operator may be empty, so a bare '1914' matches
    // too, with all of it in group 5.
    static const Regex pattern("^((before)|(after)|([><=]*))(.*)", Regex::IgnoreCase);
    return pattern;
}

const Regex& DurationPattern()
{
    // Each part may be empty, so a text without an operator still matches. The doubled parentheses
    // make groups 1 and 2 the same operator; the span text is therefore group 3.
    static const Regex pattern("^(([><=]*))(.*)");
    return pattern;
}

// Only the whole operator part selects a code: '=<' and '==' read as equal.
FilterComparison ComparisonOf(std::string_view prefix, bool allowNotEqual)
{
    if (prefix == "<") {
        return FilterComparison::kLess;
    }
    if (prefix == "<=") {
        return FilterComparison::kLessOrEqual;
    }
    if (prefix == ">=") {
        return FilterComparison::kGreaterOrEqual;
    }
    if (prefix == ">") {
        return FilterComparison::kGreater;
    }
    // The date and duration patterns can capture '<>' as well, but their callers pass false, so
    // there it falls through to equal and those conditions never get kNotEqual from this function.
    if (allowNotEqual && (prefix == "!=" || prefix == "<>")) {
        return FilterComparison::kNotEqual;
    }
    return FilterComparison::kEqual;
}

// What a value text writes before its operand; always followed by one more space.
const char* WrittenPrefix(FilterComparison comparison)
{
    switch (comparison) {
        case FilterComparison::kLess:
            return "< ";
        case FilterComparison::kLessOrEqual:
            return "<= ";
        case FilterComparison::kGreaterOrEqual:
            return ">= ";
        case FilterComparison::kGreater:
            return "> ";
        case FilterComparison::kNotEqual:
            return "!= ";
        case FilterComparison::kEqual:
            break;
    }
    return "";
}

template <class T>
bool MeetsComparison(T left, T right, FilterComparison comparison)
{
    // The equality here is exact, which suits the integer positions of durations. The number
    // condition handles equal and not-equal itself, with a tolerance, and sends only the four
    // orderings here.
    switch (comparison) {
        case FilterComparison::kLess:
            return left < right;
        case FilterComparison::kLessOrEqual:
            return left <= right;
        case FilterComparison::kEqual:
            return left == right;
        case FilterComparison::kGreaterOrEqual:
            return left >= right;
        case FilterComparison::kGreater:
            return left > right;
        case FilterComparison::kNotEqual:
            return left != right;
    }
    return false;
}

// "%f" without the locale: six decimals.
std::string FixedSix(double number)
{
    // Large enough for the longest finite double: a sign, 309 digits, the point and six decimals
    // make 317 characters. The result is not null-terminated, so the string is built from the end
    // pointer that to_chars returns.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed, 6);
    if (result.ec != std::errc()) {
        return "0.000000";
    }
    return std::string(buffer, result.ptr);
}

// Gives null for a missing timeline, template or property and also for a null id, so callers need
// a single test. Use the pointer only within the current call, since the condition itself holds
// nothing but the id.
const OVProperty* PropertyOf(const OVTimelineLookup* timeline, const Guid& propertyId)
{
    const OVTemplate* metaTemplate = timeline ? timeline->GetMetaTemplate() : nullptr;
    return metaTemplate && !propertyId.IsNull() ? metaTemplate->GetProperty(propertyId) : nullptr;
}

// Unlike PropertyOf, this passes a null id on to the template instead of answering it here.
const OVRangeProperty* RangePropertyOf(const OVTimelineLookup* timeline, const Guid& rangePropertyId)
{
    const OVTemplate* metaTemplate = timeline ? timeline->GetMetaTemplate() : nullptr;
    return metaTemplate ? metaTemplate->GetRangeProperty(rangePropertyId) : nullptr;
}

// The event's value for a property of the template; none when the property is gone.
const OVValue* PropertyValueOf(const OVEvent& event, const OVTimelineLookup* timeline, const Guid& propertyId)
{
    // The template is asked first, so a value that an event still holds for a removed property is
    // not used.
    return PropertyOf(timeline, propertyId) ? event.GetValue(propertyId) : nullptr;
}

// The event's range value on the condition's range property, found by that property's name.
const OVRangeValue* RangeValueOf(const OVEvent& event, const OVRangeProperty& rangeProperty)
{
    const OVRangeValue* value = event.FindRangeValueByRangePropertyName(rangeProperty.GetName());
    // A range value lacking either position counts as none. The date and duration conditions rely
    // on this when they dereference both positions without testing them.
    return value && value->GetPosition() && value->GetEndPosition() ? value : nullptr;
}

}  // namespace

// ---- text ----

OVFilterTextCondition::OVFilterTextCondition(const Guid& propertyId, const std::string& text)
    : propertyId(propertyId), text(text)
{
}

// A null property id stands for the event's title, and Evaluate makes the same distinction.
std::string OVFilterTextCondition::GetFieldName(const OVTimelineLookup* timeline) const
{
    const OVProperty* property = PropertyOf(timeline, propertyId);
    return property ? property->GetName() : "Title";
}

std::string OVFilterTextCondition::GetValueText(const OVTimelineLookup* /*timeline*/) const
{
    return text;
}

// Matches when the text occurs anywhere, ignoring case: 'war' finds 'Cold War' in a title. For a
// property the raw stored value is searched, not the display text that the list condition
// compares.
bool OVFilterTextCondition::Evaluate(const OVEvent& event, const OVTimelineLookup* timeline) const
{
    if (propertyId.IsNull()) {
        return FindIgnoreCase(event.GetTitle(), text) != std::string::npos;
    }
    const OVValue* value = PropertyValueOf(event, timeline, propertyId);
    return value && FindIgnoreCase(value->GetValue().ValueRef(), text) != std::string::npos;
}

// ---- tag ----

OVFilterTagCondition::OVFilterTagCondition(const std::string& text) : text(text) {}

std::string OVFilterTagCondition::GetFieldName(const OVTimelineLookup* /*timeline*/) const
{
    return "Tag";
}

std::string OVFilterTagCondition::GetValueText(const OVTimelineLookup* /*timeline*/) const
{
    return text;
}

// The whole tag must agree apart from case, so 'war' matches the tag 'War' but not 'Warfare'. One
// matching tag is enough.
bool OVFilterTagCondition::Evaluate(const OVEvent& event, const OVTimelineLookup* /*timeline*/) const
{
    for (const std::string& tag : event.GetTags()) {
        if (EqualsIgnoreCase(tag, text)) {
            return true;
        }
    }
    return false;
}

// ---- colour ----

OVFilterColorCondition::OVFilterColorCondition(const std::string& text) : text(text) {}

std::string OVFilterColorCondition::GetFieldName(const OVTimelineLookup* /*timeline*/) const
{
    return "Color";
}

std::string OVFilterColorCondition::GetValueText(const OVTimelineLookup* /*timeline*/) const
{
    return text;
}

bool OVFilterColorCondition::Evaluate(const OVEvent& event, const OVTimelineLookup* /*timeline*/) const
{
    // The colour's name must agree exactly, case included, unlike a tag. An event without a colour
    // matches no text.
    return event.GetColor() && event.GetColor()->GetName() == text;
}

// ---- entity ----

OVFilterEntityCondition::OVFilterEntityCondition(const Guid& roleId, const Guid& entityTypeId, const Guid& entityId)
    : roleId(roleId), entityTypeId(entityTypeId), entityId(entityId)
{
}

// Turns a typed name into an id, so the condition follows the entity even if it is renamed later.
// 'None' is tested before the entities and becomes a null id, meaning that no relationship exists
// in the scope. If several entities share the name, the first in iteration order is taken.
std::unique_ptr<OVFilterCondition> OVFilterEntityCondition::Create(const std::string& value, const Guid& roleId,
                                                                   const Guid& entityTypeId,
                                                                   const OVTimelineLookup* timeline)
{
    if (EqualsIgnoreCase(value, "None")) {
        return std::make_unique<OVFilterEntityCondition>(roleId, entityTypeId, Guid());
    }
    if (timeline) {
        for (const auto& [id, entity] : timeline->GetEntities()) {
            if (EqualsIgnoreCase(entity->GetName(), value)) {
                return std::make_unique<OVFilterEntityCondition>(roleId, entityTypeId, id);
            }
        }
    }
    // A name that no entity carries, or a missing timeline, gives a condition that matches every
    // event rather than null or one that matches nothing.
    return std::make_unique<OVFilterNoOpCondition>();
}

// The scope is the role if set, otherwise the entity type, otherwise any relationship. The last
// needs no template object and therefore always exists. GetFieldName and Evaluate follow the same
// precedence.
bool OVFilterEntityCondition::ScopeExists(const OVTimelineLookup* timeline) const
{
    const OVTemplate* metaTemplate = timeline ? timeline->GetMetaTemplate() : nullptr;
    if (!roleId.IsNull()) {
        return metaTemplate && metaTemplate->GetRoleById(roleId);
    }
    if (!entityTypeId.IsNull()) {
        return metaTemplate && metaTemplate->GetType(entityTypeId);
    }
    return true;
}

std::string OVFilterEntityCondition::GetFieldName(const OVTimelineLookup* timeline) const
{
    const OVTemplate* metaTemplate = timeline ? timeline->GetMetaTemplate() : nullptr;
    if (!roleId.IsNull()) {
        const OVRole* role = metaTemplate ? metaTemplate->GetRoleById(roleId) : nullptr;
        return role ? role->GetName() : std::string();
    }
    if (!entityTypeId.IsNull()) {
        const OVEntityType* type = metaTemplate ? metaTemplate->GetType(entityTypeId) : nullptr;
        return type ? type->GetName() : std::string();
    }
    return "Entity";
}

std::string OVFilterEntityCondition::GetValueText(const OVTimelineLookup* timeline) const
{
    // When the role or type is gone, GetFieldName also returns an empty string, so both halves of
    // the condition line are empty together.
    if (!ScopeExists(timeline)) {
        return std::string();
    }
    const OVEntity* entity = timeline && !entityId.IsNull() ? timeline->GetEntity(entityId) : nullptr;
    return entity ? entity->GetName() : "None";
}

bool OVFilterEntityCondition::Evaluate(const OVEvent& event, const OVTimelineLookup* timeline) const
{
    const OVTemplate* metaTemplate = timeline ? timeline->GetMetaTemplate() : nullptr;
    const auto& relationships = event.GetRelationships();
    // A null entity id asks for absence: the event must have no relationship with the role, none
    // with an entity of the type, or none at all, depending on the scope. A scope missing from the
    // template gives false, not true, although no relationship could then be found in it.
    if (entityId.IsNull()) {
        if (!roleId.IsNull()) {
            const OVRole* role = metaTemplate ? metaTemplate->GetRoleById(roleId) : nullptr;
            if (!role) {
                return false;
            }
            for (const auto& [key, relationship] : relationships) {
                // Roles are compared by address, so this relies on a relationship pointing to the
                // very object that the template returns. The entity and type tests below work the
                // same way.
                if (relationship->GetRole() == role) {
                    return false;
                }
            }
            return true;
        }
        if (!entityTypeId.IsNull()) {
            const OVEntityType* type = metaTemplate ? metaTemplate->GetType(entityTypeId) : nullptr;
            if (!type) {
                return false;
            }
            for (const auto& [key, relationship] : relationships) {
                // A relationship may have no entity. It then does not count as one of this type,
                // though it still keeps the unscoped test below from seeing an empty list.
                if (relationship->GetEntity() && relationship->GetEntity()->GetEntityType() == type) {
                    return false;
                }
            }
            return true;
        }
        return relationships.empty();
    }
    const OVEntity* entity = timeline ? timeline->GetEntity(entityId) : nullptr;
    if (!entity || !ScopeExists(timeline)) {
        return false;
    }
    const OVRole* role = nullptr;
    if (!roleId.IsNull()) {
        // The role is taken from the entity's own type, so an entity whose type lacks the role, or
        // which has no type, cannot match, even if the template knows the role.
        role = entity->GetEntityType() ? entity->GetEntityType()->GetRole(roleId) : nullptr;
        if (!role) {
            return false;
        }
    }
    for (const auto& [key, relationship] : relationships) {
        if (relationship->GetEntity() != entity) {
            continue;
        }
        // The role stays null when no role was asked for, and then any relationship with the
        // entity will do.
        if (role && relationship->GetRole() != role) {
            continue;
        }
        // With an entity type: a relationship with an entity of the entity's own type, which the
        // entity itself is.
        return true;
    }
    return false;
}

// ---- yes/no ----

OVFilterBooleanCondition::OVFilterBooleanCondition(const std::string& value, const Guid& propertyId)
    : propertyId(propertyId),
      wanted(value.empty() || EqualsIgnoreCase(value, "Yes") || EqualsIgnoreCase(value, "true") ||
             EqualsIgnoreCase(value, "on") || value == "1")
{
}

std::string OVFilterBooleanCondition::GetFieldName(const OVTimelineLookup* timeline) const
{
    const OVProperty* property = PropertyOf(timeline, propertyId);
    return property ? property->GetName() : std::string();
}

std::string OVFilterBooleanCondition::GetValueText(const OVTimelineLookup* /*timeline*/) const
{
    return wanted ? "Yes" : "No";
}

// A missing value counts as not set, so 'No' matches events that never had the property filled in,
// and 'Yes' does not. In the constructor an empty text means yes, and any word outside its list,
// such as 'No' or '0', means no.
bool OVFilterBooleanCondition::Evaluate(const OVEvent& event, const OVTimelineLookup* timeline) const
{
    const OVValue* value = PropertyValueOf(event, timeline, propertyId);
    const bool set = value && value->GetValue().GetBool();
    return wanted == set;
}

// ---- list ----

OVFilterListCondition::OVFilterListCondition(const Guid& propertyId, const std::string& text)
    : propertyId(propertyId), text(text)
{
}

std::string OVFilterListCondition::GetFieldName(const OVTimelineLookup* timeline) const
{
    const OVProperty* property = PropertyOf(timeline, propertyId);
    return property ? property->GetName() : std::string();
}

std::string OVFilterListCondition::GetValueText(const OVTimelineLookup* /*timeline*/) const
{
    return text;
}

// Compares with the text the property displays, case included, rather than with the stored value.
// This is why the property itself is needed here and not just the event's value.
bool OVFilterListCondition::Evaluate(const OVEvent& event, const OVTimelineLookup* timeline) const
{
    const OVProperty* property = PropertyOf(timeline, propertyId);
    if (!property) {
        return false;
    }
    const OVValue* value = event.GetValue(propertyId);
    // An event without a value is matched by 'None' alone.
    if (!value) {
        return text == "None";
    }
    const std::string& stored = value->GetValue().ValueRef();
    // Held as a copy, so the comparison does not depend on how long the object returned by
    // DisplayValue lives.
    const std::string shown = property->DisplayValue(value->GetValue()).ValueRef();
    // A value that is present but empty both as stored and as shown is treated like a missing one.
    // If something is stored but displays as nothing, 'None' does not match it.
    return shown == text || (stored.empty() && shown.empty() && text == "None");
}

// ---- number ----

OVFilterNumberCondition::OVFilterNumberCondition(const Guid& propertyId, double number, FilterComparison comparison)
    : propertyId(propertyId), number(number), comparison(comparison)
{
}

std::unique_ptr<OVFilterNumberCondition> OVFilterNumberCondition::Create(const std::string& value,
                                                                         const Guid& propertyId)
{
    Regex::Match match;
    if (!NumberPattern().Search(value, match)) {
        return nullptr;
    }
    // A decimal with a point, read as far as it goes: '12,5' is 12, '50%' is 50.
    const std::string_view digits = Regex::GroupText(value, match, 2);
    double number = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), number, std::chars_format::fixed);
    // Digits beyond the range of a double, such as a run of 400 nines, report an error and make
    // the line unreadable instead of becoming infinity.
    if (result.ec != std::errc() || !std::isfinite(number)) {
        return nullptr;
    }
    return std::make_unique<OVFilterNumberCondition>(propertyId, number,
                                                     ComparisonOf(Regex::GroupText(value, match, 1), true));
}

std::string OVFilterNumberCondition::GetFieldName(const OVTimelineLookup* timeline) const
{
    const OVProperty* property = PropertyOf(timeline, propertyId);
    return property ? property->GetName() : std::string();
}

std::string OVFilterNumberCondition::GetValueText(const OVTimelineLookup* /*timeline*/) const
{
    // The prefix has its own trailing space, so '< 5' is written as '<  5.000000' with two spaces
    // and a plain 5 as ' 5.000000' with one in front. Read again, NumberPattern skips those
    // spaces.
    return std::string(WrittenPrefix(comparison)) + " " + FixedSix(number);
}

bool OVFilterNumberCondition::Evaluate(const OVEvent& event, const OVTimelineLookup* timeline) const
{
    const OVValue* value = PropertyValueOf(event, timeline, propertyId);
    // A missing value counts as zero, so '< 5' matches events without the property and '> 5' does
    // not.
    const double x = value ? static_cast<double>(value->GetValue().GetFloat()) : 0.0;
    switch (comparison) {
        case FilterComparison::kEqual:
            return std::fabs(x - number) < kTolerance;
        case FilterComparison::kNotEqual:
            return std::fabs(x - number) >= kTolerance;
        default:
            // The orderings use no tolerance: a value of 5.0000005 is equal to 5 and also greater
            // than 5.
            return MeetsComparison(x, number, comparison);
    }
}

// ---- date ----

OVFilterDateCondition::OVFilterDateCondition(std::unique_ptr<OVRangePosition> start,
                                             std::unique_ptr<OVRangePosition> end, const Guid& rangePropertyId,
                                             FilterComparison comparison)
    : start(std::move(start)), end(std::move(end)), rangePropertyId(rangePropertyId), comparison(comparison)
{
}

// Defined here, where OVRangePosition is a complete type, because unique_ptr needs the full type
// to delete it.
OVFilterDateCondition::~OVFilterDateCondition() = default;

// Reads the typed date into a half-open interval from start up to, but not including, end. Null
// means that the range property is missing, the date cannot be read or no end can be formed, so a
// finished condition has both positions.
std::unique_ptr<OVFilterDateCondition> OVFilterDateCondition::Create(const std::string& value,
                                                                     const Guid& rangePropertyId,
                                                                     const OVTimelineLookup* timeline)
{
    const OVRangeProperty* rangeProperty = RangePropertyOf(timeline, rangePropertyId);
    Regex::Match match;
    if (!rangeProperty || !DatePattern().Search(value, match)) {
        return nullptr;
    }
    FilterComparison comparison = ComparisonOf(Regex::GroupText(value, match, 4), false);
    // A typed word decides over the operator group, which took no part in the match: 'before 1914'
    // becomes less and 'after 1914' greater.
    if (match[2].start >= 0) {
        comparison = FilterComparison::kLess;
    } else if (match[3].start >= 0) {
        comparison = FilterComparison::kGreater;
    }
    std::unique_ptr<OVRangePosition> start =
        rangeProperty->ParsePosition(std::string(Regex::GroupText(value, match, 5)));
    if (!start) {
        return nullptr;
    }
    // One unit of the typed precision: '1914' is the whole year, '3 March 1914' that day.
    std::unique_ptr<OVRangeSpan> unit = rangeProperty->UnitSpan(start->GetPrecision());
    // With '1914' the end is the start of 1915. Without a unit for the precision, the end is a
    // copy of the start.
    std::unique_ptr<OVRangePosition> end =
        unit ? rangeProperty->AddSpan(*start, *unit) : rangeProperty->CopyPosition(*start);
    if (!end) {
        return nullptr;
    }
    return std::make_unique<OVFilterDateCondition>(std::move(start), std::move(end), rangePropertyId, comparison);
}

std::string OVFilterDateCondition::GetFieldName(const OVTimelineLookup* timeline) const
{
    const OVRangeProperty* rangeProperty = RangePropertyOf(timeline, rangePropertyId);
    return rangeProperty ? rangeProperty->GetName() : std::string();
}

std::string OVFilterDateCondition::GetValueText(const OVTimelineLookup* timeline) const
{
    const OVRangeProperty* rangeProperty = RangePropertyOf(timeline, rangePropertyId);
    if (!rangeProperty) {
        return std::string();
    }
    // Only the start is written. The end need not be, because Create derives it again from the
    // precision of the date.
    return std::string(WrittenPrefix(comparison)) + " " + rangeProperty->FormatPosition(*start);
}

bool OVFilterDateCondition::Evaluate(const OVEvent& event, const OVTimelineLookup* timeline) const
{
    const OVRangeProperty* rangeProperty = RangePropertyOf(timeline, rangePropertyId);
    const OVRangeValue* rangeValue = rangeProperty ? RangeValueOf(event, *rangeProperty) : nullptr;
    if (!rangeValue) {
        return false;
    }
    // The event runs from v to u and the typed date from w to s, with s already outside it. For
    // '1914', w is the start of 1914 and s the start of 1915. An event from 1913 to 1916 meets
    // '<', '=' and '>' alike, since each asks whether some part of the event lies there.
    const int64_t v = rangeValue->GetPosition()->GetValue();
    const int64_t u = rangeValue->GetEndPosition()->GetValue();
    const int64_t w = start->GetValue();
    const int64_t s = end->GetValue();
    switch (comparison) {
        case FilterComparison::kLess:
            return v < w;
        case FilterComparison::kLessOrEqual:
            return v < s;
        case FilterComparison::kEqual:
            // The first part is an overlap, so an event ending exactly at w is left out. The
            // second part brings back an event without length that lies exactly at w, where u > w
            // fails.
            return (u > w && v < s) || (v == u && w <= v && v < s);
        case FilterComparison::kGreaterOrEqual:
            // The second test admits an event without length exactly at w; the case below does the
            // same at s, the first moment after the typed date.
            return u > w || v == w;
        case FilterComparison::kGreater:
            return u > s || v == s;
        // Create does not produce this comparison for dates, and a condition constructed with it
        // matches nothing.
        case FilterComparison::kNotEqual:
            break;
    }
    return false;
}

// ---- duration ----

OVFilterDurationCondition::OVFilterDurationCondition(std::unique_ptr<OVRangeSpan> span, const Guid& rangePropertyId,
                                                     FilterComparison comparison)
    : span(std::move(span)), rangePropertyId(rangePropertyId), comparison(comparison)
{
}

OVFilterDurationCondition::~OVFilterDurationCondition() = default;

// Returns null when the range property is missing; a span text that cannot be read does not fail
// the line.
std::unique_ptr<OVFilterDurationCondition> OVFilterDurationCondition::Create(const std::string& value,
                                                                             const Guid& rangePropertyId,
                                                                             const OVTimelineLookup* timeline)
{
    const OVRangeProperty* rangeProperty = RangePropertyOf(timeline, rangePropertyId);
    Regex::Match match;
    if (!rangeProperty || !DurationPattern().Search(value, match)) {
        return nullptr;
    }
    std::unique_ptr<OVRangeSpan> span = rangeProperty->ParseSpanText(std::string(Regex::GroupText(value, match, 3)));
    if (!span) {
        // An empty or unreadable span becomes zero, so a bare '>' asks for events that last longer
        // than nothing.
        span = rangeProperty->SpanFromValue(0);
    }
    return std::make_unique<OVFilterDurationCondition>(std::move(span), rangePropertyId,
                                                       ComparisonOf(Regex::GroupText(value, match, 1), false));
}

std::string OVFilterDurationCondition::GetFieldName(const OVTimelineLookup* /*timeline*/) const
{
    return "Duration";
}

std::string OVFilterDurationCondition::GetValueText(const OVTimelineLookup* timeline) const
{
    const OVRangeProperty* rangeProperty = RangePropertyOf(timeline, rangePropertyId);
    if (!rangeProperty) {
        return std::string();
    }
    return std::string(WrittenPrefix(comparison)) + " " + rangeProperty->FormatSpan(*span);
}

// Lays the span from the event's own start and compares the event's end with the point reached.
// With a start of 100, an end of 130 and a span reaching 120, '>' is true and '<=' is false. Equal
// needs the end to fall exactly on that point.
bool OVFilterDurationCondition::Evaluate(const OVEvent& event, const OVTimelineLookup* timeline) const
{
    const OVRangeProperty* rangeProperty = RangePropertyOf(timeline, rangePropertyId);
    const OVRangeValue* rangeValue = rangeProperty ? RangeValueOf(event, *rangeProperty) : nullptr;
    if (!rangeValue) {
        return false;
    }
    const std::unique_ptr<OVRangePosition> limit = rangeProperty->AddSpan(*rangeValue->GetPosition(), *span);
    // If the span cannot be added to this start, there is nothing to compare with and the event
    // does not match, whatever the operator.
    if (!limit) {
        return false;
    }
    return MeetsComparison(rangeValue->GetEndPosition()->GetValue(), limit->GetValue(), comparison);
}
