/*
 * Checks the links that make one event follow another on a range property, and the similar tie
 * from an entity to an event. Dependencies are read from JSON or XML against a small fake
 * timeline, and the tests look at the error, the lists on both events and the place the successor
 * moves to. Events hold plain pointers to their dependencies, so whoever reads or creates one must
 * keep it alive while the links are in use. The loop tests build graphs of events by hand and ask
 * the timeline whether one more link is allowed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/OVDocumentError.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"
#include "model/OVEntityEventDependency.h"
#include "model/OVEventDependency.h"
#include "model/tests/ModelTestSupport.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeValue.h"

using ModelTest::FakeTimeline;
using ModelTest::ParseJson;

namespace {

const std::string kA = "E0000000-0000-4000-8000-00000000000A";
const std::string kB = "E0000000-0000-4000-8000-00000000000B";
const std::string kC = "E0000000-0000-4000-8000-00000000000C";
// Compared with captured standard output, so the text and its line break must match exactly.
const char* const kLoopLine = "Prevented dependency loop being loaded by timeline\n";

// A timeline with events A (1..3), B (10..11) and C (20..20) on "Chapter".
struct Three {
    // The gaps between the events make a move easy to see: B starts at 10, and no dependency on A
    // used here would place it there by chance.
    Three()
    {
        Add(kA, "Alpha", 1, 2);
        Add(kB, "Beta", 10, 1);
        Add(kC, "Gamma", 20, 0);
    }
    OVEvent* Add(const std::string& id, const std::string& title, int64_t start, int64_t span)
    {
        std::vector<std::unique_ptr<OVRangeValue>> ranges;
        ranges.push_back(Chapter()->CreateRangeValueFromValues(start, span));
        return timeline.Keep(OVEvent_Auto::Create(nullptr, false, nullptr, false, 500, Guid(id), title, "", {}, {},
                                                  std::move(ranges), {}));
    }
    OVRangeProperty* Chapter() const { return timeline.metaTemplate->GetRangeProperty(ModelTest::kChapter); }
    OVRangeProperty* When() const { return timeline.metaTemplate->GetRangeProperty(ModelTest::kWhen); }
    OVEvent* Event(const std::string& id) const { return timeline.GetEvent(Guid(id)); }
    // Looks the event up afresh on each call, so it shows where a dependency has moved it. The
    // event must exist and have a value on "Chapter", as nothing is checked for null.
    int64_t Start(const std::string& id) const
    {
        return Event(id)->GetRangeValue(ModelTest::kChapter)->GetPosition()->GetValue();
    }
    // Takes the inside of a JSON object without its braces. A successful read also links both
    // events and moves the successor, so the result must not be dropped while the events are still
    // used.
    std::unique_ptr<OVEventDependency> Read(const std::string& members, OVDocumentError& error)
    {
        return OVEventDependency::FromJson(ParseJson("{" + members + "}"), timeline, 1, error);
    }
    // Keeps a dependency alive as the timeline's list would.
    std::vector<std::unique_ptr<OVEventDependency>> kept;
    // Declared after the list of dependencies, so it is destroyed before them.
    FakeTimeline timeline;
};

// The extra members are appended as they are, so a caller must begin them with a comma.
std::string DependencyMembers(const std::string& predecessor, const std::string& successor,
                              const std::string& more = "")
{
    return "\"predecessor\": \"" + predecessor + "\", \"successor\": \"" + successor + "\", \"rangeProperty\": \"" +
           ModelTest::kChapter.ToString() + "\"" + more;
}

// Covers each required member left out, then each id that is well formed but leads to nothing in
// the timeline. All of these give code 3, so only the message tells them apart.
TEST(OVEventDependencyJson, Failures)
{
    const std::string chapter = ModelTest::kChapter.ToString();
    const std::string unknown = "E0000000-0000-4000-8000-0000000000FF";
    struct Case {
        std::string members;
        const char* message;
    };
    const Case cases[] = {
        {"\"successor\": \"" + kB + "\", \"rangeProperty\": \"" + chapter + "\"",
         "EventDependency does not have a predecessor"},
        {"\"predecessor\": \"" + kA + "\", \"rangeProperty\": \"" + chapter + "\"",
         "EventDependency does not have a successor"},
        {"\"predecessor\": \"" + kA + "\", \"successor\": \"" + kB + "\"",
         "EventDependency does not have a rangeProperty"},
        {"\"predecessor\": \"" + kA + "\", \"successor\": \"" + kB + "\", \"rangeProperty\": \"" + unknown + "\"",
         "EventDependency has an invalid rangeProperty"},
        {DependencyMembers(unknown, kB), "EventDependency has an invalid predecessor"},
        {DependencyMembers(kA, unknown), "EventDependency has an invalid successor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Three three;
        OVDocumentError error;
        EXPECT_FALSE(three.Read(c.members, error));
        EXPECT_EQ(error.code, 3);
        EXPECT_EQ(error.message, c.message);
        // A failed read must leave no trace: B has no predecessor and still starts at 10. This
        // matters most for the row with a bad successor or predecessor, where one of the two
        // events was found.
        EXPECT_TRUE(three.Event(kB)->GetPredecessorDependencies(ModelTest::kChapter).empty());
        EXPECT_EQ(three.Start(kB), 10);
    }
}

// What a read dependency does to its successor B (A runs 1..3): the defaults of "addToEnd"
// and "offset", and a rejected offset standing in as zero.
TEST(OVEventDependencyJson, DefaultsPlaceTheSuccessor)
{
    struct Case {
        const char* more;
        bool addToEnd;
        int64_t start;
    };
    // The start is A's end, 3, or its start, 1, plus the offset. With "addToEnd" false and an
    // offset of 4 that is 1 + 4 = 5, and with the default it is 3 + 4 = 7. An offset that is a
    // text or an object counts as 0, so B lands on 3.
    const Case cases[] = {
        {"", true, 3},
        {R"(, "addToEnd": false)", false, 1},
        {R"(, "addToEnd": false, "offset": 4)", false, 5},
        {R"(, "offset": 4)", true, 7},
        {R"(, "offset": "four")", true, 3},
        {R"(, "offset": {"days": 1})", true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.more);
        Three three;
        OVDocumentError error;
        auto dependency = three.Read(DependencyMembers(kA, kB, c.more), error);
        ASSERT_TRUE(dependency) << error.message;
        // A rejected offset is not an error: the dependency is still returned and the code stays
        // 0.
        EXPECT_EQ(error.code, 0);
        EXPECT_EQ(dependency->GetAddToEnd(), c.addToEnd);
        ASSERT_TRUE(dependency->GetOffset());
        // Reading alone has moved B from 10, without a separate call to apply the dependency.
        EXPECT_EQ(three.Start(kB), c.start);
        EXPECT_EQ(three.Event(kA)->GetSuccessorDependencies(ModelTest::kChapter).size(), 1u);
        EXPECT_EQ(three.Event(kB)->GetPredecessorDependencies(ModelTest::kChapter).size(), 1u);
    }
}

TEST(OVEventDependencyJson, LoopsAreDroppedWithTheirLine)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;
        size_t kept;
        int lines;
    };
    // In the second row the first two links are kept. The third is refused because A already leads
    // through B to C, so C before A would close the circle.
    const Case cases[] = {
        {"an event on itself", {{kA, kA}}, 0, 1},
        {"back to the first of a chain", {{kA, kB}, {kB, kC}, {kC, kA}}, 2, 1},
        {"a chain", {{kA, kB}, {kB, kC}}, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Three three;
        OVDocumentError error;
        testing::internal::CaptureStdout();
        size_t kept = 0;
        for (const auto& [predecessor, successor] : c.links) {
            // A loop gives null just as a failure does, but leaves the error code at 0. Loading
            // can therefore go on without the refused link.
            if (auto dependency = three.Read(DependencyMembers(predecessor, successor), error)) {
                // The next link is tested against the earlier ones through pointers held by the
                // events, so these must outlive this pass of the loop.
                three.kept.push_back(std::move(dependency));
                ++kept;
            }
        }
        // The capture ends before the first check, so that failure messages do not end up in the
        // captured text.
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(error.code, 0);
        std::string expected;
        for (int i = 0; i < c.lines; ++i) {
            expected += kLoopLine;
        }
        EXPECT_EQ(out, expected);
    }
}

// Removing a dependency from an event that holds none, or no longer holds it, leaves the
// event's lists and place as they were; a removal empties only its own side.
TEST(OVEventDependencyLists, RemovalsOfUnheldDependencies)
{
    Three three;
    OVEvent* a = three.Event(kA);
    OVEvent* b = three.Event(kB);
    // Both objects have the same events, property, flag and offset. Only their identity differs,
    // so a removal that compared contents would take out the wrong one.
    auto held = OVEventDependency_Auto::Create(a, b, three.Chapter(), true, three.Chapter()->SpanFromValue(0));
    auto unheld = OVEventDependency_Auto::Create(a, b, three.Chapter(), true, three.Chapter()->SpanFromValue(0));
    // Neither event has had a dependency yet.
    b->RemovePredecessor(unheld.get());
    a->RemoveSuccessor(unheld.get());
    EXPECT_TRUE(b->GetPredecessorDependencies(ModelTest::kChapter).empty());
    EXPECT_TRUE(a->GetSuccessorDependencies(ModelTest::kChapter).empty());
    // Creating a dependency does not link it: B has not moved and both lists are empty until the
    // Add calls below.
    EXPECT_EQ(three.Start(kB), 10);

    // Each call fills one side only, so linking takes both. B then moves to A's end plus 0, which
    // is 3.
    a->AddSuccessor(held.get());
    b->AddPredecessor(held.get());
    EXPECT_EQ(three.Start(kB), 3);
    b->RemovePredecessor(unheld.get());
    a->RemoveSuccessor(unheld.get());
    EXPECT_EQ(b->PredecessorList(ModelTest::kChapter), std::vector<OVEventDependency*>{held.get()});
    EXPECT_EQ(a->SuccessorList(ModelTest::kChapter), std::vector<OVEventDependency*>{held.get()});
    EXPECT_TRUE(a->GetPredecessorDependencies(ModelTest::kChapter).empty());
    EXPECT_TRUE(b->GetSuccessorDependencies(ModelTest::kChapter).empty());
    // The lists are kept per range property, so a link on "Chapter" does not show up under another
    // one.
    EXPECT_TRUE(b->GetPredecessorDependencies(ModelTest::kWhen).empty());

    // The successor's side is cleared first, and A still lists the dependency until its own
    // removal. Code that takes a dependency out must therefore make both calls, or one event keeps
    // a pointer to it.
    b->RemovePredecessor(held.get());
    EXPECT_TRUE(b->GetPredecessorDependencies(ModelTest::kChapter).empty());
    EXPECT_EQ(a->SuccessorList(ModelTest::kChapter), std::vector<OVEventDependency*>{held.get()});
    a->RemoveSuccessor(held.get());
    EXPECT_TRUE(a->GetSuccessorDependencies(ModelTest::kChapter).empty());
}

// A member the reader does not know is carried through to the output. The omitted "addToEnd" is
// written out with its default, so the result has one member more than the input.
TEST(OVEventDependencyJson, WriterKeepsUnknownMembers)
{
    Three three;
    OVDocumentError error;
    auto dependency = three.Read(DependencyMembers(kA, kB, R"(, "offset": 2, "futureKey": [1])"), error);
    ASSERT_TRUE(dependency);
    const Json::Value written = dependency->ToJson("");
    // Compared as parsed values rather than text, so the order of the members does not matter.
    EXPECT_EQ(written,
              ParseJson("{" + DependencyMembers(kA, kB, R"(, "offset": 2, "addToEnd": true, "futureKey": [1])") + "}"));
}

// EXPECT does not stop the test, so on malformed text the failure is recorded with the parser's
// message and null is returned to the caller.
std::unique_ptr<XmlElement> ParseDependencyElement(std::string text)
{
    OVDocumentError error;
    auto element = XmlDocument::ParseFragment(text, error);
    EXPECT_TRUE(element) << error.message;
    return element;
}

// Unlike the JSON form, XML names the range property by its title, and the offset and "AddToEnd"
// have no defaults. A missing or malformed element gives code 4, while a well-formed reference to
// an unknown event gives code 3.
TEST(OVEventDependencyXml, FailuresAndLegacyIds)
{
    const std::string offset = "<Offset><Value>2</Value></Offset>";
    const std::string ids = "<PredecessorGUID>" + kA + "</PredecessorGUID><SuccessorGUID>" + kB + "</SuccessorGUID>";
    struct Case {
        std::string body;
        int code;
        const char* message;
    };
    // Each failing row spoils one thing and keeps the rest valid, so the message can come from
    // that fault alone. The last two rows name the events by number: 9 is not in the legacy map
    // and fails, while 1 and 2 resolve to A and B.
    const Case cases[] = {
        {offset + ids + "<AddToEnd>1</AddToEnd>", 4, "OVEventDependency missing RangeProperty element"},
        {offset + ids + "<RangeProperty>Nothing</RangeProperty><AddToEnd>1</AddToEnd>", 4,
         "OVEventDependency invalid RangeProperty element"},
        {offset + ids + "<RangeProperty>Chapter</RangeProperty>", 4, "OVEventDependency missing AddToEnd element"},
        {ids + "<RangeProperty>Chapter</RangeProperty><AddToEnd>1</AddToEnd>", 4,
         "OVEventDependency missing Offset element"},
        {"<Offset/>" + ids + "<RangeProperty>Chapter</RangeProperty><AddToEnd>1</AddToEnd>", 4,
         "OVEventDependency contains invalid Offset element"},
        {offset + "<SuccessorGUID>" + kB +
             "</SuccessorGUID><RangeProperty>Chapter</RangeProperty><AddToEnd>1</AddToEnd>",
         4, "OVEventDependency missing Predecessor element"},
        {offset + "<PredecessorGUID>" + kA +
             "</PredecessorGUID><RangeProperty>Chapter</RangeProperty><AddToEnd>1</AddToEnd>",
         4, "OVEventDependency missing Successor element"},
        {offset + "<Predecessor>9</Predecessor><Successor>2</Successor><RangeProperty>Chapter</RangeProperty>"
                  "<AddToEnd>1</AddToEnd>",
         3, "EventDependency has an invalid predecessor"},
        {offset + "<Predecessor>1</Predecessor><Successor>2</Successor><RangeProperty>Chapter</RangeProperty>"
                  "<AddToEnd>1</AddToEnd>",
         0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Three three;
        // Only these two numbers are known. The mapping has to be in place before the read, which
        // resolves the events at once in order to link them.
        three.timeline.MapLegacyObjectId(1, Guid(kA));
        three.timeline.MapLegacyObjectId(2, Guid(kB));
        OVDocumentError error;
        auto element = ParseDependencyElement("<EventDependency>" + c.body + "</EventDependency>");
        ASSERT_TRUE(element);
        auto dependency = OVEventDependency::FromXml(*element, three.timeline, 1, error);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, c.message);
        EXPECT_EQ(dependency != nullptr, c.code == 0);
        if (dependency) {
            // Numbered events resolved through the legacy map; B follows A's end plus 2.
            EXPECT_EQ(dependency->GetPredecessor(), three.Event(kA));
            // A ends at 3, and the offset of 2 puts B at 5.
            EXPECT_EQ(three.Start(kB), 5);
            // Although the events were read by number, the writer names them by Guid and leaves
            // the old element out, so the output no longer depends on the legacy map.
            const std::string written = XmlDocument(dependency->ToXml("")).ToString();
            EXPECT_NE(written.find("<PredecessorGUID>" + kA + "</PredecessorGUID>"), std::string::npos) << written;
            EXPECT_NE(written.find("<SuccessorGUID>" + kB + "</SuccessorGUID>"), std::string::npos) << written;
            EXPECT_EQ(written.find("<Predecessor>"), std::string::npos) << written;
        }
    }
}

// The separator is written even when there is no display id, so B, which has none, shows as ".
// Title".
TEST(OVEventDependencyPage, TitlesJoinDisplayIdAndTitle)
{
    Three three;
    three.Event(kA)->SetDisplayId("2.1");
    three.Event(kA)->SetTitle("Trial");
    three.Event(kB)->SetTitle("Title");
    OVDocumentError error;
    auto dependency = three.Read(DependencyMembers(kA, kB, R"(, "offset": 2)"), error);
    ASSERT_TRUE(dependency);
    Json::Value page(Json::objectValue);
    dependency->ToUIJson(page);
    EXPECT_EQ(page["predecessorTitle"], "2.1. Trial");
    EXPECT_EQ(page["successorTitle"], ". Title");
    // The page gets the offset as a list of parts with a precision and a value, not as the plain
    // number used in the file.
    EXPECT_EQ(page["offset"], ParseJson(R"([{"precision": 0, "value": 2}])"));
    EXPECT_EQ(page["addToEnd"], true);
}

// A small model of the loop test written apart from it: the predecessor's subtree against
// everything the successor reaches through successors and children.
TEST(OVEventDependencyLoops, CanLinkRefusesWhatAMoveWouldCarryBack)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> dependencies;  // predecessor, successor
        std::vector<std::pair<int, int>> children;      // parent, child
        int predecessor;
        int successor;
        bool allowed;
    };
    // A link is refused when the two sets share an event. In the third row the predecessor's
    // subtree is {0, 2} and the successor reaches {1, 2}, so event 2 is in both. Siblings pass
    // because the walk goes down to children but not up to the shared parent: {0} and {1} have
    // nothing in common.
    const Case cases[] = {
        {"unrelated", {}, {}, 0, 1, true},
        {"the successor leads back to the predecessor", {{1, 2}, {2, 0}}, {}, 0, 1, false},
        {"the successor leads to a child of the predecessor", {{1, 2}}, {{0, 2}}, 0, 1, false},
        {"a parent before its own child", {}, {{0, 1}}, 0, 1, false},
        {"a child before its own parent", {}, {{1, 0}}, 0, 1, false},
        {"the successor's child leads back", {{2, 0}}, {{1, 2}}, 0, 1, false},
        {"siblings", {}, {{2, 0}, {2, 1}}, 0, 1, true},
        {"a successor of the predecessor's child", {}, {{0, 2}}, 2, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTimeline timeline;
        std::vector<OVEvent*> events;
        for (int i = 0; i < 3; ++i) {
            // The events have no range values, so the links cannot move anything and only the
            // shape of the graph decides the answer.
            events.push_back(timeline.Keep(
                OVEvent_Auto::Create(nullptr, false, nullptr, false, 500, Guid::NewGuid(), "", "", {}, {}, {}, {})));
        }
        // Parent and child are both told, since the link must be visible from either end.
        for (const auto& [parent, child] : c.children) {
            events[static_cast<size_t>(parent)]->AddChild(events[static_cast<size_t>(child)]);
            events[static_cast<size_t>(child)]->SetParent(events[static_cast<size_t>(parent)]);
        }
        OVRangeProperty* chapter = timeline.metaTemplate->GetRangeProperty(ModelTest::kChapter);
        std::vector<std::unique_ptr<OVEventDependency>> kept;
        for (const auto& [p, s] : c.dependencies) {
            kept.push_back(OVEventDependency_Auto::Create(events[static_cast<size_t>(p)],
                                                          events[static_cast<size_t>(s)], chapter, true,
                                                          chapter->SpanFromValue(0)));
            events[static_cast<size_t>(p)]->AddSuccessor(kept.back().get());
            events[static_cast<size_t>(s)]->AddPredecessor(kept.back().get());
        }
        EXPECT_EQ(timeline.CanAddDependency(events[static_cast<size_t>(c.predecessor)]->GetId(),
                                            events[static_cast<size_t>(c.successor)]->GetId(), ModelTest::kChapter),
                  c.allowed);
    }
}

// Forty layers of two, each event following both of the layer before: 2^40 paths from the
// first layer, which a walk of every path would never finish.
TEST(OVEventDependencyLoops, DenseLayersAreWalkedOnce)
{
    FakeTimeline timeline;
    OVRangeProperty* chapter = timeline.metaTemplate->GetRangeProperty(ModelTest::kChapter);
    std::vector<std::unique_ptr<OVEventDependency>> kept;
    std::vector<OVEvent*> previous;
    OVEvent* first = nullptr;
    OVEvent* last = nullptr;
    // The 80 events need only 4 links between neighbouring layers, 156 in all. Visiting each event
    // once is therefore quick, however many paths run through them.
    for (int layer = 0; layer < 40; ++layer) {
        std::vector<OVEvent*> current;
        for (int i = 0; i < 2; ++i) {
            OVEvent* event = timeline.Keep(
                OVEvent_Auto::Create(nullptr, false, nullptr, false, 500, Guid::NewGuid(), "", "", {}, {}, {}, {}));
            for (OVEvent* before : previous) {
                kept.push_back(OVEventDependency_Auto::Create(before, event, chapter, true, chapter->SpanFromValue(0)));
                before->AddSuccessor(kept.back().get());
                event->AddPredecessor(kept.back().get());
            }
            current.push_back(event);
            // Set once, in the first layer, while the last event is overwritten on every pass and
            // ends up in the final layer.
            first = first ? first : event;
            last = event;
        }
        previous = current;
    }
    // The walk starts at the proposed successor, here the first event, and has to cross all the
    // layers before it meets the last one.
    EXPECT_FALSE(timeline.CanAddDependency(last->GetId(), first->GetId(), ModelTest::kChapter));
    // The other direction is allowed although the first event already leads to the last
    // indirectly: nothing follows the last event, so no circle can form.
    EXPECT_TRUE(timeline.CanAddDependency(first->GetId(), last->GetId(), ModelTest::kChapter));
}

// A predecessor with forty children and a successor leading to any one of them: the test keeps
// the first events it reaches in a short list and the rest in a table, and an event on either
// side (the children are walked in id order, so any of them may land on either) must still close
// the loop. A child leading to the successor closes none.
TEST(OVEventDependencyLoops, LargeSubtreesAndWalksFindEveryEvent)
{
    constexpr int kChildren = 40;
    struct Case {
        std::string name;
        bool successorLeadsFromChild;  // the child precedes the successor, else the chain's end precedes the child
        int child;
        bool allowed;
    };
    std::vector<Case> cases;
    // Guids are new on each run, so a child's number says nothing about its place in id order.
    // Trying all forty makes sure that both early and late places are covered.
    for (int child = 0; child < kChildren; ++child) {
        cases.push_back({"leads back to child " + std::to_string(child), false, child, false});
    }
    cases.push_back({"follows a child", true, 20, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTimeline timeline;
        OVRangeProperty* chapter = timeline.metaTemplate->GetRangeProperty(ModelTest::kChapter);
        auto make = [&] {
            return timeline.Keep(
                OVEvent_Auto::Create(nullptr, false, nullptr, false, 500, Guid::NewGuid(), "", "", {}, {}, {}, {}));
        };
        OVEvent* parent = make();
        std::vector<OVEvent*> children;
        for (int i = 0; i < kChildren; ++i) {
            children.push_back(make());
            parent->AddChild(children.back());
            children.back()->SetParent(parent);
        }
        // A chain of twenty from the successor, so the walk from it outgrows a short list too.
        std::vector<std::unique_ptr<OVEventDependency>> kept;
        // Keeps the dependency alive for the whole case and links both sides, so that the walk
        // finds it from either event.
        auto link = [&](OVEvent* before, OVEvent* after) {
            kept.push_back(OVEventDependency_Auto::Create(before, after, chapter, true, chapter->SpanFromValue(0)));
            before->AddSuccessor(kept.back().get());
            after->AddPredecessor(kept.back().get());
        };
        OVEvent* successor = make();
        OVEvent* end = successor;
        // Afterwards the end is the twentieth event behind the successor, so a link from there to
        // a child is found only by following the chain to its last event.
        for (int i = 0; i < 20; ++i) {
            OVEvent* next = make();
            link(end, next);
            end = next;
        }
        OVEvent* child = children[static_cast<size_t>(c.child)];
        // With the child in front, the subtree holds the parent and its children, and the walk
        // from the successor meets only the chain. The two stay apart and the link is allowed.
        // Otherwise the chain's end leads into the subtree and closes the loop.
        if (c.successorLeadsFromChild) {
            link(child, successor);
        } else {
            link(end, child);
        }
        EXPECT_EQ(timeline.CanAddDependency(parent->GetId(), successor->GetId(), ModelTest::kChapter), c.allowed);
    }
}

// Reading a tie stores only which event is meant; ResolveEvent must run before the tie can give a
// position.
TEST(OVEntityEventDependency, ReadingResolvingAndPositions)
{
    Three three;
    OVDocumentError error;
    // No range property key: the default range property ("Chapter"), whatever was saved.
    auto tie = OVEntityEventDependency::FromJson(ParseJson(R"({"eventGuid": ")" + kA + R"(", "offset": 3})"),
                                                 three.timeline, 1, error);
    ASSERT_TRUE(tie) << error.message;
    // The default is false here, unlike for a dependency between two events, where a missing
    // "addToEnd" means true.
    EXPECT_FALSE(tie->GetAddToEnd());
    EXPECT_EQ(tie->GetRangeProperty(), three.Chapter());
    // Not yet resolved, so there is no position, and asking for one is harmless.
    EXPECT_FALSE(tie->GetPosition());
    tie->ResolveEvent(three.timeline);
    ASSERT_EQ(tie->GetEvent(), three.Event(kA));
    // Owned copies: a second call leaves the first result as it was.
    std::unique_ptr<OVRangePosition> first = tie->GetPosition();
    tie->SetAddToEnd(true);
    std::unique_ptr<OVRangePosition> second = tie->GetPosition();
    ASSERT_TRUE(first && second);
    // A runs from 1 to 3 and the offset is 3: counted from the start this gives 4, and after the
    // switch to the end it gives 6. The position is worked out on each call, so the switch takes
    // effect without resolving again.
    EXPECT_EQ(first->GetValue(), 4);
    EXPECT_EQ(second->GetValue(), 6);
    // An event without a value on the tie's range property gives none.
    tie->SetRangeProperty(three.When());
    // The event is still resolved, but it has a value on "Chapter" only, so the tie has nothing to
    // count from.
    EXPECT_FALSE(tie->GetPosition());

    OVDocumentError missing;
    EXPECT_FALSE(OVEntityEventDependency::FromJson(ParseJson(R"({"addToEnd": true})"), three.timeline, 1, missing));
    EXPECT_EQ(missing.code, 3);
    EXPECT_EQ(missing.message, "EntityEventDependency does not have eventGuid");

    // An older file's number resolves through the legacy map; the writer names the Guid.
    three.timeline.MapLegacyObjectId(7, Guid(kB));
    auto element = ParseDependencyElement(
        "<CreateEvent><Offset><Value>0</Value></Offset><Event>7</Event><AddToEnd>1</AddToEnd>"
        "</CreateEvent>");
    OVDocumentError xmlError;
    auto legacy = OVEntityEventDependency::FromXml(*element, three.timeline, 1, xmlError);
    ASSERT_TRUE(legacy) << xmlError.message;
    // The number is kept as read and is turned into an event only by the call below, when the
    // legacy map is consulted.
    EXPECT_EQ(legacy->GetLegacyEventId(), 7);
    legacy->ResolveEvent(three.timeline);
    EXPECT_EQ(legacy->GetEvent(), three.Event(kB));
    // B ends at 11 and the offset is 0. The element names no range property, so the default
    // "Chapter" applies here too.
    EXPECT_EQ(legacy->GetPosition()->GetValue(), 11);
    const std::string written = XmlDocument(legacy->ToXml("")).ToString();
    EXPECT_NE(written.find("<EventGUID>" + kB + "</EventGUID>"), std::string::npos) << written;
}

}  // namespace
