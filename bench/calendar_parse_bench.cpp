// Typed dates as a comma-separated import reads them: the start and end columns of 100,000 rows
// in the forms people type (names, numbers, times, eras, large years), and the compiling of
// the default calendar's parsing patterns.
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "calendar/OVCalendar.h"
#include "foundation/Regex.h"

namespace {

constexpr int kRows = 100000;

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
const char* const kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// One typed date in one of a dozen forms, between the years 1 and 2100 or far back.
std::string TypedDate(std::mt19937_64& random)
{
    const int year = 1 + static_cast<int>(random() % 2100);
    const int month = 1 + static_cast<int>(random() % 12);
    const int day = 1 + static_cast<int>(random() % 28);
    const int hour = static_cast<int>(random() % 24);
    const int minute = static_cast<int>(random() % 60);
    const std::string y = std::to_string(year);
    const std::string d = std::to_string(day);
    const std::string name = kMonths[month - 1];
    // Appended, not concatenated: GCC 12 warns falsely (-Wrestrict) on `"0" + std::string` at -O3.
    std::string mm = minute < 10 ? "0" : "";
    mm += std::to_string(minute);
    switch (random() % 12) {
        case 0:
            return d + " " + name + " " + y;
        case 1:
            return name + " " + d + ", " + y;
        case 2:
            return d + "-" + name.substr(0, 3) + "-" + y;
        case 3:
            return name + " " + y;
        case 4:
            return y;
        case 5:
            return d + "/" + std::to_string(month) + "/" + y;
        case 6:
            return y + "-" + (month < 10 ? "0" : "") + std::to_string(month) + "-" + (day < 10 ? "0" : "") + d;
        case 7:
            return std::to_string(hour % 12 + 1) + ":" + mm + (hour < 12 ? " am " : " pm ") + d + " " + name + " " + y;
        case 8:
            return std::string(kWeekdays[random() % 7]) + " " + d + " " + name + " " + y + " " + std::to_string(hour) +
                   ":" + mm + ":15";
        case 9:
            return std::to_string(1 + random() % 5000) + " BC";
        case 10:
            return std::to_string(1 + random() % 9) + "." + std::to_string(random() % 10) + " billion";
        default:
            return std::to_string(hour) + mm + " hrs " + d + " " + name + " " + y;
    }
}

void BM_ParseImportColumns(benchmark::State& state)
{
    const auto calendar = OVCalendar::CreateDefault();
    std::mt19937_64 random(2019);
    std::vector<std::string> texts;
    texts.reserve(2 * kRows);
    for (int i = 0; i < 2 * kRows; ++i)
        texts.push_back(TypedDate(random));
    for (auto _ : state) {
        int recognised = 0;
        for (const std::string& text : texts) {
            bool ok = false;
            benchmark::DoNotOptimize(calendar->DateFromText(text, ok));
            recognised += ok ? 1 : 0;
        }
        if (recognised != 2 * kRows)
            state.SkipWithError("a typed date was not recognised");
    }
    state.SetItemsProcessed(state.iterations() * 2 * kRows);
}
BENCHMARK(BM_ParseImportColumns)->Unit(benchmark::kMillisecond);

// A calendar's recompute: the name patterns (the fixed ones are shared once compiled).
void BM_CompileDefaultPatterns(benchmark::State& state)
{
    const auto calendar = OVCalendar::CreateDefault();
    for (auto _ : state)
        calendar->CompileParsePatterns();
}
BENCHMARK(BM_CompileDefaultPatterns)->Unit(benchmark::kMicrosecond);

// Every pattern text of the default calendar compiled from nothing, the fixed ones included:
// the cost the first calendar of a process pays.
void BM_CompileAllPatternsCold(benchmark::State& state)
{
    const auto calendar = OVCalendar::CreateDefault();
    std::string months;
    for (const char* m : kMonths)
        months += std::string(months.empty() ? "" : "|") + "(" + m + ")|(" + std::string(m).substr(0, 3) + ")";
    const std::string prefix = "^(.*[\\s\\,\\-\\/]+)?";
    const std::string suffix = "([\\s\\,\\-\\/]+.*)?$";
    const std::vector<std::string> texts = {
        "\\b(\\d+)\\b",
        "\\b((\\d+)(.\\d+)?)\\s?(billion|million)\\b",
        "\\b(\\d{1,2})(:(\\d{1,2})(:(\\d{1,2}))?)?\\s?([ap][m])\\b",
        "\\b(\\d{1,2}):(\\d{2})(:(\\d{2}))?",
        "\\b(\\d{1,2})(\\d{2})\\s?hr?s?\\b",
        "\\b(\\d+)[/.-](\\d+)[/.-](\\d+)\\b",
        "\\b(\\d+)([\\s,/-]+(\\d+))?\\b",
        "\\b([a-zA-Z]+)$",
        "^([a-zA-Z]+)",
        "^\\s*([-+])?\\s*(\\d+)((:(\\d{2}))(:(\\d{2}))?)?(.\\d+)?\\s*$",
        "(\\b(d(ay)?)\\s*)(-?\\d+)\\b",
        "(\\b(w(eek|k)?)\\s*)(-?\\d+)",
        "(\\S)+",
    };
    for (auto _ : state) {
        for (const std::string& text : texts)
            benchmark::DoNotOptimize(Regex(text, Regex::IgnoreCase));
        // Three month-sized and six smaller name patterns, as CompileParsePatterns builds them.
        for (int i = 0; i < 3; ++i)
            benchmark::DoNotOptimize(Regex(prefix + "(" + months + ")" + suffix, Regex::IgnoreCase));
        calendar->CompileParsePatterns();
    }
}
BENCHMARK(BM_CompileAllPatternsCold)->Unit(benchmark::kMicrosecond);

}  // namespace
