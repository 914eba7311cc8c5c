// Writing and reading a dictionary file of 10,000 keys, against tinyxml2's own parse and print
// of the same text (the floor under the XML layer). Throughput is in bytes of file text.

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include "foundation/DictionaryFile.h"
#include "foundation/OVDocumentError.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"

using FLLibrary::FLData;

namespace {

// Times the conversion between a dictionary of settings and its XML text, first as a whole and
// then split into layers, with bare tinyxml2 as the baseline. One sample dictionary and its text
// are built once and shared, so the benchmarks work on the same content. Most runs stay in memory;
// the last two go through a file in a temporary folder. Throughput is computed from the length of
// the shared text throughout, which makes the rates directly comparable.
constexpr int kKeys = 10000;

// Mostly texts and numbers, as in preferences and user-interface state, with some column lists
// and small maps.
const DictionaryFile& Sample()
{
    // Built on the first call and kept until the process ends; the pointer is never deleted, so no
    // destructor runs at exit.
    static DictionaryFile* dictionary = [] {
        auto* d = new DictionaryFile;
        for (int i = 0; i < kKeys; ++i) {
            const std::string key = "Setting" + std::to_string(i);
            // The last digit of the index picks the kind of value. Of 10,000 keys, 1,000 hold
            // arrays, 1,000 maps, 2,000 integers, 1,000 fractions and 5,000 texts. For example,
            // key 12 gets 12 * 37 = 444 and key 14 gets 14 * 0.125 = 1.75.
            switch (i % 10) {
                case 0:
                    d->Set(FLData(FLData::Array{FLData("Notes"), FLData("Participant"), FLData("Arc & Theme")}), key);
                    break;
                case 1:
                    d->Set(FLData(FLData::Map{
                               {"width", FLData(i)}, {"visible", FLData(true)}, {"name", FLData("<lane>")}}),
                           key);
                    break;
                case 2:
                case 3:
                    d->Set(FLData(i * 37), key);
                    break;
                case 4:
                    d->Set(FLData(i * 0.125), key);
                    break;
                default:
                    // The ampersand here, like the one in the array and the angle brackets in the
                    // map, has to be escaped in XML, so writing and reading both exercise that
                    // path.
                    d->Set(FLData("A value of moderate length, with \"quotes\" & an ampersand " + std::to_string(i)),
                           key);
            }
        }
        return d;
    }();
    return *dictionary;
}

// Takes the same steps as one pass of the write benchmark, so the length of this text is also the
// number of bytes such a pass produces.
std::string SampleText()
{
    auto root = XmlElement::Create("Dictionary");
    Sample().WriteToElement(*root);
    return XmlDocument(std::move(root)).ToString();
}

const std::string& Text()
{
    static const std::string text = SampleText();
    return text;
}

std::string TempFolder()
{
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer, and the finished name is then read back from the same string.
    std::string pattern = (std::filesystem::temp_directory_path() / "dictbench-XXXXXX").string();
    return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string(".");
}

void BM_DictionaryWriteText(benchmark::State& state)
{
    const DictionaryFile& dictionary = Sample();
    for (auto _ : state) {
        // A new root each time, because its ownership moves into the document below; building and
        // freeing the tree are therefore part of the measured time.
        auto root = XmlElement::Create("Dictionary");
        dictionary.WriteToElement(*root);
        std::string text = XmlDocument(std::move(root)).ToString();
        benchmark::DoNotOptimize(text.data());
    }
    // Text() is called after the loop, so making the shared text, if this is its first use, is not
    // timed.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text().size()));
}
BENCHMARK(BM_DictionaryWriteText)->Unit(benchmark::kMillisecond);

// Covers both layers, parsing and then building the items; the next two benchmarks time each of
// them separately.
void BM_DictionaryReadText(benchmark::State& state)
{
    const std::string& text = Text();
    for (auto _ : state) {
        OVDocumentError error;
        auto document = XmlDocument::Parse(text, error);
        DictionaryFile dictionary(*document->GetRoot());
        benchmark::DoNotOptimize(&dictionary);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DictionaryReadText)->Unit(benchmark::kMillisecond);

// The dictionary's own share of reading: items from an element tree already parsed.
void BM_DictionaryReadElement(benchmark::State& state)
{
    const std::string& text = Text();
    OVDocumentError error;
    // Parsed once before the loop, so only the construction and destruction of the dictionary are
    // timed, each time from the same tree.
    auto document = XmlDocument::Parse(text, error);
    for (auto _ : state) {
        DictionaryFile dictionary(*document->GetRoot());
        benchmark::DoNotOptimize(&dictionary);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DictionaryReadElement)->Unit(benchmark::kMillisecond);

// The XML layer's share: parsing the text into the element tree.
void BM_XmlDocumentParse(benchmark::State& state)
{
    const std::string& text = Text();
    for (auto _ : state) {
        OVDocumentError error;
        auto document = XmlDocument::Parse(text, error);
        benchmark::DoNotOptimize(document.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_XmlDocumentParse)->Unit(benchmark::kMillisecond);

void BM_Tinyxml2Parse(benchmark::State& state)
{
    const std::string& text = Text();
    for (auto _ : state) {
        // Entity processing is on and whitespace is kept. The document is created inside the loop,
        // so its allocation and release count as well.
        tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        document.Parse(text.data(), text.size());
        benchmark::DoNotOptimize(document.RootElement());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Tinyxml2Parse)->Unit(benchmark::kMillisecond);

void BM_Tinyxml2Print(benchmark::State& state)
{
    const std::string& text = Text();
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    document.Parse(text.data(), text.size());
    for (auto _ : state) {
        // A printer collects its output in its own buffer, so reusing one would append each pass
        // to the text before it.
        tinyxml2::XMLPrinter printer;
        document.Print(&printer);
        benchmark::DoNotOptimize(printer.CStr());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Tinyxml2Print)->Unit(benchmark::kMillisecond);

// The whole road through the disk, with the atomic replace (temporary file, sync, rename).
void BM_DictionarySaveFile(benchmark::State& state)
{
    const std::string folder = TempFolder();
    const std::string path = folder + "/dictionary.xml";
    for (auto _ : state) {
        // Each pass writes to the same path, so from the second one on an existing file is
        // replaced.
        if (!Sample().SaveToFile(path)) {
            state.SkipWithError("save failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text().size()));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_DictionarySaveFile)->Unit(benchmark::kMillisecond);

void BM_DictionaryLoadFile(benchmark::State& state)
{
    const std::string folder = TempFolder();
    const std::string path = folder + "/dictionary.xml";
    // Written once before timing; the loop reads this one file repeatedly, so the system's file
    // cache may serve it instead of the disk.
    Sample().SaveToFile(path);
    for (auto _ : state) {
        // A new object each time, so that every load starts from an empty dictionary.
        DictionaryFile dictionary;
        dictionary.LoadFromFile(path);
        benchmark::DoNotOptimize(&dictionary);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text().size()));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_DictionaryLoadFile)->Unit(benchmark::kMillisecond);

}  // namespace
