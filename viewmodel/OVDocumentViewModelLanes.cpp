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
#include "viewmodel/UIStateKeys.h"

namespace {

constexpr const char* kExpandedParentsKey = "ExpandedParentNodesPerLaneGuid";
constexpr const char* kShowMoreKey = "NodesShowingMoreInfoPerLaneGuid";

// The entry of a map keyed by Guid texts. Stored keys are upper-case, but a file may hold
// lower-case ones: identifiers are compared as Guid values.
const FLLibrary::FLData* FindByGuid(const FLLibrary::FLData::Map& map, const Guid& id)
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

bool ReadFlag(const FLLibrary::FLData& state, const Guid& id, bool absent)
{
    const FLLibrary::FLData* value = FindByGuid(state.MapRef(), id);
    return value && value->HasValue() ? value->GetBool() : absent;
}

}  // namespace

std::vector<std::pair<Guid, Guid>> OVDocumentViewModel::GetExpandedParents() const
{
    std::vector<std::pair<Guid, Guid>> pairs;
    const FLLibrary::FLData state = timeline->GetUIStateValue(kExpandedParentsKey);
    for (const auto& [laneText, nodes] : state.MapRef()) {
        const Guid lane(laneText);
        for (const FLLibrary::FLData& node : nodes.ArrayRef()) {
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
    const FLLibrary::FLData state = timeline->GetUIStateValue(kShowMoreKey);
    for (const auto& [laneText, nodes] : state.MapRef()) {
        const Guid lane(laneText);
        for (const FLLibrary::FLData& node : nodes.ArrayRef()) {
            pairs.emplace_back(lane, Guid(node.ValueRef()));
        }
    }
    return pairs;
}

bool OVDocumentViewModel::IsEntityColumnVisible(const Guid& entityId) const
{
    return ReadFlag(timeline->GetUIStateValue(UIStateKeys::kEntityColumns), entityId, true);
}

bool OVDocumentViewModel::IsLaneCollapsed(const Guid& laneId) const
{
    return ReadFlag(timeline->GetUIStateValue(UIStateKeys::kCollapsedLanes), laneId, false);
}

void OVDocumentViewModel::SetParentNodeExpanded(const Guid& nodeId, const Guid& laneId, bool expanded)
{
    FLLibrary::FLData::Map lanes = timeline->GetUIStateValue(kExpandedParentsKey).GetMap();
    std::string laneKey = laneId.ToString();
    for (const auto& [key, value] : lanes) {
        if (key.size() == Guid::kTextLength && Guid(key) == laneId) {
            laneKey = key;
            break;
        }
    }
    FLLibrary::FLData::Array nodes = lanes[laneKey].GetArray();
    auto found = std::find_if(nodes.begin(), nodes.end(),
                              [&nodeId](const FLLibrary::FLData& node) { return Guid(node.ValueRef()) == nodeId; });
    if (expanded && found == nodes.end()) {
        nodes.emplace_back(nodeId.ToString());
    } else if (!expanded && found != nodes.end()) {
        nodes.erase(found);
    }
    lanes[laneKey] = FLLibrary::FLData(std::move(nodes));
    timeline->SetUIStateValue(kExpandedParentsKey, FLLibrary::FLData(std::move(lanes)));
}
