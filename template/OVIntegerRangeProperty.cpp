/*
 * Implements a range property over signed 64-bit whole numbers: reading and writing it, choosing
 * tick steps, and building, formatting, parsing and calculating with its positions and spans.
 * Generic positions and spans are unwrapped to int64_t by NumberOf and AmountOf, worked on as
 * numbers, and wrapped again by MakePosition and MakeSpan. Typed text goes through ParseNumber,
 * and the additions and subtractions on positions go through SaturatingMath. FromJson and FromXml
 * fill the fields through the setters with recordUndo off and switch it on last. Callers must pass
 * integer positions and spans, because the unwrapping checks the type only by assert.
 */
#include "template/OVIntegerRangeProperty.h"

#include <cassert>
#include <limits>

#include "calendar/SaturatingMath.h"
#include "foundation/OVDocumentError.h"
#include "foundation/XmlElement.h"
#include "template/OVIntegerRangePosition.h"
#include "template/OVIntegerRangeSpan.h"
#include "template/OVIntegerRangeValue.h"
#include "template/TemplateReading.h"

namespace {

// Zoom levels of a property read without them: a tenth of a label step per pixel at the
// closest, a million labels across at the widest.
constexpr double kDefaultMinUnitScale = 0.025;
constexpr double kDefaultMaxUnitScale = 2500000;
constexpr double kDefaultDefaultUnitScale = 2.5;

// The assert disappears when NDEBUG is defined, and the static_cast then trusts the caller. A
// position of another kind would be undefined behaviour, so positions of different property types
// must not be mixed.
int64_t NumberOf(const OVRangePosition& position)
{
    assert(dynamic_cast<const OVIntegerRangePosition*>(&position));
    return static_cast<const OVIntegerRangePosition&>(position).GetValue();
}

// Span counterpart of NumberOf, with the same precondition on the dynamic type.
int64_t AmountOf(const OVRangeSpan& span)
{
    assert(dynamic_cast<const OVIntegerRangeSpan*>(&span));
    return static_cast<const OVIntegerRangeSpan&>(span).GetValue();
}

std::unique_ptr<OVIntegerRangeSpan> MakeSpan(int64_t amount)
{
    return OVIntegerRangeSpan_Auto::Create(amount);
}

// A key that is absent or holds something other than a number gives the fallback, so a scale
// stored as the string "2.5" is ignored and not converted.
double GetDouble(const Json::Value& object, const char* key, double fallback)
{
    if (!TemplateReading::Has(object, key) || !object[key].isNumeric()) {
        return fallback;
    }
    return object[key].asDouble();
}

// A present element's text as a single-precision number (so 0.025 reads 0.0250000004), as the
// format has always read it; 0 when it is not a number.
double ReadUnitScale(const XmlElement& element, const char* name, double fallback)
{
    const XmlElement* child = element.FindChild(name);
    // Only a missing element gives the fallback. A present one is used whatever it holds, so
    // unreadable text does not bring the default back.
    return child ? static_cast<double>(child->GetFloat()) : fallback;
}

}  // namespace

// Create takes a non-const property while the callers here are const methods, hence the
// const_cast. The new position is made for this property.
std::unique_ptr<OVIntegerRangePosition> OVIntegerRangeProperty::MakePosition(int64_t number) const
{
    return OVIntegerRangePosition_Auto::Create(const_cast<OVIntegerRangeProperty*>(this), number);
}

std::unique_ptr<OVIntegerRangeProperty> OVIntegerRangeProperty::FromJson(const Json::Value& object,
                                                                         OVLoadingTimeline* /*timeline*/,
                                                                         int32_t /*fileVersion*/,
                                                                         OVDocumentError& error)
{
    // The guid is the one required key. The others have fallbacks, so an object holding just a
    // guid loads as a mandatory property named "Range" with sort order 0.
    if (!TemplateReading::Has(object, "guid")) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "Integer Range Property does not have valid guid");
        return nullptr;
    }
    std::unique_ptr<OVIntegerRangeProperty> made(new OVIntegerRangeProperty());
    // Keeps recordUndo false while the setters run, so that loading is not treated as a user's
    // edit. It must become true only after the last setter.
    made->recordUndo = false;
    // The whole source object is kept, so keys this class does not know are still there when
    // ToJson writes the property back.
    made->storedJson = object;
    made->SetId(Guid(TemplateReading::GetText(object, "guid")));
    made->SetName(TemplateReading::GetText(object, "name", "Range"));
    made->SetMinUnitScale(GetDouble(object, "minUnitScale", kDefaultMinUnitScale));
    made->SetMaxUnitScale(GetDouble(object, "maxUnitScale", kDefaultMaxUnitScale));
    made->SetDefaultUnitScale(GetDouble(object, "defaultUnitScale", kDefaultDefaultUnitScale));
    made->SetIsMandatory(TemplateReading::GetBool(object, "isMandatory", true));
    made->SetSortOrder(TemplateReading::GetInt(object, "sortOrder", 0));
    made->recordUndo = true;
    return made;
}

std::unique_ptr<OVIntegerRangeProperty> OVIntegerRangeProperty::FromXml(const XmlElement& element,
                                                                        OVLoadingTimeline* timeline,
                                                                        int32_t /*fileVersion*/, OVDocumentError& error)
{
    Guid id;
    // All required elements are checked before the object is made, so a failure returns null with
    // the error filled in and no half-filled property exists.
    if (!TemplateReading::ReadXmlId(element, timeline, id)) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVIntegerRangeProperty missing ID element");
        return nullptr;
    }
    const XmlElement* name = element.FindChild("Name");
    if (!name) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVIntegerRangeProperty missing Name element");
        return nullptr;
    }
    const XmlElement* isMandatory = element.FindChild("IsMandatory");
    if (!isMandatory) {
        TemplateReading::Fail(error, TemplateReading::kXmlError, "OVIntegerRangeProperty missing IsMandatory element");
        return nullptr;
    }
    // SortOrder may be absent, unlike Name and IsMandatory. The fallback below is -1, whereas
    // FromJson uses 0 for a missing sort order.
    const XmlElement* sortOrder = element.FindChild("SortOrder");
    std::unique_ptr<OVIntegerRangeProperty> made(new OVIntegerRangeProperty());
    made->recordUndo = false;
    made->SetId(id);
    made->SetName(name->GetText());
    made->SetMinUnitScale(ReadUnitScale(element, "MinUnitScale", kDefaultMinUnitScale));
    made->SetMaxUnitScale(ReadUnitScale(element, "MaxUnitScale", kDefaultMaxUnitScale));
    made->SetDefaultUnitScale(ReadUnitScale(element, "DefaultUnitScale", kDefaultDefaultUnitScale));
    made->SetIsMandatory(isMandatory->GetBool());
    made->SetSortOrder(sortOrder ? sortOrder->GetInt() : -1);
    made->recordUndo = true;
    return made;
}

std::unique_ptr<XmlElement> OVIntegerRangeProperty::ToXml(const std::string& /*documentPath*/) const
{
    // Writes the fields only. Unknown keys kept in storedJson by FromJson do not reach the XML.
    // The Type text equals what GetType returns, and FromXml does not read it.
    std::unique_ptr<XmlElement> element = XmlElement::Create("IntegerRangeProperty");
    element->AddChild(XmlElement::Create("GUID", id));
    element->AddChild(XmlElement::Create("Name", name));
    element->AddChild(XmlElement::Create("Type", "integer"));
    element->AddChild(XmlElement::Create("MinUnitScale", minUnitScale));
    element->AddChild(XmlElement::Create("MaxUnitScale", maxUnitScale));
    element->AddChild(XmlElement::Create("DefaultUnitScale", defaultUnitScale));
    element->AddChild(XmlElement::Create("IsMandatory", isMandatory));
    element->AddChild(XmlElement::Create("SortOrder", sortOrder));
    return element;
}

Json::Value OVIntegerRangeProperty::ToJson(const std::string& /*documentPath*/) const
{
    // A property that did not come from FromJson may have no stored object yet, so an empty one is
    // started here. Otherwise the current fields overwrite their own keys and the remaining keys
    // stay as loaded. The method is const but still updates storedJson, so calls on one property
    // must not overlap between threads.
    if (!storedJson.isObject()) {
        storedJson = Json::Value(Json::objectValue);
    }
    storedJson["guid"] = id.ToString();
    storedJson["name"] = name;
    storedJson["type"] = "integer";
    storedJson["minUnitScale"] = minUnitScale;
    storedJson["maxUnitScale"] = maxUnitScale;
    storedJson["defaultUnitScale"] = defaultUnitScale;
    storedJson["isMandatory"] = isMandatory;
    storedJson["sortOrder"] = sortOrder;
    return storedJson;
}

// Picks the distance between major and minor ticks so that one major step covers at least
// pixelStep pixels. With scale 2.5 and pixelStep 100, covered is 250; 200 is too small, so major
// becomes 500 and minor 100.
void OVIntegerRangeProperty::UpdateTickFormats(double scale, int32_t pixelStep, TickFormats& out) const
{
    // The product is a double that may exceed 64 bits, where a plain cast would be undefined. The
    // fraction is dropped: 2.9 units count as 2.
    const int64_t covered = SaturatingTrunc(scale * static_cast<double>(pixelStep));
    // These values stand when covered is below 2, including zero and negative results. Numbers are
    // whole, so no step is finer than 1.
    int64_t major = 1;
    int64_t minor = 1;
    if (covered >= 2) {
        // 2, 5, 10, 20, 50, 100, ...: the first at least `covered` (the last that fits 64 bits
        // beyond that).
        constexpr int64_t kLargestPower = 1000000000000000000;
        bool found = false;
        for (int64_t power = 1; !found;) {
            for (const int64_t factor : {2, 5, 10}) {
                major = factor * power;
                // Minor steps must divide the major step into whole numbers: 10 gives 2, 20 gives
                // 5, 50 gives 10 and 100 gives 20. Majors 2 and 5 take a minor of 1; for 2 the
                // quarter used by later powers would round down to 0.
                if (factor == 10) {
                    minor = major / 5;
                } else if (power == 1) {
                    minor = 1;
                } else {
                    minor = factor == 2 ? major / 4 : major / 5;
                }
                // At the largest power the search must end at factor 5, which is
                // 5000000000000000000. Factor 10 would overflow int64_t, so a larger covered gets
                // this step although it is smaller than asked for.
                if (major >= covered || (power == kLargestPower && factor == 5)) {
                    found = true;
                    break;
                }
            }
            // The power grows only when all three factors were too small. After a match it stays
            // put, and the loop condition ends the search.
            if (!found) {
                power *= 10;
            }
        }
    }
    out.majorStep = MakeSpan(major);
    out.minorStep = MakeSpan(minor);
    // Numbers are formatted without patterns, so any left in the caller's struct from an earlier
    // use are removed.
    out.majorPattern.clear();
    out.minorPattern.clear();
}

// Takes ownership of both parts, which must be non-null and of the integer kinds. Each release is
// handed straight to a new unique_ptr of the concrete type, so ownership passes on without a copy.
std::unique_ptr<OVRangeValue> OVIntegerRangeProperty::CreateRangeValue(std::unique_ptr<OVRangePosition> start,
                                                                       std::unique_ptr<OVRangeSpan> span,
                                                                       double maxZoom) const
{
    assert(dynamic_cast<OVIntegerRangePosition*>(start.get()) && dynamic_cast<OVIntegerRangeSpan*>(span.get()));
    return OVIntegerRangeValue_Auto::Create(
        const_cast<OVIntegerRangeProperty*>(this), maxZoom,
        std::unique_ptr<OVIntegerRangePosition>(static_cast<OVIntegerRangePosition*>(start.release())),
        std::unique_ptr<OVIntegerRangeSpan>(static_cast<OVIntegerRangeSpan*>(span.release())));
}

std::unique_ptr<OVRangeValue> OVIntegerRangeProperty::CreateRangeValueFromEnd(std::unique_ptr<OVRangePosition> start,
                                                                              std::unique_ptr<OVRangePosition> end,
                                                                              double maxZoom) const
{
    // The span is computed in its own statement because start is moved in the next one. Inside a
    // single call the order of evaluating arguments is unspecified, and *start could be read after
    // the move. The end position is only measured, and is destroyed on return.
    std::unique_ptr<OVRangeSpan> span = SpanBetween(*start, *end);
    return CreateRangeValue(std::move(start), std::move(span), maxZoom);
}

// Whole numbers have one precision, so the argument has no effect here, nor in UnitSpan and
// SpanFromAmount.
std::unique_ptr<OVRangePosition> OVIntegerRangeProperty::PositionFromValue(int64_t value, int32_t /*precision*/) const
{
    return MakePosition(value);
}

std::unique_ptr<OVRangeSpan> OVIntegerRangeProperty::SpanFromValue(int64_t value) const
{
    return MakeSpan(value);
}

std::unique_ptr<OVRangeValue> OVIntegerRangeProperty::CreateRangeValueFromValues(int64_t start, int64_t span) const
{
    return CreateRangeValue(MakePosition(start), MakeSpan(span), -1);
}

// The inherited ValueAtPixel does the conversion from pixel to number; this only wraps its result.
std::unique_ptr<OVRangePosition> OVIntegerRangeProperty::PositionAtPixel(int64_t pixel) const
{
    return MakePosition(ValueAtPixel(pixel));
}

// The value starts at the pixel's number and has a zero span, so its start and end are the same
// number.
std::unique_ptr<OVRangeValue> OVIntegerRangeProperty::CreateRangeValueAtPixel(int64_t pixel) const
{
    return CreateRangeValue(PositionAtPixel(pixel), MakeSpan(0), -1);
}

std::string OVIntegerRangeProperty::FormatPositionWithPattern(const OVRangePosition& position,
                                                              const std::string& /*pattern*/) const
{
    return std::to_string(NumberOf(position));
}

std::string OVIntegerRangeProperty::FormatPosition(const OVRangePosition& position) const
{
    return std::to_string(NumberOf(position));
}

std::string OVIntegerRangeProperty::FormatEndWithPattern(const OVRangeValue& value,
                                                         const std::string& /*pattern*/) const
{
    return FormatEnd(value);
}

std::string OVIntegerRangeProperty::FormatEnd(const OVRangeValue& value) const
{
    const OVRangePosition* end = value.GetEndPosition();
    // A value without an end position gives an empty string, which FormatRangeValueWithPattern
    // then places after its separator.
    return end ? std::to_string(NumberOf(*end)) : std::string();
}

std::string OVIntegerRangeProperty::FormatSpan(const OVRangeSpan& span) const
{
    return std::to_string(AmountOf(span));
}

std::string OVIntegerRangeProperty::FormatSpanShort(const OVRangeSpan& span) const
{
    return FormatSpan(span);
}

std::string OVIntegerRangeProperty::FormatSpanShortest(const OVRangeSpan& span) const
{
    return FormatSpan(span);
}

// Both sides are written even when they are equal or one is missing: 3 to 7 gives "3 - 7", and a
// missing start gives " - 7".
std::string OVIntegerRangeProperty::FormatRangeValueWithPattern(const OVRangeValue& value,
                                                                const std::string& /*pattern*/) const
{
    const OVRangePosition* start = value.GetPosition();
    return (start ? FormatPosition(*start) : std::string()) + " - " + FormatEnd(value);
}

std::string OVIntegerRangeProperty::FormatRangeValue(const OVRangeValue& value) const
{
    const OVRangePosition* start = value.GetPosition();
    const OVRangePosition* end = value.GetEndPosition();
    // A value whose ends coincide is shown as one number, so 5 to 5 reads "5" and not "5 - 5".
    // Both pointers are tested first because NumberOf needs a real position.
    if (start && end && NumberOf(*start) == NumberOf(*end)) {
        return FormatPosition(*start);
    }
    return FormatRangeValueWithPattern(value, std::string());
}

// Skips white space, takes one optional sign, then gathers digits until another character: "
// -12abc" gives -12, while "abc" and "-" give 0. The result does not tell a typed 0 from
// unreadable text.
int64_t OVIntegerRangeProperty::ParseNumber(const std::string& text)
{
    // The rules of strtoll in base 10, but with the C locale's white space and digits whatever
    // the process locale, and 0 (not the limit) when the number does not fit.
    size_t at = 0;
    // The range from tab to carriage return also covers line feed, vertical tab and form feed.
    // Comparing characters directly keeps the locale out, which isspace would not.
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    // Accumulated as a negative number, whose range holds INT64_MIN.
    int64_t number = 0;
    bool anyDigit = false;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        anyDigit = true;
        const int64_t digit = text[at] - '0';
        // Tests before multiplying, because signed overflow is undefined. Division truncates
        // toward zero, so the bound is the lowest number that can still take this digit. After
        // 922337203685477580 with a minus sign, digit 8 gives exactly INT64_MIN, while digit 9
        // raises the bound to -922337203685477579 and returns 0.
        if (number < (std::numeric_limits<int64_t>::min() + digit) / 10) {
            return 0;
        }
        number = number * 10 - digit;
    }
    if (!anyDigit) {
        return 0;
    }
    if (!negative) {
        // INT64_MIN has no positive counterpart, so "9223372036854775808" without a minus sign is
        // out of range and gives 0. Negating it would overflow.
        if (number == std::numeric_limits<int64_t>::min()) {
            return 0;
        }
        return -number;
    }
    return number;
}

std::unique_ptr<OVRangePosition> OVIntegerRangeProperty::ParsePosition(const std::string& text) const
{
    return MakePosition(ParseNumber(text));
}

std::unique_ptr<OVRangePosition> OVIntegerRangeProperty::ParseEndPosition(const std::string& text) const
{
    return MakePosition(ParseNumber(text));
}

std::unique_ptr<OVRangeSpan> OVIntegerRangeProperty::ParseSpan(const std::string& text) const
{
    return MakeSpan(ParseNumber(text));
}

std::unique_ptr<OVRangeSpan> OVIntegerRangeProperty::ParseSpanText(const std::string& text) const
{
    return ParseSpan(text);
}

// Gives a candidate for whatever was typed; text without a number has the value 0. The text is
// returned unchanged with the cursor where it was, so typing is not disturbed.
ParseCandidate OVIntegerRangeProperty::ParsePositionCandidate(const std::string& text, int32_t cursor,
                                                              bool /*option*/) const
{
    ParseCandidate candidate;
    candidate.flag = true;
    candidate.value = ParseNumber(text);
    candidate.text = text;
    candidate.selectionStart = cursor;
    candidate.displayText = text;
    candidate.precision = 1;
    return candidate;
}

// The result always has exactly one candidate. The cursor goes back through edit, which is
// overwritten in full, and the candidate's own selectionStart is -1.
std::vector<ParseCandidate> OVIntegerRangeProperty::ParseSpanCandidates(const std::string& text, int32_t cursor,
                                                                        TypedPartLocation& edit) const
{
    edit = TypedPartLocation{text, cursor, 0};
    ParseCandidate candidate;
    candidate.value = ParseNumber(text);
    candidate.text = text;
    candidate.selectionStart = -1;
    candidate.precision = 1;
    return {candidate};
}

// Nothing is completed for a number: the text stays as typed and the location is its end. The date
// arguments have no meaning here.
TypedPartLocation OVIntegerRangeProperty::CompleteEntry(const std::string& text, int32_t /*cursor*/, int32_t /*year*/,
                                                        int32_t /*month*/, int32_t /*day*/) const
{
    return TypedPartLocation{text, static_cast<int32_t>(text.size()), 0};
}

TypedPartLocation OVIntegerRangeProperty::StepEntryField(const std::string& text, int32_t /*cursor*/,
                                                         int32_t amount) const
{
    // The text is rebuilt from the parsed number, so anything after the digits is lost: "12abc"
    // stepped by 1 becomes "13", and text without digits steps from 0. The returned location
    // covers the whole new number.
    const std::string stepped = std::to_string(SaturatingMath::Add(ParseNumber(text), amount));
    return TypedPartLocation{stepped, 0, static_cast<int32_t>(stepped.size())};
}

// A number has just one field, so stepping the value and stepping the field are the same
// operation.
TypedPartLocation OVIntegerRangeProperty::StepEntryValue(const std::string& text, int32_t cursor, int32_t amount) const
{
    return StepEntryField(text, cursor, amount);
}

// With no further field to go to, next moves to the end of the text and previous to its beginning.
TypedPartLocation OVIntegerRangeProperty::SelectNextEntryField(const std::string& text, int32_t /*cursor*/) const
{
    return TypedPartLocation{text, static_cast<int32_t>(text.size()), 0};
}

TypedPartLocation OVIntegerRangeProperty::SelectPreviousEntryField(const std::string& text, int32_t /*cursor*/) const
{
    return TypedPartLocation{text, 0, 0};
}

// Malformed input gives a zero span, not null, as FromUIJson decides.
std::unique_ptr<OVRangeSpan> OVIntegerRangeProperty::SpanFromJson(const Json::Value& value) const
{
    return OVIntegerRangeSpan::FromUIJson(value);
}

std::unique_ptr<OVRangePosition> OVIntegerRangeProperty::AddSpan(const OVRangePosition& position,
                                                                 const OVRangeSpan& span) const
{
    return MakePosition(NumberAfterSpan(position, span));
}

int64_t OVIntegerRangeProperty::NumberAfterSpan(const OVRangePosition& position, const OVRangeSpan& span) const
{
    return SaturatingMath::Add(NumberOf(position), AmountOf(span));
}

std::unique_ptr<OVRangePosition> OVIntegerRangeProperty::CopyPosition(const OVRangePosition& position) const
{
    return MakePosition(NumberOf(position));
}

// Subtracts the remainder, which has the sign of the number: with a span of 5, 17 becomes 15 and
// -7 becomes -5. The result never lies further from zero than the number, so the subtraction
// cannot overflow.
std::unique_ptr<OVRangePosition> OVIntegerRangeProperty::FloorToSpan(const OVRangePosition& position,
                                                                     const OVRangeSpan& span) const
{
    const int64_t number = NumberOf(position);
    const int64_t amount = AmountOf(span);
    // INT64_MIN % -1 traps; every number is a whole step of 1 or -1.
    if (amount == 0 || amount == 1 || amount == -1) {
        return MakePosition(number);
    }
    return MakePosition(number - number % amount);
}

std::unique_ptr<OVRangeSpan> OVIntegerRangeProperty::SpanBetween(const OVRangePosition& a,
                                                                 const OVRangePosition& b) const
{
    // The order matters: the result is b minus a, so 5 to 3 gives -2. A difference beyond 64 bits
    // is held at the limit, and AddSpan on a then does not reach b.
    return MakeSpan(SaturatingMath::Sub(NumberOf(b), NumberOf(a)));
}

std::unique_ptr<OVRangeSpan> OVIntegerRangeProperty::SpanBetweenAtPrecision(const OVRangePosition& a,
                                                                            const OVRangePosition& b) const
{
    return SpanBetween(a, b);
}

std::unique_ptr<OVRangeSpan> OVIntegerRangeProperty::UnitSpan(int32_t /*precision*/) const
{
    return MakeSpan(1);
}

std::unique_ptr<OVRangeSpan> OVIntegerRangeProperty::SpanFromAmount(int64_t amount, int32_t /*precision*/) const
{
    return MakeSpan(amount);
}

std::unique_ptr<OVRangeSpan> OVIntegerRangeProperty::SpanFromParts(const std::vector<RangeSpanPart>& parts) const
{
    // Parts after the first are ignored. The empty check must come first because front on an empty
    // vector is undefined.
    return MakeSpan(parts.empty() ? 0 : parts.front().amount);
}

// Tells which multiple of the span a position falls in: 17 with a span of 5 gives 3. Truncation
// makes -4 to 4 share index 0.
int64_t OVIntegerRangeProperty::StepIndex(const OVRangePosition& position, const OVRangeSpan& span) const
{
    return SaturatingMath::Div(NumberOf(position), AmountOf(span));
}
