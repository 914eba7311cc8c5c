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

using FLLibrary::FLData;
using RecordsTest::EntityId;
using RecordsTest::EventId;
using RecordsTest::Harness;

const char* const kExpanded = "ExpandedParentNodesPerLaneGuid";
const char* const kShowMore = "NodesShowingMoreInfoPerLaneGuid";

// A lane map as the page leaves it in the uiState: lane Guid text to node Guid texts.
FLData LaneMap(const std::vector<std::pair<std::string, std::vector<std::string>>>& lanes)
{
    FLData::Map map;
    for (const auto& [lane, nodes] : lanes) {
        FLData::Array array;
        for (const std::string& node : nodes) {
            array.emplace_back(node);
        }
        map[lane] = FLData(array);
    }
    return FLData(map);
}

std::vector<std::string> StoredNodes(const OVTimeline& timeline, const std::string& lane)
{
    std::vector<std::string> nodes;
    const FLData state = timeline.GetUIStateValue(kExpanded);
    auto found = state.MapRef().find(lane);
    if (found != state.MapRef().end()) {
        for (const FLData& node : found->second.ArrayRef()) {
            nodes.push_back(node.GetValue());
        }
    }
    return nodes;
}

std::string Lower(std::string text)
{
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

}  // namespace

TEST(OVDocumentViewModelLanes, ExpandedParentsNeedAnEventWithChildrenShowMoreNodesDoNot)
{
    const Guid gone = Guid::NewGuid();
    const std::string rome = EntityId(4).ToString();
    const std::string noLane = Guid().ToString();
    Harness harness(true, [&](OVTimeline& timeline) {
        // Parent (children), Valued (none), a deleted event, then a parent stored in lower case.
        timeline.SetUIStateValue(kExpanded,
                                 LaneMap({{rome, {EventId(3).ToString(), EventId(6).ToString(), gone.ToString()}},
                                          {noLane, {Lower(EventId(4).ToString())}}}));
        timeline.SetUIStateValue(kShowMore, LaneMap({{rome, {EventId(6).ToString(), gone.ToString()}}}));
    });
    ASSERT_TRUE(harness.viewModel);
    using Pairs = std::vector<OVLaneNode>;
    // Lanes in the order of their key texts.
    EXPECT_EQ(harness.viewModel->GetExpandedParents(), (Pairs{{Guid(), EventId(4)}, {EntityId(4), EventId(3)}}));
    EXPECT_EQ(harness.viewModel->GetShowMoreNodes(), (Pairs{{EntityId(4), EventId(6)}, {EntityId(4), gone}}));
    // Left out of the update, still stored.
    EXPECT_EQ(StoredNodes(*harness.timeline, rome).size(), 3u);

    // The lists travel with the lanes.
    harness.viewModel->SetLaneEntityType(harness.timeline->GetMetaTemplate()->GetType(RecordsTest::kPlace), false);
    const Json::Value update = harness.Take();
    ASSERT_EQ(update["expandedParents"].size(), 2u);
    EXPECT_EQ(Guid(update["expandedParents"][1]["laneId"].asString()), EntityId(4));
    EXPECT_EQ(Guid(update["expandedParents"][1]["nodeId"].asString()), EventId(3));
    EXPECT_EQ(update["showMoreNodes"].size(), 2u);

    // A parent that loses its last child is no longer sent.
    harness.Group([&] { harness.timeline->RemoveEvent(EventId(5)); });
    EXPECT_EQ(harness.viewModel->GetExpandedParents(), (Pairs{{EntityId(4), EventId(3)}}));
}

TEST(OVDocumentViewModelLanes, ExpandingStoresEachNodeOnceAndCollapsingKeepsTheOrder)
{
    Harness harness;
    ASSERT_TRUE(harness.viewModel);
    OVDocumentViewModel& viewModel = *harness.viewModel;
    const std::string lane = EntityId(4).ToString();
    const std::string a = EventId(3).ToString();
    const std::string b = EventId(4).ToString();
    const std::string c = EventId(6).ToString();
    struct Step {
        std::string node;
        bool expanded;
        std::vector<std::string> stored;
    };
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
        viewModel.SetParentNodeExpanded(Guid(step.node), EntityId(4), step.expanded);
        EXPECT_EQ(StoredNodes(*harness.timeline, lane), step.stored);
    }
    // A node id sent in lower case is the same node.
    viewModel.SetParentNodeExpanded(Guid(Lower(a)), EntityId(4), false);
    EXPECT_EQ(StoredNodes(*harness.timeline, lane), std::vector<std::string>{c});
    // Other lanes are untouched, and nothing waits to be sent.
    viewModel.SetParentNodeExpanded(EventId(3), Guid(), true);
    EXPECT_EQ(StoredNodes(*harness.timeline, lane), std::vector<std::string>{c});
    EXPECT_EQ(StoredNodes(*harness.timeline, Guid().ToString()), std::vector<std::string>{a});
    EXPECT_FALSE(viewModel.HasPendingUpdates());
}

TEST(OVDocumentViewModelLanes, AbsentLanesAreOpenAndAbsentEntitiesAreShownColumns)
{
    Harness harness(true, [](OVTimeline& timeline) {
        FLData::Map lanes;
        lanes[EntityId(4).ToString()] = FLData(true);
        lanes[Lower(EntityId(5).ToString())] = FLData(true);
        lanes[Guid().ToString()] = FLData(false);
        timeline.SetUIStateValue("CollapsedLanes", FLData(lanes));
        FLData::Map columns;
        columns[EntityId(1).ToString()] = FLData(false);
        columns[EntityId(2).ToString()] = FLData(true);
        timeline.SetUIStateValue("EntityColumns", FLData(columns));
    });
    ASSERT_TRUE(harness.viewModel);
    const OVDocumentViewModel& viewModel = *harness.viewModel;
    struct Case {
        Guid id;
        bool collapsed;
        bool column;
    };
    const Case cases[] = {
        {EntityId(4), true, true},   {EntityId(5), true, true},  {Guid(), false, true},
        {EntityId(1), false, false}, {EntityId(2), false, true}, {Guid::NewGuid(), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.ToString());
        EXPECT_EQ(viewModel.IsLaneCollapsed(c.id), c.collapsed);
        EXPECT_EQ(viewModel.IsEntityColumnVisible(c.id), c.column);
    }
    // The entity records carry the column state.
    EXPECT_FALSE((*RecordsTest::FindEntity(harness.first, EntityId(1)))["visibleAsColumn"].asBool());
    EXPECT_TRUE((*RecordsTest::FindEntity(harness.first, EntityId(3)))["visibleAsColumn"].asBool());
}
