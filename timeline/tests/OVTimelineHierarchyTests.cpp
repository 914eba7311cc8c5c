/*
 * Checks what happens to children, dependencies and positions when events are created under a
 * parent, moved between parents or removed. HierarchyFixture supplies a timeline with undo on the
 * chapter range property, where places are plain numbers, and helpers that read the result back as
 * titles and numbers. The table test builds the same five events for each case, runs one action
 * and checks it. The other tests compare snapshots around a removal and its undo, and sweep the
 * calendars of the standard templates.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <json/writer.h>

#include "calendar/OVCalendar.h"
#include "foundation/OVDocumentError.h"
#include "foundation/UndoManager.h"
#include "foundation/XmlDocument.h"
#include "model/OVEventDependency.h"
#include "model/tests/ModelTestSupport.h"
#include "template/OVDateRangeProperty.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeValue.h"
#include "timeline/OVTimeline.h"

namespace {

// Events are found again by title, so a test that uses Titled must keep its titles distinct.
struct HierarchyFixture {
    HierarchyFixture()
    {
        timeline.SetMetaTemplate(std::shared_ptr<OVTemplate>(ModelTest::LoadTemplate()));
        timeline.SetRecordUndo(true);
        undo.EnableRecording();
        timeline.SetUndoManager(&undo);
    }
    OVRangeProperty* Chapter() const { return timeline.GetMetaTemplate()->GetRangeProperty(ModelTest::kChapter); }
    // Goes through CreateEvent with ready-made positions, so no text is parsed: start and span are
    // chapter numbers, and Add("P", 10, 10) covers 10 to 20.
    OVEvent* Add(const std::string& title, int64_t start, int64_t span, const Guid& parent = Guid(),
                 bool keepParentSpan = false, bool dropParentPredecessors = false)
    {
        return timeline.CreateEvent(title, "Red", parent, keepParentSpan, Chapter()->PositionFromValue(start, 0),
                                    Chapter()->SpanFromValue(span), Json::Value(Json::objectValue), Chapter(),
                                    dropParentPredecessors);
    }
    // AddDependency takes the successor first, the reverse of this helper's order. With fromStart
    // the offset counts from the predecessor's start: Q starting at 0 with offset "10" puts P at
    // 10, where counting from Q's end at 2 would give 12.
    void Depend(OVEvent* predecessor, OVEvent* successor, bool fromStart = false, const std::string& offset = "0")
    {
        timeline.AddDependency(successor->GetId(), ModelTest::kChapter, predecessor->GetId(), offset, fromStart);
    }
    // Keeps the order in which the event lists its dependencies; the removal test relies on it to
    // see that undo restores that order too.
    std::vector<std::string> PredecessorTitles(const OVEvent* event) const
    {
        std::vector<std::string> titles;
        for (const OVEventDependency* dependency : event->GetPredecessorDependencies(ModelTest::kChapter)) {
            titles.push_back(dependency->GetPredecessor()->GetTitle());
        }
        return titles;
    }
    std::vector<std::string> ChildTitles(const OVEvent* event) const
    {
        std::vector<std::string> titles;
        for (const auto& [id, child] : event->GetChildren()) {
            titles.push_back(child->GetTitle());
        }
        // Children are keyed by id, and that order says nothing about titles, so they are sorted
        // to give a stable comparison.
        std::sort(titles.begin(), titles.end());
        return titles;
    }
    int64_t Start(const OVEvent* event) const
    {
        return event->GetRangeValue(ModelTest::kChapter)->GetPosition()->GetValue();
    }
    int64_t End(const OVEvent* event) const
    {
        return event->GetRangeValue(ModelTest::kChapter)->GetEndPosition()->GetValue();
    }
    // Returns the first event with the title, or null; the callers below use the result unchecked.
    OVEvent* Titled(const std::string& title) const
    {
        for (const auto& [id, event] : timeline.GetEvents()) {
            if (event->GetTitle() == title) {
                return event;
            }
        }
        return nullptr;
    }

    OVTimeline timeline;
    UndoManager undo;
};

// Events P (10..20, after Q's end), Q (0..2), X, Y under X, and Z; each case puts some under
// P or another parent and checks the children, ties and places that result.
TEST(OVTimelineHierarchy, Table)
{
    // The two functions capture nothing and receive the fixture, since each case runs on one of
    // its own.
    struct Case {
        const char* name;
        std::function<void(HierarchyFixture&)> act;
        std::function<void(HierarchyFixture&)> check;
    };
    const Case cases[] = {
        {"keeping the span makes start and end children, the start one tied like the parent",
         [](HierarchyFixture& f) { f.Add("New", 12, 1, f.Titled("P")->GetId(), true); },
         [](HierarchyFixture& f) {
             OVEvent* p = f.Titled("P");
             // Two extra children appear beside the new one, to hold the parent's old start and
             // end in place.
             EXPECT_EQ(f.ChildTitles(p), (std::vector<std::string>{"End of P", "New", "Start of P"}));
             const OVEvent* start = f.Titled("Start of P");
             const OVEvent* end = f.Titled("End of P");
             // Both markers have no length: one sits at 10 and the other at 20, the ends of P.
             EXPECT_EQ(f.Start(start), 10);
             EXPECT_EQ(f.End(start), 10);
             EXPECT_EQ(f.Start(end), 20);
             EXPECT_EQ(f.End(end), 20);
             // The start marker gets its own tie to Q while P keeps the original. The end marker
             // gets none.
             EXPECT_EQ(f.PredecessorTitles(start), std::vector<std::string>{"Q"});
             EXPECT_TRUE(f.PredecessorTitles(end).empty());
             EXPECT_EQ(f.PredecessorTitles(p), std::vector<std::string>{"Q"});
             EXPECT_EQ(f.Start(p), 10);
             EXPECT_EQ(f.End(p), 20);
         }},
        {"a zero-length parent gets only the start child",
         [](HierarchyFixture& f) { f.Add("New", 5, 1, f.Titled("Z")->GetId(), true); },
         [](HierarchyFixture& f) {
             // Z starts and ends at 40, so an end marker would repeat the start marker and is left
             // out.
             EXPECT_EQ(f.ChildTitles(f.Titled("Z")), (std::vector<std::string>{"New", "Start of Z"}));
         }},
        {"without keeping the span only the new child",
         [](HierarchyFixture& f) { f.Add("New", 12, 1, f.Titled("P")->GetId(), false); },
         [](HierarchyFixture& f) { EXPECT_EQ(f.ChildTitles(f.Titled("P")), std::vector<std::string>{"New"}); }},
        {"a new child can drop its parent's predecessors",
         [](HierarchyFixture& f) { f.Add("New", 12, 1, f.Titled("P")->GetId(), false, true); },
         [](HierarchyFixture& f) {
             EXPECT_TRUE(f.PredecessorTitles(f.Titled("P")).empty());
             // The tie from Q to P was the only one in the timeline, so it must be gone from the
             // timeline's list as well as from P.
             EXPECT_TRUE(f.timeline.GetEventDependencies().empty());
         }},
        {"a list skips the parent and its ancestors, moves the rest and unties the parent",
         [](HierarchyFixture& f) {
             // The target Y and its ancestor X are in the list themselves. Both must be skipped,
             // as moving either would make an event its own ancestor; only Z and P move.
             f.timeline.SetEventParent(
                 {f.Titled("X")->GetId(), f.Titled("Y")->GetId(), f.Titled("Z")->GetId(), f.Titled("P")->GetId()},
                 f.Titled("Y")->GetId(), false);
             // Z then moves on from Y to P, which leaves Y with P as its only child. P loses its
             // tie to Q by becoming a parent here.
             f.timeline.SetEventParent({f.Titled("Z")->GetId()}, f.Titled("P")->GetId(), false);
         },
         [](HierarchyFixture& f) {
             EXPECT_EQ(f.Titled("X")->GetParent(), nullptr);
             EXPECT_EQ(f.Titled("Y")->GetParent(), f.Titled("X"));
             EXPECT_EQ(f.ChildTitles(f.Titled("Y")), std::vector<std::string>{"P"});
             EXPECT_EQ(f.ChildTitles(f.Titled("P")), std::vector<std::string>{"Z"});
             EXPECT_TRUE(f.PredecessorTitles(f.Titled("P")).empty());
         }},
        {"moving under a descendant is refused",
         [](HierarchyFixture& f) {
             f.timeline.MoveEventUnderParent(f.Titled("X")->GetId(), f.Titled("Y")->GetId(), nullptr);
         },
         [](HierarchyFixture& f) {
             // X and Y must be exactly as before, since X under Y under X would be a loop.
             EXPECT_EQ(f.Titled("X")->GetParent(), nullptr);
             EXPECT_EQ(f.Titled("Y")->GetParent(), f.Titled("X"));
         }},
        {"pruning drops ties to the new parent and its ancestors, keeps the rest",
         [](HierarchyFixture& f) {
             OVEvent* z = f.Titled("Z");
             // Z is tied to the future parent Y, to Y's parent X, and to the unrelated Q. Only the
             // first two would make Z wait on an event that contains it.
             f.Depend(f.Titled("X"), z);
             f.Depend(f.Titled("Y"), z);
             f.Depend(f.Titled("Q"), z);
             f.timeline.MoveEventsToParent(z->GetId().ToString(), f.Titled("Y")->GetId(), false);
         },
         [](HierarchyFixture& f) {
             EXPECT_EQ(f.PredecessorTitles(f.Titled("Z")), std::vector<std::string>{"Q"});
             EXPECT_EQ(f.Titled("Z")->GetParent(), f.Titled("Y"));
         }},
        {"a subtree's tie that would lead back to it through its new parent is dropped",
         [](HierarchyFixture& f) {
             // X follows Z; once Z is X's child, X's move would carry Z and Z's reschedule X.
             OVEvent* z = f.Titled("Z");
             f.Depend(z, f.Titled("X"));
             f.timeline.MoveEventUnderParent(z->GetId(), f.Titled("X")->GetId(), nullptr);
         },
         [](HierarchyFixture& f) {
             EXPECT_TRUE(f.PredecessorTitles(f.Titled("X")).empty());
             // The one left is the tie from Q to P made in the setup, so nothing unrelated was
             // dropped.
             EXPECT_EQ(f.timeline.GetEventDependencies().size(), 1u);
             EXPECT_EQ(f.Titled("Z")->GetParent(), f.Titled("X"));
             // Z itself stays at 40; the move changes its parent and not its place.
             EXPECT_EQ(f.Start(f.Titled("Z")), 40);
         }},
        {"a null parent takes events to the top and leaves their ties",
         [](HierarchyFixture& f) {
             f.Depend(f.Titled("Q"), f.Titled("Y"));
             // A default Guid stands for no parent, which makes Y a top-level event.
             f.timeline.SetEventParent({f.Titled("Y")->GetId()}, Guid(), false);
         },
         [](HierarchyFixture& f) {
             EXPECT_EQ(f.Titled("Y")->GetParent(), nullptr);
             EXPECT_TRUE(f.Titled("X")->GetChildren().empty());
             EXPECT_EQ(f.PredecessorTitles(f.Titled("Y")), std::vector<std::string>{"Q"});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew on every pass, so no case sees the changes of another.
        HierarchyFixture f;
        OVEvent* q = f.Add("Q", 0, 2);
        OVEvent* p = f.Add("P", 10, 10);
        f.Depend(q, p, true, "10");
        OVEvent* x = f.Add("X", 30, 2);
        f.Add("Y", 31, 1, x->GetId());
        f.Add("Z", 40, 0);
        // Adding the tie may reschedule P. Offset 10 from Q's start at 0 lands on the place P
        // already had, and this confirms it before the case acts.
        ASSERT_EQ(f.Start(p), 10);
        c.act(f);
        c.check(f);
    }
}

// Removing a subtree takes every dependency with a removed event at either end; one undo
// restores events, children and dependencies as they were.
TEST(OVTimelineHierarchy, RemovingASubtreeTakesItsTiesAndUndoRestoresThem)
{
    HierarchyFixture f;
    OVEvent* before = f.Add("Before", 0, 1);
    OVEvent* parent = f.Add("Parent", 5, 5);
    OVEvent* child = f.Add("Child", 6, 1, parent->GetId());
    OVEvent* after = f.Add("After", 20, 1);
    // Two ties touch the child, one at each end, and the third runs past it. Only the third may
    // survive when the parent is removed.
    f.Depend(before, child);
    f.Depend(child, after);
    f.Depend(before, after);
    // Records each event's JSON under its id, and the dependencies as an array under a key that no
    // id can equal. The array keeps their order, so the comparison after undo covers order as well
    // as content.
    auto snapshot = [&] {
        std::map<std::string, Json::Value> forms;
        for (const auto& [id, event] : f.timeline.GetEvents()) {
            forms[id.ToString()] = event->ToJson("");
        }
        Json::Value dependencies(Json::arrayValue);
        for (const OVEventDependency* dependency : f.timeline.GetEventDependencies()) {
            dependencies.append(dependency->ToJson(""));
        }
        forms["dependencies"] = dependencies;
        return forms;
    };
    // Taken after the ties are in place, so it includes any move they caused.
    const auto original = snapshot();
    f.undo.BeginGroup("Delete");
    f.timeline.RemoveEvent(parent->GetId());
    f.undo.EndGroup();
    // Removing the parent takes its child too, which leaves two of the four events.
    EXPECT_EQ(f.timeline.GetEvents().size(), 2u);
    ASSERT_EQ(f.timeline.GetEventDependencies().size(), 1u);
    EXPECT_EQ(f.timeline.GetEventDependencies()[0]->GetPredecessor(), before);
    EXPECT_EQ(f.PredecessorTitles(after), std::vector<std::string>{"Before"});
    EXPECT_TRUE(before->GetSuccessorDependencies(ModelTest::kChapter).size() == 1u);
    f.undo.Undo();
    EXPECT_EQ(snapshot(), original);
    // The tie to the child was added first and must come back in front of the one that stayed, not
    // behind it.
    EXPECT_EQ(f.PredecessorTitles(after), (std::vector<std::string>{"Child", "Before"}));
    // The pointer dates from before the removal, so undo has to bring back the same object and not
    // a new one with equal content.
    EXPECT_EQ(f.PredecessorTitles(child), std::vector<std::string>{"Before"});
    f.undo.Redo();
    EXPECT_EQ(f.timeline.GetEvents().size(), 2u);
    EXPECT_EQ(f.timeline.GetEventDependencies().size(), 1u);
}

// The start and end children of a kept span are made from copies of the parent's positions.
// Their text forms would not do: this counts, over every precision on the distinct calendars of
// the standard templates, the positions whose formatted text parses back to another place.
TEST(OVTimelineHierarchy, KeptSpansAreExactOnEveryStandardCalendar)
{
    const std::filesystem::path web = std::filesystem::path(ORVEL_SOURCE_DIR) / "web";
    // Holds the JSON text of each calendar already tried, so a calendar shared by several
    // templates is swept once.
    std::set<std::string> seen;
    int calendars = 0;
    int differing = 0;
    int tried = 0;
    Json::StreamWriterBuilder writer;
    for (const auto& entry : std::filesystem::directory_iterator(web)) {
        if (entry.path().extension() != ".xml") {
            continue;
        }
        OVDocumentError error;
        std::unique_ptr<XmlDocument> document = XmlDocument::ReadFile(entry.path().string(), error);
        ASSERT_TRUE(document) << entry.path();
        // Shared ownership, because the same template is given to a new timeline for each calendar
        // found in it.
        std::shared_ptr<OVTemplate> metaTemplate(OVTemplate::FromXml(*document->GetRoot(), nullptr, 2, error));
        ASSERT_TRUE(metaTemplate) << entry.path() << error.message;
        for (const auto& [id, rangeProperty] : metaTemplate->GetRangeProperties()) {
            // Range properties that are not dates have no calendar and are passed over.
            auto* dates = dynamic_cast<OVDateRangeProperty*>(rangeProperty);
            if (!dates) {
                continue;
            }
            Json::Value form = dates->GetCalendar()->ToJson("");
            // Without its id and name, the text describes the calendar's content alone, so two
            // copies under different names count as one.
            form.removeMember("guid");
            form.removeMember("name");
            if (!seen.insert(Json::writeString(writer, form)).second) {
                continue;
            }
            ++calendars;
            OVTimeline timeline;
            timeline.SetMetaTemplate(metaTemplate);
            timeline.SetRecordUndo(true);
            // Seven precisions per calendar, so the four calendars expected below give 28
            // positions in all.
            for (int32_t precision = 2; precision <= 8; ++precision) {
                SCOPED_TRACE(entry.path().filename().string() + " precision " + std::to_string(precision));
                // An odd moment well inside the calendar, with hidden hours and seconds.
                const int64_t value = 63'800'000'000 + 86400 * 400 + 3600 * 13 + 60 * 7 + 11;
                // The moment is 63,834,607,231: the base plus 400 days, 13 hours, 7 minutes and 11
                // seconds. It falls on no full minute, hour or day, so coarse formatted text
                // cannot carry all of it.
                std::unique_ptr<OVRangePosition> start = dates->PositionFromValue(value, precision);
                ++tried;
                std::unique_ptr<OVRangePosition> parsed = dates->ParsePosition(dates->FormatPosition(*start));
                // Text that does not parse at all counts as differing too. This is only counted
                // and fails nothing; the checks on the children below decide the test.
                if (!parsed || parsed->GetValue() != start->GetValue()) {
                    ++differing;
                }
                // The start position is moved into the parent, so it cannot be used after this;
                // the child's position is made afresh from the same value and precision.
                OVEvent* parent =
                    timeline.CreateEvent("P", "", Guid(), false, std::move(start), dates->SpanFromValue(86400 * 3),
                                         Json::Value(Json::objectValue), dates, false);
                // Read back from the parent rather than taken from the value above, so the
                // children are compared with the place the parent really has.
                const int64_t parentStart = parent->GetRangeValue(id)->GetPosition()->GetValue();
                const int64_t parentEnd = parent->GetRangeValue(id)->GetEndPosition()->GetValue();
                // The true argument asks for the parent's span to be kept, which is what creates
                // the start and end children.
                timeline.CreateEvent("C", "", parent->GetId(), true, dates->PositionFromValue(value, precision),
                                     dates->SpanFromValue(0), Json::Value(Json::objectValue), dates, false);
                std::map<std::string, std::pair<int64_t, int32_t>> children;
                for (const auto& [childId, child] : parent->GetChildren()) {
                    const OVRangePosition* position = child->GetRangeValue(id)->GetPosition();
                    children[child->GetTitle()] = {position->GetValue(), position->GetPrecision()};
                }
                // These are C itself, "Start of P" and "End of P". The parent lasts three days, so
                // both markers are needed.
                ASSERT_EQ(children.size(), 3u);
                EXPECT_EQ(children["Start of P"].first, parentStart);
                // The precision must be copied along with the value; a start marker at the right
                // moment but with another precision would still fail.
                EXPECT_EQ(children["Start of P"].second, precision);
                EXPECT_EQ(children["End of P"].first, parentEnd);
            }
        }
    }
    // Fixes the number of distinct calendars, so the sweep cannot pass by finding none. A standard
    // template with a new calendar changes this count.
    EXPECT_EQ(calendars, 4);
    std::printf("kept spans: %d of %d formatted positions parse back to another place on %d calendars\n", differing,
                tried, calendars);
    // Stores the count in the test's result record, where it can be read without searching the
    // printed output.
    RecordProperty("differing", differing);
}

}  // namespace
