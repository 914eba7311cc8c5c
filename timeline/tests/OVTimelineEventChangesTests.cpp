/*
 * Checks the timeline's log of event changes, which lets an observer keep a count and later ask
 * which Ids were added or removed since then. Adds, a subtree removal and an undo are each
 * followed by such a question, using the count taken just before. Replacing the whole collection
 * invalidates older counts, and a listener asks again while the replacement is still going on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <json/value.h>

#include "foundation/OVDocumentError.h"
#include "foundation/UndoManager.h"
#include "foundation/XmlDocument.h"
#include "model/OVEvent.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeValue.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"

namespace {

// Returns null when the template can't be read. The check here is EXPECT because ASSERT can't be
// used in a function that returns a value, so the caller has to test the result.
std::unique_ptr<OVTimeline> NumberLine()
{
    OVDocumentError error;
    std::unique_ptr<XmlDocument> document =
        XmlDocument::ReadFile(std::string(ORVEL_SOURCE_DIR) + "/web/Number Line.xml", error);
    EXPECT_TRUE(document) << error.message;
    return document ? OVTimeline::CreateFromTemplateXml(*document, error) : nullptr;
}

// Adds an event at 1 with a span of 1 on the default axis; the timeline owns it.
OVEvent* AddChangedEvent(OVTimeline& timeline, const Guid& parent)
{
    OVRangeProperty* range = timeline.GetMetaTemplate()->GetDefaultRangeProperty();
    return timeline.CreateEvent("e", "", parent, false, range->PositionFromValue(1, 0), range->SpanFromValue(1),
                                Json::Value(Json::arrayValue), range, false);
}

}  // namespace

// An observer that remembers the count learns exactly which Ids the event collection changed
// under since: adds (children too), removals of a whole subtree, undo; a replaced collection
// cannot be caught up with.
TEST(OVTimelineEventChanges, IdsChangedSinceACountAreTheOnesAddedOrRemoved)
{
    std::unique_ptr<OVTimeline> timeline = NumberLine();
    ASSERT_TRUE(timeline);
    UndoManager undo;
    timeline->SetRecordUndo(true);
    undo.EnableRecording();
    timeline->SetUndoManager(&undo);
    std::vector<Guid> ids;

    const uint64_t start = timeline->GetEventChangeCount();
    ASSERT_TRUE(timeline->GetEventIdsChangedSince(start, ids));
    EXPECT_TRUE(ids.empty());

    undo.BeginGroup("Add");
    const Guid parent = AddChangedEvent(*timeline, Guid())->GetId();
    const Guid child = AddChangedEvent(*timeline, parent)->GetId();
    undo.EndGroup();
    ASSERT_TRUE(timeline->GetEventIdsChangedSince(start, ids));
    // Adds are reported in the order they were made, so the vector is compared as it is. The
    // removal and undo checks below use sets and leave the order open.
    EXPECT_EQ(ids, (std::vector<Guid>{parent, child}));

    // A new starting count, so the adds above don't turn up in the answer about the removal.
    const uint64_t afterAdd = timeline->GetEventChangeCount();
    undo.BeginGroup("Remove");
    timeline->RemoveEvent(parent);
    undo.EndGroup();
    ASSERT_TRUE(timeline->GetEventIdsChangedSince(afterAdd, ids));
    EXPECT_EQ(std::set<Guid>(ids.begin(), ids.end()), (std::set<Guid>{parent, child}));
    EXPECT_TRUE(timeline->GetEvents().empty());

    const uint64_t afterRemove = timeline->GetEventChangeCount();
    // Undo counts as a further change: the count moves on rather than back, and the restored Ids
    // are reported.
    undo.Undo();
    ASSERT_TRUE(timeline->GetEventIdsChangedSince(afterRemove, ids));
    EXPECT_EQ(std::set<Guid>(ids.begin(), ids.end()), (std::set<Guid>{parent, child}));
    EXPECT_EQ(timeline->GetEvents().size(), 2U);

    // A count from the future, and any count from before the collection was replaced.
    EXPECT_FALSE(timeline->GetEventIdsChangedSince(timeline->GetEventChangeCount() + 1, ids));
    const uint64_t beforeLoad = timeline->GetEventChangeCount();
    std::vector<std::unique_ptr<OVEvent>> none;
    // Even an empty replacement makes older counts unusable; the observer then has to read the
    // collection afresh.
    timeline->SetEvents(std::move(none));
    EXPECT_FALSE(timeline->GetEventIdsChangedSince(beforeLoad, ids));
    EXPECT_TRUE(timeline->GetEventIdsChangedSince(timeline->GetEventChangeCount(), ids));
    // `ids` is reused from the earlier calls, so no stale Ids may be left in it when nothing has
    // changed.
    EXPECT_TRUE(ids.empty());

    // Replaced by events that are heard as they are added: at each add the count then taken is
    // caught up with (nothing since), one taken earlier is not.
    struct Asker : ChangeListener {
        void DidChange(void*, int32_t) override
        {
            std::vector<Guid> since;
            // Three things must hold at each add: the current count is accepted, it reports
            // nothing, and the count from before the replacement is refused.
            answers.push_back(timeline->GetEventIdsChangedSince(timeline->GetEventChangeCount(), since) &&
                              since.empty() && !timeline->GetEventIdsChangedSince(beforeLoad, since));
        }
        void ObjectDestroyed(void*) override {}
        OVTimeline* timeline = nullptr;
        uint64_t beforeLoad = 0;
        std::vector<bool> answers;
    } asker;
    asker.timeline = timeline.get();
    asker.beforeLoad = timeline->GetEventChangeCount();
    timeline->AddListener(&asker, OVTimeline_Auto::kEvents);
    std::vector<std::unique_ptr<OVEvent>> loaded;
    for (int32_t i = 0; i < 2; ++i) {
        std::vector<std::unique_ptr<OVRangeValue>> ranges;
        ranges.push_back(timeline->GetMetaTemplate()->GetDefaultRangeProperty()->CreateRangeValueFromValues(1, 0));
        loaded.push_back(OVEvent_Auto::Create(nullptr, false, nullptr, false, 500, Guid::NewGuid(), "e", "", {}, {},
                                              std::move(ranges), {}));
    }
    timeline->SetEvents(std::move(loaded));
    // Two events, so two notifications, each with all three conditions true.
    EXPECT_EQ(asker.answers, std::vector<bool>(2, true));
    EXPECT_EQ(timeline->GetEvents().size(), 2U);
    // `asker` is declared after the timeline and destroyed before it, so it has to be unregistered
    // first.
    timeline->RemoveListener(&asker);
}
