// Reads arbitrary bytes as a calendar's JSON form and, when the reader accepts it, converts a few
// timestamps with it. Nothing may crash or trip a sanitizer; a JSON value of the wrong type may
// throw the JSON library's error (the document loader reports it). An accepted calendar must
// convert every timestamp to a date whose parts exist (the first and last eras may run on past
// their ends), convert such a date back to the same instant, keep its arithmetic inside its
// eras, and read back from what its writer writes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include <json/reader.h>
#include <json/value.h>

#include "calendar/OVCalendar.h"
#include "foundation/OVDocumentError.h"

namespace {

// Names the broken rule before stopping, so a finding says what went wrong.
#define Check(condition) CheckAt((condition), #condition, __LINE__)

void CheckAt(bool condition, const char* text, int line)
{
    if (!condition) {
        std::fprintf(stderr, "calendar_json_fuzz.cpp:%d: %s\n", line, text);
        std::abort();
    }
}

int32_t MonthLength(const OVCalendar& calendar, const OVDate& date)
{
    const OVMonth* month = calendar.GetMonthAt(static_cast<size_t>(date.month - 1));
    return calendar.IsLeapYear(date.year, date.eraIndex) ? month->GetDurationInLeapYear()
                                                         : month->GetDurationInNormalYear();
}

void CheckDate(const OVCalendar& calendar, const OVDate& date)
{
    Check(date.eraIndex >= 0 && date.eraIndex < calendar.GetEraCount());
    const bool runsOn = date.eraIndex == 0 || date.eraIndex == calendar.GetEraCount() - 1;
    Check(date.year >= 1 &&
          (runsOn || date.year <= calendar.GetEraAt(static_cast<size_t>(date.eraIndex))->GetDuration()));
    Check(date.month >= 1 && date.month <= calendar.GetMonthCount());
    Check(date.day >= 1 && date.day <= MonthLength(calendar, date));
    Check(date.hour >= 0 && date.hour < calendar.GetHoursInDay());
    Check(date.minute >= 0 && date.minute < 60 && date.second >= 0 && date.second < 60);
    Check(date.weekday >= 0 && date.weekday < calendar.GetWeekdayCount());
}

// Eras before the last whose length in days does not fit 64 bits cannot be counted from their
// start (documented); everything else converts back exactly.
bool Measurable(const OVCalendar& calendar)
{
    for (int32_t era = 0; era + 1 < calendar.GetEraCount(); ++era) {
        if (!calendar.GetEraAt(static_cast<size_t>(era))->GetIsBackwards() &&
            calendar.GetEraLengthDays()[static_cast<size_t>(era)] == std::numeric_limits<int64_t>::max()) {
            return false;
        }
    }
    return true;
}

void Exercise(const OVCalendar& calendar, const uint8_t* data, size_t size)
{
    // A calendar the reader accepts is one the conversions can use.
    Check(calendar.CanConvert() && calendar.GetWeekdayCount() > 0);
    Check(calendar.GetWeekdayIndexAtZero() >= 0 && calendar.GetWeekdayIndexAtZero() < calendar.GetWeekdayCount());
    int64_t timestamps[8] = {
        0, 1, -1, 86400 * 400, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), 0, 0};
    // Two more taken from the input itself, so the fuzzer can steer them.
    if (size >= 16) {
        std::memcpy(&timestamps[6], data + size - 16, 8);
        std::memcpy(&timestamps[7], data + size - 8, 8);
    }
    const bool measurable = Measurable(calendar);
    for (int64_t timestamp : timestamps) {
        const OVDate date = calendar.DateFromTimestamp(timestamp);
        Check(date.timestamp == timestamp);
        CheckDate(calendar, date);
        // Before the first era's start a forward first era reads as its first instant.
        if (measurable && timestamp >= calendar.GetFirstInstant() && calendar.IsValidDate(date)) {
            const OVDate again = calendar.DateFromComponentsAuto(date.eraIndex, date.year, date.month, date.day,
                                                                 date.hour, date.minute, date.second);
            Check(again.timestamp == timestamp);
        }
        const OVDate moved =
            calendar.AddSpan(date, OVTimeSpan(timestamp % 7, timestamp % 25, 1, timestamp % 3, 5, 0, 1));
        CheckDate(calendar, moved);
        calendar.SpanBetween(date, moved);
        calendar.RoundDownToStep(moved, OVTimeSpan(0, 3, 0, 0, 0, 0, 0));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;  // as the program reads its files
    builder["stackLimit"] = 200;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value json;
    std::string errors;
    const char* text = reinterpret_cast<const char*>(data);
    try {
        // Past the stack limit the JSON library throws instead of failing.
        if (!reader->parse(text, text + size, &json, &errors) || !json.isObject()) {
            return 0;
        }
    } catch (const Json::Exception&) {
        return 0;
    }
    std::unique_ptr<OVCalendar> calendar;
    OVDocumentError error;
    try {
        calendar = OVCalendar::FromJson(json, error);
    } catch (const Json::Exception&) {
        return 0;  // a value of the wrong type: the loader's error
    }
    Check((calendar == nullptr) == (error.code != 0));
    if (!calendar) {
        Check(error.code == 3 && !error.message.empty());
        return 0;
    }
    Exercise(*calendar, data, size);

    OVDocumentError again;
    std::unique_ptr<OVCalendar> reread = OVCalendar::FromJson(calendar->ToJson(""), again);
    Check(reread != nullptr);
    Check(reread->GetEraCount() == calendar->GetEraCount() && reread->GetMonthCount() == calendar->GetMonthCount());
    Check(reread->DateFromTimestamp(-86400 * 1000).timestamp == calendar->DateFromTimestamp(-86400 * 1000).timestamp);
    return 0;
}
