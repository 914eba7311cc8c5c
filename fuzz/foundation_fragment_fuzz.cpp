// Parses arbitrary bytes as a markup fragment. Nothing may crash or read past the text; a failure
// has code 1 and a message; what is left of the input is always an unread end of it; and names
// never hold the characters that end them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/XmlDocument.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckTree(const XmlElement& root)
{
    std::vector<const XmlElement*> pending{&root};
    while (!pending.empty()) {
        const XmlElement* element = pending.back();
        pending.pop_back();
        Check(element->GetName().find_first_of(" \t\r\n/>") == std::string::npos);
        for (const auto& attribute : element->GetAttributes())
            Check(attribute->GetName().find_first_of(" \t\r\n=>") == std::string::npos);
        for (const auto& child : element->GetChildren())
            pending.push_back(child.get());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string markup = input;
    OVDocumentError error;
    std::unique_ptr<XmlElement> element = XmlDocument::ParseFragment(markup, error);
    Check(markup.size() <= input.size());
    Check(input.compare(input.size() - markup.size(), markup.size(), markup) == 0);
    if (!element) {
        Check(error.code == 1);
        Check(!error.message.empty());
        return 0;
    }
    Check(error.code == 0 && error.message.empty());
    CheckTree(*element);
    return 0;
}
