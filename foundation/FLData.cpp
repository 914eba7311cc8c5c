#include "foundation/FLData.h"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <utility>

#include "foundation/XmlElement.h"

namespace FLLibrary {

namespace {

// Constant arrays, not strings: values are built during other files' static initialisation (a
// table of defaults), which may run before this file's own.
constexpr char kTypeString[] = "string";
constexpr char kTypeNumber[] = "number";
constexpr char kTypeArray[] = "array";
constexpr char kTypeMap[] = "map";

bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Start of the number in the way the C library's text-to-number functions see it: leading white
// space skipped and a "+" sign consumed (std::from_chars accepts only "-"). Returns null when
// the text cannot start a number.
const char* NumberStart(const std::string& text)
{
    const char* p = text.data();
    const char* end = p + text.size();
    while (p != end && IsCSpace(*p)) {
        ++p;
    }
    if (p != end && *p == '+') {
        ++p;
        if (p != end && *p == '-') {
            return nullptr;
        }
    }
    return p;
}

template <typename Int>
Int ParseInteger(const std::string& text)
{
    const char* p = NumberStart(text);
    if (p == nullptr) {
        return 0;
    }
    Int result = 0;
    auto [ptr, ec] = std::from_chars(p, text.data() + text.size(), result, 10);
    (void)ptr;
    return ec == std::errc() ? result : 0;
}

// Locale-independent stand-in for strtod/strtof: decimal, exponent, "inf", "nan" and the
// hexadecimal "0x" form, trailing text ignored; 0 when nothing converts or out of range.
template <typename Real>
Real ParseReal(const std::string& text)
{
    const char* p = NumberStart(text);
    if (p == nullptr) {
        return 0;
    }
    const char* end = text.data() + text.size();
    bool negative = false;
    const char* q = p;
    if (q != end && *q == '-') {
        negative = true;
        ++q;
    }
    Real result = 0;
    if (end - q >= 2 && q[0] == '0' && (q[1] == 'x' || q[1] == 'X')) {
        if (end - q > 2 && q[2] == '-') {
            return 0;
        }
        auto [ptr, ec] = std::from_chars(q + 2, end, result, std::chars_format::hex);
        (void)ptr;
        if (ec == std::errc()) {
            return negative ? -result : result;
        }
        if (ec == std::errc::result_out_of_range) {
            return 0;
        }
        // "0x" without hexadecimal digits reads as the 0 before the x.
        return 0;
    }
    auto [ptr, ec] = std::from_chars(p, end, result, std::chars_format::general);
    (void)ptr;
    return ec == std::errc() ? result : 0;
}

template <typename Int>
std::string IntegerText(Int value)
{
    char buffer[32];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    return std::string(buffer, ptr);
}

// "%f" without the C library's locale: six digits after the point, no exponent.
std::string FixedText(double value)
{
    // The largest double has 309 integer digits; sign, point and six decimals fit as well.
    char buffer[400];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (ec != std::errc()) {
        return "0.000000";
    }
    return std::string(buffer, ptr);
}

bool IsXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// XmlEscape, plus what the XML reader would otherwise change: it drops a text of white space
// only and turns a carriage return into a line feed, so those are written as character
// references; a zero byte would end the file for it (and XML cannot carry one), so it becomes
// "?", as the reader makes of every other control character.
void AppendEscaped(std::string& out, const std::string& text)
{
    const bool spaceOnly = !text.empty() && IsXmlSpace(text[0]) && std::all_of(text.begin(), text.end(), IsXmlSpace);
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char* entity;
        switch (text[i]) {
            case '&':
                entity = "&amp;";
                break;
            case '<':
                entity = "&lt;";
                break;
            case '>':
                entity = "&gt;";
                break;
            case '"':
                entity = "&quot;";
                break;
            case '\r':
                entity = "&#13;";
                break;
            case '\0':
                entity = "?";
                break;
            case ' ':
                if (!spaceOnly)
                    continue;
                entity = "&#32;";
                break;
            case '\t':
                if (!spaceOnly)
                    continue;
                entity = "&#9;";
                break;
            case '\n':
                if (!spaceOnly)
                    continue;
                entity = "&#10;";
                break;
            default:
                continue;
        }
        out.append(text, start, i - start);
        out.append(entity);
        start = i + 1;
    }
    out.append(text, start, std::string::npos);
}

bool IsContainer(const FLData& value)
{
    return value.TypeRef() == kTypeArray || value.TypeRef() == kTypeMap;
}

// `depth` counts the containers down to `value`. Containers that would lie deeper than
// kMaxDepth are left out, so that everything written reads back (see kMaxDepth).
void AppendMarkupAt(const FLData& value, int depth, std::string& out)
{
    // Type names are escaped like any other text: a name read from a damaged file may hold a
    // double quote or "<", and written bare it would make the file unreadable.
    const std::string& type = value.TypeRef();
    if (type == kTypeArray) {
        out += "<Array>";
        for (const FLData& element : value.ArrayRef()) {
            if (depth >= FLData::kMaxDepth && IsContainer(element)) {
                continue;
            }
            out += "<ArrayItem type=\"";
            AppendEscaped(out, element.TypeRef());
            out += "\">";
            AppendMarkupAt(element, depth + 1, out);
            out += "</ArrayItem>";
        }
        out += "</Array>";
    } else if (type == kTypeMap) {
        out += "<Map>";
        for (const auto& [key, item] : value.MapRef()) {
            if (depth >= FLData::kMaxDepth && IsContainer(item)) {
                continue;
            }
            out += "<MapItem><key>";
            AppendEscaped(out, key);
            out += "</key><value type=\"";
            AppendEscaped(out, item.TypeRef());
            out += "\">";
            AppendMarkupAt(item, depth + 1, out);
            out += "</value></MapItem>";
        }
        out += "</Map>";
    } else {
        AppendEscaped(out, value.ValueRef());
    }
}

bool FromJsonAt(const Json::Value& json, int depth, FLData& out);

// Containers deeper than kMaxDepth are read as empty containers of their kind and reported.
bool ArrayFromJsonAt(const Json::Value& json, int depth, FLData& out)
{
    FLData::Array elements;
    bool ok = true;
    if (depth > FLData::kMaxDepth) {
        ok = false;
    } else if (json.isArray()) {
        elements.resize(json.size());
        for (Json::ArrayIndex i = 0; i < json.size(); ++i) {
            ok = FromJsonAt(json[i], depth + 1, elements[i]) && ok;
        }
    }
    out = FLData(std::move(elements));
    return ok;
}

bool ObjectFromJsonAt(const Json::Value& json, int depth, FLData& out)
{
    FLData::Map items;
    bool ok = true;
    if (depth > FLData::kMaxDepth) {
        ok = false;
    } else if (json.isObject()) {
        for (auto it = json.begin(); it != json.end(); ++it) {
            ok = FromJsonAt(*it, depth + 1, items[it.name()]) && ok;
        }
    }
    out = FLData(std::move(items));
    return ok;
}

bool FromJsonAt(const Json::Value& json, int depth, FLData& out)
{
    if (json.isArray()) {
        return ArrayFromJsonAt(json, depth, out);
    }
    if (json.isObject()) {
        return ObjectFromJsonAt(json, depth, out);
    }
    if (json.isNumeric()) {
        if (json.isInt64()) {
            out = FLData(static_cast<long long>(json.asInt64()));
        } else if (json.isInt()) {
            out = FLData(json.asInt());
        } else {
            out = FLData(json.asDouble());
        }
        return true;
    }
    if (json.isBool()) {
        out = FLData(json.asBool());
        return true;
    }
    out = FLData(json.isString() ? json.asString() : std::string());
    return true;
}

bool MarkupAt(const XmlElement& element, const std::string& type, int depth, FLData& out);

// Items without their "type" attribute, and map items without "key" or "value", are skipped:
// the writer never produces them, and an item with an invented type would not round-trip.
bool ArrayMarkupAt(const XmlElement& element, int depth, FLData& out)
{
    FLData::Array elements;
    bool ok = true;
    const XmlElement* array = element.FindChild("Array");
    if (depth > FLData::kMaxDepth) {
        ok = false;
    } else if (array != nullptr) {
        for (const XmlElement* item : array->FindChildren("ArrayItem")) {
            const XmlAttribute* type = item->FindAttribute("type");
            if (type == nullptr) {
                continue;
            }
            elements.emplace_back();
            ok = MarkupAt(*item, type->GetValue(), depth + 1, elements.back()) && ok;
        }
    }
    out = FLData(std::move(elements));
    return ok;
}

bool MapMarkupAt(const XmlElement& element, int depth, FLData& out)
{
    FLData::Map items;
    bool ok = true;
    const XmlElement* map = element.FindChild("Map");
    if (depth > FLData::kMaxDepth) {
        ok = false;
    } else if (map != nullptr) {
        for (const XmlElement* item : map->FindChildren("MapItem")) {
            const XmlElement* key = item->FindChild("key");
            const XmlElement* value = item->FindChild("value");
            const XmlAttribute* type = value != nullptr ? value->FindAttribute("type") : nullptr;
            if (key == nullptr || type == nullptr) {
                continue;
            }
            FLData read;
            ok = MarkupAt(*value, type->GetValue(), depth + 1, read) && ok;
            // A key that occurs twice keeps the later value.
            items[key->GetText()] = std::move(read);
        }
    }
    out = FLData(std::move(items));
    return ok;
}

bool MarkupAt(const XmlElement& element, const std::string& type, int depth, FLData& out)
{
    if (type == kTypeArray) {
        return ArrayMarkupAt(element, depth, out);
    }
    if (type == kTypeMap) {
        return MapMarkupAt(element, depth, out);
    }
    out = FLData(element.GetText());
    out.SetType(type);
    return true;
}

}  // namespace

FLData::FLData() = default;

FLData::FLData(const std::string& text) : value(text), type(kTypeString), set(true) {}

FLData::FLData(std::string&& text) : value(std::move(text)), type(kTypeString), set(true) {}

FLData::FLData(const char* text) : value(text != nullptr ? text : ""), type(kTypeString), set(true) {}

FLData::FLData(int number) : value(IntegerText(number)), type(kTypeNumber), set(true) {}

FLData::FLData(unsigned int number) : value(IntegerText(number)), type(kTypeNumber), set(true) {}

FLData::FLData(long number) : value(IntegerText(number)), type(kTypeNumber), set(true) {}

FLData::FLData(long long number) : value(IntegerText(number)), type(kTypeNumber), set(true) {}

FLData::FLData(double number) : value(FixedText(number)), type(kTypeNumber), set(true) {}

FLData::FLData(bool flag) : value(flag ? "1" : "0"), type(kTypeNumber), set(true) {}

FLData::FLData(const Array& elements)
    : type(kTypeArray), containers(std::make_unique<Containers>(Containers{elements, {}})), set(true)
{
}

FLData::FLData(const Map& items)
{
    SetMap(items);
}

FLData::FLData(Array&& elements)
    : type(kTypeArray), containers(std::make_unique<Containers>(Containers{std::move(elements), {}})), set(true)
{
}

FLData::FLData(Map&& items)
    : type(kTypeMap), containers(std::make_unique<Containers>(Containers{{}, std::move(items)})), set(true)
{
}

FLData::~FLData() = default;

FLData::FLData(const FLData& other)
    : value(other.value),
      type(other.type),
      containers(other.containers ? std::make_unique<Containers>(*other.containers) : nullptr),
      set(other.set)
{
}

FLData& FLData::operator=(const FLData& other)
{
    if (this != &other) {
        // Copied first: `other` may be an element of this value.
        FLData copy(other);
        *this = std::move(copy);
    }
    return *this;
}

const FLData::Array& FLData::EmptyArray()
{
    static const Array kEmpty;
    return kEmpty;
}

const FLData::Map& FLData::EmptyMap()
{
    static const Map kEmpty;
    return kEmpty;
}

void FLData::SetMap(const Map& items)
{
    type = kTypeMap;
    if (!containers)
        containers = std::make_unique<Containers>();
    containers->map = items;
    set = true;
}

int32_t FLData::GetInt() const
{
    return ParseInteger<int32_t>(value);
}

int64_t FLData::GetInt64() const
{
    return ParseInteger<int64_t>(value);
}

float FLData::GetFloat() const
{
    return ParseReal<float>(value);
}

double FLData::GetDouble() const
{
    return ParseReal<double>(value);
}

bool FLData::GetBool() const
{
    return set && GetInt() != 0;
}

Json::Value FLData::ToJson() const
{
    if (type == kTypeMap) {
        Json::Value object(Json::objectValue);
        for (const auto& [key, value] : MapRef()) {
            object[key] = value.ToJson();
        }
        return object;
    }
    if (type == kTypeArray) {
        Json::Value elements(Json::arrayValue);
        const Array& array = ArrayRef();
        elements.resize(static_cast<Json::ArrayIndex>(array.size()));
        for (size_t i = 0; i < array.size(); ++i) {
            elements[static_cast<Json::ArrayIndex>(i)] = array[i].ToJson();
        }
        return elements;
    }
    return ToJsonScalar();
}

Json::Value FLData::ToJsonScalar() const
{
    if (type == "int" || type == "int64") {
        return Json::Value(static_cast<Json::Int64>(GetInt64()));
    }
    if (type == "double" || type == "float") {
        return Json::Value(GetDouble());
    }
    if (type == "bool") {
        return Json::Value(GetBool());
    }
    return Json::Value(value);
}

FLData FLData::FromJson(const Json::Value& json)
{
    FLData out;
    FromJsonAt(json, 1, out);
    return out;
}

FLData FLData::FromJsonArray(const Json::Value& json)
{
    FLData out;
    ArrayFromJsonAt(json, 1, out);
    return out;
}

FLData FLData::FromJsonObject(const Json::Value& json)
{
    FLData out;
    ObjectFromJsonAt(json, 1, out);
    return out;
}

bool FLData::FromJsonChecked(const Json::Value& json, FLData& out)
{
    return FromJsonAt(json, 1, out);
}

bool FLData::FitsMarkup() const
{
    // An explicit stack: a value built in memory may nest far deeper than any file.
    std::vector<std::pair<const FLData*, int>> pending{{this, 1}};
    while (!pending.empty()) {
        const auto [value, depth] = pending.back();
        pending.pop_back();
        if (!IsContainer(*value))
            continue;
        if (depth > kMaxDepth)
            return false;
        for (const FLData& element : value->ArrayRef())
            pending.emplace_back(&element, depth + 1);
        for (const auto& entry : value->MapRef())
            pending.emplace_back(&entry.second, depth + 1);
    }
    return true;
}

std::string FLData::ToMarkup() const
{
    std::string out;
    AppendMarkup(out);
    return out;
}

void FLData::AppendMarkup(std::string& out) const
{
    AppendMarkupAt(*this, 1, out);
}

FLData FLData::FromArrayMarkup(const XmlElement& element)
{
    FLData out;
    ArrayMarkupAt(element, 1, out);
    return out;
}

FLData FLData::FromMapMarkup(const XmlElement& element)
{
    FLData out;
    MapMarkupAt(element, 1, out);
    return out;
}

bool FLData::FromMarkupChecked(const XmlElement& element, const std::string& type, FLData& out)
{
    return MarkupAt(element, type, 1, out);
}

}  // namespace FLLibrary
