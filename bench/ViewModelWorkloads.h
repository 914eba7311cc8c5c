#pragma once

// The view model's benchmark timelines (seed 26, Fiction template), shared by the benchmarks that
// measure what the view model builds from them: 90% top events and 10% below them over three
// levels, 60 entities, about three relationships, two tags and five values an event, and 200
// dependency chains of eleven events. Needs ORVEL_SOURCE_DIR.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/OVDocumentError.h"
#include "foundation/XmlDocument.h"
#include "template/OVRangeProperty.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "tools/TimelineGenerator.h"

namespace bench {

struct Workload {
    const char* name;
    int64_t events;
    std::vector<int32_t> shape;
    std::vector<int32_t> parentsPerLevel;
};

// 9,000 + 900 + 100 and 90,000 + 9,000 + 1,000 events.
inline const Workload kWorkloads[] = {
    {"10k", 10000, {9000, 10, 10}, {90, 10}},
    {"100k", 100000, {90000, 10, 10}, {900, 100}},
};

inline std::unique_ptr<OVTimeline> Generate(const Workload& workload)
{
    OVDocumentError error;
    std::unique_ptr<XmlDocument> document =
        XmlDocument::ReadFile(std::string(ORVEL_SOURCE_DIR) + "/web/Fiction.xml", error);
    if (!document) {
        return nullptr;
    }
    TimelineGeneratorOptions options;
    options.seed = 26;
    options.shape = workload.shape;
    options.parentsPerLevel = workload.parentsPerLevel;
    options.valuesPerEvent = 5;
    options.distinctTags = 20;
    options.tagsPerEvent = 2;
    options.entities = 60;
    // About three relationships an event (repeated draws of one pair are skipped).
    options.relationshipsPerEntity = static_cast<int32_t>(3 * workload.events / 60);
    options.dependencyChains = 200;
    options.chainLength = 11;
    return TimelineGenerator::Generate(*document->GetRoot(), options, error);
}

// Each workload's timeline, generated once per process; the benchmarks leave it as they found it.
inline OVTimeline* TimelineOf(int index)
{
    static std::map<int, std::unique_ptr<OVTimeline>> timelines;
    std::unique_ptr<OVTimeline>& timeline = timelines[index];
    if (!timeline) {
        timeline = Generate(kWorkloads[index]);
    }
    return timeline.get();
}

inline OVRangeProperty* DefaultRange(OVTimeline& timeline)
{
    return timeline.GetMetaTemplate()->GetDefaultRangeProperty();
}

}  // namespace bench
