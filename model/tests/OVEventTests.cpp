/*
 * Checks the event model: reading from JSON and XML, writing back, nesting under parents, colour,
 * tags, change notices, children and the factory. Most tests feed short text to a reader through a
 * fake timeline and then inspect the event or the error object. A failed read gives no event and
 * sets a code, 3 for JSON and 4 for XML, while a repaired read leaves the code at 0 and adds a
 * line to the details. Parents are named by Id in the input and become links only when the
 * timeline resolves them, after the events have been kept.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "foundation/OVDocumentError.h"
#include "foundation/UndoManager.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"
#include "model/OVAttachment.h"
#include "model/OVEntity.h"
#include "model/OVEvent.h"
#include "model/OVExternalLink.h"
#include "model/OVRelationship.h"
#include "model/tests/EntityTestSupport.h"
#include "model/tests/FileTestSupport.h"
#include "model/tests/ModelTestSupport.h"
#include "template/OVNamedColor.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeValue.h"
#include "template/OVRole.h"

using ModelTest::EventJson;
using ModelTest::FakeTimeline;
using ModelTest::ParseJson;
using ModelTest::ParseXml;

namespace {

// Reads with no document path or working folder and as file version 1, for tests in which files
// play no part.
std::unique_ptr<OVEvent> ReadEventJson(FakeTimeline& timeline, const Json::Value& object, OVDocumentError& error)
{
    return OVEvent::FromJson(object, timeline, "", "", 1, error);
}

std::string XmlEvent(const std::string& inner)
{
    return "<Event>" + inner + "</Event>";
}

// A valid range value for XML cases that are about something else, since the reader refuses an
// event with no RangeValues element. It refers to its range property by name.
const char* const kXmlRange =
    "<RangeValues><RangeValue><RangeProperty>Chapter</RangeProperty><Position><Value>5</Value></Position>"
    "<Span><Value>2</Value></Span></RangeValue></RangeValues>";

TEST(OVEventJson, PriorityTitleAndColour)
{
    struct Case {
        const char* members;
        int32_t priority;
        const char* title;
        const char* color;
    };
    // Priority is clamped to 1 through 1000, so -5 reads as 1 and 1001 as 1000, and an absent
    // priority reads as 500. A colour Guid matches in either letter case, and one the timeline
    // does not know falls back to the colour with the smallest sort order.
    const Case kCases[] = {
        {R"("priority": 0)", 1, "No title", "Blue"},
        {R"("priority": -5)", 1, "No title", "Blue"},
        {R"("priority": 1001)", 1000, "No title", "Blue"},
        {R"("priority": 1000, "title": "T")", 1000, "T", "Blue"},
        {R"("color": "C0000000-0000-4000-8000-000000000001")", 500, "No title", "Red"},
        {R"("color": "c0000000-0000-4000-8000-000000000001")", 500, "No title", "Red"},
        // Blue has the smaller sort order although Red comes first by Guid.
        {R"("color": "C0000000-0000-4000-8000-0000000000FF")", 500, "No title", "Blue"},
    };
    FakeTimeline timeline;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.members);
        OVDocumentError error;
        auto event = ReadEventJson(timeline, EventJson(c.members), error);
        ASSERT_TRUE(event) << error.message;
        EXPECT_EQ(event->GetPriority(), c.priority);
        EXPECT_EQ(event->GetTitle(), c.title);
        ASSERT_TRUE(event->GetColor());
        EXPECT_EQ(event->GetColor()->GetName(), c.color);
        // None of the cases names a range value; the one counted here comes from the text
        // EventJson wraps around the members.
        EXPECT_EQ(event->GetRangeValues().size(), 1u);
    }
}

// The plain reader and the one that makes the event shared from the start read alike.
using EventReader = std::shared_ptr<OVEvent> (*)(const Json::Value&, OVTimelineLookup&, const std::string&,
                                                 const std::string&, int32_t, OVDocumentError&);
struct NamedEventReader {
    const char* name;
    EventReader read;
};
// Both entries share one signature so that a test can loop over them. The plain reader's
// unique_ptr is moved into a shared_ptr, and a failed read stays null through that change.
const NamedEventReader kEventReaders[] = {
    {"plain",
     [](const Json::Value& object, OVTimelineLookup& timeline, const std::string& documentPath,
        const std::string& workingFolder, int32_t fileVersion, OVDocumentError& error) {
         return std::shared_ptr<OVEvent>(
             OVEvent::FromJson(object, timeline, documentPath, workingFolder, fileVersion, error));
     }},
    {"shared", &OVEvent::SharedFromJson},
};

TEST(OVEventJson, Failures)
{
    struct Case {
        const char* json;
        const char* message;
    };
    // The first two cases also have an empty rangeValues array, yet the guid message is expected:
    // the guid is checked before the range values. The later cases have a good guid and so reach
    // the next checks.
    const Case kCases[] = {
        {R"({"rangeValues": []})", "Event does not have guid"},
        {R"({"guid": "", "rangeValues": []})", "Event does not have valid guid"},
        {R"({"guid": "E0000000-0000-4000-8000-000000000001"})", "Event does not have range value"},
        {R"({"guid": "E0000000-0000-4000-8000-000000000001", "rangeValues": []})", "Event does not have valid value"},
        {R"({"guid": "E0000000-0000-4000-8000-000000000001", "rangeValues": [{"position": "x"}]})",
         "Event has an invalid range value"},
    };
    FakeTimeline timeline;
    for (const NamedEventReader& reader : kEventReaders) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(reader.name) + " " + c.json);
            // A new error for each read, so a code or message left by one case cannot satisfy the
            // next.
            OVDocumentError error;
            EXPECT_FALSE(reader.read(ParseJson(c.json), timeline, "", "", 1, error));
            EXPECT_EQ(error.code, 3);
            EXPECT_EQ(error.message, c.message);
        }
    }
}

TEST(OVEventJson, TagsTakeTheTimelineSpelling)
{
    struct Case {
        std::vector<std::string> timelineTags;
        std::vector<std::string> expected;
    };
    // Three spellings of one tag collapse into a single entry. With no tags in the timeline the
    // first spelling in the file, "Act", is kept; when the timeline already has "act", that
    // spelling wins.
    const Case kCases[] = {{{}, {"Act"}}, {{"act"}, {"act"}}};
    for (const Case& c : kCases) {
        FakeTimeline timeline;
        timeline.tags = c.timelineTags;
        OVDocumentError error;
        auto event = ReadEventJson(timeline, EventJson(R"("tags": ["Act", "act", "ACT"])"), error);
        ASSERT_TRUE(event);
        EXPECT_EQ(event->GetTags(), c.expected);
    }
}

TEST(OVEventJson, RepeatedKeysKeepTheLastInKeyOrder)
{
    // Values and range values are keyed by property and range property: a key the file repeats
    // keeps its last entry, and each collection reads back in key order.
    const Json::Value object = ParseJson(R"({"guid": "E0000000-0000-4000-8000-000000000001",
        "values": [{"property": "B0000000-0000-4000-8000-000000000002", "value": "b"},
                   {"property": "B0000000-0000-4000-8000-000000000001", "value": "a"},
                   {"property": "B0000000-0000-4000-8000-000000000002", "value": "c"}],
        "rangeValues": [{"rangeProperty": "A0000000-0000-4000-8000-000000000001", "position": 5, "span": 2},
                        {"rangeProperty": "A0000000-0000-4000-8000-000000000001", "position": 9, "span": 1}]})");
    // Filling a map from the same JSON gives the expected result: the third entry overwrites the
    // first, leaving "a" under the Guid ending in 1 and "c" under the one ending in 2.
    std::map<Guid, std::string> expectedValues;
    for (const Json::Value& value : object["values"]) {
        expectedValues[Guid(value["property"].asString())] = value["value"].asString();
    }
    FakeTimeline timeline;
    OVDocumentError error;
    auto event = ReadEventJson(timeline, object, error);
    ASSERT_TRUE(event) << error.message;
    std::map<Guid, std::string> readValues;
    // Ids are noted in the order the event gives them, because a map built from them would sort
    // them and hide a wrong order.
    std::vector<Guid> order;
    for (const auto& [id, value] : event->GetValues()) {
        readValues[id] = value->GetValue().GetValue();
        order.push_back(id);
    }
    EXPECT_EQ(readValues, expectedValues);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    // A repeated key must not be visited twice; the sorted check alone would let equal neighbours
    // pass.
    EXPECT_EQ(order.size(), expectedValues.size());
    ASSERT_EQ(event->GetRangeValues().size(), 1u);
    EXPECT_EQ(event->GetRangeValue(Guid("A0000000-0000-4000-8000-000000000001"))->GetPosition()->GetValue(), 9);
}

TEST(OVEventJson, WriterKeepsUnknownMembersAndDropsAbsentOnes)
{
    FakeTimeline timeline;
    OVDocumentError error;
    // The parent named here is not in the timeline and nothing is resolved, so the event has no
    // parent link and the writer leaves the member out. The unknown futureMember has to survive as
    // it was read.
    auto event = ReadEventJson(
        timeline, EventJson(R"("futureMember": {"x": [1]}, "parent": "E0000000-0000-4000-8000-0000000000FF",
                                       "color": "C0000000-0000-4000-8000-000000000001")"),
        error);
    ASSERT_TRUE(event);
    Json::Value written = event->ToJson("");
    EXPECT_EQ(written["futureMember"], ParseJson(R"({"x": [1]})"));
    EXPECT_FALSE(written.isMember("parent"));
    EXPECT_FALSE(written.isMember("image"));
    EXPECT_EQ(written["color"].asString(), ModelTest::kRed.ToString());
    EXPECT_EQ(written["priority"].asInt(), 500);
    EXPECT_EQ(written["rangeValues"][0]["position"], event->GetRangeValues().begin()->second->ToJson("")["position"]);

    OVDocumentError again;
    auto reread = ReadEventJson(timeline, written, again);
    ASSERT_TRUE(reread);
    // Writing what was read back must give the same JSON, so repeated saves do not drift.
    EXPECT_EQ(reread->ToJson(""), written);
}

TEST(OVEventJson, NonTextValueLoadsEmptyWithItsLine)
{
    FakeTimeline timeline;
    OVDocumentError error;
    auto event = ReadEventJson(
        timeline, ParseJson(ModelTest::ReadFile(std::string(ORVEL_FIXTURES) + "/non_text_value.json")), error);
    ASSERT_TRUE(event) << error.message;
    // Emptying a value is a repair and not a failure: the code stays 0, the note goes to the
    // details, and the other value is untouched.
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(error.details, std::vector<std::string>{"Value that is not text has been emptied"});
    ASSERT_EQ(event->GetValues().size(), 2u);
    EXPECT_EQ(event->GetValue(ModelTest::kNotes)->GetValue().GetValue(), "");
    EXPECT_EQ(event->GetValue(ModelTest::kDone)->GetValue().GetValue(), "1");
}

// Every member of the fixture differs from its default, so a member the reader drops or reads
// under another key shows here; a file written again from the event could not tell.
void ExpectEveryMemberRead(EventReader read)
{
    // The fixture also names files, so this read is given a document path and a working folder,
    // unlike the calls that go through ReadEventJson.
    FileTest::RecordingPlatform platform;
    EntityTest::EntityTimeline timeline;
    const Guid ada("EE000000-0000-4000-8000-000000000001");
    // The entity is put in the timeline before the read, and the relationship is later looked up
    // under this same Id.
    timeline.KeepEntity(
        OVEntity_Auto::Create(timeline.GetMetaTemplate()->GetType(EntityTest::kPerson), 0, ada, "Ada", "", "", "red"));
    OVDocumentError error;
    std::shared_ptr<OVEvent> event =
        read(ParseJson(ModelTest::ReadFile(std::string(ORVEL_FIXTURES) + "/every_member_event.json")), timeline,
             "/tmp/w/story.orvelzip", "/tmp/w", 2, error);
    ASSERT_TRUE(event) << error.message;
    EXPECT_EQ(error.code, 0);
    EXPECT_TRUE(error.details.empty());

    EXPECT_EQ(event->GetId(), Guid("E0000000-0000-4000-8000-000000000042"));
    EXPECT_EQ(event->GetTitle(), "The harbour at dawn");
    EXPECT_EQ(event->GetDisplayId(), "2.1");
    // Red, although Green has the smallest sort order.
    ASSERT_TRUE(event->GetColor());
    EXPECT_EQ(event->GetColor()->GetId(), ModelTest::kRed);
    EXPECT_TRUE(event->GetLockedInPlace());
    EXPECT_EQ(event->GetPriority(), 42);
    // The named parent is available as a Guid straight after the read, before any resolving has
    // made it a link.
    EXPECT_EQ(event->GetParentGuid(), Guid("E0000000-0000-4000-8000-000000000007"));

    ASSERT_EQ(event->GetRelationships().size(), 1u);
    const OVRelationship* relationship = event->GetRelationship(ada);
    ASSERT_TRUE(relationship);
    ASSERT_TRUE(relationship->GetRole());
    EXPECT_EQ(relationship->GetRole()->GetId(), EntityTest::kWitness);
    EXPECT_EQ(relationship->GetPercentAllocated(), 40.0f);

    ASSERT_EQ(event->GetValues().size(), 2u);
    EXPECT_EQ(event->GetValue(ModelTest::kNotes)->GetValue().GetValue(), "Fog over the water");
    // This value is itself a Guid in text form and is expected back as stored, not turned into a
    // name.
    EXPECT_EQ(event->GetValue(ModelTest::kStage)->GetValue().GetValue(), "0A000000-0000-4000-8000-000000000001");

    ASSERT_EQ(event->GetRangeValues().size(), 1u);
    const OVRangeValue* chapter = event->GetRangeValue(ModelTest::kChapter);
    ASSERT_TRUE(chapter);
    EXPECT_EQ(chapter->GetPosition()->GetValue(), 7);
    // Checks the span through the end it leads to: position 7 and end 10 lie 3 apart, so a span
    // that was dropped would show here.
    EXPECT_EQ(chapter->GetEndPosition()->GetValue(), 10);

    EXPECT_EQ(event->GetTags(), (std::vector<std::string>{"Harbour", "Night"}));

    ASSERT_EQ(event->GetExternalLinks().size(), 1u);
    const OVExternalLink* link = event->GetExternalLinks()[0];
    EXPECT_EQ(link->GetId(), Guid("1A000000-0000-4000-8000-000000000001"));
    EXPECT_EQ(link->GetAbsolutePath(), "https://tides.example/harbour");
    EXPECT_EQ(link->GetTitle(), "Tide table");
    EXPECT_EQ(link->GetCaption(), "Spring tides");

    ASSERT_EQ(event->GetAttachments().size(), 1u);
    const OVAttachment* attachment = event->GetAttachments()[0];
    EXPECT_EQ(attachment->GetId(), Guid("1B000000-0000-4000-8000-000000000001"));
    EXPECT_EQ(attachment->GetFilename(), "log.txt");
    EXPECT_EQ(attachment->GetTitle(), "Harbour log");
    EXPECT_EQ(attachment->GetCaption(), "Kept by the harbour master");

    const OVAttachment* image = event->GetImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetId(), Guid("1C000000-0000-4000-8000-000000000001"));
    EXPECT_EQ(image->GetFilename(), "dawn.png");
    EXPECT_EQ(image->GetTitle(), "Dawn");
    EXPECT_EQ(image->GetCaption(), "From the lighthouse");
}

TEST(OVEventJson, EveryMemberIsRead)
{
    // Both readers must give the same event, member for member, so a member added to one and
    // forgotten in the other fails under that reader's name.
    for (const NamedEventReader& reader : kEventReaders) {
        SCOPED_TRACE(reader.name);
        ExpectEveryMemberRead(reader.read);
    }
}

TEST(OVEventXml, Failures)
{
    struct Case {
        std::string markup;
        const char* message;
    };
    const std::string guid = "<GUID>E0000000-0000-4000-8000-000000000001</GUID>";
    // Each case spoils one thing and keeps the rest valid, so only one check can refuse it. XML is
    // stricter here than JSON: an unknown colour name refuses the event, where an unknown colour
    // Guid in JSON falls back to a default.
    const Case kCases[] = {
        {XmlEvent("<Color>Red</Color>" + guid + kXmlRange), "OVEvent missing Title element"},
        {XmlEvent("<Title>T</Title>" + guid + kXmlRange), "OVEvent missing Color element"},
        {XmlEvent("<Title>T</Title><Color>Green</Color>" + guid + kXmlRange),
         "OVEvent contains non-existent Color element"},
        {XmlEvent("<Title>T</Title><Color>Red</Color>" + std::string(kXmlRange)),
         "OVEvent missing Guid and Id element"},
        {XmlEvent("<Title>T</Title><Color>Red</Color>" + guid), "OVEvent missing rangeValues element"},
        {XmlEvent("<Title>T</Title><Color>Red</Color>" + guid +
                  "<RangeValues><RangeValue><RangeProperty>Nowhere</RangeProperty></RangeValue></RangeValues>"),
         "OVEvent contains invalid RangeValue element"},
        {XmlEvent("<Title>T</Title><Color>Red</Color>" + guid + "<Values><Value><Value>x</Value></Value></Values>" +
                  kXmlRange),
         "OVEvent contains invalid Value element"},
    };
    FakeTimeline timeline;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.markup);
        OVDocumentError error;
        // The parsed document is a temporary that lives until the end of this full expression, so
        // the root stays valid for the whole call.
        EXPECT_FALSE(OVEvent::FromXml(*ParseXml(c.markup)->GetRoot(), timeline, "", "", 2, error));
        EXPECT_EQ(error.code, 4);
        EXPECT_EQ(error.message, c.message);
    }
}

TEST(OVEventXml, ReadsFieldsAndAcceptsEmptyRangeValues)
{
    FakeTimeline timeline;
    OVDocumentError error;
    // An empty RangeValues element is accepted, although leaving the element out is refused and an
    // empty array in JSON is refused too. Priority 0 is raised to 1, and the tags "a" and "A"
    // count as one, with the first spelling kept.
    auto document = ParseXml(XmlEvent(
        "<Title>T</Title><Color>Red</Color><GUID>E0000000-0000-4000-8000-000000000001</GUID><Priority>0</Priority>"
        "<LockedInPlace>1</LockedInPlace><RangeValues/>"
        "<Values><Value><Value>x</Value><Property>Deleted property</Property></Value></Values>"
        "<Tags><Tag>a</Tag><Tag>A</Tag></Tags>"));
    auto event = OVEvent::FromXml(*document->GetRoot(), timeline, "", "", 2, error);
    ASSERT_TRUE(event) << error.message;
    EXPECT_EQ(event->GetColor()->GetName(), "Red");
    EXPECT_EQ(event->GetPriority(), 1);
    EXPECT_TRUE(event->GetLockedInPlace());
    EXPECT_TRUE(event->GetRangeValues().empty());
    // A value of a property the template lost is dropped alone, and said so.
    EXPECT_TRUE(event->GetValues().empty());
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(error.details, std::vector<std::string>{"Value for an unknown property has been removed"});
    EXPECT_EQ(event->GetTags(), std::vector<std::string>{"a"});
}

TEST(OVEventXml, NumberedParentsNestAfterResolving)
{
    FakeTimeline timeline;
    // Adds the required title, colour and range value, then hands the event to the timeline. The
    // raw pointer that comes back stays usable because the timeline now owns the event.
    auto read = [&](const std::string& inner) {
        OVDocumentError error;
        auto event =
            OVEvent::FromXml(*ParseXml(XmlEvent("<Title>T</Title><Color>Red</Color>" + inner + kXmlRange))->GetRoot(),
                             timeline, "", "", 2, error);
        EXPECT_TRUE(event) << error.message;
        return timeline.Keep(std::move(event));
    };
    // This event has a number but no GUID, so the reader gives it a new Guid and the timeline
    // notes which Guid stands for 7. The child below names its parent by that number.
    OVEvent* numbered = read("<Id>7</Id>");
    OVEvent* child = read("<GUID>E0000000-0000-4000-8000-000000000001</GUID><Parent>7</Parent>");
    // Parent 0 means no parent: the event stays at the top level and adds no line to the details.
    OVEvent* orphan = read("<GUID>E0000000-0000-4000-8000-000000000002</GUID><Parent>0</Parent>");
    EXPECT_FALSE(numbered->GetId().IsNull());
    EXPECT_EQ(timeline.GetLegacyObjectGuid(7), numbered->GetId());
    OVDocumentError error;
    // The links tested below do not exist until this call; it must come after all three events
    // have been kept.
    timeline.ResolveAll(error);
    EXPECT_EQ(child->GetParent(), numbered);
    EXPECT_EQ(numbered->GetChild(child->GetId()), child);
    EXPECT_EQ(orphan->GetParent(), nullptr);
    EXPECT_TRUE(error.details.empty());
}

TEST(OVEventXml, WriterOrderAndReadBack)
{
    FakeTimeline timeline;
    OVDocumentError error;
    // The ampersand in the title has to be escaped on writing, which the lint and the read back
    // would both reveal.
    auto event = ReadEventJson(timeline, EventJson(R"("title": "A & B", "tags": ["x"], "priority": 7,
        "values": [{"property": "B0000000-0000-4000-8000-000000000001", "value": "note"}])"),
                               error);
    ASSERT_TRUE(event);
    EXPECT_EQ(ModelTest::XmlLint(event->ToXml("")), "");
    auto element = event->ToXml("");
    std::vector<std::string> names;
    for (const auto& child : element->GetChildren()) {
        names.push_back(child->GetName());
    }
    // Relationships and ExternalLinks are written even though the members given name none, while
    // an absent image has no element at all.
    EXPECT_EQ(names, (std::vector<std::string>{"Title", "Color", "GUID", "DisplayId", "Priority", "LockedInPlace",
                                               "Relationships", "Values", "RangeValues", "Tags", "ExternalLinks"}));
    auto reread = OVEvent::FromXml(*element, timeline, "", "", 2, error);
    ASSERT_TRUE(reread) << error.message;
    // The event began as JSON and came back through XML, so comparing the two as JSON also shows
    // that both readers fill the same members.
    EXPECT_EQ(reread->ToJson(""), event->ToJson(""));
}

TEST(OVEventParent, TwoEventLoopBecomesATree)
{
    FakeTimeline timeline;
    OVDocumentError error;
    for (const Json::Value& object :
         ParseJson(ModelTest::ReadFile(std::string(ORVEL_FIXTURES) + "/parent_cycle.json"))) {
        timeline.Keep(ReadEventJson(timeline, object, error));
    }
    timeline.ResolveAll(error);
    OVEvent* a = timeline.GetEvent(Guid("E0000000-0000-4000-8000-00000000000A"));
    OVEvent* b = timeline.GetEvent(Guid("E0000000-0000-4000-8000-00000000000B"));
    ASSERT_TRUE(a && b);
    // Only one link of the loop is cut. The event ending in A resolves first and gets its parent;
    // the link from B would then close the loop, so B goes to the top level and one line is added
    // to the details.
    EXPECT_EQ(a->GetParent(), b);
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_EQ(b->GetChildren().size(), 1u);
    EXPECT_TRUE(a->GetChildren().empty());
    EXPECT_EQ(error.details, std::vector<std::string>{"Event in a parent loop has been moved to the top level"});
    // The test runs upwards only: A lies below B, so it descends from B, but B does not descend
    // from A.
    EXPECT_TRUE(a->IsOrDescendsFrom(b->GetId()));
    EXPECT_FALSE(b->IsOrDescendsFrom(a->GetId()));
}

TEST(OVEventParent, DeepChainsResolveInEitherFileOrder)
{
    // Guid order top-down makes every ancestor walk long, bottom-up every descendant walk: the
    // loop test must stay short both ways.
    constexpr int kDepth = 20000;
    // Zero padding makes the Guid order equal to the number order; 19999 ends in 000000019999. The
    // text takes 36 characters and a terminator, so it fits the buffer of 40.
    auto idOf = [](int i) {
        char text[40];
        std::snprintf(text, sizeof text, "E0000000-0000-4000-8000-%012d", i);
        return std::string(text);
    };
    for (const bool topDown : {true, false}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        FakeTimeline timeline;
        OVDocumentError error;
        for (int i = 0; i < kDepth; ++i) {
            Json::Value object = EventJson("");
            object["guid"] = idOf(i);
            // Top-down, event i hangs under i - 1 and the root is 0; bottom-up, it hangs under i +
            // 1 and the root is 19999. The range test below leaves the root without a parent.
            const int parent = topDown ? i - 1 : i + 1;
            if (parent >= 0 && parent < kDepth) {
                object["parent"] = idOf(parent);
            }
            timeline.Keep(ReadEventJson(timeline, object, error));
        }
        timeline.ResolveAll(error);
        EXPECT_TRUE(error.details.empty());
        int depth = 0;
        // Starts at the deepest event and climbs to the root. Counting 20000 steps proves that the
        // chain is whole, with no link cut as a supposed loop.
        for (const OVEvent* step = timeline.GetEvent(Guid(idOf(topDown ? kDepth - 1 : 0))); step;
             step = step->GetParent()) {
            ++depth;
        }
        EXPECT_EQ(depth, kDepth);
    }
}

TEST(OVEventParent, LoopsAreCutWhereAnAncestorWalkFindsThem)
{
    // Each pair an event and the parent its file names (digits for ids). Events resolve in Guid
    // order; the expected parents come from walking up the links made so far, a model apart from
    // the reader's two-way loop test.
    const char* const kCases[] = {"11",       "12 22",    "12 21",    "12 23 31",   "13 32 21",
                                  "12 23 34", "43 32 21", "21 12 33", "12 13 14 41"};
    auto idOf = [](char digit) { return std::string("E0000000-0000-4000-8000-00000000000") + digit; };
    for (const std::string text : kCases) {
        SCOPED_TRACE(text);
        std::map<char, char> named;
        // Each pair takes three characters with its space, so "12 23" gives 1 under 2 and 2 under
        // 3. A repeated event keeps its last pair: "12 13 14 41" leaves 1 under 4 and 4 under 1.
        for (size_t i = 0; i + 1 < text.size(); i += 3) {
            named[text[i]] = text[i + 1];
        }
        std::map<char, char> expected;
        size_t loops = 0;
        // The map visits events by digit, which is also their Guid order, however the case lists
        // them. For "12 23 31", 1 goes under 2 and 2 under 3; then 3 asks for 1, the walk runs 1,
        // 2, 3 and meets the event itself, so 3 becomes a root and one loop is counted.
        for (const auto& [event, parent] : named) {
            bool closes = false;
            // The count test matters: reading expected[step] for an event not yet handled would
            // insert an entry for it. The walk ends because loops have been kept out of the
            // expected links so far.
            for (char step = parent; step != 0; step = expected.count(step) ? expected[step] : 0) {
                if (step == event) {
                    closes = true;
                    break;
                }
            }
            loops += closes ? 1 : 0;
            // A parent that no pair describes, such as 1 in "43 32 21", also leaves the event at
            // the top level but is not counted as a loop.
            expected[event] = closes || !named.count(parent) ? 0 : parent;
        }

        FakeTimeline timeline;
        OVDocumentError error;
        for (const auto& [event, parent] : named) {
            Json::Value object = EventJson("");
            object["guid"] = idOf(event);
            object["parent"] = idOf(parent);
            timeline.Keep(ReadEventJson(timeline, object, error));
        }
        timeline.ResolveAll(error);
        for (const auto& [event, parent] : expected) {
            const OVEvent* read = timeline.GetEvent(Guid(idOf(event)));
            ASSERT_TRUE(read);
            // A null Guid stands for no parent on both sides, so top-level events are compared in
            // the same way as nested ones.
            EXPECT_EQ(read->GetParent() ? read->GetParent()->GetId() : Guid(), parent ? Guid(idOf(parent)) : Guid())
                << "event " << event;
        }
        // One line for each loop cut and none for an unknown parent. "21 12 33" has two: the pair
        // 1 and 2, and 3 naming itself.
        EXPECT_EQ(error.details.size(), loops);
    }
}

TEST(OVEventParent, UnknownParentStaysTopLevel)
{
    FakeTimeline timeline;
    OVDocumentError error;
    OVEvent* event =
        timeline.Keep(ReadEventJson(timeline, EventJson(R"("parent": "E0000000-0000-4000-8000-0000000000FF")"), error));
    timeline.ResolveAll(error);
    EXPECT_EQ(event->GetParent(), nullptr);
    EXPECT_TRUE(error.details.empty());
}

TEST(OVEventColour, AnEventWithoutColourIsWritten)
{
    FakeTimeline timeline;
    OVDocumentError error;
    auto event = ReadEventJson(timeline, EventJson(""), error);
    ASSERT_TRUE(event);
    // From here the three outputs differ: JSON leaves the member out, XML writes the fallback
    // colour because its reader refuses an event without one, and the page gets an empty string.
    event->SetColor(nullptr);

    Json::Value written = event->ToJson("");
    EXPECT_FALSE(written.isMember("color"));
    auto reread = ReadEventJson(timeline, written, error);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->GetColor()->GetName(), "Blue");

    EXPECT_EQ(event->ToXml("")->FindChild("Color")->GetText(), "Blue");
    Json::Value page(Json::objectValue);
    event->ToUIJson(page, nullptr, false, false, false);
    EXPECT_EQ(page["color"], Json::Value(""));

    // Built apart from any timeline: nothing to stand in for the colour.
    std::vector<std::unique_ptr<OVRangeValue>> ranges;
    ranges.push_back(
        timeline.GetMetaTemplate()->GetRangeProperty(ModelTest::kChapter)->CreateRangeValueFromValues(1, 0));
    // This event does not come from a reader and is given no timeline, so no fallback colour can
    // be found. The XML still has its Color element, but with empty text.
    auto bare = OVEvent_Auto::Create(nullptr, false, nullptr, false, 500, Guid::NewGuid(), "Bare", "", {}, {},
                                     std::move(ranges), {});
    EXPECT_EQ(bare->ToXml("")->FindChild("Color")->GetText(), "");
    EXPECT_FALSE(bare->ToJson("").isMember("color"));
}

TEST(OVEventTags, CompareIgnoringCase)
{
    FakeTimeline timeline;
    OVDocumentError error;
    auto event = ReadEventJson(timeline, EventJson(R"("tags": ["draft"])"), error);
    UndoManager undo;
    undo.EnableRecording();
    event->SetUndoManager(&undo);
    event->AddTag("Draft");
    EXPECT_EQ(event->GetTags(), std::vector<std::string>{"draft"});
    // Adding a tag that differs only in letter case changes nothing, so it must not leave an undo
    // step either.
    EXPECT_FALSE(undo.CanUndo());
    EXPECT_TRUE(event->HasTag("DRAFT"));
    event->RemoveTag("DRAFT");
    EXPECT_TRUE(event->GetTags().empty());
    EXPECT_EQ(undo.GetUndoName(), "Remove Tag");
}

TEST(OVEventObservation, RangeValueMovesReachObserversAsField11)
{
    FakeTimeline timeline;
    OVDocumentError error;
    // Keeps the kind of every notice in order, so a test can see both how many arrived and for
    // which field.
    struct Log : ChangeListener {
        void DidChange(void*, int32_t kind) override { kinds.push_back(kind); }
        void ObjectDestroyed(void*) override {}
        std::vector<int32_t> kinds;
    };
    // Both forms of range value, each read with the event.
    const std::string kDateValue =
        R"("rangeValues": [{"rangeProperty": "DA7E0000-0000-4000-8000-000000000001",
            "position": {"precision": "day", "timestamp": 63663206400}, "span": {"days": 2}}])";
    // Runs the same edits on a chapter value and on a date value. The empty text stands for the
    // default event, whose only range value is the chapter.
    for (const auto& [members, property] :
         {std::pair{std::string(), ModelTest::kChapter}, {kDateValue, ModelTest::kWhen}}) {
        SCOPED_TRACE(property.ToString());
        // The date event is built from its own text, so its single range value is the date and no
        // chapter is present beside it.
        const Json::Value json =
            members.empty() ? EventJson("")
                            : ParseJson(R"({"guid": "E0000000-0000-4000-8000-000000000002", )" + members + "}");
        auto read = ReadEventJson(timeline, json, error);
        ASSERT_TRUE(read) << error.message;
        Log log;
        // The listener is attached to the event, while the edits below are made on the range
        // value; the notices arrive only if the value reports its moves to its event.
        read->AddListener(&log, OVEvent_Auto::kRangeValues);
        OVRangeValue* value = read->GetRangeValue(property);
        ASSERT_TRUE(value);
        // Span and position are made by the value's own range property, so these lines fit both
        // forms. Each setter must give exactly one notice.
        value->SetSpan(value->GetRangeProperty()->SpanFromValue(9));
        value->SetPosition(value->GetRangeProperty()->PositionFromValue(3, 5));
        EXPECT_EQ(log.kinds, (std::vector<int32_t>{OVEvent_Auto::kRangeValues, OVEvent_Auto::kRangeValues}));
        // The log is declared after the event and is therefore destroyed first, so it must be off
        // the listener list before this pass ends.
        read->RemoveListener(&log);
    }

    auto event = ReadEventJson(timeline, EventJson(""), error);
    OVRangeValue* value = event->GetRangeValue(ModelTest::kChapter);

    // Without an undo manager nothing keeps a removed value alive: the event must forget it.
    event->RemoveRangeValue(value);
    EXPECT_TRUE(event->GetRangeValues().empty());
    // Destroying the event after the removal checks that it no longer holds the value it gave up.
    // The local pointer must not be used after the removal.
    event.reset();
}

// Children are looked up, walked and replaced as a std::map of Id to child would be (kept here as
// the model), through a seeded mix of adds, replacements and removals, and each undo puts back
// the children as they were before its step.
TEST(OVEventChildren, ReadAsAMapOfTheSameStepsAndUndoRestoresEachStep)
{
    OVEvent::ReactionSuspension suspension;
    auto make = [](const Guid& id) {
        // The factory needs no timeline, which keeps these events to an Id and their links.
        return OVEvent_Auto::Create(nullptr, false, nullptr, false, 500, id, "E", "", {}, {}, {}, {});
    };
    auto parent = make(Guid::NewGuid());
    UndoManager undo;
    undo.EnableRecording();
    parent->SetUndoManager(&undo);
    // Ids apart in the first byte, in the last byte only, and twins sharing an Id.
    std::vector<std::unique_ptr<OVEvent>> children;
    // Makes 24 Ids and a twin for every fourth one, which gives 30 events. For i = 1 the first
    // byte is 25 and the last is 5B in hex. A twin is another object with the same Id, so adding
    // it replaces the one already linked.
    for (int i = 0; i < 24; ++i) {
        char text[37];
        std::snprintf(text, sizeof(text), "%02X000000-0000-4000-8000-0000000000%02X", (i * 37) % 256, (i * 91) % 256);
        children.push_back(make(Guid(text)));
        if (i % 4 == 0) {
            children.push_back(make(Guid(text)));
        }
    }
    using Snapshot = std::vector<std::pair<Guid, OVEvent*>>;
    // Copies the children in the order the event gives them, so comparing with a copy of the map
    // checks order as well as content.
    auto read = [&parent] { return Snapshot(parent->GetChildren().begin(), parent->GetChildren().end()); };
    std::map<Guid, OVEvent*> model;
    std::vector<Snapshot> before;
    // A fixed seed repeats the same sequence on every run, so a failing step number can be
    // reproduced.
    std::mt19937 random(36);
    for (int step = 0; step < 400; ++step) {
        OVEvent* child = children[random() % children.size()].get();
        // Taken before the step, since this is the state that undoing it has to bring back.
        const Snapshot was = read();
        const bool removing = random() % 3 == 0;
        // A removal of an absent child records nothing; every add records a step.
        if (!removing || model.count(child->GetId()) != 0) {
            before.push_back(was);
        }
        if (removing) {
            parent->RemoveChild(child);
            // Removal goes by Id and not by object: asking to remove one twin also removes the
            // other if that is the one linked.
            model.erase(child->GetId());
        } else {
            parent->AddChild(child);
            model[child->GetId()] = child;
        }
        ASSERT_EQ(read(), Snapshot(model.begin(), model.end())) << "step " << step;
        // Probes every event made, linked or not, so absent Ids are checked too: they must give
        // null and a count of 0. For a linked Id, the pointer tells which twin is in place.
        for (const auto& probe : children) {
            const auto found = model.find(probe->GetId());
            OVEvent* expected = found == model.end() ? nullptr : found->second;
            ASSERT_EQ(parent->GetChild(probe->GetId()), expected);
            ASSERT_EQ(parent->GetChildren().count(probe->GetId()), expected ? 1u : 0u);
        }
    }
    // Guards the undo part below, which would prove little if the random steps had recorded next
    // to nothing.
    ASSERT_GT(before.size(), 100u);
    // Walks back from the newest step. One Undo must match one snapshot, so a step that recorded
    // twice, or an absent child that recorded at all, would put the two out of line.
    while (!before.empty()) {
        undo.Undo();
        EXPECT_EQ(read(), before.back());
        before.pop_back();
    }
    // The parent began without children, so undoing the first recorded step must leave it empty.
    EXPECT_TRUE(parent->GetChildren().empty());
}

TEST(OVEventFactory, LinksTheChildrenGiven)
{
    FakeTimeline timeline;
    OVDocumentError error;
    auto child = ReadEventJson(timeline, EventJson(""), error);
    // The child is passed as a raw pointer and stays owned by the local variable, which is
    // declared first and so outlives the new parent.
    auto made = OVEvent_Auto::Create(nullptr, false, nullptr, false, 500, Guid::NewGuid(), "Parent", "", {child.get()},
                                     {}, {}, {"t"});
    EXPECT_EQ(made->GetChild(child->GetId()), child.get());
    EXPECT_EQ(made->GetTags(), std::vector<std::string>{"t"});
    // The two ways of making an event start this field differently: 0 from the factory, -1 from
    // the JSON reader.
    EXPECT_EQ(made->GetLegacyParentId(), 0);
    EXPECT_EQ(child->GetLegacyParentId(), -1);
    EXPECT_TRUE(made->GetRecordUndo());
}

}  // namespace
