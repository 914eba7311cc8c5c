#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/Guid.h"
#include "model/OVFilterCondition.h"

class OVRangePosition;
class OVRangeSpan;

// The comparison codes of number, date and duration conditions.
enum class FilterComparison : int32_t {
    kLess = 0,
    kLessOrEqual = 1,
    kEqual = 2,
    kGreaterOrEqual = 3,
    kGreater = 4,
    kNotEqual = 5,
};

// The text occurs, ignoring case, in the title (null property id) or in the value of a property.
class OVFilterTextCondition : public OVFilterCondition {
public:
    OVFilterTextCondition(const Guid& propertyId, const std::string& text);
    std::string GetFieldName(const OVTimelineLookup* timeline) const override;
    std::string GetValueText(const OVTimelineLookup* timeline) const override;
    bool Evaluate(const OVEvent& event, const OVTimelineLookup* timeline) const override;

private:
    Guid propertyId;
    std::string text;
};

// One of the event's tags equals the text ignoring case.
class OVFilterTagCondition : public OVFilterCondition {
public:
    explicit OVFilterTagCondition(const std::string& text);
    std::string GetFieldName(const OVTimelineLookup* timeline) const override;
    std::string GetValueText(const OVTimelineLookup* timeline) const override;
    bool Evaluate(const OVEvent& event, const OVTimelineLookup* timeline) const override;

private:
    std::string text;
};

// The event's colour has exactly this name; an event without a colour does not match.
class OVFilterColorCondition : public OVFilterCondition {
public:
    explicit OVFilterColorCondition(const std::string& text);
    std::string GetFieldName(const OVTimelineLookup* timeline) const override;
    std::string GetValueText(const OVTimelineLookup* timeline) const override;
    bool Evaluate(const OVEvent& event, const OVTimelineLookup* timeline) const override;

private:
    std::string text;
};

// The event's relationships with an entity, in a role or with an entity of a type; a null entity
// id ("None") asks for the absence of any.
class OVFilterEntityCondition : public OVFilterCondition {
public:
    OVFilterEntityCondition(const Guid& roleId, const Guid& entityTypeId, const Guid& entityId);
    // "None" in any case gives the null entity id; otherwise the first entity in Guid order whose
    // name equals the value ignoring case. No such entity: a NoOp, which matches every event.
    static std::unique_ptr<OVFilterCondition> Create(const std::string& value, const Guid& roleId,
                                                     const Guid& entityTypeId, const OVTimelineLookup* timeline);

    // "Entity", the role's or the entity type's name; empty when that role or type is gone.
    std::string GetFieldName(const OVTimelineLookup* timeline) const override;
    // The entity's name, "None" when there is none or it is gone; empty when the role or type is
    // gone.
    std::string GetValueText(const OVTimelineLookup* timeline) const override;
    // A role or entity type that is gone, or an entity that is: false.
    bool Evaluate(const OVEvent& event, const OVTimelineLookup* timeline) const override;

private:
    // False when the condition names a role or entity type the template no longer has.
    bool ScopeExists(const OVTimelineLookup* timeline) const;

    Guid roleId;
    Guid entityTypeId;
    Guid entityId;
};

// A yes/no value is set (wanted) or missing or zero (not wanted).
class OVFilterBooleanCondition : public OVFilterCondition {
public:
    // Wanted for "Yes", "true", "on", "1" in any case and for the empty text.
    OVFilterBooleanCondition(const std::string& value, const Guid& propertyId);
    std::string GetFieldName(const OVTimelineLookup* timeline) const override;
    std::string GetValueText(const OVTimelineLookup* timeline) const override;
    bool Evaluate(const OVEvent& event, const OVTimelineLookup* timeline) const override;

private:
    Guid propertyId;
    bool wanted = true;
};

// The shown option of a list value equals the text; "None" matches events without a value.
class OVFilterListCondition : public OVFilterCondition {
public:
    OVFilterListCondition(const Guid& propertyId, const std::string& text);
    std::string GetFieldName(const OVTimelineLookup* timeline) const override;
    std::string GetValueText(const OVTimelineLookup* timeline) const override;
    bool Evaluate(const OVEvent& event, const OVTimelineLookup* timeline) const override;

private:
    Guid propertyId;
    std::string text;
};

// A numeric value compared with a number; a missing or unreadable value counts as 0.
class OVFilterNumberCondition : public OVFilterCondition {
public:
    OVFilterNumberCondition(const Guid& propertyId, double number, FilterComparison comparison);
    // Null when the value holds no digit or the number is out of range.
    static std::unique_ptr<OVFilterNumberCondition> Create(const std::string& value, const Guid& propertyId);

    std::string GetFieldName(const OVTimelineLookup* timeline) const override;
    std::string GetValueText(const OVTimelineLookup* timeline) const override;
    bool Evaluate(const OVEvent& event, const OVTimelineLookup* timeline) const override;
    double GetNumber() const { return number; }
    FilterComparison GetComparison() const { return comparison; }

private:
    Guid propertyId;
    double number = 0;
    FilterComparison comparison = FilterComparison::kEqual;
};

// An event's place on a range property against a stretch: '1914' is the whole year.
class OVFilterDateCondition : public OVFilterCondition {
public:
    OVFilterDateCondition(std::unique_ptr<OVRangePosition> start, std::unique_ptr<OVRangePosition> end,
                          const Guid& rangePropertyId, FilterComparison comparison);
    ~OVFilterDateCondition() override;
    // Null when the range property is unknown or the text does not parse.
    static std::unique_ptr<OVFilterDateCondition> Create(const std::string& value, const Guid& rangePropertyId,
                                                         const OVTimelineLookup* timeline);

    std::string GetFieldName(const OVTimelineLookup* timeline) const override;
    std::string GetValueText(const OVTimelineLookup* timeline) const override;
    // An event without a value on the range property, or a range property that is gone: false.
    bool Evaluate(const OVEvent& event, const OVTimelineLookup* timeline) const override;

private:
    std::unique_ptr<OVRangePosition> start;
    std::unique_ptr<OVRangePosition> end;
    Guid rangePropertyId;
    FilterComparison comparison = FilterComparison::kEqual;
};

// An event's length on a range property against a span.
class OVFilterDurationCondition : public OVFilterCondition {
public:
    OVFilterDurationCondition(std::unique_ptr<OVRangeSpan> span, const Guid& rangePropertyId,
                              FilterComparison comparison);
    ~OVFilterDurationCondition() override;
    // A text naming no duration compares with a span of 0. Null only when the range property
    // is unknown.
    static std::unique_ptr<OVFilterDurationCondition> Create(const std::string& value, const Guid& rangePropertyId,
                                                             const OVTimelineLookup* timeline);

    std::string GetFieldName(const OVTimelineLookup* timeline) const override;
    std::string GetValueText(const OVTimelineLookup* timeline) const override;
    bool Evaluate(const OVEvent& event, const OVTimelineLookup* timeline) const override;

private:
    std::unique_ptr<OVRangeSpan> span;
    Guid rangePropertyId;
    FilterComparison comparison = FilterComparison::kEqual;
};
