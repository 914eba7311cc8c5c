#pragma once

#include <json/value.h>

#include <string>

// Writer interface of the model objects that have a JSON form. storedJson is the object as
// last read (or null for an object made in memory); ToJson writes the class's own keys into
// it and returns a copy, so members a reader does not know survive a load and save.
// Writing only refreshes that cache, so ToJson is const and the cache mutable. The document
// path is the file being written; objects pass it down unchanged, and external links rewrite
// their relative paths against it.
class JsonSerializable {
public:
    virtual ~JsonSerializable() = default;

    virtual Json::Value ToJson(const std::string& documentPath) const = 0;

protected:
    JsonSerializable() = default;
    JsonSerializable(const JsonSerializable&) = default;
    JsonSerializable& operator=(const JsonSerializable&) = default;

    mutable Json::Value storedJson;
};
