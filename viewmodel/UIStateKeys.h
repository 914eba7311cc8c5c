#pragma once

// The timeline's UI-state entries the lane display keeps: which entity columns are shown and
// which lanes are collapsed, each a map from an id to a flag.
namespace UIStateKeys {

inline constexpr const char* kEntityColumns = "EntityColumns";
inline constexpr const char* kCollapsedLanes = "CollapsedLanes";

}  // namespace UIStateKeys
