// Throughput of the encoders that carry every update into the page (base64 of the JSON text,
// escaping for script calls) and of Guid parsing and printing, which every file load and save
// does once per object.

#include "foundation/Guid.h"
#include "foundation/TextUtils.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

std::atomic<uint64_t> g_allocations{0};

constexpr size_t kTextBytes = 64u << 20;
constexpr size_t kGuidCount = 1000000;

// The 64 MB runs include the kernel's first touch of a fresh output buffer, which a large
// allocation gets every time; the 1 MB runs (a large page update) reuse heap memory and show
// the encoders themselves.

// JSON-like text with the characters the script escape has to handle now and then.
const std::string& SampleText()
{
    static const std::string text = [] {
        static const char* const kWords[] = {
            "{\"title\":",
            "\"Chapter",
            "one\",",
            "the",
            "detective's",
            "notes",
            "\\path\\to",
            "\xC3\xA9t\xC3\xA9",
            "\xE6\x97\xA5\xE6\x9C\xAC",
            "what if?",
            "\n",
            "\r\n",
            "\"guid\":",
            "6C857017-8B69-43D5-BD6A-B4A9B0A4A2EF",
            "lorem",
            "ipsum",
            "dolor",
            "sit",
            "amet",
        };
        std::mt19937 rng(1);
        std::uniform_int_distribution<size_t> pick(0, std::size(kWords) - 1);
        std::string out;
        out.reserve(kTextBytes + 64);
        while (out.size() < kTextBytes) {
            out += kWords[pick(rng)];
            out += ' ';
        }
        out.resize(kTextBytes);
        return out;
    }();
    return text;
}

void BM_Base64Encode(benchmark::State& state)
{
    const std::string text = SampleText().substr(0, size_t(state.range(0)));
    for (auto _ : state) {
        std::string encoded = Base64Encode(text);
        benchmark::DoNotOptimize(encoded.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Base64Encode)->Arg(kTextBytes)->Arg(1 << 20)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A caller that keeps one script buffer across page updates: the output memory is touched once,
// before timing, and the encoder's own speed shows at 64 MB.
void BM_Base64EncodeAppend_ReusedBuffer(benchmark::State& state)
{
    const std::string text = SampleText().substr(0, size_t(state.range(0)));
    std::string script;
    Base64EncodeAppend(script, text.data(), text.size());  // the buffer's first use, untimed
    for (auto _ : state) {
        script.clear();
        Base64EncodeAppend(script, text.data(), text.size());
        benchmark::DoNotOptimize(script.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Base64EncodeAppend_ReusedBuffer)->Arg(kTextBytes)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_EscapeForScript(benchmark::State& state)
{
    const std::string text = SampleText().substr(0, size_t(state.range(0)));
    for (auto _ : state) {
        std::string escaped = EscapeForScript(text);
        benchmark::DoNotOptimize(escaped.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_EscapeForScript)->Arg(kTextBytes)->Arg(1 << 20)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same 64 MB runs with large blocks kept in the heap after free, so each output lands in
// memory already touched: the encoders' own speed at that size.
void KeepLargeBlocksInHeap()
{
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
}

void BM_Base64Encode_WarmHeap(benchmark::State& state)
{
    KeepLargeBlocksInHeap();
    BM_Base64Encode(state);
}
BENCHMARK(BM_Base64Encode_WarmHeap)->Arg(kTextBytes)->Iterations(8)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_EscapeForScript_WarmHeap(benchmark::State& state)
{
    KeepLargeBlocksInHeap();
    BM_EscapeForScript(state);
}
BENCHMARK(BM_EscapeForScript_WarmHeap)->Arg(kTextBytes)->Iterations(8)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Parses 1,000,000 id texts (mixed case, as stored files and the page send them) and prints
// each back into one buffer; counts heap allocations inside the loop.
void BM_GuidParseAndPrint(benchmark::State& state)
{
    std::string texts;
    texts.reserve(kGuidCount * Guid::kTextLength);
    for (size_t i = 0; i < kGuidCount; ++i) {
        std::string text = Guid::NewGuidString();
        if (i % 2 == 1)
            text = ToLowerLocale(text);
        texts += text;
    }
    std::string printed(texts.size(), '\0');
    uint64_t allocations = 0;
    size_t mismatches = 0;
    for (auto _ : state) {
        const uint64_t before = g_allocations.load(std::memory_order_relaxed);
        for (size_t i = 0; i < kGuidCount; ++i) {
            const size_t offset = i * Guid::kTextLength;
            const Guid guid(std::string_view(texts).substr(offset, Guid::kTextLength));
            guid.WriteTo(printed.data() + offset, Guid::kTextLength);
        }
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        benchmark::DoNotOptimize(printed.data());
    }
    mismatches = EqualsIgnoreCase(printed, texts) ? 0 : 1;
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kGuidCount));
    state.counters["allocs_per_id"] = double(allocations) / double(state.iterations() * kGuidCount);
    state.counters["round_trip_errors"] = double(mismatches);
}
BENCHMARK(BM_GuidParseAndPrint)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Counting allocator: proves Guid parsing and printing stay off the heap.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}
