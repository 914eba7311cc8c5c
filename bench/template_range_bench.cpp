// The range axes at the scale of a large timeline: 100,000 date range values created, moved by
// a day (each move recomputes the value's end through the calendar) and destroyed; 100,000
// positions written as text with the calendar's patterns and read back by the typed-date parser.
// Each phase reports its own seconds per pass.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "calendar/OVCalendar.h"
#include "template/OVDateRangeProperty.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeSpan.h"
#include "template/OVRangeValue.h"

namespace {

constexpr int kCount = 100'000;
// Positions spread over about 2,700 years of the AD era, at second precision.
constexpr int64_t kStart = 30'000'000'000;
constexpr int64_t kStride = 857'123;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::unique_ptr<OVDateRangeProperty> MakeProperty()
{
    return OVDateRangeProperty_Auto::Create(true, 0, Guid::NewGuid(), "Date", "second", "billion", "year",
                                            OVCalendar::CreateDefault().release());
}

void BM_DateRangeValuesCreateMoveDestroy(benchmark::State& state)
{
    auto property = MakeProperty();
    const std::unique_ptr<OVRangeSpan> day = property->SpanFromAmount(1, 5);
    double firstCreate = -1;
    double create = 0;
    double move = 0;
    double destroy = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<OVRangeValue>> values;
        values.reserve(kCount);
        auto started = std::chrono::steady_clock::now();
        for (int i = 0; i < kCount; ++i) {
            values.push_back(property->CreateRangeValueFromValues(kStart + i * kStride, 3600 + i));
        }
        const double created = Seconds(started);
        if (firstCreate < 0) {
            firstCreate = created;
        }
        create += created;

        started = std::chrono::steady_clock::now();
        for (auto& value : values) {
            value->SetPosition(property->AddSpan(*value->GetPosition(), *day));
        }
        move += Seconds(started);
        benchmark::DoNotOptimize(values.back()->GetEndPosition()->GetValue());

        started = std::chrono::steady_clock::now();
        values.clear();
        destroy += Seconds(started);
    }
    const double runs = static_cast<double>(state.iterations());
    // The first pass also pays for the heap's first touch (about 170 MB of new pages).
    state.counters["first_create_s"] = firstCreate;
    state.counters["create_s"] = create / runs;
    state.counters["move_s"] = move / runs;
    state.counters["destroy_s"] = destroy / runs;
}
BENCHMARK(BM_DateRangeValuesCreateMoveDestroy)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FormatPositions(benchmark::State& state)
{
    auto property = MakeProperty();
    std::vector<std::unique_ptr<OVRangePosition>> positions;
    for (int i = 0; i < kCount; ++i) {
        positions.push_back(property->PositionFromValue(kStart + i * kStride, 5 + i % 4));
    }
    double format = 0;
    for (auto _ : state) {
        std::vector<std::string> texts;
        texts.reserve(kCount);
        const auto started = std::chrono::steady_clock::now();
        for (const auto& position : positions) {
            texts.push_back(property->FormatPosition(*position));
        }
        format += Seconds(started);
        benchmark::DoNotOptimize(texts.back());
    }
    state.counters["format_s"] = format / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FormatPositions)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ParsePositions(benchmark::State& state)
{
    auto property = MakeProperty();
    std::vector<std::string> texts;
    for (int i = 0; i < kCount; ++i) {
        texts.push_back(property->FormatPosition(*property->PositionFromValue(kStart + i * kStride, 5 + i % 4)));
    }
    double parse = 0;
    int64_t accepted = 0;
    for (auto _ : state) {
        accepted = 0;
        const auto started = std::chrono::steady_clock::now();
        for (const std::string& text : texts) {
            accepted += property->ParsePosition(text) ? 1 : 0;
        }
        parse += Seconds(started);
    }
    state.counters["parse_s"] = parse / static_cast<double>(state.iterations());
    state.counters["accepted"] = static_cast<double>(accepted);
}
BENCHMARK(BM_ParsePositions)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
