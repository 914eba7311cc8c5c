#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <json/value.h>

// The text the JSON library's styled writer (Json::StyledWriter) makes of a value: three spaces
// per level, members in key order, arrays of short scalars on one line while they fit a margin
// of 74 characters, non-ASCII characters as \u escapes, a final line feed. The same bytes, built
// without that writer's per-member copies and lookups, so a document of hundreds of megabytes is
// written faster. Comments on values are not written (no reader of ours keeps them).
std::string WriteStyledJson(const Json::Value& value);

// One array member of a top-level object whose elements are made one at a time, so a document's
// largest array is never held whole: `next` gives the elements in order, `count` of them. Every
// element must be an object with at least one member.
// Instead of `next`, `nextText` may give each element as WriteStyledJsonArrayElement wrote it,
// or an empty text for an element that only the library writes (as that function's false).
struct StyledJsonArrayMember {
    std::string_view key;
    size_t count = 0;
    std::function<Json::Value()> next;
    std::function<std::string_view()> nextText{};
};

// The text WriteStyledJson makes of `object` with the member `array.key` holding the elements
// `array.next` gives (`object` holds that member already, its value unused), in `out`.
// False, with `out` in an unspecified state, when an element is not a non-empty object or a text
// holds a zero byte: the caller then writes the whole value with WriteStyledJson.
bool WriteStyledJsonWithArray(const Json::Value& object, const StyledJsonArrayMember& array, std::string& out);

// How a text given in pieces ended.
enum class StyledJsonStream {
    Written,   // the whole text went to `write`
    Stopped,   // `write` returned false, and was given nothing more
    NotExact,  // as WriteStyledJsonWithArray's false; part of the text may have gone to `write`
};

// WriteStyledJsonWithArray's text handed to `write` in pieces of about a megabyte as it is made,
// so that a document's text is never held whole (only the pieces handed so far are ever
// written, in order). On NotExact the caller discards what it was given and writes the whole
// value with WriteStyledJson.
StyledJsonStream StreamStyledJsonWithArray(const Json::Value& object, const StyledJsonArrayMember& array,
                                           const std::function<bool(std::string_view)>& write);

// The text one element of such an array member takes in WriteStyledJsonWithArray's output, from
// its "{" to its "}", in `out` (replacing what it held): texts kept for elements that did not
// change are joined again without making their values. False under the same conditions as
// WriteStyledJsonWithArray.
bool WriteStyledJsonArrayElement(const Json::Value& element, std::string& out);

class Guid;
class StyledJsonText;

// Writes an element of such an array member straight from the objects it shows, without making
// its value first: the same text WriteStyledJsonArrayElement makes of the value they would give.
// The caller gives the members of each object in the library's order (byte order of the keys) and
// says where each object and array starts and ends. One writer serves one element after another.
class StyledJsonWriter {
public:
    StyledJsonWriter();
    StyledJsonWriter(const StyledJsonWriter&) = delete;
    StyledJsonWriter& operator=(const StyledJsonWriter&) = delete;
    ~StyledJsonWriter();

    // Starts a new element; the text of the one before is let go.
    void StartElement();
    // The element's text, from its "{" to its "}", in `text` (valid until the next StartElement).
    // False when a text or key holds a zero byte: the caller then makes the value and lets
    // WriteStyledJsonArrayElement decide.
    bool FinishElement(std::string_view& text) const;

    // Values: after a Key, or as an element after NextElement.
    void Value(const Json::Value& value);
    void String(std::string_view text);
    void GuidText(const Guid& id);
    void Integer(int64_t number);
    void Real(double number);
    void Bool(bool value);
    // An array of strings, laid out as the library lays out an array of short scalars.
    void Strings(const std::vector<std::string>& strings);

    // An object with at least one member: BeginObject, then Key and its value for each member in
    // key order, then EndObject. An object without members is EmptyObject.
    void BeginObject();
    void Key(std::string_view key);
    void EndObject();
    void EmptyObject();
    // An array whose elements are all objects with members: BeginArray, then NextElement and its
    // element for each, then EndArray. An array without elements is EmptyArray.
    void BeginArray();
    void NextElement();
    void EndArray();
    void EmptyArray();

    // An object whose members are those of `stored` (an object, or null for none) together with
    // the ones named in `keys` (in byte order), merged in key order as the library keeps them.
    // The key at index i with bit i set in `written` is written with `write(i)` after it, over
    // any of `stored`; one with its bit set in `dropped` is left out even if `stored` has it; any
    // other is written as `stored` has it, if at all.
    template <size_t N, class Write>
    void Object(const Json::Value& stored, const std::array<std::string_view, N>& keys, uint32_t written,
                uint32_t dropped, Write&& write)
    {
        static_assert(N <= 32);
        if (!stored.isObject() || stored.empty()) {
            if (written == 0) {
                EmptyObject();
                return;
            }
            BeginObject();
            for (size_t index = 0; index < N; ++index) {
                if ((written >> index) & 1U) {
                    Key(keys[index]);
                    write(index);
                }
            }
            EndObject();
            return;
        }
        const auto keyOf = [](const Json::Value::const_iterator& member) {
            const char* end = nullptr;
            const char* name = member.memberName(&end);
            return std::string_view(name, static_cast<size_t>(end - name));
        };
        if (written == 0) {
            bool empty = true;
            for (auto member = stored.begin(); member != stored.end() && empty; ++member) {
                const std::string_view key = keyOf(member);
                size_t index = 0;
                while (index < N && keys[index] != key)
                    ++index;
                empty = index < N && ((dropped >> index) & 1U);
            }
            if (empty) {
                EmptyObject();
                return;
            }
        }
        BeginObject();
        auto member = stored.begin();
        size_t index = 0;
        while (member != stored.end() || index < N) {
            const std::string_view storedKey = member != stored.end() ? keyOf(member) : std::string_view();
            if (index < N && (member == stored.end() || keys[index] <= storedKey)) {
                const bool same = member != stored.end() && keys[index] == storedKey;
                if ((written >> index) & 1U) {
                    Key(keys[index]);
                    write(index);
                } else if (same && !((dropped >> index) & 1U)) {
                    Key(storedKey);
                    Value(*member);
                }
                ++index;
                if (same)
                    ++member;
            } else {
                Key(storedKey);
                Value(*member);
                ++member;
            }
        }
        EndObject();
    }

private:
    std::unique_ptr<StyledJsonText> text;
    // No member or element written yet in the object or array just begun.
    bool first = true;
};
