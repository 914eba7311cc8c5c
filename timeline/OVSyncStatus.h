#pragma once

#include <cstdint>
#include <string>

// The status of an outside item against its linked event, as the sync binder shows it. Values
// are stored in the items' status blocks only; they are never saved.
enum OVSyncStatus : int32_t {
    OVSyncStatusLoading = 0,
    OVSyncStatusNewItem = 1,
    OVSyncStatusNewEvent = 2,
    OVSyncStatusChangedEvent = 3,
    OVSyncStatusChangedItem = 4,
    OVSyncStatusChangedBoth = 5,
    OVSyncStatusConflict = 6,
    OVSyncStatusUnchanged = 7,
    OVSyncStatusIgnored = 8,
    OVSyncStatusItemDeleted = 9,
    OVSyncStatusEventDeleted = 10,
    OVSyncStatusUnknown = 11,
};

// How one field of a linked pair is to be synchronised.
enum OVSyncResolution : int32_t {
    OVSyncResolutionUnchanged = 0,
    OVSyncResolutionMerged = 1,
    OVSyncResolutionKeepItem = 2,
    OVSyncResolutionKeepEvent = 3,
    OVSyncResolutionConflict = 4,
};

// The page's key, the shown text and the page's style class of a status; any value outside the
// table gives those of "unknown".
std::string StatusKey(int32_t status);
std::string StatusText(int32_t status);
std::string StatusCssClass(int32_t status);

// The page's name of a resolution; a value outside the table gives "unchanged".
std::string ResolutionName(int32_t resolution);
// The resolution a name gives, compared without regard to case; any other text gives unchanged.
OVSyncResolution ParseResolution(const std::string& text);
