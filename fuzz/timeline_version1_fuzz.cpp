// Reads arbitrary bytes as a first-version timeline file. Nothing may crash or trip a sanitizer,
// and whatever the import accepts must save as a timeline JSON document that reopens to the same
// save.

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/OVDocumentError.h"
#include "foundation/XmlDocument.h"
#include "timeline/OVTimeline.h"

namespace {

const char* const kName = "timeline_version1_fuzz";

// Far beyond any timeline file the fuzzer needs to make its point; bigger inputs only slow it.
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
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;  // as the program reads its files
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    return reader->parse(text.data(), text.data() + text.size(), &value, &errors);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxBytes) {
        return 0;
    }
    OVDocumentError error;
    std::unique_ptr<XmlDocument> document =
        XmlDocument::Parse(std::string(reinterpret_cast<const char*>(data), size), error);
    if (!document) {
        return 0;
    }
    std::unique_ptr<OVTimeline> timeline = OVTimeline::FromVersion1Document(*document, "/tmp/fuzz.orvelxml", error);
    if (!timeline) {
        Require(error.code != 0, "no timeline without a code");
        return 0;
    }
    Require(error.code == 0, "a timeline with a code");
    const std::string saved = Text(timeline->ToJson("/tmp/fuzz.orvelzip"));
    Json::Value reread;
    Require(Parse(saved, reread), "a save is not JSON");
    OVDocumentError again;
    std::unique_ptr<OVTimeline> reopened = OVTimeline::FromJson(reread, "/tmp/fuzz.orvelzip", "/tmp/fuzz", again);
    Require(reopened != nullptr, "a save does not reopen");
    Require(again.code == 0, "a save reopens with an error");
    Require(Text(reopened->ToJson("/tmp/fuzz.orvelzip")) == saved, "a save changes when reopened and saved");
    return 0;
}
