// Reads arbitrary bytes as what a page can send: the argument text of a bridge call, and a URL
// of the internal scheme. Decoding never crashes or recurses without bound, a decoded list
// copies equal to itself, and with no document open no URL reaches a local file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/LocalFileAllowList.h"
#include "host/BridgeArguments.h"
#include "host/OVWKSchemeHandlerFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    ListValue list;
    if (DecodeBridgeArguments(text, list)) {
        const ListValue copy = list;
        if (!(copy == list))
            std::abort();
    } else if (list.GetSize() != 0) {
        std::abort();
    }

    static const LocalFileAllowList nothingOpen;
    static const OVWKSchemeHandlerFactory factory([](const std::string&) {});
    for (const std::string& url : {"orvel-app://localfiles/" + text, "orvel-app://app/" + text, text}) {
        for (const LocalFileAllowList* localFiles : {&nothingOpen, static_cast<const LocalFileAllowList*>(nullptr)}) {
            std::optional<OVWKSchemeResponse> response = factory.Create(url, localFiles);
            if (response && response->allowAppOrigin)
                std::abort();
        }
    }
    OVWKSchemeHandlerFactory::MimeTypeForExtension(OVWKSchemeHandlerFactory::ExtensionOfUrl(text));
    return 0;
}
