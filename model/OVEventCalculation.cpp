// Values an event derives from its children, its faded state, its display ids and its order
// on a range property.

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "calendar/SaturatingMath.h"
#include "foundation/TextUtils.h"
#include "model/OVDisplayIdNumbering.h"
#include "model/OVEvent.h"
#include "model/OVValue.h"
#include "template/OVProperty.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeValue.h"

namespace {

// trunc(value) held within 32 bits; NaN gives 0.
int32_t SaturatingInt(double value)
{
    // std::clamp lets NaN through, since every comparison with it is false, and casting NaN to an
    // integer is undefined, so it has to be caught first.
    if (std::isnan(value)) {
        return 0;
    }
    // The clamp is done in double because both 32-bit limits are exact there, and the cast below
    // is defined only for a value within them: 3e9 ends as 2147483647.
    const double limited = std::clamp(std::trunc(value), static_cast<double>(std::numeric_limits<int32_t>::min()),
                                      static_cast<double>(std::numeric_limits<int32_t>::max()));
    return static_cast<int32_t>(limited);
}

// True for kNumber alone, not for kDecimal or kCurrency. It decides which calculated results are
// cut to a 32-bit integer and which stay double.
bool IsNumber(const OVProperty* property)
{
    return property->GetType().code == OVPropertyType::kNumber;
}

// The children's values of the property, in child Guid order; null for a child without one.
std::vector<const OVValue*> ChildValues(const OVEvent& event, const OVProperty* property)
{
    std::vector<const OVValue*> found;
    for (const auto& [childId, child] : event.GetChildren()) {
        // Nulls are kept so that the size of the list is the number of children, which
        // CalculateAverage divides by.
        found.push_back(child->GetValue(property->GetId()));
    }
    return found;
}

// Returns a range value only when both its positions are set, so callers may dereference
// GetPosition() and GetEndPosition() without a check of their own.
const OVRangeValue* RangeValueOn(const OVEvent& event, const Guid& rangePropertyId)
{
    const OVRangeValue* value = event.GetRangeValue(rangePropertyId);
    return value && value->GetPosition() && value->GetEndPosition() ? value : nullptr;
}

}  // namespace

void OVEvent::RecalculateValue(OVProperty* property)
{
    // An event without children keeps the value it has. The calculations below may therefore count
    // on at least one child, though not on a child with a value.
    if (!property || !property->GetCalculateFromChildren() || children.empty()) {
        return;
    }
    const std::string& mode = property->GetCalculationMode();
    // A mode that matches none of the names below keeps this initial result, and it is stored like
    // any other.
    FLLibrary::FLData result("");
    if (mode == "sum") {
        result = CalculateSum(property);
    } else if (mode == "avg") {
        result = CalculateAverage(property);
    } else if (mode == "max") {
        result = CalculateMaximum(property);
    } else if (mode == "min") {
        result = CalculateMinimum(property);
    } else if (mode == "all") {
        result = CalculateAll(property);
    } else if (mode == "any") {
        result = CalculateAny(property);
    } else if (mode == "weightedPercentage") {
        result = CalculateWeightedPercentage(property);
    }
    // The previous value is replaced even when the calculation found nothing to work on. release()
    // gives up the pointer here, so AddValueOwned has to take it over.
    AddValueOwned(OVValue::Create(property, result).release());
}

// The modes read children in double precision: single precision turns 1234567.89 into
// 1234567.875.
FLLibrary::FLData OVEvent::CalculateSum(const OVProperty* property) const
{
    // Children without a value are skipped, and if none has one the sum is 0, not the blank result
    // of maximum and minimum. Truncation happens once, on the total: 1.6 and 1.6 give 3, where
    // truncating each first would give 2.
    double sum = 0;
    for (const OVValue* value : ChildValues(*this, property)) {
        if (value) {
            sum += value->GetValue().GetDouble();
        }
    }
    return IsNumber(property) ? FLLibrary::FLData(SaturatingInt(sum)) : FLLibrary::FLData(sum);
}

FLLibrary::FLData OVEvent::CalculateAverage(const OVProperty* property) const
{
    double sum = 0;
    const std::vector<const OVValue*> found = ChildValues(*this, property);
    for (const OVValue* value : found) {
        if (value) {
            sum += value->GetValue().GetDouble();
        }
    }
    // The divisor counts children without a value as well, so they pull the average towards 0:
    // values 10 and 20 among three children give 10. It cannot be 0 when called from
    // RecalculateValue, which stops at an event without children.
    const double average = sum / static_cast<double>(found.size());
    // Rounds half up on both sides of zero: adding 0.5 and truncating made -3.4 into -2.
    return IsNumber(property) ? FLLibrary::FLData(SaturatingInt(std::floor(average + 0.5)))
                              : FLLibrary::FLData(average);
}

FLLibrary::FLData OVEvent::CalculateMaximum(const OVProperty* property) const
{
    // Tells "nothing seen yet" apart from a best of 0. Without it, children of -5 and -3 would
    // give 0 instead of -3.
    bool any = false;
    double best = 0;
    for (const OVValue* value : ChildValues(*this, property)) {
        if (value) {
            const double number = value->GetValue().GetDouble();
            if (!any || number > best) {
                best = number;
            }
            any = true;
        }
    }
    if (!any) {
        return FLLibrary::FLData("");
    }
    // A number property gets the best value truncated towards zero, not rounded: 7.9 gives 7.
    return IsNumber(property) ? FLLibrary::FLData(SaturatingInt(best)) : FLLibrary::FLData(best);
}

FLLibrary::FLData OVEvent::CalculateMinimum(const OVProperty* property) const
{
    // The first value found is taken whatever it is; compared with the initial 0 instead, children
    // of 4 and 9 would give 0.
    bool any = false;
    double best = 0;
    for (const OVValue* value : ChildValues(*this, property)) {
        if (value) {
            const double number = value->GetValue().GetDouble();
            if (!any || number < best) {
                best = number;
            }
            any = true;
        }
    }
    if (!any) {
        return FLLibrary::FLData("");
    }
    return IsNumber(property) ? FLLibrary::FLData(SaturatingInt(best)) : FLLibrary::FLData(best);
}

FLLibrary::FLData OVEvent::CalculateAll(const OVProperty* property) const
{
    // A child without a value counts as false here, but if no child has one the result is blank,
    // not false. The walk goes on after the first false because a later child may still set `any`,
    // which decides between the two.
    bool all = true;
    bool any = false;
    for (const OVValue* value : ChildValues(*this, property)) {
        if (!value || !value->GetValue().GetBool()) {
            all = false;
        }
        any = any || value;
    }
    return any ? FLLibrary::FLData(all) : FLLibrary::FLData("");
}

FLLibrary::FLData OVEvent::CalculateAny(const OVProperty* property) const
{
    // Unlike in CalculateAll, a child without a value has no influence on the outcome, except that
    // the result is blank when none has one.
    bool result = false;
    bool any = false;
    for (const OVValue* value : ChildValues(*this, property)) {
        if (value && value->GetValue().GetBool()) {
            result = true;
        }
        any = any || value;
    }
    return any ? FLLibrary::FLData(result) : FLLibrary::FLData("");
}

FLLibrary::FLData OVEvent::CalculateWeightedPercentage(const OVProperty* property) const
{
    if (rangeValues.items.empty()) {
        return FLLibrary::FLData("");
    }
    // The weights are measured on the range property of the first entry only, even if the event
    // has range values on several.
    const OVRangeProperty* rangeProperty = rangeValues.items.begin()->second->GetRangeProperty();
    bool any = false;
    double weights = 0;
    double weighted = 0;
    for (const auto& [childId, child] : children) {
        const OVValue* value = child->GetValue(property->GetId());
        if (!value) {
            continue;
        }
        any = true;
        // The weight covers the child's whole subtree. With weights 3 and 1 and values 100 and 20
        // the result is (300 + 20) / 4 = 80.
        const double weight = static_cast<double>(child->GetSpanWeight(rangeProperty));
        weights += weight;
        weighted += weight * value->GetValue().GetDouble();
    }
    // The weights can add up to 0 although values exist, for example when no leaf has both
    // positions on the range property. Dividing then would give NaN or infinity.
    if (!any || weights == 0) {
        return FLLibrary::FLData("");
    }
    return FLLibrary::FLData(weighted / weights);
}

int64_t OVEvent::GetSpanWeight(const OVRangeProperty* rangeProperty) const
{
    if (!rangeProperty) {
        return 0;
    }
    const Guid rangePropertyId = rangeProperty->GetId();
    // A parent weighs what its leaves weigh; the subtree is walked on a stack of its own.
    int64_t total = 0;
    std::vector<const OVEvent*> pending{this};
    while (!pending.empty()) {
        const OVEvent* event = pending.back();
        pending.pop_back();
        // A parent's own range is ignored, so gaps between its leaves do not count: leaves from 0
        // to 2 and from 8 to 10 weigh 4, not 10.
        if (!event->children.empty()) {
            for (const auto& [childId, child] : event->children) {
                pending.push_back(child);
            }
            continue;
        }
        const OVRangeValue* value = RangeValueOn(*event, rangePropertyId);
        if (!value) {
            continue;
        }
        const int64_t start = value->GetPosition()->GetValue();
        const int64_t end = value->GetEndPosition()->GetValue();
        int64_t length = 0;
        // Positions far apart on either side of zero can differ by more than 64 bits hold. The
        // length then sticks at the limit on the side that the comparison of end and start gives.
        if (__builtin_sub_overflow(end, start, &length)) {
            length = end > start ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
        }
        // A leaf that starts and ends at the same position counts as 1, so its value still has a
        // say: leaves of length 3 and 0 weigh 4 together.
        total = SaturatingMath::Add(total, length == 0 ? 1 : length);
    }
    return total;
}

void OVEvent::UpdateFadedState(const OVProperty* property)
{
    // Starting from false means that a null property, one not used for fading, a missing value or
    // another property type all clear a fade set earlier.
    bool faded = false;
    if (property && property->GetUseForFadingEvents()) {
        if (const OVValue* value = GetValue(property->GetId())) {
            if (property->GetType().code == OVPropertyType::kBoolean) {
                faded = value->GetValue().GetBool();
            } else if (property->GetType().code == OVPropertyType::kPercentage) {
                faded = value->GetValue().GetInt() >= 100;
            }
        }
    }
    if (faded != isFaded) {
        SetIsFaded(faded);
    }
}

// Orders by start, then end, then title, with events lacking a complete range after those that
// have one. Two events equal in all of these compare false both ways, as a sort's comparison must.
bool OVEvent::CompareByStart(const OVEvent& other, const Guid& rangePropertyId) const
{
    const OVRangeValue* mine = RangeValueOn(*this, rangePropertyId);
    const OVRangeValue* theirs = RangeValueOn(other, rangePropertyId);
    if (mine && theirs) {
        const int64_t start = mine->GetPosition()->GetValue();
        const int64_t otherStart = theirs->GetPosition()->GetValue();
        if (start != otherStart) {
            return start < otherStart;
        }
        const int64_t end = mine->GetEndPosition()->GetValue();
        const int64_t otherEnd = theirs->GetEndPosition()->GetValue();
        if (end != otherEnd) {
            return end < otherEnd;
        }
    } else if (mine || theirs) {
        return mine != nullptr;
    }
    return title < other.title;
}

void OVEvent::RenumberChildDisplayIds(const Guid& rangePropertyId)
{
    OVDisplayIdNumbering(rangePropertyId).NumberBelow(*this);
}

void OVEvent::SetDisplayIdRecursive(const std::string& text, const Guid& rangePropertyId)
{
    // Only the setter is skipped for an unchanged id. The children are renumbered regardless, as
    // their own order or number may have changed.
    if (text != displayId) {
        SetDisplayId(text);
    }
    RenumberChildDisplayIds(rangePropertyId);
}

// Must run after the property has received its new type: the new type is read from the property,
// while the old one has to be passed in to tell how the stored value is to be read.
void OVEvent::ConvertValueForPropertyType(OVProperty* property, int32_t oldTypeCode)
{
    if (!property || property->GetType().code == oldTypeCode) {
        return;
    }
    const OVValue* value = GetValue(property->GetId());
    if (!value) {
        return;
    }
    const FLLibrary::FLData& old = value->GetValue();
    const int32_t newTypeCode = property->GetType().code;
    auto isNumeric = [](int32_t code) {
        return code == OVPropertyType::kNumber || code == OVPropertyType::kDecimal || code == OVPropertyType::kCurrency;
    };
    auto isText = [](int32_t code) {
        return code == OVPropertyType::kMultiText || code == OVPropertyType::kRichText || code == OVPropertyType::kText;
    };
    FLLibrary::FLData converted;
    if (newTypeCode == OVPropertyType::kBoolean) {
        if (oldTypeCode == OVPropertyType::kPercentage) {
            // The same threshold at which UpdateFadedState fades a percentage: 99.5 becomes false,
            // 100 and above true.
            converted = FLLibrary::FLData(old.GetDouble() >= 100.0);
        } else if (isNumeric(oldTypeCode)) {
            converted = FLLibrary::FLData(old.GetDouble() != 0.0);
        } else if (oldTypeCode == OVPropertyType::kList) {
            converted = FLLibrary::FLData(false);
        } else {
            // Lowering keeps the length: a longer text (a note of any size) is no yes-word and
            // need not be copied.
            const std::string& text = old.ValueRef();
            bool yes = false;
            if (text.size() <= 4) {
                const std::string lower = ToLowerLocale(text);
                // The whole text has to match, in any letter case: "Yes" is true, while "yes" with
                // a space before it is false.
                yes = lower == "true" || lower == "1" || lower == "yes" || lower == "on";
            }
            converted = FLLibrary::FLData(yes);
        }
    } else if (newTypeCode == OVPropertyType::kPercentage) {
        if (oldTypeCode == OVPropertyType::kBoolean) {
            // 100 and 0 turn back into the same booleans if the type is changed again, since 100
            // passes the threshold above.
            converted = FLLibrary::FLData(old.GetBool() ? 100 : 0);
        } else if (oldTypeCode == OVPropertyType::kList) {
            converted = FLLibrary::FLData(0);
        } else {
            // Numbers are taken over without scaling: 0.5 becomes 0.5 percent, not 50.
            converted = FLLibrary::FLData(old.GetDouble());
        }
    } else if (isNumeric(newTypeCode)) {
        if (oldTypeCode == OVPropertyType::kBoolean) {
            converted = FLLibrary::FLData(old.GetBool() ? 1 : 0);
        } else if (oldTypeCode == OVPropertyType::kList) {
            converted = FLLibrary::FLData(0);
        } else {
            converted = FLLibrary::FLData(old.GetDouble());
        }
    } else if (newTypeCode == OVPropertyType::kList) {
        converted = property->ValueFromText(old, false);
    } else if (isText(newTypeCode)) {
        if (oldTypeCode == OVPropertyType::kList) {
            converted = FLLibrary::FLData("");
        } else if (oldTypeCode == OVPropertyType::kBoolean) {
            converted = FLLibrary::FLData(old.GetBool() ? "Yes" : "No");
        } else {
            // Other sources, numbers and percentages among them, keep their stored value object as
            // it is; no new one is added.
            return;
        }
    } else {
        return;
    }
    AddValue(OVValue::CreateShared(property, converted));
}
