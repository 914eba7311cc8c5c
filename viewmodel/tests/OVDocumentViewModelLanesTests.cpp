/*
 * Checks the lane state of the document view model: which nodes are expanded or show more per
 * lane, which lanes are collapsed and which entities appear as columns. The state lives in the
 * timeline's uiState, so the tests seed it there, or change it through the view model, and then
 * compare three views of it: the getters, the stored map and the JSON update. Ids are stored as
 * text but compared as Guids, so the tests mix upper and lower case on purpose.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

#include "foundation/FLData.h"
#include "foundation/Guid.h"
#include "template/OVEntityType.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"
#include "viewmodel/tests/RecordsSupport.h"

namespace {

const char* const kExpanded = "ExpandedParentNodesPerLaneGuid";
const char* const kShowMore = "NodesShowingMoreInfoPerLaneGuid";

// A lane map as the page leaves it in the uiState: lane Guid text to node Guid texts.
FLLibrary::FLData LaneMap(const std::vector<std::pair<std::string, std::vector<std::string>>>& lanes)
{
    // A lane given twice keeps only its last node list, and a lane without nodes still gets an
    // entry with an empty array.
    FLLibrary::FLData::Map map;
    for (const auto& [lane, nodes] : lanes) {
        FLLibrary::FLData::Array array;
        for (const std::string& node : nodes) {
            array.emplace_back(node);
        }
        map[lane] = FLLibrary::FLData(array);
    }
    return FLLibrary::FLData(map);
}

// Reads the timeline rather than the view model, so a test sees what was stored before any
// filtering. A lane missing from the map and a lane with an empty array both give an empty list.
std::vector<std::string> StoredNodes(const OVTimeline& timeline, const std::string& lane)
{
    std::vector<std::string> nodes;
    // Held in a local so that the map reference and the iterator below refer to a living object.
    const FLLibrary::FLData state = timeline.GetUIStateValue(kExpanded);
    auto found = state.MapRef().find(lane);
    if (found != state.MapRef().end()) {
        for (const FLLibrary::FLData& node : found->second.ArrayRef()) {
            nodes.push_back(node.GetValue());
        }
    }
    return nodes;
}

std::string LowerCase(std::string text)
{
    for (char& c : text) {
        // The cast matters because std::tolower is undefined for negative char values other than
        // EOF.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

}  // namespace

// The two lists follow different rules: an expanded node must be an existing event with children,
// while a show-more node is passed on even when its event is gone. Filtering affects only what is
// reported, never the stored map.
TEST(OVDocumentViewModelLanes, ExpandedParentsNeedAnEventWithChildrenShowMoreNodesDoNot)
{
    const Guid gone = Guid::NewGuid();
    const std::string rome = RecordsTest::EntityId(4).ToString();
    const std::string noLane = Guid().ToString();
    RecordsTest::Harness harness(true, [&](OVTimeline& timeline) {
        // Parent (children), Valued (none), a deleted event, then a parent stored in lower case.
        timeline.SetUIStateValue(
            kExpanded,
            LaneMap({{rome, {RecordsTest::EventId(3).ToString(), RecordsTest::EventId(6).ToString(), gone.ToString()}},
                     {noLane, {LowerCase(RecordsTest::EventId(4).ToString())}}}));
        timeline.SetUIStateValue(kShowMore, LaneMap({{rome, {RecordsTest::EventId(6).ToString(), gone.ToString()}}}));
    });
    ASSERT_TRUE(harness.viewModel);
    using Pairs = std::vector<OVLaneNode>;
    // Lanes in the order of their key texts.
    EXPECT_EQ(harness.viewModel->GetExpandedParents(),
              (Pairs{{Guid(), RecordsTest::EventId(4)}, {RecordsTest::EntityId(4), RecordsTest::EventId(3)}}));
    EXPECT_EQ(harness.viewModel->GetShowMoreNodes(),
              (Pairs{{RecordsTest::EntityId(4), RecordsTest::EventId(6)}, {RecordsTest::EntityId(4), gone}}));
    // Left out of the update, still stored.
    EXPECT_EQ(StoredNodes(*harness.timeline, rome).size(), 3u);

    // The lists travel with the lanes.
    harness.viewModel->SetLaneEntityType(harness.timeline->GetMetaTemplate()->GetType(RecordsTest::kPlace), false);
    const Json::Value update = harness.Take();
    // An assertion, because the next lines index the second entry.
    ASSERT_EQ(update["expandedParents"].size(), 2u);
    EXPECT_EQ(Guid(update["expandedParents"][1]["laneId"].asString()), RecordsTest::EntityId(4));
    EXPECT_EQ(Guid(update["expandedParents"][1]["nodeId"].asString()), RecordsTest::EventId(3));
    EXPECT_EQ(update["showMoreNodes"].size(), 2u);

    // A parent that loses its last child is no longer sent.
    harness.Group([&] { harness.timeline->RemoveEvent(RecordsTest::EventId(5)); });
    // Event 5 was the only child of event 4, so the null lane's entry goes. Event 3 stays because
    // it still has event 4 as a child.
    EXPECT_EQ(harness.viewModel->GetExpandedParents(), (Pairs{{RecordsTest::EntityId(4), RecordsTest::EventId(3)}}));
}

TEST(OVDocumentViewModelLanes, ExpandingStoresEachNodeOnceAndCollapsingKeepsTheOrder)
{
    RecordsTest::Harness harness;
    ASSERT_TRUE(harness.viewModel);
    OVDocumentViewModel& viewModel = *harness.viewModel;
    const std::string lane = RecordsTest::EntityId(4).ToString();
    const std::string a = RecordsTest::EventId(3).ToString();
    const std::string b = RecordsTest::EventId(4).ToString();
    const std::string c = RecordsTest::EventId(6).ToString();
    struct Step {
        std::string node;
        bool expanded;
        std::vector<std::string> stored;
    };
    // The steps are cumulative: each expected list builds on what the step before left, so their
    // order matters. Expanding a stored node again adds no second entry, and collapsing b turns
    // {a, b, c} into {a, c} without reordering.
    const Step steps[] = {
        // A lane not yet in the map gets its entry.
        {a, true, {a}},
        {a, true, {a}},
        {b, true, {a, b}},
        {c, true, {a, b, c}},
        {b, false, {a, c}},
        // Collapsing a node that is not stored changes nothing.
        {b, false, {a, c}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.node + (step.expanded ? " expanded" : " collapsed"));
        viewModel.SetParentNodeExpanded(Guid(step.node), RecordsTest::EntityId(4), step.expanded);
        EXPECT_EQ(StoredNodes(*harness.timeline, lane), step.stored);
    }
    // A node id sent in lower case is the same node.
    viewModel.SetParentNodeExpanded(Guid(LowerCase(a)), RecordsTest::EntityId(4), false);
    // From {a, c} only c remains, so the match was made on the Guid and not on the stored text.
    EXPECT_EQ(StoredNodes(*harness.timeline, lane), std::vector<std::string>{c});
    // Other lanes are untouched, and nothing waits to be sent.
    viewModel.SetParentNodeExpanded(RecordsTest::EventId(3), Guid(), true);
    EXPECT_EQ(StoredNodes(*harness.timeline, lane), std::vector<std::string>{c});
    EXPECT_EQ(StoredNodes(*harness.timeline, Guid().ToString()), std::vector<std::string>{a});
    // Expanding and collapsing go into the uiState alone and queue no update.
    EXPECT_FALSE(viewModel.HasPendingUpdates());
}

// The two maps have opposite defaults: a lane without an entry counts as not collapsed, an entity
// without an entry counts as visible. An explicit entry equal to the default must behave like a
// missing one.
TEST(OVDocumentViewModelLanes, AbsentLanesAreOpenAndAbsentEntitiesAreShownColumns)
{
    RecordsTest::Harness harness(true, [](OVTimeline& timeline) {
        FLLibrary::FLData::Map lanes;
        lanes[RecordsTest::EntityId(4).ToString()] = FLLibrary::FLData(true);
        // A lower-case key must be found when the lane is asked for by Guid.
        lanes[LowerCase(RecordsTest::EntityId(5).ToString())] = FLLibrary::FLData(true);
        lanes[Guid().ToString()] = FLLibrary::FLData(false);
        timeline.SetUIStateValue("CollapsedLanes", FLLibrary::FLData(lanes));
        FLLibrary::FLData::Map columns;
        columns[RecordsTest::EntityId(1).ToString()] = FLLibrary::FLData(false);
        columns[RecordsTest::EntityId(2).ToString()] = FLLibrary::FLData(true);
        timeline.SetUIStateValue("EntityColumns", FLLibrary::FLData(columns));
    });
    ASSERT_TRUE(harness.viewModel);
    const OVDocumentViewModel& viewModel = *harness.viewModel;
    struct Case {
        Guid id;
        bool collapsed;
        bool column;
    };
    // Each id is asked of both maps, so entity 4 also tests a missing column entry and entity 1 a
    // missing lane entry. The new Guid is in neither map and gets both defaults.
    const Case cases[] = {
        {RecordsTest::EntityId(4), true, true},
        {RecordsTest::EntityId(5), true, true},
        {Guid(), false, true},
        {RecordsTest::EntityId(1), false, false},
        {RecordsTest::EntityId(2), false, true},
        {Guid::NewGuid(), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.ToString());
        EXPECT_EQ(viewModel.IsLaneCollapsed(c.id), c.collapsed);
        EXPECT_EQ(viewModel.IsEntityColumnVisible(c.id), c.column);
    }
    // The entity records carry the column state.
    EXPECT_FALSE((*RecordsTest::FindEntity(harness.first, RecordsTest::EntityId(1)))["visibleAsColumn"].asBool());
    // Entity 3 has no stored entry, so the default itself must be written into its record.
    EXPECT_TRUE((*RecordsTest::FindEntity(harness.first, RecordsTest::EntityId(3)))["visibleAsColumn"].asBool());
}
