#pragma once

// A document filled from the setter test template, with a window that records what the document
// pushes to it, and an in-memory preferences store for the onboarding marks.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include "document/OVDocument.h"
#include "foundation/FLData.h"
#include "foundation/OVPreferences.h"
#include "foundation/TextUtils.h"
#include "timeline/OVTimeline.h"

namespace CommandTest {

// Standard base64 back to bytes; written apart from the encoder the document uses.
inline std::string Base64Decode(const std::string& text)
{
    static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        const size_t value = kAlphabet.find(c);
        if (value == std::string::npos) {
            continue;  // "=" padding
        }
        buffer = (buffer << 6) | static_cast<uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return bytes;
}

class MemoryPreferences : public OVPreferences {
public:
    MemoryPreferences() : previous(gPreferences) { gPreferences = this; }
    ~MemoryPreferences() override { gPreferences = previous; }
    FLLibrary::FLData Get(const std::string& key) override
    {
        auto found = values.find(key);
        return found == values.end() ? FLLibrary::FLData() : found->second;
    }
    void Set(const std::string& key, const FLLibrary::FLData& value) override
    {
        values[key] = value;
        Notify(key);
    }

private:
    OVPreferences* previous;
    std::map<std::string, FLLibrary::FLData> values;
};

// Records every push by name; the entity details pushed last are kept decoded.
class RecordingDocument : public OVDocument {
public:
    void ShowSyncError(const std::string& /*message*/, bool /*flag*/) override { calls.push_back("ShowSyncError"); }
    void SendUpdates(const std::string& /*updates*/) override { calls.push_back("SendUpdates"); }
    void EntitiesDidChange() override { calls.push_back("EntitiesDidChange"); }
    void SendLaneTypes() override { calls.push_back("SendLaneTypes"); }
    void SendTags() override { calls.push_back("SendTags"); }
    void SendTemplate() override { calls.push_back("SendTemplate"); }
    void SendInspectorData() override { calls.push_back("SendInspectorData"); }
    void SendEntityDetails() override
    {
        calls.push_back("SendEntityDetails");
        lastEntityDetails = Base64Decode(GetEntityDetailsJson());
    }
    void TemplateDidChange() override { calls.push_back("TemplateDidChange"); }
    void SendSyncBinderData() override { calls.push_back("SendSyncBinderData"); }
    void SyncProjectDidUpdate() override { calls.push_back("SyncProjectDidUpdate"); }
    void ShowSyncBinderLoading() override { calls.push_back("ShowSyncBinderLoading"); }
    void EditSyncItemInBinder(const std::string& /*itemId*/) override { calls.push_back("EditSyncItemInBinder"); }

    std::vector<std::string> calls;
    std::string lastEntityDetails;
};

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string Fixture(const std::string& name)
{
    return std::string(ORVEL_FIXTURES) + "/" + name;
}

inline Json::Value ParseJson(const std::string& text)
{
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << errors;
    return value;
}

// A document on the setter test template, shown and flushed once, with nothing to undo and no
// pushes recorded yet.
struct LoadedDocument {
    LoadedDocument()
    {
        OVDocumentError error;
        loaded = document.NewFromTemplate(ReadText(Fixture("setters_template.xml")), error);
        EXPECT_TRUE(loaded) << error.message;
        document.FlushEventGroup();
    }
    // Forgets the setup's undo steps and pushes, so that a test sees only its own command's.
    void Settle()
    {
        document.FlushEventGroup();
        document.GetUndoManager()->RemoveActionsWithContext(0);
        document.calls.clear();
    }
    OVTimeline& Timeline() { return *document.GetTimeline(); }

    MemoryPreferences preferences;
    RecordingDocument document;
    bool loaded = false;
};

}  // namespace CommandTest
