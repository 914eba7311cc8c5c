#include "calendar/OVTimeSpan.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <string_view>

#include "foundation/OVDocumentError.h"
#include "foundation/Regex.h"
#include "foundation/StyledJson.h"
#include "foundation/XmlElement.h"

namespace {

struct Unit {
    int64_t OVTimeSpan::*value;
    const char* word;  // long form, singular, with its leading space
    const char* letter;
    const char* jsonKey;
    const char* xmlName;
    const char* missing;
};

// Largest unit first: the order of every text, form and parse.
constexpr Unit kUnits[] = {
    {&OVTimeSpan::years, " year", "y", "years", "Years", "OVTimeSpan missing Years element"},
    {&OVTimeSpan::months, " month", "m", "months", "Months", "OVTimeSpan missing Months element"},
    {&OVTimeSpan::weeks, " week", "w", "weeks", "Weeks", "OVTimeSpan missing Weeks element"},
    {&OVTimeSpan::days, " day", "d", "days", "Days", "OVTimeSpan missing Days element"},
    {&OVTimeSpan::hours, " hour", "h", "hours", "Hours", "OVTimeSpan missing Hours element"},
    {&OVTimeSpan::minutes, " minute", "m", "minutes", "Minutes", "OVTimeSpan missing Minutes element"},
    {&OVTimeSpan::seconds, " second", "s", "seconds", "Seconds", "OVTimeSpan missing Seconds element"},
};

// The magnitude as text; the sign is written separately so that INT64_MIN needs no negation.
std::string MagnitudeText(int64_t value)
{
    std::string text = std::to_string(value);
    return value < 0 ? text.substr(1) : text;
}

// The JSON keys of kUnits, lengths counted once.
constexpr auto kJsonKeys = [] {
    std::array<std::string_view, std::size(kUnits)> keys{};
    for (size_t index = 0; index < keys.size(); ++index) {
        keys[index] = kUnits[index].jsonKey;
    }
    return keys;
}();

// One unit pattern per unit in kUnits order, then the minus sign and the bare number. Compiled
// once for the life of the process.
struct SpanPatterns {
    Regex units[7] = {
        Regex("\\b(\\d+)\\s*y", Regex::IgnoreCase), Regex("\\b(\\d+)\\s*m(?!i)((o)||\\b)", Regex::IgnoreCase),
        Regex("\\b(\\d+)\\s*w", Regex::IgnoreCase), Regex("\\b(\\d+)\\s*d", Regex::IgnoreCase),
        Regex("\\b(\\d+)\\s*h", Regex::IgnoreCase), Regex("\\b(\\d+)\\s*mi", Regex::IgnoreCase),
        Regex("\\b(\\d+)\\s*s", Regex::IgnoreCase),
    };
    Regex minus{"^\\s*-"};
    Regex bare{"\\b(\\d+)"};
};

const SpanPatterns& Patterns()
{
    static const SpanPatterns patterns;
    return patterns;
}

// The first group of a match as a 64-bit number; false when it does not fit.
bool ReadDigits(std::string_view text, const Regex::Match& match, int64_t& value)
{
    const std::string_view digits = Regex::GroupText(text, match, 1);
    const auto [end, status] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return status == std::errc() && end == digits.data() + digits.size();
}

}  // namespace

OVTimeSpan::OVTimeSpan(int64_t years_, int64_t months_, int64_t weeks_, int64_t days_, int64_t hours_, int64_t minutes_,
                       int64_t seconds_)
    : years(years_), months(months_), weeks(weeks_), days(days_), hours(hours_), minutes(minutes_), seconds(seconds_)
{
}

OVDatePrecision OVTimeSpan::GetPrecision() const
{
    if (seconds != 0) {
        return OVDatePrecisionSecond;
    }
    if (minutes != 0) {
        return OVDatePrecisionMinute;
    }
    if (hours != 0) {
        return OVDatePrecisionHour;
    }
    if (days != 0) {
        return OVDatePrecisionDay;
    }
    if (weeks != 0) {
        return OVDatePrecisionWeek;
    }
    if (months != 0) {
        return OVDatePrecisionMonth;
    }
    return OVDatePrecisionYear;
}

// Both texts: the non-zero units largest first, only the first with its sign.
std::string OVTimeSpan::Write(bool shortForm) const
{
    std::string text;
    for (const Unit& unit : kUnits) {
        const int64_t value = this->*unit.value;
        if (value == 0) {
            continue;
        }
        if (!text.empty()) {
            text += shortForm ? " " : ", ";
        } else if (value < 0) {
            text += '-';
        }
        text += MagnitudeText(value);
        if (shortForm) {
            text += unit.letter;
        } else {
            text += unit.word;
            if (value != 1 && value != -1) {
                text += 's';
            }
        }
    }
    if (text.empty()) {
        return shortForm ? "0s" : "0 seconds";
    }
    return text;
}

std::string OVTimeSpan::ToString() const
{
    return Write(false);
}

std::string OVTimeSpan::ToShortString() const
{
    return Write(true);
}

OVTimeSpan OVTimeSpan::LargestUnits(int32_t count) const
{
    OVTimeSpan kept;
    int32_t left = count;
    for (const Unit& unit : kUnits) {
        if (left <= 0) {
            break;
        }
        if (this->*unit.value != 0) {
            kept.*unit.value = this->*unit.value;
            --left;
        }
    }
    return kept;
}

OVTimeSpan OVTimeSpan::Parse(const std::string& text)
{
    bool recognised = false;
    return Parse(text, recognised);
}

OVTimeSpan OVTimeSpan::Parse(const std::string& text, bool& recognised)
{
    recognised = false;
    const SpanPatterns& patterns = Patterns();
    OVTimeSpan span;
    Regex::Match match;
    bool found = false;
    for (size_t i = 0; i < std::size(kUnits); ++i) {
        if (!patterns.units[i].Search(text, match)) {
            continue;
        }
        if (!ReadDigits(text, match, span.*kUnits[i].value)) {
            return OVTimeSpan();
        }
        found = true;
    }
    // A bare number counts as seconds only when no unit at all was found (the seconds pattern
    // included), so "1h30" is one hour.
    if (!found && patterns.bare.Search(text, match)) {
        if (!ReadDigits(text, match, span.seconds)) {
            return OVTimeSpan();
        }
        found = true;
    }
    // Digits only, so every value is at least 0 and its negation fits.
    if (patterns.minus.Search(text)) {
        for (const Unit& unit : kUnits) {
            span.*unit.value = -(span.*unit.value);
        }
    }
    recognised = found;
    return span;
}

Json::Value OVTimeSpan::ToJson() const
{
    Json::Value object(Json::objectValue);
    for (const Unit& unit : kUnits) {
        if (this->*unit.value != 0) {
            object[unit.jsonKey] = Json::Value(static_cast<Json::Int64>(this->*unit.value));
        }
    }
    return object;
}

void OVTimeSpan::WriteStyledJson(StyledJsonWriter& writer) const
{
    // In key order, as the object ToJson makes holds them. The order of the units' keys is fixed,
    // so it is found once.
    static const std::array<const Unit*, std::size(kUnits)> byKey = [] {
        std::array<const Unit*, std::size(kUnits)> order{};
        for (size_t index = 0; index < order.size(); ++index) {
            order[index] = &kUnits[index];
        }
        std::sort(order.begin(), order.end(), [](const Unit* left, const Unit* right) {
            return std::string_view(left->jsonKey) < std::string_view(right->jsonKey);
        });
        return order;
    }();
    bool open = false;
    for (const Unit* unit : byKey) {
        if (this->*unit->value == 0) {
            continue;
        }
        if (!open) {
            writer.BeginObject();
            open = true;
        }
        writer.Key(unit->jsonKey);
        writer.Integer(this->*unit->value);
    }
    if (open) {
        writer.EndObject();
    } else {
        writer.EmptyObject();
    }
}

OVTimeSpan OVTimeSpan::FromJson(const Json::Value& object)
{
    OVTimeSpan span;
    for (const Unit& unit : kUnits) {
        if (object.isMember(unit.jsonKey)) {
            span.*unit.value = object[unit.jsonKey].asInt64();
        }
    }
    return span;
}

bool OVTimeSpan::FromJson(const Json::Value& object, OVTimeSpan& out, OVDocumentError& error)
{
    if (!object.isObject()) {
        error.code = 3;
        error.message = "TimeSpan is not an object";
        return false;
    }
    // One walk over the members (a stored span holds one or two) in place of a lookup for each
    // of the seven units; the units are then taken largest first, so a span with several bad
    // units names the largest, whatever order the file holds them in.
    std::array<const Json::Value*, std::size(kUnits)> members{};
    // The end is taken once: the library builds it anew at each call.
    for (Json::Value::const_iterator it = object.begin(), last = object.end(); it != last; ++it) {
        const char* end = nullptr;
        const char* begin = it.memberName(&end);
        const std::string_view name(begin, static_cast<size_t>(end - begin));
        for (size_t index = 0; index < std::size(kUnits); ++index) {
            if (name == kJsonKeys[index]) {
                members[index] = &*it;
                break;
            }
        }
    }
    OVTimeSpan span;
    for (size_t index = 0; index < std::size(kUnits); ++index) {
        const Unit& unit = kUnits[index];
        const Json::Value* member = members[index];
        if (member == nullptr) {
            continue;
        }
        // What the throwing form takes, without the values it would throw on: a real is cut
        // to its whole part as there, and null and the truth values read as 0 and 1.
        int64_t value = 0;
        if (member->isInt64() || member->isNull() || member->isBool()) {
            value = member->asInt64();
        } else if (member->isDouble() && member->asDouble() >= -9223372036854775808.0 &&
                   member->asDouble() < 9223372036854775808.0) {
            value = static_cast<int64_t>(member->asDouble());
        } else {
            error.code = 3;
            error.message = std::string("TimeSpan has invalid ") + unit.jsonKey;
            return false;
        }
        span.*unit.value = value;
    }
    out = span;
    return true;
}

std::unique_ptr<XmlElement> OVTimeSpan::ToXml() const
{
    std::unique_ptr<XmlElement> element = XmlElement::Create("TimeSpan");
    for (const Unit& unit : kUnits) {
        element->AddChild(XmlElement::Create(unit.xmlName, this->*unit.value));
    }
    return element;
}

OVTimeSpan OVTimeSpan::FromXml(const XmlElement& element, OVDocumentError& error)
{
    OVTimeSpan span;
    for (const Unit& unit : kUnits) {
        const XmlElement* child = element.FindChild(unit.xmlName);
        if (!child) {
            error.code = 4;
            error.message = unit.missing;
            return OVTimeSpan();
        }
        span.*unit.value = child->GetInt64();
    }
    return span;
}
