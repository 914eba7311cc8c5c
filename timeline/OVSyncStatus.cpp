/*
 * Turns status and resolution numbers into fixed texts, and resolution names back into numbers.
 * The three status functions read the same table row, and both resolution directions share one
 * name list. Entries stand in the order of the enum values, so a new value needs its entry at the
 * matching place.
 */
#include "timeline/OVSyncStatus.h"

#include <array>

#include "foundation/TextUtils.h"

namespace {

struct StatusRow {
    const char* key;
    const char* text;
    const char* cssClass;
};

// Indexed by status; the last row serves every value outside the table.
constexpr std::array<StatusRow, 12> kStatuses = {{
    {"loading", "Loading", "syncStatusLoading"},
    {"new", "Unlinked", "syncStatusNewItem"},
    {"newEvent", "Unlinked", "syncStatusNewEvent"},
    {"changedEvent", "Modified", "syncStatusChangedEvent"},
    {"changedItem", "Modified", "syncStatusChangedItem"},
    {"changedBoth", "Modified", "syncStatusChangedBoth"},
    {"conflict", "Conflicts detected", "syncStatusConflict"},
    {"unchanged", "Up to date", "syncStatusUnchanged"},
    {"ignored", "Ignored", "syncStatusIgnored"},
    {"itemDeleted", "Document deleted", "syncStatusItemDeleted"},
    {"eventDeleted", "Event deleted", "syncStatusEventDeleted"},
    {"unknown", "Unknown", "syncStatusUnknown"},
}};

constexpr std::array<const char*, 5> kResolutions = {"unchanged", "merged", "keepItem", "keepEvent", "conflict"};

const StatusRow& Row(int32_t status)
{
    // The sign test comes before the cast to size_t, where -1 would become a huge index; -1 and 12
    // both end at row 11.
    const bool known = status >= 0 && status < static_cast<int32_t>(kStatuses.size());
    return kStatuses[known ? static_cast<size_t>(status) : kStatuses.size() - 1];
}

}  // namespace

std::string StatusKey(int32_t status)
{
    return Row(status).key;
}

std::string StatusText(int32_t status)
{
    return Row(status).text;
}

std::string StatusCssClass(int32_t status)
{
    return Row(status).cssClass;
}

std::string ResolutionName(int32_t resolution)
{
    // The fallback here is the first entry, not the last: 5 gives "unchanged", never "conflict".
    const bool known = resolution >= 0 && resolution < static_cast<int32_t>(kResolutions.size());
    return kResolutions[known ? static_cast<size_t>(resolution) : 0];
}

OVSyncResolution ParseResolution(const std::string& text)
{
    for (size_t i = 0; i < kResolutions.size(); ++i) {
        if (EqualsIgnoreCase(text, kResolutions[i])) {
            // The place in the list is the enum value: "KEEPITEM" matches at 2, which is
            // OVSyncResolutionKeepItem.
            return static_cast<OVSyncResolution>(i);
        }
    }
    return OVSyncResolutionUnchanged;
}
