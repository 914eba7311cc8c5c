#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "foundation/OVDocumentError.h"
#include "foundation/XmlDocument.h"
#include "model/OVEvent.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeSpan.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"

namespace {

// Top events are numbered in the order of the events' own start comparison (start, then end,
// then title; ties in the timeline's Guid order), children under their parents.
TEST(OVTimelineRenumber, TopEventsFollowTheStartComparison)
{
    OVDocumentError error;
    std::unique_ptr<XmlDocument> document =
        XmlDocument::ReadFile(std::string(ORVEL_SOURCE_DIR) + "/web/Number Line.xml", error);
    ASSERT_TRUE(document) << error.message;
    std::unique_ptr<OVTimeline> timeline = OVTimeline::CreateFromTemplateXml(*document, error);
    ASSERT_TRUE(timeline) << error.message;
    OVRangeProperty* range = timeline->GetMetaTemplate()->GetDefaultRangeProperty();
    const Json::Value none(Json::arrayValue);
    // Starts, spans and titles with ties in every key, and titles that tie completely.
    const char* const kTitles[] = {"b", "a", "a", "c", "b", "a"};
    for (int k = 0; k < 36; ++k) {
        timeline->CreateEvent(kTitles[k % 6], "", Guid(), false, range->PositionFromValue(k % 3, 0),
                              range->SpanFromValue(k % 4 == 0 ? 2 : 1), none, range, false);
    }
    OVEvent* parent = timeline->GetEventsByStart().back();
    for (int k = 0; k < 3; ++k) {
        timeline->CreateEvent("child", "", parent->GetId(), false, range->PositionFromValue(10 - k, 0),
                              range->SpanFromValue(1), none, range, false);
    }

    std::vector<OVEvent*> expected;
    for (const auto& [id, event] : timeline->GetEvents()) {
        if (!event->GetParent()) {
            expected.push_back(event);
        }
    }
    const Guid rangeId = range->GetId();
    std::stable_sort(expected.begin(), expected.end(),
                     [&](const OVEvent* a, const OVEvent* b) { return a->CompareByStart(*b, rangeId); });
    timeline->RenumberDisplayIds();
    for (size_t n = 0; n < expected.size(); ++n) {
        EXPECT_EQ(expected[n]->GetDisplayId(), std::to_string(n + 1)) << expected[n]->GetTitle();
    }
    const std::string& parentId = parent->GetDisplayId();
    std::vector<std::string> children;
    for (const auto& [id, child] : parent->GetChildren()) {
        children.push_back(child->GetDisplayId());
    }
    std::sort(children.begin(), children.end());
    EXPECT_EQ(children, (std::vector<std::string>{parentId + ".1", parentId + ".2", parentId + ".3"}));
}

}  // namespace
