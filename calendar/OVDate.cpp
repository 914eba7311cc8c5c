/*
 * Reads and writes dates in their JSON and XML forms and maps precision codes to words. Both
 * writers store the timestamp with the precision word; both readers take those two values out and
 * let the calendar build the date, so no calendar arithmetic happens here. A failed read still
 * returns a usable-looking default date, so callers learn of the failure from the error record
 * alone.
 */
#include "calendar/OVDate.h"

#include "calendar/OVCalendar.h"
#include "foundation/OVDocumentError.h"
#include "foundation/StyledJson.h"
#include "foundation/XmlElement.h"

OVDate::OVDate(int64_t timestamp_, int32_t eraIndex_, int64_t year_, int32_t month_, int32_t day_, int32_t hour_,
               int32_t minute_, int32_t second_, int32_t weekday_, OVDatePrecision precision_)
    : timestamp(timestamp_),
      eraIndex(eraIndex_),
      year(year_),
      month(month_),
      day(day_),
      hour(hour_),
      minute(minute_),
      second(second_),
      weekday(weekday_),
      precision(precision_)
{
}

namespace {

struct PrecisionName {
    OVDatePrecision precision;
    const char* word;
};

// Searched in both directions, so a code and its word must each stand here once for a written date
// to read back with the same precision.
constexpr PrecisionName kPrecisionWords[] = {
    {OVDatePrecisionYear, "year"},     {OVDatePrecisionMonth, "month"}, {OVDatePrecisionWeek, "week"},
    {OVDatePrecisionDay, "day"},       {OVDatePrecisionHour, "hour"},   {OVDatePrecisionMinute, "minute"},
    {OVDatePrecisionSecond, "second"},
};

}  // namespace

const char* OVDate::PrecisionWord(OVDatePrecision value)
{
    for (const PrecisionName& entry : kPrecisionWords) {
        if (entry.precision == value) {
            return entry.word;
        }
    }
    // A code such as 0 or 9 is written as "second" and therefore reads back as 8.
    return "second";
}

OVDatePrecision OVDate::PrecisionFromWord(std::string_view word)
{
    for (const PrecisionName& entry : kPrecisionWords) {
        // Compares the whole text, so "years" does not match "year".
        if (word == entry.word) {
            return entry.precision;
        }
    }
    return OVDatePrecisionSecond;
}

namespace {

// A string precision is compared where the parsed value holds it; any other value reads as the
// library's text of it (null "", a number its digits) and throws where that does.
OVDatePrecision PrecisionOf(const Json::Value& member)
{
    const char* begin = nullptr;
    const char* end = nullptr;
    // Gives pointers into the member itself, so the view is valid only while the member lives;
    // nothing is copied.
    if (member.getString(&begin, &end)) {
        return OVDate::PrecisionFromWord(std::string_view(begin, static_cast<size_t>(end - begin)));
    }
    // A number 4 becomes the text "4", which matches no word and gives second precision, not week.
    // Numeric codes are understood only in the XML child form.
    return OVDate::PrecisionFromWord(member.asString());
}

}  // namespace

OVDate OVDate::FromJson(const Json::Value& value, const OVCalendar& calendar, OVDocumentError& error)
{
    constexpr std::string_view kTimestamp = "timestamp";
    constexpr std::string_view kPrecision = "precision";
    const Json::Value* timestamp = nullptr;
    const Json::Value* precision = nullptr;
    if (value.isObject()) {
        // One walk over the two members costs less than a lookup of each, and the loader reads
        // two dates an event.
        // The end is taken once: the library builds it anew at each call.
        for (Json::Value::const_iterator it = value.begin(), last = value.end(); it != last; ++it) {
            const char* end = nullptr;
            const char* begin = it.memberName(&end);
            const std::string_view name(begin, static_cast<size_t>(end - begin));
            if (name == kTimestamp) {
                timestamp = &*it;
            } else if (name == kPrecision) {
                precision = &*it;
            }
        }
    } else {
        // Null has no members; any other type throws here as the library's lookup does.
        timestamp = value.find(kTimestamp.data(), kTimestamp.data() + kTimestamp.size());
    }
    // A "timestamp" key that holds null is not missing: the pointer is set, and asInt64 turns null
    // into 0.
    if (timestamp == nullptr) {
        error.code = 3;
        error.message = "Date without timestamp";
        return OVDate();
    }
    const int64_t seconds = timestamp->asInt64();
    if (precision != nullptr) {
        return calendar.DateFromTimestampWithPrecision(seconds, PrecisionOf(*precision));
    }
    return calendar.DateFromTimestamp(seconds);
}

OVDate OVDate::FromXml(const XmlElement& element, const OVCalendar& calendar, OVDocumentError& error)
{
    // The attribute decides the form. When it is there, the element's own text is the timestamp
    // and child elements are not looked at.
    if (const XmlAttribute* attribute = element.FindAttribute("Precision")) {
        return calendar.DateFromTimestampWithPrecision(element.GetInt64(), PrecisionFromWord(attribute->GetValue()));
    }
    const XmlElement* timestamp = element.FindChild("Timestamp");
    if (!timestamp) {
        error.code = 4;
        error.message = "OVDate missing Timestamp element";
        return OVDate();
    }
    const XmlElement* precision = element.FindChild("Precision");
    if (!precision) {
        error.code = 4;
        error.message = "OVDate missing Precision element";
        return OVDate();
    }
    // The number goes straight to the enum without the word table, so 4 becomes
    // OVDatePrecisionWeek.
    return calendar.DateFromTimestampWithPrecision(timestamp->GetInt64(),
                                                   static_cast<OVDatePrecision>(precision->GetInt()));
}

Json::Value OVDate::ToJson() const
{
    Json::Value object(Json::objectValue);
    object["precision"] = PrecisionWord(precision);
    object["timestamp"] = Json::Value(static_cast<Json::Int64>(timestamp));
    return object;
}

void OVDate::WriteStyledJson(StyledJsonWriter& writer) const
{
    // Json::Value keeps its keys sorted, so "precision" must come before "timestamp" here to match
    // the order of ToJson's object.
    writer.BeginObject();
    writer.Key("precision");
    writer.String(PrecisionWord(precision));
    writer.Key("timestamp");
    writer.Integer(timestamp);
    writer.EndObject();
}

std::unique_ptr<XmlElement> OVDate::ToXml() const
{
    // The attribute form, which FromXml tries first.
    std::unique_ptr<XmlElement> element = XmlElement::Create("Date", timestamp);
    element->AddAttribute("Precision", PrecisionWord(precision));
    return element;
}
