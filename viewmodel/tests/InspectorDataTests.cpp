// The inspector data for one and several selected events, against a small timeline whose events
// differ in one field at a time (fixtures/inspector_timeline.json).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "foundation/Guid.h"
#include "foundation/OVDocumentError.h"
#include "foundation/TextUtils.h"
#include "model/OVEvent.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/CompactJsonWriter.h"
#include "viewmodel/InspectorData.h"
#include "viewmodel/OVDocumentViewModel.h"
#include "viewmodel/tests/FixtureSupport.h"
#include "viewmodel/tests/ViewModelTestSupport.h"

namespace {

// The range property that Loaded::DateRange passes to the builder, so permissions and ages in
// these tests are worked out on it.
const std::string kDate = "A0000000-0000-4000-8000-000000000001";
// A second range property of the fixture, so the tables can tell what depends on the default range
// from what applies to range values in general.
const std::string kChapterProperty = "A0000000-0000-4000-8000-000000000002";
const std::string kCost = "B0000000-0000-4000-8000-000000000002";
const std::string kNotesProperty = "B0000000-0000-4000-8000-000000000001";
const std::string kWitnessRole = "F0000000-0000-4000-8000-000000000001";
const std::string kAda = "EE000000-0000-4000-8000-000000000001";
// What "parentId" holds when the selected events do not share one parent.
const std::string kNullGuid = "00000000-0000-0000-0000-000000000000";
// Stands for "no such member" in the tables.
const char* const kAbsent = "<absent>";

// Events of the fixture are numbered: event 7 is E0000000-0000-4000-8000-000000000007.
std::string InspectorEventId(int number)
{
    // The number is written in upper-case hexadecimal, padded to twelve digits: event 10 ends in
    // 00000000000A, event 12 in 00000000000C. The id takes 36 characters, so 64 bytes leave room
    // for it and its end mark.
    char text[64];
    std::snprintf(text, sizeof text, "E0000000-0000-4000-8000-%012X", number);
    return text;
}

// Reads the file byte for byte; binary mode keeps line ends as they are, which the comparisons of
// whole outputs rely on. A file that cannot be opened gives an empty string, so a missing fixture
// shows up as a failed parse or comparison in the caller.
std::string ReadInspectorFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The fixture's timeline, with its sync records replaced when `syncData` is given.
struct Loaded {
    // Without `syncData` the records of the fixture stay in place. The pointer is read during
    // construction and not kept.
    explicit Loaded(const Json::Value* syncData = nullptr)
    {
        Json::Value object =
            ViewModelTest::ParseJson(ReadInspectorFile(ViewModelTest::Fixture("inspector_timeline.json")));
        if (syncData) {
            // The swap is made in the JSON before the timeline is loaded, so the replaced records
            // take the same way through FromJson as those of the file.
            object["syncData"] = *syncData;
        }
        OVDocumentError error;
        timeline = OVTimeline::FromJson(object, "/work/doc/Story.orvelzip", "/work/doc", error);
        // GoogleTest does not allow its ASSERT macros in a constructor, because they return from
        // the function. A failed load is therefore recorded here and the constructor runs on to
        // its end.
        EXPECT_NE(timeline, nullptr) << error.message;
        EXPECT_EQ(error.code, 0) << error.message;
    }

    // Turns fixture numbers into a selection in the given order; the first number matters, since
    // the builder starts from the first selected event. A number the fixture has no event for,
    // such as 99, stands for an event that vanished while selected. `currentProject` decides which
    // sync items may be removed.
    Json::Value Build(const std::vector<int>& events, const std::string& currentProject = std::string()) const
    {
        std::vector<Guid> selection;
        for (int number : events) {
            selection.emplace_back(InspectorEventId(number));
        }
        return InspectorData::Build(timeline.get(), selection, DateRange(), currentProject);
    }

    const OVRangeProperty* DateRange() const { return timeline->GetMetaTemplate()->GetRangeProperty(Guid(kDate)); }

    // Owns the timeline; the range property returned by DateRange is looked up in its template and
    // is not owned by the caller.
    std::unique_ptr<OVTimeline> timeline;
};

// The member at a "/"-separated path of object keys and array indexes; null when absent.
const Json::Value* InspectorAt(const Json::Value& root, const std::string& path)
{
    // Walks by pointer, so nothing is copied and the result points into `root`; it must not be
    // used after `root` is gone. An empty path gives `root` itself. A member that holds a JSON
    // null is found and gives a valid pointer, which keeps "null" and "absent" apart.
    const Json::Value* at = &root;
    std::istringstream steps(path);
    std::string step;
    while (std::getline(steps, step, '/')) {
        if (at->isArray()) {
            // Within an array the step has to be a number, as in "tags/0"; std::stoul throws on
            // other text.
            const Json::ArrayIndex index = static_cast<Json::ArrayIndex>(std::stoul(step));
            // Indexing a const jsoncpp array past its end gives a null value, not an error, so
            // without this test a missing element would pass as one that is present.
            if (index >= at->size()) {
                return nullptr;
            }
            at = &(*at)[index];
        } else if (at->isObject() && at->isMember(step)) {
            at = &(*at)[step];
        } else {
            // Either the key is missing or the path goes on below a plain value such as a string
            // or number.
            return nullptr;
        }
    }
    return at;
}

// `expected` is JSON text, so a string brings its own quotes: "500" as a number and "\"500\"" as a
// string are different expectations. That also separates an empty string, which marks differing
// values, from kAbsent, which asks that the member is not there.
void ExpectAt(const Json::Value& root, const std::string& path, const std::string& expected)
{
    SCOPED_TRACE(path);
    const Json::Value* found = InspectorAt(root, path);
    if (expected == kAbsent) {
        // The message is evaluated when the expectation fails, and then `found` points to a value,
        // so the call on it does not meet a null pointer.
        EXPECT_EQ(found, nullptr) << found->toStyledString();
        return;
    }
    // Leaves this helper, not the calling test, so the remaining rows of a table are still
    // checked.
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, ViewModelTest::ParseJson(expected)) << found->toStyledString();
}

std::string InspectorBytes(const Json::Value& data)
{
    // The JSON text before base64 encoding, with the line feed that ends it. Golden files hold
    // exactly these bytes.
    return CompactJsonWriter().Write(data);
}

// Runs Node on the base64 text as the page receives it: a strict UTF-8 decoder (it throws on a
// broken byte sequence), then JSON.parse; prints what `expression` picks from the object `d`.
std::string ReadAsThePage(const std::string& base64, const std::string& expression)
{
    // The new Guid in the name gives each call its own folder, so test processes running side by
    // side do not overwrite each other's files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("inspector_node_" + Guid::NewGuidString());
    std::filesystem::create_directories(folder);
    // The stream is a temporary that is destroyed at the semicolon, which flushes and closes the
    // file. Node would otherwise risk reading a file that is still partly in the buffer. The
    // script below is written the same way.
    std::ofstream(folder / "data.b64", std::ios::binary) << base64;
    // The expression is pasted into the script unchanged, so it has to be valid JavaScript inside
    // the brackets of JSON.stringify. process.stdout.write adds no line feed, so the result can be
    // compared with a plain string.
    std::ofstream(folder / "read.js", std::ios::binary)
        << "const fs=require('fs');\n"
           "const bytes=Buffer.from(fs.readFileSync(process.argv[2],'utf8'),'base64');\n"
           "const text=new TextDecoder('utf-8',{fatal:true}).decode(bytes);\n"
           "if(!text.endsWith('}\\n'))throw new Error('no final line feed');\n"
           "const d=JSON.parse(text);\n"
           "process.stdout.write(JSON.stringify("
        << expression << "));\n";
    // Needs `node` on the search path. Standard error goes into the same file, so an exception
    // from the decoder or the parser ends up in the text that the expectation below prints.
    const std::string command = "node " + (folder / "read.js").string() + " " + (folder / "data.b64").string() + " > " +
                                (folder / "out.txt").string() + " 2>&1";
    const int status = std::system(command.c_str());
    const std::string out = ReadInspectorFile(folder / "out.txt");
    // Removed before the status is checked; the output is already in memory, so a failure loses
    // nothing but the files.
    std::filesystem::remove_all(folder);
    EXPECT_EQ(status, 0) << out;
    return out;
}

// The disabled form holds the one member and nothing else. In the second case event 1 exists, yet
// the result is disabled, because what counts is whether the first selected event is found. The
// text is 18 bytes long with its line feed, which gives 24 base64 characters and no padding.
TEST(InspectorData, WithoutAFirstEventItIsDisabled)
{
    const Loaded loaded;
    struct Case {
        const char* name;
        std::vector<int> events;
    };
    const Case cases[] = {
        {"no selection", {}},
        {"first selected event gone", {99, 1}},
    };
    // base64.b64encode(b'{"enabled":false}\n'), worked out with Python.
    const std::string expected = "eyJlbmFibGVkIjpmYWxzZX0K";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Base64Encode(InspectorBytes(loaded.Build(c.events))), expected);
    }
    // With no timeline and no range property, a valid event id still gives the disabled form.
    EXPECT_EQ(Base64Encode(InspectorBytes(InspectorData::Build(nullptr, {Guid(InspectorEventId(1))}, nullptr, ""))),
              expected);
    EXPECT_EQ(ReadAsThePage(expected, "d"), R"({"enabled":false})");
}

// Pins the output for one event in three ways: the exact bytes against the golden file, the
// event's own page form plus a fixed set of added keys, and what JavaScript reads from the bytes.
// With "proj-novel" as the current project, the item of that project can be removed and the two of
// the other project have "removeDisabled" set.
TEST(InspectorData, OneEventIsItsPageFormWithPermissionsIdsAndSyncItems)
{
    const Loaded loaded;
    const Json::Value data = loaded.Build({1}, "proj-novel");
    const std::string bytes = InspectorBytes(data);
    EXPECT_EQ(bytes, ReadInspectorFile(ViewModelTest::Fixture("inspector_one_event.json")));

    // Apart from the keys the inspector adds, the object is the event's own page form.
    Json::Value own(Json::objectValue);
    // Built from the same timeline and range property as `data`, so the two differ in nothing but
    // what the inspector adds.
    loaded.timeline->GetEvent(Guid(InspectorEventId(1)))->ToUIJson(own, loaded.DateRange(), false, false, false);
    Json::Value rest = data;
    for (const char* key : {"syncItems", "enabled", "allowEditStart", "allowEditDuration", "allowAddPredecessor",
                            "allowEditProperty", "eventIds", "displayEventIds"}) {
        // Checked before the removal, because removing a missing key from a jsoncpp object is not
        // an error and the comparison below would not notice that the key was gone.
        EXPECT_TRUE(rest.isMember(key)) << key;
        rest.removeMember(key);
    }
    // Works in both directions: a member the inspector dropped or changed fails, and so does a new
    // key that is not in the list above.
    EXPECT_EQ(rest, own);

    // The page's reading of the same bytes, with a strict UTF-8 decoder.
    EXPECT_EQ(ReadAsThePage(Base64Encode(bytes),
                            "[d.title,d.eventIds,d.displayEventIds,d.syncItems.map(i=>[i.projectName,i.itemName,"
                            "i.removeDisabled]),d.image.linkId,d.tags]"),
              R"(["Ankunft – Café",["E0000000-0000-4000-8000-000000000001"],["1"],)"
              R"([["Novel.scriv > Draft > Part A","Chapter 1",false],)"
              R"(["Roman.scriv > Teil > Ränder","Ei",true],)"
              R"(["Roman.scriv","<Sync needed to read name>",true]],)"
              R"("1A000000-0000-4000-8000-000000000001",["a","b","c"]])");
}

// The first selected event supplies the data and the others take away from it. Plain values that
// differ become an empty string, a parent that is not shared becomes the null Guid, spans that
// differ become an empty list, and an image that is not shared is removed. Lists keep the entries
// the events have in common, in the order of the first event. Each row selects events that differ
// in the field at its path, so a failing row points at one merging rule.
TEST(InspectorData, SeveralEventsKeepOnlyWhatTheyShare)
{
    const Loaded loaded;
    // Start of the paths into the range values; date + "span" is the span on the default range.
    // The next two do the same for the second range and for the entities of one role.
    const std::string date = "rangeValues/" + kDate + "/";
    const std::string chapter = "rangeValues/" + kChapterProperty + "/";
    const std::string witness = "relationshipsPerRole/" + kWitnessRole + "/";
    struct Case {
        const char* name;
        std::vector<int> events;
        std::string path;
        std::string expected;
    };
    // Date values are seconds since 1 January of the year 1 (63084960000 is 1 February 2000),
    // worked out with Python's datetime.
    const std::vector<Case> cases = {
        {"common tags in the first event's order", {1, 2}, "tags", R"(["a","c"])"},
        {"differing titles", {1, 2}, "title", R"("")"},
        {"equal titles", {1, 3}, "title", R"("Ankunft – Café")"},
        {"equal priorities keep the number", {1, 2}, "priority", "500"},
        {"differing priorities", {1, 3}, "priority", R"("")"},
        {"equal colours", {1, 2}, "color", R"("Red")"},
        {"differing colours", {1, 3}, "color", R"("")"},
        {"one parent", {5, 6}, "parentId", '"' + InspectorEventId(4) + '"'},
        {"a child and a top-level event", {5, 1}, "parentId", '"' + kNullGuid + '"'},
        {"differing starts", {1, 2}, date + "position", R"({"value":"","precision":"","mainString":"","string":""})"},
        {"equal ends", {1, 2}, date + "endPosition/value", "63084960000"},
        {"equal positions", {1, 3}, date + "position/value", "63082281600"},
        {"a month against 31 days", {1, 3}, date + "span", "[]"},
        {"equal spans", {7, 10}, date + "span", R"([{"precision":5,"value":2}])"},
        {"integer spans that differ", {10, 11}, chapter + "span", "[]"},
        {"a range value on the first only",
         {10, 7},
         chapter + "position",
         R"({"value":"","precision":"","mainString":"","string":""})"},
        {"a range value on the first only, its span", {10, 7}, chapter + "span", "[]"},
        {"one predecessor, the same offset from the same end",
         {7, 10},
         date + "predecessors/0/predecessorId",
         '"' + InspectorEventId(8) + '"'},
        {"one predecessor, once from its end and once from its start", {7, 9}, date + "predecessors", "[]"},
        {"shared successor kept", {8, 12}, date + "successors/0/successorId", '"' + InspectorEventId(10) + '"'},
        {"successors the other lacks dropped", {8, 12}, date + "successors/1", kAbsent},
        {"an image on one only", {1, 2}, "image", kAbsent},
        {"one image on both", {1, 3}, "image/linkId", R"("1A000000-0000-4000-8000-000000000001")"},
        {"shared link", {1, 2}, "externalLinks/0/linkId", R"("11000000-0000-4000-8000-000000000001")"},
        {"link on the first only", {1, 2}, "externalLinks/1", kAbsent},
        {"shared attachment", {1, 2}, "attachments/0/linkId", R"("A7000000-0000-4000-8000-000000000002")"},
        {"attachment on the first only", {1, 2}, "attachments/1", kAbsent},
        {"equal and differing values",
         {1, 2},
         "values",
         "{\"" + kNotesProperty + "\":{\"propertyId\":\"" + kNotesProperty + "\",\"value\":\"Same notes\"}}"},
        {"values the other lacks", {1, 3}, "values", "{}"},
        {"entity related to both", {1, 2}, witness + "0/entityId", '"' + kAda + '"'},
        {"entity related to the first only", {1, 2}, witness + "1", kAbsent},
        {"ages that differ", {1, 2}, witness + "0/entityAge", R"("[Multiple Values]")"},
        {"ages that agree", {1, 3}, witness + "0/entityAge", R"("30 years old")"},
        {"two linked events, no sync items", {1, 2}, "syncItems", "[]"},
        {"ids in selection order, vanished ones skipped",
         {2, 99, 1},
         "eventIds",
         "[\"" + InspectorEventId(2) + "\",\"" + InspectorEventId(1) + "\"]"},
        {"display ids alongside", {2, 99, 1}, "displayEventIds", R"(["2","1"])"},
    };
    // The rows on events 1 and 3 show that spans are compared by unit and not by length. Both
    // start at 63082281600, which is 1 January 2000, and 31 days later is 63082281600 + 2678400 =
    // 63084960000. One month and 31 days end at the same moment there, yet the common span is
    // empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Builds the data anew for the row; the temporary lives until ExpectAt returns, so the
        // pointers found in it stay valid.
        ExpectAt(loaded.Build(c.events), c.path, c.expected);
    }
}

// A parent in the selection switches off editing the duration and adding a predecessor; a
// predecessor on the default range switches off editing the start, while one on another range does
// not. The calculated property follows a different rule: it is locked for event 4 alone and for
// the parents 4 and 13 together, but open for 4 with 1, where one of the events has no children to
// calculate it from.
TEST(InspectorData, EditPermissionsAreTheMostRestrictiveOfTheSelection)
{
    const Loaded loaded;
    struct Case {
        const char* name;
        std::vector<int> events;
        bool editStart;
        bool editDuration;
        bool addPredecessor;
        bool editCost;
    };
    // Cost is calculated from children; Notes is not.
    const Case cases[] = {
        {"one event without children", {1}, true, true, true, true},
        {"a parent", {4}, true, false, false, false},
        {"a parent and an event without children", {4, 1}, true, false, false, true},
        {"two parents", {4, 13}, true, false, false, false},
        {"a predecessor on the default range", {1, 7}, false, true, true, true},
        {"a predecessor on another range only", {11}, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Const on purpose for the lookups below: on a const jsoncpp value a missing key gives
        // null, while a non-const lookup would add the key and change the size counted at the end.
        const Json::Value data = loaded.Build(c.events);
        EXPECT_EQ(data["enabled"], true);
        EXPECT_EQ(data["allowEditStart"], c.editStart);
        EXPECT_EQ(data["allowEditDuration"], c.editDuration);
        EXPECT_EQ(data["allowAddPredecessor"], c.addPredecessor);
        EXPECT_EQ(data["allowEditProperty"][kCost], c.editCost);
        EXPECT_EQ(data["allowEditProperty"][kNotesProperty], true);
        // One entry per property, including a third that this test does not name, so a property
        // left out of the map is noticed too.
        EXPECT_EQ(data["allowEditProperty"].size(), 3u);
    }
}

// "projectName" is the file name from the stored project path followed by the steps that lead to
// the item. The last step is dropped when it equals the item's name: "Draft > A > Chapter 1" for
// "Chapter 1" gives "Novel.scriv > Draft > A". When the last step is a different text, as after a
// rename, the whole path is kept. A record without a project path, or without a link to the event,
// adds no item.
TEST(InspectorData, SyncItemsNameTheProjectAndThePathToTheItem)
{
    struct Case {
        const char* name;
        std::string records;
        std::string expected;
    };
    // An unfinished object that ends in a comma; each row adds the item's name and path and closes
    // it. The event id is in lower case while the fixture's are in upper case, so a match needs
    // ids compared as Guids and not as text.
    const std::string link = R"({"itemId":"7","eventId":"e0000000-0000-4000-8000-000000000001",)"
                             R"("lastItemQuicklookPath":"file:///q/7.rtf","lastItemOpenPath":"app://open/7",)";
    // Also left open, for the links to follow. The value holds single backslashes once JSON is
    // parsed, so the file name has to be found behind either kind of separator; another row uses
    // forward slashes. The id differs in case from the "proj-novel" passed below and still has to
    // count as the current project.
    const std::string record = R"({"uniqueId":"Proj-Novel","lastProjectPath":"C:\\Users\\ann\\Novel.scriv",)";
    // A printf pattern with three places: item name, project name, and the flag, which stands
    // without quotes because it is a JSON literal.
    const std::string item = R"({"itemName":"%s","projectName":"%s","openPath":"app://open/7",)"
                             R"("quicklookPath":"file:///q/7.rtf","projectSyncId":"Proj-Novel","removeDisabled":%s})";
    auto expectedItem = [&item](const char* name, const char* project, const char* disabled) {
        // snprintf cuts off what does not fit, and cut text would no longer parse as JSON, so a
        // row with much longer names needs a larger buffer.
        char text[512];
        std::snprintf(text, sizeof text, item.c_str(), name, project, disabled);
        return std::string(text);
    };
    const Case cases[] = {
        {"the item's parents after the project",
         "[" + record + R"("links":[)" + link +
             R"("lastItemName":"Chapter 1","lastItemFullPath":"Draft > A > Chapter 1"}]}])",
         "[" + expectedItem("Chapter 1", "Novel.scriv > Draft > A", "false") + "]"},
        {"an item at the top",
         "[" + record + R"("links":[)" + link + R"("lastItemName":"Notes","lastItemFullPath":"Notes"}]}])",
         "[" + expectedItem("Notes", "Novel.scriv", "false") + "]"},
        {"no name and no path yet", "[" + record + R"("links":[)" + link + R"("lastItemName":""}]}])",
         "[" + expectedItem("<Sync needed to read name>", "Novel.scriv", "false") + "]"},
        {"a path stored before the item was renamed",
         "[" + record + R"("links":[)" + link + R"("lastItemName":"Ei","lastItemFullPath":"Teil > Ränder"}]}])",
         "[" + expectedItem("Ei", "Novel.scriv > Teil > Ränder", "false") + "]"},
        {"a multi-byte name",
         "[" + record + R"("links":[)" + link + R"("lastItemName":"Café","lastItemFullPath":"Teil > Café"}]}])",
         "[" + expectedItem("Café", "Novel.scriv > Teil", "false") + "]"},
        {"another open project",
         R"([{"uniqueId":"Proj-Other","lastProjectPath":"/x/Other.scriv","links":[)" + link +
             R"("lastItemName":"A"}]}])",
         R"([{"itemName":"A","projectName":"Other.scriv","openPath":"app://open/7","quicklookPath":"file:///q/7.rtf",)"
         R"("projectSyncId":"Proj-Other","removeDisabled":true}])"},
        {"a project never opened from a path",
         R"([{"uniqueId":"Proj-Novel","links":[)" + link + R"("lastItemName":"A"}]}])", "[]"},
        {"a project linking other events only",
         "[" + record + R"("links":[{"itemId":"8","eventId":")" + InspectorEventId(2) + R"(","lastItemName":"B"}]}])",
         "[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json::Value records = ViewModelTest::ParseJson(c.records);
        const Loaded loaded(&records);
        // The current project is the same for all rows, so "removeDisabled" depends on the record
        // alone.
        const Json::Value data = loaded.Build({1}, "proj-novel");
        EXPECT_EQ(data["syncItems"], ViewModelTest::ParseJson(c.expected)) << data["syncItems"].toStyledString();
        // Checks the whole output, because cutting the item's name off a path works on bytes and a
        // cut inside a character such as "é" would leave a broken sequence.
        EXPECT_TRUE(IsValidUtf8(InspectorBytes(data)));
    }
}

// The page's inspector tests read this object (fixtures/inspector_page_event.json), so what the
// page reads and what is built here cannot drift apart: event 1 with one predecessor counted from
// its start and one successor counted from its end, so that every field the page reads is there.
TEST(InspectorData, ThePageFixtureHoldsEveryFieldThePageReads)
{
    // Loaded can replace nothing but the sync records, so this test edits the JSON and loads the
    // timeline itself. The dependencies have to be added before FromJson reads them.
    Json::Value object = ViewModelTest::ParseJson(ReadInspectorFile(ViewModelTest::Fixture("inspector_timeline.json")));
    // Event 12 comes before event 1, with two days counted from its start.
    object["dependencies"].append(ViewModelTest::ParseJson(
        R"({"predecessor":")" + InspectorEventId(12) + R"(","successor":")" + InspectorEventId(1) +
        R"(","rangeProperty":")" + kDate + R"(","offset":{"days":2},"addToEnd":false})"));
    // Event 1 comes before event 13, with three days counted from its end. With both directions
    // present, the predecessor and the successor list each have an element 0 to look at.
    object["dependencies"].append(ViewModelTest::ParseJson(
        R"({"predecessor":")" + InspectorEventId(1) + R"(","successor":")" + InspectorEventId(13) +
        R"(","rangeProperty":")" + kDate + R"(","offset":{"days":3},"addToEnd":true})"));
    OVDocumentError error;
    const std::unique_ptr<OVTimeline> timeline =
        OVTimeline::FromJson(object, "/work/doc/Story.orvelzip", "/work/doc", error);
    // Has to stop the test, since the next line uses the timeline.
    ASSERT_NE(timeline, nullptr) << error.message;
    const OVRangeProperty* range = timeline->GetMetaTemplate()->GetRangeProperty(Guid(kDate));
    const Json::Value data = InspectorData::Build(timeline.get(), {Guid(InspectorEventId(1))}, range, "proj-novel");

    const std::string date = "rangeValues/" + kDate + "/";
    // Paths as the page reads them. Those with a 0 ask for a first element, so an empty list fails
    // just as a missing one does.
    const std::string fields[] = {"enabled",
                                  "eventIds/0",
                                  "displayEventIds/0",
                                  "title",
                                  "color",
                                  "parentId",
                                  "allowEditStart",
                                  "allowEditDuration",
                                  "allowAddPredecessor",
                                  "allowEditProperty/" + kNotesProperty,
                                  date + "position/value",
                                  date + "position/precision",
                                  date + "endPosition/value",
                                  date + "endPosition/precision",
                                  date + "span/0/value",
                                  date + "predecessors/0/predecessorId",
                                  date + "predecessors/0/predecessorTitle",
                                  date + "predecessors/0/offset/0/value",
                                  date + "predecessors/0/addToEnd",
                                  date + "successors/0/successorId",
                                  date + "successors/0/successorTitle",
                                  date + "successors/0/offset/0/value",
                                  date + "successors/0/addToEnd",
                                  "values/" + kNotesProperty + "/value",
                                  "tags/0",
                                  "relationshipsPerRole/" + kWitnessRole + "/0/entityId",
                                  "relationshipsPerRole/" + kWitnessRole + "/0/entityName",
                                  "relationshipsPerRole/" + kWitnessRole + "/0/entityAge",
                                  "image/thumbnailPath",
                                  "attachments/0/linkId",
                                  "attachments/0/description",
                                  "attachments/0/filepath",
                                  "externalLinks/0/linkId",
                                  "externalLinks/0/description",
                                  "externalLinks/0/filepath",
                                  "externalLinks/0/isWebLink",
                                  "syncItems/0/itemName",
                                  "syncItems/0/projectName",
                                  "syncItems/0/removeDisabled",
                                  "syncItems/0/quicklookPath",
                                  "syncItems/0/openPath",
                                  "syncItems/0/projectSyncId"};
    // Presence is all that is asked here, and a null or an empty string would pass; the values are
    // held by the comparison with the golden file. EXPECT lets the loop go on, so one run names
    // all missing fields.
    for (const std::string& field : fields) {
        EXPECT_NE(InspectorAt(data, field), nullptr) << field;
    }
    // The two dependencies as the page must read them: "addToEnd" false is counted from the start.
    ExpectAt(data, date + "predecessors/0/predecessorId", '"' + InspectorEventId(12) + '"');
    ExpectAt(data, date + "predecessors/0/addToEnd", "false");
    ExpectAt(data, date + "successors/0/successorId", '"' + InspectorEventId(13) + '"');
    ExpectAt(data, date + "successors/0/addToEnd", "true");

    const std::string path = ViewModelTest::Fixture("inspector_page_event.json");
    const std::string bytes = InspectorBytes(data);
    const char* regenerate = std::getenv("ORVEL_REGENERATE_GOLDEN");
    // getenv gives null for an unset variable, so that is tested before a string is made of it. A
    // value other than "1" leaves the golden file alone.
    if (regenerate && std::string(regenerate) == "1") {
        std::ofstream(path, std::ios::binary) << bytes;
        // Ends the test as skipped, so a run that has just written the golden file does not count
        // as a comparison with it.
        GTEST_SKIP() << "rewrote " << path;
    }
    EXPECT_EQ(bytes, ReadInspectorFile(path)) << "ORVEL_REGENERATE_GOLDEN=1 rewrites " << path;
}

// Through the view model, as the document asks for it: the selection the page reported counts
// once a flush has committed it, and ages are taken on the range property the view is drawn on.
TEST(InspectorData, TheViewModelBuildsItForTheCommittedSelection)
{
    // Goes through the harness instead of calling InspectorData::Build, which also covers the
    // selection kept by the view model and the base64 form.
    ViewModelTest::Harness harness(ViewModelTest::Fixture("inspector_timeline.json"), "Story");
    ASSERT_TRUE(harness.viewModel);
    harness.Flush();
    harness.viewModel->SetSelectedEvents({Guid(InspectorEventId(2)), Guid(InspectorEventId(1))});
    // The selection is reported but not yet committed, so the answer is still the disabled form.
    EXPECT_EQ(harness.viewModel->BuildInspectorData(""), "eyJlbmFibGVkIjpmYWxzZX0K");

    harness.Flush();
    const Json::Value several = ViewModelTest::DecodeUpdate(harness.viewModel->BuildInspectorData(""));
    ExpectAt(several, "eventIds", "[\"" + InspectorEventId(2) + "\",\"" + InspectorEventId(1) + "\"]");
    ExpectAt(several, "title", R"("")");
    ExpectAt(several, "relationshipsPerRole/" + kWitnessRole + "/0/entityAge", R"("[Multiple Values]")");
    // Event 1 has sync items of its own, as shown below, but a selection of several events lists
    // none.
    ExpectAt(several, "syncItems", "[]");

    harness.viewModel->SetSelectedEvents({Guid(InspectorEventId(1))});
    harness.Flush();
    // The project id is given in upper case and the fixture has it in lower case; the match
    // ignores case, and the stored spelling is what is sent.
    const Json::Value one = ViewModelTest::DecodeUpdate(harness.viewModel->BuildInspectorData("PROJ-NOVEL"));
    ExpectAt(one, "relationshipsPerRole/" + kWitnessRole + "/0/entityAge", R"("30 years old")");
    ExpectAt(one, "syncItems/0/projectSyncId", R"("proj-novel")");
    ExpectAt(one, "syncItems/0/removeDisabled", "false");
    // The second item belongs to another project, so it can't be removed from here.
    ExpectAt(one, "syncItems/1/removeDisabled", "true");
}

}  // namespace
