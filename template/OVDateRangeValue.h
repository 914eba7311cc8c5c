#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <json/value.h>

#include "foundation/ChangeNotifier.h"
#include "foundation/JsonSerializable.h"
#include "template/OVDateRangePosition.h"
#include "template/OVDateRangeSpan.h"
#include "template/OVDateRangeValue_Auto.h"
#include "template/OVRangeValue.h"

struct OVDocumentError;
class OVRangePropertyLookup;
class XmlElement;
template <class Form>
struct RangeValueForms;

// An event's extent on a date range property. It listens to its own position and span fields
// and recomputes its end (start plus span, by the property's calendar) whenever either is
// replaced; the end is never stored in a file.
class OVDateRangeValue : public OVDateRangeValue_Auto,
                         public JsonSerializable,
                         public OVRangeValue,
                         public ChangeListener {
public:
    // The property is the one "rangeProperty" names, else the template's default. Null with code
    // 3 when there is none or the position or span is missing or invalid, code 11 when the
    // property is not a date range. Keys the reader does not know are kept for the writer.
    static std::unique_ptr<OVDateRangeValue> FromJson(const Json::Value& object,
                                                      const OVRangePropertyLookup* rangeProperties, int32_t fileVersion,
                                                      OVDocumentError& error);
    // The same, with the value, its position and its span each made in one heap block with
    // their owners' count (an event's reader).
    static std::shared_ptr<OVDateRangeValue> SharedFromJson(const Json::Value& object,
                                                            const OVRangePropertyLookup* rangeProperties,
                                                            int32_t fileVersion, OVDocumentError& error);
    // The property is the one "RangeProperty" names. Null with code 4 for a missing or invalid
    // element, code 11 when the property is not a date range.
    static std::unique_ptr<OVDateRangeValue> FromXml(const XmlElement& element,
                                                     const OVRangePropertyLookup* rangeProperties, int32_t fileVersion,
                                                     OVDocumentError& error);

    ~OVDateRangeValue() override;

    using OVDateRangeValue_Auto::SetPosition;
    using OVDateRangeValue_Auto::SetSpan;

    std::unique_ptr<XmlElement> ToXml(const std::string& documentPath) const override;
    Json::Value ToJson(const std::string& documentPath) const override;
    void WriteStyledJson(StyledJsonWriter& writer, const std::string& documentPath) const override;
    void SetUndoManager(UndoManager* manager) override { OVDateRangeValue_Auto::SetUndoManager(manager); }
    OVDateRangeProperty* GetRangeProperty() const override { return rangeProperty; }
    OVDateRangePosition* GetPosition() const override { return position.get(); }
    OVRangePosition* GetEndPosition() const override { return hasEnd ? &end : nullptr; }
    OVDateRangeSpan* GetSpan() const override { return span.get(); }
    void SetPosition(std::unique_ptr<OVRangePosition> value) override;
    void SetEndPosition(std::unique_ptr<OVRangePosition> value) override;
    void SetSpan(std::unique_ptr<OVRangeSpan> value) override;
    double GetMaxUnitScale() const override { return maxUnitScale; }
    ChangeNotifier& Notifier() override { return *this; }

    // Starts listening to the position and span fields and computes the end.
    void DidLoad() override;
    void WillChange(void* owner, int32_t kind) override;
    void DidChange(void* owner, int32_t kind) override;
    void ObjectDestroyed(void* owner) override;

    // Only this class's readers can make one for make_shared.
    struct MadeHere {
        explicit MadeHere() = default;
    };
    explicit OVDateRangeValue(MadeHere) {}

private:
    friend class OVDateRangeValue_Auto;
    template <class Form>
    friend struct RangeValueForms;
    friend class OVRangeValue;
    OVDateRangeValue() = default;

    // The JSON readers against the property the caller has already found for the value, which
    // must be of this form's type.
    static std::unique_ptr<OVDateRangeValue> FromJsonWith(const Json::Value& object,
                                                          const OVRangePropertyLookup* rangeProperties,
                                                          OVRangeProperty* property, int32_t fileVersion,
                                                          OVDocumentError& error);
    static std::shared_ptr<OVDateRangeValue> SharedFromJsonWith(const Json::Value& object,
                                                                const OVRangePropertyLookup* rangeProperties,
                                                                OVRangeProperty* property, int32_t fileVersion,
                                                                OVDocumentError& error);

    // Start plus span, made with the value rather than in a heap block of its own; none without
    // a property, a position or a span. Nobody observes it, so it changes without notice.
    mutable OVDateRangePosition end{OVDateRangePosition::MadeHere()};
    bool hasEnd = false;
    // The value itself while it listens to its own notifier.
    void* observed = nullptr;
};
