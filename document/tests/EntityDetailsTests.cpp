#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <json/value.h>

#include "document/OVDocument.h"
#include "document/tests/CommandTestDocument.h"
#include "document/tests/SharedIds.h"
#include "foundation/Guid.h"
#include "foundation/TextUtils.h"
#include "model/OVEntity.h"
#include "model/OVEvent.h"
#include "template/OVEntityType.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace {

bool HaveNode()
{
    return std::system("node --version >/dev/null 2>&1") == 0;
}

// Runs a shell command and returns what it wrote; `status` is its exit status.
std::string RunShell(const std::string& command, int& status)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return output;
    }
    std::array<char, 512> buffer{};
    size_t read = 0;
    while ((read = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        output.append(buffer.data(), read);
    }
    status = pclose(pipe);
    return output;
}

struct TempFile {
    explicit TempFile(const std::string& text)
    {
        char name[] = "/tmp/orvel_entity_details_XXXXXX";
        const int descriptor = mkstemp(name);
        path = name;
        if (descriptor >= 0) {
            close(descriptor);
        }
        std::ofstream(path, std::ios::binary) << text;
    }
    ~TempFile() { std::remove(path.c_str()); }
    std::string path;
};

}  // namespace

// The entity lists of the page, byte for byte: types by name, each type's entities by sort
// order (not by Guid or creation), a type without entities as [], a creation tied to an event
// with its label, offset and side, and for no event "hasCreation" false with the null Guid. The
// golden text is checked apart by Node's JSON reader: valid, compact, members in byte order.
TEST(EntityDetails, GoldenEntityLists)
{
    CommandTest::LoadedDocument loaded;
    ASSERT_TRUE(loaded.loaded);
    OVTimeline& timeline = loaded.Timeline();
    OVEvent* event = nullptr;
    OVEntity* ada = nullptr;
    OVEntity* bo = nullptr;
    {
        auto group = loaded.document.MakeEventGroup();
        event =
            timeline.AddEvent("Launch", "Red", Guid(), false, "12 March 2019", "2 days", Json::Value(Json::objectValue),
                              timeline.GetMetaTemplate()->GetRangeProperty(SharedIds::kDate), true);
        ada = timeline.CreateEntity("Ada", SharedIds::kPersonType);
        bo = timeline.CreateEntity("Bo", SharedIds::kPersonType);
        // Bo gets the larger Guid, so that listing Bo first shows the sort order at work.
        if (bo->GetId() < ada->GetId()) {
            std::swap(ada, bo);
            timeline.SetEntityName(ada->GetId(), "Ada");
            timeline.SetEntityName(bo->GetId(), "Bo");
        }
    }
    if (bo->GetSortOrder() > ada->GetSortOrder()) {
        auto group = loaded.document.MakeEventGroup();
        timeline.MoveEntityToPositionOfEntity(bo->GetId(), ada->GetId());
    }
    ASSERT_LT(bo->GetSortOrder(), ada->GetSortOrder());
    const std::string adaId = ada->GetId().ToString();
    loaded.document.SetEntityColor(adaId, "red");
    loaded.document.SetEntityNotes(adaId, "Sees \"all\"\n\xC3\xB6");
    loaded.document.SetEntityCreateEvent(adaId, event->GetId().ToString(), "3 days", false);
    loaded.document.SetEntityDestroyPosition(adaId, "27 November 1852");
    loaded.document.SetEntityColor(bo->GetId().ToString(), "green");

    const std::string produced = DecodeBase64(loaded.document.GetEntityDetailsJson());
    std::string golden = CommandTest::ReadText(CommandTest::Fixture("entity_details.json"));
    ReplaceAll(golden, "@ADA@", adaId);
    ReplaceAll(golden, "@BO@", bo->GetId().ToString());
    ReplaceAll(golden, "@EVENT@", event->GetId().ToString());
    EXPECT_EQ(produced, golden);

    // The last push the window saw carries the same text.
    EXPECT_EQ(CommandTest::LastText(loaded.document, "SendEntityDetails"), produced);

    // The destruction date reads back as the date it was given.
    const Json::Value details = CommandTest::JsonOf(produced);
    const OVRangeProperty* date = timeline.GetMetaTemplate()->GetRangeProperty(SharedIds::kDate);
    const std::string destroyText = details["Person"][1]["destroyPosition"].asString();
    ASSERT_TRUE(date->ParsePosition(destroyText)) << destroyText;
    EXPECT_EQ(date->ParsePosition(destroyText)->GetValue(), date->ParsePosition("27 November 1852")->GetValue());

    if (!HaveNode()) {
        GTEST_SKIP() << "node is not installed";
    }
    int status = 0;
    const std::string said = RunShell("node '" + CommandTest::Fixture("canonical_json.js") + "' '" +
                                          CommandTest::Fixture("entity_details.json") + "' 2>&1",
                                      status);
    EXPECT_EQ(status, 0) << said;

    // The date text's weekday and form, as Python's own calendar writes that day.
    const std::string python = RunShell(
        "LC_ALL=C /usr/bin/python3 -c \"import datetime; "
        "print(datetime.date(1852, 11, 27).strftime('%a %d %b %Y'), end='')\"",
        status);
    if (status == 0) {
        EXPECT_EQ(destroyText, python);
    }
}

// The tag list goes out in byte order, upper case before lower case and UTF-8 after ASCII,
// whatever the locale, once per edit that changed the tags. Node sorts the same tags by their
// bytes as the oracle.
TEST(EntityDetails, TagsInByteOrder)
{
    CommandTest::LoadedDocument loaded;
    ASSERT_TRUE(loaded.loaded);
    loaded.Settle();
    const std::vector<std::string> tags = {"beta",
                                           "Zeta",
                                           "alpha",
                                           "Alpha",
                                           "\xC3\xA9"
                                           "clair",
                                           "\xC3\x84rger",
                                           "\xCE\xA9",
                                           "who?",
                                           "Beta"};
    {
        auto group = loaded.document.MakeEventGroup();
        for (const std::string& tag : tags) {
            loaded.Timeline().AddTag(tag);
        }
    }
    // The end of the edit pushed the list once; building it cleared the mark, so the next edit
    // that leaves the tags alone pushes none.
    EXPECT_EQ(CommandTest::CountCalls(loaded.document, "SendTags"), 1);
    EXPECT_FALSE(loaded.document.GetViewModel()->TagsChanged());
    const std::string produced = CommandTest::LastText(loaded.document, "SendTags");
    EXPECT_EQ(DecodeBase64(loaded.document.GetTagsJson()), produced);
    loaded.document.SetSelectedEventsTitle("", "nothing");
    EXPECT_EQ(CommandTest::CountCalls(loaded.document, "SendTags"), 1);
    const std::string expected =
        "[\"Alpha\",\"Beta\",\"Zeta\",\"alpha\",\"beta\",\"who?\",\"\xC3\x84rger\",\"\xC3\xA9"
        "clair\",\"\xCE\xA9\"]\n";
    EXPECT_EQ(produced, expected);
    // The timeline's own list keeps its order.
    EXPECT_EQ(loaded.Timeline().GetTags(), tags);

    if (!HaveNode()) {
        GTEST_SKIP() << "node is not installed";
    }
    TempFile input(produced);
    int status = 0;
    const std::string said = RunShell(
        "node -e \"const fs=require('fs');const t=JSON.parse(fs.readFileSync(process.argv[1],"
        "'utf8'));const s=[...t].sort((a,b)=>Buffer.compare(Buffer.from(a),Buffer.from(b)));"
        "if(JSON.stringify(s)!==JSON.stringify(t)||t.length!==9){console.log(JSON.stringify(t));"
        "process.exit(1);}\" '" +
            input.path + "' 2>&1",
        status);
    EXPECT_EQ(status, 0) << said;
}

// Every entity type is a lane type, in the types' sort order (not Guid order); the one grouping
// the lanes is marked, and its id is the group-by id.
TEST(EntityDetails, LaneTypesInSortOrderWithTheGroupingOneMarked)
{
    CommandTest::LoadedDocument loaded;
    ASSERT_TRUE(loaded.loaded);
    {
        auto group = loaded.document.MakeEventGroup();
        loaded.Timeline().MoveEntityTypeToPositionOfEntityType("Category", "Person");
    }
    OVTemplate* metaTemplate = loaded.Timeline().GetMetaTemplate();
    ASSERT_LT(metaTemplate->GetType(SharedIds::kCategoryType)->GetSortOrder(),
              metaTemplate->GetType(SharedIds::kPersonType)->GetSortOrder());
    loaded.document.GetViewModel()->SetLaneEntityType(nullptr, true);
    EXPECT_EQ(loaded.document.GetGroupByTypeGuid(), "");

    loaded.document.GetViewModel()->SetLaneEntityType(metaTemplate->GetType(SharedIds::kPersonType), true);
    const std::vector<OVDocument::LaneType> laneTypes = loaded.document.GetLaneTypes();
    ASSERT_EQ(laneTypes.size(), 2u);
    EXPECT_EQ(laneTypes[0].id, SharedIds::kCategoryType.ToString());
    EXPECT_EQ(laneTypes[0].name, "Category");
    EXPECT_FALSE(laneTypes[0].selected);
    EXPECT_EQ(laneTypes[1].id, SharedIds::kPersonType.ToString());
    EXPECT_EQ(laneTypes[1].name, "Person");
    EXPECT_TRUE(laneTypes[1].selected);
    EXPECT_LT(laneTypes[0].sortOrder, laneTypes[1].sortOrder);
    for (const OVDocument::LaneType& laneType : laneTypes) {
        EXPECT_FALSE(laneType.secondFlag);
    }
    EXPECT_EQ(loaded.document.GetGroupByTypeGuid(), SharedIds::kPersonType.ToString());
}

// With no sync project open, forgetting a project erases its sync data and counts as a change to
// save; a key no record has changes nothing.
TEST(EntityDetails, ForgettingASyncProjectErasesItsData)
{
    CommandTest::LoadedDocument loaded;
    ASSERT_TRUE(loaded.loaded);
    loaded.Timeline().GetOrCreateSyncData("Novel-Key", true);
    loaded.Timeline().GetOrCreateSyncData("Other", true);
    const int32_t changes = loaded.document.GetUndoManager()->GetChangesSinceSave();
    loaded.document.ForgetSyncProject("Unknown");
    EXPECT_EQ(loaded.Timeline().GetSyncDataByProject().size(), 2u);
    loaded.document.ForgetSyncProject("Novel-Key");
    EXPECT_EQ(loaded.Timeline().GetSyncDataByProject().size(), 1u);
    EXPECT_FALSE(loaded.Timeline().GetOrCreateSyncData("Novel-Key", false));
    EXPECT_TRUE(loaded.document.IsModified());
    EXPECT_EQ(loaded.document.GetUndoManager()->GetChangesSinceSave(), changes);
    EXPECT_EQ(loaded.document.GetSyncProjectKey(), "");
    EXPECT_FALSE(loaded.document.IsSyncProjectLinked());
}

// The sync forwarders leave the page a fresh update even when no project is open, and unlink
// nothing of a project that is not the open one.
TEST(EntityDetails, SyncForwardersRefreshThePage)
{
    struct Case {
        const char* name;
        std::function<void(RecordingDocument&, const std::string&)> run;
    };
    const Case cases[] = {
        {"close the binder", [](RecordingDocument& d, const std::string&) { d.CloseSyncBinder(); }},
        {"remove links of another project",
         [](RecordingDocument& d, const std::string& ids) { d.RemoveSyncLinkForProject(ids, "Novel-Key"); }},
        {"sync data changed",
         [](RecordingDocument& d, const std::string&) {
             auto group = d.MakeEventGroup();
             d.NotifySyncDataChanged();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandTest::LoadedDocument loaded;
        ASSERT_TRUE(loaded.loaded);
        loaded.Timeline().GetOrCreateSyncData("Novel-Key", true);
        loaded.Settle();
        c.run(loaded.document, Guid::NewGuidString());
        EXPECT_EQ(CommandTest::CountCalls(loaded.document, "SendUpdates"), 1);
        EXPECT_EQ(loaded.Timeline().GetSyncDataByProject().size(), 1u);
        EXPECT_FALSE(loaded.document.CanUndo());
    }
}
