#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

class XmlElement;

namespace FLLibrary {

// The one dynamically typed value: a text with a type name beside it, or an array or a map of
// further values. Property values, preferences, user-interface state and sync dictionaries are
// all held in it. Converts to and from JSON and to and from the compact markup that dictionary
// files and templates embed.
class FLData {
public:
    using Array = std::vector<FLData>;
    using Map = std::map<std::string, FLData>;

    // Values read from JSON or markup are nested at most this deep; deeper containers are cut
    // off (read as empty), so hostile input cannot exhaust the stack in the readers, in the
    // copies or in the destructor. The markup writer leaves out containers below this depth.
    // The limit is set by the XML reader: tinyxml2 refuses documents nested deeper than 100
    // elements, and each level of a map takes three ("Map", "MapItem", "value"), so a deeper
    // value would be saved into a file that can no longer be opened, with everything else in it.
    static constexpr int kMaxDepth = 24;

    FLData();
    FLData(const std::string& text);
    FLData(std::string&& text);
    FLData(const char* text);
    FLData(int number);
    FLData(unsigned int number);
    FLData(long number);
    FLData(long long number);
    FLData(double number);
    FLData(bool flag);
    FLData(const Array& elements);
    FLData(const Map& items);
    FLData(Array&& elements);
    FLData(Map&& items);
    ~FLData();

    FLData(const FLData& other);
    FLData(FLData&&) noexcept = default;
    FLData& operator=(const FLData& other);
    FLData& operator=(FLData&&) noexcept = default;

    std::string GetValue() const { return value; }
    std::string GetType() const { return type; }
    void SetType(const std::string& type) { this->type = type; }
    bool HasValue() const { return set; }

    Array GetArray() const { return ArrayRef(); }
    Map GetMap() const { return MapRef(); }
    void SetMap(const Map& items);

    // Read-only views for callers that walk large values without copying them.
    const std::string& ValueRef() const { return value; }
    const std::string& TypeRef() const { return type; }
    const Array& ArrayRef() const { return containers ? containers->array : EmptyArray(); }
    const Map& MapRef() const { return containers ? containers->map : EmptyMap(); }

    // Number readers of the value text; they never fail and do not depend on the locale.
    int32_t GetInt() const;
    int64_t GetInt64() const;
    float GetFloat() const;
    double GetDouble() const;
    bool GetBool() const;

    // Compares the value texts only: type names, arrays and maps are not compared.
    bool operator==(const FLData& other) const { return value == other.value; }
    bool operator!=(const FLData& other) const { return !(*this == other); }

    Json::Value ToJson() const;
    Json::Value ToJsonScalar() const;
    static FLData FromJson(const Json::Value& json);
    static FLData FromJsonArray(const Json::Value& json);
    static FLData FromJsonObject(const Json::Value& json);

    // True when ToMarkup writes the whole value: no container lies deeper than kMaxDepth.
    bool FitsMarkup() const;
    std::string ToMarkup() const;
    // Appends the markup to out; the writers of large dictionaries use it to avoid copies.
    void AppendMarkup(std::string& out) const;
    static FLData FromArrayMarkup(const XmlElement& element);
    static FLData FromMapMarkup(const XmlElement& element);

    // The same readers, but they report input nested deeper than kMaxDepth instead of cutting
    // it off: they return false and leave out in an unspecified state.
    static bool FromJsonChecked(const Json::Value& json, FLData& out);
    static bool FromMarkupChecked(const XmlElement& element, const std::string& type, FLData& out);

private:
    // Most values are texts: the room for elements and items is made only for a container.
    struct Containers {
        Array array;
        Map map;
    };
    static const Array& EmptyArray();
    static const Map& EmptyMap();

    std::string value;
    std::string type;
    std::unique_ptr<Containers> containers;
    // Last, so that a holder can put a small member of its own in the padding after it.
    bool set = false;
};

}  // namespace FLLibrary
