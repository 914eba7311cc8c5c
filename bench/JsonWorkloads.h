#pragma once

// The timeline JSON benchmarks' generated timelines (seed 19, Fiction template): a shape of top
// events, children and grandchildren, 5 values an event, file links, entities and dependency
// chains of ten links. Needs ORVEL_SOURCE_DIR.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/OVDocumentError.h"
#include "foundation/XmlDocument.h"
#include "timeline/OVTimeline.h"
#include "tools/TimelineGenerator.h"

namespace bench {

struct JsonWorkload {
    const char* name;
    std::vector<int32_t> shape;
    int32_t fileLinks;
    int32_t entities;
    int32_t chains;
};

// The workload's timeline; null when the template cannot be read.
inline std::unique_ptr<OVTimeline> GenerateJsonWorkload(const JsonWorkload& workload)
{
    OVDocumentError error;
    std::unique_ptr<XmlDocument> document =
        XmlDocument::ReadFile(std::string(ORVEL_SOURCE_DIR) + "/web/Fiction.xml", error);
    if (!document) {
        return nullptr;
    }
    TimelineGeneratorOptions options;
    options.seed = 19;
    options.shape = workload.shape;
    options.fileLinks = workload.fileLinks;
    options.entities = workload.entities;
    options.dependencyChains = workload.chains;
    // Ten links a chain.
    options.chainLength = 11;
    return TimelineGenerator::Generate(*document->GetRoot(), options, error);
}

}  // namespace bench
