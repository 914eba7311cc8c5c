/*
 * Holds what the model tests share: JSON and XML parsing that reports failures to the test, a
 * check through xmllint, the test template and FakeTimeline. FakeTimeline answers the lookups of
 * the content readers from plain containers that a test fills directly or through Keep. The
 * helpers that return a result use EXPECT, since a gtest ASSERT can only return from a void
 * function; after a failure they carry on and return what they have.
 */
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <json/reader.h>
#include <json/value.h>

#include "foundation/Guid.h"
#include "foundation/OVDocumentError.h"
#include "foundation/TextUtils.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"
#include "model/OVEvent.h"
#include "model/OVEventDependency.h"
#include "model/OVTimelineLookup.h"
#include "template/OVTemplate.h"
#include "template/tests/RangeTestSupport.h"

namespace ModelTest {

inline const Guid kRed("C0000000-0000-4000-8000-000000000001");
inline const Guid kBlue("C0000000-0000-4000-8000-000000000002");
inline const Guid kNotes("B0000000-0000-4000-8000-000000000001");
inline const Guid kStage("B0000000-0000-4000-8000-000000000002");
inline const Guid kDone("B0000000-0000-4000-8000-000000000003");
// EventJson spells out this same Guid in its text, so the two have to change together.
inline const Guid kChapter("A0000000-0000-4000-8000-000000000001");
inline const Guid kWhen("DA7E0000-0000-4000-8000-000000000001");

inline Json::Value ParseJson(const std::string& text)
{
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << errors;
    return value;
}

inline std::string ReadFile(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    EXPECT_TRUE(file) << path;
    std::string text;
    if (file) {
        char buffer[4096];
        size_t count = 0;
        // Appends only the bytes read, so zero bytes survive and the last short block adds no
        // leftovers: a file of 5000 bytes comes as 4096, then 904, then 0, which ends the loop.
        while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
            text.append(buffer, count);
        }
        std::fclose(file);
    }
    return text;
}

// The markup read as a document, after the XML declaration the readers expect.
inline std::unique_ptr<XmlDocument> ParseXml(const std::string& markup)
{
    OVDocumentError error;
    auto document = XmlDocument::Parse("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + markup, error);
    EXPECT_TRUE(document) << error.message;
    return document;
}

// An event of the test template at 5 (span 2) on "Chapter", with `members` after its range values.
inline Json::Value EventJson(const std::string& members)
{
    // The members are raw JSON text without a leading comma: "title": "A" is put after the range
    // values with a comma before it, while empty text adds nothing.
    return ParseJson(R"({"guid": "E0000000-0000-4000-8000-000000000001",
        "rangeValues": [{"rangeProperty": "A0000000-0000-4000-8000-000000000001", "position": 5, "span": 2}])" +
                     (members.empty() ? "" : ", " + members) + "}");
}

// Runs xmllint --noout over the element written as a document: empty when it passes, else
// what xmllint said.
inline std::string XmlLint(std::unique_ptr<XmlElement> element)
{
    // A writable array, because mkstemp replaces the six X characters with the name it chose.
    char path[] = "/tmp/orvel_model_lintXXXXXX";
    const int handle = mkstemp(path);
    EXPECT_GE(handle, 0);
    const std::string text = XmlDocument(std::move(element)).ToString();
    FILE* file = fdopen(handle, "wb");
    std::fwrite(text.data(), 1, text.size(), file);
    // Closes the descriptor from mkstemp too, and writes out the buffered text, which must reach
    // the file before xmllint opens it.
    std::fclose(file);
    // xmllint reports on the error stream and popen reads only standard output, so the first is
    // sent into the second.
    const std::string command = std::string("xmllint --noout ") + path + " 2>&1";
    std::string said;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) {
            said += buffer;
        }
        // An empty answer means success to the caller, so a failing exit without any output needs
        // a text of its own.
        if (pclose(pipe) != 0 && said.empty()) {
            said = "xmllint failed";
        }
    }
    std::remove(path);
    return said;
}

// The shared test template (model/tests/fixtures/template.json) with the date range "When" of
// the template floor's tests (Gregorian calendar) after its integer range "Chapter".
inline std::unique_ptr<OVTemplate> LoadTemplate()
{
    OVDocumentError error;
    auto made = OVTemplate::FromJson(
        ParseJson(ReadFile(std::string(ORVEL_SOURCE_DIR) + "/model/tests/fixtures/template.json")), nullptr, 1, error);
    EXPECT_TRUE(made) << error.message;
    if (made) {
        made->AddRangeProperty(RangeTest::MakeDateProperty(nullptr, "When").release());
    }
    return made;
}

// Stands in for the timeline: the test template, events it is told about and its tags.
class FakeTimeline : public OVTimelineLookup {
public:
    FakeTimeline() : metaTemplate(LoadTemplate()) {}

    OVTemplate* GetMetaTemplate() const override { return metaTemplate.get(); }
    OVEvent* GetEvent(const Guid& id) const override
    {
        auto found = events.find(id);
        return found == events.end() ? nullptr : found->second.get();
    }
    std::string GetCanonicalTag(const std::string& text) const override
    {
        for (const std::string& tag : tags) {
            // The first match wins and is returned in its own spelling: with the tag "Home", the
            // text "HOME" gives "Home", and "work" comes back unchanged.
            if (EqualsIgnoreCase(tag, text)) {
                return tag;
            }
        }
        return text;
    }
    void MapLegacyObjectId(int32_t id, const Guid& guid) override { legacy[id] = guid; }
    Guid GetLegacyObjectGuid(int32_t id) const override
    {
        auto found = legacy.find(id);
        return found == legacy.end() ? Guid() : found->second;
    }
    void MapLegacyTemplateId(int32_t, const Guid&) override {}
    bool CanAddDependency(const Guid& predecessorId, const Guid& successorId,
                          const Guid& rangePropertyId) const override
    {
        const OVEvent* predecessor = GetEvent(predecessorId);
        const OVEvent* successor = GetEvent(successorId);
        // The null tests must come before CanLink, which is given references. An unknown event, or
        // an event depending on itself, is refused here.
        return predecessor && successor && predecessor != successor &&
               OVEventDependency::CanLink(*predecessor, *successor, rangePropertyId);
    }

    OVEvent* Keep(std::unique_ptr<OVEvent> event)
    {
        OVEvent* plain = event.get();
        // Keeping a second event with the same Guid destroys the first, and pointers to that one
        // are then no longer valid.
        events[plain->GetId()] = std::move(event);
        return plain;
    }
    // Every kept event's ResolveParent, in Guid order.
    void ResolveAll(OVDocumentError& error)
    {
        for (auto& [id, event] : events) {
            event->ResolveParent(*this, error);
        }
    }

    // Declared before the events so that it is destroyed after them: their values hold plain
    // pointers to its properties.
    std::unique_ptr<OVTemplate> metaTemplate;
    std::map<Guid, std::unique_ptr<OVEvent>> events;
    std::vector<std::string> tags;
    std::map<int32_t, Guid> legacy;
};

}  // namespace ModelTest
