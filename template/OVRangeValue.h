#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <json/value.h>

struct OVDocumentError;
class OVRangePosition;
class OVRangeProperty;
class OVRangePropertyLookup;
class OVRangeSpan;
class ChangeNotifier;
class StyledJsonWriter;
class UndoManager;
class XmlElement;

// An event's extent on one range property: a start position, a span and the end derived from
// them. The value owns its position and span (shared, so that undo actions keep replaced ones
// alive) and its end alone. Its position and span always belong to its own range property.
class OVRangeValue {
public:
    virtual ~OVRangeValue() = default;

    virtual std::unique_ptr<XmlElement> ToXml(const std::string& documentPath) const = 0;
    virtual Json::Value ToJson(const std::string& documentPath) const = 0;
    // ToJson's object written straight to `writer`.
    virtual void WriteStyledJson(StyledJsonWriter& writer, const std::string& documentPath) const = 0;
    // Also hands the manager to the position and the span.
    virtual void SetUndoManager(UndoManager* manager) = 0;
    virtual OVRangeProperty* GetRangeProperty() const = 0;
    virtual OVRangePosition* GetPosition() const = 0;
    // Start plus span as last computed; recomputed whenever the position or span is replaced.
    virtual OVRangePosition* GetEndPosition() const = 0;
    virtual OVRangeSpan* GetSpan() const = 0;
    // The setters take ownership; the object must be of the value's own kind.
    virtual void SetPosition(std::unique_ptr<OVRangePosition> value) = 0;
    // Sets the span from the start to `value`; `value` itself is discarded and the end reported
    // afterwards is the recomputed start plus span.
    virtual void SetEndPosition(std::unique_ptr<OVRangePosition> value) = 0;
    virtual void SetSpan(std::unique_ptr<OVRangeSpan> value) = 0;
    // The stored "minimumZoom"; -1 when none was given.
    virtual double GetMaxUnitScale() const = 0;
    // The value's own notifier of position and span changes, reached without a cast across its
    // bases: an event takes it for each of its values as it loads.
    virtual ChangeNotifier& Notifier() = 0;

    // The page form: "position", "span" and "endPosition" (both forms share it).
    void ToUIJson(Json::Value& object) const;

    // Readers that choose the form by the range property's type. JSON: the property named by the
    // "rangeProperty" Guid, else the default range property; a lookup without any range
    // property gives code 3 "Range value without range property" and null. XML: the property
    // named by the "RangeProperty" child (code 4 when missing or unknown).
    static std::unique_ptr<OVRangeValue> FromJson(const Json::Value& object,
                                                  const OVRangePropertyLookup* rangeProperties, int32_t fileVersion,
                                                  OVDocumentError& error);
    // The same, each part made in one heap block with its owners' count (an event's reader).
    static std::shared_ptr<OVRangeValue> SharedFromJson(const Json::Value& object,
                                                        const OVRangePropertyLookup* rangeProperties,
                                                        int32_t fileVersion, OVDocumentError& error);
    static std::unique_ptr<OVRangeValue> FromXml(const XmlElement& element,
                                                 const OVRangePropertyLookup* rangeProperties, int32_t fileVersion,
                                                 OVDocumentError& error);

protected:
    // Shared by the JSON readers of both forms, given the "rangeProperty" member (null when absent
    // or null): the property it names, else the default one; null when the lookup has none.
    static OVRangeProperty* JsonRangeProperty(const Json::Value* member, const OVRangePropertyLookup* rangeProperties);
    // The "minimumZoom" member's number (null when absent); -1 when absent or not a number.
    static double JsonMaxUnitScale(const Json::Value* member);
    static constexpr const char* kNoRangePropertyMessage = "Range value without range property";
    // The property a JSON value is read against, of type "date" or "integer"; null after failing
    // `error` when there is none or it has another type.
    static OVRangeProperty* JsonFormProperty(const Json::Value& object, const OVRangePropertyLookup* rangeProperties,
                                             OVDocumentError& error);

    OVRangeValue() = default;
    OVRangeValue(const OVRangeValue&) = default;
    OVRangeValue& operator=(const OVRangeValue&) = default;
};
