/*
 * Exercises the timeline tool as a separate process and the TimelineGenerator functions inside the
 * test process, judging both largely by what their saved output holds. The tool tests make a file
 * in a ToolFolder, run commands on it through Tool, then read the results back with ReadToolFile
 * and ParseJsonText. Where a save must be stable, texts are compared byte for byte; where a format
 * drops or rounds something, members are compared one by one. The generator tests fix the seed and
 * shape, so the expected counts can be worked out by hand. The page update tests decode what the
 * tool wrote and compare it with the events of the saved file.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <json/value.h>
#include <json/writer.h>

#include "foundation/OVDocumentError.h"
#include "foundation/StyledJson.h"
#include "foundation/XmlDocument.h"
#include "model/OVEvent.h"
#include "timeline/OVTimeline.h"
#include "tools/TimelineGenerator.h"

namespace {

// A temporary folder, removed with what it holds.
struct ToolFolder {
    ToolFolder()
    {
        char name[] = "/tmp/orvel_toolXXXXXX";
        path = mkdtemp(name);
    }
    // The quotes hold because the path is the fixed prefix plus the letters and digits mkdtemp
    // chose. As with any owner of a folder, a copy of this struct would delete it too early.
    ~ToolFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
    // Only builds the name; nothing is created, so tests can also use it for files that must not
    // exist.
    std::string File(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

// Runs the tool; its exit status, with what it printed in `said`.
int Tool(const std::string& arguments, std::string& said)
{
    said.clear();
    // Error output joins the same pipe, so `said` holds failure messages as well. The arguments
    // reach the shell as they are, so each caller quotes its own paths.
    FILE* pipe = popen((std::string("'") + ORVEL_TIMELINE_TOOL + "' " + arguments + " 2>&1").c_str(), "r");
    if (!pipe) {
        return -1;
    }
    char buffer[512];
    // Reading to the end before pclose lets the tool finish writing; closing early could end it by
    // a broken pipe and change its status. A line longer than 511 characters arrives in pieces
    // that are joined again here.
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        said += buffer;
    }
    const int status = pclose(pipe);
    // Only a normal exit yields a code. The -1 used otherwise matches none of the codes the tests
    // expect, so a crash cannot pass for an expected failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. A failed read is
// recorded and the caller goes on with whatever text there is.
std::string ReadToolFile(const std::string& path)
{
    std::string text;
    EXPECT_TRUE(TimelineGenerator::ReadFileText(path, text)) << path;
    return text;
}

// May return null after recording the failure, so each caller asserts the document before using
// its root.
std::unique_ptr<XmlDocument> FictionTemplate()
{
    OVDocumentError error;
    auto document = XmlDocument::ReadFile(std::string(ORVEL_SOURCE_DIR) + "/web/Fiction.xml", error);
    EXPECT_TRUE(document) << error.message;
    return document;
}

TEST(TimelineTool, NewThenRoundTrip)
{
    ToolFolder folder;
    std::string said;
    ASSERT_EQ(Tool("new Fiction '" + folder.File("a.json") + "'", said), 0) << said;
    ASSERT_EQ(Tool("roundtrip '" + folder.File("a.json") + "' '" + folder.File("b.json") + "'", said), 0) << said;
    // A freshly made file must already be in the form a save gives: opening and saving it may not
    // change a byte.
    EXPECT_EQ(ReadToolFile(folder.File("a.json")), ReadToolFile(folder.File("b.json")));
    Json::Value saved;
    std::string message;
    ASSERT_TRUE(TimelineGenerator::ParseJsonText(ReadToolFile(folder.File("b.json")), saved, message)) << message;
    // The template's own name differs from "Fiction", the name the tool is given to find it.
    EXPECT_EQ(saved["template"]["name"], "Date-based Fiction Template");
    EXPECT_EQ(saved["uiState"]["DisplaySkin"], "dark");
}

TEST(TimelineTool, CommentsInAFileAreNotSaved)
{
    ToolFolder folder;
    std::string said;
    ASSERT_EQ(Tool("new Fiction '" + folder.File("a.json") + "'", said), 0) << said;
    std::string text = ReadToolFile(folder.File("a.json"));
    // Inside the calendar's eras, which the calendar keeps as it read them.
    const size_t eras = text.find("\"eras\"");
    ASSERT_NE(eras, std::string::npos);
    const size_t bracket = text.find('[', eras);
    ASSERT_NE(bracket, std::string::npos);
    // Both comment styles go in right after the bracket. The line comment holds quotes and a
    // brace, which would upset a reader that did not skip it whole, and its newline ends it before
    // the block comment. Both contain the word "comment", which the check on the saved text looks
    // for.
    text.insert(bracket + 1, "// a line comment, \"quoted\" }\n/* a block comment */\n");
    {
        // Closing the file flushes its buffered bytes, so it must happen before the tool opens
        // c.json.
        FILE* file = std::fopen(folder.File("c.json").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    ASSERT_EQ(Tool("roundtrip '" + folder.File("c.json") + "' '" + folder.File("d.json") + "'", said), 0) << said;
    const std::string saved = ReadToolFile(folder.File("d.json"));
    EXPECT_EQ(saved.find("comment"), std::string::npos);
    // Python's reader knows nothing of comments: what it reads is plain JSON.
    const std::string check =
        "/usr/bin/python3 -c 'import json,sys; json.load(open(sys.argv[1]))' '" + folder.File("d.json") + "'";
    EXPECT_EQ(std::system(check.c_str()), 0);
}

TEST(TimelineTool, FailuresExitWithTheRecordsCode)
{
    ToolFolder folder;
    struct Case {
        const char* name;
        const char* content;
        int exitCode;
        const char* message;
    };
    // Each content fails at a different stage: a version above the known one, a known version with
    // no template, a version of the wrong type (the text "2" is not taken as the number 2), and
    // text that ends in mid-object. The last two share exit code 2 but differ in their message, so
    // both are checked.
    const Case cases[] = {
        {"newer.json", R"({"fileVersion": 3})", 20, "This file was created with a newer version"},
        {"untemplated.json", R"({"fileVersion": 2})", 3, "timeline is missing template"},
        {"wrong_type.json", R"({"fileVersion": "2"})", 2, "Unreadable timeline"},
        {"broken.json", R"({"fileVersion": )", 2, "Not a JSON file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(TimelineGenerator::WriteFileText(folder.File(c.name), c.content));
        std::string said;
        EXPECT_EQ(Tool("roundtrip '" + folder.File(c.name) + "' '" + folder.File("out.json") + "'", said), c.exitCode);
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
        // All cases share out.json, so a file left by any of them would also be caught in the
        // cases after it.
        EXPECT_EQ(access(folder.File("out.json").c_str(), F_OK), -1);
    }
    std::string said;
    // Status 1 stands for a call that is wrong in itself, here one with no files named.
    EXPECT_EQ(Tool("roundtrip", said), 1);
    // A .txt name is refused on either side of a conversion. Neither file exists in the folder, so
    // these calls need no readable input to get their status.
    EXPECT_EQ(Tool("convert '" + folder.File("x.txt") + "' '" + folder.File("x.json") + "'", said), 1);
    EXPECT_EQ(Tool("convert '" + folder.File("x.json") + "' '" + folder.File("x.txt") + "'", said), 1);
}

// Files that used to abort the tool (deep nesting, exit 134), or to open as an empty timeline
// with success (a collection of the wrong type), or to throw out of the reader (a span unit
// beyond 64 bits): each fails the open with a code and writes nothing.
TEST(TimelineTool, DamagedFilesFailTheOpen)
{
    ToolFolder folder;
    std::string said;
    std::unique_ptr<XmlDocument> document = FictionTemplate();
    ASSERT_TRUE(document);
    TimelineGeneratorOptions options;
    // One level of two events is enough: the damage below is done to the collections and to the
    // first event.
    options.shape = {2};
    OVDocumentError error;
    std::unique_ptr<OVTimeline> timeline = TimelineGenerator::Generate(*document->GetRoot(), options, error);
    ASSERT_TRUE(timeline) << error.message;
    // Every damaged value starts as a copy of this sound one and differs in one member, so a
    // failure can be traced to that member.
    Json::Value good = timeline->ToJson("");
    ASSERT_EQ(good["events"].size(), 2u);
    // Indexing a non-const Json::Value creates what is missing. Without this check, the huge
    // number below could land in a span that was made on the spot instead of a real one.
    ASSERT_TRUE(good["events"][0]["rangeValues"][0]["span"].isObject());

    Json::Value eventsText = good;
    eventsText["events"] = "E1";
    Json::Value tagsObject = good;
    tagsObject["tags"] = Json::Value(Json::objectValue);
    Json::Value hugeSpan = good;
    // A signed 64-bit number ends near 9.2e18, so 1e300 cannot be converted to one.
    hugeSpan["events"][0]["rangeValues"][0]["span"]["seconds"] = 1e300;
    struct Case {
        const char* name;
        std::string content;
        int exitCode;
        const char* message;
    };
    // The two deep texts are 100000 brackets nested, one left open and one properly closed inside
    // an object, so the depth alone must be refused and not just the missing end. The last row is
    // the control: the undamaged timeline takes the same path through the same writer and must
    // succeed.
    const Case cases[] = {
        {"deep.json", std::string(100000, '['), 2, "Not a JSON file"},
        {"deep_member.json", "{\"events\": " + std::string(100000, '[') + std::string(100000, ']') + "}", 2,
         "Not a JSON file"},
        {"events_text.json", TimelineGenerator::WriteJsonText(eventsText), 3, "timeline has invalid events"},
        {"tags_object.json", TimelineGenerator::WriteJsonText(tagsObject), 3, "timeline has invalid tags"},
        {"huge_span.json", TimelineGenerator::WriteJsonText(hugeSpan), 3, "Event has an invalid range value"},
        {"good.json", TimelineGenerator::WriteJsonText(good), 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(TimelineGenerator::WriteFileText(folder.File(c.name), c.content));
        // Each case gets its own output name, because the good case does write a file and must not
        // hide or spoil the check of another.
        const std::string out = folder.File(std::string("out_") + c.name);
        EXPECT_EQ(Tool("roundtrip '" + folder.File(c.name) + "' '" + out + "'", said), c.exitCode) << said;
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
        // access gives 0 for a file that exists and -1 for one that does not, so output is
        // expected exactly when the exit code is 0.
        EXPECT_EQ(access(out.c_str(), F_OK), c.exitCode == 0 ? 0 : -1);
    }
}

// Packages are read and written as the program reads and writes them: a package zipfile can
// read, through version-2 XML and back, and a file that is no archive fails with the document's
// code.
TEST(TimelineTool, ConvertReadsAndWritesPackages)
{
    ToolFolder folder;
    const std::string in = std::string(ORVEL_SOURCE_DIR) + "/timeline/tests/fixtures/unknown_members.json";
    std::string said;
    ASSERT_EQ(Tool("convert '" + in + "' '" + folder.File("a.orvelzip") + "'", said), 0) << said;
    // Python's zipfile reads the package independently of the tool. The script sits in single
    // quotes for the shell and so uses only double quotes inside. Errors go to the same pipe, so a
    // Python failure shows up in the compared text.
    FILE* pipe = popen(("/usr/bin/python3 -c 'import sys, json, zipfile\n"
                        "z = zipfile.ZipFile(sys.argv[1])\n"
                        "print(z.namelist(), len(json.loads(z.read(\"timeline.json\"))[\"events\"]))' '" +
                        folder.File("a.orvelzip") + "' 2>&1")
                           .c_str(),
                       "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512] = {};
    std::string listed;
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        listed += buffer;
    }
    pclose(pipe);
    Json::Value direct;
    std::string message;
    ASSERT_TRUE(TimelineGenerator::ParseJsonText(ReadToolFile(in), direct, message)) << message;
    // The listing must show one entry and nothing else. For a file of 3 events the line would be
    // "['timeline.json'] 3".
    EXPECT_EQ(listed, "['timeline.json'] " + std::to_string(direct["events"].size()) + "\n");

    // Each conversion reads what the one before wrote, so a failure has to end the test here. The
    // path is package, version-2 XML, package, JSON; the capital letters in c.ORVELZIP check that
    // the ending is recognised in either case.
    ASSERT_EQ(Tool("convert '" + folder.File("a.orvelzip") + "' '" + folder.File("b.orvel2") + "'", said), 0) << said;
    ASSERT_EQ(Tool("convert '" + folder.File("b.orvel2") + "' '" + folder.File("c.ORVELZIP") + "'", said), 0) << said;
    ASSERT_EQ(Tool("convert '" + folder.File("c.ORVELZIP") + "' '" + folder.File("d.json") + "'", said), 0) << said;
    Json::Value through;
    ASSERT_TRUE(TimelineGenerator::ParseJsonText(ReadToolFile(folder.File("d.json")), through, message)) << message;
    // Equal sizes are asserted first so that the loop below can index both arrays with the same i.
    ASSERT_EQ(through["events"].size(), direct["events"].size());
    for (Json::ArrayIndex i = 0; i < direct["events"].size(); ++i) {
        EXPECT_EQ(through["events"][i]["title"], direct["events"][i]["title"]) << i;
    }

    // The name has the right ending and only the content is wrong, so this reaches the unpacking
    // and gets its own code, 9, not that of a refused name.
    ASSERT_TRUE(TimelineGenerator::WriteFileText(folder.File("no.orvelzip"), "not an archive"));
    EXPECT_EQ(Tool("convert '" + folder.File("no.orvelzip") + "' '" + folder.File("e.json") + "'", said), 9);
    EXPECT_NE(said.find("Could not decompress file to temporary directory"), std::string::npos) << said;
}

TEST(TimelineTool, ConvertThroughVersion2KeepsWhatTheFormatHolds)
{
    ToolFolder folder;
    const std::string in = std::string(ORVEL_SOURCE_DIR) + "/timeline/tests/fixtures/unknown_members.json";
    std::string said;
    // The fixture takes two ways to JSON: straight to a.json, and through b.orvel2 to c.json.
    // Comparing those two, and not c.json with the fixture, leaves out any change that saving as
    // JSON makes by itself.
    ASSERT_EQ(Tool("convert '" + in + "' '" + folder.File("a.json") + "'", said), 0) << said;
    ASSERT_EQ(Tool("convert '" + in + "' '" + folder.File("b.orvel2") + "'", said), 0) << said;
    ASSERT_EQ(Tool("convert '" + folder.File("b.orvel2") + "' '" + folder.File("c.json") + "'", said), 0) << said;
    Json::Value direct;
    Json::Value through;
    std::string message;
    ASSERT_TRUE(TimelineGenerator::ParseJsonText(ReadToolFile(folder.File("a.json")), direct, message)) << message;
    ASSERT_TRUE(TimelineGenerator::ParseJsonText(ReadToolFile(folder.File("c.json")), through, message)) << message;
    for (const char* key : {"tags", "uiState", "fileVersion"}) {
        EXPECT_EQ(through[key], direct[key]) << key;
    }
    // A sync record keeps its links and values through version 2; members it does not read stay
    // only in JSON.
    ASSERT_EQ(through["syncData"].size(), 1u);
    EXPECT_EQ(through["syncData"][0]["uniqueId"], direct["syncData"][0]["uniqueId"]);
    EXPECT_EQ(through["syncData"][0]["links"][0]["syncValues"], direct["syncData"][0]["links"][0]["syncValues"]);
    // The other side of the rule: a member the sync record does not read must be gone after the
    // XML, not carried over in some other shape.
    EXPECT_FALSE(through["syncData"][0].isMember("futureSync"));
    ASSERT_EQ(through["events"].size(), direct["events"].size());
    // With no events the loop below would check nothing and still pass.
    ASSERT_FALSE(direct["events"].empty());
    for (Json::ArrayIndex i = 0; i < direct["events"].size(); ++i) {
        for (const char* key :
             {"guid", "title", "color", "parent", "displayId", "priority", "locked", "values", "rangeValues", "tags"}) {
            EXPECT_EQ(through["events"][i][key], direct["events"][i][key]) << i << " " << key;
        }
    }
    // A role icon outside the role icons reads from XML as "circle text", as its element's reader
    // says; the fixture's "lead" is one.
    for (Json::Value* side : {&direct, &through}) {
        for (Json::Value& type : (*side)["template"]["types"]) {
            for (Json::Value& role : type["roles"]) {
                role.removeMember("icon");
            }
        }
    }
    for (const char* key : {"name", "colors", "properties", "types"}) {
        EXPECT_EQ(through["template"][key], direct["template"][key]) << key;
    }
    // The integer range's unit scales pass through the XML layer's float reading, so they come
    // back to float precision.
    const Json::Value& directRange = direct["template"]["rangeProperties"][0];
    const Json::Value& throughRange = through["template"]["rangeProperties"][0];
    for (const std::string& key : directRange.getMemberNames()) {
        if (directRange[key].isDouble()) {
            // The tolerance is one part in a million of the value: for 86400 a difference of
            // 0.0864 passes, and for 0 only an exact match does.
            EXPECT_NEAR(throughRange[key].asDouble(), directRange[key].asDouble(), directRange[key].asDouble() * 1e-6)
                << key;
        } else {
            EXPECT_EQ(throughRange[key], directRange[key]) << key;
        }
    }
    // Members of a later version have no place in the XML format.
    EXPECT_FALSE(through.isMember("futureTop"));
}

TEST(TimelineGenerator, OneSeedOneTimeline)
{
    std::unique_ptr<XmlDocument> document = FictionTemplate();
    ASSERT_TRUE(document);
    TimelineGeneratorOptions options;
    // Each number is the count of children per event of the level above: 3 top events, 3 x 4 = 12
    // below them and 12 x 5 = 60 below those, 75 in all.
    options.shape = {3, 4, 5};
    options.distinctTags = 7;
    options.entities = 6;
    options.relationshipsPerEntity = 4;
    // Works on the one options object by reference and changes only its seed, so a difference
    // between two texts can come from nothing but the seed.
    auto text = [&](uint64_t seed) {
        options.seed = seed;
        OVDocumentError error;
        std::unique_ptr<OVTimeline> timeline = TimelineGenerator::Generate(*document->GetRoot(), options, error);
        EXPECT_TRUE(timeline) << error.message;
        return timeline ? TimelineGenerator::WriteJsonText(timeline->ToJson("")) : std::string();
    };
    const std::string first = text(5);
    // The same seed must give the same bytes even after an earlier run in the same process;
    // another seed must give other bytes, or the seed would not be in use at all.
    EXPECT_EQ(text(5), first);
    EXPECT_NE(text(6), first);

    // The shape, the values and the tags as asked, counted on the saved file.
    Json::Value saved;
    std::string message;
    ASSERT_TRUE(TimelineGenerator::ParseJsonText(first, saved, message)) << message;
    EXPECT_EQ(TimelineGenerator::EventCount(options.shape), 3 + 12 + 60);
    ASSERT_EQ(saved["events"].size(), 75u);
    std::map<std::string, std::string> parentOf;
    std::set<std::string> tags;
    for (const Json::Value& event : saved["events"]) {
        // A top event has no "parent" member and gets the empty default, which ends the walk up
        // the parents below.
        parentOf[event["guid"].asString()] = event.get("parent", "").asString();
        EXPECT_EQ(event["values"].size(), 5u);
        EXPECT_EQ(event["rangeValues"].size(), 1u);
        for (const Json::Value& tag : event["tags"]) {
            tags.insert(tag.asString());
        }
    }
    // Depths are counted in a second pass, once every parent is known, so the order of the events
    // in the file does not matter. An event two steps below a top event walks up twice and counts
    // under 2.
    std::map<int, int> byDepth;
    for (const auto& [id, parent] : parentOf) {
        int depth = 0;
        for (std::string step = parent; !step.empty(); step = parentOf[step]) {
            ++depth;
        }
        ++byDepth[depth];
    }
    EXPECT_EQ(byDepth, (std::map<int, int>{{0, 3}, {1, 12}, {2, 60}}));
    // Seven is an upper limit, as a draw may leave a tag unused. The file's own tag list must then
    // name exactly as many tags as the events use.
    EXPECT_LE(tags.size(), 7u);
    EXPECT_EQ(saved["tags"].size(), tags.size());
    EXPECT_EQ(saved["template"]["properties"].size(), 5u);

    // The entities, each with its creation and at most the relationships asked for, every one
    // naming an entity of the file.
    ASSERT_EQ(saved["entities"].size(), 6u);
    std::set<std::string> entityIds;
    for (const Json::Value& entity : saved["entities"]) {
        entityIds.insert(entity["guid"].asString());
        EXPECT_TRUE(entity.isMember("createRangePosition"));
    }
    size_t relationships = 0;
    for (const Json::Value& event : saved["events"]) {
        for (const Json::Value& relationship : event["relationships"]) {
            EXPECT_EQ(entityIds.count(relationship["entity"].asString()), 1u);
            ++relationships;
        }
    }
    EXPECT_GT(relationships, 0u);
    // Six entities with at most four relationships each allow 24. At least one is required above,
    // since otherwise the check that each names a known entity would never have run.
    EXPECT_LE(relationships, 6u * 4u);
}

// Limiting the parents of each level: only the first events of a level get children, so a
// mostly flat timeline can still be three levels deep.
TEST(TimelineGenerator, ParentsPerLevelLimitsWhoHasChildren)
{
    std::unique_ptr<XmlDocument> document = FictionTemplate();
    ASSERT_TRUE(document);
    TimelineGeneratorOptions options;
    // Nine top events, of which the first 2 get 2 children each, make 4 on the second level; 1 of
    // those gets 3 children, which makes 3 on the third. The limit list is one shorter than the
    // shape because the last level has no children.
    options.shape = {9, 2, 3};
    options.parentsPerLevel = {2, 1};
    options.distinctTags = 3;
    OVDocumentError error;
    std::unique_ptr<OVTimeline> timeline = TimelineGenerator::Generate(*document->GetRoot(), options, error);
    ASSERT_TRUE(timeline) << error.message;
    std::map<int, int> byDepth;
    std::map<int, int> parentsByDepth;
    for (const auto& [id, event] : timeline->GetEvents()) {
        int depth = 0;
        for (const OVEvent* step = event->GetParent(); step; step = step->GetParent()) {
            ++depth;
        }
        ++byDepth[depth];
        // Adding 0 still creates the entry for a depth, which is why the expected map holds a 0
        // for the last level instead of leaving it out.
        parentsByDepth[depth] += event->GetChildren().empty() ? 0 : 1;
    }
    EXPECT_EQ(byDepth, (std::map<int, int>{{0, 9}, {1, 4}, {2, 3}}));
    EXPECT_EQ(parentsByDepth, (std::map<int, int>{{0, 2}, {1, 1}, {2, 0}}));
}

// File links land on events drawn from the seed, leave the events as they were without them,
// and come back from the saved file unchanged.
TEST(TimelineGenerator, FileLinksOnSeededEvents)
{
    ToolFolder folder;
    std::string said;
    const std::string shape = "--seed 3 --shape 4,5 --tags 3 ";
    // Both files are generated from the same seed and shape, 4 + 4 x 5 = 24 events, and differ
    // only in the links asked for.
    ASSERT_EQ(Tool("generate " + shape + "Fiction '" + folder.File("plain.json") + "'", said), 0) << said;
    ASSERT_EQ(Tool("generate " + shape + "--links 50 Fiction '" + folder.File("linked.json") + "'", said), 0) << said;
    ASSERT_EQ(Tool("roundtrip '" + folder.File("linked.json") + "' '" + folder.File("again.json") + "'", said), 0)
        << said;
    EXPECT_EQ(ReadToolFile(folder.File("linked.json")), ReadToolFile(folder.File("again.json")));

    Json::Value plain;
    Json::Value linked;
    std::string message;
    ASSERT_TRUE(TimelineGenerator::ParseJsonText(ReadToolFile(folder.File("plain.json")), plain, message)) << message;
    ASSERT_TRUE(TimelineGenerator::ParseJsonText(ReadToolFile(folder.File("linked.json")), linked, message)) << message;
    ASSERT_EQ(linked["events"].size(), plain["events"].size());
    std::set<std::string> names;
    size_t eventsWithLinks = 0;
    for (Json::Value::ArrayIndex i = 0; i < linked["events"].size(); ++i) {
        // A copy, since the links are taken out of it below while the loop still reads the
        // original.
        Json::Value event = linked["events"][i];
        eventsWithLinks += event["links"].empty() ? 0 : 1;
        for (const Json::Value& link : event["links"]) {
            const std::string name = link["relativePath"].asString();
            names.insert(name);
            EXPECT_EQ(link["absolutePath"].asString(), "file:///generated/" + name);
        }
        // With the links removed from both sides the events must be equal in every other member.
        // Drawing the links may therefore not disturb the draws that made the events.
        event.removeMember("links");
        Json::Value bare = plain["events"][i];
        bare.removeMember("links");
        EXPECT_EQ(event, bare);
    }
    // The set holds each name once, so 50 names mean that all 50 links were made and no two share
    // a path.
    EXPECT_EQ(names.size(), 50u);
    // Fifty links over 24 events are about two each; more than 10 events with links shows that
    // they are spread and not piled on a few.
    EXPECT_GT(eventsWithLinks, 10u);
}

// Chains and ladders join childless events, each event in one chain or ladder only, with the
// number of links asked for; the saved file reads back to the same bytes.
TEST(TimelineGenerator, DependencyChainsAndLadders)
{
    ToolFolder folder;
    std::string said;
    // The shape leaves 60 childless events, enough for the 12 of the chains and the 16 of the
    // ladders without using one twice.
    ASSERT_EQ(Tool("generate --seed 4 --shape 3,4,5 --chains 3 --chain-length 4 --ladders 2 Fiction '" +
                       folder.File("linked.json") + "'",
                   said),
              0)
        << said;
    ASSERT_EQ(Tool("roundtrip '" + folder.File("linked.json") + "' '" + folder.File("again.json") + "'", said), 0)
        << said;
    EXPECT_EQ(ReadToolFile(folder.File("linked.json")), ReadToolFile(folder.File("again.json")));

    Json::Value saved;
    std::string message;
    ASSERT_TRUE(TimelineGenerator::ParseJsonText(ReadToolFile(folder.File("linked.json")), saved, message)) << message;
    // An event is a parent if another names it, so this set has to be complete before the
    // dependencies are checked against it.
    std::set<std::string> parents;
    for (const Json::Value& event : saved["events"]) {
        if (event.isMember("parent")) {
            parents.insert(event["parent"].asString());
        }
    }
    // Three chains of three links, two ladders of three rungs of four links.
    ASSERT_EQ(saved["dependencies"].size(), 3u * 3u + 2u * 3u * 4u);
    std::map<std::string, int> asSuccessor;
    std::set<std::string> involved;
    for (const Json::Value& dependency : saved["dependencies"]) {
        const std::string predecessor = dependency["predecessor"].asString();
        const std::string successor = dependency["successor"].asString();
        EXPECT_NE(predecessor, successor);
        EXPECT_EQ(parents.count(predecessor) + parents.count(successor), 0u);
        // Counts how many links lead into each event; the first event of a chain or ladder gets no
        // entry.
        ++asSuccessor[successor];
        involved.insert(predecessor);
        involved.insert(successor);
    }
    // 3 x 4 chain events and 2 x 8 ladder events, none shared.
    EXPECT_EQ(involved.size(), 3u * 4u + 2u * 8u);
    int chainSuccessors = 0;
    int ladderSuccessors = 0;
    // The number of incoming links tells the two forms apart. Every chain event after the first
    // has one predecessor. In a ladder 12 links lead into 6 of its 8 events, two into each. With
    // no event shared, the counts cannot mix.
    for (const auto& [id, count] : asSuccessor) {
        chainSuccessors += count == 1 ? 1 : 0;
        ladderSuccessors += count == 2 ? 1 : 0;
    }
    EXPECT_EQ(chainSuccessors, 3 * 3);
    EXPECT_EQ(ladderSuccessors, 2 * 6);
}

// Every standard template (as the index lists them) gives a generated timeline with entities,
// nesting, and dependency chains and ladders through parents and children, whose save, opened and saved again, is the
// same bytes, in JSON and in version-2 XML, and stays so over a second open.
TEST(TimelineGenerator, EveryTemplateReopensUnchanged)
{
    Json::Value index;
    std::string message;
    ASSERT_TRUE(TimelineGenerator::ParseJsonText(ReadToolFile(std::string(ORVEL_SOURCE_DIR) + "/web/Templates.json"),
                                                 index, message))
        << message;
    // Pins the number of standard templates, so that an index read as empty or cut short cannot
    // pass by giving the loop nothing to do. A template added to the index needs this number
    // changed, here and in the test of the event texts.
    ASSERT_EQ(index.size(), 9u);
    // One format as a pair of functions, so the loop below can run the same save and open steps on
    // JSON and on XML. `open` returns null on failure and leaves the reason in the error it was
    // given.
    struct Format {
        const char* name;
        std::function<std::string(const OVTimeline&)> save;
        std::function<std::unique_ptr<OVTimeline>(const std::string&, OVDocumentError&)> open;
    };
    const Format formats[] = {
        {"JSON", [](const OVTimeline& timeline) { return TimelineGenerator::WriteJsonText(timeline.ToJson("")); },
         [](const std::string& text, OVDocumentError& error) -> std::unique_ptr<OVTimeline> {
             Json::Value object;
             std::string said;
             // The lambda returns a value, so a parse failure can only be recorded here; the open
             // then goes on with the object as it stands.
             EXPECT_TRUE(TimelineGenerator::ParseJsonText(text, object, said)) << said;
             return OVTimeline::FromJson(object, "", "", error);
         }},
        {"version-2 XML", [](const OVTimeline& timeline) { return timeline.ToXmlDocument("")->ToString(); },
         [](const std::string& text, OVDocumentError& error) -> std::unique_ptr<OVTimeline> {
             std::unique_ptr<XmlDocument> document = XmlDocument::Parse(text, error);
             // A text that does not parse gives no timeline, and `error` still holds what the
             // parser said, which the caller prints.
             return document ? OVTimeline::FromXmlDocument(*document, "", "", error) : nullptr;
         }},
    };
    TimelineGeneratorOptions options;
    options.seed = 35;
    options.shape = {6, 4, 3};
    options.distinctTags = 10;
    options.entities = 4;
    options.relationshipsPerEntity = 5;
    options.dependencyChains = 3;
    options.chainLength = 4;
    options.dependencyLadders = 2;
    // Lets parents take part in dependencies. That is the harder case for reopening, since such a
    // link can tie whole groups of events and not just two of them.
    options.nestedDependencies = true;
    for (const Json::Value& entry : index) {
        const std::string name = entry["name"].asString();
        SCOPED_TRACE(name);
        OVDocumentError error;
        std::unique_ptr<XmlDocument> document =
            XmlDocument::ReadFile(std::string(ORVEL_SOURCE_DIR) + "/web/" + name + ".xml", error);
        ASSERT_TRUE(document) << error.message;
        std::unique_ptr<OVTimeline> generated = TimelineGenerator::Generate(*document->GetRoot(), options, error);
        ASSERT_TRUE(generated) << error.message;
        // Links that could close a loop are left out; most are made.
        EXPECT_LE(generated->GetEventDependencies().size(), 3u * 3u + 2u * 3u * 4u);
        EXPECT_GE(generated->GetEventDependencies().size(), 10u);
        for (const Format& format : formats) {
            SCOPED_TRACE(format.name);
            const std::string first = format.save(*generated);
            // Each open reads the save before it, but the result is compared with the first save.
            // A small change that built up from one open to the next would be caught as well as
            // one that came at once.
            std::string saved = first;
            for (int open = 1; open <= 2; ++open) {
                OVDocumentError openError;
                std::unique_ptr<OVTimeline> reopened = format.open(saved, openError);
                ASSERT_TRUE(reopened) << openError.message;
                saved = format.save(*reopened);
                // Comparing inside EXPECT_TRUE keeps two whole timelines out of the failure
                // message.
                EXPECT_TRUE(saved == first) << "open " << open << " changed the save";
            }
        }
    }

    // The tool's form, on the template where the moves were largest: links through parents,
    // and a round trip to the same bytes.
    ToolFolder folder;
    std::string said;
    // The seed, shape and dependency settings are those of the options above, now given as
    // arguments. The template's name contains a space and needs quotes of its own.
    ASSERT_EQ(Tool("generate --seed 35 --shape 6,4,3 --chains 3 --chain-length 4 --ladders 2 --nested-dependencies "
                   "'Project Management' '" +
                       folder.File("nested.json") + "'",
                   said),
              0)
        << said;
    ASSERT_EQ(Tool("roundtrip '" + folder.File("nested.json") + "' '" + folder.File("again.json") + "'", said), 0)
        << said;
    EXPECT_TRUE(ReadToolFile(folder.File("nested.json")) == ReadToolFile(folder.File("again.json")));
    Json::Value saved;
    ASSERT_TRUE(TimelineGenerator::ParseJsonText(ReadToolFile(folder.File("nested.json")), saved, message)) << message;
    std::set<std::string> parents;
    for (const Json::Value& event : saved["events"]) {
        if (event.isMember("parent")) {
            parents.insert(event["parent"].asString());
        }
    }
    // Counts links that lead into an event with children. In the test of plain chains and ladders
    // this must be zero; here at least one shows that the option reached the generator.
    size_t tiedParents = 0;
    for (const Json::Value& dependency : saved["dependencies"]) {
        tiedParents += parents.count(dependency["successor"].asString());
    }
    EXPECT_GT(tiedParents, 0u);
}

// Every event of a generated timeline on every standard template (date and integer ranges,
// entities with roles, file links, dependencies) writes straight from the model the text the
// library's styled writer makes of its value as an element of "events".
TEST(TimelineGenerator, EveryTemplatesEventTextsAreTheLibrarysTexts)
{
    Json::Value index;
    std::string message;
    ASSERT_TRUE(TimelineGenerator::ParseJsonText(ReadToolFile(std::string(ORVEL_SOURCE_DIR) + "/web/Templates.json"),
                                                 index, message))
        << message;
    ASSERT_EQ(index.size(), 9u);
    // Small but varied: tags, relationships, chains and file links are all asked for, so the
    // optional parts of an event's text have content to be compared.
    TimelineGeneratorOptions options;
    options.seed = 37;
    options.shape = {8, 3, 2};
    options.distinctTags = 40;
    options.tagsPerEvent = 4;
    options.entities = 6;
    options.relationshipsPerEntity = 8;
    options.dependencyChains = 2;
    options.chainLength = 3;
    options.fileLinks = 5;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // This class is marked deprecated in jsoncpp, but its layout is the reference here. The
    // warning is turned off around this one declaration only.
    Json::StyledWriter library;
#pragma GCC diagnostic pop
    // What the library writes before and after the single element. It indents by three spaces a
    // level, so an element of "events" starts six spaces in, and the event has to be wrapped like
    // this to get that indentation.
    const std::string head = "{\n   \"events\" : [\n      ";
    const std::string tail = "\n   ]\n}\n";
    // One writer serves all events of all templates, so text left over from one element would show
    // up as a difference in the next.
    StyledJsonWriter writer;
    size_t withRelationships = 0;
    for (const Json::Value& entry : index) {
        const std::string name = entry["name"].asString();
        SCOPED_TRACE(name);
        OVDocumentError error;
        std::unique_ptr<XmlDocument> document =
            XmlDocument::ReadFile(std::string(ORVEL_SOURCE_DIR) + "/web/" + name + ".xml", error);
        ASSERT_TRUE(document) << error.message;
        std::unique_ptr<OVTimeline> generated = TimelineGenerator::Generate(*document->GetRoot(), options, error);
        ASSERT_TRUE(generated) << error.message;
        for (const auto& [id, event] : generated->GetEvents()) {
            Json::Value whole(Json::objectValue);
            // The same document path goes to both ways of writing, so that any text made from it
            // is alike on both sides.
            whole["events"].append(event->ToJson("/tmp/doc.orvelzip"));
            const std::string text = library.write(whole);
            // Makes sure the lengths subtracted below cannot go under zero, which for an unsigned
            // size would wrap to a huge number. The two checks after it confirm that what is cut
            // off really is the head and the tail.
            ASSERT_GT(text.size(), head.size() + tail.size());
            ASSERT_EQ(text.substr(0, head.size()), head);
            ASSERT_EQ(text.substr(text.size() - tail.size()), tail);
            writer.StartElement();
            event->WriteStyledJson(writer, "/tmp/doc.orvelzip");
            std::string_view written;
            // `written` is a view that does not own its text, so it is compared here, before the
            // writer starts another element.
            EXPECT_TRUE(writer.FinishElement(written));
            ASSERT_EQ(written, text.substr(head.size(), text.size() - head.size() - tail.size())) << id.ToString();
            withRelationships += event->GetRelationships().empty() ? 0 : 1;
        }
    }
    // Guards against a run in which no event had a relationship and that part of the text was
    // never compared.
    EXPECT_GT(withRelationships, 0u);
}

// The ids and titles of the event records of an update, children included.
void CollectEvents(const Json::Value& records, std::map<std::string, std::string>& titles)
{
    for (const Json::Value& record : records) {
        // A record without a title gets the marker "(none)", so its id is still collected. The
        // recursion ends by itself: a record without "childUpdates" gives a null value, and
        // looping over that does nothing.
        titles[record["id"].asString()] = record.isMember("title") ? record["title"].asString() : "(none)";
        CollectEvents(record["childUpdates"], titles);
    }
}

// An update text as the page receives it, decoded by coreutils' base64 and parsed.
Json::Value DecodeUpdate(const ToolFolder& folder, const std::string& base64)
{
    // The file names are fixed and each call overwrites the files of the one before, so only the
    // returned value lasts. Failures are recorded and not fatal, as the function returns a value.
    EXPECT_TRUE(TimelineGenerator::WriteFileText(folder.File("update.b64"), base64));
    EXPECT_EQ(
        std::system(("base64 -d '" + folder.File("update.b64") + "' > '" + folder.File("update.json") + "'").c_str()),
        0);
    Json::Value update;
    std::string message;
    EXPECT_TRUE(TimelineGenerator::ParseJsonText(ReadToolFile(folder.File("update.json")), update, message)) << message;
    return update;
}

TEST(TimelineTool, PageUpdatesCarryEveryEventThenOneRetitledEventADelta)
{
    ToolFolder folder;
    std::string said;
    // Thirty top events, of which 5 get 3 children each, make 30 + 15 = 45 events.
    ASSERT_EQ(Tool("generate --seed 4 --shape 30,3 --parents 5 Fiction '" + folder.File("t.json") + "'", said), 0)
        << said;
    // Writes first.txt, with the whole timeline, and deltas.txt into the test's own folder.
    ASSERT_EQ(Tool("page-updates --deltas 4 '" + folder.File("t.json") + "' '" + folder.path + "'", said), 0) << said;

    Json::Value saved;
    std::string message;
    ASSERT_TRUE(TimelineGenerator::ParseJsonText(ReadToolFile(folder.File("t.json")), saved, message)) << message;
    std::map<std::string, std::string> inFile;
    for (const Json::Value& event : saved["events"]) {
        inFile[event["guid"].asString()] = event["title"].asString();
    }
    ASSERT_EQ(inFile.size(), 45u);

    const Json::Value first = DecodeUpdate(folder, ReadToolFile(folder.File("first.txt")));
    EXPECT_EQ(first["timelineType"], "date");
    EXPECT_TRUE(first.isMember("calendar"));
    EXPECT_TRUE(first.isMember("displayTemplate"));
    std::map<std::string, std::string> inFirst;
    CollectEvents(first["eventUpdates"], inFirst);
    // Comparing the whole maps finds a missing event, an extra one and a wrong title alike.
    // Children are included, because the records were collected with their nested ones.
    EXPECT_EQ(inFirst, inFile);

    // The file holds one encoded delta on each line. The loop takes lines off the front, so
    // whatever remains at the end is text beyond the four deltas asked for.
    std::string lines = ReadToolFile(folder.File("deltas.txt"));
    std::set<std::string> edited;
    for (int k = 1; k <= 4; ++k) {
        const size_t end = lines.find('\n');
        ASSERT_NE(end, std::string::npos) << "delta " << k;
        const Json::Value delta = DecodeUpdate(folder, lines.substr(0, end));
        lines.erase(0, end + 1);
        std::map<std::string, std::string> records;
        CollectEvents(delta["eventUpdates"], records);
        // A delta may also hold records that carry no title. Only those with one count as
        // retitled, and there must be exactly one.
        std::vector<std::pair<std::string, std::string>> titled;
        for (const auto& [id, title] : records) {
            if (title != "(none)") {
                titled.emplace_back(id, title);
            }
        }
        ASSERT_EQ(titled.size(), 1u) << "delta " << k;
        const auto& [id, title] = titled[0];
        // Has to come before the lookup below, which would add an empty title for an unknown id.
        ASSERT_TRUE(inFile.count(id)) << id;
        // The expected title is built from the one in the file, so the second delta must carry the
        // saved title of its event plus " (edit 2)".
        EXPECT_EQ(title, inFile[id] + " (edit " + std::to_string(k) + ")");
        edited.insert(id);
    }
    EXPECT_EQ(lines, "");
    EXPECT_EQ(edited.size(), 4u) << "each delta retitles another event";
}

// The first update opens at the zoom the program opens the file at: the saved one, else the
// template's default (a year over 400 pixels in the generated timelines), never the 0 of a
// timeline never zoomed, which the page cannot divide by.
TEST(TimelineTool, PageUpdatesOpenAtTheZoomTheProgramOpensAt)
{
    // A mean year of 365.2425 days has 31556952 seconds; over 400 pixels that is 78892.38 seconds
    // a pixel.
    const double year = 365.2425 * 86400 / 400;
    const struct {
        const char* name;
        Json::Value saved;  // "UnitScale" in the file's saved view state; null for none
        double expected;
    } cases[] = {
        {"no saved zoom", Json::Value(), year},
        {"a saved zoom", Json::Value(5000.0), 5000.0},
        {"a saved zoom of 0", Json::Value(0.0), year},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so a saved zoom cannot carry over into the next one.
        ToolFolder folder;
        std::string said;
        ASSERT_EQ(Tool("generate --seed 2 --shape 12,2 Fiction '" + folder.File("t.json") + "'", said), 0) << said;
        Json::Value saved;
        std::string message;
        ASSERT_TRUE(TimelineGenerator::ParseJsonText(ReadToolFile(folder.File("t.json")), saved, message)) << message;
        // The first case leaves the file as generated, with no zoom set by the test. The third
        // writes a real 0, which must lead to the default just as a missing zoom does.
        if (!c.saved.isNull()) {
            saved["uiState"]["UnitScale"] = c.saved;
        }
        // Written with another of the library's writers, so the layout differs from the tool's own
        // saves; only the content matters for reading it.
        ASSERT_TRUE(TimelineGenerator::WriteFileText(folder.File("t.json"),
                                                     Json::writeString(Json::StreamWriterBuilder(), saved)));
        // With no deltas asked for, the run is about the first update alone.
        ASSERT_EQ(Tool("page-updates --deltas 0 '" + folder.File("t.json") + "' '" + folder.path + "'", said), 0)
            << said;
        const Json::Value first = DecodeUpdate(folder, ReadToolFile(folder.File("first.txt")));
        EXPECT_NEAR(first["unitScale"].asDouble(), c.expected, 0.01);
    }
}

TEST(TimelineTool, PageUpdatesRefuseBadArguments)
{
    ToolFolder folder;
    std::string said;
    ASSERT_EQ(Tool("new Basic '" + folder.File("t.json") + "'", said), 0) << said;
    // Ends in a space so that the next argument can be added straight after it.
    const std::string in = "'" + folder.File("t.json") + "' ";
    // Two kinds of failure are kept apart. Status 1 is for a call that is wrong in itself: no
    // output folder, a negative count, a count that is no number, an unknown option. Status 2 is
    // for a well-formed call whose input file or output folder does not exist.
    const struct {
        std::string arguments;
        int exitCode;
    } cases[] = {
        {"page-updates " + in, 1},
        {"page-updates --deltas -1 " + in + folder.path, 1},
        {"page-updates --deltas many " + in + folder.path, 1},
        {"page-updates --quick " + in + folder.path, 1},
        {"page-updates '" + folder.File("missing.json") + "' " + folder.path, 2},
        {"page-updates " + in + "'" + folder.File("no/such/folder") + "'", 2},
    };
    // Uses EXPECT so that one wrong status does not keep the remaining calls from being tried; the
    // arguments and the tool's output are printed to tell the cases apart.
    for (const auto& c : cases) {
        EXPECT_EQ(Tool(c.arguments, said), c.exitCode) << c.arguments << "\n" << said;
    }
}

}  // namespace
