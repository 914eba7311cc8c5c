#pragma once

#include <string>
#include <vector>

#include <json/value.h>

#include "foundation/Guid.h"

class OVRangeProperty;
class OVTimeline;

// The inspector data behind `OVDocumentViewModel::BuildInspectorData`, built from what it reads
// of the view model (the committed selection and the range property the view is drawn on), so
// the object can be built and checked apart from the view model's observers.
namespace InspectorData {

// With one event selected, that event's page form (keys by id, values as stored, no children)
// with the edit permissions, the selected ids and its sync items; with several, what they have
// in common. {"enabled": false} when the selection is empty or its first event is gone. Reads
// the timeline only.
Json::Value Build(const OVTimeline* timeline, const std::vector<Guid>& selection, const OVRangeProperty* rangeProperty,
                  const std::string& currentProjectSyncId);

}  // namespace InspectorData
