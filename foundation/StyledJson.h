#pragma once

#include <string>

#include <json/value.h>

// The text the JSON library's styled writer (Json::StyledWriter) makes of a value: three spaces
// per level, members in key order, arrays of short scalars on one line while they fit a margin
// of 74 characters, non-ASCII characters as \u escapes, a final line feed. The same bytes, built
// without that writer's per-member copies and lookups, so a document of hundreds of megabytes is
// written faster. Comments on values are not written (no reader of ours keeps them).
std::string WriteStyledJson(const Json::Value& value);
