#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <json/value.h>

#include "foundation/JsonSerializable.h"
#include "template/OVDateRangePosition_Auto.h"
#include "template/OVDateRangeProperty.h"
#include "template/OVRangePosition.h"

struct OVDocumentError;
class XmlElement;
template <class Part>
struct RangePartForms;

// A date on a date range property. Its file forms are the date's own (timestamp and precision);
// the reader is given the property, whose calendar computes the parts.
class OVDateRangePosition : public OVDateRangePosition_Auto, public JsonSerializable, public OVRangePosition {
public:
    // Null with the date reader's code and message ("Date without timestamp", code 3).
    static std::unique_ptr<OVDateRangePosition> FromJson(const Json::Value& value, OVDateRangeProperty* rangeProperty,
                                                         int32_t fileVersion, OVDocumentError& error);
    // The same, made in one heap block with its owners' count (a range value's reader).
    static std::shared_ptr<OVDateRangePosition> SharedFromJson(const Json::Value& value,
                                                               OVDateRangeProperty* rangeProperty, int32_t fileVersion,
                                                               OVDocumentError& error);
    // Null with code 4 when "Value" is missing or not a date.
    static std::unique_ptr<OVDateRangePosition> FromXml(const XmlElement& element, OVDateRangeProperty* rangeProperty,
                                                        int32_t fileVersion, OVDocumentError& error);

    // The date itself; GetValue is the interface's ordering number (the timestamp).
    const OVDate& GetDate() const { return value; }

    std::unique_ptr<XmlElement> ToXml(const std::string& documentPath) const override;
    Json::Value ToJson(const std::string& documentPath) const override;
    void WriteStyledJson(StyledJsonWriter& writer) const override;
    int64_t GetValue() const override { return value.timestamp; }
    int32_t GetPrecision() const override { return value.precision; }
    OVDateRangeProperty* GetRangeProperty() const override { return rangeProperty; }
    void SetUndoManager(UndoManager* manager) override { UndoHook::SetUndoManager(manager); }
    void ToUIJson(Json::Value& object) const override;

    // Only this class's readers can make one for make_shared.
    struct MadeHere {
        explicit MadeHere() = default;
    };
    explicit OVDateRangePosition(MadeHere) {}

private:
    friend class OVDateRangePosition_Auto;
    OVDateRangePosition() = default;
    template <class Part>
    friend struct RangePartForms;
    // What both JSON readers read: the date, or none with the error set.
    static std::optional<OVDate> ReadJsonAmount(const Json::Value& value, OVDateRangeProperty* rangeProperty,
                                                OVDocumentError& error);
};
