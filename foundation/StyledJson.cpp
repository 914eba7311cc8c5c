#include "foundation/StyledJson.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include <json/writer.h>

#include "foundation/Guid.h"

namespace {

constexpr unsigned kRightMargin = 74;
constexpr std::string_view kIndent = "   ";
// Large enough that the writes are few, small enough to stay out of the way of a large document.
constexpr size_t kPieceSize = 1 << 20;

// Bytes the library writes as they are inside quotes: printable ASCII other than the quote and
// the backslash, 0x7F included.
constexpr std::array<bool, 256> MakePlainBytes()
{
    std::array<bool, 256> plain{};
    for (size_t c = 0x20; c <= 0x7F; ++c)
        plain[c] = c != '"' && c != '\\';
    return plain;
}
constexpr std::array<bool, 256> kPlainBytes = MakePlainBytes();

// Whether the library writes `text` quoted without any escape. Eight bytes at a time: a word
// holding a byte below 0x20, one with its high bit set, a quote or a backslash is caught (a word
// without one never is), then byte by byte.
bool IsPlain(std::string_view text)
{
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    const char* next = text.data();
    size_t left = text.size();
    for (; left >= 8; left -= 8, next += 8) {
        uint64_t word;
        std::memcpy(&word, next, sizeof word);
        const uint64_t quote = word ^ (kOnes * '"');
        const uint64_t backslash = word ^ (kOnes * '\\');
        const uint64_t below = (word - kOnes * 0x20) & ~word;
        const uint64_t hits = below | word | ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash);
        if ((hits & kHigh) != 0)
            return false;
    }
    for (; left > 0; --left, ++next) {
        if (!kPlainBytes[static_cast<unsigned char>(*next)])
            return false;
    }
    return true;
}

// The longest text RealText makes: a sign, 17 digits, a point, "e-308".
constexpr size_t kRealRoom = 32;

// The library's text of a real number (Json::valueToString): printf's "%.17g" in the C locale,
// ".0" after a text with neither a point nor an exponent, and its words for what is not finite.
// Written into `buffer` (kRealRoom bytes); the length is returned.
size_t RealText(double number, char* buffer)
{
    if (!std::isfinite(number)) {
        const std::string_view word = std::isnan(number) ? "null" : number < 0 ? "-1e+9999" : "1e+9999";
        std::memcpy(buffer, word.data(), word.size());
        return word.size();
    }
    char* end = nullptr;
    // A whole number up to 2^53 is written with all its digits, never with an exponent: the
    // integer's text (of -0.0 only the general form keeps the sign).
    constexpr double kExactWhole = 9007199254740992.0;
    if (number >= -kExactWhole && number <= kExactWhole && number != 0) {
        const auto whole = static_cast<int64_t>(number);
        if (static_cast<double>(whole) == number) {
            end = std::to_chars(buffer, buffer + kRealRoom, whole).ptr;
            std::memcpy(end, ".0", 2);
            return static_cast<size_t>(end + 2 - buffer);
        }
    }
    end = std::to_chars(buffer, buffer + kRealRoom, number, std::chars_format::general, 17).ptr;
    if (std::find_if(buffer, end, [](char c) { return c == '.' || c == 'e'; }) == end) {
        std::memcpy(end, ".0", 2);
        end += 2;
    }
    return static_cast<size_t>(end - buffer);
}

}  // namespace

// A text being made: a string whose room past the text's end is writable, so a token is written
// with one check for room instead of one per piece.
class StyledOut {
public:
    bool empty() const { return length == 0; }
    size_t size() const { return length; }
    char back() const { return data[length - 1]; }
    std::string_view View() const { return std::string_view(data.data(), length); }
    void clear() { length = 0; }
    void reserve(size_t room) { data.reserve(room); }

    // `n` bytes of room at the end, to be written and then taken with Commit.
    char* Room(size_t n)
    {
        if (data.size() - length < n)
            Grow(n);
        return data.data() + length;
    }
    void Commit(const char* end) { length = static_cast<size_t>(end - data.data()); }

    void append(std::string_view text)
    {
        char* at = Room(text.size());
        std::memcpy(at, text.data(), text.size());
        length += text.size();
    }
    StyledOut& operator+=(std::string_view text)
    {
        append(text);
        return *this;
    }
    StyledOut& operator+=(char c)
    {
        *Room(1) = c;
        ++length;
        return *this;
    }

    // Takes over a caller's string, text and room: its text is kept.
    void Adopt(std::string&& text)
    {
        data = std::move(text);
        length = data.size();
    }
    // The text, as a string with the room it grew.
    std::string Release()
    {
        data.resize(length);
        length = 0;
        return std::move(data);
    }

private:
    // Doubles the room, within the string's capacity while it suffices; the string then zeroes
    // only the bytes it adds, which are written next.
    void Grow(size_t n)
    {
        size_t wanted = std::max(length + n, data.size() * 2);
        if (length + n <= data.capacity())
            wanted = std::min(wanted, data.capacity());
        data.resize(std::max<size_t>(wanted, 64));
    }

    std::string data;
    size_t length = 0;
};

// The library's layout, step for step (jsoncpp 1.9's StyledWriter); scalars are formatted by the
// library's own functions so that numbers and escapes come out as it writes them.
class StyledJsonText {
public:
    StyledOut out;
    // A text with a zero byte, which the library's key and fast string paths cut short: the
    // caller then lets the library write the whole value.
    bool exact = true;
    // The top-level member whose elements are made as they are written, if any.
    const StyledJsonArrayMember* lazy = nullptr;
    // Where the text goes in pieces (between the top level's members and between the lazy
    // member's elements), if anywhere; `stopped` once it refused a piece.
    const std::function<bool(std::string_view)>* write = nullptr;
    bool stopped = false;

    // Hands the text made so far to `write`. Called only before a "," is appended, so the
    // indentation, which looks at the last character, never finds the text empty.
    bool Flush()
    {
        if (stopped)
            return false;
        if (!out.empty() && !(*write)(out.View())) {
            stopped = true;
            return false;
        }
        out.clear();
        return true;
    }

    void Write(const Json::Value& value)
    {
        switch (value.type()) {
            case Json::nullValue:
                Push("null");
                break;
            case Json::intValue:
                PushNumber(value.asLargestInt());
                break;
            case Json::uintValue:
                PushNumber(value.asLargestUInt());
                break;
            case Json::realValue:
                PushReal(value.asDouble());
                break;
            case Json::stringValue: {
                const char* begin = nullptr;
                const char* end = nullptr;
                if (value.getString(&begin, &end)) {
                    PushQuoted(std::string_view(begin, static_cast<size_t>(end - begin)));
                } else {
                    Push("");
                }
                break;
            }
            case Json::booleanValue:
                Push(value.asBool() ? "true" : "false");
                break;
            case Json::arrayValue:
                WriteArray(value);
                break;
            case Json::objectValue:
                WriteObject(value);
                break;
        }
    }

private:
    friend class StyledJsonWriter;

    // Integers in decimal, as the library writes them.
    template <class Integer>
    void PushNumber(Integer number)
    {
        constexpr size_t kRoom = 24;
        if (!addChildValues) {
            char* at = out.Room(kRoom);
            out.Commit(std::to_chars(at, at + kRoom, number).ptr);
            return;
        }
        char buffer[kRoom];
        const std::to_chars_result written = std::to_chars(buffer, buffer + kRoom, number);
        Push(std::string_view(buffer, static_cast<size_t>(written.ptr - buffer)));
    }

    void PushReal(double number)
    {
        if (!addChildValues) {
            char* at = out.Room(kRealRoom);
            out.Commit(at + RealText(number, at));
            return;
        }
        char buffer[kRealRoom];
        Push(std::string_view(buffer, RealText(number, buffer)));
    }

    void Push(std::string_view text)
    {
        if (addChildValues) {
            childValues.emplace_back(text);
        } else {
            out.append(text);
        }
    }

    void PushQuoted(std::string_view text)
    {
        if (!IsPlain(text)) {
            if (text.find('\0') != std::string_view::npos) {
                exact = false;
                Push("\"\"");
                return;
            }
            Push(Json::valueToQuotedString(std::string(text).c_str()));
            return;
        }
        if (addChildValues) {
            std::string quoted;
            quoted.reserve(text.size() + 2);
            quoted += '"';
            quoted.append(text);
            quoted += '"';
            childValues.push_back(std::move(quoted));
        } else {
            char* at = out.Room(text.size() + 2);
            *at++ = '"';
            std::memcpy(at, text.data(), text.size());
            at += text.size();
            *at++ = '"';
            out.Commit(at);
        }
    }

    void WriteIndent()
    {
        bool newLine = false;
        if (!out.empty()) {
            const char last = out.back();
            if (last == ' ')
                return;  // already indented
            newLine = last != '\n';
        }
        char* at = out.Room(indent.size() + 1);
        if (newLine)
            *at++ = '\n';
        std::memcpy(at, indent.data(), indent.size());
        out.Commit(at + indent.size());
    }

    // A member's key after a "," when `comma`: what WriteIndent, PushQuoted and " : " write,
    // with one check for room for a key that needs no escape on a line of its own.
    void WriteKey(std::string_view key, bool comma)
    {
        const bool newLine = comma || (!out.empty() && out.back() != ' ' && out.back() != '\n');
        if (!newLine || addChildValues || !IsPlain(key)) {
            if (comma)
                out += ',';
            WriteIndent();
            PushQuoted(key);
            out += " : ";
            return;
        }
        char* at = out.Room(key.size() + indent.size() + 7);
        if (comma)
            *at++ = ',';
        *at++ = '\n';
        std::memcpy(at, indent.data(), indent.size());
        at += indent.size();
        *at++ = '"';
        std::memcpy(at, key.data(), key.size());
        at += key.size();
        std::memcpy(at, "\" : ", 4);
        out.Commit(at + 4);
    }

    void WriteWithIndent(std::string_view text)
    {
        WriteIndent();
        out.append(text);
    }

    void WriteObject(const Json::Value& value)
    {
        if (value.empty()) {
            Push("{}");
            return;
        }
        WriteWithIndent("{");
        indent.append(kIndent);
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first) {
                // The top level's other members can be large too (entities, their relationships).
                if (write != nullptr && indent.size() == kIndent.size() && out.size() >= kPieceSize)
                    Flush();
                out += ',';
            }
            first = false;
            const char* nameEnd = nullptr;
            const char* name = it.memberName(&nameEnd);
            const std::string_view key(name, static_cast<size_t>(nameEnd - name));
            if (key.find('\0') != std::string_view::npos)
                exact = false;
            WriteIndent();
            const bool wasAdding = addChildValues;
            addChildValues = false;
            PushQuoted(key);
            addChildValues = wasAdding;
            out += " : ";
            if (lazy && indent.size() == kIndent.size() && key == lazy->key) {
                WriteLazyArray();
            } else {
                Write(*it);
            }
        }
        indent.resize(indent.size() - kIndent.size());
        WriteWithIndent("}");
    }

    void WriteArray(const Json::Value& value)
    {
        const unsigned size = value.size();
        if (size == 0) {
            Push("[]");
            return;
        }
        if (IsMultilineArray(value)) {
            WriteWithIndent("[");
            indent.append(kIndent);
            const bool hasChildValue = !childValues.empty();
            unsigned index = 0;
            for (auto it = value.begin(); it != value.end(); ++it, ++index) {
                if (index > 0)
                    out += ',';
                if (hasChildValue) {
                    WriteWithIndent(childValues[index]);
                } else {
                    WriteIndent();
                    Write(*it);
                }
            }
            indent.resize(indent.size() - kIndent.size());
            WriteWithIndent("]");
        } else {
            out += "[ ";
            for (unsigned index = 0; index < size; ++index) {
                if (index > 0)
                    out += ", ";
                out += childValues[index];
            }
            out += " ]";
        }
    }

    // WriteArray's layout for an array of strings, without making their values.
    void WriteStrings(const std::vector<std::string>& strings)
    {
        const size_t size = strings.size();
        if (size == 0) {
            Push("[]");
            return;
        }
        childValues.clear();
        bool multiline = size * 3 >= kRightMargin;
        if (!multiline) {
            childValues.reserve(size);
            addChildValues = true;
            size_t lineLength = 4 + (size - 1) * 2;
            for (const std::string& string : strings) {
                PushQuoted(string);
                lineLength += childValues.back().length();
            }
            addChildValues = false;
            multiline = lineLength >= kRightMargin;
        }
        if (multiline) {
            WriteWithIndent("[");
            indent.append(kIndent);
            const bool hasChildValue = !childValues.empty();
            for (size_t index = 0; index < size; ++index) {
                if (index > 0)
                    out += ',';
                if (hasChildValue) {
                    WriteWithIndent(childValues[index]);
                } else {
                    WriteIndent();
                    PushQuoted(strings[index]);
                }
            }
            indent.resize(indent.size() - kIndent.size());
            WriteWithIndent("]");
        } else {
            out += "[ ";
            for (size_t index = 0; index < size; ++index) {
                if (index > 0)
                    out += ", ";
                out += childValues[index];
            }
            out += " ]";
        }
    }

    // The layout WriteArray gives an array of non-empty objects: one element after another,
    // each on its own lines. Each element is released before the next is made.
    void WriteLazyArray()
    {
        const StyledJsonArrayMember& array = *lazy;
        if (array.count == 0) {
            Push("[]");
            return;
        }
        const size_t head = out.size();
        const size_t sample = std::max<size_t>(1, array.count / 32);
        WriteWithIndent("[");
        indent.append(kIndent);
        for (size_t index = 0; index < array.count && exact && !stopped; ++index) {
            if (index == sample && write == nullptr) {
                ReserveForTheRest(head, index, array.count);
            }
            if (index > 0) {
                if (write != nullptr && out.size() >= kPieceSize)
                    Flush();
                out += ',';
            }
            if (array.nextText) {
                const std::string_view element = array.nextText();
                if (element.empty()) {
                    exact = false;
                    break;
                }
                WriteIndent();
                out.append(element);
                continue;
            }
            const Json::Value element = array.next();
            if (!element.isObject() || element.empty()) {
                exact = false;
                break;
            }
            WriteIndent();
            Write(element);
        }
        indent.resize(indent.size() - kIndent.size());
        WriteWithIndent("]");
    }

    // Room for the rest of the text, estimated from the elements written so far, with the text
    // before the array as room for the members after it: the text then grows once instead of
    // doubling, and a save holds it about once rather than up to three times.
    void ReserveForTheRest(size_t head, size_t written, size_t count)
    {
        const size_t perElement = (out.size() - head) / written;
        const size_t rest = perElement * (count - written);
        out.reserve(out.size() + rest + rest / 16 + head);
    }

    bool IsMultilineArray(const Json::Value& value)
    {
        const unsigned size = value.size();
        bool multiline = size * 3 >= kRightMargin;
        childValues.clear();
        for (auto it = value.begin(); it != value.end() && !multiline; ++it)
            multiline = (it->isArray() || it->isObject()) && !it->empty();
        if (!multiline) {
            childValues.reserve(size);
            addChildValues = true;
            unsigned lineLength = 4 + (size - 1) * 2;
            for (auto it = value.begin(); it != value.end(); ++it) {
                Write(*it);
                lineLength += static_cast<unsigned>(childValues.back().length());
            }
            addChildValues = false;
            multiline = lineLength >= kRightMargin;
        }
        return multiline;
    }

public:
    std::string indent;

private:
    std::vector<std::string> childValues;
    bool addChildValues = false;
};

// The library's writer is used only for a value holding a zero byte, which the layout above does
// not reproduce; jsoncpp 1.9 marks the class deprecated.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
std::string WriteStyledJson(const Json::Value& value)
{
    StyledJsonText text;
    text.Write(value);
    if (!text.exact) {
        Json::StyledWriter writer;
        return writer.write(value);
    }
    text.out += '\n';
    return text.out.Release();
}
#pragma GCC diagnostic pop

bool WriteStyledJsonWithArray(const Json::Value& object, const StyledJsonArrayMember& array, std::string& out)
{
    if (!object.isObject()) {
        return false;
    }
    StyledJsonText text;
    text.out.Adopt(std::move(out));
    text.out.clear();
    text.lazy = &array;
    text.Write(object);
    text.out += '\n';
    out = text.out.Release();
    return text.exact;
}

StyledJsonStream StreamStyledJsonWithArray(const Json::Value& object, const StyledJsonArrayMember& array,
                                           const std::function<bool(std::string_view)>& write)
{
    if (!object.isObject())
        return StyledJsonStream::NotExact;
    StyledJsonText text;
    text.lazy = &array;
    text.write = &write;
    text.out.reserve(kPieceSize + kPieceSize / 4);
    text.Write(object);
    if (text.stopped)
        return StyledJsonStream::Stopped;
    if (!text.exact)
        return StyledJsonStream::NotExact;
    text.out += '\n';
    return text.Flush() ? StyledJsonStream::Written : StyledJsonStream::Stopped;
}

bool WriteStyledJsonArrayElement(const Json::Value& element, std::string& out)
{
    if (!element.isObject() || element.empty()) {
        return false;
    }
    StyledJsonText text;
    // As in the array: two levels in, after an indent (the space, taken off again). Written in
    // `out`'s own room: a caller writing many elements through one string grows it only once.
    text.indent.assign(2 * kIndent.size(), ' ');
    text.out.Adopt(std::move(out));
    text.out.clear();
    text.out += ' ';
    text.Write(element);
    out = text.out.Release();
    out.erase(0, 1);
    return text.exact;
}

StyledJsonWriter::StyledJsonWriter() : text(std::make_unique<StyledJsonText>()) {}

StyledJsonWriter::~StyledJsonWriter() = default;

void StyledJsonWriter::StartElement()
{
    // As WriteStyledJsonArrayElement: two levels in, after an indent (the space, left out of the
    // text).
    text->indent.assign(2 * kIndent.size(), ' ');
    text->out.clear();
    text->out += ' ';
    text->exact = true;
    first = true;
}

bool StyledJsonWriter::FinishElement(std::string_view& written) const
{
    written = text->out.View().substr(1);
    return text->exact;
}

void StyledJsonWriter::Value(const Json::Value& value)
{
    text->Write(value);
}

void StyledJsonWriter::String(std::string_view string)
{
    text->PushQuoted(string);
}

void StyledJsonWriter::GuidText(const Guid& id)
{
    // Written in place, between its quotes.
    constexpr size_t kRoom = 64;
    char* at = text->out.Room(kRoom + 2);
    const size_t length = id.WriteTo(at + 1, kRoom);
    if (length > kRoom) {
        text->PushQuoted(id.ToString());
        return;
    }
    at[0] = '"';
    at[length + 1] = '"';
    text->out.Commit(at + length + 2);
}

void StyledJsonWriter::Integer(int64_t number)
{
    text->PushNumber(number);
}

void StyledJsonWriter::Real(double number)
{
    text->PushReal(number);
}

void StyledJsonWriter::Bool(bool value)
{
    text->Push(value ? "true" : "false");
}

void StyledJsonWriter::Strings(const std::vector<std::string>& strings)
{
    text->WriteStrings(strings);
}

void StyledJsonWriter::BeginObject()
{
    text->WriteWithIndent("{");
    text->indent.append(kIndent);
    first = true;
}

void StyledJsonWriter::Key(std::string_view key)
{
    text->WriteKey(key, !first);
    first = false;
}

void StyledJsonWriter::EndObject()
{
    text->indent.resize(text->indent.size() - kIndent.size());
    text->WriteWithIndent("}");
    // The object was a member or element of what holds it.
    first = false;
}

void StyledJsonWriter::EmptyObject()
{
    text->Push("{}");
}

void StyledJsonWriter::BeginArray()
{
    text->WriteWithIndent("[");
    text->indent.append(kIndent);
    first = true;
}

void StyledJsonWriter::NextElement()
{
    if (!first)
        text->out += ',';
    first = false;
    text->WriteIndent();
}

void StyledJsonWriter::EndArray()
{
    text->indent.resize(text->indent.size() - kIndent.size());
    text->WriteWithIndent("]");
    first = false;
}

void StyledJsonWriter::EmptyArray()
{
    text->Push("[]");
}
