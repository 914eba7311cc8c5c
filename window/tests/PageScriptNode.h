#pragma once

// Runs script calls the way the page would, in Node: `window.mainApp` and `window.welcomeScreen`
// record each call they receive as [object, function, arguments...]. The independent reader of
// what the window sends into its page.

#include <json/value.h>

#include <string>
#include <vector>

// One array of recorded calls per script, in order; null when Node could not run them (a script
// that does not parse makes the whole run fail).
Json::Value RunScriptsInNode(const std::vector<std::string>& scripts);
