// Reads arbitrary bytes as a dictionary file, writes it, and reads it again. Whatever the input,
// the written file must parse, and from the second writing on the text must be stable: what is
// written is read back as the same items. The same bytes also serve as keys, texts and type names
// of a dictionary held in memory, whose file must open as well.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/DictionaryFile.h"
#include "foundation/OVDocumentError.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"

namespace {

std::string Write(const DictionaryFile& dictionary)
{
    auto root = XmlElement::Create("Dictionary");
    dictionary.WriteToElement(*root);
    return XmlDocument(std::move(root)).ToString();
}

std::unique_ptr<DictionaryFile> Read(const std::string& text, bool mustParse)
{
    OVDocumentError error;
    std::unique_ptr<XmlDocument> document = XmlDocument::Parse(text, error);
    if (document == nullptr) {
        if (mustParse) {
            std::abort();  // the writer produced a file its own reader refuses
        }
        return nullptr;
    }
    return std::make_unique<DictionaryFile>(*document->GetRoot());
}

// The input bytes as keys, texts and type names of values held in memory: whatever they are,
// the file written must open, and writing what was read must give the same file again.
void CheckArbitraryTexts(const std::string& input)
{
    FLLibrary::FLData typed("v");
    typed.SetType(input);
    DictionaryFile dictionary;
    dictionary.Set(FLLibrary::FLData(input), input);
    dictionary.Set(FLLibrary::FLData(FLLibrary::FLData::Array{FLLibrary::FLData(input), typed}), "array");
    dictionary.Set(FLLibrary::FLData(FLLibrary::FLData::Map{{input, FLLibrary::FLData(input)}}), "map");
    std::unique_ptr<DictionaryFile> read = Read(Write(dictionary), true);
    const std::string once = Write(*read);
    if (Write(*Read(once, true)) != once) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    CheckArbitraryTexts(input);
    std::unique_ptr<DictionaryFile> first = Read(input, false);
    if (first == nullptr) {
        return 0;
    }
    // The first writing may still differ from the input's reading (character references in the
    // input can carry control characters or white-space-only texts, which the reader then
    // replaces or drops); after that the text is a fixed point.
    const std::string once = Write(*first);
    std::unique_ptr<DictionaryFile> second = Read(once, true);
    const std::string twice = Write(*second);
    std::unique_ptr<DictionaryFile> third = Read(twice, true);
    if (Write(*third) != twice) {
        std::abort();
    }

    // The JSON form must take whatever the file held.
    DictionaryFile fromJson;
    fromJson.FromJson(first->ToJson());
    (void)Write(fromJson);
    return 0;
}
