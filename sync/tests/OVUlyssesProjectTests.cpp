/*
 * Drives a Ulysses sync project against a fake Ulysses app and checks which requests go out, in
 * what order, and what both sides hold once they are answered. A harness joins the fake app, a
 * document that records errors, a timeline, preferences and the manager that selects and closes
 * the project. Edits become queued tasks that are sent when an event group ends, so a test that
 * wants to look at the queue itself edits outside a group. Outside the one test of other answer
 * modes, answers are held until Deliver or DeliverAll, which lets a test stop between two steps of
 * the exchange. The token and API version are static state of the project class, so a test that
 * needs them unknown starts from a fresh harness.
 */
#include <gtest/gtest.h>
#include <stdio.h>

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <glib.h>
#include <json/reader.h>

#include "foundation/Guid.h"
#include "foundation/OVDocumentError.h"
#include "sync/OVUlyssesItem.h"
#include "sync/OVUlyssesProject.h"
#include "sync/tests/FakeUlyssesApp.h"
#include "sync/tests/UlyssesTestSupport.h"
#include "timeline/OVSyncData.h"
#include "timeline/OVSyncSettings.h"

namespace {

using Level = OVUlyssesBackgroundTaskLevel;
using Group = FakeUlyssesApp::Group;
using Sheet = FakeUlyssesApp::Sheet;
using Strings = std::vector<std::string>;

// The first two are compared whole with the message Open returns. In the document's error list the
// second and third are expected with " [waiting]" after them.
const std::string kVersionMessage = "Cannot find Ulysses version capable of supporting Orvel Timeline syncing.";
const std::string kAuthorizeMessage = "Please authorize Orvel Timeline to access your Ulysses project.";
const std::string kWaitingMessage = "Waiting for Ulysses to respond with project data.";

// tests/fixtures/ulysses_library.json: iCloud > Inbox, Novel (S1 to S9, each with the note
// "Place: Rome" and the keyword a), Notes (T1, T2); On My Mac; and a root without a lifetime
// identifier, which is not read.
std::vector<Group> Library()
{
    std::vector<Group> library;
    // An ASSERT cannot be used in a function that returns a value, so a failed read is only
    // recorded and the caller goes on with whatever was read. Tests that index
    // library[0].groups[1] rely on the read having worked.
    EXPECT_TRUE(FakeUlyssesApp::ReadLibraryFile(std::string(ORVEL_FIXTURES) + "/ulysses_library.json", library));
    return library;
}

// The ids of a group's children in the project, in order.
Strings ChildIds(OVUlyssesProject* project, const std::string& groupId)
{
    Strings ids;
    // An unknown group gives an empty list, so a lost group shows as a failed comparison and not
    // as a null dereference.
    if (OVSyncItem* group = project->FindItem(groupId)) {
        for (OVSyncItem* child : group->GetChildren())
            ids.push_back(child->GetId());
    }
    return ids;
}

// The fake app's side of ChildIds: comparing the two shows whether project and Ulysses agree on
// the order. It lists sheets only, while ChildIds lists children of whatever type, so the two are
// comparable just for groups without subgroups, such as G1.
Strings SheetIds(FakeUlyssesApp& app, const std::string& groupId)
{
    Strings ids;
    if (Group* group = app.FindGroup(groupId)) {
        for (const Sheet& sheet : group->sheets)
            ids.push_back(sheet.identifier);
    }
    return ids;
}

// "action id" of every request from `from` on.
Strings RequestsFrom(const FakeUlyssesApp& app, size_t from)
{
    Strings lines;
    for (size_t i = from; i < app.requests.size(); ++i) {
        const FakeUlyssesApp::Request& request = app.requests[i];
        std::string id = request.Get("id");
        // Some requests name their target as "sheet" or "group" instead of "id". A parameter that
        // is not there reads as empty, so joining the two yields whichever is present; a request
        // with both would give the ids run together.
        if (id.empty())
            id = request.Get("sheet") + request.Get("group");
        lines.push_back(request.action + (id.empty() ? "" : " " + id));
    }
    return lines;
}

// Delivers answers until a request of the action has gone out.
void DeliverUntilSent(FakeUlyssesApp& app, const std::string& action)
{
    // The newest request is looked at before each delivery, so the loop ends with the wanted
    // request sent but not yet answered. Deliver returns false when nothing is left to answer, and
    // the check below then fails instead of the loop running on. At least one request must have
    // gone out before the call.
    while (app.requests.back().action != action && app.Deliver()) {
    }
    ASSERT_EQ(app.requests.back().action, action);
}

std::string LastError(const UlyssesHarness& harness)
{
    // An empty text stands for no error, so callers can compare without first checking that the
    // list has a last element.
    return harness.document.errors.empty() ? std::string() : harness.document.errors.back();
}

// Selects the library and answers everything, the user having authorised before.
void OpenLoaded(UlyssesHarness& harness, const std::function<void(std::vector<Group>&)>& change = nullptr)
{
    // Stored before Select, so the project finds a token and goes from the version straight to the
    // library without an "authorize" request. It is the same token the fake grants in the
    // authorisation test.
    harness.preferences.Set("UlyssesAuthorizationToken", FLLibrary::FLData(std::string("TOKEN-1")));
    harness.app.library = Library();
    // The change is made before the first read, so the project takes it as the library's initial
    // state and not as something that moved later.
    if (change)
        change(harness.app.library);
    harness.Select();
    harness.app.DeliverAll();
    // A failed ASSERT returns from this helper alone; the calling test still runs on.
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
    // Set before Select and used up by the first "authorize", so the second one is granted.
    app.FailNext("authorize");

    OVDocumentError error;
    // Selecting returns false and yet leaves a project behind. False here means not open yet: the
    // project carries on by itself as the answers come in.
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
        // A fresh error each round makes sure that the code and message come from this call and
        // not from the one before.
        error = OVDocumentError();
        EXPECT_FALSE(project->Open("Ulysses", error));
        EXPECT_EQ(error.code, 18);
        EXPECT_EQ(error.message, kAuthorizeMessage);
        harness.manager->ReloadUlyssesProject();
    }
    EXPECT_FALSE(project->GetTaskQueue().HasPending());

    // Refused: the notice, then the next Open (the reload after the batch) asks once more.
    ASSERT_TRUE(app.Deliver());
    // Guards the size() - 2 below, which would wrap round to a huge index with fewer than two
    // errors. The refusal notice is the last but one because the renewed request for authorisation
    // adds its own message after it.
    ASSERT_GE(harness.document.errors.size(), 2u);
    EXPECT_EQ(harness.document.errors[harness.document.errors.size() - 2],
              "Orvel Timeline cannot access Ulysses project.");
    EXPECT_EQ(LastError(harness), kAuthorizeMessage + " [waiting]");
    for (int i = 0; i < 3; ++i)
        harness.manager->ReloadUlyssesProject();
    EXPECT_FALSE(project->GetTaskQueue().HasPending());
    // Two in all: the refused one and the one now under way. The three reloads added none.
    EXPECT_EQ(app.RequestsOf("authorize").size(), 2u);

    // Granted: the token is kept, and the library is asked for.
    OVSyncData* syncData = harness.timeline->GetOrCreateSyncData("ulysses", true);
    // Link and ignore mark are set while "authorize" is still unanswered, because the library's
    // answer decides by them how each sheet is queued: S1, being linked, goes first, and T2, being
    // ignored, goes among the excluded ones.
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
    // The library has eleven sheets, S1 to S9 with T1 and T2. S1 has already been sent and T2
    // waits at the excluded level, which leaves S2 to S9 and T1, nine in all.
    EXPECT_EQ(project->GetTaskQueue().CountPending({Level::ReadSheet}), 9);
    EXPECT_EQ(project->GetTaskQueue().CountPending({Level::ReadExcludedSheet}), 1);
    // A sheet that waits for its turn already shows as loading, although nothing of its content
    // has been read.
    EXPECT_EQ(project->FindItem("S2")->GetState().status, OVSyncStatusLoading);
    EXPECT_FALSE(project->FindItem("S2")->IsLoaded());
    EXPECT_EQ(project->FindItem("X1"), nullptr) << "a root without a lifetime id is left out";
    EXPECT_EQ(project->FindItem("R3"), nullptr);
    EXPECT_EQ(project->FindItem("R1")->GetType(), "icloud");
    EXPECT_EQ(project->FindItem("R2")->GetType(), "onmymac");
    EXPECT_EQ(project->FindItem("G1")->GetType(), "folder");
    EXPECT_EQ(project->FindItem("S1")->GetType(), "document");

    // The total of 10 is S1 plus the nine sheets waiting at the ReadSheet level; the ignored T2 is
    // not counted. The first answer therefore gives "loading 1 of 10 items" and a progress of 0.1,
    // the third 0.3.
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
    // One read for each sheet: the ten that the progress counted, and T2.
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
    // The map holds item pointers, so comparing it with the map after the re-read covers identity
    // as well as ids: an item that was added, dropped or replaced by an equal one would make them
    // differ.
    std::map<std::string, OVSyncItem*> before = project->GetItemsById();
    harness.app.FindSheet("S5")->changeToken = "7";
    // The new note gives the second read something to bring, so that the read shows in S5's
    // property and not just in the list of requests.
    harness.app.FindSheet("S5")->notes = {"Place: Oslo"};
    const size_t sent = harness.app.requests.size();

    harness.InGroup([&] { project->Refresh(); });
    harness.app.DeliverAll();
    Strings later;
    for (size_t i = sent; i < harness.app.requests.size(); ++i)
        later.push_back(harness.app.requests[i].action + " " + harness.app.requests[i].Get("id"));
    // The library request has no id, hence the space at the end of its line. S5 is the one sheet
    // read again.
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
    // The preference checked below still holds the token at this point, so IsAuthorized goes by
    // the token in use and not by the stored one.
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
    // The fake and the preferences share one token, as if it had been granted in an earlier run.
    harness.app.token = "STORED";
    harness.preferences.Set("UlyssesAuthorizationToken", FLLibrary::FLData(std::string("STORED")));
    harness.app.library = Library();
    harness.Select();
    ASSERT_EQ(harness.app.requests.size(), 1u);
    // Present but empty is not the same as absent: "get-version" carries an empty access-token,
    // while "authorize" leaves the parameter out altogether.
    EXPECT_TRUE(harness.app.requests[0].Has("access-token"));
    EXPECT_EQ(harness.app.requests[0].Get("access-token"), "");
    harness.app.DeliverAll();
    EXPECT_TRUE(harness.Project()->IsOpen());
    EXPECT_EQ(harness.app.RequestsOf("authorize").size(), 0u);
    EXPECT_EQ(harness.app.RequestsOf("get-root-items")[0].Get("access-token"), "STORED");

    // Closing drops the project but keeps the static token and version. The second selection
    // therefore gets past code 18 to code 19, and the number of "get-version" requests stays at
    // one.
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
    // 99999999999 is made of digits but does not fit an int32_t, whose largest value is
    // 2147483647, so it counts as unknown just as "2.0" does for the text after its 2.
    const Case cases[] = {{"2", 2, 18},    {"3", 3, 18}, {"1", 1, 18},           {"2.0", -1, 18},
                          {"two", -1, 18}, {"", -1, 18}, {"99999999999", -1, 18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new harness for each case, because the version is static and the one read by the case
        // before would otherwise still be there.
        UlyssesHarness harness;
        harness.app.apiVersion = c.text;
        harness.Select();
        harness.app.Deliver();
        EXPECT_EQ(OVUlyssesProject::GetApiVersion(), c.version);
        OVDocumentError error;
        EXPECT_FALSE(harness.Project()->Open("Ulysses", error));
        EXPECT_EQ(error.code, c.code);
        // Code 18 stands for both failures, so only the message tells them apart. Version 1 is
        // read correctly but lies below 2, and gets the same message as an unknown version.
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

    // The reference stays good through both edits below, since they change the vector inside this
    // group and not the library vector that holds the group.
    Group& cloud = harness.app.library[0];
    // Placed in front of I1, so that a search by title would now find I2 first. That I1 is still
    // the inbox after the re-read shows that it is kept by its id.
    cloud.groups.insert(cloud.groups.begin(), Group{"I2", "Inbox", true, {}, {}});
    harness.InGroup([&] { project->Refresh(); });
    harness.app.DeliverAll();
    EXPECT_EQ(project->GetInboxItem()->GetId(), "I1") << "an inbox read earlier stays";

    // With I2 at place 0, the old inbox I1 is at place 1.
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
    // The one request under way is "get-version", which Select sends at once.
    EXPECT_EQ(harness.app.CountInFlight(), 1);
    EXPECT_TRUE(harness.Project()->HasPendingRequests());
    harness.manager->CloseProject();
    EXPECT_EQ(harness.app.CountInFlight(), 0);
    // The fake still answers the cancelled request, so one delivery is counted. The version
    // staying at -1 below shows that the answer was not taken in.
    EXPECT_EQ(harness.app.DeliverAll(), 1);
    EXPECT_EQ(OVUlyssesProject::GetApiVersion(), -1);
}

// Answers that come from the main loop, as the program receives them, or before the request has
// even left (a transport that answers from inside OpenUrl), load the library the same.
TEST(OVUlyssesProjectLoading, AnswersFromTheMainLoopOrAtOnceLoadTheLibrary)
{
    for (FakeUlyssesApp::Mode mode : {FakeUlyssesApp::Mode::OnIdle, FakeUlyssesApp::Mode::AtOnce}) {
        SCOPED_TRACE(mode == FakeUlyssesApp::Mode::OnIdle ? "on idle" : "at once");
        UlyssesHarness harness;
        harness.app.mode = mode;
        harness.preferences.Set("UlyssesAuthorizationToken", FLLibrary::FLData(std::string("TOKEN-1")));
        harness.app.library = Library();
        // A refused library request asks for authorisation again, and then for the library.
        harness.app.FailNext("get-root-items");
        harness.Select();
        // A null context means GLib's default main context, and FALSE makes an iteration return at
        // once when nothing is ready. The limit on spins turns an answer that never comes into a
        // failed check below instead of a test that hangs.
        for (int spins = 0; harness.app.CountWaitingAnswers() > 0 && spins < 10000; ++spins)
            g_main_context_iteration(nullptr, FALSE);
        EXPECT_EQ(harness.app.CountWaitingAnswers(), 0u);
        OVUlyssesProject* project = harness.Project();
        EXPECT_TRUE(project->IsOpen());
        EXPECT_EQ(harness.app.RequestsOf("read-sheet").size(), 11u);
        ASSERT_NE(project->FindItem("T2"), nullptr);
        EXPECT_TRUE(project->FindItem("T2")->IsLoaded());
        EXPECT_FALSE(project->HasPendingRequests());
        // The refused request and the one repeated after the new authorisation.
        EXPECT_EQ(harness.app.RequestsOf("get-root-items").size(), 2u);
    }
}

// A project destroyed without being closed takes its requests with it: their late answers reach
// nobody.
TEST(OVUlyssesProjectLoading, DestroyedProjectCancelsItsRequests)
{
    UlyssesHarness harness;
    OVDocumentError error;
    // Created directly and not through the manager, so nothing closes it first and only its
    // destruction can cancel the request that Create sent.
    std::unique_ptr<OVUlyssesProject> project = OVUlyssesProject::Create(nullptr, error);
    EXPECT_EQ(harness.app.CountInFlight(), 1);
    project.reset();
    EXPECT_EQ(harness.app.CountInFlight(), 0);
    EXPECT_EQ(harness.app.DeliverAll(), 1);
    EXPECT_EQ(OVUlyssesProject::GetApiVersion(), -1);
}

// ---- Edits ----

// A new sheet goes out empty; its answer gives it the real id, under which (and under the
// provisional one) it is found, and its title follows as a comment title.
TEST(OVUlyssesProjectEdits, NewSheetIsReKeyedAndItsTitleFollows)
{
    UlyssesHarness harness;
    OpenLoaded(harness);
    OVUlyssesProject* project = harness.Project();
    FakeUlyssesApp& app = harness.app;
    std::string created;
    harness.InGroup([&] {
        // The callback runs before any answer has arrived, so the id it is given is the
        // provisional one made up on this side.
        project->CreateDocument({{"Title", "New scene"}}, "G1", [&](const std::string& id) { created = id; });
    });
    ASSERT_EQ(created.size(), Guid::kTextLength);
    EXPECT_EQ(Guid(created).ToString(), created) << "upper-case Guid text";
    // The index is 9 because G1 already holds S1 to S9 at places 0 to 8 and the new sheet goes
    // last. The text is empty, with the title left for later, and the hyphen of the token is
    // encoded as %2D. The comparison ends after the token and leaves open what follows it.
    const std::string prefix = "ulysses://x-callback-url/new-sheet?text=&group=G1&index=9&access-token=TOKEN%2D1&";
    EXPECT_EQ(app.opened.back().substr(0, prefix.size()), prefix);
    OVSyncItem* item = project->FindItem(created);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(dynamic_cast<OVUlyssesItem*>(item)->IsProvisional());

    ASSERT_TRUE(app.Deliver());
    // The same object answers to both ids, so pointers and provisional ids handed out before the
    // answer go on working.
    EXPECT_EQ(project->FindItem("SHEET-NEW-1"), item);
    EXPECT_EQ(project->FindItem(created), item);
    EXPECT_EQ(item->GetId(), "SHEET-NEW-1");
    EXPECT_FALSE(dynamic_cast<OVUlyssesItem*>(item)->IsProvisional());
    // The sheet is read under its new id before its title is sent. That read finds a sheet created
    // without text, and the title given at creation must survive it to be sent in the next
    // request.
    EXPECT_EQ(app.requests.back().action, "read-sheet");
    EXPECT_EQ(app.requests.back().Get("id"), "SHEET-NEW-1");
    ASSERT_TRUE(app.Deliver());
    EXPECT_EQ(app.requests.back().action, "set-sheet-title");
    EXPECT_EQ(app.requests.back().Get("sheet"), "SHEET-NEW-1");
    EXPECT_EQ(app.requests.back().Get("title"), "New scene");
    EXPECT_EQ(app.requests.back().Get("type"), "comment");
    app.DeliverAll();
    EXPECT_EQ(app.FindSheet("SHEET-NEW-1")->title, "New scene");
    EXPECT_EQ(project->FindItem("SHEET-NEW-1")->GetTitle(), "New scene");
}

// Several items changed at once: the library re-read that the first answer causes runs before
// the other commits, and must not put Ulysses's old values back into the items still waiting.
TEST(OVUlyssesProjectEdits, ReReadKeepsValuesOfItemsWaitingForTheirCommit)
{
    UlyssesHarness harness;
    OpenLoaded(harness);
    OVUlyssesProject* project = harness.Project();
    OVSyncData* syncData = harness.timeline->GetOrCreateSyncData("ulysses", true);
    for (const char* id : {"S1", "S2", "S3"})
        syncData->CreateLink(id, Guid::NewGuid());
    // The moved token makes the re-read fetch S3 again, with its old title and note. Its commit is
    // the last of the three to be queued, so this is the item whose new values are most exposed to
    // being overwritten.
    harness.app.FindSheet("S3")->changeToken = "5";  // changed in Ulysses too: a linked sheet read at once
    harness.InGroup([&] {
        for (const char* id : {"S1", "S2", "S3"}) {
            OVSyncItem* item = project->FindItem(id);
            project->SetItemTitle(item, std::string("New ") + id);
            project->SetItemProperty(item, "Place", std::string("Oslo ") + id);
            project->ItemChanged(item);
        }
    });
    harness.app.DeliverAll();
    for (const char* id : {"S1", "S2", "S3"}) {
        SCOPED_TRACE(id);
        // Both sides are checked because a re-read that restored old values would harm both: the
        // item would show them, and its waiting commit would then send them to Ulysses as if they
        // were new.
        EXPECT_EQ(harness.app.FindSheet(id)->title, std::string("New ") + id);
        EXPECT_EQ(harness.app.FindSheet(id)->notes, Strings{std::string("Place: Oslo ") + id});
        EXPECT_EQ(project->FindItem(id)->GetTitle(), std::string("New ") + id);
        EXPECT_EQ(project->FindItem(id)->GetProperty("Place"), std::string("Oslo ") + id);
    }
}

// A refused creation, or an answer without the new id, leaves the item provisional: never
// re-keyed (not under an empty id) and never committed.
TEST(OVUlyssesProjectEdits, CreationWithoutNewIdStaysProvisional)
{
    for (bool omit : {false, true}) {
        SCOPED_TRACE(omit ? "no targetId" : "error answer");
        UlyssesHarness harness;
        OpenLoaded(harness);
        OVUlyssesProject* project = harness.Project();
        // The two ways a creation can yield no id: a success answer that lacks "targetId", and an
        // error answer.
        if (omit)
            harness.app.OmitNext("new-sheet", "targetId");
        else
            harness.app.FailNext("new-sheet");
        std::string created;
        harness.InGroup([&] {
            project->CreateDocument({{"Title", "T"}}, "G1", [&](const std::string& id) { created = id; });
        });
        ASSERT_TRUE(harness.app.Deliver());
        auto* item = dynamic_cast<OVUlyssesItem*>(project->FindItem(created));
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->IsProvisional());
        EXPECT_EQ(item->GetId(), created);
        EXPECT_EQ(project->FindItem(""), nullptr);
        EXPECT_EQ(harness.app.requests.back().action, "get-root-items") << "no commit, a fresh read";
        // Even an explicit change is not queued, since there is no id by which Ulysses would know
        // the sheet.
        harness.InGroup([&] { project->ItemChanged(item); });
        // The library request is still unanswered here and holds the queue, so a commit, had one
        // been queued, would still be counted as waiting.
        EXPECT_EQ(project->GetTaskQueue().CountPending({Level::Commit}), 0);
    }
}

// A parent that names nothing leaves nothing behind: no item, no callback, no request.
TEST(OVUlyssesProjectEdits, CreationUnderUnknownParentDoesNothing)
{
    UlyssesHarness harness;
    OpenLoaded(harness);
    OVUlyssesProject* project = harness.Project();
    const size_t items = project->GetItemsById().size();
    bool called = false;
    // Called outside an event group, so a task queued by mistake would stay in the queue and be
    // seen by the last check.
    project->CreateDocument({{"Title", "T"}}, "NOPE", [&](const std::string&) { called = true; });
    project->CreateFolder({{"Title", "T"}}, "NOPE", [&](const std::string&) { called = true; });
    EXPECT_FALSE(called);
    EXPECT_EQ(project->GetItemsById().size(), items);
    EXPECT_FALSE(project->GetTaskQueue().HasPending());
}

// A new group carries its title in the creating request itself, while a new sheet is created empty
// and titled later. Its index is 3 because the iCloud root already holds Inbox, Novel and Notes at
// places 0 to 2.
TEST(OVUlyssesProjectEdits, NewGroupSendsItsNameAndPlace)
{
    UlyssesHarness harness;
    OpenLoaded(harness);
    harness.InGroup([&] { harness.Project()->CreateFolder({{"Title", "Part Two"}}, "R1", nullptr); });
    // Read completely before DeliverAll, because requests added to the list may move its elements
    // and leave this reference dangling.
    const FakeUlyssesApp::Request& request = harness.app.requests.back();
    EXPECT_EQ(request.action, "new-group");
    EXPECT_EQ(request.Get("name"), "Part Two");
    EXPECT_EQ(request.Get("parent"), "R1");
    EXPECT_EQ(request.Get("index"), "3");
    harness.app.DeliverAll();
    ASSERT_NE(harness.Project()->FindItem("GROUP-NEW-1"), nullptr);
    EXPECT_EQ(harness.Project()->FindItem("GROUP-NEW-1")->GetType(), "folder");
    EXPECT_EQ(harness.app.FindGroup("GROUP-NEW-1")->title, "Part Two");
}

// The title type a sheet reported goes back with its new title.
TEST(OVUlyssesProjectEdits, KnownTitleTypeIsKept)
{
    UlyssesHarness harness;
    // Counted from zero this is the iCloud root, its second group Novel, and that group's third
    // sheet, S3. The type is set before the first read, so the project learns it from the sheet's
    // own answer.
    OpenLoaded(harness, [](std::vector<Group>& library) { library[0].groups[1].sheets[2].titleType = "heading1"; });
    OVUlyssesProject* project = harness.Project();
    OVSyncItem* item = project->FindItem("S3");
    harness.InGroup([&] {
        project->SetItemTitle(item, "Renamed");
        project->ItemChanged(item);
    });
    // Stops with the title request sent but unanswered, whatever the commit sends before it.
    DeliverUntilSent(harness.app, "set-sheet-title");
    EXPECT_EQ(harness.app.requests.back().Get("title"), "Renamed");
    EXPECT_EQ(harness.app.requests.back().Get("type"), "heading1");
}

// The index sent is the item's place among its parent's sheets after the move; within one group
// Ulysses counts with the item still in its old place, so a later place is one more.
TEST(OVUlyssesProjectEdits, MoveSendsTheIndexUlyssesCounts)
{
    struct Case {
        const char* what;
        const char* id;
        const char* parent;
        int32_t index;
        const char* sent;
        Strings order;  // the target group's sheets afterwards
    };
    // In the first case S2 stands at place 1 and shall end at 3, after S1, S3 and S4. Ulysses
    // counts S2 as still in its old place, so four sheets lie before the gap and 4 is sent. Moving
    // S4 from 3 to 1 leaves the places before the gap as they were, and in another group the item
    // is not counted at all, so both send 1 unchanged.
    const Case cases[] = {
        {"later in the same group", "S2", "G1", 3, "4", {"S1", "S3", "S4", "S2", "S5", "S6", "S7", "S8", "S9"}},
        {"earlier in the same group", "S4", "G1", 1, "1", {"S1", "S4", "S2", "S3", "S5", "S6", "S7", "S8", "S9"}},
        {"into another group", "S2", "G2", 1, "1", {"T1", "S2", "T2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UlyssesHarness harness;
        OpenLoaded(harness);
        OVUlyssesProject* project = harness.Project();
        harness.InGroup([&] { project->MoveItem(c.id, c.parent, c.index); });
        // Checked before any answer is delivered: the project moves its own item at once and does
        // not wait for Ulysses.
        EXPECT_EQ(ChildIds(project, c.parent), c.order);
        const FakeUlyssesApp::Request& request = harness.app.requests.back();
        EXPECT_EQ(request.action, "move");
        EXPECT_EQ(request.Get("id"), c.id);
        EXPECT_EQ(request.Get("targetGroup"), c.parent);
        EXPECT_EQ(request.Get("index"), c.sent);
        // Ulysses, counting its own way, ends with the same order, and the re-read keeps it.
        harness.app.DeliverAll();
        // This is where a wrong index would show. Had 3 been sent for the first case, Ulysses
        // would have put S2 in front of S4, giving S1, S3, S2, S4, and the re-read would have
        // brought that order into the project.
        EXPECT_EQ(SheetIds(harness.app, c.parent), c.order);
        EXPECT_EQ(ChildIds(project, c.parent), c.order);
    }
}

// Deleting then restoring sends "trash" and then "move", also when both wait in the queue.
TEST(OVUlyssesProjectEdits, DeleteThenRestoreSendsTrashThenMove)
{
    for (bool between : {false, true}) {
        SCOPED_TRACE(between ? "the queue runs between" : "both wait in the queue");
        UlyssesHarness harness;
        OpenLoaded(harness);
        OVUlyssesProject* project = harness.Project();
        // Marks where the requests of loading end, so that only those caused by the edits are
        // compared.
        const size_t sent = harness.app.requests.size();
        harness.InGroup([&] {
            project->DeleteItem("S3");
            EXPECT_EQ(project->FindItem("S3"), nullptr);
            if (between) {
                // Ending the group lets the queue run, so "trash" leaves before the item is
                // restored. A group is begun again at once because InGroup will end one when this
                // function returns.
                harness.document.EndEventGroup();
                harness.document.BeginEventGroup();
            }
            project->RestoreItem("S3", "G1", 2);
        });
        harness.app.DeliverAll();
        const Strings requests = RequestsFrom(harness.app, sent);
        ASSERT_GE(requests.size(), 2u);
        EXPECT_EQ(requests[0], "trash S3");
        ASSERT_EQ(requests[1], "move S3");
        // The index goes out as 2 without the extra one of a move within a group: S3 is in the
        // trash and no longer counted among the sheets of G1.
        EXPECT_EQ(harness.app.RequestsOf("move").back().Get("index"), "2");
        EXPECT_EQ(SheetIds(harness.app, "G1"), (Strings{"S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8", "S9"}));
        ASSERT_NE(project->FindItem("S3"), nullptr);
        EXPECT_EQ(ChildIds(project, "G1"), SheetIds(harness.app, "G1"));
    }
}

// Protected roots, unknown ids, missing parents and moves into the item's own subtree change
// nothing and send nothing.
TEST(OVUlyssesProjectEdits, RefusedStructureEditsSendNothing)
{
    UlyssesHarness harness;
    OpenLoaded(harness);
    OVUlyssesProject* project = harness.Project();
    std::string inner;
    project->CreateFolder({{"Title", "Inner"}}, "G2", [&](const std::string& id) { inner = id; });
    // Sends the creation of the inner folder, which was queued outside an event group. With the
    // queue empty again, a pending task found at the end can only come from one of the refused
    // edits.
    project->GetTaskQueue().RunNext();
    const size_t sent = harness.app.requests.size();
    const Strings before = ChildIds(project, "G1");
    // Moving G2 into itself or into its own child would cut it off from its root and make the
    // parent chain a circle, so both must leave the tree as it is.
    project->MoveItem("G2", "G2", 0);
    project->MoveItem("G2", inner, 0);
    ASSERT_NE(project->FindItem("G2"), nullptr);
    EXPECT_EQ(project->FindItem(inner)->GetParent(), project->FindItem("G2"));
    EXPECT_EQ(project->FindItem("G2")->GetParent(), project->FindItem("R1"));
    project->MoveItem("R1", "G1", 0);
    project->MoveItem("S1", "NOPE", 0);
    project->MoveItem("NOPE", "G1", 0);
    project->DeleteItem("R2");
    project->DeleteItem("NOPE");
    // S1 was never deleted and still has its place in the project, so there is nothing to restore.
    project->RestoreItem("S1", "G1", 0);
    project->RestoreItem("NOPE", "G1", 0);
    // None of the edits ran in an event group, so a task queued by mistake would still be waiting
    // here, and the unchanged number of requests shows that none slipped out.
    EXPECT_FALSE(project->GetTaskQueue().HasPending());
    EXPECT_EQ(harness.app.requests.size(), sent);
    EXPECT_EQ(ChildIds(project, "G1"), before);
    ASSERT_NE(project->FindItem("R1"), nullptr);
    ASSERT_NE(project->FindItem("R2"), nullptr);
}

// A task with nothing left to send (a move of an item deleted since) does not hold the next one
// back until some later event group.
TEST(OVUlyssesProjectEdits, TaskThatSendsNothingDoesNotHoldTheQueue)
{
    UlyssesHarness harness;
    OpenLoaded(harness);
    OVUlyssesProject* project = harness.Project();
    const size_t sent = harness.app.requests.size();
    harness.InGroup([&] {
        project->MoveItem("S2", "G2", 0);
        project->DeleteItem("S2");
    });
    // Compared before any answer is delivered. The move is first in the queue but finds its item
    // gone and sends nothing, so "trash" has to go out in the same run of the queue; with no
    // request under way, no answer would come to start the next task.
    EXPECT_EQ(RequestsFrom(harness.app, sent), Strings{"trash S2"});
    harness.app.DeliverAll();
    EXPECT_EQ(harness.app.FindSheet("S2"), nullptr);
    EXPECT_EQ(project->FindItem("S2"), nullptr);
}

// Edits outside an event group, so that the tasks stay in the queue and can be counted. A new
// sheet gets no commit while its id is provisional, and a second change to S1 joins the commit
// already waiting.
TEST(OVUlyssesProjectEdits, CommitsAreQueuedOncePerItemAndNotForProvisionalItems)
{
    UlyssesHarness harness;
    OpenLoaded(harness);
    OVUlyssesProject* project = harness.Project();
    std::string created;
    project->CreateDocument({}, "G1", [&](const std::string& id) { created = id; });
    project->ItemChanged(project->FindItem(created));
    EXPECT_EQ(project->GetTaskQueue().CountPending({Level::Commit}), 0);
    project->ItemChanged(project->FindItem("S1"));
    project->ItemChanged(project->FindItem("S1"));
    EXPECT_EQ(project->GetTaskQueue().CountPending({Level::Commit}), 1);
    EXPECT_FALSE(project->IsIdle());
    // The two items are the creation of the sheet and the single commit of S1. Nothing has been
    // sent, so none is done.
    EXPECT_EQ(project->GetProgressJson()["label"].asString(), "Ulysses: updating 0 of 2 items");
}

// The two keyword cases: what is removed and attached, and which answer confirms the property.
TEST(OVUlyssesProjectEdits, KeywordsSendTheDifference)
{
    struct Case {
        const char* what;
        const char* local;
        Strings inUlysses;
        Strings sent;  // "action keywords" in order
        const char* encoded;
        bool stillMarked;
    };
    // "a, b" is split at the comma and keeps its space, giving "a" and " b"; Ulysses has "a", so
    // only " b" is attached, and the expected line shows two spaces, one of them the keyword's
    // own. In the second case a line feed separates the keywords: "b" is on both sides and left
    // alone, "c" is removed and "a" attached. The mark on the property is expected to stay in the
    // first case and to be gone in the second.
    const Case cases[] = {
        {"no trimming after the comma", "a, b", {"a"}, {"attach-keywords  b"}, "keywords=%20b&", true},
        {"one removed, one added",
         "a\nb",
         {"b", "c"},
         {"remove-keywords c", "attach-keywords a"},
         "keywords=a&",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UlyssesHarness harness;
        OpenLoaded(harness,
                   [&](std::vector<Group>& library) { library[0].groups[1].sheets[0].keywords = c.inUlysses; });
        OVUlyssesProject* project = harness.Project();
        auto* item = dynamic_cast<OVUlyssesItem*>(project->FindItem("S1"));
        harness.InGroup([&] {
            project->SetItemProperty(item, "Keywords", c.local);
            project->ItemChanged(item);
        });
        // The title request follows the keyword requests of the same commit, so once it is out
        // they have been both sent and answered.
        DeliverUntilSent(harness.app, "set-sheet-title");
        Strings sent;
        for (const FakeUlyssesApp::Request& request : harness.app.requests) {
            if (request.action.find("keywords") != std::string::npos)
                sent.push_back(request.action + " " + request.Get("keywords"));
        }
        EXPECT_EQ(sent, c.sent);
        bool found = false;
        // The raw URLs are searched because Get returns decoded values, which do not show how the
        // space was written. The "&" at the end of the expected text makes sure that the whole
        // value is compared and not just its beginning.
        for (const std::string& url : harness.app.opened)
            found = found ||
                    (url.find("attach-keywords?") != std::string::npos && url.find(c.encoded) != std::string::npos);
        EXPECT_TRUE(found) << c.encoded;
        EXPECT_EQ(item->GetChangedProperties().count("Keywords"), c.stillMarked ? 1u : 0u);
    }
}

// A field goes back as a note: one line after "name: ", several after "name:" and a line feed;
// an existing note is updated by its place, a new one attached.
TEST(OVUlyssesProjectEdits, FieldsAreWrittenAsNotes)
{
    UlyssesHarness harness;
    OpenLoaded(harness, [](std::vector<Group>& library) {
        // The plain note has no field name and takes place 0, which puts the Place note at 1. An
        // update sent with 1 therefore shows that notes without a field are counted too.
        library[0].groups[1].sheets[0].notes = {"A plain note", "Place: Rome"};
    });
    OVUlyssesProject* project = harness.Project();
    auto* item = dynamic_cast<OVUlyssesItem*>(project->FindItem("S1"));
    harness.InGroup([&] {
        project->SetItemProperty(item, "Place", "Paris");
        project->SetItemProperty(item, "Mood", "dark\nstormy");
        project->ItemChanged(item);
    });
    DeliverUntilSent(harness.app, "set-sheet-title");
    const std::vector<FakeUlyssesApp::Request> attached = harness.app.RequestsOf("attach-note");
    const std::vector<FakeUlyssesApp::Request> updated = harness.app.RequestsOf("update-note");
    ASSERT_EQ(attached.size(), 1u);
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(attached[0].Get("text"), "Mood:\ndark\nstormy");
    // A new note is attached without an index and ends up last, as the final list of notes shows.
    EXPECT_FALSE(attached[0].Has("index"));
    EXPECT_EQ(updated[0].Get("index"), "1");
    EXPECT_EQ(updated[0].Get("text"), "Place: Paris");
    // Both marks are gone once the title request is out, so the answers to the note requests
    // cleared them and not the re-read at the end.
    EXPECT_EQ(item->GetChangedProperties().count("Place"), 0u);
    EXPECT_EQ(item->GetChangedProperties().count("Mood"), 0u);

    harness.app.DeliverAll();
    EXPECT_EQ(harness.app.FindSheet("S1")->notes, (Strings{"A plain note", "Place: Paris", "Mood:\ndark\nstormy"}));
    // The full round trip: the value of two lines went out as a note and must be read back as the
    // same field value.
    EXPECT_EQ(project->FindItem("S1")->GetProperty("Mood"), "dark\nstormy");
}

// A refused note leaves its field marked (the re-read that follows brings Ulysses's value), and
// the next commit sends the field again.
TEST(OVUlyssesProjectEdits, RefusedFieldStaysMarked)
{
    UlyssesHarness harness;
    OpenLoaded(harness);
    OVUlyssesProject* project = harness.Project();
    auto* item = dynamic_cast<OVUlyssesItem*>(project->FindItem("S2"));
    harness.app.FailNext("update-note");
    harness.InGroup([&] {
        project->SetItemProperty(item, "Place", "Paris");
        project->ItemChanged(item);
    });
    harness.app.DeliverAll();
    item = dynamic_cast<OVUlyssesItem*>(project->FindItem("S2"));
    EXPECT_EQ(item->GetChangedProperties().count("Place"), 1u);
    // No new value is set here. The mark left by the refusal is what makes the field go out again,
    // giving two "update-note" requests in all.
    harness.InGroup([&] { project->ItemChanged(item); });
    harness.app.DeliverAll();
    EXPECT_EQ(harness.app.RequestsOf("update-note").size(), 2u);
}

// ---- Fields ----

TEST(OVUlyssesProjectFields, SettingsFromTheDialog)
{
    UlyssesHarness harness;
    OpenLoaded(harness);
    Json::Value answer;
    std::string errors;
    std::istringstream in(R"({"fields": [
        {"name": "5A1E0000-0000-4000-8000-000000000001", "displayName": "Location", "value": "Location"},
        {"name": "tags", "displayName": "Tags", "value": "Keywords"},
        {"name": "title", "displayName": "Title", "value": "Title"},
        {"name": "color", "displayName": "Color", "value": "None"},
        {"name": "other", "displayName": "Location", "value": "Location"}
    ], "autoIgnoreNonText": true})");
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &answer, &errors)) << errors;
    std::unique_ptr<OVSyncSettings> settings = harness.Project()->SettingsFromFieldsJson(answer);
    // The mapping goes from the Ulysses field to the name of the timeline field, so each Ulysses
    // field can serve one timeline field. Two rows choose "Location" and the later one, "other",
    // wins; the row set to "None" gets no entry.
    EXPECT_EQ(settings->GetMappedProperties(),
              (OVSyncSettings::Mapping{{"Keywords", "tags"}, {"Location", "other"}, {"Title", "title"}}));
    // The dialog's answer has no date format, and the settings made from it get this one. The
    // default settings below carry a different text.
    EXPECT_EQ(settings->GetDateFormat(), "%d %b %Y");
    EXPECT_TRUE(settings->GetAutoIgnoreNonText());

    // An answer with neither "fields" nor "autoIgnoreNonText" is accepted. It gives no mapping and
    // turns the ignoring off, whereas the default settings have it on.
    std::unique_ptr<OVSyncSettings> empty = harness.Project()->SettingsFromFieldsJson(Json::Value(Json::objectValue));
    EXPECT_TRUE(empty->GetMappedProperties().empty());
    EXPECT_FALSE(empty->GetAutoIgnoreNonText());

    std::unique_ptr<OVSyncSettings> defaults = harness.Project()->CreateDefaultSettings();
    EXPECT_EQ(defaults->GetMappedProperties(), (OVSyncSettings::Mapping{{"Title", "title"}}));
    EXPECT_EQ(defaults->GetDateFormat(), "yyyy-mm-dd");
    EXPECT_TRUE(defaults->GetAutoIgnoreNonText());
}

// In each choice the first text is the value that is stored and the second the label that is
// shown. A field that can live in a note offers its own shown name as the value, here "Mood",
// under the label "Scoped Note"; the field id passed along does not appear in the choices.
TEST(OVUlyssesProjectFields, TwelveFieldChoices)
{
    using Choices = OVSyncProject::FieldChoices;
    // Built without a harness and never opened, so the choices cannot depend on a library having
    // been read.
    OVUlyssesProject project(nullptr);
    const Choices none{{"None", "None"}};
    const Choices note{{"None", "None"}, {"Mood", "Scoped Note"}};
    struct Case {
        const char* what;
        Choices (OVUlyssesProject::*choices)(const std::string&, const std::string&);
        Choices expected;
    };
    const Case cases[] = {
        {"title", &OVUlyssesProject::GetTitleFieldChoices, {{"None", "None"}, {"Title", "Title"}}},
        {"color", &OVUlyssesProject::GetColorFieldChoices, note},
        {"other", &OVUlyssesProject::GetOtherFieldChoices, note},
        {"text", &OVUlyssesProject::GetTextFieldChoices, note},
        {"number", &OVUlyssesProject::GetNumberFieldChoices, note},
        {"yes/no", &OVUlyssesProject::GetYesNoFieldChoices, note},
        {"decimal", &OVUlyssesProject::GetDecimalFieldChoices, note},
        {"tags", &OVUlyssesProject::GetTagsFieldChoices, {{"None", "None"}, {"Keywords", "Keywords"}}},
        {"links", &OVUlyssesProject::GetLinksFieldChoices, none},
        {"date", &OVUlyssesProject::GetDateFieldChoices, note},
        {"several entities", &OVUlyssesProject::GetMultiEntityFieldChoices, note},
        {"one entity", &OVUlyssesProject::GetSingleEntityFieldChoices, note},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The parentheses are needed because a call binds more tightly than ".*".
        EXPECT_EQ((project.*c.choices)("5A1E0000-0000-4000-8000-000000000001", "Mood"), c.expected);
    }
}

// The settings rows the manager builds offer each timeline field under its own shown name.
TEST(OVUlyssesProjectFields, SettingsRowsOfferTheRowsOwnName)
{
    UlyssesHarness harness;
    OpenLoaded(harness);
    const Json::Value settings = harness.manager->GetSettingsJson();
    std::map<std::string, std::string> offered;  // row's shown name to its "Scoped Note" value
    for (const Json::Value& row : settings["fields"]) {
        for (const Json::Value& option : row["options"]) {
            if (option["displayName"].asString() == "Scoped Note")
                offered[row["displayName"].asString()] = option["value"].asString();
        }
    }
    // Without this check a settings answer with no such rows would pass, as the loop below would
    // have nothing to compare.
    ASSERT_GE(offered.size(), 2u);
    for (const auto& [row, value] : offered)
        EXPECT_EQ(value, row);
    // Titles have their own field in Ulysses, so the Title row must not offer a note.
    EXPECT_EQ(offered.count("Title"), 0u);
}

// The two roots are protected, while the groups and the sheet below them are not. Of the items
// tried only the sheet can be linked, and an unknown id is neither protected nor linkable instead
// of being an error.
TEST(OVUlyssesProjectFields, ProtectedRootsAndLinkableSheets)
{
    UlyssesHarness harness;
    OpenLoaded(harness);
    OVUlyssesProject* project = harness.Project();
    struct Case {
        const char* id;
        bool isProtected;
        bool linkable;
    };
    const Case cases[] = {{"R1", true, false},  {"R2", true, false}, {"G1", false, false},
                          {"I1", false, false}, {"S1", false, true}, {"NOPE", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(project->IsProtectedItem(c.id), c.isProtected);
        EXPECT_EQ(project->CanLinkItem(c.id), c.linkable);
    }
    EXPECT_EQ(project->MaxFieldLength("Title"), 256);
    EXPECT_EQ(project->MaxFieldLength("Place"), -1);
    EXPECT_EQ(project->GetFieldTitle("Place"), "Place");
    EXPECT_TRUE(project->HasFieldTitle("Place"));
    EXPECT_TRUE(project->IsKnownField("Anything"));
    EXPECT_EQ(project->FieldType("Place"), 0);
    EXPECT_FALSE(project->Save());
    EXPECT_EQ(project->GetKindName(), "Ulysses");
}

// ---- The stand-in's URL reader ----

// The stand-in reads request URLs as Python's own URL parser reads them.
TEST(FakeUlyssesAppUrls, ReadsGoldenUrlsAsPythonDoes)
{
    // Chosen for what a URL reader can get wrong: a space and a slash inside values, the same name
    // under several keys, characters beyond ASCII, reserved characters and a line feed, and no
    // parameters at all. The key given twice, the second time without a value, requires the pairs
    // to be kept as an ordered list and not as a map.
    const XCallbackUrlManager::Parameters golden[] = {
        {{"appname", "Orvel Timeline 2"}, {"silent-mode", "YES"}},
        {{"id", "a/b c"}, {"sheet", "a/b c"}, {"group", "a/b c"}, {"text", "a/b c"}},
        {{"text", "a-b.c"}, {"x", "_~"}},
        {{"text", "caf\xC3\xA9 \xE2\x82\xAC"}},
        {{"key-words", "a"}, {"key-words", ""}},
        {},
        {{"text", "Mood:\ndark & 50% = \"all\"?"}, {"index", "-1"}},
    };
    FakeUlyssesApp app;
    int n = 0;
    for (const XCallbackUrlManager::Parameters& parameters : golden) {
        const std::string url =
            app.BuildRequestUrl("ulysses", "action-" + std::to_string(n++), parameters, Guid::NewGuidString());
        SCOPED_TRACE(url);
        const FakeUlyssesApp::ParsedUrl parsed = FakeUlyssesApp::ParseUrl(url);
        // The single quotes keep the shell from acting on characters such as "&" and "?" in the
        // URL. The URL itself must therefore hold no bare single quote, which is to be kept in
        // mind when adding a case.
        const std::string command = "/usr/bin/python3 '" + std::string(ORVEL_FIXTURES) + "/url_parts.py' '" + url + "'";
        std::string output;
        // If the command cannot be started, the output stays empty and the parse below fails the
        // test, so there is no separate branch for it.
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            size_t count = 0;
            while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0)
                output.append(buffer, count);
            // pclose waits for the script and returns its exit status. A script that failed is
            // thus reported together with whatever it had printed.
            EXPECT_EQ(pclose(pipe), 0) << output;
        }
        Json::Value python;
        std::istringstream in(output);
        ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &python, nullptr)) << output;
        EXPECT_EQ(parsed.scheme, python["scheme"].asString());
        EXPECT_EQ(parsed.host, python["host"].asString());
        EXPECT_EQ(parsed.path, python["path"].asString());
        // An ASSERT and not an EXPECT, because the loop below indexes both lists by the same
        // number.
        ASSERT_EQ(parsed.pairs.size(), python["pairs"].size());
        for (Json::ArrayIndex i = 0; i < python["pairs"].size(); ++i) {
            EXPECT_EQ(parsed.pairs[i].first, python["pairs"][i][0].asString());
            EXPECT_EQ(parsed.pairs[i].second, python["pairs"][i][1].asString());
        }
        // The finished URL may carry further pairs that the builder adds, so at least as many as
        // were given are required, and the given ones must come first, unchanged and in order.
        ASSERT_GE(parsed.pairs.size(), parameters.size());
        for (size_t i = 0; i < parameters.size(); ++i)
            EXPECT_EQ(parsed.pairs[i], parameters[i]);
    }
}
