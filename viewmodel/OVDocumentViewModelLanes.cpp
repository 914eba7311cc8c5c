// Lane and node view states, read from and written to the timeline's uiState, where they are
// saved with the document; the view model keeps no copy.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "foundation/FLData.h"
#include "foundation/Guid.h"
#include "model/OVEvent.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"

using FLLibrary::FLData;

namespace {

constexpr const char* kExpandedParentsKey = "ExpandedParentNodesPerLaneGuid";
constexpr const char* kShowMoreKey = "NodesShowingMoreInfoPerLaneGuid";
constexpr const char* kCollapsedLanesKey = "CollapsedLanes";
constexpr const char* kEntityColumnsKey = "EntityColumns";

// The entry of a map keyed by Guid texts. Stored keys are upper-case, but a file may hold
// lower-case ones: identifiers are compared as Guid values.
const FLData* FindByGuid(const FLData::Map& map, const Guid& id)
{
    const std::string text = id.ToString();
    auto found = map.find(text);
    if (found != map.end()) {
        return &found->second;
    }
    for (const auto& [key, value] : map) {
        if (key.size() == Guid::kTextLength && Guid(key) == id) {
            return &value;
        }
    }
    return nullptr;
}

bool ReadFlag(const FLData& state, const Guid& id, bool absent)
{
    const FLData* value = FindByGuid(state.MapRef(), id);
    return value && value->HasValue() ? value->GetBool() : absent;
}

}  // namespace

std::vector<std::pair<Guid, Guid>> OVDocumentViewModel::GetExpandedParents() const
{
    std::vector<std::pair<Guid, Guid>> pairs;
    const FLData state = timeline->GetUIStateValue(kExpandedParentsKey);
    for (const auto& [laneText, nodes] : state.MapRef()) {
        const Guid lane(laneText);
        for (const FLData& node : nodes.ArrayRef()) {
            const Guid nodeId(node.ValueRef());
            // A parent that was deleted or lost its children stays stored, so it opens again
            // should it come back, but the page is not asked to expand it.
            const OVEvent* event = timeline->GetEvent(nodeId);
            if (event && !event->GetChildren().empty()) {
                pairs.emplace_back(lane, nodeId);
            }
        }
    }
    return pairs;
}

std::vector<std::pair<Guid, Guid>> OVDocumentViewModel::GetShowMoreNodes() const
{
    std::vector<std::pair<Guid, Guid>> pairs;
    const FLData state = timeline->GetUIStateValue(kShowMoreKey);
    for (const auto& [laneText, nodes] : state.MapRef()) {
        const Guid lane(laneText);
        for (const FLData& node : nodes.ArrayRef()) {
            pairs.emplace_back(lane, Guid(node.ValueRef()));
        }
    }
    return pairs;
}

bool OVDocumentViewModel::IsEntityColumnVisible(const Guid& entityId) const
{
    return ReadFlag(timeline->GetUIStateValue(kEntityColumnsKey), entityId, true);
}

bool OVDocumentViewModel::IsLaneCollapsed(const Guid& laneId) const
{
    return ReadFlag(timeline->GetUIStateValue(kCollapsedLanesKey), laneId, false);
}

void OVDocumentViewModel::SetParentNodeExpanded(const Guid& nodeId, const Guid& laneId, bool expanded)
{
    FLData::Map lanes = timeline->GetUIStateValue(kExpandedParentsKey).GetMap();
    std::string laneKey = laneId.ToString();
    for (const auto& [key, value] : lanes) {
        if (key.size() == Guid::kTextLength && Guid(key) == laneId) {
            laneKey = key;
            break;
        }
    }
    FLData::Array nodes = lanes[laneKey].GetArray();
    auto found = std::find_if(nodes.begin(), nodes.end(),
                              [&nodeId](const FLData& node) { return Guid(node.ValueRef()) == nodeId; });
    if (expanded && found == nodes.end()) {
        nodes.emplace_back(nodeId.ToString());
    } else if (!expanded && found != nodes.end()) {
        nodes.erase(found);
    }
    lanes[laneKey] = FLData(std::move(nodes));
    timeline->SetUIStateValue(kExpandedParentsKey, FLData(std::move(lanes)));
}
