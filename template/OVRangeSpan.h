#pragma once

#include <memory>
#include <string>

#include <json/value.h>

class StyledJsonWriter;
class UndoManager;
class XmlElement;

// A length on one range property: a calendar duration on a date range, a count on an integer
// range. Spans are handed around through this interface; which form lies behind it follows from
// the range property they were made by.
class OVRangeSpan {
public:
    virtual ~OVRangeSpan() = default;

    virtual void SetUndoManager(UndoManager* manager) = 0;
    virtual std::unique_ptr<XmlElement> ToXml(const std::string& documentPath) const = 0;
    virtual Json::Value ToJson(const std::string& documentPath) const = 0;
    // ToJson's value written straight to `writer`.
    virtual void WriteStyledJson(StyledJsonWriter& writer) const = 0;
    // Appends the span's page entries {"precision", "value"} to `array`.
    virtual void AppendUIJson(Json::Value& array) const = 0;
    virtual bool IsZero() const = 0;

protected:
    OVRangeSpan() = default;
    OVRangeSpan(const OVRangeSpan&) = default;
    OVRangeSpan& operator=(const OVRangeSpan&) = default;
};
