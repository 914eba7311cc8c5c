// Writing and reading a large XML tree through the layer, against tinyxml2 alone on the same
// text. The tree: a root with 100,000 "Item" elements, each with an attribute and 10 leaf
// children holding short texts (1.1 million elements, about 40 MB of text).
//
// The parse benchmarks parse once before timing: the first parse in a process pays the kernel's
// first touch of a few hundred megabytes of fresh pages, which on a virtual machine can cost more
// than the parse itself and would go to whichever benchmark happens to run first.

#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <memory>
#include <string>

#include "foundation/XmlDocument.h"

namespace {

constexpr int kItems = 100000;
constexpr int kChildrenPerItem = 10;

std::unique_ptr<XmlDocument> BuildDocument()
{
    auto root = XmlElement::Create("Timeline");
    root->AddAttribute("FileVersion", "2");
    for (int i = 0; i < kItems; ++i) {
        XmlElement* item = root->AddChild("Item");
        item->AddAttribute("Id", std::to_string(i));
        for (int c = 0; c < kChildrenPerItem; ++c) {
            XmlElement* child = item->AddChild(XmlElement::Create("Value", int32_t{i * kChildrenPerItem + c}));
            if (c == 0)
                child->SetText("Title & <notes> of item " + std::to_string(i));
        }
    }
    return std::make_unique<XmlDocument>(std::move(root));
}

const XmlDocument& SharedDocument()
{
    static const std::unique_ptr<XmlDocument> document = BuildDocument();
    return *document;
}

const std::string& SharedText()
{
    static const std::string text = SharedDocument().ToString();
    return text;
}

void BM_LayerWrite(benchmark::State& state)
{
    const XmlDocument& document = SharedDocument();
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = document.ToString();
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_LayerParse(benchmark::State& state)
{
    const std::string& text = SharedText();
    {
        OVDocumentError warmUp;
        XmlDocument::Parse(text, warmUp);
    }
    for (auto _ : state) {
        OVDocumentError error;
        std::unique_ptr<XmlDocument> document = XmlDocument::Parse(text, error);
        if (!document)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(document.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The parser alone, with the layer's settings (entities decoded, white space preserved).
void BM_Tinyxml2Parse(benchmark::State& state)
{
    const std::string& text = SharedText();
    {
        tinyxml2::XMLDocument warmUp(true, tinyxml2::PRESERVE_WHITESPACE);
        warmUp.Parse(text.data(), text.size());
    }
    for (auto _ : state) {
        tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(document.RootElement());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// tinyxml2 printing its own tree of the same text, for the writer's comparison.
void BM_Tinyxml2Print(benchmark::State& state)
{
    const std::string& text = SharedText();
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    document.Parse(text.data(), text.size());
    size_t bytes = 0;
    for (auto _ : state) {
        tinyxml2::XMLPrinter printer;
        document.Print(&printer);
        bytes += static_cast<size_t>(printer.CStrSize());
        benchmark::DoNotOptimize(printer.CStr());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

}  // namespace

BENCHMARK(BM_LayerWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tinyxml2Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tinyxml2Print)->Unit(benchmark::kMillisecond);
