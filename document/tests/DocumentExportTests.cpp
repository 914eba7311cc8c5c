/*
 * Checks the update and the data script that a document produces for export. Each test builds its
 * state through the document's own commands, exports, then decodes the Base64 text and parses it
 * as JSON. Two tests also run the output in Node, so that a JavaScript engine judges the script
 * and the JSON as well. The document records the calls it makes to its page, and the tests compare
 * these ordinary updates with the exported ones. Pending changes are flushed and the recorded
 * calls cleared before the step under test, because leftovers would otherwise be taken for its
 * results.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <json/value.h>

#include "document/OVDocument.h"
#include "document/tests/DocumentTestSupport.h"
#include "foundation/FLData.h"
#include "foundation/Guid.h"
#include "foundation/PlatformServices.h"
#include "foundation/TextUtils.h"
#include "model/OVAttachment.h"
#include "model/OVEntity.h"
#include "model/OVEvent.h"
#include "template/OVEntityType.h"
#include "template/OVRole.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace {

// Every working folder lies below a folder whose name has a non-ASCII letter and a space.
constexpr const char* kExportCacheFolderName = "Zo\xC3\xAB cache";

// Ends inside an open JavaScript string: the Base64 text follows directly, and "');" must come
// after it to close the string and the call.
constexpr const char* kScriptStart =
    "function loadTimelineData() { mainApp.timelineView.holdRendering(); mainApp.loadNewData('";
// The first brace closes the function opened in kScriptStart. That function is only defined there
// and runs at the very end, so buildApp and configureWebExport come before holdRendering although
// they stand later in the text.
constexpr const char* kScriptEnd =
    "mainApp.timelineView.releaseRendering();}; window.buildApp(); window.configureWebExport(); "
    "loadTimelineData();";

// Runs the script in Node against a recording page and prints the calls in order, one a line;
// loadNewData's text is decoded as the page does and parsed, and the call is written with the
// number of top event records it carries.
constexpr const char* kRecordingPage = R"(
  const fs = require('fs');
  const script = fs.readFileSync(process.argv[2], 'utf8');
  const calls = [];
  const mainApp = {
    timelineView: { holdRendering() { calls.push('holdRendering'); },
                    releaseRendering() { calls.push('releaseRendering'); } },
    loadNewData(data) {
      const update = JSON.parse(Buffer.from(data, 'base64').toString('utf8'));
      calls.push('loadNewData ' + update._class + ' ' + update.eventUpdates.length);
    },
    setInspectorTemplate(data) { calls.push('setInspectorTemplate ' + Buffer.from(data, 'base64').toString()); },
    switchToRelationshipView() { calls.push('switchToRelationshipView'); },
    setRelationshipViewTreeFlattened(flag) { calls.push('setRelationshipViewTreeFlattened ' + flag); },
    setRelationshipViewShowOffsets(flag) { calls.push('setRelationshipViewShowOffsets ' + flag); },
  };
  globalThis.mainApp = mainApp;
  globalThis.window = globalThis;
  window.buildApp = () => calls.push('buildApp');
  window.configureWebExport = () => calls.push('configureWebExport');
  (0, eval)(script);
  console.log(calls.join('\n'));
)";

// Cuts out the text between the first "loadNewData('" and the next single quote. Base64 has no
// quote character, so that quote is the end of the data. Gives an empty string when the call is
// not in the script, which callers can assert on.
std::string ScriptUpdateBase64(const std::string& script)
{
    const size_t start = script.find("loadNewData('");
    if (start == std::string::npos)
        return {};
    // 13 is the length of "loadNewData('", so this is the index of the first Base64 character; a
    // changed marker needs a changed number.
    const size_t from = start + 13;
    // Without a closing quote, find gives npos and substr stops at the end of the script, so the
    // result is the whole rest.
    return script.substr(from, script.find('\'', from) - from);
}

// Collects the ids of the records and, through "childUpdates", of those nested below them. The set
// makes a record that occurs twice count once. A record without children ends the recursion, since
// a missing member reads as null and a null value has nothing to iterate.
void CountRecords(const Json::Value& records, std::set<std::string>& ids)
{
    for (const Json::Value& record : records) {
        ids.insert(record["id"].asString());
        CountRecords(record["childUpdates"], ids);
    }
}

// Gives each test a fresh document made from the Basic template, with its creation already flushed
// and forgotten, so that the recorded calls come from the test's own edits.
class DocumentExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the document is made, because the document's working folder lies below the
        // cache folder named here.
        InstallTestPlatform(kExportCacheFolderName);
        document = std::make_unique<RecordingDocument>();
        OVDocumentError error;
        ASSERT_TRUE(document->NewFromTemplate(StandardTemplateXml("Basic"), error)) << error.message;
        document->FlushEventGroup();
        document->calls.clear();
    }

    OVTimeline& Timeline() { return *document->GetTimeline(); }

    Json::Value Decode(const std::string& base64)
    {
        Json::Value value;
        // EXPECT rather than ASSERT, as a fatal assertion can only stand in a function returning
        // void. Text that does not parse fails the test, but the caller still goes on with the
        // value.
        EXPECT_TRUE(ParseJson(DecodeBase64(base64), value));
        return value;
    }

    // The update the next flush sends to the document's own page.
    Json::Value NextUpdate()
    {
        document->calls.clear();
        // Asks for an update even when nothing has changed; the first test relies on this to
        // receive one that carries no event records.
        document->GetViewModel()->SetNeedsUpdate();
        document->FlushEventGroup();
        for (const RecordingDocument::Call& call : document->calls) {
            if (call.name == "SendUpdates")
                return Decode(call.text);
        }
        // Marks the test as failed without stopping it; the null value lets the caller's lookups
        // go on and fail in their own checks.
        ADD_FAILURE() << "no update was sent";
        return Json::Value();
    }

    // Declared before the document so that it is destroyed after it: members are destroyed in
    // reverse order.
    TestPreferences preferences;
    std::unique_ptr<RecordingDocument> document;
};

}  // namespace

// Collapsed lanes leave "lanes" for "omittedLanes" only when asked; the overrides show in this
// state alone, and the next update of the document's own page carries every record again with
// the stored settings.
TEST_F(DocumentExportTest, FullStateLanesOverridesAndTheNextUpdate)
{
    const OVEntityType* type = Timeline().GetMetaTemplate()->GetEntityTypeByName("Person");
    ASSERT_NE(type, nullptr);
    document->AddEntity("A", type->GetId().ToString(), false, "", "", "", false, "");
    document->AddEntity("B", type->GetId().ToString(), false, "", "", "", false, "");
    const std::string laneA = Timeline().FindEntityByName("A")->GetId().ToString();
    const std::string laneB = Timeline().FindEntityByName("B")->GetId().ToString();
    document->GetViewModel()->SetLaneEntityType(const_cast<OVEntityType*>(type), true);
    for (int i = 0; i < 5; ++i)
        document->AddEvent("Event " + std::to_string(i), "Blue", "", false, "1 Jan 2000", "1 day", "{}");
    OVEvent* parent = Timeline().GetEventsByStart()[0];
    // The child arrives nested in its parent's record, not at the top level, so only a recursive
    // count of the ids can match the number of events.
    document->AddEvent("Child", "Blue", parent->GetId().ToString(), false, "1 Jan 2000", "1 hour", "{}");
    document->SetLaneCollapsedState(laneA, true);
    document->SetLaneCollapsedState(laneB, false);
    // Sends the new records now. Left pending, they would be in the next update anyway, and
    // finding them there would not show that the export causes them to be sent again.
    document->FlushEventGroup();
    document->calls.clear();

    const Json::Value omitted = Decode(document->GetExportUpdateData("", 0, true));
    EXPECT_EQ(omitted["_class"].asString(), "OVTimelineUpdates");
    EXPECT_FALSE(omitted["lanes"].isMember(laneA));
    ASSERT_TRUE(omitted["lanes"].isMember(laneB));
    EXPECT_FALSE(omitted["lanes"][laneB].asBool());
    // The size matters too: it shows that the lane that is not collapsed was not listed here as
    // well.
    ASSERT_EQ(omitted["omittedLanes"].size(), 1u);
    EXPECT_EQ(omitted["omittedLanes"][0].asString(), laneA);

    const Json::Value whole = Decode(document->GetExportUpdateData("print", 50, false));
    EXPECT_TRUE(whole["lanes"][laneA].asBool());
    EXPECT_FALSE(whole["lanes"][laneB].asBool());
    EXPECT_FALSE(whole.isMember("omittedLanes"));
    EXPECT_EQ(whole["displayTemplate"]["skin"].asString(), "print");
    EXPECT_EQ(whole["displayTemplate"]["size"].asInt(), 50);
    EXPECT_TRUE(whole["suggestions"].isArray());
    EXPECT_TRUE(whole["todos"].isArray());
    EXPECT_TRUE(whole.isMember("minUnitScale"));
    EXPECT_TRUE(whole.isMember("maxUnitScale"));
    std::set<std::string> ids;
    CountRecords(whole["eventUpdates"], ids);
    EXPECT_EQ(ids.size(), Timeline().GetEvents().size());
    EXPECT_EQ(whole["entityUpdates"].size(), Timeline().GetEntities().size());

    const Json::Value next = NextUpdate();
    const std::string storedSkin = document->GetViewModel()->GetDisplaySkin();
    // If the stored skin were "print" too, the next check could not tell a restored setting from
    // an override that had stayed.
    ASSERT_NE(storedSkin, "print");
    EXPECT_EQ(next["displayTemplate"]["skin"].asString(), storedSkin);
    EXPECT_EQ(next["displayTemplate"]["size"].asInt(), 100);
    // The ids of the full state would otherwise remain in the set and hide a record missing from
    // this update.
    ids.clear();
    CountRecords(next["eventUpdates"], ids);
    EXPECT_EQ(ids.size(), Timeline().GetEvents().size());
    EXPECT_EQ(next["entityUpdates"].size(), Timeline().GetEntities().size());
    // And the one after carries no records again.
    const Json::Value quiet = NextUpdate();
    EXPECT_EQ(quiet["eventUpdates"].size(), 0u);

    // An empty skin and size 0 keep the document's own settings.
    document->UpdateDisplaySettings(R"({"skin":"light","size":80})");
    const Json::Value own = Decode(document->GetExportUpdateData("", 0, false));
    EXPECT_EQ(own["displayTemplate"]["skin"].asString(), "light");
    EXPECT_EQ(own["displayTemplate"]["size"].asInt(), 80);

    // Node's own parser reads the decoded text.
    const std::string nodeOut = RunNode(
        "const u = JSON.parse(require('fs').readFileSync(process.argv[2], 'utf8'));"
        "console.log(u._class + ' ' + u.omittedLanes.join());",
        DecodeBase64(document->GetExportUpdateData("", 0, true)));
    EXPECT_EQ(nodeOut, "OVTimelineUpdates " + laneA + "\n");
}

// The full state's relationship records carry the ages the ordinary update gave them.
TEST_F(DocumentExportTest, FullStateKeepsRelationshipAges)
{
    OVEvent* event = document->AddEvent("Meeting", "Blue", "", false, "1 Jan 2000", "1 day", "{}");
    ASSERT_NE(event, nullptr);
    // Sends the event's own record first, so that the one record in the later update is there
    // because of the relationship.
    document->FlushEventGroup();
    const OVEntityType* person = Timeline().GetMetaTemplate()->GetEntityTypeByName("Person");
    const std::string roleId = person->GetRoles().begin()->second->GetId().ToString();
    // The last argument is a date before the event's start, which gives the relationship an age to
    // compare.
    document->AddEntity("Ann", person->GetId().ToString(), false, "", "", "", false, "3 Feb 1990");
    const std::string annId = Timeline().FindEntityByName("Ann")->GetId().ToString();
    document->calls.clear();
    document->AddRelationship(event->GetId().ToString(), annId, roleId, 100);
    Json::Value delta;
    // There is no break, so the last update sent by the command is the one kept.
    for (const RecordingDocument::Call& call : document->calls) {
        if (call.name == "SendUpdates")
            delta = Decode(call.text);
    }
    ASSERT_EQ(delta["eventUpdates"].size(), 1u);
    const Json::Value relationships = delta["eventUpdates"][0]["relationships"];
    ASSERT_EQ(relationships.size(), 1u);
    // Without this check, two empty ages would also compare equal below.
    ASSERT_NE(relationships[0]["age"].asString(), "");

    const Json::Value whole = Decode(document->GetExportUpdateData("", 0, false));
    ASSERT_EQ(whole["eventUpdates"].size(), 1u);
    EXPECT_EQ(whole["eventUpdates"][0]["relationships"], relationships);
}

// The data script is three fixed pieces around the update, with the relationship view's four
// calls between them when it is on; one line, and a page runs its calls in that order.
TEST_F(DocumentExportTest, DataScriptTextsAndTheOrderOfTheirCalls)
{
    document->AddEvent("Only", "Blue", "", false, "1 Jan 2000", "1 day", "{}");
    document->FlushEventGroup();
    // Has to run before the first export, because making the script stores a value for the
    // settings that have none.
    const std::set<std::string> before = [&] {
        std::set<std::string> keys;
        for (const char* key : {"RelationshipViewMode", "RelationshipViewFlattenTree", "RelationshipViewShowOffsets"})
            if (Timeline().GetUIStateValue(key).HasValue())
                keys.insert(key);
        return keys;
    }();
    EXPECT_TRUE(before.empty());

    const std::string off = document->GetExportDataScript();
    // The expected script is rebuilt around the update cut from the script itself, so the
    // comparison tests the fixed pieces; the Node run then tests that the update can be decoded
    // and holds one event.
    const std::string update = ScriptUpdateBase64(off);
    ASSERT_FALSE(update.empty());
    EXPECT_EQ(off, kScriptStart + update + "');" + kScriptEnd);
    EXPECT_EQ(off.find("setInspectorTemplate"), std::string::npos);
    EXPECT_EQ(off.find('\n'), std::string::npos);
    // Never set: the view off, not flattened, offsets shown, and now stored.
    EXPECT_FALSE(Timeline().GetUIStateValue("RelationshipViewMode").GetBool());
    EXPECT_FALSE(Timeline().GetUIStateValue("RelationshipViewFlattenTree").GetBool());
    EXPECT_TRUE(Timeline().GetUIStateValue("RelationshipViewShowOffsets").HasValue());
    EXPECT_TRUE(Timeline().GetUIStateValue("RelationshipViewShowOffsets").GetBool());
    EXPECT_TRUE(Timeline().GetUIStateValue("RelationshipViewMode").HasValue());
    EXPECT_TRUE(Timeline().GetUIStateValue("RelationshipViewFlattenTree").HasValue());
    EXPECT_EQ(RunNode(kRecordingPage, off),
              "buildApp\nconfigureWebExport\nholdRendering\nloadNewData OVTimelineUpdates 1\nreleaseRendering\n");

    // Each setting is the opposite of what the first export stored, so the calls in the second
    // script can only come from these values. In the script true is written as 1 and false as 0.
    document->SetRelationshipViewMode(true);
    document->SetRelationshipViewFlattenTree(true);
    document->SetRelationshipViewShowOffsets(false);
    const std::string on = document->GetExportDataScript();
    const std::string onUpdate = ScriptUpdateBase64(on);
    const std::string templateText = document->GetTemplateViewModelJson();
    EXPECT_EQ(on, kScriptStart + onUpdate + "');window.mainApp.setInspectorTemplate('" + templateText +
                      "');window.mainApp.switchToRelationshipView();"
                      "window.mainApp.setRelationshipViewTreeFlattened(1);"
                      "window.mainApp.setRelationshipViewShowOffsets(0);" +
                      kScriptEnd);
    EXPECT_EQ(on.find('\n'), std::string::npos);
    EXPECT_EQ(RunNode(kRecordingPage, on),
              "buildApp\nconfigureWebExport\nholdRendering\nloadNewData OVTimelineUpdates 1\n"
              "setInspectorTemplate " +
                  DecodeBase64(templateText) +
                  "\nswitchToRelationshipView\nsetRelationshipViewTreeFlattened 1\n"
                  "setRelationshipViewShowOffsets 0\nreleaseRendering\n");
}

// The web copy's image and attachment paths point into its "attachments" folder: no form of the
// working folder (which has a non-ASCII letter and a space) and no local-file address is left.
TEST_F(DocumentExportTest, WebCopyPathsPointIntoItsAttachmentsFolder)
{
    OVEvent* event = document->AddEvent("Pictured", "Blue", "", false, "1 Jan 2000", "1 day", "{}");
    const std::string id = event->GetId().ToString();
    const std::string sources = gPlatformServices->GetCachePath("export-sources-" + Guid::NewGuidString());
    std::ofstream(sources + "/Pic.png", std::ios::binary) << "png";
    std::ofstream(sources + "/Notes.txt", std::ios::binary) << "notes";
    ASSERT_TRUE(document->SetEventImage(id, sources + "/Pic.png", "Pic.png"));
    ASSERT_TRUE(document->AddAttachment(id, sources + "/Notes.txt", "Notes.txt"));
    document->FlushEventGroup();
    const std::string folder = document->GetWorkingDirectory();
    // The later searches would prove nothing if the folder's name lacked the letter and the space
    // that get escaped.
    ASSERT_NE(folder.find("Zo\xC3\xAB cache"), std::string::npos);
    // The expected paths use the names held by the model, which need not be the names the files
    // were added under.
    const std::string imageName = event->GetImage()->GetFilename();
    const std::string attachmentName = event->GetAttachments().at(0)->GetFilename();

    // The document's own page gets the folder raw and percent-encoded in the image address.
    const std::string ownText = DecodeBase64(document->GetExportUpdateData("", 0, false));
    Json::Value own;
    ASSERT_TRUE(ParseJson(ownText, own));
    // Shows that the folder can be found in an ordinary update, so that its absence from the web
    // copy means something.
    ASSERT_NE(ownText.find(folder), std::string::npos);
    ASSERT_NE(own["eventUpdates"][0]["imagePath"].asString().find(UrlEncode(folder)), std::string::npos);

    const std::string text = DecodeBase64(ScriptUpdateBase64(document->GetExportDataScript()));
    Json::Value update;
    ASSERT_TRUE(ParseJson(text, update));
    const Json::Value& record = update["eventUpdates"][0];
    EXPECT_EQ(record["imagePath"].asString(), "attachments/" + imageName);
    EXPECT_EQ(record["fullImagePath"].asString(), "attachments/" + imageName);
    ASSERT_EQ(record["attachments"].size(), 1u);
    EXPECT_NE(Json::Value(record["attachments"]).toStyledString().find("attachments/" + attachmentName),
              std::string::npos);
    for (const std::string& form : {folder, UrlEncode(folder), std::string("Zo\\u00eb cache"), std::string("Zo%C3%AB"),
                                    gPlatformServices->GetLocalFileBaseUrl()}) {
        SCOPED_TRACE(form);
        EXPECT_EQ(text.find(form), std::string::npos);
    }
    // With an error code, remove_all reports a failed clean-up there instead of throwing, so it
    // cannot fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(sources, ignored);
}
