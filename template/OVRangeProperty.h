#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

#include "calendar/TypedDate.h"
#include "foundation/Guid.h"
#include "template/OVRangeSpan.h"

struct OVDocumentError;
class OVLoadingTimeline;
class OVRangePosition;
class OVRangeValue;
class UndoManager;
class XmlElement;

// Label steps and patterns of the axis at one zoom; the property owns one and rebuilds it on
// every SetUnitScale. Integer ranges leave the patterns empty.
struct TickFormats {
    std::unique_ptr<OVRangeSpan> majorStep;
    std::unique_ptr<OVRangeSpan> minorStep;
    std::string majorPattern;
    std::string minorPattern;
};

// One candidate of the typed-entry parsers.
struct ParseCandidate {
    bool flag = false;
    int64_t value = 0;
    std::string text;
    int32_t selectionStart = 0;
    int32_t selectionLength = 0;
    std::string displayText;
    std::vector<std::pair<int32_t, int32_t>> pairs;
    int32_t precision = 0;
};

// One part of a span built by SpanFromParts: an amount in the unit of a precision code.
struct RangeSpanPart {
    int64_t amount = 0;
    int32_t precision = 0;
};

// An axis of a timeline, as everything above the template uses it: a date range
// (`OVDateRangeProperty`) or an integer range (`OVIntegerRangeProperty`). It is the factory of
// every position, span and range value of its kind and the place where typed text becomes a
// position or span and back. Positions, spans and values passed in are borrowed unless an
// operation says it takes them, must be of the property's own kind, and everything returned is
// new and owned by the caller.
class OVRangeProperty {
public:
    virtual ~OVRangeProperty();

    virtual std::unique_ptr<XmlElement> ToXml(const std::string& documentPath) const = 0;
    virtual Json::Value ToJson(const std::string& documentPath) const = 0;
    virtual const std::string& GetName() const = 0;
    virtual Guid GetId() const = 0;
    // "date" or "integer".
    virtual std::string GetType() const = 0;
    virtual bool IsGregorian() const = 0;
    virtual bool IsAbsolute() const = 0;
    virtual int32_t GetSortOrder() const = 0;
    // Zoom levels: seconds per pixel on a date range, units per pixel on an integer range.
    virtual double GetDefaultUnitScale() const = 0;
    virtual double GetMinUnitScale() const = 0;
    virtual double GetMaxUnitScale() const = 0;
    // Fills `out` for labels every `pixelStep` pixels at `unitScale`; its old steps are released.
    virtual void UpdateTickFormats(double unitScale, int32_t pixelStep, TickFormats& out) const = 0;

    // Range values; the values take the position, span or end given.
    virtual std::unique_ptr<OVRangeValue> CreateRangeValue(std::unique_ptr<OVRangePosition> start,
                                                           std::unique_ptr<OVRangeSpan> span,
                                                           double maxUnitScale) const = 0;
    virtual std::unique_ptr<OVRangeValue> CreateRangeValueFromEnd(std::unique_ptr<OVRangePosition> start,
                                                                  std::unique_ptr<OVRangePosition> end,
                                                                  double maxUnitScale) const = 0;
    virtual std::unique_ptr<OVRangePosition> PositionFromValue(int64_t value, int32_t precision) const = 0;
    virtual std::unique_ptr<OVRangeSpan> SpanFromValue(int64_t value) const = 0;
    // Start and span as values; maximum unit scale -1.
    virtual std::unique_ptr<OVRangeValue> CreateRangeValueFromValues(int64_t start, int64_t span) const = 0;

    // Pixels of the timeline view at the current unit scale. A unit scale of 0 (not yet set, or
    // set so by an old file), below 0 or NaN counts as the default unit scale; both conversions
    // saturate at the 64-bit limits.
    virtual std::unique_ptr<OVRangePosition> PositionAtPixel(int64_t pixel) const = 0;
    virtual int64_t PixelOfPosition(const OVRangePosition& position) const;
    // Position as PositionAtPixel, zero span, maximum unit scale -1.
    virtual std::unique_ptr<OVRangeValue> CreateRangeValueAtPixel(int64_t pixel) const = 0;

    // Texts.
    virtual std::string FormatPositionWithPattern(const OVRangePosition& position,
                                                  const std::string& pattern) const = 0;
    virtual std::string FormatPosition(const OVRangePosition& position) const = 0;
    virtual std::string FormatEndWithPattern(const OVRangeValue& value, const std::string& pattern) const = 0;
    virtual std::string FormatEnd(const OVRangeValue& value) const = 0;
    virtual std::string FormatSpan(const OVRangeSpan& span) const = 0;
    virtual std::string FormatSpanShort(const OVRangeSpan& span) const = 0;
    virtual std::string FormatSpanShortest(const OVRangeSpan& span) const = 0;
    virtual std::string FormatRangeValueWithPattern(const OVRangeValue& value, const std::string& pattern) const = 0;
    virtual std::string FormatRangeValue(const OVRangeValue& value) const = 0;

    // Typed text. ParsePosition and ParseEndPosition are null when a date range does not accept
    // the text; an integer range never fails (0).
    virtual std::unique_ptr<OVRangePosition> ParsePosition(const std::string& text) const = 0;
    virtual std::unique_ptr<OVRangePosition> ParseEndPosition(const std::string& text) const = 0;
    virtual std::unique_ptr<OVRangeSpan> ParseSpan(const std::string& text) const = 0;
    virtual std::unique_ptr<OVRangeSpan> ParseSpanText(const std::string& text) const = 0;
    // Candidates of a date or duration field while it is typed; the cursor counts bytes.
    virtual ParseCandidate ParsePositionCandidate(const std::string& text, int32_t cursor, bool option) const = 0;
    virtual std::vector<ParseCandidate> ParseSpanCandidates(const std::string& text, int32_t cursor,
                                                            TypedPartLocation& edit) const = 0;
    // A span sent by the page as its page form.
    virtual std::unique_ptr<OVRangeSpan> SpanFromJson(const Json::Value& value) const = 0;
    // Editing a typed field: the new text and what to select in it.
    virtual TypedPartLocation CompleteEntry(const std::string& text, int32_t cursor, int32_t year, int32_t month,
                                            int32_t day) const = 0;
    virtual TypedPartLocation StepEntryField(const std::string& text, int32_t cursor, int32_t amount) const = 0;
    virtual TypedPartLocation StepEntryValue(const std::string& text, int32_t cursor, int32_t amount) const = 0;
    virtual TypedPartLocation SelectNextEntryField(const std::string& text, int32_t cursor) const = 0;
    virtual TypedPartLocation SelectPreviousEntryField(const std::string& text, int32_t cursor) const = 0;

    // Arithmetic.
    virtual std::unique_ptr<OVRangePosition> AddSpan(const OVRangePosition& position,
                                                     const OVRangeSpan& span) const = 0;
    virtual std::unique_ptr<OVRangePosition> CopyPosition(const OVRangePosition& position) const = 0;
    // The last step of the span at or before the position.
    virtual std::unique_ptr<OVRangePosition> FloorToSpan(const OVRangePosition& position,
                                                         const OVRangeSpan& span) const = 0;
    virtual std::unique_ptr<OVRangeSpan> SpanBetween(const OVRangePosition& a, const OVRangePosition& b) const = 0;
    virtual std::unique_ptr<OVRangeSpan> SpanBetweenAtPrecision(const OVRangePosition& a,
                                                                const OVRangePosition& b) const = 0;
    virtual std::unique_ptr<OVRangeSpan> UnitSpan(int32_t precision) const = 0;
    virtual std::unique_ptr<OVRangeSpan> SpanFromAmount(int64_t amount, int32_t precision) const = 0;
    virtual std::unique_ptr<OVRangeSpan> SpanFromParts(const std::vector<RangeSpanPart>& parts) const = 0;
    // How many span steps separate the position from value 0.
    virtual int64_t StepIndex(const OVRangePosition& position, const OVRangeSpan& span) const = 0;

    virtual void SetUndoManager(UndoManager* manager) = 0;
    virtual void RefreshDateFormats() = 0;
    virtual void SetId(const Guid& value) = 0;
    virtual void SetName(const std::string& value) = 0;
    virtual void SetSortOrder(int32_t value) = 0;

    // Stores the zoom and rebuilds the tick formats for labels every 200 pixels.
    void SetUnitScale(double value);
    double GetUnitScale() const { return unitScale; }
    const TickFormats& GetTickFormats() const { return tickFormats; }

    // Readers of the template: dispatch by the "type" key or "Type" element ("date" or
    // "integer", exact). Null with code 4 and a message when it is missing or another word; the
    // concrete reader's record passes through unchanged. `timeline` learns the Guids of
    // numbered XML properties; it may be null.
    static std::unique_ptr<OVRangeProperty> FromJson(const Json::Value& object, OVLoadingTimeline* timeline,
                                                     int32_t fileVersion, OVDocumentError& error);
    static std::unique_ptr<OVRangeProperty> FromXml(const XmlElement& element, OVLoadingTimeline* timeline,
                                                    int32_t fileVersion, OVDocumentError& error);

protected:
    OVRangeProperty() = default;
    OVRangeProperty(const OVRangeProperty&) = delete;
    OVRangeProperty& operator=(const OVRangeProperty&) = delete;

    // The value at a pixel: trunc(pixel x unit scale), saturated.
    int64_t ValueAtPixel(int64_t pixel) const;
    // The unit scale the pixel conversions divide by (see PositionAtPixel).
    double EffectiveUnitScale() const;
    // trunc(value) held within the 64-bit range; NaN gives 0.
    static int64_t SaturatingTrunc(double value);

    double unitScale = 0;
    TickFormats tickFormats;
};
