#include "foundation/JsonText.h"

#include <exception>

#include <json/reader.h>

JsonTextReader::JsonTextReader() : JsonTextReader(Options()) {}

JsonTextReader::JsonTextReader(const Options& options)
{
    Json::CharReaderBuilder builder;
    builder["stackLimit"] = options.depthLimit;
    builder["collectComments"] = options.collectComments;
    builder["failIfExtra"] = options.failIfExtra;
    reader.reset(builder.newCharReader());
}

JsonTextReader::~JsonTextReader() = default;

bool JsonTextReader::Parse(std::string_view text, Json::Value& out, std::string* errors)
{
    std::string message;
    try {
        if (reader->parse(text.data(), text.data() + text.size(), &out, &message))
            return true;
    } catch (const std::exception& exception) {
        // The stack limit (Json::RuntimeError) and allocation failures.
        message = exception.what();
    }
    out = Json::Value();
    if (errors != nullptr)
        *errors = message;
    return false;
}

bool ParseJsonText(std::string_view text, Json::Value& out, std::string* errors)
{
    JsonTextReader reader;
    return reader.Parse(text, out, errors);
}
