#pragma once

// The entity tests' template and a stand-in timeline that also answers entity lookups.

#include <map>
#include <memory>
#include <string>

#include "model/OVEntity.h"
#include "model/tests/ModelTestSupport.h"

namespace EntityTest {

inline const Guid kPerson("E7000000-0000-4000-8000-000000000001");
inline const Guid kPlace("E7000000-0000-4000-8000-000000000002");
inline const Guid kLead("F0000000-0000-4000-8000-000000000001");
inline const Guid kWitness("F0000000-0000-4000-8000-000000000002");
inline const Guid kSetting("F0000000-0000-4000-8000-000000000003");
inline const Guid kGreen("C0000000-0000-4000-8000-000000000003");
inline const Guid kNotesB("B0000000-0000-4000-8000-000000000004");

// model/tests/fixtures/entity_template.json: colours Red, Blue (lowest sort order), Green; two
// entity types with roles; the integer range "Chapter" (the default) and the date range "When".
inline std::unique_ptr<OVTemplate> LoadTemplate()
{
    OVDocumentError error;
    auto made = OVTemplate::FromJson(ModelTest::ParseJson(ModelTest::ReadFile(
                                         std::string(ORVEL_SOURCE_DIR) + "/model/tests/fixtures/entity_template.json")),
                                     nullptr, 1, error);
    EXPECT_TRUE(made) << error.message;
    if (made) {
        made->AddRangeProperty(RangeTest::MakeDateProperty(nullptr, "When").release());
    }
    return made;
}

class EntityTimeline : public ModelTest::FakeTimeline {
public:
    EntityTimeline() { metaTemplate = LoadTemplate(); }

    OVEntity* GetEntity(const Guid& id) const override
    {
        auto found = entities.find(id);
        return found == entities.end() ? nullptr : found->second.get();
    }
    OVEntity* FindEntityByName(const std::string& name) const override
    {
        for (const auto& [id, entity] : entities) {
            if (entity->GetName() == name) {
                return entity.get();
            }
        }
        return nullptr;
    }
    OVEntity* KeepEntity(std::unique_ptr<OVEntity> entity)
    {
        OVEntity* plain = entity.get();
        entities[plain->GetId()] = std::move(entity);
        return plain;
    }
    // Released before the base's events, whose relationships the entities refer to.
    std::map<Guid, std::unique_ptr<OVEntity>> entities;
};

}  // namespace EntityTest
