// Reads arbitrary bytes with the template parts' readers: the first byte picks the part (entity
// type, property, named colour, range property) and the form (JSON or XML), the rest is the text.
// Nothing may crash or trip a sanitizer; a JSON value of the wrong type inside a calendar may
// throw the JSON library's error (the document loader reports it). Whatever a reader accepts, its
// writer must write in a form the same reader accepts again, or a saved template would not reopen.

#include <json/reader.h>
#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/OVDocumentError.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"
#include "template/OVEntityType.h"
#include "template/OVNamedColor.h"
#include "template/OVProperty.h"
#include "template/OVRangeProperty.h"

namespace {

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "template_readers_fuzz: %s\n", what);
        std::abort();
    }
}

template <class Part>
std::unique_ptr<Part> ReadJson(const Json::Value& object, OVDocumentError& error);
template <>
std::unique_ptr<OVEntityType> ReadJson(const Json::Value& object, OVDocumentError& error)
{
    return OVEntityType::FromJson(object, nullptr, 0, error);
}
template <>
std::unique_ptr<OVProperty> ReadJson(const Json::Value& object, OVDocumentError& error)
{
    return OVProperty::FromJson(object, error);
}
template <>
std::unique_ptr<OVNamedColor> ReadJson(const Json::Value& object, OVDocumentError& error)
{
    return OVNamedColor::FromJson(object, error);
}
template <>
std::unique_ptr<OVRangeProperty> ReadJson(const Json::Value& object, OVDocumentError& error)
{
    return OVRangeProperty::FromJson(object, nullptr, 0, error);
}

template <class Part>
std::unique_ptr<Part> ReadXml(const XmlElement& element, OVDocumentError& error);
template <>
std::unique_ptr<OVEntityType> ReadXml(const XmlElement& element, OVDocumentError& error)
{
    return OVEntityType::FromXml(element, nullptr, 0, error);
}
template <>
std::unique_ptr<OVProperty> ReadXml(const XmlElement& element, OVDocumentError& error)
{
    return OVProperty::FromXml(element, nullptr, error);
}
template <>
std::unique_ptr<OVNamedColor> ReadXml(const XmlElement& element, OVDocumentError& error)
{
    return OVNamedColor::FromXml(element, nullptr, error);
}
template <>
std::unique_ptr<OVRangeProperty> ReadXml(const XmlElement& element, OVDocumentError& error)
{
    return OVRangeProperty::FromXml(element, nullptr, 0, error);
}

template <class Part>
void FuzzJson(const std::string& text)
{
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;  // as the program reads its files
    builder["stackLimit"] = 200;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value object;
    try {
        // Nesting past the stack limit throws rather than failing the parse.
        if (!reader->parse(text.data(), text.data() + text.size(), &object, nullptr) || !object.isObject()) {
            return;
        }
        OVDocumentError error;
        std::unique_ptr<Part> part = ReadJson<Part>(object, error);
        if (!part) {
            Require(error.code != 0, "a refused JSON part left the record at 0");
            return;
        }
        const Json::Value written = part->ToJson("");
        OVDocumentError again;
        Require(ReadJson<Part>(written, again) != nullptr, "a written JSON part does not read back");
    } catch (const Json::Exception&) {
        // Too deep, or a member of the wrong type: the document loader reports it.
    }
}

template <class Part>
void FuzzXml(const std::string& text)
{
    OVDocumentError error;
    std::unique_ptr<XmlDocument> document = XmlDocument::Parse(text, error);
    if (!document || document->GetRoot() == nullptr) {
        return;
    }
    std::unique_ptr<Part> part = ReadXml<Part>(*document->GetRoot(), error);
    if (!part) {
        Require(error.code != 0, "a refused XML part left the record at 0");
        return;
    }
    const std::string written = "<?xml version=\"1.0\"?>\n" + part->ToXml("")->ToString(0);
    OVDocumentError again;
    std::unique_ptr<XmlDocument> reread = XmlDocument::Parse(written, again);
    Require(reread != nullptr && reread->GetRoot() != nullptr, "a written XML part is not well formed");
    Require(ReadXml<Part>(*reread->GetRoot(), again) != nullptr, "a written XML part does not read back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 8) {
        case 0:
            FuzzJson<OVEntityType>(text);
            break;
        case 1:
            FuzzJson<OVProperty>(text);
            break;
        case 2:
            FuzzJson<OVNamedColor>(text);
            break;
        case 3:
            FuzzJson<OVRangeProperty>(text);
            break;
        case 4:
            FuzzXml<OVEntityType>(text);
            break;
        case 5:
            FuzzXml<OVProperty>(text);
            break;
        case 6:
            FuzzXml<OVNamedColor>(text);
            break;
        default:
            FuzzXml<OVRangeProperty>(text);
            break;
    }
    return 0;
}
