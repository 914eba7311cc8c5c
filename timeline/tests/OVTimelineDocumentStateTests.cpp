/*
 * Checks the state a timeline keeps beside its events' dates: to-dos, suggestions, bookmarks, sync
 * records, old id maps, and the files and links its events name. LoadWithMembers splices JSON
 * members after a test template and reads the result with FromJson; the tests then change the
 * timeline and compare it with expected lists or with what ToJson writes. Tests that check file
 * lookups set up a RecordingPlatform before the load, so that it records which paths are asked for
 * and its counts can be compared or cleared between steps.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>
#include <json/writer.h>

#include "foundation/OVDocumentError.h"
#include "model/tests/FileTestSupport.h"
#include "model/tests/ModelTestSupport.h"
#include "timeline/OVTimeline.h"
#include "timeline/tests/TimelineTestSupport.h"

namespace {

using FileTest::RecordingPlatform;
using FileTest::TempFolder;
using FileTest::WriteText;

// A timeline of the model floor's test template with the given members after "template".
std::unique_ptr<OVTimeline> LoadWithMembers(const std::string& members, const std::string& folder,
                                            OVDocumentError& error)
{
    // The comma is left out for empty members, since a comma before the closing brace is not valid
    // JSON. The document lies directly in the working folder, so both share one base for relative
    // paths.
    const std::string text =
        "{\"template\": " + ModelTest::ReadFile(std::string(ORVEL_SOURCE_DIR) + "/model/tests/fixtures/template.json") +
        (members.empty() ? "" : ", " + members) + "}";
    return OVTimeline::FromJson(ModelTest::ParseJson(text), folder + "/story.orvelzip", folder, error);
}

std::unique_ptr<OVTimeline> LoadWithMembers(const std::string& members, const std::string& folder = "/tmp/work")
{
    OVDocumentError error;
    auto timeline = LoadWithMembers(members, folder, error);
    // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and cannot stand
    // in a function that returns one. A load that should report an error code goes through the
    // overload with the error argument.
    EXPECT_TRUE(timeline) << error.message;
    EXPECT_EQ(error.code, 0) << error.message;
    return timeline;
}

// One event; `n` makes its Guid, `extra` adds members.
std::string EventMembers(int n, const std::string& extra)
{
    // A Guid's text has 36 characters, 37 with the closing zero. %012d fills the last group, so n
    // = 1 ends in 000000000001, and rising n gives rising Guids.
    char guid[40];
    std::snprintf(guid, sizeof guid, "E0000000-0000-4000-8000-%012d", n);
    // The extra text stands between two commas, so it must hold at least one member and no comma
    // at its ends.
    return R"({"guid": ")" + std::string(guid) + R"(", "title": "e", )" + extra +
           R"(, "rangeValues": [{"rangeProperty": "A0000000-0000-4000-8000-000000000001", "position": 1, "span": 0}]})";
}

std::vector<std::string> TodoTexts(const OVTimeline& timeline)
{
    std::vector<std::string> texts;
    for (const auto& todo : timeline.GetTodos()) {
        texts.push_back(todo->GetText());
    }
    return texts;
}

TEST(OVTimelineTodos, MovesEditsMarksAndDeletes)
{
    struct Case {
        const char* moved;  // text of the to-do moved
        int32_t index;
        std::vector<std::string> order;
    };
    // The index is the place the to-do has afterwards, counted with it already taken out: "a" to 1
    // gives b, a, c, where counting in the old list would leave it first. An index past the end,
    // 9, means last, and a negative one, -4, means first.
    const Case kCases[] = {
        {"a", 2, {"b", "c", "a"}}, {"a", 9, {"b", "c", "a"}},  {"a", 1, {"b", "a", "c"}},
        {"c", 0, {"c", "a", "b"}}, {"c", -4, {"c", "a", "b"}}, {"b", 1, {"a", "b", "c"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.moved) + " to " + std::to_string(c.index));
        auto timeline = LoadWithMembers("");
        for (const char* text : {"a", "b", "c"}) {
            timeline->AddTodo(text);
        }
        const std::string id = timeline->GetTodos()[std::string("abc").find(c.moved)]->GetId();
        timeline->MoveTodo(id, c.index);
        EXPECT_EQ(TodoTexts(*timeline), c.order);
    }

    // Two to-dos share the id x. Editing and marking reach the first of them, while deleting takes
    // both.
    auto timeline =
        LoadWithMembers(R"("todos": [{"id": "x", "text": "one"}, {"id": "y", "text": "two", "complete": true},
                                       {"id": "x", "text": "three", "later": 1}])");
    timeline->MoveTodo("none", 0);
    timeline->EditTodo("none", "z");
    timeline->MarkTodo("none", true);
    EXPECT_EQ(TodoTexts(*timeline), (std::vector<std::string>{"one", "two", "three"}));
    timeline->EditTodo("x", "first");
    timeline->MarkTodo("x", true);
    EXPECT_EQ(TodoTexts(*timeline), (std::vector<std::string>{"first", "two", "three"}));
    EXPECT_TRUE(timeline->FindTodo("x")->GetComplete());
    EXPECT_FALSE(timeline->GetTodos()[2]->GetComplete());
    timeline->DeleteTodo("x");
    EXPECT_EQ(TodoTexts(*timeline), (std::vector<std::string>{"two"}));
    EXPECT_EQ(timeline->TodosToJson(), ModelTest::ParseJson(R"([{"id": "y", "text": "two", "complete": true}])"));
    EXPECT_EQ(timeline->FindTodo("x"), nullptr);

    OVDocumentError error;
    // An entry without an id is dropped and reported, yet the load goes on and keeps the next one,
    // whose missing text and flag become empty and false.
    auto withoutId = LoadWithMembers(R"("todos": [{"text": "no id"}, {"id": "k"}])", "/tmp/work", error);
    ASSERT_TRUE(withoutId);
    EXPECT_EQ(error.code, 3);
    EXPECT_EQ(error.message, "TodoItem missing ID");
    EXPECT_EQ(withoutId->TodosToJson(), ModelTest::ParseJson(R"([{"id": "k", "text": "", "complete": false}])"));
}

TEST(OVTimelineSuggestions, EntriesByIdKeepTheirFlags)
{
    // An entry without an id is dropped here without an error code, unlike a to-do. Both entries
    // with the id a stay, in file order, and a missing flag reads as false.
    auto timeline = LoadWithMembers(R"("suggestions": [{"id": "a", "complete": true}, {"complete": true}, {"id": "b"},
                                             {"id": "a"}])");
    Json::Value read;
    timeline->SuggestionsToJson(read);
    EXPECT_EQ(read, ModelTest::ParseJson(R"([{"id": "a", "complete": true}, {"id": "b", "complete": false},
                                  {"id": "a", "complete": false}])"));

    // Marked before it is added again, so that a second AddSuggestion which reset the flag or made
    // a new entry would show.
    timeline->SetSuggestionComplete("b", true);
    timeline->AddSuggestion("b");
    timeline->AddSuggestion("c");
    timeline->AddSuggestion("c");
    timeline->SetSuggestionComplete("missing", true);
    EXPECT_FALSE(timeline->HasSuggestion("missing"));
    EXPECT_FALSE(timeline->IsSuggestionComplete("missing"));
    EXPECT_TRUE(timeline->IsSuggestionComplete("b"));
    EXPECT_TRUE(timeline->IsSuggestionComplete("a"));
    timeline->SetSuggestionComplete("a", false);
    timeline->RemoveSuggestion("b");
    timeline->RemoveSuggestion("missing");
    Json::Value after;
    timeline->SuggestionsToJson(after);
    EXPECT_EQ(after, ModelTest::ParseJson(R"([{"id": "a", "complete": false}, {"id": "a", "complete": false},
                                   {"id": "c", "complete": false}])"));
}

TEST(OVTimelineFiles, PackageListsImageThumbnailAndAttachmentsOnceEach)
{
    RecordingPlatform platform;
    TempFolder root;
    const std::string work = root / "work";
    WriteText(root / "secret.png", "sentinel");
    for (const char* name : {"a.png", "thumb_a.png", "b.png", "doc.pdf", "x.png", "c.txt"}) {
        WriteText(work + "/" + name, name);
    }
    struct Case {
        std::string events;
        std::vector<std::string> files;  // below the working folder
    };
    // The thumbnail is the image's name with thumb_ before it, listed when that file exists: a.png
    // has one, b.png has none. No event names x.png, so no case expects it. A file named by two
    // events, c.txt, is listed once.
    const Case kCases[] = {
        {"", {}},
        {EventMembers(1, R"("image": {"filename": "a.png"}, "attachments": [{"filename": "doc.pdf"}])"),
         {"a.png", "thumb_a.png", "doc.pdf"}},
        // No thumbnail file: the image's path stands for both and is listed once.
        {EventMembers(
             1, R"("image": {"filename": "b.png"}, "attachments": [{"filename": "b.png"}, {"filename": "c.txt"}])"),
         {"b.png", "c.txt"}},
        {(EventMembers(2, R"("attachments": [{"filename": "c.txt"}])") + ", " +
          EventMembers(1, R"("attachments": [{"filename": "c.txt"}, {"filename": "doc.pdf"}])")),
         {"c.txt", "doc.pdf"}},
        // Names that climb out are read as names in the folder, or dropped.
        {EventMembers(1, R"("image": {"filename": "../secret.png"}, "attachments": [{"filename": ".."},
                     {"filename": "../../work/../secret.png"}])"),
         {"secret.png"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.events);
        auto timeline = LoadWithMembers(R"("events": [)" + c.events + "]", work);
        std::vector<std::string> expected;
        for (const std::string& name : c.files) {
            expected.push_back(work + "/" + name);
        }
        // In the last case secret.png is expected below the working folder though no such file was
        // written there, so being in the list does not prove that a file exists.
        EXPECT_EQ(timeline->CollectDocumentFiles(), expected);
    }
    EXPECT_EQ(ModelTest::ReadFile(root / "secret.png"), "sentinel");
    for (const auto& [path, count] : platform.existsCalls) {
        EXPECT_NE(path, root / "secret.png");
    }

    // A name edited later to climb out drops out of the list instead of naming an outside file.
    auto timeline = LoadWithMembers(
        std::string(R"("events": [)") + EventMembers(1, R"("attachments": [{"filename": "c.txt"}])") + "]", work);
    OVAttachment* attachment = timeline->GetEvents().begin()->second->GetAttachments()[0];
    attachment->SetFilename("../secret.png");
    EXPECT_EQ(timeline->CollectDocumentFiles(), std::vector<std::string>{work + "/c.txt"});
    // A new name counts once the folder is set again, even to the same folder. Until then the list
    // still holds the path for c.txt; afterwards it holds secret.png inside the folder.
    attachment->SetAttachmentsFolder(work);
    EXPECT_EQ(timeline->CollectDocumentFiles(), std::vector<std::string>{work + "/secret.png"});
    attachment->SetFilename("..");
    attachment->SetAttachmentsFolder(work);
    EXPECT_TRUE(timeline->CollectDocumentFiles().empty());
}

TEST(OVTimelineFiles, LinksToAttachOrDownload)
{
    RecordingPlatform platform;
    auto link = [](const char* address) {
        return std::string(R"({"absolutePath": ")") + address + R"(", "relativePath": ""})";
    };
    const std::string events =
        EventMembers(1, R"("links": [)" + link("https://example.org/a.png") + ", " + link("/pics/b.png") + "]") + ", " +
        EventMembers(2, R"("links": [)" + link("/docs/notes.txt") + ", " + link("/pics/c.JPG") + ", " +
                            link("/pics/d.png") + "]") +
        ", " + EventMembers(3, R"("links": [)" + link("HTTPS://example.org/page") + "]");
    auto timeline = LoadWithMembers(R"("events": [)" + events + "]");
    auto addresses = [](const std::vector<OVTimeline::LinkEntry>& entries) {
        std::vector<std::string> texts;
        for (const auto& [eventId, link] : entries) {
            // The first 24 characters of a Guid's text are its first four groups with their
            // dashes, 8+1+4+1+4+1+4+1, so this keeps the last twelve digits, which carry n.
            texts.push_back(eventId.ToString().substr(24) + " " + link->GetAbsolutePath());
        }
        return texts;
    };
    EXPECT_EQ(addresses(timeline->CollectLocalLinks()),
              (std::vector<std::string>{"000000000001 file:///pics/b.png", "000000000002 file:///docs/notes.txt",
                                        "000000000002 file:///pics/c.JPG", "000000000002 file:///pics/d.png"}));
    // An event gives at most one image link, its first: event 1 starts with a web image, so
    // /pics/b.png is not listed here, and event 2 gives c.JPG but not d.png. The extension counts
    // in capitals too, and notes.txt before it is skipped.
    EXPECT_EQ(addresses(timeline->CollectLocalImageLinks()),
              std::vector<std::string>{"000000000002 file:///pics/c.JPG"});
    EXPECT_EQ(addresses(timeline->CollectRemoteImageLinks()),
              std::vector<std::string>{"000000000001 https://example.org/a.png"});
}

TEST(OVTimelineSyncAndLegacy, SyncRecordsByProjectAndThreeIdMaps)
{
    auto timeline = LoadWithMembers(R"("syncData": [{"uniqueId": "scriv-1", "kept": true}])");
    EXPECT_EQ(timeline->GetOrCreateSyncData("ulysses", false), nullptr);
    EXPECT_EQ(timeline->GetSyncDataByProject().size(), 1u);
    OVSyncData* made = timeline->GetOrCreateSyncData("ulysses", true);
    ASSERT_TRUE(made);
    EXPECT_EQ(timeline->GetSyncDataByProject(),
              (std::map<std::string, OVSyncData*>{{"scriv-1", timeline->GetOrCreateSyncData("scriv-1", false)},
                                                  {"ulysses", made}}));
    EXPECT_EQ(made->GetUniqueId(), "ulysses");
    EXPECT_EQ(timeline->GetOrCreateSyncData("ulysses", true), made);
    // The new record written further down has no member called kept, so its return here shows that
    // members the class does not know survive reading and writing.
    EXPECT_EQ(timeline->GetOrCreateSyncData("scriv-1", false)->ToJson("")["kept"], true);
    timeline->ForgetSyncData("scriv-1");
    timeline->ForgetSyncData("none");
    EXPECT_EQ(timeline->GetOrCreateSyncData("scriv-1", false), nullptr);
    EXPECT_EQ(timeline->ToJson("/tmp/work/story.orvelzip")["syncData"],
              ModelTest::ParseJson(
                  R"([{"uniqueId": "ulysses", "lastProjectPath": "", "ignoreEvents": [], "ignoreSubtrees": [],
                            "ignoreItems": [], "links": [], "expandedItemsPerTab": {}}])"));

    const Guid importId = Guid::NewGuid();
    const Guid objectId = Guid::NewGuid();
    const Guid templateId = Guid::NewGuid();
    // One old number goes into three maps with three Guids, so a map shared between the kinds
    // would give back the wrong one. A number that was not mapped gives a null Guid.
    timeline->MapLegacyImportId(7, importId);
    timeline->MapLegacyObjectId(7, objectId);
    timeline->MapLegacyTemplateId(7, templateId);
    EXPECT_EQ(timeline->GetLegacyImportGuid(7), importId);
    EXPECT_EQ(timeline->GetLegacyObjectGuid(7), objectId);
    EXPECT_EQ(timeline->GetLegacyTemplateGuid(7), templateId);
    EXPECT_TRUE(timeline->GetLegacyImportGuid(8).IsNull());

    timeline->SetUIStateValue("InspectorOpen", FLLibrary::FLData(true));
    EXPECT_EQ(timeline->GetUIStateValue("InspectorOpen").GetBool(), true);
}

TEST(OVTimelineBookmarks, ReadWithTheirLinesCreatedAndSaved)
{
    OVDocumentError error;
    // The first bookmark is whole and has an extra member; the second lacks a name, the third a
    // unit scale. The last two are dropped, which shows in the details while the error code stays
    // 0.
    auto timeline = LoadWithMembers(R"("bookmarks": [
        {"name": "far", "guid": "B0000000-0000-4000-8000-0000000000B2", "timestamp": -9223372036854775808,
         "unitScale": 0.25, "note": "kept"},
        {"guid": "B0000000-0000-4000-8000-0000000000B3", "timestamp": 1, "unitScale": 1},
        {"name": "no scale", "guid": "B0000000-0000-4000-8000-0000000000B4", "timestamp": 1}])",
                                    "/tmp/work", error);
    ASSERT_TRUE(timeline);
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(error.details, (std::vector<std::string>{"Bookmark without name has been deleted",
                                                       "Bookmark without unitScale has been deleted"}));
    ASSERT_EQ(timeline->GetBookmarks().size(), 1u);
    OVBookmark* made = timeline->CreateBookmark("near", std::numeric_limits<int64_t>::max(), 3.5);
    EXPECT_EQ(timeline->GetBookmark(made->GetId()), made);
    EXPECT_EQ(timeline->GetBookmarks().size(), 2u);

    const Json::Value saved = timeline->ToJson("/tmp/work/story.orvelzip");
    ASSERT_EQ(saved["bookmarks"].size(), 2u);
    // Guid order: the new bookmark's random Guid may come first.
    const Json::Value& far = saved["bookmarks"][saved["bookmarks"][0]["name"] == "far" ? 0 : 1];
    EXPECT_EQ(far["timestamp"].asInt64(), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(far["note"].asString(), "kept");
    timeline->RemoveBookmarkEntry(made->GetId());
    EXPECT_EQ(timeline->ToJson("")["bookmarks"].size(), 1u);
}

// A document holding all of the above saves twice byte for byte the same, and its numbers and
// paths read back by Python's json module are the ones put in.
TEST(OVTimelineDocumentState, EverythingSavesTwiceTheSame)
{
    RecordingPlatform platform;
    TempFolder root;
    const std::string work = root / "work";
    WriteText(work + "/a.png", "png");
    WriteText(root / "files/notes.txt", "notes");
    // The raw string hands its double backslashes to the JSON parser, which turns each pair into
    // one. Image and attachment name the same file.
    const std::string events =
        EventMembers(1, R"("image": {"filename": "a.png", "absolutePath": "C:\\pics\\a.png"},
                    "attachments": [{"filename": "a.png", "title": "again"}],
                    "links": [{"absolutePath": "file://)" +
                            (root / "files/notes.txt") + R"(?page=2", "relativePath": "x", "extra": 1},
                              {"absolutePath": "https://example.org/", "relativePath": ""},
                              {"absolutePath": "C:\\gone\\b.txt", "relativePath": "gone\\b.txt"}])");
    const std::string members = R"("events": [)" + events + R"(],
        "bookmarks": [{"name": "min", "guid": "B0000000-0000-4000-8000-0000000000B1",
                       "timestamp": -9223372036854775808, "unitScale": 0.1},
                      {"name": "max", "guid": "B0000000-0000-4000-8000-0000000000B2",
                       "timestamp": 9223372036854775807, "unitScale": 1e9}],
        "todos": [{"id": "t1", "text": "Call", "complete": false, "later": [1]}],
        "suggestions": [{"id": "fiction_add_event", "complete": true}],
        "syncData": [{"uniqueId": "scriv", "links": []}],
        "uiState": {"UnitScale": 0.5})";
    auto timeline = LoadWithMembers(members, work);
    timeline->AddSuggestion("pm_add_event");
    timeline->AddTodo("Write");
    const std::string document = work + "/story.orvelzip";
    const std::string first = TimelineTest::Text(timeline->ToJson(document));
    EXPECT_EQ(TimelineTest::Text(timeline->ToJson(document)), first);
    // Cuts the outer braces off, as LoadWithMembers puts its own around the members: for {"a":1}
    // the braces are at 0 and 6, and the five characters between them remain. The added x is taken
    // out again before the texts are compared.
    auto reread =
        LoadWithMembers(first.substr(first.find('{') + 1, first.rfind('}') - first.find('{') - 1) + ", \"x\": 0", work);
    ASSERT_TRUE(reread);
    Json::Value again = reread->ToJson(document);
    again.removeMember("x");
    EXPECT_EQ(TimelineTest::Text(again), first);

    WriteText(root / "saved.json", first);
    // The command goes through the shell, so the script and the path stand in single quotes and
    // neither may contain one. Python's integers have no size limit, so both 64-bit ends print
    // digit for digit, which a double could not do for 9223372036854775807.
    FILE* pipe = popen(("/usr/bin/python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
                        "e=d[\"events\"][0]; "
                        "print(*[b[\"timestamp\"] for b in d[\"bookmarks\"]], *[l[\"relativePath\"] for l in "
                        "e[\"links\"]], e[\"image\"][\"absolutePath\"], len(d[\"todos\"]), "
                        "len(d[\"suggestions\"]), sep=\"|\")' '" +
                        (root / "saved.json") + "'")
                           .c_str(),
                       "r");
    ASSERT_TRUE(pipe);
    char buffer[2048] = {};
    std::string said;
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        said += buffer;
    }
    EXPECT_EQ(pclose(pipe), 0);
    // The first link's stale x has become the path from work to files, with its query kept; the
    // web link has none; the backslash of the third is now a slash. The image's absolute path
    // keeps its backslashes.
    EXPECT_EQ(said,
              "-9223372036854775808|9223372036854775807|../files/notes.txt?page=2||gone/b.txt|C:\\pics\\a.png|2|2\n");
}

TEST(OVTimelineDocumentState, ALoadOrSaveAsksOncePerDistinctLinkedFile)
{
    RecordingPlatform platform;
    TempFolder root;
    std::string events;
    // The 500 links lead to 50 files: (e * 10 + l) % 50 comes round after five events, so each
    // file is linked ten times.
    for (int e = 0; e < 50; ++e) {
        std::string links;
        for (int l = 0; l < 10; ++l) {
            const std::string name = root / ("files/f" + std::to_string((e * 10 + l) % 50) + ".txt");
            WriteText(name, "x");
            links += std::string(links.empty() ? "" : ", ") + R"({"absolutePath": ")" + name +
                     R"(", "relativePath": "stale.txt"})";
        }
        events += (events.empty() ? "" : ", ") + EventMembers(e + 1, R"("links": [)" + links + "]");
    }
    platform.existsCalls.clear();
    auto timeline = LoadWithMembers(R"("events": [)" + events + "]", root / "work");
    // Reading: each link's relative path "stale.txt" and its file, once each.
    EXPECT_EQ(platform.existsCalls.size(), 51u);
    // The map has one entry for each path, and the total adds up their counts; equal numbers mean
    // that no path was asked for twice. The 51st path is the one that stale.txt gives for all 500
    // links.
    EXPECT_EQ(platform.TotalExistsCalls(), 51);
    platform.existsCalls.clear();
    // Saved into another folder, so each relative path must be worked out afresh. Event 3, link 2
    // is file 3 * 10 + 2 = 32, reached by one level up from moved. The stale path is not asked for
    // again, hence 50.
    const Json::Value saved = timeline->ToJson(root / "moved/story.orvelzip");
    EXPECT_EQ(saved["events"][3]["links"][2]["relativePath"].asString(), "../files/f32.txt");
    EXPECT_EQ(platform.existsCalls.size(), 50u);
    EXPECT_EQ(platform.TotalExistsCalls(), 50);
}

}  // namespace
