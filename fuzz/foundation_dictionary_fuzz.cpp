// Reads arbitrary bytes as a dictionary file, writes it, and reads it again. Whatever the input,
// the written file must parse, and from the second writing on the text must be stable: what is
// written is read back as the same items.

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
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
