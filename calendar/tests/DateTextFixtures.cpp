/*
 * Turns the JSON rows of the shared fixtures into a calendar, its preferences and dates in it.
 * MakeCalendar needs a ScopedPreferences first, because it may write the date order there before
 * it creates the calendar; MakeDate then needs that calendar for its zero date, day length and
 * eras. Keys missing from a row fall back to defaults, so a row states only what differs.
 */
#include "calendar/tests/DateTextFixtures.h"

#include <fstream>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>
#include <json/reader.h>

#include "foundation/DateFormatService.h"

namespace date_text_test {

// Saves the current store before the body replaces it. Nested instances must end in reverse order
// of creation, or a destructor would put back a store that is already gone.
ScopedPreferences::ScopedPreferences() : previous(gPreferences)
{
    gPreferences = this;
}

ScopedPreferences::~ScopedPreferences()
{
    gPreferences = previous;
}

FLLibrary::FLData ScopedPreferences::Get(const std::string& key)
{
    // Looks up with find, since operator[] would add an entry for a key that was merely read; an
    // unset key gives a default FLData.
    auto found = values.find(key);
    return found == values.end() ? FLLibrary::FLData() : found->second;
}

void ScopedPreferences::Set(const std::string& key, const FLLibrary::FLData& value)
{
    values[key] = value;
}

void ScopedPreferences::SetDateOrder(int order)
{
    Set(kPreferredDateOrderKey, FLLibrary::FLData(order));
}

Json::Value LoadRows(const std::string& path)
{
    std::ifstream file(path);
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    // The tests run left to right: a file that did not open is not parsed, and rows is looked up
    // only after a successful parse. ADD_FAILURE does not end the test, so the empty array lets a
    // caller's loop run zero times.
    if (!file || !Json::parseFromStream(builder, file, &root, &errors) || !root["rows"].isArray()) {
        ADD_FAILURE() << "cannot read " << path << ": " << errors;
        return Json::Value(Json::arrayValue);
    }
    return root["rows"];
}

std::unique_ptr<OVCalendar> MakeCalendar(const Json::Value& settings, ScopedPreferences& preferences)
{
    // Without dateOrder the preferences keep what they hold, including an order set by an earlier
    // call with the same object.
    if (settings.isMember("dateOrder")) {
        preferences.SetDateOrder(settings["dateOrder"].asInt());
    }
    std::vector<std::unique_ptr<OVEra>> eras;
    // Both eras span 2^53 years. Their order gives the indexes: 0 for BC, 1 for AD.
    eras.push_back(OVEra_Auto::Create(0, 9007199254740992LL, true, false, "BC", "BC"));
    eras.push_back(OVEra_Auto::Create(1, 9007199254740992LL, false, true, "AD", "AD"));

    std::vector<std::unique_ptr<OVMonth>> months;
    if (settings.isMember("monthLengths")) {
        int32_t index = 0;
        // Each entry is a pair, the length in a common year and in a leap year. The generated
        // names count from M1 while the indexes count from 0.
        for (const Json::Value& lengths : settings["monthLengths"]) {
            const std::string name = "M" + std::to_string(index + 1);
            months.push_back(OVMonth_Auto::Create(index++, lengths[0].asInt(), lengths[1].asInt(), name, name));
        }
    } else {
        static const char* const kNames[12][2] = {{"January", "Jan"}, {"February", "Feb"}, {"March", "Mar"},
                                                  {"April", "Apr"},   {"May", "May"},      {"June", "Jun"},
                                                  {"July", "Jul"},    {"August", "Aug"},   {"September", "Sep"},
                                                  {"October", "Oct"}, {"November", "Nov"}, {"December", "Dec"}};
        // Common-year and leap-year lengths; only February differs, 28 against 29.
        static const int32_t kLengths[12][2] = {{31, 31}, {28, 29}, {31, 31}, {30, 30}, {31, 31}, {30, 30},
                                                {31, 31}, {31, 31}, {30, 30}, {31, 31}, {30, 30}, {31, 31}};
        for (int32_t m = 0; m < 12; ++m) {
            months.push_back(OVMonth_Auto::Create(m, kLengths[m][0], kLengths[m][1], kNames[m][0], kNames[m][1]));
        }
    }

    std::vector<std::unique_ptr<OVWeekday>> weekdays;
    if (settings.isMember("weekdayCount")) {
        // Unlike the months, these names count from zero: W0, W1 and so on. A count of 0 leaves
        // the list empty.
        for (int32_t w = 0; w < settings["weekdayCount"].asInt(); ++w) {
            const std::string name = "W" + std::to_string(w);
            weekdays.push_back(OVWeekday_Auto::Create(w, name, name));
        }
    } else {
        static const char* const kNames[7][2] = {{"Sunday", "Sun"},    {"Monday", "Mon"},   {"Tuesday", "Tue"},
                                                 {"Wednesday", "Wed"}, {"Thursday", "Thu"}, {"Friday", "Fri"},
                                                 {"Saturday", "Sat"}};
        for (int32_t w = 0; w < 7; ++w) {
            weekdays.push_back(OVWeekday_Auto::Create(w, kNames[w][0], kNames[w][1]));
        }
    }

    // Scales the zero date below: 24 hours give 734502 * 86400 = 63460972800 seconds, 20 hours
    // give 734502 * 72000 = 52884144000.
    const int32_t hoursInDay = settings.get("hoursInDay", 24).asInt();
    // 1 January AD 2012 in days since 1 January AD 1, whatever the length of a day.
    const int64_t zeroDate = 734502LL * hoursInDay * 3600;
    return OVCalendar_Auto::Create(static_cast<OVCalendarType>(settings.get("calendarType", 0).asInt()), zeroDate, 1,
                                   hoursInDay, static_cast<OVDateFormat>(settings.get("dateFormat", 1).asInt()),
                                   static_cast<OVTimeFormat>(settings.get("timeFormat", 0).asInt()),
                                   settings.get("includeDayName", true).asBool(), "Date texts", "", eras, months,
                                   weekdays);
}

OVDate MakeDate(const OVCalendar& calendar, const Json::Value& fields)
{
    const auto precision = static_cast<OVDatePrecision>(fields.get("precision", 8).asInt());
    OVDate date;
    if (fields.isMember("sinceZero")) {
        const Json::Value& offset = fields["sinceZero"];
        // Days use the calendar's own length while hours stay 3600 seconds. Units may be negative:
        // 1 day and -2 hours in a 24-hour calendar is 86400 - 7200 = 79200 seconds.
        const int64_t seconds = offset.get("days", 0).asInt64() * calendar.GetSecondsPerDay() +
                                offset.get("hours", 0).asInt64() * 3600 + offset.get("minutes", 0).asInt64() * 60 +
                                offset.get("seconds", 0).asInt64();
        date = calendar.DateFromTimestampWithPrecision(calendar.GetZeroDateTS() + seconds, precision);
    } else {
        // The default era is the last one, AD in the calendars made above. Missing date parts
        // become 1 and missing time parts 0.
        date = calendar.DateFromComponents(fields.get("era", calendar.GetEraCount() - 1).asInt(),
                                           fields.get("year", 1).asInt64(), fields.get("month", 1).asInt(),
                                           fields.get("day", 1).asInt(), fields.get("hour", 0).asInt(),
                                           fields.get("minute", 0).asInt(), fields.get("second", 0).asInt(), precision);
    }
    // Changes the hour alone and leaves the timestamp as computed, so a row can ask for a date
    // whose hour field differs from its timestamp.
    if (fields.isMember("hourField")) {
        date.hour = fields["hourField"].asInt();
    }
    return date;
}

std::string RowName(const Json::Value& row)
{
    if (row.isMember("name")) {
        return row["name"].asString();
    }
    return row.get("word", "").asString();
}

}  // namespace date_text_test
