#pragma once

#include <string>
#include <utility>
#include <vector>

#include "foundation/Guid.h"

class OVTimeline;

// The document's link to outside writing projects.
//
// STAND-IN until the sync engine arrives: no project can be opened, so IsProjectOpen is always
// false, every key is empty and the project operations do nothing. The operations and their
// meaning are those the document relies on.
class OVSyncManager {
public:
    // A file-dialogue filter: the shown name and its pattern.
    using FileFilter = std::pair<std::string, std::string>;

    explicit OVSyncManager(OVTimeline* timeline) : timeline(timeline) {}
    OVSyncManager(const OVSyncManager&) = delete;
    OVSyncManager& operator=(const OVSyncManager&) = delete;

    bool IsProjectOpen() const { return false; }
    // Key of the open project; empty when none is open.
    std::string GetProjectSyncId() const { return std::string(); }
    std::vector<FileFilter> GetProjectFileFilters() const { return {}; }
    // Whether the chosen project already has sync data in the timeline.
    bool IsLinked() const { return false; }

    void SetNeedsRefresh() { needsRefresh = true; }
    // Recomputes the statuses when a project is open and a refresh was asked for.
    void RefreshIfNeeded() {}
    // One idle step of the open project.
    void RunProjectTasks() {}
    void CloseProject() {}
    void UnlinkEvent(const Guid& eventId) { static_cast<void>(eventId); }

    bool NeedsRefresh() const { return needsRefresh; }
    OVTimeline* GetTimeline() const { return timeline; }

private:
    OVTimeline* timeline;
    bool needsRefresh = false;
};
