#pragma once

#include <string>

class OVTimeline;

// The texts the document window hands to the page's loadNewData for a timeline, as the view model
// makes them: the first update after opening, then one delta for each of `deltas` title edits of
// events spread over the timeline. For timing the page without opening a file.
namespace PageUpdates {

// Writes "first.txt" (the first update) and "deltas.txt" (one delta a line) into `folder`;
// false when a file cannot be written.
bool Write(OVTimeline& timeline, int deltas, const std::string& folder);

}  // namespace PageUpdates
