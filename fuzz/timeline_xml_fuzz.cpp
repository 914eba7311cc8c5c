// Reads arbitrary bytes as a version-2 XML timeline. Nothing may crash or trip a sanitizer, and
// whatever the reader accepts must save into a file that reads back to the same save.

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

const char* const kName = "timeline_xml_fuzz";

// Far beyond any timeline file the fuzzer needs to make its point; bigger inputs only slow it.
constexpr size_t kMaxBytes = 1 << 20;

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "%s: %s\n", kName, what);
        std::abort();
    }
}

std::unique_ptr<OVTimeline> Load(const std::string& text, OVDocumentError& error)
{
    std::unique_ptr<XmlDocument> document = XmlDocument::Parse(text, error);
    if (!document) {
        return nullptr;
    }
    std::unique_ptr<OVTimeline> timeline = OVTimeline::FromXmlDocument(*document, "/tmp/fuzz.orvel2", "/tmp", error);
    Require(timeline || error.code != 0, "no timeline without a code");
    return timeline;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxBytes) {
        return 0;
    }
    OVDocumentError error;
    std::unique_ptr<OVTimeline> timeline = Load(std::string(reinterpret_cast<const char*>(data), size), error);
    // The document treats a code in the record as a failed open.
    if (!timeline || error.code != 0) {
        return 0;
    }
    const std::string saved = timeline->ToXmlDocument("/tmp/fuzz.orvel2")->ToString();
    OVDocumentError again;
    std::unique_ptr<OVTimeline> reopened = Load(saved, again);
    Require(reopened != nullptr, "a save does not reopen");
    Require(again.code == 0, "a save reopens with an error");
    Require(reopened->ToXmlDocument("/tmp/fuzz.orvel2")->ToString() == saved, "a save changes when reopened and saved");
    return 0;
}
