#pragma once

#include <string>

#include <json/value.h>

// The form in which the document hands JSON to the page: the view model's compact text (no
// spaces, members in byte order of their names, one line feed at the end), as base64.
std::string PageJsonBase64(const Json::Value& value);
