#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <json/value.h>

#include "calendar/OVCalendar.h"
#include "foundation/FLData.h"
#include "foundation/OVPreferences.h"

// Reading the shared date-text rows (fixtures/date_texts/README.md describes them).
namespace date_text_test {

// Preferences held in memory; installed behind gPreferences while it lives, the previous
// store put back afterwards.
class ScopedPreferences : public OVPreferences {
public:
    ScopedPreferences();
    ~ScopedPreferences() override;
    ScopedPreferences(const ScopedPreferences&) = delete;
    ScopedPreferences& operator=(const ScopedPreferences&) = delete;

    FLLibrary::FLData Get(const std::string& key) override;
    void Set(const std::string& key, const FLLibrary::FLData& value) override;
    void SetDateOrder(int order);

private:
    std::map<std::string, FLLibrary::FLData> values;
    OVPreferences* previous;
};

// The rows of one fixture file; fails the test (and gives an empty array) when it does not read.
Json::Value LoadRows(const std::string& path);

// The default calendar with the row's "calendar" overrides; the date order, when given, goes
// into the preferences before the calendar builds its patterns.
std::unique_ptr<OVCalendar> MakeCalendar(const Json::Value& settings, ScopedPreferences& preferences);

// The row's date in the calendar.
OVDate MakeDate(const OVCalendar& calendar, const Json::Value& fields);

// Name of the row for failure messages.
std::string RowName(const Json::Value& row);

}  // namespace date_text_test
