#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "foundation/JsonSerializable.h"
#include "template/OVDateRangeProperty_Auto.h"
#include "template/OVRangeProperty.h"

struct OVDocumentError;
class OVDateRangePosition;
class OVLoadingTimeline;
class XmlElement;

// The range property whose positions are dates of the calendar it owns ("Date" in most
// templates). Every operation delegates to the calendar; the zoom levels are stored as words
// and turned into seconds per pixel by the calendar each time they are asked for (an unknown
// word counts as "second").
class OVDateRangeProperty : public OVDateRangeProperty_Auto, public JsonSerializable, public OVRangeProperty {
public:
    // The computer's local date and time, as GetNowPosition reads it.
    struct LocalDateTime {
        int64_t year = 1;
        int32_t month = 1;
        int32_t day = 1;
        int32_t hour = 0;
        int32_t minute = 0;
        int32_t second = 0;
    };
    using LocalClock = LocalDateTime (*)();
    // Test seam: GetNowPosition reads `clock` in place of the computer's clock; null restores it.
    static void SetLocalClock(LocalClock clock);

    // JSON: null with code 3 when "guid" or the calendar is missing or the calendar unreadable.
    // XML: null with code 4 when the identity, "Name", "Calendar" or "IsMandatory" is missing or
    // the calendar unreadable; a "GUID" that reads as the null Guid counts as absent.
    static std::unique_ptr<OVDateRangeProperty> FromJson(const Json::Value& object, OVLoadingTimeline* timeline,
                                                         int32_t fileVersion, OVDocumentError& error);
    static std::unique_ptr<OVDateRangeProperty> FromXml(const XmlElement& element, OVLoadingTimeline* timeline,
                                                        int32_t fileVersion, OVDocumentError& error);

    // The present moment on this property's calendar, in its last era; a month or day the
    // calendar does not have becomes 1.
    std::unique_ptr<OVRangePosition> GetNowPosition() const;

    std::unique_ptr<XmlElement> ToXml(const std::string& documentPath) const override;
    // The document path goes on to the calendar's writer.
    Json::Value ToJson(const std::string& documentPath) const override;
    const std::string& GetName() const override { return name; }
    Guid GetId() const override { return id; }
    std::string GetType() const override { return "date"; }
    bool IsGregorian() const override;
    bool IsAbsolute() const override;
    int32_t GetSortOrder() const override { return sortOrder; }
    double GetDefaultUnitScale() const override;
    double GetMinUnitScale() const override;
    double GetMaxUnitScale() const override;
    void UpdateTickFormats(double unitScale, int32_t pixelStep, TickFormats& out) const override;

    std::unique_ptr<OVRangeValue> CreateRangeValue(std::unique_ptr<OVRangePosition> start,
                                                   std::unique_ptr<OVRangeSpan> span,
                                                   double maxUnitScale) const override;
    // An end before the start is replaced by a copy of the start (a zero span).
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

    // Null unless the calendar's typed-date parser accepts the text as a valid date.
    std::unique_ptr<OVRangePosition> ParsePosition(const std::string& text) const override;
    // The instant that ends the period the text names ("2012": 1 January 2013); null as above.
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
    // AddSpan's date, for a range value that keeps its end in place.
    OVDate DateAfterSpan(const OVRangePosition& position, const OVRangeSpan& span) const;
    std::unique_ptr<OVRangePosition> CopyPosition(const OVRangePosition& position) const override;
    std::unique_ptr<OVRangePosition> FloorToSpan(const OVRangePosition& position,
                                                 const OVRangeSpan& span) const override;
    std::unique_ptr<OVRangeSpan> SpanBetween(const OVRangePosition& a, const OVRangePosition& b) const override;
    // Parts finer than the coarser of the two precisions become 0; years are always kept.
    std::unique_ptr<OVRangeSpan> SpanBetweenAtPrecision(const OVRangePosition& a,
                                                        const OVRangePosition& b) const override;
    std::unique_ptr<OVRangeSpan> UnitSpan(int32_t precision) const override;
    std::unique_ptr<OVRangeSpan> SpanFromAmount(int64_t amount, int32_t precision) const override;
    std::unique_ptr<OVRangeSpan> SpanFromParts(const std::vector<RangeSpanPart>& parts) const override;
    // Counted from the position to timestamp 0: positive before it, negative after it.
    int64_t StepIndex(const OVRangePosition& position, const OVRangeSpan& span) const override;

    void SetUndoManager(UndoManager* manager) override { OVDateRangeProperty_Auto::SetUndoManager(manager); }
    void RefreshDateFormats() override;
    void SetId(const Guid& value) override { OVDateRangeProperty_Auto::SetId(value); }
    void SetName(const std::string& value) override { OVDateRangeProperty_Auto::SetName(value); }
    void SetSortOrder(int32_t value) override { OVDateRangeProperty_Auto::SetSortOrder(value); }

private:
    friend class OVDateRangeProperty_Auto;
    OVDateRangeProperty() = default;

    // The calendar, or the default calendar for a property made without one.
    const OVCalendar& Calendar() const;
    std::unique_ptr<OVDateRangePosition> MakePosition(const OVDate& date) const;
};
