#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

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
// Instead of `next`, `nextText` may give each element as WriteStyledJsonArrayElement wrote it.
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
