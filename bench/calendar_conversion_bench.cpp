// Round trips timestamp -> date -> timestamp, the conversion every stored, shown or compared
// date goes through.
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "calendar/OVCalendar.h"

namespace {

constexpr int kTimestamps = 1000000;

// A backwards era, a forward era of 1000 Gregorian years with leap years, and the last era:
// instants of the middle era take the forward-era path.
std::unique_ptr<OVCalendar> MakeThreeEraCalendar()
{
    std::vector<std::unique_ptr<OVEra>> eras;
    eras.push_back(OVEra_Auto::Create(0, 9007199254740992LL, true, false, "Early", "E"));
    eras.push_back(OVEra_Auto::Create(1, 1000, false, true, "Middle", "M"));
    eras.push_back(OVEra_Auto::Create(2, 9007199254740992LL, false, true, "Late", "L"));
    // Each pair is a month's length in a common and in a leap year; only February's differ, so the
    // years have 365 and 366 days.
    const int32_t lengths[12][2] = {{31, 31}, {28, 29}, {31, 31}, {30, 30}, {31, 31}, {30, 30},
                                    {31, 31}, {31, 31}, {30, 30}, {31, 31}, {30, 30}, {31, 31}};
    std::vector<std::unique_ptr<OVMonth>> months;
    for (int32_t m = 0; m < 12; ++m) {
        months.push_back(OVMonth_Auto::Create(m, lengths[m][0], lengths[m][1], "Month", "Mon"));
    }
    std::vector<std::unique_ptr<OVWeekday>> weekdays;
    for (int32_t w = 0; w < 7; ++w) {
        weekdays.push_back(OVWeekday_Auto::Create(w, "Day", "Day"));
    }
    return OVCalendar_Auto::Create(OVCalendarTypeAbsolute, 0, 1, 24, OVDateFormatMedium, OVTimeFormat24Hour, false,
                                   "Three eras", "", eras, months, weekdays);
}

std::vector<int64_t> Timestamps(int64_t low, int64_t high)
{
    // The fixed seed gives the same instants on each run with the same library, so timings can be
    // compared. Both bounds can be drawn.
    std::mt19937_64 rng(42);
    std::uniform_int_distribution<int64_t> pick(low, high);
    std::vector<int64_t> timestamps(kTimestamps);
    for (int64_t& timestamp : timestamps) {
        timestamp = pick(rng);
    }
    return timestamps;
}

// Each pass turns every timestamp into a date and straight back. The era index goes back with the
// year, because the year alone doesn't say which era it counts in.
void RoundTrip(benchmark::State& state, const OVCalendar& calendar, const std::vector<int64_t>& timestamps)
{
    for (auto _ : state) {
        int64_t mismatches = 0;
        for (int64_t timestamp : timestamps) {
            OVDate date = calendar.DateFromTimestamp(timestamp);
            int64_t back = calendar.TimestampFromDate(date.eraIndex, date.year, date.month, date.day, date.hour,
                                                      date.minute, date.second);
            // Adds 1 for a lost timestamp and 0 otherwise. DoNotOptimize below keeps the sum from
            // being dropped as unused.
            mismatches += back != timestamp;
        }
        benchmark::DoNotOptimize(mismatches);
        if (mismatches != 0) {
            state.SkipWithError("round trip lost a timestamp");
        }
    }
    // One item is a full round trip, so 3 iterations count as 3,000,000 items.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(timestamps.size()));
}

// Years 5000 BC to AD 5000.
constexpr int64_t kYearSeconds = 31556952;

void BM_DefaultCalendarRoundTrip(benchmark::State& state)
{
    // The library may call this function several times while it settles the iteration count; the
    // statics build the calendar and instants once, outside the timed loop.
    static const auto calendar = OVCalendar::CreateDefault();
    // kYearSeconds is the mean Gregorian year, 365.2425 days of 86,400 seconds, so the bounds lie
    // about 157.8 billion seconds either side of zero.
    static const auto timestamps = Timestamps(-5000 * kYearSeconds, 5000 * kYearSeconds);
    RoundTrip(state, *calendar, timestamps);
}
BENCHMARK(BM_DefaultCalendarRoundTrip)->Unit(benchmark::kMillisecond);

// Changing the middle era's length or the range below shifts how many instants take the
// forward-era path, and so what the timing measures.
void BM_ThreeEraCalendarRoundTrip(benchmark::State& state)
{
    static const auto calendar = MakeThreeEraCalendar();
    // A third of the instants in each era.
    static const auto timestamps = Timestamps(-2000 * kYearSeconds, 1000 * kYearSeconds);
    RoundTrip(state, *calendar, timestamps);
}
BENCHMARK(BM_ThreeEraCalendarRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace
