#pragma once

// Helpers of the host tests: the test pages laid over the program's resources, a main loop
// that always stops, and the decoded form of the bridge fixture's typed lists.

#include <json/value.h>

#include <functional>
#include <string>

#include "host/ListValue.h"

// Serves web/tests/ (the test page as "template.html", its style sheet and a font) ahead of
// the program's own resources. Safe to call more than once.
void UseTestPages();

// Runs the default main context until the condition holds or the time is up; false on time-out.
bool RunMainLoopUntil(const std::function<bool()>& condition, int timeoutMilliseconds);

// The fixture's notation for a typed list: [["int", 1], ["string", "a"], ["null"],
// ["double", "NaN"], ["list", [...]]].
ListValue TypedList(const Json::Value& notation);
// The list written in the same notation, for messages that name the difference.
std::string DescribeList(const ListValue& list);

// The whole text of a file.
std::string ReadTextFile(const std::string& path);
