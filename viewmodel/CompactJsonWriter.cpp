/*
 * Turns a Json::Value tree into compact JSON text appended to a caller's string. Write and Append
 * end in AppendValue, which keeps the open containers on an explicit stack and sends each scalar
 * to the string, integer or real helper. Those same helpers back the public AppendString,
 * AppendInteger and AppendDouble, so a lone value reads the same as one inside a tree. Only Append
 * adds the closing line feed. Nothing is kept between calls, and text already in the output string
 * stays in front.
 */
#include "viewmodel/CompactJsonWriter.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

namespace {

// Copies unescaped stretches in one append instead of byte by byte: `run` marks the first byte not
// yet written. Bytes from 0x80 up pass through, so UTF-8 sequences stay whole; the range may hold
// NUL bytes, since only `end` stops it.
void AppendEscaped(std::string& out, const char* begin, const char* end)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    const char* run = begin;
    for (const char* p = begin; p != end; ++p) {
        // Unsigned, because with a signed char bytes from 0x80 up would be negative and count as
        // control characters.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c != '"' && c != '\\') {
            continue;
        }
        out.append(run, p);
        run = p + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
        }
    }
    out.append(run, end);
    out += '"';
}

template <class Number>
void AppendNumber(std::string& out, Number number)
{
    // A 64-bit integer needs at most 20 characters, so the conversion cannot run out of room and
    // its error code is not read.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    out.append(buffer, result.ptr);
}

// The shortest digits that read back to the same double, laid out as the page's engine writes
// numbers (fixed notation from 1e-7 up to 1e21, exponent notation outside), so the page and
// these texts agree digit for digit; never through the locale.
void AppendReal(std::string& out, double number)
{
    // JSON has no text for NaN or the infinities.
    if (!std::isfinite(number)) {
        out += "null";
        return;
    }
    // Negative zero compares equal too and loses its sign here.
    if (number == 0.0) {
        out += '0';
        return;
    }
    char buffer[64];
    // Without a precision, to_chars gives the shortest text that reads back exactly; -12.5 becomes
    // "-1.25e+01", which is split into sign, digits "125" and exponent 1.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
    const size_t exponentAt = text.find('e');
    std::string digits;
    size_t at = 0;
    if (text[0] == '-') {
        out += '-';
        at = 1;
    }
    for (; at < exponentAt; ++at) {
        if (text[at] != '.') {
            digits += text[at];
        }
    }
    int exponent = 0;
    // from_chars rejects a leading plus, so it is skipped; a minus is kept and parsed.
    std::from_chars(text.data() + exponentAt + (text[exponentAt + 1] == '+' ? 2 : 1), text.data() + text.size(),
                    exponent);
    const int count = static_cast<int>(digits.size());
    // The decimal point's place after the first `point` digits.
    const int point = exponent + 1;
    // Whole numbers: 1e20 has one digit and point 21, so 20 zeros follow it.
    if (count <= point && point <= 21) {
        out += digits;
        out.append(static_cast<size_t>(point - count), '0');
    } else if (0 < point && point <= 21) {
        // The point falls inside the digits: "125" with point 2 gives 12.5.
        out.append(digits, 0, static_cast<size_t>(point));
        out += '.';
        out.append(digits, static_cast<size_t>(point));
    } else if (-6 < point && point <= 0) {
        // Small fractions: 1e-6 has point -5, so five zeros precede the digit, giving 0.000001.
        out += "0.";
        out.append(static_cast<size_t>(-point), '0');
        out += digits;
    } else {
        // Digits "15" with point -6 give 1.5e-7. The sign is written separately, so AppendNumber
        // gets the magnitude.
        out += digits[0];
        if (count > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'e';
        out += point - 1 < 0 ? '-' : '+';
        AppendNumber(out, point - 1 < 0 ? 1 - point : point - 1);
    }
}

// One open container. The iterators point into the caller's value, which must stay unchanged while
// it is being written.
struct WriterFrame {
    Json::Value::const_iterator next;
    Json::Value::const_iterator end;
    bool object;
    bool first;
};

}  // namespace

std::string CompactJsonWriter::Write(const Json::Value& value) const
{
    std::string out;
    Append(out, value);
    return out;
}

void CompactJsonWriter::AppendString(std::string& out, std::string_view text)
{
    AppendEscaped(out, text.data(), text.data() + text.size());
}

void CompactJsonWriter::AppendInteger(std::string& out, int64_t number)
{
    AppendNumber(out, number);
}

void CompactJsonWriter::AppendDouble(std::string& out, double number)
{
    AppendReal(out, number);
}

void CompactJsonWriter::Append(std::string& out, const Json::Value& value) const
{
    AppendValue(out, value);
    out += '\n';
}

void CompactJsonWriter::AppendValue(std::string& out, const Json::Value& value)
{
    std::vector<WriterFrame> stack;
    // Writes a scalar, or opens a container and pushes it for the loop below.
    auto emit = [&out, &stack](const Json::Value& item) {
        switch (item.type()) {
            case Json::nullValue:
                out += "null";
                break;
            case Json::intValue:
                AppendNumber(out, item.asLargestInt());
                break;
            case Json::uintValue:
                AppendNumber(out, item.asLargestUInt());
                break;
            case Json::realValue:
                AppendReal(out, item.asDouble());
                break;
            case Json::booleanValue:
                out += item.asBool() ? "true" : "false";
                break;
            case Json::stringValue: {
                const char* begin = nullptr;
                const char* end = nullptr;
                // Both ends are fetched, so a string with embedded NUL bytes is written in full.
                if (item.getString(&begin, &end)) {
                    AppendEscaped(out, begin, end);
                } else {
                    out += "\"\"";
                }
                break;
            }
            case Json::arrayValue:
            case Json::objectValue: {
                const bool object = item.type() == Json::objectValue;
                // Empty containers are closed at once and never pushed.
                if (item.empty()) {
                    out += object ? "{}" : "[]";
                } else {
                    out += object ? '{' : '[';
                    stack.push_back({item.begin(), item.end(), object, true});
                }
                break;
            }
        }
    };

    emit(value);
    while (!stack.empty()) {
        WriterFrame& top = stack.back();
        if (top.next == top.end) {
            out += top.object ? '}' : ']';
            stack.pop_back();
            continue;
        }
        if (!top.first) {
            out += ',';
        }
        top.first = false;
        if (top.object) {
            const char* keyEnd = nullptr;
            const char* key = top.next.memberName(&keyEnd);
            AppendEscaped(out, key, keyEnd);
            out += ':';
        }
        const Json::Value& item = *top.next;
        // Advance before emit: a push may reallocate the stack and leave `top` dangling. `item`
        // refers into the value tree, not the stack, so it stays valid.
        ++top.next;
        // May push onto the stack: `top` is not used after this.
        emit(item);
    }
}
