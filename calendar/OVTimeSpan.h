#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <json/value.h>

#include "calendar/OVDate.h"

struct OVDocumentError;
class StyledJsonWriter;
class XmlElement;

// A duration counted in calendar units, each on its own and never normalised: 90 minutes stay
// 90 minutes and a month is not a number of days. What it means in seconds depends on the
// calendar and the date it is added to (OVCalendar::AddSpan).
class OVTimeSpan {
public:
    OVTimeSpan() = default;
    OVTimeSpan(int64_t years, int64_t months, int64_t weeks, int64_t days, int64_t hours, int64_t minutes,
               int64_t seconds);
    OVTimeSpan(const OVTimeSpan&) = default;
    OVTimeSpan& operator=(const OVTimeSpan&) = default;
    virtual ~OVTimeSpan() = default;

    bool operator==(const OVTimeSpan&) const = default;

    // The finest unit that is not zero; years (2) also for the zero span.
    OVDatePrecision GetPrecision() const;

    // "1 year, 2 months, 3 days"; only the first unit shows its sign; "0 seconds" when zero.
    std::string ToString() const;
    // "1y 2m 3d"; months and minutes both use "m"; "0s" when zero.
    std::string ToShortString() const;
    // The first `count` units that are not zero, largest first; the others zero.
    OVTimeSpan LargestUnits(int32_t count) const;

    // Reads a typed duration ("3 weeks 2 days", "-90 min", "45"). Text without a number, or
    // with a number too large for 64 bits, gives the zero span and recognised false. Never
    // throws.
    static OVTimeSpan Parse(const std::string& text);
    static OVTimeSpan Parse(const std::string& text, bool& recognised);

    // Only the units that are not zero. Reading: a missing key is 0; a value of the wrong type
    // throws Json::LogicError, which the document loader reports.
    Json::Value ToJson() const;
    // ToJson's object written straight to `writer`.
    void WriteStyledJson(StyledJsonWriter& writer) const;
    static OVTimeSpan FromJson(const Json::Value& object);
    // The same for readers that report instead of throwing: a unit whose value is no number
    // inside 64 bits (1e300, a text, a list) sets code 3 and "TimeSpan has invalid <key>" and
    // gives false with `out` untouched.
    static bool FromJson(const Json::Value& object, OVTimeSpan& out, OVDocumentError& error);

    // "TimeSpan" with all seven children. Reading stops at the first missing child: code 4,
    // "OVTimeSpan missing <Child> element", and the zero span.
    virtual std::unique_ptr<XmlElement> ToXml() const;
    static OVTimeSpan FromXml(const XmlElement& element, OVDocumentError& error);

    int64_t years = 0;
    int64_t months = 0;
    int64_t weeks = 0;
    int64_t days = 0;
    int64_t hours = 0;
    int64_t minutes = 0;
    int64_t seconds = 0;

private:
    std::string Write(bool shortForm) const;
};
