/*
 * Gives the filter tests a template, a timeline built from short rows and a text form of a
 * condition tree. FilterTimeline loads the template when constructed; a test then adds entities,
 * makes events with Make and joins the two with Relate. The pointers these return stay owned by
 * the timeline and end with it. Describe turns a tree into one line that a test can compare.
 */
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/FLData.h"
#include "model/OVEntity.h"
#include "model/OVFilter.h"
#include "model/OVFilterLogicConditions.h"
#include "model/OVRelationship.h"
#include "model/tests/ModelTestSupport.h"
#include "template/OVNamedColor.h"
#include "template/OVProperty.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeSpan.h"

namespace FilterTest {

inline const Guid kNotes("B0000000-0000-4000-8000-000000000001");
inline const Guid kStatus("B0000000-0000-4000-8000-000000000002");
inline const Guid kComplete("B0000000-0000-4000-8000-000000000003");
inline const Guid kProgress("B0000000-0000-4000-8000-000000000004");
inline const Guid kPriority("B0000000-0000-4000-8000-000000000005");
inline const Guid kBalance("B0000000-0000-4000-8000-000000000006");
inline const Guid kChapter("F0000000-0000-4000-8000-000000000001");
inline const Guid kPerson("E0000000-0000-4000-8000-000000000001");
inline const Guid kPlace("E0000000-0000-4000-8000-000000000002");
inline const Guid kPersonWitness("E1000000-0000-4000-8000-000000000001");
inline const Guid kPlaceWitness("E1000000-0000-4000-8000-000000000000");
// Text rather than a Guid, so that it can stand directly as the text half of a pair in
// EventRow::values.
inline const std::string kOpen = "0A000000-0000-4000-8000-000000000001";

// The filter test template: entity types "Person" and "Place", each with a role "Witness" (the
// Place's with the smaller Guid), a text property of that name too, the properties the conditions read, the integer
// range "Chapter" and, first in Guid order, the Gregorian date range "Date".
inline std::unique_ptr<OVTemplate> LoadFilterTemplate()
{
    OVDocumentError error;
    auto made = OVTemplate::FromJson(ModelTest::ParseJson(ModelTest::ReadFile(
                                         std::string(ORVEL_SOURCE_DIR) + "/model/tests/fixtures/filter_template.json")),
                                     nullptr, 1, error);
    EXPECT_TRUE(made) << error.message;
    if (made) {
        // The property is released here because AddRangeProperty takes a plain pointer.
        made->AddRangeProperty(RangeTest::MakeDateProperty(nullptr, "Date").release());
    }
    return made;
}

// One event of a fixture: a title, tags, a colour, values by property and a place on the date
// range ("" for none) with a length.
struct EventRow {
    std::string title;
    std::vector<std::string> tags;
    std::string color;
    std::vector<std::pair<Guid, std::string>> values;
    std::string start;
    std::string span;
};

class FilterTimeline : public ModelTest::FakeTimeline {
public:
    // The base constructor has already loaded the shared test template; this replaces it before
    // any event or entity can refer to it.
    FilterTimeline() { metaTemplate = LoadFilterTemplate(); }
    // Events go first: their relationships point at the entities.
    ~FilterTimeline() override { events.clear(); }

    const std::map<Guid, OVEntity*>& GetEntities() const override { return entityItems; }
    OVEntity* GetEntity(const Guid& id) const override
    {
        auto found = entityItems.find(id);
        return found == entityItems.end() ? nullptr : found->second;
    }
    OVEntity* AddEntity(const std::string& name, const Guid& typeId)
    {
        // The Guid is new for every entity, so the order of GetEntities need not be the order of
        // adding. A test that depends on which entity comes first has to compare the ids.
        auto entity = OVEntity_Auto::Create(metaTemplate->GetType(typeId), 1, Guid::NewGuid(), name, "", "", "red");
        OVEntity* plain = entity.get();
        entityItems[plain->GetId()] = plain;
        entities.push_back(std::move(entity));
        return plain;
    }
    void Relate(OVEvent* event, OVEntity* entity, const Guid& roleId)
    {
        // Create links the relationship to neither side, so the event is given it here. The role
        // is looked up by id, not by name, since both entity types have a role "Witness".
        event->AddRelationshipOwned(
            OVRelationship_Auto::Create(event, entity, metaTemplate->GetRoleById(roleId), 0).release());
    }

    OVRangeProperty* Date() const { return metaTemplate->GetRangeProperty(RangeTest::kDateId); }

    OVEvent* Make(const EventRow& row, OVEvent* parent = nullptr)
    {
        std::vector<std::unique_ptr<OVValue>> values;
        for (const auto& [propertyId, text] : row.values) {
            values.push_back(OVValue_Auto::Create(metaTemplate->GetProperty(propertyId), FLLibrary::FLData(text)));
        }
        std::vector<std::unique_ptr<OVRangeValue>> ranges;
        // A row without a start gets no range value at all, and its span is then ignored.
        if (!row.start.empty()) {
            auto start = Date()->ParsePosition(row.start);
            EXPECT_TRUE(start) << row.start;
            ranges.push_back(Date()->CreateRangeValue(std::move(start), Date()->ParseSpanText(row.span), -1.0));
        }
        auto event = OVEvent_Auto::Create(row.color.empty() ? nullptr : metaTemplate->GetColorByName(row.color), false,
                                          parent, false, 500, Guid::NewGuid(), row.title, "", {}, std::move(values),
                                          std::move(ranges), row.tags);
        // Keep comes before AddChild because it moves the event into the timeline and gives back
        // the pointer that stays valid; the parent must be an event already kept.
        OVEvent* kept = Keep(std::move(event));
        if (parent) {
            parent->AddChild(kept);
        }
        return kept;
    }

private:
    // Owns the entities, while entityItems only finds them by Guid; AddEntity must fill both. As
    // members of the derived class they would go before the base's events, which is why the
    // destructor clears those itself.
    std::vector<std::unique_ptr<OVEntity>> entities;
    std::map<Guid, OVEntity*> entityItems;
};

// The tree's shape, written apart from the filter's own writer: OR(...), AND(...), NOT(...)
// and the leaves' lines.
inline std::string Describe(const OVFilterCondition& node, const OVTimelineLookup* timeline)
{
    auto list = [&](const char* name, const std::vector<std::unique_ptr<OVFilterCondition>>& children) {
        std::string out = std::string(name) + "(";
        for (size_t i = 0; i < children.size(); ++i) {
            // The separator goes before each child but the first: an OR over an AND of leaves a
            // and b, then a leaf c, gives OR(AND(a, b), c). A group without children gives OR() or
            // AND().
            out += (i ? ", " : "") + Describe(*children[i], timeline);
        }
        return out + ")";
    };
    if (auto* group = dynamic_cast<const OVFilterOrCondition*>(&node)) {
        return list("OR", group->GetChildren());
    }
    if (auto* group = dynamic_cast<const OVFilterAndCondition*>(&node)) {
        return list("AND", group->GetChildren());
    }
    if (auto* negation = dynamic_cast<const OVFilterNotCondition*>(&node)) {
        return "NOT(" + Describe(negation->GetChild(), timeline) + ")";
    }
    // Whatever is not one of the three node kinds above counts as a leaf and writes its own line.
    return node.ToString(timeline);
}

}  // namespace FilterTest
