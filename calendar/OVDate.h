#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <json/value.h>

class OVCalendar;
class StyledJsonWriter;
class XmlElement;
struct OVDocumentError;

// Precision codes shared by dates, durations and the range properties. A date of code 4 (a
// one-week floor, a typed week) is written with the word "week" and read back as 4, so a save
// does not turn it into a second-precise date; older readers take the unknown word as 8.
enum OVDatePrecision : int32_t {
    OVDatePrecisionYear = 2,
    OVDatePrecisionMonth = 3,
    OVDatePrecisionWeek = 4,
    OVDatePrecisionDay = 5,
    OVDatePrecisionHour = 6,
    OVDatePrecisionMinute = 7,
    OVDatePrecisionSecond = 8,
};

// One point in time of a calendar. The timestamp is the truth; the parts beside it are a cache
// of what the calendar's conversion gives for it, meaningful only in that calendar. A date
// carries no pointer to its calendar: whoever reads or formats it supplies the calendar.
class OVDate {
public:
    OVDate() = default;
    OVDate(int64_t timestamp, int32_t eraIndex, int64_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
           int32_t second, int32_t weekday, OVDatePrecision precision);
    OVDate(const OVDate&) = default;
    OVDate& operator=(const OVDate&) = default;
    virtual ~OVDate() = default;

    // The forms hold only the timestamp and the precision; reading computes the parts again in
    // the given calendar. A reader that fails sets the record's code and message (3 for JSON, 4
    // for XML) and returns the default date. A JSON "timestamp" of the wrong type throws
    // Json::LogicError for the document loader.
    static OVDate FromJson(const Json::Value& value, const OVCalendar& calendar, OVDocumentError& error);
    // Either the precision word as attribute "Precision" and the timestamp as text, or child
    // elements "Timestamp" and "Precision" (the numeric code). The element's name is not read.
    static OVDate FromXml(const XmlElement& element, const OVCalendar& calendar, OVDocumentError& error);
    Json::Value ToJson() const;
    // ToJson's object written straight to `writer`.
    void WriteStyledJson(StyledJsonWriter& writer) const;
    virtual std::unique_ptr<XmlElement> ToXml() const;

    // "year", "month", "week", "day", "hour", "minute", "second"; codes without a word give
    // "second", and words outside the list read as 8. Case-sensitive.
    static const char* PrecisionWord(OVDatePrecision precision);
    static OVDatePrecision PrecisionFromWord(std::string_view word);

    int64_t timestamp = 0;
    int32_t eraIndex = 1;
    int64_t year = 1;
    int32_t month = 1;
    int32_t day = 1;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t weekday = 0;
    OVDatePrecision precision = OVDatePrecisionSecond;
};
