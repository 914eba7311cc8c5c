#pragma once

#include <map>
#include <string>
#include <vector>

#include <json/value.h>

#include "document/OVDocument.h"
#include "foundation/FLData.h"
#include "foundation/OVPreferences.h"

// Preferences kept in memory, installed behind gPreferences for the object's lifetime. Set tells
// the key's listeners after storing, as the shell's store does.
class TestPreferences : public OVPreferences {
public:
    TestPreferences();
    ~TestPreferences() override;
    FLLibrary::FLData Get(const std::string& key) override;
    void Set(const std::string& key, const FLLibrary::FLData& value) override;

    std::map<std::string, FLLibrary::FLData> values;

private:
    OVPreferences* previous;
};

// Installs the platform services once per test program, with the user's cache and data folders
// in a private temporary folder that is removed when the program ends. Call before the first
// document is made. The cache folder's name inside it may be chosen (the first call decides).
void InstallTestPlatform(const std::string& cacheFolderName = "cache");

// The text of a standard template file ("Basic", "Fiction", ...); empty when it cannot be read.
std::string StandardTemplateXml(const std::string& name);

// A document whose window records every push: the name of each call in order, with the text the
// window would have been handed. Like the document window, it answers EntitiesDidChange with
// SendEntityDetails and builds the texts it pushes (building the tag list clears the view
// model's mark).
class RecordingDocument : public OVDocument {
public:
    struct Call {
        std::string name;
        std::string text;
    };

    using OVDocument::OVDocument;

    void ShowSyncError(const std::string& message, bool flag) override;
    void SendUpdates(const std::string& updates) override;
    void EntitiesDidChange() override;
    void SendLaneTypes() override;
    void SendTags() override;
    void SendTemplate() override;
    void SendInspectorData() override;
    void SendEntityDetails() override;
    void TemplateDidChange() override;
    void SendSyncBinderData() override;
    void SyncProjectDidUpdate() override;
    void ShowSyncBinderLoading() override;
    void EditSyncItemInBinder(const std::string& itemId) override;

    // The names of the calls so far.
    std::vector<std::string> Names() const;
    // The calls so far, which are then forgotten.
    std::vector<Call> TakeCalls();

    std::vector<Call> calls;
};

// Parses JSON text; false when it is not JSON.
bool ParseJson(const std::string& text, Json::Value& out);

// Runs a Node script with the path of a file holding `input` as its one argument and returns
// what it printed; the independent reader of what the document sends to the page.
std::string RunNode(const std::string& script, const std::string& input);

// Decodes a base64 text (as the page does) into the bytes it carries.
std::string DecodeBase64(const std::string& text);
