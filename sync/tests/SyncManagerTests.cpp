// The sync manager: project selection, the field map, statuses, field comparison and value
// transfer, on in-memory projects, with FakeSyncDocument in the document's part.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <json/value.h>

#include "foundation/FLData.h"
#include "foundation/JsonText.h"
#include "foundation/TextUtils.h"
#include "model/OVEntity.h"
#include "model/OVEvent.h"
#include "sync/OVSyncManager.h"
#include "sync/tests/FakeSyncDocument.h"
#include "sync/tests/SyncTestProjects.h"
#include "template/OVNamedColor.h"
#include "template/OVProperty.h"
#include "template/OVTemplate.h"
#include "timeline/OVSyncData.h"
#include "timeline/OVSyncLink.h"
#include "timeline/OVSyncSettings.h"
#include "timeline/OVTimeline.h"

using namespace SyncTest;

namespace {

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, not an error, so
// the caller has to notice the failure.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Text that does not parse fails the test through EXPECT, which lets the caller go on with
// whatever value is left.
Json::Value JsonOf(const std::string& text)
{
    Json::Value value;
    EXPECT_TRUE(ParseJsonText(text, value)) << text;
    return value;
}

// A timeline on the sync test template, or on the standard template of that name, with its sync
// manager, whose factories make in-memory projects; FakeSyncDocument plays the document.
struct SyncDocument : SyncFixture<SyncDocument> {
    explicit SyncDocument(const std::string& standardTemplate = "")
        : document(
              ReadText(standardTemplate.empty() ? SyncTemplatePath()
                                                : std::string(ORVEL_SOURCE_DIR) + "/web/" + standardTemplate + ".xml"),
              error)
    {
        // EXPECT and not ASSERT, since the return statement inside a fatal gtest assertion does
        // not compile in a constructor. A failed load therefore shows the error text and the
        // constructor carries on.
        EXPECT_NE(document.GetTimeline(), nullptr) << error;
        Settle();
    }

    // Selects the project in one event group, as the document's command does.
    bool SelectProject(const std::string& path, OVDocumentError& result)
    {
        // The group is held in a local so that it lasts until SetSyncProject has returned; a
        // discarded temporary would end before the call.
        auto group = document.MakeEventGroup();
        return Manager().SetSyncProject(path, result);
    }
    // Runs `step` in one event group, as a document command runs the manager's operation.
    template <typename Step>
    void InGroup(Step step)
    {
        auto group = document.MakeEventGroup();
        step();
    }
    void ForgetShown() { document.errors.clear(); }

    // Has to be declared before `document`: members are built in the order of declaration, and the
    // document's constructor is handed this string.
    std::string error;
    FakeSyncDocument document;
};

// The text "(none)" stands for a key with no value, which keeps it apart from a stored empty
// string.
std::string LastProject(OVTimeline& timeline)
{
    const FLLibrary::FLData value = timeline.GetUIStateValue("LastSyncProject");
    return value.HasValue() ? value.GetValue() : std::string("(none)");
}

}  // namespace

// ---- Project selection ----

TEST(SyncProjectSelection, PathsChooseTheProjectKindOrFailWithTheirCode)
{
    // What selecting `path` must give: success or not, the error's code and message, and how many
    // projects of each kind the fixture's factories were asked to make.
    struct Case {
        const char* path;
        bool opened;
        int32_t code;
        const char* message;
        int ulysses;
        int scrivener;
    };
    // The extension is compared with its case, so .scriv opens and .SCRIV is refused, while the
    // word for the library is accepted in capitals. A path without a dot has an empty extension,
    // which leaves two dots at the end of the message. An empty path gets its own code, 13, and
    // not the 16 of an unknown extension.
    const Case cases[] = {
        {"ULYSSES", true, 0, "", 1, 0},
        {"/books/a.scriv", true, 0, "", 0, 1},
        {"/books/a.scrivx", true, 0, "", 0, 1},
        {"/books/a.SCRIV", false, 16,
         "Orvel Timeline does not recognise the selected project file with extension .SCRIV.", 0, 0},
        {"noext", false, 16, "Orvel Timeline does not recognise the selected project file with extension ..", 0, 0},
        {"", false, 13, "No sync project selected", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A new document for each case, so the factory counts start at zero and no project is left
        // over from the case before.
        SyncDocument sync;
        OVDocumentError error;
        EXPECT_EQ(sync.SelectProject(c.path, error), c.opened);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, c.message);
        EXPECT_EQ(sync.ulyssesMade, c.ulysses);
        EXPECT_EQ(sync.scrivenerMade, c.scrivener);
        EXPECT_EQ(sync.Manager().IsProjectOpen(), c.opened);
        // Sync data must exist exactly when the project opened; a refused path leaves none behind.
        EXPECT_EQ(sync.Manager().GetSyncData() != nullptr, c.opened);
    }
}

TEST(SyncProjectSelection, StoredSettingsAreKeptAndMissingOnesBecomeTheDefaults)
{
    {
        SyncDocument sync;
        // The mapping is in place when the project opens, so the project counts as linked and the
        // defaults are not added to it.
        ASSERT_TRUE(sync.Open({{"Notes", kSummaryId}}));
        EXPECT_TRUE(sync.Manager().IsProjectLinked());
        EXPECT_EQ(sync.Data().GetSettings()->GetMappedProperties(), (OVSyncSettings::Mapping{{"Notes", kSummaryId}}));
    }
    {
        SyncDocument sync;
        ASSERT_TRUE(sync.Open({}));
        // With an empty mapping the project still opens but does not count as linked, although its
        // settings now hold the two default pairs. A test on the map being empty could not tell
        // this state.
        EXPECT_FALSE(sync.Manager().IsProjectLinked());
        EXPECT_EQ(sync.Data().GetSettings()->GetMappedProperties(),
                  (OVSyncSettings::Mapping{{"Label", "color"}, {"Title", "title"}}));
        EXPECT_EQ(sync.Data().GetLastProjectPath(), kPath);
    }
}

TEST(SyncProjectSelection, UlyssesTwiceReusesTheProjectAndOpensItAgain)
{
    SyncDocument sync;
    sync.refuseUlysses = true;
    OVDocumentError error;
    EXPECT_FALSE(sync.Manager().SetSyncProject("Ulysses", error));
    EXPECT_EQ(error.code, 18);
    // The refused project stays with the manager. Its address is kept here to show that the second
    // call, spelled differently, reaches the same object instead of making another.
    KindProject* first = sync.project;
    EXPECT_FALSE(sync.Manager().SetSyncProject("ulysses", error));
    EXPECT_EQ(sync.ulyssesMade, 1);
    EXPECT_EQ(sync.project, first);
    // Each call passes its own spelling on to the project, so reuse does not skip the second
    // attempt to open.
    EXPECT_EQ(first->calls, (std::vector<std::string>{"Open Ulysses", "Open ulysses"}));
    EXPECT_TRUE(sync.Manager().HasProjectWithoutSyncData());
}

TEST(SyncProjectSelection, LastProjectIsWrittenBeforeBindingForUlyssesAndAfterForScrivener)
{
    {
        // Ulysses: written even though the library did not open.
        SyncDocument sync;
        sync.refuseUlysses = true;
        OVDocumentError error;
        sync.Manager().SetSyncProject("Ulysses", error);
        EXPECT_EQ(LastProject(sync.Timeline()), "Ulysses");
    }
    {
        // Scrivener: only a bound project is remembered.
        SyncDocument sync;
        sync.refuseScrivener = true;
        OVDocumentError error;
        EXPECT_FALSE(sync.Manager().SetSyncProject(kPath, error));
        EXPECT_EQ(error.code, 14);
        EXPECT_EQ(LastProject(sync.Timeline()), "(none)");
        // The refusal leaves nothing that blocks a second try: the same manager takes the same
        // path once the project agrees to open.
        sync.refuseScrivener = false;
        EXPECT_TRUE(sync.Manager().SetSyncProject(kPath, error));
        EXPECT_EQ(LastProject(sync.Timeline()), kPath);
    }
}

TEST(SyncProjectSelection, AReplacedProjectIsClosedBeforeItIsDestroyed)
{
    SyncDocument sync;
    // A refused library remains the manager's project, which gives the Scrivener path below
    // something to replace.
    sync.refuseUlysses = true;
    OVDocumentError error;
    sync.Manager().SetSyncProject("Ulysses", error);
    ASSERT_TRUE(sync.Manager().SetSyncProject(kPath, error));
    // The order matters: closing has to happen while the object still exists.
    EXPECT_EQ(sync.log, (std::vector<std::string>{"Ulysses closed", "Ulysses destroyed"}));
}

TEST(SyncProjectSelection, SettingsFromTheDialogApplyAndUndo)
{
    SyncDocument sync;
    ASSERT_TRUE(sync.Open({{"Title", "title"}}));
    sync.InGroup([&] {
        // In this JSON "name" is the timeline's key and "value" the project's field, the reverse
        // of the map's order: name "tags" with value "Keywords" becomes the pair Keywords to tags.
        // The new list replaces the old one, so Title is no longer mapped.
        sync.Manager().UpdateSettings(
            JsonOf(R"({"dateFormat":0,"autoIgnoreNonText":true,"fields":[{"name":"tags","value":"Keywords"}]})"));
    });
    EXPECT_EQ(sync.Manager().GetFieldMap(), (OVSyncManager::FieldMap{{"Keywords", "tags"}}));
    EXPECT_TRUE(sync.Data().GetSettings()->GetAutoIgnoreNonText());
    sync.Undo();
    // Undo restores the stored settings, and the field map made from them follows without a call
    // to RebuildFieldMappings.
    EXPECT_EQ(sync.Manager().GetFieldMap(), (OVSyncManager::FieldMap{{"Title", "title"}}));
    EXPECT_FALSE(sync.Data().GetSettings()->GetAutoIgnoreNonText());
    sync.Redo();
    EXPECT_EQ(sync.Manager().GetFieldMap(), (OVSyncManager::FieldMap{{"Keywords", "tags"}}));
}

TEST(SyncProjectSelection, AUlyssesLibraryBindsWhenItsAnswersArrive)
{
    SyncDocument sync;
    sync.refuseUlysses = true;
    sync.fill = [](FakeSyncProject& project) { project.AddItem("", "U1", "Waiting"); };
    OVDocumentError error;
    EXPECT_FALSE(sync.SelectProject("Ulysses", error));
    // No settings to show: the library has no sync record yet.
    EXPECT_TRUE(sync.Manager().HasProjectWithoutSyncData());

    // Still waiting: the message and the waiting flag reach the window.
    sync.document.errors.clear();
    sync.Manager().ReloadUlyssesProject();
    ASSERT_EQ(sync.document.errors.size(), 1u);
    EXPECT_EQ(sync.document.errors.back(), "Waiting for authorisation 1");

    // From here the library agrees to open, so the same reload call that just reported waiting now
    // binds the project and creates its sync data.
    sync.project->refuseOpen = false;
    sync.Manager().ReloadUlyssesProject();
    EXPECT_TRUE(sync.Manager().IsProjectOpen());
    EXPECT_FALSE(sync.Manager().IsProjectLinked());
    EXPECT_EQ(sync.Data().GetLastProjectPath(), "Ulysses");
    EXPECT_EQ(sync.State("U1").status, OVSyncStatusNewItem);

    // The application answers a creation with the item's real id: the link follows.
    const Guid event = sync.AddEvent("Event");
    sync.Manager().LinkItem(event, "U1", false, false);
    sync.Manager().ChangeItemId("U1", "real-1");
    ASSERT_NE(sync.Link("real-1"), nullptr);
    EXPECT_EQ(sync.Link("real-1")->GetEventId(), event);
    // The former id still answers as linked after the change, so a caller that holds the old one
    // is not told that the item is free.
    EXPECT_TRUE(sync.Manager().IsItemLinked("U1"));
}

// ---- Field map ----

TEST(SyncFieldMap, KeepsOnlyKeysTheTemplateAndTheProjectKnow)
{
    SyncDocument sync;
    // Five pairs go in and three remain. Genre points to a property id the template lacks, and
    // Deleted is a field the project lacks although its key, tags, is valid. "Title" as a key is
    // accepted and keeps its capital in the map.
    ASSERT_TRUE(sync.Open({{"Title", "Title"},
                           {"Notes", kSummaryId},
                           {"Genre", "0A0A0A0A-0000-4000-8000-000000000000"},
                           {"Deleted", "tags"},
                           {"Start", kStartKey}}));
    EXPECT_EQ(sync.Manager().GetFieldMap(),
              (OVSyncManager::FieldMap{{"Notes", kSummaryId}, {"Start", kStartKey}, {"Title", "Title"}}));

    // A deleted property's mapping drops out, stays in the settings and comes back with it.
    OVProperty* summary = sync.Timeline().GetMetaTemplate()->GetProperty(Guid(kSummaryId));
    ASSERT_NE(summary, nullptr);
    {
        auto group = sync.document.MakeEventGroup();
        sync.Timeline().RemoveProperty(summary);
    }
    // The settings and the field map are separate: the settings keep the pair for Notes, and the
    // rebuild filters it out for as long as the property is absent. Removing it from the settings
    // as well would leave the undo below nothing to bring back.
    sync.Manager().RebuildFieldMappings();
    EXPECT_EQ(sync.Manager().GetFieldMap().count("Notes"), 0u);
    EXPECT_EQ(sync.Data().GetSettings()->GetMappedProperties().count("Notes"), 1u);
    sync.Undo();
    sync.Manager().RebuildFieldMappings();
    EXPECT_EQ(sync.Manager().GetFieldMap().at("Notes"), kSummaryId);
}

TEST(SyncFieldMap, EveryKindOfKey)
{
    // No project is opened here: the kind of a key follows from the timeline's template alone.
    SyncDocument sync;
    struct Case {
        std::string key;
        int32_t kind;
    };
    // Keys are matched without regard to case: "TITLE" and "Tags" work, and so does an end key
    // written wholly in small letters. Kind 7 is the answer for the unknown key "nothing" and also
    // for a Start_ prefix on kChapterId, so the prefix by itself does not make a key a date.
    const Case cases[] = {
        {"title", 0},
        {"TITLE", 0},
        {"color", 1},
        {kStartKey, 2},
        {"end_" + ToLowerLocale(kDateId), 2},
        {kCountId, 4},
        {kCompleteId, 5},
        {kSummaryId, 6},
        {"Start_" + kChapterId, 7},
        {"nothing", 7},
        {kPersonRoleId, 8},
        {kCategoryRoleId, 9},
        {"Tags", 10},
        {kStageId, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(sync.Manager().GetFieldKind(c.key), c.kind);
    }
}

TEST(SyncFieldMap, AnIntegerDefaultRangeGivesKindThree)
{
    SyncDocument sync("Number Line");
    // The id is read from the loaded template, as this test uses another template than the rest.
    // Both ends of its default range give 3, where the date range of the sync test template gives
    // 2.
    const std::string id = sync.Timeline().GetMetaTemplate()->GetDefaultRangeProperty()->GetId().ToString();
    EXPECT_EQ(sync.Manager().GetFieldKind("Start_" + id), 3);
    EXPECT_EQ(sync.Manager().GetFieldKind("End_" + id), 3);
}

// ---- Statuses ----

TEST(SyncStatuses, FieldStatusesCombineIntoTheItemStatus)
{
    struct Case {
        std::vector<OVSyncStatus> fields;
        OVSyncStatus expected;
    };
    // One conflict outweighs the other fields. A field changed on the item and another changed on
    // the event add up to changed on both sides, though neither field changed twice. Unchanged
    // fields do not alter the result, and an item without fields is unchanged.
    const Case cases[] = {
        {{OVSyncStatusChangedItem, OVSyncStatusChangedEvent}, OVSyncStatusChangedBoth},
        {{OVSyncStatusChangedItem, OVSyncStatusConflict, OVSyncStatusChangedEvent}, OVSyncStatusConflict},
        {{OVSyncStatusChangedEvent, OVSyncStatusUnchanged}, OVSyncStatusChangedEvent},
        {{OVSyncStatusChangedItem, OVSyncStatusUnchanged}, OVSyncStatusChangedItem},
        {{OVSyncStatusChangedBoth}, OVSyncStatusChangedBoth},
        {{OVSyncStatusUnchanged}, OVSyncStatusUnchanged},
        {{}, OVSyncStatusUnchanged},
    };
    for (const Case& c : cases) {
        OVSyncItemState state;
        state.status = OVSyncStatusUnchanged;
        // The keys are just running numbers, since the combination depends on the statuses and not
        // on which field has them.
        for (size_t i = 0; i < c.fields.size(); ++i)
            state.fields[std::to_string(i)].status = c.fields[i];
        // The result comes back as the return value and is also stored in the state, so both are
        // checked.
        EXPECT_EQ(OVSyncManager::CombineFieldStatuses(state), c.expected);
        EXPECT_EQ(state.status, c.expected);
    }
}

TEST(SyncStatuses, MissingItemsAndEventsAndOldNumericLinks)
{
    SyncDocument sync;
    sync.fill = [](FakeSyncProject& project) {
        project.AddItem("", "A", "Alpha")->SetProperty("Notes", "item notes");
        // This item has the text id "B" and the number 42, which lets a link stored under "42"
        // find it.
        project.AddItem("", "B", "Beta", "document", 42);
    };
    const Guid kept = sync.AddEvent("Kept");
    const Guid gone = sync.AddEvent("Gone");
    // The links are created before the project opens, so that opening has to sort out stored
    // links: one to an event that is removed below, one under an old number and one to an item
    // that is not there.
    sync.Timeline().GetOrCreateSyncData(kPath, true)->CreateLink("A", gone);
    sync.Timeline().GetOrCreateSyncData(kPath, true)->CreateLink("42", kept);
    sync.Timeline().GetOrCreateSyncData(kPath, true)->CreateLink("Z", kept);
    sync.Timeline().RemoveEvent(gone);
    ASSERT_TRUE(sync.Open({{"Title", "title"}, {"Notes", kSummaryId}}));

    // The event is gone: its item shows its values against empty event values.
    const OVSyncItemState& a = sync.State("A");
    EXPECT_EQ(a.status, OVSyncStatusEventDeleted);
    EXPECT_EQ(a.fields.at(kSummaryId).itemVal, "item notes");
    EXPECT_EQ(a.fields.at(kSummaryId).eventVal, "");
    EXPECT_EQ(a.fields.at("title").itemVal, "Alpha");
    // The old numeric link now names the item by its text id.
    ASSERT_NE(sync.Link("B"), nullptr);
    EXPECT_EQ(sync.Link("42"), nullptr);
    EXPECT_EQ(sync.Link("B")->GetLastItemName(), "Beta");
    // A link whose item is gone.
    EXPECT_EQ(sync.Manager().UpdateLinkStatus(sync.Link("Z")), OVSyncStatusItemDeleted);
}

TEST(SyncStatuses, UnlinkedItemsAreNewIgnoredOrLoading)
{
    SyncDocument sync;
    sync.fill = [](FakeSyncProject& project) {
        project.AddItem("", "F", "Folder", "folder");
        project.AddItem("F", "D", "Doc");
        project.AddItem("", "L", "Linked folder", "folder");
        project.AddItem("", "W", "Waiting")->loaded = false;
        project.AddItem("", "P", "Protected");
        project.protectedIds.insert("P");
    };
    const Guid event = sync.AddEvent("Event");
    // The link has to exist before Open works out the statuses; otherwise L would be an unlinked
    // folder like F.
    sync.Timeline().GetOrCreateSyncData(kPath, true)->CreateLink("L", event);
    ASSERT_TRUE(sync.Open({{"Title", "title"}}, true));
    EXPECT_EQ(sync.State("F").status, OVSyncStatusIgnored);
    // D lies inside the ignored folder F and is still new: being ignored does not pass down to the
    // children.
    EXPECT_EQ(sync.State("D").status, OVSyncStatusNewItem);
    EXPECT_NE(sync.State("L").status, OVSyncStatusIgnored);
    EXPECT_EQ(sync.State("W").status, OVSyncStatusLoading);
    // P is an ordinary item like D, so its protection alone is what makes it ignored.
    EXPECT_EQ(sync.State("P").status, OVSyncStatusIgnored);
}

TEST(SyncStatuses, StatusesAtTheMomentOfLinking)
{
    // The values on each side when the link is made, and the status and resolution expected for
    // the title and the tags. With no earlier synced value, a side that has a value counts as
    // changed.
    struct Case {
        const char* name;
        std::string itemTitle;
        std::string itemTags;
        std::string eventTags;
        bool preferItem;
        OVSyncStatus title;
        OVSyncResolution titleResolution;
        OVSyncStatus tags;
        OVSyncResolution tagsResolution;
    };
    // Two different titles cannot be joined, so they conflict unless the item is preferred, which
    // settles them as KeepItem. Tags from both sides are merged whichever side is preferred. In
    // "item only" just the tags are one-sided: the title still conflicts, because the event is
    // called "Event".
    const Case cases[] = {
        {"both sides, not preferred", "T", "a", "b", false, OVSyncStatusConflict, OVSyncResolutionConflict,
         OVSyncStatusChangedBoth, OVSyncResolutionMerged},
        {"both sides, item preferred", "T", "a", "b", true, OVSyncStatusChangedBoth, OVSyncResolutionKeepItem,
         OVSyncStatusChangedBoth, OVSyncResolutionMerged},
        {"item only", "T", "a", "", false, OVSyncStatusConflict, OVSyncResolutionConflict, OVSyncStatusChangedItem,
         OVSyncResolutionKeepItem},
        {"event only", "", "", "b", false, OVSyncStatusChangedEvent, OVSyncResolutionKeepEvent,
         OVSyncStatusChangedEvent, OVSyncResolutionKeepEvent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyncDocument sync;
        sync.fill = [&c](FakeSyncProject& project) {
            FakeSyncItem* item = project.AddItem("", "A", c.itemTitle);
            item->SetProperty("Keywords", c.itemTags);
        };
        // Start and End are two mapped fields but share one state, stored under the id of the date
        // property, which is why the checks below look up kDateId.
        ASSERT_TRUE(sync.Open({{"Title", "title"}, {"Keywords", "tags"}, {"Start", kStartKey}, {"End", kEndKey}}));
        const Guid event = sync.AddEvent("Event");
        if (!c.eventTags.empty())
            sync.document.SetSelectedEventsTags(event.ToString(), {c.eventTags});
        // The event has a date, the item none: its dates count as empty.
        sync.Manager().LinkItem(event, "A", false, c.preferItem);
        const OVSyncItemState& state = sync.State("A");
        EXPECT_EQ(state.fields.at("title").status, c.title);
        EXPECT_EQ(state.fields.at("title").resolution, c.titleResolution);
        EXPECT_EQ(state.fields.at("tags").status, c.tags);
        EXPECT_EQ(state.fields.at("tags").resolution, c.tagsResolution);
        // This holds in the case that prefers the item too: a preference does not let an empty
        // date win over a real one.
        EXPECT_EQ(state.fields.at(kDateId).status, OVSyncStatusChangedEvent);
        EXPECT_EQ(state.fields.at(kDateId).resolution, OVSyncResolutionKeepEvent);
        EXPECT_EQ(state.fields.at(kDateId).displayName, "Event Date");
    }
}

TEST(SyncStatuses, AnUnreadableItemDateAtLinkingCountsAsEmpty)
{
    SyncDocument sync;
    sync.fill = [](FakeSyncProject& project) { project.AddItem("", "A", "Alpha")->SetProperty("Start", "garbage"); };
    ASSERT_TRUE(sync.Open({{"Start", kStartKey}}));
    const Guid event = sync.AddEvent("Event");
    // The item is preferred here and still loses, since a text that does not read as a date cannot
    // be kept as one.
    sync.Manager().LinkItem(event, "A", false, true);
    const OVSyncFieldState& dates = sync.State("A").fields.at(kDateId);
    EXPECT_EQ(dates.status, OVSyncStatusChangedEvent);
    // With the start alone mapped the name says so; with both ends mapped it is "Event Date".
    EXPECT_EQ(dates.displayName, "Event Start Date");
    // The unreadable text is still shown as it stands, so the user can see what the item holds.
    EXPECT_EQ(dates.itemVal, "garbage");
}

// ---- Comparison ----

TEST(SyncComparison, ListsShowKeptRemovedAndAddedLines)
{
    SyncDocument sync;
    OVSyncFieldValues values;
    values.kind = OVSyncFieldKindTags;
    values.synced = "a\nb";
    values.item = "A\nb\nc";
    values.event = "b";
    // Traced: "A" matches the synced "a" without regard to case and is shown in the synced
    // spelling, "b" is kept, and "c" is new on the item's side. The event has lost "a", which is
    // listed after its kept lines as a deletion. One side added and the other removed, so the two
    // are merged.
    const OVSyncFieldState state = sync.Manager().CompareListValues(values, nullptr);
    EXPECT_EQ(state.itemVal, "a\nb\n[orvel-insert]c[/orvel-insert]\n");
    EXPECT_EQ(state.eventVal, "b\n[orvel-delete]a[/orvel-delete]\n");
    EXPECT_EQ(state.status, OVSyncStatusChangedBoth);
    EXPECT_EQ(state.resolution, OVSyncResolutionMerged);
}

TEST(SyncComparison, TextsChangedOnOneOrBothSides)
{
    struct Case {
        const char* synced;
        const char* item;
        const char* event;
        OVSyncStatus status;
        OVSyncResolution resolution;
        const char* syncedAfter;
    };
    // When both sides hold the same new text there is nothing left to copy, so the comparison
    // itself moves the link's synced value from "Old" to "New". In the other rows the link keeps
    // its old value, which later comparisons still need to tell which side moved.
    const Case cases[] = {
        {"Old", "New", "New", OVSyncStatusUnchanged, OVSyncResolutionUnchanged, "New"},
        {"Old", "Item", "Event", OVSyncStatusConflict, OVSyncResolutionConflict, "Old"},
        {"Old", "Old", "Event", OVSyncStatusChangedEvent, OVSyncResolutionKeepEvent, "Old"},
        {"Old", "Item", "Old", OVSyncStatusChangedItem, OVSyncResolutionKeepItem, "Old"},
        {"Old", "Old", "Old", OVSyncStatusUnchanged, OVSyncResolutionUnchanged, "Old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + "/" + c.event);
        SyncDocument sync;
        // A link on its own, with an event id that belongs to no event: the comparison works from
        // the texts in `values` and needs the link just for its synced value.
        std::unique_ptr<OVSyncLink> link = OVSyncLink::Create("A", Guid::NewGuid());
        link->SetSyncValue("Title", c.synced);
        OVSyncFieldValues values;
        values.kind = OVSyncFieldKindTitle;
        values.fieldId = "Title";
        values.synced = c.synced;
        values.item = c.item;
        values.event = c.event;
        const OVSyncFieldState state = sync.Manager().CompareTextValues(values, link.get());
        EXPECT_EQ(state.status, c.status);
        EXPECT_EQ(state.resolution, c.resolution);
        EXPECT_EQ(link->GetSyncValue("Title"), c.syncedAfter);
    }
}

TEST(SyncComparison, DatePairs)
{
    struct Case {
        const char* name;
        OVSyncFieldValues start;
        OVSyncFieldValues end;
        OVSyncStatus status;
        OVSyncResolution resolution;
    };
    // Builds one end of a range from its three texts: the value last synced, the item's and the
    // event's.
    auto values = [](const char* synced, const char* item, const char* event) {
        OVSyncFieldValues made;
        made.kind = OVSyncFieldKindGregorianDate;
        made.synced = synced;
        made.item = item;
        made.event = event;
        return made;
    };
    // Each row gives the start first and the end second. In "unreadable item date" the event
    // equals the synced value, yet the result is ChangedEvent, because "soon" cannot be kept and
    // the event's date has to replace it.
    const Case cases[] = {
        // The item's end lost its time of day: the item is unchanged, the event's end wins.
        {"end without time", values("2001-02-03", "2001-02-03", "2001-02-03"),
         values("2001-03-01 00:00:00", "2001-03-01", "2001-04-01"), OVSyncStatusChangedEvent,
         OVSyncResolutionKeepEvent},
        {"unreadable item date", values("2001-02-03", "soon", "2001-02-03"), values("", "", ""),
         OVSyncStatusChangedEvent, OVSyncResolutionKeepEvent},
        {"item moved", values("2001-02-03", "2002-02-03", "2001-02-03"), values("", "", ""), OVSyncStatusChangedItem,
         OVSyncResolutionKeepItem},
        {"both moved apart", values("2001-02-03", "2002-02-03", "2003-02-03"), values("", "", ""), OVSyncStatusConflict,
         OVSyncResolutionConflict},
        {"same", values("2001-02-03", "2001-02-03", "2001-02-03"), values("", "", ""), OVSyncStatusUnchanged,
         OVSyncResolutionUnchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyncDocument sync;
        // Only the first row has an end; the others leave it empty and are decided by the start
        // alone.
        const bool hasEnd = !c.end.event.empty();
        const OVSyncFieldState state = sync.Manager().CompareDateValues(c.start, c.end, true, hasEnd, hasEnd, nullptr);
        EXPECT_EQ(state.status, c.status);
        EXPECT_EQ(state.resolution, c.resolution);
    }
}

TEST(SyncComparison, EventValueTextsAreCutAtWholeCharacters)
{
    SyncDocument sync;
    const Guid event = sync.AddEvent("abcdé and more");
    struct Case {
        int32_t limit;
        std::string expected;
    };
    // The limit counts bytes, and é takes two in UTF-8, the fifth and sixth. A limit of 5 would
    // split it, so the cut falls back to "abcd", while 6 lets it in. Both 0 and -1 mean no limit.
    const Case cases[] = {{5, "abcd"}, {6, "abcdé"}, {4, "abcd"}, {0, "abcdé and more"}, {-1, "abcdé and more"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        EXPECT_EQ(sync.Manager().GetEventValueText(sync.Event(event), "title", 0, false, c.limit), c.expected);
    }
}

TEST(SyncComparison, AFiveByteFieldComparesFiveBytesOfTheTitle)
{
    SyncDocument sync;
    sync.fill = [](FakeSyncProject& project) { project.AddItem("", "A", "Short"); };
    ASSERT_TRUE(sync.Open({{"Title", "title"}}));
    // The project's field holds five bytes, so the event's "Short story" is cut to "Short" before
    // it is compared. Without the cut the title would differ from the item at each comparison,
    // however often it was written.
    sync.project->maxLengths["Title"] = 5;
    const Guid event = sync.AddEvent("Short story");
    sync.Manager().LinkItem(event, "A", false, false);
    // Linking without a transfer is followed by setting the synced value by hand, so that item,
    // event and link agree on "Short".
    sync.Link("A")->SetSyncValue("Title", "Short");
    EXPECT_EQ(sync.Manager().UpdateLinkStatus(sync.Link("A")), OVSyncStatusUnchanged);
}

TEST(SyncComparison, EventValuesInTheOutsideForm)
{
    SyncDocument sync;
    const Guid event = sync.AddEvent("Meeting", "2001-02-03");
    sync.document.SetSelectedEventsRangeEnd(event.ToString(), "2001-02-04", kDateId);
    sync.document.SetSelectedEventsTags(event.ToString(), {"one", "two"});
    struct Case {
        std::string key;
        int32_t type;
        bool hasTime;
        std::string expected;
    };
    // The type decides the form. A yes/no property that the test does not set reads "No" when
    // asked for as type 2 and empty as type 0. Asking for a time adds midnight to a plain date.
    // Tags come one to a line, and an unknown key gives an empty text.
    const Case cases[] = {
        {"title", 0, false, "Meeting"},
        {"color", 0, false, "Red"},
        {"tags", 3, false, "one\ntwo"},
        {kStartKey, 1, false, "2001-02-03"},
        {kStartKey, 1, true, "2001-02-03 00:00:00"},
        {kEndKey, 1, false, "2001-02-04"},
        {kCompleteId, 2, false, "No"},
        {kCompleteId, 0, false, ""},
        {"unknown", 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(sync.Manager().GetEventValueText(sync.Event(event), c.key, c.type, c.hasTime, -1), c.expected);
    }
}

TEST(SyncComparison, KeepProjectValuesWritesTheEventAndReadsItsFormBack)
{
    SyncDocument sync;
    sync.fill = [](FakeSyncProject& project) {
        FakeSyncItem* item = project.AddItem("", "A", "Alpha");
        item->SetProperty("Done", "yes");
        item->SetProperty("Start", "2010-05-01");
        item->SetProperty("End", "2010-06-01");
    };
    ASSERT_TRUE(sync.Open({{"Done", kCompleteId}, {"Start", kStartKey}, {"End", kEndKey}}));
    const Guid event = sync.AddEvent("Event", "2001-02-03");
    sync.document.SetSelectedEventsRangeEnd(event.ToString(), "2001-02-04", kDateId);
    // Linked without a transfer, so the values checked below can have come only from
    // KeepProjectValues.
    sync.Manager().LinkItem(event, "A", false, false);
    sync.Manager().KeepProjectValues("A");
    // "yes" is stored as a yes/no value, which shows as "Yes": item and link take that form.
    EXPECT_EQ(sync.Manager().GetEventValueText(sync.Event(event), kCompleteId, 2, false, -1), "Yes");
    EXPECT_EQ(sync.Item("A")->GetProperty("Done"), "Yes");
    EXPECT_EQ(sync.Link("A")->GetSyncValue("Done"), "Yes");
    // Both dates moved past the old end: set start first, end last, both arrive.
    EXPECT_EQ(sync.Manager().GetEventValueText(sync.Event(event), kStartKey, 1, false, -1), "2010-05-01");
    EXPECT_EQ(sync.Manager().GetEventValueText(sync.Event(event), kEndKey, 1, false, -1), "2010-06-01");
    EXPECT_EQ(sync.Link("A")->GetSyncValue("End"), "2010-06-01");
}

TEST(SyncComparison, KeepTimelineValuesWritesTheItemAndTheLink)
{
    SyncDocument sync;
    sync.fill = [](FakeSyncProject& project) { project.AddItem("", "A", "Alpha"); };
    ASSERT_TRUE(sync.Open({{"Title", "title"}, {"Start", kStartKey}}));
    const Guid event = sync.AddEvent("Event", "2001-02-03");
    sync.Manager().LinkItem(event, "A", false, false);
    // The opposite direction: the event's title and start go to the item and into the link. All
    // three then agree, which is why the status ends as unchanged.
    sync.Manager().KeepTimelineValues("A");
    EXPECT_EQ(sync.Item("A")->GetTitle(), "Event");
    EXPECT_EQ(sync.Item("A")->GetProperty("Start"), "2001-02-03");
    EXPECT_EQ(sync.Link("A")->GetSyncValue("Title"), "Event");
    EXPECT_EQ(sync.State("A").status, OVSyncStatusUnchanged);
}

TEST(SyncComparison, ChoosingTheLastConflictAndUndoingIt)
{
    SyncDocument sync;
    sync.fill = [](FakeSyncProject& project) { project.AddItem("", "A", "Item title"); };
    ASSERT_TRUE(sync.Open({{"Title", "title"}}));
    const Guid event = sync.AddEvent("Event title");
    sync.Manager().LinkItem(event, "A", false, false);
    sync.Settle();
    // The link has no synced title, so the two different titles conflict, and this is the item's
    // single conflict.
    ASSERT_EQ(sync.State("A").status, OVSyncStatusConflict);
    sync.InGroup([&] { sync.Manager().ChooseResolution("A", "title", "KEEPITEM"); });
    // Choosing a side settles the conflict without making the item unchanged: the status becomes
    // ChangedBoth and the choice waits in the field's resolution for an update to carry it out.
    EXPECT_EQ(sync.State("A").status, OVSyncStatusChangedBoth);
    EXPECT_EQ(sync.State("A").fields.at("title").resolution, OVSyncResolutionKeepItem);
    sync.document.GetUndoManager()->Undo();
    // The choice is part of the undo history, so both the field's resolution and the combined
    // status return to conflict.
    EXPECT_EQ(sync.State("A").status, OVSyncStatusConflict);
    EXPECT_EQ(sync.State("A").fields.at("title").resolution, OVSyncResolutionConflict);
    // The chosen side wins at the next update.
    sync.document.GetUndoManager()->Redo();
    sync.InGroup([&] { sync.Manager().UpdateItems({"A"}); });
    EXPECT_EQ(sync.Event(event)->GetTitle(), "Item title");
    EXPECT_EQ(sync.Link("A")->GetSyncValue("Title"), "Item title");
}

TEST(SyncComparison, NamedColourValues)
{
    SyncDocument sync;
    const Color red = sync.Manager().GetNamedColorValue("Red");
    EXPECT_EQ(red, Color("red"));
    // A name the template does not have gives an opaque mid grey, not an error.
    EXPECT_EQ(sync.Manager().GetNamedColorValue("Mauve"), Color(0.5f, 0.5f, 0.5f, 1.0f));
}

// ---- Value transfer ----

TEST(SyncTransfer, ListMergeTakesTheEventsAdditionsBeforeTheItems)
{
    struct Case {
        const char* synced;
        const char* item;
        const char* event;
        const char* merged;
    };
    // The event's list is the base, and what the item added goes after it. In the first row "a" is
    // dropped because the event removed it, though the item still has "A"; "d" stays as the
    // event's addition and "c" follows, giving b, d, c. Lines that differ just in case count as
    // one and keep the event's spelling, so "X" is not added next to "x".
    const Case cases[] = {
        {"a\nb", "A\nb\nc", "b\nd", "b\nd\nc"},
        {"", "x", "y", "y\nx"},
        {"a", "a", "a", "a"},
        {"a\nb", "", "", ""},
        {"", "X\ny", "x", "x\ny"},
        {"", "X", "x", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.merged);
        EXPECT_EQ(OVSyncManager::MergeLists(c.synced, c.item, c.event), c.merged);
    }
}

TEST(SyncTransfer, AnUnknownColourNameIsCreatedOnce)
{
    SyncDocument sync;
    sync.fill = [](FakeSyncProject& project) {
        project.AddItem("", "A", "Alpha")->SetProperty("Label", "Mauve");
        project.AddItem("", "B", "Beta")->SetProperty("Label", "Mauve");
        // The project supplies a colour for its label name, from which the new timeline colour is
        // made.
        project.labelColors["Mauve"] = Color("#c080c0");
    };
    ASSERT_TRUE(sync.Open({{"Label", "color"}}));
    const size_t colours = sync.Timeline().GetMetaTemplate()->GetColors().size();
    const Guid first = sync.AddEvent("First");
    const Guid second = sync.AddEvent("Second");
    sync.Manager().LinkItem(first, "A", true, true);
    sync.Manager().LinkItem(second, "B", true, true);
    // The first link creates "Mauve" and the second finds it by name, so the count grows by one
    // for two items and both events share one object.
    EXPECT_EQ(sync.Timeline().GetMetaTemplate()->GetColors().size(), colours + 1);
    ASSERT_NE(sync.Event(first)->GetColor(), nullptr);
    EXPECT_EQ(sync.Event(first)->GetColor()->GetName(), "Mauve");
    EXPECT_EQ(sync.Event(second)->GetColor(), sync.Event(first)->GetColor());
    // The template stores the name of the nearest palette colour, not the exact value that came
    // from the project.
    EXPECT_EQ(sync.Event(first)->GetColor()->GetColor(), Color("#c080c0").GetNearestPaletteName());
}

TEST(SyncTransfer, RoleNamesRelateEntitiesOfTheRolesTypeOnly)
{
    SyncDocument sync;
    sync.fill = [](FakeSyncProject& project) { project.AddItem("", "A", "Alpha")->SetProperty("Cast", "Ann\nHome"); };
    ASSERT_TRUE(sync.Open({{"Cast", kPersonRoleId}}));
    // "Home" exists beforehand as an entity of another type than the role accepts. The entity
    // count is taken after this, so the increase below is due to the transfer.
    sync.document.AddEntity("Home", kCategoryTypeId, false, "", "", "", true, "");
    const size_t entities = sync.Timeline().GetEntities().size();
    const Guid event = sync.AddEvent("Event");
    sync.Manager().LinkItem(event, "A", true, true);
    // Ann is made as a person and related; Home is a category and stays apart.
    EXPECT_EQ(sync.Timeline().GetEntities().size(), entities + 1);
    EXPECT_EQ(sync.Manager().GetEventValueText(sync.Event(event), kPersonRoleId, 3, false, -1), "Ann");
    // What the event took is written back to both.
    EXPECT_EQ(sync.Link("A")->GetSyncValue("Cast"), "Ann");
    EXPECT_EQ(sync.Item("A")->GetProperty("Cast"), "Ann");
}

TEST(SyncTransfer, AStartOnlyMapWritesTheStartAlone)
{
    SyncDocument sync;
    sync.fill = [](FakeSyncProject& project) { project.AddItem("", "A", "Alpha"); };
    ASSERT_TRUE(sync.Open({{"Start", kStartKey}}));
    const Guid event = sync.AddEvent("Event", "2001-02-03");
    // The third argument asks for the values to be transferred at once, and the fourth, being
    // false, lets the event's side win, so its date goes to the item.
    sync.Manager().LinkItem(event, "A", true, false);
    EXPECT_EQ(sync.Item("A")->GetProperty("Start"), "2001-02-03");
    EXPECT_EQ(sync.Item("A")->GetProperty("End"), "");
    // One value in the link shows that the unmapped end was not recorded, not even as an empty
    // text.
    EXPECT_EQ(sync.Link("A")->GetSyncValues().size(), 1u);
}

TEST(SyncTransfer, ADeletedEventAndItsLinkComeBackWithUndo)
{
    SyncDocument sync;
    sync.fill = [](FakeSyncProject& project) { project.AddItem("", "A", "Alpha"); };
    ASSERT_TRUE(sync.Open({{"Title", "title"}}));
    const Guid event = sync.AddEvent("Event");
    // Linking gets a group of its own, separate from the removal and the update that follow, so
    // the two undos below do not reach back to it.
    sync.InGroup([&] { sync.Manager().LinkItem(event, "A", false, false); });
    sync.Link("A")->SetSyncValue("Title", "Event");
    sync.Settle();
    {
        auto group = sync.document.MakeEventGroup();
        sync.Timeline().RemoveEvent(event);
    }
    sync.document.FlushEventGroup();
    // The update meets a link whose event no longer exists and drops it, in a separate group from
    // the removal.
    sync.InGroup([&] { sync.Manager().UpdateAll(); });
    EXPECT_EQ(sync.Link("A"), nullptr);
    sync.Undo();
    // Two steps are needed: the first undo takes back the update and the second the removal of the
    // event. The link must return with its event id and its synced title, or the next comparison
    // would treat the pair as newly linked.
    sync.Undo();
    ASSERT_NE(sync.Event(event), nullptr);
    ASSERT_NE(sync.Link("A"), nullptr);
    EXPECT_EQ(sync.Link("A")->GetEventId(), event);
    EXPECT_EQ(sync.Link("A")->GetSyncValue("Title"), "Event");
}

TEST(SyncTransfer, UpdateItemsAppliesResolutionsAndLeavesConflicts)
{
    SyncDocument sync;
    sync.fill = [](FakeSyncProject& project) {
        project.AddItem("", "A", "Alpha")->SetProperty("Keywords", "a\nb\nc");
        project.AddItem("", "B", "Beta item");
    };
    ASSERT_TRUE(sync.Open({{"Title", "title"}, {"Keywords", "tags"}}));
    const Guid first = sync.AddEvent("Alpha");
    const Guid second = sync.AddEvent("Beta event");
    sync.Manager().LinkItem(first, "A", false, false);
    sync.Manager().LinkItem(second, "B", false, false);
    for (const char* id : {"A", "B"}) {
        // The ids are character pointers, so one side is made a std::string to compare the text
        // and not the addresses.
        sync.Link(id)->SetSyncValue("Title", id == std::string("A") ? "Alpha" : "Beta");
        // Both links now record "a" and "b". For A the event will then have lost "a" and gained
        // "d", while the item has gained "c". For B the title matters: the link's "Beta" differs
        // from "Beta item" and from "Beta event", which is a conflict.
        sync.Link(id)->SetSyncValue("Keywords", "a\nb");
    }
    sync.document.SetSelectedEventsTags(first.ToString(), {"b", "d"});
    // The synced values were set directly on the links, so the statuses have to be worked out
    // again before they are checked.
    sync.Manager().RefreshAllStatuses();
    ASSERT_EQ(sync.State("A").status, OVSyncStatusChangedBoth);
    ASSERT_EQ(sync.State("B").status, OVSyncStatusConflict);
    sync.Settle();
    sync.InGroup([&] { sync.Manager().UpdateItems({"A", "B"}); });
    // The merged list b, d, c must reach the event, the item and the link alike; if one of them
    // lagged behind, the next comparison would report a change again.
    EXPECT_EQ(sync.Event(first)->GetTags(), (std::vector<std::string>{"b", "d", "c"}));
    EXPECT_EQ(sync.Item("A")->GetProperty("Keywords"), "b\nd\nc");
    EXPECT_EQ(sync.Link("A")->GetSyncValue("Keywords"), "b\nd\nc");
    // B was in the same call, but its conflict has no chosen side, so its title and status stay as
    // they were.
    EXPECT_EQ(sync.Event(second)->GetTitle(), "Beta event");
    EXPECT_EQ(sync.State("B").status, OVSyncStatusConflict);
    // One command, one undo step.
    sync.Undo();
    std::vector<std::string> tags = sync.Event(first)->GetTags();
    // Sorted first, so that the check covers which tags undo restores and not their order.
    std::sort(tags.begin(), tags.end());
    EXPECT_EQ(tags, (std::vector<std::string>{"b", "d"}));
    // Undo reaches the project's item and the link as well as the event, so the three are back in
    // the state before the merge.
    EXPECT_EQ(sync.Item("A")->GetProperty("Keywords"), "a\nb\nc");
    EXPECT_EQ(sync.Link("A")->GetSyncValue("Keywords"), "a\nb");
}

TEST(SyncTransfer, AnUnreadableItemDateIsOverwrittenFromTheEvent)
{
    SyncDocument sync;
    sync.fill = [](FakeSyncProject& project) { project.AddItem("", "A", "Alpha")->SetProperty("Start", "soon"); };
    ASSERT_TRUE(sync.Open({{"Start", kStartKey}}));
    const Guid event = sync.AddEvent("Event", "2001-02-03");
    sync.Manager().LinkItem(event, "A", false, false);
    sync.Link("A")->SetSyncValue("Start", "2001-02-03");
    sync.Manager().RefreshAllStatuses();
    // Event and link agree on the date, so nobody moved it; the status still names the event
    // because its date has to replace the item's "soon".
    ASSERT_EQ(sync.State("A").status, OVSyncStatusChangedEvent);
    sync.InGroup([&] { sync.Manager().UpdateItems({"A"}); });
    EXPECT_EQ(sync.Item("A")->GetProperty("Start"), "2001-02-03");
    // The event's own date must survive the update: the unreadable text is overwritten and does
    // not travel the other way.
    EXPECT_EQ(sync.Manager().GetEventValueText(sync.Event(event), kStartKey, 1, false, -1), "2001-02-03");
    EXPECT_EQ(sync.State("A").status, OVSyncStatusUnchanged);
}
