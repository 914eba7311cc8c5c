#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <json/value.h>

// One detail an expanded event node shows.
struct OVDisplayColumn {
    // The Guid text of a property or role, or empty.
    std::string id;
    // What the user chose; this is what the document stores.
    std::string name;
    bool show = true;
    // A property type's key word, "role", "image", "links", "attachments" or "tags".
    std::string type;
};

// How the page draws the timeline, kept per document and sent as "displayTemplate".
class OVDisplaySettings {
public:
    // Writes the display settings object into `json`; only columns whose show is true are listed.
    void ToJson(Json::Value& json) const;
    // Reads the page's settings; column entries carry "optionId" where the writer has "id".
    void FromJson(const Json::Value& json);

    bool showEventId = true;
    bool showEventDate = true;
    bool showDependencies = true;
    bool showTodayLine = false;
    bool showDurationInTitle = false;
    bool permanentExpandEvents = false;
    std::string skin = "dark";
    std::string scrollingBehaviour = "bounce";
    std::string layout = "cascade";
    // Per cent.
    int32_t size = 100;
    std::vector<OVDisplayColumn> moreInfoLeftColumn;
    std::vector<OVDisplayColumn> moreInfoRightColumn;
};
