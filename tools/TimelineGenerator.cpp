/*
 * Fills a new timeline from a template with seeded random content, and holds the JSON and file
 * text helpers that the tool's commands share. Generate makes its random choices through one
 * Random object, so the order of its steps is part of the result: a draw added, dropped or moved
 * changes what later draws give. It builds events level by level, then links, entities with their
 * relationships, dependencies and attachments, because each later step picks among objects made
 * earlier. MayReach guards only the nested dependencies, where a link could close a loop through
 * parents and children.
 */
#include "tools/TimelineGenerator.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <unordered_set>
#include <utility>

#include <json/writer.h>

#include "foundation/AtomicFile.h"
#include "foundation/FLData.h"
#include "foundation/Guid.h"
#include "foundation/JsonText.h"
#include "foundation/OVDocumentError.h"
#include "model/OVAttachment.h"
#include "model/OVEntity.h"
#include "model/OVEvent.h"
#include "model/OVEventDependency.h"
#include "model/OVExternalLink.h"
#include "model/OVRelationship.h"
#include "model/OVValue.h"
#include "template/OVEntityType.h"
#include "template/OVNamedColor.h"
#include "template/OVProperty.h"
#include "template/OVPropertyType.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeValue.h"
#include "template/OVRole.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"

namespace {

// SplitMix64: small, fast and the same on every machine, so a seed names one timeline.
class Random {
public:
    // Any seed works, zero too, since the state is stepped before it is mixed.
    explicit Random(uint64_t seed) : state(seed) {}
    // The state moves by a fixed step and the mixing works on a copy, so a result depends only on
    // the seed and on how many draws came before it.
    uint64_t Next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to bound - 1 by remainder. A bound of zero or less gives 0 without a draw, so the
    // state stays where it was and the remainder never divides by zero.
    int64_t Below(int64_t bound)
    {
        return bound <= 0 ? 0 : static_cast<int64_t>(Next() % static_cast<uint64_t>(bound));
    }
    // A version-4 identifier drawn from the seed.
    Guid NextGuid()
    {
        // The masks clear the version digit and the two variant bits before setting them: the
        // third group then starts with 4 and the fourth with 8, 9, A or B. Two draws go into each
        // identifier.
        const uint64_t high = (Next() & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
        const uint64_t low = (Next() & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
        // The text takes 36 characters and its terminator, so 40 bytes hold it.
        char text[40];
        std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(high >> 32),
                      static_cast<unsigned>((high >> 16) & 0xFFFF), static_cast<unsigned>(high & 0xFFFF),
                      static_cast<unsigned>(low >> 48), static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
        return Guid(text);
    }

private:
    uint64_t state;
};

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kRangeDays = 3650;

// A stored value of the property's kind.
FLLibrary::FLData ValueFor(const OVProperty& property, Random& random, int64_t index)
{
    // The form of the value follows the kind: 0 or 1 for a boolean, whole numbers from 0 to 100
    // for numbers and percentages, and text for the rest.
    switch (property.GetType().code) {
        case OVPropertyType::kBoolean:
            return FLLibrary::FLData(static_cast<int>(random.Below(2)));
        case OVPropertyType::kNumber:
        case OVPropertyType::kPercentage:
            return FLLibrary::FLData(static_cast<int>(random.Below(101)));
        case OVPropertyType::kDecimal:
        case OVPropertyType::kCurrency:
            // The digits after the point are not padded: draws of 12 and 5 are stored as "12.5",
            // not "12.05".
            return FLLibrary::FLData(std::to_string(random.Below(100000)) + "." + std::to_string(random.Below(100)));
        case OVPropertyType::kList:
            // Below(0) would give index 0, which an empty list does not have, so a list without
            // options takes the fixed text after this block and draws nothing.
            if (!property.GetOptionsList().empty()) {
                const auto& options = property.GetOptionsList();
                return FLLibrary::FLData(
                    options[static_cast<size_t>(random.Below(static_cast<int64_t>(options.size())))].first);
            }
            return FLLibrary::FLData("");
        default:
            // The index is the event's running number from 0, one less than the number in its
            // title.
            return FLLibrary::FLData("Generated note " + std::to_string(index) + " #" +
                                     std::to_string(random.Below(1000000)));
    }
}

// True when a move of `from` could reach `target` or one of its descendants: through successors
// on the range property, children and parents (a moved child refits its parent, whose successors
// follow). Wider than the timeline's own loop test, which does not follow a child up to its
// parent: some nested links it lets through make scheduling run without end.
bool MayReach(const OVEvent& from, const OVEvent& target, const Guid& rangeId)
{
    // First walk: the target and everything below it. Reaching a descendant counts as reaching the
    // target, because a moved child refits its parent.
    std::unordered_set<const OVEvent*> subtree;
    std::vector<const OVEvent*> pending{&target};
    while (!pending.empty()) {
        const OVEvent* event = pending.back();
        pending.pop_back();
        if (subtree.insert(event).second) {
            for (const auto& [childId, child] : event->GetChildren()) {
                pending.push_back(child);
            }
        }
    }
    // Second walk: everything a move of `from` may touch. Children lead to parents and parents
    // back to children, so this set is what makes the walk end.
    std::unordered_set<const OVEvent*> reached;
    pending.push_back(&from);
    while (!pending.empty()) {
        const OVEvent* event = pending.back();
        pending.pop_back();
        // Null gets here as the parent of a top event, pushed unchecked below.
        if (!event || !reached.insert(event).second) {
            continue;
        }
        if (subtree.count(event)) {
            return true;
        }
        for (const OVEventDependency* dependency : event->SuccessorList(rangeId)) {
            pending.push_back(dependency->GetSuccessor());
        }
        for (const auto& [childId, child] : event->GetChildren()) {
            pending.push_back(child);
        }
        // Going up and then down again reaches siblings too. For a parent P with children A and B,
        // a link from A to B is refused: B leads to P, and P leads to A. So two events under the
        // same top event are never tied to each other.
        pending.push_back(event->GetParent());
    }
    return false;
}

}  // namespace

namespace TimelineGenerator {

// A running product gives each level's size: for {2, 3} the levels hold 2 and 6, together 8. An
// empty shape gives 0. parentsPerLevel is not considered, so with it the number made can be
// smaller.
int64_t EventCount(const std::vector<int32_t>& shape)
{
    int64_t total = 0;
    int64_t level = 1;
    for (int32_t width : shape) {
        level *= width;
        total += level;
    }
    return total;
}

// Returns null with the error filled in when the template fails or an attachment file cannot be
// written; in the second case the timeline built so far is dropped. Event, colour and property
// pointers kept in the local lists are borrowed from the timeline and its template.
std::unique_ptr<OVTimeline> Generate(const XmlElement& templateElement, const TimelineGeneratorOptions& options,
                                     OVDocumentError& error)
{
    std::unique_ptr<OVTimeline> timeline = OVTimeline::CreateFromTemplate(templateElement, error);
    if (!timeline) {
        return nullptr;
    }
    // Undo recording stays off for the whole filling and is turned on again just before the
    // timeline is returned.
    timeline->SetRecordUndo(false);
    Random random(options.seed);
    OVTemplate* metaTemplate = timeline->GetMetaTemplate();

    // Enough properties for the values asked for.
    for (int32_t k = static_cast<int32_t>(metaTemplate->GetProperties().size()); k < options.valuesPerEvent; ++k) {
        // With 3 properties in the template and 5 values asked for, this runs for k = 3 and 4 and
        // adds "Generated 4" and "Generated 5". Each one draws an identifier, so a template that
        // lacks properties shifts the draws of every event.
        const OVPropertyType* text = OVPropertyType::Find("text");
        metaTemplate->AddProperty(OVProperty_Auto::Create(false, false, false, k, random.NextGuid(),
                                                          "Generated " + std::to_string(k + 1), *text, "default", "tag",
                                                          {})
                                      .release());
    }
    // Takes the first valuesPerEvent properties in the template's order; those beyond them get no
    // value.
    std::vector<OVProperty*> properties;
    for (const auto& [id, property] : metaTemplate->GetProperties()) {
        if (static_cast<int32_t>(properties.size()) < options.valuesPerEvent) {
            properties.push_back(property);
        }
    }
    std::vector<OVNamedColor*> colors;
    for (const auto& [id, color] : metaTemplate->GetColors()) {
        colors.push_back(color);
    }
    // With distinctTags at 0 the vocabulary is empty and the tag loop below is skipped, whatever
    // tagsPerEvent says.
    std::vector<std::string> vocabulary;
    for (int32_t k = 0; k < options.distinctTags; ++k) {
        vocabulary.push_back("Tag " + std::to_string(k + 1));
    }
    // The one range property used throughout: for event ranges, entity creation positions and
    // dependencies.
    OVRangeProperty* range = metaTemplate->GetDefaultRangeProperty();

    // Level by level, each event of a level under its parent of the level above.
    std::vector<OVEvent*> parents{nullptr};
    // Runs on across all levels, so titles number the events in the order they are made: the top
    // level first, then all children, then all grandchildren.
    int64_t index = 0;
    size_t levelIndex = 0;
    // The width counts events for each parent, not for the whole level. The single null parent at
    // the start makes the first level top events.
    for (int32_t width : options.shape) {
        std::vector<OVEvent*> level;
        for (OVEvent* parent : parents) {
            for (int32_t k = 0; k < width; ++k, ++index) {
                std::vector<std::unique_ptr<OVValue>> values;
                for (OVProperty* property : properties) {
                    values.push_back(OVValue_Auto::Create(property, ValueFor(*property, random, index)));
                }
                std::vector<std::unique_ptr<OVRangeValue>> ranges;
                // Starts fall on whole days from 0 to 3649 and durations run from 0 to 29 days,
                // both in seconds. A child's draw takes no account of its parent's range.
                const int64_t start = random.Below(kRangeDays) * kSecondsPerDay;
                ranges.push_back(range->CreateRangeValueFromValues(start, random.Below(30) * kSecondsPerDay));
                std::vector<std::string> tags;
                // The same tag can be drawn twice, so an event may end up with fewer different
                // tags than tagsPerEvent.
                for (int32_t t = 0; t < options.tagsPerEvent && !vocabulary.empty(); ++t) {
                    tags.push_back(vocabulary[static_cast<size_t>(random.Below(options.distinctTags))]);
                }
                OVNamedColor* color =
                    colors.empty() ? nullptr
                                   : colors[static_cast<size_t>(random.Below(static_cast<int64_t>(colors.size())))];
                std::unique_ptr<OVEvent> event = OVEvent_Auto::Create(
                    color, false, parent, false, 500, random.NextGuid(), "Event " + std::to_string(index + 1), "", {},
                    std::move(values), std::move(ranges), {});
                for (const std::string& tag : tags) {
                    event->AddTag(tag);
                }
                event->SetTimeline(timeline.get());
                // The plain pointer is taken before the move below empties `event`; the parent's
                // child list and the next level use it from there on.
                OVEvent* made = event.get();
                timeline->SetEvent(std::shared_ptr<OVEvent>(std::move(event)));
                if (parent) {
                    parent->AddChild(made);
                }
                level.push_back(made);
            }
        }
        // Cuts only the list of parents for the next level; the events cut from it are already in
        // the timeline and stay childless. Shape {4, 2} with parentsPerLevel {1} makes 4 top
        // events and 2 children under the first, 6 events instead of 12. A count of 0 or less
        // leaves no parents, so the deeper levels stay empty.
        if (levelIndex < options.parentsPerLevel.size() &&
            level.size() > static_cast<size_t>(std::max(options.parentsPerLevel[levelIndex], 0))) {
            level.resize(static_cast<size_t>(std::max(options.parentsPerLevel[levelIndex], 0)));
        }
        ++levelIndex;
        parents = std::move(level);
    }
    // File links, each on an event drawn from the seed, after every event so that a seed gives
    // the same events with or without them. A document's files lie beside it ("files/..."); the
    // absolute paths name a folder that does not exist, so loads and saves keep them as written.
    std::vector<OVEvent*> linkable;
    for (const auto& [id, event] : timeline->GetEvents()) {
        linkable.push_back(event);
    }
    for (int32_t k = 0; k < options.fileLinks && !linkable.empty(); ++k) {
        // Events are drawn with repeats, so one event can carry several links and others none.
        OVEvent* event = linkable[static_cast<size_t>(random.Below(static_cast<int64_t>(linkable.size())))];
        const std::string name = "file-" + std::to_string(k + 1) + ".pdf";
        event->AddExternalLink(OVExternalLink_Auto::Create(random.NextGuid(), "file:///generated/files/" + name,
                                                           "files/" + name, "File " + std::to_string(k + 1), ""));
    }
    std::vector<OVEvent*> allEvents;
    for (const auto& [id, event] : timeline->GetEvents()) {
        allEvents.push_back(event);
    }
    std::vector<OVEntityType*> types;
    for (const auto& [id, type] : metaTemplate->GetTypes()) {
        // Types without roles are left out because the entity loop takes the first role of its
        // type without checking that there is one.
        if (!type->GetRoles().empty()) {
            types.push_back(type);
        }
    }
    for (int32_t k = 0; k < options.entities && !types.empty(); ++k) {
        // Types take turns: with three of them, entities 1 to 4 get the first, second, third and
        // first again.
        OVEntityType* type = types[static_cast<size_t>(k) % types.size()];
        const std::string swatch =
            colors.empty() ? std::string(OVEntity::kFallbackColor)
                           : colors[static_cast<size_t>(random.Below(static_cast<int64_t>(colors.size())))]->GetColor();
        std::unique_ptr<OVEntity> entity = OVEntity_Auto::Create(
            type, k + 1, random.NextGuid(), "Entity " + std::to_string(k + 1), "", type->GetIcon(), swatch);
        entity->SetCreateRangePositionOwned(range->PositionFromValue(random.Below(kRangeDays) * kSecondsPerDay, 5));
        OVEntity* made = entity.get();
        timeline->SetEntity(std::shared_ptr<OVEntity>(std::move(entity)));
        OVRole* role = type->GetRoles().begin()->second;
        for (int32_t r = 0; r < options.relationshipsPerEntity && !allEvents.empty(); ++r) {
            OVEvent* event = allEvents[static_cast<size_t>(random.Below(static_cast<int64_t>(allEvents.size())))];
            // A repeated draw is skipped and not drawn again, so relationshipsPerEntity is an
            // upper limit: 50 draws on a timeline of one event give one relationship.
            if (!event->GetRelationship(made->GetId())) {
                timeline->LinkRelationship(OVRelationship_Auto::Create(event, made, role, 1.0f).release());
            }
        }
    }
    timeline->RenumberEntitySortOrders();
    // Dependency chains (each event follows the one before) and ladders (rungs of two events,
    // each following both of the rung before), on childless events (or any, when nested) drawn
    // from the seed, each event used once; the draw stops when too few events are left.
    std::vector<OVEvent*> leaves;
    for (OVEvent* event : allEvents) {
        if (options.nestedDependencies || event->GetChildren().empty()) {
            leaves.push_back(event);
        }
    }
    // Fisher-Yates shuffle: each place from the last down swaps with a random place at or before
    // it. It runs even when no chains or ladders are asked for, so their number and length do not
    // change the attachment draws that follow.
    for (size_t k = leaves.size(); k > 1; --k) {
        std::swap(leaves[k - 1], leaves[static_cast<size_t>(random.Below(static_cast<int64_t>(k)))]);
    }
    size_t nextLeaf = 0;
    const Guid rangeId = range->GetId();
    // Links run from an earlier to a later place in the shuffled list, and without nesting only
    // childless events carry them, so they cannot form a loop and need no test. With nesting, the
    // new link would let the predecessor move the successor, so the test asks whether the
    // successor can move the predecessor in turn. A refused link leaves a gap in its chain.
    // AddDependency takes the successor first, the reverse of this helper's order.
    auto depend = [&](OVEvent* predecessor, OVEvent* successor) {
        if (options.nestedDependencies && MayReach(*successor, *predecessor, rangeId)) {
            return;
        }
        timeline->AddDependency(successor->GetId(), rangeId, predecessor->GetId(), "0", false);
    };
    // A chain or ladder needs two places to have a link at all, so smaller lengths count as 2.
    const size_t length = static_cast<size_t>(std::max(options.chainLength, 2));
    // Only whole chains are made: with 25 leaves and a length of 10, two chains use 20 and 5 are
    // left for the ladders.
    for (int32_t c = 0; c < options.dependencyChains && nextLeaf + length <= leaves.size(); ++c) {
        for (size_t i = 1; i < length; ++i) {
            depend(leaves[nextLeaf + i - 1], leaves[nextLeaf + i]);
        }
        nextLeaf += length;
    }
    // Takes up where the chains stopped. A ladder of length 3 uses 6 leaves as the pairs 0-1, 2-3
    // and 4-5, and each of its two steps makes four links, 8 in all.
    for (int32_t l = 0; l < options.dependencyLadders && nextLeaf + 2 * length <= leaves.size(); ++l) {
        for (size_t rung = 1; rung < length; ++rung) {
            for (size_t before = 0; before < 2; ++before) {
                for (size_t after = 0; after < 2; ++after) {
                    depend(leaves[nextLeaf + 2 * (rung - 1) + before], leaves[nextLeaf + 2 * rung + after]);
                }
            }
        }
        nextLeaf += 2 * length;
    }
    // Attachments last, so the draws above stay what they were for every seed.
    for (int32_t k = 0; k < options.attachments && !allEvents.empty(); ++k) {
        OVEvent* event = allEvents[static_cast<size_t>(random.Below(static_cast<int64_t>(allEvents.size())))];
        const std::string name = "photo-" + std::to_string(k + 1) + ".jpg";
        std::string bytes(static_cast<size_t>(options.attachmentBytes), '\0');
        // Each draw fills eight bytes, lowest first, by shifting and not by copying memory, so the
        // byte order of the machine does not matter. A length of 10 takes two draws, the second
        // giving its last two bytes.
        for (size_t i = 0; i < bytes.size(); i += 8) {
            const uint64_t value = random.Next();
            for (size_t b = 0; b < 8 && i + b < bytes.size(); ++b) {
                bytes[i + b] = static_cast<char>(value >> (8 * b));
            }
        }
        // A failure ends the whole generation; photos written before it stay in the folder.
        if (!WriteFileText(options.attachmentFolder + "/" + name, bytes)) {
            error.code = 7;
            error.message = "Could not write " + options.attachmentFolder + "/" + name;
            return nullptr;
        }
        // The attachment goes through the same stored form a document would hold, with an
        // identifier from the seed, so it is built by the model's own reader.
        Json::Value stored;
        stored["guid"] = random.NextGuid().ToString();
        stored["filename"] = name;
        std::unique_ptr<OVAttachment> attachment =
            OVAttachment::FromJson(stored, *timeline, "", options.attachmentFolder, 2, error, false);
        if (attachment) {
            event->AddAttachment(std::shared_ptr<OVAttachment>(std::move(attachment)));
        }
    }
    // The tags went straight onto the events above, so the timeline gathers them once, after the
    // last event.
    timeline->CollectTags();
    timeline->SetRecordUndo(true);
    return timeline;
}

std::string WriteJsonText(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "\t";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value) + "\n";
}

bool ParseJsonText(const std::string& text, Json::Value& value, std::string& message)
{
    JsonTextReader::Options options;
    // A comment kept on a value would be written back, and the compact writer puts a "//" line
    // comment on the same line as what follows it: the save would not be JSON.
    options.collectComments = false;
    JsonTextReader reader(options);
    return reader.Parse(text, value, &message);
}

// Opens at the end so that the position gives the size, then reads everything in one call. An
// empty file is a success with empty text. When the file cannot be opened, `text` keeps its old
// content.
bool ReadFileText(const std::string& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        return false;
    }
    const std::streamoff size = file.tellg();
    if (size < 0) {
        return false;
    }
    text.assign(static_cast<size_t>(size), '\0');
    file.seekg(0);
    file.read(text.data(), size);
    // A read that comes up short sets the stream's fail state, so a partly read file gives false.
    return static_cast<bool>(file);
}

bool WriteFileText(const std::string& path, const std::string& text)
{
    return WriteFileAtomically(path, text).Ok();
}

}  // namespace TimelineGenerator
