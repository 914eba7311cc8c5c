#pragma once

// The native half of a bridge call. The page's script turns a call's arguments into JSON text
// (see OVWKApplication's script); this turns that text back into the message's argument list.
//
// Rules, matching what the page may send: an array becomes a list of the same length; a string,
// a boolean and a number keep their kind; a number whose value is integral and fits a signed
// 32-bit integer becomes an int, any other a double; null (the page's mark for an argument it
// could not send: undefined, null, a function, a date, an object) leaves its index empty, which
// reads as null. NaN and the infinities travel as {"number": "NaN" | "Infinity" | "-Infinity"},
// since JSON has no words for them.

#include <json/value.h>

#include <string_view>

#include "host/ListValue.h"

// How deeply the argument text may nest; deeper text is refused, not parsed into the stack.
inline constexpr int kBridgeArgumentDepthLimit = 256;

// Stores one decoded value into the list at the index, recursively for arrays.
void ConvertV8ArgumentsToList(ListValue& list, size_t index, const Json::Value& value);

// Fills the list from the text of one call's arguments (a JSON array). False, with the list
// empty, when the text is not a JSON array or nests too deeply.
bool DecodeBridgeArguments(std::string_view text, ListValue& list);
