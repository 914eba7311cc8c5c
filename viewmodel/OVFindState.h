#pragma once

#include <cstdint>
#include <string>

#include "foundation/Guid.h"

// The result of a search or a find step.
struct OVFindState {
    bool found = false;
    // Timestamp to scroll to; -1 when not set.
    int64_t scrollPosition = -1;
    // Event to select; the null Guid when none.
    Guid selectEventId;
    // Text to highlight in event titles.
    std::string highlightString;
};
