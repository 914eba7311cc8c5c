/*
 * Holds the JSON text of timeline updates, display columns and single JSON values to exact bytes.
 * A table pairs what the writers give with text written out by hand; one test compares the two
 * directly, one does so with the texts built under a comma-decimal locale, and one has Node read
 * the handwritten side. The helpers that write updates and records also compare the two ways of
 * writing, so building such a table entry is a check in itself. The remaining tests cover
 * clearing, freeing event records during the write, deep nesting, the order of value entries, and
 * the compact writer's scalars, keys and numbers.
 */
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "viewmodel/CompactJsonWriter.h"
#include "viewmodel/OVDisplaySettings.h"
#include "viewmodel/OVTimelineUpdates.h"
#include "viewmodel/tests/ViewModelTestSupport.h"

namespace {

// Ids given in lower case: the writer must put them in upper case.
const Guid kLowerA("a0000000-0000-4000-8000-00000000000a");
const Guid kLowerB("b0000000-0000-4000-8000-00000000000b");
const Guid kLowerC("c0000000-0000-4000-8000-00000000000c");
const Guid kLowerD("d0000000-0000-4000-8000-00000000000d");
// Upper-case twins of the ids above, used to build the expected texts. Entity records take their
// id as text, so there these also serve as input; event records take the Guid. The first digit
// runs from A to D, which makes sorted order easy to see.
const std::string kTextA = "A0000000-0000-4000-8000-00000000000A";
const std::string kTextB = "B0000000-0000-4000-8000-00000000000B";
const std::string kTextC = "C0000000-0000-4000-8000-00000000000C";
const std::string kTextD = "D0000000-0000-4000-8000-00000000000D";

// The text ends in one line feed. Code that looks for this text inside a larger one has to take
// that byte off first, as the value entries test does.
std::string WriteCompact(const Json::Value& value)
{
    return CompactJsonWriter().Write(value);
}

// The top level as the view model writes it, before its own keys.
// The update and its records are written two ways: as JSON values then text, and straight to
// text. Both must give the same bytes.
std::string WriteUpdate(const OVTimelineUpdates& updates)
{
    Json::Value root(Json::objectValue);
    // The update's ToJson adds its keys to the object it is given and leaves the class name to the
    // caller, while records write their own "_class" (see WriteRecord).
    root["_class"] = "OVTimelineUpdates";
    updates.ToJson(root);
    const std::string text = WriteCompact(root);
    std::string streamed;
    // The second argument takes further top-level keys; with an empty object the text must hold
    // the update alone and so equal the one above.
    updates.AppendJson(streamed, Json::Value(Json::objectValue));
    // This has to be an EXPECT: the fatal ASSERT macros return without a value and do not compile
    // in a function that returns a string. A mismatch is reported and the caller still gets the
    // text built from JSON values.
    EXPECT_EQ(streamed, text);
    return text;
}

// Works for a type that has ToJson on an object and AppendJson on a string; here event, entity and
// filter records.
template <class Record>
std::string WriteRecord(const Record& record)
{
    Json::Value json(Json::objectValue);
    record.ToJson(json);
    const std::string text = WriteCompact(json);
    std::string streamed;
    record.AppendJson(streamed);
    // A record's AppendJson gives no final line feed, since records sit inside the text of an
    // update. The compact writer does end with one, so it is added before comparing.
    EXPECT_EQ(streamed + "\n", text);
    return text;
}

// Seven lists are present even when empty. The other keys wait for their set flag, apart from
// "lanes", which has no flag and shows up once the map has an entry.
const std::string kEmptyUpdate =
    "{\"_class\":\"OVTimelineUpdates\",\"entityDeletes\":[],\"entityUpdates\":[],\"eventDeletes\":[],"
    "\"eventUpdates\":[],\"expandedParents\":[],\"selectedEvents\":[],\"showMoreNodes\":[]}\n";

// One table entry: text is what the writers gave when the entry was built, expected is the
// handwritten text with its final line feed.
struct Golden {
    const char* name;
    std::string text;
    std::string expected;
};

// Every byte of the texts the page reads, for the shapes whose presence rules are easy to get
// wrong; each text also goes through Node's JSON.parse below.
std::vector<Golden> GoldenTexts()
{
    std::vector<Golden> cases;
    cases.push_back({"no changes: the always-present keys, no lanes", WriteUpdate(OVTimelineUpdates()), kEmptyUpdate});

    {
        OVEventUpdates record;
        record.id = kLowerA;
        // This one flag governs two keys, "dependencies" and "successors". With both collections
        // empty the text still holds {} and [].
        record.dependenciesDirty = true;
        cases.push_back(
            {"dependencies flag without any: both keys, empty", WriteRecord(record),
             "{\"_class\":\"OVEventUpdates\",\"dependencies\":{},\"id\":\"" + kTextA + "\",\"successors\":[]}\n"});
        // The record is reused with its flag still raised. C is given before B and comes out after
        // it, because dependencies are ordered by id; the successors D, B stay in the order given.
        record.dependencies = {{kLowerC, true}, {kLowerB, false}};
        record.successors = {kLowerD, kLowerB};
        cases.push_back({"dependencies by id, successors in the event's order", WriteRecord(record),
                         "{\"_class\":\"OVEventUpdates\",\"dependencies\":{\"" + kTextB + "\":false,\"" + kTextC +
                             "\":true},\"id\":\"" + kTextA + "\",\"successors\":[\"" + kTextD + "\",\"" + kTextB +
                             "\"]}\n"});
    }
    {
        OVEventUpdates record;
        record.id = kLowerA;
        // startTS has a value but its flag stays down, so the 3 must not appear. Raising
        // endTSDirty alone brings out two keys, "endTS" and "precision".
        record.startTS = 3;
        record.endTS = -7;
        record.precision = 5;
        record.endTSDirty = true;
        cases.push_back({"only the end changed: precision comes with it", WriteRecord(record),
                         "{\"_class\":\"OVEventUpdates\",\"endTS\":-7,\"id\":\"" + kTextA + "\",\"precision\":5}\n"});
    }
    {
        OVFilterUpdates filter;
        // Scope and value hold the same word, so a suffix put on the wrong field would show:
        // "scope" becomes "Title: " and "value" stays "Title". The empty negate is still written,
        // as "".
        filter.scope = "Title";
        filter.negate = "";
        filter.value = "Title";
        filter.logic = "AND";
        filter.uniqueId = "u1";
        cases.push_back({"filter scope gets a colon and a space, value unchanged", WriteRecord(filter),
                         "{\"_class\":\"OVFilterUpdates\",\"logic\":\"AND\",\"negate\":\"\",\"scope\":\"Title: \","
                         "\"uniqueId\":\"u1\",\"value\":\"Title\"}\n"});
    }
    {
        // Keys added in an order far from the byte order; "_class" (0x5F) sorts before every
        // lower-case key and after every upper-case one.
        OVTimelineUpdates updates;
        updates.timelineType = "date";
        updates.timelineTypeSet = true;
        updates.name = "Caf\xC3\xA9 \"1\" \\ \n\t\x01";
        updates.nameSet = true;
        updates.unitScale = 0.25;
        updates.unitScaleSet = true;
        updates.maxUnitScale = 1.5e9;
        updates.maxUnitScaleSet = true;
        updates.minUnitScale = 0.0001;
        updates.minUnitScaleSet = true;
        // This is -(2^53 - 1). A double holds whole numbers up to that size exactly, so Node can
        // read it and write back the same digits.
        updates.startPixel = -9007199254740991;
        updates.startPixelSet = true;
        // A false value is written too: the set flag decides whether the key is present, not the
        // value.
        updates.positiveOnly = false;
        updates.positiveOnlySet = true;
        updates.laneTypeName = "None";
        updates.laneTypeNameSet = true;
        // Lanes are ordered by id, so the default Guid, whose text is all zeros, moves ahead of B
        // although it was added second.
        updates.lanes = {{kLowerB, false}, {Guid(), true}};
        // Each pair is lane id, then node id. This list and selectedEvents keep the order given (B
        // before A, C before A), while the two delete sets below are sorted: D, A is written as A,
        // D.
        updates.showMoreNodes = {{kLowerB, kLowerD}, {kLowerA, kLowerC}};
        updates.selectedEvents = {kLowerC, kLowerA};
        updates.entityDeletes = {kLowerD, kLowerA};
        updates.eventDeletes = {kLowerC, kLowerB};
        // The fields are id, name, timestamp, scale, so -12 is the timestamp and 2.5 the scale.
        // The second bookmark's scale of 1 is written without a decimal point.
        updates.bookmarks.push_back({kLowerA, "Z", -12, 2.5});
        updates.bookmarks.push_back({kLowerB, "a", 4, 1});
        updates.bookmarksSet = true;
        // The flag is raised with no filter added, which must give "filters":[] and not leave the
        // key out.
        updates.filtersSet = true;
        // 62135596800 does not fit in 32 bits, hence the explicit 64-bit type. The calendar is a
        // plain JSON object, and its keys are sorted too: dayNameFormat, added second, is written
        // first.
        updates.calendar["zeroDateTS"] = Json::Int64(62135596800);
        updates.calendar["dayNameFormat"] = "%A";
        updates.calendarSet = true;
        cases.push_back(
            {"every top-level key in byte order, lists in their own order", WriteUpdate(updates),
             "{\"_class\":\"OVTimelineUpdates\",\"bookmarks\":[{\"_class\":\"OVBookmarkUpdates\",\"id\":\"" + kTextA +
                 "\",\"name\":\"Z\",\"scale\":2.5,\"timestamp\":-12},{\"_class\":\"OVBookmarkUpdates\",\"id\":\"" +
                 kTextB +
                 "\",\"name\":\"a\",\"scale\":1,\"timestamp\":4}],\"calendar\":{\"dayNameFormat\":\"%A\","
                 "\"zeroDateTS\":"
                 "62135596800},\"entityDeletes\":[\"" +
                 kTextA + "\",\"" + kTextD + "\"],\"entityUpdates\":[],\"eventDeletes\":[\"" + kTextB + "\",\"" +
                 kTextC +
                 "\"],\"eventUpdates\":[],\"expandedParents\":[],\"filters\":[],\"laneTypeName\":\"None\",\"lanes\":{"
                 "\"00000000-0000-0000-0000-000000000000\":true,\"" +
                 kTextB +
                 "\":false},\"maxUnitScale\":1500000000,\"minUnitScale\":0.0001,\"name\":\"Caf\xC3\xA9 \\\"1\\\" \\\\ "
                 "\\n\\t\\u0001\",\"positiveOnly\":false,\"selectedEvents\":[\"" +
                 kTextC + "\",\"" + kTextA + "\"],\"showMoreNodes\":[{\"laneId\":\"" + kTextB + "\",\"nodeId\":\"" +
                 kTextD + "\"},{\"laneId\":\"" + kTextA + "\",\"nodeId\":\"" + kTextC +
                 "\"}],\"startPixel\":-9007199254740991,\"timelineType\":\"date\",\"unitScale\":0.25}\n"});
    }
    {
        // Children nest under their parent with an empty "childDeletes" at each level;
        // ids of "childDeletes" and "relDeletes" come sorted, whatever the hash order.
        OVEventUpdates root;
        root.id = kLowerA;
        root.childrenDirty = true;
        root.childDeletes = {kLowerD, kLowerB, kLowerC};
        // Indexing childUpdates creates the child under its key but the record's own id field is
        // still unset, so the code assigns it separately. The text takes "id" from that field.
        OVEventUpdates& child = root.childUpdates[kLowerC];
        child.id = kLowerC;
        child.childrenDirty = true;
        OVEventUpdates& grandchild = child.childUpdates[kLowerD];
        grandchild.id = kLowerD;
        grandchild.title = "T";
        // The grandchild's childrenDirty stays down, so its text has neither "childDeletes" nor
        // "childUpdates", unlike the two levels above it.
        grandchild.titleDirty = true;
        // B is added after C and must be written before it. B is also in root.childDeletes: an id
        // present in both collections is written in both.
        OVEventUpdates& other = root.childUpdates[kLowerB];
        other.id = kLowerB;
        other.isFaded = true;
        other.isFadedDirty = true;
        cases.push_back(
            {"children by id, deletions sorted", WriteRecord(root),
             "{\"_class\":\"OVEventUpdates\",\"childDeletes\":[\"" + kTextB + "\",\"" + kTextC + "\",\"" + kTextD +
                 "\"],\"childUpdates\":[{\"_class\":\"OVEventUpdates\",\"id\":\"" + kTextB +
                 "\",\"isFaded\":true},{\"_class\":\"OVEventUpdates\",\"childDeletes\":[],\"childUpdates\":[{"
                 "\"_class\":\"OVEventUpdates\",\"id\":\"" +
                 kTextD + "\",\"title\":\"T\"}],\"id\":\"" + kTextC + "\"}],\"id\":\"" + kTextA + "\"}\n"});

        OVEntityUpdates entity;
        entity.id = kTextD;
        entity.relationshipsDirty = true;
        // A and C are in the updates and in the deletions at once. The writer does not reconcile
        // the two; both ids are written in both places.
        entity.relUpdates = {{kLowerC, "Lead"}, {kLowerA, "Witness"}};
        entity.relDeletes = {kLowerC, kLowerB, kLowerA};
        cases.push_back({"entity relationships: updates by event id, deletions sorted", WriteRecord(entity),
                         "{\"_class\":\"OVEntityUpdates\",\"id\":\"" + kTextD + "\",\"relDeletes\":[\"" + kTextA +
                             "\",\"" + kTextB + "\",\"" + kTextC + "\"],\"relUpdates\":{\"" + kTextA +
                             "\":\"Witness\",\"" + kTextC + "\":\"Lead\"}}\n"});
    }
    {
        OVEventUpdates record;
        record.id = kLowerB;
        // Raises the flags of the whole record, so the fields below need no flag lines. What is
        // left unassigned still has to appear: empty child lists, dependencies and successors, and
        // "isFaded":false.
        record.MarkAllDirty();
        record.title = "Event";
        record.displayId = "1.2";
        record.startTS = 10;
        record.endTS = 15;
        record.precision = 8;
        record.maxScale = -1;
        record.dateString = "10 - 15";
        record.durationString = "5";
        record.valueUpdates = {{"Notes", "n"}, {"Cost", "3.5"}};
        record.color = "";
        record.priority = 500;
        record.filterResult = 2;
        // Slashes are written bare and the percent escape stays as given; the writer does not
        // touch either.
        record.imagePath = "orvel-app://localfiles/%2Fa.png";
        record.fullImagePath = "/a.png";
        // An attachment or a link is given as title, then path. In the text "path" comes first,
        // since keys are in byte order.
        record.attachments = {{"Doc", "/f/doc.pdf"}};
        record.links = {{"Web", "https://x.example/a.png"}};
        record.tags = {"who?", "b"};
        OVRelationshipUpdates relationship;
        relationship.entityId = kLowerD;
        relationship.entityName = "Ada";
        relationship.role = "Lead";
        relationship.icon = "person";
        relationship.color = "red";
        relationship.age = "3 old";
        relationship.shortAge = "3";
        // 0.5 is exact in a float, so widening it to double leaves "0.5". A value such as 0.1f
        // would come out as 0.10000000149011612, as the scalar test shows.
        relationship.percent = 0.5f;
        record.relationships = {relationship};
        cases.push_back(
            {"a whole event record", WriteRecord(record),
             "{\"_class\":\"OVEventUpdates\",\"attachments\":[{\"path\":\"/f/doc.pdf\",\"title\":\"Doc\"}],"
             "\"childDeletes\":[],\"childUpdates\":[],\"color\":\"\",\"dateString\":\"10 - 15\",\"dependencies\":{},"
             "\"displayId\":\"1.2\",\"durationString\":\"5\",\"endTS\":15,\"filterResult\":2,\"fullImagePath\":\"/"
             "a.png\",\"id\":\"" +
                 kTextB +
                 "\",\"imagePath\":\"orvel-app://localfiles/%2Fa.png\",\"isFaded\":false,\"links\":[{\"path\":\"https:/"
                 "/x.example/a.png\",\"title\":\"Web\"}],\"maxScale\":-1,\"precision\":8,\"priority\":500,"
                 "\"relationships\":[{\"_class\":\"OVRelationshipUpdates\",\"age\":\"3 old\",\"color\":\"red\","
                 "\"entityId\":\"" +
                 kTextD +
                 "\",\"entityName\":\"Ada\",\"icon\":\"person\",\"percent\":0.5,\"role\":\"Lead\",\"shortAge\":\"3\"}],"
                 "\"startTS\":10,\"successors\":[],\"tags\":[\"who?\",\"b\"],\"title\":\"Event\",\"valueUpdates\":{"
                 "\"Cost\":\"3.5\",\"Notes\":\"n\"}}\n"});
    }
    {
        // Columns the user switched off stay stored but are not listed.
        OVDisplaySettings settings;
        // A column is id, name, show, type. Only Notes has show set, so Tags and image are
        // dropped, and the right column becomes an empty list while its key stays.
        settings.moreInfoLeftColumn = {{kTextB, "Notes", true, "text"}, {"", "Tags", false, "tags"}};
        settings.moreInfoRightColumn = {{"", "image", false, "image"}};
        // Indexing the root gives a reference, so ToJson fills the nested object in place. The
        // layout, skin, size and other settings in the expected text are not set here: they are
        // the defaults of OVDisplaySettings, and changing a default changes this text.
        Json::Value root(Json::objectValue);
        root["displayTemplate"] = Json::Value(Json::objectValue);
        settings.ToJson(root["displayTemplate"]);
        cases.push_back({"display columns with show false left out", WriteCompact(root),
                         "{\"displayTemplate\":{\"layout\":\"cascade\",\"moreInfoLeftColumn\":[{\"id\":\"" + kTextB +
                             "\",\"name\":\"Notes\",\"show\":true,\"type\":\"text\"}],\"moreInfoRightColumn\":[],"
                             "\"permanentExpandEvents\":false,\"scrollingBehaviour\":\"bounce\",\"showDependencies\":"
                             "true,\"showDurationInTitle\":false,\"showEventDate\":true,\"showEventId\":true,"
                             "\"showTodayLine\":false,\"size\":100,\"skin\":\"dark\"}}\n"});
    }
    return cases;
}

TEST(OVTimelineUpdates, GoldenTexts)
{
    for (const Golden& golden : GoldenTexts()) {
        // Adds the case name to a failure message, as the checks below sit on one line for the
        // whole table.
        SCOPED_TRACE(golden.name);
        EXPECT_EQ(golden.text, golden.expected);
    }
}

// The same bytes do not depend on the process locale (the suite also runs under a comma-decimal
// one; here it is forced when the machine has it).
TEST(OVTimelineUpdates, GoldenTextsUnderCommaDecimalLocale)
{
    // Copied into a string at once: the pointer setlocale returns may refer to storage that the
    // next call overwrites.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // A null result means the locale could not be set and the old one is still in force, so the
    // skip has nothing to restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    }
    // The table must be built while the locale is switched, because that is when the writers run.
    // Number formatting that follows the locale would turn 0.25 into 0,25 here.
    const std::vector<Golden> cases = GoldenTexts();
    // Put back before the comparisons, so later tests in the same process start from the locale
    // this one found.
    std::setlocale(LC_ALL, previous.c_str());
    for (const Golden& golden : cases) {
        SCOPED_TRACE(golden.name);
        EXPECT_EQ(golden.text, golden.expected);
    }
}

// Node's own JSON.parse reads every golden text, finds its keys in byte order and exactly one
// line feed at the end, and writes back the same text.
TEST(OVTimelineUpdates, GoldenTextsReadByNode)
{
    if (!ViewModelTest::NodeAvailable()) {
        GTEST_SKIP() << "node is not installed";
    }
    const std::vector<Golden> cases = GoldenTexts();
    std::vector<std::string> texts;
    for (const Golden& golden : cases) {
        // Node is given the handwritten texts, not the written ones, so this test checks that the
        // expectations themselves are well-formed and in key order.
        texts.push_back(golden.expected);
    }
    const std::vector<ViewModelTest::NodeReading> readings = ViewModelTest::ReadWithNode(texts, ORVEL_SOURCE_DIR);
    // Fatal on purpose: the loop indexes readings by the position of the case, and a short result
    // would be read past its end.
    ASSERT_EQ(readings.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_TRUE(readings[i].parsed);
        EXPECT_TRUE(readings[i].oneFinalLineFeed);
        EXPECT_TRUE(readings[i].keysSorted);
        // The text Node writes back has no final line feed, so one is added before comparing.
        EXPECT_EQ(readings[i].text + "\n", cases[i].expected);
    }
}

// Clearing forgets every collection and set flag; the values behind the flags stay but are not
// written, so the next update is the empty one until something is set again.
TEST(OVTimelineUpdates, ClearLeavesTheEmptyUpdate)
{
    OVTimelineUpdates updates;
    updates.name = "Kept";
    updates.nameSet = true;
    // The record is created by indexing and gets just an id. It is enough to fill the collection,
    // which is what Clear has to empty.
    updates.entityUpdates[kLowerA].id = kTextA;
    updates.entityDeletes.insert(kLowerB);
    updates.eventUpdates[kLowerC].id = kLowerC;
    updates.eventDeletes.insert(kLowerD);
    updates.lanes[kLowerA] = true;
    updates.showMoreNodes.push_back({kLowerA, kLowerB});
    updates.expandedParents.push_back({kLowerA, kLowerB});
    updates.selectedEvents.push_back(kLowerA);
    updates.bookmarks.push_back({kLowerA, "b", 1, 1});
    updates.filters.push_back({"Tag", "", "x", "AND", "1"});
    updates.calendar["hoursInDay"] = 24;
    updates.timelineType = "integer";
    updates.startPixel = 5;
    updates.unitScale = 2;
    updates.minUnitScale = 1;
    updates.maxUnitScale = 3;
    updates.laneTypeName = "Person";
    // Raises the remaining set flags, so that a flag left standing by Clear would put its key back
    // into the text. positiveOnly itself is not assigned; its flag alone is enough for that.
    updates.calendarSet = updates.timelineTypeSet = updates.bookmarksSet = updates.filtersSet = true;
    updates.startPixelSet = updates.unitScaleSet = updates.positiveOnlySet = true;
    updates.minUnitScaleSet = updates.maxUnitScaleSet = updates.laneTypeNameSet = true;
    // Shows that the setup did change the text; without this the comparison after Clear could pass
    // on an update that was empty all along.
    ASSERT_NE(WriteUpdate(updates), kEmptyUpdate);

    updates.Clear();
    EXPECT_EQ(WriteUpdate(updates), kEmptyUpdate);
    EXPECT_EQ(updates.name, "Kept");
    EXPECT_EQ(updates.startPixel, 5);

    // Raising the flag again brings back the old name. Code that reuses a cleared update must
    // therefore assign the value as well as raise its flag, or it sends the earlier one.
    updates.nameSet = true;
    EXPECT_NE(WriteUpdate(updates).find("\"name\":\"Kept\""), std::string::npos);
}

// The update written with each event record freed as soon as it is written: the same bytes as
// the plain writer (itself held to the JSON values' text), no event record left, and everything
// else as it was. The large case passes the writer's one-megabyte chunks to a drain.
TEST(OVTimelineUpdates, EventRecordsFreedAsTheyAreWrittenGiveTheSameText)
{
    // fill puts records into a fresh update, so the cases share no state.
    struct Case {
        const char* name;
        std::function<void(OVTimelineUpdates&)> fill;
    };
    const Case cases[] = {
        {"no event records",
         [](OVTimelineUpdates& updates) {
             updates.entityUpdates[kLowerA].id = kTextA;
             updates.entityUpdates[kLowerA].name = "Ann";
             updates.entityUpdates[kLowerA].nameDirty = true;
             updates.eventDeletes.insert(kLowerB);
         }},
        {"one event record",
         [](OVTimelineUpdates& updates) {
             OVEventUpdates& record = updates.eventUpdates[kLowerC];
             record.id = kLowerC;
             record.color = "#112233";
             record.colorDirty = true;
         }},
        {"records with children, values and the rest",
         [](OVTimelineUpdates& updates) {
             updates.name = "Plot";
             updates.nameSet = true;
             // The ids are given out of order, and each record has values, a dependency and a
             // successor, so that freeing has nested collections to release.
             for (const Guid& id : {kLowerD, kLowerA, kLowerC}) {
                 OVEventUpdates& record = updates.eventUpdates[id];
                 record.id = id;
                 record.valueUpdates = {{"Done", "Yes"}, {"Notes", "a \"quoted\" note"}};
                 record.valueUpdatesDirty = true;
                 record.dependencies[kLowerB] = true;
                 record.successors.push_back(kLowerB);
                 record.dependenciesDirty = true;
             }
             OVEventUpdates& child = updates.eventUpdates[kLowerA].childUpdates[kLowerB];
             child.id = kLowerB;
             child.title = "Child";
             child.titleDirty = true;
             updates.eventUpdates[kLowerA].childDeletes.insert(kLowerD);
             // Needed for the child and the deletion above to be written at all; without the flag
             // this case would not exercise nested records.
             updates.eventUpdates[kLowerA].childrenDirty = true;
             updates.entityUpdates[kLowerB].id = kTextB;
             updates.entityDeletes.insert(kLowerC);
             updates.selectedEvents = {kLowerA, kLowerD};
         }},
        {"records over several chunks",
         [](OVTimelineUpdates& updates) {
             // 600 titles of 5000 bytes make 3,000,000 bytes, more than two full one-megabyte
             // chunks, so the drain has to be called more than once.
             for (int i = 0; i < 600; ++i) {
                 char text[40];
                 // The text is 36 characters plus the terminator and fits in 40. Counting from 1
                 // keeps the first id, 00000001-..., apart from the all-zero one.
                 std::snprintf(text, sizeof text, "%08X-0000-4000-8000-000000000000", i + 1);
                 const Guid id(text);
                 OVEventUpdates& record = updates.eventUpdates[id];
                 record.id = id;
                 // The letter changes from record to record, going round after 26, so a chunk
                 // lost, doubled or out of place changes the text.
                 record.title = std::string(5000, static_cast<char>('a' + i % 26));
                 record.titleDirty = true;
             }
         }},
    };
    Json::Value extras(Json::objectValue);
    extras["todos"] = Json::Value(Json::arrayValue);
    extras["suggestions"] = Json::Value(Json::arrayValue);
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        OVTimelineUpdates updates;
        item.fill(updates);
        // Called for the check inside it, which holds the plain writer to the JSON values; the
        // returned text is not needed. That makes the plain text below a sound reference.
        WriteUpdate(updates);
        std::string expected;
        updates.AppendJson(expected, extras);

        // The freeing writer empties the event records of the update it is called on, so it works
        // on a copy and the original stays for the comparison further down.
        OVTimelineUpdates freed = updates;
        std::string drained;
        std::string text;
        // The drain takes over the bytes and empties the chunk. The full text is then the drained
        // part followed by whatever is left in text; for a small update the drained part may be
        // empty.
        freed.AppendJsonFreeingEvents(text, extras, [&drained](std::string& chunk) {
            drained += chunk;
            chunk.clear();
        });
        EXPECT_EQ(drained + text, expected);
        EXPECT_TRUE(freed.eventUpdates.empty());

        // What freed should now equal: the original without its event records. The two are
        // compared through their text, so a change to the deletions, entities, selection or name
        // would show.
        OVTimelineUpdates rest = updates;
        rest.eventUpdates.clear();
        std::string restText;
        rest.AppendJson(restText, extras);
        std::string freedText;
        freed.AppendJson(freedText, extras);
        EXPECT_EQ(freedText, restText);
    }
}

// Events may nest far deeper than the call stack reaches: writing and destroying such a record
// tree must not recurse per level.
TEST(OVTimelineUpdates, DeeplyNestedRecords)
{
    constexpr int kDepth = 20000;
    std::string text;
    {
        OVTimelineUpdates updates;
        // The pointer moves down one level per step. Each step adds to the map of the newest
        // record and leaves the maps above alone, so the record pointed to stays in place.
        OVEventUpdates* record = &updates.eventUpdates[kLowerA];
        record->id = kLowerA;
        for (int level = 1; level < kDepth; ++level) {
            // Raised on each parent before going down, as a child is written only when its parent
            // has this flag. The deepest record does not get it.
            record->childrenDirty = true;
            record = &record->childUpdates[kLowerB];
            record->id = kLowerB;
        }
        record->title = "deepest";
        record->titleDirty = true;
        text = WriteUpdate(updates);
        // Clearing here destroys the whole nested tree at once, which is the destruction half of
        // this test.
        updates.Clear();
        EXPECT_TRUE(updates.eventUpdates.empty());
    }
    size_t levels = 0;
    // Counts the key once per record that has children. The top-level list is named "eventUpdates"
    // and does not match.
    for (size_t at = text.find("\"childUpdates\":["); at != std::string::npos;
         at = text.find("\"childUpdates\":[", at + 1)) {
        ++levels;
    }
    // Of 20000 records in a single chain, all but the deepest have a child, which gives 19999
    // keys.
    EXPECT_EQ(levels, static_cast<size_t>(kDepth - 1));
    EXPECT_NE(text.find("\"id\":\"" + kTextB + "\",\"title\":\"deepest\"}]"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
}

// A record's value entries are kept in one sorted array: after any run of assignments they must
// read as a map of the same assignments reads (names in byte order, the last text of a name
// kept, an initializer list keeping the first of two equal names), and write the key order
// the JSON library's own object gives.
TEST(OVTimelineUpdates, ValueEntriesReadAsAMapOfTheSameAssignments)
{
    using Assignments = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* name;
        Assignments assignments;
    };
    // Traced for "overwritten": b is set to 1, 3 and 6, a to 2 and 4, c to 5, so the entries must
    // read a=4, b=6, c=5.
    const std::vector<Case> cases = {
        {"in order", {{"Complete", "Yes"}, {"Summary", "No"}, {"Tension", "12"}}},
        {"reversed", {{"Tension", "12"}, {"Summary", "No"}, {"Complete", "Yes"}}},
        {"overwritten", {{"b", "1"}, {"a", "2"}, {"b", "3"}, {"a", "4"}, {"c", "5"}, {"b", "6"}}},
        {"prefixes and the empty name", {{"ab", "1"}, {"a", "2"}, {"", "3"}, {"abc", "4"}, {"a", "5"}}},
        // Bytes above 0x7F come after every ASCII byte; "Z" before "a".
        {"bytes above 0x7F", {{"\xc3\xa9t\xc3\xa9", "1"}, {"zeta", "2"}, {"Z", "3"}, {"a", "4"}, {"\x7f", "5"}}},
        {"a long text", {{"Notes", std::string(100, 'n')}, {"Cost", "3.5"}, {"Notes", "short"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OVEventUpdates record;
        record.id = kLowerA;
        record.valueUpdatesDirty = true;
        std::map<std::string, std::string> expected;
        for (const auto& [name, text] : c.assignments) {
            record.valueUpdates[name] = text;
            expected[name] = text;
        }
        // Copied out by iteration, so the comparison covers the order of the entries as well as
        // their content.
        const Assignments held(record.valueUpdates.begin(), record.valueUpdates.end());
        EXPECT_EQ(held, Assignments(expected.begin(), expected.end()));
        EXPECT_EQ(record.valueUpdates.size(), expected.size());
        // WriteRecord holds the text writer to the JSON library's object, whose keys are in its
        // own byte order.
        const std::string text = WriteRecord(record);
        Json::Value values(Json::objectValue);
        for (const auto& [name, value] : expected) {
            values[name] = value;
        }
        std::string object = WriteCompact(values);
        // Takes off the writer's final line feed, so the object can be looked for inside the
        // record's text.
        object.pop_back();
        // "valueUpdates" sorts after "_class" and "id", the other keys here, so the object is
        // followed directly by the record's closing brace.
        EXPECT_NE(text.find("\"valueUpdates\":" + object + "}"), std::string::npos) << text;
    }

    // Unlike assignment by name, a list keeps the first of two equal names: the result is a=x,
    // b=first, the same as std::map gives.
    OVValueUpdates listed = {{"b", "first"}, {"a", "x"}, {"b", "second"}};
    const std::map<std::string, std::string> mapped = {{"b", "first"}, {"a", "x"}, {"b", "second"}};
    EXPECT_EQ(Assignments(listed.begin(), listed.end()), Assignments(mapped.begin(), mapped.end()));
    // Assigning a list replaces what was held; a and b must be gone, not merged with c.
    listed = {{"c", "1"}};
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    EXPECT_EQ(Assignments(listed.begin(), listed.end()), (Assignments{{"c", "1"}}));
}

TEST(CompactJsonWriter, Scalars)
{
    struct Case {
        Json::Value value;
        const char* expected;
    };
    // Doubles are written with the fewest digits that read back as the same value: plain digits
    // from 1e-6 up to just below 1e21, an exponent outside that range. Whole values drop the point
    // (3.0 gives 3), -0.0 gives 0, and NaN and infinity give null. The string with a zero byte
    // needs its length of 3, since a plain literal would end at that byte.
    const Case cases[] = {
        {Json::Value(), "null"},
        {Json::Value(true), "true"},
        {Json::Value(Json::Int64(std::numeric_limits<int64_t>::min())), "-9223372036854775808"},
        {Json::Value(Json::UInt64(std::numeric_limits<uint64_t>::max())), "18446744073709551615"},
        {Json::Value(0.1), "0.1"},
        {Json::Value(-2.5), "-2.5"},
        {Json::Value(3.0), "3"},
        {Json::Value(-0.0), "0"},
        {Json::Value(1.5e9), "1500000000"},
        {Json::Value(1e20), "100000000000000000000"},
        {Json::Value(1e21), "1e+21"},
        {Json::Value(-1.25e22), "-1.25e+22"},
        {Json::Value(0.000001), "0.000001"},
        {Json::Value(1e-7), "1e-7"},
        {Json::Value(1.23e-18), "1.23e-18"},
        {Json::Value(123456.789), "123456.789"},
        {Json::Value(5e-324), "5e-324"},
        {Json::Value(1.7976931348623157e308), "1.7976931348623157e+308"},
        {Json::Value(static_cast<double>(0.1f)), "0.10000000149011612"},
        {Json::Value(std::nan("")), "null"},
        {Json::Value(std::numeric_limits<double>::infinity()), "null"},
        {Json::Value(std::string("a\0b", 3)), "\"a\\u0000b\""},
        {Json::Value("\x1f\x7f\xE2\x80\xA8/"), "\"\\u001f\x7f\xE2\x80\xA8/\""},
        {Json::Value(Json::objectValue), "{}"},
        {Json::Value(Json::arrayValue), "[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(WriteCompact(c.value), std::string(c.expected) + "\n");
        // jsoncpp reads back the same value (NaN and infinity excepted: JSON has no text for them).
        const Json::Value back = ViewModelTest::ParseJson(WriteCompact(c.value));
        // Compared as doubles because the type may change on the way: 3.0 is written as 3 and read
        // back as an integer. -0.0 passes as well, since it equals 0.
        if (c.value.isDouble()) {
            if (std::isfinite(c.value.asDouble())) {
                EXPECT_EQ(back.asDouble(), c.value.asDouble());
            }
        } else {
            EXPECT_EQ(back, c.value);
        }
    }
}

TEST(CompactJsonWriter, ContainersAndKeyOrder)
{
    // The keys are chosen to tell byte order from alphabetical order: B (0x42), _ (0x5F), then the
    // two starting with a, where the quote (0x22) comes before 0xC3, and last b (0x62).
    Json::Value value(Json::objectValue);
    value["b"] = 1;
    value["B"] = 2;
    value["_"] = Json::Value(Json::arrayValue);
    value["_"].append(Json::Value(Json::objectValue));
    value["_"].append(Json::Value(Json::arrayValue));
    // Index 1 is the empty array appended second, so the list becomes [{},["x"]] and shows an
    // empty and a filled container side by side.
    value["_"][1].append("x");
    value["a\xC3\xA9"] = "y";
    value["a\"q"] = Json::Value();
    EXPECT_EQ(WriteCompact(value), "{\"B\":2,\"_\":[{},[\"x\"]],\"a\\\"q\":null,\"a\xC3\xA9\":\"y\",\"b\":1}\n");
}

}  // namespace

namespace {

// Node writes back every number exactly as the writer did: the layout is the page engine's.
TEST(CompactJsonWriter, NumbersReadBackByNode)
{
    if (!ViewModelTest::NodeAvailable()) {
        GTEST_SKIP() << "node is not installed";
    }
    // Several values sit near the points where the layout changes: 9.5e20 stays in plain digits
    // and 1e21 does not; 1e-6 is plain, while 0.07e-5, which is 7e-7, takes an exponent. The last
    // literal is 2^53 + 1, which a double cannot hold, so it is already rounded to
    // 9007199254740992 here.
    const double numbers[] = {0.1,     -2.5,     3.0,      1.5e9,   1e20,     1e21,    -1.25e22,          0.000001,
                              1e-7,    1.23e-18, 123456.7, 5e-324,  1e308,    1 / 3.0, 2.0 / 3e10,        4.35,
                              0.07e-5, 1e-6,     9.5e20,   123e-20, 86400.25, -1e-10,  9007199254740993.0};
    Json::Value array(Json::arrayValue);
    for (double number : numbers) {
        array.append(number);
    }
    const std::string text = WriteCompact(array);
    const auto readings = ViewModelTest::ReadWithNode({text}, ORVEL_SOURCE_DIR);
    // Fatal, because the next line reads the first element.
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_EQ(readings[0].text + "\n", text);
}

}  // namespace
