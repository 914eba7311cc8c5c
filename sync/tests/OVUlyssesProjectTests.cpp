#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Guid.h"
#include "foundation/OVDocumentError.h"
#include "sync/OVUlyssesItem.h"
#include "sync/OVUlyssesProject.h"
#include "sync/tests/FakeUlyssesApp.h"
#include "sync/tests/UlyssesTestSupport.h"
#include "timeline/OVSyncData.h"

namespace {

using Level = OVUlyssesBackgroundTaskLevel;
using Group = FakeUlyssesApp::Group;
using Sheet = FakeUlyssesApp::Sheet;
using Strings = std::vector<std::string>;

const std::string kVersionMessage = "Cannot find Ulysses version capable of supporting Orvel Timeline syncing.";
const std::string kAuthorizeMessage = "Please authorize Orvel Timeline to access your Ulysses project.";
const std::string kWaitingMessage = "Waiting for Ulysses to respond with project data.";

Sheet MakeSheet(const std::string& id, std::vector<std::string> notes = {}, std::vector<std::string> keywords = {})
{
    Sheet sheet;
    sheet.identifier = id;
    sheet.title = "Sheet " + id;
    sheet.notes = std::move(notes);
    sheet.keywords = std::move(keywords);
    return sheet;
}

// iCloud > Inbox, Novel (S1 to S9), Notes (T1, T2); On My Mac; and a root without a lifetime
// identifier, which is not read.
std::vector<Group> Library()
{
    Group novel{"G1", "Novel", true, {}, {}};
    for (int i = 1; i <= 9; ++i)
        novel.sheets.push_back(MakeSheet("S" + std::to_string(i), {"Place: Rome"}, {"a"}));
    Group notes{"G2", "Notes", true, {MakeSheet("T1"), MakeSheet("T2")}, {}};
    Group inbox{"I1", "Inbox", true, {}, {}};
    Group cloud{"R1", "iCloud", true, {}, {inbox, novel, notes}};
    Group mac{"R2", "On My Mac", true, {}, {}};
    Group old{"R3", "Old", false, {MakeSheet("X1")}, {}};
    return {cloud, mac, old};
}

std::string LastError(const UlyssesHarness& harness)
{
    return harness.document.errors.empty() ? std::string() : harness.document.errors.back();
}

// Selects the library and answers everything, the user having authorised before.
void OpenLoaded(UlyssesHarness& harness)
{
    harness.preferences.Set("UlyssesAuthorizationToken", FLLibrary::FLData(std::string("TOKEN-1")));
    harness.app.library = Library();
    harness.Select();
    harness.app.DeliverAll();
    ASSERT_TRUE(harness.Project() && harness.Project()->IsOpen());
}

}  // namespace

// The whole way from selecting the library to its sheets read: each state's answer to Open, what
// each answer queues, and the progress shown while the sheets are read.
TEST(OVUlyssesProjectLoading, FromSelectionToLoadedSheets)
{
    UlyssesHarness harness;
    FakeUlyssesApp& app = harness.app;
    app.library = Library();
    app.FailNext("authorize");

    OVDocumentError error;
    EXPECT_FALSE(harness.Select(error));
    EXPECT_EQ(error.code, 18);
    EXPECT_EQ(error.message, kVersionMessage);
    OVUlyssesProject* project = harness.Project();
    ASSERT_NE(project, nullptr);
    EXPECT_FALSE(project->GetTaskQueue().HasPending());
    EXPECT_EQ(app.Actions(), Strings{"get-version"});

    // Version 2: the first "authorize" goes out; asking again sends nothing more.
    ASSERT_TRUE(app.Deliver());
    EXPECT_EQ(OVUlyssesProject::GetApiVersion(), 2);
    EXPECT_EQ(LastError(harness), kAuthorizeMessage + " [waiting]");
    EXPECT_EQ(app.Actions(), (Strings{"get-version", "authorize"}));
    EXPECT_EQ(app.requests.back().Get("appname"), "Orvel Timeline 2");
    EXPECT_FALSE(app.requests.back().Has("access-token"));
    for (int i = 0; i < 3; ++i) {
        error = OVDocumentError();
        EXPECT_FALSE(project->Open("Ulysses", error));
        EXPECT_EQ(error.code, 18);
        EXPECT_EQ(error.message, kAuthorizeMessage);
        harness.manager->ReloadUlyssesProject();
    }
    EXPECT_FALSE(project->GetTaskQueue().HasPending());

    // Refused: the notice, then the next Open (the reload after the batch) asks once more.
    ASSERT_TRUE(app.Deliver());
    ASSERT_GE(harness.document.errors.size(), 2u);
    EXPECT_EQ(harness.document.errors[harness.document.errors.size() - 2],
              "Orvel Timeline cannot access Ulysses project.");
    EXPECT_EQ(LastError(harness), kAuthorizeMessage + " [waiting]");
    for (int i = 0; i < 3; ++i)
        harness.manager->ReloadUlyssesProject();
    EXPECT_FALSE(project->GetTaskQueue().HasPending());
    EXPECT_EQ(app.RequestsOf("authorize").size(), 2u);

    // Granted: the token is kept, and the library is asked for.
    OVSyncData* syncData = harness.timeline->GetOrCreateSyncData("ulysses", true);
    syncData->CreateLink("S1", Guid::NewGuid());
    syncData->SetItemIgnored("T2", true);
    ASSERT_TRUE(app.Deliver());
    EXPECT_EQ(harness.preferences.values["UlyssesAuthorizationToken"].GetValue(), "TOKEN-1");
    EXPECT_TRUE(OVUlyssesProject::IsAuthorized());
    EXPECT_EQ(LastError(harness), kWaitingMessage + " [waiting]");
    EXPECT_EQ(app.requests.back().action, "get-root-items");
    EXPECT_EQ(app.requests.back().Get("access-token"), "TOKEN-1");
    EXPECT_EQ(app.requests.back().Get("silent-mode"), "YES");
    EXPECT_FALSE(project->IsOpen());

    // The library: the linked sheet is read at once, the others wait by exclusion.
    ASSERT_TRUE(app.Deliver());
    EXPECT_TRUE(project->IsOpen());
    EXPECT_EQ(app.requests.back().action, "read-sheet");
    EXPECT_EQ(app.requests.back().Get("id"), "S1");
    EXPECT_EQ(project->GetTaskQueue().CountPending({Level::ReadSheet}), 9);
    EXPECT_EQ(project->GetTaskQueue().CountPending({Level::ReadExcludedSheet}), 1);
    EXPECT_EQ(project->FindItem("S2")->GetState().status, OVSyncStatusLoading);
    EXPECT_FALSE(project->FindItem("S2")->IsLoaded());
    EXPECT_EQ(project->FindItem("X1"), nullptr) << "a root without a lifetime id is left out";
    EXPECT_EQ(project->FindItem("R3"), nullptr);
    EXPECT_EQ(project->FindItem("R1")->GetType(), "icloud");
    EXPECT_EQ(project->FindItem("R2")->GetType(), "onmymac");
    EXPECT_EQ(project->FindItem("G1")->GetType(), "folder");
    EXPECT_EQ(project->FindItem("S1")->GetType(), "document");

    for (int done = 1; done <= 3; ++done) {
        ASSERT_TRUE(app.Deliver());
        const Json::Value progress = project->GetProgressJson();
        EXPECT_EQ(progress["label"].asString(), "Ulysses: loading " + std::to_string(done) + " of 10 items");
        EXPECT_TRUE(progress["show"].asBool());
        EXPECT_DOUBLE_EQ(progress["progress"].asDouble(), done / 10.0);
    }
    EXPECT_EQ(project->FindItem("S1")->GetProperty("Place"), "Rome");
    EXPECT_TRUE(project->FindItem("S1")->IsLoaded());

    app.DeliverAll();
    EXPECT_FALSE(project->GetProgressJson()["show"].asBool());
    EXPECT_EQ(app.RequestsOf("read-sheet").size(), 11u);
    // Excluded sheets come last.
    EXPECT_EQ(app.requests.back().Get("id"), "T2");
    for (const char* id : {"S1", "S5", "S9", "T1", "T2"}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(project->FindItem(id)->IsLoaded());
        EXPECT_NE(project->FindItem(id)->GetState().status, OVSyncStatusLoading);
    }
    EXPECT_EQ(project->GetInboxItem(), project->FindItem("I1"));
}

// A re-read merges by id: the same objects, and only the sheets whose change token moved are
// read again.
TEST(OVUlyssesProjectLoading, RereadKeepsItemsAndSkipsUnchangedSheets)
{
    UlyssesHarness harness;
    OpenLoaded(harness);
    OVUlyssesProject* project = harness.Project();
    std::map<std::string, OVSyncItem*> before = project->GetItemsById();
    harness.app.FindSheet("S5")->changeToken = "7";
    harness.app.FindSheet("S5")->notes = {"Place: Oslo"};
    const size_t sent = harness.app.requests.size();

    harness.InGroup([&] { project->Refresh(); });
    harness.app.DeliverAll();
    Strings later;
    for (size_t i = sent; i < harness.app.requests.size(); ++i)
        later.push_back(harness.app.requests[i].action + " " + harness.app.requests[i].Get("id"));
    EXPECT_EQ(later, (Strings{"get-root-items ", "read-sheet S5"}));
    EXPECT_EQ(project->GetItemsById(), before);
    EXPECT_EQ(project->FindItem("S5")->GetProperty("Place"), "Oslo");
    EXPECT_EQ(project->FindItem("S4")->GetProperty("Place"), "Rome");
    EXPECT_TRUE(project->FindItem("S4")->IsLoaded());
}

// An error answer to the library request drops the token and the open state and asks again;
// the stored token stays.
TEST(OVUlyssesProjectLoading, RefusedLibraryAsksForAuthorisationAgain)
{
    UlyssesHarness harness;
    OpenLoaded(harness);
    OVUlyssesProject* project = harness.Project();
    harness.app.FailNext("get-root-items");
    harness.InGroup([&] { project->Refresh(); });
    ASSERT_TRUE(harness.app.Deliver());
    EXPECT_FALSE(project->IsOpen());
    EXPECT_FALSE(OVUlyssesProject::IsAuthorized());
    EXPECT_EQ(harness.app.requests.back().action, "authorize");
    EXPECT_EQ(harness.preferences.values["UlyssesAuthorizationToken"].GetValue(), "TOKEN-1");
    harness.app.DeliverAll();
    EXPECT_TRUE(project->IsOpen());
    EXPECT_EQ(harness.app.RequestsOf("get-root-items").back().Get("access-token"), "TOKEN-1");
}

// The token a run starts with is empty in its first request, whatever the preferences hold; the
// version is asked once per run.
TEST(OVUlyssesProjectLoading, FirstVersionRequestCarriesNoTokenAndIsAskedOncePerRun)
{
    UlyssesHarness harness;
    harness.app.token = "STORED";
    harness.preferences.Set("UlyssesAuthorizationToken", FLLibrary::FLData(std::string("STORED")));
    harness.app.library = Library();
    harness.Select();
    ASSERT_EQ(harness.app.requests.size(), 1u);
    EXPECT_TRUE(harness.app.requests[0].Has("access-token"));
    EXPECT_EQ(harness.app.requests[0].Get("access-token"), "");
    harness.app.DeliverAll();
    EXPECT_TRUE(harness.Project()->IsOpen());
    EXPECT_EQ(harness.app.RequestsOf("authorize").size(), 0u);
    EXPECT_EQ(harness.app.RequestsOf("get-root-items")[0].Get("access-token"), "STORED");

    harness.manager->CloseProject();
    OVDocumentError error;
    EXPECT_FALSE(harness.Select(error));
    EXPECT_EQ(error.code, 19) << "the run's token and version serve a new project";
    harness.app.DeliverAll();
    EXPECT_TRUE(harness.Project()->IsOpen());
    EXPECT_EQ(harness.app.RequestsOf("get-version").size(), 1u);
}

// "apiVersion" read as a decimal integer; anything else leaves the version unknown.
TEST(OVUlyssesProjectLoading, VersionMustBeADecimalInteger)
{
    struct Case {
        const char* text;
        int32_t version;
        int32_t code;  // of Open afterwards, without a token
    };
    const Case cases[] = {{"2", 2, 18},    {"3", 3, 18}, {"1", 1, 18},           {"2.0", -1, 18},
                          {"two", -1, 18}, {"", -1, 18}, {"99999999999", -1, 18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        UlyssesHarness harness;
        harness.app.apiVersion = c.text;
        harness.Select();
        harness.app.Deliver();
        EXPECT_EQ(OVUlyssesProject::GetApiVersion(), c.version);
        OVDocumentError error;
        EXPECT_FALSE(harness.Project()->Open("Ulysses", error));
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, c.version >= 2 ? kAuthorizeMessage : kVersionMessage);
    }
}

// The inbox is the first group titled "Inbox"; it stays across re-reads while it exists, and the
// next one takes its place when the library no longer has it.
TEST(OVUlyssesProjectLoading, InboxIsKeptByIdAcrossRereads)
{
    UlyssesHarness harness;
    OpenLoaded(harness);
    OVUlyssesProject* project = harness.Project();
    ASSERT_NE(project->GetInboxItem(), nullptr);
    EXPECT_EQ(project->GetInboxItem()->GetId(), "I1");

    Group& cloud = harness.app.library[0];
    cloud.groups.insert(cloud.groups.begin(), Group{"I2", "Inbox", true, {}, {}});
    harness.InGroup([&] { project->Refresh(); });
    harness.app.DeliverAll();
    EXPECT_EQ(project->GetInboxItem()->GetId(), "I1") << "an inbox read earlier stays";

    cloud.groups.erase(cloud.groups.begin() + 1);
    harness.InGroup([&] { project->Refresh(); });
    harness.app.DeliverAll();
    ASSERT_EQ(project->FindItem("I1"), nullptr);
    ASSERT_NE(project->GetInboxItem(), nullptr);
    EXPECT_EQ(project->GetInboxItem()->GetId(), "I2");
    EXPECT_EQ(project->GetInbox(), project->FindItem("I2"));
}

// Closing cancels what is under way; a late answer then reaches nobody.
TEST(OVUlyssesProjectLoading, CloseCancelsPendingRequests)
{
    UlyssesHarness harness;
    harness.app.library = Library();
    harness.Select();
    EXPECT_EQ(harness.app.CountInFlight(), 1);
    EXPECT_TRUE(harness.Project()->HasPendingRequests());
    harness.manager->CloseProject();
    EXPECT_EQ(harness.app.CountInFlight(), 0);
    EXPECT_EQ(harness.app.DeliverAll(), 1);
    EXPECT_EQ(OVUlyssesProject::GetApiVersion(), -1);
}
