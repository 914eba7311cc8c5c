// Reads arbitrary bytes as a timeline JSON document. Nothing may crash or trip a sanitizer; a
// member of the wrong JSON type may throw the JSON library's error (the document reports it).
// Whatever the reader accepts must save into a file that reads back to the same save, or a
// timeline saved once would change or fail on its next opening. The stability check takes only
// UTF-8 input: the JSON library writes a member name of broken bytes with U+FFFD in their place,
// which may move the member when the file is read back (a name that was never text). Each
// event's text written straight from the model must be the one its value gives. Reading each
// event from its own text, as the document opens a file, must end exactly as reading the whole
// value does: the same verdict, code, message, lines and save.

#include <json/value.h>
#include <json/writer.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/JsonText.h"
#include "foundation/OVDocumentError.h"
#include "foundation/StyledJson.h"
#include "foundation/TextUtils.h"
#include "model/OVEvent.h"
#include "timeline/OVTimeline.h"

namespace {

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "timeline_json_fuzz: %s\n", what);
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
    options.collectComments = false;  // as the program reads its files
    JsonTextReader reader(options);
    return reader.Parse(text, value);
}

// `saved` with every identifier the input does not hold (one the reader made, new at each
// reading) written as zeros.
std::string WithoutNewIds(std::string saved, const std::string& input)
{
    const auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
    for (size_t at = 0; at + 36 <= saved.size(); ++at) {
        bool id = true;
        for (size_t index = 0; index < 36 && id; ++index) {
            const bool dash = index == 8 || index == 13 || index == 18 || index == 23;
            id = dash ? saved[at + index] == '-' : isHex(saved[at + index]);
        }
        if (id && input.find(saved.substr(at, 36)) == std::string::npos) {
            saved.replace(at, 36, "00000000-0000-0000-0000-000000000000");
        }
    }
    return saved;
}

// How a reader ended: "not JSON", "threw", or the record and the save.
std::string Outcome(const std::unique_ptr<OVTimeline>& timeline, const OVDocumentError& error, const std::string& input)
{
    std::string outcome = std::to_string(error.code) + " " + error.message;
    for (const std::string& line : error.details) {
        outcome += "\n" + line;
    }
    return outcome + "\n" +
           (timeline ? WithoutNewIds(Text(timeline->ToJson("/tmp/fuzz.orvelzip")), input) : "no timeline");
}

std::string WholeValueOutcome(const std::string& text)
{
    Json::Value object;
    if (!Parse(text, object)) {
        return "not JSON";
    }
    OVDocumentError error;
    try {
        const std::unique_ptr<OVTimeline> timeline =
            OVTimeline::FromJson(std::move(object), "/tmp/fuzz.orvelzip", "/tmp/fuzz", error);
        return Outcome(timeline, error, text);
    } catch (const Json::Exception&) {
        return "threw";
    }
}

std::string EventTextsOutcome(const std::string& text)
{
    OVDocumentError error;
    bool isJson = true;
    try {
        const std::unique_ptr<OVTimeline> timeline =
            OVTimeline::FromJsonText(text, "/tmp/fuzz.orvelzip", "/tmp/fuzz", error, isJson);
        if (!isJson) {
            Require(!timeline && error.code == 0 && error.message.empty() && error.details.empty(),
                    "a text that is not JSON changed the record");
            return "not JSON";
        }
        return Outcome(timeline, error, text);
    } catch (const Json::Exception&) {
        return "threw";
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string fromEventTexts = EventTextsOutcome(text);
    const std::string fromWholeValue = WholeValueOutcome(text);
    if (fromEventTexts != fromWholeValue) {
        std::fprintf(stderr, "each event's text:\n%s\nthe whole value:\n%s\n", fromEventTexts.c_str(),
                     fromWholeValue.c_str());
    }
    Require(fromEventTexts == fromWholeValue, "reading each event's text differs from the whole");
    Json::Value object;
    if (!Parse(text, object)) {
        return 0;
    }
    std::unique_ptr<OVTimeline> timeline;
    OVDocumentError error;
    try {
        timeline = OVTimeline::FromJson(object, "/tmp/fuzz.orvelzip", "/tmp/fuzz", error);
    } catch (const Json::Exception&) {
        return 0;
    }
    if (!timeline) {
        Require(error.code != 0, "no timeline without a code");
        return 0;
    }
    // Each event's text written straight from the model is the one its value gives.
    StyledJsonWriter writer;
    std::string fromValue;
    for (const auto& [id, event] : timeline->GetEvents()) {
        writer.StartElement();
        event->WriteStyledJson(writer, "/tmp/fuzz.orvelzip");
        std::string_view straight;
        const bool exact = writer.FinishElement(straight);
        Require(WriteStyledJsonArrayElement(event->ToJson("/tmp/fuzz.orvelzip"), fromValue) == exact,
                "an event's text is exact one way only");
        Require(!exact || straight == fromValue, "an event's text differs from its value's");
    }
    const std::string saved = Text(timeline->ToJson("/tmp/fuzz.orvelzip"));
    // The check ends at a zero byte, so a text holding one is not text either.
    if (!IsValidUtf8(text) || text.find('\0') != std::string::npos) {
        return 0;
    }
    Json::Value reread;
    Require(Parse(saved, reread), "a save is not JSON");
    OVDocumentError again;
    std::unique_ptr<OVTimeline> reopened = OVTimeline::FromJson(reread, "/tmp/fuzz.orvelzip", "/tmp/fuzz", again);
    Require(reopened != nullptr, "a save does not reopen");
    Require(again.code == 0, "a save reopens with an error");
    Require(Text(reopened->ToJson("/tmp/fuzz.orvelzip")) == saved, "a save changes when reopened and saved");
    return 0;
}
