#include "foundation/XmlNode.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <vector>

#include "foundation/FLData.h"
#include "foundation/TextUtils.h"

namespace {

bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// std::stoll without exceptions and without the locale: leading white space, an optional sign,
// decimal digits, anything after them ignored. Fails on no digits or a value outside [lo, hi].
bool ParseDecimal(const std::string& text, int64_t lo, int64_t hi, int64_t& out) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p != end && IsCSpace(*p)) ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p == end || !IsDigit(*p)) return false;
    uint64_t magnitude = 0;
    const char* digitsEnd = p;
    while (digitsEnd != end && IsDigit(*digitsEnd)) ++digitsEnd;
    auto [ptr, ec] = std::from_chars(p, digitsEnd, magnitude, 10);
    if (ec != std::errc() || ptr != digitsEnd) return false;
    if (negative) {
        const uint64_t limit = static_cast<uint64_t>(-(lo + 1)) + 1;  // |lo| without overflow
        if (magnitude > limit) return false;
        out = magnitude == limit ? lo : -static_cast<int64_t>(magnitude);
    } else {
        if (magnitude > static_cast<uint64_t>(hi)) return false;
        out = static_cast<int64_t>(magnitude);
    }
    return true;
}

bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// std::stof without exceptions and without the locale (a German locale must still read "0.5"):
// leading white space, an optional sign, then a decimal or "0x" hexadecimal number, "inf" or
// "nan"; trailing text ignored. Fails when nothing reads or the value is out of float range.
bool ParseFloatText(const std::string& text, float& out) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p != end && IsCSpace(*p)) ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p == end) return false;
    float value = 0.0f;
    std::from_chars_result result{};
    bool hexDigitFollows = end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
                           (IsHexDigit(p[2]) || (p[2] == '.' && end - p > 3 && IsHexDigit(p[3])));
    if (hexDigitFollows) {
        result = std::from_chars(p + 2, end, value, std::chars_format::hex);
    } else {
        // from_chars reads its own minus sign only; the sign was taken above.
        if (*p == '-' || *p == '+') return false;
        result = std::from_chars(p, end, value, std::chars_format::general);
    }
    if (result.ec != std::errc()) return false;
    out = negative ? -value : value;
    return true;
}

}  // namespace

XmlNode::XmlNode(std::string name, std::string value)
    : name_(std::move(name)), value_(std::move(value)) {}

XmlNode::~XmlNode() = default;

std::string XmlNode::GetName() const { return name_; }
void XmlNode::SetName(const std::string& name) { name_ = name; }
std::string XmlNode::GetValue() const { return value_; }
void XmlNode::SetValue(const std::string& value) { value_ = value; }
void XmlNode::SetRaw(bool raw) { raw_ = raw; }
XmlElement* XmlNode::GetParent() const { return parent_; }
void XmlNode::SetParent(XmlElement* parent) { parent_ = parent; }

std::string XmlNode::GetEscapedValue() const {
    if (raw_ || value_.find_first_of("&<>\"") == std::string::npos) return value_;
    return XmlEscape(value_);
}

FLLibrary::FLData XmlNode::GetData() const { return FLLibrary::FLData(value_); }

int32_t XmlNode::GetInt() const {
    int64_t value = 0;
    if (!ParseDecimal(value_, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), value))
        return 0;
    return static_cast<int32_t>(value);
}

int64_t XmlNode::GetInt64() const {
    int64_t value = 0;
    if (!ParseDecimal(value_, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), value))
        return 0;
    return value;
}

float XmlNode::GetFloat() const {
    float value = 0.0f;
    return ParseFloatText(value_, value) ? value : 0.0f;
}

Color XmlNode::GetColor() const {
    const std::vector<std::string> pieces = SplitString(value_, " ");
    if (pieces.size() != 4) return Color();
    float parts[4];
    for (size_t i = 0; i < 4; ++i) {
        if (!ParseFloatText(pieces[i], parts[i])) return Color();
    }
    return Color(parts[0], parts[1], parts[2], parts[3]);
}

void XmlNode::SetBool(bool value) { value_ = value ? "1" : "0"; }

void XmlNode::SetInt(int32_t value) { SetInt64(value); }

void XmlNode::SetInt64(int64_t value) {
    char buffer[24];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    value_.assign(buffer, ptr);
}
