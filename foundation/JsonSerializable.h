#pragma once

#include <json/value.h>

// Writer interface of the model objects that have a JSON form. storedJson is the object as
// last read (or null for an object made in memory); ToJson writes the class's own keys into
// it and returns a copy, so members a reader does not know survive a load and save.
class JsonSerializable {
public:
    virtual ~JsonSerializable() = default;

    virtual Json::Value ToJson() = 0;

protected:
    JsonSerializable() = default;
    JsonSerializable(const JsonSerializable&) = default;
    JsonSerializable& operator=(const JsonSerializable&) = default;

    Json::Value storedJson;
};
