// The seeded generator's first-version timeline files, for the import's tests and benchmarks
// only: the program never writes this format.

#include <cstdint>
#include <random>
#include <string>

#include "tools/TimelineGenerator.h"

namespace TimelineGenerator {

// Events refer to labels, arcs and entities by name, so the names written in the event loop must
// match those in the lists before it. The calendar markup goes in unescaped and must be
// well-formed XML.
std::string WriteVersion1Text(const Version1Options& options, const std::string& calendarMarkup)
{
    std::mt19937_64 random(options.seed);
    // A bound of zero has no remainder, which is why events need at least one arc and
    // relationships at least one entity.
    auto draw = [&random](int64_t below) { return static_cast<int64_t>(random() % static_cast<uint64_t>(below)); };
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Timeline>\n" + calendarMarkup + "\n<Labels>\n";
    const char* const kLabelColors[] = {"1 0 0 1", "0 0 1 1", "0 0.8 0 1", "1 0.6 0 1", "0.6 0 0.8 1"};
    for (int32_t i = 0; i < 5; ++i) {
        out += "<Label><Name>Label " + std::to_string(i) + "</Name><Color>" + kLabelColors[i] + "</Color></Label>\n";
    }
    out += "</Labels>\n<Entities>\n";
    for (int32_t i = 0; i < options.entities; ++i) {
        // Entities 0, 4, 8 and so on are places. The age below goes to every tenth entity, so
        // entity 20 is a place with an age and entity 10 a person with one.
        out += "<Entity><Name>Entity " + std::to_string(i) + "</Name><EntityType>" + (i % 4 == 0 ? "Place" : "Person") +
               "</EntityType><Notes>Notes " + std::to_string(i) + "</Notes>";
        if (i % 10 == 0) {
            out += "<AgeAtFirstEvent Units=\"Years\">" + std::to_string(draw(80)) + "</AgeAtFirstEvent>";
        }
        out += "</Entity>\n";
    }
    out += "</Entities>\n<Arcs>\n";
    for (int32_t i = 0; i < options.arcs; ++i) {
        out += "<Arc><Name>Arc " + std::to_string(i) + "</Name></Arc>\n";
    }
    out += "</Arcs>\n<Events>\n";
    for (int32_t i = 0; i < options.events; ++i) {
        // IDs count from 1 and titles from 0, so ID 1 is "Event 0". Years run from 1900 to 2099,
        // and days stop at 28 so that each date exists in every month.
        out += "<Event ID=\"" + std::to_string(i + 1) + "\"><EventTitle>Event " + std::to_string(i) +
               "</EventTitle><Description>Text " + std::to_string(i) + "</Description><StartDate>1 " +
               std::to_string(1900 + draw(200)) + " " + std::to_string(1 + draw(12)) + " " +
               std::to_string(1 + draw(28)) + " " + std::to_string(draw(24)) + " 0 0</StartDate>" +
               "<Duration Unit=\"Day\">" + std::to_string(draw(30)) + "</Duration><Label>Label " +
               std::to_string(draw(5)) + "</Label><Tags><Tag>tag " + std::to_string(draw(100)) +
               "</Tag></Tags><Arc>Arc " + std::to_string(draw(options.arcs)) + "</Arc><Relationships>";
        // Nothing filters repeats here, so one event may name the same entity twice.
        for (int32_t r = 0; r < options.relationshipsPerEvent; ++r) {
            out += "<Relationship><Entity>Entity " + std::to_string(draw(options.entities)) +
                   "</Entity><ParticipationLevel>" + std::to_string(1 + draw(2)) +
                   "</ParticipationLevel></Relationship>";
        }
        out += "</Relationships></Event>\n";
    }
    out += "</Events>\n</Timeline>\n";
    return out;
}

}  // namespace TimelineGenerator
