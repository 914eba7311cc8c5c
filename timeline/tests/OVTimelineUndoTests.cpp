/*
 * Checks that undoing and redoing an edit gives back exactly the timeline that was there, by
 * comparing the JSON it would save. UndoFixture wraps each edit in one undo group through Step,
 * and ExpectUndoRedoExact runs an edit, undoes it and redoes it, leaving the timeline in the
 * edited state. The tests therefore undo once more before looking at positions. The last test
 * loads a timeline from JSON and has the undo stack hold on to parts the timeline has let go.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <json/writer.h>

#include "foundation/OVDocumentError.h"
#include "foundation/UndoManager.h"
#include "model/tests/ModelTestSupport.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeValue.h"
#include "timeline/OVTimeline.h"

namespace {

// A timeline on the model floor's test template, each edit one undo group, compared through
// its saved JSON.
struct UndoFixture {
    UndoFixture()
    {
        timeline.SetMetaTemplate(std::shared_ptr<OVTemplate>(ModelTest::LoadTemplate()));
        timeline.SetRecordUndo(true);
        undo.EnableRecording();
        timeline.SetUndoManager(&undo);
    }
    OVRangeProperty* Chapter() const { return timeline.GetMetaTemplate()->GetRangeProperty(ModelTest::kChapter); }
    OVEvent* Add(const std::string& title, int64_t start, int64_t span, const Guid& parent = Guid())
    {
        OVEvent* event = nullptr;
        // Step runs the lambda before it returns, so capturing the local `event` by reference is
        // sound and the pointer is set when Add returns it.
        Step([&] {
            event =
                timeline.CreateEvent(title, "Red", parent, false, Chapter()->PositionFromValue(start, 0),
                                     Chapter()->SpanFromValue(span), Json::Value(Json::objectValue), Chapter(), false);
        });
        return event;
    }
    void Step(const std::function<void()>& edit)
    {
        undo.BeginGroup("Edit");
        edit();
        undo.EndGroup();
    }
    std::string Saved() const
    {
        Json::StreamWriterBuilder builder;
        return Json::writeString(builder, timeline.ToJson(""));
    }
    int64_t Start(const OVEvent* event) const
    {
        return event->GetRangeValue(ModelTest::kChapter)->GetPosition()->GetValue();
    }
    int64_t End(const OVEvent* event) const
    {
        return event->GetRangeValue(ModelTest::kChapter)->GetEndPosition()->GetValue();
    }
    // Runs the edit as one step; undo must give the saved timeline before it, redo the one after.
    void ExpectUndoRedoExact(const std::function<void()>& edit)
    {
        const std::string before = Saved();
        Step(edit);
        const std::string after = Saved();
        // An edit that changed nothing would make the undo and redo comparisons pass without
        // testing anything, so it fails here. The ASSERTs leave only this helper; the calling test
        // goes on.
        ASSERT_NE(before, after);
        ASSERT_TRUE(undo.CanUndo());
        undo.Undo();
        EXPECT_EQ(Saved(), before);
        ASSERT_TRUE(undo.CanRedo());
        undo.Redo();
        EXPECT_EQ(Saved(), after);
    }

    OVTimeline timeline;
    UndoManager undo;
};

// A successor placed by hand away from where its dependency would put it keeps that place when
// the dependency's removal is undone.
TEST(OVTimelineUndo, UndoingADependencyRemovalKeepsATypedStart)
{
    UndoFixture f;
    OVEvent* predecessor = f.Add("A", 1, 2);
    OVEvent* successor = f.Add("B", 10, 1);
    // A starts at 1 with span 2 and so ends at 3. The dependency with offset "0" pulls B from 10
    // to 3, and the typed start then moves it to 7.
    f.Step(
        [&] { f.timeline.AddDependency(successor->GetId(), ModelTest::kChapter, predecessor->GetId(), "0", false); });
    ASSERT_EQ(f.Start(successor), 3);
    f.Step([&] { f.timeline.SetEventStartFromText(successor->GetId(), ModelTest::kChapter, "7"); });
    ASSERT_EQ(f.Start(successor), 7);

    // Putting the dependency back by applying it afresh would pull B to 3 again. Undo has to
    // restore the link and leave the start at 7.
    f.ExpectUndoRedoExact(
        [&] { f.timeline.RemovePredecessorDependency(successor->GetId(), ModelTest::kChapter, predecessor->GetId()); });
    EXPECT_EQ(f.Start(successor), 7);
    f.undo.Undo();
    EXPECT_EQ(f.Start(successor), 7);
}

// A parent whose span the user set to 0 keeps it when a child's leaving is undone, whichever way
// the child left.
TEST(OVTimelineUndo, UndoingAChildLeavingKeepsTheParentsSpan)
{
    struct Case {
        const char* name;
        std::function<void(UndoFixture&, OVEvent* child, OVEvent* other)> leave;
    };
    const Case cases[] = {
        {"moved to another parent",
         [](UndoFixture& f, OVEvent* child, OVEvent* other) {
             f.timeline.MoveEventUnderParent(child->GetId(), other->GetId(), f.Chapter());
         }},
        {"put under another parent",
         [](UndoFixture& f, OVEvent* child, OVEvent* other) {
             f.timeline.SetEventParent({child->GetId()}, other->GetId(), false);
         }},
        {"detached",
         [](UndoFixture& f, OVEvent* child, OVEvent*) { f.timeline.DetachEventFromParent(child->GetId()); }},
        {"removed", [](UndoFixture& f, OVEvent* child, OVEvent*) { f.timeline.RemoveEvent(child->GetId()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UndoFixture f;
        // P is created at 0 with span 1, but its children fix its extent: C1 covers 2 to 4 and C2
        // covers 5 to 8, so P runs from 2 to 8.
        OVEvent* parent = f.Add("P", 0, 1);
        OVEvent* first = f.Add("C1", 2, 2, parent->GetId());
        f.Add("C2", 5, 3, parent->GetId());
        OVEvent* other = f.Add("Q", 40, 1);
        f.Add("Q1", 40, 1, other->GetId());
        ASSERT_EQ(f.Start(parent), 2);
        ASSERT_EQ(f.End(parent), 8);
        // The typed span of 0 puts P's end at 2, away from what its children would give. If undo
        // fitted the parent to its children again, the end would come back as 8.
        f.Step([&] { f.timeline.SetEventSpanFromText(parent->GetId(), ModelTest::kChapter, "0"); });
        ASSERT_EQ(f.End(parent), 2);

        f.ExpectUndoRedoExact([&] { c.leave(f, first, other); });
        f.undo.Undo();
        EXPECT_EQ(f.Start(parent), 2);
        EXPECT_EQ(f.End(parent), 2);
    }
}

// A removed link or attachment comes back at the place it had, not at the end of the list.
TEST(OVTimelineUndo, UndoingALinkOrAttachmentRemovalPutsItBackInPlace)
{
    struct Case {
        const char* name;
        std::function<void(UndoFixture&, const Guid& event, const Guid& item, int number)> add;
        std::function<void(UndoFixture&, const Guid& event, const Guid& item)> remove;
    };
    const Case cases[] = {
        {"link",
         [](UndoFixture& f, const Guid& event, const Guid& item, int number) {
             const std::string name = "https://example.invalid/" + std::to_string(number);
             f.timeline.AddEventLink(event, item, name, "", name);
         },
         [](UndoFixture& f, const Guid& event, const Guid& item) { f.timeline.RemoveEventLink(event, item); }},
        {"attachment",
         [](UndoFixture& f, const Guid& event, const Guid& item, int number) {
             const std::string name = "file" + std::to_string(number) + ".txt";
             f.timeline.AddEventAttachment(event, item, "/work/" + name, name, "/work");
         },
         [](UndoFixture& f, const Guid& event, const Guid& item) { f.timeline.RemoveEventAttachment(event, item); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UndoFixture f;
        OVEvent* event = f.Add("E", 1, 1);
        std::vector<Guid> items;
        for (int i = 0; i < 3; ++i) {
            items.push_back(Guid::NewGuid());
            f.Step([&] { c.add(f, event->GetId(), items.back(), i); });
        }
        // The first of three items is removed because its place tells the two outcomes apart:
        // appended again, the order 0, 1, 2 would become 1, 2, 0 and the saved JSON would differ.
        f.ExpectUndoRedoExact([&] { c.remove(f, event->GetId(), items[0]); });
    }
}

}  // namespace

// A loaded timeline makes its events' range values, positions and spans each in one heap block
// with its owners' count; once the timeline lets them go, the undo stack alone keeps them alive.
TEST(OVTimelineUndo, TheUndoStackAloneKeepsLoadedPartsAlive)
{
    UndoFixture source;
    OVEvent* parent = source.Add("Parent", 1, 5);
    source.Add("Child", 2, 3, parent->GetId());
    OVDocumentError error;
    std::unique_ptr<OVTimeline> loaded = OVTimeline::FromJson(source.timeline.ToJson(""), "", "", error);
    ASSERT_TRUE(loaded) << error.message;
    UndoManager undo;
    undo.EnableRecording();
    // The manager is attached and recording turned on only after loading, so the stack holds just
    // the two edits made below.
    loaded->SetUndoManager(&undo);
    loaded->SetRecordUndo(true);
    const Json::Value before = loaded->ToJson("");

    OVEvent* child = nullptr;
    for (const auto& [id, event] : loaded->GetEvents()) {
        child = event->GetTitle() == "Child" ? event : child;
    }
    ASSERT_TRUE(child);
    const Guid childId = child->GetId();
    OVRangeValue* range = child->GetRangeValue(ModelTest::kChapter);
    ASSERT_TRUE(range);
    undo.BeginGroup("Edit");
    // The new position and span replace the loaded ones, 2 and 3. From here on the undo step is
    // what keeps the old objects alive.
    range->SetPosition(source.Chapter()->PositionFromValue(4, 0));
    range->SetSpan(source.Chapter()->SpanFromValue(1));
    undo.EndGroup();
    undo.BeginGroup("Edit");
    loaded->RemoveEvent(childId);
    undo.EndGroup();
    ASSERT_FALSE(loaded->GetEvent(childId));

    // The first undo brings the child back with its edited range starting at 4; the second
    // restores the loaded start of 2. The event is looked up again by id, not reached through the
    // pointers taken before its removal.
    undo.Undo();
    undo.Undo();
    ASSERT_TRUE(loaded->GetEvent(childId));
    EXPECT_EQ(loaded->GetEvent(childId)->GetRangeValue(ModelTest::kChapter)->GetPosition()->GetValue(), 2);
    EXPECT_EQ(loaded->ToJson(""), before);
}
