#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <json/value.h>

struct OVDocumentError;
class OVRangeProperty;
class OVRangePropertyLookup;
class StyledJsonWriter;
class UndoManager;
class XmlElement;

// A point on one range property: a date on a date range, a number on an integer range. Positions
// are handed around through this interface; which form lies behind it follows from the range
// property (a date range property's positions are always date positions).
class OVRangePosition {
public:
    virtual ~OVRangePosition() = default;

    virtual std::unique_ptr<XmlElement> ToXml(const std::string& documentPath) const = 0;
    virtual Json::Value ToJson(const std::string& documentPath) const = 0;
    // ToJson's value written straight to `writer`.
    virtual void WriteStyledJson(StyledJsonWriter& writer) const = 0;
    // The number that orders positions: a date's timestamp, an integer position's number.
    virtual int64_t GetValue() const = 0;
    // A date position's precision code; 0 on an integer range.
    virtual int32_t GetPrecision() const = 0;
    // Null when none is set.
    virtual OVRangeProperty* GetRangeProperty() const = 0;
    virtual void SetUndoManager(UndoManager* manager) = 0;
    // Writes the page form into `object`.
    virtual void ToUIJson(Json::Value& object) const = 0;

    // Reads a position whose "RangeProperty" child names its range property in `rangeProperties`,
    // with the reader of that property's type. Null with code 4 and a message when the child is
    // missing, names nothing or names a property of another type, or the position is invalid.
    static std::unique_ptr<OVRangePosition> FromXml(const XmlElement& element,
                                                    const OVRangePropertyLookup* rangeProperties, int32_t fileVersion,
                                                    OVDocumentError& error);

protected:
    OVRangePosition() = default;
    OVRangePosition(const OVRangePosition&) = default;
    OVRangePosition& operator=(const OVRangePosition&) = default;
};
