#include "host/BridgeArguments.h"

#include <json/value.h>

#include <limits>

#include "foundation/JsonText.h"

namespace {

// A number the page tagged because JSON cannot write it.
bool ReadTaggedNumber(const Json::Value& value, double& number)
{
    if (!value.isObject() || value.size() != 1 || !value["number"].isString())
        return false;
    const std::string word = value["number"].asString();
    if (word == "NaN")
        number = std::numeric_limits<double>::quiet_NaN();
    else if (word == "Infinity")
        number = std::numeric_limits<double>::infinity();
    else if (word == "-Infinity")
        number = -std::numeric_limits<double>::infinity();
    else
        return false;
    return true;
}

JsonTextReader& Reader()
{
    // One reader for the thread: building one per call costs more than parsing a typical call.
    thread_local JsonTextReader reader([] {
        JsonTextReader::Options options;
        options.collectComments = false;
        options.depthLimit = kBridgeArgumentDepthLimit;
        options.failIfExtra = true;
        return options;
    }());
    return reader;
}

}  // namespace

void ConvertV8ArgumentsToList(ListValue& list, size_t index, const Json::Value& value)
{
    double tagged = 0.0;
    if (value.isArray()) {
        ListValue inner;
        inner.SetSize(value.size());
        for (Json::ArrayIndex j = 0; j < value.size(); ++j)
            ConvertV8ArgumentsToList(inner, j, value[j]);
        list.SetList(index, std::move(inner));
    } else if (value.isString()) {
        list.SetString(index, value.asString());
    } else if (value.isBool()) {
        list.SetBool(index, value.asBool());
    } else if (value.isInt()) {
        list.SetInt(index, value.asInt());
    } else if (value.isNumeric()) {
        list.SetDouble(index, value.asDouble());
    } else if (ReadTaggedNumber(value, tagged)) {
        list.SetDouble(index, tagged);
    }
    // Anything else is a hole: the index stays empty. It reads as null once a later index is
    // filled (or the list was sized for an array), and the argument list ends before it otherwise.
}

bool DecodeBridgeArguments(std::string_view text, ListValue& list)
{
    list.Clear();
    Json::Value root;
    if (!Reader().Parse(text, root) || !root.isArray())
        return false;
    for (Json::ArrayIndex i = 0; i < root.size(); ++i)
        ConvertV8ArgumentsToList(list, i, root[i]);
    return true;
}
