// The text diff of synchronised values: two 100 KB texts with 1% scattered edits (target under
// 20 ms); two unrelated 20 KB byte strings, which stop at the one-second time limit; and the
// throughput of 10,000 pairs of 2 KB lines one word apart.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "sync/DiffMatchPatch.h"

namespace {

// Times the text diff on inputs that are built before the loops from fixed seeds, so every run
// compares the same texts. Two benchmarks go through MarkupTextChanges(), on prose put together
// from this word list; the one on random bytes calls DiffMain() directly.
const char* const kWords[] = {"the",   "harbour", "was",  "quiet", "when", "she",  "came", "back",
                              "night", "fell",    "over", "boats", "and",  "rope", "lamp", "wind"};

std::string Prose(std::mt19937& random, size_t bytes)
{
    std::string out;
    size_t lineStart = 0;
    while (out.size() < bytes) {
        out += kWords[random() % std::size(kWords)];
        // The word just added counts towards the line, so a line passes 70 bytes before it is
        // closed. The next line is measured from behind the newline.
        if (out.size() - lineStart > 70) {
            out += ".\n";
            lineStart = out.size();
        } else {
            out += ' ';
        }
    }
    // The size is tested only before a word is added, so the text can run up to 8 bytes over: a
    // 7-letter word with ".\n" added at one byte short.
    return out;
}

void ScatteredEdits(benchmark::State& state)
{
    std::mt19937 random(1);
    const std::string oldText = Prose(random, 100 * 1024);
    std::string newText = oldText;
    // Replacing bytes keeps the length, so the bound stays fixed at 1,024 edits for this text.
    // Prose() writes no capitals, so a hit byte differs from the old text; two edits may hit the
    // same byte.
    for (size_t edit = 0; edit < newText.size() / 100; ++edit) {
        newText[random() % newText.size()] = static_cast<char>('A' + random() % 26);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(MarkupTextChanges(oldText, newText));
    }
}
BENCHMARK(ScatteredEdits)->Unit(benchmark::kMillisecond);

void UnrelatedBytesStopAtTheTimeLimit(benchmark::State& state)
{
    std::mt19937 random(2);
    // The generator is captured by reference, so the second call continues the sequence and
    // returns different bytes.
    const auto bytes = [&random] {
        std::string out(20 * 1024, '\0');
        for (char& c : out) {
            c = static_cast<char>(random() % 256);
        }
        return out;
    };
    const std::string oldText = bytes();
    const std::string newText = bytes();
    for (auto _ : state) {
        benchmark::DoNotOptimize(DiffMatchPatch::Shared().DiffMain(oldText, newText, true));
    }
}
BENCHMARK(UnrelatedBytesStopAtTheTimeLimit)->Unit(benchmark::kMillisecond)->Iterations(2);

void LinesOneWordApart(benchmark::State& state)
{
    std::mt19937 random(3);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int i = 0; i < 10000; ++i) {
        std::string line;
        while (line.size() < 2048) {
            line += kWords[random() % std::size(kWords)];
            line += ' ';
        }
        std::string changed = line;
        // The line ends in a space and the search starts before that last byte, so find() always
        // succeeds. Inserting behind the space keeps words whole: "the rope " becomes "the lantern
        // rope ".
        const size_t at = changed.find(' ', random() % (changed.size() - 16));
        changed.insert(at + 1, "lantern ");
        pairs.emplace_back(std::move(line), std::move(changed));
    }
    for (auto _ : state) {
        for (const auto& [oldText, newText] : pairs) {
            benchmark::DoNotOptimize(MarkupTextChanges(oldText, newText));
        }
    }
    // Counts pairs, not passes, so the reported rate is line pairs per second.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pairs.size()));
}
BENCHMARK(LinesOneWordApart)->Unit(benchmark::kMillisecond);

}  // namespace
