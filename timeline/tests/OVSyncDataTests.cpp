/*
 * Checks how a sync record passes through its JSON and XML forms, what the readers drop or
 * replace, how links, expanded lists and ignore rules behave, and how a first-version narrative
 * becomes a record. Many of the tests read a small literal and compare whole written objects, so
 * an extra key fails just as a missing one does. The readers take a timeline because it turns old
 * event numbers into ids, and such numbers must be mapped before the read. The first test also
 * hands its output to xmllint and node through temporary files, so both tools must be on the path.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <json/writer.h>

#include "foundation/OVDocumentError.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"
#include "model/tests/ModelTestSupport.h"
#include "template/OVDateRangeProperty.h"
#include "template/OVTemplate.h"
#include "timeline/OVSyncData.h"
#include "timeline/OVSyncItem.h"
#include "timeline/OVTimeline.h"
#include "timeline/tests/TimelineTestSupport.h"

namespace {

// Standard error is joined to standard output, so a tool that is absent or fails shows its own
// message in the failed comparison. The exit status is not looked at, and a pipe that does not
// open gives an empty text.
std::string Shell(const std::string& command)
{
    std::string said;
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[512];
        // A line longer than 511 characters arrives in several pieces, which the appending joins
        // again.
        while (std::fgets(buffer, sizeof buffer, pipe)) {
            said += buffer;
        }
        pclose(pipe);
    }
    // Tools end their output with a newline; dropping it lets "3\n" compare equal to "3". Newlines
    // inside the text stay.
    while (!said.empty() && said.back() == '\n') {
        said.pop_back();
    }
    return said;
}

// Returns the path of a new file holding `text`; the caller removes it. The suffix lets the
// outside tools see a usual file ending.
std::string WriteTemp(const std::string& text, const char* suffix)
{
    std::string path = std::string("/tmp/orvel_syncdataXXXXXX") + suffix;
    // mkstemps overwrites the six X characters in place, so it needs a writable buffer, and it
    // finds them by the length of the suffix: 4 for ".xml", 5 for ".json".
    const int handle = mkstemps(path.data(), static_cast<int>(std::string(suffix).size()));
    EXPECT_GE(handle, 0);
    FILE* file = fdopen(handle, "wb");
    std::fwrite(text.data(), 1, text.size(), file);
    // The stream took over the descriptor in fdopen, so this closes both, and it flushes the text
    // before a tool opens the file by its path.
    std::fclose(file);
    return path;
}

std::string JsonText(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = " ";
    return Json::writeString(builder, value);
}

// An outside item as the connectors make them: an id, a type and a parent.
class TestItem : public OVSyncItem {
public:
    // The three values are members of the base class, so they are set in the body and not in an
    // initializer list. The parent is passed as a plain pointer and not owned; the ignore test
    // declares ancestors first, so they outlive their children.
    TestItem(const std::string& itemId, const std::string& itemType, OVSyncItem* itemParent)
    {
        id = itemId;
        type = itemType;
        parent = itemParent;
    }
    // The writing and tree-changing overrides are empty because the ignore test builds its tree
    // through the parent pointers alone.
    void WriteToXml(OVSyncProject& /*project*/) override {}
    void AddChild(std::unique_ptr<OVSyncItem> /*child*/) override {}
    void InsertChild(std::unique_ptr<OVSyncItem> /*child*/, std::unique_ptr<XmlElement> /*element*/,
                     int32_t /*index*/) override
    {
    }
    void InsertChild(std::unique_ptr<OVSyncItem> /*child*/, int32_t /*index*/) override {}
    std::pair<std::unique_ptr<XmlElement>, std::unique_ptr<OVSyncItem>> RemoveChild(OVSyncItem* /*child*/) override
    {
        return {};
    }
};

// The record in every field, from the JSON fixture, written as XML equals the XML fixture written
// by hand; read back from that, it writes the JSON fixture again. Node and xmllint read what we
// write.
TEST(OVSyncDataForms, EveryFieldThroughJsonXmlAndBack)
{
    OVTimeline timeline;
    const Json::Value fixture = ModelTest::ParseJson(ModelTest::ReadFile(TimelineTest::Fixture("sync_record.json")));
    OVDocumentError error;
    std::unique_ptr<OVSyncData> fromJson = OVSyncData::FromJson(fixture, timeline, error);
    ASSERT_TRUE(fromJson);
    EXPECT_EQ(error.code, 0) << error.message;
    // Compares the whole object, so this holds only while the fixture names every key the writer
    // gives for such a record.
    EXPECT_EQ(fromJson->ToJson(""), fixture);

    const std::string xml = fromJson->ToXml()->ToString(0);
    EXPECT_EQ(xml, ModelTest::ReadFile(TimelineTest::Fixture("sync_record.xml")));
    // The element's text carries no XML declaration, so one is put in front for the file. It
    // states UTF-8, the encoding of the two bytes C3 A9 in the synopsis.
    const std::string xmlPath = WriteTemp("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + xml, ".xml");
    // XPath counts from 1, so Link[1] is the first link. The expression stands in single quotes
    // for the shell, which is why the attribute value uses double ones. The expected text has a
    // bare & and <, which shows that the writer escaped them in a way another parser undoes.
    EXPECT_EQ(
        Shell("xmllint --xpath 'string(/SyncData/EventItemLinks/Link[1]/SyncValues/Property[@Name=\"Synopsis\"])' '" +
              xmlPath + "'"),
        "They meet & talk <quietly> at the caf\xC3\xA9");
    EXPECT_EQ(Shell("xmllint --xpath 'string(/SyncData/ExpandedItemsPerTab/Tab[2]/Item[1])' '" + xmlPath + "'"), "3");
    std::remove(xmlPath.c_str());

    std::unique_ptr<XmlDocument> document = TimelineTest::Element(xml);
    // The second read starts from the XML text and not from the first object, so a field that the
    // XML form lost would be missing from `back`.
    std::unique_ptr<OVSyncData> fromXml = OVSyncData::FromXml(*document->GetRoot(), timeline, error);
    ASSERT_TRUE(fromXml);
    EXPECT_EQ(error.code, 0) << error.message;
    const Json::Value back = fromXml->ToJson("");
    EXPECT_EQ(back, fixture);

    const std::string jsonPath = WriteTemp(JsonText(back), ".json");
    // The script is passed to the shell in single quotes, so it may contain only double quotes
    // itself. With node -e, the first argument after the script is process.argv[1], here the path
    // of the file.
    const std::string script =
        "const r = JSON.parse(require(\"fs\").readFileSync(process.argv[1], \"utf8\"));"
        "console.log([r.links[0].syncValues.Synopsis, r.expandedItemsPerTab[\"-1\"][0],"
        " r.settings.autoIgnoreNonText, r.ignoreItems.length].join(\"|\"))";
    EXPECT_EQ(Shell("node -e '" + script + "' '" + jsonPath + "'"),
              "They meet & talk <quietly> at the caf\xC3\xA9|7|true|2");
    std::remove(jsonPath.c_str());
}

TEST(OVSyncDataForms, RecordWithOnlyAnIdWritesEveryKeyEmpty)
{
    OVTimeline timeline;
    OVDocumentError error;
    std::unique_ptr<OVSyncData> read =
        OVSyncData::FromJson(ModelTest::ParseJson(R"({"uniqueId": "u"})"), timeline, error);
    ASSERT_TRUE(read);
    // A record without settings has none at all, and its written form has no "settings" key, while
    // the other absent members come out as empty values.
    EXPECT_FALSE(read->GetSettings());
    EXPECT_EQ(read->ToJson(""), ModelTest::ParseJson(R"({"uniqueId": "u", "lastProjectPath": "", "ignoreEvents": [],
        "ignoreSubtrees": [], "ignoreItems": [], "links": [], "expandedItemsPerTab": {}})"));
    // A new record and one read from a bare id write the same object, so the defaults of the two
    // ways must be changed together.
    EXPECT_EQ(OVSyncData::Create("u")->ToJson(""), read->ToJson(""));
}

// A later version's members and child elements, at the record and at a link, survive a read and
// a write of their own form.
TEST(OVSyncDataForms, UnknownMembersAndElementsKept)
{
    OVTimeline timeline;
    OVDocumentError error;
    // The unknown member holds a nested object with an integer and a fraction, so keeping it as
    // flat text or rounding its numbers would fail the comparison.
    const Json::Value object = ModelTest::ParseJson(R"({"uniqueId": "u", "future": {"a": [1, 2.5]},
        "links": [{"itemId": "7", "eventId": "E0000000-0000-4000-8000-000000000001", "colour": "red"}]})");
    std::unique_ptr<OVSyncData> read = OVSyncData::FromJson(object, timeline, error);
    ASSERT_TRUE(read);
    const Json::Value written = read->ToJson("");
    EXPECT_EQ(written["future"], object["future"]);
    EXPECT_EQ(written["links"][0]["colour"], "red");

    // The root is called Project here and SyncData in the test of every field, and FromXml reads
    // both. The record's id comes from the Name element.
    std::unique_ptr<XmlDocument> document = TimelineTest::Element(
        "<Project><Future a=\"1\"><Deep>x</Deep></Future><Name>p</Name><EventItemLinks><Link><SyncItemId>7"
        "</SyncItemId><EventGuid>E0000000-0000-4000-8000-000000000001</EventGuid><Colour>red</Colour></Link>"
        "</EventItemLinks></Project>");
    std::unique_ptr<OVSyncData> fromXml = OVSyncData::FromXml(*document->GetRoot(), timeline, error);
    ASSERT_TRUE(fromXml);
    std::unique_ptr<XmlElement> element = fromXml->ToXml();
    const XmlElement* future = element->FindChild("Future");
    ASSERT_TRUE(future);
    // The unknown element comes back with its attribute, its child and the child's text, laid out
    // with the writer's own tabs and line ends.
    EXPECT_EQ(future->ToString(0), "<Future a=\"1\">\n\t<Deep>x</Deep>\n</Future>\n");
    const XmlElement* colour = element->FindChild("EventItemLinks")->FindChild("Link")->FindChild("Colour");
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->GetText(), "red");
    // Written again, nothing grows.
    std::unique_ptr<XmlDocument> again = TimelineTest::Element(element->ToString(0));
    // If the writer put a kept element next to one it writes itself, or added kept ones twice, the
    // second text would be longer than the first.
    EXPECT_EQ(OVSyncData::FromXml(*again->GetRoot(), timeline, error)->ToXml()->ToString(0), element->ToString(0));
}

TEST(OVSyncDataForms, DroppedRecordsAndLinksSayWhy)
{
    OVTimeline timeline;
    // `recordReads` tells two outcomes apart: a record without its id gives null, while a broken
    // link is dropped and the record still reads. In both the error is filled in, so a caller that
    // gets a record may still find a code other than 0. The JSON rows give code 3 and the XML rows
    // code 1.
    struct Case {
        const char* text;
        bool xml;
        bool recordReads;
        int32_t code;
        const char* message;
    };
    const Case cases[] = {
        {R"({"links": []})", false, false, 3, "Sync Data missing uniqueId"},
        {R"({"uniqueId": "u", "links": [{"eventId": "E0000000-0000-4000-8000-000000000001"}]})", false, true, 3,
         "Sync link missing itemId"},
        {R"({"uniqueId": "u", "links": [{"itemId": "7"}]})", false, true, 3, "Sync link missing eventId"},
        {"<Project><LastProjectPath>x</LastProjectPath></Project>", true, false, 1, "OVSyncData missing Name element"},
        {"<Project><Name>u</Name><EventItemLinks><Link><EventGuid>E0000000-0000-4000-8000-000000000001</EventGuid>"
         "</Link></EventItemLinks></Project>",
         true, true, 1, "OVSyncLink missing SyncItemId element"},
        {"<Project><Name>u</Name><EventItemLinks><Link><SyncItemId>7</SyncItemId></Link></EventItemLinks></Project>",
         true, true, 1, "OVSyncLink missing EventId element"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        OVDocumentError error;
        // Declared outside the conditional so that the document, and with it the root element,
        // lives through the read. JSON rows leave it null and do not touch it.
        std::unique_ptr<XmlDocument> document = c.xml ? TimelineTest::Element(c.text) : nullptr;
        std::unique_ptr<OVSyncData> read = c.xml ? OVSyncData::FromXml(*document->GetRoot(), timeline, error)
                                                 : OVSyncData::FromJson(ModelTest::ParseJson(c.text), timeline, error);
        EXPECT_EQ(read != nullptr, c.recordReads);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, c.message);
        if (read) {
            // The rows that give a record hold a single link, the broken one, so dropping it
            // leaves the list empty.
            EXPECT_TRUE(read->GetLinks().empty());
        }
    }
}

TEST(OVSyncDataForms, EmptyNameKeysTheLibraryAndLegacyEventNumbersMatch)
{
    OVTimeline timeline;
    const Guid seven = Guid::NewGuid();
    // The number must be mapped before the read, since FromXml looks it up while reading: both 7s
    // in the markup below become `seven`, one as an ignored event and one as a link's event.
    timeline.MapLegacyObjectId(7, seven);
    std::unique_ptr<XmlDocument> document = TimelineTest::Element(
        "<Project><Name></Name><IgnoreEvents><EventID>7</EventID></IgnoreEvents><EventItemLinks><Link><SyncItemId>a"
        "</SyncItemId><EventId>7</EventId></Link></EventItemLinks></Project>");
    OVDocumentError error;
    std::unique_ptr<OVSyncData> read = OVSyncData::FromXml(*document->GetRoot(), timeline, error);
    ASSERT_TRUE(read);
    // An empty Name is not a missing one. Without the element the record is dropped, as the table
    // of dropped records shows; with an empty one it reads and takes this fixed id.
    EXPECT_EQ(read->GetUniqueId(), "ulysses");
    EXPECT_TRUE(read->IsEventIgnored(seven));
    ASSERT_EQ(read->GetLinks().size(), 1u);
    EXPECT_EQ(read->GetLinks()[0]->GetEventId(), seven);
    // Compares pointers: the search gives the stored link itself and not a copy, so a change made
    // through it changes the record.
    EXPECT_EQ(read->FindLinkByEventId(seven), read->GetLinks()[0]);
}

// A foreign file's tab name that is no number used to end the program; it is left out now.
TEST(OVSyncDataForms, TabNamesThatAreNoNumbersAreLeftOut)
{
    OVTimeline timeline;
    OVDocumentError error;
    std::unique_ptr<OVSyncData> read = OVSyncData::FromJson(
        ModelTest::ParseJson(
            R"({"uniqueId": "u", "expandedItemsPerTab": {"x": ["1"], "3": ["a", "b"], "99999999999": ["2"],
                      "-2": ["c"], " 4": ["d"], "5x": ["e"], "": ["f"]}})"),
        timeline, error);
    ASSERT_TRUE(read);
    EXPECT_EQ(error.code, 0);
    // Only "3" and "-2" are whole numbers that fit. "99999999999" is above 2147483647, " 4" starts
    // with a blank, "5x" has a letter after the digit, and "x" and the empty name have no number.
    // The items under a kept tab stay in their order, and the error code stays 0, so a left-out
    // tab is not reported.
    EXPECT_EQ(read->GetExpandedItemsPerTab(),
              (std::map<int32_t, std::vector<std::string>>{{-2, {"c"}}, {3, {"a", "b"}}}));
}

// A text that gives no id used to be written as "", which reads back as the null id: the file
// changed at every save. It names no event, so it reads as the null id at once.
TEST(OVSyncDataForms, EventIdsThatAreNoIdsReadAsTheNullId)
{
    OVTimeline timeline;
    OVDocumentError error;
    const Json::Value object =
        ModelTest::ParseJson(R"({"uniqueId": "u", "ignoreEvents": ["1", "e0000000-0000-4000-8000-00000000000a"],
        "links": [{"itemId": "7", "eventId": ""}]})");
    std::unique_ptr<OVSyncData> read = OVSyncData::FromJson(object, timeline, error);
    ASSERT_TRUE(read);
    // "1" becomes the null id, and the lower-case text equals the upper-case Guid. The result is a
    // set, so several unreadable texts would end as one null entry.
    EXPECT_EQ(read->GetIgnoredEvents(), (std::set<Guid>{Guid(), Guid("E0000000-0000-4000-8000-00000000000A")}));
    const Json::Value written = read->ToJson("");
    EXPECT_EQ(
        written["ignoreEvents"],
        ModelTest::ParseJson(R"(["00000000-0000-0000-0000-000000000000", "E0000000-0000-4000-8000-00000000000A"])"));
    EXPECT_EQ(written["links"][0]["eventId"], "00000000-0000-0000-0000-000000000000");
    // Reading the written form and writing it again changes nothing, since the null id is now
    // spelled out in full.
    EXPECT_EQ(OVSyncData::FromJson(written, timeline, error)->ToJson(""), written);
}

TEST(OVSyncDataLinks, FirstLinkOfAnItemIsFoundAndRemoved)
{
    std::unique_ptr<OVSyncData> data = OVSyncData::Create("u");
    const Guid first = Guid::NewGuid();
    const Guid second = Guid::NewGuid();
    EXPECT_TRUE(data->CreateLink("7", first));
    // A second link for the same item is accepted and goes to the end. Item ids are therefore not
    // unique among links, and a search by item gives the earlier one.
    EXPECT_TRUE(data->CreateLink("7", second));
    ASSERT_EQ(data->GetLinks().size(), 2u);
    EXPECT_EQ(data->FindLinkByItemId("7")->GetEventId(), first);
    EXPECT_EQ(data->FindLinkByEventId(second), data->GetLinks()[1]);
    // Item ids are compared as text and not as numbers, so "07" is not "7".
    EXPECT_FALSE(data->FindLinkByItemId("07"));
    EXPECT_TRUE(data->RemoveLink("7"));
    ASSERT_EQ(data->GetLinks().size(), 1u);
    EXPECT_EQ(data->GetLinks()[0]->GetEventId(), second);
    // Each call removes one link, so the second call takes the link to `second`, and the third
    // finds nothing and returns false.
    EXPECT_TRUE(data->RemoveLink("7"));
    EXPECT_FALSE(data->RemoveLink("7"));
}

TEST(OVSyncDataLinks, SyncValuesLoseSurroundingBlanks)
{
    std::unique_ptr<OVSyncLink> link = OVSyncLink::Create("7", Guid::NewGuid());
    link->SetSyncValue("Title", "Meeting\r\n");
    link->SetSyncValue("Notes", " \tline one\nline two\n");
    // The blanks are taken off when a single value is read, not when it is set: "Meeting\r\n" is
    // still in the map that GetSyncValues gives. The line break between the two lines of the notes
    // stays.
    EXPECT_EQ(link->GetSyncValue("Title"), "Meeting");
    EXPECT_EQ(link->GetSyncValue("Notes"), "line one\nline two");
    // An absent name gives an empty text, the same as a value of blanks would; the map tells them
    // apart.
    EXPECT_EQ(link->GetSyncValue("Absent"), "");
    EXPECT_EQ(link->GetSyncValues().at("Title"), "Meeting\r\n");
}

TEST(OVSyncDataLinks, RenamedItemStaysIgnoredAndMovesToTheEndOfExpandedLists)
{
    std::unique_ptr<OVSyncData> data = OVSyncData::Create("u");
    data->CreateLink("old", Guid::NewGuid());
    // A second link to the same item shows that a rename changes the first link alone; the other
    // one still says "old" afterwards.
    data->CreateLink("old", Guid::NewGuid());
    data->SetItemIgnored("old", true);
    data->SetSubtreeIgnored("old", true);
    data->SetExpandedItems({"a", "old", "b"}, 0);
    data->SetExpandedItems({"c"}, 1);
    data->RenameItemId("old", "new");
    EXPECT_EQ(data->GetLinks()[0]->GetItemId(), "new");
    EXPECT_EQ(data->GetLinks()[1]->GetItemId(), "old");
    EXPECT_EQ(data->GetIgnoredItems(), (std::set<std::string>{"new"}));
    EXPECT_TRUE(data->IsSubtreeIgnored("new"));
    EXPECT_FALSE(data->IsSubtreeIgnored("old"));
    // The old id is taken out and the new one appended, so {"a", "old", "b"} becomes {"a", "b",
    // "new"}. Tab 1 did not hold the old id and does not gain the new one.
    EXPECT_EQ(data->GetExpandedItemsPerTab(),
              (std::map<int32_t, std::vector<std::string>>{{0, {"a", "b", "new"}}, {1, {"c"}}}));
}

TEST(OVSyncDataIgnores, ByIdByTypeAndByAncestor)
{
    TestItem root("root", "folder", nullptr);
    TestItem chapter("chapter", "folder", &root);
    TestItem scene("scene", "DOCUMENT", &chapter);
    std::unique_ptr<OVSyncData> data = OVSyncData::Create("u");
    // Without settings nothing is ignored by type, so the folder counts like the document.
    EXPECT_FALSE(data->IsItemIgnored(chapter));
    EXPECT_FALSE(data->IsItemIgnored(scene));

    // With the flag on, an item of type "folder" is ignored and one of type "DOCUMENT" is not. The
    // document stays in although its parent is ignored, so ignoring by type does not pass down.
    data->SetSettings(OVSyncSettings::Create({}, "", true));
    EXPECT_TRUE(data->IsItemIgnored(chapter));
    EXPECT_FALSE(data->IsItemIgnored(scene));

    // Switching the flag off again makes the results below depend on the explicit lists alone.
    data->SetSettings(OVSyncSettings::Create({}, "", false));
    data->SetItemIgnored("chapter", true);
    EXPECT_TRUE(data->IsItemIgnored(chapter));
    // An ignored item does not take its children with it; that needs a subtree.
    EXPECT_FALSE(data->IsItemIgnored(scene));
    data->SetItemIgnored("chapter", false);
    // The ignored subtree starts at the scene's grandparent, so the check has to climb past the
    // direct parent, from scene to chapter to root.
    data->SetSubtreeIgnored("root", true);
    EXPECT_TRUE(data->IsItemIgnored(scene));
    data->SetSubtreeIgnored("root", false);
    EXPECT_FALSE(data->IsItemIgnored(scene));
}

// The narrative of the first-version fixture: its link names the imported event, keeps its title
// and gets the start date written in the default range's calendar (15 January 2000 was a Saturday).
TEST(OVSyncDataVersion1, NarrativeBecomesARecordWithItsLinks)
{
    OVDocumentError error;
    std::unique_ptr<XmlDocument> file =
        XmlDocument::Parse(ModelTest::ReadFile(TimelineTest::Fixture("version1.orvelxml")), error);
    ASSERT_TRUE(file);
    std::unique_ptr<OVTimeline> timeline = OVTimeline::FromVersion1Document(*file, "/tmp/old.orvelxml", error);
    ASSERT_TRUE(timeline) << error.message;
    OVSyncData* data = timeline->GetOrCreateSyncData("Draft", false);
    ASSERT_TRUE(data);
    ASSERT_TRUE(data->GetSettings());
    EXPECT_EQ(data->GetSettings()->GetDateFormat(), "%d %b %Y");
    EXPECT_EQ(data->GetSettings()->GetMappedProperties().at("orvelevent"), "title");
    ASSERT_EQ(data->GetLinks().size(), 1u);
    const OVSyncLink& link = *data->GetLinks()[0];
    EXPECT_EQ(link.GetItemId(), "12");
    EXPECT_EQ(link.GetEventId(), timeline->GetLegacyImportGuid(1));
    // Needed beside the comparison above: if the import had lost the event, two null ids could be
    // equal and the comparison would still pass.
    EXPECT_FALSE(link.GetEventId().IsNull());

    const auto* range =
        dynamic_cast<const OVDateRangeProperty*>(timeline->GetMetaTemplate()->GetDefaultRangeProperty());
    // The cast gives null when the default range is not one of dates; stopping here keeps the
    // calendar calls below from using it.
    ASSERT_TRUE(range);
    const OVDate start = range->GetCalendar()->DateFromComponents(1, 2000, 1, 15, 10, 30, 0, OVDatePrecisionSecond);
    // The expected start comes from the same calendar as the record's, so this line checks the
    // moment. The literal text at the end of the test pins the format, which could otherwise
    // change on both sides unnoticed.
    EXPECT_EQ(link.GetSyncValues(), (std::map<std::string, std::string>{
                                        {"orveldate", range->GetCalendar()->FormatDate(start)},
                                        {"orvelevent", "Meeting"},
                                        {"orvellabel", "Plot"},
                                    }));
    EXPECT_EQ(link.GetSyncValue("orveldate"), "Sat 15 Jan 2000 10:30:00");
}

TEST(OVSyncDataVersion1, NarrativesWithoutTheirPartsGiveNoRecord)
{
    OVTimeline timeline;
    const std::string dictionary =
        "<ExportDictionary><DictionaryItem><key>LAST_DATE_FORMAT</key>"
        "<value type=\"string\">%Y</value></DictionaryItem></ExportDictionary>";
    struct Case {
        std::string markup;
        bool reads;
    };
    // The first row has all the parts a record needs, and an empty NarrativeElements is enough.
    // Each later row spoils one of them: no elements, no name, no dictionary, and a dictionary
    // without entries, which is refused like an absent one.
    const Case cases[] = {
        {"<Narrative Name=\"D\">" + dictionary + "<NarrativeElements/></Narrative>", true},
        {"<Narrative Name=\"D\">" + dictionary + "</Narrative>", false},
        {"<Narrative>" + dictionary + "<NarrativeElements/></Narrative>", false},
        {"<Narrative Name=\"D\"><NarrativeElements/></Narrative>", false},
        {"<Narrative Name=\"D\"><ExportDictionary/><NarrativeElements/></Narrative>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        // FromVersion1 takes no error object, so null is the one sign of a refusal. The parsed
        // document is a temporary that lives until the end of this statement, which covers the
        // call.
        std::unique_ptr<OVSyncData> read =
            OVSyncData::FromVersion1(*TimelineTest::Element(c.markup)->GetRoot(), timeline);
        EXPECT_EQ(read != nullptr, c.reads);
    }
}

}  // namespace
