#include "foundation/StyledJson.h"

#include <algorithm>
#include <charconv>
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

}  // namespace

// The library's layout, step for step (jsoncpp 1.9's StyledWriter); scalars are formatted by the
// library's own functions so that numbers and escapes come out as it writes them.
class StyledJsonText {
public:
    std::string out;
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
        if (!out.empty() && !(*write)(out)) {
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
                Push(Json::valueToString(value.asDouble()));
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
        char buffer[24];
        const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof(buffer), number);
        Push(std::string_view(buffer, static_cast<size_t>(written.ptr - buffer)));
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
        if (text.find('\0') != std::string_view::npos) {
            exact = false;
            Push("\"\"");
            return;
        }
        bool plain = true;
        for (unsigned char c : text) {
            if (c == '\\' || c == '"' || c < 0x20 || c > 0x7F) {
                plain = false;
                break;
            }
        }
        if (!plain) {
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
            out += '"';
            out.append(text);
            out += '"';
        }
    }

    void WriteIndent()
    {
        if (!out.empty()) {
            const char last = out.back();
            if (last == ' ')
                return;  // already indented
            if (last != '\n')
                out += '\n';
        }
        out.append(indent);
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
                WriteIndent();
                out.append(array.nextText());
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
    return std::move(text.out);
}
#pragma GCC diagnostic pop

bool WriteStyledJsonWithArray(const Json::Value& object, const StyledJsonArrayMember& array, std::string& out)
{
    if (!object.isObject()) {
        return false;
    }
    StyledJsonText text;
    text.out = std::move(out);
    text.out.clear();
    text.lazy = &array;
    text.Write(object);
    text.out += '\n';
    out = std::move(text.out);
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
    text.out = std::move(out);
    text.out.assign(1, ' ');
    text.Write(element);
    text.out.erase(0, 1);
    out = std::move(text.out);
    return text.exact;
}

StyledJsonWriter::StyledJsonWriter() : text(std::make_unique<StyledJsonText>()) {}

StyledJsonWriter::~StyledJsonWriter() = default;

void StyledJsonWriter::StartElement()
{
    // As WriteStyledJsonArrayElement: two levels in, after an indent (the space, left out of the
    // text).
    text->indent.assign(2 * kIndent.size(), ' ');
    text->out.assign(1, ' ');
    text->exact = true;
    first = true;
}

bool StyledJsonWriter::FinishElement(std::string_view& written) const
{
    written = std::string_view(text->out).substr(1);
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
    char buffer[64];
    const size_t length = id.WriteTo(buffer, sizeof(buffer));
    if (length > sizeof(buffer)) {
        text->PushQuoted(id.ToString());
        return;
    }
    text->out += '"';
    text->out.append(buffer, length);
    text->out += '"';
}

void StyledJsonWriter::Integer(int64_t number)
{
    text->PushNumber(number);
}

void StyledJsonWriter::Real(double number)
{
    text->Push(Json::valueToString(number));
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
    if (!first)
        text->out += ',';
    first = false;
    text->WriteIndent();
    text->PushQuoted(key);
    text->out += " : ";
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
