#pragma once

// A document filled from the setter test template, on the shared recording window and
// in-memory preferences, and what the tests read of its pushes.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include <json/value.h>

#include "document/OVDocument.h"
#include "document/tests/DocumentTestSupport.h"
#include "foundation/UndoManager.h"
#include "timeline/OVTimeline.h"

namespace CommandTest {

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string Fixture(const std::string& name)
{
    return std::string(ORVEL_FIXTURES) + "/" + name;
}

inline Json::Value JsonOf(const std::string& text)
{
    Json::Value value;
    EXPECT_TRUE(ParseJson(text, value)) << text;
    return value;
}

// How often the window was handed `name` since the calls were last cleared.
inline long CountCalls(const RecordingDocument& document, const std::string& name)
{
    const std::vector<std::string> names = document.Names();
    return std::count(names.begin(), names.end(), name);
}

// The decoded text of the last push of `name`; empty when there was none.
inline std::string LastText(const RecordingDocument& document, const std::string& name)
{
    for (auto call = document.calls.rbegin(); call != document.calls.rend(); ++call) {
        if (call->name == name) {
            return DecodeBase64(call->text);
        }
    }
    return std::string();
}

// A document on the setter test template, shown and flushed once.
struct LoadedDocument {
    LoadedDocument()
    {
        InstallTestPlatform();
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

    TestPreferences preferences;
    RecordingDocument document;
    bool loaded = false;
};

}  // namespace CommandTest
