/*
 * Checks how events on a timeline are placed, moved and resized, and how a change spreads from
 * predecessors to successors and between parents and children. A shared fixture builds a timeline
 * on a test template with undo recording on and offers short helpers to add, tie and nest events.
 * The table tests build a new fixture for each case, apply its changes through the timeline or its
 * events and compare the resulting starts and ends. The other tests cover notifications, weighted
 * percentages, suspended reactions, very large amounts and dependencies that would loop.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/UndoManager.h"
#include "model/OVEventDependency.h"
#include "model/tests/ModelTestSupport.h"
#include "template/OVProperty.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeValue.h"
#include "timeline/OVTimeline.h"

namespace {

// Identifies the percentage property that the fixture adds to the template; the tests use it to
// read the calculated value back from a parent.
const Guid kSchedulingProgress("B0000000-0000-4000-8000-0000000000F1");

// A timeline on the model floor's test template (integer range "Chapter" is the default, date
// range "When" the other) with a weighted percentage calculated from children.
struct SchedulingFixture {
    SchedulingFixture()
    {
        std::shared_ptr<OVTemplate> metaTemplate(ModelTest::LoadTemplate());
        // The property joins the template before the timeline receives it. release() gives up the
        // fixture's ownership, so nothing here deletes the property.
        metaTemplate->AddProperty(OVProperty_Auto::Create(false, true, false, 9, kSchedulingProgress, "Progress",
                                                          *OVPropertyType::Find("percentage"), "weightedPercentage", "",
                                                          {})
                                      .release());
        timeline.SetMetaTemplate(metaTemplate);
        // Recording is switched on so that the edits run with undo active, though no test here
        // undoes anything.
        timeline.SetRecordUndo(true);
        undo.EnableRecording();
        timeline.SetUndoManager(&undo);
    }
    OVRangeProperty* Chapter() const { return timeline.GetMetaTemplate()->GetRangeProperty(ModelTest::kChapter); }
    OVRangeProperty* When() const { return timeline.GetMetaTemplate()->GetRangeProperty(ModelTest::kWhen); }
    OVProperty* Progress() const { return timeline.GetMetaTemplate()->GetProperty(kSchedulingProgress); }
    // Places the event on "Chapter" from start to start + span, so a start of 1 and a span of 2
    // cover 1 to 3. Without a parent argument the empty Guid makes it a top event.
    OVEvent* Add(const std::string& title, int64_t start, int64_t span, const Guid& parent = Guid())
    {
        return timeline.CreateEvent(title, "Red", parent, false, Chapter()->PositionFromValue(start, 0),
                                    Chapter()->SpanFromValue(span), Json::Value(Json::objectValue), Chapter(), false);
    }
    // Ties the successor to the predecessor's start or end plus an offset given as text, on
    // "Chapter" unless another range is passed. With a predecessor at 1 to 3, fromStart and "2"
    // put the successor at 3.
    void Depend(OVEvent* predecessor, OVEvent* successor, bool fromStart, const std::string& offset,
                OVRangeProperty* on = nullptr)
    {
        // AddDependency takes the successor first and the predecessor third, the reverse of this
        // helper's own order.
        timeline.AddDependency(successor->GetId(), (on ? on : Chapter())->GetId(), predecessor->GetId(), offset,
                               fromStart);
    }
    // Uses the timeline's move and not SetParent with AddChild, so a tie that would loop under the
    // new parent is dealt with as part of the move.
    void Nest(OVEvent* child, OVEvent* parent)
    {
        timeline.MoveEventUnderParent(child->GetId(), parent->GetId(), nullptr);
    }
    static std::pair<int64_t, int64_t> Extent(const OVEvent* event, const OVRangeProperty* on)
    {
        const OVRangeValue* value = event->GetRangeValue(on->GetId());
        if (!value) {
            // An event without a value on this range yields a pair that no case expects, so the
            // comparison fails with a readable message and no null value is dereferenced.
            return {-999, -999};
        }
        return {value->GetPosition()->GetValue(), value->GetEndPosition()->GetValue()};
    }
    std::pair<int64_t, int64_t> Extent(const OVEvent* event) const { return Extent(event, Chapter()); }

    OVTimeline timeline;
    UndoManager undo;
};

// Counts notifications by kind. A kind that was never sent has no entry, so an empty map means
// that nothing arrived.
struct Counter : ChangeListener {
    void DidChange(void*, int32_t kind) override { ++counts[kind]; }
    void ObjectDestroyed(void*) override {}
    std::map<int32_t, int> counts;
};

// Six events on "Chapter", each also placed on "When" (which no case may touch).
struct Six : SchedulingFixture {
    Six()
    {
        // Each pair is a start and a span, not an end. The table test's initial extents follow
        // from these numbers and have to change with them.
        const std::pair<int64_t, int64_t> places[] = {{1, 2}, {4, 1}, {20, 4}, {2, 1}, {6, 1}, {30, 2}};
        for (int i = 0; i < 6; ++i) {
            e[i] = Add("E" + std::to_string(i), places[i].first, places[i].second);
            // On "When" event i starts at day i and lasts an hour (3600 seconds), so each has a
            // place of its own there that would show a stray change.
            e[i]->AddRangeValue(std::shared_ptr<OVRangeValue>(When()->CreateRangeValueFromValues(86400 * i, 3600)));
        }
    }
    // Moves the start and keeps the span: event 0 covers 1 to 3 and lands on 10 to 12 when moved
    // to 10.
    void Move(int i, int64_t start) { e[i]->MoveStartTo(Chapter()->PositionFromValue(start, 0), Chapter(), true); }
    OVEvent* e[6] = {};
};

// Each case gets a new set of six events, then runs setup and act where they are given; a null one
// is skipped. A case without act checks what the setup alone brings about.
TEST(OVEventScheduling, SixEventTable)
{
    using Extents = std::vector<std::pair<int64_t, int64_t>>;
    struct Case {
        const char* name;
        std::function<void(Six&)> setup;
        std::function<void(Six&)> act;
        Extents expected;
    };
    const Extents initial = {{1, 3}, {4, 5}, {20, 24}, {2, 3}, {6, 7}, {30, 32}};
    const Case cases[] = {
        {"the latest of two predecessor ends wins",
         [](Six& s) {
             // The predecessors end at 3 and 5. The later one places event 2 at 5, and its span of
             // 4 takes it to 9.
             s.Depend(s.e[0], s.e[2], false, "0");
             s.Depend(s.e[1], s.e[2], false, "0");
         },
         nullptr,
         {{1, 3}, {4, 5}, {5, 9}, {2, 3}, {6, 7}, {30, 32}}},
        {"from the predecessor's start with an offset",
         [](Six& s) { s.Depend(s.e[0], s.e[2], true, "2"); },
         nullptr,
         {{1, 3}, {4, 5}, {3, 7}, {2, 3}, {6, 7}, {30, 32}}},
        {"a parent without predecessors spans its children, which stay",
         [](Six& s) {
             // The children cover 2 to 3 and 6 to 7, so the parent gives up its own 20 to 24 and
             // covers 2 to 7.
             s.Nest(s.e[3], s.e[2]);
             s.Nest(s.e[4], s.e[2]);
         },
         nullptr,
         {{1, 3}, {4, 5}, {2, 7}, {2, 3}, {6, 7}, {30, 32}}},
        {"a parent with a predecessor carries its free children and ends at the latest",
         [](Six& s) {
             // Nesting first makes the parent cover 2 to 7. Its predecessor ends at 5, so it moves
             // by 3 and takes both children along, to 5 to 6 and 9 to 10, and then ends at 10.
             s.Nest(s.e[3], s.e[2]);
             s.Nest(s.e[4], s.e[2]);
             s.Depend(s.e[1], s.e[2], false, "0");
         },
         nullptr,
         {{1, 3}, {4, 5}, {5, 10}, {5, 6}, {9, 10}, {30, 32}}},
        {"a parent keeps its span when its latest child end falls before its new start",
         [](Six& s) {
             // The child follows event 0 to 3 to 4 and the parent fits around it with a span of 1.
             // The parent's own predecessor then sends it to 32 while the tied child stays, so the
             // parent keeps the span and ends at 33.
             s.Nest(s.e[3], s.e[2]);
             s.Depend(s.e[0], s.e[3], false, "0");
             s.Depend(s.e[5], s.e[2], false, "0");
         },
         nullptr,
         {{1, 3}, {4, 5}, {32, 33}, {3, 4}, {6, 7}, {30, 32}}},
        {"a child is not moved before its tied parent's start",
         [](Six& s) {
             // After this setup the parent starts at 5. The move to 0 leaves event 4 at 5 to 6,
             // and the parent's end comes back from 10 to 6.
             s.Nest(s.e[3], s.e[2]);
             s.Nest(s.e[4], s.e[2]);
             s.Depend(s.e[1], s.e[2], false, "0");
         },
         [](Six& s) { s.Move(4, 0); },
         {{1, 3}, {4, 5}, {5, 6}, {5, 6}, {5, 6}, {30, 32}}},
        {"an end before the start gives a zero span",
         nullptr,
         [](Six& s) { s.e[0]->SetEndPosition(s.Chapter()->PositionFromValue(0, 0), s.Chapter()); },
         {{1, 1}, {4, 5}, {20, 24}, {2, 3}, {6, 7}, {30, 32}}},
        {"a negative span changes nothing", nullptr,
         [](Six& s) { s.e[0]->SetSpan(s.Chapter()->SpanFromValue(-1), s.Chapter()); }, initial},
        {"a chain follows its moved head",
         [](Six& s) {
             // The setup alone puts events 1 and 2 at 3 and 4. When the head then moves to 10 to
             // 12, they follow to 12 to 13 and 13 to 17, each with its own span.
             s.Depend(s.e[0], s.e[1], false, "0");
             s.Depend(s.e[1], s.e[2], false, "0");
         },
         [](Six& s) { s.Move(0, 10); },
         {{10, 12}, {12, 13}, {13, 17}, {2, 3}, {6, 7}, {30, 32}}},
        {"a locked successor moves too",
         [](Six& s) {
             // An offset of 29 from a start of 1 gives 30, where event 5 already is, so the tie
             // moves nothing at first. Moving event 0 to 11 then sends it to 40 in spite of the
             // lock.
             s.e[5]->SetLockedInPlace(true);
             s.Depend(s.e[0], s.e[5], true, "29");
         },
         [](Six& s) { s.Move(0, 11); },
         {{11, 13}, {4, 5}, {20, 24}, {2, 3}, {6, 7}, {40, 42}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Six six;
        if (c.setup) {
            c.setup(six);
        }
        if (c.act) {
            c.act(six);
        }
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(six.Extent(six.e[i]), c.expected[static_cast<size_t>(i)]) << "E" << i;
            // Scheduling on "Chapter" never reaches "When"; only a parent spans its children there.
            if (!six.e[i]->GetChildren().empty()) {
                // A parent's place on "When" follows its children, so the value it was created
                // with no longer holds.
                continue;
            }
            EXPECT_EQ(SchedulingFixture::Extent(six.e[i], six.When()),
                      std::make_pair(int64_t{86400} * i, int64_t{86400} * i + 3600))
                << "E" << i << " on When";
        }
    }
}

TEST(OVEventScheduling, UnchangedStartSendsNothingAndFirstOfEqualPredecessorsWins)
{
    Six six;
    Counter counter;
    six.e[0]->AddListener(&counter, OVEvent::kRangeValues);
    // Event 0 already starts at 1, so this move must not send a range value notification.
    six.e[0]->MoveStartTo(six.Chapter()->PositionFromValue(1, 0), six.Chapter(), true);
    EXPECT_TRUE(counter.counts.empty());

    // Two predecessors giving the same date at different precisions: the first in the list
    // places the successor, precision and all.
    OVRangeProperty* when = six.When();
    // Both starts fall on day 10 but carry precisions 5 and 6. The precision that event 2 ends up
    // with tells which predecessor placed it, since the value alone could not.
    six.e[0]->GetRangeValue(when->GetId())->SetPosition(when->PositionFromValue(86400 * 10, 5));
    six.e[1]->GetRangeValue(when->GetId())->SetPosition(when->PositionFromValue(86400 * 10, 6));
    six.Depend(six.e[0], six.e[2], true, "0", when);
    six.Depend(six.e[1], six.e[2], true, "0", when);
    const OVRangePosition* start = six.e[2]->GetRangeValue(when->GetId())->GetPosition();
    EXPECT_EQ(start->GetValue(), 86400 * 10);
    EXPECT_EQ(start->GetPrecision(), 5);
}

TEST(OVEventScheduling, ChildExtentReachesParentsWeightedPercentage)
{
    SchedulingFixture f;
    OVEvent* parent = f.Add("Parent", 0, 1);
    OVEvent* a = f.Add("A", 0, 1, parent->GetId());
    OVEvent* b = f.Add("B", 1, 3, parent->GetId());
    a->AddValueOwned(OVValue::Create(f.Progress(), FLLibrary::FLData("50")).release());
    b->AddValueOwned(OVValue::Create(f.Progress(), FLLibrary::FLData("100")).release());
    // The parent's value is calculated, weighted by the children's spans: (50 x 1 + 100 x 3) / 4 =
    // 87.5. The text form has six decimals.
    EXPECT_EQ(parent->GetValue(kSchedulingProgress)->GetValue().GetValue(), "87.500000");
    // A grows to the length of B: both weigh 3.
    a->SetSpan(f.Chapter()->SpanFromValue(3), f.Chapter());
    // With equal spans the result is (50 x 3 + 100 x 3) / 6 = 75. Only a span changed, so this
    // shows that a new extent triggers the calculation without any new child value.
    EXPECT_EQ(parent->GetValue(kSchedulingProgress)->GetValue().GetValue(), "75.000000");
}

// Under a suspension, new children, new and removed predecessors and changed values leave every
// place and value as it is, then and when the suspension ends (nothing was noted for later), even
// inside a hold; afterwards the same changes react again.
TEST(OVEventScheduling, SuspendedReactionsNeitherRunNorWait)
{
    SchedulingFixture f;
    OVEvent* head = f.Add("Head", 1, 2);
    OVEvent* parent = f.Add("Parent", 10, 1);
    OVEvent* a = f.Add("A", 10, 1, parent->GetId());
    OVEvent* b = f.Add("B", 30, 4);
    a->AddValueOwned(OVValue::Create(f.Progress(), FLLibrary::FLData("50")).release());
    ASSERT_EQ(parent->GetValue(kSchedulingProgress)->GetValue().GetValue(), "50.000000");
    {
        // Locals are destroyed in reverse order, so the suspension ends before the hold. Anything
        // noted for later would run when the hold ends and show in the checks after the block.
        OVEvent::ChildReactionHold hold;
        OVEvent::ReactionSuspension suspension;
        // Parent and child are linked directly, each side by its own call, and not through the
        // timeline's move.
        b->SetParent(parent);
        parent->AddChild(b);
        f.Depend(head, a, false, "0");
        a->AddValueOwned(OVValue::Create(f.Progress(), FLLibrary::FLData("100")).release());
        // Even a direct request to reschedule does nothing under the suspension; otherwise A would
        // go to Head's end at 3.
        a->Reschedule(f.Chapter());
        EXPECT_EQ(f.Extent(a), std::make_pair(int64_t{10}, int64_t{11}));
    }
    // B at 30 to 34 is a child by now, yet the parent has not stretched around it, and its
    // percentage still reflects A's old 50.
    EXPECT_EQ(f.Extent(parent), std::make_pair(int64_t{10}, int64_t{11}));
    EXPECT_EQ(f.Extent(a), std::make_pair(int64_t{10}, int64_t{11}));
    EXPECT_EQ(f.Extent(b), std::make_pair(int64_t{30}, int64_t{34}));
    EXPECT_EQ(parent->GetValue(kSchedulingProgress)->GetValue().GetValue(), "50.000000");

    // The dependency is there and places A at the next reaction: Head's end.
    a->Reschedule(f.Chapter());
    EXPECT_EQ(f.Extent(a), std::make_pair(int64_t{3}, int64_t{4}));
    // One reaction catches up with the earlier changes: the parent now spans A at 3 to 4 and B at
    // 30 to 34.
    EXPECT_EQ(f.Extent(parent), std::make_pair(int64_t{3}, int64_t{34}));
}

// Operations that place and move events by text, number and duration. Two events on the date
// range "When": A from day 10 (precision day) lasting a day, B from day 20 (precision hour)
// lasting two; B may be A's child.
TEST(OVTimelinePositions, PlaceAndMoveTable)
{
    // Date range values count seconds, so whole days are multiples of this.
    constexpr int64_t kDay = 86400;
    // The expected place of one event on "When"; the precision is that of its start position.
    struct Result {
        int64_t start;
        int64_t end;
        int32_t precision;
    };
    struct Case {
        const char* name;
        bool nested;
        std::function<void(SchedulingFixture&, OVEvent*, OVEvent*)> act;
        Result a;
        Result b;
    };
    // Joins the two ids with a comma, the list form that the calls on several events take.
    auto ids = [](OVEvent* a, OVEvent* b) { return a->GetId().ToString() + "," + b->GetId().ToString(); };
    // The places before the case acts, expected again wherever nothing may change. They must agree
    // with the two events created in the loop below.
    const Result a0{10 * kDay, 11 * kDay, 5};
    const Result b0{20 * kDay, 22 * kDay, 6};
    const Case cases[] = {
        {"a number truncated at a precision",
         false,
         [](SchedulingFixture& f, OVEvent* a, OVEvent*) {
             // The fraction of 0.9 is cut off and not rounded up. The day's span is kept, so the
             // end follows to day 4, and the given precision 7 replaces 5.
             f.timeline.SetEventPosition(a->GetId(), ModelTest::kWhen, 3 * kDay + 0.9, 7);
         },
         {3 * kDay, 4 * kDay, 7},
         b0},
        {"a NaN start is ignored", false,
         [](SchedulingFixture& f, OVEvent* a, OVEvent*) {
             f.timeline.SetEventPosition(a->GetId(), ModelTest::kWhen, std::nan(""), 7);
             f.timeline.SetEventEndPosition(a->GetId(), ModelTest::kWhen, std::nan(""), 7);
         },
         a0, b0},
        {"texts that do not parse change nothing", false,
         [](SchedulingFixture& f, OVEvent* a, OVEvent*) {
             f.timeline.SetEventStartFromText(a->GetId(), ModelTest::kWhen, "no date here");
             f.timeline.SetEventEndFromText(a->GetId(), ModelTest::kWhen, "no date here");
         },
         a0, b0},
        {"an id that names nothing changes nothing", false,
         [](SchedulingFixture& f, OVEvent*, OVEvent*) {
             // Covers both ways to miss: a well-formed Guid that belongs to no event, and a text
             // that is not an id at all.
             f.timeline.MoveEventToValue(Guid::NewGuid(), 0, 5, f.When());
             f.timeline.MoveEventsByValue("not an id", kDay, f.When());
         },
         a0, b0},
        {"by value keeps each start's precision",
         false,
         [&](SchedulingFixture& f, OVEvent* a, OVEvent* b) { f.timeline.MoveEventsByValue(ids(a, b), kDay, f.When()); },
         {11 * kDay, 12 * kDay, 5},
         {21 * kDay, 23 * kDay, 6}},
        {"a NaN amount is ignored", false,
         [&](SchedulingFixture& f, OVEvent* a, OVEvent* b) {
             f.timeline.MoveEventsByValue(ids(a, b), std::nan(""), f.When());
             f.timeline.ResizeEventsByValue(ids(a, b), std::nan(""), f.When());
         },
         a0, b0},
        {"resizing by value keeps each end's precision",
         false,
         [&](SchedulingFixture& f, OVEvent* a, OVEvent* b) {
             // The ends move from day 11 to 12 and from 22 to 23 while the starts stay.
             f.timeline.ResizeEventsByValue(ids(a, b), kDay, f.When());
         },
         {10 * kDay, 12 * kDay, 5},
         {20 * kDay, 23 * kDay, 6}},
        {"a parent and its child listed together move once",
         true,
         [&](SchedulingFixture& f, OVEvent* a, OVEvent* b) {
             // As B's parent, A already covers B's days 20 to 22 and shows its precision 6. Moving
             // both by two days gives 22 to 24; if the child moved once for itself and once with
             // its parent, it would land on 24.
             f.timeline.MoveEventsBySpanText(ids(a, b), "2 days", f.When());
         },
         {22 * kDay, 24 * kDay, 6},
         {22 * kDay, 24 * kDay, 6}},
        {"by duration on a date range",
         false,
         [&](SchedulingFixture& f, OVEvent* a, OVEvent* b) {
             // The fourth argument of the time span counts days here: both events are expected one
             // day later.
             f.timeline.MoveEventsByDuration(ids(a, b), OVTimeSpan(0, 0, 0, 1, 0, 0, 0), f.When());
         },
         {11 * kDay, 12 * kDay, 5},
         {21 * kDay, 23 * kDay, 6}},
        {"resizing by duration",
         false,
         [&](SchedulingFixture& f, OVEvent* a, OVEvent* b) {
             f.timeline.ResizeEventsByDuration(ids(a, b), OVTimeSpan(0, 0, 0, 1, 0, 0, 0), f.When());
         },
         {10 * kDay, 12 * kDay, 5},
         {20 * kDay, 23 * kDay, 6}},
        {"durations do nothing on an integer range", false,
         [&](SchedulingFixture& f, OVEvent* a, OVEvent* b) {
             f.timeline.MoveEventsByDuration(ids(a, b), OVTimeSpan(0, 0, 0, 1, 0, 0, 0), f.Chapter());
             f.timeline.ResizeEventsByDuration(ids(a, b), OVTimeSpan(0, 0, 0, 1, 0, 0, 0), f.Chapter());
         },
         a0, b0},
        {"an end before the start by value gives a zero span",
         false,
         [](SchedulingFixture& f, OVEvent* a, OVEvent*) { f.timeline.ResizeEventToValue(a->GetId(), 0, 5, f.When()); },
         {10 * kDay, 10 * kDay, 5},
         b0},
        {"a span from text",
         false,
         [](SchedulingFixture& f, OVEvent* a, OVEvent*) {
             f.timeline.SetEventSpanFromText(a->GetId(), ModelTest::kWhen, "3 days");
         },
         {10 * kDay, 13 * kDay, 5},
         b0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SchedulingFixture f;
        // Like the fixture's Add, but on the date range and with a precision for the start.
        auto add = [&](int64_t start, int32_t precision, int64_t span, const Guid& parent) {
            return f.timeline.CreateEvent("", "Red", parent, false, f.When()->PositionFromValue(start, precision),
                                          f.When()->SpanFromValue(span), Json::Value(Json::objectValue), f.When(),
                                          false);
        };
        OVEvent* a = add(10 * kDay, 5, kDay, Guid());
        // A nested B is created under A from the outset, so A has already fitted itself around B
        // when the case acts.
        OVEvent* b = add(20 * kDay, 6, 2 * kDay, c.nested ? a->GetId() : Guid());
        c.act(f, a, b);
        for (const auto& [event, expected] : {std::make_pair(a, c.a), std::make_pair(b, c.b)}) {
            SCOPED_TRACE(event == a ? "A" : "B");
            const OVRangeValue* value = event->GetRangeValue(ModelTest::kWhen);
            EXPECT_EQ(value->GetPosition()->GetValue(), expected.start);
            EXPECT_EQ(value->GetEndPosition()->GetValue(), expected.end);
            EXPECT_EQ(value->GetPosition()->GetPrecision(), expected.precision);
        }
    }
}

TEST(OVTimelinePositions, HugeAmountsSaturate)
{
    SchedulingFixture f;
    // The zero span keeps start and end together, so no length has to fit beyond the limit.
    OVEvent* a = f.Add("A", 10, 0);
    // Converting a double outside the 64-bit range to an integer is undefined in C++, so the
    // amount must be limited before it is converted. The start is expected at the largest value,
    // and at the smallest for the negative number below.
    f.timeline.MoveEventsByValue(a->GetId().ToString(), 1e300, f.Chapter());
    EXPECT_EQ(SchedulingFixture::Extent(a, f.Chapter()).first, std::numeric_limits<int64_t>::max());
    f.timeline.SetEventPosition(a->GetId(), ModelTest::kChapter, -1e300, 0);
    EXPECT_EQ(SchedulingFixture::Extent(a, f.Chapter()).first, std::numeric_limits<int64_t>::min());
}

TEST(OVTimelineDependencies, AddUpdateRefuseAndRemove)
{
    SchedulingFixture f;
    OVEvent* a = f.Add("A", 1, 2);
    OVEvent* b = f.Add("B", 10, 1);
    OVEvent* c = f.Add("C", 20, 1);
    f.Depend(a, b, false, "1");
    // A ends at 3, and the offset of 1 puts B at 4.
    EXPECT_EQ(f.Extent(b).first, 4);
    // The same pair again updates the one dependency: now 2 after A's start.
    f.timeline.AddSuccessorDependency(a->GetId(), ModelTest::kChapter, b->GetId(), "2", true);
    // The count shows that the pair was updated and not added twice. B now starts 2 after A's
    // start of 1, at 3.
    ASSERT_EQ(f.timeline.GetEventDependencies().size(), 1u);
    EXPECT_FALSE(f.timeline.GetEventDependencies()[0]->GetAddToEnd());
    EXPECT_EQ(f.Extent(b).first, 3);
    // B -> C, then C -> A would close a loop: silently not added.
    f.Depend(b, c, false, "0");
    f.Depend(c, a, false, "0");
    // The two left are A to B and B to C; the refused one leaves no trace in A's predecessors
    // either.
    EXPECT_EQ(f.timeline.GetEventDependencies().size(), 2u);
    EXPECT_TRUE(a->GetPredecessorDependencies(ModelTest::kChapter).empty());
    // Removing every predecessor of C leaves it where it is, and its successors alone.
    f.Depend(a, c, false, "10");
    // C now has two predecessors: B's end gives 4 and A's end plus 10 gives 13, and the later one
    // wins.
    EXPECT_EQ(f.Extent(c).first, 13);
    f.timeline.RemoveAllPredecessors(c->GetId(), ModelTest::kChapter);
    EXPECT_TRUE(c->GetPredecessorDependencies(ModelTest::kChapter).empty());
    EXPECT_EQ(f.Extent(c).first, 13);
    // Three dependencies less the two that led to C leave A to B.
    EXPECT_EQ(f.timeline.GetEventDependencies().size(), 1u);
    // Tied events stay out of moves by span text; moves by value move them and scheduling puts
    // them back.
    f.timeline.MoveEventsBySpanText(b->GetId().ToString(), "5", f.Chapter());
    EXPECT_EQ(f.Extent(b).first, 3);
    f.timeline.MoveEventsByValue(b->GetId().ToString(), 5, f.Chapter());
    // The move by value is expected to take B from 3 to 8 with its dependency on A still in place.
    EXPECT_EQ(f.Extent(b).first, 8);
    // Names the predecessor first. Afterwards the timeline's list and A's own list of successors
    // must both be empty.
    f.timeline.RemoveSuccessorDependency(a->GetId(), ModelTest::kChapter, b->GetId());
    EXPECT_TRUE(f.timeline.GetEventDependencies().empty());
    EXPECT_TRUE(a->GetSuccessorDependencies(ModelTest::kChapter).empty());
}

// A moved child makes its parent refit, and the parent's successors follow: a dependency whose
// successor leads through such a parent back to its predecessor would reschedule without end.
TEST(OVTimelineDependencies, LoopsThroughAParentThatRefitsAreRefused)
{
    SchedulingFixture f;
    OVEvent* parent = f.Add("Q", 0, 1);
    OVEvent* child = f.Add("S", 2, 2, parent->GetId());
    OVEvent* follower = f.Add("P", 10, 1);
    OVEvent* loose = f.Add("F", 30, 1);
    f.Depend(parent, follower, false, "0");
    // Q has fitted itself around S at 2 to 4, so P, tied to Q's end, starts at 4.
    ASSERT_EQ(f.Extent(follower).first, 4);
    // P -> S: S moves, Q refits around it, P follows Q, S follows P...
    ASSERT_FALSE(f.timeline.CanAddDependency(follower->GetId(), child->GetId(), ModelTest::kChapter));
    // ...the same with F about to join Q, as a move under a new parent asks.
    ASSERT_FALSE(OVEventDependency::CanLink(*follower, *loose, ModelTest::kChapter, parent, loose));
    // Without the parent's tie nothing loops.
    EXPECT_TRUE(OVEventDependency::CanLink(*follower, *loose, ModelTest::kChapter));
    f.Depend(follower, loose, false, "0");
    // Nothing leads from G back to F, so this tie is allowed although F itself follows P.
    EXPECT_TRUE(f.timeline.CanAddDependency(loose->GetId(), f.Add("G", 40, 1)->GetId(), ModelTest::kChapter));
    // Siblings may still follow each other.
    OVEvent* sibling = f.Add("T", 6, 1, parent->GetId());
    // A tie between two children of Q does not lead back through Q: Q refits around them and moves
    // P, and neither child follows P.
    EXPECT_TRUE(f.timeline.CanAddDependency(child->GetId(), sibling->GetId(), ModelTest::kChapter));
    // Joining Q now drops F's tie to P instead of looping, and everything stays where it was.
    const auto before = f.Extent(follower);
    f.Nest(loose, parent);
    EXPECT_TRUE(loose->GetPredecessorDependencies(ModelTest::kChapter).empty());
    // Q now spans F as well, so its end may have moved later. P has to start exactly at that end
    // and no earlier than before.
    EXPECT_EQ(f.Extent(follower).first, f.Extent(parent).second);
    EXPECT_GE(f.Extent(follower).first, before.first);
}

}  // namespace
