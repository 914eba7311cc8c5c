// Reads arbitrary bytes as a template file. Nothing may crash or trip a sanitizer. An accepted
// template must leave no sort order unset, and what its XML writer writes must read back to
// the same bytes directly; by way of its JSON form (when that form accepts it: the JSON reader
// needs a colour and a range property, the XML reader does not) the text is stable after one pass.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/OVDocumentError.h"
#include "foundation/XmlDocument.h"
#include "template/OVTemplate.h"

namespace {

#define Check(condition) CheckAt((condition), #condition, __LINE__)

void CheckAt(bool condition, const char* text, int line)
{
    if (!condition) {
        std::fprintf(stderr, "template_xml_fuzz.cpp:%d: %s\n", line, text);
        std::abort();
    }
}

std::string Written(const OVTemplate& made)
{
    return XmlDocument(made.ToXml("")).ToString();
}

void CheckSortOrders(const OVTemplate& made)
{
    for (const auto& [id, type] : made.GetTypes()) {
        Check(type->GetSortOrder() != -1);
        for (const auto& [roleId, role] : type->GetRoles()) {
            Check(role->GetSortOrder() != -1);
        }
    }
    for (const auto& [id, color] : made.GetColors()) {
        Check(color->GetSortOrder() != -1);
    }
    for (const auto& [id, property] : made.GetProperties()) {
        Check(property->GetSortOrder() != -1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OVDocumentError error;
    std::unique_ptr<XmlDocument> document =
        XmlDocument::Parse(std::string(reinterpret_cast<const char*>(data), size), error);
    if (!document) {
        return 0;
    }
    std::unique_ptr<OVTemplate> made = OVTemplate::FromXml(*document->GetRoot(), nullptr, 2, error);
    if (!made) {
        Check(error.code != 0 && !error.message.empty());
        return 0;
    }
    CheckSortOrders(*made);
    const std::string once = Written(*made);

    OVDocumentError again;
    std::unique_ptr<XmlDocument> reparsed = XmlDocument::Parse(once, again);
    Check(reparsed != nullptr);
    std::unique_ptr<OVTemplate> reread = OVTemplate::FromXml(*reparsed->GetRoot(), nullptr, 2, again);
    Check(reread != nullptr);
    Check(Written(*reread) == once);

    OVDocumentError viaJson;
    std::unique_ptr<OVTemplate> fromJson = OVTemplate::FromJson(made->ToJson(""), nullptr, 2, viaJson);
    if (fromJson) {
        // The JSON readers complete what the XML readers keep as given (a part with a short name
        // but no name takes the short name as its name), so one pass through JSON may change the
        // text once; after that it is stable.
        const std::string throughJson = Written(*fromJson);
        OVDocumentError secondPass;
        std::unique_ptr<OVTemplate> twice = OVTemplate::FromJson(fromJson->ToJson(""), nullptr, 2, secondPass);
        Check(twice != nullptr);
        Check(Written(*twice) == throughJson);
    } else {
        Check(made->GetColors().empty() || made->GetRangeProperties().empty());
    }
    return 0;
}
