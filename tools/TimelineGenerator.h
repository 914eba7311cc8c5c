#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

struct OVDocumentError;
class OVTimeline;
class XmlElement;

// What the seeded generator builds. One seed gives one timeline, byte for byte: every Guid,
// position, value and tag is drawn from the seed.
struct TimelineGeneratorOptions {
    uint64_t seed = 1;
    // Events per level: {100, 10, 100} is 100 top events, 10 children under each and 100
    // grandchildren under each child (101,100 events); {20000} is a flat timeline.
    std::vector<int32_t> shape = {100, 10, 100};
    // How many events of each level, counted from the top, get children: {90, 10} with shape
    // {9000, 10, 10} is 9,000 top events, 900 children under the first 90 and 100 grandchildren
    // under the first 10 children (10% of the events below the top). Empty, or a level past
    // the list's end, means every event of the level.
    std::vector<int32_t> parentsPerLevel;
    // Property values per event; the template gets text properties added when it has fewer.
    int32_t valuesPerEvent = 5;
    // Size of the tag vocabulary and tags drawn for each event.
    int32_t distinctTags = 1000;
    int32_t tagsPerEvent = 2;
    // Entities, spread over the template's entity types that have roles, each with a fixed
    // creation day and related to this many events drawn from the seed (in its type's first
    // role; a draw that repeats an event is skipped).
    int32_t entities = 0;
    int32_t relationshipsPerEntity = 50;
    // Chains of `chainLength` childless events, each following the one before (chainLength - 1
    // dependencies a chain), and ladders of `chainLength` rungs of two events, each following
    // both events of the rung before.
    int32_t dependencyChains = 0;
    int32_t chainLength = 10;
    int32_t dependencyLadders = 0;
    // Chains and ladders drawn from every event, parents too: a tied parent carries its children
    // and keeps them from starting before it, while a child may follow an event elsewhere. A
    // link that could close a loop, also through a parent that spans a moved child, is left out.
    bool nestedDependencies = false;
    // File links, each on an event drawn from the seed.
    int32_t fileLinks = 0;
    // Attachments "photo-N.jpg" of `attachmentBytes` seeded random (incompressible) bytes each,
    // written into `attachmentFolder` (which must exist; the document's working folder) and
    // each attached to an event drawn from the seed.
    int32_t attachments = 0;
    int64_t attachmentBytes = 256000;
    std::string attachmentFolder;
};

// A first-version timeline file of the generator (tests and benchmarks only). Arcs, entities
// and the relationships of each event are drawn from the seed; needs arcs and entities.
struct Version1Options {
    uint64_t seed = 1;
    int32_t events = 10000;
    int32_t entities = 1000;
    int32_t arcs = 20;
    int32_t relationshipsPerEvent = 3;
};

namespace TimelineGenerator {

// The file's text around the given "Calendar" element markup.
std::string WriteVersion1Text(const Version1Options& options, const std::string& calendarMarkup);

// Events in all levels of a shape.
int64_t EventCount(const std::vector<int32_t>& shape);

// A timeline on the template of a template file's root element, filled through the model's
// factories and collection operations. Null, with the record, when the template is unusable.
std::unique_ptr<OVTimeline> Generate(const XmlElement& templateElement, const TimelineGeneratorOptions& options,
                                     OVDocumentError& error);

// The JSON text the tool and the benchmarks write: tab-indented, members in the library's
// order.
std::string WriteJsonText(const Json::Value& value);
// Parses a whole text; false with the parser's message in `message`.
bool ParseJsonText(const std::string& text, Json::Value& value, std::string& message);
bool ReadFileText(const std::string& path, std::string& text);
bool WriteFileText(const std::string& path, const std::string& text);

}  // namespace TimelineGenerator
