#pragma once

#include <string>
#include <string_view>

#include <json/value.h>

#include "foundation/StyledJson.h"

class OVEvent;

// An event's text in the "events" array of "timeline.json", as WriteStyledJsonArrayElement writes
// its value, made straight from the event; one event after another, each text let go at the next,
// so a whole timeline's texts are never held together. For one document path; UI thread only.
class EventElementWriter {
public:
    explicit EventElementWriter(const std::string& documentPath) : documentPath(documentPath) {}

    // The event's text, valid until the next call. An event the writer cannot write exactly (a
    // zero byte) is made into its value and left to WriteStyledJsonArrayElement; empty where that
    // too is not exact, and only the library writes the text.
    std::string_view Write(const OVEvent& event);
    // The event's value, for the library's writer.
    Json::Value Value(const OVEvent& event) const;

private:
    std::string documentPath;
    StyledJsonWriter writer;
    std::string scratch;
};
