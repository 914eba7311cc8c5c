#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <json/value.h>

#include "foundation/JsonSerializable.h"
#include "template/OVIntegerRangePosition_Auto.h"
#include "template/OVIntegerRangeProperty.h"
#include "template/OVRangePosition.h"

struct OVDocumentError;
class XmlElement;
template <class Part>
struct RangePartForms;

// A number on an integer range property.
class OVIntegerRangePosition : public OVIntegerRangePosition_Auto, public JsonSerializable, public OVRangePosition {
public:
    // A bare number that fits 64 bits (a whole real number too) or an object with a "value";
    // anything else: code 2, "integer range position has invalid value", null.
    static std::unique_ptr<OVIntegerRangePosition> FromJson(const Json::Value& value,
                                                            OVIntegerRangeProperty* rangeProperty, int32_t fileVersion,
                                                            OVDocumentError& error);
    // The same, made in one heap block with its owners' count (a range value's reader).
    static std::shared_ptr<OVIntegerRangePosition> SharedFromJson(const Json::Value& value,
                                                                  OVIntegerRangeProperty* rangeProperty,
                                                                  int32_t fileVersion, OVDocumentError& error);
    // Null with code 4 when "Value" is missing.
    static std::unique_ptr<OVIntegerRangePosition> FromXml(const XmlElement& element,
                                                           OVIntegerRangeProperty* rangeProperty, int32_t fileVersion,
                                                           OVDocumentError& error);
    // The number a JSON value holds when it is a 64-bit integer or a whole real number in range.
    static bool ReadJsonNumber(const Json::Value& value, int64_t& number);

    std::unique_ptr<XmlElement> ToXml(const std::string& documentPath) const override;
    // {"value": number}.
    Json::Value ToJson(const std::string& documentPath) const override;
    void WriteStyledJson(StyledJsonWriter& writer) const override;
    int64_t GetValue() const override { return value; }
    int32_t GetPrecision() const override { return 0; }
    OVIntegerRangeProperty* GetRangeProperty() const override { return rangeProperty; }
    void SetUndoManager(UndoManager* manager) override { UndoHook::SetUndoManager(manager); }
    void ToUIJson(Json::Value& object) const override;

    // Only this class's readers can make one for make_shared.
    struct MadeHere {
        explicit MadeHere() = default;
    };
    explicit OVIntegerRangePosition(MadeHere) {}

private:
    friend class OVIntegerRangePosition_Auto;
    OVIntegerRangePosition() = default;
    template <class Part>
    friend struct RangePartForms;
    // What both JSON readers read: the number, or none with the error set.
    static std::optional<int64_t> ReadJsonAmount(const Json::Value& value, OVIntegerRangeProperty* rangeProperty,
                                                 OVDocumentError& error);
};
