#pragma once

#include <string>

// One onboarding suggestion of the timeline ("pm_add_event") and whether the user has done it.
struct SuggestionItem {
    std::string id;
    bool complete = false;
};
