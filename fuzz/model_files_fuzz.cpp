// Reads arbitrary bytes with the readers of an event's files and of bookmarks: the first byte
// picks the reader (link JSON or XML, attachment JSON as attachment or as image, bookmark JSON or
// XML), the rest is the text. Nothing may crash or trip a sanitizer. Whatever a reader accepts,
// its writer's form must be accepted again; an attachment's paths never leave the working
// folder, whatever name the document gives; a bookmark keeps its position exactly.

#include <json/reader.h>
#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/OVDocumentError.h"
#include "foundation/TextUtils.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"
#include "model/OVAttachment.h"
#include "model/OVBookmark.h"
#include "model/OVExternalLink.h"
#include "model/OVTimelineLookup.h"

namespace {

const char* const kFolder = "/nonexistent-orvel-fuzz/work";
const char* const kDocument = "/nonexistent-orvel-fuzz/work/story.orvelzip";

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "model_files_fuzz: %s\n", what);
        std::abort();
    }
}

// The readers here ask the timeline nothing.
class NoTimeline : public OVTimelineLookup {
public:
    OVTemplate* GetMetaTemplate() const override { return nullptr; }
    OVEvent* GetEvent(const Guid&) const override { return nullptr; }
    std::string GetCanonicalTag(const std::string& text) const override { return text; }
    void MapLegacyObjectId(int32_t, const Guid&) override {}
    Guid GetLegacyObjectGuid(int32_t) const override { return Guid(); }
    void MapLegacyTemplateId(int32_t, const Guid&) override {}
    bool CanAddDependency(const Guid&, const Guid&, const Guid&) const override { return false; }
};

void RequireInFolder(const OVAttachment& attachment)
{
    for (const std::string& path : {attachment.GetFilePath(), attachment.GetThumbnailPath()}) {
        Require(path.empty() || (GetDirectory(path) == kFolder && attachment.IsInWorkingFolder(path)),
                "attachment path outside the working folder");
    }
}

void FuzzJson(uint8_t selector, const std::string& text)
{
    Json::Value object;
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;  // as the program reads its files
    builder["stackLimit"] = 200;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // Past the stack limit the JSON library throws rather than failing the parse.
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &object, &errors) || !object.isObject()) {
            return;
        }
    } catch (const Json::Exception&) {
        return;
    }
    NoTimeline timeline;
    OVDocumentError error;
    switch (selector % 3) {
        case 0:
            if (auto link = OVExternalLink::FromJson(object, timeline, kDocument, kFolder, 2, error)) {
                Json::Value page(Json::objectValue);
                link->ToUIJson(page);
                Require(OVExternalLink::FromJson(link->ToJson(kDocument), timeline, kDocument, kFolder, 2, error) !=
                            nullptr,
                        "written link not read back");
                Require(
                    OVExternalLink::FromXml(*link->ToXml(kDocument), timeline, kDocument, kFolder, 2, error) != nullptr,
                    "written link element not read back");
            }
            break;
        case 1:
            if (auto attachment =
                    OVAttachment::FromJson(object, timeline, kDocument, kFolder, 2, error, (selector & 4) != 0)) {
                RequireInFolder(*attachment);
                Json::Value page(Json::objectValue);
                attachment->ToUIJson(page);
                auto again = OVAttachment::FromJson(attachment->ToJson(kDocument), timeline, kDocument, kFolder, 2,
                                                    error, false);
                Require(again && again->GetFilename() == attachment->GetFilename(), "written attachment changed");
                // A name edited later is kept inside the folder too.
                attachment->SetFilename(text);
                attachment->SetAttachmentsFolder(kFolder);
                RequireInFolder(*attachment);
            }
            break;
        default:
            if (auto bookmark = OVBookmark::FromJson(object, timeline, 2, error)) {
                auto again = OVBookmark::FromJson(bookmark->ToJson(""), timeline, 2, error);
                Require(again && again->GetTimestamp() == bookmark->GetTimestamp() &&
                            again->GetName() == bookmark->GetName(),
                        "written bookmark changed");
            }
            break;
    }
}

void FuzzXml(uint8_t selector, const std::string& text)
{
    OVDocumentError error;
    std::unique_ptr<XmlDocument> document = XmlDocument::Parse(text, error);
    if (!document || !document->GetRoot()) {
        return;
    }
    NoTimeline timeline;
    if (selector % 2 == 0) {
        if (auto link = OVExternalLink::FromXml(*document->GetRoot(), timeline, kDocument, kFolder, 2, error)) {
            Require(OVExternalLink::FromXml(*link->ToXml(kDocument), timeline, kDocument, kFolder, 2, error) != nullptr,
                    "written link element not read back");
        }
    } else if (auto bookmark = OVBookmark::FromXml(*document->GetRoot(), timeline, 2, error)) {
        auto again = OVBookmark::FromXml(*bookmark->ToXml(""), timeline, 2, error);
        Require(again && again->GetTimestamp() == bookmark->GetTimestamp() && again->GetId() == bookmark->GetId(),
                "written bookmark element changed");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    const uint8_t selector = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (selector & 8) {
        FuzzXml(selector, text);
    } else {
        FuzzJson(selector, text);
    }
    return 0;
}
