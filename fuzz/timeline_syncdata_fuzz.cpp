// Reads arbitrary bytes as one sync record: the first byte chooses the form (a JSON object, a
// version-2 XML record, a first-version narrative), the rest is the text. Nothing may crash or trip
// a sanitizer; whatever reads must write a record that reads back to the same writing, in both
// forms.

#include <json/value.h>
#include <json/writer.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/JsonText.h"
#include "foundation/OVDocumentError.h"
#include "foundation/TextUtils.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"
#include "timeline/OVSyncData.h"
#include "timeline/OVTimeline.h"

namespace {

const char* const kName = "timeline_syncdata_fuzz";
constexpr size_t kMaxBytes = 1 << 20;

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "%s: %s\n", kName, what);
        std::abort();
    }
}

std::string Text(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

bool Parse(const std::string& text, Json::Value& value)
{
    JsonTextReader::Options options;
    options.collectComments = false;
    JsonTextReader reader(options);
    return reader.Parse(text, value);
}

std::unique_ptr<XmlDocument> ParseXml(const std::string& text)
{
    OVDocumentError error;
    return XmlDocument::Parse(text, error);
}

std::string Markup(const OVSyncData& data)
{
    return data.ToXml()->ToString(0);
}

std::unique_ptr<OVSyncData> ReadMarkup(const std::string& markup, OVTimeline& timeline)
{
    std::unique_ptr<XmlDocument> document = ParseXml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + markup);
    Require(document != nullptr, "a written record is not XML");
    OVDocumentError error;
    std::unique_ptr<OVSyncData> read = OVSyncData::FromXml(*document->GetRoot(), timeline, error);
    Require(read != nullptr, "a written record does not read");
    return read;
}

// The written forms read back and write the same again. XML writes what it cannot hold as "?",
// which may reorder the settings' fields once; from the second writing on nothing changes.
void CheckStable(const OVSyncData& data, OVTimeline& timeline, bool textIsUtf8)
{
    const std::string markup = Markup(*ReadMarkup(Markup(data), timeline));
    Require(Markup(*ReadMarkup(markup, timeline)) == markup, "a written record changes when read and written");

    if (!textIsUtf8) {
        return;
    }
    const std::string json = Text(data.ToJson(""));
    Json::Value reread;
    Require(Parse(json, reread), "a written record is not JSON");
    OVDocumentError error;
    std::unique_ptr<OVSyncData> fromJson = OVSyncData::FromJson(reread, timeline, error);
    Require(fromJson != nullptr, "a written JSON record does not read");
    Require(Text(fromJson->ToJson("")) == json, "a written JSON record changes when read and written");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxBytes) {
        return 0;
    }
    const uint8_t form = data[0] % 3;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const bool textIsUtf8 = IsValidUtf8(text) && text.find('\0') == std::string::npos;
    OVTimeline timeline;
    OVDocumentError error;
    std::unique_ptr<OVSyncData> read;
    if (form == 0) {
        Json::Value object;
        if (!Parse(text, object)) {
            return 0;
        }
        try {
            read = OVSyncData::FromJson(object, timeline, error);
        } catch (const Json::Exception&) {
            // The document reader reports these as a damaged file.
            return 0;
        }
    } else {
        std::unique_ptr<XmlDocument> document = ParseXml(text);
        if (!document) {
            return 0;
        }
        read = form == 1 ? OVSyncData::FromXml(*document->GetRoot(), timeline, error)
                         : OVSyncData::FromVersion1(*document->GetRoot(), timeline);
    }
    if (!read) {
        Require(form == 2 || error.code != 0, "no record without a code");
        return 0;
    }
    CheckStable(*read, timeline, textIsUtf8);
    return 0;
}
