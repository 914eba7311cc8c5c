#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <json/value.h>

#include "foundation/JsonSerializable.h"
#include "template/OVDateRangeSpan_Auto.h"
#include "template/OVRangeSpan.h"

struct OVDocumentError;
class OVRangePropertyLookup;
class XmlElement;
template <class Part>
struct RangePartForms;

// A duration on a date range property: the calendar's seven-part time span.
class OVDateRangeSpan : public OVDateRangeSpan_Auto, public JsonSerializable, public OVRangeSpan {
public:
    // The template is not needed by spans; it stands where the readers take the timeline.
    static std::unique_ptr<OVDateRangeSpan> FromJson(const Json::Value& value,
                                                     const OVRangePropertyLookup* rangeProperties, int32_t fileVersion,
                                                     OVDocumentError& error);
    // The same, made in one heap block with its owners' count (a range value's reader).
    static std::shared_ptr<OVDateRangeSpan> SharedFromJson(const Json::Value& value,
                                                           const OVRangePropertyLookup* rangeProperties,
                                                           int32_t fileVersion, OVDocumentError& error);
    // Null with code 4 when "Value" is missing or not a time span.
    static std::unique_ptr<OVDateRangeSpan> FromXml(const XmlElement& element,
                                                    const OVRangePropertyLookup* rangeProperties, int32_t fileVersion,
                                                    OVDocumentError& error);
    // The page's array of {"precision", "value"}: codes 2 to 8 set years to seconds, a later
    // entry of a code replacing an earlier one; other codes and malformed entries are ignored.
    static std::unique_ptr<OVDateRangeSpan> FromUIJson(const Json::Value& array);

    // The part a precision code (2 years ... 8 seconds) stands for; null for other codes.
    static int64_t* PartOf(OVTimeSpan& span, int32_t precision);

    std::unique_ptr<XmlElement> ToXml(const std::string& documentPath) const override;
    Json::Value ToJson(const std::string& documentPath) const override;
    void WriteStyledJson(StyledJsonWriter& writer) const override;
    void SetUndoManager(UndoManager* manager) override { UndoHook::SetUndoManager(manager); }
    // One entry per non-zero part, years first; a zero span gives {"precision": 2, "value": 0}.
    void AppendUIJson(Json::Value& array) const override;
    bool IsZero() const override { return value == OVTimeSpan(); }

    // Only this class's readers can make one for make_shared.
    struct MadeHere {
        explicit MadeHere() = default;
    };
    explicit OVDateRangeSpan(MadeHere) {}

private:
    friend class OVDateRangeSpan_Auto;
    OVDateRangeSpan() = default;
    template <class Part>
    friend struct RangePartForms;
    // What both JSON readers read: the time span, or none with the error set.
    static std::optional<OVTimeSpan> ReadJsonAmount(const Json::Value& value,
                                                    const OVRangePropertyLookup* rangeProperties,
                                                    OVDocumentError& error);
};
