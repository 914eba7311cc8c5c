#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "foundation/JsonSerializable.h"
#include "template/OVIntegerRangeProperty_Auto.h"
#include "template/OVRangeProperty.h"

struct OVDocumentError;
class OVIntegerRangePosition;
class OVLoadingTimeline;
class XmlElement;

// The range property whose positions are plain signed 64-bit numbers: a number line, chapters,
// episodes. Integer arithmetic and decimal text (patterns are ignored, and typed numbers are
// read without the locale); operations that only make sense for dates answer neutrally.
class OVIntegerRangeProperty : public OVIntegerRangeProperty_Auto, public JsonSerializable, public OVRangeProperty {
public:
    // JSON: null with code 3 when "guid" is missing. XML: null with code 4 when the identity,
    // "Name" or "IsMandatory" is missing; a "GUID" that reads as the null Guid counts as absent.
    // The file version is not used.
    static std::unique_ptr<OVIntegerRangeProperty> FromJson(const Json::Value& object, OVLoadingTimeline* timeline,
                                                            int32_t fileVersion, OVDocumentError& error);
    static std::unique_ptr<OVIntegerRangeProperty> FromXml(const XmlElement& element, OVLoadingTimeline* timeline,
                                                           int32_t fileVersion, OVDocumentError& error);

    std::unique_ptr<XmlElement> ToXml(const std::string& documentPath) const override;
    Json::Value ToJson(const std::string& documentPath) const override;
    const std::string& GetName() const override { return name; }
    Guid GetId() const override { return id; }
    std::string GetType() const override { return "integer"; }
    bool IsGregorian() const override { return false; }
    bool IsAbsolute() const override { return false; }
    int32_t GetSortOrder() const override { return sortOrder; }
    double GetDefaultUnitScale() const override { return defaultUnitScale; }
    double GetMinUnitScale() const override { return minUnitScale; }
    double GetMaxUnitScale() const override { return maxUnitScale; }
    void UpdateTickFormats(double unitScale, int32_t pixelStep, TickFormats& out) const override;

    std::unique_ptr<OVRangeValue> CreateRangeValue(std::unique_ptr<OVRangePosition> start,
                                                   std::unique_ptr<OVRangeSpan> span,
                                                   double maxUnitScale) const override;
    // The span is end - start, negative when the end lies before the start.
    std::unique_ptr<OVRangeValue> CreateRangeValueFromEnd(std::unique_ptr<OVRangePosition> start,
                                                          std::unique_ptr<OVRangePosition> end,
                                                          double maxUnitScale) const override;
    std::unique_ptr<OVRangePosition> PositionFromValue(int64_t value, int32_t precision) const override;
    std::unique_ptr<OVRangeSpan> SpanFromValue(int64_t value) const override;
    std::unique_ptr<OVRangeValue> CreateRangeValueFromValues(int64_t start, int64_t span) const override;
    std::unique_ptr<OVRangePosition> PositionAtPixel(int64_t pixel) const override;
    std::unique_ptr<OVRangeValue> CreateRangeValueAtPixel(int64_t pixel) const override;

    std::string FormatPositionWithPattern(const OVRangePosition& position, const std::string& pattern) const override;
    std::string FormatPosition(const OVRangePosition& position) const override;
    std::string FormatEndWithPattern(const OVRangeValue& value, const std::string& pattern) const override;
    std::string FormatEnd(const OVRangeValue& value) const override;
    std::string FormatSpan(const OVRangeSpan& span) const override;
    std::string FormatSpanShort(const OVRangeSpan& span) const override;
    std::string FormatSpanShortest(const OVRangeSpan& span) const override;
    std::string FormatRangeValueWithPattern(const OVRangeValue& value, const std::string& pattern) const override;
    std::string FormatRangeValue(const OVRangeValue& value) const override;

    // Base-10 signed 64-bit text: leading white space and one sign, digits up to the first other
    // character; no digits or out of range give 0. Never null, never the locale's digits.
    static int64_t ParseNumber(const std::string& text);
    std::unique_ptr<OVRangePosition> ParsePosition(const std::string& text) const override;
    std::unique_ptr<OVRangePosition> ParseEndPosition(const std::string& text) const override;
    std::unique_ptr<OVRangeSpan> ParseSpan(const std::string& text) const override;
    std::unique_ptr<OVRangeSpan> ParseSpanText(const std::string& text) const override;
    ParseCandidate ParsePositionCandidate(const std::string& text, int32_t cursor, bool option) const override;
    std::vector<ParseCandidate> ParseSpanCandidates(const std::string& text, int32_t cursor,
                                                    TypedPartLocation& edit) const override;
    std::unique_ptr<OVRangeSpan> SpanFromJson(const Json::Value& value) const override;
    TypedPartLocation CompleteEntry(const std::string& text, int32_t cursor, int32_t year, int32_t month,
                                    int32_t day) const override;
    TypedPartLocation StepEntryField(const std::string& text, int32_t cursor, int32_t amount) const override;
    TypedPartLocation StepEntryValue(const std::string& text, int32_t cursor, int32_t amount) const override;
    TypedPartLocation SelectNextEntryField(const std::string& text, int32_t cursor) const override;
    TypedPartLocation SelectPreviousEntryField(const std::string& text, int32_t cursor) const override;

    std::unique_ptr<OVRangePosition> AddSpan(const OVRangePosition& position, const OVRangeSpan& span) const override;
    // AddSpan's number, for a range value that keeps its end in place.
    int64_t NumberAfterSpan(const OVRangePosition& position, const OVRangeSpan& span) const;
    std::unique_ptr<OVRangePosition> CopyPosition(const OVRangePosition& position) const override;
    // value - (value rem amount): negative values move toward zero. An amount of 0 gives a copy.
    std::unique_ptr<OVRangePosition> FloorToSpan(const OVRangePosition& position,
                                                 const OVRangeSpan& span) const override;
    std::unique_ptr<OVRangeSpan> SpanBetween(const OVRangePosition& a, const OVRangePosition& b) const override;
    std::unique_ptr<OVRangeSpan> SpanBetweenAtPrecision(const OVRangePosition& a,
                                                        const OVRangePosition& b) const override;
    std::unique_ptr<OVRangeSpan> UnitSpan(int32_t precision) const override;
    std::unique_ptr<OVRangeSpan> SpanFromAmount(int64_t amount, int32_t precision) const override;
    // The first part's amount; no parts give a zero span.
    std::unique_ptr<OVRangeSpan> SpanFromParts(const std::vector<RangeSpanPart>& parts) const override;
    // value / amount, truncated toward zero; an amount of 0 gives 0, INT64_MIN / -1 saturates.
    int64_t StepIndex(const OVRangePosition& position, const OVRangeSpan& span) const override;

    void SetUndoManager(UndoManager* manager) override { OVIntegerRangeProperty_Auto::SetUndoManager(manager); }
    void RefreshDateFormats() override {}
    void SetId(const Guid& value) override { OVIntegerRangeProperty_Auto::SetId(value); }
    void SetName(const std::string& value) override { OVIntegerRangeProperty_Auto::SetName(value); }
    void SetSortOrder(int32_t value) override { OVIntegerRangeProperty_Auto::SetSortOrder(value); }

private:
    friend class OVIntegerRangeProperty_Auto;
    OVIntegerRangeProperty() = default;

    std::unique_ptr<OVIntegerRangePosition> MakePosition(int64_t number) const;
};
