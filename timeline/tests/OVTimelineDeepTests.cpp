#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/UndoManager.h"
#include "model/OVEvent.h"
#include "model/OVEventDependency.h"
#include "model/tests/ModelTestSupport.h"
#include "template/OVProperty.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeValue.h"
#include "timeline/OVTimeline.h"

namespace {

constexpr int64_t kDay = 86400;

struct DeepTimeline {
    // AfterBuild: recording waits until the caller has built what a file would have held.
    enum class RecordingStart { FromStart, AfterBuild };
    explicit DeepTimeline(RecordingStart start = RecordingStart::FromStart)
    {
        timeline.SetMetaTemplate(std::shared_ptr<OVTemplate>(ModelTest::LoadTemplate()));
        timeline.SetRecordUndo(true);
        if (start == RecordingStart::FromStart) {
            undo.EnableRecording();
        }
        timeline.SetUndoManager(&undo);
    }
    OVRangeProperty* Chapter() const { return timeline.GetMetaTemplate()->GetRangeProperty(ModelTest::kChapter); }
    OVRangeProperty* When() const { return timeline.GetMetaTemplate()->GetRangeProperty(ModelTest::kWhen); }
    OVEvent* Add(OVRangeProperty* on, int64_t start, int64_t span, const Guid& parent = Guid())
    {
        return timeline.CreateEvent("E", "Red", parent, false, on->PositionFromValue(start, 5), on->SpanFromValue(span),
                                    Json::Value(Json::objectValue), on, false);
    }
    static int64_t Start(const OVEvent* event, const OVRangeProperty* on)
    {
        return event->GetRangeValue(on->GetId())->GetPosition()->GetValue();
    }
    static int64_t End(const OVEvent* event, const OVRangeProperty* on)
    {
        return event->GetRangeValue(on->GetId())->GetEndPosition()->GetValue();
    }
    OVTimeline timeline;
    UndoManager undo;
};

// Each successor follows the end of the one before: moving the head one day moves all ten
// thousand, on the work stack rather than the call stack, and one undo puts them back.
TEST(OVTimelineDeep, DependencyChainOfTenThousand)
{
    constexpr int kLength = 10000;
    DeepTimeline loaded;
    OVRangeProperty* when = loaded.When();
    std::vector<OVEvent*> chain;
    for (int i = 0; i < kLength; ++i) {
        chain.push_back(loaded.Add(when, i * kDay, kDay));
        if (i > 0) {
            loaded.timeline.AddDependency(chain[i]->GetId(), when->GetId(), chain[i - 1]->GetId(), "0", false);
        }
    }
    ASSERT_EQ(loaded.timeline.GetEventDependencies().size(), static_cast<size_t>(kLength - 1));
    loaded.undo.BeginGroup("Move");
    loaded.timeline.MoveEventsByValue(chain[0]->GetId().ToString(), kDay, when);
    loaded.undo.EndGroup();
    EXPECT_EQ(DeepTimeline::Start(chain.back(), when), kLength * kDay);
    EXPECT_EQ(chain[0]->GetRangeValue(when->GetId())->GetPosition()->GetPrecision(), 5);
    loaded.undo.Undo();
    EXPECT_EQ(DeepTimeline::Start(chain.back(), when), (kLength - 1) * kDay);
    EXPECT_EQ(DeepTimeline::Start(chain[0], when), 0);
}

// A hundred thousand parents in a line: a change of the innermost child's span climbs through
// every parent's reschedule; weights, pruning and removal walk the whole depth as well. The line
// is built as a reader builds a file's events, reactions suspended and no undo recorded: under the
// sanitizers the reactions and undo actions of the build cost about a quarter of the test, and what
// follows starts from the same line either way.
TEST(OVTimelineDeep, ParentChainOfOneHundredThousand)
{
    constexpr int kDepth = 100000;
    DeepTimeline loaded(DeepTimeline::RecordingStart::AfterBuild);
    OVRangeProperty* chapter = loaded.Chapter();
    std::vector<OVEvent*> line;
    {
        OVEvent::ReactionSuspension suspension;
        Guid parent;
        for (int i = 0; i < kDepth; ++i) {
            line.push_back(loaded.Add(chapter, 0, 0, parent));
            parent = line.back()->GetId();
        }
    }
    loaded.undo.EnableRecording();
    ASSERT_EQ(DeepTimeline::End(line.front(), chapter), 0);
    line.back()->SetSpan(chapter->SpanFromValue(7), chapter);
    EXPECT_EQ(DeepTimeline::End(line.front(), chapter), 7);
    EXPECT_EQ(line.front()->GetSpanWeight(chapter), 7);

    // Move the line under a new top event that its innermost child leads to: that tie goes.
    OVEvent* top = loaded.Add(chapter, 0, 0);
    OVEvent* after = loaded.Add(chapter, 20, 0);
    loaded.timeline.AddDependency(after->GetId(), chapter->GetId(), line.back()->GetId(), "0", false);
    loaded.timeline.AddDependency(top->GetId(), chapter->GetId(), after->GetId(), "0", false);
    EXPECT_EQ(DeepTimeline::Start(after, chapter), 7);
    loaded.timeline.MoveEventUnderParent(line.front()->GetId(), top->GetId(), nullptr);
    EXPECT_EQ(line.front()->GetParent(), top);
    EXPECT_EQ(loaded.timeline.GetEventDependencies().size(), 1u);

    loaded.timeline.RemoveEvent(top->GetId());
    EXPECT_EQ(loaded.timeline.GetEvents().size(), 1u);
    EXPECT_TRUE(loaded.timeline.GetEventDependencies().empty());
}

// Display ids nest one level per parent, so their texts grow with depth; a few thousand levels
// show the numbering walks without recursion.
TEST(OVTimelineDeep, DisplayIdsOfADeepLine)
{
    constexpr int kDepth = 3000;
    DeepTimeline loaded;
    std::vector<OVEvent*> line;
    Guid parent;
    for (int i = 0; i < kDepth; ++i) {
        line.push_back(loaded.Add(loaded.Chapter(), 0, 0, parent));
        parent = line.back()->GetId();
    }
    OVEvent* first = loaded.Add(loaded.Chapter(), -5, 0);
    loaded.timeline.RenumberDisplayIds();
    EXPECT_EQ(first->GetDisplayId(), "1");
    std::string expected = "2";
    for (int i = 1; i < kDepth; ++i) {
        expected += ".1";
    }
    EXPECT_EQ(line.back()->GetDisplayId(), expected);
}

}  // namespace
