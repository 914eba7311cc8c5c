#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <json/value.h>

#include "foundation/JsonSerializable.h"
#include "template/OVIntegerRangeSpan_Auto.h"
#include "template/OVRangeSpan.h"

struct OVDocumentError;
class OVRangePropertyLookup;
class XmlElement;
template <class Part>
struct RangePartForms;

// A length on an integer range property.
class OVIntegerRangeSpan : public OVIntegerRangeSpan_Auto, public JsonSerializable, public OVRangeSpan {
public:
    // A bare number that fits 64 bits; anything else: code 4, "integer range position has
    // invalid value" (the position's text), null.
    static std::unique_ptr<OVIntegerRangeSpan> FromJson(const Json::Value& value,
                                                        const OVRangePropertyLookup* rangeProperties,
                                                        int32_t fileVersion, OVDocumentError& error);
    // The same, made in one heap block with its owners' count (a range value's reader).
    static std::shared_ptr<OVIntegerRangeSpan> SharedFromJson(const Json::Value& value,
                                                              const OVRangePropertyLookup* rangeProperties,
                                                              int32_t fileVersion, OVDocumentError& error);
    // Null with code 4 when "Value" is missing.
    static std::unique_ptr<OVIntegerRangeSpan> FromXml(const XmlElement& element,
                                                       const OVRangePropertyLookup* rangeProperties,
                                                       int32_t fileVersion, OVDocumentError& error);
    // The "value" of the array's first entry; 0 for an empty array or an unreadable entry.
    static std::unique_ptr<OVIntegerRangeSpan> FromUIJson(const Json::Value& array);

    std::unique_ptr<XmlElement> ToXml(const std::string& documentPath) const override;
    // The bare number.
    Json::Value ToJson(const std::string& documentPath) const override;
    void WriteStyledJson(StyledJsonWriter& writer) const override;
    void SetUndoManager(UndoManager* manager) override { UndoHook::SetUndoManager(manager); }
    // Exactly one entry {"precision": 0, "value": number}, also for 0.
    void AppendUIJson(Json::Value& array) const override;
    bool IsZero() const override { return value == 0; }

    // Only this class's readers can make one for make_shared.
    struct MadeHere {
        explicit MadeHere() = default;
    };
    explicit OVIntegerRangeSpan(MadeHere) {}

private:
    friend class OVIntegerRangeSpan_Auto;
    OVIntegerRangeSpan() = default;
    template <class Part>
    friend struct RangePartForms;
    // What both JSON readers read: the number, or none with the error set.
    static std::optional<int64_t> ReadJsonAmount(const Json::Value& value, const OVRangePropertyLookup* rangeProperties,
                                                 OVDocumentError& error);
};
