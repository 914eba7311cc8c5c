/*
 * Exercises how a relationship ties an event to an entity in a role: reading it from JSON and XML,
 * writing it back, and filling the page data with the entity's age at the event. The tests build
 * an EntityTimeline, keep entities in it, and pass it to the readers, which look up entities
 * there. A relationship that has been read knows its entity at once, but the entity lists it only
 * after the event's JoinEntities has run. Table-driven cases put their input in the trace, so a
 * failure shows which one broke.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "foundation/OVDocumentError.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"
#include "model/OVEntity.h"
#include "model/OVRelationship.h"
#include "model/tests/EntityTestSupport.h"
#include "template/OVEntityType.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeSpan.h"
#include "template/OVRangeValue.h"

using EntityTest::EntityTimeline;
using ModelTest::ParseJson;
using ModelTest::ParseXml;

namespace {

// kAda sorts before kRome by its last digit, which the XML test on equal names relies on. The JSON
// texts below spell out kAda's Guid literally, so a change here has to be made there too.
const Guid kAda("EE000000-0000-4000-8000-000000000001");
const Guid kRome("EE000000-0000-4000-8000-000000000002");

// Looks the entity type up by Guid in the timeline's own template, so the roles that type offers
// decide which relationships can be read for the entity. The returned pointer is for use while the
// timeline still keeps the entity.
OVEntity* KeepNamedEntity(EntityTimeline& timeline, const Guid& id, const std::string& name, const Guid& type)
{
    return timeline.KeepEntity(
        OVEntity_Auto::Create(timeline.GetMetaTemplate()->GetType(type), 0, id, name, "", "", "red"));
}

// An event with one range value on `axis` starting at `start` with precision `precision`.
std::unique_ptr<OVEvent> MakeEvent(OVRangeProperty* axis, int64_t start, int32_t precision)
{
    // Filled with push_back and then moved, because unique_ptr cannot be copied out of an
    // initializer list.
    std::vector<std::unique_ptr<OVRangeValue>> ranges;
    // The span is made from 0, so the event covers no time beyond its start.
    ranges.push_back(axis->CreateRangeValue(axis->PositionFromValue(start, precision), axis->SpanFromValue(0), -1.0));
    // A new Guid per call lets one timeline keep several of these events side by side.
    return OVEvent_Auto::Create(nullptr, false, nullptr, false, 500, Guid::NewGuid(), "e", "", {}, {},
                                std::move(ranges), {});
}

// The plain reader and the one that makes the relationship shared from the start read alike.
using RelationshipReader = std::shared_ptr<OVRelationship> (*)(const Json::Value&, OVTimelineLookup&, OVEvent*, int32_t,
                                                               OVDocumentError&);
struct NamedRelationshipReader {
    const char* name;
    RelationshipReader read;
};
// Tests loop over this table so that both readers face the same input and expectations. A lambda
// without captures converts to the plain function pointer the table stores.
const NamedRelationshipReader kRelationshipReaders[] = {
    {"plain",
     [](const Json::Value& object, OVTimelineLookup& timeline, OVEvent* event, int32_t fileVersion,
        OVDocumentError& error) {
         // The conversion to shared_ptr happens inside the lambda because a function pointer's
         // return type has to match RelationshipReader.
         return std::shared_ptr<OVRelationship>(OVRelationship::FromJson(object, timeline, event, fileVersion, error));
     }},
    {"shared", &OVRelationship::SharedFromJson},
};

}  // namespace

// Separates three outcomes: a relationship, nothing with code 0 when the role is missing or does
// not fit, and nothing with code 3 when the entity is missing or cannot be found.
TEST(OVRelationshipRead, JsonEntityRoleAndShare)
{
    // percent is compared only when read is true, so the zeros in the refused cases carry no
    // meaning.
    struct Case {
        const char* text;
        bool read;
        int32_t code;
        const char* message;
        float percent;
    };
    // Without percentAllocated the share is 1. The Guid ending in FF is well formed but belongs to
    // no kept entity, which gives "invalid entity" rather than "missing entity".
    const Case cases[] = {
        {R"({"entity": "EE000000-0000-4000-8000-000000000001", "role": "F0000000-0000-4000-8000-000000000002"})", true,
         0, "", 1.0f},
        {R"({"entity": "EE000000-0000-4000-8000-000000000001", "role": "F0000000-0000-4000-8000-000000000002",
             "percentAllocated": 0.25})",
         true, 0, "", 0.25f},
        // Beyond the float range: held at the largest float rather than converted undefined.
        {R"({"entity": "EE000000-0000-4000-8000-000000000001", "role": "F0000000-0000-4000-8000-000000000002",
             "percentAllocated": 1e300})",
         true, 0, "", std::numeric_limits<float>::max()},
        // A role of the other entity type exists in the template, yet is dropped without a word.
        {R"({"entity": "EE000000-0000-4000-8000-000000000001", "role": "F0000000-0000-4000-8000-000000000003"})", false,
         0, "", 0},
        {R"({"entity": "EE000000-0000-4000-8000-000000000001"})", false, 0, "", 0},
        {R"({"role": "F0000000-0000-4000-8000-000000000002"})", false, 3, "relationship is missing entity", 0},
        {R"({"entity": "EE000000-0000-4000-8000-0000000000FF", "role": "F0000000-0000-4000-8000-000000000002"})", false,
         3, "relationship has invalid entity", 0},
    };
    for (const NamedRelationshipReader& reader : kRelationshipReaders) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(reader.name) + ": " + c.text);
            // A fresh timeline for each reader and case, so the check for an empty relationship
            // map cannot be affected by an earlier round.
            EntityTimeline timeline;
            OVEntity* ada = KeepNamedEntity(timeline, kAda, "Ada", EntityTest::kPerson);
            OVDocumentError error;
            // The parsed JSON is a temporary that is gone after this statement, so the
            // relationship has to hold its own copy of whatever it needs later.
            auto relationship = reader.read(ParseJson(c.text), timeline, nullptr, 2, error);
            EXPECT_EQ(bool(relationship), c.read);
            EXPECT_EQ(error.code, c.code);
            EXPECT_EQ(error.message, c.message);
            if (relationship) {
                EXPECT_EQ(relationship->GetEntity(), ada);
                EXPECT_FLOAT_EQ(relationship->GetPercentAllocated(), c.percent);
                // Not in the entity's map until its event is kept.
                EXPECT_TRUE(ada->GetRelationships().empty());
            }
        }
    }
}

// futureKey stands for a member the reader does not know. It has to survive the read and appear in
// both writes, while the share follows the setter.
TEST(OVRelationshipWrite, KeepsUnknownMembersAndWritesTheCurrentShareEachTime)
{
    for (const NamedRelationshipReader& reader : kRelationshipReaders) {
        SCOPED_TRACE(reader.name);
        EntityTimeline timeline;
        KeepNamedEntity(timeline, kAda, "Ada", EntityTest::kPerson);
        OVDocumentError error;
        auto relationship = reader.read(ParseJson(R"({"entity": "EE000000-0000-4000-8000-000000000001",
                          "role": "F0000000-0000-4000-8000-000000000002", "percentAllocated": 0.25,
                          "futureKey": [1]})"),
                                        timeline, nullptr, 2, error);
        ASSERT_TRUE(relationship) << error.message;
        // The %s takes the share as text, so one template serves both expected results.
        const char* const kWritten = R"({"entity": "EE000000-0000-4000-8000-000000000001",
            "role": "F0000000-0000-4000-8000-000000000002", "percentAllocated": %s, "futureKey": [1]})";
        // The filled template is about 155 characters, well within the buffer. A longer template
        // needs a larger one, since snprintf would cut the text and leave broken JSON.
        char expected[256];
        std::snprintf(expected, sizeof expected, kWritten, "0.25");
        // Compares parsed values, so member order and spacing do not matter. The shares 0.25 and
        // 0.5 are exact in binary, so float and double agree; 0.1 would differ after widening from
        // float.
        EXPECT_EQ(relationship->ToJson(""), ParseJson(expected));
        // A second save writes what the relationship holds then, not what the first one wrote.
        relationship->SetPercentAllocated(0.5f);
        std::snprintf(expected, sizeof expected, kWritten, "0.5");
        EXPECT_EQ(relationship->ToJson(""), ParseJson(expected));
    }
}

// XML names the entity instead of giving its Guid, so equal names need a tie-break. Unlike the
// JSON reader, this one reports code 0 even when the entity is missing or unknown.
TEST(OVRelationshipRead, XmlGoesByNameToTheFirstInGuidOrder)
{
    EntityTimeline timeline;
    // Inserted in the opposite order to their Guids.
    OVEntity* second = KeepNamedEntity(timeline, kRome, "Twin", EntityTest::kPerson);
    // Kept last but holding the lower Guid, so a lookup that went by insertion order would return
    // the other twin and fail.
    OVEntity* first = KeepNamedEntity(timeline, kAda, "Twin", EntityTest::kPerson);
    struct Case {
        const char* markup;
        bool read;
        float percent;
    };
    const Case cases[] = {
        {"<Relationship><Entity>Twin</Entity><Role>Witness</Role></Relationship>", true, 1.0f},
        {"<Relationship><Entity>Twin</Entity><Role>Witness</Role><PercentAllocated>0.500000</PercentAllocated>"
         "</Relationship>",
         true, 0.5f},
        {"<Relationship><Entity>Twin</Entity><Role>Setting</Role></Relationship>", false, 0},
        {"<Relationship><Entity>Nobody</Entity><Role>Witness</Role></Relationship>", false, 0},
        {"<Relationship><Role>Witness</Role></Relationship>", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        // The document stays in a local because the root element passed to FromXml belongs to it.
        auto document = ParseXml(c.markup);
        OVDocumentError error;
        auto relationship = OVRelationship::FromXml(*document->GetRoot(), timeline, nullptr, 2, error);
        EXPECT_EQ(bool(relationship), c.read);
        EXPECT_EQ(error.code, 0);
        if (relationship) {
            EXPECT_EQ(relationship->GetEntity(), first);
            EXPECT_NE(relationship->GetEntity(), second);
            EXPECT_FLOAT_EQ(relationship->GetPercentAllocated(), c.percent);
        }
    }
    // Written with the locale-free float text whatever the process locale (the suite also runs
    // under a comma-decimal one).
    auto half =
        OVRelationship_Auto::Create(nullptr, first, first->GetEntityType()->GetRole(EntityTest::kWitness), 0.5f);
    const std::string markup = XmlDocument(half->ToXml("")).ToString();
    EXPECT_NE(markup.find("<Entity>Twin</Entity>"), std::string::npos) << markup;
    EXPECT_NE(markup.find("<PercentAllocated>0.500000</PercentAllocated>"), std::string::npos) << markup;
    timeline.entities.clear();
}

// Reads the same relationship twice, first in an event that is refused and then in one that is
// kept, to show that reading alone does not register anything with the entity.
TEST(OVRelationshipRead, ARejectedEventLeavesItsEntitiesAlone)
{
    EntityTimeline timeline;
    OVEntity* ada = KeepNamedEntity(timeline, kAda, "Ada", EntityTest::kPerson);
    // A fragment rather than a whole object: both event texts splice it in after their own members
    // and add the closing brace themselves.
    const char* const relationships =
        R"("relationships": [{"entity": "EE000000-0000-4000-8000-000000000001",
                              "role": "F0000000-0000-4000-8000-000000000001"}])";
    {
        // No range values: the event is refused after its relationships were read.
        OVDocumentError error;
        auto rejected = OVEvent::FromJson(
            ParseJson(std::string(R"({"guid": "E0000000-0000-4000-8000-000000000001", )") + relationships + "}"),
            timeline, "", "", 2, error);
        EXPECT_FALSE(rejected);
        EXPECT_EQ(error.message, "Event does not have range value");
    }
    EXPECT_TRUE(ada->GetRelationships().empty());
    // Walking the entity's relationships touches nothing freed (ASan would say so).
    EXPECT_FALSE(ada->GetFirstAppearance(timeline.GetMetaTemplate()->GetDefaultRangeProperty()));

    OVDocumentError error;
    OVEvent* kept =
        timeline.Keep(OVEvent::FromJson(ParseJson(std::string(R"({"guid": "E0000000-0000-4000-8000-000000000002",
                      "rangeValues": [{"rangeProperty": "A0000000-0000-4000-8000-000000000001", "position": 4, "span": 1}], )") +
                                                  relationships + "}"),
                                        timeline, "", "", 2, error));
    ASSERT_TRUE(kept) << error.message;
    EXPECT_TRUE(ada->GetRelationships().empty());
    // Being kept by the timeline was not enough, as the check above shows; this call enters the
    // relationship in the entity's map.
    kept->JoinEntities();
    // Asserts rather than expects, because the lines below depend on the relationship being there.
    ASSERT_EQ(ada->GetRelationships().size(), 1u);
    // Both ends reach the same relationship: the entity finds it by the event's Guid, the event by
    // the entity's.
    EXPECT_EQ(ada->GetRelationship(kept->GetId()), kept->GetRelationship(kAda));
    // The 4 is the position given in the event's rangeValues.
    EXPECT_EQ(ada->GetFirstAppearance(timeline.GetMetaTemplate()->GetDefaultRangeProperty())->GetValue(), 4);
    timeline.entities.clear();
}

// Checks the age text against birth and death, including the boundary second at death and the case
// where no birth is known.
TEST(OVRelationshipPage, AgeAtTheEvent)
{
    EntityTimeline timeline;
    OVRangeProperty* when = timeline.GetMetaTemplate()->GetRangeProperty(ModelTest::kWhen);
    // Uses EXPECT because gtest's ASSERT macros return nothing and so cannot stand in a lambda
    // that returns a value.
    auto day = [when](const char* text) {
        auto position = when->ParsePosition(text);
        EXPECT_TRUE(position) << text;
        return position;
    };
    // Values on this axis count seconds, so adding 3600 puts the death one hour past the parsed
    // day.
    const int64_t deathValue = day("1 January 2010")->GetValue() + 3600;
    struct Case {
        const char* name;
        const char* birth;  // empty: none
        bool death;         // at deathValue, second precision
        int64_t start;      // the event's start on "When"
        int32_t precision;
        std::vector<std::string> parts;  // in the text, in order
        const char* ending;              // empty: no "entityAge"
    };
    // From 1 January 1970 this is 30 years, 2 months and 5 days; the 5 days are expected to be
    // left out of the text.
    const int64_t laterDay = day("6 March 2000")->GetValue();
    const int64_t beforeBirth = day("29 December 1969")->GetValue();
    // At exactly deathValue the entity still counts as old, and one second later the text counts
    // from death instead. Without a birth there is no age, even for an event after death.
    const Case cases[] = {
        {"thirty years on", "1 January 1970", false, laterDay, 5, {"30 year", "2 month"}, " old"},
        {"before birth", "1 January 1970", false, beforeBirth, 5, {"3 day"}, " before birth"},
        {"at death", "1 January 1970", true, deathValue, 8, {"40 year"}, " old"},
        {"a second after death", "1 January 1970", true, deathValue + 1, 8, {"1 second"}, " after death"},
        {"death without birth", "", true, deathValue + 1, 8, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one timeline, so each entity gets a new Guid; the case name doubles as
        // the entity's name.
        OVEntity* ada = KeepNamedEntity(timeline, Guid::NewGuid(), c.name, EntityTest::kPerson);
        if (*c.birth) {
            ada->SetCreateRangePositionOwned(day(c.birth));
        }
        if (c.death) {
            ada->SetDestroyRangePositionOwned(when->PositionFromValue(deathValue, 8));
        }
        OVEvent* event = timeline.Keep(MakeEvent(when, c.start, c.precision));
        // The role is null here: the page data checked below is expected without one.
        auto relationship = OVRelationship_Auto::Create(event, ada, nullptr, 0.75f);
        Json::Value page(Json::objectValue);
        relationship->ToUIJson(page, when);
        EXPECT_EQ(page["entityId"].asString(), ada->GetId().ToString());
        EXPECT_EQ(page["entityName"].asString(), c.name);
        EXPECT_FLOAT_EQ(page["percentAllocated"].asFloat(), 0.75f);
        if (!*c.ending) {
            EXPECT_FALSE(page.isMember("entityAge"));
            continue;
        }
        const std::string age = page["entityAge"].asString();
        // Guards the substr below, where a text shorter than the ending would make the unsigned
        // subtraction wrap around.
        ASSERT_GE(age.size(), std::string(c.ending).size()) << age;
        EXPECT_EQ(age.substr(age.size() - std::string(c.ending).size()), c.ending) << age;
        // Each search starts after the previous match, which enforces the order. If "30 year" is
        // found at 0, the search for "2 month" begins at 7. The parts leave off any plural ending,
        // so they match either form.
        size_t from = 0;
        for (const std::string& part : c.parts) {
            const size_t at = age.find(part, from);
            EXPECT_NE(at, std::string::npos) << age;
            from = at == std::string::npos ? from : at + part.size();
        }
        // Only the two largest parts: nothing finer than months when there are years.
        if (c.parts.size() == 2) {
            EXPECT_EQ(age.find("day"), std::string::npos) << age;
        }
        // Without a range value on the asked axis there is nothing to give.
        Json::Value other(Json::objectValue);
        relationship->ToUIJson(other, timeline.GetMetaTemplate()->GetRangeProperty(ModelTest::kChapter));
        EXPECT_FALSE(other.isMember("entityAge"));
    }
    timeline.entities.clear();
}
