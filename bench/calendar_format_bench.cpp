// Date texts as a timeline shows them: the start and the range of every event (mixed
// precisions, as events of a real timeline have), and dates written with one pattern.
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "calendar/OVCalendar.h"

namespace {

// Times how an OVCalendar turns OVDate values into text, once through its own date and range
// formats and once through an explicit pattern. Both benchmarks build their dates before the timed
// loop from a generator with a fixed seed, so runs format the same input and the cost of making it
// is not measured. The lengths of the strings are summed and handed to DoNotOptimize, which keeps
// the formatting work from being dropped as unused.
constexpr int kEvents = 100000;
constexpr int kPatternDates = 200000;

struct Event {
    OVDate start;
    OVDate end;
};

// Events between 1900 and 2100, each with a precision from year to second and an end one to a
// few units of its precision later, sometimes in the same day, month or year, sometimes not.
std::vector<Event> MakeEvents(const OVCalendar& calendar)
{
    std::mt19937_64 random(12);
    std::vector<Event> events;
    events.reserve(kEvents);
    const int64_t low = calendar.DateFromComponents(1, 1900, 1, 1, 0, 0, 0, OVDatePrecisionDay).timestamp;
    const int64_t high = calendar.DateFromComponents(1, 2100, 1, 1, 0, 0, 0, OVDatePrecisionDay).timestamp;
    // Day and minute stand twice, so each is drawn for about a quarter of the events and the
    // others for an eighth. The modulus below must equal this array's length.
    const OVDatePrecision precisions[] = {OVDatePrecisionYear,   OVDatePrecisionMonth, OVDatePrecisionDay,
                                          OVDatePrecisionDay,    OVDatePrecisionHour,  OVDatePrecisionMinute,
                                          OVDatePrecisionMinute, OVDatePrecisionSecond};
    for (int i = 0; i < kEvents; ++i) {
        const OVDatePrecision precision = precisions[random() % 8];
        OVDate start = calendar.DateFromTimestampWithPrecision(
            low + static_cast<int64_t>(random() % static_cast<uint64_t>(high - low)), precision);
        // Fields finer than the precision go back to their lowest value: with month precision, 17
        // August 1954 13:20:05 becomes 1 August 1954 00:00:00. The comparisons need the precision
        // constants to rise from year to second.
        start = calendar.DateFromComponents(
            start.eraIndex, start.year, precision >= OVDatePrecisionMonth ? start.month : 1,
            precision >= OVDatePrecisionDay ? start.day : 1, precision >= OVDatePrecisionHour ? start.hour : 0,
            precision >= OVDatePrecisionMinute ? start.minute : 0,
            precision >= OVDatePrecisionSecond ? start.second : 0, precision);
        const int64_t count = 1 + static_cast<int64_t>(random() % 4);
        OVTimeSpan span;
        switch (precision) {
            case OVDatePrecisionYear:
                span.years = count;
                break;
            case OVDatePrecisionMonth:
                span.months = count;
                break;
            case OVDatePrecisionDay:
                span.days = count;
                break;
            case OVDatePrecisionHour:
                // 5 to 20 hours: from 02:00 the longest still ends that day at 22:00, while from
                // 22:00 even the shortest passes midnight.
                span.hours = count * 5;
                break;
            case OVDatePrecisionMinute:
                span.minutes = count * 97;
                break;
            default:
                // Second precision lands here, with spans from 1:06:40 to 4:26:40.
                span.seconds = count * 4000;
                break;
        }
        events.push_back({start, calendar.AddSpanWithPrecision(start, span, precision)});
    }
    return events;
}

void FormatEventStartsAndRanges(benchmark::State& state)
{
    auto calendar = OVCalendar::CreateDefault();
    // Argument 0 keeps the calendar's default formats; 1 switches to 12-hour times and long dates.
    if (state.range(0) == 1) {
        calendar->SetTimeFormat(OVTimeFormat12Hour);
        calendar->SetDateFormat(OVDateFormatLong);
    }
    const std::vector<Event> events = MakeEvents(*calendar);
    size_t bytes = 0;
    for (auto _ : state) {
        for (const Event& event : events) {
            const std::string start = calendar->FormatDate(event.start);
            const std::string range = calendar->FormatDateRange(event.start, event.end);
            bytes += start.size() + range.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    // An iteration formats two texts per event, so 100 ms means 1 microsecond for a start and its
    // range together.
    state.counters["events"] = kEvents;
}
BENCHMARK(FormatEventStartsAndRanges)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void FormatDatesWithPattern(benchmark::State& state)
{
    auto calendar = OVCalendar::CreateDefault();
    std::mt19937_64 random(7);
    std::vector<OVDate> dates;
    dates.reserve(kPatternDates);
    for (int i = 0; i < kPatternDates; ++i) {
        dates.push_back(calendar->DateFromTimestamp(static_cast<int64_t>(random() % 70000000000ULL)));
    }
    // Built once, outside the loop, so that constructing the string is not timed.
    const std::string pattern = "%d %B %Y %H:%M";
    size_t bytes = 0;
    for (auto _ : state) {
        for (const OVDate& date : dates) {
            bytes += calendar->FormatWithPattern(date, pattern).size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["dates"] = kPatternDates;
}
BENCHMARK(FormatDatesWithPattern)->Unit(benchmark::kMillisecond);

}  // namespace
