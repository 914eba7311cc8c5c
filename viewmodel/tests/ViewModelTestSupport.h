#pragma once

// Helpers of the view model's tests: decoding updates, reading timelines, and Node as an
// independent reader of the JSON text.

#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

class OVTimeline;

namespace ViewModelTest {

// Standard base64 back to bytes; fails the running test on a character outside the alphabet.
std::string Base64Decode(const std::string& text);
// Parses with jsoncpp; fails the running test when the text does not parse.
Json::Value ParseJson(const std::string& text);
// An update as the page gets it: base64 of compact JSON text.
Json::Value DecodeUpdate(const std::string& base64);
// The timeline JSON file at `path`, read with recording on; fails the running test when it does
// not load.
std::unique_ptr<OVTimeline> LoadTimeline(const std::string& path);

// What Node's JSON.parse made of one text.
struct NodeReading {
    bool parsed = false;
    bool oneFinalLineFeed = false;
    bool keysSorted = false;
    // The parsed value written again by Node, keys in the order the text had them.
    std::string text;
};
bool NodeAvailable();
// Each text goes through Node's JSON.parse (viewmodel/tests/json_oracle.js).
std::vector<NodeReading> ReadWithNode(const std::vector<std::string>& texts, const std::string& sourceDir);

}  // namespace ViewModelTest
